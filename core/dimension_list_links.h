// Private stand-in for the comment and catalog label of the standard-part dialog, which the
// dimension list refreshes after rebuilding. It carries the name of the operation it stands for;
// joining means dropping the namespace.
#pragma once

namespace ortz::dimlist_standin {
int zb_set_comment_and_catalog(int dialog);
} // namespace ortz::dimlist_standin
