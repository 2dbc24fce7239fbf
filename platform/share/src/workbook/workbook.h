// Workbook files: reading one sheet or all of them, and writing a whole workbook.
//
// Reading accepts Office Open XML workbooks whatever their extension and legacy binary workbooks
// (the compound-document form). Cells come back as texts, alike from both forms: numbers as
// stored, in their shortest form ("10", not "10.000000"; no number format applied), formulas as
// their last computed value, booleans as "TRUE"/"FALSE", error values as their text ("#N/A").
// Writing always produces Office Open XML, every cell as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ortzshare {

enum class ReadStatus {
    ok = 0,
    no_file = -1,  // the file does not exist or cannot be read
    no_sheet = -2, // the named sheet is not in the workbook
    damaged = -3,  // not a workbook, or a damaged or truncated one
    empty = -4,    // the sheet holds no cell
};

// Receives the cells of a sheet in reading order. Rows and columns are 0-based.
class CellSink {
public:
    virtual ~CellSink() = default;
    virtual void cell(uint32_t row, uint32_t col, std::string_view text) = 0;
    // Told before the cells come: the size of the sheet's unpacked data, when it is known.
    virtual void expect(size_t /*bytes*/) {}
};

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

struct Sheet {
    std::string name;
    std::vector<Row> rows;

    // The cell at (row, col), null when missing.
    const Cell* at(size_t row, size_t col) const;
    void set(size_t row, size_t col, Cell value);
};

struct Workbook {
    std::vector<Sheet> sheets;

    Sheet* find(const std::string& name);
    const Sheet* find(const std::string& name) const;
};

// The file's bytes start a workbook of the zip form, or of the compound-document form.
bool looks_like_zip(std::string_view bytes);
bool looks_like_compound(std::string_view bytes);

// Reads one sheet of the workbook file at `file` (a real path); an empty `sheet` means the first.
ReadStatus read_sheet_file(const std::string& file, const std::string& sheet, CellSink& sink);
// The same on the bytes of an Office Open XML workbook held in memory.
ReadStatus read_xlsx_sheet(std::string_view bytes, const std::string& sheet, CellSink& sink);
// The same on a legacy binary workbook file.
ReadStatus read_xls_sheet(const std::string& file, const std::string& sheet, CellSink& sink);
// Legacy binary workbooks are read in a child process (the reader library is not safe against every
// damaged file), unless a process that must not fork turns that off: a fuzzing harness, whose own
// crash handling stands in for the child's.
void set_xls_isolation(bool isolated);

// Sheet names of a workbook file, in workbook order.
ReadStatus read_sheet_names(const std::string& file, std::vector<std::string>& names);

// Every sheet of a workbook file. An empty sheet is kept (with no rows).
ReadStatus load_workbook(const std::string& file, Workbook& book);

// Writes the workbook as Office Open XML, replacing `file` only once the new file is complete.
// False (with a reason) when it cannot be written: no sheet, a bad or repeated sheet name,
// an unwritable folder.
bool save_workbook(const std::string& file, const Workbook& book, std::string* error = nullptr);

// A number as the sheet shows it in its general format.
std::string format_general_number(double value);

// Largest unpacked part we accept from a zip (guards against zip bombs).
constexpr size_t kMaxPartSize = size_t(512) << 20;

} // namespace ortzshare
