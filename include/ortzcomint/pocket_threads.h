/* Threads of pockets: the thread record, the thread spreadsheet "thread_standard_dat.xls", the
   thread-attribute test of a tool body and the thread cut after a pocket's subtraction. */
#ifndef ORTZCOMINT_POCKET_THREADS_H
#define ORTZCOMINT_POCKET_THREADS_H

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ZB_THREAD_TEXT_SIZE 50

/* Thread data of one screw size. Numeric fields hold the sheet's text, or a converted number
   printed with "%f". `depth` is empty when the sheet has no DEPTH field. */
typedef struct ZB_thread_dat {
    char form[ZB_THREAD_TEXT_SIZE];
    char callout[ZB_THREAD_TEXT_SIZE];
    char major_dia[ZB_THREAD_TEXT_SIZE];
    char minor_dia[ZB_THREAD_TEXT_SIZE];
    char pitch[ZB_THREAD_TEXT_SIZE];
    char tap_drill_dia[ZB_THREAD_TEXT_SIZE];
    char shaft_dia[ZB_THREAD_TEXT_SIZE];
    char depth[ZB_THREAD_TEXT_SIZE];
} ZB_thread_dat;

/* Fills `data` for the screw of `part` (expressions SCREW_DIA and THREAD_PITCH, in the part's
   `units`: 1 mm, 2 inch) from the thread sheet. With `given` non-zero the sheet is `form`, else
   the customer default KQ_Pocket_ThreadForm chooses it. The part's sizes are looked up in the
   sheet's own unit (Metric: mm, Unified: inch); the sizes handed back are in the project's unit.
   0 (also when the sheet holds no record at all, leaving `data` unfilled), -1 on failure (no part,
   no sizes, no sheet, no matching record): `data` is then untouched. */
int zb_get_thread_parameters(int units, tag_t part, int given, const char* form, ZB_thread_dat* data);

/* 1 when a cylindrical face of the body carries KQ_HOLE_THREAD = 1; otherwise the last
   KQ_HOLE_THREAD value read on a cylindrical face (0 when none); -1 when the faces cannot be read. */
int zb_check_thread_attribute(tag_t body);

/* The start face of a thread between two planar candidate faces (occurrences in the assembly),
   decided by the tool's clearance-hole faces (KQ_HOLE_SHCS_CLR) in the first body of the FALSE
   reference set of the tool's part. 0 and *start, or -1 when nothing decides. */
int zb_pocket_thread_start_face(tag_t tool_component, tag_t candidate1, tag_t candidate2, tag_t* start);

/* Threads the faces of a pocket's subtract feature that carry KQ_HOLE_THREAD = 1: method 1 a
   symbolic thread, 2 a thread offset face following the tool part's expression "t_off". Faces
   get ZB_SCREW_EXIST 1 (threaded) or 0 (given up; the cut ends there). -1 when the feature, its
   body or its faces are missing, else 0. */
int zb_pocket_create_threads(tag_t feature, tag_t tool_component, int method);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
