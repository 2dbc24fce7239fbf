// What the registration wizard's pages share: the module state, dialog item access, messages,
// the name rules and the library path helpers.
#include "wizard.h"

#include "ortzcomint/library_paths.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/text_copy.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <cstdio>
#include <cstring>

namespace ortz::reg {

Wizard& wizard() {
    static Wizard state;
    return state;
}

Session::Session() : ok(QX_SESSION_open() == 0) {}
Session::~Session() {
    if (ok) QX_SESSION_close();
}

namespace {

QX_STYLER_item_value_type_t record(const char* item, int attribute) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = attribute;
    v.subitem_index = -1;
    return v;
}

} // namespace

std::string item_text(int dialog, const char* item) {
    // Text fields, the chosen entry of menus and lists, labels.
    std::vector<char> text(2048, '\0');
    if (ORTZSHARE_UI_ask_item_text(dialog, item, text.data(), static_cast<int>(text.size())) != 0) return {};
    return text.data();
}

int set_item_text(int dialog, const char* item, const std::string& text) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE);
    v.value.string = const_cast<char*>(text.c_str());
    return QX_STYLER_set_value(dialog, &v);
}

int item_index(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE);
    v.indicator = QX_STYLER_SELECTED_INDEX;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return -1;
    int index = v.value_type == QX_STYLER_INTEGER_VALUE ? v.value.integer : -1;
    QX_STYLER_free_value(&v);
    return index;
}

int set_item_index(int dialog, const char* item, int index) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE);
    v.subitem_index = index;
    return QX_STYLER_set_value(dialog, &v);
}

int set_sensitive(int dialog, const char* item, bool on, int subitem) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_SENSITIVITY);
    v.subitem_index = subitem;
    v.value.integer = on ? 1 : 0;
    return QX_STYLER_set_value(dialog, &v);
}

int set_visible(int dialog, const char* item, bool on) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VISIBILITY);
    v.value.integer = on ? 1 : 0;
    return QX_STYLER_set_value(dialog, &v);
}

int set_label(int dialog, const char* item, const std::string& text) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_LABEL);
    v.value.string = const_cast<char*>(text.c_str());
    return QX_STYLER_set_value(dialog, &v);
}

int set_focus(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_FOCUS);
    v.value.integer = 1;
    return QX_STYLER_set_value(dialog, &v);
}

std::vector<std::string> item_entries(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_SUBITEM_VALUES);
    std::vector<std::string> entries;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return entries;
    if (v.value_type == QX_STYLER_STRINGS_VALUE)
        for (int i = 0; i < v.count; ++i)
            entries.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return entries;
}

int set_item_entries(int dialog, const char* item, const std::vector<std::string>& entries) {
    std::vector<char*> texts;
    for (const std::string& e : entries)
        texts.push_back(const_cast<char*>(e.c_str()));
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_SUBITEM_VALUES);
    v.count = static_cast<int>(texts.size());
    v.value.strings = texts.empty() ? nullptr : texts.data();
    if (texts.empty()) {
        QX_STYLER_item_value_type_t del = record(item, QX_STYLER_DELETE);
        return QX_STYLER_set_value(dialog, &del);
    }
    return QX_STYLER_set_value(dialog, &v);
}

std::vector<int> item_selection(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE);
    v.indicator = QX_STYLER_SELECTED_INDICES;
    std::vector<int> chosen;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return chosen;
    if (v.value_type == QX_STYLER_INTEGERS_VALUE)
        for (int i = 0; i < v.count; ++i)
            chosen.push_back(v.value.integers[i]);
    else if (v.value_type == QX_STYLER_INTEGER_VALUE && v.value.integer >= 0)
        chosen.push_back(v.value.integer);
    QX_STYLER_free_value(&v);
    return chosen;
}

int set_item_selection(int dialog, const char* item, const std::vector<int>& indices) {
    QX_STYLER_item_value_type_t v = record(item, QX_STYLER_VALUE);
    v.indicator = QX_STYLER_SELECTED_INDICES;
    v.count = static_cast<int>(indices.size());
    v.value.integers = const_cast<int*>(indices.data());
    if (indices.empty()) {
        v.indicator = 0;
        v.subitem_index = -1;
    }
    return QX_STYLER_set_value(dialog, &v);
}

int fill_option(int dialog, const char* item, const std::vector<std::string>& entries, int index) {
    std::vector<char*> texts;
    for (const std::string& e : entries)
        texts.push_back(const_cast<char*>(e.c_str()));
    texts.push_back(nullptr);
    return zb_change_option_items1(dialog, item, nullptr, texts.data(), index);
}

void set_nav(int dialog, bool back, bool next, bool finish) {
    set_sensitive(dialog, "BLO_NAV", back, 0);
    set_sensitive(dialog, "BLO_NAV", next, 1);
    set_sensitive(dialog, "BLO_NAV", finish, 2);
}

std::string trim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

void message(const std::string& text) {
    uc1601(QX_MSG_translate(text.c_str()), 1);
}

void message_with(const std::string& format, const std::string& argument) {
    std::string text = QX_MSG_translate(format.c_str());
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    uc1601(text.c_str(), 1);
}

void warning(const std::string& text) {
    const char* lines[] = {QX_MSG_translate(text.c_str())};
    QX_UI_warning_dialog("Warning", 1, lines);
}

int ask_question(const std::string& title, const std::string& text, const char* no_label) {
    const char* lines[] = {text.c_str()};
#ifdef ORTZ_LEGACY_BUILD
    (void)no_label;
    const char* labels[] = {"Yes ", "No"};
#else
    const char* labels[] = {"Yes ", no_label};
#endif
    return ORTZSHARE_question_dialog(title.c_str(), 3, 1, lines, 2, labels);
}

bool name_is_safe(const std::string& name, bool catalog) {
    if (name.empty() || name[0] == '-' || name[0] == '!') return false;
    if (name.find_first_of("/\\:=") != std::string::npos || name.find("..") != std::string::npos)
        return false;
    if (catalog && name.find_first_of(" \t") != std::string::npos) return false;
    return name.size() <= 132;
}

std::string to_absolute(const std::string& logical) {
    char buffer[LIBRARY_PATH_BUFSIZE];
    ortz::copy_text(buffer, logical);
    zb_ask_standard_path(buffer, buffer);
    std::string path = buffer;
    // Without the library root (a failed lookup) the path would be taken relative to the
    // current folder: no library file is ever read or written there.
    const bool rooted =
        !path.empty() && (path[0] == '\\' || path[0] == '/' || (path.size() > 1 && path[1] == ':'));
    return rooted ? path : std::string();
}

std::string to_logical(const std::string& absolute) {
    char buffer[LIBRARY_PATH_BUFSIZE];
    ortz::copy_text(buffer, absolute);
    zb_set_standard_path(buffer, buffer);
    return buffer;
}

std::string unit_folder_logical() {
    char folder[LIBRARY_PATH_BUFSIZE] = "";
    zb_ask_default_path(1, folder);
    std::string unit = folder;
    switch (zb_ask_proj_unit()) {
    case 2:
        unit += "\\english";
        break;
    case 1:
        unit += "\\metric";
        break;
    default:
        break;
    }
    return to_logical(unit);
}

std::string folder_of(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string file_of(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string replace_first(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

bool file_exists(const std::string& path) {
    int kind = 0;
    return QX_FILE_ask_exists(path.c_str(), &kind) == 0 && kind == 1;
}

bool folder_exists(const std::string& path) {
    int kind = 0;
    return QX_FILE_ask_exists(path.c_str(), &kind) == 0 && kind == 2;
}

std::string display_part_path() {
    tag_t display = QX_PART_ask_display_part();
    if (display == 0) return {};
    char spec[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(display, spec);
    return spec;
}

std::string display_part_file() {
    char name[LIBRARY_PATH_BUFSIZE] = "";
    if (zb_ask_display_part_name(name) != 0) return {};
    std::string file = name;
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".prt") != 0) file += ".prt";
    return file;
}

int application() {
    return KVLSHARE_get_wizard_type();
}

std::string class_header(const std::string& name) {
    return "------ " + name + " ------";
}

} // namespace ortz::reg
