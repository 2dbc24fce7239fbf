// The spreadsheet program's part: carrying out the instruction block that the registration
// wizard leaves in a workbook's "Temporary_Format" table, as the workbook templates' macros do.
//
// Block rows (first cell, further cells):
//   Data_Type       "0" register rows | "1" data sheet
//   Operation_Type  "0" add rows | "1" delete rows | "4" build a data sheet
//   Dest_Sheet      workbook path, destination sheet
//   Field_Number    columns of the data rows
//   Record_Number   number of data rows (register blocks)
//   Dest_Row        catalog, classification, part or "1" (see below)
//   Data_Begin ... data rows ... Data_End
// Register add: Dest_Row cell 3 "1" puts the data rows after the last row of the named
// classification; otherwise (a new classification) they go after the last row of the sheet.
// Register delete: Dest_Row cell 3 names a part (its row in the named classification, never a
// row of another one), or is blank for the whole classification (its header row and its part
// rows); a classification or part that is not there fails the block and changes nothing.
// A new destination sheet takes the template's column row; the template's own empty register
// sheet ("Register", a column row only) leaves the workbook once a catalog sheet is there.
// Data sheet build: the destination sheet's content becomes the data rows.
#include "ortzshare/files.h"
#include "ortzshare/strlist.h"

#include "qx/environment.h"
#include "qx/files.h"
#include "sheet/sheet_text.h"
#include "util/real_path.h"
#include "util/share_store.h"
#include "workbook/workbook.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace ortzshare {

namespace {

constexpr const char* kBlockTable = "Temporary_Format";

enum BlockError {
    kUnreadable = -1,
    kBadBlock = -2,
    kNoDestination = -3,
    kWriteFailed = -4,
};

std::string text_at(const Row& row, size_t col) {
    return col < row.size() && row[col] ? *row[col] : std::string();
}

std::string first_cell(const Row& row) {
    return std::string(trim_blanks(text_at(row, 0)));
}

// The classification name of a register row, or "" when the row is a part row.
std::string class_name(const Row& row) {
    std::string t = text_at(row, 0);
    if (t.empty() || t[0] != '-') return {};
    size_t b = t.find_first_not_of("- ");
    if (b == std::string::npos) return {};
    size_t e = t.find_last_not_of("- ");
    return t.substr(b, e - b + 1);
}

bool row_empty(const Row& row) {
    return std::none_of(row.begin(), row.end(), [](const Cell& c) { return c && !c->empty(); });
}

struct Block {
    int data_type = -1;
    int operation = -1;
    std::string dest_sheet;
    size_t fields = 0;
    std::vector<std::string> dest_row;
    std::vector<Row> data;
};

bool read_block(const Sheet& table, Block& block) {
    bool begun = false, ended = false;
    // Row 0 holds the column names of the table.
    for (size_t r = 1; r < table.rows.size() && !ended; ++r) {
        const Row& row = table.rows[r];
        std::string key = first_cell(row);
        if (begun) {
            if (key == "Data_End")
                ended = true;
            else
                block.data.push_back(row);
            continue;
        }
        if (key == "Data_Type")
            block.data_type = std::atoi(text_at(row, 1).c_str());
        else if (key == "Operation_Type")
            block.operation = std::atoi(text_at(row, 1).c_str());
        else if (key == "Dest_Sheet")
            block.dest_sheet = std::string(trim_blanks(text_at(row, 2)));
        else if (key == "Field_Number")
            block.fields = static_cast<size_t>(std::max(0, std::atoi(text_at(row, 1).c_str())));
        else if (key == "Dest_Row")
            for (size_t c = 1; c < row.size(); ++c)
                block.dest_row.emplace_back(trim_blanks(text_at(row, c)));
        else if (key == "Data_Begin")
            begun = true;
    }
    if (!ended || block.data_type < 0 || block.operation < 0) return false;
    if (block.fields == 0 || block.fields > 16384) return false;
    for (Row& row : block.data)
        row.resize(block.fields);
    block.dest_row.resize(3);
    return true;
}

size_t last_used_row(const Sheet& sheet) {
    size_t n = sheet.rows.size();
    while (n > 0 && row_empty(sheet.rows[n - 1]))
        --n;
    return n;
}

// Rows [header, end) of a classification; false when the sheet has no such header.
bool find_class(const Sheet& sheet, const std::string& name, size_t& header, size_t& end) {
    size_t used = last_used_row(sheet);
    for (size_t r = 1; r < used; ++r) {
        if (class_name(sheet.rows[r]) != name) continue;
        header = r;
        end = r + 1;
        while (end < used && class_name(sheet.rows[end]).empty())
            ++end;
        return true;
    }
    return false;
}

Sheet& destination(Workbook& book, const std::string& name) {
    if (Sheet* s = book.find(name)) return *s;
    // A new catalog sheet starts with the header row of the template's first sheet.
    Sheet sheet;
    sheet.name = name;
    // The column row of a register sheet (five columns or more) where the workbook has one.
    for (int pass = 0; pass < 2 && sheet.rows.empty(); ++pass)
        for (const Sheet& other : book.sheets)
            if (strcasecmp(other.name.c_str(), kBlockTable) != 0 && !other.rows.empty() &&
                (pass == 1 || other.rows[0].size() >= 5)) {
                sheet.rows.push_back(other.rows[0]);
                break;
            }
    if (sheet.rows.empty()) sheet.rows.emplace_back();
    book.sheets.erase(std::remove_if(book.sheets.begin(), book.sheets.end(),
                                     [](const Sheet& s) {
                                         return strcasecmp(s.name.c_str(), "Register") == 0 &&
                                                last_used_row(s) <= 1;
                                     }),
                      book.sheets.end());
    book.sheets.push_back(std::move(sheet));
    return book.sheets.back();
}

int register_add(Workbook& book, const Block& b) {
    Sheet& sheet = destination(book, b.dest_sheet);
    std::vector<Row> rows;
    for (const Row& r : b.data)
        if (!row_empty(r)) rows.push_back(r);
    if (b.dest_row[2] == "1") {
        size_t header = 0, end = 0;
        if (!find_class(sheet, b.dest_row[1], header, end)) return kNoDestination;
        sheet.rows.insert(sheet.rows.begin() + static_cast<long>(end), rows.begin(), rows.end());
    } else {
        size_t at = std::max<size_t>(last_used_row(sheet), 1);
        sheet.rows.resize(at);
        sheet.rows.insert(sheet.rows.end(), rows.begin(), rows.end());
    }
    return 0;
}

int register_delete(Workbook& book, const Block& b) {
    Sheet* sheet = book.find(b.dest_sheet);
    if (!sheet) return kNoDestination;
    size_t header = 0, end = 0;
    bool has_class = find_class(*sheet, b.dest_row[1], header, end);
    const std::string& part = b.dest_row[2];
    auto erase = [&](size_t from, size_t to) {
        sheet->rows.erase(sheet->rows.begin() + static_cast<long>(from),
                          sheet->rows.begin() + static_cast<long>(to));
    };
    if (!has_class) return kNoDestination;
    if (part.empty()) {
        erase(header, end);
        return 0;
    }
    for (size_t r = header + 1; r < end; ++r)
        if (first_cell(sheet->rows[r]) == part) {
            erase(r, r + 1);
            return 0;
        }
    return kNoDestination;
}

int build_data_sheet(Workbook& book, const Block& b) {
    Sheet& sheet = destination(book, b.dest_sheet.empty() ? "Main_Sheet" : b.dest_sheet);
    sheet.rows = b.data;
    for (Row& row : sheet.rows)
        for (Cell& c : row)
            if (c && c->empty()) c.reset();
    return 0;
}

} // namespace

int run_instruction_blocks(const std::string& workbook_path) {
    std::string spec_file, spec_sheet;
    split_sheet_spec(workbook_path, spec_file, spec_sheet);
    std::string file = workbook_file(spec_file);
    share_store().edited_workbooks.push_back(file);
    // Most workbooks handed over carry no block: the list of sheets tells, without reading them all.
    std::vector<std::string> names;
    if (read_sheet_names(file, names) != ReadStatus::ok) return kUnreadable;
    if (std::none_of(names.begin(), names.end(),
                     [](const std::string& name) { return strcasecmp(name.c_str(), kBlockTable) == 0; }))
        return 1;
    Workbook book;
    if (load_workbook(file, book) != ReadStatus::ok) return kUnreadable;
    auto table = std::find_if(book.sheets.begin(), book.sheets.end(),
                              [](const Sheet& s) { return strcasecmp(s.name.c_str(), kBlockTable) == 0; });
    if (table == book.sheets.end()) return 1;
    Block block;
    if (!read_block(*table, block)) return kBadBlock;
    book.sheets.erase(table);

    if (block.dest_sheet.empty() && block.data_type == 0) return kNoDestination;
    int status;
    if (block.data_type == 0 && block.operation == 0)
        status = register_add(book, block);
    else if (block.data_type == 0 && block.operation == 1)
        status = register_delete(book, block);
    else if (block.data_type == 1 && block.operation == 4)
        status = build_data_sheet(book, block);
    else
        status = kBadBlock;
    if (status != 0) return status;
    // A write refused for what the workbook holds is told: the keeper can mend that.
    std::string why;
    if (save_workbook(file, book, &why)) return 0;
    show_information(library_path(file) + " is left as it was: " + why);
    return kWriteFailed;
}

} // namespace ortzshare

namespace {

// The host hands workbooks started in the spreadsheet program to the executor; its exit status
// is 0 when the block was carried out or there was none, 2 when the workbook refused the write and
// the user was told why, 1 when it failed otherwise.
struct InstallRunner {
    InstallRunner() {
        qx::set_spreadsheet_program_runner([](const std::string& workbook) {
            const int rc = ortzshare::run_instruction_blocks(workbook);
            return rc == ortzshare::kWriteFailed ? 2 : rc < 0 ? 1 : 0;
        });
    }
} install_runner;

} // namespace

extern "C" int ORTZSHARE_sheet_edit(int /*application*/, const char* path) {
    if (!path) return -1;
    std::string file, sheet;
    ortzshare::split_sheet_spec(path, file, sheet);
    std::string real = ortzshare::workbook_file(file);
    std::error_code ec;
    if (real.empty() || !std::filesystem::exists(real, ec)) return -1;
    char folder[QX_FILE_SPEC_BUFSIZE] = "";
    if (QX_REG_ask_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath", folder,
                         sizeof folder) != 0)
        return -1;
    std::string command = std::string(folder) + "excel.exe \"" + ortzshare::library_path(real) + "\"";
    int status = 0;
    return QX_PROC_spawn(command.c_str(), 1, &status) == 0 ? 0 : -1;
}

extern "C" int ORTZSHARE_ask_spreadsheet_access_method(void) {
    return 1;
}

extern "C" int ORTZSHARE_write_strings_to_text_file(FILE* file, char** strings) {
    if (!file) return -1;
    for (int i = 0; strings && strings[i]; ++i) {
        if (i) std::fputc('\t', file);
        std::fputs(strings[i][0] ? strings[i] : "^", file);
    }
    std::fputc('\n', file);
    return 0;
}
