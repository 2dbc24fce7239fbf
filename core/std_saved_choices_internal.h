// The library's own operations beside those of ortzcomint/std_saved_choices.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_saved_choices.h"

#include <string>
#include <utility>
#include <vector>

namespace ortz {
// The remembered catalog, classification and part-list texts.
std::string remembered_selection(int which);
// Saved-choice table entries: group 0 main options, 1 main scales, 2 extra options, 3 extra
// scales; label or value of a slot ("" outside the table).
std::string saved_choice(int group, int slot, bool value);
// The choices saved on a standard part (options, scales, extra options, extra scales in this order),
// as label and value; empty when the part holds none. The dialog's remembered choices stay as they are.
std::vector<std::pair<std::string, std::string>> saved_choices_of(tag_t part);
} // namespace ortz
