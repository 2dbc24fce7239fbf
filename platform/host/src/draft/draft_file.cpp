// The "drafting" section of a part file: every drafting object of the part, written and read back
// with its references. References to drafting objects of the same part are kept by their saved
// tag ("#n"); references to other objects by persistent handle ("@handle").
#include "draft/draft_file.h"
#include "draft/draft_adapters.h"
#include "draft/draft_store.h"
#include "model/hooks.h"
#include "model/parts.h"
#include "qx/drf.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

using nlohmann::json;

namespace qx::draft {

namespace {

json vec_json(const Vec3& v) {
    return json::array({v[0], v[1], v[2]});
}
Vec3 json_vec(const json& j) {
    return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>()};
}

bool owned_by(Tag tag, Tag part) {
    const ObjectHeader* h = alive_object(tag);
    return h != nullptr && h->part == part;
}

// A link of a drafting object to an object of another part that was not there when the part was
// read (a component hidden in a view, the face of a component a symbol's leader points at, the
// body a section's hatch cuts): kept as written until it can be tied up, and written back as it was
// read while it waits, so that saving the part loses nothing.
struct PendingLink {
    Tag owner = kNullTag;  // the drafting object
    // Besides the kinds listed, the code also uses "plist" for a parts list; its `written` is then
    // an object holding both the "members" list and one member list per row under "rows".
    std::string field;     // "hidden", "members", "leader", "segment", "origin", "dimension"
    // For "leader" and "segment" this is the position in the owner's leaders or segments vector at
    // reading time; for "origin" it is 0 or 1 into the origin's two objects; other fields use 0.
    std::size_t index = 0; // the leader, segment or origin object
    json written;          // a reference, or the whole list of "members"
};
// The list is kept in session state so waiting links outlive the load call. load_drafting appends
// to it, save_drafting reads it, and tie_up_pending_links drains it and refills it with what still
// waits.
struct PendingDraftLinks {
    std::vector<PendingLink> list;
};

// Scans the list linearly and returns the first entry that matches owner, field and index. The
// pointer points into the state's vector, so it must not be held across anything that adds to that
// list or swaps it.
const PendingLink* pending_link(Tag owner, const char* field, std::size_t index = 0) {
    for (const PendingLink& p : peek_state<PendingDraftLinks>().list)
        if (p.owner == owner && p.field == field && p.index == index) return &p;
    return nullptr;
}

// Turns tags into the reference strings of one part's section; Reader::ref reads each form back.
class Writer {
public:
    explicit Writer(Tag part) : part_(part) {}
    // Example: drafting object 42 of this part is written as "#42". A body of the same part is in
    // no drafting map, so it is written as "@" plus its handle. A null or deleted tag is written
    // as "", which reads back as kNullTag.
    std::string ref(Tag tag) const {
        if (tag == kNullTag || alive_object(tag) == nullptr) return {};
        if (owned_by(tag, part_) && is_drafting(tag)) return std::string("#") + std::to_string(tag);
        return std::string("@") + adapter_handle_of(tag);
    }
    // Each tag keeps its slot, a dead one as "", so written lists stay in step with the source;
    // Reader::refs drops those empty entries when reading.
    json refs(const std::vector<Tag>& tags) const {
        json out = json::array();
        for (Tag t : tags)
            out.push_back(ref(t));
        return out;
    }
    // This header record lets load_drafting recreate the object with new_object. find_object is
    // dereferenced unchecked, so the tag must be live; alive_of_part ensures that for every caller
    // here.
    static json head(Tag tag) {
        const ObjectHeader* h = find_object(tag);
        return json{{"id", tag}, {"type", h->type}, {"subtype", h->subtype}, {"name", h->name}};
    }

private:
    // A tag counts as drafting when any drafting map of the store holds it. Rows, cells and
    // sections are included, although they are written inside their table rather than as objects
    // of their own.
    static bool is_drafting(Tag tag) {
        const DraftStore& s = store();
        return s.drawings.count(tag) || s.views.count(tag) || s.section_lines.count(tag) ||
               s.notes.count(tag) || s.symbols.count(tag) || s.groups.count(tag) ||
               s.centrelines.count(tag) || s.tables.count(tag) || s.sections.count(tag) ||
               s.rows.count(tag) || s.cells.count(tag) || s.parts_lists.count(tag) || s.origins.count(tag) ||
               s.margins.count(tag) || s.dimensions.count(tag) || s.markers.count(tag) ||
               s.sheet_lines.count(tag);
    }
    Tag part_;
};

// Collects the tags of a store map whose objects are alive and owned by the part; entries of other
// parts or of deleted objects are skipped.
template <class Map> std::vector<Tag> alive_of_part(const Map& map, Tag part) {
    std::vector<Tag> out;
    for (const auto& [tag, value] : map) {
        if (owned_by(tag, part)) out.push_back(tag);
    }
    return out;
}

} // namespace

// A part without a PartDraft gets an empty object, which load_drafting treats as nothing to read
// (it returns 0).
void save_drafting(Tag part, json& out) {
    out = json::object();
    if (store().parts.count(part) == 0) return;
    Writer w(part);
    const DraftStore& s = store();
    const PartDraft& pd = s.parts.at(part);
    json objects = json::array();
    auto add = [&](Tag tag, json body) {
        json item = Writer::head(tag);
        item["data"] = std::move(body);
        objects.push_back(std::move(item));
    };
    // Every object, whatever its kind, becomes one {id, type, subtype, name, data} item of the
    // "objects" array; data.kind tells the reader which store map to fill.
    for (Tag t : alive_of_part(s.views, part)) {
        const View& v = s.views.at(t);
        // Hidden components are a set of tags, written as one reference each.
        json hidden = json::array();
        for (Tag h : v.hidden)
            hidden.push_back(w.ref(h));
        // Hidden components not tied up since reading are appended as they were written, so a save
        // made before their part loads still keeps them.
        for (const PendingLink& p : peek_state<PendingDraftLinks>().list)
            if (p.owner == t && p.field == "hidden") hidden.push_back(p.written);
        json item{{"kind", "view"},
                  {"drawing", w.ref(v.drawing)},
                  {"base", v.base_name},
                  {"matrix", v.matrix},
                  {"scale", v.scale},
                  {"model_ref", vec_json(v.model_ref)},
                  {"ref", vec_json(v.ref_point)},
                  {"angle", v.angle},
                  {"hidden", hidden},
                  {"section_line", w.ref(v.section_line)},
                  {"display", std::vector<int>(v.display, v.display + 5)},
                  {"tolerance", v.adjacency_tolerance},
                  {"hidden_lines", v.hidden_lines},
                  {"hatch_distance", v.hatch_distance},
                  {"hatch_angle", v.hatch_angle}};
        // These keys are optional: on reading, `framed` is set from the presence of "frame", and a
        // missing reference set defaults to "" (the whole part).
        if (v.framed) item["frame"] = v.frame;
        if (!v.reference_set.empty()) item["reference_set"] = v.reference_set;
        add(t, std::move(item));
    }
    for (Tag t : alive_of_part(s.drawings, part)) {
        const Drawing& d = s.drawings.at(t);
        add(t, {{"kind", "drawing"},
                {"size_state", d.size_state},
                {"size_code", d.size_code},
                {"width", d.width},
                {"height", d.height},
                {"scale", d.scale},
                {"units", d.units},
                {"projection", d.projection},
                {"sheet_view", w.ref(d.sheet_view)},
                {"views", w.refs(d.views)}});
    }
    for (Tag t : alive_of_part(s.section_lines, part)) {
        const SectionLine& l = s.section_lines.at(t);
        json segs = json::array();
        for (const SectionSegment& g : l.segments) {
            // A null object may be one waiting for another part. segs.size() here is this
            // segment's index, the same index the reader queued, so the waiting text is written
            // back in its place.
            const PendingLink* waiting =
                g.object == kNullTag ? pending_link(t, "segment", segs.size()) : nullptr;
            json seg{{"kind", g.kind},
                     {"point_kind", g.point_kind},
                     {"object", waiting != nullptr ? waiting->written : json(w.ref(g.object))},
                     {"view", w.ref(g.view)},
                     {"assoc", g.association},
                     {"x", g.x},
                     {"y", g.y}};
            // "model" is written only when the segment carries a model point; the reader sets
            // `modelled` from whether the key is present.
            if (g.modelled) seg["model"] = vec_json(g.model);
            segs.push_back(seg);
        }
        add(t, {{"kind", "section_line"},
                {"view", w.ref(l.view)},
                {"parent", w.ref(l.parent)},
                {"line_kind", l.kind},
                {"direction", vec_json(l.direction)},
                {"hinge", vec_json(l.hinge)},
                {"segments", segs},
                {"curve_groups", w.refs(l.curve_groups)},
                {"letter", l.letter},
                {"displayed", l.displayed}});
    }
    for (Tag t : alive_of_part(s.notes, part)) {
        const Note& n = s.notes.at(t);
        add(t, {{"kind", "note"},
                {"drawing", w.ref(n.drawing)},
                {"lines", n.lines},
                {"origin", vec_json(n.origin)}});
    }
    for (Tag t : alive_of_part(s.sheet_lines, part)) {
        const SheetLine& l = s.sheet_lines.at(t);
        add(t, {{"kind", "sheet_line"},
                {"drawing", w.ref(l.drawing)},
                {"start", vec_json(l.start)},
                {"end", vec_json(l.end)},
                {"weight", l.weight}});
    }
    for (Tag t : alive_of_part(s.symbols, part)) {
        const IdSymbol& y = s.symbols.at(t);
        json leaders = json::array();
        for (const Leader& l : y.leaders) {
            json points = json::array();
            for (const Vec3& p : l.points)
                points.push_back(vec_json(p));
            // As with segments, leaders.size() before the push is this leader's index, matching
            // the index queued on load, so a waiting leader object is written back as it was read.
            const PendingLink* waiting =
                l.object == kNullTag ? pending_link(t, "leader", leaders.size()) : nullptr;
            leaders.push_back({{"object", waiting != nullptr ? waiting->written : json(w.ref(l.object))},
                               {"view", w.ref(l.view)},
                               {"assoc", l.association},
                               {"modifier", l.modifier},
                               {"points", points}});
        }
        add(t, {{"kind", "symbol"},
                {"drawing", w.ref(y.drawing)},
                {"symbol_type", y.type},
                {"upper", y.upper},
                {"lower", y.lower},
                {"origin", vec_json(y.origin)},
                {"leader_mode", y.leader_mode},
                {"attach", y.attach},
                {"leaders", leaders}});
    }
    for (Tag t : alive_of_part(s.groups, part)) {
        const Group& g = s.groups.at(t);
        // A group whose members still wait writes its whole list as read, instead of the resolved
        // subset, so members in unloaded parts are not lost.
        const PendingLink* waiting = pending_link(t, "members");
        add(t, {{"kind", "group"},
                {"group_type", g.group_type},
                {"members", waiting != nullptr ? waiting->written : w.refs(g.members)}});
    }
    for (Tag t : alive_of_part(s.centrelines, part)) {
        add(t, {{"kind", "centreline"}, {"view", w.ref(s.centrelines.at(t).view)}});
    }
    for (Tag t : alive_of_part(s.tables, part)) {
        const TabularNote& n = s.tables.at(t);
        json rows = json::array();
        // Rows and cells are nested in the table with their own tag as "id"; the loader recreates
        // them from these ids and maps references to them.
        for (Tag r : n.rows) {
            const Row& row = s.rows.at(r);
            json cells = json::array();
            for (Tag c : row.cells) {
                const Cell& cell = s.cells.at(c);
                cells.push_back({{"id", c},
                                 {"text", cell.text},
                                 {"merged", cell.merged},
                                 {"ints", cell.format_ints},
                                 {"doubles", cell.format_doubles}});
            }
            rows.push_back({{"id", r}, {"heading", row.heading}, {"cells", cells}});
        }
        // Sections go out as raw tags, not references, together with their header names; the
        // loader gives the names back to the recreated section objects.
        json sections = json::array(), section_names = json::array();
        for (Tag sec : n.sections) {
            sections.push_back(sec);
            const ObjectHeader* h = find_object(sec);
            section_names.push_back(h != nullptr ? h->name : std::string());
        }
        json table = {{"kind", "table"},
                      {"drawing", w.ref(n.drawing)},
                      {"origin", vec_json(n.origin)},
                      {"columns", n.columns},
                      {"sections", sections},
                      {"section_names", section_names},
                      {"rows", rows},
                      {"parts_list", w.ref(n.parts_list)},
                      {"widths", n.widths},
                      {"body_ints", n.body_ints},
                      {"body_doubles", n.body_doubles}};
        // max_height and overflow are written only for a positive height; on reading, missing keys
        // default to 0.0 and -1.
        if (n.max_height > 0) {
            table["max_height"] = n.max_height;
            table["overflow"] = n.overflow;
        }
        add(t, table);
    }
    for (Tag t : alive_of_part(s.parts_lists, part)) {
        const PartsList& l = s.parts_lists.at(t);
        json fields = json::array();
        for (const PlistField& f : l.fields) {
            fields.push_back({{"label", f.label},
                              {"alt", f.alt_label},
                              {"attribute", f.attribute},
                              {"kind", f.kind},
                              {"format", f.format},
                              {"ints", {f.i1, f.i2, f.i3}}});
        }
        // Its members and rows as the last update grouped them, so that a new run numbers its
        // components as this one did; members not tied up yet are written back as they were read.
        const PendingLink* waiting = pending_link(t, "plist");
        // An update since (members found, rows regrouped) supersedes what waits.
        if (waiting != nullptr && (!l.members.empty() || waiting->written.at("rows").size() != l.rows.size()))
            waiting = nullptr;
        // The waiting lists stand in only while the list has no members and the row count equals
        // the written count. Example: three rows read with unresolved members, then regrouped into
        // four, fail the count check, so the current rows are written and the at(r) lookup never
        // runs past the written rows.
        json rows = json::array();
        for (size_t r = 0; r < l.rows.size(); ++r) {
            const PlistRow& row = l.rows[r];
            rows.push_back(
                {{"key", row.key},
                 {"part_name", row.part_name},
                 {"members", waiting != nullptr ? waiting->written.at("rows").at(r) : w.refs(row.members)},
                 {"cells", row.cells}});
        }
        // A parts list refers to its note by reference, so a deleted note is written as "".
        add(t, {{"kind", "parts_list"},
                {"note", w.ref(l.note)},
                {"fields", fields},
                {"display_attribute", l.display_attribute},
                {"display_ints", l.display_ints},
                {"display_scale", l.display_scale},
                {"templated", l.templated},
                {"placed_by_host", l.placed_by_host},
                {"members", waiting != nullptr ? waiting->written.at("members") : w.refs(l.members)},
                {"rows", rows}});
    }
    // Either of the two origin objects falls back to its waiting written reference when it is null
    // and a link is queued for index 0 or 1.
    for (Tag t : alive_of_part(s.origins, part)) {
        const OrdinateOrigin& o = s.origins.at(t);
        add(t, {{"kind", "ord_origin"},
                {"drawing", w.ref(o.drawing)},
                {"view", w.ref(o.view)},
                {"objects",
                 {o.objects[0] == kNullTag && pending_link(t, "origin", 0)
                      ? pending_link(t, "origin", 0)->written
                      : json(w.ref(o.objects[0])),
                  o.objects[1] == kNullTag && pending_link(t, "origin", 1)
                      ? pending_link(t, "origin", 1)->written
                      : json(w.ref(o.objects[1]))}},
                {"assoc", o.association},
                {"modifiers", {o.modifiers[0], o.modifiers[1]}},
                {"point", vec_json(o.point)}});
    }
    // Margins and dimensions name their origin by a "#" reference, which is resolved on load
    // through the saved-to-new id map.
    for (Tag t : alive_of_part(s.margins, part)) {
        const OrdinateMargin& m = s.margins.at(t);
        add(t, {{"kind", "ord_margin"},
                {"origin", w.ref(m.origin)},
                {"margin_kind", m.kind},
                {"offset", m.offset}});
    }
    for (Tag t : alive_of_part(s.dimensions, part)) {
        const OrdinateDimension& d = s.dimensions.at(t);
        // The dimension object is written as it was read while it waits, like leaders and
        // segments.
        const PendingLink* waiting = d.object == kNullTag ? pending_link(t, "dimension") : nullptr;
        add(t, {{"kind", "ord_dim"},
                {"origin", w.ref(d.origin)},
                {"dim_kind", d.kind},
                {"object", waiting != nullptr ? waiting->written : json(w.ref(d.object))},
                {"view", w.ref(d.view)},
                {"assoc", d.association},
                {"text", vec_json(d.text_position)},
                {"value", d.value}});
    }
    // Preference sets are written as plain int and double arrays; the loader reads back as many
    // sets as both sides hold.
    json prefs = json::array();
    for (const PreferenceSet& p : pd.prefs)
        prefs.push_back({{"ints", p.ints}, {"doubles", p.doubles}});
    // The part-level lists also go through ref, so a member that has died since is written as ""
    // and skipped when read.
    out["objects"] = objects;
    out["order"] = w.refs(pd.objects);
    out["drawings"] = w.refs(pd.drawings);
    out["model_views"] = w.refs(pd.model_views);
    out["current_drawing"] = w.ref(pd.current_drawing);
    out["work_view"] = w.ref(pd.work_view);
    out["parts_list"] = w.ref(pd.parts_list);
    out["view_counter"] = pd.view_counter;
    out["preferences"] = prefs;
}

namespace {

// Maps written references back to tags: "#n" through `ids`, which load_drafting fills as it makes
// each object, and "@handle" through the adapters.
class Reader {
public:
    std::map<Tag, Tag> ids; // saved tag -> new tag
    // While the part is read, an object of another part is looked up only; afterwards (`late`) it
    // is made to be there (an object seen through an occurrence, a face of a part not built yet).
    bool late = false;
    // A non-string or empty value gives null, and so does a "#n" whose n was not made in this
    // read. std::stoul throws on a non-number after "#", and load_drafting catches that.
    Tag ref(const json& j) const {
        std::string text = j.is_string() ? j.get<std::string>() : std::string();
        if (text.empty()) return kNullTag;
        if (text[0] == '#') {
            auto it = ids.find(static_cast<Tag>(std::stoul(text.substr(1))));
            return it == ids.end() ? kNullTag : it->second;
        }
        // The late reader asks adapter_saved_object_of_handle, which can make what the handle
        // needs; the early one only looks the handle up.
        return late ? adapter_saved_object_of_handle(text.substr(1)) : adapter_tag_of_handle(text.substr(1));
    }
    // Unresolved entries are left out, so the result can be shorter than the written list.
    std::vector<Tag> refs(const json& j) const {
        std::vector<Tag> out;
        for (const json& item : j) {
            if (Tag t = ref(item)) out.push_back(t);
        }
        return out;
    }
    // Whether a written reference names an object of another part that is not there now.
    bool waits(const json& j) const {
        // Only a "@" reference with text after the sign that resolves to null right now counts.
        // Empty strings and "#" references never wait, so an unmatched "#n" is simply dropped.
        return j.is_string() && j.get_ref<const std::string&>().size() > 1 &&
               j.get_ref<const std::string&>()[0] == '@' && ref(j) == kNullTag;
    }
};

// The members of a parts list and of its rows from their written references: true when every one
// is there (the rows then know their parts again), false with the list left as it was.
bool tie_up_plist(PartsList& l, const json& written, const Reader& r) {
    // Empty strings are skipped as dead slots. The first non-empty reference that does not resolve
    // fails the whole tie-up before the list is touched.
    auto resolve = [&r](const json& list, std::vector<Tag>* out) {
        for (const json& item : list) {
            Tag t = r.ref(item);
            if (t == kNullTag && item.is_string() && !item.get_ref<const std::string&>().empty())
                return false;
            if (t != kNullTag) out->push_back(t);
        }
        return true;
    };
    std::vector<Tag> members;
    // One member list per current row; rows beyond the written row count get none.
    std::vector<std::vector<Tag>> rows(l.rows.size());
    // Members and every written row must all resolve; any failure returns before assignment, so
    // the list stays as it was.
    if (!resolve(written.at("members"), &members)) return false;
    for (size_t i = 0; i < rows.size() && i < written.at("rows").size(); ++i)
        if (!resolve(written.at("rows").at(i), &rows[i])) return false;
    // With everything resolved, the list's members and each row's members are replaced together.
    l.members = members;
    for (size_t i = 0; i < rows.size(); ++i) {
        PlistRow& row = l.rows[i];
        row.members = rows[i];
        // Each row's part counts are rebuilt from its members' prototypes in order of first
        // appearance. Example: members whose prototypes are A, A, B give {(A,2),(B,1)}.
        row.parts.clear();
        for (Tag m : row.members) {
            const Tag part = adapter_prototype(m);
            auto it = std::find_if(row.parts.begin(), row.parts.end(),
                                   [part](const auto& p) { return p.first == part; });
            if (it == row.parts.end())
                row.parts.push_back({part, 1});
            else
                ++it->second;
        }
    }
    return true;
}

// Ties up the links that wait for objects of other parts; true for a link done (or whose drafting
// object is gone).
bool tie_up(const PendingLink& p, const Reader& r) {
    // Returns true to drop the link and false to keep it waiting.
    DraftStore& s = store();
    // Once the drafting object has been deleted, its links have nothing to fill, so they are
    // dropped.
    if (alive_object(p.owner) == nullptr) return true;
    // A parts list that already has members was updated meanwhile, so what waited is dropped
    // rather than overwriting them.
    if (p.field == "plist") {
        auto l = s.parts_lists.find(p.owner);
        // A list updated in the meantime has its members already: what waited is out of date.
        return l == s.parts_lists.end() || !l->second.members.empty() ||
               tie_up_plist(l->second, p.written, r);
    }
    // Group members are all or nothing: one unresolved non-empty reference keeps the whole list
    // waiting. Once all resolve, the list replaces the group's members, and "" slots drop out.
    if (p.field == "members") {
        auto g = s.groups.find(p.owner);
        if (g == s.groups.end()) return true;
        std::vector<Tag> members;
        for (const json& item : p.written) {
            Tag t = r.ref(item);
            if (t == kNullTag && item.is_string() && !item.get_ref<const std::string&>().empty())
                return false;
            if (t != kNullTag) members.push_back(t);
        }
        g->second.members = members;
        return true;
    }
    // The remaining fields hold one reference each; a null result keeps the link waiting.
    Tag t = r.ref(p.written);
    if (t == kNullTag) return false;
    if (p.field == "hidden") {
        if (auto v = s.views.find(p.owner); v != s.views.end()) v->second.hidden.insert(t);
    } else if (p.field == "leader") {
        // A leader, segment or origin slot, or a dimension object, gets the tag only while it is
        // still null, so a link set since reading is not overwritten. An index out of range drops
        // the link.
        if (auto y = s.symbols.find(p.owner); y != s.symbols.end() && p.index < y->second.leaders.size() &&
                                              y->second.leaders[p.index].object == kNullTag)
            y->second.leaders[p.index].object = t;
    } else if (p.field == "segment") {
        if (auto l = s.section_lines.find(p.owner); l != s.section_lines.end() &&
                                                    p.index < l->second.segments.size() &&
                                                    l->second.segments[p.index].object == kNullTag)
            l->second.segments[p.index].object = t;
    } else if (p.field == "origin") {
        if (auto o = s.origins.find(p.owner);
            o != s.origins.end() && p.index < 2 && o->second.objects[p.index] == kNullTag)
            o->second.objects[p.index] = t;
    } else if (p.field == "dimension") {
        if (auto d = s.dimensions.find(p.owner); d != s.dimensions.end() && d->second.object == kNullTag)
            d->second.object = t;
    }
    return true;
}

// Registered as the occurrences-made hook, so each time occurrences appear every waiting link is
// retried with a late reader.
void tie_up_pending_links() {
    if (peek_state<PendingDraftLinks>().list.empty()) return;
    std::vector<PendingLink> list;
    // The list is moved out of session state before the pass, so the loop works on its own vector.
    // Links still waiting are appended after whatever the state list holds once the pass ends.
    list.swap(state<PendingDraftLinks>().list);
    Reader late;
    late.late = true;
    std::vector<PendingLink> waiting;
    for (PendingLink& p : list)
        if (!tie_up(p, late)) waiting.push_back(std::move(p));
    std::vector<PendingLink>& now = state<PendingDraftLinks>().list;
    now.insert(now.end(), waiting.begin(), waiting.end());
}

} // namespace

// Returns 0 on success or when there is nothing to read, and QX_DRAFT_FILE_ERROR when any step of
// the read throws.
int load_drafting(Tag part, const json& in) {
    if (!in.is_object() || !in.contains("objects")) return 0;
    // A section that does not read leaves the drafting and the object table as they were.
    const DraftStore before = store();
    const ObjectTable objects_before = object_table();
    // next_tag is kept from after the failed read, so tags handed out during it are not given out
    // again.
    auto roll_back = [&] {
        Tag next = object_table().next_tag;
        store() = before;
        object_table() = objects_before;
        object_table().next_tag = next;
        return QX_DRAFT_FILE_ERROR;
    };
    // Every malformed value reached through at() or get<>() throws into the catch below, which
    // undoes the whole section.
    try {
        DraftStore& s = store();
        // A part read from a file starts without drafting of its own: drop the defaults.
        if (auto it = s.parts.find(part); it != s.parts.end()) {
            for (Tag t : it->second.model_views)
                delete_drafting_object(t);
            s.parts.erase(it);
        }
        PartDraft fresh;
        Reader r;
        // Waiting links are gathered locally and moved to session state only after everything has
        // been read; on a rollback they vanish along with the tags they name.
        std::vector<PendingLink> pending;
        auto wait_for = [&](Tag owner, const char* field, std::size_t index, const json& written) {
            pending.push_back({owner, field, index, written});
        };
        // The sections, rows and cells of the tables are made in the order they were first made
        // (their saved ids), the order in which the core gives them their saved handles: a row
        // inserted between others keeps its own handle, and what links to it finds it again.
        std::vector<std::pair<std::uint32_t, int>> table_parts;
        std::map<std::uint32_t, std::string> section_names; // a section's name, as a pick names it
        // First pass: every object is made before any data is read, so "#n" references resolve
        // whatever order the objects have in the file.
        for (const json& item : in.at("objects")) {
            Tag made = new_object(item.at("type").get<int>(), item.at("subtype").get<int>(), part,
                                  item.at("name").get<std::string>())
                           .tag;
            // file_u32 reads the saved id. Every later "#" reference goes through this
            // saved-to-new map.
            r.ids[file_u32(item.at("id"))] = made;
            if (item.at("data").at("kind") == "table") {
                const json& data = item.at("data");
                // Section names are optional: a file without section_names, or a non-string entry,
                // gives the section an empty name.
                const json names = data.value("section_names", json::array());
                for (std::size_t k = 0; k < data.at("sections").size(); ++k) {
                    const std::uint32_t id = file_u32(data.at("sections").at(k));
                    table_parts.emplace_back(id, kTableSectionSubtype);
                    if (k < names.size() && names.at(k).is_string())
                        section_names[id] = names.at(k).get<std::string>();
                }
                for (const json& row : item.at("data").at("rows")) {
                    table_parts.emplace_back(file_u32(row.at("id")), kTableRowSubtype);
                    for (const json& cell : row.at("cells"))
                        table_parts.emplace_back(file_u32(cell.at("id")), kTableCellSubtype);
                }
            }
        }
        // The pairs sort by saved id first, which is creation order. Example: a table with section
        // 7, row 3 and cell 5 makes row 3, then cell 5, then section 7.
        std::sort(table_parts.begin(), table_parts.end());
        for (const auto& [id, subtype] : table_parts) {
            const auto name = section_names.find(id);
            // Table parts get their new tags in the same ids map, so references to sections, rows
            // and cells resolve like any other.
            r.ids[id] = new_object(kTableType, subtype, part,
                                   name != section_names.end() ? name->second : std::string())
                            .tag;
        }
        // Second pass: each item fills the store map its data.kind names. An unknown kind leaves
        // the object made but without drafting data.
        for (const json& item : in.at("objects")) {
            Tag tag = r.ids.at(file_u32(item.at("id")));
            const json& d = item.at("data");
            std::string kind = d.at("kind").get<std::string>();
            if (kind == "view") {
                View& v = s.views[tag];
                v.part = part;
                v.drawing = r.ref(d.at("drawing"));
                v.base_name = d.at("base").get<std::string>();
                v.matrix = d.at("matrix").get<Mat3>();
                v.scale = d.at("scale").get<double>();
                v.model_ref = json_vec(d.at("model_ref"));
                v.ref_point = json_vec(d.at("ref"));
                v.angle = d.at("angle").get<double>();
                // A hidden component either resolves now, is queued under index 0 because it waits
                // for another part, or is dropped as never findable.
                for (const json& h : d.at("hidden")) {
                    if (Tag t = r.ref(h))
                        v.hidden.insert(t);
                    else if (r.waits(h))
                        wait_for(tag, "hidden", 0, h);
                }
                v.section_line = r.ref(d.at("section_line"));
                auto display = d.at("display").get<std::vector<int>>();
                // At most five display values are copied; a shorter list leaves the remaining
                // entries unchanged.
                for (size_t i = 0; i < 5 && i < display.size(); ++i)
                    v.display[i] = display[i];
                v.adjacency_tolerance = d.at("tolerance").get<double>();
                // Keys missing from older files keep the View defaults.
                v.hidden_lines = d.value("hidden_lines", 0);
                v.hatch_distance = d.value("hatch_distance", v.hatch_distance);
                v.hatch_angle = d.value("hatch_angle", v.hatch_angle);
                v.reference_set = d.value("reference_set", std::string());
                v.framed = d.contains("frame");
                if (v.framed) v.frame = d.at("frame").get<std::array<double, 4>>();
            } else if (kind == "drawing") {
                // Drawing views are read through refs, so any view that cannot be resolved is left
                // out of the list.
                Drawing& dr = s.drawings[tag];
                dr.part = part;
                dr.size_state = d.at("size_state").get<int>();
                dr.size_code = d.at("size_code").get<int>();
                dr.width = d.at("width").get<double>();
                dr.height = d.at("height").get<double>();
                dr.scale = d.at("scale").get<double>();
                dr.units = d.at("units").get<int>();
                dr.projection = d.at("projection").get<int>();
                dr.sheet_view = r.ref(d.at("sheet_view"));
                dr.views = r.refs(d.at("views"));
            } else if (kind == "section_line") {
                SectionLine& l = s.section_lines[tag];
                l.view = r.ref(d.at("view"));
                l.parent = r.ref(d.at("parent"));
                l.kind = d.at("line_kind").get<int>();
                l.direction = json_vec(d.at("direction"));
                l.hinge = json_vec(d.at("hinge"));
                if (d.contains("curve_groups")) l.curve_groups = r.refs(d.at("curve_groups"));
                l.letter = d.value("letter", std::string());
                l.displayed = d.value("displayed", false);
                for (const json& g : d.at("segments")) {
                    // The link is queued before the push, so its index is this segment's position;
                    // the segment is stored with a null object until tied up.
                    if (r.waits(g.at("object"))) wait_for(tag, "segment", l.segments.size(), g.at("object"));
                    l.segments.push_back({g.at("kind").get<int>(), g.at("point_kind").get<int>(),
                                          r.ref(g.at("object")), r.ref(g.at("view")),
                                          g.at("assoc").get<int>(), g.at("x").get<double>(),
                                          g.at("y").get<double>(), g.contains("model"),
                                          g.contains("model") ? json_vec(g.at("model")) : Vec3{}});
                }
            } else if (kind == "sheet_line") {
                s.sheet_lines[tag] = {part, r.ref(d.at("drawing")), json_vec(d.at("start")),
                                      json_vec(d.at("end")), d.at("weight").get<int>()};
            } else if (kind == "note") {
                s.notes[tag] = {part, r.ref(d.at("drawing")), d.at("lines").get<std::vector<std::string>>(),
                                json_vec(d.at("origin"))};
            } else if (kind == "symbol") {
                IdSymbol& y = s.symbols[tag];
                y.part = part;
                y.drawing = r.ref(d.at("drawing"));
                y.type = d.at("symbol_type").get<int>();
                y.upper = d.at("upper").get<std::string>();
                y.lower = d.at("lower").get<std::string>();
                y.origin = json_vec(d.at("origin"));
                y.leader_mode = d.at("leader_mode").get<int>();
                y.attach = d.at("attach").get<int>();
                for (const json& l : d.at("leaders")) {
                    if (r.waits(l.at("object"))) wait_for(tag, "leader", y.leaders.size(), l.at("object"));
                    // A waiting leader is stored with a null object, which tie_up fills later at
                    // the queued index.
                    Leader leader{r.ref(l.at("object")),
                                  r.ref(l.at("view")),
                                  l.at("assoc").get<int>(),
                                  l.at("modifier").get<int>(),
                                  {}};
                    for (const json& p : l.at("points"))
                        leader.points.push_back(json_vec(p));
                    y.leaders.push_back(leader);
                }
            } else if (kind == "group") {
                // Members that resolve now are stored at once. If any waits, the whole written
                // list is queued once, and tie_up later resolves it as a whole.
                s.groups[tag] = {part, d.at("group_type").get<int>(), r.refs(d.at("members"))};
                for (const json& m : d.at("members"))
                    if (r.waits(m)) {
                        wait_for(tag, "members", 0, d.at("members"));
                        break;
                    }
            } else if (kind == "centreline") {
                s.centrelines[tag] = {part, r.ref(d.at("view"))};
            } else if (kind == "table") {
                TabularNote& n = s.tables[tag];
                n.part = part;
                n.drawing = r.ref(d.at("drawing"));
                n.origin = json_vec(d.at("origin"));
                n.columns = d.at("columns").get<int>();
                n.parts_list = r.ref(d.at("parts_list"));
                n.widths = d.value("widths", std::vector<double>{});
                n.body_ints = d.value("body_ints", std::array<int, 16>{});
                n.body_doubles = d.value("body_doubles", std::array<double, 8>{});
                n.max_height = d.value("max_height", 0.0);
                n.overflow = d.value("overflow", -1);
                for (const json& sec : d.at("sections")) {
                    // Sections, rows and cells take the tags made in the sorted pass; s.sections
                    // maps each section back to its table.
                    Tag st = r.ids.at(file_u32(sec));
                    n.sections.push_back(st);
                    s.sections[st] = tag;
                }
                for (const json& row : d.at("rows")) {
                    Tag rt = r.ids.at(file_u32(row.at("id")));
                    Row& rr = s.rows[rt];
                    rr.note = tag;
                    rr.heading = row.at("heading").get<bool>();
                    for (const json& cell : row.at("cells")) {
                        Tag ct = r.ids.at(file_u32(cell.at("id")));
                        Cell& c = s.cells[ct];
                        c.row = rt;
                        c.text = cell.at("text").get<std::string>();
                        c.merged = cell.at("merged").get<bool>();
                        c.format_ints = cell.at("ints").get<std::array<int, 16>>();
                        c.format_doubles = cell.at("doubles").get<std::array<double, 8>>();
                        rr.cells.push_back(ct);
                    }
                    s.tables[tag].rows.push_back(rt);
                }
            } else if (kind == "parts_list") {
                PartsList& l = s.parts_lists[tag];
                l.part = part;
                l.note = r.ref(d.at("note"));
                for (const json& f : d.at("fields")) {
                    // Each field needs at least three ints; fewer throws and rolls the read back.
                    auto ints = f.at("ints").get<std::vector<int>>();
                    l.fields.push_back({f.at("label").get<std::string>(), f.at("alt").get<std::string>(),
                                        f.at("attribute").get<std::string>(), f.at("kind").get<int>(),
                                        f.at("format").get<std::string>(), ints.at(0), ints.at(1),
                                        ints.at(2)});
                }
                l.display_attribute = d.at("display_attribute").get<std::string>();
                l.display_ints = d.at("display_ints").get<std::array<int, 6>>();
                l.display_scale = d.at("display_scale").get<double>();
                l.templated = d.value("templated", false);
                l.placed_by_host = d.value("placed_by_host", false);
                // Members and rows (files written before lists kept them have none).
                json links = {{"members", d.value("members", json::array())}, {"rows", json::array()}};
                // The written member lists are gathered in the shape save_drafting writes them,
                // one entry per row in order.
                for (const json& row : d.value("rows", json::array())) {
                    PlistRow pr;
                    pr.key = row.at("key").get<std::string>();
                    pr.part_name = row.at("part_name").get<std::string>();
                    pr.cells = row.at("cells").get<std::vector<std::string>>();
                    // Cells are padded or cut to the field count, so every row has one cell per
                    // field.
                    pr.cells.resize(l.fields.size());
                    l.rows.push_back(std::move(pr));
                    links["rows"].push_back(row.at("members"));
                }
                // The members are tried at once with the early reader. If any still needs another
                // part, the gathered lists wait together as one "plist" link.
                if (!tie_up_plist(l, links, r)) wait_for(tag, "plist", 0, links);
            } else if (kind == "ord_origin") {
                OrdinateOrigin& o = s.origins[tag];
                o.part = part;
                o.drawing = r.ref(d.at("drawing"));
                o.view = r.ref(d.at("view"));
                o.objects[0] = r.ref(d.at("objects").at(0));
                o.objects[1] = r.ref(d.at("objects").at(1));
                // Each of the two origin objects may wait on its own, queued with its index.
                for (std::size_t i = 0; i < 2; ++i)
                    if (r.waits(d.at("objects").at(i))) wait_for(tag, "origin", i, d.at("objects").at(i));
                o.association = d.at("assoc").get<int>();
                o.modifiers[0] = d.at("modifiers").at(0).get<int>();
                o.modifiers[1] = d.at("modifiers").at(1).get<int>();
                o.point = json_vec(d.at("point"));
            } else if (kind == "ord_margin") {
                s.margins[tag] = {r.ref(d.at("origin")), d.at("margin_kind").get<int>(),
                                  d.at("offset").get<double>()};
            } else if (kind == "ord_dim") {
                // The dimension is stored in the same iteration as its link is queued, so tie_up
                // finds the entry.
                if (r.waits(d.at("object"))) wait_for(tag, "dimension", 0, d.at("object"));
                s.dimensions[tag] = {r.ref(d.at("origin")),      d.at("dim_kind").get<int>(),
                                     r.ref(d.at("object")),      r.ref(d.at("view")),
                                     d.at("assoc").get<int>(),   json_vec(d.at("text")),
                                     d.at("value").get<double>()};
            }
        }
        // The part-level lists, current drawing, work view and parts list are resolved through the
        // same references.
        fresh.objects = r.refs(in.at("order"));
        fresh.drawings = r.refs(in.at("drawings"));
        fresh.model_views = r.refs(in.at("model_views"));
        fresh.current_drawing = r.ref(in.at("current_drawing"));
        fresh.work_view = r.ref(in.at("work_view"));
        fresh.parts_list = r.ref(in.at("parts_list"));
        fresh.view_counter = in.at("view_counter").get<int>();
        const json& prefs = in.at("preferences");
        // As many preference sets are read as both the file and PartDraft hold; any others keep
        // their defaults.
        for (size_t i = 0; i < fresh.prefs.size() && i < prefs.size(); ++i) {
            fresh.prefs[i].ints = prefs[i].at("ints").get<std::array<int, kPrefInts>>();
            fresh.prefs[i].doubles = prefs[i].at("doubles").get<std::array<double, kPrefDoubles>>();
        }
        // Files written before symbols had a size of their own keep the default size.
        PreferenceSet& symbols = fresh.prefs[QX_DRF_PREF_SYMBOLS - 1];
        // A symbol size that is not positive (zero, negative or NaN) becomes 0.4 in an inch part
        // and 10.0 otherwise.
        if (!(symbols.doubles[0] > 0))
            symbols.doubles[0] = adapter_part_units(part) == kUnitsInch ? 0.4 : 10.0;
        // The part's record is stored only after every object has been read without throwing.
        s.parts[part] = fresh;
        // Queued links join the session list only here, once the read can no longer roll back.
        if (!pending.empty()) {
            std::vector<PendingLink>& list = state<PendingDraftLinks>().list;
            list.insert(list.end(), pending.begin(), pending.end());
        }
    } catch (const std::exception&) {
        return roll_back();
    }
    return 0;
}

namespace {
// At start-up the "drafting" section is registered with the part-file writer and reader, and
// pending links are retried each time occurrences are made.
const Registrar kDraftingSection([] {
    register_occurrences_made_hook(&tie_up_pending_links);
    register_part_file_section({"drafting", 60, [](Tag part, json& out) { save_drafting(part, out); },
                                [](Tag part, const json& in) { return load_drafting(part, in); }});
});
} // namespace

} // namespace qx::draft
