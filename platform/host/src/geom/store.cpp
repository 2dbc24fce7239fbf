// The geometry store and its lookups, and the helpers of kernel.h.
#include "geom/kernel.h"
#include "geom/kernel_guard.h"

#include "model/hooks.h"
#include "model/parts.h"
#include "model/state.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Builder.hxx>
#include <NCollection_IndexedMap.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::geom {

GeomStore& store() {
    return state<GeomStore>();
}

const char* feature_type_text(FeatureKind kind) {
    switch (kind) {
    case FeatureKind::Block:
        return "BLOCK";
    case FeatureKind::Cylinder:
        return "CYLINDER";
    case FeatureKind::Cone:
        return "CONE";
    case FeatureKind::Sphere:
        return "SPHERE";
    case FeatureKind::Hole:
        return "HOLE";
    case FeatureKind::Extrude:
        return "EXTRUDED";
    case FeatureKind::Subtract:
        return "SUBTRACT";
    case FeatureKind::Unite:
        return "UNITE";
    case FeatureKind::LinkedBody:
        return "LINKED_BODY";
    case FeatureKind::OffsetFace:
        return "OFFSET";
    case FeatureKind::Thread:
        return "SYMBOLIC_THREAD";
    case FeatureKind::DatumPoint:
        return "DATUM_POINT";
    case FeatureKind::DatumPlane:
        return "DATUM_PLANE";
    case FeatureKind::SmartPoint:
        return "SMART_POINT";
    case FeatureKind::LinkedFace:
        return "SM_LINKED_FACE";
    case FeatureKind::LinkedCurve:
        return "SM_LINKED_CURVE";
    case FeatureKind::LinkedRegion:
        return "LINKED_REGION";
    case FeatureKind::Instance:
        return "INSTANCE";
    case FeatureKind::OffsetSurface:
        return "OFFSET_SURFACE";
    case FeatureKind::Intersect:
        return "INTERSECT";
    case FeatureKind::TrimBody:
        return "TRIM_SHT";
    case FeatureKind::SolidPiece:
        return "UNPARAMETERIZED_SOLID";
    }
    return "META";
}

bool feature_kind_from_text(const std::string& text, FeatureKind& kind) {
    for (int k = 0; k <= static_cast<int>(FeatureKind::SolidPiece); ++k) {
        if (text == feature_type_text(static_cast<FeatureKind>(k))) {
            kind = static_cast<FeatureKind>(k);
            return true;
        }
    }
    return false;
}

Feature* find_feature(Tag tag) {
    if (alive_object(tag) == nullptr) return nullptr;
    auto it = store().features.find(tag);
    return it == store().features.end() ? nullptr : &it->second;
}

Body* find_any_body(Tag tag) {
    if (alive_object(tag) == nullptr) return nullptr;
    auto it = store().bodies.find(tag);
    return it == store().bodies.end() ? nullptr : &it->second;
}

Body* find_body(Tag tag) {
    Body* body = find_any_body(tag);
    if (body == nullptr || body->consumed) return nullptr;
    return body;
}

FaceRec* find_face(Tag tag) {
    if (alive_object(tag) == nullptr) return nullptr;
    auto it = store().faces.find(tag);
    if (it == store().faces.end() || !it->second.present) return nullptr;
    return &it->second;
}

EdgeRec* find_edge(Tag tag) {
    if (alive_object(tag) == nullptr) return nullptr;
    auto it = store().edges.find(tag);
    if (it == store().edges.end() || !it->second.present) return nullptr;
    return &it->second;
}

CurveRec* find_curve(Tag tag) {
    if (alive_object(tag) == nullptr) return nullptr;
    auto it = store().curves.find(tag);
    return it == store().curves.end() ? nullptr : &it->second;
}

void note_changed(Tag part) {
    if (PartRecord* record = find_part(part)) record->modified = true;
}

void mark_dirty(Tag part) {
    PartGeom& pg = store().parts[part];
    pg.dirty = true;
    pg.append_only = false;
}

// The object the part file made for a geometry object, or a new one.
static ObjectHeader& adopt_or_make(Tag existing, int type, int subtype, Tag part) {
    ObjectHeader* header = existing == kNullTag ? nullptr : find_object(existing);
    if (header != nullptr && header->part == part && header->type == type) {
        header->subtype = subtype;
        return *header;
    }
    return new_object(type, subtype, part);
}

Feature& add_feature(Tag part, FeatureKind kind, Tag existing) {
    PartGeom& pg = store().parts[part];
    ObjectHeader& header = adopt_or_make(existing, kFeatureType, 0, part);
    Feature& f = store().features[header.tag];
    f.tag = header.tag;
    f.part = part;
    f.kind = kind;
    f.serial = pg.next_serial++;
    header.name = std::string(feature_type_text(kind)) + "(" + std::to_string(f.serial) + ")";
    pg.features.push_back(f.tag);
    note_changed(part); // a part being read is made unmodified after its last feature
    // Appending to a part built as it stands lets its next build go on from the last one.
    pg.append_only = pg.built_state != nullptr && (!pg.dirty || pg.append_only);
    pg.dirty = true;
    return f;
}

Body& add_body(Tag part, Tag feature, bool sheet, Tag existing) {
    ObjectHeader& header = adopt_or_make(existing, kBodyType, kBodySubtype, part);
    GeomDisplay display;
    // A new body starts in the host's display store with the body colour.
    if (header.tag != existing && geom_display_of(header.tag, display)) {
        display.colour = Body{}.colour;
        geom_set_display(header.tag, display);
    }
    Body& body = store().bodies[header.tag];
    body.tag = header.tag;
    body.part = part;
    body.feature = feature;
    body.sheet = sheet;
    return body;
}

// ---- sizes owned as expressions ----------------------------------------------------------------

namespace {
// Only features kept in the store own expressions (not the trial copies a check builds).
bool kept(const Feature& f) {
    return find_feature(f.tag) == &f;
}
} // namespace

void own_sizes(Feature& f) {
    if (!kept(f)) return;
    for (auto& [name, text] : f.exprs) {
        if (text.empty()) continue;
        auto owned = f.owned.find(name);
        std::string rhs;
        double value = 0;
        // An expression that is there (evaluating or not) stays the size's.
        if (owned != f.owned.end() && geom_size_expr_value(f.part, f.tag, owned->second, rhs, value) != 1)
            continue;
        std::string made;
        if (geom_size_expr_create(f.part, f.tag, "p", store().parts[f.part].next_expression, text, made))
            f.owned[name] = made;
    }
}

void push_sizes(Feature& f) {
    if (!kept(f)) return;
    for (auto it = f.owned.begin(); it != f.owned.end();) {
        auto size = f.exprs.find(it->first);
        if (size == f.exprs.end() || size->second.empty()) {
            geom_size_expr_delete(f.part, f.tag, it->second);
            it = f.owned.erase(it);
            continue;
        }
        geom_size_expr_edit(f.part, f.tag, it->second, size->second);
        ++it;
    }
    own_sizes(f);
}

bool set_size(Feature& f, const std::string& name, const std::string& text) {
    auto owned = f.owned.find(name);
    std::string rhs;
    double value = 0;
    if (!text.empty() && owned != f.owned.end() &&
        geom_size_expr_value(f.part, f.tag, owned->second, rhs, value) != 1 &&
        !geom_size_expr_edit(f.part, f.tag, owned->second, text))
        return false;
    f.exprs[name] = text;
    push_sizes(f);
    return true;
}

void drop_sizes(Feature& f) {
    for (auto& [name, expression] : f.owned)
        geom_size_expr_delete(f.part, f.tag, expression);
    f.owned.clear();
}

Tag feature_of_serial(Tag part, int serial) {
    auto pit = store().parts.find(part);
    if (pit == store().parts.end()) return kNullTag;
    for (Tag t : pit->second.features) {
        auto it = store().features.find(t);
        if (it != store().features.end() && it->second.serial == serial) return t;
    }
    return kNullTag;
}

Tag owning_part(Tag object) {
    const ObjectHeader* header = alive_object(object);
    return header == nullptr ? kNullTag : header->part;
}

TopoDS_Shape shape_of(Tag object) {
    const ObjectHeader* header = alive_object(object);
    if (header == nullptr) return {};
    // An object of a component seen through its occurrence: the prototype's shape, placed.
    Tag prototype = kNullTag, occurrence = kNullTag;
    if (geom_object_occurrence(object, &prototype, &occurrence))
        return moved(shape_of(prototype), geom_occurrence_to_absolute(occurrence));
    Tag part = header->part;
    // Faces and edges, asked for most, straight from their own records (a build adds records and
    // changes statuses but never removes either, so the header and the record stay valid).
    if (header->type == kBodyType && header->subtype == kFaceSubtype) {
        auto it = store().faces.find(object);
        if (it != store().faces.end()) {
            ensure_built(part);
            if (header->status != kStatusAlive || !it->second.present) return {};
            return it->second.face;
        }
    } else if (header->type == kBodyType && header->subtype == kEdgeSubtype) {
        auto it = store().edges.find(object);
        if (it != store().edges.end()) {
            ensure_built(part);
            if (header->status != kStatusAlive || !it->second.present) return {};
            return it->second.edge;
        }
    }
    if (store().bodies.count(object) || store().faces.count(object) || store().edges.count(object) ||
        store().features.count(object))
        ensure_built(part);
    if (Body* body = find_any_body(object)) return body->shape;
    if (FaceRec* face = find_face(object)) return face->face;
    if (EdgeRec* edge = find_edge(object)) return edge->edge;
    if (CurveRec* curve = find_curve(object)) {
        if (curve->feature != kNullTag) ensure_built(part);
        return curve->shape;
    }
    if (Feature* f = find_feature(object)) {
        if (f->body != kNullTag) {
            if (Body* body = find_any_body(f->body)) return body->shape;
        }
        auto fit = store().parts[f->part].feature_faces.find(f->tag);
        if (fit != store().parts[f->part].feature_faces.end() && !fit->second.empty()) {
            BRep_Builder builder;
            TopoDS_Compound compound;
            builder.MakeCompound(compound);
            for (Tag face : fit->second)
                if (FaceRec* rec = find_face(face)) builder.Add(compound, rec->face);
            return compound;
        }
    }
    return {};
}

// ---- kernel helpers --------------------------------------------------------------------------

bool to_dir(const double* v, gp_Dir& out) {
    if (v == nullptr) return false;
    gp_Vec vec(v[0], v[1], v[2]);
    // NaN and infinity make no direction either (the kernel would take them and fail later).
    const double length = vec.Magnitude();
    if (!std::isfinite(length) || length < 1e-12) return false;
    out = gp_Dir(vec);
    return true;
}

gp_Trsf to_trsf(const Xform& x) {
    gp_Trsf t;
    // The kernel refuses a singular matrix with an exception. Component placements are refused
    // where they enter the model (part files, adds, repositions); anything else singular that
    // reaches this point leaves the shape where it is rather than taking the host down.
    try {
        t.SetValues(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], x[11]);
    } catch (const Standard_Failure&) {
        t = gp_Trsf();
    }
    return t;
}

TopoDS_Shape moved(const TopoDS_Shape& shape, const Xform& x) {
    if (shape.IsNull()) return shape;
    gp_Trsf trsf = to_trsf(x);
    // A component in other units is scaled into its assembly: a location cannot scale, so the
    // geometry is transformed.
    if (std::abs(trsf.ScaleFactor() - 1.0) > 1e-12)
        return BRepBuilderAPI_Transform(shape, trsf, true).Shape();
    return shape.Moved(TopLoc_Location(trsf));
}

TopoDS_Shape copied(const TopoDS_Shape& shape, const Xform& x) {
    if (shape.IsNull() || x == xform_identity()) return shape;
    try {
        BRepBuilderAPI_Transform copy(shape, to_trsf(x), true);
        if (copy.IsDone()) return copy.Shape();
    } catch (const Standard_Failure&) {
    }
    return moved(shape, x);
}

Keyed keyed_by_index(const TopoDS_Shape& shape, int serial) {
    Keyed out;
    out.shape = shape;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        FaceKeyed k;
        k.key = std::to_string(serial) + ":" + std::to_string(i);
        out.keys.Bind(faces(i), k);
    }
    return out;
}

Keyed keyed_as_copy(const TopoDS_Shape& shape, int serial, Tag source_body,
                    const std::vector<std::string>& source_keys) {
    Keyed out;
    out.shape = shape;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        FaceKeyed k;
        std::string source_key;
        if (i - 1 < static_cast<int>(source_keys.size())) {
            source_key = source_keys[i - 1];
        } else {
            source_key = "x";
            source_key += std::to_string(i);
        }
        k.key = std::to_string(serial) + "@" + source_key;
        k.origin_body = source_body;
        k.origin_key = source_key;
        out.keys.Bind(faces(i), k);
    }
    return out;
}

KeyMap keys_after(BRepAlgoAPI_BooleanOperation& op, const std::vector<const Keyed*>& inputs,
                  const TopoDS_Shape& result) {
    TopTools_IndexedMapOfShape result_faces;
    TopExp::MapShapes(result, TopAbs_FACE, result_faces);
    KeyMap out;
    for (const Keyed* input : inputs) {
        for (KeyMap::Iterator it(input->keys); it.More(); it.Next()) {
            const TopoDS_Shape& face = it.Key();
            const TopTools_ListOfShape& modified = op.Modified(face);
            if (modified.IsEmpty()) {
                if (result_faces.Contains(face) && !out.IsBound(face)) out.Bind(face, it.Value());
                continue;
            }
            for (TopTools_ListOfShape::Iterator m(modified); m.More(); m.Next()) {
                if (result_faces.Contains(m.Value()) && !out.IsBound(m.Value()))
                    out.Bind(m.Value(), it.Value());
            }
        }
    }
    return out;
}

std::vector<std::string> face_keys_of(const Body& body) {
    std::vector<std::string> keys;
    TopTools_IndexedMapOfShape faces;
    if (!body.shape.IsNull()) TopExp::MapShapes(body.shape, TopAbs_FACE, faces);
    keys.resize(faces.Extent());
    // body.faces is in the same kernel order as the map of the body's shape.
    for (size_t i = 0; i < body.faces.size() && i < keys.size(); ++i) {
        auto it = store().faces.find(body.faces[i]);
        if (it != store().faces.end()) keys[i] = it->second.key;
    }
    return keys;
}

Xform part_to_absolute(Tag part) {
    return geom_part_to_absolute(part);
}

int serial_of_key(const std::string& key) {
    return std::atoi(key.c_str());
}

} // namespace qx::geom

namespace qx::geom {

void build_part_of_topology(Tag object, bool only_as_read) try {
    const GeomStore& st = peek_state<GeomStore>();
    Tag body = kNullTag;
    if (auto face = st.faces.find(object); face != st.faces.end())
        body = face->second.body;
    else if (auto edge = st.edges.find(object); edge != st.edges.end())
        body = edge->second.body;
    else
        return;
    auto b = st.bodies.find(body);
    if (b == st.bodies.end()) return;
    auto p = st.parts.find(b->second.part);
    if (p == st.parts.end() || !p->second.dirty || (only_as_read && p->second.built_state != nullptr)) return;
    ensure_built(b->second.part);
} catch (...) {
    kernel_failure(__func__);
}

namespace {

// A part read from a file makes its faces and edges at its first build: a status query on one of
// them builds the part first, so the loaded part's objects answer as they are. Parts built once
// since (and so parts edited and not yet updated) are left as they stand.
void prepare_topology(Tag object) {
    build_part_of_topology(object, true);
}

const Registrar prepare_registrar([] { set_prepare_object_fn(prepare_topology); });

// A name's bars stand for the bar that parts an occurrence's handle from its object's.
constexpr char kNameMark = '^';
std::string name_in_handle(std::string key) {
    std::replace(key.begin(), key.end(), '|', '~');
    return key;
}

std::string handle_of_topology(Tag object) {
    const GeomStore& st = peek_state<GeomStore>();
    const std::string* key = nullptr;
    Tag body = kNullTag;
    if (auto face = st.faces.find(object); face != st.faces.end()) {
        key = &face->second.key;
        body = face->second.body;
    } else if (auto edge = st.edges.find(object); edge != st.edges.end()) {
        key = &edge->second.key;
        body = edge->second.body;
    }
    if (key == nullptr || key->empty() || body == kNullTag || find_object(body) == nullptr) return {};
    return object_handle(body) + kNameMark + name_in_handle(*key);
}

// The face or edge of that body and name, its part built first when it was read and not built
// since (a part edited since is left as it stands, as for a status query).
Tag topology_of_named_handle(const std::string& handle, Tag within) try {
    const std::size_t mark = handle.rfind(kNameMark);
    if (mark == std::string::npos || handle.find('|') != std::string::npos) return kNullTag;
    const Tag body = object_of_handle(handle.substr(0, mark), within);
    const std::string name = handle.substr(mark + 1);
    const GeomStore& st = peek_state<GeomStore>();
    auto b = st.bodies.find(body);
    if (b == st.bodies.end()) return kNullTag;
    auto p = st.parts.find(b->second.part);
    if (p != st.parts.end() && p->second.dirty && p->second.built_state == nullptr)
        ensure_built(b->second.part);
    const Body& built = peek_state<GeomStore>().bodies.at(body);
    for (const auto* tags : {&built.face_tags, &built.edge_tags})
        for (const auto& [key, tag] : *tags)
            if (name_in_handle(key) == name) return alive_object(tag) != nullptr ? tag : kNullTag;
    return kNullTag;
} catch (...) {
    kernel_failure(__func__);
    return kNullTag;
}

const Registrar topology_handle_registrar([] {
    set_topology_handle_fns(handle_of_topology, topology_of_named_handle);
});

} // namespace
} // namespace qx::geom
