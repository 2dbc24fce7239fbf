// The mating conditions read from part files wait until the objects they tie are loaded; the
// positioning solver asks them to be made first.
#pragma once

#include "model/objects.h"

#include <nlohmann/json_fwd.hpp>

#include <set>

namespace qx::geom {

// Makes the mating conditions read from files whose objects are all loaded now.
void resolve_pending_mating_conditions();

// The positioning constraints the mating conditions made (the part file keeps the conditions,
// which make them again on reading).
std::set<Tag> mating_condition_constraints();

// The object of a reference a part file keeps by persistent handle (an object seen through an
// occurrence as "<occurrence>|<object>"); kNullTag while it is not there. A face or edge of a part
// read but not built yet is there once the part is built.
Tag saved_object_of_ref(const nlohmann::json& ref);

} // namespace qx::geom
