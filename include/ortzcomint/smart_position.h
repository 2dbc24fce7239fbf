/* Smart position of a standard part and its position dialog "zb_position_ui.dlg".

   A part placed on a plate face or at a point has its origin (its from point) mated to a smart
   point (the mated point) on a face linked into the assembly; two dimensions D1 and D2 along the
   WCS axes measure the mated point from a reference point (the datum point) defined by edges, the
   face centre or a constructed point. When the plate moves, the part follows.

   Attributes, written through handles so that they survive closing the assembly:
     on the standard part's occurrence  "ZB_SMART_POSITION" ("0" not yet associated, "1"
                                        associated), "KQ_SO_ASSOC_FACE_HANDLE",
                                        "KQ_SO_FACE_PART_HANDLE", "KQ_SO_FROM_POINT_HANDLE"
     on the from point                  "KQ_SO_DATUM_POINT_HANDLE", "KQ_SO_MATED_POINT_HANDLE"
     on a face's prototype              "KQ_SO_OFFSET_DPLANE_HANDLE"

   Dialog items: FACE_CEN, NEW_POS, RESELECT (always hidden), CREAT_ASSOC, BREAK_ASSOC (buttons),
   DIM1, DIM2 (reals), DRAG (button), DECI_PLACE (integer), TOP_VIEW (toggle), X_INC, Y_INC
   (reals: the snapping steps of the drag). The plane view (TOP_VIEW) is kept in the
   last-settings file "kq_std_ui_temp.txt" as the line "StdPlaneView=<0|1>"; the other lines of
   that file stay as they are. */
#ifndef ORTZCOMINT_SMART_POSITION_H
#define ORTZCOMINT_SMART_POSITION_H

#include "ortzcomint/smart_points.h"
#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Resets a record: reference method 3, update option 1, all else 0 but std_occurrence. */
void kq_so_init_smart_position(sKQ_SO_Position_t* record);

/* Places a part on a face (plane position) or at a point and runs the position dialog: the
   dialog's response (2 OK), or -1. */
int kq_so_create_plane_position(tag_t face, tag_t point_object, double position[3], tag_t std_occurrence,
                                tag_t* datum_point, int* top_view);
int kq_so_create_point_position(tag_t point_object, const double position[3], tag_t std_occurrence,
                                tag_t* datum_point, int* top_view);
/* 1 no usable smart position (the caller opens the host's reposition dialog), 0 the dialog ran,
   2 the lost-face question was dismissed, -1 failure. */
int kq_so_reposition_smart_position(int dialog_id, int keep_selection, tag_t std_occurrence,
                                    sKQ_SO_Position_t* record, int* top_view);
/* 1 no smart position, 0 or a host status after removal, -1 when the data is incomplete. */
int kq_so_delete_smart_position_data(tag_t std_occurrence);

/* D1 and D2 of a target position from a datum position (work-part coordinates): never negative,
   directions the signed WCS axes (absolute). */
int kq_so_get_offset_values(const double datum[3], const double target[3], double directions[2][3],
                            double dimensions[2]);
int kq_so_ask_offset_values(tag_t datum_point, tag_t mated_point, double directions[2][3],
                            double dimensions[2]);

/* The position dialog on a record: the creation status; *response the closing response. */
int zb_position_ui(sKQ_SO_Position_t* record, int* response, int* top_view);

int POS_const_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_ok_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_cancel_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_face_center_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_sel_point(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_reselect_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_creat_assoc_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_break_assoc_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_dim_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_drag_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_decimal_place_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int POS_change_view_cb(int dialog_id, void* client_data, QX_STYLER_item_value_type_p_t value);
int pos_edge_filter_cb(unsigned int object, int type[3], void* user_data, int selection);
int pos_edge_sel_cb(int n_selected, unsigned int* selected, int n_deselected, unsigned int* deselected,
                    void* user_data, int selection);

/* The host's component reposition dialog for occurrences: 0, the host's response in *response. */
int zb_reposition_std(int* response, int count, const tag_t* occurrences);
/* Turns a placed part 180 degrees about its Y axis (its X negated); the cooling checks run
   again. 0 or -1. */
int zb_flip_std_direction(tag_t occurrence);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
