// Positioning constraints and their solver, and the recorder of temporary display objects.
//
// The solver is a relaxation: each constraint in turn moves its moving occurrence by the smallest
// rigid motion that satisfies it (a turn of the face normal or axis, then a shift), rounds repeat
// until nothing moves. Constraints between perpendicular faces, the usual way a part is seated on
// a plate, settle in one or two rounds.
#include "qx/positioning.h"
#include "qx/mating.h"

#include "geom/api_util.h"
#include "geom/kernel.h"
#include "geom/kernel_guard.h"
#include "geom/mating_store.h"

#include "model/faults.h"
#include "model/hooks.h"
#include "model/parts.h"
#include "qx/assemblies.h"
#include "qx/core_types.h"

#include <nlohmann/json.hpp>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Quaternion.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace qx;
using namespace qx::geom;

namespace {

// The object type under which constraint objects are made by new_object; positioning_section_load
// rejects a file id whose object has any other type.
constexpr int kConstraintType = 160;

// One direct constraint. The solver moves the moving side's occurrence and holds the fixed side. A
// null occurrence means the object lies in the assembly part itself. A QX_POSN_FIX constraint sets
// only moving_occ, and its occurrence is held by the solve. A recalled constraint has a null
// fixed_object until QX_POSN_set_fixed_side gives it one.
struct Constraint {
    // The constraint's object tag, also its key in PositioningStore::constraints.
    Tag tag = kNullTag;
    int type = QX_POSN_MATE;
    Tag moving_occ = kNullTag;
    Tag moving_object = kNullTag;
    Tag fixed_occ = kNullTag;
    Tag fixed_object = kNullTag;
    // Expression text, evaluated by geom_eval_size at every step so that it follows its
    // expressions; empty means no offset (0).
    std::string offset;
    // A suppressed constraint is skipped by the solve and by the model update, but it is still
    // saved and can still be asked about.
    bool suppressed = false;
    // A distance between planes: the half-space code of its first (moving) and second (fixed)
    // geometry, the side of that plane on which the moving component lies: 1 the side its
    // normal points to, 2 the other, 0 the solver's choice (see step).
    int half_space[2] = {0, 0};
};

// A constraint a part brings along: an object of the part, a type and an offset; the other side is
// chosen once the part stands in an assembly.
struct PartConstraint {
    int type = QX_POSN_MATE;
    // An object of the part itself; entries whose object is not alive are left out when counted,
    // saved, converted or recalled.
    Tag object = kNullTag;
    std::string offset;
};

// A constraint read from a part file, waiting for its occurrences and objects: they are kept by
// their persistent handles and found once the parts that hold them are loaded.
struct PendingConstraint {
    // The constraint object, alive from the read on, before its sides can be found.
    Tag tag = kNullTag;
    std::string data; // the file's JSON text, references as handles
};

// The session's positioning state, reached through posn().
struct PositioningStore {
    // When false, QX_POSN_solve returns at once; update_positioning then still solves the
    // constraints of mating conditions by turning this on for the call.
    bool active = true;
    // Resolved constraints by tag; the ordered map fixes the order in which each solve round steps
    // them.
    std::map<Tag, Constraint> constraints;
    // Filled by positioning_section_load and emptied into constraints by
    // positioning_resolve_pending once every written side of an entry can be found.
    std::vector<PendingConstraint> pending;
    std::map<Tag, std::vector<PartConstraint>> learned;    // part -> learned mating conditions
    std::map<Tag, std::vector<PartConstraint>> remembered; // part -> remembered constraints
};

// The store kept by the state<> facility.
PositioningStore& posn() {
    return state<PositioningStore>();
}

// Declared ahead because find_constraint resolves pending constraints first.
void positioning_resolve_pending();

// Resolves pending constraints first, so a constraint read from a file is found by its tag. Null
// for a dead tag or a tag that is not a constraint; the pointer stays valid until that entry is
// erased.
Constraint* find_constraint(Tag tag) {
    positioning_resolve_pending();
    if (alive_object(tag) == nullptr) return nullptr;
    auto it = posn().constraints.find(tag);
    return it == posn().constraints.end() ? nullptr : &it->second;
}

// What a constraint holds on to, placed in absolute coordinates.
struct Geometry {
    // Plane: a point on the plane and its normal, reversed with a reversed face. Axis: a point on
    // the cylinder axis and its direction. Point: only the point; dir keeps its default.
    enum Kind { Plane, Axis, Point } kind = Point;
    gp_Pnt point;
    gp_Dir dir;
};

// An object of the assembly part itself is seen in the frame of the occurrence of that part which
// holds the other side (`other_occ`), so that a constraint inside a sub-assembly holds wherever the
// sub-assembly stands; without it, where the part is placed in the displayed part.
Xform placement_of(Tag occ, Tag object, Tag other_occ) {
    // With its own occurrence, the object is placed by that occurrence's absolute transform.
    if (occ != kNullTag) return geom_occurrence_to_absolute(occ);
    // Without one, if the other side's occurrence sits directly in the object's part, that part is
    // placed where the occurrence's parent stands.
    if (other_occ != kNullTag)
        if (std::optional<GeomOccurrence> o = geom_find_occurrence(other_occ);
            o && o->parent == owning_part(object))
            return o->parent_absolute;
    return part_to_absolute(owning_part(object));
}

// Fills `out` in absolute coordinates and returns 0, or a QX_POSN error code when the object is
// dead, is not in the occurrence's part, or is not a plane, cylinder, point curve or vertex.
int geometry_of(Tag occ, Tag object, Geometry& out, Tag other_occ = kNullTag) {
    if (alive_object(object) == nullptr) return QX_POSN_ERR_INVALID_ENTITY;
    // An object seen through an occurrence stands for its prototype in that occurrence.
    Tag prototype = kNullTag, seen_through = kNullTag;
    if (geom_object_occurrence(object, &prototype, &seen_through)) {
        // Seen through the occurrence itself or through one below it (a face of a sub-component
        // moves with the component that holds it).
        if (occ != kNullTag && occ != seen_through && !QX_ASSEM_is_under(seen_through, occ))
            return QX_POSN_ERR_INVALID_ENTITY;
        // From here on, the occurrence is the one the object was seen through, which may lie below
        // the one given; the transform used is then that sub-component's.
        occ = seen_through;
        object = prototype;
    }
    // An object given with an occurrence must belong to the part that occurrence places.
    if (occ != kNullTag) {
        std::optional<GeomOccurrence> o = geom_find_occurrence(occ);
        if (!o) return QX_POSN_ERR_INVALID_OCC;
        if (owning_part(object) != o->part) return QX_POSN_ERR_INVALID_ENTITY;
    }
    Xform x = placement_of(occ, object, other_occ);
    // The part is built before its faces and curves are looked up, so that objects read from a
    // file exist.
    ensure_built(owning_part(object));
    if (FaceRec* face = find_face(object)) {
        BRepAdaptor_Surface s(face->face);
        if (s.GetType() == GeomAbs_Plane) {
            gp_Pln pln = s.Plane();
            gp_Dir n = pln.Axis().Direction();
            if (face->face.Orientation() == TopAbs_REVERSED) n.Reverse();
            out.kind = Geometry::Plane;
            out.point = pln.Location();
            out.dir = n;
        } else if (s.GetType() == GeomAbs_Cylinder) {
            out.kind = Geometry::Axis;
            out.point = s.Cylinder().Location();
            out.dir = s.Cylinder().Axis().Direction();
        } else {
            return QX_POSN_ERR_INVALID_ENTITY;
        }
    } else if (CurveRec* c = find_curve(object);
               c != nullptr && c->kind == kPointType && c->data.size() >= 3) {
        // A point curve needs at least three numbers, which are read as x, y, z.
        out.kind = Geometry::Point;
        out.point = to_pnt(c->data.data());
    } else {
        // Otherwise the object must be a vertex shape; anything else is rejected.
        TopoDS_Shape shape = shape_of(object);
        if (shape.IsNull() || shape.ShapeType() != TopAbs_VERTEX) return QX_POSN_ERR_INVALID_ENTITY;
        out.kind = Geometry::Point;
        out.point = BRep_Tool::Pnt(TopoDS::Vertex(shape));
    }
    // Point and direction are carried into absolute coordinates by the placement found above.
    double p[3] = {out.point.X(), out.point.Y(), out.point.Z()},
           d[3] = {out.dir.X(), out.dir.Y(), out.dir.Z()};
    xform_point(x, p, p);
    xform_vector(x, d, d);
    out.point = to_pnt(p);
    gp_Dir moved_dir;
    // If the moved vector cannot make a direction, the untransformed direction stays.
    if (to_dir(d, moved_dir)) out.dir = moved_dir;
    return 0;
}

// Rigid motion as an Xform: rotation about `centre` taking `from` to `to`, then a shift.
Xform motion(const gp_Pnt& centre, const gp_Dir& from, const gp_Dir& to, const gp_Vec& shift) {
    // The rotation about `centre` is built as: shift the centre to the origin, turn, shift back.
    // Products of gp_Trsf apply the right-hand factor first. The shift then follows the turn (s *
    // t).
    gp_Trsf t;
    // Equal directions give no turn, so only the shift remains.
    if (!from.IsEqual(to, 1e-12)) {
        gp_Quaternion q{gp_Vec(from), gp_Vec(to)};
        gp_Trsf r;
        r.SetRotation(q);
        gp_Trsf back, forth;
        back.SetTranslation(gp_Vec(centre.XYZ()) * -1.0);
        forth.SetTranslation(gp_Vec(centre.XYZ()));
        t = forth * r * back;
    }
    gp_Trsf s;
    s.SetTranslation(shift);
    t = s * t;
    // The Xform holds 12 values, row after row of the 3x4 matrix: x[i*4+j] is row i, column j, and
    // column 3 is the translation.
    Xform x{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            x[i * 4 + j] = t.Value(i + 1, j + 1);
    return x;
}

// Moves an occurrence by an absolute motion.
void move_occurrence(Tag occ, const Xform& m) {
    // The new placement relative to the parent is parent⁻¹ · m · parent · old. With an identity
    // parent this is just m · old. An occurrence that cannot be found is left as it is.
    std::optional<GeomOccurrence> o = geom_find_occurrence(occ);
    if (!o) return;
    const Xform& parent_abs = o->parent_absolute;
    Xform placement =
        xform_compose(xform_inverse(parent_abs), xform_compose(m, xform_compose(parent_abs, o->placement)));
    geom_set_occurrence_placement(occ, placement);
}

// One step of one constraint: the motion of the moving side, and how far off it was.
int step(const Constraint& c, bool swap, double& error) {
    // With `swap`, the roles exchange: the fixed side's occurrence is moved toward the moving side
    // (used when the moving side is held). Each side is read in the frame of the other side's
    // occurrence.
    Tag mocc = swap ? c.fixed_occ : c.moving_occ, mobj = swap ? c.fixed_object : c.moving_object;
    Tag focc = swap ? c.moving_occ : c.fixed_occ, fobj = swap ? c.moving_object : c.fixed_object;
    Geometry m, f;
    if (int rc = geometry_of(mocc, mobj, m, focc)) return rc;
    if (int rc = geometry_of(focc, fobj, f, mocc)) return rc;
    // The offset is evaluated in the part owning the moving occurrence tag. A failed evaluation
    // ends the step before anything moves.
    double offset = 0;
    if (!c.offset.empty() && !geom_eval_size(owning_part(mocc), c.offset, offset))
        return QX_POSN_ERR_INVALID_OFFSET;
    // The error is cleared first, so a step that fails on mismatched kinds reports 0.
    error = 0;
    if (m.kind != f.kind) return QX_POSN_ERR_INVALID_ENTITY;
    gp_Dir target = m.dir;
    gp_Vec shift(0, 0, 0);
    switch (m.kind) {
    case Geometry::Plane: {
        // A distance lies on one side of the fixed plane: the side its second geometry's
        // half-space code names, else (the solver's choice) the side the moving plane lies on
        // now. The moving plane faces the fixed one when its component lies behind it (code 2),
        // away from it when the component lies in front of it (code 1), else as a mate does.
        double side = 1;
        // The half-space codes follow the roles: codes[0] belongs to the side being moved,
        // codes[1] to the held side.
        int codes[2] = {c.half_space[swap ? 1 : 0], c.half_space[swap ? 0 : 1]};
        // Example: fixed plane z = 0 with normal +z, moving plane point at z = 5, codes 0. The dot
        // product is 5 > 0, so side = 1 and the distance is kept above the plane.
        if (c.type == QX_POSN_DISTANCE) {
            if (codes[1] == 1 || codes[1] == 2)
                side = codes[1] == 1 ? 1 : -1;
            else if (gp_Vec(f.point, m.point).Dot(gp_Vec(f.dir)) < 0)
                side = -1;
        }
        // ALIGN faces the moving normal the same way as the fixed normal. MATE, and DISTANCE with
        // code 0, turn it to face the fixed plane. Codes 1 and 2 choose by side as set out above.
        if (c.type == QX_POSN_ALIGN)
            target = f.dir;
        else if (c.type == QX_POSN_DISTANCE && codes[0] == 2)
            target = side > 0 ? f.dir.Reversed() : f.dir;
        else if (c.type == QX_POSN_DISTANCE && codes[0] == 1)
            target = side > 0 ? f.dir : f.dir.Reversed();
        else
            target = f.dir.Reversed();
        // After the turn, the moving plane's point; then along the fixed normal onto the plane.
        Xform turn = motion(m.point, m.dir, target, gp_Vec(0, 0, 0));
        double p[3] = {m.point.X(), m.point.Y(), m.point.Z()};
        xform_point(turn, p, p);
        // The gap is signed by side and applies only to DISTANCE; mate and align bring the planes
        // together.
        double gap = c.type == QX_POSN_DISTANCE ? side * offset : 0.0;
        // The signed distance from the turned point to the fixed plane along its normal, plus the
        // gap. Example: fixed plane z = 0 with normal +z, point at z = 5, offset 10, side 1: along
        // = (0 − 5) + 10 = 5. The shift is +5 along z, which leaves the plane at z = 10.
        double along = gp_Vec(to_pnt(p), f.point).Dot(gp_Vec(f.dir)) + gap;
        shift = gp_Vec(f.dir) * along;
        break;
    }
    case Geometry::Axis: {
        // The fixed axis is taken in whichever sense is nearer the moving one, so an axis pointing
        // the other way is never flipped by half a turn.
        target = m.dir.Dot(f.dir) >= 0 ? f.dir : f.dir.Reversed();
        // Only the part of the offset that is perpendicular to the axis is removed; sliding along
        // the axis is left free. Example: axis along z, v = (3, 4, 7) gives a shift of (3, 4, 0).
        gp_Vec v(m.point, f.point);
        shift = v - gp_Vec(f.dir) * v.Dot(gp_Vec(f.dir));
        break;
    }
    case Geometry::Point: {
        // DISTANCE stops short of the fixed point by the offset along the line between them.
        // Example: |v| = 8 with offset 3 moves 5. Coincident points (|v| ≤ 1e-12) are just shifted
        // by v.
        gp_Vec v(m.point, f.point);
        if (c.type == QX_POSN_DISTANCE && v.Magnitude() > 1e-12)
            shift = v - v.Normalized() * offset;
        else
            shift = v;
        break;
    }
    }
    // The error adds the turn in radians to the shift length. Below 1e-12 nothing moves. The
    // motion turns about the moving point, then shifts.
    error = m.dir.Angle(target) + shift.Magnitude();
    if (error > 1e-12) move_occurrence(mocc, motion(m.point, m.dir, target, shift));
    return 0;
}

// Faces of a part read from its file are there once the part is built.
int part_constraint_count(const std::map<Tag, std::vector<PartConstraint>>& all, Tag part) {
    // Building the part first brings its file-read objects to life; only entries whose object is
    // alive are counted.
    ensure_built(part);
    auto it = all.find(part);
    if (it == all.end()) return 0;
    int n = 0;
    for (const PartConstraint& c : it->second)
        n += alive_object(c.object) != nullptr ? 1 : 0;
    return n;
}

// Learned and remembered constraints are kept with their part.
void save_part_constraints(Tag part, nlohmann::json& out) {
    // Built first for the same reason; entries whose object is dead are not written.
    ensure_built(part);
    auto list = [&](const std::map<Tag, std::vector<PartConstraint>>& all) {
        nlohmann::json items = nlohmann::json::array();
        auto it = all.find(part);
        if (it == all.end()) return items;
        for (const PartConstraint& c : it->second) {
            if (alive_object(c.object) == nullptr) continue;
            items.push_back({{"type", c.type}, {"object", object_ref(c.object)}, {"offset", c.offset}});
        }
        return items;
    };
    nlohmann::json learned = list(posn().learned), remembered = list(posn().remembered);
    // When both lists are empty, `out` is left untouched and the part file gets no such section.
    if (learned.empty() && remembered.empty()) return;
    out = {{"learned", learned}, {"remembered", remembered}};
}

int load_part_constraints(Tag part, const nlohmann::json& in) {
    if (in.is_null()) return 0;
    if (!in.is_object()) return QX_ERR_bad_part_file;
    auto read = [&](const char* key, std::map<Tag, std::vector<PartConstraint>>& all) {
        if (!in.contains(key)) return true;
        const nlohmann::json& items = in[key];
        if (!items.is_array()) return false;
        for (const nlohmann::json& item : items) {
            if (!item.is_object() || !item.contains("type") || !item["type"].is_number_integer() ||
                !item.contains("object"))
                return false;
            PartConstraint c;
            c.type = item["type"].get<int>();
            c.object = object_from_ref(item["object"]);
            if (item.contains("offset") && item["offset"].is_string())
                c.offset = item["offset"].get<std::string>();
            if (c.object != kNullTag) all[part].push_back(c);
        }
        return true;
    };
    if (!read("learned", posn().learned) || !read("remembered", posn().remembered))
        return QX_ERR_bad_part_file;
    return 0;
}

// Registers the learned and remembered constraints as a part-file section at static
// initialisation, with their save and load functions.
const Registrar part_constraints_section([] {
    register_part_file_section({"part_constraints", 210, &save_part_constraints, &load_part_constraints});
});

// Direct constraints are kept with the assembly part that holds them (those of mating conditions
// are made again by their conditions), each side by the persistent handles of its occurrence and
// object: an object seen through an occurrence by "<occurrence>|<object>".
constexpr const char* kPositioningRefKeys[] = {"moving_occ", "moving_object", "fixed_occ", "fixed_object"};

// Pending constraints are resolved first, so any that now resolve are written from `constraints`
// with current references. Constraints of other parts, and those made by mating conditions, are
// skipped.
void positioning_section_save(Tag part, nlohmann::json& out) {
    positioning_resolve_pending();
    std::set<Tag> from_conditions = mating_condition_constraints();
    nlohmann::json items = nlohmann::json::array();
    for (auto& [tag, c] : posn().constraints) {
        const ObjectHeader* h = alive_object(tag);
        if (h == nullptr || h->part != part || from_conditions.count(tag)) continue;
        items.push_back({{"constraint", file_id_of(tag)},
                         {"type", c.type},
                         {"moving_occ", object_ref(c.moving_occ)},
                         {"moving_object", object_ref(c.moving_object)},
                         {"fixed_occ", object_ref(c.fixed_occ)},
                         {"fixed_object", object_ref(c.fixed_object)},
                         {"offset", c.offset}});
        // The suppressed flag and the half-space codes are written only when they differ from
        // their defaults.
        if (c.suppressed) items.back()["suppressed"] = true;
        if (c.half_space[0] != 0 || c.half_space[1] != 0)
            items.back()["half_space"] = {c.half_space[0], c.half_space[1]};
    }
    // Constraints still waiting for a part that is not loaded stay in the file as they were.
    for (const PendingConstraint& p : posn().pending) {
        const ObjectHeader* h = alive_object(p.tag);
        if (h == nullptr || h->part != part) continue;
        // Parsing without exceptions gives a discarded value on bad text, which the is_object
        // check then skips.
        nlohmann::json item = nlohmann::json::parse(p.data, nullptr, false);
        if (!item.is_object()) continue;
        item["constraint"] = file_id_of(p.tag);
        items.push_back(item);
    }
    if (!items.empty()) out = items;
}

// Each item needs an integer type and an unsigned constraint file id whose object is alive and of
// kConstraintType; otherwise the part file is rejected. Sides are not resolved here: the item
// waits in `pending`.
int positioning_section_load(Tag, const nlohmann::json& in) {
    if (in.is_null()) return 0;
    if (!in.is_array()) return QX_ERR_bad_part_file;
    for (const nlohmann::json& item : in) {
        if (!item.is_object() || !item.contains("type") || !item["type"].is_number_integer() ||
            !item.contains("constraint") || !item["constraint"].is_number_unsigned())
            return QX_ERR_bad_part_file;
        Tag tag = tag_of_file_id(file_u32(item["constraint"]));
        const ObjectHeader* h = alive_object(tag);
        if (h == nullptr || h->type != kConstraintType) return QX_ERR_bad_part_file;
        // A file id names an object of this part: kept as its handle, which outlives the read.
        nlohmann::json kept = item;
        kept.erase("constraint");
        // A missing side is written as 0. A nonzero file id becomes the object's handle string, or
        // 0 when no object has that id. Values already held as strings are kept as they are.
        for (const char* key : kPositioningRefKeys) {
            if (!kept.contains(key)) kept[key] = 0;
            nlohmann::json& ref = kept[key];
            if (ref.is_number_unsigned() && file_u32(ref) != 0) {
                Tag object = tag_of_file_id(file_u32(ref));
                ref = object != kNullTag ? nlohmann::json(object_handle(object)) : nlohmann::json(0);
            }
        }
        posn().pending.push_back({tag, kept.dump()});
    }
    return 0;
}

void positioning_resolve_pending() {
    // The constraints of mating conditions read from files are there too.
    resolve_pending_mating_conditions();
    PositioningStore& store = posn();
    if (store.pending.empty()) return;
    std::vector<PendingConstraint> pending, waiting;
    // The list is moved out, so the loop works on its own copy. Entries that are still unresolved
    // are appended back at the end.
    pending.swap(store.pending);
    for (PendingConstraint& p : pending) {
        if (alive_object(p.tag) == nullptr) continue; // its part was closed
        nlohmann::json item = nlohmann::json::parse(p.data, nullptr, false);
        Constraint c;
        c.tag = p.tag;
        // A missing type reads as QX_POSN_MATE.
        c.type = item.value("type", QX_POSN_MATE);
        c.offset =
            item.contains("offset") && item["offset"].is_string() ? item["offset"].get<std::string>() : "";
        c.suppressed =
            item.contains("suppressed") && item["suppressed"].is_boolean() && item["suppressed"].get<bool>();
        if (item.contains("half_space") && item["half_space"].is_array() && item["half_space"].size() == 2)
            for (int k = 0; k < 2; ++k)
                if (item["half_space"][k].is_number_integer())
                    c.half_space[k] = item["half_space"][k].get<int>();
        // A side written as a string is resolved by saved_object_of_ref. Any other value means no
        // side (null). A written side that cannot yet be found keeps the whole constraint waiting.
        Tag* sides[] = {&c.moving_occ, &c.moving_object, &c.fixed_occ, &c.fixed_object};
        bool complete = true;
        for (int i = 0; i < 4; ++i) {
            const nlohmann::json& ref = item[kPositioningRefKeys[i]];
            bool written = ref.is_string();
            *sides[i] = written ? saved_object_of_ref(ref) : kNullTag;
            if (written && *sides[i] == kNullTag) complete = false;
        }
        if (!complete) {
            waiting.push_back(p);
            continue;
        }
        // An existing entry with the same tag is replaced.
        store.constraints[p.tag] = c;
    }
    store.pending.insert(store.pending.end(), waiting.begin(), waiting.end());
}

// Registers the direct constraints as a part-file section, saved and loaded by the functions
// above.
const Registrar positioning_constraints_section([] {
    register_part_file_section(
        {"positioning_constraints", 910, &positioning_section_save, &positioning_section_load});
});

// The model update of an assembly part solves the constraints that move its components, after its
// geometry (smart points an offset or a place is built on may have moved with its expressions).
int update_positioning(Tag part) try {
    positioning_resolve_pending();
    resolve_pending_mating_conditions();
    // Mating conditions are solved whether or not positioning constraints are in use (as when
    // they are applied): a part mated to a smart point follows it through the update.
    const bool active = posn().active;
    // When positioning is off, only the constraints made by mating conditions count.
    std::set<Tag> conditions;
    if (!active) conditions = mating_condition_constraints();
    bool any = false;
    // Looks for any counted constraint that moves a component placed directly in this part. It
    // must not be a fix, must not be suppressed, and must have a fixed side.
    for (auto& [tag, c] : posn().constraints) {
        if (c.type == QX_POSN_FIX || c.suppressed || c.fixed_object == kNullTag ||
            alive_object(tag) == nullptr)
            continue;
        if (!active && conditions.count(tag) == 0) continue;
        std::optional<GeomOccurrence> occ = geom_find_occurrence(c.moving_occ);
        if (occ && occ->parent == part) {
            any = true;
            break;
        }
    }
    // Nothing here moves a component, so no solve is run.
    if (!any) return 0;
    int status = 0;
    // Solving is switched on for the call. Restore's destructor puts the earlier setting back when
    // the function returns. The solve's status is discarded; only its return code is passed on.
    posn().active = true;
    struct Restore {
        bool active;
        ~Restore() { posn().active = active; }
    } restore{active};
    return QX_POSN_solve(part, &status);
} catch (...) {
    return kernel_failure(__func__);
}

constexpr int kPositioningUpdateOrder = 250; // after the geometry (200)
// Registers the positioning update step at static initialisation.
const Registrar positioning_update_step([] {
    register_update_step({"positioning", kPositioningUpdateOrder, &update_positioning});
});

// Whether a constraint's side occurrence is `occurrence` seen from its own assembly part: the
// occurrence itself, or the occurrence of the same component in the tree of a part higher up
// (the same instance at every level up to that part's root).
bool shows_as(Tag side, Tag occurrence) {
    // Walks up from `side` and `occurrence` together; at each level their instances must match.
    // When `side` reaches a root, there must have been at least one step up, and `occurrence`'s
    // counterpart at that level must share the root's prototype.
    if (side == kNullTag || occurrence == kNullTag) return false;
    if (side == occurrence) return true;
    Tag s = side, x = occurrence;
    while (true) {
        Tag up = QX_ASSEM_ask_parent_component(s);
        if (up == kNullTag)
            return s != side && x != kNullTag &&
                   QX_ASSEM_ask_prototype_of_occ(x) == QX_ASSEM_ask_prototype_of_occ(s);
        if (x == kNullTag || QX_ASSEM_ask_inst_of_part_occ(s) != QX_ASSEM_ask_inst_of_part_occ(x))
            return false;
        s = up;
        x = QX_ASSEM_ask_parent_component(x);
    }
}

// Four decimals per coordinate; the text is truncated by snprintf if it exceeds 96 characters.
std::string fmt3(const double* p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f)", p[0], p[1], p[2]);
    return text;
}

} // namespace

namespace qx::geom {

// Plain references go through object_from_ref first. Strings of the form "occurrence|object"
// resolve both halves, the object half recursively, and then find the object as seen through that
// occurrence.
Tag saved_object_of_ref(const nlohmann::json& ref) {
    if (Tag found = object_from_ref(ref)) return found;
    if (!ref.is_string()) return kNullTag;
    const std::string& text = ref.get_ref<const std::string&>();
    if (size_t bar = text.find('|'); bar != std::string::npos) {
        Tag occ = object_of_handle(text.substr(0, bar));
        Tag object = saved_object_of_ref(nlohmann::json(text.substr(bar + 1)));
        return occ != kNullTag && object != kNullTag ? QX_ASSEM_find_occurrence(occ, object) : kNullTag;
    }
    // Any loaded part holding a not-yet-alive object with this handle is built, and the handle is
    // then looked up again. With no such part, the result is null.
    std::set<Tag> unbuilt;
    for (auto& [tag, header] : object_table().objects)
        if (header.handle == text && header.status != kStatusAlive && find_part(header.part) != nullptr)
            unbuilt.insert(header.part);
    for (Tag part : unbuilt)
        ensure_built(part);
    return unbuilt.empty() ? kNullTag : object_of_handle(text);
}

} // namespace qx::geom

extern "C" {

// Changes the flag only; nothing is solved until the next QX_POSN_solve or model update.
int QX_POSN_set_active(int active) try {
    QX_CHECK_FAIL("QX_POSN_set_active");
    posn().active = active != 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_ask_active(int* active) try {
    QX_CHECK_FAIL("QX_POSN_ask_active");
    if (active == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *active = posn().active ? 1 : 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Makes a direct constraint owned by the moving occurrence's assembly part. Both sides must give
// geometry of the same kind, and a non-empty offset must evaluate in that part. Fix constraints
// are made by QX_POSN_create_fix instead.
int QX_POSN_create_constraint(int type, tag_t moving_occ, tag_t moving_object, tag_t fixed_occ,
                              tag_t fixed_object, const char* offset, tag_t* constraint) try {
    QX_CHECK_FAIL("QX_POSN_create_constraint");
    if (constraint == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (type != QX_POSN_MATE && type != QX_POSN_ALIGN && type != QX_POSN_DISTANCE)
        return QX_POSN_ERR_BAD_TYPE;
    std::optional<GeomOccurrence> occ = geom_find_occurrence(moving_occ);
    if (!occ) return QX_POSN_ERR_NO_COMPONENT;
    if (fixed_occ == moving_occ) return QX_POSN_ERR_INVALID_OCC;
    // Without an occurrence the fixed object lies in the assembly part itself.
    if (fixed_occ == kNullTag && owning_part(fixed_object) != occ->parent) return QX_POSN_ERR_INVALID_ENTITY;
    Geometry m, f;
    if (int rc = geometry_of(moving_occ, moving_object, m)) return rc;
    if (int rc = geometry_of(fixed_occ, fixed_object, f)) return rc;
    if (m.kind != f.kind) return QX_POSN_ERR_INVALID_ENTITY;
    std::string text = offset == nullptr ? "" : offset;
    double v = 0;
    if (!text.empty() && !geom_eval_size(occ->parent, text, v)) return QX_POSN_ERR_INVALID_OFFSET;
    ObjectHeader& header = new_object(kConstraintType, type, occ->parent);
    Constraint& c = posn().constraints[header.tag];
    c.tag = header.tag;
    c.type = type;
    c.moving_occ = moving_occ;
    c.moving_object = moving_object;
    c.fixed_occ = fixed_occ;
    c.fixed_object = fixed_object;
    c.offset = text;
    *constraint = header.tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Only moving_occ is set. The solve then holds that occurrence, and the model update never treats
// the fix as moving anything.
int QX_POSN_create_fix(tag_t occurrence, tag_t* constraint) try {
    QX_CHECK_FAIL("QX_POSN_create_fix");
    if (constraint == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    std::optional<GeomOccurrence> occ = geom_find_occurrence(occurrence);
    if (!occ) return QX_POSN_ERR_NO_COMPONENT;
    ObjectHeader& header = new_object(kConstraintType, QX_POSN_FIX, occ->parent);
    Constraint& c = posn().constraints[header.tag];
    c.tag = header.tag;
    c.type = QX_POSN_FIX;
    c.moving_occ = occurrence;
    *constraint = header.tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_ask_constraint(tag_t constraint, int* type, tag_t* moving_occ, tag_t* moving_object,
                           tag_t* fixed_occ, tag_t* fixed_object, char** offset) try {
    QX_CHECK_FAIL("QX_POSN_ask_constraint");
    Constraint* c = find_constraint(constraint);
    if (c == nullptr) return QX_POSN_ERR_NOT_A_CONSTRAINT;
    if (type != nullptr) *type = c->type;
    if (moving_occ != nullptr) *moving_occ = c->moving_occ;
    if (moving_object != nullptr) *moving_object = c->moving_object;
    if (fixed_occ != nullptr) *fixed_occ = c->fixed_occ;
    if (fixed_object != nullptr) *fixed_object = c->fixed_object;
    if (offset != nullptr) {
        *offset = host_strdup(c->offset.c_str());
        if (*offset == nullptr) return QX_MODL_ERR_NO_MEMORY;
    }
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Matches either side only exactly, and fixes count too. QX_POSN_ask_displayed_constraints instead
// matches an occurrence as seen from higher parts.
int QX_POSN_ask_occ_constraints(tag_t occurrence, int* n, tag_t** constraints) try {
    QX_CHECK_FAIL("QX_POSN_ask_occ_constraints");
    positioning_resolve_pending();
    std::vector<Tag> list;
    for (auto& [tag, c] : posn().constraints)
        if (alive_object(tag) != nullptr && (c.moving_occ == occurrence || c.fixed_occ == occurrence))
            list.push_back(tag);
    return out_tags(list, n, constraints);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_ask_suppressed(tag_t constraint, int* suppressed) try {
    QX_CHECK_FAIL("QX_POSN_ask_suppressed");
    if (suppressed == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    Constraint* c = find_constraint(constraint);
    if (c == nullptr) return QX_POSN_ERR_NOT_A_CONSTRAINT;
    *suppressed = c->suppressed ? 1 : 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_set_suppressed(tag_t constraint, int suppressed) try {
    QX_CHECK_FAIL("QX_POSN_set_suppressed");
    Constraint* c = find_constraint(constraint);
    if (c == nullptr) return QX_POSN_ERR_NOT_A_CONSTRAINT;
    c->suppressed = suppressed != 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// The outputs are cleared before any check, so a caller sees an empty list on every error after
// the argument check.
int QX_POSN_ask_displayed_constraints(tag_t occurrence, int* n, tag_t** constraints) try {
    QX_CHECK_FAIL("QX_POSN_ask_displayed_constraints");
    if (n == nullptr || constraints == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n = 0;
    *constraints = nullptr;
    if (QX_ASSEM_is_part_occurrence(occurrence) != 1) return QX_POSN_ERR_INVALID_OCC;
    positioning_resolve_pending();
    std::vector<Tag> list;
    for (auto& [tag, c] : posn().constraints) {
        if (alive_object(tag) == nullptr) continue;
        if (shows_as(c.moving_occ, occurrence) || shows_as(c.fixed_occ, occurrence)) list.push_back(tag);
    }
    return out_tags(list, n, constraints);
} catch (...) {
    return kernel_failure(__func__);
}

// The object header is marked deleted, then the constraint is removed from the store.
int QX_POSN_delete_constraint(tag_t constraint) try {
    QX_CHECK_FAIL("QX_POSN_delete_constraint");
    if (find_constraint(constraint) == nullptr) return QX_POSN_ERR_NOT_A_CONSTRAINT;
    if (ObjectHeader* h = find_object(constraint)) h->status = kStatusDeleted;
    posn().constraints.erase(constraint);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// An empty offset clears it. A non-empty one must evaluate in the moving occurrence's parent; with
// no such occurrence, it is rejected.
int QX_POSN_set_constraint_offset(tag_t constraint, const char* offset) try {
    QX_CHECK_FAIL("QX_POSN_set_constraint_offset");
    Constraint* c = find_constraint(constraint);
    if (c == nullptr) return QX_POSN_ERR_NOT_A_CONSTRAINT;
    std::string text = offset == nullptr ? "" : offset;
    std::optional<GeomOccurrence> occ = geom_find_occurrence(c->moving_occ);
    double v = 0;
    if (!text.empty() && (!occ || !geom_eval_size(occ->parent, text, v))) return QX_POSN_ERR_INVALID_OFFSET;
    c->offset = text;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Geometry 0 is the moving side and 1 the fixed side. Code 0 leaves the side to the solver, 1 is
// the side its normal points to, 2 the other.
int QX_POSN_set_half_space(tag_t constraint, int geometry, int code) try {
    QX_CHECK_FAIL("QX_POSN_set_half_space");
    Constraint* c = find_constraint(constraint);
    if (c == nullptr) return QX_POSN_ERR_NOT_A_CONSTRAINT;
    if (geometry < 0 || geometry > 1 || code < 0 || code > 2) return QX_MODL_ERR_BAD_ARGUMENT;
    c->half_space[geometry] = code;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_ask_half_space(tag_t constraint, int geometry, int* code) try {
    QX_CHECK_FAIL("QX_POSN_ask_half_space");
    const Constraint* c = find_constraint(constraint);
    if (c == nullptr) return QX_POSN_ERR_NOT_A_CONSTRAINT;
    if (geometry < 0 || geometry > 1 || code == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *code = c->half_space[geometry];
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Removes every constraint with the occurrence on either side, fixes included, and reports how
// many.
int QX_POSN_delete_occ_constraints(tag_t occurrence, int* n_deleted) try {
    QX_CHECK_FAIL("QX_POSN_delete_occ_constraints");
    if (n_deleted == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n_deleted = 0;
    positioning_resolve_pending();
    std::vector<Tag> doomed;
    for (auto& [tag, c] : posn().constraints)
        if (c.moving_occ == occurrence || c.fixed_occ == occurrence) doomed.push_back(tag);
    for (Tag t : doomed) {
        if (ObjectHeader* h = find_object(t)) h->status = kStatusDeleted;
        posn().constraints.erase(t);
    }
    *n_deleted = static_cast<int>(doomed.size());
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// The status stays QX_POSN_NOTHING_TO_SOLVE when solving is off or no constraint with a fixed side
// moves a component of this part.
int QX_POSN_solve(tag_t assembly_part, int* status) try {
    QX_CHECK_FAIL("QX_POSN_solve");
    if (status == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *status = QX_POSN_NOTHING_TO_SOLVE;
    if (find_part(assembly_part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    resolve_pending_mating_conditions();
    positioning_resolve_pending();
    if (!posn().active) return 0;
    std::vector<Constraint> list;
    std::set<Tag> fixed;
    // Constraints are copied, so the list stays fixed for all rounds. Fixes only mark their
    // occurrence as held.
    for (auto& [tag, c] : posn().constraints) {
        if (alive_object(tag) == nullptr || c.suppressed) continue;
        std::optional<GeomOccurrence> occ = geom_find_occurrence(c.moving_occ);
        if (!occ || occ->parent != assembly_part) continue;
        if (c.type == QX_POSN_FIX)
            fixed.insert(c.moving_occ);
        else if (c.fixed_object != kNullTag) // a recalled constraint waits for its other side
            list.push_back(c);
    }
    if (list.empty()) return 0;
    double worst = 0;
    // A constraint whose geometry cannot be had (a side's face or point not built) is set aside:
    // the others are still solved, and the solve answers the first such failure.
    int first_failure = 0;
    bool unchecked = false; // a constraint held on both sides whose geometry cannot be had
    std::set<Tag> set_aside;
    // At most 50 rounds; each round steps every constraint in tag order, and the rounds stop once
    // the worst error falls below 1e-9.
    for (int round = 0; round < 50; ++round) {
        worst = 0;
        for (const Constraint& c : list) {
            if (set_aside.count(c.tag) != 0) continue;
            // Free moving side: a plain step. Held moving side with a free occurrence on the other
            // side: step with swap, moving the other side. Both held, or other side in the
            // assembly part itself: check only.
            bool moving_fixed = fixed.count(c.moving_occ) > 0;
            bool other_free = c.fixed_occ != kNullTag && !fixed.count(c.fixed_occ);
            if (moving_fixed && !other_free) {
                // Both sides held: it can only be checked.
                double err = 0;
                Geometry m, f;
                if (geometry_of(c.moving_occ, c.moving_object, m, c.fixed_occ) ||
                    geometry_of(c.fixed_occ, c.fixed_object, f, c.moving_occ)) {
                    unchecked = true;
                    set_aside.insert(c.tag);
                    continue;
                }
                err = (m.kind == Geometry::Point) ? m.point.Distance(f.point) : 1.0;
                // For planes, the check adds the angle between the moving normal and the fixed
                // normal (reversed unless ALIGN) to the distance of the moving plane's point from
                // the fixed plane.
                if (m.kind == Geometry::Plane) {
                    bool opposed = c.type != QX_POSN_ALIGN;
                    double angle = m.dir.Angle(opposed ? f.dir.Reversed() : f.dir);
                    double gap = gp_Vec(f.point, m.point).Dot(gp_Vec(f.dir));
                    double want = c.type == QX_POSN_DISTANCE ? 0 : 0;
                    err = angle + std::abs(gap - want);
                }
                worst = std::max(worst, err);
                continue;
            }
            double err = 0;
            // A constraint whose step fails is left out of later rounds; the first failure code is
            // kept.
            if (int rc = step(c, moving_fixed, err)) {
                if (first_failure == 0) first_failure = rc;
                set_aside.insert(c.tag);
                continue;
            }
            worst = std::max(worst, err);
        }
        // The loop stops at 1e-9, but the status below counts as solved from 1e-6 on, so a solve
        // ending at 5e-7 after 50 rounds is still SOLVED if there was no failure or unchecked
        // constraint.
        if (worst < 1e-9) break;
    }
    *status = worst < 1e-6 && first_failure == 0 && !unchecked ? QX_POSN_SOLVED : QX_POSN_NOT_SOLVED;
    // The first failure code is returned even when the status has been set.
    return first_failure;
} catch (...) {
    return kernel_failure(__func__);
}

// The object must belong to the part and give usable geometry in the part's own frame. The offset
// is stored unchecked, and repeated entries are kept.
int QX_POSN_add_learned_mating(tag_t part, int type, tag_t object, const char* offset) try {
    QX_CHECK_FAIL("QX_POSN_add_learned_mating");
    if (find_part(part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    if (type != QX_POSN_MATE && type != QX_POSN_ALIGN && type != QX_POSN_DISTANCE)
        return QX_POSN_ERR_BAD_TYPE;
    if (alive_object(object) == nullptr || owning_part(object) != part) return QX_POSN_ERR_INVALID_ENTITY;
    Geometry g;
    if (int rc = geometry_of(kNullTag, object, g)) return rc;
    posn().learned[part].push_back({type, object, offset == nullptr ? "" : offset});
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_ask_learned_matings(tag_t part, int* n) try {
    QX_CHECK_FAIL("QX_POSN_ask_learned_matings");
    if (n == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n = 0;
    if (find_part(part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    *n = part_constraint_count(posn().learned, part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Alive learned entries are appended to the remembered list. The whole learned list is then
// erased, dead entries included.
int QX_POSN_convert_learned_matings(tag_t part, int* n_converted) try {
    QX_CHECK_FAIL("QX_POSN_convert_learned_matings");
    if (n_converted == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n_converted = 0;
    if (find_part(part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    ensure_built(part);
    auto it = posn().learned.find(part);
    if (it == posn().learned.end()) return 0;
    std::vector<PartConstraint>& into = posn().remembered[part];
    for (const PartConstraint& c : it->second) {
        if (alive_object(c.object) == nullptr) continue;
        into.push_back(c);
        ++*n_converted;
    }
    posn().learned.erase(it);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_POSN_ask_remembered_constraints(tag_t part, int* n) try {
    QX_CHECK_FAIL("QX_POSN_ask_remembered_constraints");
    if (n == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n = 0;
    if (find_part(part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    *n = part_constraint_count(posn().remembered, part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Makes one constraint per alive remembered entry, with this occurrence as moving side and no
// fixed side. Solve and update skip them until QX_POSN_set_fixed_side gives them one.
int QX_POSN_recall_remembered_constraints(tag_t occurrence, int* n, tag_t** constraints) try {
    QX_CHECK_FAIL("QX_POSN_recall_remembered_constraints");
    if (n == nullptr || constraints == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n = 0;
    *constraints = nullptr;
    std::optional<GeomOccurrence> occ = geom_find_occurrence(occurrence);
    if (!occ) return QX_POSN_ERR_NO_COMPONENT;
    std::vector<Tag> made;
    ensure_built(occ->part);
    auto it = posn().remembered.find(occ->part);
    if (it != posn().remembered.end()) {
        std::vector<PartConstraint> list = it->second;
        for (const PartConstraint& pc : list) {
            if (alive_object(pc.object) == nullptr) continue;
            ObjectHeader& header = new_object(kConstraintType, pc.type, occ->parent);
            Constraint& c = posn().constraints[header.tag];
            c.tag = header.tag;
            c.type = pc.type;
            c.moving_occ = occurrence;
            c.moving_object = pc.object;
            c.offset = pc.offset;
            made.push_back(header.tag);
        }
    }
    return out_tags(made, n, constraints);
} catch (...) {
    return kernel_failure(__func__);
}

// A fix cannot take a fixed side. An object without an occurrence must belong to the part that
// owns the constraint, and both sides must give geometry of the same kind.
int QX_POSN_set_fixed_side(tag_t constraint, tag_t fixed_occ, tag_t fixed_object) try {
    QX_CHECK_FAIL("QX_POSN_set_fixed_side");
    Constraint* c = find_constraint(constraint);
    if (c == nullptr || c->type == QX_POSN_FIX) return QX_POSN_ERR_NOT_A_CONSTRAINT;
    if (fixed_occ == c->moving_occ) return QX_POSN_ERR_INVALID_OCC;
    if (fixed_occ == kNullTag && owning_part(fixed_object) != owning_part(constraint))
        return QX_POSN_ERR_INVALID_ENTITY;
    Geometry m, f;
    if (int rc = geometry_of(c->moving_occ, c->moving_object, m)) return rc;
    if (int rc = geometry_of(fixed_occ, fixed_object, f)) return rc;
    if (m.kind != f.kind) return QX_POSN_ERR_INVALID_ENTITY;
    c = find_constraint(constraint);
    c->fixed_occ = fixed_occ;
    c->fixed_object = fixed_object;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Nothing is drawn; a line of text is recorded, with the colour number as given.
int QX_TEMP_display_point(const double point[3], int colour) try {
    QX_CHECK_FAIL("QX_TEMP_display_point");
    if (point == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    geom_record_display("temporary point " + fmt3(point) + " colour " + std::to_string(colour));
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_TEMP_display_line(const double start[3], const double end[3], int colour) try {
    QX_CHECK_FAIL("QX_TEMP_display_line");
    if (start == nullptr || end == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    geom_record_display("temporary line " + fmt3(start) + " " + fmt3(end) + " colour " +
                        std::to_string(colour));
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_TEMP_display_box(const double min_corner[3], const double max_corner[3],
                        const double orientation[9]) try {
    QX_CHECK_FAIL("QX_TEMP_display_box");
    if (min_corner == nullptr || max_corner == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    std::string line = "temporary box " + fmt3(min_corner) + " " + fmt3(max_corner);
    // Only the first six orientation numbers are written, as the box's x and y directions.
    if (orientation != nullptr) line += " x " + fmt3(orientation) + " y " + fmt3(orientation + 3);
    geom_record_display(line);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_TEMP_display_cylinder(const double base[3], const double direction[3], double diameter,
                             double length) try {
    QX_CHECK_FAIL("QX_TEMP_display_cylinder");
    if (base == nullptr || direction == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    char sizes[64];
    std::snprintf(sizes, sizeof sizes, " diameter %.4f length %.4f", diameter, length);
    geom_record_display("temporary cylinder " + fmt3(base) + " " + fmt3(direction) + sizes);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_TEMP_display_cone(const double base[3], const double direction[3], double base_diameter,
                         double top_diameter, double length) try {
    QX_CHECK_FAIL("QX_TEMP_display_cone");
    if (base == nullptr || direction == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    char sizes[96];
    std::snprintf(sizes, sizeof sizes, " diameters %.4f %.4f length %.4f", base_diameter, top_diameter,
                  length);
    geom_record_display("temporary cone " + fmt3(base) + " " + fmt3(direction) + sizes);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_TEMP_display_label(const double point[3], const char* text, int colour) try {
    QX_CHECK_FAIL("QX_TEMP_display_label");
    if (point == nullptr || text == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    geom_record_display("temporary label \"" + std::string(text) + "\" at " + fmt3(point) + " colour " +
                        std::to_string(colour));
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_TEMP_display_circle(const double centre[3], const double normal[3], double radius, int colour) try {
    QX_CHECK_FAIL("QX_TEMP_display_circle");
    // The radius must be positive; the negated test also rejects NaN.
    if (centre == nullptr || normal == nullptr || !(radius > 0)) return QX_MODL_ERR_BAD_ARGUMENT;
    char r[32];
    std::snprintf(r, sizeof r, "%.4f", radius);
    geom_record_display("temporary circle at " + fmt3(centre) + " normal " + fmt3(normal) + " radius " + r +
                        " colour " + std::to_string(colour));
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Records the erase as a line of its own, after any earlier temporary display lines.
int QX_TEMP_erase(void) try {
    QX_CHECK_FAIL("QX_TEMP_erase");
    geom_record_display("temporary display erased");
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
