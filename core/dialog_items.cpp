// Dialog-item operations of the standard-part, mold-base and plate-face dialogs: visibility,
// sensitivity, option menus, scales, part images and the component name; the event loop's pre-check.
#include "core/std_engine_internal.h"
#include "ortzcomint/std_concept_design.h"
#include "ortzcomint/std_engine.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/text_files.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Includes the terminator, so labels and texts copied with this bound hold at most 132 characters.
constexpr std::size_t kLabelSize = 133;

using ortz::item_record;
using ortz::set_item_int;
using ortz::set_item_string;

// Replaces the item's entry list; the count is taken from the null-ended list.
int put_entries(int dialog, const char* item, char** entries) {
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_SUBITEM_VALUES);
    v.count = zb_str_list_count(entries);
    v.value.strings = entries;
    return QX_STYLER_set_value(dialog, &v);
}

// The label item of an option item: "OPTL_" and the text between its name's first and second "_".
std::string label_item_of(const char* item) {
    std::string name = item;
    std::size_t first = name.find('_');
    if (first == std::string::npos) return "OPTL_";
    std::size_t second = name.find('_', first + 1);
    return "OPTL_" +
           name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// The label is cut to 132 characters before it is set on the label item.
int set_label(int dialog, const char* item, const char* label) {
    std::string text = label;
    if (text.size() > kLabelSize - 1) text.resize(kLabelSize - 1);
    return set_item_string(dialog, label_item_of(item).c_str(), QX_STYLER_LABEL, text.c_str());
}

// ".ubm" and ".xbm" images are shown from their ".bmp" file.
std::string bmp_form(std::string path) {
    std::size_t at = path.find(".ubm");
    if (at == std::string::npos) at = path.find(".xbm");
    if (at != std::string::npos) path = path.substr(0, at) + ".bmp";
    return path;
}

// Copies of long-path images made in TQII_TMP_DIR; each has a name of its own and is removed
// when the next one is made or the dialog ends.
std::vector<std::string>& image_copies() {
    // A function-local static, so the list outlives each dialog and is shared by all of them.
    static std::vector<std::string> copies;
    return copies;
}

// Deletes every recorded copy without checking the result, then forgets them all.
void remove_image_copies() {
    for (const std::string& copy : image_copies())
        QX_FILE_delete(copy.c_str(), QX_FILE_TYPE_OTHER);
    image_copies().clear();
}

// A path of at most 131 characters is shown as it is; a longer one from a copy in the temporary
// folder; when even that is too long the blank image.
std::string shown_path(const std::string& path) {
    // The 131 and 132 bounds fit within the 133-character label size used for bitmap items.
    if (path.size() <= 131) return path;
    char folder[QX_FILE_SPEC_BUFSIZE], name[QX_FILE_SPEC_BUFSIZE];
    if (QX_FILE_split_spec(path.c_str(), QX_FILE_TYPE_OTHER, folder, name) != 0) return "kq_stdblank.ubm";
    char* tmp = nullptr;
    QX_ENV_translate_variable("TQII_TMP_DIR", &tmp);
    if (tmp == nullptr || *tmp == '\0') return "kq_stdblank.ubm";
    // Earlier copies are removed before a new one is made, so at most one copy exists at a time.
    remove_image_copies();
    // The counter keeps rising across calls. A name that already exists (the copy refuses to
    // overwrite) moves on to the next number, for at most 100 attempts.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[64];
        std::snprintf(unique, sizeof unique, "kqimg_%u_", ++counter);
        char target[QX_FILE_SPEC_BUFSIZE];
        if (QX_FILE_join_spec(tmp, (std::string(unique) + name).c_str(), QX_FILE_TYPE_OTHER, target) != 0)
            break;
        // A picture that is no plain file of a bounded size is never copied: the blank one stands.
        if (ortz::check_copied_file(path) != ortz::TextFileStatus::ok) break;
        int rc =
            QX_FILE_copy(path.c_str(), target, QX_FILE_COPY_KEEP, QX_FILE_TYPE_OTHER, QX_FILE_TYPE_OTHER);
        if (rc == QX_ERR_FILE_EXISTS) continue;
        if (rc != 0) break;
        image_copies().emplace_back(target);
        // The copy is recorded even when its path is too long to show, so it is still deleted
        // later.
        return std::string(target).size() > 132 ? "kq_stdblank.ubm" : target;
    }
    return "kq_stdblank.ubm";
}

int show_image(int dialog, const char* item, const std::string& path) {
    return set_item_string(dialog, item, QX_STYLER_BITMAP, path.c_str());
}

} // namespace

// Any nonzero `visible` becomes 1.
extern "C" int KQ_UI_set_item_visible(int dialog, const char* item, int visible) {
    return set_item_int(dialog, item, QX_STYLER_VISIBILITY, visible ? 1 : 0);
}

// Any nonzero `sensitive` becomes 1; `subitem` is passed on as given.
extern "C" int KQ_UI_set_item_sensitive(int dialog, const char* item, int subitem, int sensitive) {
    return set_item_int(dialog, item, QX_STYLER_SENSITIVITY, sensitive ? 1 : 0, subitem);
}

// Sets the entries, selects the first one, and sets the label only when both steps succeeded.
// Returns the status of the last step run.
extern "C" int zb_change_option_items(int dialog, const char* item, const char* label, char** entries) {
    if (zb_str_list_count(entries) == 0 || item == nullptr) return -1;
    int rc = put_entries(dialog, item, entries);
    int rc2 = set_item_int(dialog, item, QX_STYLER_VALUE, 0, 0);
    int last = rc2;
    if (rc == 0 && rc2 == 0 && label != nullptr) last = set_label(dialog, item, label);
    return last;
}

// An out-of-range index falls back to 0. The item is made insensitive when it has a single entry,
// except "PARTLIST", whose sensitivity is left alone. Returns the first failing status, else that
// of the last step.
extern "C" int zb_change_option_items1(int dialog, const char* item, const char* label, char** entries,
                                       int index) {
    int count = zb_str_list_count(entries);
    if (count == 0 || item == nullptr) return -1;
    if (index < 0 || index >= count) index = 0;
    int status = 0;
    auto step = [&](int rc) {
        if (status == 0) status = rc;
    };
    int last = put_entries(dialog, item, entries);
    step(last);
    step(last = set_item_int(dialog, item, QX_STYLER_VALUE, index, index));
    step(last = set_item_int(dialog, item, QX_STYLER_TOP_ROW, index, index));
    if (std::string(item) != "PARTLIST") step(last = KQ_UI_set_item_sensitive(dialog, item, -1, count > 1));
    if (label != nullptr) step(last = set_label(dialog, item, label));
    return status != 0 ? status : last;
}

// Reads the selected index, then the entry list, and copies the selected entry. A non-integer
// value or an index outside the list leaves `text` empty and still returns 0.
extern "C" int zb_ask_option_string(int dialog, const char* item, char* text) {
    if (text == nullptr) return -1;
    text[0] = '\0';
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_VALUE);
    int rc = QX_STYLER_ask_value(dialog, &v);
    if (rc != 0) return rc;
    int index = v.value_type == QX_STYLER_INTEGER_VALUE ? v.value.integer : -1;
    QX_STYLER_free_value(&v);
    QX_STYLER_item_value_type_t e = item_record(item, QX_STYLER_SUBITEM_VALUES);
    rc = QX_STYLER_ask_value(dialog, &e);
    if (rc != 0) return rc;
    if (e.value_type == QX_STYLER_STRINGS_VALUE && index >= 0 && index < e.count && e.value.strings[index])
        ortz::copy_text(text, kLabelSize, e.value.strings[index]);
    QX_STYLER_free_value(&e);
    return 0;
}

extern "C" int zb_set_option_string(int dialog, const char* item, const char* text, int flag) {
    if (text == nullptr) return -1;
    // The flag goes to the sibling's select-by-text call as it is: 1 appends a missing text.
    return ORTZSHARE_UI_select_item_text(dialog, item, text, flag);
}

// "%f" gives six decimals, and trailing zeros are stripped down to one digit after the point: 30
// -> "30.000000" -> "30.0", 2.5 -> "2.5". A value that is neither real nor integer gives -1.
extern "C" int zb_ask_scale_string(int dialog, const char* item, char* text) {
    if (text == nullptr) return -1;
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_VALUE);
    if (QX_STYLER_ask_value(dialog, &v) != 0) return -1;
    double value = v.value_type == QX_STYLER_REAL_VALUE      ? v.value.real
                   : v.value_type == QX_STYLER_INTEGER_VALUE ? v.value.integer
                                                             : 0.0;
    bool ok = v.value_type == QX_STYLER_REAL_VALUE || v.value_type == QX_STYLER_INTEGER_VALUE;
    QX_STYLER_free_value(&v);
    if (!ok) return -1;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", value);
    std::string s = buf;
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    ortz::copy_text(text, kLabelSize, s);
    return 0;
}

int ortz::scale_catalog_text(int dialog, const char* item, char* text) {
    // A failing read returns its status at once, before the text is examined.
    if (int rc = zb_ask_scale_string(dialog, item, text)) return rc;
    // The scale string keeps one digit after the point: a whole number loses it (30.0 -> 30).
    const std::size_t n = std::strlen(text);
    if (n > 2 && text[n - 1] == '0' && text[n - 2] == '.') text[n - 2] = '\0';
    return 0;
}

// Returns the integer value of "TOGGLE_10", or -1 when it cannot be read as an integer.
extern "C" int kq_ask_bitmap_option(int dialog) {
    QX_STYLER_item_value_type_t v = item_record("TOGGLE_10", QX_STYLER_VALUE);
    if (QX_STYLER_ask_value(dialog, &v) != 0 || v.value_type != QX_STYLER_INTEGER_VALUE) return -1;
    int value = v.value.integer;
    QX_STYLER_free_value(&v);
    return value;
}

// Shows the same picture in "PARTICON" and then "STDBITMAP"; the second item is only set when the
// first succeeded. A picture whose ".bmp" form does not exist gives -1.
extern "C" int zb_put_bitmap(int dialog, const char* image) {
    if (image == nullptr) return -1;
    std::string path = bmp_form(image);
    if (!ortz::file_exists(path)) return -1;
    path = shown_path(path);
    int rc = show_image(dialog, "PARTICON", path);
    if (rc != 0) return rc;
    return show_image(dialog, "STDBITMAP", path);
}

// When the ".bmp" form does not exist, only its bare file name is used. The caller's buffer is
// overwritten with the path actually shown and must hold QX_FILE_SPEC_BUFSIZE bytes.
extern "C" int zb_put_bitmap1(int dialog, const char* item, char* path) {
    if (path == nullptr || item == nullptr) return -1;
    std::string p = bmp_form(path);
    if (!ortz::file_exists(p)) {
        char folder[QX_FILE_SPEC_BUFSIZE], name[QX_FILE_SPEC_BUFSIZE];
        if (QX_FILE_split_spec(p.c_str(), QX_FILE_TYPE_OTHER, folder, name) != 0) return -1;
        p = name;
    }
    p = shown_path(p);
    ortz::copy_text(path, QX_FILE_SPEC_BUFSIZE, p);
    return show_image(dialog, item, p);
}

extern "C" void zb_remove_bitmap_copies(void) {
    remove_image_copies();
}

extern "C" int zb_ask_std_part_name(const char* file_name, char* part_name) {
    if (file_name == nullptr || part_name == nullptr) return -1;
    char project[QX_NAME_BUFSIZE] = "";
    if (zb_ask_attr_part("ZB_PROJECT", part_name, project) != 0) return -1;
    char folder[QX_FILE_SPEC_BUFSIZE], name[QX_FILE_SPEC_BUFSIZE];
    std::string simple = file_name;
    if (QX_FILE_split_spec(file_name, QX_FILE_TYPE_OTHER, folder, name) == 0) simple = name;
    std::size_t dot = simple.rfind('.');
    if (dot != std::string::npos) simple.resize(dot);
    char text[QX_FSPEC_BUFSIZE];
    std::snprintf(text, sizeof text, "%s_%s", project, simple.c_str());
    const char* options[] = {"Change the Name", "Add Named Part", "Edit Named Part"};
    while (true) {
        int response = 0;
        QX_UI_ask_text(QX_MSG_translate("Component Name"), "", text, sizeof text, &response);
        if (response != QX_UI_OK) return -1;
        ortz::copy_text(part_name, QX_FSPEC_BUFSIZE, text);
        tag_t loaded = NULL_TAG;
        if (PART_ask_part_of_filename(text, &loaded) != 0 || loaded == NULL_TAG) return 0;
        int choice = -1;
        QX_UI_choice_box(QX_MSG_translate("Components Name Exists :"), 3, options, 1, &choice);
        if (choice == 2) return 1;
        if (choice == 3) return 2;
        if (choice != 1) return -1;
    }
}

// The pre-check of the host's event loop that lets every command go on.
extern "C" int kq_accept_cb(void) {
    return 1;
}
