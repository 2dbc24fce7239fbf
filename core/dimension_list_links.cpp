// Private stand-in of the dimension list for the comment and catalog label (see the header).
#include "dimension_list_links.h"

namespace ortz::dimlist_standin {
int zb_set_comment_and_catalog(int) { return 0; }
} // namespace ortz::dimlist_standin
