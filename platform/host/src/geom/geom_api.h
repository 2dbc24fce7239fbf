// What the geometry area offers the rest of the host, free of kernel types, and the few things it
// takes from other areas through one private function each (so that joining them is one edit).
#pragma once

#include "model/objects.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// ---- taken from other areas ----------------------------------------------------------------

// The value of a feature size given as an expression text of `part` (the expression evaluator).
// False (with no value) when the text does not evaluate.
bool geom_eval_size(Tag part, const std::string& expression_text, double& value);

// Size expressions owned by features (the expression store). Create: a new expression of `part`
// named `name_prefix`<n> (the first free n from `next`) owned by `owner`; false when it cannot be
// made. Value: 0 with the expression's text and value, 1 when `owner` owns no such expression, 2
// when it does not evaluate.
bool geom_size_expr_create(Tag part, Tag owner, const std::string& name_prefix, int& next,
                           const std::string& rhs, std::string& name);
int geom_size_expr_value(Tag part, Tag owner, const std::string& name, std::string& rhs, double& value);
bool geom_size_expr_edit(Tag part, Tag owner, const std::string& name, const std::string& rhs);
void geom_size_expr_delete(Tag part, Tag owner, const std::string& name);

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

// Occurrences of components, read from the host's assembly store. A component occurrence is a
// part occurrence below a root occurrence; its placement is the transform of its instance (part
// coordinates -> parent part coordinates). Absolute coordinates are those of the displayed part.
struct GeomOccurrence {
    Tag tag = kNullTag;
    Tag part = kNullTag;   // prototype part
    Tag parent = kNullTag; // the part that holds the component
    Tag instance = kNullTag;
    Xform placement{};       // part coordinates -> parent coordinates
    Xform parent_absolute{}; // parent coordinates -> the root part's coordinates
};
// A loaded, non-root part occurrence; nothing for other tags.
std::optional<GeomOccurrence> geom_find_occurrence(Tag occurrence);
// Moves the component (its instance: every occurrence of that instance moves with it).
bool geom_set_occurrence_placement(Tag occurrence, const Xform& placement);
// The loaded, unsuppressed components of a part, in instance order.
struct GeomComponent {
    Tag instance = kNullTag;
    Tag part = kNullTag;
    Xform placement{};
};
std::vector<GeomComponent> geom_components_of(Tag part);
// Assembly-context transform: from the prototype's coordinates into the coordinates of the
// occurrence's root part.
Xform geom_occurrence_to_absolute(Tag occurrence);
// An object occurrence (a body, face or edge of a component seen through a part occurrence).
bool geom_object_occurrence(Tag object, Tag* prototype, Tag* part_occurrence);
// The occurrence of a prototype object through a part occurrence (made on first ask).
Tag geom_occurrence_of_object(Tag part_occurrence, Tag prototype);
// Absolute placement of a part: identity for the displayed part, else its first occurrence.
Xform geom_part_to_absolute(Tag part);

// Attributes of faces and bodies carried over by links and subtracts (the host's attribute store;
// set and get speak string values).
void geom_attr_set(Tag object, const std::string& title, const std::string& value);
bool geom_attr_get(Tag object, const std::string& title, std::string& value);
void geom_attr_copy_all(Tag from, Tag to); // titles already on `to` are kept

// Display state kept by the host's object display calls: false when the object has none of its own.
struct GeomDisplay {
    int colour = 0;
    int layer = 1;
    bool blank = false;
};
bool geom_display_of(Tag object, GeomDisplay& out);
void geom_set_display(Tag object, const GeomDisplay& display);

// Temporary display objects, recorded in the transcript.
void geom_record_display(const std::string& line);
std::vector<std::string> geom_recorded_display();

// ---- offered to the rest of the host ------------------------------------------------------------

// Builds the features of a part (the model update step does this after the expressions).
int geom_update_part(Tag part);

// The solid bodies a view of `part` shows: the part's own, then those of every unsuppressed
// component occurrence below it (as body occurrences, with the part occurrence they are seen
// through), each with its axis-aligned box (x, y, z min, x, y, z max) in the part's coordinates.
struct GeomSeenBody {
    Tag body = kNullTag;
    Tag occurrence = kNullTag;
    double box[6] = {0, 0, 0, 0, 0, 0};
};
// Without `boxed` the boxes are left at 0 (the list alone, for callers that measure otherwise).
// `shown_only`: a component shows only the members of the reference set it is seen through (its
// bodies and child components; "" and "Entire Part" all of them, "Empty" none), as a view draws it.
std::vector<GeomSeenBody> geom_solid_bodies_seen(Tag part, bool boxed = true, bool shown_only = false);
// A model point of an object (a point, curve or edge, or an occurrence of one) in absolute
// coordinates: association 1 an end point (modifier 2 the end, else the start), 2 the centre of an
// arc, 4 where it meets `other`. False when the object has no such point.
bool geom_object_point(Tag object, Tag other, int association, int modifier, double point[3]);

// The centre of an object's geometry (a solid's centre of volume, a face's of area, a curve's of
// length, a point itself) in absolute coordinates: where drafting puts a point of an object that
// has no point of the kind asked for. False when the object has no geometry.
bool geom_object_centre(Tag object, double point[3]);

// A cut of a section view: the plane through `origin` with normal `normal`, reaching from `from`
// to `to` (may be infinite) along `hinge` (measured from `origin`).
struct GeomCut {
    double origin[3] = {0, 0, 0};
    double normal[3] = {0, 0, 1};
    double hinge[3] = {1, 0, 0};
    double from = 0, to = 0;
};
// The curves where a cut meets a body (a body of `part` or a body occurrence it shows), computed
// by the kernel's section and made curves of `part`: lines, arcs and circles as such, other curves
// as splines (object type 9). Empty when the cut misses the body.
std::vector<Tag> geom_section_curves(Tag part, Tag body, const GeomCut& cut);
// A solid turned part (a pin, shaft, screw or rivet: every curved face turned about one axis, no
// flat face along that axis, solid on its axis) that the cut meets lengthwise, its axis in the
// cutting plane within the cut's reach. A drafter leaves such parts unhatched in a section.
bool geom_cut_along_turned_solid(Tag body, const GeomCut& cut);

// What a view of bodies shows, in the view's frame: x and y are model points dotted with the
// first and second rows of the view matrix (the third points back at the viewer).
//
// The extent (x min, y min, x max, y max) of the bodies' geometry in that frame; false when none
// of them has geometry.
// `cuts`: a section view's cuts, which take away what lies on the viewer's side of each cut's plane
// (against its normal, within its reach along the hinge) before the bodies are seen.
bool geom_extent_in_frame(const std::vector<Tag>& bodies, const double rows[9], double extent[4],
                          const std::vector<GeomCut>& cuts = {});

// An edge of the kernel's hidden-line pass: visible or hidden, a whole circle or circular arc
// (centre, radius, start and end angle in degrees, counter-clockwise in the frame) or else a
// polyline within `deflection` of the edge.
struct GeomViewCurve {
    Tag body = 0; // the body whose edge or outline it is
    bool visible = true;
    bool arc = false;
    double centre[2] = {0, 0};
    double radius = 0, start = 0, end = 0;
    std::vector<std::array<double, 2>> points;
};
// The visible and hidden edges of the bodies seen along the view (sharp edges and outlines), in the
// view's frame. `exact`: the kernel's exact pass; otherwise its polygonal pass over a mesh of the
// bodies, which is faster on large models and gives polylines only.
std::vector<GeomViewCurve> geom_view_curves(const std::vector<Tag>& bodies, const double rows[9],
                                            double deflection, bool exact = true,
                                            const std::vector<GeomCut>& cuts = {});

} // namespace qx
