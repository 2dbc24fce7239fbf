// The bill-of-materials export: the table of the host's bill-of-materials class written into a
// workbook made from the template, with its text mirror, or shown in the listing window.
#include "ortzcomint/bom_export.h"
#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/text_files.h"
#include "project_tools/bom_internal.h"

#include "ortzshare/custdef.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/files.h"
#include "ortzshare/project.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/path.h"
#include "qx/plist.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/whole_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kTemplate = "BOM_template.xls";
constexpr const char* kExportTitle = "Export to Excel";
constexpr const char* kEmptyMark = "^";
constexpr size_t kListingLine = 256;

// The table the export writes: labels and attribute names per field, and the host's cells
// [field][record] (read in place: a missing cell is an empty one).
struct BomTable {
    std::vector<std::string> labels;
    std::vector<std::string> attributes;
    char*** cells = nullptr;
    int records = 0;
    int fields() const { return static_cast<int>(labels.size()); }
    const char* cell(int field, int record) const {
        const char* text = cells != nullptr && cells[field] != nullptr ? cells[field][record] : nullptr;
        return text != nullptr ? text : "";
    }
};

// A host text in the user's locale (UTF-8 here).
std::string to_locale(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        const auto c = static_cast<unsigned long>(w);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

BomTable read_table(const OKV::Tooling::BomData* data, char*** cells) {
    BomTable t;
    if (data == nullptr) return t;
    const int fields = std::max(data->fieldCount, 0);
    t.records = std::max(data->recordCount, 0);
    t.cells = cells;
    for (int f = 0; f < fields; ++f) {
        t.labels.push_back(to_locale(data->GetFieldLabel(f)));
        t.attributes.push_back(to_locale(data->GetFieldAttr(f)));
    }
    return t;
}

// A sheet name a workbook accepts made from any text: at most 31 bytes of whole UTF-8
// characters, none of [ ] : * ? / \ or a control character, no apostrophe at either end; bytes
// that are no UTF-8 become '_' as well.
std::string valid_sheet_name(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80             ? 1
                        : (c & 0xE0) == 0xC0 ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 0;
        bool whole = length != 0 && i + length <= text.size() && !(length == 2 && c < 0xC2);
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            out += '_';
            ++i;
            continue;
        }
        if (length == 1 && (c < 0x20 || c == 0x7F || std::strchr("[]:*?/\\", c) != nullptr)) {
            out += '_';
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    out = ortz::utf8_head(out, 31);
    if (!out.empty() && out.front() == '\'') out.front() = '_';
    if (!out.empty() && out.back() == '\'') out.back() = '_';
    return out;
}

using ortz::application_code;

void message(const char* title, const std::string& text, bool warning) {
#ifdef ORTZ_LEGACY_BUILD
    (void)title;
    (void)warning;
    uc1601(QX_MSG_translate(text.c_str()), 1);
#else
    if (warning) {
        const char* line = QX_MSG_translate(text.c_str());
        QX_UI_warning_dialog(QX_MSG_translate(title), 1, &line);
    } else {
        ortz::bom::information(title, text);
    }
#endif
}

bool ends_with_xls(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".xls";
}

// The file name of a specification (no folder); empty and the host's status when the name is
// no valid file name.
int file_name_of(const std::string& spec, std::string* name) {
    char buffer[QX_FILE_SPEC_BUFSIZE] = "";
    const int rc = uc4574(spec.c_str(), QX_FILE_TYPE_OTHER, buffer);
    *name = rc == 0 ? buffer : "";
    return rc;
}

constexpr const char* kMirrorEnding = "_of_bom.txt";
constexpr size_t kMaxFileName = 255; // bytes of one name the file system takes

// A name as it can be shown: bytes that are no UTF-8 become '?'.
std::string shown_name(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        size_t length = 1;
        while (length <= 4 && i + length <= name.size() &&
               !ortz::valid_utf8(std::string_view(name).substr(i, length)))
            ++length;
        if (length > 4 || i + length > name.size()) {
            out += '?';
            ++i;
        } else {
            out.append(name, i, length);
            i += length;
        }
    }
    return out;
}

// Whether an existing workbook may be replaced: true to overwrite, false to choose again.
bool overwrite_existing() {
#ifdef ORTZ_LEGACY_BUILD
    const char* options[2] = {"Overwrite existing BOM", "Not overwrite"};
    int choice = -1;
    QX_UI_choice_box(QX_MSG_translate("BOM file has existed."), 2, options, 1, &choice);
    if (choice == 1) return true;
    uc1601(QX_MSG_translate("Type in another file name."), 1);
    return false;
#else
    const char* lines[2] = {QX_MSG_translate("The file exists in the project directory."),
                            QX_MSG_translate("Overwrite or rename?")};
    const char* buttons[2] = {"Overwrite", "Rename"};
    return ORTZSHARE_question_dialog(kExportTitle, QX_UI_MESSAGE_QUESTION, 2, lines, 2, buttons) == 1;
#endif
}

// The workbook the user chooses: 0 with the path, 1 when the choice was cancelled, else the
// failure status.
int choose_workbook(const std::string& folder, std::string* chosen) {
    std::string default_name = "noname";
    const std::string filter = folder + "\\*.xls";
    for (;;) {
        char file[QX_FILE_SPEC_BUFSIZE] = "";
        int response = 0;
        if (QX_UI_file_box(QX_MSG_translate("Selection Dialog"),
                           QX_MSG_translate("Select directory and file."), filter.c_str(),
                           default_name.c_str(), file, &response) != 0)
            return -1;
        if (response != 2) return 1;
        std::string path = file;
        const bool typed_without_extension = !ends_with_xls(path);
        if (typed_without_extension) path += ".xls";
        // Every chosen name is checked, not only the ones typed without the extension.
        std::string name;
        if (int rc = file_name_of(path, &name)) {
            const int shown = kq_bom_invalid_file_name_message(rc);
            (void)shown;
            return rc;
        }
        // The name must be text (its bytes UTF-8, as every name the library writes) and leave
        // room for its text copy's name ("<name>_of_bom.txt") within the file system's limit.
        if (!ortz::valid_utf8(name)) {
            message("Warning",
                    "Cannot write " + shown_name(name) + ": the name is not UTF-8 text; nothing was written.",
                    true);
            return -1;
        }
        if (name.size() - 4 + std::strlen(kMirrorEnding) > kMaxFileName) {
            message("Warning",
                    "Cannot write " + name + ": the name is too long for its text copy " +
                        ortz::utf8_head(name, 40) + "..." + kMirrorEnding + "; nothing was written.",
                    true);
            return -1;
        }
        if (typed_without_extension) default_name = name;
        if (!ortz::file_exists(path) || overwrite_existing()) {
            *chosen = path;
            return 0;
        }
    }
}

#ifdef ORTZ_LEGACY_BUILD
// The older build's column name: the label cut at blanks and ASCII punctuation, the pieces
// joined with '_'.
std::string legacy_column_name(const std::string& label) {
    std::string out, piece;
    auto flush = [&]() {
        if (piece.empty()) return;
        if (!out.empty()) out += '_';
        out += piece;
        piece.clear();
    };
    for (char c : label) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && (std::isspace(u) || std::ispunct(u))) {
            flush();
        } else {
            piece += c;
        }
    }
    flush();
    return out;
}
#endif

std::vector<sKTDB_Field> make_columns(const BomTable& t, bool strict) {
    std::vector<sKTDB_Field> columns;
    for (int i = 0; i < t.fields(); ++i) {
        sKTDB_Field field{};
#ifdef ORTZ_LEGACY_BUILD
        (void)strict;
        std::string name = legacy_column_name(t.labels[static_cast<size_t>(i)]);
#else
        std::vector<char> label(t.labels[static_cast<size_t>(i)].begin(),
                                t.labels[static_cast<size_t>(i)].end());
        label.push_back('\0');
        zb_bom_clean_column_name(label.data(), strict);
        std::string name = label.data();
#endif
        if (name.empty()) {
            char empty[32];
            std::snprintf(empty, sizeof empty, "%s_%d", "EMPTY_COL", i);
            name = empty;
        }
        ortz::copy_text(field.name, name);
        ortz::copy_text(field.type, "CHAR");
        field.width = 200;
        field.flag = 1;
        columns.push_back(field);
    }
    return columns;
}

// One row of texts ("^" for an empty one): written to the mirror and turned into cell values
// (null when they could not be made). `list` is the caller's room for the row, kept between rows;
// `mirror_failed` is set when the mirror refused the row.
template <class TextOf>
sKTDB_Field_Value* make_row(int count, const TextOf& text_of, std::vector<char*>& list, FILE* mirror,
                            bool& mirror_failed) {
    static char empty_mark[] = "^";
    list.assign(static_cast<size_t>(count) + 1, nullptr);
    for (int i = 0; i < count; ++i) {
        const char* text = text_of(i);
        list[static_cast<size_t>(i)] = *text != '\0' ? const_cast<char*>(text) : empty_mark;
    }
    if (mirror != nullptr && ORTZSHARE_write_strings_to_text_file(mirror, list.data()) != 0)
        mirror_failed = true;
    sKTDB_Field_Value* values = nullptr;
    if (zb_bom_make_field_values(count, list.data(), &values) != 0) return nullptr;
    return values;
}

int create_table(const std::string& table, std::vector<sKTDB_Field>& columns) {
    int rc = KTDB_Create_Table_N(table.c_str(), static_cast<int>(columns.size()), columns.data());
    if (rc == 0) return 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Field%zu", i);
        ortz::copy_text(columns[i].name, name);
    }
    rc = KTDB_Create_Table_N(table.c_str(), static_cast<int>(columns.size()), columns.data());
    if (rc != 0) message("Warning", "Sheet table can not be created !", true);
    return rc;
}

int export_table(const BomTable& t) {
    const int app = application_code(0);
    const bool strict = ORTZSHARE_ask_spreadsheet_access_method() == 1;
    char template_path[QX_FSPEC_BUFSIZE] = "";
    int found = 0;
    if (TOOLING_ask_data_file(app, "", kTemplate, template_path, &found) != 0) return -1;
    const std::string first_place = template_path;
    if (found == 0 &&
        (TOOLING_ask_data_file(app, "/templates", kTemplate, template_path, &found) != 0 || found == 0)) {
        // A template that is there but is no plain file (a pipe, a device, a folder) is named as such.
        for (const std::string& place : {first_place, std::string(template_path)}) {
            std::error_code ec;
            std::string reason;
            if (place.empty() ||
                !std::filesystem::exists(
                    std::filesystem::symlink_status(qx::Path::From(place).ToNative(), ec)) ||
                ortz::check_copied_file(place, &reason) == ortz::TextFileStatus::ok)
                continue;
            message("Warning", "BOM template: " + reason + " Nothing was exported.", true);
            return -1;
        }
        message("Warning", "No BOM template file was found", true);
        return -1;
    }
    // The template is copied whole into the new workbook: a pipe, a device or a huge file is
    // refused by name before anything is asked or written.
    if (std::string reason; ortz::check_copied_file(template_path, &reason) != ortz::TextFileStatus::ok) {
        message("Warning", "BOM template: " + reason + " Nothing was exported.", true);
        return -1;
    }
    char folder[QX_FILE_SPEC_BUFSIZE] = "", project[QX_FILE_SPEC_BUFSIZE] = "";
    if (int rc = zb_ask_project_path(folder, project)) {
        if (app == ortz::kMoldApp) message(ortz::bom::kBomTitle, "This is not a Cavora project.", false);
        if (app == ortz::kDieApp) message(ortz::bom::kBomTitle, "This is not a Stamvex project.", false);
        return rc;
    }
    std::string path;
    const int choice = choose_workbook(folder, &path);
    if (choice == 1) return 0;
    if (choice != 0) return choice;
    // Nothing to write: no workbook and no mirror are left behind.
    if (t.records == 0) {
        message(kExportTitle, "All records are hidden.", false);
        return ZB_BOM_EXPORT_NO_RECORDS;
    }
    // Text a workbook cannot hold (bytes that are no UTF-8) is told before anything is written.
    for (int f = 0; f < t.fields(); ++f)
        for (int r = 0; r < t.records; ++r)
            if (!ortz::valid_utf8(t.cell(f, r))) {
                message("Warning",
                        "Cannot write " + path + ": row " + std::to_string(r + 1) + " of column " +
                            std::to_string(f + 1) + " holds text that is not UTF-8; nothing was written.",
                        true);
                return -1;
            }
    // A workbook open in another program is not replaced under it.
    if (ortz::file_exists(path) && QX_FILE_ask_exclusive(path.c_str()) == QX_ERR_FILE_IN_USE) {
        message("Warning", "Cannot write " + path + ": the file is open in another program; it was kept.",
                true);
        return -1;
    }
    // The mirror: the workbook's name without its ".xls", then "_of_bom.txt".
    const std::string mirror_path = path.substr(0, path.size() - 4) + kMirrorEnding;
    const std::filesystem::path book_file = qx::Path::From(path).ToNative();
    const std::filesystem::path mirror_file = qx::Path::From(mirror_path).ToNative();
    // Both are checked before anything is written: the workbook is never replaced without its
    // mirror.
    for (const auto& [spec, file] :
         {std::pair<const std::string*, const std::filesystem::path*>{&path, &book_file},
          std::pair<const std::string*, const std::filesystem::path*>{&mirror_path, &mirror_file}})
        if (const int rc = file->empty() ? QX_ERR_FILE_NO_DRIVE : qx::check_replaceable(*file)) {
            const std::string reason = ortz::fail_text(rc);
            message("Warning",
                    "Cannot write " + (file->empty() ? *spec : file->string()) + ": " + reason +
                        "; nothing was written.",
                    true);
            return -1;
        }
    // What an export that was killed left in the folder goes first.
    qx::remove_left_working_files(book_file.parent_path());
    // The new workbook and its mirror are filled in working files beside the chosen ones and put
    // in their places together once both are whole: a failure keeps both old files and says so.
    const std::string working = qx::working_file_for(book_file).string();
    if (const int copied = QX_FILE_copy(template_path, working.c_str(), QX_FILE_COPY_REPLACE,
                                        QX_FILE_TYPE_OTHER, QX_FILE_TYPE_OTHER);
        copied != 0) {
        const std::string reason = ortz::fail_text(copied);
        std::error_code ignored;
        std::filesystem::remove(working, ignored);
        message("Warning", "Cannot write " + book_file.string() + ": " + reason, true);
        return -1;
    }
    QX_FILE_make_writable(working.c_str());
    char* mirror_text = nullptr;
    size_t mirror_size = 0;
    FILE* mirror = open_memstream(&mirror_text, &mirror_size);

    std::vector<sKTDB_Field> columns = make_columns(t, strict);
    std::vector<char*> room;
    bool mirror_failed = mirror == nullptr;

    std::string failure;
    int status = KTDB_Connect_RW_Mode(working.c_str(), 1);
    // The writer tells two of its refusals with their reasons (a workbook of the older binary form,
    // one holding two sheets of one name): those are not followed by a second line.
    bool refusal_told = status == KTDB_ERR_WRITE;
    if (status == KTDB_ERR_CONNECT) {
        sheet_table probe{};
        refusal_told = ORTZSHARE_read_spreadsheet(app, working.c_str(), &probe) == SHEET_ERR_REPEATED_SHEET;
        sheet_release_memo(&probe);
    }
    if (status == 0) {
        status = create_table(valid_sheet_name(std::string("BOM_of_") + project), columns);
        // The row of attribute names (row 0), then the records: each made, added and let go in
        // turn. Every row goes into the workbook or none: a row that could not be made or added
        // ends the connection without writing.
        for (int r = 0; status == 0 && r <= t.records; ++r) {
            sKTDB_Field_Value* row =
                r == 0
                    ? make_row(
                          t.fields(), [&](int f) { return t.attributes[static_cast<size_t>(f)].c_str(); },
                          room, mirror, mirror_failed)
                    : make_row(
                          t.fields(), [&](int f) { return t.cell(f, r - 1); }, room, mirror, mirror_failed);
            if (row == nullptr) {
                status = -1;
                failure = "Cannot write " + path + ": " +
                          (r == 0 ? std::string("the row of attribute names") : "row " + std::to_string(r)) +
                          " could not be made; the old file was kept.";
                break;
            }
            status = KTDB_Add_Record(row);
            SM_free(row);
            if (status != 0)
                failure = "Cannot write " + path + ": a row could not be added; the old file was kept.";
        }
        const int written = KTDB_Disconnect_RW_Mode(status == 0 ? 1 : 0);
        if (status == 0 && written != 0) {
            status = written;
            failure = "Cannot write " + path + ": the workbook could not be written; the old file was kept.";
        }
    } else if (!refusal_told) {
        message("Warning", "Sheet table can not be created !", true);
    }
    const bool mirror_closed = mirror != nullptr && std::fclose(mirror) == 0;
    const bool mirror_made = !mirror_failed && mirror_closed && mirror_text != nullptr;
    std::string mirror_working;
    if (status == 0) {
        mirror_working = qx::working_file_for(mirror_file).string();
        const int written =
            mirror_made ? qx::write_whole_file(mirror_working, std::string_view(mirror_text, mirror_size))
                        : QX_ERR_FILE_ACCESS;
        if (written != 0) {
            const std::string reason = ortz::fail_text(written);
            status = -1;
            failure = "Cannot write " + mirror_file.string() + ": " + reason + "; the old files were kept.";
        }
    }
    std::free(mirror_text);
    if (status == 0) {
        const int placed = qx::put_in_place_together({{working, book_file}, {mirror_working, mirror_file}});
        if (placed != 0) {
            const std::string reason = ortz::fail_text(placed);
            status = placed;
            failure = "Cannot replace " + book_file.string() + " and " + mirror_file.filename().string() +
                      ": " + reason + "; the old files were kept.";
        }
    }
    // Whatever failed, no working file is left behind.
    std::error_code ignored;
    std::filesystem::remove(working, ignored);
    if (!mirror_working.empty()) std::filesystem::remove(mirror_working, ignored);
    if (status == 0) {
        ORTZSHARE_sheet_edit(app, path.c_str());
    } else if (!failure.empty()) {
        message("Warning", failure, true);
    }
    return status;
}

} // namespace

int zb_bom_export_to_spreadsheet(const OKV::Tooling::BomData* bom_data, char*** cells) {
    if (bom_data == nullptr) return -1;
    return export_table(read_table(bom_data, cells));
}

namespace {
int list_table(const BomTable& t) {
    if (t.fields() == 0 || t.records == 0) return -1;
    std::vector<size_t> widths;
    size_t total = 0;
    for (int f = 0; f < t.fields(); ++f) {
        size_t w = t.labels[static_cast<size_t>(f)].size();
        for (int r = 0; r < t.records; ++r)
            w = std::max(w, std::strlen(t.cell(f, r)));
        widths.push_back(w);
        total += w + 2;
    }
    auto line_of = [&](auto text_of) {
        std::string line;
        for (int f = 0; f < t.fields(); ++f) {
            std::string cell = text_of(f);
            cell.resize(widths[static_cast<size_t>(f)] + 2, ' ');
            line += cell;
        }
        return line.substr(0, kListingLine) + "\n";
    };
    QX_UI_open_listing_window();
    QX_UI_write_listing_window(line_of([&](int f) { return t.labels[static_cast<size_t>(f)]; }).c_str());
    QX_UI_write_listing_window((std::string(total, '-') + "\n").c_str());
    for (int r = 0; r < t.records; ++r)
        QX_UI_write_listing_window(line_of([&](int f) { return std::string(t.cell(f, r)); }).c_str());
    return 0;
}
} // namespace

int zb_bom_export_to_listing(const OKV::Tooling::BomData* bom_data) {
    return list_table(read_table(bom_data, bom_data != nullptr ? bom_data->cells : nullptr));
}

#ifdef ORTZ_LEGACY_BUILD
extern "C" int zb_bom_export_records(int fields, char** titles, char** attributes, int records, char*** cells,
                                     int to_workbook) {
    BomTable t;
    for (int f = 0; f < fields; ++f) {
        t.labels.emplace_back(titles != nullptr && titles[f] != nullptr ? titles[f] : "");
        t.attributes.emplace_back(attributes != nullptr && attributes[f] != nullptr ? attributes[f] : "");
    }
    t.records = records > 0 ? records : 0;
    t.cells = cells;
    return to_workbook ? export_table(t) : list_table(t);
}
#endif

extern "C" int zb_bom_export_to_excel(void* bom_data) {
    const auto* data = static_cast<const OKV::Tooling::BomData*>(bom_data);
    if (application_code(0) == ortz::kElectrodeApp) {
        // A setting that cannot be read means the default: the workbook.
        int value = 1;
        if (ORTZSHARE_get_customer_default(4, "KQ_JQ_BOM_EXPORT", 0, ORTZSHARE_CD_INT, &value) != 0)
            value = 1;
        if (value != 1) return zb_bom_export_to_listing(data);
    }
    return zb_bom_export_to_spreadsheet(data, data != nullptr ? data->cells : nullptr);
}

extern "C" int zb_bom_clean_column_name(char* label, bool strict) {
    if (label == nullptr) return 0;
    zb_remove_space_string(label);
    if (!strict) return 0;
    for (char* p = label; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 128 || std::isalnum(c) || c == '_') continue;
        *p = '_';
    }
    return 0;
}

extern "C" int zb_bom_make_field_values(int count, char** strings, sKTDB_Field_Value** values) {
    if (values == nullptr) return -1;
    *values = nullptr;
    if (count < 0 || (count > 0 && strings == nullptr)) return -1;
    auto* out = static_cast<sKTDB_Field_Value*>(
        SM_alloc(sizeof(sKTDB_Field_Value) * static_cast<size_t>(count > 0 ? count : 1)));
    if (out == nullptr) return -1;
    std::memset(out, 0, sizeof(sKTDB_Field_Value) * static_cast<size_t>(count > 0 ? count : 1));
    for (int i = 0; i < count; ++i) {
        out[i].type = KTDB_TYPE_TEXT;
        const std::string text =
            strings[i] != nullptr && std::strcmp(strings[i], kEmptyMark) != 0 ? strings[i] : "";
        ortz::copy_text(out[i].text, text);
    }
    *values = out;
    return 0;
}

extern "C" int kq_bom_invalid_file_name_message(int status) {
    if (status == 0) return 0;
    const std::string text = ortz::fail_text(status);
    return QX_UI_keyed_message_box("UICompBOM_InvalidFileName", 1, ortz::bom::kBomTitle, text.c_str());
}
