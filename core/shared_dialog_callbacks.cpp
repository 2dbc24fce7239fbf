// Callbacks shared by many dialogs of the library: one keeps the dialog open and does nothing
// else, one ends the dialog with the response of the button pressed. Each is exported under the
// names the dialogs' callback tables use.
#include "ortzcomint/drafting.h"

#include "qx/session.h"

extern "C" {

// Opens a session and closes it again at once, then returns 0. When the open fails it returns 1
// and closes nothing. The dialog id, client data and value are not read.
int KQ_HR_AD_select_step_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    if (QX_SESSION_open() != 0) return 1;
    QX_SESSION_close();
    return 0;
}

// Always returns 1. The session is closed only when the open succeeded, so a failed open still
// gives 1.
int KQ_HR_AD_ok_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    if (QX_SESSION_open() == 0) QX_SESSION_close();
    return 1;
}

// Passes its arguments through unchanged and returns what KQ_HR_AD_select_step_cb returns: 0 after
// a successful open and close, 1 when the open fails.
int CLEARPART_destr_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int INTERPART_dest_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int INTERPART_feature_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
// Same result as KQ_HR_AD_select_step_cb, since the arguments are forwarded as received and that
// callback reads none of them.
int KQ_DR_COMP_mlst_views_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int KQ_DR_COMP_str_ndname_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int KQ_DR_NAME_part_list_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int KQ_DR_TYPE_mlst_types_act_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
// The double-click entry gives the same result as the plain selection callbacks.
int KQ_DR_TYPE_mlst_types_double_click_cb(int dialog_id, void* client_data,
                                          QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int KQ_HR_PREF_opt_cat_id_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int KQ_HR_PREF_opt_hole_id_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int STD_CLEAR_enter_file_name_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int STD_CLEAR_value_changed_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
int STD_REG_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}
// The last name exported for KQ_HR_AD_select_step_cb.
int ZB_COOL_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_select_step_cb(dialog_id, client_data, value);
}

// Forwards to KQ_HR_AD_ok_cb, so it always returns 1 whether or not the session opened.
int CHANGE_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int CLEARPART_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int CLEARPART_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int GEO_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int INTERPART_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int KQ_DR_ESL_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
// Same as every name below: returns 1 after the session open/close attempt.
int KQ_DR_ESL_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int KQ_DR_SECT_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int KQ_DR_TYPE_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int KQ_DR_TYPE_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int KQ_DR_VW_SEL_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int KQ_HR_ORG_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}
int STD_back_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value) {
    return KQ_HR_AD_ok_cb(dialog_id, client_data, value);
}

} // extern "C"
