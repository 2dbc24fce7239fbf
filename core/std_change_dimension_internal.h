// The library's own operations beside those of ortzcomint/std_change_dimension.h: shared by the sources and
// the tests, never exported.
#pragma once

#include "ortzcomint/std_change_dimension.h"

namespace ortz {
/* Whether the sheet-driven update of a part is running further up the call chain. */
bool std_update_in_progress(tag_t part);
} // namespace ortz
