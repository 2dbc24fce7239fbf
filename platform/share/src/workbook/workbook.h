// Workbook files: reading one sheet or all of them, and writing a whole workbook.
//
// Reading accepts Office Open XML workbooks whatever their extension and legacy binary workbooks
// (the compound-document form). Cells come back as texts, alike from both forms: numbers as
// stored, in their shortest form ("10", not "10.000000"; no number format applied), formulas as
// their last computed value, booleans as "TRUE"/"FALSE", error values as their text ("#N/A").
// Writing always produces Office Open XML (see save_workbook), so a legacy binary workbook is
// never written back.
#pragma once

#include <cstdint>
#include <memory>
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
    // two sheets of one name (case ignored): which of them a name means cannot be told; the name
    // is kept (last_repeated_sheet)
    repeated_sheet = -5,
    // a workbook of a binary form older than the legacy one read here (a "Book" stream, or a bare
    // stream of records of the forms before it)
    older_form = -6,
    too_slow = -7,  // the read ran out of its time (last_read_fault tells the limit)
    too_large = -8, // the sheet holds more than a read of its file may give (last_read_fault)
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

struct WorkbookSource;

struct Workbook {
    std::vector<Sheet> sheets;
    // The Office Open XML package the book was loaded from, when it was: writing the book back
    // then changes only the sheets and rows that differ from it.
    std::shared_ptr<const WorkbookSource> source;
    // Loaded from a legacy binary workbook: a form this writer cannot write, so the book is never
    // written back (save_workbook refuses it), lest the file change its form and its cells.
    bool legacy_form = false;

    Sheet* find(const std::string& name);
    const Sheet* find(const std::string& name) const;
};

struct WorkbookSource {
    std::string bytes;       // the package as it was read
    std::vector<Sheet> read; // its sheets as they were read
};

// Writes `book` into `target` as the package of `source` with only what differs changed; false
// (with a reason) when the package cannot be read again or the target written.
bool patch_xlsx_workbook(const WorkbookSource& source, const Workbook& book, const std::string& target,
                         std::string& failure);

// The file's bytes start a workbook of the zip form, or of the compound-document form.
bool looks_like_zip(std::string_view bytes);
bool looks_like_compound(std::string_view bytes);

// Reads one sheet of the workbook file at `file` (a real path); an empty `sheet` means the first.
ReadStatus read_sheet_file(const std::string& file, const std::string& sheet, CellSink& sink);
// The same on the bytes of an Office Open XML workbook held in memory.
ReadStatus read_xlsx_sheet(std::string_view bytes, const std::string& sheet, CellSink& sink);
// The same on a legacy binary workbook file.
ReadStatus read_xls_sheet(const std::string& file, const std::string& sheet, CellSink& sink);
// Legacy binary workbooks are read in a child process, bounded in time and memory, their stored
// records checked against the reader library's reading in a process of its own (the library is not
// safe against every file), unless a process that must not fork turns that off: a fuzzing harness,
// whose own crash handling stands in for the child's; the stored records are then read alone.
void set_xls_isolation(bool isolated);
// The time one read of a legacy binary workbook may take, in seconds (30 unless set; at least 1):
// a read past it is ended and answers ReadStatus::too_slow, the check reading taking half of it.
void set_xls_read_seconds(unsigned seconds);

// The first of `names` that another one repeats (case ignored, as sheets are found); "" when none.
std::string repeated_name(const std::vector<std::string>& names);
// Keeps the name a read found twice and answers ReadStatus::repeated_sheet; the name of the last.
ReadStatus refuse_repeated_sheet(const std::string& name);
std::string last_repeated_sheet();

// What the last read of a file refused as damaged, too slow or too large found, as a user is told
// it ("" when it can say no more than its status); each read of a file starts it anew.
void set_read_fault(const std::string& why);
std::string last_read_fault();

// Sheet names of a workbook file, in workbook order.
ReadStatus read_sheet_names(const std::string& file, std::vector<std::string>& names);

// Every sheet of a workbook file. An empty sheet is kept (with no rows).
ReadStatus load_workbook(const std::string& file, Workbook& book);

// Writes the workbook as Office Open XML, replacing `file` only once the new file is complete. A
// book loaded from an Office Open XML file is written into that package: every sheet, row and
// cell it did not change stays as stored (numbers, formulas, formats, hidden rows and columns,
// other sheets); new rows are written as text. Any other book is written anew, every cell as text.
// False (with a reason) when it cannot be written: no sheet, a bad or repeated sheet name,
// an unwritable folder, a book read from a legacy binary workbook or a `file` that is one.
bool save_workbook(const std::string& file, const Workbook& book, std::string* error = nullptr);

// Why a workbook of a binary form older than the legacy one is neither read nor written: the text
// a user is told.
std::string older_form_refusal(const std::string& file);

// Why a legacy binary workbook `file` is not written: the text a user is told.
std::string legacy_form_refusal(const std::string& file);

// A number as the sheet shows it in its general format.
std::string format_general_number(double value);

// Largest unpacked part we accept from a zip (guards against zip bombs).
constexpr size_t kMaxPartSize = size_t(512) << 20;

} // namespace ortzshare
