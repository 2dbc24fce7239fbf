// The selection of a drafting dialog and the objects it holds, shared by the pages and dialogs that
// let the user pick in the graphics window.
#pragma once

#include "qx/core_types.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <vector>

namespace ortz::draft {

// The dialog's selection; 0 when it cannot be asked (the host's status is answered).
inline int dialog_selection(int dialog_id, int* selection) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = QX_STYLER_DIALOG_INDEX;
    v.item_attr = QX_STYLER_SELECTION;
    int rc = QX_STYLER_ask_value(dialog_id, &v);
    *selection = rc == 0 ? v.value.integer : 0;
    return rc;
}

// The objects of a selection, in the host's order (none when it cannot be asked).
inline std::vector<tag_t> selected_objects(int selection) {
    int n = 0;
    unsigned int* objects = nullptr;
    std::vector<tag_t> out;
    if (QX_UI_ask_sel_object_list(selection, &n, &objects) == 0 && objects != nullptr)
        out.assign(objects, objects + n);
    QX_free(objects);
    return out;
}

// The type and subtype of an object a selection filter is asked about: the host's pair when it gives
// one, else asked of the object. False when neither answers.
inline bool filter_object_type(tag_t object, const int* type, int* t, int* subtype) {
    *t = 0;
    *subtype = 0;
    if (type != nullptr) {
        *t = type[0];
        *subtype = type[1];
        return true;
    }
    return QX_OBJ_ask_type_and_subtype(object, t, subtype) == 0;
}

} // namespace ortz::draft
