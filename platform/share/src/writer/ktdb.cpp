// The table writer over workbook files.
#include "ortzshare/ktdb.h"
#include "ortzshare/strlist.h"

#include "model/state.h"
#include "qx/files.h"
#include "qx/whole_files.h"
#include "sheet/sheet_text.h"
#include "util/real_path.h"
#include "util/share_store.h"
#include "workbook/workbook.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <strings.h>
#include <unistd.h>
#include <xlsxwriter.h>

using namespace ortzshare;

namespace {

struct KtdbStore {
    bool connected = false;
    bool read_write = false;
    bool changed = false;
    std::string path; // as the caller gave it (sheet suffix removed)
    std::string file; // the real file
    Workbook book;
    int table = -1; // sheet index records go to
    // The workbook folder's write lock, held by a read-write connection from its reading to its
    // end: the workbook is written back from what was read under it.
    std::shared_ptr<qx::FolderWriteLock> turn;
};

KtdbStore& ktdb() {
    return qx::state<KtdbStore>();
}

std::string workbook_of(const char* spec) {
    std::string file, sheet;
    split_sheet_spec(spec, file, sheet);
    return file;
}

void drop_connection() {
    KtdbStore& s = ktdb();
    std::string last = s.path;
    s = KtdbStore{};
    s.path = last;
}

// The write lock of a workbook's folder for a read-write connection: 0, or KTDB_ERR_LOCKED when
// another session keeps writing there. A working file of this process's own is nobody else's:
// it needs none.
int take_workbook_turn(const std::string& file, std::shared_ptr<qx::FolderWriteLock>& turn) {
    const std::filesystem::path path(file);
    if (qx::working_file_owner(path.filename().string()) == static_cast<long>(::getpid())) return 0;
    turn = std::make_shared<qx::FolderWriteLock>(path.parent_path());
    if (turn->status() == 0) return 0;
    turn.reset();
    return KTDB_ERR_LOCKED;
}

bool valid_table_name(const std::string& name) {
    if (name.empty() || name.size() > 31 || name.front() == '\'' || name.back() == '\'') return false;
    return name.find_first_of("[]:*?/\\") == std::string::npos;
}

} // namespace

extern "C" int KTDB_Connect(const char* workbook) {
    return workbook ? KTDB_Connect_RW_Mode(workbook, 0) : KTDB_ERR_ARGUMENT;
}

extern "C" int KTDB_Connect_RW_Mode(const char* workbook, int rw) {
    std::string path = workbook ? workbook_of(workbook) : ktdb().path;
    drop_connection();
    if (path.empty()) return KTDB_ERR_ARGUMENT;
    KtdbStore& s = ktdb();
    s.path = path;
    std::string file = workbook_file(path);
    std::shared_ptr<qx::FolderWriteLock> turn;
    if (rw)
        if (int rc = take_workbook_turn(file, turn)) return rc;
    std::error_code ec;
    bool exists = std::filesystem::exists(file, ec);
    if (rw && exists && QX_FILE_ask_exclusive(library_path(file).c_str()) == QX_ERR_FILE_IN_USE)
        return KTDB_ERR_LOCKED;
    Workbook book;
    if (exists) {
        if (ReadStatus st = load_workbook(file, book); st != ReadStatus::ok) {
            if (st == ReadStatus::repeated_sheet)
                show_information(
                    library_path(file) + " holds two sheets named \"" + last_repeated_sheet() +
                    "\" (as names are found, case aside): which of them is meant cannot be told; "
                    "it is left as it was.");
            // A workbook of a form before the legacy one is neither read nor written: told here
            // with what to do, and the connection's refusal says nothing more.
            if (st == ReadStatus::older_form) {
                show_information(older_form_refusal(library_path(file)));
                return rw ? KTDB_ERR_WRITE : KTDB_ERR_CONNECT;
            }
            return KTDB_ERR_CONNECT;
        }
        // The writer cannot write the older binary form: refused now, the workbook untouched.
        if (rw && book.legacy_form) {
            show_information(legacy_form_refusal(library_path(file)));
            return KTDB_ERR_WRITE;
        }
    } else if (!rw) {
        return KTDB_ERR_CONNECT;
    }
    s.connected = true;
    s.read_write = rw != 0;
    s.file = file;
    s.book = std::move(book);
    s.turn = std::move(turn);
    share_store().connected_workbook = file;
    return 0;
}

// Flag 1 writes what the connection changed (the whole workbook or nothing); flag 0 ends the
// connection without writing, so a writer that fails half-way leaves the file as it was.
extern "C" int KTDB_Disconnect_RW_Mode(int rw) {
    KtdbStore& s = ktdb();
    if (!s.connected) return KTDB_ERR_NOT_CONNECTED;
    int status = 0;
    if (rw != 0 && s.read_write && s.changed) {
        // The lock is checked again: another program may have opened the workbook meanwhile.
        std::string why;
        if (QX_FILE_ask_exclusive(library_path(s.file).c_str()) == QX_ERR_FILE_IN_USE) {
            status = KTDB_ERR_WRITE;
        } else if (!save_workbook(s.file, s.book, &why)) {
            show_information(library_path(s.file) + " is left as it was: " + why);
            status = KTDB_ERR_WRITE;
        }
    }
    drop_connection();
    share_store().connected_workbook.clear();
    return status;
}

extern "C" int KTDB_Create_Table_N(const char* name, int count, const sKTDB_Field* fields) {
    KtdbStore& s = ktdb();
    if (!name || count <= 0 || !fields) return KTDB_ERR_ARGUMENT;
    if (!s.connected) return KTDB_ERR_NOT_CONNECTED;
    if (!s.read_write) return KTDB_ERR_READ_ONLY;
    std::string table(name);
    if (!valid_table_name(table)) return KTDB_ERR_NAME;
    if (s.book.find(table)) return KTDB_ERR_EXISTS;
    Sheet sheet;
    sheet.name = table;
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        std::string column(fields[i].name, strnlen(fields[i].name, sizeof fields[i].name));
        std::string lower;
        for (char ch : column)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (trim_blanks(column).empty() || !seen.insert(lower).second) return KTDB_ERR_NAME;
        sheet.set(0, static_cast<size_t>(i), column);
    }
    s.book.sheets.push_back(std::move(sheet));
    s.table = static_cast<int>(s.book.sheets.size()) - 1;
    s.changed = true;
    return 0;
}

int KTDB_Create_Table(const char* name, int count, const sKTDB_Field* fields) {
    return KTDB_Create_Table_N(name, count, fields);
}

int KTDB_Create_Table(const char* name, const std::vector<sKTDB_Field>& fields) {
    return KTDB_Create_Table_N(name, static_cast<int>(fields.size()), fields.data());
}

namespace {

int add_row(const sKTDB_Field_Value* values) {
    KtdbStore& s = ktdb();
    if (!s.connected) return KTDB_ERR_NOT_CONNECTED;
    if (!s.read_write) return KTDB_ERR_READ_ONLY;
    if (s.table < 0 || s.table >= static_cast<int>(s.book.sheets.size())) return KTDB_ERR_NO_TABLE;
    Sheet& sheet = s.book.sheets[static_cast<size_t>(s.table)];
    size_t width = sheet.rows.empty() ? 0 : sheet.rows[0].size();
    Row row(width);
    for (size_t c = 0; values && c < width; ++c) {
        std::string text(values[c].text, strnlen(values[c].text, sizeof values[c].text - 1));
        if (!text.empty()) row[c] = std::move(text);
    }
    sheet.rows.push_back(std::move(row));
    s.changed = true;
    return 0;
}

} // namespace

extern "C" int KTDB_Add_Record(const sKTDB_Field_Value* values) {
    return values ? add_row(values) : KTDB_ERR_ARGUMENT;
}

extern "C" int KTDB_Add_Blank_Record(void) {
    return add_row(nullptr);
}

namespace {

// The table a change goes to: connected read-write, found by name (as sheets are, case ignored).
int changed_table(const char* name, Sheet*& sheet) {
    KtdbStore& s = ktdb();
    if (!name) return KTDB_ERR_ARGUMENT;
    if (!s.connected) return KTDB_ERR_NOT_CONNECTED;
    if (!s.read_write) return KTDB_ERR_READ_ONLY;
    sheet = s.book.find(name);
    return sheet ? 0 : KTDB_ERR_NO_TABLE;
}

std::string cell_text(const Row& row, size_t col) {
    return col < row.size() && row[col] ? std::string(trim_blanks(*row[col])) : std::string();
}

} // namespace

extern "C" int KTDB_Delete_Records(const char* name, int count, const char* const* columns,
                                   const char* const* values) {
    if (count <= 0 || !columns || !values) return KTDB_ERR_ARGUMENT;
    Sheet* sheet = nullptr;
    if (int rc = changed_table(name, sheet)) return rc;
    std::vector<size_t> at;
    for (int i = 0; i < count; ++i) {
        if (!columns[i] || !values[i]) return KTDB_ERR_ARGUMENT;
        const Row header = sheet->rows.empty() ? Row() : sheet->rows[0];
        size_t c = 0;
        while (c < header.size() && strcasecmp(cell_text(header, c).c_str(), columns[i]) != 0)
            ++c;
        if (c == header.size()) return KTDB_ERR_NAME;
        at.push_back(c);
    }
    auto matches = [&](const Row& row) {
        for (int i = 0; i < count; ++i)
            if (cell_text(row, at[size_t(i)]) != values[i]) return false;
        return true;
    };
    const size_t before = sheet->rows.size();
    sheet->rows.erase(std::remove_if(sheet->rows.begin() + 1, sheet->rows.end(), matches), sheet->rows.end());
    const int deleted = static_cast<int>(before - sheet->rows.size());
    if (deleted > 0) ktdb().changed = true;
    return deleted;
}

extern "C" int KTDB_Drop_Table(const char* name) {
    Sheet* sheet = nullptr;
    if (int rc = changed_table(name, sheet)) return rc;
    KtdbStore& s = ktdb();
    if (s.book.sheets.size() < 2) return KTDB_ERR_NAME;
    const size_t index = static_cast<size_t>(sheet - s.book.sheets.data());
    s.book.sheets.erase(s.book.sheets.begin() + static_cast<long>(index));
    // Records go on to the same table they went to before, wherever it now stands.
    if (s.table == static_cast<int>(index))
        s.table = -1;
    else if (s.table > static_cast<int>(index))
        --s.table;
    s.changed = true;
    return 0;
}

extern "C" int KTDB_Query_Table_Names(char*** names) {
    KtdbStore& s = ktdb();
    if (!s.connected) return KTDB_ERR_NOT_CONNECTED;
    int n = 0;
    for (const Sheet& sheet : s.book.sheets) {
        if (names) zb_add_str_list(names, sheet.name.c_str());
        ++n;
    }
    return n;
}

extern "C" void KTDB_Display_Infor(const char* format, ...) {
    if (!format) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    show_information(text);
}

extern "C" sKTDB_Field_Value* KTDB_Alloc_Field_Value(int n) {
    if (n <= 0) return nullptr;
    return static_cast<sKTDB_Field_Value*>(std::calloc(static_cast<size_t>(n), sizeof(sKTDB_Field_Value)));
}

extern "C" void KTDB_Free_Field_Value(sKTDB_Field_Value* values) {
    std::free(values);
}

static_assert(sizeof(sKTDB_Field) == 208, "column record layout");
static_assert(sizeof(sKTDB_Field_Value) == 144, "cell record layout");
