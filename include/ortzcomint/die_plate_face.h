/* The die application's plate face dialog "svx_sel_face.dlg" (the top or bottom face of a die-set
   plate or of a sub-die-frame's plate, from a filtered list or by picking) and its default options
   read from the die project's variable part.

   Die-set plate titles, in search order: "TCP", "TSB", "TP", "DS", "PB", "BCP". Sub-die-frame
   plate titles: "TBP2", "TBP", "PP", "BP", "SP", "DP", "BBP", "BBP2". Sub-die-frames: the
   components directly under the die base (SVX_DB) carrying "SUB", at most 30. A plate's faces are
   named "TOP"/"BOTTOM", or "TOP_0"/"BOTTOM_0" (taken first). List entries: "<plate>:TOP",
   "<plate>:BOTTOM". */
#ifndef ORTZCOMINT_DIE_PLATE_FACE_H
#define ORTZCOMINT_DIE_PLATE_FACE_H

#include "qx/core_types.h"
#include "qx/styler.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the dialog modally; *face gets the chosen face (an occurrence when its part has one, 0 when
   none), *response the host's response. The host's result of the dialog creation. */
int SVX_STD_sel_face(tag_t* face, int* response);
/* Index of the selected entry of a list item (-1 none or unreadable); its text into text (133
   bytes) when one is selected. */
int SVX_STD_get_list(int dialog, const char* item, char* text);
/* SHUT_HEIGHT, MACHINE_STROKE, PUNCH_PENETRATION, PUNCH_DIE_CLEARANCE, STRIP_LIFT_HEIGHT of the
   variable part (SVX_VAR), in that order; a value that cannot be had is 0. Returns 0, or -1 when
   none could be had (no variable part, or every evaluation failed). */
int SVX_read_default_options_from_part(double values[5]);

/* Callbacks of the dialog (client data: the tag_t* of the chosen face). */
int SVX_SELFACE_constr_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int SVX_SELFACE_destr_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int SVX_SELFACE_ok_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int SVX_SELFACE_back_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int SVX_SELFACE_cancel_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int SVX_SELFACE_die_frame_change_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int SVX_SELFACE_filter_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int SVX_SELFACE_single_click_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);
int SVX_SELFACE_double_click_cb(int dialog, void* client, QX_STYLER_item_value_type_p_t value);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
