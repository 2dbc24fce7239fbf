/* Position codes of a placement, picks of points and faces, and point patterns.

   Position codes: 1000 WCS, 1001 PLANE (-1 when no plane was chosen), 1002 POINT, 1003 any other
   text, 1004 MATE, 1005 WCS_XY, 1006 ABSOLUTE, 1007 REPOSITION, 1008 POINT PATTERN. Texts are
   compared whole and with case. Origins and axes handed back are in the work part's coordinates.

   The plane-view option (-1 until set; 1: the work view is turned to the WCS when a plane is
   picked) lives as long as the library is loaded.

   Pattern parts hold point objects V1 .. V16 that carry the integer attribute POINT_PATTERN, and
   may hold expressions POINTPATTERN_<n>_ON_OFF that switch copy n on (non-zero) and off (0). */
#ifndef ORTZCOMINT_STD_POSITION_H
#define ORTZCOMINT_STD_POSITION_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

typedef struct qx_list_s* qx_list_p_t;

enum {
    ZB_POS_WCS = 1000,
    ZB_POS_PLANE = 1001,
    ZB_POS_POINT = 1002,
    ZB_POS_OTHER = 1003,
    ZB_POS_MATE = 1004,
    ZB_POS_WCS_XY = 1005,
    ZB_POS_ABSOLUTE = 1006,
    ZB_POS_REPOSITION = 1007,
    ZB_POS_POINT_PATTERN = 1008
};

#ifdef __cplusplus
extern "C" {
#endif

/* The code of a POSITION text; origin (3) and axes (X then Y, 6) set as the code says, the chosen
   plane object for "PLANE" (plane may be NULL for other texts). */
int zb_std_position1(const char* text, double origin[3], double axes[6], tag_t* plane);
/* Puts the WCS on a selected face, datum plane or plane: the new coordinate system or 0. */
tag_t zb_std_wcs_on_face(const char* prompt, double axes[6], tag_t* plane);
/* 1 planar face of a solid, 2 datum plane, 3 plane, -1 anything else. */
int zb_std_ask_plane_kind(tag_t object);
/* Puts the WCS on a planar face, datum plane or plane; 0. */
int zb_change_face_view(tag_t object);
/* A coordinate system made the WCS from an origin point, a point on X, a point towards Y, at the
   centre; 0 when the points do not span a plane. */
tag_t zb_std_set_wcs_by_points(const double origin[3], const double x_point[3], const double y_point[3],
                               const double centre[3]);

/* Picks a point (the picked point object in *point_object, or 0): 0 picked, else cancelled. The
   first projects the pick onto the XY plane of the WCS. */
int zb_select_point_onwcs(const char* prompt, tag_t* point_object, double origin[3]);
int zb_std_pick_point(const char* prompt, tag_t* point_object, double origin[3]);
/* The point-construction dialog: 0 with the point in WCS coordinates, else the dialog's answer. */
int zb_std_pick_wcs_point(const char* prompt, double point[3]);
/* One pick for every "ZB_PICK" row of the expression section: the row's name and the depth of the
   picked point below the XY plane of the WCS appended to the string lists. 0, -1 on a cancel. */
int zb_std_pick_sheet_points(const sheet_table* sheet, char*** names, char*** values);

/* Single selections: 0 with the object, -3 when the host's selection fails, or the answer
   negated. */
int zb_std_select_face(const char* prompt, int scope, tag_t* object);
int zb_std_select_point_pattern(const char* prompt, int scope, tag_t* object);
/* Selection filters (1 accept, 0 reject). */
int zb_std_face_filter(unsigned int object, int type[3], void* user_data, int selection);
int zb_std_pattern_point_filter(unsigned int object, int type[3], void* user_data, int selection);
int zb_std_show_pattern_temporary_text(tag_t point);

/* Adds the further copies of a point pattern (the add loop made the first), mates each copy's
   origin to its point V<n> and gives it the switch POINTPATTERN_<n>_ON_OFF; the copies are
   appended to list (may be NULL). 0, or -1 when the pattern part or the file is missing. */
int zb_std_add_pattern_instances(tag_t parent, const char* file, const char* refset_name,
                                 const char* component_name, qx_list_p_t list);

void kq_set_view_opt(int option);
int kq_ask_view_opt(void);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
