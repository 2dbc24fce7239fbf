// The lists of an edited standard part: SUBCOMPONENT, PARENT and REFSET, and the parts below it.
#include "ortzcomint/std_edit_part.h"

#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/std_data_layer_internal.h"
#include "core/std_saved_choices_internal.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/assembly.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/concept.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "std_dialogs/std_dialog_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Lets occurrences and parts be compared by the part they stand for.
tag_t part_of_object(tag_t object) {
    return QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
}

// The name of a part as the dialog shows it (a name, never a managed part number).
std::string shown_name(tag_t part) {
    // Gives "" for a null tag or when the display name cannot be read; falls back to the display
    // name when no part name is found for it.
    char number[QX_FSPEC_BUFSIZE] = "";
    char name[QX_FSPEC_BUFSIZE] = "";
    if (part == NULL_TAG || QX_PART_ask_display_name(part, number) != 0) return "";
    KQ_STD_ask_part_name_from_part_number(number, name);
    return name[0] != '\0' ? name : number;
}

// A negative child count is treated as none; the host array is copied and freed.
std::vector<tag_t> child_occurrences(tag_t occurrence) {
    tag_t* children = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    std::vector<tag_t> out(children, children + std::max(n, 0));
    QX_free(children);
    return out;
}

// The prototype's file name is the key handed to zb_ask_standard_cache.
std::string part_file_of(tag_t occurrence) {
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(QX_ASSEM_ask_prototype_of_occ(occurrence), file);
    return file;
}

std::string selected_text(int dialog, const char* item) {
    char text[257] = "";
    ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text);
    return text;
}

// Steps shared by restoring a component and switching to a sub-component: the lists, the part in
// work (or display) for the filling, the filling itself, and the highlight and REFSET.
void show_component(int dialog, kq_std_client_data* client, tag_t before) {
    // The SUBCOMPONENT and PARENT lists are rebuilt for the occurrence before the saved occurrence
    // is set and the dialog is filled.
    tag_t occurrence = client->edited_occurrence;
    zb_std_add_to_subcomp_item(dialog, occurrence);
    zb_std_add_parent_to_parent_list(dialog, occurrence);
    kq_set_std_occ_save(occurrence);
    tag_t work = CONTEXT_ask_work_part();
    tag_t displayed = QX_PART_ask_display_part();
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    // Display is off while work and displayed parts change and the dialog is refilled, and turned
    // on again once both are put back.
    QX_DISP_set_display(0);
    int units = 0;
    QX_PART_ask_units(part, &units);
    // The part is made work when its unit matches the project's, else displayed: an inch part in a
    // project of unit 2 is made work, while a metric part there is displayed.
    bool same = (units == QX_PART_UNITS_INCH) == (zb_ask_proj_unit() == 2);
    if ((same ? ASSY_set_work_part(part) : PART_set_displayed_part(part)) != 0)
        uc1601(QX_MSG_translate("Cannot set highlight part as a workpart"), 1);
    kq_set_mod_std_name(1);
    zb_standard_init(dialog, 1, client);
    zb_restore_edit_dimensions(dialog);
    // The displayed and work parts noted before are set again only when they changed.
    if (displayed != NULL_TAG && QX_PART_ask_display_part() != displayed) PART_set_displayed_part(displayed);
    if (work != NULL_TAG && CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
    QX_DISP_set_display(1);
    // When before is the occurrence itself, it is unhighlighted and then highlighted again, so it
    // ends highlighted.
    if (before != NULL_TAG) QX_DISP_set_highlight(before, 0);
    QX_DISP_set_highlight(occurrence, 1);
    zb_set_std_refset(dialog, occurrence);
}

// Inch parts give 2 and all other units give 1, the codes zb_ask_proj_unit uses.
int part_units_code(tag_t occurrence) {
    int units = 0;
    QX_PART_ask_units(QX_ASSEM_ask_prototype_of_occ(occurrence), &units);
    return units == QX_PART_UNITS_INCH ? 2 : 1;
}

// An item whose value cannot be read counts as 0, that is off.
int toggle_value(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = QX_STYLER_VALUE;
    return QX_STYLER_ask_value(dialog, &v) == 0 ? v.value.integer : 0;
}

// The catalogs of the occurrence's unit when it differs from the project's or MIXED_UNIT is on;
// the dialog is filled again and MIXED_UNIT tells whether the unit is the other one.
void follow_units(int dialog, kq_std_client_data* client, tag_t occurrence) {
    // With a project in unit 1 and an inch occurrence, unit is 2, so the inch catalogs are loaded,
    // the dialog refilled and MIXED_UNIT set to 1.
    int unit = part_units_code(occurrence);
    int project = zb_ask_proj_unit() == 2 ? 2 : 1;
    // Nothing changes when the units match and MIXED_UNIT is off; when they match but the toggle
    // is on, the project's catalogs are loaded and the toggle is cleared.
    if (unit == project && toggle_value(dialog, "MIXED_UNIT") == 0) return;
    ortz::load_unit_catalogs(client, unit);
    zb_standard_init(dialog, 1, client);
    ortz::set_item_int(dialog, "MIXED_UNIT", QX_STYLER_VALUE, unit != project ? 1 : 0, 0);
}

// PARENT keeps only the entries whose part is none of the picked parts; the first is chosen.
void drop_picked_parents(int dialog, qx_list_p_t picked) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = "PARENT";
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return;
    char** kept = nullptr;
    // Entries whose part is not loaded are kept, since they cannot be matched against the picked
    // parts.
    for (int i = 0; i < v.count && v.value.strings != nullptr; ++i) {
        const char* entry = v.value.strings[i] != nullptr ? v.value.strings[i] : "";
        tag_t part = ortz::loaded_part_of_name(ortz::part_number_of_name(entry));
        if (part == NULL_TAG || !zb_std_is_part_occ_in_proto_list(part, picked, nullptr))
            zb_add_str_list(&kept, entry);
    }
    QX_STYLER_free_value(&v);
    // When every entry is dropped, kept stays null and PARENT is given that empty list.
    ORTZSHARE_UI_put_item_entries(dialog, "PARENT", kept);
    ORTZSHARE_UI_select_item_index(dialog, "PARENT", 0);
    zb_free_str_list(&kept);
}

// The picked part list: the standard-part parents of the picked object from its root down, then
// one occurrence of every distinct part below the first of them (or below the occurrence).
void build_picked_list(tag_t picked, tag_t occurrence) {
    qx_list_p_t chain = nullptr;
    // The parent chain is copied and deleted, then reversed into the new list so that the root
    // comes first.
    zb_ask_std_root_parent_occ(picked, reinterpret_cast<void**>(&chain));
    std::vector<tag_t> up;
    int n = 0;
    if (chain != nullptr) QX_LIST_ask_count(chain, &n);
    for (int i = 0; i < n; ++i) {
        tag_t item = NULL_TAG;
        QX_LIST_ask_item(chain, i, &item);
        up.push_back(item);
    }
    if (chain != nullptr) QX_LIST_delete(&chain);
    qx_list_p_t list = nullptr;
    // When the list cannot be created, no picked list is stored.
    if (QX_LIST_create(&list) != 0) return;
    for (auto it = up.rbegin(); it != up.rend(); ++it)
        QX_LIST_put_item(list, *it);
    // The search starts from up.back(), the first parent put into the list; with no parents it
    // starts from the occurrence.
    zb_std_ask_part_occ_child_list(up.empty() ? occurrence : up.back(), &list);
    // The list is handed over to kq_set_part_list, which later deletes it when set to null.
    kq_set_part_list(list);
}

bool concept_record_is(const char* entry) {
    TOOLING_CD_entry_record_t record{};
    int present = 0;
    // False when the record cannot be read, is absent or names another entry.
    return TOOLING_CD_ask_entry_record(&present, &record) == 0 && present != 0 &&
           std::strcmp(record.entry, entry) == 0;
}

// The die application's walk up the standard-part parents of the picked part: each level asks
// whether to edit the part or the one above it.
void walk_up_levels(int dialog, kq_std_client_data* client) {
    tag_t current = client->edited_occurrence;
    // The loop climbs one level per answer and ends at the top level, at any answer but 1, or when
    // the parent cannot be restored.
    while (true) {
        tag_t parent = zb_ask_std_parent_occ(current);
        if (parent == NULL_TAG) {
            zb_std_restore_component(dialog, client);
            return;
        }
        char text[700];
        std::snprintf(text, sizeof text, QX_MSG_translate("Part (%s) is selected,\n Up level part is (%s)."),
                      shown_name(QX_ASSEM_ask_prototype_of_occ(current)).c_str(),
                      shown_name(QX_ASSEM_ask_prototype_of_occ(parent)).c_str());
        const char* lines[] = {text};
        const char* labels[] = {"Up One Level ", "Edit This One"};
        int pressed = 0;
        QX_UI_question_dialog("Select Component to Edit", QX_UI_MESSAGE_QUESTION, 1, lines, 2, labels,
                              &pressed);
        if (pressed != 1) {
            zb_std_restore_component(dialog, client);
            return;
        }
        // The cache is reset to its initial state before the parent's units and catalogs are
        // followed.
        zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
        follow_units(dialog, client, parent);
        client->edited_occurrence = parent;
        // When the parent cannot be restored, the occurrence goes back to the level below and is
        // restored again before the walk ends.
        if (zb_std_restore_component(dialog, client) != 0) {
            client->edited_occurrence = current;
            QX_UI_set_status(QX_MSG_translate("Cannot go up one level, come back to the selected part."));
            zb_std_restore_component(dialog, client);
            return;
        }
        current = parent;
    }
}

} // namespace

extern "C" {

int zb_set_sel(int dialog, kq_std_client_data* client) {
    // The first failing host call's code is returned and the remaining steps are skipped.
    int selection = 0;
    if (int rc = ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection)) return rc;
    if (int rc = QX_UI_clear_sel_list(selection, 0)) return rc;
    // Picks are limited to components and solid bodies; the filter and callback below get the
    // client data.
    const QX_UI_mask_t mask[] = {{QX_component_type, -1, 0}, {QX_MODL_BODY_TYPE, 0, 0}};
    if (int rc = QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 2, mask)) return rc;
    return QX_UI_set_sel_procs(selection, zb_std_pick_filter, zb_std_pick_callback, client);
}

int zb_std_pick_filter(unsigned int object, int* /*type*/, void* client_data, int /*selection*/) {
    ortz::HostSession session;
    // Objects with no standard-part occurrence above them are rejected.
    tag_t occurrence = zb_ask_std_parent_occ1(object);
    if (occurrence == NULL_TAG) return 0;
    auto* client = static_cast<kq_std_client_data*>(client_data);
    // Without client data or a client filter every such occurrence is accepted; otherwise it is
    // accepted when the client filter returns 0.
    if (client == nullptr || client->pick_filter == nullptr) return 1;
    return client->pick_filter(occurrence) == 0 ? 1 : 0;
}

int zb_std_pick_callback(int n_selected, unsigned int* selected, int /*n_deselected*/,
                         unsigned int* /*deselected*/, void* client_data, int selection) {
    ortz::HostSession session;
    auto* client = static_cast<kq_std_client_data*>(client_data);
    // Only the first selected object is used; empty selections and missing client data change
    // nothing.
    if (n_selected < 1 || selected == nullptr || client == nullptr) return 0;
    int dialog = 0;
    QX_UI_ask_sel_dialog(selection, &dialog);
    tag_t occurrence = zb_ask_std_parent_occ1(selected[0]);
    if (occurrence == NULL_TAG) {
        QX_UI_remove_from_sel_list(selection, n_selected, selected, 1);
        return 0;
    }
    // A new occurrence drops the previous picked parts from PARENT and deletes their list; picking
    // the edited occurrence again keeps both.
    if (void* list = kq_ask_part_list(); list != nullptr && occurrence != client->edited_occurrence) {
        drop_picked_parents(dialog, static_cast<qx_list_p_t>(list));
        kq_set_part_list(nullptr); // deletes the list
    }
    follow_units(dialog, client, occurrence);
    client->edited_occurrence = occurrence;
    // The picked list is rebuilt only when none is kept, so a re-pick of the same occurrence keeps
    // the earlier list.
    if (kq_ask_part_list() == nullptr) build_picked_list(selected[0], occurrence);
    zb_ask_standard_cache(part_file_of(occurrence).c_str(), nullptr, nullptr);
    // The picked objects are taken off the selection list.
    QX_UI_remove_from_sel_list(selection, n_selected, selected, 1);
    const int application = KVLSHARE_get_wizard_type();
    // A part outside the current library, with a current catalog, makes the non-mold applications
    // climb up to 6 standard-part parents until one is restored.
    if (zb_check_standard_in_library() != 0 && client->current_catalog >= 0) {
        bool restored = false;
        if (application != ortz::kMoldApp) {
            for (int level = 0; level < 6 && !restored; ++level) {
                tag_t parent = zb_ask_std_parent_occ(client->edited_occurrence);
                if (parent == NULL_TAG) break;
                client->edited_occurrence = parent;
                restored = zb_std_restore_component(dialog, client) == 0;
            }
        }
        // In the mold application, and when climbing restores nothing, only the name is set and
        // the message is shown.
        if (!restored) {
            zb_set_std_name(dialog, client);
            uc1601(QX_MSG_translate("The selected part is not in current library"), 1);
        }
    } else if (application == ortz::kDieApp) {
        walk_up_levels(dialog, client);
    } else {
        // Here before is the saved occurrence, so the previous pick loses its highlight.
        show_component(dialog, client, kq_ask_std_occ_save());
        zb_std_add_parent_to_parent_list(dialog, client->edited_occurrence);
        kq_cooling_hole_parent(0, client->edited_occurrence, nullptr);
    }
    // The bottom page and REFSET are hidden and disabled in dump-part mode, and shown and enabled
    // otherwise.
    bool dump = client->dump_part_mode == 1;
    ORTZSHARE_UI_set_item_visible(dialog, "PAGE_BEG_64", dump ? 0 : 1);
    ORTZSHARE_UI_set_item_sensitive(dialog, "REFSET", -1, dump ? 0 : 1);
    // CONCEPT_DESIGN is hidden unless the dialog came from the mold concept-design entry.
    if (!concept_record_is("TQMOLD_STANDARD_PART"))
        ORTZSHARE_UI_set_item_visible(dialog, "CONCEPT_DESIGN", 0);
    return 0;
}

int zb_check_standard_in_library(void) {
    int dialog = kq_ask_dialog_id();
    // Returns 0 only when the remembered first selection is one of the CAT entries; an empty
    // selection or unreadable CAT gives -1.
    std::string catalog = ortz::remembered_selection(0);
    QX_STYLER_item_value_type_t v{};
    v.item_id = "CAT";
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    if (catalog.empty() || QX_STYLER_ask_value(dialog, &v) != 0) return -1;
    bool found = false;
    for (int i = 0; i < v.count && v.value.strings != nullptr && !found; ++i)
        found = v.value.strings[i] != nullptr && catalog == v.value.strings[i];
    QX_STYLER_free_value(&v);
    return found ? 0 : -1;
}

int zb_std_restore_component(int dialog, kq_std_client_data* client) {
    if (client == nullptr || client->edited_occurrence == NULL_TAG) return -1;
    tag_t before = client->edited_occurrence;
    // The cache is asked for the part's file before the library check, which reads the remembered
    // catalog selection.
    zb_ask_standard_cache(part_file_of(client->edited_occurrence).c_str(), nullptr, nullptr);
    // A negative current_catalog skips the library check.
    if (zb_check_standard_in_library() != 0 && client->current_catalog >= 0) return -1;
    show_component(dialog, client, before);
    return 0;
}

int zb_std_change_subcomp(int dialog, kq_std_client_data* client) {
    if (client == nullptr || client->edited_occurrence == NULL_TAG) return -1;
    tag_t edited = client->edited_occurrence;
    std::string own = shown_name(QX_ASSEM_ask_prototype_of_occ(edited));
    std::string chosen = selected_text(dialog, "SUBCOMPONENT");
    // Choosing the edited part's own name changes nothing.
    if (chosen == own) return 0;
    tag_t target = NULL_TAG;
    tag_t parent = zb_ask_std_parent_occ(edited);
    // Entries starting with ".." are the parent entry that zb_std_add_to_subcomp_item writes as
    // "..\" plus the name.
    if (chosen.rfind("..", 0) == 0 && parent != NULL_TAG) {
        target = parent;
    } else {
        tag_t part = ortz::loaded_part_of_name(ortz::part_number_of_name(chosen));
        // A named part is looked up first in the picked list and then among the edited
        // occurrence's direct children.
        if (part != NULL_TAG &&
            !zb_std_is_part_occ_in_proto_list(part, static_cast<qx_list_p_t>(kq_ask_part_list()), &target)) {
            for (tag_t child : child_occurrences(edited))
                if (QX_ASSEM_ask_prototype_of_occ(child) == part) {
                    target = child;
                    break;
                }
        }
    }
    if (target != NULL_TAG) zb_ask_standard_cache(part_file_of(target).c_str(), nullptr, nullptr);
    if (zb_check_standard_in_library() == 0 || client->current_catalog < 0) {
        // With no target found, the dialog is only filled again for the current part.
        if (target == NULL_TAG) {
            zb_standard_init(dialog, 1, client);
            return 0;
        }
        client->edited_occurrence = target;
        show_component(dialog, client, edited);
        return 0;
    }
    uc1601(QX_MSG_translate("The selected part is not in current library"), 1);
    // Outside the library, SUBCOMPONENT goes back to the edited part's own name.
    ORTZSHARE_UI_select_item_text(dialog, "SUBCOMPONENT", own.c_str(), 0);
    return 0;
}

int zb_std_ask_part_occ_child_list(tag_t occurrence, qx_list_p_t* list) {
    if (occurrence == NULL_TAG || list == nullptr) return -1;
    std::vector<tag_t> met;
    // Walks breadth-first and keeps the first occurrence found of each part; later occurrences are
    // skipped along with their children. For A with children B1, B2 (both part B) and C, the list
    // gets B1 and C.
    std::deque<tag_t> queue{occurrence};
    while (!queue.empty()) {
        tag_t current = queue.front();
        queue.pop_front();
        for (tag_t child : child_occurrences(current)) {
            tag_t part = QX_ASSEM_ask_prototype_of_occ(child);
            if (std::find(met.begin(), met.end(), part) != met.end()) continue;
            met.push_back(part);
            queue.push_back(child);
            // The list is created only when the first child is found and is appended to when it
            // exists already; with no children *list is left as it was and 0 is returned.
            if (*list == nullptr && QX_LIST_create(list) != 0) return -1;
            QX_LIST_put_item(*list, child);
        }
    }
    return 0;
}

int zb_std_is_part_occ_in_proto_list(tag_t object, qx_list_p_t list, tag_t* match) {
    // Items are compared by part, so an occurrence matches any other occurrence of the same part,
    // and *match gets the first such item.
    if (object == NULL_TAG || list == nullptr) return 0;
    tag_t part = part_of_object(object);
    int count = 0;
    QX_LIST_ask_count(list, &count);
    for (int i = 0; i < count; ++i) {
        tag_t item = NULL_TAG;
        QX_LIST_ask_item(list, i, &item);
        if (part_of_object(item) == part) {
            if (match != nullptr) *match = item;
            return 1;
        }
    }
    return 0;
}

int zb_std_add_to_subcomp_item(int dialog, tag_t occurrence) {
    if (occurrence == NULL_TAG) return -1;
    ORTZSHARE_UI_set_item_visible(dialog, "COMPONENT_LAB", 1);
    ORTZSHARE_UI_set_item_visible(dialog, "SUBCOMPONENT", 1);
    char** entries = nullptr;
    std::string own = shown_name(QX_ASSEM_ask_prototype_of_occ(occurrence));
    // Entries are the part's own name, then "..\" plus the parent's name when there is one, then
    // each child name not listed yet.
    zb_add_str_list(&entries, own.c_str());
    tag_t parent = zb_ask_std_parent_occ(occurrence);
    if (parent != NULL_TAG) {
        std::string up = "..\\" + shown_name(QX_ASSEM_ask_prototype_of_occ(parent));
        zb_add_str_list(&entries, up.c_str());
    }
    for (tag_t child : child_occurrences(occurrence)) {
        std::string name = shown_name(QX_ASSEM_ask_prototype_of_occ(child));
        if (!name.empty() && zb_str_list_find(entries, name.c_str()) < 0)
            zb_add_str_list(&entries, name.c_str());
    }
    ORTZSHARE_UI_put_item_entries(dialog, "SUBCOMPONENT", entries);
    ORTZSHARE_UI_select_item_index(dialog, "SUBCOMPONENT", 0);
    zb_std_putname1(dialog, own.c_str());
    // Both items are enabled only when there is more than the part's own entry.
    int several = zb_str_list_count(entries) > 1;
    ORTZSHARE_UI_set_item_sensitive(dialog, "COMPONENT_LAB", -1, several);
    ORTZSHARE_UI_set_item_sensitive(dialog, "SUBCOMPONENT", -1, several);
    zb_free_str_list(&entries);
    return 0;
}

int zb_std_add_parent_to_parent_list(int dialog, tag_t object) {
    tag_t instance = NULL_TAG;
    // For a part, its first occurrence supplies the instance; a part with no occurrence, or an
    // instance with no parent, gives -1.
    if (QX_ASSEM_is_part_occurrence(object)) {
        instance = QX_ASSEM_ask_inst_of_part_occ(object);
    } else {
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(NULL_TAG, object);
        if (occ != NULL_TAG) instance = QX_ASSEM_ask_inst_of_part_occ(occ);
    }
    if (instance == NULL_TAG) return -1;
    tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
    if (parent == NULL_TAG) return -1;
    std::string name = shown_name(parent);
    // The parent's shown name is selected in PARENT, and zb_set_parent_part then acts on that
    // choice.
    ORTZSHARE_UI_select_item_text(dialog, "PARENT", name.c_str(), 1);
    zb_set_parent_part(dialog);
    return 0;
}

int zb_set_std_refset(int dialog, tag_t occurrence) {
    char name[133] = "";
    if (ORTZSHARE_ask_current_refset(occurrence, name) != 0) return -1;
    // TRUE, FALSE and None select REFSET entries 0, 1 and 2; any other reference set name gives -1
    // and leaves REFSET as it is.
    int index = std::strcmp(name, "TRUE") == 0    ? 0
                : std::strcmp(name, "FALSE") == 0 ? 1
                : std::strcmp(name, "None") == 0  ? 2
                                                  : -1;
    if (index < 0) return -1;
    return ORTZSHARE_UI_select_item_index(dialog, "REFSET", index);
}

} // extern "C"
