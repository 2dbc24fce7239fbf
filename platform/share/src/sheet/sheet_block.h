// The memory of a read sheet: one block holding the row array, the cell arrays and the texts, so
// that a table costs one allocation and is released by freeing its rows pointer.
#pragma once

#include "ortzshare/sheet.h"
#include "workbook/workbook.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ortzshare {

// Most cell slots a table may have (rows holding a cell times columns).
constexpr size_t kMaxCellSlots = size_t(32) << 20;
// Most bytes of cell text a table may hold: many times what the largest catalog holds (60,000
// records of part numbers and texts stay under 30 MB), so that a sheet of many cells naming one
// long shared string cannot take the host's memory.
constexpr size_t kMaxSheetText = size_t(128) << 20;

// Collects the cells of a sheet as they are read, then lays them out in one block.
class SheetCollector : public CellSink {
public:
    SheetCollector();
    ~SheetCollector() override;
    SheetCollector(const SheetCollector&) = delete;
    SheetCollector& operator=(const SheetCollector&) = delete;

    void expect(size_t bytes) override;
    void cell(uint32_t row, uint32_t col, std::string_view text) override;
    // Fills table (rows, counts) from what was collected. False when memory runs out or the
    // sheet is too large (more than kMaxCellSlots cells or kMaxSheetText bytes of text).
    bool build(sheet_table& table);

private:
    struct Entry {
        uint32_t row, col, offset;
    };
    bool grow(size_t need);
    // The cell list of the thread's last read, kept (emptied) for the next one.
    static std::vector<Entry>& spare_entries();

    std::vector<Entry> entries_;
    // The texts, each with its terminator; becomes the tail of the table's block.
    char* pool_ = nullptr;
    size_t used_ = 0, capacity_ = 0;
    bool failed_ = false;
    uint32_t rows_ = 0, cols_ = 0;
};

// Releases a block handed out by build(): false (nothing done) for any other pointer. The largest
// released block is kept for the next read to fill, so that its pages are not asked for again.
bool release_sheet_block(void* rows);

// The rows of a read table where a record run stops: a row whose first cell is missing (id 0) or
// is a section keyword (its id), in row order. A read table never changes, so this is worked out
// once per table, at its first use. Searches, section lookups and the field rows use it instead of
// testing the first cell of every row again.
struct SheetStops {
    std::vector<std::pair<int, int>> rows; // row, keyword id (0: no first cell)
};
// The stops of a table this library read (its rows, row and column counts as read); nullptr for
// any other table, which is then walked row by row.
std::shared_ptr<const SheetStops> sheet_stops(const sheet_table* table);

// The record rows a condition selected in a read table, kept with the table for the next search of
// the same condition (the latest few conditions of each table); nullptr when not known or for a
// table this library did not read.
std::shared_ptr<const std::vector<int>> cached_matches(const sheet_table* table, std::string_view condition);
void remember_matches(const sheet_table* table, std::string_view condition, std::vector<int> rows);

} // namespace ortzshare
