// What the mold-base sources share: the part that carries an attribute title, the component add of
// a mold base, and the records of a sheet taken by row (so that a catalog, type or size name is
// never read as search language).
#pragma once

#include "ortzshare/sheet.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <vector>

namespace ortz {

// The installed file added to the parent as the component "MOLD BASE" at the identity placement,
// under the tool's assembly options (the previous ones back afterwards). The component's part, or
// NULL_TAG when it was not added; `instance` (when given) receives the new instance.
inline tag_t add_moldbase_component(tag_t parent, const char* file, tag_t* instance = nullptr) {
    QX_ASSEM_options_t previous{};
    bool options_set = TOOLING_ASSY_set_kq_assem_options(&previous) == 0;
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0}, transform[4][4];
    TOOLING_ASSY_pack_transform(origin, axes, transform);
    tag_t added = NULL_TAG;
    int rc = TOOLING_add_component_to_assy(parent, file, "", "MOLD BASE", transform, &added);
    if (options_set) QX_ASSEM_set_assem_options(&previous);
    if (instance != nullptr) *instance = added;
    return rc == 0 && added != NULL_TAG ? QX_ASSEM_ask_child_of_instance(added) : NULL_TAG;
}

// The part that carries the attribute title; NULL_TAG when none or the look-up fails.
inline tag_t moldbase_attribute_part(const char* title) {
    tag_t part = NULL_TAG;
    if (TOOLING_ask_attribute_part(title, &part) != 0) return NULL_TAG;
    return part;
}

// The record rows of a sheet in order: the rows after the field names up to the first empty or
// keyword row.
inline std::vector<int> moldbase_record_rows(const sheet_table* t) {
    std::vector<int> out;
    int start = sheet_ask_field_start_no(t);
    for (int r = start; start >= 0 && r < t->row_count; ++r) {
        char** row = t->rows[r];
        if (row == nullptr || row[0] == nullptr || sheet_str_is_keyword(row[0]) > 0) break;
        out.push_back(r);
    }
    return out;
}

// The row of the record at `index` (0 the first), -1 when the sheet has fewer records.
inline int moldbase_record_row(const sheet_table* t, int index) {
    std::vector<int> rows = moldbase_record_rows(t);
    return index >= 0 && index < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(index)] : -1;
}

// Counts the Apply actions that went on to change the model (an install or change of a mold base,
// a concept mold base added or updated); the dialog keeps its undo step only for those.
inline int& moldbase_changes_made() {
    static int count = 0;
    return count;
}

// Faces, curves and bodies linked from the plates follow them, and the parts placed on them with
// them; told when the update fails.
inline void moldbase_links_follow() {
    if (JAXI_UPDATE_do_interpart_update(0) != 0)
        uc1601(QX_MSG_translate("Not every part placed on the mold base could follow it: the update failed."),
               1);
}

} // namespace ortz
