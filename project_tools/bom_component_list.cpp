// The component list dialog of the bill of materials: shows the parts that make up one parts-list
// row and lets the user pick one (pick mode) or just look at them, highlighting the chosen one.
#include "core/host_helpers.h"
#include "ortzcomint/bom.h"
#include "project_tools/bom_internal.h"

#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"

#include <string>
#include <vector>

using namespace ortz::bom;

namespace {

// The list item's id: the callback table and every value read or set on the list use it.
constexpr const char* kListItem = "LIST";

// Shared between kq_bom_component_list and the dialog callbacks, which get only the dialog id and
// the names; it is reset on each call before the dialog is made, and count bounds every index into
// the names.
struct ComponentListState {
    int count = 0;
    int mode = 0;
    int picked_row = -1; // -1: nothing picked (Cancel, close box)
};
ComponentListState s_list;

// Gives -1 when the ask fails or the value is not an integer; the value is freed only after a
// successful ask.
int selected_row(int dialog_id) {
    QX_STYLER_item_value_type_t value{};
    value.item_id = kListItem;
    value.item_attr = QX_STYLER_VALUE;
    value.indicator = QX_STYLER_SELECTED_INDEX;
    if (QX_STYLER_ask_value(dialog_id, &value) != 0) return -1;
    int row = value.value_type == QX_STYLER_INTEGER_VALUE ? value.value.integer : -1;
    QX_STYLER_free_value(&value);
    return row;
}

} // namespace

// The nav item starts insensitive and, in mode 1, is turned sensitive by a list activation. The
// loop reads at most s_list.count names, so client_data must hold that many; a name uc4574 cannot
// turn is shown raw.
extern "C" int BOM_LST_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    ortz::set_item_int(dialog_id, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 0, 0);
    char** names = static_cast<char**>(client_data);
    std::vector<std::string> shown;
    for (int i = 0; i < s_list.count && names != nullptr; ++i) {
        char name[QX_FILE_SPEC_BUFSIZE] = "";
        if (uc4574(names[i] != nullptr ? names[i] : "", QX_FILE_TYPE_PART, name) != 0) {
            qx::copy_to_buffer(name, sizeof name, names[i] != nullptr ? names[i] : "");
        }
        shown.emplace_back(name);
    }
    // The pointers are taken only after `shown` is complete: an earlier emplace_back could
    // reallocate and move the strings they point into.
    std::vector<char*> entries;
    for (std::string& name : shown)
        entries.push_back(name.data());
    QX_STYLER_item_value_type_t value{};
    value.item_id = kListItem;
    value.item_attr = QX_STYLER_SUBITEM_VALUES;
    value.count = static_cast<int>(entries.size());
    value.value.strings = entries.data();
    QX_STYLER_set_value(dialog_id, &value);
    return 0;
}

// OK and a double click on the list both end here, recording the highlighted row as the pick.
extern "C" int BOM_LST_ok_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    SessionGuard session;
    if (!session.ok()) return 1;
    s_list.picked_row = selected_row(dialog_id);
    return 1;
}

// Highlights are cleared first, so only the activated part stays lit. A missing or out-of-range
// subitem index falls back to the list's selected row.
extern "C" int BOM_LST_list_active_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    SessionGuard session;
    if (!session.ok()) return 1;
    if (s_list.mode == 1) ortz::set_item_int(dialog_id, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 1, 0);
    QX_DISP_clear_highlights();
    int row = value != nullptr ? value->subitem_index : -1;
    if (row < 0 || row >= s_list.count) row = selected_row(dialog_id);
    char** names = static_cast<char**>(client_data);
    if (names != nullptr && row >= 0 && row < s_list.count) zb_complist_set_part_highlight(names[row]);
    return 0;
}

// A negative count becomes 0, so no row can be shown or picked. With count 3 and row 1 picked,
// picked receives part_names[1].
extern "C" int kq_bom_component_list(int mode, int count, char** part_names, int* response, char* picked) {
    s_list.count = count < 0 ? 0 : count;
    s_list.mode = mode;
    s_list.picked_row = -1;
    static QX_STYLER_callback_info_t callbacks[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, BOM_LST_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, BOM_LST_ok_cb},
        {kListItem, QX_STYLER_ACTIVATE_REASON, 0, BOM_LST_list_active_cb},
        {kListItem, QX_STYLER_DOUBLE_CLICK_REASON, 0, BOM_LST_ok_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    int dialog_response = 0;
    // The 5 counts the table's end marker as well.
    int rc = QX_STYLER_create_dialog("kq_bom_component_list.dlg", callbacks, 5, part_names, &dialog_response);
    // A failure is shown in the status line only; response and picked are still written below.
    if (rc != 0) {
        const std::string message = ortz::fail_text(rc);
        QX_UI_set_status(message.c_str());
    }
    if (response != nullptr) *response = dialog_response;
    if (picked != nullptr) {
        // Only a row picked with OK is handed back; a cancelled dialog hands back no name.
        const bool chosen = rc == 0 && s_list.picked_row >= 0 && s_list.picked_row < s_list.count &&
                            part_names != nullptr && part_names[s_list.picked_row] != nullptr;
        // picked must hold QX_NAME_BUFSIZE bytes.
        qx::copy_to_buffer(picked, QX_NAME_BUFSIZE, chosen ? part_names[s_list.picked_row] : "");
    }
    return rc;
}
