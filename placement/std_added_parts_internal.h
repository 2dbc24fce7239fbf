// The library's own operations beside those of ortzcomint/std_added_parts.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_added_parts.h"

#include <vector>

extern "C" {
/* The collected objects, and clearing them. */
int zb_std_ask_collected_refset_occurrences(int* n, const tag_t** objects);
void zb_std_clear_collected_refset_occurrences(void);
}

namespace ortz {
/* The catalog length for a needed length e among lengths in list order (rising or falling): its
   index, or -1 when none is chosen; *short_message tells which "no enough long pins" text to show
   (1 the single-entry one, 2 the one with the blank before the line break, 0 none). */
int choose_pin_length(const std::vector<double>& lengths, double needed, int* short_message);
/* The length an ejector pin at origin (work part) needs to reach the core surface: the steps of
   the recommendation before the catalog is looked at. 0, or the failing step's code. */
int ejector_pin_needed_length(const double origin[3], double* needed);
/* The top of the mold base's ejector plate under origin (both in the work part's frame): false
   when no ejector plate lies under it. */
bool ejector_plate_top(const double origin[3], double* top);
/* A screw occurrence's clearance hole (the tool-body cylinder whose face carries KQ_HOLE_SHCS_CLR)
   made to reach from under its head to where the part it clamps ends (the part the head bears on,
   below anything the screw brings with it), never longer than the screw: its height becomes
   min(SCREW_LENGTH, measured) in the screw's part. *clamped gets the measured length (the screw's
   units). 0 fitted, 1 nothing to fit (no such hole, a shoulder screw, no part under the head: the
   catalog's length stays), -1 the fit failed. */
int fit_screw_clearance(tag_t occurrence, double* clamped);
/* Whether another occurrence of a screw part stands where its clearance hole fits: measured as
   above, against the hole's length as the part now makes it (*clamped, *hole, the screw's units).
   0 it fits (or nothing is measured under the head: the catalog's length then stands), 2 the part
   under the head needs another length, 1 no such screw, -1 the check failed. */
int check_screw_clearance(tag_t occurrence, double* clamped, double* hole);
} // namespace ortz
