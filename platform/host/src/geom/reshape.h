// Faces and edges that a build makes again under the same tag but in another place or of another
// shape: their shapes are taken before the build names a body again and compared after it, so
// that what links to them is told of the change (model/hooks.h).
#pragma once

#include "model/objects.h"

#include <TopoDS_Shape.hxx>

#include <unordered_set>
#include <utility>
#include <vector>

namespace qx::geom {

using ShapesBefore = std::vector<std::pair<Tag, TopoDS_Shape>>;

// The shapes of those of `tags` (faces or edges) that are watched, as they stand now or, for one
// gone since, as it last stood.
ShapesBefore shapes_of_watched(const std::vector<Tag>& tags, const std::unordered_set<Tag>& watched);
// Tells of each of them that is still made, now elsewhere or of another shape.
void tell_reshaped(const ShapesBefore& before);

} // namespace qx::geom
