// The geometry's place in the model update: after the expressions, every feature of the part is
// built again from its definition.
#include "geom/geom_store.h"
#include "geom/kernel_guard.h"

#include "model/hooks.h"
#include "model/parts.h"

#include <algorithm>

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

// A part holding a live linked body whose source body is no longer the shape it copied.
const Registrar stale_links([] {
    register_stale_parts_fn([](std::vector<Tag>& parts) {
        struct Link {
            Tag feature, part, source;
        };
        std::vector<Link> links;
        for (auto& [tag, f] : geom::store().features) {
            if (f.kind != geom::FeatureKind::LinkedBody || f.broken || !f.active || alive_object(tag) == nullptr)
                continue;
            auto fix = f.flags.find("fix");
            auto source = f.refs.find("source");
            if ((fix != f.flags.end() && fix->second != 0) || source == f.refs.end() || source->second.empty())
                continue;
            if (find_part(f.part) != nullptr) links.push_back({tag, f.part, source->second.front()});
        }
        // Building a source part may build others: the links are looked at again afterwards. A
        // source the kernel cannot build leaves the links as they are.
        for (const Link& l : links) try {
            if (std::find(parts.begin(), parts.end(), l.part) != parts.end()) continue;
            geom::Body* b = alive_object(l.source) != nullptr ? geom::find_any_body(l.source) : nullptr;
            if (b == nullptr || b->part == l.part) continue;
            geom::ensure_built(b->part);
            b = geom::find_any_body(l.source);
            geom::Feature* f = geom::find_feature(l.feature);
            if (b != nullptr && f != nullptr && !b->shape.IsSame(f->linked_from)) parts.push_back(l.part);
        } catch (...) {
            geom::kernel_failure("stale linked bodies");
        }
    });
});
} // namespace

} // namespace qx
