/* Coordinate systems: matrix objects (type 55), CSYS objects (type 45), the WCS of the displayed
   part, and point mapping between absolute (1), work-part (2) and WCS (3) coordinates.
   Matrices are 9 doubles, row-major, rows = X, Y, Z axes; a point p in a CSYS is
   origin + p[0]*X + p[1]*Y + p[2]*Z. */
#ifndef QX_CSYS_H
#define QX_CSYS_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QX_CSYS_ROOT_COORDS 1     /* absolute coordinates of the displayed part */
#define QX_CSYS_WORK_COORDS 2     /* coordinates of the work part (through the work occurrence) */
#define QX_CSYS_ROOT_WCS_COORDS 3 /* coordinates in the WCS */
#define QX_CSYS_MODEL_COORDS                                                                                 \
    4 /* absolute coordinates of the model (the displayed part is the                                        \
         root here, so the same as 1) */

/* A matrix object in the work part; the rows are made orthonormal (refused when degenerate). */
int QX_CSYS_create_matrix(const double matrix[9], tag_t* matrix_id);
int QX_CSYS_ask_matrix_values(tag_t matrix_id, double matrix[9]);
/* A CSYS in the work part at `origin` with the orientation of a matrix object. */
int QX_CSYS_create_csys(const double origin[3], tag_t matrix_id, tag_t* csys);
/* As QX_CSYS_create_csys, but not written with the part. */
int QX_CSYS_create_temp_csys(const double origin[3], tag_t matrix_id, tag_t* csys);
int QX_CSYS_ask_csys_info(tag_t csys, tag_t* matrix_id, double origin[3]);

/* The WCS of the displayed part (absolute at first). Setting takes the position and orientation
   of a CSYS; saving gives a temporary CSYS holding the present WCS, to set back later. */
int QX_CSYS_ask_wcs(tag_t* wcs);
int QX_CSYS_set_wcs(tag_t csys);
int QX_CSYS_save_wcs(tag_t* saved);
/* Origin and orientation of the WCS at once. */
int QX_CSYS_ask_wcs_info(double origin[3], double matrix[9]);

/* Maps a point between the coordinate codes above. */
int QX_CSYS_map_point(int input_csys, const double input[3], int output_csys, double output[3]);
/* The host's context point adjustment: the same mapping under the name the library calls
   (e.g. from context 3, the WCS, to context 4, the model). */
int QX_CSYS_adjust_context_point(int from_context, const double input[3], int to_context, double output[3]);

#ifdef __cplusplus
}
#endif

#endif
