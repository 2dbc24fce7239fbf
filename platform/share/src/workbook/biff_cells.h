// The cells of a legacy binary workbook (a BIFF8 workbook stream in a compound document), read from
// the stored records: every cell as stored, or the file refused whole. Every sector chain is bounded
// by the file's own sector count and visited once; every record must stay inside the stream, cell
// records must have their fixed lengths, and each sheet must start where the sheet list says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ortzshare {

struct BiffCell {
    enum class Kind : uint8_t {
        number,  // NUMBER, RK, MULRK: `number` as stored, whatever format shows it
        text,    // LABELSST, LABEL
        rich,    // RSTRING: text with formatting runs
        formula, // a formula's stored result, or "=formula" when the workbook keeps none
        boolerr, // a typed boolean or error value
    };
    uint32_t row;
    uint32_t col;
    Kind kind;
    double number; // for Kind::number
    std::string text;
};

// A cell's name as a sheet shows it ("B5"); `row` and `col` 0-based.
std::string cell_name(uint32_t row, uint32_t col);

class BiffBook {
public:
    // Reads the compound document and its workbook stream; false when the file is no BIFF8
    // workbook or any part of it is damaged (older_form() tells a workbook of an older binary form).
    bool open(std::string_view file_bytes);
    // After open() refused the file: it is a sound compound document holding a workbook of the
    // binary forms before BIFF8 (a "Book" stream, or a workbook stream whose first record names
    // such a form), which is not read here.
    bool older_form() const { return older_form_; }
    // After open() or sheet_cells() refused: what was found wrong, as a user is told it ("" when
    // nothing more can be said than that the file is no workbook or a damaged one).
    const std::string& fault() const { return fault_; }
    // Sheet names in workbook order, as UTF-8.
    const std::vector<std::string>& names() const { return names_; }
    // The cells of the sheet at `index` in reading order (row by row); false when its records are
    // damaged. A formula whose result is the empty text gives no cell.
    // Cells whose texts take more than `text_budget` bytes (each counted with 13 bytes of place)
    // refuse the sheet before more is read: over_budget() tells that refusal, with the bytes read
    // so far.
    bool sheet_cells(size_t index, std::vector<BiffCell>& cells, size_t text_budget = size_t(-1)) const;
    bool over_budget() const { return over_budget_; }

private:
    std::string stream_;
    std::vector<std::string> names_;
    std::vector<uint32_t> offsets_; // each sheet's substream in the stream
    std::vector<std::string> sst_;
    bool older_form_ = false;
    mutable std::string fault_;
    mutable bool over_budget_ = false;
};

} // namespace ortzshare
