// The library's own operations beside those of ortzcomint/std_debug.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_debug.h"

#include <functional>
#include <string>
#include <vector>

namespace ortz {
/* Where each combination of a standard-part walk goes: (names, values) of the combination. The
   default (an empty function) is zb_add_std_part_debug with what the entry was given. Answers the
   previous one. */
using DebugPlacement = std::function<void(const std::vector<std::string>&, const std::vector<std::string>&)>;
DebugPlacement set_debug_placement(DebugPlacement placement);
/* The stepper's state, for the dialog and for checks: mode, step count, current and chosen record. */
struct DebugStepperState {
    int mode = 0;
    int steps = 0;
    int current_record = 0;
    int chosen_record = 0;
};
DebugStepperState debug_stepper_state();
} // namespace ortz
