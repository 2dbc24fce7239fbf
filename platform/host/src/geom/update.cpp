// The geometry's place in the model update: after the expressions, every feature of the part is
// built again from its definition. Linked geometry (bodies, faces, curves, regions) that no longer
// copies its source, or no longer stands where its context occurrence puts the source, makes its
// part stale for the inter-part update.
#include "geom/api_util.h"
#include "geom/geom_store.h"
#include "geom/kernel.h"
#include "geom/kernel_guard.h"

#include "model/hooks.h"
#include "model/parts.h"

#include <algorithm>
#include <cmath>

namespace qx {

int geom_update_part(Tag part) try {
    geom::mark_dirty(part);
    return geom::rebuild_part(part);
} catch (...) {
    return geom::kernel_failure(__func__);
}

namespace {
// Expressions are evaluated before (a lower order), drafting refreshed after (a higher one).
constexpr int kGeometryUpdateOrder = 200;
const Registrar update_step([] {
    register_update_step({"geometry", kGeometryUpdateOrder, [](Tag part) { return geom_update_part(part); }});
});

bool is_live_link(const geom::Feature& f) {
    switch (f.kind) {
    case geom::FeatureKind::LinkedBody:
    case geom::FeatureKind::LinkedFace:
    case geom::FeatureKind::LinkedCurve:
    case geom::FeatureKind::LinkedRegion: break;
    default: return false;
    }
    if (f.broken) return false;
    auto fix = f.flags.find("fix");
    return fix == f.flags.end() || fix->second == 0;
}

// The object a link copies: a body, a face (the first), an edge or the seed face of a region.
Tag link_source_object(const geom::Feature& f) {
    const char* name = "source";
    if (f.kind == geom::FeatureKind::LinkedFace) name = "face";
    if (f.kind == geom::FeatureKind::LinkedCurve) name = "edge";
    if (f.kind == geom::FeatureKind::LinkedRegion) name = "seed";
    return geom::first_ref(f, name);
}

// The body that holds a link's source object (the object itself for a linked body).
geom::Body* source_body(const geom::Feature& f, Tag source) {
    if (alive_object(source) == nullptr) return nullptr;
    if (f.kind == geom::FeatureKind::LinkedBody) return geom::find_any_body(source);
    Tag body = kNullTag;
    if (auto it = geom::store().faces.find(source); it != geom::store().faces.end()) body = it->second.body;
    if (auto it = geom::store().edges.find(source); it != geom::store().edges.end()) body = it->second.body;
    return body != kNullTag ? geom::find_any_body(body) : nullptr;
}

// Whether the context occurrence now puts the source elsewhere than the link's last build did.
bool context_moved(const geom::Feature& f) {
    Tag context = geom::first_ref(f, "context");
    if (context == kNullTag || !geom_find_occurrence(context)) return false;
    auto kept = f.vecs.find("transform");
    if (kept == f.vecs.end() || kept->second.size() != 12) return true;
    Xform now = xform_compose(xform_inverse(geom::part_to_absolute(f.part)), geom_occurrence_to_absolute(context));
    for (std::size_t i = 0; i < 12; ++i)
        if (std::abs(now[i] - kept->second[i]) > 1e-9) return true;
    return false;
}

struct Link {
    Tag feature, part, source;
};

std::vector<Link> live_links() {
    std::vector<Link> links;
    for (auto& [tag, f] : geom::store().features) {
        if (!is_live_link(f) || alive_object(tag) == nullptr || find_part(f.part) == nullptr) continue;
        Tag source = link_source_object(f);
        if (source != kNullTag) links.push_back({tag, f.part, source});
    }
    return links;
}

// A part holding a live link whose source is no longer the shape it copied, or whose context
// occurrence moved.
const Registrar stale_links([] {
    register_stale_parts_fn([](std::vector<Tag>& parts) {
        // Building a source part may build others: the links are looked at again afterwards. A
        // source the kernel cannot build leaves the links as they are.
        for (const Link& l : live_links()) try {
            if (std::find(parts.begin(), parts.end(), l.part) != parts.end()) continue;
            geom::Feature* f = geom::find_feature(l.feature);
            if (f == nullptr) continue;
            geom::Body* b = source_body(*f, l.source);
            if (b == nullptr) {
                // The source is gone (its feature deleted, say): the link's last build still
                // copies it. Built again, the link fails, and the update says so (once).
                if (f->active && f->error == 0) parts.push_back(l.part);
                continue;
            }
            if (b->part == l.part) continue;
            geom::ensure_built(b->part);
            f = geom::find_feature(l.feature);
            b = f != nullptr ? source_body(*f, l.source) : nullptr;
            if (b == nullptr || f == nullptr) continue;
            if (!b->shape.IsSame(f->linked_from) || context_moved(*f)) parts.push_back(l.part);
        } catch (...) {
            geom::kernel_failure("stale linked geometry");
        }
    });
    register_part_links_fn([](std::vector<std::pair<Tag, Tag>>& pairs) {
        for (const Link& l : live_links()) {
            Tag source_part = geom::owning_part(l.source);
            if (source_part != kNullTag && source_part != l.part && find_part(source_part) != nullptr)
                pairs.emplace_back(l.part, source_part);
        }
    });
});
} // namespace

} // namespace qx
