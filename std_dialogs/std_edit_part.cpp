// The lists of an edited standard part: SUBCOMPONENT, PARENT and REFSET, and the parts below it.
#include "ortzcomint/std_edit_part.h"

#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzshare/assembly.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/parts.h"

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

} // namespace

extern "C" {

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
