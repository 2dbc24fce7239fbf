// The library's own operations beside those of ortzcomint/pockets.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/pockets.h"

#include <string>

extern "C" {
int ZB_POCKET_ask_assoc(void);

/* Filters (1 accepts) and change callbacks (answer 0) the set-ups install. */
int zb_pocket_target_filter(unsigned int object, int type[3], void* user_data, int selection);
int zb_pocket_target_changed(int n_selected, unsigned int* selected, int n_deselected,
                             unsigned int* deselected, void* user_data, int selection);
int zb_pocket_tool_body_changed(int n_selected, unsigned int* selected, int n_deselected,
                                unsigned int* deselected, void* user_data, int selection);
int zb_pocket_tool_part_filter(unsigned int object, int type[3], void* user_data, int selection);
int zb_pocket_tool_part_changed(int n_selected, unsigned int* selected, int n_deselected,
                                unsigned int* deselected, void* user_data, int selection);

/* 1 when a tool component's pocket bodies (the solid bodies of the "FALSE" reference set of it and
   of every component below it, placed as they stand) share material with the target body, or one
   of them has a linked copy there already (its pocket, as it now fits or not); 0 otherwise. A body
   the kernel cannot compare counts as meeting. */
int ortz_pocket_tool_meets(tag_t tool_occurrence, tag_t target_body);
}

/* The pockets cut by the solid bodies of a tool occurrence and of every component below it, in
   the parts of the given target occurrences (none given: in any part), are removed: the copies
   made in the context of those occurrences, with the subtracts that use them. A subtract that also
   cuts copies of other tools is made again with those. All or nothing: a failure puts every pocket
   back. Copies named "ZB_CAVITY_BLOCK" or "ZB_CORE_BLOCK" in a part carrying ZB_SHRINKAGE stay, and
   so do copies inside the tool part itself. Answers 0, -1 on a failure, 1 when nothing was found. */
int ortz_pocket_remove_tool_pockets(tag_t tool_occurrence, int n_target_occurrences,
                                    const tag_t* target_occurrences);

/* Why a pocket no longer fits its tool ("" when it does): the tool stands elsewhere relative to the
   target's occurrence `context` than where the copy was placed ("moved"; not asked without a
   context), the copy was cut loose and the tool's shape has changed since ("changed its shape"),
   or the die clearances on the tool's faces are no longer those it was cut with ("changed its
   clearances"). The cut takes such a pocket away and cuts it again. */
std::string ortz_pocket_stale_reason(tag_t copy, tag_t tool_body, tag_t tool_occurrence, tag_t context);
