// Pockets that follow a change of the parts around them (a mold base resized, restacked or
// replaced): their placements are taken before the change and the pockets cut again after it.
#pragma once

#include "qx/core_types.h"

#include <string>
#include <vector>

namespace ortz {

// One pocket: the linked copy of a tool body in a target part, subtracted from its body, and where
// the tool occurrence stood relative to the target occurrence when it was taken.
struct PocketPlacement {
    tag_t copy = NULL_TAG;            // the LINKED_BODY feature in the target part
    tag_t source = NULL_TAG;          // the tool body it copies
    tag_t tool_occurrence = NULL_TAG; // the tool's part occurrence
    tag_t target_part = NULL_TAG;
    tag_t target_occurrence = NULL_TAG; // the occurrence the copy was placed for
    tag_t target_body = NULL_TAG;       // the body the pocket is cut into
    double relative[16] = {};           // tool relative to target, row-major 4x4
    double tool_volume = 0;             // the tool body's, when the copy is cut loose
    bool broken = false;                // cut loose from its tool
    bool stale = false;                 // cut loose, and its tool has changed its shape since
    bool unplaced = false;              // its tool moved since, and the part has several places
    int cut_order = 0;                  // its place among the part's pockets (0 the first cut)
    std::string plate;                  // KQ_COMPONENT_NAME of the target part ("" none)
    std::string target_name;            // the target part's file name without folder and extension
};

// The pockets of every loaded part that the displayed assembly places, whose copies still stand
// where their tools stand.
std::vector<PocketPlacement> pocket_placements();

// While a change moves and resizes plates, their pockets are left out of the model (their copies
// and subtracts suppressed): a pocket that no longer fits a plate half way through would fail the
// whole update. Answers the features it suppressed; release_pockets takes them back in, before
// pocket_follow cuts each where its tool then stands.
std::vector<tag_t> hold_pockets(const std::vector<PocketPlacement>& pockets);
void release_pockets(const std::vector<tag_t>& held);

// "TOOL in TARGET" of each pocket cut again, and of each that could not be; for each of those, in
// the same order, what its target now holds ("TARGET now holds no pocket of it", "TARGET keeps the
// pocket where it was cut"): never the tool's body as a solid of its own.
struct PocketFollowResult {
    std::vector<std::string> recut;
    // Cut again at the tool's present size: pockets cut loose from a tool that changed since they
    // were cut. When one of a tool's pockets must be cut again, all of them are, so that the tool
    // has pockets of one size everywhere.
    std::vector<std::string> resized;
    // Pockets a type change cut into plates of the new mold base that the tool now meets, of a
    // component name none of its pockets had (the user pocketed no such plate with it).
    std::vector<std::string> added;
    std::vector<std::string> failed;
    std::vector<std::string> holds;
};

// After the change: every pocket of `before` whose tool or target moved (or whose tool, cut loose
// from it, changed its shape) is cut again where the tool now stands, in the same features; a
// pocket whose target plate is gone (replaced with the mold base) is cut into each plate of the new
// mold base that the tool meets, the plate of the same component name (KQ_COMPONENT_NAME) first; a
// plate it meets that cannot take the pocket is named, and so is a tool that meets none. A pocket
// that cannot be cut where its tool now stands (nor, when the tool still meets the plate, where it
// was cut) is removed; one whose place in its part cannot be told is named and left as it is.
PocketFollowResult pocket_follow(const std::vector<PocketPlacement>& before);

} // namespace ortz
