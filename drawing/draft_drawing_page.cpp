// Page 0 of the assembly drawing dialog: where the drawing lives (the project's top part or a
// master-model part of its own), the drawings of the displayed part, a new drawing from a
// template, opening, deleting and re-templating a drawing.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/part_lookup.h"
#include "core/text_edit.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_pages.h"
#include "ortzcomint/drafting.h"

#include "core/text_copy.h"
#include "ortzcomint/library_paths.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/project.h"
#include "qx/assemblies.h"
#include "qx/drafting.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first entry of "OPT_LIST", paired with NULL_TAG in the refreshed list. Every callback
// compares the chosen entry's text with it to decide between making a new drawing and working on
// an existing one.
constexpr const char* kCreateNew = "Create New";

using Session = ortz::HostSession;

using ortz::application_code;

using ortz::upper;

// The host's name for an object, read into a fixed buffer of the host's name size and returned as
// a string.
std::string object_name(tag_t object) {
    char name[QX_NAME_BUFSIZE] = "";
    QX_OBJ_ask_name(object, name);
    return name;
}

// The project's top part: the part of the assembly node carrying "ZB_TOP" (mold) or
// "SVX_PROJECT" (die); 0 when there is none.
tag_t project_top_part() {
    // The die application reads "SVX_PROJECT" and every other application reads "ZB_TOP". A failed
    // lookup and an empty file name both give NULL_TAG. So does a file that names no part loaded
    // in the session, because part stays NULL_TAG.
    char file[ORTZSHARE_PATH_SIZE] = "";
    if (zb_ask_attr_part(application_code() == ortz::kDieApp ? "SVX_PROJECT" : "ZB_TOP", file, nullptr) !=
            0 ||
        file[0] == '\0') {
        return NULL_TAG;
    }
    tag_t part = NULL_TAG;
    PART_ask_part_of_filename(file, &part);
    return part;
}

// "<project>-top_master_model" (mold) or "-control_master_model" in the project folder.
std::string default_master_file() {
    // This test is for the mold application, while project_top_part tests for the die one. Any
    // application that is not mold therefore gets "control_master_model". For project "P100" in
    // mold, the file part is "P100-top_master_model", joined to the project folder as a part spec.
    char folder[ORTZSHARE_PATH_SIZE] = "", name[ORTZSHARE_PATH_SIZE] = "";
    zb_ask_project_path(folder, name);
    char file[KQ_DR_FILE_BUFSIZE];
    std::snprintf(file, sizeof file, "%s-%s", name,
                  application_code() == ortz::kMoldApp ? "top_master_model" : "control_master_model");
    char spec[QX_FILE_SPEC_BUFSIZE] = "";
    QX_FILE_join_spec(folder, file, QX_FILE_TYPE_PART, spec);
    return spec;
}

// Whether parts are managed; when they are, the manager works in the project's work folder.
bool managed_in_work_folder() {
    // The work folder is handed to the manager only when it can be read. The managed flag is
    // returned either way.
    const bool managed = ortz::managed_mode();
    if (managed) {
        char folder[ORTZSHARE_PATH_SIZE] = "";
        if (zb_get_vork_folder(folder) == 0) QX_PDM_set_folder(folder);
    }
    return managed;
}

// The filter of a part file box: the part files in the proposed file's folder.
std::string part_filter_of(const std::string& proposed) {
    // Only the folder part of the split is kept, and "\\*.prt" is appended to it. A proposed spec
    // in folder F therefore filters as "F\\*.prt".
    char folder[QX_FILE_SPEC_BUFSIZE] = "", ignored[QX_FILE_SPEC_BUFSIZE] = "";
    QX_FILE_split_spec(proposed.c_str(), QX_FILE_TYPE_PART, folder, ignored);
    return std::string(folder) + "\\*.prt";
}

// The test is case-insensitive and looks anywhere in the name. "mm1" becomes "mm1.prt", while
// "MM1.PRT" and "mm1.prt.old" are left as they are.
std::string with_part_extension(std::string file) {
    if (upper(file).find(".PRT") == std::string::npos) file += ".prt";
    return file;
}

// True when the file system reports kind 1 for the file, or when the session already holds a part
// of that file name. The second test lets a part that is loaded but not on disk count as present.
bool part_file_exists_or_loaded(const std::string& file) {
    int kind = 0;
    if (QX_FILE_ask_exists(file.c_str(), &kind) == 0 && kind == 1) return true;
    tag_t part = NULL_TAG;
    PART_ask_part_of_filename(file.c_str(), &part);
    return part != NULL_TAG;
}

// The label uses the short name uc4574 gives for the part spec, inside the translated "File: %s"
// format. A longer name is cut at the label buffer.
int show_file_label(int dialog_id, const std::string& file) {
    char short_name[QX_FILE_SPEC_BUFSIZE] = "";
    uc4574(file.c_str(), QX_FILE_TYPE_PART, short_name);
    char label[QX_FILE_SPEC_BUFSIZE + 32];
    std::snprintf(label, sizeof label, QX_MSG_translate("File: %s"), short_name);
    return KQ_DR_UI_DLG_set_label(dialog_id, "LBL_FILE_NAME", label);
}

// Navigation entries 0 and 1 are set first, then the template list. The first non-zero status
// stops the sequence and is returned.
int set_navigation_and_templates(int dialog_id, bool sensitive) {
    if (int rc = KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, sensitive)) return rc;
    if (int rc = KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 1, sensitive)) return rc;
    return KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "TEMP_LIST", -1,
                                            sensitive); // the list with its entries
}

// "OPT_LIST" is an option menu and is read with get_optionstr. Every other item is read as a
// widget string. The text is stored even when the read fails, so it is empty or partial then.
int chosen_text(int dialog_id, const char* item, std::string* text) {
    char buffer[KQ_DR_NAME_BUFSIZE] = "";
    int rc = std::strcmp(item, "OPT_LIST") == 0
                 ? KQ_DR_UI_DLG_get_optionstr(dialog_id, item, buffer, sizeof buffer)
                 : KQ_DR_UI_DLG_get_widgetstr(dialog_id, item, buffer, sizeof buffer);
    *text = buffer;
    return rc;
}

// With an existing drawing chosen, delete and the title, view and balloon pages are enabled and
// "NAME" is disabled. With kCreateNew the reverse holds. The first failing status is returned.
int kq_dr_draw_set_page_sensitivity(int dialog_id, const std::string& entry) {
    const bool drawing = entry != kCreateNew;
    if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_DEL_DRAW", drawing)) return rc;
    if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "NAME", !drawing)) return rc;
    for (const char* page : {"PAGE_BEG_TITLE", "PAGE_BEG_VIEW", "PAGE_BEG_BALLOON"}) {
        if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, page, drawing)) return rc;
    }
    return 0;
}

// "NAME" proposes the name after the last drawing's.
int kq_dr_draw_suggest_name(int dialog_id, const std::string& last_name) {
    // The proposal is derived from last_name by the host helper and written straight into "NAME".
    char next[KQ_DR_NAME_BUFSIZE] = "";
    KQ_DR_increment_number_in_drawing_name(last_name.c_str(), next);
    return KQ_DR_UI_DLG_set_widgetstr(dialog_id, "NAME", next);
}

// Rebuilds "OPT_LIST" from the displayed part's drawings. entries and tags are kept parallel,
// index 0 being kCreateNew and NULL_TAG. An index in one is therefore the same drawing in the
// other, which the fallback below relies on.
int kq_dr_draw_refresh_list(int dialog_id, KQ_DR_draw_p_t draw) {
    int n = 0;
    tag_t* drawings = nullptr;
    if (int rc = QX_DRAW_ask_drawings(QX_PART_ask_display_part(), &n, &drawings)) return rc;
    std::vector<std::string> entries = {kCreateNew};
    std::vector<tag_t> tags = {NULL_TAG};
    for (int i = 0; i < n; ++i) {
        entries.push_back(object_name(drawings[i]));
        tags.push_back(drawings[i]);
    }
    QX_free(drawings);
    // The char pointers point into the strings of entries. entries must stay unchanged until the
    // option menu has been set.
    std::vector<char*> texts;
    for (std::string& e : entries)
        texts.push_back(e.data());
    if (int rc = KQ_DR_UI_DLG_set_items_for_opt_menu(dialog_id, "OPT_LIST", static_cast<int>(texts.size()),
                                                     texts.data())) {
        return rc;
    }
    // State 2 is the one kq_dr_draw_apply sets after opening a drawing. Only then is the shown
    // drawing's name read through uc6492 and looked up.
    int state = 0;
    QX_DRAW_ask_display_state(&state);
    std::string current;
    if (state == 2) {
        char name[31] = "";
        uc6492(name);
        current = name;
    }
    // The search starts after entry 0, so a drawing is never matched to kCreateNew.
    auto found = state == 2 ? std::find(entries.begin() + 1, entries.end(), current) : entries.end();
    // Not shown just now (the model displayed since the drawing was made or opened): the part's
    // current drawing is still the one the user works on, and the dialog offers it rather than a
    // new one.
    tag_t current_drawing = NULL_TAG;
    if (found == entries.end() && QX_DRAW_ask_current_drawing(&current_drawing) == 0 &&
        current_drawing != NULL_TAG) {
        const auto at = std::find(tags.begin() + 1, tags.end(), current_drawing);
        if (at != tags.end()) {
            // The tag's position is turned into the entry at the same position, as both vectors
            // are parallel.
            found = entries.begin() + (at - tags.begin());
            current = *found;
        }
    }
    // Status starts at 0 and is only set from the UI calls in the branches. Both branches set the
    // option and then the page sensitivity, the second step running only when the first succeeded.
    int status = 0;
    if (found != entries.end()) {
        status =
            KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_LIST", static_cast<int>(found - entries.begin()));
        draw->drawing_selected = true;
        // current_drawing is asked again of the host rather than taken from tags, so draw holds
        // the host's current drawing.
        QX_DRAW_ask_current_drawing(&draw->current_drawing);
        if (status == 0) status = kq_dr_draw_set_page_sensitivity(dialog_id, current);
    } else {
        status = KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_LIST", 0);
        if (status == 0) status = kq_dr_draw_set_page_sensitivity(dialog_id, kCreateNew);
    }
    // With at least one drawing, "NAME" is proposed from the last entry, which is the last drawing
    // in the host's order. With only kCreateNew, "NAME" keeps its text.
    if (status == 0 && entries.size() > 1) status = kq_dr_draw_suggest_name(dialog_id, entries.back());
    return status;
}

// The five items that choose and show the master-model file. They are shown or hidden across all
// navigation entries (-1), and the first failure stops the loop.
int kq_dr_draw_show_file_items(int dialog_id, bool shown) {
    for (const char* item : {"RAD_DRAW_TYPE", "ACT_NEW_FILE", "ACT_OPEN_FILE", "LBL_FILE_NAME", "SEP_7"}) {
        if (int rc = KQ_DR_UI_DLG_set_visibility_nav(dialog_id, item, -1, shown)) return rc;
    }
    return 0;
}

// The project's top part is passed along, and it may be NULL_TAG when the project has none.
int kq_dr_open_master_model(const std::string& file) {
    return KQ_DR_verify_and_open_mm_part(true, file.c_str(), project_top_part());
}

// The master-model drawing is made from draw->master_file first, then a sheet of the template's
// size, then the component list is rebuilt. Each step runs only when the one before succeeded.
int kq_dr_create_master_drawing_sheets(int dialog_id, char* name, KQ_DR_draw_p_t draw) {
    if (int rc = KQ_DR_create_master_model_drawing(draw->master_file)) return rc;
    if (int rc = KQ_DR_create_dwg_of_template_size(true, dialog_id, name, draw)) return rc;
    return KQ_DR_ATT_get_new_comp_list(draw);
}

// RAD_DRAW_TYPE 0 keeps the drawing in the displayed part and 1 uses the master-model file. An
// existing entry is opened. kCreateNew checks the name, resolves the template and makes the sheet,
// then refreshes the list.
int kq_dr_draw_apply(int dialog_id, KQ_DR_draw_p_t draw) {
    int type = 0;
    if (int rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_DRAW_TYPE", &type)) return rc;
    std::string entry;
    if (int rc = chosen_text(dialog_id, "OPT_LIST", &entry)) return rc;
    if (entry != kCreateNew) {
        // The displayed part's drawing of exactly that name (the last when several have it).
        int n = 0;
        tag_t* drawings = nullptr;
        if (int rc = QX_DRAW_ask_drawings(QX_PART_ask_display_part(), &n, &drawings)) return rc;
        tag_t found = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            // The loop does not stop at the first match, so among drawings of the same name the
            // last one found is kept.
            if (object_name(drawings[i]) == entry) found = drawings[i];
        }
        QX_free(drawings);
        // A name no longer among the displayed part's drawings returns 0 and changes nothing.
        if (found == NULL_TAG) return 0;
        if (int rc = QX_DRAW_open_drawing(found)) return rc;
        // Display state 2 is what kq_dr_draw_refresh_list reads to find the drawing shown.
        if (int rc = QX_DRAW_set_display_state(2)) return rc;
        QX_DRAW_ask_current_drawing(&draw->current_drawing);
        draw->drawing_selected = true;
        return 0;
    }
    char name[KQ_DR_NAME_BUFSIZE] = "";
    if (int rc = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "NAME", name, sizeof name)) return rc;
    // Spaces are trimmed first, so a name of only blanks is refused. KQ_DR_ALREADY_REPORTED is
    // returned after the message, so callers stop without treating it as success.
    zb_alltrim_space_string(name);
    if (name[0] == '\0') {
        ortz::show_message("Please input valid drawing name.");
        return KQ_DR_ALREADY_REPORTED;
    }
    // Names are compared upper-cased with entries from index 1, skipping kCreateNew. "Sh1" is
    // refused when "SH1" exists.
    int count = 0;
    char** entries = nullptr;
    if (int rc = KQ_DR_UI_DLG_get_list_values(dialog_id, "OPT_LIST", &count, &entries)) return rc;
    bool exists = false;
    for (int i = 1; i < count; ++i)
        exists = exists || (entries[i] != nullptr && upper(entries[i]) == upper(name));
    // The list is freed before the result is acted on, so both ways out leave nothing allocated.
    QX_free_string_array(count, entries);
    if (exists) {
        ortz::show_message("Drawing already exists with that name.");
        return KQ_DR_ALREADY_REPORTED;
    }
    std::string template_name;
    if (int rc = chosen_text(dialog_id, "TEMP_LIST", &template_name)) return rc;
    // A component drawing resolves under "component_drawing" even with no template chosen. An
    // assembly drawing resolves only when a template is chosen. Otherwise template_path keeps
    // whatever it held before.
    if (draw->dialog_type == KQ_DR_COMPONENT_DRAWING || !template_name.empty()) {
        const char* kind =
            draw->dialog_type == KQ_DR_COMPONENT_DRAWING ? "component_drawing" : "assembly_drawing";
        if (int rc = KQ_DR_get_full_path_name(template_name.c_str(), kind, draw->template_info.template_path))
            return rc;
    }
    // With no template path, no sheet is made and only the list is refreshed. Type 0, or a
    // displayed part that is already the master part, puts the sheet in the displayed part.
    // Otherwise the master-model drawing is created first.
    if (draw->template_info.template_path[0] != '\0') {
        tag_t master = NULL_TAG;
        if (draw->master_file[0] != '\0') PART_ask_part_of_filename(draw->master_file, &master);
        int rc = type == 0 || (master != NULL_TAG && master == QX_PART_ask_display_part())
                     ? KQ_DR_create_dwg_of_template_size(true, dialog_id, name, draw)
                     : kq_dr_create_master_drawing_sheets(dialog_id, name, draw);
        if (rc != 0) return rc;
    }
    // The refresh selects the new drawing when the host shows it, and proposes the next name.
    return kq_dr_draw_refresh_list(dialog_id, draw);
}

// The template group imported for a drawing: a group named with a size tag that holds a note
// lying on that drawing.
tag_t template_group_of(tag_t part, tag_t drawing) {
    // The group's name is lower-cased and searched for each tag as a substring. "Sheet_A3_Border"
    // becomes "sheet_a3_border", which holds "_a3_".
    static const char* const kTags[] = {"_a_", "_b_",  "_c_",  "_d_",  "_e_",  "_f_", "_h_",
                                        "_j_", "_a0_", "_a1_", "_a2_", "_a3_", "_a4_"};
    int n = 0;
    tag_t* groups = nullptr;
    if (QX_GROUP_ask_groups(part, &n, &groups) != 0) return NULL_TAG;
    tag_t found = NULL_TAG;
    // Groups are scanned in the host's order, and the scan ends at the first one that qualifies.
    for (int i = 0; i < n && found == NULL_TAG; ++i) {
        std::string name = object_name(groups[i]);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        bool tagged = false;
        for (const char* tag : kTags)
            tagged = tagged || name.find(tag) != std::string::npos;
        if (!tagged) continue;
        int m = 0;
        tag_t* members = nullptr;
        // A group whose members cannot be read is skipped. members is left unallocated then.
        if (QX_GROUP_ask_members(groups[i], &m, &members) != 0) continue;
        for (int k = 0; k < m; ++k) {
            int type = 0, subtype = 0;
            tag_t on = NULL_TAG;
            // A member counts only if it is a drafting note and the host places it on this very
            // drawing. This is why the drawing must still exist when this is called.
            if (QX_OBJ_ask_type_and_subtype(members[k], &type, &subtype) == 0 &&
                type == QX_DRAFT_ANNOTATION_TYPE && subtype == QX_DRAFT_NOTE_SUBTYPE &&
                QX_KQ_ask_drawing_of_object(members[k], &on) == 0 && on == drawing) {
                found = groups[i];
                break;
            }
        }
        QX_free(members);
    }
    QX_free(groups);
    return found;
}

// With a drawing chosen, "TEMP_LIST" shows the template imported for it rather than the proposal,
// so that OK or Apply on the page keeps the drawing's template unless the user picks another. A
// template of the other unit system than the part's is shown in its own list, the units switch
// set to it: the drawing keeps its sheet whatever units the part has.
int select_template_in_use(int dialog_id, KQ_DR_draw_p_t draw) {
    // Nothing is done without a chosen drawing. Errors while asking for the template name are not
    // reported either; the list simply stays as it was.
    if (!draw->drawing_selected || draw->current_drawing == NULL_TAG) return 0;
    bool found = false;
    tag_t group = NULL_TAG;
    char name[KQ_DR_NAME_BUFSIZE] = "";
    if (KQ_DR_UI_ask_template_name(CONTEXT_ask_work_part(), &found, &group, name) != 0 || !found) return 0;
    // For the name "A3_METRIC", wanted is "A3_METRIC.PRT". It matches an entry "a3_metric.prt",
    // since both sides are upper-cased.
    const std::string wanted = upper(std::string(name) + ".prt");
    auto index_in = [&](int count, char** entries) {
        for (int i = 0; i < count; ++i)
            if (entries != nullptr && entries[i] != nullptr && upper(entries[i]) == wanted) return i;
        return -1;
    };
    int count = 0;
    char** entries = nullptr;
    if (int rc = KQ_DR_UI_DLG_get_list_values(dialog_id, "TEMP_LIST", &count, &entries)) return rc;
    const int index = index_in(count, entries);
    QX_free_string_array(count, entries);
    // When the shown list holds the template, it is simply selected.
    if (index >= 0) return KQ_DR_UI_DLG_set_list_value(dialog_id, "TEMP_LIST", index);
    // Switch 0 lists the inch templates, 1 the metric ones.
    const KQ_DR_draw_template_t& t = draw->template_info;
    const struct {
        int option, count;
        char** names;
    } lists[] = {{0, t.english_count, t.english_names}, {1, t.metric_count, t.metric_names}};
    // Inch names are tried before metric ones. The matching unit's names replace the list's
    // contents first, then the switch is set, and only then is the entry selected by its index in
    // those names.
    for (const auto& list : lists) {
        const int at = index_in(list.count, list.names);
        if (at < 0) continue;
        if (int rc = KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "TEMP_LIST", list.count, list.names))
            return rc;
        if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "RAD_TEMP_UNITS", list.option)) return rc;
        return KQ_DR_UI_DLG_set_list_value(dialog_id, "TEMP_LIST", at);
    }
    // A template in neither unit list leaves the list and switch unchanged, and the page returns
    // 0.
    return 0;
}

} // namespace

extern "C" {

// The old arrays and filtered list are freed and cleared before asking again. A failed ask
// therefore leaves draw with no components rather than stale ones.
int KQ_DR_ATT_get_new_comp_list(KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return QX_ERR_bad_argument;
    QX_free(draw->component_tags);
    draw->component_tags = nullptr;
    if (draw->component_names != nullptr) QX_free_string_array(draw->component_count, draw->component_names);
    draw->component_names = nullptr;
    draw->component_count = 0;
    KQ_DR_delete_filtered_list(&draw->filtered_components);
    if (int rc = KQ_DR_ask_component_tags_and_names(CONTEXT_ask_work_part(), &draw->component_count,
                                                    &draw->component_tags, &draw->component_names)) {
        return rc;
    }
    // tail always points at the link the next node goes into, so the filtered list keeps the
    // host's order.
    KQ_DR_filt_comp_list_t** tail = &draw->filtered_components;
    for (int i = 0; i < draw->component_count; ++i) {
        int error = 0;
        auto* node =
            static_cast<KQ_DR_filt_comp_list_t*>(QX_allocate_memory(sizeof(KQ_DR_filt_comp_list_t), &error));
        // Nodes linked so far stay attached to draw when an allocation fails.
        if (node == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
        node->component = draw->component_tags[i];
        // Each node gets its own copy of the name, apart from component_names, which is freed
        // separately.
        node->name = qx::host_strdup(draw->component_names[i]);
        node->next = nullptr;
        *tail = node;
        tail = &node->next;
    }
    return 0;
}

// The order matters. The list comes first so the template in use can be selected for the chosen
// drawing, and templates are filled before that selection. A work part below the project's top
// part is taken as the master model, and its switch callback runs as if the user had picked entry
// 1.
int KQ_DR_DRAW_constructor_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    if (draw == nullptr) return QX_ERR_bad_argument;
    if (int rc = kq_dr_draw_refresh_list(dialog_id, draw)) return rc;
    if (int rc = kq_dr_draw_fill_templates(dialog_id, draw)) return rc;
    if (int rc = select_template_in_use(dialog_id, draw)) return rc;
    const tag_t work = CONTEXT_ask_work_part(), top = project_top_part();
    if (top != NULL_TAG && top != work && ortz::draft::part_lies_below(top, work)) {
        char file[QX_FSPEC_BUFSIZE] = "";
        if (int rc = QX_PART_ask_part_name(work, file)) return rc;
        ortz::copy_text(draw->master_file, file);
        if (int rc = show_file_label(dialog_id, file)) return rc;
        if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "RAD_DRAW_TYPE", 1)) return rc;
        if (int rc = KQ_DR_DRAW_rad_draw_type_cb(dialog_id, draw)) return rc;
    }
    return kq_dr_draw_show_file_items(dialog_id, draw->dialog_type == KQ_DR_ASSEMBLY_DRAWING);
}

// Entry 1 (master model) enables the file actions. Without a master file, navigation and templates
// stay disabled. A file that is neither on disk nor loaded, like one just named by the New button,
// only refreshes the list. Otherwise the part is opened and the components rebuilt. Entry 0
// returns to the project's top part.
int KQ_DR_DRAW_rad_draw_type_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    int index = 0;
    if (int rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_DRAW_TYPE", &index)) return rc;
    if (index == 1) {
        if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_NEW_FILE", true)) return rc;
        if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_OPEN_FILE", true)) return rc;
        if (draw->master_file[0] == '\0') {
            if (int rc = set_navigation_and_templates(dialog_id, false)) return rc;
            return kq_dr_draw_refresh_list(dialog_id, draw);
        }
        if (int rc = show_file_label(dialog_id, draw->master_file)) return rc;
        if (int rc = set_navigation_and_templates(dialog_id, true)) return rc;
        if (!part_file_exists_or_loaded(draw->master_file)) return kq_dr_draw_refresh_list(dialog_id, draw);
        if (int rc = kq_dr_open_master_model(draw->master_file)) return rc;
        if (int rc = kq_dr_draw_refresh_list(dialog_id, draw)) return rc;
        if (int rc = KQ_DR_ATT_get_new_comp_list(draw)) return rc;
        return kq_dr_draw_refresh_list(dialog_id, draw);
    }
    if (index == 0) {
        if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_NEW_FILE", false)) return rc;
        if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "ACT_OPEN_FILE", false)) return rc;
        if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "OPT_LIST", true)) return rc;
        if (int rc = KQ_DR_UI_DLG_set_label(dialog_id, "LBL_FILE_NAME", QX_MSG_translate("File:"))) return rc;
        if (int rc = set_navigation_and_templates(dialog_id, true)) return rc;
        const tag_t top = project_top_part();
        // The top part is displayed again only when another part is shown. The component list
        // follows the displayed part's change.
        if (top != NULL_TAG && QX_PART_ask_display_part() != top) {
            if (int rc = PART_set_displayed_part(top)) return rc;
            if (int rc = KQ_DR_ATT_get_new_comp_list(draw)) return rc;
        }
    }
    return kq_dr_draw_refresh_list(dialog_id, draw);
}

// The box is shown again after a missing file is noted. Cancel returns 0 with nothing changed.
// draw->master_file and the label change only after opening, refreshing and rebuilding the
// components all succeed.
int KQ_DR_DRAW_act_open_file_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    const std::string proposed = default_master_file();
    const bool managed = managed_in_work_folder();
    for (;;) {
        char chosen[QX_FILE_SPEC_BUFSIZE] = "";
        int response = 0;
        const std::string filter = part_filter_of(proposed);
        if (int rc = QX_UI_open_part_box(QX_MSG_translate("Open Master Model Part"), filter.c_str(),
                                         proposed.c_str(), chosen, &response)) {
            return rc;
        }
        if (response != QX_STYLER_RESPONSE_OK) return 0;
        // A managed name is used exactly as chosen, without the extension or the existence test
        // that plain files get.
        std::string file = managed ? std::string(chosen) : with_part_extension(chosen);
        int status = 0;
        if (!managed && !part_file_exists_or_loaded(file)) status = KQ_DR_ERR_PART_FILE_MISSING;
        if (status == 0) status = kq_dr_open_master_model(file);
        if (status == 0) status = kq_dr_draw_refresh_list(dialog_id, draw);
        if (status == 0) status = KQ_DR_ATT_get_new_comp_list(draw);
        // Only the missing-file code loops. Any other failure is returned without updating the
        // master file.
        if (status == KQ_DR_ERR_PART_FILE_MISSING) {
            KQ_DR_ERROR_note(status);
            continue;
        }
        if (status != 0) return status;
        ortz::copy_text(draw->master_file, file);
        if (int rc = show_file_label(dialog_id, file)) return rc;
        return set_navigation_and_templates(dialog_id, true);
    }
}

// Names a new master-model part without creating it. Unmanaged, an existing file is noted and the
// box is shown again. The part is made when the user later applies with a template.
int KQ_DR_DRAW_act_new_file_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    const std::string proposed = default_master_file();
    const bool managed = managed_in_work_folder();
    std::string file;
    for (;;) {
        char chosen[QX_FILE_SPEC_BUFSIZE] = "";
        int response = 0;
        int rc = 0;
        if (managed) {
            rc = QX_PDM_create_part_name_dialog(QX_MSG_translate("New Master Model Part"), "", chosen,
                                                &response);
        } else {
            const std::string filter = part_filter_of(proposed);
            rc = QX_UI_create_part_box(QX_MSG_translate("New Master Model Part"), filter.c_str(),
                                       proposed.c_str(), chosen, &response);
        }
        if (rc != 0) return rc;
        if (response != QX_STYLER_RESPONSE_OK) return 0;
        // The extension is added in managed mode as well, unlike in the open callback.
        file = with_part_extension(chosen);
        int kind = 0;
        if (!managed && QX_FILE_ask_exists(file.c_str(), &kind) == 0 && kind == 1) {
            KQ_DR_ERROR_note(KQ_DR_ERR_PART_FILE_EXISTS);
            continue;
        }
        break;
    }
    ortz::copy_text(draw->master_file, file);
    if (int rc = show_file_label(dialog_id, file)) return rc;
    // A new master part has no drawings yet, so kCreateNew is forced and the list disabled.
    // list_cb then sets the pages to match.
    if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_LIST", 0)) return rc;
    if (int rc = KQ_DR_UI_DLG_set_sensitivity(dialog_id, "OPT_LIST", false)) return rc;
    if (int rc = KQ_DR_DRAW_list_cb(dialog_id, draw)) return rc;
    if (int rc = set_navigation_and_templates(dialog_id, true)) return rc;
    const tag_t top = project_top_part();
    if (top != NULL_TAG && QX_PART_ask_display_part() != top) {
        if (int rc = PART_set_displayed_part(top)) return rc;
        return KQ_DR_ATT_get_new_comp_list(draw);
    }
    return 0;
}

// Runs the same steps whichever entry was chosen. Views picked for an earlier drawing are cleared
// on every way out, even after a failure.
int KQ_DR_DRAW_list_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    std::string entry;
    int status = chosen_text(dialog_id, "OPT_LIST", &entry);
    if (status == 0) status = kq_dr_draw_set_page_sensitivity(dialog_id, entry);
    if (status == 0 && entry != kCreateNew) status = kq_dr_draw_apply(dialog_id, draw);
    // The drawing opened shows its own template in the list: OK keeps it unless another is chosen.
    if (status == 0 && entry != kCreateNew) status = select_template_in_use(dialog_id, draw);
    draw->primary_view = NULL_TAG;
    draw->secondary_view = NULL_TAG;
    return status;
}

int KQ_DR_DRAW_name_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    // On Enter in "NAME" the whole apply runs. Any failure clears current_drawing so later pages
    // do not act on a drawing that was not made.
    int status = kq_dr_draw_apply(dialog_id, draw);
    if (status != 0) draw->current_drawing = NULL_TAG;
    return status;
}

// With kCreateNew, picking a template makes the new drawing at once. With an existing drawing, the
// chosen template replaces that drawing's template in the work part.
int KQ_DR_DRAW_temp_list_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    std::string entry;
    int status = chosen_text(dialog_id, "OPT_LIST", &entry);
    if (status == 0 && entry == kCreateNew) {
        status = kq_dr_draw_apply(dialog_id, draw);
    } else if (status == 0) {
        std::string template_name;
        status = chosen_text(dialog_id, "TEMP_LIST", &template_name);
        if (status == 0)
            status = KQ_DR_edit_template(dialog_id, CONTEXT_ask_work_part(), template_name.c_str(), draw);
    }
    draw->primary_view = NULL_TAG;
    draw->secondary_view = NULL_TAG;
    return status;
}

// Deletes the chosen drawing of the displayed part with its imported template group. The group is
// found before the drawing goes, since the lookup matches notes lying on that drawing.
int KQ_DR_DRAW_act_del_draw_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    std::string entry;
    if (int rc = chosen_text(dialog_id, "OPT_LIST", &entry)) return rc;
    if (entry.empty() || entry == kCreateNew) return 0;
    // That drawing of the displayed part, nothing else that bears its name.
    const tag_t display = QX_PART_ask_display_part();
    tag_t drawing = NULL_TAG;
    if (int rc = QX_OBJ_cycle_by_name_and_type(display, entry.c_str(), QX_DRAFT_DRAWING_TYPE, &drawing))
        return rc;
    if (drawing == NULL_TAG) return 0;
    tag_t current = NULL_TAG;
    QX_DRAW_ask_current_drawing(&current);
    // The drawing being shown is first taken off display through display state 1, before it is
    // deleted.
    if (drawing == current) {
        if (int rc = KQ_DR_set_display_state(1, nullptr, drawing)) return rc;
    }
    // The template imported for that drawing goes with it.
    if (tag_t group = template_group_of(CONTEXT_ask_work_part(), drawing); group != NULL_TAG) {
        if (int rc = QX_DRF_delete_object(group)) return rc;
    }
    if (int rc = QX_DRAW_delete_drawing(drawing)) return rc;
    // draw forgets the drawing so later pages do not use a deleted tag.
    if (draw->current_drawing == drawing) draw->current_drawing = NULL_TAG;
    return kq_dr_draw_refresh_list(dialog_id, draw);
}

} // extern "C"
