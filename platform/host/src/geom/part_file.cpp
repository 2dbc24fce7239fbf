// The "features" section of a part file: the definitions of the part's features and its free
// curves. Solids are not stored; they are built again from the definitions after loading.
//
// References between objects are written by name, not by tag: a feature by its time stamp, a body
// by the time stamp of the feature that made it, a face or edge by its body and its key. A
// reference to another part names that part's file; it resolves when that part is loaded, before
// or after the part that refers to it. The file is named relative to the folder of the part that
// refers to it, as components are, with the part's identity beside it: a project folder copied or
// moved elsewhere keeps every link.
#include "core_model/core.h"
#include "geom/api_util.h"
#include "geom/kernel.h"

#include "model/faults.h"
#include "model/hooks.h"
#include "model/long_open.h"
#include "model/parts.h"
#include "qx/assemblies.h"
#include "qx/core_types.h"
#include "qx/path.h"
#include "qx/session.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <gp_Circ.hxx>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace qx::geom {
namespace {

using nlohmann::json;

constexpr int kSectionOrder = 200;

// The kernel's reader of a frozen shape text trusts what the text states: a text that claims two
// thousand million curves and holds none, or that ends inside an edge's list of curves, keeps it
// reading on without end (and a count of poles as large takes all memory). The frozen texts of a
// part are therefore read first by one child process given a bound on its time, which tells after
// each text that it read it; only texts the child read to their end are read here. The number of
// texts read (all of them when every one was).
std::size_t frozen_texts_read_in_time(const std::vector<const std::string*>& texts) {
    if (texts.empty()) return 0;
    std::size_t bytes = 0;
    for (const std::string* text : texts)
        bytes += text->size();
    // Two seconds, and one more for each megabyte: the kernel reads a text at tens of megabytes a second.
    const auto limit = std::chrono::milliseconds(2000) + std::chrono::milliseconds(bytes / 1000);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return 0;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return 0;
    }
    if (child == 0) {
        // Nothing of the parent's is flushed or torn down here: the child only reads and ends. It
        // ends with the parent too, and past its bound on its own, so that it never outlives the
        // open (nor keeps a lock the parent held open).
        ::close(report[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        const rlim_t seconds = rlim_t(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + 1;
        const rlimit cpu{seconds, seconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        for (const std::string* text : texts) {
            try {
                std::istringstream in(*text);
                TopoDS_Shape shape;
                BRep_Builder builder;
                BRepTools::Read(shape, in, builder);
            } catch (...) {
                // Refused by the kernel: the parent's own read refuses it the same way.
            }
            const char done = 1;
            if (::write(report[1], &done, 1) != 1) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::size_t read_through = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (read_through < texts.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // Within an open the wait wakes now and then, so that an open that runs long is told.
        long_open_tick();
        const int slice = long_open_running() ? std::min<int>(int(left.count()), 250) : int(left.count());
        pollfd wait{report[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, slice);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue; // the deadline is checked above
        if (ready < 0) break;
        char done[256];
        const ssize_t n = ::read(report[0], done, sizeof done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the child ended (or died) early
        read_through += std::size_t(n);
    }
    ::close(report[0]);
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return std::min(read_through, texts.size());
}

int serial_of_feature(Tag feature) {
    auto it = store().features.find(feature);
    return it == store().features.end() ? 0 : it->second.serial;
}

std::string file_of(Tag part) {
    PartRecord* record = find_part(part);
    return record == nullptr ? std::string() : record->file_spec;
}

// The loaded part of a file named in a reference, however its path was spelled when it was saved.
Tag part_of_file(const std::string& file) {
    if (file.empty()) return kNullTag;
    const Tag found = loaded_part_of_identity(part_file_identity(file));
    return found != kNullTag && find_part(found) != nullptr ? found : kNullTag;
}

// The loaded part a reference of a feature of `referrer` names ("part", relative to the referrer's
// folder; older files hold an absolute path), or kNullTag while it is not loaded. A path that no
// loaded part has (a folder since copied or moved) finds the part file of that name beside the
// referrer, as a component's file is found, and failing that the one loaded part of that identity.
Tag referenced_part(Tag referrer, const json& j) {
    if (!j.is_object() || !j.contains("part") || !j["part"].is_string()) return kNullTag;
    const std::string& written = j["part"].get_ref<const std::string&>();
    const std::string own = file_of(referrer);
    if (Tag found = part_of_file(resolved_component_reference(own, written))) return found;
    const std::string leaf = file_leaf(written);
    if (std::size_t cut = own.find_last_of("/\\");
        cut != std::string::npos && !leaf.empty() && leaf != written)
        if (Tag found = part_of_file(own.substr(0, cut + 1) + leaf)) return found;
    const std::string uid =
        j.contains("part_uid") && j["part_uid"].is_string() ? j["part_uid"].get<std::string>() : "";
    if (uid.empty()) return kNullTag;
    Tag found = kNullTag;
    for (Tag tag : loaded_parts_of_uid(uid)) {
        if (tag == referrer || find_part(tag) == nullptr) continue;
        if (found != kNullTag) return kNullTag; // two copies of one part: neither is taken on a guess
        found = tag;
    }
    return found;
}

// A reference written by name; null when it cannot be named.
json name_ref(Tag part, Tag t, const std::map<Tag, int>& free_curves) {
    GeomStore& st = store();
    json j;
    Tag owner = owning_part(t);
    if (owner == kNullTag) {
        if (ObjectHeader* h = find_object(t)) owner = h->part;
    }
    if (owner != part) {
        j["part"] = relative_part_reference(file_of(part), file_of(owner));
        if (PartRecord* record = find_part(owner)) j["part_uid"] = record->uid;
    }
    if (auto f = st.features.find(t); f != st.features.end()) {
        j["feature"] = f->second.serial;
    } else if (auto b = st.bodies.find(t); b != st.bodies.end()) {
        j["body"] = serial_of_feature(b->second.feature);
    } else if (auto fc = st.faces.find(t); fc != st.faces.end()) {
        j["face"] = {serial_of_feature(st.bodies[fc->second.body].feature), fc->second.key};
    } else if (auto e = st.edges.find(t); e != st.edges.end()) {
        j["edge"] = {serial_of_feature(st.bodies[e->second.body].feature), e->second.key};
    } else if (auto c = st.curves.find(t); c != st.curves.end()) {
        if (c->second.feature != kNullTag)
            j["curve_of"] = serial_of_feature(c->second.feature);
        else if (auto fcv = free_curves.find(t); fcv != free_curves.end())
            j["free_curve"] = fcv->second;
        else
            return nullptr;
    } else if (QX_ASSEM_is_part_occurrence(t)) {
        // A part occurrence (a link's context) by its persistent handle; "part" names the root.
        j["occurrence"] = object_handle(t);
    } else {
        return nullptr;
    }
    return j;
}

// References to parts not loaded yet: resolved when those parts have been read.
struct PendingRef {
    Tag feature = kNullTag;
    std::string name;
    std::size_t index = 0;
    json ref;              // the reference as written (kept read: a pass over many waits parses nothing)
    std::string read_from; // the referring part's file when it was read ("part" is relative to it)
};
struct PendingRefs {
    // By the order they were made in (the key only grows).
    std::map<std::uint64_t, PendingRef> refs;
    std::uint64_t next = 1;
    // The loaded parts the last pass saw (their count and the last of them) and the occurrences:
    // a reference waits for a part to be loaded or for the occurrences to be made, so a pass looks
    // again only at references that wait for a part loaded since, or for occurrences when they
    // changed (looking at all of them after each part read of a project would cost the square of
    // its parts).
    std::size_t parts_seen = 0;
    Tag last_seen = kNullTag;
    std::size_t occurrences_seen = 0;
};

// A reference still waiting for its part is written back as it was read, so that a part saved
// while the part it refers to is not loaded keeps the reference; a part saved under another file
// names the referenced file relative to its new folder.
json waiting_ref(Tag part, const PendingRef& p) {
    json j = p.ref;
    const std::string own = file_of(part);
    if (j.contains("part") && j["part"].is_string() && !p.read_from.empty() &&
        part_file_identity(own) != part_file_identity(p.read_from))
        j["part"] = relative_part_reference(
            own, resolved_component_reference(p.read_from, j["part"].get<std::string>()));
    return j;
}

void save_section(Tag part, json& out) {
    GeomStore& st = store();
    auto pit = st.parts.find(part);
    out = json::object();
    out["next_serial"] = pit == st.parts.end() ? 1 : pit->second.next_serial;
    std::map<Tag, int> free_curves;
    json curves = json::array();
    for (auto& [tag, c] : st.curves) {
        if (c.part != part || c.feature != kNullTag || alive_object(tag) == nullptr) continue;
        free_curves[tag] = static_cast<int>(curves.size());
        curves.push_back({{"kind", c.kind}, {"data", c.data}, {"object", object_ref(tag)}});
    }
    out["curves"] = curves;
    // The references of this part's features that wait for parts not loaded, by feature, name and
    // place in the list.
    std::map<std::tuple<Tag, std::string, std::size_t>, const PendingRef*> waiting;
    for (const auto& [id, p] : peek_state<PendingRefs>().refs)
        waiting[{p.feature, p.name, p.index}] = &p;
    json features = json::array();
    if (pit != st.parts.end()) {
        for (Tag t : pit->second.features) {
            Feature& f = st.features[t];
            json jf;
            jf["serial"] = f.serial;
            jf["object"] = object_ref(t);
            auto result = f.refs.find("result");
            if (result != f.refs.end() && !result->second.empty())
                jf["result_object"] = object_ref(result->second.front());
            jf["type"] = feature_type_text(f.kind);
            jf["exprs"] = f.exprs;
            if (!f.owned.empty()) jf["owned"] = f.owned;
            jf["vecs"] = f.vecs;
            jf["flags"] = f.flags;
            jf["texts"] = f.texts;
            json refs = json::object();
            for (auto& [name, tags] : f.refs) {
                if (name == "result") continue;
                json list = json::array();
                for (std::size_t i = 0; i < tags.size(); ++i) {
                    auto w = tags[i] == kNullTag ? waiting.find({t, name, i}) : waiting.end();
                    list.push_back(w != waiting.end() ? waiting_ref(part, *w->second)
                                                      : name_ref(part, tags[i], free_curves));
                }
                refs[name] = list;
            }
            jf["refs"] = refs;
            jf["suppressed"] = f.suppressed;
            jf["suppress_expr"] = f.suppress_expr;
            jf["broken"] = f.broken;
            if (!f.frozen.IsNull()) {
                std::ostringstream text;
                BRepTools::Write(f.frozen, text);
                jf["frozen"] = text.str();
            }
            if (makes_body(f.kind)) {
                auto b = st.bodies.find(f.body);
                if (b != st.bodies.end()) {
                    // The faces and edges by key with the objects the file keeps for them, so
                    // that what refers to them (attributes, handles) finds them again.
                    json faces = json::object(), edges = json::object();
                    for (auto& [key, tag] : b->second.face_tags)
                        if (alive_object(tag) != nullptr) faces[key] = object_ref(tag);
                    for (auto& [key, tag] : b->second.edge_tags)
                        if (alive_object(tag) != nullptr) edges[key] = object_ref(tag);
                    jf["body"] = {{"colour", b->second.colour},
                                  {"layer", b->second.layer},
                                  {"blank", b->second.blank},
                                  {"sheet", b->second.sheet},
                                  {"wire", b->second.wire},
                                  {"object", object_ref(f.body)},
                                  {"faces", faces},
                                  {"edges", edges}};
                }
            }
            features.push_back(jf);
        }
    }
    out["features"] = features;
}

// A face or edge tag for a key of a body, made ahead of the build that will fill it in.
Tag named_topology(Body& body, const std::string& key, bool face, Tag existing = kNullTag) {
    auto& tags = face ? body.face_tags : body.edge_tags;
    Tag& tag = tags[key];
    if (tag == kNullTag) {
        ObjectHeader* found = existing == kNullTag ? nullptr : find_object(existing);
        ObjectHeader& h = found != nullptr && found->part == body.part && found->type == kBodyType
                              ? *found
                              : new_object(kBodyType, face ? kFaceSubtype : kEdgeSubtype, body.part);
        h.status = kStatusDeleted; // not there until built
        tag = h.tag;
        if (face) {
            FaceRec& rec = store().faces[tag];
            rec.tag = tag;
            rec.body = body.tag;
            rec.key = key;
        } else {
            EdgeRec& rec = store().edges[tag];
            rec.tag = tag;
            rec.body = body.tag;
            rec.key = key;
        }
    }
    return tag;
}

Tag resolve_ref(Tag part, const json& j, const std::map<int, Tag>& features,
                const std::vector<Tag>& free_curves) {
    if (!j.is_object()) return kNullTag;
    Tag owner = part;
    const std::map<int, Tag>* by_serial = &features;
    std::map<int, Tag> other;
    if (j.contains("part")) {
        owner = referenced_part(part, j);
        if (owner == kNullTag) return kNullTag;
        for (Tag t : store().parts[owner].features)
            other[store().features[t].serial] = t;
        by_serial = &other;
    }
    if (j.contains("occurrence")) {
        // There once the occurrence trees are made after the parts are read.
        return j["occurrence"].is_string() ? occurrence_of_handle(j["occurrence"].get<std::string>())
                                           : kNullTag;
    }
    auto feature = [&](int serial) {
        auto it = by_serial->find(serial);
        return it == by_serial->end() ? kNullTag : it->second;
    };
    if (j.contains("feature")) return feature(j["feature"].get<int>());
    if (j.contains("body")) {
        Tag f = feature(j["body"].get<int>());
        return f == kNullTag ? kNullTag : store().features[f].body;
    }
    for (const char* kind : {"face", "edge"}) {
        if (!j.contains(kind)) continue;
        Tag f = feature(j[kind][0].get<int>());
        if (f == kNullTag) return kNullTag;
        auto b = store().bodies.find(store().features[f].body);
        if (b == store().bodies.end()) return kNullTag;
        return named_topology(b->second, j[kind][1].get<std::string>(), std::string(kind) == "face");
    }
    if (j.contains("curve_of")) {
        Tag f = feature(j["curve_of"].get<int>());
        if (f == kNullTag) return kNullTag;
        auto r = store().features[f].refs.find("result");
        return r == store().features[f].refs.end() || r->second.empty() ? kNullTag : r->second.front();
    }
    if (j.contains("free_curve") && owner == part) {
        size_t i = file_u32(j["free_curve"]);
        return i < free_curves.size() ? free_curves[i] : kNullTag;
    }
    return kNullTag;
}

// The identities a reference to a part is found by, as referenced_part looks them up from the
// referrer's file: the files it may name (the file as written, the file of that name beside the
// referrer) and the part identity. Empty texts where there is none.
std::array<std::string, 3> waited_for(Tag referrer, const json& j) {
    std::array<std::string, 3> waits;
    if (!j.is_object() || !j.contains("part") || !j["part"].is_string()) return waits;
    const std::string own = file_of(referrer);
    const std::string& written = j["part"].get_ref<const std::string&>();
    waits[0] = part_file_identity(resolved_component_reference(own, written));
    const std::string leaf = file_leaf(written);
    if (std::size_t cut = own.find_last_of("/\\");
        cut != std::string::npos && !leaf.empty() && leaf != written)
        waits[1] = part_file_identity(own.substr(0, cut + 1) + leaf);
    if (j.contains("part_uid") && j["part_uid"].is_string()) waits[2] = j["part_uid"].get<std::string>();
    return waits;
}

// The waiting references by what they wait for: a file identity, a part identity, or the
// occurrences. Kept beside the store of waiting references and made again when the stores (an
// undo, a reset), a part's file name or the path layout changed; references made since are added
// to it, and those resolved since are passed over when looked up.
struct WaitIndex {
    std::uint64_t epoch = 0, names = 0, layout = 0;
    std::uint64_t indexed = 0; // the references made before this one are in it
    std::unordered_map<std::string, std::vector<std::uint64_t>> by_file, by_uid;
    std::vector<std::uint64_t> occurrences;
};

const WaitIndex& wait_index() {
    static WaitIndex index;
    const PendingRefs& pending = peek_state<PendingRefs>();
    if (index.epoch != stores_epoch() || index.names != part_names_changes() ||
        index.layout != path_layout_version() || index.indexed > pending.next) {
        index = WaitIndex{};
        index.epoch = stores_epoch();
        index.names = part_names_changes();
        index.layout = path_layout_version();
    }
    for (auto it = pending.refs.lower_bound(index.indexed); it != pending.refs.end(); ++it) {
        const auto& [id, p] = *it;
        if (p.ref.is_object() && p.ref.contains("occurrence")) {
            index.occurrences.push_back(id);
            continue;
        }
        const GeomStore& geom = peek_state<GeomStore>();
        auto f = geom.features.find(p.feature);
        if (f == geom.features.end()) continue;
        const std::array<std::string, 3> waits = waited_for(f->second.part, p.ref);
        if (!waits[0].empty()) index.by_file[waits[0]].push_back(id);
        if (!waits[1].empty() && waits[1] != waits[0]) index.by_file[waits[1]].push_back(id);
        if (!waits[2].empty()) index.by_uid[waits[2]].push_back(id);
    }
    index.indexed = pending.next;
    return index;
}

// `just_read`: a part whose features have just been read (it may have been loaded, featureless,
// when the last pass ran).
void resolve_pending_refs(Tag just_read = kNullTag) {
    // Building a part below may come back here: the pass under way looks at what it needs.
    static bool passing = false;
    if (passing) return;
    const std::vector<Tag>& order = part_store().load_order;
    const std::size_t occurrences = assembly_occurrence_count();
    const PendingRefs& before = peek_state<PendingRefs>();
    if (before.refs.empty()) return;
    // The parts loaded since the last pass; when parts were closed since, every reference is
    // looked at again.
    const bool grown = before.parts_seen <= order.size() &&
                       (before.parts_seen == 0 || order[before.parts_seen - 1] == before.last_seen);
    const bool occurrences_changed = occurrences != before.occurrences_seen;
    std::vector<std::pair<std::string, std::string>> fresh; // file identity and part identity
    if (grown) {
        auto add = [&](Tag tag) {
            if (PartRecord* record = find_part(tag))
                fresh.emplace_back(part_file_identity(record->file_spec), record->uid);
        };
        for (std::size_t i = before.parts_seen; i < order.size(); ++i)
            add(order[i]);
        if (just_read != kNullTag) add(just_read);
    }
    if (grown && fresh.empty() && !occurrences_changed) return;
    // The references to look at, in the order they were made.
    std::vector<std::uint64_t> look;
    if (!grown) {
        for (const auto& entry : before.refs)
            look.push_back(entry.first);
    } else {
        const WaitIndex& index = wait_index();
        auto add = [&](const std::unordered_map<std::string, std::vector<std::uint64_t>>& by,
                       const std::string& key) {
            if (key.empty()) return;
            auto it = by.find(key);
            if (it != by.end()) look.insert(look.end(), it->second.begin(), it->second.end());
        };
        for (const auto& [file, uid] : fresh) {
            add(index.by_file, file);
            add(index.by_uid, uid);
        }
        if (occurrences_changed) look.insert(look.end(), index.occurrences.begin(), index.occurrences.end());
        std::sort(look.begin(), look.end());
        look.erase(std::unique(look.begin(), look.end()), look.end());
    }
    {
        PendingRefs& now = state<PendingRefs>();
        now.parts_seen = order.size();
        now.last_seen = order.empty() ? kNullTag : order.back();
        now.occurrences_seen = occurrences;
    }
    passing = true;
    struct Done {
        ~Done() { passing = false; }
    } done;
    for (std::uint64_t id : look) {
        PendingRefs& now = state<PendingRefs>();
        auto it = now.refs.find(id);
        if (it == now.refs.end()) continue; // resolved since it was indexed
        auto f = store().features.find(it->second.feature);
        if (f == store().features.end() || alive_object(it->second.feature) == nullptr) {
            now.refs.erase(it);
            continue;
        }
        const Tag part = f->second.part;
        const Tag t = it->second.ref.is_object() ? resolve_ref(part, it->second.ref, {}, {}) : kNullTag;
        if (t == kNullTag) continue;
        const PendingRef p = std::move(it->second);
        now.refs.erase(it);
        std::vector<Tag>& tags = f->second.refs[p.name];
        if (p.index < tags.size()) tags[p.index] = t;
        if (!p.ref.contains("occurrence"))
            if (Tag owner = referenced_part(part, p.ref); owner != kNullTag && owner != part)
                ensure_built(owner);
        mark_dirty(part);
    }
}

TopoDS_Shape curve_shape_of(int kind, const std::vector<double>& d) {
    if (kind == kPointType && d.size() >= 3) return BRepBuilderAPI_MakeVertex(to_pnt(d.data())).Vertex();
    if (kind == kLineType && d.size() >= 6)
        return BRepBuilderAPI_MakeEdge(to_pnt(d.data()), to_pnt(d.data() + 3)).Edge();
    if (kind == kArcType && d.size() >= 15) {
        gp_Dir x, z;
        if (!to_dir(d.data() + 3, x) || !to_dir(d.data() + 9, z)) return {};
        gp_Circ circle(gp_Ax2(to_pnt(d.data()), z, x), d[12]);
        return BRepBuilderAPI_MakeEdge(circle, d[13] * kRadiansPerDegree, d[14] * kRadiansPerDegree).Edge();
    }
    if (kind == kSplineType) return spline_edge(d);
    return {};
}

int load_section(Tag part, const json& in) {
    constexpr int kBadSection = 630020; // the section is not what this host writes
    if (in.is_null()) return 0;         // a part without features
    try {
        GeomStore& st = store();
        PartGeom& pg = st.parts[part];
        std::vector<Tag> free_curves;
        for (const json& jc : in.value("curves", json::array())) {
            int kind = jc.at("kind").get<int>();
            std::vector<double> data = jc.at("data").get<std::vector<double>>();
            Tag existing = jc.contains("object") ? object_from_ref(jc["object"]) : kNullTag;
            ObjectHeader* found = existing == kNullTag ? nullptr : find_object(existing);
            ObjectHeader& h = found != nullptr && found->part == part && found->type == kind
                                  ? *found
                                  : new_object(kind, 0, part);
            CurveRec& c = st.curves[h.tag];
            c.tag = h.tag;
            c.part = part;
            c.kind = kind;
            c.data = data;
            c.shape = curve_shape_of(kind, data);
            free_curves.push_back(h.tag);
        }
        // First the features and their bodies, then the references among them.
        std::map<int, Tag> by_serial;
        std::vector<std::pair<Tag, const json*>> made;
        const json& features = in.at("features");
        // Every frozen body text is read in time by a child process before the kernel reads it here.
        std::vector<const std::string*> frozen_texts;
        std::vector<const json*> frozen_of;
        for (const json& jf : features) {
            auto frozen = jf.find("frozen");
            if (frozen == jf.end()) continue;
            frozen_texts.push_back(&frozen->get_ref<const std::string&>());
            frozen_of.push_back(&jf);
        }
        if (const std::size_t read = frozen_texts_read_in_time(frozen_texts); read < frozen_texts.size()) {
            const json& jf = *frozen_of[read];
            log_error(QX_ERR_bad_part_file, "part file",
                      "feature " + jf.value("type", std::string("?")) + "(" +
                          std::to_string(jf.value("serial", 0)) +
                          "): the modeling kernel cannot read its frozen body in time");
            return QX_ERR_bad_part_file;
        }
        for (const json& jf : features) {
            FeatureKind kind;
            if (!feature_kind_from_text(jf.at("type").get<std::string>(), kind)) return kBadSection;
            const Tag saved = jf.contains("object") ? object_from_ref(jf["object"]) : kNullTag;
            // A feature keeps the name it was saved with (a name the user gave it); one without
            // gets its type's name.
            const ObjectHeader* saved_header = saved != kNullTag ? find_object(saved) : nullptr;
            const std::string saved_name = saved_header != nullptr ? saved_header->name : std::string();
            Feature& f = add_feature(part, kind, saved);
            f.serial = jf.at("serial").get<int>();
            if (ObjectHeader* h = find_object(f.tag))
                h->name = !saved_name.empty()
                              ? saved_name
                              : std::string(feature_type_text(kind)) + "(" + std::to_string(f.serial) + ")";
            f.exprs = jf.value("exprs", std::map<std::string, std::string>{});
            f.owned = jf.value("owned", std::map<std::string, std::string>{});
            f.vecs = jf.value("vecs", std::map<std::string, std::vector<double>>{});
            f.flags = jf.value("flags", std::map<std::string, int>{});
            f.texts = jf.value("texts", std::map<std::string, std::string>{});
            f.suppressed = jf.value("suppressed", false);
            f.suppress_expr = jf.value("suppress_expr", std::string());
            f.broken = jf.value("broken", false);
            // A feature missing a point or vector its kind is built from refuses the file, naming it.
            if (std::string fault; !feature_data_complete(f, fault)) {
                const ObjectHeader* named = find_object(f.tag);
                log_error(QX_ERR_bad_part_file, "part file",
                          "feature " +
                              (named != nullptr ? named->name : std::string(feature_type_text(kind))) + ": " +
                              fault);
                return QX_ERR_bad_part_file;
            }
            if (jf.contains("frozen")) {
                std::istringstream text(jf["frozen"].get<std::string>());
                BRep_Builder builder;
                BRepTools::Read(f.frozen, text, builder);
            }
            if (makes_body(kind)) {
                const json jb = jf.value("body", json::object());
                Body& b = add_body(part, f.tag, jb.value("sheet", false),
                                   jb.contains("object") ? object_from_ref(jb["object"]) : kNullTag);
                b.wire = jb.value("wire", false);
                b.colour = jb.value("colour", 87);
                b.layer = jb.value("layer", 1);
                b.blank = jb.value("blank", false);
                st.features[f.tag].body = b.tag;
                const json faces = jb.value("faces", json::object());
                for (auto& [key, ref] : faces.items())
                    named_topology(b, key, true, object_from_ref(ref));
                const json edges = jb.value("edges", json::object());
                for (auto& [key, ref] : edges.items())
                    named_topology(b, key, false, object_from_ref(ref));
            }
            int result_kind = kind == FeatureKind::SmartPoint || kind == FeatureKind::DatumPoint ? kPointType
                              : kind == FeatureKind::DatumPlane  ? kDatumPlaneType
                              : kind == FeatureKind::LinkedCurve ? kLineType
                                                                 : 0;
            if (result_kind != 0) {
                Tag existing = jf.contains("result_object") ? object_from_ref(jf["result_object"]) : kNullTag;
                ObjectHeader* found = existing == kNullTag ? nullptr : find_object(existing);
                ObjectHeader& h =
                    found != nullptr && found->part == part ? *found : new_object(result_kind, 0, part);
                CurveRec& c = st.curves[h.tag];
                c.tag = h.tag;
                c.part = part;
                c.kind = result_kind;
                c.feature = f.tag;
                st.features[f.tag].refs["result"] = {h.tag};
            }
            by_serial[f.serial] = f.tag;
            made.emplace_back(f.tag, &jf);
        }
        std::set<Tag> others; // parts this one's features use geometry of
        for (auto& [tag, jf] : made) {
            Feature& f = st.features[tag];
            const json refs = jf->value("refs", json::object());
            for (auto& [name, list] : refs.items()) {
                std::vector<Tag> tags;
                for (const json& r : list) {
                    Tag t = resolve_ref(part, r, by_serial, free_curves);
                    const Tag referenced = referenced_part(part, r);
                    if (t != kNullTag && !r.contains("occurrence") && referenced != kNullTag)
                        others.insert(referenced);
                    bool waits_for_part = r.is_object() && r.contains("part") && r["part"].is_string() &&
                                          referenced == kNullTag;
                    if (t == kNullTag && r.is_object() && (waits_for_part || r.contains("occurrence"))) {
                        PendingRef waits;
                        waits.feature = tag;
                        waits.name = name;
                        waits.index = tags.size();
                        waits.ref = r;
                        waits.read_from = file_of(part);
                        PendingRefs& pending = state<PendingRefs>();
                        pending.refs.emplace(pending.next++, std::move(waits));
                    }
                    tags.push_back(t);
                }
                f.refs[name] = tags;
            }
            // Features that change a body act on their target.
            if (!makes_body(f.kind)) {
                for (const char* name : {"target", "face"}) {
                    auto it = f.refs.find(name);
                    if (it == f.refs.end() || it->second.empty()) continue;
                    Tag t = it->second.front();
                    if (st.bodies.count(t)) f.body = t;
                    if (auto fc = st.faces.find(t); fc != st.faces.end()) f.body = fc->second.body;
                }
                if (f.kind == FeatureKind::OffsetFace) {
                    auto it = f.refs.find("faces");
                    if (it != f.refs.end() && !it->second.empty() && st.faces.count(it->second.front()))
                        f.body = st.faces[it->second.front()].body;
                }
                if (f.kind == FeatureKind::Instance) {
                    auto it = f.refs.find("master");
                    if (it != f.refs.end() && !it->second.empty() && st.features.count(it->second.front()))
                        f.body = st.features[it->second.front()].body;
                }
            }
        }
        pg.next_serial = std::max(pg.next_serial, in.value("next_serial", 1));
        pg.dirty = true;
        pg.append_only = false;
        // The geometry used from other parts is there before this part is built.
        for (Tag other : others)
            if (other != kNullTag && other != part) ensure_built(other);
        resolve_pending_refs(part);
        return 0;
    } catch (const std::exception&) {
        return kBadSection;
    } catch (const Standard_Failure&) {
        // The kernel's own exceptions (a frozen shape text it cannot read) are no std::exception.
        return kBadSection;
    }
}

} // namespace

void resolve_pending_part_refs() {
    if (!peek_state<PendingRefs>().refs.empty()) resolve_pending_refs();
}

namespace {

// What a reference still waiting after an open waits for: the file it names, and whether that part
// is loaded without the object, its file is there but not loaded, or its file is gone.
std::string part_file_waited_text(Tag part, const json& ref) {
    const std::string own = file_of(part);
    const std::string& written = ref["part"].get_ref<const std::string&>();
    const std::string leaf = file_leaf(written);
    std::string state;
    if (referenced_part(part, ref) != kNullTag) {
        state = "which does not hold it";
    } else {
        std::vector<std::string> files{resolved_component_reference(own, written)};
        if (std::size_t cut = own.find_last_of("/\\"); cut != std::string::npos && !leaf.empty())
            files.push_back(own.substr(0, cut + 1) + leaf);
        bool there = false;
        for (const std::string& file : files) {
            std::error_code ec;
            there = there || std::filesystem::is_regular_file(core_real_path(part_file_location(file)), ec);
        }
        state = there ? "which is not loaded" : "which is not there";
    }
    return (leaf.empty() ? written : leaf) + ", " + state;
}

// The features of `part` whose references still wait, each with what it waits for (once each).
void part_file_waiting_links(Tag part, std::vector<std::string>& texts) {
    resolve_pending_part_refs();
    std::map<Tag, std::set<std::string>> by_feature;
    std::vector<Tag> order;
    for (const auto& [id, p] : peek_state<PendingRefs>().refs) {
        const GeomStore& geom = peek_state<GeomStore>();
        auto f = geom.features.find(p.feature);
        if (f == geom.features.end() || f->second.part != part || alive_object(p.feature) == nullptr)
            continue;
        if (!p.ref.is_object() || !p.ref.contains("part") || !p.ref["part"].is_string()) continue;
        if (by_feature.find(p.feature) == by_feature.end()) order.push_back(p.feature);
        by_feature[p.feature].insert(part_file_waited_text(part, p.ref));
    }
    for (Tag feature : order) {
        const ObjectHeader* header = find_object(feature);
        const std::string name = header != nullptr && !header->name.empty() ? header->name : "a feature";
        for (const std::string& what : by_feature[feature])
            texts.push_back(name + " waits for " + what);
    }
}

const Registrar waiting_links([] { register_waiting_links_fn(part_file_waiting_links); });

} // namespace

// The part file a feature's reference still waits for (one whose file is gone when there is such a
// reference, else the first), and whether that file is there; false when none of its references
// waits for a part.
bool feature_waits_for_file(Tag feature, std::string* file, bool* there) {
    resolve_pending_part_refs();
    bool waits = false;
    for (const auto& [id, p] : peek_state<PendingRefs>().refs) {
        if (p.feature != feature || !p.ref.is_object() || !p.ref.contains("part") ||
            !p.ref["part"].is_string())
            continue;
        const GeomStore& geom = peek_state<GeomStore>();
        auto f = geom.features.find(p.feature);
        if (f == geom.features.end()) continue;
        const std::string own = file_of(f->second.part);
        const std::string& written = p.ref["part"].get_ref<const std::string&>();
        std::vector<std::string> files{resolved_component_reference(own, written)};
        const std::string leaf = file_leaf(written);
        if (std::size_t cut = own.find_last_of("/\\"); cut != std::string::npos && !leaf.empty())
            files.push_back(own.substr(0, cut + 1) + leaf);
        bool present = false;
        for (const std::string& candidate : files) {
            std::error_code ec;
            present = present ||
                      std::filesystem::is_regular_file(core_real_path(part_file_location(candidate)), ec);
        }
        if (!waits || !present) {
            *file = files.front();
            *there = present;
        }
        waits = true;
        if (!present) break;
    }
    return waits;
}

namespace {

// The linked bodies of `parts` made in the context of a component that the displayed assembly now
// places elsewhere relative to every occurrence of their part there: each named with its source.
void part_file_misplaced_links(const std::vector<Tag>& parts, std::vector<std::string>& texts) {
    const Tag display = part_store().display_part;
    if (display == kNullTag) return;
    const std::set<Tag> wanted(parts.begin(), parts.end());
    const Tag root = QX_ASSEM_ask_root_part_occ(display);
    std::map<Tag, std::vector<Tag>> places; // of each part met, asked once
    for (const auto& [tag, f] : peek_state<GeomStore>().features) {
        // A copy cut loose from its source still stands where it was placed.
        if (f.kind != FeatureKind::LinkedBody || f.part == display || wanted.count(f.part) == 0 ||
            alive_object(tag) == nullptr)
            continue;
        const Tag context = first_ref(f, "context");
        auto kept = f.vecs.find("transform");
        if (context == kNullTag || kept == f.vecs.end() || kept->second.size() != 12 ||
            !geom_find_occurrence(context) || !QX_ASSEM_is_under(context, root))
            continue;
        auto at = places.find(f.part);
        if (at == places.end()) {
            int n = 0;
            tag_t* found = nullptr;
            std::vector<Tag> occurrences;
            if (QX_ASSEM_ask_occs_of_part(display, f.part, &n, &found) == 0)
                occurrences.assign(found, found + n);
            QX_free(found);
            at = places.emplace(f.part, std::move(occurrences)).first;
        }
        if (at->second.empty()) continue;
        const Xform source_at = geom_occurrence_to_absolute(context);
        const bool in_place = std::any_of(at->second.begin(), at->second.end(), [&](Tag occurrence) {
            const Xform now =
                xform_compose(xform_inverse(geom_occurrence_to_absolute(occurrence)), source_at);
            for (std::size_t i = 0; i < 12; ++i)
                if (std::fabs(now[i] - kept->second[i]) > 1e-6 * std::max(1.0, std::fabs(now[i])))
                    return false;
            return true;
        });
        if (in_place) continue;
        const PartRecord* own = find_part(f.part);
        const PartRecord* source = find_part(owning_part(first_ref(f, "source")));
        const std::string name = source != nullptr ? simple_name(source->file_spec) : "its source";
        texts.push_back((own != nullptr ? simple_name(own->file_spec) : std::string("a part")) +
                        ": its linked body of " + name + " was made where " + name +
                        " then stood relative to it, not where it stands now");
    }
}

const Registrar misplaced_links([] { register_misplaced_links_fn(part_file_misplaced_links); });

const Registrar section([] {
    register_part_file_section({"features", kSectionOrder,
                                [](Tag part, json& out) { save_section(part, out); },
                                [](Tag part, const json& in) { return load_section(part, in); }});
});

} // namespace
} // namespace qx::geom

extern "C" int QX_MODL_ask_link_wait(tag_t feature, char file[QX_FSPEC_BUFSIZE], int* there) {
    QX_CHECK_FAIL("QX_MODL_ask_link_wait");
    if (file == nullptr || there == nullptr) return QX_ERR_bad_argument;
    file[0] = '\0';
    *there = 0;
    std::string waited;
    bool present = false;
    if (!qx::geom::feature_waits_for_file(feature, &waited, &present)) return 0;
    if (waited.size() >= QX_FSPEC_BUFSIZE) return QX_ERR_bad_argument;
    std::copy(waited.begin(), waited.end(), file);
    file[waited.size()] = '\0';
    *there = present ? 1 : 2;
    return 0;
}
