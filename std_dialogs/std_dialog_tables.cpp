// Callback tables of the standard-part dialogs. The navigation entries and the start of the
// constructor (title and catalog list) are in place; the item callbacks join the tables as the
// dialog's operations are built.
#include "std_dialogs/std_dialog_tables.h"

#include "ortzcomint/std_client_data.h"
#include "ortzcomint/std_engine.h"
#include "qx/session.h"

namespace {

// The shared callback that does nothing and ends the dialog.
int STD_close_cb(int, void*, QX_STYLER_item_value_type_p_t) { return 1; }

// Constructor: the record's title when it has one, and the catalogs in the CAT list.
int STD_constr_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    if (QX_SESSION_open() != 0) return 1;
    auto* record = static_cast<kq_std_client_data*>(client_data);
    if (record != nullptr) {
        if (record->title[0] != '\0') {
            QX_STYLER_item_value_type_t v{};
            v.item_id = QX_STYLER_DIALOG_INDEX;
            v.item_attr = QX_STYLER_LABEL;
            v.value.string = record->title;
            QX_STYLER_set_value(dialog, &v);
        }
        if (record->catalog_names != nullptr) {
            zb_change_option_items(dialog, "CAT", nullptr, record->catalog_names);
            record->current_catalog = 0;
        }
    }
    QX_SESSION_close();
    return 0;
}

QX_STYLER_callback_info_t mold_table[] = {
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 1, STD_constr_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, STD_close_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, STD_close_cb},
    {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
};

QX_STYLER_callback_info_t die_table[] = {
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 1, STD_constr_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, STD_close_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, STD_close_cb},
    {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
};

} // namespace

namespace ortz {

QX_STYLER_callback_info_t* std_dialog_table(bool die, int* count) {
    if (die) {
        if (count) *count = static_cast<int>(sizeof die_table / sizeof die_table[0]);
        return die_table;
    }
    if (count) *count = static_cast<int>(sizeof mold_table / sizeof mold_table[0]);
    return mold_table;
}

} // namespace ortz
