// The library's own operations beside those of ortzcomint/std_saved_choices.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_saved_choices.h"

#include <string>

namespace ortz {
// The remembered catalog, classification and part-list texts.
std::string remembered_selection(int which);
// Saved-choice table entries: group 0 main options, 1 main scales, 2 extra options, 3 extra
// scales; label or value of a slot ("" outside the table).
std::string saved_choice(int group, int slot, bool value);
} // namespace ortz
