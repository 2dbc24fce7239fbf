/* Drafting of the host: drawings (sheets), views, section lines, annotation, parts lists,
   tabular notes, ordinates, drafting preferences, part import and the mold application's
   hole-report services. This header holds what all drafting headers share and includes them all.

   Drafting objects are host objects: each has a tag, a type and subtype, a name and the part that
   owns it, so the host's object calls (names, cycling by type, deletion) work on them. Undo marks
   restore all drafting state, and part files keep it (section "drafting").

   Object types: drawing 62; view 60 (subtype 0 saved model view, 7 imported view, 8 section view,
   10 the sheet's own view); notes 25/1, ID symbols 25/3, tabular notes 25/4, centre lines 25/5,
   section lines 25/6; groups 15; table sections 165/0, parts lists 165/11, table rows 165/12,
   table cells 165/13; ordinate origins 26/18, ordinate margins 26/19, ordinate dimensions 26/1
   (horizontal) and 26/2 (vertical). */
#ifndef QX_DRAFTING_H
#define QX_DRAFTING_H

/* The drafting object codes above, by name. */
#define QX_DRAFT_ANNOTATION_TYPE 25
#define QX_DRAFT_NOTE_SUBTYPE 1
#define QX_DRAFT_ID_SYMBOL_SUBTYPE 3
#define QX_DRAFT_TABULAR_NOTE_SUBTYPE 4
#define QX_DRAFT_CENTRELINE_SUBTYPE 5
#define QX_DRAFT_SECTION_LINE_SUBTYPE 6
#define QX_DRAFT_VIEW_TYPE 60
#define QX_DRAFT_DRAWING_TYPE 62
#define QX_DRAFT_SECTION_GROUP_TYPE 198 /* a section view's cut of one body (see draw.h) */

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

/* Host codes of the drafting calls. */
#define QX_DRAFT_ERR_BAD_TAG 960001      /* not an alive object of the kind the call takes */
#define QX_DRAFT_ERR_BAD_ARGUMENT 960002 /* a null output, an empty name, a value out of range */
#define QX_DRAFT_ERR_NAME_EXISTS 960003  /* a drawing or view of that name exists */
#define QX_DRAFT_ERR_NOT_FOUND 960004    /* nothing of that name */
#define QX_DRAFT_ERR_NO_PART 960005      /* no displayed or work part */
#define QX_DRAFT_ERR_INDEX 960006        /* index out of range */
#define QX_DRAFT_ERR_NO_DRAWING 960007   /* no current drawing */
#define QX_DRAFT_ERR_FILE 960008         /* a part file that cannot be read */
#define QX_DRAFT_ERR_NO_PLIST 960009     /* the part has no parts list */
#define QX_DRAFT_ERR_NO_LIBRARY 960010   /* a run-time library that cannot be loaded */

#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/kq_hole.h"
#include "qx/plist.h"
#include "qx/tabnote.h"
#include "qx/view.h"

#endif
