// The instruction blocks that add register rows, delete them and build a new part's data sheet:
// written into the table "Temporary_Format" of the workbook through the sibling's table writer,
// mirrored into "<workbook>_of_reg.txt", then carried out by the spreadsheet program.
#include "wizard.h"

#include "core/text_files.h"

#include "core/text_copy.h"
#include "ortzcomint/library_paths.h"
#include "ortzshare/files.h"
#include "ortzshare/ktdb.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace ortz::reg;
using Row = std::vector<std::string>;

constexpr const char* kBlockTable = "Temporary_Format";
constexpr size_t kMaxColumns = 99; // "Field_Number" is written with at most two digits

Row padded(Row row, size_t n) {
    if (row.size() > n) row.resize(n);
    while (row.size() < n)
        row.emplace_back(" ");
    return row;
}

// One block: its rows, and the text mirror written as they are built.
class Block {
public:
    Block(const std::string& workbook, size_t columns) : columns_(columns) {
        mirror_path_ = mirror_of(workbook);
        mirror_ = QX_FILE_open_stream(mirror_path_.c_str(), "w");
    }
    // The mirror is a working file: whatever way the write ends, it does not stay.
    ~Block() { remove_mirror(); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // A row of texts ("^" or "" an empty cell); an empty Row is an empty table row.
    void add(Row row) {
        const bool blank = row.empty();
        Row cells = blank ? Row(columns_, "^") : padded(std::move(row), columns_);
        for (const std::string& c : cells)
            if (c.size() > LIBRARY_CELL_TEXT_MAX && too_long_.empty()) too_long_ = c;
        if (mirror_ != nullptr) {
            std::vector<char*> texts;
            for (std::string& c : cells)
                texts.push_back(c.data());
            texts.push_back(nullptr);
            ORTZSHARE_write_strings_to_text_file(mirror_, texts.data());
        }
        rows_.push_back(blank ? Row() : std::move(cells));
    }
    void close_mirror() {
        if (mirror_ != nullptr) std::fclose(mirror_);
        mirror_ = nullptr;
    }
    void remove_mirror() {
        close_mirror();
        remove_working_file(mirror_path_);
    }
    // The first cell text the table writer would refuse; "" when every cell fits.
    const std::string& too_long() const { return too_long_; }
    // Creates the table and adds the rows; the connection is read-write and open. A failure
    // drops the connection without writing anything, and says what failed.
    int write(const char* failure_message, const std::string& workbook) {
        std::vector<sKTDB_Field> fields(columns_);
        for (size_t i = 0; i < columns_; ++i) {
            std::snprintf(fields[i].name, sizeof fields[i].name, "Field%zu", i);
            ortz::copy_text(fields[i].type, "CHAR");
            fields[i].width = 133;
            fields[i].flag = 1;
        }
        if (int rc = KTDB_Create_Table(kBlockTable, fields)) {
            if (failure_message != nullptr)
                KTDB_Display_Infor("%s", QX_MSG_translate(failure_message));
            else
                message_with("Cannot create the table Temporary_Format in %s; nothing was written.",
                             ortz::shown_path(workbook));
            KTDB_Disconnect_RW_Mode(0);
            return rc;
        }
        for (Row& row : rows_) {
            int rc = 0;
            if (row.empty()) {
                rc = KTDB_Add_Blank_Record();
            } else {
                std::vector<char*> texts;
                for (std::string& c : row)
                    texts.push_back(c.data());
                sKTDB_Field_Value* values = nullptr;
                rc = KTDB_group_record(static_cast<int>(texts.size()), texts.data(), &values);
                if (rc == 0) rc = KTDB_Add_Record(values);
                KTDB_Free_Field_Value(values);
            }
            if (rc != 0) {
                KTDB_Disconnect_RW_Mode(0);
                message_with("The table writer refused a row of %s; nothing was written.",
                             ortz::shown_path(workbook));
                return rc;
            }
        }
        if (int rc = KTDB_Disconnect_RW_Mode(1)) {
            message_with("Cannot write %s; it is left as it was.", ortz::shown_path(workbook));
            return rc;
        }
        ortz::reg::note_made_in_open_journals();
        return 0;
    }

private:
    size_t columns_;
    std::string mirror_path_;
    FILE* mirror_ = nullptr;
    std::vector<Row> rows_;
    std::string too_long_;
};

// Refuses a block holding a cell the table writer cannot take, before anything is written.
bool cells_fit(const Block& block, const std::string& workbook) {
    if (block.too_long().empty()) return true;
    std::string text = QX_MSG_translate("Cannot write %s: a cell holds more than 135 characters");
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, workbook);
    uc1601((text + " (" + block.too_long().substr(0, 60) + "...). Nothing was written.").c_str(), 1);
    return false;
}

// The workbook named in "Dest_Sheet": its absolute path, or, where that is longer than a cell,
// its logical library path or its file name. The block is carried out in the workbook that
// holds it, so the name only tells the reader which workbook was meant.
std::string workbook_cell(const std::string& workbook) {
    if (workbook.size() <= LIBRARY_CELL_TEXT_MAX) return workbook;
    std::string logical = to_logical(workbook);
    if (!logical.empty() && logical.size() <= LIBRARY_CELL_TEXT_MAX) return logical;
    return ortz::path_file_name(workbook).substr(0, LIBRARY_CELL_TEXT_MAX);
}

void split_spec(const std::string& path, std::string& workbook, std::string& sheet) {
    size_t at = path.find("::");
    workbook = path.substr(0, at);
    sheet = at == std::string::npos ? std::string() : path.substr(at + 2);
}

void instruction_rows(Block& block, const char* data_type, const char* operation, const std::string& workbook,
                      const std::string& sheet, size_t fields, const std::string& records,
                      const Row& dest_row) {
    block.add({"Data_Type", data_type});
    block.add({"Operation_Type", operation});
    block.add({"Dest_Sheet", workbook_cell(workbook), sheet});
    block.add({"Field_Number", std::to_string(fields)});
    block.add({"Record_Number", records});
    Row dest = {"Dest_Row"};
    dest.insert(dest.end(), dest_row.begin(), dest_row.end());
    block.add(dest);
    block.add({"Data_Begin", "^"});
}

// Hands the workbook to the spreadsheet program and waits for it: its failure is the writer's.
// The program's exit status is 2 when the workbook refused the write and the program said why.
int run_spreadsheet(const std::string& workbook) {
    char book[LIBRARY_PATH_BUFSIZE];
    ortz::copy_text(book, workbook);
    int process = 0;
    if (int rc = KQ_sheet_edit1(book, true, &process)) {
        ortz::show_message("The spreadsheet program cannot be started.");
        return rc;
    }
    const int status = QX_PROC_ask_spawn_status(process);
    ortz::reg::note_made_in_open_journals();
    if (status != 0) {
        // Exit status 2: the workbook refused the write and the program told the user why; one
        // message is enough.
        if (process != 2)
            message_with("The spreadsheet program could not update %s.", ortz::shown_path(workbook));
        return -1;
    }
    return 0;
}

// Whether another program holds the workbook open.
bool workbook_held(const std::string& workbook) {
#ifdef ORTZ_LEGACY_BUILD
    (void)workbook;
    return false;
#else
    return QX_FILE_ask_exclusive(workbook.c_str()) == QX_ERR_FILE_IN_USE;
#endif
}

std::string parent_text(std::string parent) {
    if (parent.empty() || parent[0] != '<') parent.insert(parent.begin(), '<');
    if (parent.back() != '>') parent.push_back('>');
    return parent;
}

// Says why a read-write connection to `workbook` was refused, unless the connection said it
// itself: a workbook of the older binary form (KTDB_ERR_WRITE) or one holding two sheets of one
// name is refused by the connection with its reason, and one message is enough.
void tell_connect_refusal(int rc, const std::string& workbook) {
    if (rc == KTDB_ERR_WRITE) return;
    if (rc == KTDB_ERR_LOCKED) {
        message_with("Cannot write %s: another program holds it open, or another session is writing into its "
                     "folder; nothing was written.",
                     ortz::shown_path(workbook));
        return;
    }
    sheet_table probe{};
    const int read = ORTZSHARE_read_spreadsheet(application(), workbook.c_str(), &probe);
    sheet_release_memo(&probe);
    if (rc == KTDB_ERR_CONNECT && read == SHEET_ERR_REPEATED_SHEET) return;
    // What the read found goes with the workbook's name: the texts around it are the translated ones.
    const std::string found = sheet_read_fault();
    const std::string named = ortz::shown_path(workbook) + (found.empty() ? "" : " (" + found + ")");
    if (rc == KTDB_ERR_CONNECT && read == SHEET_ERR_DAMAGED)
        message_with(
            "Cannot open %s for writing: it is not a workbook, or a damaged or truncated one; nothing "
            "was written. Put an undamaged copy of the workbook in its place.",
            named);
    else if (rc == KTDB_ERR_CONNECT && read == SHEET_ERR_TOO_SLOW)
        message_with(
            "Cannot open %s for writing: reading it ran out of time; nothing was written. It is too "
            "large, or this computer too busy, to be read in that time: try again when the computer is "
            "less busy.",
            named);
    else
        message_with("Cannot open %s for writing; nothing was written.", ortz::shown_path(workbook));
}

// Ends the register's block and writes it with the spreadsheet program; `failure` is the block's
// message when its temporary sheet cannot be made. The register is whole or as it was: a failed
// write or program run puts the old one back.
int write_register(Block& block, const std::string& workbook, const char* failure) {
    block.add({"Data_End", "^"});
    block.close_mirror();
    if (!cells_fit(block, workbook)) return LIBRARY_ERR_CELL_TOO_LONG;
    WorkbookUndo undo(workbook);
    if (!undo.ready()) return -1;
    if (int rc = KTDB_Connect_RW_Mode(workbook.c_str(), 1)) {
        tell_connect_refusal(rc, workbook);
        return rc;
    }
    int rc = block.write(failure, workbook);
    if (rc == 0) rc = run_spreadsheet(workbook);
    if (rc == 0) undo.commit();
    return rc;
}

} // namespace

namespace ortz::reg {

// The data-sheet sections from the property page (section lists and menus) and "SELE_LIST".
void zb_reg_build_data_sections(int dialog, size_t n, Block& block);
int write_data_sheet(int dialog, const std::string& data_path);

} // namespace ortz::reg

extern "C" int zb_reg_write_data_sheet(const char* data_path) {
    if (data_path == nullptr) return -1;
    return ortz::reg::write_data_sheet(wizard().dialog, data_path);
}

extern "C" int zb_reg_write_register_rows(const char* register_path, char*** rows, int mode) {
    if (register_path == nullptr || rows == nullptr) return -1;
    Wizard& w = wizard();
    std::string workbook, sheet;
    split_spec(register_path, workbook, sheet);
    // From the first look at the register to the spreadsheet program's write no other writer
    // changes it: the block is carried out on the register as it stands on disk then.
    LibraryTurn turn(workbook);
    if (!turn.ok()) return REG_ERR_REGISTER_BUSY;
    // A missing register is not reported as one held open elsewhere.
    if (!ortz::file_exists(workbook)) {
        KTDB_Display_Infor(QX_MSG_translate("\nRegister file: %s does not exist."), workbook.c_str());
        return REG_ERR_REGISTER_BUSY;
    }
    if (workbook_held(workbook)) {
        KTDB_Display_Infor(QX_MSG_translate("\nRegister file: %s is already opened. Close it and try again."),
                           workbook.c_str());
        return REG_ERR_REGISTER_BUSY;
    }
    Block block(workbook, 5);
    if (KTDB_Connect(workbook.c_str()) != 0) return -1;
    KTDB_Disconnect_RW_Mode(0);
    const int records = mode == 0 ? 2 : 1;
    instruction_rows(block, "0", "0", workbook, sheet.empty() ? w.catalog : sheet, 5, std::to_string(records),
                     {w.catalog, w.klass, mode == 0 ? " " : "1", " "});
    for (int r = 0; r < records; ++r) {
        Row row;
        for (int c = 0; rows[r] != nullptr && rows[r][c] != nullptr && c < 5; ++c)
            row.emplace_back(rows[r][c]);
        block.add(row);
    }
    return write_register(
        block, workbook, "Failed to create temporary sheet. Please check and remove Temporary_Format table.");
}

extern "C" int zb_reg_write_register_delete(const char* register_path, int level) {
    if (register_path == nullptr) return -1;
    Wizard& w = wizard();
    std::string workbook, sheet;
    split_spec(register_path, workbook, sheet);
    LibraryTurn turn(workbook);
    if (!turn.ok()) return REG_ERR_REGISTER_BUSY;
    Block block(workbook, 5);
    if (KTDB_Connect(workbook.c_str()) != 0) return -1;
    if (sheet.empty()) {
        // The catalog's own sheet when the workbook has one, else its first table.
        char** names = nullptr;
        KTDB_Query_Table_Names(&names);
        for (int i = 0; names != nullptr && names[i] != nullptr; ++i)
            if (w.catalog == names[i]) sheet = names[i];
        if (sheet.empty() && names != nullptr && names[0] != nullptr) {
            sheet = names[0];
            if (sheet.find('$') != std::string::npos) sheet.pop_back();
        }
        zb_free_str_list(&names);
    }
    KTDB_Disconnect_RW_Mode(0);
    instruction_rows(block, "0", "1", workbook, sheet, 5, "1",
                     {w.catalog, w.klass, level == 0 ? w.part : " ", " "});
    return write_register(block, workbook, "Failed to create temporary sheet.");
}

namespace ortz::reg {

int write_data_sheet(int dialog, const std::string& data_path) {
    std::string workbook, sheet;
    split_spec(data_path, workbook, sheet);
    workbook = replace_first(workbook, ".xs4", ".xls");
    const size_t n_params = item_entries(dialog, "SELE_LIST").size();
    if (n_params == 0) {
        ortz::show_message("Add expressions as parameters of new standard part.");
        return -1;
    }
    if (n_params > kMaxColumns) {
        ortz::show_message("A data sheet holds at most 99 parameters.");
        return -1;
    }
    const size_t n = std::max<size_t>(n_params, 5);
    LibraryTurn turn(workbook);
    if (!turn.ok()) return -1;
    Block block(workbook, n);
    instruction_rows(block, "1", "4", workbook, sheet.empty() ? "Main_Sheet" : sheet, n, " ", {"^"});
    zb_reg_build_data_sections(dialog, n, block);
    block.add({"Data_End", "^"});
    block.close_mirror();
    if (!cells_fit(block, workbook)) return -1;
    // The data sheet is whole or as it was: a template copy that gets no block does not stay.
    WorkbookUndo undo(workbook);
    if (!undo.ready()) return -1;
    if (zb_create_excel_file("standard_template.xls", data_path.c_str()) != 0) return -1;
    if (int rc = KTDB_Connect_RW_Mode(workbook.c_str(), 1)) {
        tell_connect_refusal(rc, workbook);
        return -1;
    }
    int rc = block.write(nullptr, workbook);
    if (rc == 0) rc = run_spreadsheet(workbook);
    if (rc != 0) return -1;
    undo.commit();
    return 0;
}

// A section row of the property page: an entry "name=value" becomes the name in column 0 and
// the value in column 1, as the engine reads attribute and expression rows.
static Row name_value_row(const std::string& entry) {
    const size_t at = entry.find('=');
    if (at == std::string::npos) return {trim(entry)};
    return {trim(entry.substr(0, at)), trim(entry.substr(at + 1))};
}

void zb_reg_build_data_sections(int dialog, size_t n, Block& block) {
    Wizard& w = wizard();
    block.add({});
    block.add({"PARENT", parent_text(item_text(dialog, "OPT_PAR"))});
    block.add({});
    block.add({"POSITION", item_text(dialog, "OPT_POS")});
    block.add({});
    block.add({"ATTRIBUTES"});
    for (const std::string& a : w.attributes)
        block.add(name_value_row(a));
    block.add({});
    block.add({"EXPRESSIONS"});
    for (const std::string& e : w.expressions)
        block.add(name_value_row(e));
    block.add({});
    std::string bitmap = trim(item_text(dialog, "STR_BIT"));
    if (!bitmap.empty()) bitmap = to_logical(to_absolute(bitmap));
    block.add({"BITMAP", bitmap.empty() ? "^" : bitmap});
    block.add({});
    block.add({"INTER_PART"});
    for (const std::string& entry : w.interparts) {
        std::vector<std::string> tokens = split_blanks(entry); // a copy: the entry stays whole
        if (tokens.size() > n) tokens.resize(n);
        block.add(tokens);
    }
    block.add({});
    block.add({"PARAMETERS"});
    Row names, formulas;
    for (const std::string& entry : item_entries(dialog, "SELE_LIST")) {
        char* name = nullptr;
        char* rhs = nullptr;
        if (QX_EXP_dissect_string(entry.c_str(), &name, &rhs) == 0) {
            names.emplace_back(name != nullptr ? name : "");
            formulas.emplace_back(rhs != nullptr ? rhs : "");
        }
        QX_free(name);
        QX_free(rhs);
    }
    block.add(names);
    block.add(formulas);
    block.add({"END", "^"});
}

} // namespace ortz::reg
