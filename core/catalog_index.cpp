// Data-sheet sections, file names from data sheets, class headers of catalog part lists and the
// catalog index files.
#include "core/std_catalog_internal.h"
#include "ortzcomint/std_catalog.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/text_files.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/path.h"
#include "qx/ui.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Index lines are bounded twice to this length: when the file is read (longer lines are cut, not
// refused) and again here per line, so a name or spec never comes from text past this column.
constexpr std::size_t kIndexLineMax = 249;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The two lists grow together, so the name at position i always belongs to the spec at position i.
void add_catalog(kq_std_client_data* record, const std::string& name, const std::string& spec) {
    zb_add_str_list(&record->catalog_names, name.c_str());
    zb_add_str_list(&record->catalog_specs, spec.c_str());
}

// Parses one line of a catalog index into a name and a spec. Lines shorter than two characters and
// lines starting with "!" are skipped. Example: "  Screws = lib/screws.xls" gives name "Screws"
// and spec " lib/screws.xls".
void take_index_line(kq_std_client_data* record, std::string line) {
    // Drops the carriage return of CRLF files so it never ends up inside a spec or a token.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kIndexLineMax) line.resize(kIndexLineMax);
    if (line.size() < 2 || line[0] == '!') return;
    std::size_t eq = line.find('=');
    // In the "name=spec" form every blank anywhere in the name is removed ("My Lib" becomes
    // "MyLib"), blanks in the spec are kept, and text after a second "=" is dropped. This form
    // adds the pair even when the name is already listed.
    if (eq != std::string::npos) {
        std::string name;
        for (std::size_t i = 0; i < eq; ++i)
            if (!is_blank(line[i])) name.push_back(line[i]);
        std::size_t end = line.find('=', eq + 1);
        std::string spec = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        add_catalog(record, name, spec);
        return;
    }
    // Without "=", the first two blank-separated tokens are the name and the spec: "Pins
    // lib/pins.xls" gives "Pins" and "lib/pins.xls". A single token gives an empty spec, and
    // further tokens are ignored.
    std::string tokens[2];
    int n = 0;
    for (std::size_t i = 0; i < line.size() && n < 2;) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !is_blank(line[i]))
            ++i;
        if (i > start) tokens[n++] = line.substr(start, i - start);
    }
    if (n == 0) return;
    // In the token form the first entry of a name wins; later lines with the same name are
    // skipped.
    if (zb_str_list_find(record->catalog_names, tokens[0].c_str()) >= 0) return;
    add_catalog(record, tokens[0], tokens[1]);
}

// Compares names one by one with the host's file-name rule; an empty prefix matches any list.
bool starts_with_names(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
    if (names.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!qx::same_file_name(names[i], prefix[i])) return false;
    return true;
}

// The folder a file named in a data sheet must stay inside: the application data tree holding
// the sheet, else the sheet's own folder.
qx::Path confinement_root(const qx::Path& sheet_folder) {
    // The variables are tried in this order. The first one whose tree is on the sheet's drive and
    // contains the sheet folder becomes the root.
    for (const char* var : {"CAVORA_DIR", "STAMVEX_DIR"}) {
        char* root = nullptr;
        QX_ENV_translate_variable(var, &root);
        if (root == nullptr || *root == '\0') continue;
        qx::Path tree = qx::Path::From(root);
        if (tree.Drive() == sheet_folder.Drive() && starts_with_names(sheet_folder.Names(), tree.Names()))
            return tree;
    }
    return sheet_folder;
}

// Tells whether a file name from a data sheet would resolve outside the root. A leading slash or
// backslash, or a drive colon in the second character, counts as leaving at once. Example: folder
// /data/lib/screws with root /data gives "../../x.prt" -> [data, x.prt], which stays inside;
// "../../../x.prt" reaches [data] and is refused at the third "..".
bool escapes_root(const std::string& folder, const std::string& file_name) {
    if (file_name.empty()) return false;
    if (file_name[0] == '/' || file_name[0] == '\\' || (file_name.size() > 1 && file_name[1] == ':'))
        return true;
    // Walk the file name's parts from the folder: ".." may climb inside the root, never out of it.
    qx::Path folder_path = qx::Path::From(folder);
    qx::Path root = confinement_root(folder_path);
    std::vector<std::string> names = folder_path.Names();
    std::string part;
    // The trailing "/" makes the loop flush the last part as well.
    std::string rest = file_name + "/";
    for (char c : rest) {
        if (c != '/' && c != '\\') {
            part.push_back(c);
            continue;
        }
        if (part == "..") {
            if (names.size() <= root.Names().size()) return true;
            names.pop_back();
        } else if (!part.empty() && part != ".") {
            names.push_back(part);
        }
        part.clear();
    }
    // The walked names must still begin with the root's names.
    return !starts_with_names(names, root.Names());
}

} // namespace

namespace ortz {

// Returns the indices of the rows after the first row whose first cell is the keyword `id`, up to
// the next row whose first cell is any keyword. Rows that are null or have a null first cell are
// skipped without ending the section. An id that never occurs gives an empty list.
std::vector<int> section_rows(const sheet_table* table, int id) {
    std::vector<int> rows;
    if (table == nullptr || table->rows == nullptr) return rows;
    int start = -1;
    for (int r = 0; r < table->row_count; ++r) {
        char** row = table->rows[r];
        if (row != nullptr && row[0] != nullptr && sheet_str_is_keyword(row[0]) == id) {
            start = r;
            break;
        }
    }
    if (start < 0) return rows;
    for (int r = start + 1; r < table->row_count; ++r) {
        char** row = table->rows[r];
        if (row == nullptr || row[0] == nullptr) continue;
        if (sheet_str_is_keyword(row[0]) > 0) break;
        rows.push_back(r);
    }
    return rows;
}

} // namespace ortz

// Replaces both lists. A name without a matching spec gets an empty one, so the lists keep equal
// length; specs beyond the names are ignored.
void ortz::set_catalog_lists(kq_std_client_data* record, const std::vector<std::string>& names,
                             const std::vector<std::string>& specs) {
    zb_free_str_list(&record->catalog_names);
    zb_free_str_list(&record->catalog_specs);
    for (std::size_t i = 0; i < names.size(); ++i) {
        zb_add_str_list(&record->catalog_names, names[i].c_str());
        zb_add_str_list(&record->catalog_specs, i < specs.size() ? specs[i].c_str() : "");
    }
}

// Any other application gets nullptr, and zb_read_catalog_index_file then returns 1 without
// reading.
extern "C" const char* zb_catalog_index_file_name(int application) {
    switch (application) {
    case ortz::kMoldApp:
        return "cavora_catalog.txt";
    case ortz::kDieApp:
        return "svx_catalog.txt";
    case ortz::kDieOwnNamesApp:
        return "die_catalog.txt";
    default:
        return nullptr;
    }
}

// Returns 1 when there is no index to read: bad arguments, unknown application, a failed join, or
// a spec that is not a file. Returns -1 after reporting a read failure, and 0 once the lines have
// been parsed. Entries are appended to the record's lists, never replacing them.
extern "C" int zb_read_catalog_index_file(const char* folder, kq_std_client_data* record) {
    const char* index_name = zb_catalog_index_file_name(KVLSHARE_get_wizard_type());
    if (folder == nullptr || record == nullptr || index_name == nullptr) return 1;
    char spec[QX_FILE_SPEC_BUFSIZE];
    if (QX_FILE_join_spec(folder, index_name, QX_FILE_TYPE_OTHER, spec) != 0) return 1;
    int kind = 0;
    if (QX_FILE_ask_exists(spec, &kind) != 0 || kind != 1) return 1;
    // Only a plain file of bounded size is read: a pipe or a device in its place would never end.
    std::vector<std::string> lines;
    std::string reason;
    ortz::TextLimits limits;
    limits.max_line = kIndexLineMax;
    limits.cut_long_lines = true;
    if (ortz::read_text_lines(spec, lines, &reason, limits) != ortz::TextFileStatus::ok) {
        ORTZSHARE_printf("%s\n", reason.c_str());
        uc1601(reason.c_str(), 1);
        return -1;
    }
    for (const std::string& line : lines)
        take_index_line(record, line);
    return 0;
}

// Reads the folder's own index and then that of each direct subfolder, one level deep. The
// subfolder names are collected first, so the scan is closed before any index is read. Returns 0
// in every case.
extern "C" int zb_search_subdirectory_catalog(const char* folder, kq_std_client_data* record) {
    if (folder == nullptr || record == nullptr) return 0;
    zb_read_catalog_index_file(folder, record);
    int scan = QX_FILE_scan_begin(folder, "*.*", QX_FILE_SCAN_FOLDERS);
    if (scan <= 0) return 0;
    std::vector<std::string> subfolders;
    char name[QX_FILE_SPEC_BUFSIZE];
    int type = 0;
    // The scan stops on a failed step, a type of -1 or an empty name.
    while (QX_FILE_scan_next(scan, name, &type) == 0 && type != -1 && name[0] != '\0')
        if (type >= QX_FILE_TYPE_FOLDER && type <= QX_FILE_TYPE_FOLDER_LAST) subfolders.emplace_back(name);
    QX_FILE_scan_end(scan);
    for (const std::string& sub : subfolders) {
        char spec[QX_FILE_SPEC_BUFSIZE];
        if (QX_FILE_join_spec(folder, sub.c_str(), QX_FILE_TYPE_FOLDER, spec) == 0)
            zb_read_catalog_index_file(spec, record);
    }
    return 0;
}

// Resolves a file name from a data sheet against the sheet's folder. A "::sheet" suffix on the
// sheet path is dropped first. A name that leads out of the confinement root is refused with -1.
extern "C" int zb_get_path_from_relative_path(const char* sheet_path, const char* file_name, char* result) {
    // The result is emptied first, so every failure leaves an empty string behind.
    if (result != nullptr) result[0] = '\0';
    if (sheet_path == nullptr || file_name == nullptr || result == nullptr) return -1;
    std::string sheet = sheet_path;
    std::size_t sep = sheet.find("::");
    if (sep != std::string::npos) sheet.resize(sep);
    char folder[QX_FILE_SPEC_BUFSIZE];
    char name[QX_FILE_SPEC_BUFSIZE];
    int status = QX_FILE_split_spec(sheet.c_str(), QX_FILE_TYPE_OTHER, folder, name);
    if (status != 0) return status;
    if (escapes_root(folder, file_name)) {
        ORTZSHARE_printf("file name leads out of the library: %s\n", file_name);
        return -1;
    }
    std::string joined = std::string(folder) + "/" + file_name;
    // Every forward slash in the joined path becomes a backslash, including those in the folder
    // part.
    for (char& c : joined)
        if (c == '/') c = '\\';
    // A path longer than the host's file names is refused with a message, never cut.
    return ortz::copy_whole_path(result, QX_FILE_SPEC_BUFSIZE, joined) ? 0 : QX_ERR_FILE_SPEC_TOO_LONG;
}

// Reports whether a line is a class header of a catalog part list; the line must start with "-".
// Dashes and blanks are trimmed from both ends, so "-- Bolts --" gives "Bolts". A line of only
// dashes and blanks gives -1. With a null `name` the line is only tested.
extern "C" int ORTZCOM_is_class_or_part(const char* line, char** name) {
    if (name != nullptr) *name = nullptr;
    if (line == nullptr || line[0] != '-') return -1;
    std::string text = line;
    auto dash_or_blank = [](char c) { return c == '-' || c == ' ' || c == '\t'; };
    std::size_t first = 0;
    while (first < text.size() && dash_or_blank(text[first]))
        ++first;
    if (first == text.size()) return -1;
    std::size_t last = text.size();
    while (last > first && dash_or_blank(text[last - 1]))
        --last;
    if (name == nullptr) return 0;
    int error = 0;
    // The copy comes from QX_allocate_memory and belongs to the caller; an allocation failure
    // returns -1 and leaves *name null.
    char* copy = static_cast<char*>(QX_allocate_memory(static_cast<unsigned>(last - first + 1), &error));
    if (copy == nullptr) return -1;
    std::memcpy(copy, text.data() + first, last - first);
    copy[last - first] = '\0';
    *name = copy;
    return 0;
}
