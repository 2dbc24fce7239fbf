// The drafting scales a view is drawn at, largest first: a scale that fits is taken down to the
// nearest of them.
#pragma once

#include "core/tolerances.h"
#include <iterator>

namespace ortz {

inline constexpr double kDraftingScales[] = {10,   5,    4,    3,     2,    1.5,   1,   0.75,
                                             0.5,  0.4,  0.3,  0.25,  0.2,  0.15,  0.1, 0.075,
                                             0.05, 0.04, 0.03, 0.025, 0.02, 0.015, 0.01};

// The smallest drafting scale of the list.
inline constexpr double kSmallestDraftingScale = kDraftingScales[std::size(kDraftingScales) - 1];

// The largest drafting scale that is at most `scale` (with a relative slack of 1e-9) and at most
// `largest`; 0 when `scale` is below every one.
inline double drafting_scale_at_most(double scale, double largest) {
    for (double s : kDraftingScales)
        if (s <= largest && s <= scale * (1 + ortz::tol::kRelative)) return s;
    return 0;
}

// The drafting scale a template view is drawn at, from the scale at which it fits its frame:
// enlarged at most 2:1, and never below the smallest drafting scale.
inline double template_drafting_scale(double fit) {
    const double s = drafting_scale_at_most(fit, 2);
    return s > 0 ? s : kSmallestDraftingScale;
}

} // namespace ortz
