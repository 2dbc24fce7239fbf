// Filling the standard-part dialog from the register and the data sheet (see
// ortzcomint/std_dialog_fill.h).
#include "ortzcomint/std_dialog_fill.h"

#include "core/host_helpers.h"
#include "core/part_lookup.h"
#include "core/std_cascade_internal.h"
#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/die_variants.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_extra_sheets.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/concept.h"
#include "qx/csys.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "std_dialog_tables.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Fills the standard-part dialog from the current catalog's register and the chosen part's data
// sheet. zb_standard_init resets the caches and cascade state, puts the catalog menu and picks the
// remembered catalog, then calls zb_put_part_list, which reads the register, fills the class and
// part lists and calls zb_put_data. zb_put_data reads the data sheet unless the part choice has
// just read it, then sets the name, parent and position menus, the first option level, the
// dimension list, the images, the attribute and the comment. Two pieces of state are shared:
// g_typed_name, which while nonzero keeps the name and parent menu as they are, and the refusal
// text kept through ortz::unusable_data_sheet, so that a refused sheet or register is shown once
// across the steps of a cascade.
constexpr int kFillObjectAlive = 3;
// The query that zb_put_data hands to sheet_search_record; only the record count it returns is
// used, and a count of zero or less ends the fill with -1.
constexpr const char* kFillAllRecords = "FIND>=ZB_ALL_RECORD";
// The position menu in a fixed order; fill_positions selects an entry by its index in this vector,
// so the dialog's entries must match it exactly for the earlier choice to be read back.
const std::vector<std::string> kPositions = {"NULL",  "WCS",      "WCS_XY",     "POINT", "POINT PATTERN",
                                             "PLANE", "ABSOLUTE", "REPOSITION", "MATE"};

// Read and written through kq_ask_mod_std_name and kq_set_mod_std_name. While it is nonzero,
// zb_put_data neither rebuilds the name nor the parent menu. zb_set_std_name clears it, and so do
// both the failure path and the normal path of zb_put_data.
int g_typed_name = 0;

using ortz::StringList;

// True when the wizard type equals ortz::kDieApp; the parent titles, the defaults and the
// task-based parent all branch on it.
bool die() {
    return KVLSHARE_get_wizard_type() == ortz::kDieApp;
}

// Missing sheet, missing rows and a nonzero status all give "", so an absent keyword and an empty
// one look the same here; has_keyword_value tells them apart.
std::string keyword_value(const sheet_table* sheet, int id) {
    char value[1024] = "";
    if (sheet == nullptr || sheet->rows == nullptr ||
        sheet_ask_keyword_value(sheet, id, value, sizeof value) != 0)
        return "";
    return value;
}

bool has_keyword_value(const sheet_table* sheet, int id) {
    char value[1024] = "";
    return sheet && sheet->rows && sheet_ask_keyword_value(sheet, id, value, sizeof value) == 0;
}

// The entries are always replaced, but an index is selected only when there are entries; a
// negative index selects the first one.
void fill(int dialog, const char* item, const std::vector<std::string>& entries, int selected) {
    StringList list(entries);
    ORTZSHARE_UI_put_item_entries(dialog, item, list.list);
    if (!entries.empty()) ORTZSHARE_UI_select_item_index(dialog, item, std::max(0, selected));
}

// The positions offered, the data sheet's one chosen; a sheet that names none keeps the choice
// made among them before (the first position when none was).
void fill_positions(int dialog, const std::string& chosen) {
    // The earlier choice is read back only when the menu already holds exactly kPositions, so that
    // text left by some other content is not taken as a position.
    auto it = std::find(kPositions.begin(), kPositions.end(), chosen);
    if (it == kPositions.end() && ortz::dialog_entries(dialog, "POSITION") == kPositions)
        it = std::find(kPositions.begin(), kPositions.end(), ortz::dialog_item_text(dialog, "POSITION"));
    fill(dialog, "POSITION", kPositions,
         it == kPositions.end() ? 0 : static_cast<int>(it - kPositions.begin()));
}

// NULL_TAG both when no part carries the title and when the lookup fails.
tag_t node_part(const std::string& title) {
    tag_t part = NULL_TAG;
    if (TOOLING_ask_attribute_part(title.c_str(), &part) != 0) return NULL_TAG;
    return part;
}

// The file name (no folder, no extension) of the part carrying a title, through the parent-title
// cache. Empty when no part carries it.
std::string titled_part_name(const std::string& title) {
    // The parent-title cache is tried first. Only non-empty names are stored, so a title that no
    // part carries is looked up again on every call.
    char cached[QX_FSPEC_BUFSIZE] = "";
    if (zb_std_ask_cached_parent(title.c_str(), cached) == 0 && cached[0] != '\0') return cached;
    std::string name = ortz::part_simple_name(node_part(title));
    if (!name.empty()) zb_std_put_cached_parent(title.c_str(), name.c_str());
    return name;
}

using ortz::upper;

// Replaces every "<title>" token of a default text by the name of the part carrying it; false
// when a token cannot be resolved.
bool resolve_tokens(std::string& text) {
    // A token opens with '<' or '{' and closes at the first '>' or '}', so mixed pairs are
    // accepted. For example, "{ZB_TOP}-a", with ZB_TOP carried by part top_010, gives "top_010-a".
    // Text outside tokens is copied unchanged. The text is replaced only on success, so a false
    // result leaves it untouched.
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '<' && c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = text.find_first_of(">}", i + 1);
        // An unclosed token fails the whole text.
        if (end == std::string::npos) return false;
        std::string title = text.substr(i + 1, end - i - 1);
        // In the die application, a VQ_DIE or SVX_DIE token is redirected to SVX_ACTIVE_SUB when
        // both parts exist and differ.
        if (die() && (upper(title) == "VQ_DIE" || upper(title) == "SVX_DIE")) {
            tag_t die_part = node_part("SVX_DIE"), active = node_part("SVX_ACTIVE_SUB");
            if (die_part != NULL_TAG && active != NULL_TAG && die_part != active) title = "SVX_ACTIVE_SUB";
        }
        std::string name = ortz::part_simple_name(node_part(title));
        if (name.empty()) return false;
        out += name;
        i = end + 1;
    }
    text = out;
    return true;
}

// A candidate stays when its loaded part is the display part or lies below it through
// components none of which is suppressed.
bool parent_candidate_ok(const std::string& name) {
    // A name must belong to a loaded part; the display part itself is always accepted.
    tag_t part = ortz::loaded_part_of_name(name);
    if (part == NULL_TAG) return false;
    tag_t display = QX_PART_ask_display_part();
    if (part == display) return true;
    if (display == NULL_TAG) return false;
    int n = 0;
    tag_t* occs = nullptr;
    if (QX_ASSEM_ask_occs_of_part(display, part, &n, &occs) != 0) return false;
    bool ok = false;
    // One usable occurrence is enough: the loop stops at the first occurrence with no suppressed
    // component above it.
    for (int i = 0; i < n && !ok; ++i) {
        bool suppressed = false;
        // Walks from the occurrence up the component chain. A component with no parent component
        // is not tested for suppression, so the topmost level never disqualifies a candidate.
        for (tag_t o = occs[i]; o != NULL_TAG && !suppressed; o = QX_ASSEM_ask_parent_component(o))
            if (QX_ASSEM_ask_parent_component(o) != NULL_TAG && SVX_STD_is_part_suppressed(o))
                suppressed = true;
        ok = !suppressed;
    }
    QX_free(occs);
    return ok;
}

void add_unique(std::vector<std::string>& list, const std::string& name, const std::string& work_entry,
                bool no_repeat) {
    // The work part's entry is already first in the menu, so it is never added a second time.
    // Other repeats are removed only when no_repeat is set.
    if (name.empty() || name == work_entry) return;
    if (no_repeat && std::find(list.begin(), list.end(), name) != list.end()) return;
    list.push_back(name);
}

// Splits the comma-separated preference list, trimming spaces and tabs and dropping empty items.
// For example, " ZB_A, ,ZB_B," gives {"ZB_A","ZB_B"}. The loop runs while pos <= size so that a
// trailing comma ends with one empty, dropped item and then stops.
std::vector<std::string> preference_titles() {
    char text[800] = "";
    QX_DEFAULTS_ask_value(die() ? "SVX_STANDARDPARENT" : "KQ_StandardParent", QX_DEFAULT_LIST, text,
                          sizeof text);
    std::vector<std::string> titles;
    std::string all = text;
    std::size_t pos = 0;
    while (pos <= all.size()) {
        std::size_t comma = all.find(',', pos);
        std::string t = all.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        t.erase(0, t.find_first_not_of(" \t"));
        t.erase(t.find_last_not_of(" \t") + 1);
        if (!t.empty()) titles.push_back(t);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return titles;
}

// Builds the entries in this order: the cooling-hole parent when the sheet asks for it, the work
// part, the fixed titles, then the preference titles. It then chooses a default, drops the entries
// that fail parent_candidate_ok, and finally fills the position menu.
void build_parent_menu(int dialog, const sheet_table* sheet) {
    std::string keyword = keyword_value(sheet, SHEET_KEY_PARENT);
    std::vector<std::string> list;
    const std::string cooling = "<ZB_COOLING_HOLE>";
    // Only when the sheet's parent keyword is exactly the cooling-hole token is that parent looked
    // up; its file stem is converted to a part name.
    if (keyword == cooling) {
        char name[QX_FSPEC_BUFSIZE] = "";
        if (kq_cooling_hole_parent(1, NULL_TAG, name) == 0)
            list.push_back(ortz::part_name_of_number(ortz::file_stem(name)));
    }
    std::string work_entry;
    tag_t work = CONTEXT_ask_work_part();
    if (work != NULL_TAG) {
        work_entry = ortz::part_name_of_number(ortz::part_simple_name(work));
        list.push_back(work_entry);
    }
    // Fixed titles are added even when they repeat an entry, except for the work part's own entry.
    const std::vector<std::string> titles =
        die() ? std::vector<std::string>{"ZB_LAYOUT", "ZB_PROD", "SVX_DB", "ZB_OTHER"}
              : std::vector<std::string>{"ZB_TOP", "ZB_LAYOUT", "ZB_PROD", "ZB_MOLDBASE", "ZB_OTHER"};
    for (const std::string& title : titles) {
        std::string name = titled_part_name(title);
        if (!name.empty()) add_unique(list, ortz::part_name_of_number(name), work_entry, false);
    }
    for (const std::string& title : preference_titles()) {
        // In the die application SVX_SUB may be carried by several parts; every one of them is
        // added, without repeats.
        if (die() && title == "SVX_SUB") {
            char** names = nullptr;
            int count = 0;
            zb_ask_attribute_part_name_list(title.c_str(), &names, &count);
            for (int i = 0; i < count; ++i)
                add_unique(list, ortz::part_name_of_number(ortz::file_stem(names[i])), work_entry, true);
            zb_free_str_list(&names);
            continue;
        }
        std::string name = titled_part_name(title);
        // Preference titles skip repeats only in the die application.
        if (!name.empty()) add_unique(list, ortz::part_name_of_number(name), work_entry, die());
    }

    // The default text and entry.
    std::string text;
    char current[ORTZSHARE_CD_TEXT_SIZE] = "";
    // The die customer default SVX_CURRENT_PARENT wins when it is set. A bare title is wrapped
    // into a token, so "SVX_SUB" becomes "<SVX_SUB>". Otherwise the sheet's parent keyword is
    // used.
    if (die() &&
        ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "SVX_CURRENT_PARENT", 0, ORTZSHARE_CD_TEXT,
                                       current) == 0 &&
        current[0] != '\0')
        text = (current[0] == '<' || current[0] == '{') ? std::string(current)
                                                        : "<" + std::string(current) + ">";
    else
        text = keyword;
    int chosen = 0;
    // Empty text, "NULL" and the cooling token mean no default, and so does a token that cannot be
    // resolved; in each case the first entry stays chosen. A resolved name missing from the menu
    // is appended and chosen.
    if (!text.empty() && text != "NULL" && text != cooling && resolve_tokens(text)) {
        std::string name = ortz::part_name_of_number(text);
        auto it = std::find(list.begin(), list.end(), name);
        if (it != list.end()) {
            chosen = static_cast<int>(it - list.begin());
        } else if (!name.empty() && name[0] != '<') {
            list.push_back(name);
            chosen = static_cast<int>(list.size()) - 1;
        }
    }
    if (die()) {
        char task[QX_FSPEC_BUFSIZE] = "";
        int has = 0;
        // In the die application a concurrent default task outranks the default above. Its part is
        // put first and chosen when it is not already in the menu.
        if (TOOLING_WF_ask_concurrent_default_task(task, &has) == 0 && has && task[0] != '\0') {
            std::string name = ortz::part_name_of_number(ortz::file_stem(task));
            auto it = std::find(list.begin(), list.end(), name);
            if (it == list.end()) {
                list.insert(list.begin(), name);
                chosen = 0;
            } else {
                chosen = static_cast<int>(it - list.begin());
            }
        }
    }

    // The filter keeps the default's place among the entries left.
    std::vector<std::string> kept;
    int kept_default = -1;
    // kept_default follows the chosen entry to its new place when that entry survives the filter.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!parent_candidate_ok(list[i])) continue;
        if (static_cast<int>(i) == chosen) kept_default = static_cast<int>(kept.size());
        kept.push_back(list[i]);
    }
    // If the chosen entry was dropped, its old index is used when still in range, otherwise the
    // first entry. For example, with A,B,C, chosen 1 (B), and B dropped, the menu is {A,C} and
    // index 1 selects C; with chosen 2 and both B and C dropped, the index becomes 0.
    if (kept_default < 0) kept_default = chosen < static_cast<int>(kept.size()) ? chosen : 0;
    fill(dialog, "PARENT", kept, kept_default);
    // An empty menu is also given a null entry list explicitly.
    if (kept.empty()) ORTZSHARE_UI_put_item_entries(dialog, "PARENT", nullptr);
    // Makes the selected parent the work part before the positions are filled.
    zb_set_parent_part(dialog);
    fill_positions(dialog, keyword_value(sheet, SHEET_KEY_POSITION));
}

// The data sheet's own image (step 11 of putting the data).
void put_sheet_bitmap(int dialog, kq_std_client_data* client, const sheet_table* sheet) {
    // The sheet's bitmap keyword is a comma-separated list; the list and its index are reset on
    // every call. The arrows are made sensitive only when there are two or more images.
    std::string value = keyword_value(sheet, SHEET_KEY_BITMAP);
    zb_free_str_list(&client->bitmaps);
    client->bitmap_index = 0;
    if (!value.empty()) zb_decompose_str_2(value.c_str(), ",", &client->bitmaps);
    int sensitive = zb_str_list_count(client->bitmaps) > 1 ? 1 : 0;
    KQ_UI_set_item_sensitive(dialog, "LEFTARROW", -1, sensitive);
    KQ_UI_set_item_sensitive(dialog, "RIGHTARROW", -1, sensitive);
    std::string shown;
    if (client->bitmaps != nullptr) {
        std::string first = client->bitmaps[0];
        char path[ORTZSHARE_PATH_SIZE] = "";
        int rc = -1;
        // A name starting with '.' is resolved relative to the data sheet's path.
        if (first.rfind('.', 0) == 0) {
            rc = zb_get_path_from_relative_path(sheet->path, first.c_str(), path);
        } else {
            // Otherwise the path is cut from "standard" or "moldbase" onward and resolved under
            // the mold file spec. For example, "C:/x/standard/a.bmp" becomes "/standard/a.bmp".
            std::size_t at = first.find("standard");
            if (at == std::string::npos) at = first.find("moldbase");
            std::string below = at == std::string::npos ? first : first.substr(at);
            if (!below.empty() && below[0] != '/' && below[0] != '\\') below = "/" + below;
            rc = ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), below.c_str(), path);
            // A bare file name lies next to the data sheet.
            int kind = 0;
            if (at == std::string::npos && (rc != 0 || QX_FILE_ask_exists(path, &kind) != 0 || kind != 1))
                rc = zb_get_path_from_relative_path(sheet->path, first.c_str(), path);
        }
        int kind = 0;
        // A path is shown only when it resolved and the file check reports kind 1.
        if (rc == 0 && QX_FILE_ask_exists(path, &kind) == 0 && kind == 1) shown = path;
    }
    // With no usable image, the fallback name is set straight on PARTICON rather than through
    // zb_put_bitmap. The saved bitmap name is recorded in both cases.
    if (shown.empty()) {
        shown = "kq_nobitmap.ubm";
        ORTZSHARE_UI_set_item_image(dialog, "PARTICON", shown.c_str());
    } else {
        zb_put_bitmap(dialog, shown.c_str());
    }
    kq_set_save_bitmap_name(shown.c_str());
}

// Die-only defaults carried on the client, applied after the rest of the fill so that they take
// precedence. A parent of the form "<TITLE>" is resolved to the file stem of the part carrying
// that title. Only the first character is checked, and the last character is always dropped as the
// closer.
void put_die_defaults(int dialog, const kq_std_client_data* client) {
    if (client->default_position[0] != '\0') fill_positions(dialog, client->default_position);
    if (client->default_parent[0] == '\0') return;
    std::string text = client->default_parent;
    if (text[0] == '<' && text.size() > 2) {
        char part_name[QX_FSPEC_BUFSIZE] = "";
        std::string title = text.substr(1, text.size() - 2);
        if (zb_attr_part_sequence(title.c_str(), part_name) == 0 && part_name[0] != '\0')
            text = ortz::file_stem(part_name);
    }
    ORTZSHARE_UI_select_item_text(dialog, "PARENT", ortz::part_name_of_number(text).c_str(), 0);
}

} // namespace

extern "C" int kq_ask_mod_std_name(void) {
    return g_typed_name;
}
extern "C" void kq_set_mod_std_name(int flag) {
    g_typed_name = flag;
}

// Returns -1 on null input or a catalog index outside the spec list. It returns a negative status
// from resolving the spec, and otherwise the status of reading the spreadsheet into table. Leading
// blanks of the spec are trimmed first.
extern "C" int zb_std_open_cat_data(kq_std_client_data* client, sheet_table* table) {
    if (client == nullptr || table == nullptr || client->catalog_specs == nullptr) return -1;
    if (client->current_catalog < 0 || client->current_catalog >= zb_str_list_count(client->catalog_specs))
        return -1;
    std::string spec = client->catalog_specs[client->current_catalog];
    spec.erase(0, spec.find_first_not_of(" \t"));
    char path[ORTZSHARE_PATH_SIZE] = "";
    int rc = ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), spec.c_str(), path);
    if (rc < 0) return rc;
    return ORTZSHARE_read_spreadsheet(KVLSHARE_get_wizard_type(), path, table);
}

extern "C" int zb_std_putname1(int dialog, const char* name) {
    std::string text = name ? name : "";
    // Sets the name, then shows STD_OPT only when a loaded part already has that name. In managed
    // mode, names longer than 128 characters are not looked up, so STD_OPT stays hidden for them.
    ortz::set_item_string(dialog, "STD_NAME", QX_STYLER_VALUE, text, 0);
    bool loaded = false;
    if (!ortz::managed_mode() || text.size() <= 128) loaded = ortz::loaded_part_of_name(text) != NULL_TAG;
    KQ_UI_set_item_visible(dialog, "STD_OPT", loaded ? 1 : 0);
    zb_remove_std_highlight();
    return 0;
}

// The name is built as project, delimiter, then the stem of the model path, cut to 256 characters.
// For example, project "p100", delimiter "_" and model stem "pin" give "p100_pin". Project and
// delimiter are filled only for wizard types 1, 2 and 3; for other types the name is the model
// stem alone.
extern "C" int zb_set_std_name(int dialog, kq_std_client_data* client) {
    if (client == nullptr) return 0;
    std::string model = ortz::file_stem(client->model_path);
    std::string project, delimiter;
    int a = KVLSHARE_get_wizard_type();
    if (a == 1 || a == 2 || a == 3) {
        project = ortz::part_simple_name(node_part(a == 2 ? "SVX_PROJECT" : "ZB_PROJECT"));
        if (project.empty()) project = "proj";
        // A type-2 project name containing ':' is converted to a proper name when the conversion
        // succeeds.
        if (a == 2 && project.find(':') != std::string::npos) {
            char proper[QX_FSPEC_BUFSIZE] = "";
            if (zb_ask_project_name_from_str(project.c_str(), proper) == 0) project = proper;
        }
        char text[ORTZSHARE_CD_TEXT_SIZE] = "";
        // Only the first character of the delimiter default is used.
        if (ORTZSHARE_get_customer_default(a, "KQ_ProjectNameDelimiter", 0, ORTZSHARE_CD_TEXT, text) == 0 &&
            text[0] != '\0')
            delimiter = std::string(1, text[0]);
    }
    std::string name = project + delimiter + model;
    if (name.size() > 256) name.resize(256);
    zb_std_putname1(dialog, name.c_str());
    g_typed_name = 0;
    return 0;
}

// Always returns 0. It does nothing when the PARENT text is empty, when no loaded part has that
// name, or when the part's units differ from the project's. A failure to make the part the work
// part is reported to the user.
extern "C" int zb_set_parent_part(int dialog) {
    char text[QX_FSPEC_BUFSIZE] = "";
    if (ORTZSHARE_UI_ask_item_text(dialog, "PARENT", text, sizeof text) != 0 || text[0] == '\0') return 0;
    tag_t part = ortz::loaded_part_of_name(text);
    if (part == NULL_TAG) return 0;
    int units = 0;
    if (QX_PART_ask_units(part, &units) != 0 || units != zb_ask_proj_unit()) return 0;
    if (ASSY_set_work_part(part) != 0) {
        uc1601(QX_MSG_translate("Cannot set standard part parent as a workpart"), 1);
        return 0;
    }
    int n = 0;
    tag_t* occs = nullptr;
    // Only a part with two or more occurrences gets this step. It optionally unblanks the work
    // occurrence and, when the parent's prototype carries ZB_PROD, that parent too. It then labels
    // the WCS origin with "Work" so the user can see which occurrence became the work part.
    if (QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &n, &occs) == 0 && n >= 2) {
        int blank = 0;
        ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "KQ_StandardAddInstanceBlank", 0,
                                       ORTZSHARE_CD_LOGICAL, &blank);
        tag_t work_occ = QX_ASSEM_ask_work_occurrence();
        if (blank == 1 && work_occ != NULL_TAG) {
            QX_OBJ_set_blank_status(work_occ, 0);
            tag_t parent = QX_ASSEM_ask_parent_component(work_occ);
            int found = 0;
            if (parent != NULL_TAG &&
                QX_ATTR_find_attribute(QX_ASSEM_ask_prototype_of_occ(parent), QX_ATTR_any, "ZB_PROD",
                                       &found) == 0 &&
                found)
                QX_OBJ_set_blank_status(parent, 0);
        }
        double origin[3] = {0, 0, 0}, matrix[9];
        QX_CSYS_ask_wcs_info(origin, matrix);
        QX_TEMP_display_label(origin, "Work", 12);
    }
    QX_free(occs);
    return 0;
}

// Appends, to *list, the name of every part in the session that has a string attribute of this
// title. *count is reset to 0 first, but the list is not cleared. It always returns 0.
extern "C" int zb_ask_attribute_part_name_list(const char* title, char*** list, int* count) {
    if (count) *count = 0;
    if (title == nullptr || list == nullptr) return 0;
    int n = QX_PART_ask_num_parts();
    for (int i = 0; i < n; ++i) {
        tag_t part = QX_PART_ask_nth_part(i);
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        if (QX_ATTR_ask_string(part, title, value, &found) != 0 || !found) continue;
        char name[QX_FSPEC_BUFSIZE] = "";
        if (QX_PART_ask_part_name(part, name) != 0) continue;
        zb_add_str_list(list, name);
        if (count) ++*count;
    }
    return 0;
}

extern "C" int zb_put_data(int dialog, kq_std_client_data* client) {
    if (client == nullptr) return -1;
    // The sheet the part choice has just read is the one this would read again.
    const bool fresh = ortz::take_fresh_data_sheet(client->data_sheet_path);
    if (!fresh) kq_free_std_sheet_data();
    if (!kq_ask_mod_std_name()) zb_set_std_name(dialog, client);

    // The cascade of a choice (catalog, class, part) fills the dialog at each step: a sheet refused
    // is told once, not again at each step that reads it with the same fault.
    const std::string told = ortz::unusable_data_sheet();
    ortz::set_unusable_data_sheet("");
    if (!fresh) {
        sheet_table read{nullptr, 0, 0, -1, ""};
        std::string why = ortz::read_part_data_sheet(client->data_sheet_path, &read);
        if (!why.empty()) {
            // A failed read also clears the typed-name flag.
            g_typed_name = 0;
            // No part chosen (an empty catalog) has no sheet to tell of.
            if (client->data_sheet_path[0] == '\0') return -1;
            // Nothing of the part chosen before stays on show as if it were this one's.
            ortz::set_item_int(dialog, "LIST_DIM", QX_STYLER_DELETE, 0);
            ortz::set_unusable_data_sheet(why);
            if (why != told) uc1601(why.c_str(), 1);
            return -1;
        }
        kq_set_sheet_data(&read);
    }
    sheet_table* sheet = ortz::current_data_sheet();

    std::string position = keyword_value(sheet, SHEET_KEY_POSITION);
    // The plane-associative option is shown only for PLANE; the concept-design option for PLANE or
    // POINT.
    KQ_UI_set_item_visible(dialog, "PLANE_POSITION_ASSOCIATIVE", position == "PLANE" ? 1 : 0);
    KQ_UI_set_item_visible(dialog, "CONCEPT_DESIGN", position == "PLANE" || position == "POINT" ? 1 : 0);
    // When an occurrence is being edited, the positions are refreshed here; otherwise
    // build_parent_menu refreshes them below unless the name was typed.
    if (kq_ask_std_occ_save() != NULL_TAG) fill_positions(dialog, position);

    if (!kq_ask_mod_std_name()) {
        build_parent_menu(dialog, sheet);
        if (die() && client->component_info != nullptr) {
            // The third int of the client's component info is taken as the parent's tag, and that
            // parent is selected over the menu's default.
            const int* info = static_cast<const int*>(client->component_info);
            tag_t parent = static_cast<tag_t>(info[2]);
            if (parent != NULL_TAG)
                ORTZSHARE_UI_select_item_text(
                    dialog, "PARENT", ortz::part_name_of_number(ortz::part_simple_name(parent)).c_str(), 0);
        }
    }
    g_typed_name = 0;

    int count = 0;
    sheet_search_record(sheet, kFillAllRecords, nullptr, &count);
    if (count <= 0) return -1;
    StringList fields;
    sheet_get_field_name_list(sheet, &fields.list);
    if (fields.list == nullptr) return -1;
    // The first cell of every record (what the all-records search lists), each text once.
    std::vector<std::string> choices;
    std::unordered_set<std::string> seen;
    // Rows are scanned from the field start row; the scan stops at the sheet's end row and skips
    // blank rows. Repeated first cells are offered only once.
    for (int r = sheet_ask_field_start_no(sheet); r >= 0 && r < sheet->row_count; ++r) {
        ortz::RecordRow kind = ortz::record_row_kind(sheet, r);
        if (kind == ortz::RecordRow::end) break;
        if (kind == ortz::RecordRow::blank) continue;
        ortz::add_choice(choices, seen, sheet->rows[r][0]);
    }
    StringList level0(choices);
    // The first field name heads option level 0 with these choices; zb_set_option then selects
    // within it from the sheet.
    zb_change_option(dialog, 0, fields.list[0], level0.list);
    zb_set_option(dialog, sheet, 0);

    char** names = nullptr;
    char** values = nullptr;
    // The names and values read here feed both the dimension list and zb_put_image, so they are
    // freed only after both uses.
    zb_read_value_list(dialog, sheet, &names, &values);
    zb_put_dim_list(dialog, names, values);
    put_sheet_bitmap(dialog, client, sheet);

    char** attr_names = nullptr;
    char** attr_values = nullptr;
    // Only the first attribute value is kept, in slot 0; every other catalog text slot is emptied.
    if (sheet_get_keyword_list(sheet, SHEET_KEY_ATTRIBUTE, &attr_names, &attr_values) > 0) {
        kq_put_CAT_val(0, attr_values && attr_values[0] ? attr_values[0] : "");
        for (int i = 1; i < ZB_CATALOG_TEXT_MAX; ++i)
            kq_put_CAT_val(i, "");
    }
    zb_free_str_list(&attr_names);
    zb_free_str_list(&attr_values);

    zb_std_extra_data_sheet(dialog, sheet, 0);
    zb_put_main_sub_bitmap(dialog, 0, client);
    zb_put_main_sub_bitmap(dialog, 1, client);
    zb_put_image(dialog, client, names, values);
    zb_free_str_list(&names);
    zb_free_str_list(&values);

    // The comment is shown only when the keyword exists and is non-empty. Otherwise the item's
    // visibility is left as it was.
    if (has_keyword_value(sheet, SHEET_KEY_COMMENT) && !keyword_value(sheet, SHEET_KEY_COMMENT).empty()) {
        KQ_UI_set_item_visible(dialog, "COMMENT", 1);
        ORTZSHARE_UI_set_item_label(dialog, "COMMENT", keyword_value(sheet, SHEET_KEY_COMMENT).c_str());
    }
    if (die()) put_die_defaults(dialog, client);
    return 0;
}

namespace {

// What keeps the register of the current catalog from being read when it is there (of an older
// binary form, damaged, too large or too slow to read, or holding a sheet name twice), naming the
// file and what to do; "" when it was read or is not there.
std::string register_refusal(int rc, const kq_std_client_data* client) {
    // Only these five read statuses produce a message. Any other failure, and a spec that cannot
    // be resolved, give "", which leaves the "None" lists as the only sign of the failure.
    if (rc != SHEET_ERR_OLDER_FORM && rc != SHEET_ERR_DAMAGED && rc != SHEET_ERR_TOO_SLOW &&
        rc != SHEET_ERR_MEMORY && rc != SHEET_ERR_REPEATED_SHEET)
        return "";
    std::string spec = client->catalog_specs[client->current_catalog];
    spec.erase(0, spec.find_first_not_of(" \t"));
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), spec.c_str(), path) != 0) return "";
    // The catalog's display name is used when the name list reaches this index, otherwise it is
    // left empty.
    const char* catalog =
        client->catalog_names != nullptr && client->current_catalog < zb_str_list_count(client->catalog_names)
            ? client->catalog_names[client->current_catalog]
            : "";
    return std::string("The register of the catalog ") + catalog +
           " cannot be read: " + ortz::sheet_read_refusal(rc, path) +
           ". No part of the catalog can be added.";
}

} // namespace

// Always returns 0. On a read register it fills the class and part lists, restores the last class
// and part unless an occurrence is being edited, and then fills the data.
extern "C" int zb_put_part_list(int dialog, int restore, kq_std_client_data* client) {
    if (client == nullptr) return 0;
    sheet_table reg{nullptr, 0, 0, -1, ""};
    bool found = false;
    const std::string told = ortz::unusable_data_sheet();
    const int read = zb_std_open_cat_data(client, &reg);
    if (read == 0) {
        zb_put_class_list(dialog, &reg);
        bool editing = kq_ask_std_occ_save() != NULL_TAG;
        if (!editing && client->last_class[0] != '\0')
            ORTZSHARE_UI_select_item_text(dialog, "CLASS", client->last_class, 0);
        zb_class_set_list(dialog, &reg, client->dump_part_mode);
        if (!editing && client->last_part[0] != '\0')
            ORTZSHARE_UI_select_item_text(dialog, "PARTLIST", client->last_part, 0);
        // found records whether a current part could be determined; the register is released
        // before zb_put_data, which reads only the data sheet.
        found = zb_ask_current_std_part(dialog, &reg, client) == 0;
        sheet_release_memo(&reg);
        if (restore == 1) zb_fill_all_cache();
        // The restore flag is raised only for the duration of zb_put_data's call.
        ortz::restoring_part_sizes() = restore == 1;
        zb_put_data(dialog, client);
        ortz::restoring_part_sizes() = false;
        zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
        // A part whose data sheet cannot be used stays chosen: the fill has said why.
        if (found || !ortz::unusable_data_sheet().empty()) return 0;
    }
    sheet_release_memo(&reg);
    // Reached when the register could not be read, or when no part was found and no sheet refusal
    // was recorded; both lists then show the single entry "None" before the data is filled.
    fill(dialog, "CLASS", {"None"}, 0);
    fill(dialog, "PARTLIST", {"None"}, 0);
    if (restore == 1) zb_fill_all_cache();
    zb_put_data(dialog, client);
    // A register that is there but cannot be read is told once for the choice, and again by OK,
    // which adds nothing.
    if (const std::string why = read != 0 ? register_refusal(read, client) : ""; !why.empty()) {
        if (why != told) uc1601(why.c_str(), 1);
        ortz::set_unusable_data_sheet(why);
    }
    return 0;
}

// The caches, parameter counts and catalog text slots are cleared before anything is filled,
// because zb_put_data reads them.
extern "C" int zb_standard_init(int dialog, int restore, kq_std_client_data* client) {
    zb_init_main_cache();
    zb_init_extra_cache();
    zb_init_main_para();
    kq_set_PAR_var_count(0);
    kq_set_Range_var_count(0);
    for (int i = 0; i < ZB_CATALOG_TEXT_MAX; ++i)
        kq_put_CAT_val(i, "");
    // A new dialog starts its cascade from the first level.
    ortz::reset_cascade_state();
    zb_put_catalog(dialog, client);
    if (client != nullptr && client->last_catalog[0] != '\0') {
        int in_concept = 0;
        TOOLING_CD_is_environment_active(&in_concept);
        const char* current =
            client->current_catalog >= 0 && client->current_catalog < zb_str_list_count(client->catalog_names)
                ? client->catalog_names[client->current_catalog]
                : "";
        // When restoring outside the concept environment, a current catalog that differs from the
        // last one is kept. In every other case the last catalog is selected again when it is
        // still in the list.
        bool keep = restore && std::strcmp(current, client->last_catalog) != 0 && !in_concept;
        if (!keep) {
            int at = zb_str_list_find(client->catalog_names, client->last_catalog);
            if (at >= 0) {
                client->current_catalog = at;
                ORTZSHARE_UI_select_item_index(dialog, "CAT", at);
            }
        }
    }
    zb_put_part_list(dialog, restore, client);
    // In dump-part mode the PAGE_BEG_64 item is hidden and REFSET is made insensitive.
    bool dump = client != nullptr && client->dump_part_mode == 1;
    KQ_UI_set_item_visible(dialog, "PAGE_BEG_64", dump ? 0 : 1);
    KQ_UI_set_item_sensitive(dialog, "REFSET", -1, dump ? 0 : 1);
    return 0;
}
