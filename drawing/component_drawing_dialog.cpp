// The classic component drawing dialog. Step 0 chooses components of the work part (from a list
// filtered by type, by an existing drawing or by colour, or in the graphics window); step 1 makes,
// re-templates or opens their drawings: inside the component's own part, in a drawing file per
// component, or in a file chosen by hand, from a component drawing template and its views.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/part_lookup.h"
#include "core/text_copy.h"
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "ortzcomint/drafting.h"

#include "ortzshare/datafile.h"
#include "ortzshare/project.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/taglist.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ortz::draft::comp_dialog {

using Session = ortz::HostSession;

// The bytes allocated for each shown name, and the bound given to copy_text when a name is stored.
constexpr int kShownNameSize = 257;
// The object type the selection mask enables and the selection filter accepts.
constexpr int kComponentType = 63;
// The object type cycled in a component's part when looking for its first solid body.
constexpr int kBodyType = 70;
// Drawing names longer than this are cut to 30 characters in the OPT_DNAME list.
constexpr size_t kDrawingNameMax = 30;
// These option texts are compared exactly with what a menu shows to choose the case, so a menu
// entry must spell them the same.
constexpr const char* kSelfContained = "Self Contained";
constexpr const char* kSpecifyFile = "Specify File..";
constexpr const char* kCompCreateNew = "Create New";
// The template kind used both to list component drawing templates and to find a template's full
// path.
constexpr const char* kTemplateKind = "component_drawing";
// The part attribute that keeps a component's drawing file name: kq_dr_comp_ask_drawing_file_name
// reads it and kq_dr_comp_file_changed writes it.
constexpr const char* kFileTitle = "MASTER MODEL FILE NAME";

// Items visible only at step 0; show_step hides them at step 1.
const char* const kStep0Items[] = {"LBL_FILT_METH", "ACT_TYPE",       "ACT_DRAW",      "CTOL_COLOR",
                                   "ACT_RESET",     "SEP_4",          "MLT_COMP_LIST", "SEP_6",
                                   "ACT_SEL_ALL",   "ACT_ALL_BUT_SEL"};
// Items visible only at step 1; the constructor hides them when the dialog opens.
const char* const kStep1Items[] = {"RC_BEG_15", "SEP_29", "BLO_ACTIONS", "TGL_KPOPEN"};

using ortz::application_code;

std::string name_of_component(tag_t component) {
    // The buffer starts empty, so the result is empty when the call writes no name.
    char name[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
    KQ_DR_ask_component_name(component, name);
    return name;
}

std::string shown_text(int dialog_id, const char* item) {
    char text[KQ_DR_FILE_BUFSIZE] = "";
    KQ_DR_UI_DLG_get_optionstr(dialog_id, item, text, sizeof text);
    return text;
}

// Shows or hides an item as a whole, a list or button row with all its entries.
void show_item(int dialog_id, const char* item, bool visible) {
    KQ_DR_UI_DLG_set_visibility_nav(dialog_id, item, -1, visible);
}

// Selects every entry of a multi list, one after the other (a multi list keeps the entries
// selected before).
int select_every_entry(int dialog_id, const char* item, int count) {
    // Stops at the first entry that fails and returns its code.
    for (int i = 0; i < count; ++i) {
        if (int rc = KQ_DR_UI_DLG_set_list_value(dialog_id, item, i)) return rc;
    }
    return 0;
}

int chosen_count(const KQ_DR_comp_draw_t* comp) {
    int count = 0;
    // 0 while no chosen list exists.
    if (comp->chosen != nullptr) QX_LIST_ask_count(comp->chosen, &count);
    return count;
}

std::vector<tag_t> chosen_tags(const KQ_DR_comp_draw_t* comp) {
    return ortz::list_tags(comp->chosen);
}

// An index outside the chosen list, negative or past its end, gives NULL_TAG, which callers turn
// into KQ_DR_ERR_NO_ACTIVE_PART. The index is OPT_CNAMES's, and that menu is filled from the
// chosen list in the same order.
tag_t chosen_at(const KQ_DR_comp_draw_t* comp, int index) {
    const std::vector<tag_t> tags = chosen_tags(comp);
    return index >= 0 && index < static_cast<int>(tags.size()) ? tags[static_cast<size_t>(index)] : NULL_TAG;
}

// ---- shown arrays ------------------------------------------------------------------------------

void free_shown(KQ_DR_comp_draw_t* comp) {
    QX_free(comp->shown_tags);
    comp->shown_tags = nullptr;
    // Freed with component_count entries because reset_shown allocates one name buffer per
    // component, not per shown entry. The pointers are nulled so a later free finds nothing.
    if (comp->shown_names != nullptr) QX_free_string_array(comp->component_count, comp->shown_names);
    comp->shown_names = nullptr;
    comp->shown_count = 0;
}

// Freed, then room for every component: its tag and a 257-byte name.
int reset_shown(KQ_DR_comp_draw_t* comp) {
    free_shown(comp);
    // With no components the arrays stay null and shown_count stays 0.
    if (comp->component_count <= 0) return 0;
    const auto n = static_cast<unsigned>(comp->component_count);
    int error = 0;
    comp->shown_tags =
        static_cast<tag_t*>(QX_allocate_memory(static_cast<unsigned>(sizeof(tag_t)) * n, &error));
    // A failure returns the host's error, or QX_ERR_NO_MEMORY when the host gave none.
    if (comp->shown_tags == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    comp->shown_names =
        static_cast<char**>(QX_allocate_memory(static_cast<unsigned>(sizeof(char*)) * n, &error));
    if (comp->shown_names == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    // One buffer per component, so shown_count cannot pass capacity as long as each rebuild adds a
    // component at most once.
    for (int i = 0; i < comp->component_count; ++i) {
        comp->shown_names[i] = static_cast<char*>(QX_allocate_memory(kShownNameSize, &error));
        if (comp->shown_names[i] == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    }
    return 0;
}

// Appends component index to the shown arrays; a null name is shown as empty text. It needs a
// successful reset_shown since the components were read.
void add_shown(KQ_DR_comp_draw_t* comp, int index) {
    comp->shown_tags[comp->shown_count] = comp->component_tags[index];
    const char* name = comp->component_names[index] != nullptr ? comp->component_names[index] : "";
    ortz::copy_text(comp->shown_names[comp->shown_count], kShownNameSize, name);
    ++comp->shown_count;
}

int read_components(KQ_DR_comp_draw_t* comp) {
    // Components are read once: a nonzero count keeps the first list for the dialog's life. A work
    // part with no components is asked again on each call.
    if (comp->component_count != 0) return 0;
    return KQ_DR_ask_component_tags_and_names(CONTEXT_ask_work_part(), &comp->component_count,
                                              &comp->component_tags, &comp->component_names);
}

// MLT_COMP_LIST shows the shown arrays, or nothing when no component passed.
int show_list(int dialog_id, const KQ_DR_comp_draw_t* comp) {
    // A filter that passed nothing empties the list.
    if (comp->shown_count > 0)
        return KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "MLT_COMP_LIST", comp->shown_count,
                                                comp->shown_names);
    return KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "MLT_COMP_LIST", 0, nullptr);
}

int kq_dr_comp_show_all(int dialog_id, KQ_DR_comp_draw_t* comp) {
    if (int rc = read_components(comp)) return rc;
    if (int rc = reset_shown(comp)) return rc;
    for (int i = 0; i < comp->component_count; ++i)
        add_shown(comp, i);
    return show_list(dialog_id, comp);
}

// Rebuilds the shown arrays from the components that pass; the first failure ends the filter.
template <typename Pass> int filter_components(int dialog_id, KQ_DR_comp_draw_t* comp, Pass pass) {
    // The shown arrays are rebuilt from scratch, then pass decides each component in component
    // order. An error from pass ends the filter with that code before the list is updated.
    if (int rc = read_components(comp)) return rc;
    if (int rc = reset_shown(comp)) return rc;
    for (int i = 0; i < comp->component_count; ++i) {
        bool passes = false;
        if (int rc = pass(comp->component_tags[i], comp->component_names[i], &passes)) return rc;
        if (passes) add_shown(comp, i);
    }
    return show_list(dialog_id, comp);
}

// ---- drawing files ------------------------------------------------------------------------------

// A stored drawing file name is used as a plain file name of the project folder: any folder part
// is dropped, and a name that is only dots is no name.
std::string plain_file_name(const std::string& text) {
    // Keeps the text after the last slash or backslash: "C:\dir\plate_dwg" gives "plate_dwg". An
    // empty text, or one of dots only like "..", gives empty.
    const size_t slash = text.find_last_of("/\\");
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.find_first_not_of('.') == std::string::npos) return {};
    return name;
}

std::string project_folder_path() {
    char folder[ORTZSHARE_PATH_SIZE] = "", name[ORTZSHARE_PATH_SIZE] = "";
    // The host fills a folder and a name; only the folder is used.
    zb_ask_project_path(folder, name);
    return folder;
}

// The file a component's drawing goes into when it has a file of its own: its part's
// "MASTER MODEL FILE NAME", else its (or the given) name followed by "_dwg"; under the product
// data manager that name seeds a new managed part of its own.
int kq_dr_comp_ask_drawing_file_name(tag_t component, const char* name, std::string* file) {
    file->clear();
    const tag_t part = ortz::prototype_of(component);
    char stored[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // An error reading the attribute ends the lookup with that code.
    if (int rc = QX_ATTR_ask_string(part, kFileTitle, stored, &found)) return rc;
    // A stored name that stays non-empty after plain_file_name is used. A stored empty text is
    // also returned, as an empty file, which the open path takes as the component's own part. Only
    // a stored text that shrinks to nothing, such as "..", falls through to the default name.
    if (found != 0) {
        const std::string plain = plain_file_name(stored);
        if (!plain.empty() || stored[0] == '\0') {
            *file = plain;
            return 0;
        }
    }
    *file = (name != nullptr && name[0] != '\0' ? std::string(name) : name_of_component(component)) + "_dwg";
    // Managed mode replaces that name with the encoded file name of a new part number and
    // revision, and either host error ends the lookup.
    if (ortz::managed_mode()) {
        char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "", encoded[QX_FSPEC_BUFSIZE] = "";
        if (int rc = QX_PDM_ask_new_part_number(number, revision)) return rc;
        if (int rc = QX_PDM_encode_part_filename(number, revision, encoded)) return rc;
        *file = encoded;
    }
    return 0;
}

// The project folder's part file of a plain name (".prt" added when missing).
std::string project_spec(const std::string& name) {
    char spec[QX_FILE_SPEC_BUFSIZE] = "";
    // Joins the project folder and the name as a part file spec.
    QX_FILE_join_spec(project_folder_path().c_str(), name.c_str(), QX_FILE_TYPE_PART, spec);
    return spec;
}

// Compares the last four characters without regard to case, so "A.PRT" ends in .prt; texts shorter
// than four do not.
bool ends_with_prt(const std::string& text) {
    if (text.size() < 4) return false;
    std::string tail = text.substr(text.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".prt";
}

// The drawing part a file text of OPT_DFILE stands for: the component's own part for "Self
// Contained" (and for an empty file), none for "Specify File..", else that part of the project.
int drawing_part_of(const std::string& text, tag_t component, tag_t* part) {
    *part = NULL_TAG;
    // The component's own part stands for the drawing part.
    if (text == kSelfContained || text.empty()) {
        *part = component;
        return 0;
    }
    // "Specify File.." gives no part and no error.
    if (text == kSpecifyFile) return 0;
    // Any other text is opened as a part of the project, and a failure to open is returned.
    return KQ_DR_open_part_in_project(text.c_str(), part);
}

std::vector<std::string> drawing_names(tag_t part, int* status) {
    std::vector<std::string> names;
    int count = 0;
    tag_t* drawings = nullptr;
    *status = KQ_DR_ask_drawings_in_part(part, &count, &drawings);
    for (int i = 0; *status == 0 && i < count; ++i) {
        char name[QX_NAME_BUFSIZE] = "";
        if ((*status = QX_OBJ_ask_name(drawings[i], name)) != 0) break;
        std::string text = name;
        if (text.size() > kDrawingNameMax) text.resize(kDrawingNameMax);
        names.push_back(text);
    }
    QX_free(drawings);
    return names;
}

// ---- step 1 ---------------------------------------------------------------------------------------

int kq_dr_comp_update_actions(int dialog_id) {
    // Checks the file shown in OPT_DFILE. Unmanaged, its project spec gets ".prt" when missing and
    // is asked for; managed, the text is decoded to a part number when it can be and that part is
    // asked for. An empty text skips the check. status is only the return code of the check call.
    const std::string text = shown_text(dialog_id, "OPT_DFILE");
    int status = 0;
    if (!text.empty()) {
        if (!ortz::managed_mode()) {
            std::string spec = project_spec(text);
            if (!ends_with_prt(spec)) spec += ".prt";
            int kind = 0;
            status = QX_FILE_ask_exists(spec.c_str(), &kind);
        } else {
            char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
            int decoded = 0, exists = 0;
            status = QX_PDM_decode_part_filename(text.c_str(), number, revision, &decoded);
            if (status == 0)
                status = QX_PDM_ask_part_exists(decoded != 0 ? number : text.c_str(), "", &exists);
        }
    }
    // Only a successful check with "Create New" shown enables the new-name field and the view
    // list.
    const bool create = status == 0 && shown_text(dialog_id, "OPT_DNAME") == kCompCreateNew;
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "STR_NDNAME", -1, create);
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "MLST_VIEWS", -1, create);
    // Buttons 0 and 1, the two create buttons, are enabled exactly when creating; buttons 2 and 3,
    // re-template and open, when not. After a failed check with no creation the buttons keep their
    // earlier state.
    if (create || status == 0) {
        for (int button = 0; button < 4; ++button)
            KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "BLO_ACTIONS", button, (button < 2) == create);
    }
    return status;
}

int fill_templates(int dialog_id) {
    int units = 0;
    // A units code of 1 lists the metric templates; any other code lists the english ones.
    if (int rc = QX_PART_ask_units(CONTEXT_ask_work_part(), &units)) return rc;
    int count = 0;
    char** names = nullptr;
    int status =
        KQ_DR_get_template_part_names(units == 1 ? "metric" : "english", kTemplateKind, &count, &names);
    if (status == 0) status = KQ_DR_UI_DLG_set_items_for_opt_menu(dialog_id, "OPT_TNAMES", count, names);
    // The view list is emptied first, so it stays empty when there is no template.
    if (status == 0) status = KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "MLST_VIEWS", 0, nullptr);
    // The first template's views are loaded and all selected.
    if (status == 0 && count > 0 && names[0] != nullptr) {
        char path[KQ_DR_FILE_BUFSIZE] = "";
        status = KQ_DR_get_full_path_name(names[0], kTemplateKind, path);
        int n_views = 0;
        char** views = nullptr;
        if (status == 0) status = KQ_DR_ask_view_names_in_template(path, &n_views, &views);
        if (status == 0) status = KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "MLST_VIEWS", n_views, views);
        if (status == 0) status = select_every_entry(dialog_id, "MLST_VIEWS", n_views);
        // Both string arrays are freed on every path.
        if (views != nullptr) QX_free_string_array(n_views, views);
    }
    if (names != nullptr) QX_free_string_array(count, names);
    return status;
}

// Rebuilds step 1 for the current component. templates refills the template menu and its views.
// keep_component keeps the component shown in OPT_CNAMES, found by name; otherwise the menu is
// refilled and the first chosen component becomes current. file_menu refills OPT_DFILE. It always
// rebuilds the drawing list and proposed name, and ends by updating the actions.
int kq_dr_comp_refresh_create_step(int dialog_id, KQ_DR_comp_draw_t* comp, bool templates,
                                   bool keep_component, bool file_menu) {
    const std::vector<tag_t> chosen = chosen_tags(comp);
    std::vector<std::string> names;
    for (tag_t tag : chosen)
        names.push_back(name_of_component(tag));
    tag_t current = NULL_TAG;
    if (keep_component) {
        // With duplicate names the first match is taken. No match leaves no current component, so
        // the drawing list holds only "Create New".
        const std::string shown = shown_text(dialog_id, "OPT_CNAMES");
        for (size_t i = 0; i < chosen.size(); ++i) {
            if (names[i] == shown) {
                current = chosen[i];
                break;
            }
        }
    } else {
        if (int rc = ortz::draft::set_list_texts(dialog_id, "OPT_CNAMES", names)) return rc;
        if (!chosen.empty()) current = chosen.front();
    }
    if (file_menu) {
        std::string file;
        if (current != NULL_TAG) {
            if (int rc = kq_dr_comp_ask_drawing_file_name(current, nullptr, &file)) return rc;
        }
        // The proposed file is entry 0: it is empty when there is no current component. Callers
        // compare the file index with 0 to tell it from the other choices.
        if (int rc =
                ortz::draft::set_list_texts(dialog_id, "OPT_DFILE", {file, kSelfContained, kSpecifyFile}))
            return rc;
    }
    tag_t part = NULL_TAG;
    if (current != NULL_TAG) {
        // The part whose drawings are listed follows the file now shown.
        if (int rc = drawing_part_of(shown_text(dialog_id, "OPT_DFILE"), current, &part)) return rc;
    }
    int status = 0;
    std::vector<std::string> drawings =
        part != NULL_TAG ? drawing_names(part, &status) : std::vector<std::string>{};
    if (status != 0) return status;
    std::vector<std::string> entries{kCompCreateNew};
    entries.insert(entries.end(), drawings.begin(), drawings.end());
    if (int rc = ortz::draft::set_list_texts(dialog_id, "OPT_DNAME", entries)) return rc;
    char next[KQ_DR_NAME_BUFSIZE] = "";
    // The proposal is the last drawing's name with its number raised. With no drawings, or no
    // number to raise, it is "mold_draw1" or "die_draw1" by application.
    if (!drawings.empty()) KQ_DR_increment_number_in_drawing_name(drawings.back().c_str(), next);
    if (next[0] == '\0')
        ortz::copy_text(next, application_code() == ortz::kMoldApp ? "mold_draw1" : "die_draw1");
    if (int rc = KQ_DR_UI_DLG_set_widgetstr(dialog_id, "STR_NDNAME", next)) return rc;
    if (templates) {
        if (int rc = fill_templates(dialog_id)) return rc;
    }
    return kq_dr_comp_update_actions(dialog_id);
}

// 0 when the index cannot be read, since step starts at 0.
int current_step(int dialog_id) {
    int step = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_SEL_STEPS", &step);
    return step;
}

// Step 0 resets both step counters. Step 1 refreshes everything: templates, component menu and
// file menu.
int show_step(int dialog_id, KQ_DR_comp_draw_t* comp, int step) {
    for (const char* item : kStep0Items)
        show_item(dialog_id, item, step == 0);
    for (const char* item : kStep1Items)
        show_item(dialog_id, item, step != 0);
    if (step == 0) {
        comp->step_counters[0] = comp->step_counters[1] = 0;
        return QX_UI_set_prompt("Select Components to create the drawing");
    }
    if (int rc = kq_dr_comp_refresh_create_step(dialog_id, comp, true, false, true)) return rc;
    return QX_UI_set_prompt("Specify parameters and pick Create Drawing button to create the drawing");
}

int switch_step(int dialog_id, KQ_DR_comp_draw_t* comp, int step) {
    // The radio button is set first, then the items follow it.
    if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "RAD_SEL_STEPS", step)) return rc;
    return show_step(dialog_id, comp, step);
}

int kq_dr_comp_update_steps(int dialog_id, KQ_DR_comp_draw_t* comp) {
    // any means at least one entry of MLT_COMP_LIST is selected. Without one, step 1 falls back to
    // step 0 and the step 1 radio button and navigation button 0 are disabled.
    const bool any = !ortz::draft::list_texts(dialog_id, "MLT_COMP_LIST", true).empty();
    if (!any && current_step(dialog_id) == 1) {
        if (int rc = switch_step(dialog_id, comp, 0)) return rc;
    }
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "RAD_SEL_STEPS", 1, any);
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, any);
    // At step 1 the menus are refreshed without reloading the templates.
    if (current_step(dialog_id) == 1)
        return kq_dr_comp_refresh_create_step(dialog_id, comp, false, false, true);
    return 0;
}

// ---- choosing ---------------------------------------------------------------------------------------

int kq_dr_comp_choose_objects(int dialog_id, KQ_DR_comp_draw_t* comp, const std::vector<tag_t>& objects,
                              int selection) {
    // Each object's list entry is found by name, deselected and selected again, and the object is
    // added to the chosen list. After that, all instances of all the objects are added to the
    // graphics selection.
    for (tag_t object : objects) {
        const std::string name = name_of_component(object);
        for (int i = 0; i < comp->shown_count; ++i) {
            // A component with an empty name is never matched to a list entry.
            if (name.empty() || name != comp->shown_names[i]) continue;
            KQ_DR_UI_DLG_deselect_list_entry(dialog_id, "MLT_COMP_LIST", name.c_str());
            KQ_DR_UI_DLG_select_list_entry(dialog_id, "MLT_COMP_LIST", name.c_str());
            break;
        }
        // The chosen list is created on first use.
        if (comp->chosen == nullptr) {
            if (int rc = QX_LIST_create(&comp->chosen)) return rc;
        }
        if (int rc = QX_LIST_put_item(comp->chosen, object)) return rc;
    }
    int n = 0;
    tag_t* instances = nullptr;
    int status =
        KQ_DR_get_all_component_instances(static_cast<int>(objects.size()), objects.data(), &n, &instances);
    if (status == 0 && n > 0) {
        // The instance tags are copied into an unsigned int array for the selection call.
        std::vector<unsigned int> tags(instances, instances + n);
        status = QX_UI_add_to_sel_list(selection, n, tags.data(), 1);
    }
    QX_free(instances);
    return status;
}

// The dialog's selection and the chosen list become the given components.
int choose_tags(int dialog_id, KQ_DR_comp_draw_t* comp, const std::vector<tag_t>& tags) {
    // The graphics selection is cleared and the chosen list recreated, so afterwards both hold
    // only the given components, in the given order.
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    if (int rc = QX_UI_clear_sel_list(selection, 1)) return rc;
    if (comp->chosen != nullptr) QX_LIST_delete(&comp->chosen);
    if (int rc = QX_LIST_create(&comp->chosen)) return rc;
    if (!tags.empty()) {
        if (int rc = kq_dr_comp_choose_objects(dialog_id, comp, tags, selection)) return rc;
    }
    return kq_dr_comp_update_steps(dialog_id, comp);
}

tag_t shown_tag_of_text(const KQ_DR_comp_draw_t* comp, const std::string& text) {
    for (int i = 0; i < comp->shown_count; ++i)
        if (text == comp->shown_names[i]) return comp->shown_tags[i];
    return NULL_TAG;
}

int list_changed(int dialog_id, KQ_DR_comp_draw_t* comp) {
    std::vector<tag_t> tags;
    // Selected texts that match no shown name are skipped.
    for (const std::string& text : ortz::draft::list_texts(dialog_id, "MLT_COMP_LIST", true)) {
        const tag_t tag = shown_tag_of_text(comp, text);
        if (tag != NULL_TAG) tags.push_back(tag);
    }
    return choose_tags(dialog_id, comp, tags);
}

// ---- graphics selection --------------------------------------------------------------------------------

int kq_dr_comp_sel_filter(unsigned int object, int type[3], void* user_data, int) {
    // The type comes from type[0], or from the object itself when no type array is given. Only
    // component objects among the shown components are accepted (1); anything else, or a null
    // record, is refused (0).
    auto* comp = static_cast<KQ_DR_comp_draw_t*>(user_data);
    int t = type != nullptr ? type[0] : 0;
    if (type == nullptr) {
        int subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &t, &subtype);
    }
    if (t != kComponentType || comp == nullptr) return 0;
    for (int i = 0; i < comp->shown_count; ++i)
        if (comp->shown_tags[i] == object) return 1;
    return 0;
}

int deselect_object(int dialog_id, KQ_DR_comp_draw_t* comp, tag_t object, int selection) {
    int n = 0;
    tag_t* instances = nullptr;
    // Of the object's instances, the first that is shown has its list entry deselected. Every
    // instance now in the graphics selection is then removed from it, and the object leaves the
    // chosen list.
    int status = KQ_DR_get_all_component_instances(1, &object, &n, &instances);
    if (status == 0) {
        for (int i = 0; i < n; ++i) {
            bool shown = false;
            for (int k = 0; k < comp->shown_count && !shown; ++k) {
                if (comp->shown_tags[k] != instances[i]) continue;
                shown = true;
                KQ_DR_UI_DLG_deselect_list_entry(dialog_id, "MLT_COMP_LIST", comp->shown_names[k]);
            }
            if (shown) break;
        }
        const std::vector<tag_t> in_selection = ortz::draft::selected_objects(selection);
        for (int i = 0; i < n && status == 0; ++i) {
            if (std::find(in_selection.begin(), in_selection.end(), instances[i]) == in_selection.end())
                continue;
            unsigned int one = instances[i];
            status = QX_UI_remove_from_sel_list(selection, 1, &one, 1);
        }
    }
    QX_free(instances);
    // A failure, or a missing chosen list, ends here.
    if (status != 0 || comp->chosen == nullptr) return status;
    const int before = chosen_count(comp);
    QX_LIST_delete_item(comp->chosen, object);
    // A list that held at most one item before is deleted, so an emptied chosen list is null and
    // chosen_count gives 0.
    if (before <= 1) QX_LIST_delete(&comp->chosen);
    return 0;
}

// Selections are applied before deselections, then the steps are updated. Errors are shown here
// and the callback always returns 0.
int kq_dr_comp_sel_cb(int n_selected, unsigned int* selected, int n_deselected, unsigned int* deselected,
                      void* user_data, int selection) {
    Session session;
    if (!session.ok()) return 0;
    auto* comp = static_cast<KQ_DR_comp_draw_t*>(user_data);
    int dialog_id = 0;
    int status = QX_UI_ask_sel_dialog(selection, &dialog_id);
    if (status == 0 && comp->chosen == nullptr) status = QX_LIST_create(&comp->chosen);
    if (status == 0 && n_selected > 0) {
        status = kq_dr_comp_choose_objects(dialog_id, comp,
                                           std::vector<tag_t>(selected, selected + n_selected), selection);
    }
    for (int i = 0; status == 0 && i < n_deselected; ++i)
        status = deselect_object(dialog_id, comp, deselected[i], selection);
    if (status == 0) status = kq_dr_comp_update_steps(dialog_id, comp);
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}

// ---- creating and opening ------------------------------------------------------------------------------

int open_drawing_part(const std::string& file, tag_t component) {
    // An empty file displays the component's own part. Any other file becomes a master model
    // drawing, named as given in managed mode and as the project's part file otherwise.
    if (file.empty()) return PART_set_displayed_part(ortz::prototype_of(component));
    return KQ_DR_create_master_model_drawing(ortz::managed_mode() ? file.c_str()
                                                                  : project_spec(file).c_str());
}

std::string file_of_text(const std::string& text) {
    // "Self Contained" means no file of its own.
    return text == kSelfContained ? std::string() : text;
}

// "Specify File.." still shown means no file was given, which is an error. Otherwise the drawing
// part is opened and the drawing named in OPT_DNAME goes to uc6494.
int kq_dr_comp_open_drawing(int dialog_id, KQ_DR_comp_draw_t* comp, int index) {
    const tag_t component = chosen_at(comp, index);
    if (component == NULL_TAG) return KQ_DR_ERR_NO_ACTIVE_PART;
    const std::string text = shown_text(dialog_id, "OPT_DFILE");
    if (text == kSpecifyFile) return KQ_DR_ERR_PART_FILE_MISSING;
    if (int rc = open_drawing_part(file_of_text(text), component)) return rc;
    return uc6494(shown_text(dialog_id, "OPT_DNAME").c_str());
}

int reapply_template(int dialog_id, KQ_DR_comp_draw_t* comp, int index) {
    // The drawing is opened first, so the current drawing asked for next is the one chosen.
    if (int rc = kq_dr_comp_open_drawing(dialog_id, comp, index)) return rc;
    KQ_DR_draw_t draw;
    kq_dr_draw_init(&draw);
    draw.dialog_type = KQ_DR_COMPONENT_DRAWING;
    // The draw record is freed whether or not the template edit ran.
    int status = QX_DRAW_ask_current_drawing(&draw.current_drawing);
    const std::string tmpl = shown_text(dialog_id, "OPT_TNAMES");
    // No dialog of the assembly drawing command is open: the template's title list goes nowhere.
    if (status == 0) status = KQ_DR_edit_template(0, QX_PART_ask_display_part(), tmpl.c_str(), &draw);
    kq_dr_draw_free(&draw);
    return status;
}

// own_file asks for the component's own drawing file, unless "Self Contained" is shown. The views
// selected now replace the record's earlier view selection. After creation the component menu
// returns to index and the step is rebuilt, keeping the file choice.
int kq_dr_comp_create_drawing(bool own_file, int dialog_id, int index, KQ_DR_comp_draw_t* comp) {
    const tag_t component = chosen_at(comp, index);
    if (component == NULL_TAG) return KQ_DR_ERR_NO_ACTIVE_PART;
    const tag_t part = ortz::prototype_of(component);
    std::string file = shown_text(dialog_id, "OPT_DFILE");
    if (own_file && file != kSelfContained) {
        if (int rc = kq_dr_comp_ask_drawing_file_name(component, nullptr, &file)) return rc;
    }
    // A file box left without a file leaves "Specify File.." shown: there is no file to make.
    if (file == kSpecifyFile) return KQ_DR_ERR_PART_FILE_MISSING;
    file = file_of_text(file);

    char name[KQ_DR_NAME_BUFSIZE] = "";
    if (int rc = KQ_DR_UI_DLG_get_widgetstr(dialog_id, "STR_NDNAME", name, sizeof name)) return rc;
    char path[KQ_DR_FILE_BUFSIZE] = "";
    // The template shown in OPT_TNAMES is turned into a full path; a failure ends the creation
    // before anything is made.
    if (int rc = KQ_DR_get_full_path_name(shown_text(dialog_id, "OPT_TNAMES").c_str(), kTemplateKind, path))
        return rc;

    // Any earlier view selection is freed first; with no views selected it stays null with a count
    // of 0.
    KQ_DR_view_sel_t& views = comp->view_selection;
    if (views.chosen_names != nullptr) QX_free_string_array(views.chosen_count, views.chosen_names);
    views.chosen_names = nullptr;
    views.chosen_count = 0;
    const std::vector<std::string> chosen = ortz::draft::list_texts(dialog_id, "MLST_VIEWS", true);
    if (!chosen.empty()) {
        std::vector<const char*> raw;
        for (const std::string& v : chosen)
            raw.push_back(v.c_str());
        // raw points into chosen's strings, which live until the host array is built.
        views.chosen_names = qx::host_string_array(raw.data(), static_cast<int>(raw.size()));
        views.chosen_count = static_cast<int>(raw.size());
    }

    if (int rc = KQ_DR_create_drawing(part, file.c_str(), name, path, &views)) return rc;

    // The file index is saved before the refresh refills OPT_DFILE, and set back after it.
    int file_index = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_DFILE", &file_index);
    if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_CNAMES", index)) return rc;
    if (int rc = kq_dr_comp_refresh_create_step(dialog_id, comp, false, true, true)) return rc;
    if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_DFILE", file_index)) return rc;
    // The drawing list and the proposed name follow the file shown again.
    return file_index == 0 ? 0 : kq_dr_comp_refresh_create_step(dialog_id, comp, false, true, false);
}

// The host's open-part box on the project's "<component>_dwg.prt": a new file is taken; an existing
// one must be a master-model drawing part of the component's part, else the box opens again. A box
// left without a file gives no file and no error.
int kq_dr_comp_ask_drawing_file(tag_t part, const std::string& component_name, std::string* chosen) {
    // For component "plate" the box proposes the project's "plate_dwg" with ".prt" added when the
    // spec lacks it.
    chosen->clear();
    std::string proposal = project_spec(component_name + "_dwg");
    if (!ends_with_prt(proposal)) proposal += ".prt";
    for (;;) {
        char file[257] = "";
        int response = 0;
        if (int rc = QX_UI_open_part_box("Specify File", "*.prt", proposal.c_str(), file, &response))
            return rc;
        // Any response but 2 ends with no file and status 0.
        if (response != 2) return 0;
        std::string spec = file;
        if (!ends_with_prt(spec)) spec += ".prt";
        int kind = 0;
        // A file that does not exist, or whose check fails, is taken as a new file.
        if (QX_FILE_ask_exists(spec.c_str(), &kind) != 0 || kind == 0) {
            *chosen = spec;
            return 0;
        }
        // An existing file that is not a master model part of this part is reported, and the box
        // opens again proposing that file. Any other error is returned.
        const int verified = KQ_DR_verify_and_open_mm_part(false, spec.c_str(), part);
        if (verified == 0) {
            *chosen = spec;
            return 0;
        }
        if (verified != KQ_DR_ERR_NOT_MASTER_MODEL) return verified;
        KQ_DR_ERROR_note(verified);
        proposal = spec;
    }
}

// A choice other than "Specify File.." just rebuilds the drawing list. Otherwise the file box runs
// for the current component, and a box left empty changes nothing. A chosen file's short name goes
// in front of OPT_DFILE's entries and is stored in the part's attribute, so later proposals find
// it.
int kq_dr_comp_file_changed(int dialog_id, KQ_DR_comp_draw_t* comp) {
    if (shown_text(dialog_id, "OPT_DFILE") != kSpecifyFile)
        return kq_dr_comp_refresh_create_step(dialog_id, comp, false, true, false);
    int index = 0;
    KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_CNAMES", &index);
    const tag_t component = chosen_at(comp, index);
    if (component == NULL_TAG) return KQ_DR_ERR_NO_ACTIVE_PART;
    const tag_t part = ortz::prototype_of(component);
    std::string spec;
    if (int rc = kq_dr_comp_ask_drawing_file(part, name_of_component(component), &spec)) return rc;
    if (spec.empty()) return 0;
    char short_name[QX_FSPEC_BUFSIZE] = "";
    if (int rc = uc4574(spec.c_str(), QX_FILE_TYPE_PART, short_name)) return rc;
    std::vector<std::string> entries{short_name};
    const std::vector<std::string> before = ortz::draft::list_texts(dialog_id, "OPT_DFILE", false);
    entries.insert(entries.end(), before.begin(), before.end());
    if (int rc = ortz::draft::set_list_texts(dialog_id, "OPT_DFILE", entries)) return rc;
    if (int rc = kq_dr_comp_update_actions(dialog_id)) return rc;
    return QX_ATTR_assign_string(part, kFileTitle, short_name);
}

// The mold application uses the ZB_TOP part, the die application SVX_PROJECT. Another application,
// a missing part or a part already displayed returns 0 without change.
int display_project_top() {
    const int application = application_code();
    const char* title = application == ortz::kMoldApp  ? "ZB_TOP"
                        : application == ortz::kDieApp ? "SVX_PROJECT"
                                                       : nullptr;
    if (title == nullptr) return 0;
    tag_t top = NULL_TAG;
    if (TOOLING_ask_attribute_part(title, &top) != 0 || top == NULL_TAG) return 0;
    if (QX_PART_ask_display_part() == top) return 0;
    return PART_set_displayed_part(top);
}

int kq_dr_comp_restore_display(int dialog_id) {
    bool keep = false;
    // With TGL_KPOPEN on, the display is left as it is.
    KQ_DR_UI_DLG_get_toggle_value(dialog_id, "TGL_KPOPEN", &keep);
    return keep ? 0 : display_project_top();
}

KQ_DR_comp_draw_t* comp_record_of(void* client_data) {
    return static_cast<KQ_DR_comp_draw_t*>(client_data);
}

// The wrappers: the operation runs in a session of its own; a failure is shown and the dialog
// stays open.
template <typename Operation> int wrap(Operation operation) {
    // Only a missing session returns 1. Every other path returns 0, and an operation's error is
    // shown instead of returned.
    Session session;
    if (!session.ok()) return 1;
    if (int rc = operation()) KQ_DR_ERROR_note(rc);
    return 0;
}

int integer_of(QX_STYLER_item_value_type_p_t value) {
    // A missing value reads as 0.
    return value != nullptr ? value->value.integer : 0;
}

// The exported functions are defined inside the namespace (C linkage names them all the same), so
// that the helpers above are found before any other file's of the same name. There they take their
// visibility from here, not from the interface header that declares them: exported.
#pragma GCC visibility push(default)
extern "C" {

int KQ_DR_UI_create_comp_draw_dlg(int* response, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    // The dialog file is chosen by application; any other application returns 0 without a dialog.
    const int application = application_code();
    const char* file = application == ortz::kMoldApp  ? "kq_dr_ui_comp_draw.dlg"
                       : application == ortz::kDieApp ? "kq_dr_ui_comp_draw_svx.dlg"
                                                      : nullptr;
    if (file == nullptr) return 0;
    // The number of table rows, end marker included: 18 callbacks plus the marker make 19.
    constexpr int kCount = 19;
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_DR_COMP_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_DR_COMP_ok_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, KQ_DR_COMP_apply_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, KQ_DR_COMP_cancel_cb},
        {"RAD_SEL_STEPS", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_COMP_sel_steps_cb},
        {"ACT_TYPE", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_COMP_act_type_cb},
        {"ACT_DRAW", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_COMP_act_draw_cb},
        {"CTOL_COLOR", QX_STYLER_VALUE_CHANGED_REASON, 0, KQ_DR_COMP_ctol_color_cb},
        {"ACT_RESET", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_act_reset_cb},
        {"MLT_COMP_LIST", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_mlt_comp_list_cb},
        {"ACT_SEL_ALL", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_act_sel_all_cb},
        {"ACT_ALL_BUT_SEL", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_act_all_but_sel_cb},
        {"OPT_CNAMES", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_opt_cnames_cb},
        {"OPT_DFILE", QX_STYLER_ACTIVATE_REASON, 1, KQ_DR_COMP_opt_dfile_cb},
        {"OPT_DNAME", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_opt_dname_cb},
        {"STR_NDNAME", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_str_ndname_cb},
        {"MLST_VIEWS", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_mlst_views_cb},
        {"BLO_ACTIONS", QX_STYLER_ACTIVATE_REASON, 0, KQ_DR_COMP_blo_actions_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    // The record goes to the dialog as client data, which every wrapper turns back into the
    // record.
    return ortz::draft::open_dialog(file, table, kCount, comp, response);
}

// ---- operations -----------------------------------------------------------------------------------------

int KQ_DR_UI_COMP_constructor_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    // A null record refuses to build the dialog.
    if (comp == nullptr) return QX_ERR_bad_argument;
    // Step 1 items are hidden, and both navigation buttons and the step 1 radio stay disabled
    // until components are chosen.
    for (const char* item : kStep1Items)
        show_item(dialog_id, item, false);
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 0, false);
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, QX_STYLER_NAV_INDEX, 1, false);
    KQ_DR_UI_DLG_set_sensitivity_nav(dialog_id, "RAD_SEL_STEPS", 1, false);
    if (int rc = kq_dr_comp_show_all(dialog_id, comp)) return rc;
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    // Graphics selection is limited to components, with the filter and callback given this record.
    const QX_UI_mask_t mask[] = {{kComponentType, 0, 0}};
    if (int rc = QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, mask)) return rc;
    return QX_UI_set_sel_procs(selection, kq_dr_comp_sel_filter, kq_dr_comp_sel_cb, comp);
}

int KQ_DR_UI_COMP_ok_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 0;
    // At step 0, OK moves on to step 1 and returns 0.
    if (current_step(dialog_id) == 0) {
        if (int rc = switch_step(dialog_id, comp, 1)) KQ_DR_ERROR_note(rc);
        return 0;
    }
    // At step 1 the step is rebuilt and the display restored; 1 is returned only when both
    // succeed.
    int rc = show_step(dialog_id, comp, 1);
    if (rc == 0) rc = kq_dr_comp_restore_display(dialog_id);
    if (rc != 0) {
        KQ_DR_ERROR_note(rc);
        return 0;
    }
    return 1;
}

int KQ_DR_UI_COMP_cancel_cb(int dialog_id, KQ_DR_comp_draw_t*) {
    Session session;
    if (!session.ok()) return 1;
    // The display is restored as on OK.
    return kq_dr_comp_restore_display(dialog_id);
}

int KQ_DR_UI_COMP_sel_steps_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    return show_step(dialog_id, comp, current_step(dialog_id));
}

int KQ_DR_UI_COMP_act_type_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    int response = 0;
    if (int rc = KQ_DR_UI_create_type_sel_dlg(&response, comp)) return rc;
    if (response != 2) return 0;
    // The component-name title attribute differs by application.
    const char* title = application_code() == ortz::kMoldApp ? "KQ_COMPONENT_NAME" : "SVX_COMPONENT_NAME";
    return filter_components(dialog_id, comp, [&](tag_t component, const char* name, bool* passes) {
        *passes = false;
        // A component passes when its part is loaded by name and it has the title attribute with
        // any of the record's vis_types.
        if (name == nullptr || QX_PART_is_loaded(name) == 0) return 0;
        for (int i = 0; i < comp->view_info.vis_type_count && !*passes; ++i) {
            const char* type = comp->view_info.vis_types[i];
            if (type != nullptr && KQ_DR_find_if_comp_has_attribute(component, title, type, nullptr))
                *passes = true;
        }
        return 0;
    });
}

int KQ_DR_UI_COMP_act_draw_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    return filter_components(dialog_id, comp, [](tag_t component, const char* name, bool* passes) {
        *passes = false;
        // A component passes when its part is loaded and its drawing part, its own file when it
        // has one and otherwise the component, holds at least one drawing.
        if (name == nullptr || QX_PART_is_loaded(name) == 0) return 0;
        std::string file;
        if (int rc = kq_dr_comp_ask_drawing_file_name(component, name, &file)) return rc;
        // Each component is counted in its own drawing part, never in one opened for another.
        tag_t drawing_part = NULL_TAG;
        if (!file.empty()) {
            if (int rc = KQ_DR_open_part_in_project(file.c_str(), &drawing_part)) return rc;
        }
        int count = 0;
        tag_t* drawings = nullptr;
        const int rc = KQ_DR_ask_drawings_in_part(drawing_part != NULL_TAG ? drawing_part : component, &count,
                                                  &drawings);
        // The drawing array is freed before the result is handed back.
        QX_free(drawings);
        *passes = count > 0;
        return rc;
    });
}

int KQ_DR_UI_COMP_ctol_color_cb(int dialog_id, KQ_DR_comp_draw_t* comp, int colour) {
    Session session;
    if (!session.ok()) return 1;
    // A component passes when the first solid body of its part has the chosen colour; a part with
    // no solid body does not pass.
    return filter_components(dialog_id, comp, [colour](tag_t component, const char*, bool* passes) {
        *passes = false;
        const tag_t part = ortz::prototype_of(component);
        tag_t body = NULL_TAG;
        for (;;) {
            // An error while cycling the bodies ends the filter with that code.
            if (int rc = QX_OBJ_cycle_objs_in_part(part, kBodyType, &body)) return rc;
            if (body == NULL_TAG) return 0;
            int type = 0;
            if (QX_MODL_ask_body_type(body, &type) == 0 && type == QX_MODL_SOLID_BODY) break;
        }
        QX_OBJ_disp_props_t props{};
        if (int rc = QX_OBJ_ask_display_properties(body, &props)) return rc;
        *passes = props.color == colour;
        return 0;
    });
}

int KQ_DR_UI_COMP_act_reset_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    return kq_dr_comp_show_all(dialog_id, comp);
}

int KQ_DR_UI_COMP_mlt_comp_list_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    return list_changed(dialog_id, comp);
}

int KQ_DR_UI_COMP_act_sel_all_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    // Every entry is deselected first (-1), then each shown entry is selected and the choice
    // follows the list.
    if (int rc = KQ_DR_UI_DLG_deselect_list_item(dialog_id, "MLT_COMP_LIST", -1)) return rc;
    if (int rc = select_every_entry(dialog_id, "MLT_COMP_LIST", comp->shown_count)) return rc;
    return list_changed(dialog_id, comp);
}

int KQ_DR_UI_COMP_mlt_comp_list_cb1(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    // Inverts the choice: the shown components whose names were not selected become the chosen
    // ones, compared by name.
    const std::vector<std::string> selected = ortz::draft::list_texts(dialog_id, "MLT_COMP_LIST", true);
    if (int rc = KQ_DR_UI_DLG_deselect_list_item(dialog_id, "MLT_COMP_LIST", -1)) return rc;
    std::vector<tag_t> tags;
    for (int i = 0; i < comp->shown_count; ++i) {
        if (std::find(selected.begin(), selected.end(), comp->shown_names[i]) == selected.end())
            tags.push_back(comp->shown_tags[i]);
    }
    // choose_tags selects their list entries again.
    return choose_tags(dialog_id, comp, tags);
}

int KQ_DR_UI_COMP_act_all_but_sel_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    return KQ_DR_UI_COMP_mlt_comp_list_cb1(dialog_id, comp);
}

int KQ_DR_UI_COMP_opt_cnames_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    return kq_dr_comp_refresh_create_step(dialog_id, comp, false, true, true);
}

int KQ_DR_UI_COMP_opt_dfile_cb(int dialog_id, KQ_DR_comp_draw_t* comp) {
    Session session;
    if (!session.ok()) return 1;
    return kq_dr_comp_file_changed(dialog_id, comp);
}

int KQ_DR_UI_COMP_opt_dname_cb(int dialog_id, KQ_DR_comp_draw_t*) {
    Session session;
    if (!session.ok()) return 1;
    return kq_dr_comp_update_actions(dialog_id);
}

// The graphics selection is cleared first. Button 0 creates a drawing for the current component; 1
// creates one for every component in OPT_CNAMES, each in its own file; 2 re-applies the template;
// 3 opens the drawing. Any other button does nothing.
int KQ_DR_UI_COMP_blo_actions_cb(int dialog_id, KQ_DR_comp_draw_t* comp, int button) {
    Session session;
    if (!session.ok()) return 1;
    int index = 0;
    if (int rc = KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_CNAMES", &index)) return rc;
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    if (int rc = QX_UI_clear_sel_list(selection, 1)) return rc;
    switch (button) {
    case 0:
        return kq_dr_comp_create_drawing(false, dialog_id, index, comp);
    case 1: {
        // The count is taken from the entries of OPT_CNAMES.
        const int count = static_cast<int>(ortz::draft::list_texts(dialog_id, "OPT_CNAMES", false).size());
        for (int i = 0; i < count; ++i) {
            char status[KQ_DR_NAME_BUFSIZE];
            // The status line reads, for example, "Creating Drawing (2/5)".
            std::snprintf(status, sizeof status, "%s (%d/%d)", "Creating Drawing", i + 1, count);
            QX_UI_set_status(status);
            // Each component's drawing is named from that component's own drawings.
            int file_index = 0;
            // The file choice is kept across the refresh that refills OPT_DFILE.
            KQ_DR_UI_DLG_get_option_index(dialog_id, "OPT_DFILE", &file_index);
            if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_CNAMES", i)) return rc;
            if (int rc = kq_dr_comp_refresh_create_step(dialog_id, comp, false, true, true)) return rc;
            if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "OPT_DFILE", file_index)) return rc;
            // A file other than entry 0 needs a second refresh so the drawing list and proposed
            // name follow it.
            if (file_index != 0) {
                if (int rc = kq_dr_comp_refresh_create_step(dialog_id, comp, false, true, false)) return rc;
            }
            // The first failure stops the run; drawings already made stay.
            if (int rc = kq_dr_comp_create_drawing(true, dialog_id, i, comp)) return rc;
        }
        return 0;
    }
    case 2:
        return reapply_template(dialog_id, comp, index);
    case 3:
        return kq_dr_comp_open_drawing(dialog_id, comp, index);
    default:
        return 0;
    }
}

// ---- wrappers
// --------------------------------------------------------------------------------------------------

int KQ_DR_COMP_constructor_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    // The constructor's result is ignored and 0 is returned.
    KQ_DR_UI_COMP_constructor_cb(dialog_id, comp_record_of(client_data));
    return 0;
}

int KQ_DR_COMP_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    return KQ_DR_UI_COMP_ok_cb(dialog_id, comp_record_of(client_data));
}

int KQ_DR_COMP_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    if (!session.ok()) return 1;
    // Cancel always returns 1; an error while restoring the display is only shown.
    if (int rc = KQ_DR_UI_COMP_cancel_cb(dialog_id, comp_record_of(client_data))) KQ_DR_ERROR_note(rc);
    return 1;
}

int KQ_DR_COMP_sel_steps_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_sel_steps_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_act_type_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_act_type_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_act_draw_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_act_draw_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_ctol_color_cb(int d, void* c, QX_STYLER_item_value_type_p_t v) {
    // The value's integer is the chosen colour.
    return wrap([&] { return KQ_DR_UI_COMP_ctol_color_cb(d, comp_record_of(c), integer_of(v)); });
}
int KQ_DR_COMP_act_reset_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_act_reset_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_mlt_comp_list_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_mlt_comp_list_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_act_sel_all_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_act_sel_all_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_act_all_but_sel_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_act_all_but_sel_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_opt_cnames_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_opt_cnames_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_opt_dfile_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_opt_dfile_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_opt_dname_cb(int d, void* c, QX_STYLER_item_value_type_p_t) {
    return wrap([&] { return KQ_DR_UI_COMP_opt_dname_cb(d, comp_record_of(c)); });
}
int KQ_DR_COMP_blo_actions_cb(int d, void* c, QX_STYLER_item_value_type_p_t v) {
    // The value's integer is the index of the button pressed.
    return wrap([&] { return KQ_DR_UI_COMP_blo_actions_cb(d, comp_record_of(c), integer_of(v)); });
}

} // extern "C"
#pragma GCC visibility pop

} // namespace ortz::draft::comp_dialog
