// Paths, files and lists of the standard-part library: logical and absolute paths, the library
// root, file names, the overwrite question, the workbook copy, the spreadsheet and paint
// programs, the table writer's row builder and the string-list helpers.
#include "ortzcomint/library_paths.h"
#include "registration/wizard.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/text_files.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/ktdb.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The longest text a caller's path buffer can hold, one byte being kept for the terminating null;
// put_path and the length checks below refuse anything longer.
constexpr size_t kPathMax = LIBRARY_PATH_BUFSIZE - 1;
// The longest extension, dot included, that zb_change_extention_name accepts for either the old or
// the new side.
constexpr size_t kExtensionMax = 9;
// The longest command line KQ_sheet_edit1 will spawn.
constexpr size_t kCommandMax = 255;

using ortz::lower;

using ortz::trim;

// Splits at every separator and keeps empty pieces: "a//b" gives "a", "", "b", and an empty text
// gives one empty piece. Callers skip the empty pieces themselves.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return pieces;
}

// A result for a caller's path buffer: what does not fit becomes empty, never a shorter path.
void put_path(char* out, const std::string& text) {
    ortz::copy_text(out, LIBRARY_PATH_BUFSIZE, text.size() > kPathMax ? std::string() : text);
}

// Makes the extension start with a dot, so "xls" and ".xls" both give ".xls"; a null or empty
// extension gives ".".
std::string with_dot(const char* extension) {
    std::string e = extension != nullptr ? extension : "";
    if (e.empty() || e[0] != '.') e.insert(e.begin(), '.');
    return e;
}

// The first occurrence of `from` replaced by `to` (case-sensitive).
std::string replace_first(std::string path, const std::string& from, const std::string& to) {
    size_t at = path.find(from);
    if (at != std::string::npos) path.replace(at, from.size(), to);
    return path;
}

// Returns the register folder when keep is nonzero, or its lower-cased parent when keep is zero,
// and passes the return code back through status. When the lookup fails the folder stays empty.
std::string default_path(int keep, int* status) {
    char folder[LIBRARY_PATH_BUFSIZE] = "";
    *status = zb_ask_default_path(keep, folder);
    return folder;
}

// The unit folder of the project: the register folder and "\english" or "\metric".
std::string unit_folder() {
    int status = 0;
    std::string folder = default_path(1, &status);
    // Unit code 2 picks the english subfolder and 1 the metric one; any other code leaves the
    // register folder itself. A failed lookup leaves folder empty, so the result is then only the
    // backslashed unit name.
    switch (zb_ask_proj_unit()) {
    case 2:
        return folder + "\\english";
    case 1:
        return folder + "\\metric";
    default:
        return folder;
    }
}

// Goes through zb_set_standard_path with one buffer for both sides. That works because
// zb_set_standard_path copies the absolute text into its own string before it writes the logical
// form back.
std::string to_logical(const std::string& absolute) {
    char buffer[LIBRARY_PATH_BUFSIZE];
    ortz::copy_text(buffer, absolute);
    zb_set_standard_path(buffer, buffer);
    return buffer;
}

using ortz::reg::to_absolute;

// `path` holds `folder` as whole names: followed by '/' or the end.
bool holds_folder(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    // Every occurrence is tried, so an early match inside a longer name does not hide a later
    // whole-name match.
    for (size_t at = path.find(folder); at != std::string::npos; at = path.find(folder, at + 1)) {
        size_t end = at + folder.size();
        // For example, folder "/std/english" matches in "/std/english/m6" because '/' follows it,
        // but not in "/std/englishx". A folder that already ends in '/' matches at any occurrence.
        if (end == path.size() || path[end] == '/' || folder.back() == '/') return true;
    }
    return false;
}

} // namespace

extern "C" {

// Finds the register workbook "/standard/standard_reg.xs4" through the mold file lookup for the
// current wizard type. It returns -1 when the lookup fails or the file is not there, and leaves
// folder untouched in that case.
int zb_ask_default_path(int keep, char* folder) {
    if (folder == nullptr) return -1;
    char found[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), "/standard/standard_reg.xs4", found) != 0)
        return -1;
    if (!ortz::file_exists(found)) return -1;
    std::string path = found;
    // The register folder is everything before the last slash or backslash; a bare file name gives
    // an empty folder.
    size_t cut = path.find_last_of("\\/");
    std::string register_folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    // With keep set, the register folder is returned with its case as found.
    if (keep != 0) {
        put_path(folder, register_folder);
        return 0;
    }
    // The folder that holds the register folder; its own name is "standard" in every shipped
    // tree, and taking the parent by name keeps an install path that holds "standard" earlier.
    cut = register_folder.find_last_of("\\/");
    // The trailing separator is kept and the text is lower-cased, so "C:\Lib\Standard" gives
    // "c:\lib\".
    put_path(folder, lower(cut == std::string::npos ? std::string() : register_folder.substr(0, cut + 1)));
    return 0;
}

// Turns a logical path into an absolute one. It handles three forms: "file::sheet", a path with a
// drive colon, and a plain logical path that is joined to the library root.
void zb_ask_standard_path(char* logical, char* absolute) {
    if (logical == nullptr || absolute == nullptr) return;
    std::string path = logical;
    // A text holding two backslashes in a row is taken as already absolute and is copied back
    // unchanged.
    if (path.find("\\\\") != std::string::npos) {
        put_path(absolute, path);
        return;
    }
    const size_t sheet_at = path.find("::");
    // This is the sheet form only when the first colon in the path starts the "::". In
    // "c:/x.xs4::S" the drive colon comes first, so that path takes the drive branch and keeps its
    // "::S" inside the last name.
    const bool sheet_form = sheet_at != std::string::npos && path.find(':') == sheet_at;
    std::string sheet, file_part, base;
    int status = 0;
    if (sheet_form) {
        sheet = path.substr(sheet_at + 2);
        file_part = path.substr(0, sheet_at);
        // As a side effect, the caller's logical buffer is cut at "::" and then holds only the
        // file part.
        logical[sheet_at] = '\0';
        base = default_path(0, &status);
    } else if (path.find(':') != std::string::npos) {
        size_t slash = path.find('/');
        if (slash == std::string::npos) {
            base = path + "\\";
        } else {
            base = path.substr(0, slash) + "\\";
            file_part = path.substr(slash);
        }
    } else {
        // A plain logical path is placed below the lower-cased parent of the register folder.
        file_part = path;
        base = default_path(0, &status);
    }
    std::string result = base;
    // Each non-empty name is added after exactly one backslash, so doubled or trailing slashes
    // vanish. Base "c:\lib\" and "/english/a.xs4" give "c:\lib\english\a.xs4".
    for (const std::string& name : split(file_part, '/')) {
        if (name.empty()) continue;
        if (!result.empty() && result.back() != '\\' && result.back() != '/') result += '\\';
        result += name;
    }
    // The length is checked before the sheet is added back, and a path that is too long comes back
    // empty, as put_path would make it.
    if (result.size() > kPathMax) {
        put_path(absolute, std::string());
        return;
    }
    // The absolute form says ".xls" where the logical form says ".xs4"; only the first occurrence
    // is changed.
    result = replace_first(result, ".xs4", ".xls");
    if (sheet_form) result += "::" + sheet;
    put_path(absolute, result);
}

// Turns an absolute path back into a logical one. Paths under the library root become "/"-joined
// names below it; any other path is returned whole, lower-cased. A trailing "::sheet" is carried
// through either way.
void zb_set_standard_path(char* absolute, char* logical) {
    if (absolute == nullptr || logical == nullptr) return;
    std::string file_part = absolute, sheet;
    const size_t sheet_at = file_part.find("::");
    const bool sheet_form = sheet_at != std::string::npos;
    if (sheet_form) {
        sheet = file_part.substr(sheet_at + 2);
        file_part.resize(sheet_at);
    }
    int status = 0;
    std::string root = default_path(0, &status);
    // The root's drive prefix is dropped (or, for a root holding two backslashes, whatever comes
    // before them), so both sides are compared without a drive.
    if (size_t colon = root.find(':'); colon != std::string::npos) {
        root = root.substr(colon + 1);
    } else if (size_t unc = root.find("\\\\"); unc != std::string::npos) {
        root = root.substr(unc);
    }
    std::replace(root.begin(), root.end(), '/', '\\');
    root = lower(root);
    file_part = lower(file_part);
    // The file's own drive is not compared: a library moved to another drive stays a library.
    std::string without_drive = file_part;
    std::replace(without_drive.begin(), without_drive.end(), '/', '\\');
    // Only a colon at index 1, as in "c:", is read as the file's drive.
    if (size_t colon = without_drive.find(':'); colon != std::string::npos && colon == 1) {
        without_drive = without_drive.substr(2);
    }
    std::string result;
    // With root "c:\lib\" cut to "\lib\", the file "C:\Lib\English\a.xls" becomes
    // "\lib\english\a.xls" and then "/english/a.xls", and finally "/english/a.xs4" below. The root
    // folder itself gives "/".
    if (!root.empty() && without_drive.compare(0, root.size(), root) == 0) {
        std::string below = without_drive.substr(root.size());
        for (const std::string& name : split(below, '\\')) {
            if (name.empty()) continue;
            result += '/';
            result += name;
        }
        if (result.empty()) result.push_back('/');
    } else {
        // A file outside the root keeps its drive and separators but is lower-cased.
        result = file_part;
    }
    result = replace_first(result, ".xls", ".xs4");
    if (sheet_form) result += "::" + sheet;
    put_path(logical, result);
}

// Replaces the first occurrence of the old extension anywhere in the path, not only at its end. A
// path without it is written back as it was and 0 is still returned.
int zb_change_extention_name(char* path, const char* old_extension, const char* new_extension) {
    if (path == nullptr) return -1;
    const std::string from = with_dot(old_extension), to = with_dot(new_extension);
    // Either extension being too long, counted with its dot, returns -1 and leaves the path
    // untouched.
    if (from.size() > kExtensionMax || to.size() > kExtensionMax) return -1;
    std::string result = replace_first(path, from, to);
    if (result.size() > kPathMax) return -1;
    put_path(path, result);
    return 0;
}

// Splits "book::sheet" at the first "::". Without one, the whole text is the file and the sheet is
// empty; a null name acts as an empty one. Each part that is too long comes back empty, and the
// result is always 0.
int zb_split_excel_filename(const char* name, char* file, char* sheet) {
    std::string text = name != nullptr ? name : "";
    size_t at = text.find("::");
    if (file != nullptr) put_path(file, text.substr(0, at));
    if (sheet != nullptr) put_path(sheet, at == std::string::npos ? std::string() : text.substr(at + 2));
    return 0;
}

// Resolves a relative path such as "../b/c.xs4" against the folder of the base file. With mode 1
// the result is given back in logical form.
int zb_get_absolute_path(const char* relative, const char* base, int mode, char* result) {
    if (result != nullptr) result[0] = '\0';
    if (relative == nullptr || base == nullptr || relative[0] == '\0' || base[0] == '\0' || result == nullptr)
        return -1;
    const std::string rel = relative;
    int ups = 0;
    // Each search resumes three characters past the last match, so each "../" step is counted
    // once.
    for (size_t at = rel.find(".."); at != std::string::npos; at = rel.find("..", at + 3))
        ++ups;
    std::string out;
    if (ups == 0) {
        // With no ".." steps, a path starting with '.' is refused with a message; any other path
        // is returned as given.
        if (rel[0] == '.') {
            ortz::show_message("Please do not use ./ path format.");
            return -1;
        }
        out = rel;
    } else {
        std::string absolute = to_absolute(base);
        absolute = absolute.substr(0, absolute.find("::"));
        std::vector<std::string> names = split(absolute, '\\');
        if (!names.empty()) names.pop_back(); // the base's own file
        // Each step removes one more folder, and more steps than there are folders leave nothing.
        // Base "c:\lib\en\m\a.xls" with "../b/c.xs4" keeps "c:\lib\en" and gives
        // "c:\lib\en\b\c.xs4".
        for (int i = 0; i < ups && !names.empty(); ++i)
            names.pop_back();
        for (size_t i = 0; i < names.size(); ++i)
            out += (i == 0 ? "" : "\\") + names[i];
        // Three characters are skipped for each step, which assumes the steps all lead the text as
        // "../".
        const size_t skip = std::min(rel.size(), static_cast<size_t>(3 * ups));
        for (const std::string& name : split(rel.substr(skip), '/')) {
            if (!name.empty()) out += "\\" + name;
        }
        if (mode == 1) out = to_logical(out);
    }
    put_path(result, out);
    return 0;
}

// Classifies a path by its lower-cased logical form. It returns 1 for an "interchangeable" path
// under the unit folder, 0 for a path under the unit folder that holds the catalog name, 2 for any
// other path holding "/standard", and 3 otherwise.
int kq_check_file_directory_position(const char* path, int path_is_logical, const char* catalog) {
    if (path == nullptr || path[0] == '\0') return -1;
    // A path marked as absolute is turned into logical form first, so both sides are compared in
    // the same form.
    const std::string logical = lower(path_is_logical != 0 ? std::string(path) : to_logical(path));
    const std::string unit = lower(to_logical(unit_folder()));
    const std::string cat = lower(catalog != nullptr ? catalog : "");
    if (holds_folder(logical, unit)) {
        if (logical.find("interchangeable") != std::string::npos) return 1;
        if (!cat.empty() && logical.find(cat) != std::string::npos) return 0;
    }
    return logical.find("/standard") != std::string::npos ? 2 : 3;
}

// Reads the catalog name from a dialog item's text. This is the name right after the unit folder's
// logical form, up to the next '/'. With unit "/english", "/english/bolts/m6.xs4" gives "bolts".
int kq_decode_catalog_name(int dialog, const char* item, char* catalog) {
    if (catalog == nullptr) return -1;
    char text[LIBRARY_PATH_BUFSIZE] = "";
    ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text);
    const std::string value = lower(text);
    const std::string unit = lower(to_logical(unit_folder()));
    size_t at = value.find(unit);
    // When the unit folder is empty or not in the text, -1 is returned and catalog is left as it
    // was.
    if (unit.empty() || at == std::string::npos) return -1;
    const size_t start = at + unit.size() + 1;
    // A text that ends at the unit folder, or one separator after it, gives an empty catalog.
    std::string name = start < value.size() ? value.substr(start) : std::string();
    put_path(catalog, name.substr(0, name.find('/')));
    return 0;
}

// Writes the file's base name into name, cut at its first dot, and replaces the extension in path
// according to kind. Kind 0 gives ".prt", 1 and 3 give ".xs4", 2 gives ".bmp", and any other kind
// only strips it. "/english/m6.xs4::Main" with kind 2 gives "/english/m6.bmp::Main" and name "m6".
int kq_get_file_name(char* path, char* name, int kind) {
    if (path == nullptr || name == nullptr) return -1;
    std::string absolute = to_absolute(path);
    absolute = absolute.substr(0, absolute.find("::"));
    size_t slash = absolute.find_last_of("\\/");
    std::string bare = slash == std::string::npos ? absolute : absolute.substr(slash + 1);
    bare = bare.substr(0, bare.find('.'));
    if (bare.empty()) {
        ortz::show_message("The file name is invalid.");
        return -1;
    }
    // A workbook's sheet after "::" stays with the path: only the file's extension is replaced.
    std::string own = path, sheet;
    if (size_t at = own.find("::"); at != std::string::npos) {
        sheet = own.substr(at);
        own.resize(at);
    }
    // A dot counts as the extension only when no separator follows it, so a dotted folder name
    // stays whole.
    if (size_t dot = own.rfind('.');
        dot != std::string::npos && own.find_first_of("\\/", dot) == std::string::npos)
        own.resize(dot);
    switch (kind) {
    case 0:
        own += ".prt";
        break;
    case 1:
    case 3:
        own += ".xs4";
        break;
    case 2:
        own += ".bmp";
        break;
    default:
        break;
    }
    own += sheet;
    // A new path that is too long leaves path as it was, while name is still written.
    if (own.size() <= kPathMax) put_path(path, own);
    put_path(name, bare);
    return 0;
}

// Opens a file box filtered on the folder of the logical path's absolute form plus the pattern;
// the same text serves as filter and default. It returns the box's response, or 0 when logical or
// file is null.
int zb_select_path(char* logical, const char* pattern, char* file) {
    if (logical == nullptr || file == nullptr) return 0;
    std::string absolute = to_absolute(logical);
    absolute = absolute.substr(0, absolute.find("::"));
    size_t slash = absolute.find_last_of("\\/");
    std::string filter = (slash == std::string::npos ? std::string() : absolute.substr(0, slash)) + "\\" +
                         (pattern != nullptr ? pattern : "");
    int response = 0;
    QX_UI_file_box("Select directory and file.", "Selection Dialog", filter.c_str(), filter.c_str(), file,
                   &response);
    return response;
}

// Writes the file name of the displayed part without its folder. It returns -1 when no part is
// displayed and passes through any error code from the name or split calls.
int zb_ask_display_part_name(char* name) {
    if (name == nullptr) return -1;
    tag_t display = QX_PART_ask_display_part();
    if (display == NULL_TAG) return -1;
    char spec[QX_FSPEC_BUFSIZE] = "", folder[QX_FILE_SPEC_BUFSIZE] = "", file[QX_FILE_SPEC_BUFSIZE] = "";
    if (int rc = QX_PART_ask_part_name(display, spec)) return rc;
    if (int rc = QX_FILE_split_spec(spec, QX_FILE_TYPE_PART, folder, file)) return rc;
    put_path(name, file);
    return 0;
}

// Asks whether an existing file may be overwritten. The answer from the question dialog is
// returned, and zb_create_excel_file takes 1 as Yes. A null file or one that is not there returns
// 0 and leaves absent at 1.
int kq_check_file_exist(const char* file, int* absent) {
    if (absent != nullptr) *absent = 1;
    if (file == nullptr) return 0;
    int kind = 0;
    if (QX_FILE_ask_exists(file, &kind) != 0 || kind == 0) return 0;
    if (absent != nullptr) *absent = 0;
    char line[600];
    // The translated question is formatted with the file name and cut to fit 600 bytes.
    std::snprintf(line, sizeof line, QX_MSG_translate("%s exists, overwrite or not?"), file);
    const char* lines[] = {line};
    const char* labels[] = {"Yes ", "##75No"};
    return ORTZSHARE_question_dialog("", 3, 1, lines, 2, labels);
}

namespace {

// Whether the workbook holds a sheet other than `sheet` (names compared as sheets are, case
// ignored); a workbook that cannot be read holds none that could be kept.
bool holds_other_sheets(const std::string& workbook, const std::string& sheet) {
    if (KTDB_Connect(workbook.c_str()) != 0) return false;
    char** tables = nullptr;
    KTDB_Query_Table_Names(&tables);
    bool other = false;
    for (int i = 0; tables != nullptr && tables[i] != nullptr; ++i)
        other = other || strcasecmp(tables[i], sheet.c_str()) != 0;
    // After a successful connect, the name list is always freed and the connection closed before
    // returning.
    zb_free_str_list(&tables);
    KTDB_Disconnect_RW_Mode(0);
    return other;
}

} // namespace

// Copies the template workbook to the target's file, with ".xs4" turned into ".xls". The sheet
// named after "::" in the target, or "Main_Sheet" when none is named, is only used to decide
// whether an existing workbook must be kept.
int zb_create_excel_file(const char* template_name, const char* target) {
    if (template_name == nullptr || target == nullptr) return -1;
    const int application = KVLSHARE_get_wizard_type();
    char found[ORTZSHARE_PATH_SIZE] = "", fallback[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec0(application, nullptr, template_name, found) != 0) return -1;
    std::string source = found;
    // The template is looked for by its name first and then under "templates"; when both are
    // missing, the message names both paths tried.
    if (!ortz::file_exists(source)) {
        if (ORTZSHARE_ask_mold_fspec0(application, "templates", template_name, fallback) != 0) return -1;
        source = fallback;
        if (!ortz::file_exists(source)) {
            char text[700];
            std::snprintf(text, sizeof text, QX_MSG_translate("Cannot find the template file.\n%s\n%s"),
                          found, fallback);
            uc1601(text, 1);
            return -1;
        }
    }
    std::string destination = target;
    const size_t sheet_at = destination.find("::");
    const std::string sheet = sheet_at == std::string::npos ? "Main_Sheet" : destination.substr(sheet_at + 2);
    destination = replace_first(destination.substr(0, sheet_at), ".xs4", ".xls");
    int absent = 0;
    const int answer = kq_check_file_exist(destination.c_str(), &absent);
    // Only a target that is not there, or a Yes, lets the copy replace it; a dismissed question
    // keeps the file.
    if (absent == 0 && answer != 1) return -1;
    // A workbook that holds other sheets than the one to be written is kept: only that sheet is
    // written over, never the keeper's other sheets.
    if (absent == 0 && holds_other_sheets(destination, sheet)) return 0;
    // The template is copied whole: a pipe, a device or a huge file is refused by name.
    if (std::string reason; ortz::check_copied_file(source, &reason) != ortz::TextFileStatus::ok) {
        uc1601(reason.c_str(), 1);
        return -1;
    }
    int rc = QX_FILE_copy(source.c_str(), destination.c_str(), QX_FILE_COPY_REPLACE, QX_FILE_TYPE_OTHER,
                          QX_FILE_TYPE_OTHER);
    // Called after every copy attempt, whatever rc the copy returned.
    ortz::reg::note_made_in_open_journals();
    // Only a successful copy is made writable; the first failing code is returned.
    if (rc == 0) rc = QX_FILE_make_writable(destination.c_str());
    return rc;
}

// Starts the spreadsheet program on the workbook. Its folder comes from the first of three
// registry key and value pairs that answers, and -1 is returned when none does.
int KQ_sheet_edit1(char* workbook, bool flag, int* status) {
    if (status != nullptr) *status = 0;
    if (workbook == nullptr) return -1;
    static const char* const kKeys[][2] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "Excel\\InstallRoot\\path"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Office", "Excel\\InstallRoot\\path"},
    };
    char folder[LIBRARY_PATH_BUFSIZE] = "";
    bool found = false;
    for (const auto& key : kKeys) {
        if (ORTZSHARE_ask_registry_value(key[0], key[1], folder, sizeof folder) == 0) {
            found = true;
            break;
        }
    }
    if (!found) return -1;
    std::string book = workbook;
    // A colon followed by two backslashes loses one of them, so "c:\\x.xls" becomes "c:\x.xls";
    // the corrected text is also written back to the caller.
    if (size_t at = book.find(":\\\\"); at != std::string::npos) {
        book.erase(at + 1, 1);
        put_path(workbook, book);
    }
    // A cut command line would start the program on another file: refuse it instead.
    const std::string command = std::string(folder) + "excel.exe \"" + book + "\"";
    if (command.size() > kCommandMax) return -1;
    int process = 0;
    // The flag becomes the spawn call's second argument as 1 or 0, and the process number is
    // handed back through status.
    int rc = QX_PROC_spawn(command.c_str(), flag ? 1 : 0, &process);
    if (status != nullptr) *status = process;
    return rc;
}

// Opens the bitmap in the paint program found under the system root, with wait set. It returns -1
// only when the system root cannot be read; otherwise it returns 0, whether or not the program
// started.
int KQ_edit_bitmap(const char* bitmap) {
    char root[LIBRARY_PATH_BUFSIZE] = "";
    if (ORTZSHARE_ask_registry_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT", "SystemRoot",
                                     root, sizeof root) != 0) {
        ortz::show_message("Cannot find system root key");
        return -1;
    }
    const std::string program = std::string(root) + "\\System32\\mspaint.exe";
    char formatted[QX_FILE_SPEC_BUFSIZE] = "";
    // A program name that cannot be formatted ends the call with 0, and nothing is started.
    if (QX_PROC_format_program_name(program.c_str(), 3, formatted) != 0) return 0;
    QX_PROC_spawn_options_t options;
    QX_PROC_init_spawn_options(&options);
    options.wait = 1;
    int status = 0;
    QX_PROC_spawn_program(formatted, &options, bitmap, &status);
    return 0;
}

// Builds one row of text cells from count strings. A null array or a null entry gives an empty
// cell, and "^" also stands for an empty cell. A count of zero or less gives a null row and 0.
int KTDB_group_record(int count, char** strings, sKTDB_Field_Value** values) {
    if (values == nullptr) return -1;
    *values = nullptr;
    if (count <= 0) return 0;
    // Every length is checked before anything is allocated, so a string that is too long returns
    // LIBRARY_ERR_CELL_TOO_LONG with values still null.
    for (int i = 0; i < count; ++i) {
        if (strings != nullptr && strings[i] != nullptr && std::strlen(strings[i]) > LIBRARY_CELL_TEXT_MAX) {
            return LIBRARY_ERR_CELL_TOO_LONG;
        }
    }
    sKTDB_Field_Value* row = KTDB_Alloc_Field_Value(count);
    if (row == nullptr) return -1;
    for (int i = 0; i < count; ++i) {
        row[i].type = KTDB_TYPE_TEXT;
        const char* text = strings != nullptr && strings[i] != nullptr ? strings[i] : "";
        ortz::copy_text(row[i].text, std::strcmp(text, "^") == 0 ? "" : text);
    }
    *values = row;
    return 0;
}

int zb_is_nullstr(const char* text) {
    return text == nullptr || text[0] == '\0' ? 1 : 0;
}

void zb_alltrim_space_string(char* text) {
    if (text == nullptr) return;
    // Trimmed into a temporary string and copied back, terminator included.
    const std::string trimmed = trim(text);
    std::memcpy(text, trimmed.c_str(), trimmed.size() + 1); // never longer than the text
}

// Compares each entry, trimmed, against the text as given, and returns the first matching index or
// -1.
int zb_ask_str_in_list(char** list, const char* text) {
    if (list == nullptr || text == nullptr) return -1;
    for (int i = 0; list[i] != nullptr; ++i) {
        if (trim(list[i]) == text) return i;
    }
    return -1;
}

// Removes every entry equal to the text, freeing it and closing the gap in place. It returns the
// original index of the last one removed, -1 when none matched, and 0 for a null list.
int zb_remove_str_in_list(char** list, const char* text) {
    if (list == nullptr) return 0;
    if (text == nullptr) return -1;
    int last = -1, kept = 0;
    for (int i = 0; list[i] != nullptr; ++i) {
        if (std::strcmp(list[i], text) == 0) {
            last = i;
            std::free(list[i]);
        } else {
            list[kept++] = list[i];
        }
    }
    // The list is re-terminated only when something was removed; otherwise it is left exactly as
    // it was.
    if (last >= 0) list[kept] = nullptr;
    return last;
}

// Rebuilds the list without the entry at index and frees the old list once the new one has taken
// its place. An index outside the list leaves everything as it was and still returns 0.
int zb_remove_str_in_list1(char*** list, int index) {
    if (list == nullptr || *list == nullptr) return 0;
    if (index < 0 || index >= zb_str_list_count(*list)) return 0;
    char** rebuilt = nullptr;
    for (int i = 0; (*list)[i] != nullptr; ++i) {
        if (i != index) zb_add_str_list(&rebuilt, (*list)[i]);
    }
    zb_free_str_list(list);
    *list = rebuilt;
    return 0;
}

// Rebuilds the list without any entry equal to the text and returns the last matching original
// index, or -1. When every entry matches, the list becomes null.
int zb_remove_str_in_list2(char*** list, const char* text) {
    if (list == nullptr || *list == nullptr) return 0;
    if (text == nullptr) return -1;
    int last = -1;
    char** rebuilt = nullptr;
    for (int i = 0; (*list)[i] != nullptr; ++i) {
        if (std::strcmp((*list)[i], text) == 0) {
            last = i;
        } else {
            zb_add_str_list(&rebuilt, (*list)[i]);
        }
    }
    zb_free_str_list(list);
    *list = rebuilt;
    return last;
}

// Splits an entry at spaces, runs of spaces counting as one. The first two tokens go to first and
// second, and all later tokens go to rest joined by commas: "a b  c d" gives "a", "b" and "c,d".
// An entry without a space returns -1.
int zb_ask_parts_of_interpart_exp(char* entry, char* first, char* second, char* rest) {
    if (entry == nullptr || std::strchr(entry, ' ') == nullptr) return -1;
    std::vector<std::string> tokens;
    for (const std::string& piece : split(entry, ' ')) {
        if (!piece.empty()) tokens.push_back(piece);
    }
    std::string tail;
    for (size_t i = 2; i < tokens.size(); ++i)
        tail += (i == 2 ? "" : ",") + tokens[i];
    if (first != nullptr) put_path(first, tokens.size() > 0 ? tokens[0] : std::string());
    if (second != nullptr) put_path(second, tokens.size() > 1 ? tokens[1] : std::string());
    if (rest != nullptr) put_path(rest, tail);
    return 0;
}

} // extern "C"
