// The library's own operations beside those of ortzcomint/std_rules.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_rules.h"

#include <cstddef>
#include <string>

namespace ortz {
/* A text as a quoted rule-language text, quotes and backslashes escaped, at most `limit`
   characters with its quotes (the text is cut, never an escape). */
std::string rule_quoted_text(const std::string& text, std::size_t limit = static_cast<std::size_t>(-1));
} // namespace ortz
