/* Further calls on smart objects and the work view: the update option a smart point is kept
   with, handing one smart point the definition of another (the parameter replacement that lets a
   mate on the first follow), and the legacy call that orients the work view along the WCS.
   Every call returns 0 or a host code (qx/modeling.h). */
#ifndef QX_SMART_OBJECTS_H
#define QX_SMART_OBJECTS_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Update option of a smart point (1 within the part's own update, 2 after the points it is built
   on; 1 for a point that was never given one). Kept with the point. */
int QX_SO_set_update_option(tag_t point, int option);
int QX_SO_ask_update_option(tag_t point, int* option);
/* The smart point `point` takes the definition of `source` (how it is computed, what it is built
   on, its parameters and update option); it keeps its tag, name, attributes and whatever refers
   to it, and moves to where `source` is. `source` is left as it is. Both must be smart points of
   one part. */
int QX_SO_replace_point_with(tag_t point, tag_t source);
/* A line from one point of the work part to another, kept with them: built again wherever they
   stand after a change (its parents are the two points). */
int QX_SO_create_line(tag_t start, tag_t end, tag_t* line);
/* Smart points of the part built on `point` (directly), in feature order. */
int QX_SO_ask_dependent_points(tag_t point, int* n, tag_t** points);

/* Orients the work view: option 2 along the WCS (its X to the right, Y up, Z towards the
   viewer). Other options are refused with QX_MODL_ERR_BAD_ARGUMENT. */
int QX_VIEW_orient_work_view(int option);

#ifdef __cplusplus
}
#endif

#endif
