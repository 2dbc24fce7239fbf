// Finish's creations (a new catalog, classification or part, with folders, model copy, bitmap,
// catalog list file, register rows and data sheet) and the delete buttons of the first page.
#include "wizard.h"

#include "core/host_helpers.h"
#include "core/std_catalog_internal.h"
#include "core/text_copy.h"
#include "core/text_files.h"
#include "ortzcomint/library_paths.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzshare/assembly.h"
#include "ortzshare/datafile.h"
#include "ortzshare/ktdb.h"
#include "ortzshare/strlist.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ortz::reg {

namespace {

kq_std_client_data* level_client(void* data) {
    return static_cast<kq_std_client_data*>(data);
}

// A file field of the first page: its logical text, absolute path, folder and file name.
struct FileField {
    std::string text, absolute, folder, file, logical_folder;
    std::string sheet; // after "::": the sheet of the workbook that is meant
    FileField(int dialog, const char* item) {
        text = trim(item_text(dialog, item));
        absolute = to_absolute(text);
        const size_t at = absolute.find("::");
        if (at != std::string::npos) sheet = absolute.substr(at + 2);
        std::string plain = absolute.substr(0, at);
        folder = ortz::path_folder(plain);
        file = ortz::path_file_name(plain);
        logical_folder = to_logical(folder);
    }
};

// Names of a level are compared as the host compares file names: a catalog becomes a folder
// and a sheet, a part the name of its data sheet and bitmap.
bool listed(const std::vector<std::string>& list, const std::string& name) {
    for (size_t i = 1; i < list.size(); ++i)
        if (same_name(trim(list[i]), name)) return true;
    return false;
}

// The part rows of a register sheet (every classification).
std::vector<std::string> register_parts(const sheet_table& table) {
    std::vector<std::string> parts;
    for (int r = 1; r < table.row_count; ++r) {
        const char* first = table.rows[r][0];
        if (first == nullptr || first[0] == '\0' || first[0] == '-') continue;
        parts.emplace_back(trim(first));
    }
    return parts;
}

// The classifications of a register sheet (the names of its header rows).
std::vector<std::string> register_classes(const sheet_table& table) {
    std::vector<std::string> classes;
    for (int r = 1; r < table.row_count; ++r) {
        char* name = nullptr;
        const char* first = table.rows[r][0];
        if (first != nullptr && ORTZCOM_is_class_or_part(first, &name) == 0 && name != nullptr)
            classes.emplace_back(trim(name));
        QX_free(name);
    }
    return classes;
}

bool names_one_of(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&name](const std::string& n) { return same_name(n, name); });
}

// The sheet names of a workbook; false when it cannot be read.
bool workbook_sheets(const std::string& workbook, std::vector<std::string>& names) {
    if (KTDB_Connect(workbook.c_str()) != 0) return false;
    char** list = nullptr;
    KTDB_Query_Table_Names(&list);
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i)
        names.emplace_back(list[i]);
    zb_free_str_list(&list);
    KTDB_Disconnect_RW_Mode(0);
    return true;
}

// The four fields of an entry must name files inside the library.
bool fields_inside(std::initializer_list<const FileField*> fields) {
    for (const FileField* f : fields)
        if (!inside_library(f->text) || f->absolute.empty()) {
            message_with("The path %s does not lie inside the library; nothing was written.", f->text);
            return false;
        }
    return true;
}

std::vector<std::string> entry_row(const std::string& first, const FileField& data, const FileField& model) {
    // The data path's sheet stays with it: the part is read from that sheet of its workbook.
    std::string data_file = replace_first(data.file, ".xls", ".xs4");
    if (!data.sheet.empty()) data_file += "::" + data.sheet;
    return {first, data.logical_folder, data_file, model.logical_folder, wizard().model_file};
}

int write_rows(const std::string& register_path, const std::vector<std::vector<std::string>>& rows,
               int mode) {
    std::vector<std::vector<char*>> cells(rows.size());
    std::vector<char**> table;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const std::string& c : rows[r])
            cells[r].push_back(const_cast<char*>(c.c_str()));
        cells[r].push_back(nullptr);
        table.push_back(cells[r].data());
    }
    table.push_back(nullptr);
    return zb_reg_write_register_rows(register_path.c_str(), table.data(), mode);
}

int make_folders(std::initializer_list<const FileField*> fields) {
    for (const FileField* f : fields)
        if (int rc = zb_reg_create_directories(f->folder)) return rc;
    return 0;
}

// The files of a new entry, written before any register row names them: the four fields of the
// first page, their folders, the model copy, the bitmap and the data sheet. Until keep() the
// data sheet goes back and whatever was made goes again when the object ends.
class EntryFiles {
public:
    FileField reg, model, data, bitmap;

    explicit EntryFiles(int dialog)
        : reg(dialog, "STR_REG"), model(dialog, "STR_MOD"), data(dialog, "STR_DAT"),
          bitmap(dialog, "STR_BIT") {}

    // Every field names a file inside the library (said when not).
    bool usable() const {
        if (reg.absolute.empty() || model.absolute.empty() || data.absolute.empty() ||
            bitmap.absolute.empty())
            return false;
        return fields_inside({&reg, &model, &data, &bitmap});
    }

    // Folders, model, bitmap and data sheet; new files of the model, data and bitmap folders, and
    // of the folders `also_watched`, go again on failure. `more_files` are files the caller makes
    // after this step, `registers` the registers whose rows will name the entry: both go into the
    // list a later start reads when this run is killed. 0, or -1 after the failing step said what failed.
    int write(int dialog, std::initializer_list<std::string> also_watched,
              std::vector<std::string> more_files = {}, const std::vector<std::string>& registers = {},
              const std::vector<std::string>& catalog = {}) {
        if (!journal(also_watched, std::move(more_files), registers, catalog)) return -1;
        for (const FileField* f : {&model, &data, &bitmap})
            made_.watch(f->folder);
        for (const std::string& folder : also_watched)
            made_.watch(folder);
        // What each step made is noted in the list as it is made: a later start removes only that.
        const int folders = make_folders({&reg, &model, &data, &bitmap});
        journal_.note_made();
        if (folders != 0) return -1;
        const int copied = zb_reg_copy_model(dialog, model.absolute);
        journal_.note_made();
        if (copied < 0) return -1;
        zb_reg_create_bitmap(bitmap.absolute);
        journal_.note_made();
        data_undo_ = std::make_unique<WorkbookUndo>(data.absolute.substr(0, data.absolute.find("::")));
        if (!data_undo_->ready()) return -1;
        const int sheet = write_data_sheet(dialog, data.absolute);
        journal_.note_made();
        if (sheet != 0) {
            message_with("The data sheet %s was not written; nothing was registered.",
                         ortz::shown_path(data.absolute));
            return -1;
        }
        return 0;
    }

    // Notes in the list what the caller made after write() (see CreationJournal::note_made).
    void note_made() { journal_.note_made(); }

    // The register rows of the entry: a classification header (with_header) and the part row.
    std::vector<std::vector<std::string>> rows(const std::string& klass, const std::string& part,
                                               bool with_header) const {
        std::vector<std::vector<std::string>> out;
        if (with_header) out.push_back(entry_row(class_header(klass), data, model));
        out.push_back(entry_row(part, data, model));
        return out;
    }

    void undo() {
        if (data_undo_) data_undo_->undo();
        made_.remove_new();
    }
    void keep() {
        if (data_undo_) data_undo_->commit();
        made_.keep();
        journal_.close();
    }

private:
    // Before anything is made: every folder that is missing on the way to the entry's files, the
    // model (and the files of its assembly copied beside it), the bitmap, the data sheet and the
    // text mirrors of the workbooks written.
    bool journal(std::initializer_list<std::string> also_watched, std::vector<std::string> files,
                 const std::vector<std::string>& registers, const std::vector<std::string>& catalog) {
        std::vector<std::string> folders;
        auto missing_above = [&folders](std::string folder) {
            while (!folder.empty() && !ortz::folder_exists(folder)) {
                folders.push_back(folder);
                const size_t cut = folder.find_last_of("\\/");
                if (cut == std::string::npos || cut == 0 || (cut == 2 && folder[1] == ':')) break;
                folder.erase(cut);
            }
        };
        for (const FileField* f : {&reg, &model, &data, &bitmap})
            missing_above(f->folder);
        for (const std::string& folder : also_watched)
            missing_above(folder);
        const std::string model_file = model.absolute.substr(0, model.absolute.find("::"));
        files.push_back(model_file);
        std::string stem = ortz::path_file_name(model_file);
        if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
        files.push_back(model.folder + "\\" + stem + ".prt");
        const std::string display = display_part_path();
        for (int mode : {2, 3}) {
            char** parts = nullptr;
            if (!display.empty()) zb_clone_ask_assem_child(display.c_str(), mode, &parts);
            for (int i = 0; parts != nullptr && parts[i] != nullptr; ++i)
                files.push_back(model.folder + "\\" + ortz::path_file_name(parts[i]));
            zb_free_str_list(&parts);
        }
        files.push_back(bitmap.absolute.substr(0, bitmap.absolute.find("::")));
        const std::string sheet =
            replace_first(data.absolute.substr(0, data.absolute.find("::")), ".xs4", ".xls");
        files.push_back(sheet);
        files.push_back(mirror_of(sheet));
        made_.expect(files);
        return journal_.open(files, folders, registers, catalog);
    }

    CreationJournal journal_; // ends last: after every roll-back
    Leftovers made_;          // ends after the data sheet went back
    std::unique_ptr<WorkbookUndo> data_undo_;
};

std::string register_of_client(kq_std_client_data* client) {
    if (client == nullptr || client->catalog_specs == nullptr || client->current_catalog < 0 ||
        client->current_catalog >= zb_str_list_count(client->catalog_specs))
        return {};
    std::string absolute = to_absolute(client->catalog_specs[client->current_catalog]);
    size_t sheet = absolute.find("::");
    std::string file = absolute.substr(0, sheet);
    file = replace_first(file, ".xs4", ".xls");
    return sheet == std::string::npos ? file : file + absolute.substr(sheet);
}

// The bytes of a catalog list file, read guarded (a plain file of bounded size). Missing:
// false with no reason; refused: false with the reason.
bool catalog_file_bytes(const std::string& list, std::string& bytes, std::string* refused = nullptr) {
    std::string reason;
    const ortz::TextFileStatus st = ortz::read_text_file(list, bytes, &reason, std::size_t(4) << 20);
    if (refused != nullptr)
        *refused = st == ortz::TextFileStatus::ok || st == ortz::TextFileStatus::missing ? "" : reason;
    return st == ortz::TextFileStatus::ok;
}

std::vector<std::string> split_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The lines of a catalog list file; false when there is none or it is refused (`refused` then
// holds the reason).
bool catalog_file_lines(const std::string& list, std::vector<std::string>& lines,
                        std::string* refused = nullptr) {
    std::string bytes;
    if (!catalog_file_bytes(list, bytes, refused)) return false;
    lines = split_lines(bytes);
    return true;
}

// The list file replaced whole; a failed write keeps the old one.
bool write_lines(const std::string& list, const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    return ortz::write_text_file(list, text) == ortz::TextFileStatus::ok;
}

// A catalog of a list line, read as the standard-part dialog reads it: "name = spec" (blanks
// of the name dropped) or "name spec" separated by blanks or tabs. False for a comment or a
// line too short to be one.
struct ListLine {
    std::string name, spec;
};

bool parse_list_line(std::string line, ListLine& out) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 2 || line[0] == '!') return false;
    out = ListLine{};
    const size_t eq = line.find('=');
    if (eq != std::string::npos) {
        for (size_t i = 0; i < eq; ++i)
            if (line[i] != ' ' && line[i] != '\t') out.name.push_back(line[i]);
        const size_t end = line.find('=', eq + 1);
        out.spec = trim(line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1));
    } else {
        const std::string t = trim(line);
        const size_t gap = t.find_first_of(" \t");
        out.name = t.substr(0, gap);
        if (gap != std::string::npos) out.spec = trim(t.substr(gap));
        out.spec = out.spec.substr(0, out.spec.find_first_of(" \t"));
    }
    return !out.name.empty();
}

bool catalog_file_lists(const std::string& folder, const std::string& name) {
    std::vector<std::string> lines;
    if (catalog_file_name().empty()) return false;
    catalog_file_lines(folder + "\\" + catalog_file_name(), lines);
    ListLine entry;
    for (const std::string& line : lines)
        if (parse_list_line(line, entry) && same_name(entry.name, name)) return true;
    return false;
}

// Where a catalog's register lies: its workbook (absolute, ".xls") and sheet. A specification
// that names no sheet stands for the whole workbook.
struct RegisterRef {
    std::string workbook, sheet;
    bool whole = false;
    bool same_workbook(const RegisterRef& o) const {
        return !workbook.empty() && same_name(workbook, o.workbook);
    }
    bool same(const RegisterRef& o) const {
        return same_workbook(o) && (whole || o.whole || same_name(sheet, o.sheet));
    }
};

std::string backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

RegisterRef register_ref(const std::string& spec) {
    RegisterRef ref;
    const std::string text = trim(spec);
    if (text.empty()) return ref;
    const std::string absolute = to_absolute(text);
    const size_t at = absolute.find("::");
    ref.workbook = backslashed(replace_first(absolute.substr(0, at), ".xs4", ".xls"));
    ref.whole = at == std::string::npos;
    if (!ref.whole) ref.sheet = trim(absolute.substr(at + 2));
    return ref;
}

// The master register and its index sheets, one per unit folder: a row per catalog (its name,
// then its sheet of the master register).
std::string master_register() {
    char root[LIBRARY_PATH_BUFSIZE] = "";
    if (zb_ask_default_path(1, root) != 0) return {};
    return backslashed(std::string(root) + "\\standard_reg.xls");
}

constexpr const char* kIndexSheets[] = {"METRIC", "ENGLISH"};

struct IndexSheet {
    std::string name;
    std::string catalog_column, sheet_column; // the sheet's column names
    std::vector<ListLine> rows;               // catalog and sheet of every row
};

// The index sheets of the master register (those it has); false when one cannot be read.
bool read_index_sheets(const std::string& master, std::vector<IndexSheet>& out) {
    std::vector<std::string> names;
    if (!workbook_sheets(master, names)) return false;
    for (const char* index : kIndexSheets) {
        if (std::none_of(names.begin(), names.end(),
                         [index](const std::string& n) { return same_name(n, index); }))
            continue;
        sheet_table table{};
        const std::string spec = master + "::" + index;
        if (ORTZSHARE_read_spreadsheet(application(), spec.c_str(), &table) != 0) {
            sheet_release_memo(&table);
            return false;
        }
        IndexSheet sheet;
        sheet.name = index;
        const int start = sheet_ask_field_start_no(&table);
        auto cell = [&table](int r, int c) {
            return c < table.col_count && table.rows[r][c] != nullptr ? trim(table.rows[r][c])
                                                                      : std::string();
        };
        if (start >= 1 && table.col_count >= 2) {
            sheet.catalog_column = cell(start - 1, 0);
            sheet.sheet_column = cell(start - 1, 1);
            for (int r = start; r < table.row_count; ++r) {
                if (table.rows[r] == nullptr || table.rows[r][0] == nullptr ||
                    sheet_str_is_keyword(table.rows[r][0]) > 0)
                    break;
                sheet.rows.push_back({cell(r, 0), cell(r, 1)});
            }
        }
        sheet_release_memo(&table);
        out.push_back(std::move(sheet));
    }
    return true;
}

// The folders whose catalog list files name catalogs: both unit folders, their sub-folders and
// the folder of the register in question.
std::vector<std::string> list_folders(const std::string& register_folder) {
    std::vector<std::string> folders;
    auto add = [&folders](const std::string& folder) {
        if (folder.empty()) return;
        for (const std::string& f : folders)
            if (same_name(f, folder)) return;
        folders.push_back(folder);
    };
    char root[LIBRARY_PATH_BUFSIZE] = "";
    if (zb_ask_default_path(1, root) == 0)
        for (const char* unit : {"metric", "english"}) {
            const std::string folder = backslashed(std::string(root) + "\\" + unit);
            if (!ortz::folder_exists(folder)) continue;
            add(folder);
            int scan = QX_FILE_scan_begin(folder.c_str(), "*.*", QX_FILE_SCAN_FOLDERS);
            if (scan <= 0) continue;
            char name[QX_FILE_SPEC_BUFSIZE];
            int type = 0;
            while (QX_FILE_scan_next(scan, name, &type) == 0 && type != -1 && name[0] != '\0')
                if (type >= QX_FILE_TYPE_FOLDER && type <= QX_FILE_TYPE_FOLDER_LAST)
                    add(folder + "\\" + name);
            QX_FILE_scan_end(scan);
        }
    add(catalog_list_folder(backslashed(register_folder)));
    return folders;
}

// Everything a catalog delete changes, planned before anything is written and carried out
// whole or not at all: the catalog's lines in this application's list files, its rows in the
// master register's index sheets, and its register (the workbook of its own, or its sheet of a
// workbook that holds other catalogs).
class CatalogDelete {
public:
    CatalogDelete(const std::string& name, const std::string& spec, kq_std_client_data* client, int index)
        : name_(name), ref_(register_ref(spec)) {
        if (ref_.workbook.empty()) return;
        master_ = same_name(ref_.workbook, master_register());
        if (master_ && !read_index_sheets(ref_.workbook, index_)) {
            message_with("Cannot read the index sheets of %s; nothing was deleted.",
                         ortz::shown_path(ref_.workbook));
            return;
        }
        // Every other catalog the library lists keeps its register.
        for (int i = 0; client->catalog_specs != nullptr && client->catalog_specs[i] != nullptr; ++i)
            if (i != index) others_.push_back(register_ref(client->catalog_specs[i]));
        for (const IndexSheet& sheet : index_)
            for (const ListLine& row : sheet.rows) {
                if (!listed_here(row.name, row.spec))
                    others_.push_back(RegisterRef{ref_.workbook, row.spec, false});
            }
        for (const std::string& folder : list_folders(ortz::path_folder(ref_.workbook)))
            for (int code : {ortz::kMoldApp, ortz::kDieApp, ortz::kDieOwnNamesApp}) {
                const char* file = zb_catalog_index_file_name(code);
                ListFile list;
                list.path = folder + "\\" + file;
                std::string refused;
                if (!catalog_file_bytes(list.path, list.bytes, &refused)) {
                    if (refused.empty()) continue;
                    message_with("%s Nothing was deleted.", refused);
                    return;
                }
                list.before = split_lines(list.bytes);
                // Only this application's lists lose lines; the others' name registers to keep.
                const bool own = same_name(file, catalog_file_name());
                bool any_left = false;
                ListLine entry;
                for (const std::string& line : list.before) {
                    const bool is_entry = parse_list_line(line, entry);
                    if (is_entry && own && entry.name == name_ && register_ref(entry.spec).same(ref_))
                        continue;
                    if (is_entry) {
                        others_.push_back(register_ref(entry.spec));
                        any_left = true;
                    }
                    list.after.push_back(line);
                }
                list.remove = !any_left;
                if (list.after.size() != list.before.size()) lists_.push_back(std::move(list));
            }
        own_file_ = !master_ && inside_register_folder();
        for (const RegisterRef& other : others_)
            if (other.same_workbook(ref_)) own_file_ = false;
        if (!own_file_ && !ref_.whole && workbook_has_sheet())
            drop_sheet_ = std::none_of(others_.begin(), others_.end(),
                                       [this](const RegisterRef& o) { return o.same(ref_); });
        planned_ = true;
    }

    // Carries the plan out; on any failure every file is put back and the reason shown.
    int run() {
        if (!planned_) return -1;
        WorkbookUndo undo(ref_.workbook);
        if (!undo.ready()) return -1;
        if (own_file_ && ortz::file_exists(ref_.workbook)) {
            if (int rc = QX_FILE_delete(ref_.workbook.c_str(), QX_FILE_TYPE_OTHER)) {
                message_with("Cannot delete %s; nothing was deleted.", ortz::shown_path(ref_.workbook));
                return rc;
            }
        } else if (int rc = change_workbook()) {
            undo.undo();
            message_with("Cannot remove the catalog from %s; nothing was deleted.",
                         ortz::shown_path(ref_.workbook));
            return rc;
        }
        for (size_t i = 0; i < lists_.size(); ++i) {
            const ListFile& list = lists_[i];
            const bool ok = list.remove ? QX_FILE_delete(list.path.c_str(), QX_FILE_TYPE_OTHER) == 0
                                        : write_lines(list.path, list.after);
            if (ok) continue;
            // Only the lists already changed go back; one that cannot is named.
            std::string not_back;
            for (size_t j = 0; j < i; ++j)
                if (!put_back(lists_[j])) not_back += " " + lists_[j].path;
            undo.undo();
            message_with("Cannot change the catalog list file %s; nothing was deleted.",
                         ortz::shown_path(list.path));
            if (!not_back.empty())
                message_with("These catalog list files could not be put back:%s", not_back);
            return -1;
        }
        undo.commit();
        if (!own_file_)
            message_with(drop_sheet_
                             ? "The register %s is shared with other catalogs; only the catalog's sheet "
                               "leaves it."
                             : "The register %s is shared with other catalogs; it is kept.",
                         ref_.workbook);
        return 0;
    }

private:
    struct ListFile {
        std::string path;
        std::string bytes; // as it was, put back when a later step fails
        std::vector<std::string> before, after;
        bool remove = false; // no catalog left in it: the file goes
    };

    static bool put_back(const ListFile& list) {
        return ortz::write_text_file(list.path, list.bytes) == ortz::TextFileStatus::ok;
    }

    bool listed_here(const std::string& catalog, const std::string& sheet) const {
        return catalog == name_ && same_name(sheet, ref_.sheet);
    }

    // A ".xls" workbook below the library's register folder (never climbing out of it).
    bool inside_register_folder() const {
        char root[LIBRARY_PATH_BUFSIZE] = "";
        if (zb_ask_default_path(1, root) != 0) return false;
        const std::string path = lower_text(ref_.workbook), base = lower_text(backslashed(root));
        if (path.find("\\..") != std::string::npos || path.find("..\\") != std::string::npos) return false;
        if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
            path[base.size()] != '\\')
            return false;
        return path.size() >= 4 && path.compare(path.size() - 4, 4, ".xls") == 0;
    }

    bool workbook_has_sheet() const {
        std::vector<std::string> sheets;
        if (!ortz::file_exists(ref_.workbook) || !workbook_sheets(ref_.workbook, sheets)) return false;
        return std::any_of(sheets.begin(), sheets.end(),
                           [this](const std::string& s) { return same_name(s, ref_.sheet); }) &&
               sheets.size() > 1;
    }

    // The catalog's index rows and its sheet leave the workbook in one write.
    int change_workbook() {
        // Per index sheet, the rows that name the catalog, as the sheet writes them.
        std::vector<std::pair<const IndexSheet*, ListLine>> rows;
        for (const IndexSheet& sheet : index_)
            for (const ListLine& row : sheet.rows)
                if (listed_here(row.name, row.spec) &&
                    std::none_of(rows.begin(), rows.end(), [&](const auto& r) {
                        return r.first == &sheet && r.second.name == row.name && r.second.spec == row.spec;
                    }))
                    rows.emplace_back(&sheet, row);
        if (rows.empty() && !drop_sheet_) return 0;
        if (int rc = KTDB_Connect_RW_Mode(ref_.workbook.c_str(), 1)) return rc;
        for (const auto& [sheet, row] : rows) {
            const char* columns[] = {sheet->catalog_column.c_str(), sheet->sheet_column.c_str()};
            const char* values[] = {row.name.c_str(), row.spec.c_str()};
            if (KTDB_Delete_Records(sheet->name.c_str(), 2, columns, values) <= 0) {
                KTDB_Disconnect_RW_Mode(0);
                return -1;
            }
        }
        if (drop_sheet_ && KTDB_Drop_Table(ref_.sheet.c_str()) != 0) {
            KTDB_Disconnect_RW_Mode(0);
            return -1;
        }
        return KTDB_Disconnect_RW_Mode(1);
    }

    std::string name_;
    RegisterRef ref_;
    bool master_ = false, own_file_ = false, drop_sheet_ = false, planned_ = false;
    std::vector<IndexSheet> index_;
    std::vector<RegisterRef> others_;
    std::vector<ListFile> lists_;
};

} // namespace

std::string catalog_file_name() {
    const char* name = zb_catalog_index_file_name(application());
    return name != nullptr ? name : "";
}

int catalog_name_in_use(const std::string& register_spec, const std::string& name) {
    std::string absolute = to_absolute(register_spec);
    absolute = replace_first(absolute.substr(0, absolute.find("::")), ".xs4", ".xls");
    if (absolute.empty()) return -1;
    std::vector<std::string> sheets;
    if (ortz::file_exists(absolute) && !workbook_sheets(absolute, sheets)) {
        message_with("Cannot read the register %s; nothing was written.", ortz::shown_path(absolute));
        return -1;
    }
    bool used = catalog_file_lists(catalog_list_folder(ortz::path_folder(absolute)), name);
    for (const std::string& sheet : sheets)
        used = used || same_name(sheet, name);
    if (!used) return 0;
    ortz::show_message("The name exists, select another name for the new catalog.");
    return 1;
}

std::string catalog_list_folder(const std::string& register_folder) {
    char root[LIBRARY_PATH_BUFSIZE] = "";
    if (zb_ask_default_path(1, root) == 0) {
        std::string a = register_folder, b = root;
        for (std::string* p : {&a, &b}) {
            for (char& c : *p)
                if (c == '/') c = '\\';
            while (!p->empty() && p->back() == '\\')
                p->pop_back();
        }
        // The master register's catalogs are listed by the unit folder's list file.
        if (!a.empty() && same_name(a, b)) {
            std::string unit = to_absolute(unit_folder_logical());
            if (!unit.empty()) return unit;
        }
    }
    return register_folder;
}

bool catalog_listed(const std::string& folder, const std::string& name) {
    return catalog_file_lists(folder, name);
}

int zb_reg_write_catalog_file(const std::string& folder, const std::string& name, const std::string& spec) {
    // An application without a catalog list (the engine reads none for it) gets none written.
    if (catalog_file_name().empty()) return 0;
    const std::string list = folder + "\\" + catalog_file_name();
    const std::string line = name + "     " + replace_first(spec, ".xls", ".xs4") + "::" + name;
    // A list that is there already keeps its lines: the new catalog's line is added at its end.
    // The list is replaced whole; one that cannot be read (not a plain file, too large) is kept.
    std::string old, refused;
    if (!catalog_file_bytes(list, old, &refused) && !refused.empty()) {
        ortz::show_message(refused);
        return -1;
    }
    std::string text = old;
    if (old.empty())
        text = "!\n! Standard part register file\n!\n\n";
    else if (old.back() != '\n')
        text += '\n';
    text += line;
    std::string reason;
    if (ortz::write_text_file(list, text, &reason) != ortz::TextFileStatus::ok) {
        ortz::show_message(reason);
        return -1;
    }
    return 0;
}

// The register of a new catalog with its first two rows (classification header and part): a
// copy of the register template, or the workbook that is there already, which gets the
// catalog's sheet beside its others.
static int zb_reg_new_register(int /*dialog*/, const std::string& register_path, const std::string& catalog,
                               const std::vector<std::vector<std::string>>& rows) {
    if (!ortz::file_exists(register_path) &&
        zb_create_excel_file("standard_register_template.xls", register_path.c_str()) != 0)
        return -1;
    return write_rows(register_path + "::" + catalog, rows, 0);
}

int zb_reg_new_catalog(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    const std::string name = trim(item_text(dialog, "STR_CAT"));
    if (std::string why = name_refusal(name, 0); !why.empty()) {
        ortz::show_message(why);
        return -1;
    }
    if (listed(w.catalogs, name)) {
        ortz::show_message("The name exists, select another name for the new catalog.");
        return 1;
    }
    EntryFiles files(dialog);
    const FileField& reg = files.reg;
    const std::string spec = reg.text;
    if (!files.usable()) return -1;
    const std::string register_path =
        replace_first(reg.absolute.substr(0, reg.absolute.find("::")), ".xs4", ".xls");
    const std::string list_folder = catalog_list_folder(reg.folder);
    if (int used = catalog_name_in_use(reg.text, name)) return used;
    w.klass = trim(item_text(dialog, "STR_CLS"));
    w.part = trim(item_text(dialog, "STR_PRT"));
    w.catalog = name;
    if (w.klass.empty() || w.part.empty()) return -1;

    // The entry's data sheet first, then its register rows, then the list line that makes the
    // catalog visible: a failure at any step leaves the library as it was (the workbooks put
    // back, then the files the creation made removed).
    const std::string list_file =
        catalog_file_name().empty() ? std::string() : list_folder + "\\" + catalog_file_name();
    if (files.write(dialog, {reg.folder, list_folder}, {register_path, mirror_of(register_path), list_file},
                    {register_path + "::" + name}, {name, list_folder, spec}) != 0)
        return -1;
    WorkbookUndo register_undo(register_path);
    if (!register_undo.ready()) return -1;
    const int written = zb_reg_new_register(dialog, register_path, name, files.rows(w.klass, w.part, true));
    files.note_made();
    if (written != 0) return -1;
    // The list is replaced whole or kept as it was.
    if (zb_reg_write_catalog_file(list_folder, name, spec) != 0) {
        message_with("Cannot write the catalog list file in %s.", ortz::shown_path(list_folder));
        return -1;
    }
    register_undo.commit();
    files.keep();
    // The client data keeps the sheet as the list file names it, so that every reader finds the
    // catalog's own sheet.
    const std::string listed_spec = replace_first(spec, ".xls", ".xs4") + "::" + name;
    const std::string klass = w.klass, part = w.part;
    w.catalogs.push_back(name);
    zb_add_str_list(&client->catalog_names, name.c_str());
    zb_add_str_list(&client->catalog_specs, listed_spec.c_str());
    client->current_catalog = zb_str_list_count(client->catalog_names) - 1;
    zb_reg_sync_name_field(dialog, "OPT_CAT", name);
    fill_option(dialog, "OPT_CAT", w.catalogs, 0);
    zb_reg_choose_catalog_by_name(dialog, "STR_CAT", client);
    w.klass = klass;
    w.part = part;
    set_item_text(dialog, "STR_CLS", klass);
    set_item_text(dialog, "STR_PRT", part);
    zb_reg_sync_name_field(dialog, "OPT_CAT", name);
    zb_reg_sync_name_field(dialog, "OPT_CLS", klass);
    zb_reg_sync_name_field(dialog, "OPT_PRT", part);
    return 0;
}

// A new classification (part_only false) or a new part of the current classification.
static int new_level(int dialog, kq_std_client_data* client, bool part_only) {
    Wizard& w = wizard();
    const std::string name = trim(item_text(dialog, part_only ? "STR_PRT" : "STR_CLS"));
    if (name.empty()) return -1;
    if (std::string why = name_refusal(name, part_only ? 2 : 1); !why.empty()) {
        ortz::show_message(why);
        return -1;
    }
    const char* exists = part_only ? "The name exists, select another name for the new part."
                                   : "The name exists, select another name for the new classification.";
    if (listed(part_only ? w.parts : w.classes, name)) {
        ortz::show_message(exists);
        return 1;
    }
    std::string register_path = register_of_client(client);
    std::vector<std::string> all_parts, classes;
    if (register_path.empty()) {
        sheet_table table{};
        std::string spec = trim(item_text(dialog, "STR_REG"));
        char path[ORTZSHARE_PATH_SIZE] = "";
        std::string below = spec.empty() || spec[0] == '/' ? spec : "/" + spec;
        int rc = ORTZSHARE_ask_mold_fspec(application(), below.c_str(), path);
        if (rc == 0) rc = ORTZSHARE_read_spreadsheet(application(), path, &table);
        if (rc == 0) {
            zb_reg_fill_class_list(dialog, &table);
            if (part_only) zb_reg_fill_part_list(dialog, &table);
            all_parts = register_parts(table);
            classes = register_classes(table);
        }
        sheet_release_memo(&table);
        if (rc != 0 || (part_only && w.parts.size() < 2)) return -1;
        if (listed(part_only ? w.parts : w.classes, name)) {
            ortz::show_message(exists);
            return 1;
        }
        register_path = replace_first(to_absolute(spec), ".xs4", ".xls");
        if (register_path.empty()) return -1;
    } else {
        // The register as it stands now (another session may have changed it since the lists
        // were filled): what this entry's names are checked against.
        sheet_table table{};
        const int rc = zb_std_open_cat_data(client, &table);
        if (rc == 0) {
            all_parts = register_parts(table);
            classes = register_classes(table);
        }
        sheet_release_memo(&table);
        if (rc != 0) {
            message_with("Cannot read the register %s; nothing was written.",
                         ortz::shown_path(register_path));
            return -1;
        }
    }
    if (!part_only && names_one_of(classes, name)) {
        ortz::show_message(exists);
        return 1;
    }
    if (part_only && !names_one_of(classes, trim(item_text(dialog, "STR_CLS")))) {
        message_with("The classification %s is not in the register any more; nothing was written.",
                     trim(item_text(dialog, "STR_CLS")));
        return -1;
    }
    // A part is found by its name in the whole register: a name another classification uses
    // could never be reached.
    const std::string part_name = trim(item_text(dialog, "STR_PRT"));
    for (const std::string& other : all_parts)
        if (same_name(other, part_name)) {
            ortz::show_message("The name exists, select another name for the new part.");
            return 1;
        }
    EntryFiles files(dialog);
    if (!files.usable()) return -1;
    w.klass = trim(item_text(dialog, "STR_CLS"));
    w.part = part_name;
    // A field that could not be read gives no row.
    if (w.klass.empty() || w.part.empty()) return -1;
    // The data sheet first: no register row ever names a sheet that is not written.
    const std::string register_book = register_path.substr(0, register_path.find("::"));
    if (files.write(dialog, {}, {mirror_of(register_book)}, {register_path}) != 0) return -1;
    if (write_rows(register_path, files.rows(w.klass, w.part, !part_only), part_only ? 1 : 0) != 0) {
        files.undo();
        // What the register holds after a failure is read again: the lists follow it.
        const std::string klass = w.klass;
        if (zb_reg_choose_catalog_by_name(dialog, "STR_CAT", client) == 0) {
            set_item_text(dialog, "STR_CLS", klass);
            sheet_table table{};
            if (zb_std_open_cat_data(client, &table) == 0) zb_reg_fill_part_list(dialog, &table);
            sheet_release_memo(&table);
        }
        return -1;
    }
    files.keep();
    const std::string klass = w.klass, part = w.part;
    if (part_only) {
        w.parts.push_back(part);
        fill_option(dialog, "OPT_PRT", w.parts, 0);
    } else {
        w.classes.push_back(klass);
        zb_reg_sync_name_field(dialog, "OPT_CLS", klass);
        zb_reg_choose_catalog_by_name(dialog, "STR_CAT", client);
    }
    w.klass = klass;
    w.part = part;
    set_item_text(dialog, "STR_CLS", klass);
    set_item_text(dialog, "STR_PRT", part);
    zb_reg_sync_name_field(dialog, "OPT_CLS", klass);
    zb_reg_sync_name_field(dialog, "OPT_PRT", part);
    return 0;
}

int zb_reg_new_class(int dialog, kq_std_client_data* client) {
    return new_level(dialog, client, false);
}
int zb_reg_new_part(int dialog, kq_std_client_data* client) {
    return new_level(dialog, client, true);
}

// Fills `menu` with `list` again and chooses the entry named `current` (entry 1 when none is):
// the chosen name goes to `current` and to the name field `field`. False when the list holds no
// entry beyond the blank one.
static bool choose_again(int dialog, const char* menu, const char* field,
                         const std::vector<std::string>& list, std::string& current) {
    fill_option(dialog, menu, list, 0);
    if (list.size() <= 1) return false;
    int entry = 1;
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i] == current) entry = static_cast<int>(i);
    set_item_index(dialog, menu, entry);
    current = list[static_cast<size_t>(entry)];
    set_item_text(dialog, field, current);
    return true;
}

void zb_reg_refresh_after_delete(int dialog, const char* menu, kq_std_client_data* client) {
    Wizard& w = wizard();
    const bool cat = std::strcmp(menu, "OPT_CAT") == 0, cls = std::strcmp(menu, "OPT_CLS") == 0;
    std::string refreshed;
    if (cat) {
        fill_option(dialog, "OPT_CAT", w.catalogs, 0);
        if (w.catalogs.size() <= 1) return;
        int entry = client->current_catalog + 1;
        set_item_index(dialog, "OPT_CAT", entry);
        w.catalog = trim(w.catalogs[static_cast<size_t>(entry)]);
        set_item_text(dialog, "STR_CAT", w.catalog);
        zb_reg_read_catalog(dialog, client);
        refreshed = w.catalog;
        w.klass = w.part = kNewName;
        set_item_text(dialog, "STR_CLS", kNewName);
        set_item_text(dialog, "STR_PRT", kNewName);
        w.model_file = display_part_file();
        w.bitmap_file = "noname_bit.bmp";
        w.data_file = "noname_dat.xs4";
        set_sensitive(dialog, "BLO_NAV", true, 1);
    } else if (cls) {
        if (w.catalog == kNewName) return;
        if (!choose_again(dialog, "OPT_CLS", "STR_CLS", w.classes, w.klass)) return;
        sheet_table table{};
        if (zb_std_open_cat_data(client, &table) == 0) zb_reg_fill_part_list(dialog, &table);
        sheet_release_memo(&table);
        refreshed = w.klass;
        w.model_file = display_part_file();
        w.part = kNewName;
        set_item_text(dialog, "STR_PRT", kNewName);
        w.data_file = "noname_dat.xs4";
        w.bitmap_file = "noname_bit.bmp";
        set_sensitive(dialog, "BLO_NAV", true, 1);
    } else {
        if (w.catalog == kNewName || w.klass == kNewName) return;
        if (!choose_again(dialog, "OPT_PRT", "STR_PRT", w.parts, w.part)) return;
        sheet_table table{};
        int rc = zb_std_open_cat_data(client, &table);
        int row = -1;
        for (int r = 1; rc == 0 && r < table.row_count; ++r)
            if (table.rows[r][0] != nullptr && w.part == table.rows[r][0]) {
                row = r;
                break;
            }
        if (rc != 0 || row < 0 || table.col_count < 5) {
            sheet_release_memo(&table);
            warning("Register file error");
            return;
        }
        auto cell = [&](int c) {
            return std::string(table.rows[row][c] != nullptr ? table.rows[row][c] : "");
        };
        // A path longer than the client data holds is refused with a message; the paths stay.
        char sheet_path[sizeof client->data_sheet_path] = "", model_path[sizeof client->model_path] = "";
        if (!ortz::copy_whole_path(sheet_path, sizeof sheet_path, cell(1) + "/" + cell(2)) ||
            !ortz::copy_whole_path(model_path, sizeof model_path, cell(3) + "/" + cell(4))) {
            sheet_release_memo(&table);
            return;
        }
        w.data_file = cell(2);
        w.model_file = cell(4);
        std::memcpy(client->data_sheet_path, sheet_path, sizeof sheet_path);
        std::memcpy(client->model_path, model_path, sizeof model_path);
        sheet_release_memo(&table);
        refreshed = w.part;
        set_sensitive(dialog, "BLO_NAV", false, 1);
    }
    if (refreshed != kNewName && client->current_catalog >= 0) {
        std::string spec = client->catalog_specs[client->current_catalog];
        set_item_text(dialog, "STR_REG", spec);
        // The catalog's own folder (the shipped catalogs keep their files beside each other); a
        // registered part shows the files its register row names.
        const std::string r = catalog_folder_of(client->data_sheet_path);
        if (!cat && !cls) {
            set_item_text(dialog, "STR_DAT", client->data_sheet_path);
            set_item_text(dialog, "STR_MOD", client->model_path);
            zb_reg_take_data_sheet_bitmap(client);
            std::string bitmap =
                client->bitmaps != nullptr && client->bitmaps[0] != nullptr ? client->bitmaps[0] : "";
            set_item_text(dialog, "STR_BIT", bitmap);
        } else {
            set_item_text(dialog, "STR_DAT", r + "/data/" + w.data_file);
            set_item_text(dialog, "STR_BIT", r + "/bitmap/" + w.bitmap_file);
            set_item_text(dialog, "STR_MOD", r + "/model/" + w.model_file);
        }
    }
    zb_reg_sync_name_field(dialog, "OPT_CAT", w.catalog);
    zb_reg_sync_name_field(dialog, "OPT_CLS", w.klass);
    zb_reg_sync_name_field(dialog, "OPT_PRT", w.part);
}

// The part rows of one classification of a register sheet.
static std::vector<std::string> class_parts(const sheet_table& table, const std::string& klass) {
    std::vector<std::string> parts;
    bool inside = false;
    for (int r = 1; r < table.row_count; ++r) {
        const char* first = table.rows[r][0];
        if (first == nullptr || first[0] == '\0') continue;
        char* name = nullptr;
        const bool header = ORTZCOM_is_class_or_part(first, &name) == 0 && name != nullptr;
        if (header) inside = same_name(trim(name), klass);
        QX_free(name);
        if (!header && inside) parts.emplace_back(trim(first));
    }
    return parts;
}

// Whether a delete may go on, the register read as it stands now in this turn: the part or
// classification it names is still there, and nothing would go with it that the user did not see
// listed (a part or classification another session registered since). Told when not.
static bool delete_still_fits(kq_std_client_data* client, const std::string& register_path, int level) {
    const Wizard& w = wizard();
    sheet_table table{};
    const int rc = zb_std_open_cat_data(client, &table);
    std::vector<std::string> classes, parts;
    if (rc == 0) {
        classes = register_classes(table);
        parts = class_parts(table, w.klass);
    }
    sheet_release_memo(&table);
    // A catalog whose register cannot be read can still be deleted: nobody registers into it.
    if (rc != 0 && level == 2) return true;
    if (rc != 0) {
        message_with("Cannot read the register %s; nothing was deleted.", ortz::shown_path(register_path));
        return false;
    }
    std::string gone;
    if (level < 2 && !names_one_of(classes, w.klass))
        gone = w.klass;
    else if (level == 0 && !names_one_of(parts, w.part))
        gone = w.part;
    if (!gone.empty()) {
        message_with("%s is not in the register any more; nothing was deleted.", gone);
        return false;
    }
    // What goes with a classification or catalog beyond what was listed when the user chose.
    auto added = [](const std::vector<std::string>& now, const std::vector<std::string>& seen) {
        std::string names;
        for (const std::string& name : now)
            if (!names_one_of(seen, name)) names += (names.empty() ? "" : ", ") + name;
        return names;
    };
    const std::string new_parts = level == 0 ? std::string() : added(parts, w.parts);
    const std::string new_classes = level == 2 ? added(classes, w.classes) : std::string();
    if (!new_parts.empty())
        message_with(
            "The classification now holds parts another session registered (%s); nothing was deleted.",
            new_parts);
    else if (!new_classes.empty())
        message_with("The catalog now holds classifications another session registered (%s); nothing was "
                     "deleted.",
                     new_classes);
    return new_parts.empty() && new_classes.empty();
}

int zb_reg_delete_part(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    const std::string register_path = register_of_client(client);
    if (register_path.empty()) return -1;
    LibraryTurn turn(register_path);
    if (!turn.ok() || !delete_still_fits(client, register_path, 0)) return -1;
    int rc = zb_reg_write_register_delete(register_path.c_str(), 0);
    if (rc != 0) return rc;
    int at = -1;
    for (size_t i = 1; i < w.parts.size(); ++i)
        if (trim(w.parts[i]) == w.part) at = static_cast<int>(i);
    if (at >= 1) w.parts.erase(w.parts.begin() + at);
    w.part =
        w.parts.size() > 1 ? w.parts[at >= 1 && at < static_cast<int>(w.parts.size()) ? at : 1] : kNewName;
    set_item_text(dialog, "STR_PRT", w.part);
    zb_reg_refresh_after_delete(dialog, "OPT_PRT", client);
    return 0;
}

int zb_reg_delete_class(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    const std::string register_path = register_of_client(client);
    if (register_path.empty()) return -1;
    LibraryTurn turn(register_path);
    if (!turn.ok() || !delete_still_fits(client, register_path, 1)) return -1;
    if (zb_reg_write_register_delete(register_path.c_str(), 1) != 0) return -1;
    int at = -1;
    for (size_t i = 1; i < w.classes.size(); ++i)
        if (trim(w.classes[i]) == w.klass) at = static_cast<int>(i);
    if (at >= 1) w.classes.erase(w.classes.begin() + at);
    w.klass = w.classes.size() > 1 ? w.classes[at >= 1 && at < static_cast<int>(w.classes.size()) ? at : 1]
                                   : kNewName;
    set_item_text(dialog, "STR_CLS", w.klass);
    zb_reg_refresh_after_delete(dialog, "OPT_CLS", client);
    return 0;
}

int zb_reg_delete_catalog(int dialog, kq_std_client_data* client) {
    Wizard& w = wizard();
    const int index = client->current_catalog;
    if (client->catalog_specs == nullptr || index < 0 || index >= zb_str_list_count(client->catalog_specs))
        return -1;
    // The catalog leaves every list the standard-part dialog reads, and its register goes, in
    // one step that changes nothing when a part of it fails.
    const std::string name =
        client->catalog_names != nullptr && index < zb_str_list_count(client->catalog_names)
            ? client->catalog_names[index]
            : w.catalog;
    // Planned from the lists and registers as they stand in this turn of the library's writers.
    const std::string spec = to_absolute(trim(client->catalog_specs[index]));
    LibraryTurn turn(replace_first(spec.substr(0, spec.find("::")), ".xs4", ".xls"));
    if (!turn.ok() || !delete_still_fits(client, spec, 2)) return -1;
    CatalogDelete plan(name, client->catalog_specs[index], client, index);
    if (int rc = plan.run()) return rc;
    zb_remove_str_in_list1(&client->catalog_names, index);
    zb_remove_str_in_list1(&client->catalog_specs, index);
    w.catalogs.erase(w.catalogs.begin() + index + 1);
    const int left = zb_str_list_count(client->catalog_names);
    client->current_catalog = left == 0 ? -1 : index < left ? index : 0;
    zb_reg_refresh_after_delete(dialog, "OPT_CAT", client);
    return 0;
}

} // namespace ortz::reg

namespace ortz::reg {

// Defined inside the namespace, these C functions take their visibility from here, not from the
// interface header that declares them: exported.
#pragma GCC visibility push(default)
extern "C" int STD_REG_delete_option_cb(int dialog, void* data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    if (!session.ok()) return 1;
    kq_std_client_data* client = level_client(data);
    Wizard& w = wizard();
    if (client == nullptr || value == nullptr || value->item_id == nullptr) return 0;
    std::string button = value->item_id;
    // A delete acts on the entries chosen in the menus, never on a name typed into a field.
    auto chosen = [dialog](const char* menu, const std::vector<std::string>& list) {
        const int at = item_index(dialog, menu);
        return at >= 1 && at < static_cast<int>(list.size()) ? trim(list[static_cast<size_t>(at)])
                                                             : std::string();
    };
    const std::string catalog = chosen("OPT_CAT", w.catalogs), klass = chosen("OPT_CLS", w.classes),
                      part = chosen("OPT_PRT", w.parts);
    if (button == "ACT_PRT") {
        if (w.parts.size() < 2) return 0;
        if (part.empty()) {
            ortz::show_message("Choose the part to remove in the part list first.");
            return 0;
        }
        if (w.parts.size() == 2) button = "ACT_CLS";
    }
    if (button == "ACT_CLS") {
        if (w.classes.size() < 2) return 0;
        if (klass.empty()) {
            ortz::show_message("Choose the classification to remove in its list first.");
            return 0;
        }
        if (w.classes.size() == 2) button = "ACT_CAT";
    }
    if (button == "ACT_CAT" && (catalog.empty() || client->current_catalog < 0)) {
        ortz::show_message("Choose the catalog to delete in the catalog list first.");
        return 0;
    }
    w.catalog = catalog;
    w.klass = klass;
    w.part = part;
    // The question names what goes.
    auto question = [](const char* text, const std::string& what) {
        return std::string(QX_MSG_translate(text)) + "\n" + what;
    };
    if (button == "ACT_PRT") {
        set_item_text(dialog, "STR_PRT", part);
        if (ask_question("Remove Part",
                         question("Are you sure you want to remove the part?",
                                  part + " (" + klass + ", " + catalog + ")"),
                         "##84No") == 1)
            zb_reg_delete_part(dialog, client);
    } else if (button == "ACT_CLS") {
        set_item_text(dialog, "STR_CLS", klass);
        if (ask_question(
                "Delete Classification",
                question("Are you sure you want to remove the classification?", klass + " (" + catalog + ")"),
                "##83No") == 1)
            zb_reg_delete_class(dialog, client);
    } else if (button == "ACT_CAT") {
        set_item_text(dialog, "STR_CAT", catalog);
        if (ask_question("Delete Catalog", question("Are you sure you want to delete the catalog?", catalog),
                         "##82No") == 1)
            zb_reg_delete_catalog(dialog, client);
    }
    return 0;
}
#pragma GCC visibility pop

} // namespace ortz::reg
