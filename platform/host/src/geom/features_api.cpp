// The host's feature calls: creating features in the work part, and the feature queries.
#include "geom/api_util.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"
#include "model/parts.h"
#include "qx/core_types.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace qx;
using namespace qx::geom;

namespace qx::geom {

// Returns the part the part store names as work part only while that part can still be found;
// otherwise null, which every create call below turns into QX_MODL_ERR_NO_WORK_PART.
Tag work_part() {
    Tag part = part_store().work_part;
    return find_part(part) != nullptr ? part : kNullTag;
}

// Hands a tag list to the caller as one block from QX_allocate_memory. Both outputs are cleared
// first, so on every early return the caller sees a count of 0 and a null pointer.
int out_tags(const std::vector<Tag>& tags, int* n, tag_t** out) {
    if (n != nullptr) *n = 0;
    if (out != nullptr) *out = nullptr;
    if (n == nullptr || out == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // An empty list allocates nothing and still succeeds: the caller gets 0 tags and a null block,
    // not an error.
    if (tags.empty()) return 0;
    int error = 0;
    auto* block =
        static_cast<tag_t*>(QX_allocate_memory(static_cast<unsigned>(tags.size() * sizeof(tag_t)), &error));
    if (block == nullptr) return QX_MODL_ERR_NO_MEMORY;
    std::copy(tags.begin(), tags.end(), block);
    *n = static_cast<int>(tags.size());
    *out = block;
    return 0;
}

// Same pattern as out_tags, but the count reported is of point triples: values.size() / 3, rounded
// down, so 9 doubles give 3 and 7 doubles give 2 while all 7 are copied.
int out_doubles(const std::vector<double>& values, int* n_triples, double** out) {
    if (n_triples != nullptr) *n_triples = 0;
    if (out != nullptr) *out = nullptr;
    if (n_triples == nullptr || out == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (values.empty()) return 0;
    int error = 0;
    auto* block = static_cast<double*>(
        QX_allocate_memory(static_cast<unsigned>(values.size() * sizeof(double)), &error));
    if (block == nullptr) return QX_MODL_ERR_NO_MEMORY;
    std::copy(values.begin(), values.end(), block);
    *n_triples = static_cast<int>(values.size() / 3);
    *out = block;
    return 0;
}

bool makes_body(FeatureKind kind) {
    switch (kind) {
    case FeatureKind::Block:
    case FeatureKind::Cylinder:
    case FeatureKind::Cone:
    case FeatureKind::Sphere:
    case FeatureKind::Extrude:
    case FeatureKind::LinkedBody:
    case FeatureKind::LinkedFace:
    case FeatureKind::LinkedRegion:
    case FeatureKind::OffsetSurface:
    case FeatureKind::Intersect:
        return true;
    default:
        return false;
    }
}

// Collects the features a feature depends on from its references. A std::set both drops duplicates
// and returns them in tag order.
std::vector<Tag> feature_parents(const Feature& f) {
    std::set<Tag> parents;
    GeomStore& st = store();
    for (auto& [name, tags] : f.refs) {
        // The result refs are what this feature made, and context is skipped too, so neither
        // counts as a dependency.
        if (name == "result" || name == "context") continue;
        // Each referenced tag is mapped to the feature that made it: a feature stands for itself,
        // a body, face, edge or curve for its recorded feature, but only when it belongs to the
        // same part.
        for (Tag t : tags) {
            if (st.features.count(t)) {
                parents.insert(t);
            } else if (auto b = st.bodies.find(t); b != st.bodies.end()) {
                if (b->second.part == f.part) parents.insert(b->second.feature);
            } else if (auto fc = st.faces.find(t); fc != st.faces.end()) {
                if (owning_part(t) == f.part && fc->second.feature != kNullTag)
                    parents.insert(fc->second.feature);
            } else if (auto e = st.edges.find(t); e != st.edges.end()) {
                auto b2 = st.bodies.find(e->second.body);
                if (b2 != st.bodies.end() && b2->second.part == f.part) parents.insert(b2->second.feature);
            } else if (auto c = st.curves.find(t); c != st.curves.end()) {
                if (c->second.feature != kNullTag && c->second.part == f.part)
                    parents.insert(c->second.feature);
            }
        }
    }
    // A feature may reach itself through its own body (a hole's target body is its own f.body),
    // and objects without a feature give kNullTag; both are removed here.
    parents.erase(f.tag);
    parents.erase(kNullTag);
    return {parents.begin(), parents.end()};
}

// Parents and children are those of the features' references. A part built once already has every
// object a reference names (a face keeps its tag and its feature through builds): the relations are
// read as they stand, without building the part again. A part never built (read from its file) is
// built first.
namespace {
// A part with no store entry or no built state is built in full; otherwise only pending part
// references are resolved, so the relation queries don't trigger a full rebuild.
void ready_for_relations(Tag part) {
    auto pg = store().parts.find(part);
    if (pg == store().parts.end() || pg->second.built_state == nullptr) {
        ensure_built(part);
        return;
    }
    resolve_pending_part_refs();
}
} // namespace

// Children are found by asking every other feature of the same part for its parents, so each call
// costs one feature_parents per feature in the part.
std::vector<Tag> feature_children(Tag feature) {
    std::vector<Tag> out;
    Feature* f = find_feature(feature);
    if (f == nullptr) return out;
    for (Tag t : store().parts[f->part].features) {
        Feature* g = find_feature(t);
        if (g == nullptr || t == feature) continue;
        std::vector<Tag> parents = feature_parents(*g);
        if (std::find(parents.begin(), parents.end(), feature) != parents.end()) out.push_back(t);
    }
    return out;
}

// Removes a feature and what it made: its entry in the part's list, and for body-making kinds the
// body with every face and edge tag, each marked deleted and dropped from the store.
void discard_feature(Tag feature) {
    GeomStore& st = store();
    auto it = st.features.find(feature);
    // An unknown tag is ignored, so discarding twice or discarding something already gone is
    // harmless.
    if (it == st.features.end()) return;
    Feature& f = it->second;
    auto& list = st.parts[f.part].features;
    list.erase(std::remove(list.begin(), list.end(), feature), list.end());
    if (makes_body(f.kind) && f.body != kNullTag) {
        if (ObjectHeader* h = find_object(f.body)) h->status = kStatusDeleted;
        auto b = st.bodies.find(f.body);
        if (b != st.bodies.end()) {
            for (auto& [key, tag] : b->second.face_tags) {
                if (ObjectHeader* h = find_object(tag)) h->status = kStatusDeleted;
                st.faces.erase(tag);
            }
            for (auto& [key, tag] : b->second.edge_tags) {
                if (ObjectHeader* h = find_object(tag)) h->status = kStatusDeleted;
                st.edges.erase(tag);
            }
            st.bodies.erase(b);
        }
    }
    // Curves the feature produced are listed under its result refs; they are marked deleted and
    // erased from the curve store.
    auto result = f.refs.find("result");
    if (result != f.refs.end()) {
        for (Tag t : result->second) {
            if (ObjectHeader* h = find_object(t)) h->status = kStatusDeleted;
            st.curves.erase(t);
        }
    }
    drop_sizes(f);
    // The feature's own object is marked deleted before erasing; erasing the map entry must come
    // last because f is a reference into it.
    if (ObjectHeader* h = find_object(feature)) h->status = kStatusDeleted;
    // The part is flagged dirty so its geometry no longer reflects the removed feature until built
    // again.
    st.parts[f.part].dirty = true;
    st.features.erase(it);
}

} // namespace qx::geom

namespace {

// Keeps a checked feature, or takes it back out and returns the failure.
int finish(Feature& f, tag_t* feature) {
    // The tag is copied first: if the check fails, discard_feature erases the feature and f no
    // longer refers to anything.
    Tag tag = f.tag;
    if (int rc = check_feature(f)) {
        discard_feature(tag);
        return rc;
    }
    // Sizes are taken over only once the feature passed its check; a failed feature has its sizes
    // dropped by discard_feature instead.
    own_sizes(f);
    if (feature != nullptr) *feature = tag;
    return 0;
}

// Replaces any earlier values under the name with the n doubles at v.
void set_vec(Feature& f, const char* name, const double* v, size_t n) {
    f.vecs[name].assign(v, v + n);
}

// Finds a body and requires it to lie in the current work part; out is left set even when the part
// does not match.
int body_of_work_part(tag_t body, Body*& out) {
    out = find_body(body);
    if (out == nullptr)
        return find_any_body(body) == nullptr ? QX_MODL_ERR_NOT_A_BODY : QX_MODL_ERR_NOT_A_BODY;
    if (out->part != work_part()) return QX_MODL_ERR_WRONG_PART;
    return 0;
}

} // namespace

extern "C" {

// Orientation is optional; without it no orientation vector is stored. The three lengths are
// expression text kept as x, y and z, not numbers.
int QX_MODL_create_block(const double corner[3], const double orientation[9], const char* const lengths[3],
                         tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_block");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (corner == nullptr || lengths == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(corner, 3) || !all_finite(orientation, 9)) return QX_MODL_ERR_BAD_ARGUMENT;
    for (int i = 0; i < 3; ++i)
        if (!valid_text(lengths[i])) return QX_MODL_ERR_BAD_EXPRESSION;
    // Feature and body are created before validation; finish discards both again if check_feature
    // rejects the feature.
    Feature& f = add_feature(part, FeatureKind::Block);
    set_vec(f, "corner", corner, 3);
    if (orientation != nullptr) set_vec(f, "orientation", orientation, 9);
    f.exprs["x"] = lengths[0];
    f.exprs["y"] = lengths[1];
    f.exprs["z"] = lengths[2];
    f.body = add_body(part, f.tag, false).tag;
    return finish(f, feature);
} catch (...) {
    return kernel_failure(__func__);
}

// Height and diameter are stored as expressions; the direction is kept as given, with only its
// finiteness checked here.
int QX_MODL_create_cylinder(const double origin[3], const double direction[3], const char* height,
                            const char* diameter, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_cylinder");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (origin == nullptr || direction == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(origin, 3) || !all_finite(direction, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!valid_text(height) || !valid_text(diameter)) return QX_MODL_ERR_BAD_EXPRESSION;
    Feature& f = add_feature(part, FeatureKind::Cylinder);
    set_vec(f, "origin", origin, 3);
    set_vec(f, "direction", direction, 3);
    f.exprs["height"] = height;
    f.exprs["diameter"] = diameter;
    f.body = add_body(part, f.tag, false).tag;
    return finish(f, feature);
} catch (...) {
    return kernel_failure(__func__);
}

// Like the cylinder, with two diameters so a cone can narrow either way along its direction.
int QX_MODL_create_cone(const double origin[3], const double direction[3], const char* base_diameter,
                        const char* top_diameter, const char* height, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_cone");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (origin == nullptr || direction == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(origin, 3) || !all_finite(direction, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!valid_text(base_diameter) || !valid_text(top_diameter) || !valid_text(height))
        return QX_MODL_ERR_BAD_EXPRESSION;
    Feature& f = add_feature(part, FeatureKind::Cone);
    set_vec(f, "origin", origin, 3);
    set_vec(f, "direction", direction, 3);
    f.exprs["base_diameter"] = base_diameter;
    f.exprs["top_diameter"] = top_diameter;
    f.exprs["height"] = height;
    f.body = add_body(part, f.tag, false).tag;
    return finish(f, feature);
} catch (...) {
    return kernel_failure(__func__);
}

// The smallest body feature: a centre point and one diameter expression.
int QX_MODL_create_sphere(const double centre[3], const char* diameter, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_sphere");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (centre == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(centre, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!valid_text(diameter)) return QX_MODL_ERR_BAD_EXPRESSION;
    Feature& f = add_feature(part, FeatureKind::Sphere);
    set_vec(f, "centre", centre, 3);
    f.exprs["diameter"] = diameter;
    f.body = add_body(part, f.tag, false).tag;
    return finish(f, feature);
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"

namespace {

// Shared by both hole calls. With position expressions the numeric position is ignored and only
// those three texts must be valid; without them hole->position must be finite.
int geom_make_hole(const QX_MODL_hole_t* hole, const char* const position[3], tag_t* feature) {
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (hole == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (position != nullptr) {
        for (int i = 0; i < 3; ++i)
            if (!valid_text(position[i])) return QX_MODL_ERR_BAD_EXPRESSION;
    } else if (!all_finite(hole->position, 3)) {
        return QX_MODL_ERR_BAD_ARGUMENT;
    }
    if (!all_finite(hole->direction, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    Body* target = nullptr;
    // The hole cuts an existing body, which must belong to the work part; no new body is made for
    // it.
    if (int rc = body_of_work_part(hole->target, target)) return rc;
    // Kinds outside the simple-to-countersink range are rejected before any feature exists.
    if (hole->kind < QX_MODL_SIMPLE_HOLE || hole->kind > QX_MODL_COUNTERSINK_HOLE)
        return QX_MODL_ERR_BAD_ARGUMENT;
    // A through hole needs no depth; otherwise depth must be valid text. Counterbore and
    // countersink each require their own extra pair of sizes.
    if (!valid_text(hole->diameter) || (!hole->through && !valid_text(hole->depth)))
        return QX_MODL_ERR_BAD_EXPRESSION;
    if (hole->kind == QX_MODL_COUNTERBORE_HOLE &&
        (!valid_text(hole->counter_diameter) || !valid_text(hole->counter_depth)))
        return QX_MODL_ERR_BAD_EXPRESSION;
    if (hole->kind == QX_MODL_COUNTERSINK_HOLE &&
        (!valid_text(hole->counter_diameter) || !valid_text(hole->countersink_angle)))
        return QX_MODL_ERR_BAD_EXPRESSION;
    Feature& f = add_feature(part, FeatureKind::Hole);
    f.refs["target"] = {hole->target};
    // The hole's body is its target, so makes_body(Hole) is false and discarding the hole leaves
    // the target body in place.
    f.body = hole->target;
    f.flags["kind"] = hole->kind;
    f.flags["through"] = hole->through ? 1 : 0;
    const double origin[3] = {0, 0, 0};
    // With position expressions the stored numeric position is all zeros and the real place comes
    // from position_x, position_y and position_z.
    set_vec(f, "position", position != nullptr ? origin : hole->position, 3);
    if (position != nullptr) {
        f.exprs["position_x"] = position[0];
        f.exprs["position_y"] = position[1];
        f.exprs["position_z"] = position[2];
    }
    set_vec(f, "direction", hole->direction, 3);
    f.exprs["diameter"] = hole->diameter;
    if (!hole->through) f.exprs["depth"] = hole->depth;
    // A tip angle is kept only for blind holes and only when the caller gave valid text; it is
    // optional, unlike depth.
    if (!hole->through && valid_text(hole->tip_angle)) f.exprs["tip_angle"] = hole->tip_angle;
    // Any non-simple kind stores a counter diameter; counter depth and countersink angle depend on
    // the exact kind.
    if (hole->kind != QX_MODL_SIMPLE_HOLE) f.exprs["counter_diameter"] = hole->counter_diameter;
    if (hole->kind == QX_MODL_COUNTERBORE_HOLE) f.exprs["counter_depth"] = hole->counter_depth;
    if (hole->kind == QX_MODL_COUNTERSINK_HOLE) f.exprs["countersink_angle"] = hole->countersink_angle;
    return finish(f, feature);
}

} // namespace

extern "C" {

// Passing a null position makes geom_make_hole use the numeric position inside the hole record.
int QX_MODL_create_hole(const QX_MODL_hole_t* hole, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_hole");
    return geom_make_hole(hole, nullptr, feature);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_create_positioned_hole(const QX_MODL_hole_t* hole, const char* const position[3],
                                   tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_positioned_hole");
    // A null position is rejected here because geom_make_hole would read null as a request for the
    // numeric position.
    if (position == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    return geom_make_hole(hole, position, feature);
} catch (...) {
    return kernel_failure(__func__);
}

// Makes one Instance feature per offset triple, all referring to the master and working on the
// master's body. offsets holds 3 * n_offsets doubles: n_offsets 2 reads offsets[0] to offsets[5].
int QX_MODL_create_instances(tag_t master, int n_offsets, const double* offsets, tag_t** instances) try {
    QX_CHECK_FAIL("QX_MODL_create_instances");
    if (instances != nullptr) *instances = nullptr;
    Feature* m = find_feature(master);
    if (m == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    // Holes are copied; a symbolic thread is copied onto the hole copies at the same offsets.
    if (m->kind != FeatureKind::Hole && m->kind != FeatureKind::Instance && m->kind != FeatureKind::Thread)
        return QX_MODL_ERR_NOT_A_FEATURE;
    if (m->part != work_part()) return QX_MODL_ERR_WRONG_PART;
    // At least one offset is required, and the instances output must be given since the new tags
    // are only reported through it.
    if (n_offsets <= 0 || offsets == nullptr || instances == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!all_finite(offsets, 3 * n_offsets)) return QX_MODL_ERR_BAD_ARGUMENT;
    Tag part = m->part;
    Tag target = m->body;
    std::vector<Tag> made;
    for (int i = 0; i < n_offsets; ++i) {
        Feature& f = add_feature(part, FeatureKind::Instance);
        f.refs["master"] = {master};
        f.body = target;
        set_vec(f, "offset", offsets + 3 * i, 3);
        made.push_back(f.tag);
    }
    int n = 0;
    // If the tag list cannot be handed out, every instance just made is discarded, so the call
    // leaves no features behind on failure.
    if (int rc = out_tags(made, &n, instances)) {
        for (Tag t : made)
            discard_feature(t);
        return rc;
    }
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Each segment is flattened into 10 doubles of the profile vector: its kind, then start, through
// and end points, so 2 segments give 20 values.
int QX_MODL_create_extrude(int n_segments, const QX_MODL_segment_t* segments, const double direction[3],
                           const char* distance, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_extrude");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (n_segments < 1 || segments == nullptr || direction == nullptr || feature == nullptr)
        return QX_MODL_ERR_BAD_ARGUMENT;
    if (!valid_text(distance)) return QX_MODL_ERR_BAD_EXPRESSION;
    if (!all_finite(direction, 3)) return QX_MODL_ERR_BAD_ARGUMENT;
    for (int i = 0; i < n_segments; ++i)
        if (!all_finite(segments[i].start, 3) || !all_finite(segments[i].through, 3) ||
            !all_finite(segments[i].end, 3))
            return QX_MODL_ERR_BAD_ARGUMENT;
    Feature& f = add_feature(part, FeatureKind::Extrude);
    // The profile is filled directly in the feature's vector map, built up segment by segment.
    std::vector<double>& prof = f.vecs["profile"];
    for (int i = 0; i < n_segments; ++i) {
        const QX_MODL_segment_t& s = segments[i];
        prof.push_back(s.kind);
        prof.insert(prof.end(), s.start, s.start + 3);
        prof.insert(prof.end(), s.through, s.through + 3);
        prof.insert(prof.end(), s.end, s.end + 3);
    }
    set_vec(f, "direction", direction, 3);
    f.exprs["distance"] = distance;
    f.body = add_body(part, f.tag, false).tag;
    return finish(f, feature);
} catch (...) {
    return kernel_failure(__func__);
}

// Shared by subtract and unite. Target and every tool must be bodies of the work part, and no body
// may appear twice; the seen set starts with the target so a tool equal to the target is rejected
// too.
static int create_boolean(FeatureKind kind, tag_t target, int n_tools, const tag_t* tools, tag_t* feature) {
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (n_tools < 1 || tools == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    Body* body = nullptr;
    if (int rc = body_of_work_part(target, body)) return rc;
    std::set<Tag> seen{target};
    for (int i = 0; i < n_tools; ++i) {
        Body* tool = nullptr;
        if (int rc = body_of_work_part(tools[i], tool)) return rc;
        if (!seen.insert(tools[i]).second) return QX_MODL_ERR_BAD_ARGUMENT;
    }
    Feature& f = add_feature(part, kind);
    f.refs["target"] = {target};
    f.refs["tools"].assign(tools, tools + n_tools);
    f.body = target;
    Tag tag = f.tag;
    // A boolean's outcome is only known from the kernel: build now and report it.
    int rc = rebuild_part(part);
    Feature* made = find_feature(tag);
    // On a failed boolean the feature is discarded and the part rebuilt again so its geometry
    // matches the state without it; the feature's error code is returned.
    if (made != nullptr && made->error != 0) {
        rc = made->error;
        discard_feature(tag);
        rebuild_part(part);
        return rc;
    }
    *feature = tag;
    return 0;
}

int QX_MODL_create_subtract(tag_t target, int n_tools, const tag_t* tools, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_subtract");
    return create_boolean(FeatureKind::Subtract, target, n_tools, tools, feature);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_create_unite(tag_t target, int n_tools, const tag_t* tools, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_unite");
    return create_boolean(FeatureKind::Unite, target, n_tools, tools, feature);
} catch (...) {
    return kernel_failure(__func__);
}

// All faces must come from one body in the work part; that body becomes the feature's body.
int QX_MODL_create_offset_face(int n_faces, const tag_t* faces, const char* distance, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_offset_face");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (n_faces < 1 || faces == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (!valid_text(distance)) return QX_MODL_ERR_BAD_EXPRESSION;
    // The part is built first so find_face can see the face records of the current geometry.
    ensure_built(part);
    Tag body = kNullTag;
    for (int i = 0; i < n_faces; ++i) {
        FaceRec* face = find_face(faces[i]);
        if (face == nullptr) return alive_object(faces[i]) ? QX_MODL_ERR_NOT_A_FACE : QX_MODL_ERR_NO_OBJECT;
        if (owning_part(faces[i]) != part) return QX_MODL_ERR_WRONG_PART;
        // A face from a second body is reported as a wrong-part error.
        if (body != kNullTag && face->body != body) return QX_MODL_ERR_WRONG_PART;
        body = face->body;
    }
    Feature& f = add_feature(part, FeatureKind::OffsetFace);
    f.refs["faces"].assign(faces, faces + n_faces);
    f.body = body;
    f.exprs["distance"] = distance;
    Tag tag = f.tag;
    // The feature is checked before the rebuild; a rejected one is discarded without rebuilding.
    if (int rc = check_feature(f)) {
        discard_feature(tag);
        return rc;
    }
    // Like a boolean, an offset's outcome is known only after building, and a build error also
    // discards the feature and rebuilds again.
    rebuild_part(part);
    Feature* made = find_feature(tag);
    if (made != nullptr && made->error != 0) {
        int rc = made->error;
        discard_feature(tag);
        rebuild_part(part);
        return rc;
    }
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Trims a solid body with a datum plane or with a sheet body; reverse picks the flag stored for
// the side, normalised to 0 or 1.
int QX_MODL_create_trim_body(tag_t target, tag_t tool, int reverse, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_trim_body");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    ensure_built(part);
    Body* body = find_body(target);
    if (body == nullptr || body->sheet || body->wire) return QX_MODL_ERR_NOT_A_BODY;
    // A datum plane: its feature or the plane object it places.
    Tag datum = kNullTag;
    // The tool may name the datum plane feature itself or the plane object it placed; the object
    // is mapped back to its feature.
    if (Feature* d = find_feature(tool); d != nullptr && d->kind == FeatureKind::DatumPlane)
        datum = tool;
    else if (CurveRec* c = find_curve(tool); c != nullptr && c->kind == kDatumPlaneType)
        datum = c->feature;
    // Without a datum the tool must be a sheet body; anything else is not a body for this call.
    Body* sheet = datum == kNullTag ? find_body(tool) : nullptr;
    if (datum == kNullTag && (sheet == nullptr || !sheet->sheet)) return QX_MODL_ERR_NOT_A_BODY;
    // Target, sheet and datum must all belong to the work part.
    if (body->part != part || (sheet != nullptr && sheet->part != part) ||
        (datum != kNullTag && owning_part(datum) != part))
        return QX_MODL_ERR_WRONG_PART;
    Feature& f = add_feature(part, FeatureKind::TrimBody);
    f.refs["target"] = {target};
    // The tool is stored under datum when it is a plane (as its feature tag) and under tool when
    // it is a sheet body.
    f.refs[datum != kNullTag ? "datum" : "tool"] = {datum != kNullTag ? datum : tool};
    f.flags["reverse"] = reverse != 0 ? 1 : 0;
    f.body = target;
    Tag tag = f.tag;
    // As with booleans, failure is only known after rebuilding; a failed trim is discarded and the
    // part rebuilt.
    rebuild_part(part);
    Feature* made = find_feature(tag);
    if (made != nullptr && made->error != 0) {
        int rc = made->error;
        discard_feature(tag);
        rebuild_part(part);
        return rc;
    }
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_set_feat_name(tag_t feature, const char* name) try {
    QX_CHECK_FAIL("QX_MODL_set_feat_name");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    // A name must fit QX_NAME_BUFSIZE with its terminator; an empty name removes the given name so
    // ask_feat_name falls back to the default.
    if (name == nullptr || std::strlen(name) > QX_NAME_BUFSIZE - 1) return QX_MODL_ERR_BAD_ARGUMENT;
    if (*name == '\0')
        f->texts.erase("name");
    else
        f->texts["name"] = name;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// ---- feature queries ----------------------------------------------------------------------------

int QX_MODL_ask_features_of_part(tag_t part, int* n, tag_t** features) try {
    QX_CHECK_FAIL("QX_MODL_ask_features_of_part");
    // An unknown part still clears the outputs before returning an error, as out_tags would.
    if (find_part(part) == nullptr) {
        if (n) *n = 0;
        if (features) *features = nullptr;
        return QX_MODL_ERR_NO_OBJECT;
    }
    auto it = store().parts.find(part);
    std::vector<Tag> list;
    // The list is copied in creation order as the part keeps it.
    if (it != store().parts.end()) list = it->second.features;
    return out_tags(list, n, features);
} catch (...) {
    return kernel_failure(__func__);
}

// Iterates the part's features: a null input gives the first, each feature gives the next, the
// last gives null, and a feature not in the part is an error.
int QX_MODL_cycle_features(tag_t part, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_cycle_features");
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (find_part(part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    const std::vector<Tag>& list = store().parts[part].features;
    if (*feature == kNullTag) {
        *feature = list.empty() ? kNullTag : list.front();
        return 0;
    }
    auto it = std::find(list.begin(), list.end(), *feature);
    if (it == list.end()) return QX_MODL_ERR_NOT_A_FEATURE;
    ++it;
    *feature = it == list.end() ? kNullTag : *it;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Holes report their kind from the kind flag, reading 1 when the flag is missing; any other
// feature uses its kind's text.
static const char* type_text(const Feature& f) {
    if (f.kind == FeatureKind::Hole) {
        auto k = f.flags.find("kind");
        int kind = k == f.flags.end() ? 1 : k->second;
        return kind == QX_MODL_COUNTERBORE_HOLE   ? "COUNTERBORE HOLE"
               : kind == QX_MODL_COUNTERSINK_HOLE ? "COUNTERSINK HOLE"
                                                  : "SIMPLE HOLE";
    }
    // Any hole kind other than counterbore or countersink is named SIMPLE HOLE.
    return feature_type_text(f.kind);
}

int QX_MODL_ask_feat_type(tag_t feature, char** type) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_type");
    if (type == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *type = nullptr;
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    *type = host_strdup(type_text(*f));
    return *type == nullptr ? QX_MODL_ERR_NO_MEMORY : 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_feat_name(tag_t feature, char** name) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_name");
    if (name == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *name = nullptr;
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    auto given = f->texts.find("name");
    // Without a given name the default is the type text and serial, for example SIMPLE HOLE(3) for
    // a simple hole with serial 3.
    std::string text = given != f->texts.end() && !given->second.empty()
                           ? given->second
                           : std::string(type_text(*f)) + "(" + std::to_string(f->serial) + ")";
    *name = host_strdup(text.c_str());
    return *name == nullptr ? QX_MODL_ERR_NO_MEMORY : 0;
} catch (...) {
    return kernel_failure(__func__);
}

// The timestamp is the feature's serial, the same number shown in its default name.
int QX_MODL_ask_feat_timestamp(tag_t feature, int* timestamp) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_timestamp");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    if (timestamp == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *timestamp = f->serial;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// For holes, booleans and trims this is the body they work on, not a body they made.
int QX_MODL_ask_feat_body(tag_t feature, tag_t* body) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_body");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    if (body == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *body = f->body;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Faces per feature exist only after a build, so the part is built first; a feature with no faces
// yields an empty list and success.
int QX_MODL_ask_feat_faces(tag_t feature, int* n, tag_t** faces) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_faces");
    Feature* f = find_feature(feature);
    if (f == nullptr) {
        out_tags({}, n, faces);
        return QX_MODL_ERR_NOT_A_FEATURE;
    }
    ensure_built(f->part);
    PartGeom& pg = store().parts[f->part];
    auto it = pg.feature_faces.find(feature);
    std::vector<Tag> list;
    if (it != pg.feature_faces.end()) list = it->second;
    return out_tags(list, n, faces);
} catch (...) {
    return kernel_failure(__func__);
}

// Succeeds with a null face when the instance has no faces; only a non-instance feature is an
// error.
int QX_MODL_ask_instance_first_face(tag_t instance, tag_t* face) try {
    QX_CHECK_FAIL("QX_MODL_ask_instance_first_face");
    if (face == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *face = kNullTag;
    Feature* f = find_feature(instance);
    if (f == nullptr || f->kind != FeatureKind::Instance) return QX_MODL_ERR_NOT_A_FEATURE;
    ensure_built(f->part);
    PartGeom& pg = store().parts[f->part];
    auto it = pg.feature_faces.find(instance);
    if (it != pg.feature_faces.end() && !it->second.empty()) *face = it->second.front();
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Clears the outputs on an unknown feature; the part is readied first so every referenced object
// can be resolved.
int QX_MODL_ask_feat_children(tag_t feature, int* n, tag_t** children) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_children");
    if (find_feature(feature) == nullptr) {
        out_tags({}, n, children);
        return QX_MODL_ERR_NOT_A_FEATURE;
    }
    ready_for_relations(owning_part(feature));
    return out_tags(feature_children(feature), n, children);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_feat_parents(tag_t feature, int* n, tag_t** parents) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_parents");
    Feature* f = find_feature(feature);
    if (f == nullptr) {
        out_tags({}, n, parents);
        return QX_MODL_ERR_NOT_A_FEATURE;
    }
    ready_for_relations(f->part);
    return out_tags(feature_parents(*f), n, parents);
} catch (...) {
    return kernel_failure(__func__);
}

// Each expression comes back as one string name=text, for example height=20; a feature without
// expressions succeeds with 0 and null.
int QX_MODL_ask_feat_exps(tag_t feature, int* n, char*** expressions) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_exps");
    if (n == nullptr || expressions == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n = 0;
    *expressions = nullptr;
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    ensure_built(f->part);
    std::vector<std::string> texts;
    for (auto& [name, text] : f->exprs)
        texts.push_back(name + "=" + text);
    if (texts.empty()) return 0;
    std::vector<const char*> ptrs;
    for (auto& t : texts)
        ptrs.push_back(t.c_str());
    *expressions = host_string_array(ptrs.data(), static_cast<int>(ptrs.size()));
    // The std::string copies live only in this call, so the block from host_string_array must be
    // filled before return.
    if (*expressions == nullptr) return QX_MODL_ERR_NO_MEMORY;
    *n = static_cast<int>(texts.size());
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Only an existing expression name can be edited, and the new text must evaluate in the feature's
// part before it is stored.
int QX_MODL_edit_feat_exp(tag_t feature, const char* name, const char* expression) try {
    QX_CHECK_FAIL("QX_MODL_edit_feat_exp");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    if (name == nullptr || !valid_text(expression)) return QX_MODL_ERR_BAD_ARGUMENT;
    auto it = f->exprs.find(name);
    if (it == f->exprs.end()) return QX_MODL_ERR_BAD_ARGUMENT;
    double v = 0;
    if (!geom_eval_size(f->part, expression, v)) return QX_MODL_ERR_BAD_EXPRESSION;
    if (!set_size(*f, name, expression)) return QX_MODL_ERR_BAD_EXPRESSION;
    // The part is only marked and noted as changed; it is not rebuilt here.
    mark_dirty(f->part);
    note_changed(f->part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// A suppression expression, when set and evaluating, overrides the flag: a value of 0 means
// suppressed, any other value unsuppressed. If it fails to evaluate the flag stands.
int QX_MODL_ask_suppress_feature(tag_t feature, int* suppressed) try {
    QX_CHECK_FAIL("QX_MODL_ask_suppress_feature");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    if (suppressed == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    bool s = f->suppressed;
    if (!f->suppress_expr.empty()) {
        double v = 0;
        if (geom_eval_size(f->part, f->suppress_expr, v)) s = v == 0;
    }
    *suppressed = s ? 1 : 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_suppress_feature(tag_t feature, int suppressed) try {
    QX_CHECK_FAIL("QX_MODL_suppress_feature");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    // The suppress expression is left in place, so when one is set it still decides what
    // ask_suppress_feature reports.
    f->suppressed = suppressed != 0;
    mark_dirty(f->part);
    note_changed(f->part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_set_suppress_exp(tag_t feature, const char* expression) try {
    QX_CHECK_FAIL("QX_MODL_set_suppress_exp");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    // A null or empty expression clears it; a non-empty one must evaluate before it replaces the
    // old one.
    std::string text = expression == nullptr ? "" : expression;
    double v = 0;
    if (!text.empty() && !geom_eval_size(f->part, text, v)) return QX_MODL_ERR_BAD_EXPRESSION;
    f->suppress_expr = text;
    mark_dirty(f->part);
    note_changed(f->part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_suppress_exp(tag_t feature, char** expression) try {
    QX_CHECK_FAIL("QX_MODL_ask_suppress_exp");
    if (expression == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *expression = nullptr;
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    *expression = host_strdup(f->suppress_expr.c_str());
    return *expression == nullptr ? QX_MODL_ERR_NO_MEMORY : 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Every tag is checked before anything is deleted, so one bad tag leaves all features untouched.
int QX_MODL_delete_features(int n, const tag_t* features) try {
    QX_CHECK_FAIL("QX_MODL_delete_features");
    if (n < 0 || (n > 0 && features == nullptr)) return QX_MODL_ERR_BAD_ARGUMENT;
    for (int i = 0; i < n; ++i)
        if (find_feature(features[i]) == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    // Everything that depends on a deleted feature goes with it.
    std::set<Tag> doomed;
    std::vector<Tag> todo(features, features + n);
    // Work list of the deletion closure: each feature's children are added, and the doomed set
    // stops repeats, so duplicates in the input or shared children are handled once.
    while (!todo.empty()) {
        Tag t = todo.back();
        todo.pop_back();
        if (!doomed.insert(t).second) continue;
        for (Tag c : feature_children(t))
            todo.push_back(c);
    }
    // Owning parts are gathered while every doomed feature still exists, before any of them is
    // discarded.
    std::set<Tag> parts;
    for (Tag t : doomed)
        parts.insert(owning_part(t));
    for (Tag t : doomed)
        discard_feature(t);
    // Each affected part is marked and noted once, however many of its features went.
    for (Tag p : parts) {
        mark_dirty(p);
        note_changed(p);
    }
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_feat_error(tag_t feature, int* error) try {
    QX_CHECK_FAIL("QX_MODL_ask_feat_error");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    if (error == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // The error is set by building, so the part is built first to report the current outcome.
    ensure_built(f->part);
    *error = f->error;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
