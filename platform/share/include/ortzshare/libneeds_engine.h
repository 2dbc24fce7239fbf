/* Sibling services the standard-part engine uses: the project unit, the project's attribute-part
   lookup and the application's user-defined objects (lock objects and the indexed objects that
   keep "name=value" assignments and saved option texts). */
#ifndef ORTZSHARE_LIBNEEDS_ENGINE_H
#define ORTZSHARE_LIBNEEDS_ENGINE_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Project part: the part carrying "ZB_TOP" (applications 1 and 4) or "SVX_PROJECT" (2 and 3). */
int zb_ask_project_part(tag_t* part);

/* Units of the project (1 mm, 2 inch): of the project part, else of the displayed part, else of
   the work part, else 1. */
int zb_ask_proj_unit(void);

/* The project's part carrying attribute `title`: its full part name into part_name (257 bytes,
   may be NULL) and the attribute's value as text into value (133 bytes, may be NULL).
   0 when found, -1 when no loaded part carries it. */
int zb_ask_attr_part(const char* title, char* part_name, char* value);

/* Class ids of the lock objects ("KQ_LOCK_EXP" of the mold and electrode applications,
   "SVX_LOCK_EXP" of the die application); the class is created on first use. 0 when the host
   refuses it. */
unsigned int KQ_UDO_get_lock_exp_class(void);
unsigned int SVX_UDO_get_lock_exp_class(void);

/* The application's indexed object n of a part ("ZB_UDO_<n>" class; an occurrence stands for its
   prototype): its tag, NULL_TAG when the part has none. */
tag_t ZB_UDO_ask_udo_tag(tag_t part, int index);

/* Adds text to the indexed object n of a part, creating the object in that part when it has
   none. position -1 appends; position k (1-based) replaces string k, and a position beyond the
   strings appends. 0, or the host's code. The work part is switched meanwhile and set back. */
int ZB_UDO_add_string(tag_t part, int index, int position, const char* text);

#ifdef __cplusplus
}
#endif

#endif
