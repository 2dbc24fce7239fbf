// What the geometry area offers the rest of the host, free of kernel types, and the few things it
// takes from other areas through one private function each (so that joining them is one edit).
#pragma once

#include "model/objects.h"

#include <array>
#include <string>
#include <vector>

namespace qx {

// ---- taken from other areas ----------------------------------------------------------------

// The value of a feature size given as an expression text of `part` (the expression evaluator).
// False (with no value) when the text does not evaluate.
bool geom_eval_size(Tag part, const std::string& expression_text, double& value);

// A rigid transform as 3 rows of [rotation | translation]: p' = R p + t.
using Xform = std::array<double, 12>;
Xform xform_identity();
Xform xform_compose(const Xform& a, const Xform& b); // a after b
Xform xform_inverse(const Xform& a);
void xform_point(const Xform& a, const double in[3], double out[3]);
void xform_vector(const Xform& a, const double in[3], double out[3]);
// From and to the host's 4x4 row-major matrices (translation in elements 3, 7, 11).
Xform xform_from_4x4(const double m[16]);
void xform_to_4x4(const Xform& a, double m[16]);

// Occurrences of components: their prototype part, parent and placement in absolute coordinates.
// A private stand-in store until the assembly area of the host serves these.
struct GeomOccurrence {
    Tag tag = kNullTag;
    Tag part = kNullTag;   // prototype part
    Tag parent = kNullTag; // the part that holds the component
    Xform placement{};     // part coordinates -> parent coordinates
};
Tag geom_add_occurrence(Tag parent_part, Tag child_part, const Xform& placement);
const GeomOccurrence* geom_find_occurrence(Tag occurrence);
bool geom_set_occurrence_placement(Tag occurrence, const Xform& placement);
std::vector<Tag> geom_occurrences_of_parent(Tag parent_part);
// Assembly-context transform: from the prototype's coordinates into absolute coordinates (the
// occurrence's chain up to the root).
Xform geom_occurrence_to_absolute(Tag occurrence);

// Attributes of faces and bodies carried over by links and subtracts (the host's attribute store;
// set and get speak string values).
void geom_attr_set(Tag object, const std::string& title, const std::string& value);
bool geom_attr_get(Tag object, const std::string& title, std::string& value);
void geom_attr_copy_all(Tag from, Tag to); // titles already on `to` are kept

// Temporary display objects, recorded in the transcript.
void geom_record_display(const std::string& line);
std::vector<std::string> geom_recorded_display();

// ---- offered to the rest of the host ------------------------------------------------------------

// Builds the features of a part (the model update step does this after the expressions).
int geom_update_part(Tag part);

} // namespace qx
