/* Host services the bill-of-materials command needs: the default drawing parameters of the
   Drafting application and the electrode services of the electrode application.

   Electrodes in this stand-in: a part is an electrode when it carries the string attribute
   "JQ_ELECTRODE". It was made by Move Component while its "JQ_COPY_TYPE" is "MOVE_COMPONENT";
   it has been moved by hand while it carries "JQ_MOVED" = "1". */
#ifndef QX_LIBNEEDS_BOM_HOST_H
#define QX_LIBNEEDS_BOM_HOST_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Default parameters of a new drawing: its name (30 characters + end), its sheet size (height,
   width in the part's units), its scales (drawing scale, view scale), the units (1 mm, 2 inch, as
   the work part) and the projection angle (1 first, 3 third). A4 landscape, scale 1, third angle,
   named "SH1". */
int QX_KQ_ask_default_drawing_params(char name[31], double size[2], double scales[2], int* units,
                                     int* projection);
/* Creates a drawing of custom size from those parameters; it becomes the current drawing. */
int QX_KQ_create_drawing_with_params(const char* name, const double size[2], const double scales[2],
                                     int units, int projection, tag_t* drawing);

/* *created = 1 when the electrode was made by Move Component (see above), else 0. */
int QX_JQ_ask_created_by_move_component(tag_t part, int* created);
/* Repairs an electrode's position attributes: writes "JQ_ELE_POSITION" = "x,y,z" of its first
   occurrence in the session ("0,0,0" when it has none). */
int QX_JQ_repair_position_attributes(tag_t part);
/* Validates one electrode: *moved = 1 when it was moved by hand, with the reason code in *reason
   (1: moved), else *moved = 0. */
int QX_JQ_validate_moved_electrode(tag_t part, int* moved, int* reason);
/* Updates moved electrodes: each loses "JQ_MOVED" and gets "JQ_COPY_TYPE" = "ELE_MOVE". */
int QX_JQ_update_moved_electrodes(int count, const tag_t* electrodes, const int* reasons);

#ifdef __cplusplus
}
#endif

#endif
