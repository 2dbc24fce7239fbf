// The OPERATION menu of the standard-part dialog: the register and data sheets, repositioning,
// flipping, registration into the library, removal and the design document of a part.
#include "ortzcomint/std_operations.h"
#include "std_dialogs/std_operations_internal.h"
#include "std_dialogs/std_remove_files.h"

#include "core/std_attributes_internal.h"
#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "ortzcomint/baffle_length.h"
#include "ortzcomint/cooling_checks.h"
#include "ortzcomint/pockets.h"
#include "ortzcomint/smart_position.h"
#include "ortzcomint/std_attributes.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/files.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "placement/pockets_internal.h"
#include "placement/std_added_parts_internal.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/concept.h"
#include "qx/draw.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/taglist.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// True only for a real object whose attribute lookup succeeds and reports a nonzero type; a
// NULL_TAG returns false before any lookup is made.
bool operation_has_attr(tag_t object, const char* title) {
    int type = 0;
    return object != NULL_TAG && QX_ATTR_find_attribute(object, 6, title, &type) == 0 && type != 0;
}

// Runs after a part is repositioned or flipped. The baffle step and the cooling-hole step are
// independent, so one part may go through both.
void after_move_checks(int dialog, tag_t occurrence) {
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    char name[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // When the attribute is absent, found stays 0 and the baffle step is skipped.
    QX_ATTR_ask_string(part, "KQ_COMPONENT_NAME", name, &found);
    // A baffle moved or turned is cut to the parting surface again, and its catalog text follows.
    if (found && std::strcmp(name, "COOL_BAFFLE") == 0 &&
        zb_adjust_baffle_length(QX_ASSEM_ask_parent_component(occurrence), occurrence) == 0) {
        std::vector<std::string> names, values;
        // The dialog's current dimension names and values are what get written back onto the
        // baffle's part.
        zb_ask_dim(dialog, names, values);
        tag_t work = CONTEXT_ask_work_part();
        // The baffle's own part is made the work part so the attributes land on it; if that switch
        // fails, nothing is written. The old work part is restored only when one existed.
        if (ASSY_set_work_part(part) == 0) {
            zb_add_attributes(ortz::current_data_sheet(), names, values);
            ortz::mark_off_catalog(ortz::current_data_sheet(), names, values);
            if (work != NULL_TAG) ASSY_set_work_part(work);
        }
    }
    int check = 0;
    // The interference check runs only when the default can be read, is 1, and the part carries
    // ZB_COOLING_HOLE.
    if (QX_DEFAULTS_ask_logical("KQ_CoolInterferenceCheck", &check) == 0 && check == 1 &&
        operation_has_attr(part, "ZB_COOLING_HOLE")) {
        char file[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(part, file);
        kq_std_cl_ask_intersect(part, occurrence, file);
        kq_std_judge_dist_with_moldface(occurrence);
    }
}

// Returns -1 only when the smart-position step returns -1 or 2, and 0 in every other case,
// including when nothing is selected.
int reposition(int dialog, tag_t occurrence) {
    if (occurrence == NULL_TAG) {
        uc1601(QX_MSG_translate("No standard part has been selected"), 1);
        return 0;
    }
    int view = kq_ask_view_opt();
    sKQ_SO_Position_t record{};
    int rc = kq_so_reposition_smart_position(dialog, 0, occurrence, &record, &view);
    // The view option is written back whatever rc is, so a choice made in the smart-position step
    // is kept even when the move goes no further.
    kq_set_view_opt(view);
    if (rc == -1 || rc == 2) return -1;
    // An rc of 0 ends the call without moving anything; any rc other than -1, 2 or 0 goes on to
    // zb_reposition_std.
    if (rc == 0) return 0;
    tag_t saved = QX_ASSEM_ask_work_occurrence();
    tag_t parent = QX_ASSEM_ask_parent_component(occurrence);
    // The move is made with the occurrence's parent component as the work part. A top-level
    // occurrence has no parent, so the work part is left as it is.
    if (parent != NULL_TAG) ASSY_set_work_part(QX_ASSEM_ask_prototype_of_occ(parent));
    int response = 0;
    zb_reposition_std(&response, 1, &occurrence);
    // The clearance fit and the after-move checks run only when zb_reposition_std sets response to
    // -2.
    if (response == -2) {
        // A screw moved clamps what now lies under its head: its clearance hole follows.
        double clamped = 0;
        ortz::fit_screw_clearance(occurrence, &clamped);
        after_move_checks(dialog, occurrence);
    }
    // The work occurrence saved above is restored only when there was one.
    if (saved != NULL_TAG) ASSY_set_work_part(QX_ASSEM_ask_prototype_of_occ(saved));
    return 0;
}

// The parts a part places (its loaded components, once each).
std::vector<tag_t> placed_parts(tag_t part) {
    // Children are kept in the order of their first instance. Duplicates are found by a linear
    // search, and zero instances give an empty list.
    std::vector<tag_t> placed;
    int n = 0;
    tag_t* instances = nullptr;
    QX_ASSEM_ask_instances(part, &n, &instances);
    for (int k = 0; k < n; ++k) {
        const tag_t child = QX_ASSEM_ask_child_of_instance(instances[k]);
        if (child != NULL_TAG && std::find(placed.begin(), placed.end(), child) == placed.end())
            placed.push_back(child);
    }
    QX_free(instances);
    return placed;
}

// The part's assembly as loaded: the part and its components at every level, then the drawing
// parts its install made beside them (each named by its part's "DRAWING_PART", in that part's
// folder) that are loaded. `drawings` gets the drawing parts loaded, `drawing_files` the files of
// all of them.
std::vector<tag_t> part_assembly(tag_t part, std::vector<tag_t>* drawings,
                                 std::vector<std::string>* drawing_files) {
    std::vector<tag_t> parts{part};
    // Breadth-first walk that uses an index rather than iterators, because push_back grows the
    // vector during the walk. Each part enters once, so shared components are not walked twice.
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (tag_t child : placed_parts(parts[i]))
            if (std::find(parts.begin(), parts.end(), child) == parts.end()) parts.push_back(child);
    // Only the assembly's own parts are asked for DRAWING_PART; drawing parts appended below are
    // never searched in turn.
    const std::size_t own = parts.size();
    for (std::size_t i = 0; i < own; ++i) {
        char value[QX_NAME_BUFSIZE] = "", file[QX_FSPEC_BUFSIZE] = "", folder[QX_FILE_SPEC_BUFSIZE] = "",
             name[QX_FILE_SPEC_BUFSIZE] = "", ignored[QX_FILE_SPEC_BUFSIZE] = "",
             drawing[QX_FILE_SPEC_BUFSIZE] = "";
        int found = 0;
        if (QX_ATTR_ask_string(parts[i], "DRAWING_PART", value, &found) != 0 || found == 0 ||
            value[0] == '\0')
            continue;
        // drawing_files is written without a null check, so callers must pass a vector.
        QX_PART_ask_part_name(parts[i], file);
        // By its simple name only: a drawing part lies beside its part.
        if (QX_FILE_split_spec(file, QX_FILE_TYPE_OTHER, folder, ignored) != 0 ||
            QX_FILE_split_spec(value, QX_FILE_TYPE_OTHER, ignored, name) != 0 ||
            std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0 ||
            QX_FILE_join_spec(folder, name, QX_FILE_TYPE_OTHER, drawing) != 0)
            continue;
        // The drawing's file is recorded whether or not it is loaded, so it can still be removed.
        drawing_files->push_back(drawing);
        for (int k = 0, count = QX_PART_ask_num_parts(); k < count; ++k) {
            const tag_t p = QX_PART_ask_nth_part(k);
            char loaded[QX_FSPEC_BUFSIZE] = "";
            // A loaded part matches on its full file name, compared case-insensitively. Parts
            // already in the list are skipped, and only the first match is taken.
            if (p == NULL_TAG || std::find(parts.begin(), parts.end(), p) != parts.end() ||
                QX_PART_ask_part_name(p, loaded) != 0 || strcasecmp(loaded, drawing) != 0)
                continue;
            parts.push_back(p);
            if (drawings != nullptr) drawings->push_back(p);
            break;
        }
    }
    return parts;
}

// Files of the part's assembly (its components and drawing parts) that lie in the project folder.
std::vector<std::string> removable_files(tag_t part, std::vector<tag_t>* drawings) {
    std::vector<std::string> files;
    char project[257] = "";
    // A null part, or a project path that cannot be read or is empty, yields no files.
    if (part == NULL_TAG || zb_ask_project_path(project, nullptr) != 0 || project[0] == '\0') return files;
    std::vector<std::string> specs;
    // specs already holds the drawing files; the file of every assembly part is appended after
    // them.
    for (tag_t p : part_assembly(part, drawings, &specs)) {
        char file[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(p, file);
        specs.push_back(file);
    }
    std::set<std::string> seen;
    for (const std::string& spec : specs) {
        const char* file = spec.c_str();
        char folder[QX_FILE_SPEC_BUFSIZE] = "", name[QX_FILE_SPEC_BUFSIZE] = "";
        // Duplicates are dropped first, so each file is judged once.
        if (!seen.insert(spec).second) continue;
        if (QX_FILE_split_spec(file, QX_FILE_TYPE_OTHER, folder, name) != 0) continue;
        // Any file for which QX_FILE_ask_exclusive reports nonzero is left out.
        if (QX_FILE_ask_exclusive(file) != 0) continue;
        std::string a = folder, b = project;
        // Both folders get '/' turned into '\\' before comparing, so "C:/p" matches "C:\p".
        // Otherwise the comparison is exact and case-sensitive.
        for (auto* s : {&a, &b})
            for (char& c : *s)
                c = c == '/' ? '\\' : c;
        if (a != b) continue;
        files.push_back(file);
    }
    return files;
}

std::string lower_text(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The expressions of the loaded parts that read the part `removed` (its name without folder and
// extension), which is no longer placed: each keeps the value it last read, and the user is told
// which, by part and name, so that none goes on as though its part were still there (the strip's
// pierced diameter of a punch that was removed).
void tell_expressions_reading(const std::string& removed) {
    // An empty stem would match nothing, so the scan is skipped.
    if (removed.empty()) return;
    const std::string gone = lower_text(removed);
    std::vector<std::string> lines;
    for (int i = 0, count = QX_PART_ask_num_parts(); i < count; ++i) {
        tag_t part = QX_PART_ask_nth_part(i);
        int n = 0;
        tag_t* exps = nullptr;
        if (part == NULL_TAG || QX_EXP_ask_part_expressions(part, &n, &exps) != 0) continue;
        for (int k = 0; k < n; ++k) {
            int n_parts = 0;
            char** names = nullptr;
            if (QX_EXP_ask_referenced_parts(exps[k], &n_parts, &names) != 0) continue;
            bool reads = false;
            for (int j = 0; j < n_parts && !reads; ++j) {
                std::string name = lower_text(names[j]);
                // A trailing ".prt" is cut after lowering, so "Punch.PRT" and "punch" both compare
                // as "punch".
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".prt") == 0)
                    name.resize(name.size() - 4);
                reads = name == gone;
            }
            // The referenced names are freed before the expression is skipped or used.
            QX_free_string_array(n_parts, names);
            char* exp_name = nullptr;
            double value = 0;
            if (!reads || QX_EXP_ask_name(exps[k], &exp_name) != 0) continue;
            char line[400];
            // When the value cannot be read, the line names the expression and its part without a
            // value. snprintf truncates a line at 400 bytes.
            if (QX_EXP_ask_value(exps[k], &value) == 0)
                std::snprintf(line, sizeof line, "%s of %s keeps %g", exp_name,
                              ortz::part_simple_stem(part).c_str(), value);
            else
                std::snprintf(line, sizeof line, "%s of %s", exp_name, ortz::part_simple_stem(part).c_str());
            QX_free(exp_name);
            lines.emplace_back(line);
        }
        QX_free(exps);
    }
    // When nothing reads the removed part, no dialog is shown.
    if (lines.empty()) return;
    std::string text =
        removed + " was removed, but expressions still read it and keep the value they read last:";
    for (const std::string& l : lines)
        text += "\n" + l;
    text += "\nGive them another value, or tie them to a part that is placed.";
    uc1601(text.c_str(), 1);
}

void remove_part(int dialog, kq_std_client_data* client, tag_t occurrence) {
    (void)dialog;
    if (occurrence == NULL_TAG) {
        uc1601(QX_MSG_translate("No standard part has been selected"), 1);
        return;
    }
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occurrence);
    if (instance == NULL_TAG) return;
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    tag_t work = CONTEXT_ask_work_part();
    // Outside vork, the count is the number of distinct instances over all occurrences of the
    // part. Inside vork it is forced to 10, so no files are gathered and no question is asked.
    int instances = 10;
    if (!zb_is_in_vork()) {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &n, &occs);
        std::set<tag_t> distinct;
        for (int i = 0; i < n; ++i)
            distinct.insert(QX_ASSEM_ask_inst_of_part_occ(occs[i]));
        QX_free(occs);
        instances = static_cast<int>(distinct.size());
    }
    QX_DISP_set_highlight(occurrence, 0);
    int mark = 0;
    // The undo mark is set before any change below.
    UNDO_TQ_set_mark(1, "Remove Standard Part", &mark);
    kq_so_delete_smart_position_data(occurrence);
    // Smart-position data and assembly constraints are deleted while the occurrence still exists.
    DeleteStandardPartAssemblyConstraints(occurrence);
    std::vector<tag_t> drawings;
    std::vector<std::string> files =
        instances <= 1 ? removable_files(part, &drawings) : std::vector<std::string>{};
    ortz_pocket_remove_tool_pockets(occurrence, 0, nullptr);
    char name[QX_FSPEC_BUFSIZE] = "";
    // The display name is taken now, for the question asked after the part may have been closed.
    QX_PART_ask_display_name(part, name);
    tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
    int units = 0;
    QX_PART_ask_units(parent, &units);
    // The parent becomes the work part only when its inch units agree with zb_ask_proj_unit()
    // being 2.
    if ((units == QX_PART_UNITS_INCH) == (zb_ask_proj_unit() == 2)) ASSY_set_work_part(parent);
    QX_ASSEM_remove_instance(instance);
    int left = 0;
    tag_t* occs = nullptr;
    // The occurrences left after the removal decide whether the part is closed. Only the count is
    // used, so the array is freed at once.
    QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &left, &occs);
    QX_free(occs);
    // The stem is taken before QX_PART_close, while the part tag is still in hand.
    const std::string removed = ortz::part_simple_stem(part);
    if (left == 0) QX_PART_close(part, 1);
    // Expressions are reported only when the part was closed, so no occurrence of it remains
    // anywhere.
    if (left == 0) tell_expressions_reading(removed);
    if (instances <= 1) {
        char text[600];
        std::snprintf(text, sizeof text,
                      QX_MSG_translate("Remove the part file(%s)\nfrom project directory?"), name);
        const char* labels[] = {"Yes ", "##89No"};
        int pressed = 0;
        const char* lines[] = {text};
        // pressed 1 is taken as the first button, "Yes ".
        QX_UI_question_dialog("Confirm", QX_UI_MESSAGE_QUESTION, 1, lines, 2, labels, &pressed);
        // The assembly's drawing parts go with it (and so do the components only they kept loaded);
        // a file a saved part still uses is deleted at a later save, once none does.
        if (pressed == 1) {
            for (tag_t drawing : drawings)
                if (QX_OBJ_ask_status(drawing) == 3) QX_PART_close(drawing, 1);
            ortz::remove_part_files(files);
        }
    }
    // The old work part is restored only when it still has status 3.
    if (work != NULL_TAG && QX_OBJ_ask_status(work) == 3) ASSY_set_work_part(work);
    if (client != nullptr) {
        for (int i = 0; i < client->added_count && client->added_occurrences != nullptr; ++i)
            if (static_cast<tag_t>(client->added_occurrences[i]) == occurrence) {
                // The slot is zeroed, not erased, so added_count and the other entries keep their
                // positions. Only the first match is cleared.
                client->added_occurrences[i] = 0;
                break;
            }
        client->edited_occurrence = NULL_TAG;
    }
    // With both the edited and the saved occurrence cleared, later operations report that no part
    // is selected.
    kq_set_std_occ_save(NULL_TAG);
    kq_set_part_list(nullptr); // deletes the picked part list
}

void design_document(const kq_std_client_data* client) {
    sheet_table* sheet = ortz::current_data_sheet();
    // Nothing happens without a client, a data sheet path and a current data sheet. A sheet with
    // no design-document keyword also returns silently.
    if (client == nullptr || client->data_sheet_path[0] == '\0' || sheet == nullptr) return;
    char value[257] = "";
    if (sheet_ask_keyword_value(sheet, SHEET_KEY_DESIGN_DOC, value, sizeof value) != 0) return;
    zb_std_open_design_document(value, client->data_sheet_path);
}

} // namespace

int zb_std_open_design_document(const char* text, const char* data_sheet_path) {
    std::string named = text != nullptr ? text : "";
    // Everything from the first comma on is dropped. For example, "doc\a.pdf,rev B" becomes
    // "doc\a.pdf"; with no comma, find returns npos and the whole text stays.
    named = named.substr(0, named.find(','));
    // Shows the translated format with the name filled in, and returns -1 so each caller can
    // return its result directly.
    auto tell = [](const char* format, const std::string& shown) {
        char message[600];
        std::snprintf(message, sizeof message, QX_MSG_translate(format), shown.c_str());
        const char* line = message;
        QX_UI_information_dialog("Standard Part Management", 1, &line);
        return -1;
    };
    // An address is opened as it stands; a file that exists by its name too. The host opens both
    // itself: nothing is run through a command line.
    std::string location = named;
    int kind = 0;
    // A text containing "://" skips both the existence check and the search, and goes to the
    // browser unchanged.
    if (named.find("://") == std::string::npos &&
        (QX_FILE_ask_exists(named.c_str(), &kind) != 0 || kind != 1)) {
        char path[ORTZSHARE_PATH_SIZE] = "";
        // "./m.pdf" and ".\m.pdf" lose their first two characters and are joined to the data
        // sheet's folder. "..\m.pdf" is joined as it stands.
        if (named.rfind(".", 0) == 0) {
            char folder[QX_FILE_SPEC_BUFSIZE] = "", ignored[QX_FILE_SPEC_BUFSIZE] = "";
            QX_FILE_split_spec(data_sheet_path != nullptr ? data_sheet_path : "", QX_FILE_TYPE_OTHER, folder,
                               ignored);
            std::string below =
                named.rfind("./", 0) == 0 || named.rfind(".\\", 0) == 0 ? named.substr(2) : named;
            QX_FILE_join_spec(folder, below.c_str(), QX_FILE_TYPE_OTHER, path);
        } else if (!named.empty()) {
            // Any other name gets a leading separator before the lookup: "m.pdf" becomes "/m.pdf".
            // An empty name leaves path empty, so the "Failed to find" message is shown.
            std::string below = named[0] == '/' || named[0] == '\\' ? named : "/" + named;
            ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), below.c_str(), path);
        }
        // kind is reset so that a value left over from the first check cannot pass.
        kind = 0;
        if (path[0] == '\0' || QX_FILE_ask_exists(path, &kind) != 0 || kind != 1)
            return tell("Failed to find the file: \n %s", named);
        location = path;
    }
    if (QX_UI_show_help_browser(location.c_str()) != 0)
        return tell("Failed to open the file: \n %s", location);
    return 0;
}

extern "C" int zb_std_run_operation(int dialog, kq_std_client_data* client, int entry) {
    // Every entry uses the occurrence saved at entry, not the dialog's current selection.
    tag_t occurrence = kq_ask_std_occ_save();
    switch (entry) {
    case 0:
        // The catalog index is range-checked against the list before it is read. Anything out of
        // range reports that there is no register file.
        if (client != nullptr && client->catalog_specs != nullptr && client->current_catalog >= 0 &&
            client->current_catalog < zb_str_list_count(client->catalog_specs)) {
            char path[ORTZSHARE_PATH_SIZE] = "";
            std::string spec = client->catalog_specs[client->current_catalog];
            // The spec gets a leading separator, as ORTZSHARE_ask_mold_fspec is given in
            // zb_std_open_design_document too.
            if (spec.empty() || (spec[0] != '/' && spec[0] != '\\')) spec = "/" + spec;
            if (ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), spec.c_str(), path) == 0)
                ORTZSHARE_sheet_edit(KVLSHARE_get_wizard_type(), path);
        } else {
            uc1601(QX_MSG_translate("There is no register file"), 1);
        }
        break;
    case 1:
        if (client != nullptr && client->data_sheet_path[0] != '\0')
            ORTZSHARE_sheet_edit(KVLSHARE_get_wizard_type(), client->data_sheet_path);
        break;
    case 2:
        reposition(dialog, occurrence);
        break;
    case 3:
        if (occurrence != NULL_TAG) {
            // The after-move checks follow a flip only when the flip returns 0.
            if (zb_flip_std_direction(occurrence) == 0) after_move_checks(dialog, occurrence);
        } else
            uc1601(QX_MSG_translate("No standard part has been selected"), 1);
        break;
    case 4:
        kq_standard_reg(client);
        // After registration, the dialog is initialised again from the client data.
        zb_standard_init(dialog, 0, client);
        break;
    case 5: {
        // The dialog's selection is cleared first: nothing picked stays with the part gone.
        int selection = 0;
        if (ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection) == 0 && selection != 0)
            QX_UI_clear_sel_list(selection, 1);
        remove_part(dialog, client, occurrence);
        // The name and the three items are reset after the removal, because the dialog no longer
        // has a part to show.
        if (client != nullptr) zb_set_std_name(dialog, client);
        for (const char* item : {"COMPONENT_LAB", "SUBCOMPONENT", "STD_OPT"})
            ORTZSHARE_UI_set_item_visible(dialog, item, 0);
        break;
    }
    case 6:
        design_document(client);
        break;
    default:
        break;
    }
    // The menu selection is cleared after every entry, unknown entries included, so no entry stays
    // shown as chosen.
    ORTZSHARE_UI_select_item_index(dialog, "OPERATION", -1);
    return 0;
}
