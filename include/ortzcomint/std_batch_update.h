/* The batch expression update: a list of name/value pairs applied to the expressions of the work
   part in one pass. */
#ifndef ORTZCOMINT_STD_BATCH_UPDATE_H
#define ORTZCOMINT_STD_BATCH_UPDATE_H

#pragma GCC visibility push(default)

#ifdef __cplusplus
#include <string>
#include <vector>

/* Applies the pairs (names[i], values[i]) below the shorter length to the work part.
   Per pair: "Hide" values are not applied ("Hide=12" and "Hide 12" give 12); a comma list gives
   its first element; leading "#" of the name are dropped; THREAD_TYPE names the thread sheet;
   "*name" locks name; "part::name" is set in that loaded part after the batch; a name the part
   has no expression of is stored as "name=value" in the part's user object of index 2; values
   that refer to other parts are tried and set after the batch. When both SCREW_DIA and
   THREAD_PITCH were given, TAP_DRILL_DIA is looked up in "thread_standard_dat.xls". Finally the
   model is updated.
   Result: -1 without a work part; the host's code (never 0) when the host refused an edit of the
   batch (the edits after it are not made, the rest of the call still runs); otherwise the status
   of the model update. The work part of the start is the work part again at the end. The undo mark
   "Update expression" it sets is deleted again, so callers that want to undo a failure set their
   own. In the die application the call goes to the die application's batch update. */
int zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values);
/* The same for NULL-terminated arrays. */
int zb_update_expression(char** names, char** values);
#endif

#pragma GCC visibility pop

#endif
