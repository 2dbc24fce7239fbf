// The part store: every part of the session, with its file, units and load state, and the work
// and displayed parts. The part records of other areas (expressions, features, drawings ...) are
// kept in their own stores, keyed by the part's tag.
#pragma once

#include "model/objects.h"

#include <map>
#include <string>

namespace qx {

// Object type of a part.
constexpr int kPartType = 2;

// Units of a part and of the project.
enum PartUnits : int { kUnitsMm = 1, kUnitsInch = 2 };

struct PartRecord {
    Tag tag = kNullTag;
    std::string file_spec;   // full file specification as the library names it (Windows style)
    int units = kUnitsMm;
    bool fully_loaded = true;
    bool modified = false;
};

struct PartStore {
    std::map<Tag, PartRecord> parts;
    Tag work_part = kNullTag;
    Tag display_part = kNullTag;
};

inline PartStore& part_store() { return state<PartStore>(); }

// The record of a loaded part; nullptr when the tag is not a loaded part.
PartRecord* find_part(Tag part);

} // namespace qx
