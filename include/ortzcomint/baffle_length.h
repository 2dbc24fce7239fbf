/* Length of a cooling baffle: "MAX_LENGTH" of a baffle ("KQ_COMPONENT_NAME" "COOL_BAFFLE") is
   worked out from where its body crosses the core or cavity trim sheet, less an axial clearance,
   with the diameters "HOLE_1_DIA" and "HOLE_2_DIA" widened by a radial clearance while measuring.

   The side and the clearances are asked once in the dialog "zb_cool_baffle_ui.dlg" (RADIO_0 the
   side, REAL_1 the axial, REAL_2 the radial clearance) and kept on the baffle part in
   "KQ_BAFFLE_ATTR": "CORE_SEED_SHEET" or "CAVITY_SEED_SHEET", "*", the axial and "*", the radial
   clearance (each "%f"); a missing clearance reads as 0.25. A negative clearance is refused. */
#ifndef ORTZCOMINT_BAFFLE_LENGTH_H
#define ORTZCOMINT_BAFFLE_LENGTH_H

#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

typedef struct BaffleData_s {
    double axial_clearance;
    double radial_clearance;
    int side; /* 0 core, 1 cavity */
} BaffleData;

#ifdef __cplusplus
extern "C" {
#endif

/* 0 done or nothing to do, -2 the clearances were not confirmed (nothing changed), -1 failure.
   The work part is restored on every way out. */
int zb_adjust_baffle_length(tag_t parent_occurrence, tag_t baffle);
/* The computation for a baffle prototype with its side and clearances (from the attribute when
   attribute_present, else asked); direction +1 or -1 along absolute Z. 0, -2 or -1 as above. */
int zb_adjust_baffle_length_core(tag_t prototype, int attribute_present, int side, int direction,
                                 double axial_clearance, double radial_clearance);
/* Opens the baffle dialog: the creation status (0 when the session cannot be opened, with
   response 0); *response 2 is OK. */
int zb_get_baffle_adjust_data(BaffleData* data, int* response);

int ZB_COOL_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int ZB_COOL_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
/* The apply callback is the library's shared keep-open callback. */
int ZB_COOL_apply_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int ZB_COOL_set_axial_clearance_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int ZB_COOL_set_radial_clearance_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int ZB_COOL_Surface_side_change(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
