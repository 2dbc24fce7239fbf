// The lists of an edited standard part: SUBCOMPONENT, PARENT and REFSET, and the parts below it.
#include "ortzcomint/std_edit_part.h"

#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/assembly.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

tag_t part_of_object(tag_t object) {
    return QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
}

// The name of a part as the dialog shows it (a name, never a managed part number).
std::string shown_name(tag_t part) {
    char number[QX_FSPEC_BUFSIZE] = "";
    char name[QX_FSPEC_BUFSIZE] = "";
    if (part == NULL_TAG || QX_PART_ask_display_name(part, number) != 0) return "";
    KQ_STD_ask_part_name_from_part_number(number, name);
    return name[0] != '\0' ? name : number;
}

std::vector<tag_t> child_occurrences(tag_t occurrence) {
    tag_t* children = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    std::vector<tag_t> out(children, children + std::max(n, 0));
    QX_free(children);
    return out;
}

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
    tag_t occurrence = client->edited_occurrence;
    zb_std_add_to_subcomp_item(dialog, occurrence);
    zb_std_add_parent_to_parent_list(dialog, occurrence);
    kq_set_std_occ_save(occurrence);
    tag_t work = CONTEXT_ask_work_part();
    tag_t displayed = QX_PART_ask_display_part();
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    QX_DISP_set_display(0);
    int units = 0;
    QX_PART_ask_units(part, &units);
    bool same = (units == QX_PART_UNITS_INCH) == (zb_ask_proj_unit() == 2);
    if ((same ? ASSY_set_work_part(part) : PART_set_displayed_part(part)) != 0)
        uc1601(QX_MSG_translate("Cannot set highlight part as a workpart"), 1);
    kq_set_mod_std_name(1);
    zb_standard_init(dialog, 1, client);
    zb_restore_edit_dimensions(dialog);
    if (displayed != NULL_TAG && QX_PART_ask_display_part() != displayed) PART_set_displayed_part(displayed);
    if (work != NULL_TAG && CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
    QX_DISP_set_display(1);
    if (before != NULL_TAG) QX_DISP_set_highlight(before, 0);
    QX_DISP_set_highlight(occurrence, 1);
    zb_set_std_refset(dialog, occurrence);
}

} // namespace

extern "C" {

int zb_check_standard_in_library(void) {
    int dialog = kq_ask_dialog_id();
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
    zb_ask_standard_cache(part_file_of(client->edited_occurrence).c_str(), nullptr, nullptr);
    if (zb_check_standard_in_library() != 0 && client->current_catalog >= 0) return -1;
    show_component(dialog, client, before);
    return 0;
}

int zb_std_change_subcomp(int dialog, kq_std_client_data* client) {
    if (client == nullptr || client->edited_occurrence == NULL_TAG) return -1;
    tag_t edited = client->edited_occurrence;
    std::string own = shown_name(QX_ASSEM_ask_prototype_of_occ(edited));
    std::string chosen = selected_text(dialog, "SUBCOMPONENT");
    if (chosen == own) return 0;
    tag_t target = NULL_TAG;
    tag_t parent = zb_ask_std_parent_occ(edited);
    if (chosen.rfind("..", 0) == 0 && parent != NULL_TAG) {
        target = parent;
    } else {
        tag_t part = ortz::loaded_part_of_name(ortz::part_number_of_name(chosen));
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
        if (target == NULL_TAG) {
            zb_standard_init(dialog, 1, client);
            return 0;
        }
        client->edited_occurrence = target;
        show_component(dialog, client, edited);
        return 0;
    }
    uc1601(QX_MSG_translate("The selected part is not in current library"), 1);
    ORTZSHARE_UI_select_item_text(dialog, "SUBCOMPONENT", own.c_str(), 0);
    return 0;
}

int zb_std_ask_part_occ_child_list(tag_t occurrence, qx_list_p_t* list) {
    if (occurrence == NULL_TAG || list == nullptr) return -1;
    std::vector<tag_t> met;
    std::deque<tag_t> queue{occurrence};
    while (!queue.empty()) {
        tag_t current = queue.front();
        queue.pop_front();
        for (tag_t child : child_occurrences(current)) {
            tag_t part = QX_ASSEM_ask_prototype_of_occ(child);
            if (std::find(met.begin(), met.end(), part) != met.end()) continue;
            met.push_back(part);
            queue.push_back(child);
            if (*list == nullptr && QX_LIST_create(list) != 0) return -1;
            QX_LIST_put_item(*list, child);
        }
    }
    return 0;
}

int zb_std_is_part_occ_in_proto_list(tag_t object, qx_list_p_t list, tag_t* match) {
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
    int several = zb_str_list_count(entries) > 1;
    ORTZSHARE_UI_set_item_sensitive(dialog, "COMPONENT_LAB", -1, several);
    ORTZSHARE_UI_set_item_sensitive(dialog, "SUBCOMPONENT", -1, several);
    zb_free_str_list(&entries);
    return 0;
}

int zb_std_add_parent_to_parent_list(int dialog, tag_t object) {
    tag_t instance = NULL_TAG;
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
    ORTZSHARE_UI_select_item_text(dialog, "PARENT", name.c_str(), 1);
    zb_set_parent_part(dialog);
    return 0;
}

int zb_set_std_refset(int dialog, tag_t occurrence) {
    char name[133] = "";
    if (ORTZSHARE_ask_current_refset(occurrence, name) != 0) return -1;
    int index = std::strcmp(name, "TRUE") == 0    ? 0
                : std::strcmp(name, "FALSE") == 0 ? 1
                : std::strcmp(name, "None") == 0  ? 2
                                                  : -1;
    if (index < 0) return -1;
    return ORTZSHARE_UI_select_item_index(dialog, "REFSET", index);
}

} // extern "C"
