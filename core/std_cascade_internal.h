// The library's own operations beside those of ortzcomint/std_cascade.h: shared by the sources and the
// tests, never exported.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "ortzcomint/std_cascade.h"

extern "C" {
/* Decimal places that show a step exactly (0..12). */
int kq_scale_precision(double step);
}

namespace ortz {
// The level at which the last full cascade stopped.
int last_cascade_level();
// Forgets the cascade level and the inter-part lists.
void reset_cascade_state();
// Adds a record's text to a menu's choices unless an equal one is there, compared as the record
// search compares: trimmed, numbers by their value ("4 ", "4" and "4.0" are one choice).
void add_choice(std::vector<std::string>& choices, std::unordered_set<std::string>& seen, const char* text);
// Set while the dialog is filled from the sizes a part being edited has (not while its user
// changes them): a saved size the catalog no longer offers is then kept and told.
bool& restoring_part_sizes();
} // namespace ortz
