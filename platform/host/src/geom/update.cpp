// The geometry's place in the model update: after the expressions, every feature of the part is
// built again from its definition. Linked geometry (bodies, faces, curves, regions) that no longer
// copies its source, or no longer stands where its context occurrence puts the source, makes its
// part stale for the inter-part update.
#include "geom/api_util.h"
#include "geom/geom_store.h"
#include "geom/kernel.h"
#include "geom/kernel_guard.h"

#include "core_model/core.h"
#include "model/hooks.h"
#include "model/parts.h"
#include "model/state.h"
#include "qx/session.h"
#include "qx/transcript.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>

namespace qx {

namespace {

// A part as the user knows it: its file name without folder and extension.
std::string part_name_of(Tag part) {
    const PartRecord* record = find_part(part);
    if (record == nullptr) return "?";
    std::string name = file_leaf(record->file_spec);
    if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// The face or edge a reference names, when the last build did not find it: "the edge KEY of PART".
std::string missing_reference(Tag t) {
    const geom::GeomStore& st = geom::store();
    const char* kind = nullptr;
    const std::string* key = nullptr;
    Tag body = kNullTag;
    if (auto f = st.faces.find(t); f != st.faces.end() && !f->second.present) {
        kind = "face";
        key = &f->second.key;
        body = f->second.body;
    } else if (auto e = st.edges.find(t); e != st.edges.end() && !e->second.present) {
        kind = "edge";
        key = &e->second.key;
        body = e->second.body;
    }
    if (kind == nullptr) return "";
    auto b = st.bodies.find(body);
    return std::string("the ") + kind + " " + *key + " of " +
           part_name_of(b != st.bodies.end() ? b->second.part : kNullTag);
}

// What the update has told of references it could not find: each once while it stays missing.
struct MissingReferencesTold {
    std::set<std::pair<Tag, Tag>> told; // (feature, the face or edge it names)
};

// The features of a part that failed in its update because a face or edge they refer to is not
// there (a feature of its part that no longer makes it, a saved name that names nothing) tell
// the part, the feature and the reference, in the host's information window and its error log.
void tell_missing_references(Tag part) {
    const geom::GeomStore& st = geom::store();
    auto p = st.parts.find(part);
    if (p == st.parts.end()) return;
    std::vector<std::string> lines;
    std::set<std::pair<Tag, Tag>> missing;
    for (Tag t : p->second.features) {
        auto f = st.features.find(t);
        if (f == st.features.end() || f->second.error == 0) continue;
        for (const auto& [name, tags] : f->second.refs) {
            if (name == "result") continue;
            for (Tag r : tags) {
                const std::string what = r != kNullTag ? missing_reference(r) : std::string();
                if (what.empty()) continue;
                missing.insert({t, r});
                if (peek_state<MissingReferencesTold>().told.count({t, r}) != 0) continue;
                const ObjectHeader* h = find_object(t);
                std::string line = "Failed to update " + (h != nullptr ? h->name : std::string("a feature")) +
                                   " in " + part_name_of(part) + ": " + what + " is not found";
                log_error(f->second.error, "update", line);
                lines.push_back(std::move(line));
            }
        }
    }
    // What is found again may be told again when it goes missing once more.
    auto found_again = [&](const std::pair<Tag, Tag>& t) {
        auto f = st.features.find(t.first);
        return (f == st.features.end() || f->second.part == part) && missing.count(t) == 0;
    };
    const auto& before = peek_state<MissingReferencesTold>().told;
    if (lines.empty() && std::none_of(before.begin(), before.end(), found_again)) return;
    std::set<std::pair<Tag, Tag>>& told = state<MissingReferencesTold>().told;
    for (auto it = told.begin(); it != told.end();)
        it = found_again(*it) ? told.erase(it) : std::next(it);
    told.insert(missing.begin(), missing.end());
    if (lines.empty()) return;
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    transcript_add(TranscriptKind::Information, "Update", text);
}

} // namespace

int geom_update_part(Tag part) try {
    geom::mark_dirty(part);
    const int rc = geom::rebuild_part(part);
    tell_missing_references(part);
    return rc;
} catch (...) {
    return geom::kernel_failure(__func__);
}

namespace {
// Expressions are evaluated before (a lower order), drafting refreshed after (a higher one).
constexpr int kGeometryUpdateOrder = 200;
const Registrar update_step([] {
    // A feature that fails (its reference gone) leaves the rest of the part built: the components
    // placed on what was built still follow it.
    register_update_step(
        {"geometry", kGeometryUpdateOrder, [](Tag part) { return geom_update_part(part); }, true});
});

bool is_link(const geom::Feature& f) {
    switch (f.kind) {
    case geom::FeatureKind::LinkedBody:
    case geom::FeatureKind::LinkedFace:
    case geom::FeatureKind::LinkedCurve:
    case geom::FeatureKind::LinkedRegion:
        return true;
    default:
        return false;
    }
}

bool is_live_link(const geom::Feature& f) {
    if (!is_link(f) || f.broken) return false;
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
    Xform now =
        xform_compose(xform_inverse(geom::part_to_absolute(f.part)), geom_occurrence_to_absolute(context));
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
        for (const Link& l : live_links())
            try {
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
    // A link rests on its source's part, and on the part that holds the component occurrence it
    // was made in (the assembly that places the source where the link copies it from). So does a
    // link cut loose from its source or fixed (a pocket's tool body, kept as it was cut): its file
    // still names both, and its body stands where that assembly placed the source.
    register_part_needs_fn([](std::vector<std::pair<Tag, Tag>>& needs) {
        std::vector<Link> links;
        for (auto& [tag, f] : geom::store().features) {
            if (!is_link(f) || alive_object(tag) == nullptr || find_part(f.part) == nullptr) continue;
            const Tag source = link_source_object(f);
            if (source != kNullTag) links.push_back({tag, f.part, source});
        }
        for (const Link& l : links) {
            Tag source_part = geom::owning_part(l.source);
            if (source_part != kNullTag && source_part != l.part) needs.emplace_back(l.part, source_part);
            const geom::Feature* f = geom::find_feature(l.feature);
            const Tag context = f != nullptr ? geom::first_ref(*f, "context") : kNullTag;
            if (auto occurrence = context != kNullTag ? geom_find_occurrence(context) : std::nullopt;
                occurrence && occurrence->parent != kNullTag && occurrence->parent != l.part)
                needs.emplace_back(l.part, occurrence->parent);
        }
    });
});
} // namespace

} // namespace qx
