/* Undo marks. A mark keeps a snapshot of the whole model (parts loaded, objects, attributes,
   assemblies, reference sets, user-defined objects, layers, expressions, geometry, drafting ...);
   undoing to it puts the model back exactly. Session settings, user-defined object classes and
   the marks before it stay. */
#ifndef QX_UNDO_H
#define QX_UNDO_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QX_UNDO_invisible 0
#define QX_UNDO_visible 1

/* Sets a mark; `name` NULL or "" is an unnamed mark. Ids grow and are never given twice. */
int UNDO_TQ_set_mark(int visibility, const char* name, int* mark_id);
/* Puts the model back as it was at the mark. The mark stays; newer marks are gone. `name` is
   not used (the host shows it). */
int UNDO_TQ_undo_to_mark(int mark_id, const char* name);
int UNDO_TQ_delete_mark(int mark_id, const char* name);
int UNDO_TQ_delete_all_marks(void);
/* The newest mark (visible only when `visible_only`); 0 when none. */
int UNDO_TQ_ask_newest_mark(int visible_only, int* mark_id);
/* Marks in order, oldest first (for tests and listings). */
int QX_UNDO_ask_num_marks(void);
int QX_UNDO_ask_mark(int index, int* mark_id, int* visibility, char name[QX_NAME_BUFSIZE]);

#ifdef __cplusplus
}
#endif

#endif
