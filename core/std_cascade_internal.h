// The library's own operations beside those of ortzcomint/std_cascade.h: shared by the sources and the
// tests, never exported.
#pragma once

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
} // namespace ortz
