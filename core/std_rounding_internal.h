// The library's own operations beside those of ortzcomint/std_rounding.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_rounding.h"

#include <string>

namespace ortz {
/* The option-button marks of the work part applied to a template. */
std::string apply_option_button_marks(const std::string& text);
} // namespace ortz
