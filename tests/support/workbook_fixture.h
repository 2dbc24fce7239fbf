// Workbook files for tests, written from a table given in the test.
//
// write_workbook() writes an Office Open XML workbook through libxlsxwriter, independently of the
// sibling's own writer: cells that read as numbers are stored as numbers (as a person typing them
// into a spreadsheet would get), every other non-empty cell as text, "" as no cell.
// write_legacy_workbook() writes a legacy binary workbook (a BIFF8 "Workbook" stream in a compound
// document), byte by byte: shared strings for text, NUMBER records for numbers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ortz::test {

using Table = std::vector<std::vector<std::string>>;

struct SheetSpec {
    std::string name;
    Table rows;
    std::vector<int> hidden_rows = {}; // 0-based; written by write_hand_workbook()
    std::vector<int> hidden_cols = {};
};

void write_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets);
void write_workbook(const std::filesystem::path& file, const std::string& sheet, const Table& rows);

// As write_workbook(), with the cells that begin with "=" written as formulas of their text after
// it. With `stored_results` false the workbook holds no result for them, as a library that does
// not compute writes it; otherwise each holds the result 0.
void write_workbook_with_formulas(const std::filesystem::path& file, const std::string& sheet,
                                  const Table& rows, bool stored_results);

// As write_workbook_with_formulas(), each formula's result written empty (<v></v>), as a common
// scripting library writes a formula it does not compute.
void write_workbook_with_empty_formula_results(const std::filesystem::path& file, const std::string& sheet,
                                               const Table& rows);

void write_legacy_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets);

// Cells as a keeper makes them by hand, in either form: "=F|R" the formula F with its stored
// result R (a number, or a text), "N|FORMAT" the number N shown in the number format FORMAT,
// an error text ("#DIV/0!", "#N/A", ...) an error value (the Office Open XML form stores it as
// the result of a formula, the legacy form as a typed value); every other cell as
// write_workbook() writes it.
void write_hand_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets);
// The unpacked part `name` of an Office Open XML file ("" when it has none).
std::string workbook_part(const std::filesystem::path& file, const std::string& name);
void write_hand_legacy_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets);
// The bytes write_legacy_workbook() would write.
std::string legacy_workbook_bytes(const std::vector<SheetSpec>& sheets);

// A legacy workbook's stream record by record, for tests that write the records as a given sheet
// program writes them: the records write_hand_legacy_workbook() writes, and the file of any records
// (each sheet-list record's offset set to where its sheet begins; `stated_length`, when not -1, is
// written as the record's length in place of its body's).
struct BiffRecord {
    uint16_t type;
    std::string data;
    int stated_length = -1;
};
std::vector<BiffRecord> legacy_workbook_records(const std::vector<SheetSpec>& sheets);
std::string legacy_workbook_from_records(std::vector<BiffRecord> records);

} // namespace ortz::test
