/* Pockets: the command that starts the host's pocket command class, the target, tool and
   selection lists that class fills, the searches of targets for tools and of tools for targets,
   the cut of tool parts and tool bodies into target bodies, and the removal of pockets.

   A pocket is a linked copy of a tool body (a body of the tool part's "FALSE" reference set, or a
   picked body) made in the target's part, and a subtract of that copy from the target body. Each
   copy gets a subtract of its own. In associativity mode 1 (the default) the copy's link is cut
   loose after it is made; the copy keeps its source, so the linked-state test and the removal find
   loose copies as well as linked ones.

   Lists: host tag lists (qx/taglist.h), created empty on their first ask and kept until freed
   through ZB_POCKET_free_target_tool_list. The occurrence cache holds every loaded occurrence of
   the displayed assembly in the order of the depth-first walk; the searches fill it when it is
   empty and reuse it until ortzcom_pocket_free_occs_array.

   Boxes: six doubles, minimum x, y, z then maximum x, y, z, absolute. Two boxes overlap when on
   every axis min(A) <= max(B) - 1e-10 and max(A) >= min(B) + 1e-10: boxes that only touch do not.

   Undo: each cut sets the mark "Pocket" and deletes it on success, so the pocket joins the user's
   previous step; a failed cut undoes to it or takes its copy back. Each tool of a removal keeps a
   "Pocket" mark as an undo step of its own.

   Customer defaults: KQ_Pocket_Temporary_Layer (int, 111), KQ_Pocket_ThreadMethod (int, 0),
   KQ_Pocket_ExpressionSuppControl (logical). The die application reads the thread method under
   the upper-cased key "KQ_POCKET_THREADMETHOD". */
#ifndef ORTZCOMINT_POCKETS_H
#define ORTZCOMINT_POCKETS_H

#include "qx/taglist.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the command ---- */

/* Starts the host's class "OKV::ToolingUI::UICompPocket" in the user-interface environment, with
   the pre-check kq_accept_cb and the exit callback below. Without a work part: the information
   dialog "Pocket" with "No Work Part". The older build opens its classic dialog instead
   (ortzcomint/legacy.h). */
void KQ_POCKET_entry(void);
/* Makes the work part of the command's start the work part again, closes an open programming
   session and deletes every undo mark of the session. Answers 1. */
int kq_pocket_exit_cb(void);

/* ---- lists ---- */

qx_list_p_t ZB_POCKET_ask_target_list(void);
qx_list_p_t ZB_POCKET_ask_tool_list(void);
qx_list_p_t ZB_POCKET_ask_select_list(void);
/* which 0: all three lists, 1: the target list, 2: the tool list. Answers the host's result of the
   last deletion. */
int ZB_POCKET_free_target_tool_list(int which);
void ortzcom_pocket_free_occs_array(void);
/* The box of each of the n occurrences into boxes[i]; a box that cannot be computed leaves its
   array as it was. Nothing happens for a null array. */
void ortzcom_pocket_ask_occs_box(const tag_t* tags, int n, double (*boxes)[6]);

/* Associativity: 1 cuts later copies loose from their source; any other value keeps them linked.
   ZB_POCKET_set_assoc answers 0. */
int ZB_POCKET_set_assoc(int mode);

/* ---- selection set-ups of the class's dialog (1 when mask and callbacks are installed) ---- */

int zb_set_target_selection(int dialog);
int zb_set_tool_solid_selection(int dialog);
int zb_set_std_selection(int dialog);
/* The choice of the dialog's option "SELECTION_TYPE": 0 tools are picked as parts, else as bodies. */
int ZB_POCKET_is_part_method(int dialog);

/* The standard-part component an object belongs to (0 when none). */
tag_t zb_pocket_std_part_of(tag_t object);

/* ---- searches and tests ---- */

/* Appends to the target list the bodies the n tools may cut. -1 when n <= 0, else 0. */
int ZB_POCKET_find_target_bodies(int n, const tag_t* tools);
/* Appends to the tool list the standard-part components that meet the n targets: their boxes
   overlap, and their pocket bodies share material with the target (or have cut a pocket in it
   already). 0. */
int ZB_POCKET_find_tool_bodies(int n, const tag_t* targets);
#ifdef ORTZ_LEGACY_BUILD
/* The older build: overlap of a target body and a tool (body or component), boxes that touch
   included. A part occurrence's box is taken with the whole part shown (its reference set is
   switched to the whole part and back, unless it shows none: "" or "None" in any case).
   1 overlap, 0 none, -1 when a box cannot be computed. */
int zb_is_intersection(tag_t a, tag_t b);
#else
/* Overlap of two objects: with boxes_given 0 both boxes are computed into box_a and box_b first.
   1 overlap, 0 none, -1 when a box cannot be computed. */
int zb_is_intersection(int boxes_given, tag_t a, tag_t b, double box_a[6], double box_b[6]);
#endif
/* Whether a tool body is linked into a target body: 0 no copy in the target's part for that tool
   occurrence; 1 a copy that no subtract of the target uses; 2 a copy subtracted from the target.
   *copy is 0 first and, for 1 and 2, the last copy found. */
int ortz_pocket_is_linked(tag_t tool_body, tag_t tool_occurrence, tag_t target_body, tag_t* copy);

/* ---- cutting ---- */

/* Pockets one target body with the bodies of the tool component's "FALSE" reference set. -1 when
   the target is not alive or has no part, else 0. */
int ORTZ_POCKET_target_sub_tool(tag_t target_body, tag_t tool_occurrence);
/* Tool parts: pockets one target with n tool components and their sub-components (a tool holding
   the target's own part is skipped). -1 when the target is not alive, else 0. */
int zb_std_target_sub(tag_t target_body, int n, const tag_t* tools);
/* Tool bodies: pockets one target with n picked bodies (tools already linked are dropped). -1 when
   the target is not alive, else 0. */
int zb_solid_sub(tag_t target_body, int n, const tag_t* tool_bodies);

/* ---- removal ---- */

/* Removes the pockets of the tools in the tool list (mode 1 also removes each tool component
   whose ZB_STANDARD_PART is absent or 1), or, with an empty tool list, the pockets that standard
   parts (ZB_STANDARD_PART 1 or 3) cut into the targets of the target list. Answers the number of
   tools in the tool list; with an empty tool list 0 when the targets' pockets were removed, -1 when
   the targets held none that could be removed or the removal failed. */
int zb_remove_pocket(int mode);
/* Removes the pockets made from one tool body. The host's result of the deletion, 0 when there was
   nothing to delete. */
int remove_solid_pocket(tag_t tool_body);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop

#endif
