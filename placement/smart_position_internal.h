// The library's own operations beside those of ortzcomint/smart_position.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/smart_position.h"

extern "C" {
/* The cooling re-check after a part moved: the baffle length (with_baffle) and, when
   KQ_CoolInterferenceCheck reads 1 and the prototype carries ZB_COOLING_HOLE, the two checks. */
void kq_std_recheck_cooling(tag_t occurrence, int with_baffle);
}

/* Snapping of a drag offset to an increment: 0 below 1e-5; else the quotient's whole part (towards
   zero), one more when its fraction exceeds 0.5, times the increment. */
double kq_so_snap_offset(double offset, double increment);
