// Linked geometry (bodies, faces, curves and regions copied from other parts in an assembly
// context) and pockets: linked copies of tool bodies subtracted from target bodies.
#include "geom/api_util.h"
#include "geom/kernel.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"

#include <BRepAdaptor_Curve.hxx>

#include <algorithm>
#include <set>

using namespace qx;
using namespace qx::geom;

namespace {

// True only for the four linked kinds; break and ask-source use it to turn any other feature away
// with QX_MODL_ERR_NOT_LINKED rather than QX_MODL_ERR_NOT_A_FEATURE.
bool is_link(FeatureKind kind) {
    return kind == FeatureKind::LinkedBody || kind == FeatureKind::LinkedFace ||
           kind == FeatureKind::LinkedCurve || kind == FeatureKind::LinkedRegion;
}

// The ref that holds a link's source is named by its kind: a linked face keeps it under "face", a
// curve under "edge", a region under "seed" (its seed face), and a linked body, the default, under
// "source".
const char* source_ref(FeatureKind kind) {
    switch (kind) {
    case FeatureKind::LinkedFace:
        return "face";
    case FeatureKind::LinkedCurve:
        return "edge";
    case FeatureKind::LinkedRegion:
        return "seed";
    default:
        return "source";
    }
}

// The transform of a new link: given, or from the context occurrence into the work part, or none.
int link_xform(Tag part, tag_t context, const double transform[16], Xform& out) {
    // A given 4x4 matrix wins outright: the context is not used for the transform, though callers
    // still record it as a ref.
    if (transform != nullptr) {
        out = xform_from_4x4(transform);
        return 0;
    }
    // A context must be a known occurrence. The result combines the occurrence's placement in
    // absolute space with the inverse of the work part's own placement, so the copy sits in the
    // work part where the source sits in the assembly.
    if (context != kNullTag) {
        if (!geom_find_occurrence(context)) return QX_MODL_ERR_NO_OBJECT;
        out = xform_compose(xform_inverse(part_to_absolute(part)), geom_occurrence_to_absolute(context));
        return 0;
    }
    // Neither matrix nor context: the copy keeps the source's own coordinates.
    out = xform_identity();
    return 0;
}

// Source keys of a linked copy's faces: the copy's own keys without its "<serial>@" prefix.
std::string source_keys_of(const Body& body) {
    // Example: a face keyed "7@f12" gives "f12", and a key with no '@' is kept whole. Each key
    // ends with a newline, so a body with no faces gives an empty text.
    std::string out;
    for (Tag t : body.faces) {
        const std::string& key = store().faces[t].key;
        size_t at = key.find('@');
        out += (at == std::string::npos ? key : key.substr(at + 1)) + "\n";
    }
    return out;
}

// Keeps a new link when it builds; else takes it back out.
int keep_link_if_built(Tag feature, Tag part) {
    // The new feature is built with its part; a nonzero error on it means it failed, so it is
    // discarded and the part is built again to drop what it left behind. The caller gets the
    // feature's own error code. A feature that cannot be found after the build counts as kept.
    rebuild_part(part);
    Feature* f = find_feature(feature);
    if (f != nullptr && f->error != 0) {
        int rc = f->error;
        discard_feature(feature);
        rebuild_part(part);
        return rc;
    }
    return 0;
}

// Freezes a link at its present shape (time stamp or break). In a part that is to be built again,
// a copy of another part's body is that body moved, whatever else the part holds: the part is not
// built for it (cutting many pockets loose one after another builds their plate once, not once for
// each).
void freeze(Feature& f) {
    TopoDS_Shape shape;
    std::string keys;
    auto part = store().parts.find(f.part);
    // Fast path: only when the part still needs building and linked_copy_of_other_part can give
    // the moved shape and its keys directly.
    if (part != store().parts.end() && part->second.dirty && linked_copy_of_other_part(f, shape, keys)) {
        f.frozen = shape;
        f.texts["frozen_keys"] = keys;
        return;
    }
    // Otherwise the part is built and the link's body is read as it now stands; with no body,
    // frozen and its keys are left as they were.
    ensure_built(f.part);
    Body* body = find_any_body(f.body);
    if (body == nullptr) return;
    f.frozen = body->shape;
    f.texts["frozen_keys"] = source_keys_of(*body);
}

// Only unbroken, live linked bodies whose "source" is the given body. A null context matches a
// copy under any context; any other context must equal the copy's own.
std::vector<Tag> linked_copies(Tag source, Tag context) {
    std::vector<Tag> out;
    for (auto& [tag, f] : store().features) {
        if (f.kind != FeatureKind::LinkedBody || f.broken || alive_object(tag) == nullptr) continue;
        if (first_ref(f, "source") != source) continue;
        if (context != kNullTag && first_ref(f, "context") != context) continue;
        out.push_back(tag);
    }
    return out;
}

} // namespace

extern "C" {

// Everything that can fail is checked before the feature is added, so a bad source or context
// leaves the part untouched; only a failed build afterwards has to take the feature back out.
int QX_MODL_create_linked_body(tag_t source, tag_t context, const double transform[16], int fix_at_timestamp,
                               tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_linked_body");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (alive_object(source) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    // The source's own part is built first, so a body that only exists after that build is found.
    ensure_built(owning_part(source));
    Body* src = find_any_body(source);
    if (src == nullptr) return QX_MODL_ERR_NOT_A_BODY;
    // The copy is a sheet exactly when the source is, so its body matches the shape it will hold.
    bool sheet = src->sheet;
    Xform x;
    if (int rc = link_xform(part, context, transform, x)) return rc;
    Feature& f = add_feature(part, FeatureKind::LinkedBody);
    f.refs["source"] = {source};
    if (context != kNullTag) f.refs["context"] = {context};
    // The Xform's values are kept flat; ask_link_source reads them back only when there are
    // exactly 12.
    f.vecs["transform"].assign(x.begin(), x.end());
    // The tag is kept because every later step looks the feature up by tag again rather than going
    // through f.
    Tag tag = f.tag;
    f.body = add_body(part, tag, sheet).tag;
    if (int rc = keep_link_if_built(tag, part)) return rc;
    // Fixing happens only after a good build, so the frozen shape is the built one; the "fix" flag
    // tells repoint to freeze again at the new source.
    if (fix_at_timestamp) {
        Feature* made = find_feature(tag);
        freeze(*made);
        made->flags["fix"] = 1;
    }
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_link_source(tag_t feature, tag_t* source, tag_t* context, double transform[16],
                            int* broken) try {
    QX_CHECK_FAIL("QX_MODL_ask_link_source");
    Feature* f = find_feature(feature);
    if (f == nullptr || !is_link(f->kind))
        return f == nullptr ? QX_MODL_ERR_NOT_A_FEATURE : QX_MODL_ERR_NOT_LINKED;
    // The part is built before reading, so a feature still waiting for its build is reported as it
    // will stand.
    ensure_built(f->part);
    if (source != nullptr) *source = first_ref(*f, source_ref(f->kind));
    if (context != nullptr) *context = first_ref(*f, "context");
    // Any transform missing or of the wrong length is reported as identity.
    if (transform != nullptr) {
        Xform x = xform_identity();
        auto it = f->vecs.find("transform");
        if (it != f->vecs.end() && it->second.size() == 12)
            std::copy(it->second.begin(), it->second.end(), x.begin());
        xform_to_4x4(x, transform);
    }
    if (broken != nullptr) *broken = f->broken ? 1 : 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Breaking twice is a no-op that keeps the first frozen shape.
int QX_MODL_break_link(tag_t feature) try {
    QX_CHECK_FAIL("QX_MODL_break_link");
    Feature* f = find_feature(feature);
    if (f == nullptr || !is_link(f->kind))
        return f == nullptr ? QX_MODL_ERR_NOT_A_FEATURE : QX_MODL_ERR_NOT_LINKED;
    if (f->broken) return 0;
    // Linked curves are only marked broken; faces, regions and bodies keep the shape they have at
    // this moment.
    if (f->kind != FeatureKind::LinkedCurve) freeze(*f);
    f->broken = true;
    // The part is only noted as changed, not rebuilt here.
    note_changed(f->part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// Only linked bodies can be repointed. Each argument left null keeps the link's present value.
int QX_MODL_repoint_link(tag_t feature, tag_t source, tag_t context, const double transform[16],
                         int update) try {
    QX_CHECK_FAIL("QX_MODL_repoint_link");
    Feature* f = find_feature(feature);
    if (f == nullptr || f->kind != FeatureKind::LinkedBody)
        return f == nullptr ? QX_MODL_ERR_NOT_A_FEATURE : QX_MODL_ERR_NOT_LINKED;
    // All new values are checked before any is stored, so a bad source or context leaves the link
    // as it was.
    if (source != kNullTag) {
        if (alive_object(source) == nullptr) return QX_MODL_ERR_NO_OBJECT;
        ensure_built(owning_part(source));
        if (find_any_body(source) == nullptr) return QX_MODL_ERR_NOT_A_BODY;
    }
    if (context != kNullTag && !geom_find_occurrence(context)) return QX_MODL_ERR_NO_OBJECT;
    Tag part = f->part;
    if (source != kNullTag) f->refs["source"] = {source};
    if (context != kNullTag) f->refs["context"] = {context};
    if (transform != nullptr) {
        Xform x = xform_from_4x4(transform);
        f->vecs["transform"].assign(x.begin(), x.end());
        // A new matrix with no new context drops the old context ref, so the matrix alone places
        // the copy from then on.
        if (context == kNullTag) f->refs.erase("context");
    }
    // Repointing also undoes a break and a freeze: the link follows its source again.
    f->broken = false;
    f->frozen = TopoDS_Shape();
    bool fixed = f->flags["fix"] != 0;
    f->flags["fix"] = 0;
    Tag tag = f->tag;
    mark_dirty(part);
    note_changed(part);
    // A fixed link is always rebuilt so it can be frozen again at the new source's shape;
    // otherwise rebuilding waits for the caller's update flag.
    if (update || fixed) rebuild_part(part);
    if (fixed) {
        Feature* again = find_feature(tag);
        freeze(*again);
        again->flags["fix"] = 1;
    }
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// A dead source still sets the outputs, to an empty list, before the error is returned.
int QX_MODL_ask_linked_copies(tag_t source, tag_t context, int* n, tag_t** features) try {
    QX_CHECK_FAIL("QX_MODL_ask_linked_copies");
    if (alive_object(source) == nullptr) {
        out_tags({}, n, features);
        return QX_MODL_ERR_NO_OBJECT;
    }
    return out_tags(linked_copies(source, context), n, features);
} catch (...) {
    return kernel_failure(__func__);
}

// A body's users are features that name it as a target or among their tools, and unbroken linked
// bodies copied from it. Each feature appears at most once, as the two tests only set one flag.
int QX_MODL_ask_body_users(tag_t body, int* n, tag_t** features) try {
    QX_CHECK_FAIL("QX_MODL_ask_body_users");
    if (alive_object(body) == nullptr) {
        out_tags({}, n, features);
        return QX_MODL_ERR_NO_OBJECT;
    }
    if (find_any_body(body) == nullptr) {
        out_tags({}, n, features);
        return QX_MODL_ERR_NOT_A_BODY;
    }
    std::vector<Tag> out;
    for (auto& [tag, f] : store().features) {
        if (alive_object(tag) == nullptr) continue;
        bool uses = false;
        for (const char* name : {"target", "tools"}) {
            auto it = f.refs.find(name);
            if (it != f.refs.end() &&
                std::find(it->second.begin(), it->second.end(), body) != it->second.end())
                uses = true;
        }
        if (f.kind == FeatureKind::LinkedBody && !f.broken && first_ref(f, "source") == body) uses = true;
        if (uses) out.push_back(tag);
    }
    return out_tags(out, n, features);
} catch (...) {
    return kernel_failure(__func__);
}

// Every tag in every ref must be a live face after its part is built; for a region this covers the
// seed and each boundary tag alike. No matrix is ever given here, so only the context places the
// sheet.
static int create_linked_sheet(FeatureKind kind, const std::map<std::string, std::vector<Tag>>& refs,
                               tag_t context, int reverse, tag_t* feature) {
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    for (auto& [name, tags] : refs) {
        for (Tag t : tags) {
            if (alive_object(t) == nullptr) return QX_MODL_ERR_NO_OBJECT;
            ensure_built(owning_part(t));
            if (find_face(t) == nullptr) return QX_MODL_ERR_NOT_A_FACE;
        }
    }
    Xform x;
    if (int rc = link_xform(part, context, nullptr, x)) return rc;
    Feature& f = add_feature(part, kind);
    f.refs = refs;
    if (context != kNullTag) f.refs["context"] = {context};
    f.vecs["transform"].assign(x.begin(), x.end());
    f.flags["reverse"] = reverse ? 1 : 0;
    Tag tag = f.tag;
    // The result is always a sheet body.
    f.body = add_body(part, tag, true).tag;
    if (int rc = keep_link_if_built(tag, part)) return rc;
    *feature = tag;
    return 0;
}

int QX_MODL_create_linked_face(tag_t face, tag_t context, int reverse_normal, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_linked_face");
    return create_linked_sheet(FeatureKind::LinkedFace, {{"face", {face}}}, context, reverse_normal, feature);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_create_linked_region(tag_t seed, int n_boundary, const tag_t* boundary, tag_t context,
                                 tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_linked_region");
    // A negative count, or a positive count with no array, is refused; zero boundaries means none.
    if (n_boundary < 0 || (n_boundary > 0 && boundary == nullptr)) return QX_MODL_ERR_BAD_ARGUMENT;
    std::map<std::string, std::vector<Tag>> refs{{"seed", {seed}}};
    if (n_boundary > 0) refs["boundary"].assign(boundary, boundary + n_boundary);
    return create_linked_sheet(FeatureKind::LinkedRegion, refs, context, 0, feature);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_create_reverse_normal(tag_t body, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_reverse_normal");
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    int n = 0;
    tag_t* faces = nullptr;
    // The face list is freed before the seed is tested, so an empty body still leaves nothing
    // allocated.
    if (int rc = QX_MODL_ask_body_faces(body, &n, &faces)) return rc;
    tag_t seed = n > 0 ? faces[0] : kNullTag;
    QX_free(faces);
    if (seed == kNullTag) return QX_MODL_ERR_NOT_A_FACE;
    // The faces reached from the first face without a boundary: the whole sheet, turned over.
    return create_linked_sheet(FeatureKind::LinkedRegion, {{"seed", {seed}}}, kNullTag, 1, feature);
} catch (...) {
    return kernel_failure(__func__);
}

// The curve object is made here, with the feature; the build then gives it its geometry, and
// "result" lets ask_linked_curve find it.
int QX_MODL_create_linked_curve(tag_t edge, tag_t context, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_linked_curve");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    if (alive_object(edge) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    // The edge's own part is built first, so the edge record exists to be read.
    ensure_built(owning_part(edge));
    EdgeRec* rec = find_edge(edge);
    if (rec == nullptr) return QX_MODL_ERR_NOT_AN_EDGE;
    // The curve type is fixed at creation: a circular edge gives an arc, every other edge a line.
    int kind = BRepAdaptor_Curve(rec->edge).GetType() == GeomAbs_Circle ? kArcType : kLineType;
    Xform x;
    if (int rc = link_xform(part, context, nullptr, x)) return rc;
    Feature& f = add_feature(part, FeatureKind::LinkedCurve);
    f.refs["edge"] = {edge};
    if (context != kNullTag) f.refs["context"] = {context};
    f.vecs["transform"].assign(x.begin(), x.end());
    Tag tag = f.tag;
    ObjectHeader& header = new_object(kind, 0, part);
    CurveRec& curve = store().curves[header.tag];
    curve.tag = header.tag;
    curve.part = part;
    curve.kind = kind;
    curve.feature = tag;
    // The result ref is set through the store by tag, the same way the rest of the file reaches a
    // feature after others are made.
    store().features[tag].refs["result"] = {header.tag};
    if (int rc = keep_link_if_built(tag, part)) return rc;
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_linked_curve(tag_t feature, tag_t* curve) try {
    QX_CHECK_FAIL("QX_MODL_ask_linked_curve");
    Feature* f = find_feature(feature);
    // Any feature that is not a linked curve, including other links, gives
    // QX_MODL_ERR_NOT_A_FEATURE.
    if (f == nullptr || f->kind != FeatureKind::LinkedCurve) return QX_MODL_ERR_NOT_A_FEATURE;
    if (curve == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *curve = first_ref(*f, "result");
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

// For each target a fresh linked copy of every tool is made and subtracted from it: 2 targets and
// 3 tools give 6 links and 2 subtracts. tool_contexts is optional and, when given, is read with
// the same index as tools.
int QX_MODL_create_pocket(int n_targets, const tag_t* targets, int n_tools, const tag_t* tools,
                          const tag_t* tool_contexts, tag_t** subtracts) try {
    QX_CHECK_FAIL("QX_MODL_create_pocket");
    // The output is cleared first so a caller sees null on every failure path.
    if (subtracts != nullptr) *subtracts = nullptr;
    if (n_targets < 1 || targets == nullptr || n_tools < 1 || tools == nullptr || subtracts == nullptr)
        return QX_MODL_ERR_BAD_ARGUMENT;
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    // All targets are checked before anything is made: each must be a body of the work part.
    ensure_built(part);
    for (int i = 0; i < n_targets; ++i) {
        Body* b = find_body(targets[i]);
        if (b == nullptr) return QX_MODL_ERR_NOT_A_BODY;
        if (b->part != part) return QX_MODL_ERR_WRONG_PART;
    }
    // Features are recorded in the order made, so on failure they are taken out newest first,
    // subtracts before the links they use.
    std::vector<Tag> made;   // every feature made, to take back on failure
    std::vector<Tag> result; // the subtracts
    int rc = 0;
    for (int i = 0; i < n_targets && rc == 0; ++i) {
        std::vector<tag_t> copies;
        for (int j = 0; j < n_tools && rc == 0; ++j) {
            tag_t link = 0;
            rc = QX_MODL_create_linked_body(tools[j], tool_contexts == nullptr ? kNullTag : tool_contexts[j],
                                            nullptr, 0, &link);
            if (rc == 0) {
                made.push_back(link);
                copies.push_back(store().features[link].body);
            }
        }
        if (rc != 0) break;
        tag_t subtract = 0;
        // A failure to subtract ends the loop through its condition, the same as a failed link.
        rc = QX_MODL_create_subtract(targets[i], static_cast<int>(copies.size()), copies.data(), &subtract);
        if (rc == 0) {
            made.push_back(subtract);
            result.push_back(subtract);
        }
    }
    if (rc != 0) {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            discard_feature(*it);
        rebuild_part(part);
        return rc;
    }
    // The count of subtracts is the number of targets, so it is not passed back.
    int n = 0;
    return out_tags(result, &n, subtracts);
} catch (...) {
    return kernel_failure(__func__);
}

// Works only on copies of the tool made in the work part; copies in other parts are left alone.
int QX_MODL_remove_pocket(tag_t tool, tag_t context, int* n_removed) try {
    QX_CHECK_FAIL("QX_MODL_remove_pocket");
    if (n_removed == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n_removed = 0;
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (alive_object(tool) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    std::vector<Tag> links;
    for (Tag t : linked_copies(tool, context))
        if (store().features[t].part == part) links.push_back(t);
    // No copies found is not an error: the call returns 0 with nothing removed.
    if (links.empty()) return 0;
    // A set, because one subtract uses a copy of every tool: a pocket with 3 tools has one
    // subtract under 3 links and counts once.
    std::set<Tag> subtracts;
    for (Tag link : links)
        for (Tag child : feature_children(link))
            if (store().features[child].kind == FeatureKind::Subtract) subtracts.insert(child);
    *n_removed = static_cast<int>(subtracts.size());
    // Only the links themselves are passed for deletion.
    return QX_MODL_delete_features(static_cast<int>(links.size()), links.data());
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"

extern "C" int QX_MODL_create_offset_surface(tag_t face, const char* distance, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_offset_surface");
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // An empty or missing distance is refused before the face is looked at.
    if (distance == nullptr || distance[0] == '\0') return QX_MODL_ERR_BAD_EXPRESSION;
    if (alive_object(face) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    ensure_built(owning_part(face));
    if (find_face(face) == nullptr) return QX_MODL_ERR_NOT_A_FACE;
    double v = 0;
    // The distance is evaluated once only to check it; the feature keeps the expression text.
    if (!geom_eval_size(part, distance, v)) return QX_MODL_ERR_BAD_EXPRESSION;
    Feature& f = add_feature(part, FeatureKind::OffsetSurface);
    f.refs["face"] = {face};
    f.exprs["distance"] = distance;
    Tag tag = f.tag;
    f.body = add_body(part, tag, true).tag;
    if (int rc = keep_link_if_built(tag, part)) return rc;
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}
