// The mating conditions read from part files wait until the objects they tie are loaded; the
// positioning solver asks them to be made first.
#pragma once

namespace qx::geom {

// Makes the mating conditions read from files whose objects are all loaded now.
void resolve_pending_mating_conditions();

} // namespace qx::geom
