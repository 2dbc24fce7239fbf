// The geometry store: the features of every part, the bodies they make, and the faces and edges
// of those bodies with their stable keys. Kept in a qx::state store, so an undo mark restores the
// geometry with the rest of the model. Shapes are the kernel's shared, never-modified values:
// copying the store (a snapshot) copies handles, not geometry.
//
// Only the geometry sources include this header; the rest of the host sees geom/geom_api.h.
#pragma once

#include "geom/geom_api.h"
#include "model/objects.h"

#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class BRepTopAdaptor_FClass2d;

namespace qx::geom {

enum class FeatureKind {
    Block,
    Cylinder,
    Cone,
    Sphere,
    Hole,
    Extrude,
    Subtract,
    Unite,
    LinkedBody,
    OffsetFace,
    Thread,
    DatumPoint,
    DatumPlane,
    SmartPoint,
    LinkedFace,
    LinkedCurve,
    LinkedRegion,
    Instance,
    OffsetSurface,
    Intersect,
    TrimBody,
    SolidPiece, // a solid that a subtraction split off its target body
};

// The type text of a feature kind, as the feature queries report it.
const char* feature_type_text(FeatureKind kind);
bool feature_kind_from_text(const std::string& text, FeatureKind& kind);

// A feature: its definition (what the part file keeps) and what the last build made of it.
// Sizes are expression texts; fixed data are named arrays of doubles, flags and texts; references
// to other objects are named tag lists ("target", "tools", "faces", "source", "edges" ...).
struct Feature {
    Tag tag = kNullTag;
    Tag part = kNullTag;
    FeatureKind kind = FeatureKind::Block;
    int serial = 0;                           // per part, in creation order (time stamp)
    std::map<std::string, std::string> exprs; // size name -> expression text
    // Size name -> name of the part expression the feature owns for it. The expression is what a
    // build evaluates (edits through the expression calls count); `exprs` follows its text.
    std::map<std::string, std::string> owned;
    std::map<std::string, std::vector<double>> vecs; // fixed data
    std::map<std::string, int> flags;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<Tag>> refs;
    Tag body = kNullTag; // the body the feature made or modifies
    bool suppressed = false;
    std::string suppress_expr; // when set, the feature is suppressed while it evaluates to non-zero
    bool broken = false;       // linked body whose link was broken: keeps `frozen`
    TopoDS_Shape frozen;       // linked body: the shape at the time stamp or at the break
    TopoDS_Shape linked_from;  // linked body: the source's shape the last build copied

    // Results of the last build.
    std::map<std::string, double> values; // evaluated sizes
    std::vector<double> result;           // points/planes: computed position data
    int error = 0;                        // 0, or the host code of the last build's failure
    bool active = false;                  // built (not suppressed, no failure) in the last build
};

// A stable name of a face within its body: made from the serial of the feature that made it and
// the index of the face in that feature's own shape, carried through later booleans by history.
struct FaceKeyed {
    std::string key;
    Tag origin_body = kNullTag; // the body whose face this one came from (tool or link source)
    std::string origin_key;
};

struct Body {
    Tag tag = kNullTag;
    Tag part = kNullTag;
    Tag feature = kNullTag; // the feature that made it
    bool sheet = false;
    bool wire = false;     // a set of curves (intersection results)
    bool consumed = false; // a tool of a boolean: no longer a body of the part
    int colour = 87;
    int layer = 1;
    bool blank = false;
    TopoDS_Shape shape;
    std::vector<Tag> faces; // in the kernel's order
    std::vector<Tag> edges;
    std::map<std::string, Tag> face_tags; // key -> face tag; kept while the body lives
    std::map<std::string, Tag> edge_tags;
    // The volume as the volume query last measured it, and the shape it was measured for: a body
    // that a build left as it was (a tool, a copy cut loose) is not measured again.
    TopoDS_Shape measured;
    double volume = 0;
};

struct FaceRec {
    Tag tag = kNullTag;
    Tag body = kNullTag;
    std::string key;
    Tag feature = kNullTag; // the feature whose shape made the face
    bool present = false;
    TopoDS_Face face;
    // Loops as the host reports them (seam edges of closed surfaces are not edges to the host):
    // type 1 peripheral, 2 hole, 3 other (the bounding loops of a closed face such as a bore).
    std::vector<std::pair<int, std::vector<Tag>>> loops;
    // The face's box as the face-data query last computed it, and the face it was computed for: a
    // build gives the record a new face (shapes are never modified), which the box then no longer
    // belongs to.
    TopoDS_Face boxed;
    double box[6] = {0, 0, 0, 0, 0, 0};
    // Likewise its parameter ranges (u min, u max, v min, v max), which a move does not change.
    TopoDS_Face ranged;
    double uv_bounds[4] = {0, 0, 0, 0};
    // Likewise the host's code of its surface type.
    TopoDS_Face typed;
    int surface_type = 0;
    // And its boundary as the kernel's classifier of parameter points takes it, made for one
    // tolerance (shared by copies of the record; the classifier is not changed once made).
    TopoDS_Face bounded;
    double boundary_tolerance = 0;
    std::shared_ptr<const BRepTopAdaptor_FClass2d> boundary;
};

// The parameter ranges of the record's face, computed once per face.
const double* face_uv_bounds(FaceRec& face);
// The classifier of the record's face for a tolerance, made once per face and tolerance.
const BRepTopAdaptor_FClass2d& face_boundary(FaceRec& face, double tolerance);

struct EdgeRec {
    Tag tag = kNullTag;
    Tag body = kNullTag;
    std::string key;
    bool present = false;
    TopoDS_Edge edge;
    std::vector<Tag> faces; // the faces the edge bounds
    // The host's code of its curve type, and the edge it was computed for (see FaceRec::boxed).
    TopoDS_Edge typed;
    int curve_type = 0;
};

// Free curves and points: lines, arcs, points (plain or smart), datum planes, linked curves.
struct CurveRec {
    Tag tag = kNullTag;
    Tag part = kNullTag;
    int kind = 0;             // object type: 2 point, 3 line, 5 arc, 9 spline, 197 datum plane
    Tag feature = kNullTag;   // the feature that computes it (smart points, datums), or none
    std::vector<double> data; // point: xyz; line: start, end; arc: centre, x axis, y axis, r, a0, a1;
                              // spline: see spline_data (geom/kernel.h)
    TopoDS_Shape shape;       // the kernel's edge or vertex (empty for datum planes)
};

struct PartGeom {
    std::vector<Tag> features; // in order
    int next_serial = 1;
    int next_expression = 1; // the next "p<n>" to try for a size expression
    bool dirty = false;
    std::map<Tag, std::vector<Tag>> feature_faces; // after a build: faces each feature made
    // The state of the last build after its features in `built` (shared, never changed once made):
    // while only features were appended since (`append_only`), the next build goes on from it.
    std::shared_ptr<const void> built_state;
    std::vector<Tag> built;
    bool append_only = false;
    int builds = 0; // how often the part was built (QX_TEST_ask_part_builds)
};

struct GeomStore {
    std::map<Tag, PartGeom> parts;
    std::map<Tag, Feature> features;
    std::map<Tag, Body> bodies;
    std::map<Tag, FaceRec> faces;
    std::map<Tag, EdgeRec> edges;
    std::map<Tag, CurveRec> curves;
    std::set<Tag> coloured; // faces (and occurrences) given a colour of their own here
};

GeomStore& store();

// Object codes of the geometry objects.
constexpr int kFeatureType = 205;
constexpr int kBodyType = 70;
constexpr int kBodySubtype = 0;
constexpr int kFaceSubtype = 2;
constexpr int kEdgeSubtype = 3;
constexpr int kPointType = 2;
constexpr int kLineType = 3;
constexpr int kArcType = 5;
constexpr int kSplineType = 9;
constexpr int kDatumPlaneType = 197;

// Lookups that check the tag is an alive object of the kind; nullptr otherwise.
Feature* find_feature(Tag tag);
Body* find_body(Tag tag);     // alive body (not a consumed tool unless `consumed_too`)
Body* find_any_body(Tag tag); // alive, consumed or not
FaceRec* find_face(Tag tag);  // present face of a live body
EdgeRec* find_edge(Tag tag);
CurveRec* find_curve(Tag tag);

// Makes sure the part's geometry is built (features added since the last build are applied).
// Returns 0 or the host code of the first feature that failed.
int ensure_built(Tag part);
// Builds the part of a face or edge when it was edited since its last build; with `only_as_read`, only
// when it was read from its file and never built since. Nothing for any other object.
void build_part_of_topology(Tag object, bool only_as_read);
// Builds every feature of the part from its definition.
int rebuild_part(Tag part);
void mark_dirty(Tag part);
// The part's definition changed (a feature made, edited or deleted): it is modified until saved.
void note_changed(Tag part);
// Resolves the references read from part files that wait for another part or for an occurrence
// (a link's context) that is there now; the parts that use them are built again.
void resolve_pending_part_refs();

// Adds a feature to a part (in order) and returns it; the caller fills its definition. `existing`:
// an object the part file already made for it (0: a new object).
Feature& add_feature(Tag part, FeatureKind kind, Tag existing = kNullTag);
// Makes a new body object for a feature (or takes `existing`).
Body& add_body(Tag part, Tag feature, bool sheet, Tag existing = kNullTag);

// The shape of an object for the measurement calls: a body, face, edge, curve or point, in the
// coordinates of its part. Empty when the tag is none of these.
TopoDS_Shape shape_of(Tag object);
// The part that owns a geometry object (body, face, edge, curve, feature).
Tag owning_part(Tag object);

// Gives every non-empty size of a feature that has none an expression of the part owned by the
// feature ("p<n>").
void own_sizes(Feature& f);
// Hands the feature's size texts (after an edit of its definition) to the expressions it owns,
// making or deleting them as sizes appear or go.
void push_sizes(Feature& f);
// Gives one size a new text, through the expression the feature owns for it when it has one.
// False (nothing changed) when that expression refuses the text.
bool set_size(Feature& f, const std::string& name, const std::string& text);
// Deletes the expressions a feature owns.
void drop_sizes(Feature& f);

// The per-part time stamp of a feature, and the feature of a part with a given serial.
Tag feature_of_serial(Tag part, int serial);

// Whether a feature read from a part file keeps every stored vector its kind is built from, each
// of its length and finite; else false, with `fault` naming the vector and what is wrong with it.
bool feature_data_complete(const Feature& f, std::string& fault);
// The shape a linked body of a body of another part has now (its source moved by the link's
// transform) and the source keys of its faces, one a line, as a build of its part would make them;
// false when it is no such link or its source has no shape.
bool linked_copy_of_other_part(Feature& f, TopoDS_Shape& shape, std::string& source_keys);

} // namespace qx::geom
