// Assemblies: instances, occurrence trees, object occurrences, transforms, suppression,
// component reference sets, the work occurrence and the assembly options.
#include "qx/assemblies.h"
#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "model/long_open.h"
#include "qx/memory.h"
#include "qx/objects.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace qx {

// Run on each occurrence this file makes, once its tag and handle exist: tree occurrences in
// rebuild_occurrences and add_instance_occurrences, and object occurrences in
// QX_ASSEM_find_occurrence.
void attach_pending_attributes(Tag object); // attributes.cpp

// Row-major like every Matrix4 here. Rows 0-2 hold the 3x3 part in columns 0-2 and the translation
// in column 3 (indices 3, 7, 11); the last row stays 0 0 0 1.
Matrix4 identity4() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Row-major product a * b. occurrence_transform folds a path as m = m * instance, so a point of
// the deepest part is placed by its own instance first and by the root's instance last.
Matrix4 multiply4(const Matrix4& a, const Matrix4& b) {
    Matrix4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}

// The columns of the 3x3 part are the unit X axis, Y made perpendicular to X, and Z = X × Y;
// column 3 is the origin. A null axis takes the absolute one, and a null origin is 0. Example: x
// (2,0,0) and y (1,1,0) give X (1,0,0); Y loses its X share of 1 and becomes (0,1,0); Z is
// (0,0,1).
Matrix4 transform_of(const double origin[3], const double x_axis[3], const double y_axis[3]) {
    double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3];
    if (x_axis != nullptr) std::memcpy(x, x_axis, sizeof x);
    if (y_axis != nullptr) std::memcpy(y, y_axis, sizeof y);
    auto unit = [](double v[3]) {
        double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A vector shorter than 1e-12 is left as it is, so a zero axis stays zero and yields a
        // matrix that rigid_transform refuses, because that column has length 0.
        if (m > 1e-12)
            for (int i = 0; i < 3; ++i)
                v[i] /= m;
    };
    unit(x);
    // Gram-Schmidt step: Y minus its projection on X. With Y parallel to X this leaves a near-zero
    // Y and so a zero Z, and the placement then fails the rigid check.
    double d = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    for (int i = 0; i < 3; ++i)
        y[i] -= d * x[i];
    unit(y);
    z[0] = x[1] * y[2] - x[2] * y[1];
    z[1] = x[2] * y[0] - x[0] * y[2];
    z[2] = x[0] * y[1] - x[1] * y[0];
    Matrix4 m = identity4();
    // The axes go into columns, so column c is axis c in the parent's coordinates;
    // QX_ASSEM_ask_instance_position reads them back as rows of its 3x3 output.
    for (int r = 0; r < 3; ++r) {
        m[r * 4 + 0] = x[r];
        m[r * 4 + 1] = y[r];
        m[r * 4 + 2] = z[r];
        m[r * 4 + 3] = origin != nullptr ? origin[r] : 0.0;
    }
    return m;
}

namespace {

// A placement the kernel can apply: finite, its 3x3 part a rotation (or a mirror).
bool rigid_transform(const Matrix4& m) {
    // Every entry must be finite. The columns of the 3x3 part must have unit length and be
    // pairwise perpendicular within 1e-6 (transpose times matrix is the identity). The translation
    // and the last row are only checked for being finite, and a determinant of -1 passes.
    for (double v : m)
        if (!std::isfinite(v)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int r = 0; r < 3; ++r)
                dot += m[size_t(r * 4 + i)] * m[size_t(r * 4 + j)];
            if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-6) return false;
        }
    return true;
}

InstanceRecord* find_instance(Tag tag) {
    // Goes through assembly_store(), the access a writer uses. A record is given out only while
    // its object is alive, so a record left for a deleted tag reads as absent.
    auto& instances = assembly_store().instances;
    auto it = instances.find(tag);
    return it == instances.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

OccurrenceRecord* find_part_occ(Tag tag) {
    auto& occs = assembly_store().occurrences;
    auto it = occs.find(tag);
    return it == occs.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

// The same for a read that changes nothing: the store is looked at without a use, so that an undo
// mark set before the read keeps no copy of the assembly for it.
const InstanceRecord* assem_peek_instance(Tag tag) {
    // peek_state reads the same store as assembly_store() without counting as a use; the alive
    // check is the same as in find_instance.
    const auto& instances = peek_state<AssemblyStore>().instances;
    auto it = instances.find(tag);
    return it == instances.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

const OccurrenceRecord* assem_peek_part_occ(Tag tag) {
    const auto& occs = peek_state<AssemblyStore>().occurrences;
    auto it = occs.find(tag);
    return it == occs.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

// The instance of a component given as an instance or a part occurrence.
InstanceRecord* component_instance(Tag component) {
    // An instance tag is tried first; a part occurrence leads to the instance that is the last
    // step of its path.
    if (InstanceRecord* inst = find_instance(component)) return inst;
    if (OccurrenceRecord* occ = find_part_occ(component)) return find_instance(occ->instance);
    return nullptr;
}

bool refset_known(Tag part, const std::string& name) {
    // The empty name and the two names "Entire Part" and "Empty" are accepted for any part. Any
    // other name needs a live reference set object with exactly that name (case counts) in the
    // child part, found by scanning every reference set in the session.
    if (name.empty() || name == "Entire Part" || name == "Empty") return true;
    if (part == kNullTag) return true; // not loaded: taken as it is
    for (auto& [tag, rs] : refset_store().refsets) {
        const ObjectHeader* h = alive_object(tag);
        if (h != nullptr && h->part == part && h->name == name) return true;
    }
    return false;
}

// Parts below `part` (at any depth), following loaded instances.
bool below(Tag part, Tag ancestor, int depth = 0) {
    // Answers whether `part` can be reached from `ancestor` through instances whose child part is
    // loaded. The depth limit of 64 ends the recursion on an assembly that contains itself, and it
    // makes parts deeper than that read as not below.
    if (depth > 64) return false;
    auto& a = assembly_store();
    auto it = a.instances_of_part.find(ancestor);
    if (it == a.instances_of_part.end()) return false;
    for (Tag inst : it->second) {
        InstanceRecord* r = find_instance(inst);
        if (r == nullptr || r->child_part == kNullTag) continue;
        if (r->child_part == part || below(part, r->child_part, depth + 1)) return true;
    }
    return false;
}

void assemblies_on_delete(Tag tag) {
    // Delete hook for every deleted object. The tag is matched as an instance, then a part
    // occurrence, then an object occurrence, or else as a possible prototype; only the first match
    // is handled.
    AssemblyStore& a = assembly_store();
    if (auto it = a.instances.find(tag); it != a.instances.end()) {
        // An instance leaves its parent's list and the store. The occurrences along it are left to
        // the next rebuild_occurrences, which no longer reaches them.
        auto& list = a.instances_of_part[it->second.parent_part];
        list.erase(std::remove(list.begin(), list.end(), tag), list.end());
        a.instances.erase(it);
        return;
    }
    if (auto it = a.occurrences.find(tag); it != a.occurrences.end()) {
        // A part occurrence leaves the path index, the root index (when it is a root) and its
        // prototype's set, which is dropped when it becomes empty. Its child part occurrences are
        // not deleted here.
        a.occurrence_by_path.erase({it->second.root_part, it->second.path});
        if (it->second.path.empty()) a.root_occurrence.erase(it->second.root_part);
        if (auto of = a.occurrences_of_part.find(it->second.prototype); of != a.occurrences_of_part.end()) {
            of->second.erase(tag);
            if (of->second.empty()) a.occurrences_of_part.erase(of);
        }
        a.occurrences.erase(it);
        // The object occurrences are gathered before any is deleted. delete_object runs the delete
        // hooks, this one among them, and that erases from object_occurrences, which would break a
        // loop still walking that map.
        std::vector<Tag> seen;
        for (auto& [t, oo] : a.object_occurrences)
            if (oo.part_occurrence == tag) seen.push_back(t);
        for (Tag t : seen)
            delete_object(t);
        return;
    }
    if (auto it = a.object_occurrences.find(tag); it != a.object_occurrences.end()) {
        a.object_occurrence_of.erase({it->second.part_occurrence, it->second.prototype});
        a.object_occurrences.erase(it);
        return;
    }
    // A prototype object: its occurrences go with it.
    std::vector<Tag> seen;
    // Any other object may be the prototype of object occurrences in several part occurrences;
    // each of them goes, gathered first for the same reason as above.
    for (auto& [t, oo] : a.object_occurrences)
        if (oo.prototype == tag) seen.push_back(t);
    for (Tag t : seen)
        delete_object(t);
}

void copy_matrix(const Matrix4& m, double out[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = m[i * 4 + j];
}

int assemblies_section_load(Tag part, const nlohmann::json& in) {
    // Reads the "assembly" section of a part file after the part's objects exist; an absent
    // section loads nothing. Each entry's id must name a live object of instance type that no
    // earlier entry took, or the whole load fails as a bad part file.
    if (in.is_null()) return 0;
    AssemblyStore& a = assembly_store();
    for (const auto& e : in.at("instances")) {
        Tag tag = tag_of_file_id(file_u32(e.at("id")));
        const ObjectHeader* h = alive_object(tag);
        if (h == nullptr || h->type != QX_instance_type || a.instances.count(tag))
            return QX_ERR_bad_part_file;
        InstanceRecord r;
        r.tag = tag;
        r.parent_part = part;
        // The stored reference is relative to the parent's file (see component_reference); here it
        // is turned back into a file spec beside the parent.
        r.child_file =
            resolved_component_reference(find_part(part)->file_spec, e.at("file").get<std::string>());
        r.refset = e.value("refset", std::string());
        auto t = e.at("transform");
        if (!t.is_array() || t.size() != 16) return QX_ERR_bad_part_file;
        for (int i = 0; i < 16; ++i)
            r.transform[size_t(i)] = t[size_t(i)].get<double>();
        // A placement that is not 16 numbers, or is not rigid, fails the load rather than reaching
        // the kernel.
        if (!rigid_transform(r.transform)) return QX_ERR_bad_part_file;
        r.layer = e.value("layer", -1);
        r.suppressed = e.value("suppressed", false);
        r.suppression_expression = e.value("suppression_expression", std::string());
        // child_part stays unset; resolve_instances links it to a loaded part once loading has
        // finished.
        a.instances[tag] = r;
        a.instances_of_part[part].push_back(tag);
    }
    return 0;
}

} // namespace

std::string resolved_component_reference(const std::string& parent_spec, const std::string& reference) {
    // A reference counts as relative when it is non-empty, starts with no separator, has no ':'
    // and part_file_location leaves it unchanged. Only then is it joined to the parent's folder,
    // and only when the parent spec has a folder and is itself a plain location.
    bool relative = !reference.empty() && reference[0] != '/' && reference[0] != '\\' &&
                    reference.find(':') == std::string::npos && part_file_location(reference) == reference;
    std::size_t cut = parent_spec.find_last_of("/\\");
    if (!relative || cut == std::string::npos || part_file_location(parent_spec) != parent_spec)
        return reference;
    std::string folder = parent_spec.substr(0, cut);
    std::string rest = reference;
    // "../" steps up from the parent's folder.
    while (rest.rfind("../", 0) == 0 || rest.rfind("..\\", 0) == 0) {
        // Example: parent "/p/asm/top.prt" and reference "../lib/bolt.prt". The folder "/p/asm"
        // steps up to "/p", the rest is "lib/bolt.prt", and the answer is "/p/lib/bolt.prt". More
        // "../" steps than there are folders give the reference back unchanged.
        std::size_t up = folder.find_last_of("/\\");
        if (up == std::string::npos) return reference;
        folder.resize(up);
        rest.erase(0, 3);
    }
    // Every separator in the rest takes the parent spec's own separator, so a reference written
    // with "\\" opens under a "/" parent and the other way round.
    char separator = parent_spec[cut];
    for (char& c : rest)
        if (c == '/' || c == '\\') c = separator;
    return folder + separator + rest;
}

Tag occurrence_of_handle(const std::string& handle) {
    // Only part occurrences are searched, by a linear scan. Their handles are the "O:" form made
    // by OccurrenceTreeBuilder, which stays the same across rebuilds for the same root and
    // instances.
    if (handle.empty()) return kNullTag;
    for (const auto& [tag, rec] : assembly_store().occurrences) {
        const ObjectHeader* h = alive_object(tag);
        if (h != nullptr && h->handle == handle) return tag;
    }
    return kNullTag;
}

std::size_t assembly_occurrence_count() {
    // Counts the records of the store, including any whose object is no longer alive.
    return peek_state<AssemblyStore>().occurrences.size();
}

std::string relative_part_reference(const std::string& from_spec, const std::string& target_spec) {
    // The inverse of resolved_component_reference. A spec that part_file_location changes is kept
    // whole. So is a target that is not absolute after core_real_path, or whose relative form is
    // empty because no lexical path joins the two. Example: from "/p/asm/top.prt" to
    // "/p/lib/bolt.prt" gives "../lib/bolt.prt", always written with "/".
    if (part_file_location(target_spec) != target_spec || part_file_location(from_spec) != from_spec)
        return target_spec;
    std::filesystem::path target = core_real_path(target_spec);
    std::filesystem::path folder = core_real_path(from_spec).parent_path();
    if (target.empty() || folder.empty() || !target.is_absolute()) return target_spec;
    std::filesystem::path relative = target.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty()) return target_spec;
    return relative.generic_string();
}

namespace {

// How a part file names a component's file: relative to the part's own folder (see
// relative_part_reference), so that a project folder copied elsewhere opens with all its components.
std::string component_reference(Tag part, const InstanceRecord& r) {
    // A loaded child's current file spec wins over the name recorded in the instance. With the
    // parent not loaded, the spec is written as it is.
    std::string child = r.child_file;
    if (PartRecord* loaded = find_part(r.child_part)) child = loaded->file_spec;
    PartRecord* parent = find_part(part);
    return parent == nullptr ? child : relative_part_reference(parent->file_spec, child);
}

void assemblies_section_save(Tag part, nlohmann::json& out) {
    // An empty instance list writes no section and leaves `out` as the caller gave it. Instances
    // are written in instances_of_part order, the order assemblies_section_load pushes them back
    // in, so the sibling order comes back after a reload, and with it the depth-first order of
    // occurrence tags.
    AssemblyStore& a = assembly_store();
    auto it = a.instances_of_part.find(part);
    if (it == a.instances_of_part.end() || it->second.empty()) return;
    nlohmann::json list = nlohmann::json::array();
    for (Tag tag : it->second) {
        const InstanceRecord& r = a.instances.at(tag);
        list.push_back({{"id", file_id_of(tag)},
                        {"file", component_reference(part, r)},
                        {"refset", r.refset},
                        {"transform", r.transform},
                        {"layer", r.layer},
                        {"suppressed", r.suppressed},
                        {"suppression_expression", r.suppression_expression}});
    }
    out = {{"instances", list}};
}

// The value of a suppression expression: a formula, or an expression's definition "name=formula",
// which stands for that expression of the part (its formula when the part has none of that name).
int suppression_value(Tag part, const std::string& text, double* value) {
    std::size_t eq = text.find('=');
    // A definition has '=' after at least one character, not doubled, and not forming "<=", ">=",
    // "!=" or "==". Example: "show=1" looks up the expression "show" and, when the part has none,
    // evaluates "1"; "a>=2" and "a==b" are evaluated as formulas. Only trailing spaces are cut
    // from the name.
    bool definition = eq != std::string::npos && eq > 0 && (eq + 1 >= text.size() || text[eq + 1] != '=') &&
                      std::string("<>!=").find(text[eq - 1]) == std::string::npos;
    if (!definition) return expression_value(part, text, value);
    std::string name = text.substr(0, eq);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (expression_value(part, name, value) == 0) return 0;
    return expression_value(part, text.substr(eq + 1), value);
}

// Model update: a component with a suppression expression is suppressed while the expression's
// value is 0 (|value| < 0.01) and unsuppressed otherwise.
// Read without marking the store for undo: only a component whose suppression changes is written.
const InstanceRecord* instance_to_read(Tag tag) {
    // Same as assem_peek_instance: looking up a record only to compare it does not count as a use
    // of the store.
    const auto& instances = peek_state<AssemblyStore>().instances;
    auto it = instances.find(tag);
    return it == instances.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

int update_suppression(Tag part) {
    // Runs as the "component suppression" model update step for a part. The instance list is
    // copied because expression evaluation runs between the reads.
    const auto& of_part = peek_state<AssemblyStore>().instances_of_part;
    auto listed = of_part.find(part);
    if (listed == of_part.end()) return 0;
    const std::vector<Tag> instances = listed->second;
    for (Tag inst : instances) {
        const InstanceRecord* r = instance_to_read(inst);
        if (r == nullptr || r->suppression_expression.empty()) continue;
        double value = 0;
        // The first expression that fails stops the step with its code, and the instances after it
        // keep their state.
        if (int rc = suppression_value(part, r->suppression_expression, &value)) return rc;
        // Example: a value of 0.004 suppresses; 0.5 or -1 unsuppresses.
        const bool suppressed = std::fabs(value) < 0.01;
        // Looked up again after the evaluation rather than held across it.
        r = instance_to_read(inst);
        if (r == nullptr || r->suppressed == suppressed) continue;
        // The store is taken for writing only here, when the state changes. So an update that
        // changes no suppression leaves the undo marks with no copy of the assembly.
        if (InstanceRecord* w = find_instance(inst)) w->suppressed = suppressed;
    }
    return 0;
}

Registrar assemblies_registrar([] {
    // Registers the delete hook above, the "assembly" section of part files and the suppression
    // update step.
    register_delete_hook(&assemblies_on_delete);
    register_part_file_section({"assembly", 20, &assemblies_section_save, &assemblies_section_load});
    register_update_step({"component suppression", 150, &update_suppression});
});

} // namespace

void resolve_instances() {
    // The loaded parts by file identity once, so that an assembly of many components resolves in
    // a lookup each; a name that is no loaded file's is looked for by its other forms.
    std::unordered_map<std::string, Tag> by_file;
    // Parts are keyed by part_file_identity of their spec. emplace keeps the first part in load
    // order when two parts share an identity.
    for (Tag part : part_store().load_order)
        if (PartRecord* record = find_part(part))
            by_file.emplace(part_file_identity(record->file_spec), part);
    // Every live instance is resolved anew, so an instance whose file is not loaded gets a null
    // child part. An empty child file, or an identity not in the map, falls back to
    // find_part_by_name.
    for (auto& [tag, r] : assembly_store().instances) {
        if (alive_object(tag) == nullptr) continue;
        auto it = r.child_file.empty() ? by_file.end() : by_file.find(part_file_identity(r.child_file));
        r.child_part = it != by_file.end() ? it->second : find_part_by_name(r.child_file);
    }
}

bool assembly_has_cycle() {
    // Builds the parent-to-child part graph from live instances with a loaded child, then searches
    // it depth first with an explicit stack instead of recursion.
    AssemblyStore& a = assembly_store();
    std::map<Tag, std::vector<Tag>> children;
    for (auto& [tag, r] : a.instances)
        if (r.child_part != kNullTag && alive_object(tag) != nullptr)
            children[r.parent_part].push_back(r.child_part);
    // Depth-first with colours, without recursion: 1 on the current path, 2 finished.
    std::map<Tag, int> colour;
    for (const auto& start : children) {
        if (colour[start.first] != 0) continue;
        std::vector<std::pair<Tag, size_t>> stack{{start.first, 0}};
        colour[start.first] = 1;
        while (!stack.empty()) {
            // `next` refers into the stack's last entry; it is advanced before any push, and it is
            // bound anew on every turn of the loop.
            auto& [part, next] = stack.back();
            auto it = children.find(part);
            if (it == children.end() || next >= it->second.size()) {
                colour[part] = 2;
                stack.pop_back();
                continue;
            }
            Tag child = it->second[next++];
            int& c = colour[child];
            // Reaching a part still on the current path (colour 1) is a back edge. Example: A
            // holds B and B holds A. A is coloured 1, B is pushed and coloured 1, B's child A is
            // found with colour 1, and the answer is true. An instance of a part inside itself is
            // found at the first step.
            if (c == 1) return true;
            if (c == 0) {
                c = 1;
                stack.emplace_back(child, 0);
            }
        }
    }
    return false;
}

void unload_parts_after(std::size_t kept) {
    // Unloads the newest part until only `kept` remain. Callers take the load order's size before
    // they load, so this unloads the parts loaded after that point, last first.
    while (part_store().load_order.size() > kept)
        unload_part(part_store().load_order.back());
}

namespace {

// Makes (or finds) the occurrences of an occurrence tree in depth-first order, the order that
// gives new occurrences their tags; records what it kept and what it made.
struct OccurrenceTreeBuilder {
    // `keep` collects every occurrence a build reaches, new or reused; `created` holds only the
    // new ones, which get their pending attributes after the build.
    AssemblyStore& a = assembly_store();
    std::set<Tag> keep;
    std::vector<Tag> created;

    Tag make(Tag root, const std::vector<Tag>& path, Tag parent, Tag instance, Tag prototype,
             std::vector<Tag>& parts_on_path, int depth) {
        Tag tag = kNullTag;
        // An occurrence is known by its root part and its path of instance tags, so the same
        // component keeps its tag over a rebuild while its instances live.
        auto found = a.occurrence_by_path.find({root, path});
        if (found != a.occurrence_by_path.end() && alive_object(found->second) != nullptr) {
            tag = found->second;
        } else {
            // A new occurrence is a transient object owned by the root part. Its handle is "O:",
            // the root's uid, then "/" and the handle of each instance on the path: a path of
            // instances i1, i2 gives "O:<uid>/<h(i1)>/<h(i2)>".
            ObjectHeader& h = new_object(QX_component_type, QX_part_occurrence_subtype, root);
            h.transient = true;
            std::string handle = "O:" + find_part(root)->uid;
            for (Tag inst : path)
                handle += "/" + object_handle(inst);
            h.handle = handle;
            tag = h.tag;
            a.occurrence_by_path[{root, path}] = tag;
            created.push_back(tag);
        }
        keep.insert(tag);
        OccurrenceRecord& rec = a.occurrences[tag];
        // A reused record (its tag already set) whose prototype changed, as after substituting a
        // component, moves from the old part's set of occurrences to the new part's set.
        if (rec.tag == tag && rec.prototype != prototype) {
            auto of = a.occurrences_of_part.find(rec.prototype);
            if (of != a.occurrences_of_part.end()) of->second.erase(tag);
        }
        a.occurrences_of_part[prototype].insert(tag);
        rec.tag = tag;
        rec.root_part = root;
        rec.path = path;
        rec.parent = parent;
        rec.instance = instance;
        rec.prototype = prototype;
        rec.children.clear();
        // The occurrence's name is its instance's name, or for a root the simple name of the
        // part's file spec.
        if (ObjectHeader* h = find_object(tag)) {
            if (find_instance(instance) != nullptr)
                h->name = find_object(instance)->name;
            else if (PartRecord* p = find_part(prototype))
                h->name = simple_name(p->file_spec);
        }
        // Children were cleared above, so an occurrence that does not expand is a leaf even if it
        // had children before. That covers an unloaded part, a path too deep, or a part already
        // met above it.
        if (!expands(prototype, parts_on_path, depth)) return tag;
        parts_on_path.push_back(prototype);
        std::vector<Tag> instances = a.instances_of_part[prototype];
        std::vector<Tag> children;
        for (Tag inst : instances) {
            InstanceRecord* r = find_instance(inst);
            if (r == nullptr) continue;
            std::vector<Tag> child_path = path;
            child_path.push_back(inst);
            // Children follow the parent part's instance order, and each is built with its whole
            // subtree before the next. This is depth-first order, the order in which new tags are
            // taken.
            children.push_back(make(root, child_path, tag, inst, r->child_part, parts_on_path, depth + 1));
        }
        parts_on_path.pop_back();
        a.occurrences[tag].children = children;
        return tag;
    }

    // Whether an occurrence of `prototype` gets children: a loaded part, not too deep, and not a
    // part already met on the way down from the root.
    static bool expands(Tag prototype, const std::vector<Tag>& parts_on_path, int depth) {
        // Depth counts the instances on the path. Example: A holds B and B holds A. The root A
        // expands and A/B expands; A/B/A is made but gets no children, because A is on the path.
        if (prototype == kNullTag || depth > 32) return false;
        return depth == 0 ||
               std::find(parts_on_path.begin(), parts_on_path.end(), prototype) == parts_on_path.end();
    }
};

// The position of an occurrence in the depth-first order of the trees: the root part's place in
// the load order, then the place of each instance of the path among its parent part's instances.
std::vector<long> occurrence_order_key(const OccurrenceRecord& occ) {
    // Vectors compare element by element and a prefix sorts first, so these keys give a pre-order
    // walk: the root's place in the load order, then each step's place among its siblings.
    // Example: a root loaded second, with a path through the third instance and then the first,
    // gives {1, 2, 0}. An instance not found among its siblings takes the list's size.
    AssemblyStore& a = assembly_store();
    const auto& order = part_store().load_order;
    std::vector<long> key{long(std::find(order.begin(), order.end(), occ.root_part) - order.begin())};
    for (Tag inst : occ.path) {
        InstanceRecord* r = find_instance(inst);
        const std::vector<Tag>& siblings = a.instances_of_part[r != nullptr ? r->parent_part : kNullTag];
        key.push_back(long(std::find(siblings.begin(), siblings.end(), inst) - siblings.begin()));
    }
    return key;
}

} // namespace

void rebuild_occurrences() {
    // Rebuilds every tree: each loaded part with at least one live instance becomes a root, in
    // load order. This includes a part that is also a component of another root.
    AssemblyStore& a = assembly_store();
    OccurrenceTreeBuilder builder;
    for (Tag part : part_store().load_order) {
        if (find_part(part) == nullptr) continue;
        auto it = a.instances_of_part.find(part);
        bool has = false;
        if (it != a.instances_of_part.end())
            for (Tag inst : it->second)
                has = has || find_instance(inst) != nullptr;
        if (!has) continue;
        std::vector<Tag> on_path;
        // The root occurrence has an empty path, no parent and no instance, and is its own part's
        // prototype.
        a.root_occurrence[part] = builder.make(part, {}, kNullTag, kNullTag, part, on_path, 0);
    }
    // Occurrences no longer reached are removed: live ones through delete_object so that their
    // hooks run, dead ones only from the indexes. A part whose last component went loses its root
    // this way, because the delete hook drops the root entry of an empty path.
    std::vector<Tag> stale;
    for (auto& [tag, rec] : a.occurrences)
        if (!builder.keep.count(tag)) stale.push_back(tag);
    for (Tag tag : stale) {
        if (alive_object(tag) != nullptr)
            delete_object(tag);
        else
            assemblies_on_delete(tag);
    }
    for (Tag tag : builder.created)
        attach_pending_attributes(tag);
    // The occurrences-made hooks are held back while parts are being unloaded.
    if (!unloading_parts()) run_occurrences_made_hooks();
}

namespace {

// A new instance, last of its parent part's instances, whose child part was loaded already: its
// occurrences are made under each occurrence of the parent part, in the order (and so with the
// tags) a full rebuild would give them, and nothing else is touched.
void add_instance_occurrences(Tag instance) {
    // Keeps the tags a full rebuild would give by growing the trees in their depth-first order:
    // each occurrence of the parent part that may expand gets a new child occurrence for the
    // instance.
    AssemblyStore& a = assembly_store();
    InstanceRecord* added = find_instance(instance);
    if (added == nullptr) return;
    Tag parent_part = added->parent_part;
    // Occurrences of the parent part that get children, in depth-first order; a parent part
    // that had no components gets its root occurrence now.
    std::vector<std::pair<std::vector<long>, Tag>> targets;
    // The parent part lacks a root occurrence only when it had no live instance before this one,
    // since rebuild_occurrences makes a root for each part that has one.
    bool new_root = QX_ASSEM_ask_root_part_occ(parent_part) == NULL_TAG;
    std::vector<Tag> of_parent;
    if (auto of = a.occurrences_of_part.find(parent_part); of != a.occurrences_of_part.end())
        of_parent.assign(of->second.begin(), of->second.end());
    for (Tag tag : of_parent) {
        OccurrenceRecord* found = find_part_occ(tag);
        if (found == nullptr || found->prototype != parent_part) continue;
        const OccurrenceRecord& rec = *found;
        std::vector<Tag> on_path;
        // Collects the prototypes above the occurrence, not its own, for the same cycle test make
        // applies when it reaches that occurrence from above.
        for (OccurrenceRecord* up = find_part_occ(rec.parent); up != nullptr; up = find_part_occ(up->parent))
            on_path.push_back(up->prototype);
        if (!OccurrenceTreeBuilder::expands(parent_part, on_path, int(rec.path.size()))) continue;
        targets.emplace_back(std::vector<long>{}, tag);
    }
    // The order matters only where there is more than one tree to grow.
    if (targets.size() > 1 || (new_root && !targets.empty())) {
        for (auto& [key, occ] : targets)
            key = occurrence_order_key(a.occurrences.at(occ));
        std::sort(targets.begin(), targets.end());
    }
    OccurrenceTreeBuilder builder;
    const auto& order = part_store().load_order;
    long root_place =
        new_root ? long(std::find(order.begin(), order.end(), parent_part) - order.begin()) : -1;
    bool root_made = false;
    auto make_root = [&] {
        std::vector<Tag> on_path;
        a.root_occurrence[parent_part] =
            builder.make(parent_part, {}, kNullTag, kNullTag, parent_part, on_path, 0);
        root_made = true;
    };
    for (auto& [key, occ] : targets) {
        if (new_root && !root_made && !key.empty() && key.front() > root_place) make_root();
        OccurrenceRecord& rec = a.occurrences.at(occ);
        std::vector<Tag> on_path;
        // Here the list runs from the root down to the target itself, as the recursive make would
        // hold it when it reaches the new child, so the child part is tested against all of them.
        for (OccurrenceRecord* up = &rec; up != nullptr; up = find_part_occ(up->parent))
            on_path.push_back(up->prototype);
        std::reverse(on_path.begin(), on_path.end());
        std::vector<Tag> path = rec.path;
        path.push_back(instance);
        Tag root = rec.root_part;
        // Depth is the number of instances on the new path, counted as make counts it.
        int depth = int(rec.path.size()) + 1;
        Tag child = builder.make(root, path, occ, instance, added->child_part, on_path, depth);
        // The child is appended last, matching the instance's place as the parent's last instance.
        a.occurrences.at(occ).children.push_back(child);
        added = find_instance(instance);
    }
    if (new_root && !root_made) make_root();
    for (Tag tag : builder.created)
        attach_pending_attributes(tag);
}

// Resolves the instances whose part is not loaded against the loaded parts; true when one of
// them found its part.
bool resolve_unresolved_instances() {
    // The scan is skipped when the load order has the same size and the same last part as at the
    // previous check. Example: with five parts loaded the pair is (5, fifth part); adding further
    // instances with no load in between answers false at once.
    const std::vector<Tag>& order = part_store().load_order;
    std::pair<std::size_t, Tag> parts{order.size(), order.empty() ? kNullTag : order.back()};
    AssemblyStore& a = assembly_store();
    if (a.unresolved_checked_against == parts) return false;
    a.unresolved_checked_against = parts;
    bool changed = false;
    for (auto& [tag, r] : assembly_store().instances) {
        if (r.child_part != kNullTag || alive_object(tag) == nullptr) continue;
        r.child_part = find_part_by_name(r.child_file);
        changed = changed || r.child_part != kNullTag;
    }
    return changed;
}

} // namespace

double instance_unit_scale(const InstanceRecord& instance) {
    // The factor from the child's units to the parent's; the code only tells inch apart from the
    // other unit. Example: an inch child in a millimetre parent gives 25.4, a millimetre child in
    // an inch parent 1/25.4, and like units give 1.
    const PartRecord* child = find_part(instance.child_part);
    const PartRecord* parent = find_part(instance.parent_part);
    if (child == nullptr || parent == nullptr || child->units == parent->units) return 1.0;
    return child->units == kUnitsInch ? 25.4 : 1.0 / 25.4;
}

Matrix4 instance_matrix(const InstanceRecord& instance) {
    // Only the 3x3 part is scaled; the origin is already in the parent's units. Example: a point
    // of an inch child at x = 1 lands 25.4 along the instance's X axis in a millimetre parent.
    Matrix4 m = instance.transform;
    double scale = instance_unit_scale(instance);
    if (scale != 1.0)
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m[size_t(row * 4 + col)] *= scale;
    return m;
}

Matrix4 occurrence_transform(Tag occurrence, bool units) {
    // A read: the store is looked at without a use, so that an undo mark keeps no copy for it.
    Matrix4 m = identity4();
    const AssemblyStore& a = peek_state<AssemblyStore>();
    if (auto oo = a.object_occurrences.find(occurrence); oo != a.object_occurrences.end())
        occurrence = oo->second.part_occurrence;
    auto rec = a.occurrences.find(occurrence);
    if (rec == a.occurrences.end() || alive_object(occurrence) == nullptr) return m;
    for (Tag inst : rec->second.path) {
        auto r = a.instances.find(inst);
        if (r != a.instances.end() && alive_object(inst) != nullptr)
            m = multiply4(m, units ? instance_matrix(r->second) : r->second.transform);
    }
    return m;
}

void load_components(Tag part, std::vector<std::pair<std::string, int>>& failures, int depth) {
    // A load_components option of 0 loads nothing, and beyond depth 32 the recursion stops.
    const AssemblyOptions& options = core_settings().assembly_options;
    if (options.load_components == 0 || depth > 32) return;
    AssemblyStore& a = assembly_store();
    std::vector<Tag> instances = a.instances_of_part[part];
    // Every unresolved component of this part is passed to long_open_expect before the first read.
    for (Tag inst : instances)
        if (const InstanceRecord* r = find_instance(inst); r != nullptr && r->child_part == kNullTag)
            long_open_expect(r->child_file);
    for (Tag inst : instances) {
        InstanceRecord* r = find_instance(inst);
        if (r == nullptr || r->child_part != kNullTag) continue;
        // A part already loaded under the child's name is linked without a read.
        if (Tag loaded = find_part_by_name(r->child_file)) {
            r->child_part = loaded;
            continue;
        }
        std::vector<std::string> candidates;
        // An item of the product-data manager is found by its name alone, never beside its parent.
        if (options.load_options != 2 && part_file_location(r->child_file) == r->child_file) {
            std::string folder = find_part(part)->file_spec;
            size_t cut = folder.find_last_of("/\\");
            if (cut != std::string::npos)
                candidates.push_back(folder.substr(0, cut + 1) + file_leaf(r->child_file));
        }
        candidates.push_back(r->child_file);
        // A component that could not be read in this open is not read again for another instance
        // of it (a part whose frozen shapes cannot be read in time costs the open that time each
        // read); nor is one file read twice under the two names it is found by.
        if (const auto failed = std::find_if(failures.begin(), failures.end(),
                                             [&](const auto& f) { return f.first == r->child_file; });
            failed != failures.end()) {
            const int code = failed->second;
            // The repeat is recorded again with the first failure's code, so the failure list has
            // one entry per failing instance.
            failures.emplace_back(r->child_file, code);
            continue;
        }
        Tag child = kNullTag;
        int code = QX_ERR_file_not_found;
        long_open_reading(r->child_file);
        // Candidates are compared by their canonical real paths, so a file found under both names
        // is read once; a candidate that does not exist is skipped.
        std::set<std::filesystem::path> tried;
        for (const std::string& path : candidates) {
            std::string location = part_file_location(path);
            std::error_code ec;
            if (!std::filesystem::exists(core_real_path(location), ec)) continue;
            if (!tried.insert(std::filesystem::weakly_canonical(core_real_path(location), ec)).second)
                continue;
            child = load_part_file(location, &code);
            if (child != kNullTag) {
                // The loaded part keeps the name it was found by: either the stored reference or
                // the path beside the parent.
                set_part_file_spec(child, path == r->child_file ? r->child_file : path);
                break;
            }
        }
        // The record is looked up again after reading a part file, since that read adds to the
        // same store.
        r = find_instance(inst);
        long_open_read(r->child_file, child != kNullTag);
        // An instance that found no file keeps a null child and the last load code, which is
        // QX_ERR_file_not_found when no candidate existed.
        if (child == kNullTag) {
            failures.emplace_back(r->child_file, code);
            continue;
        }
        // fully_loaded follows the load_fully option. The child's own components are then loaded
        // one level deeper, sharing the same failure list.
        find_part(child)->fully_loaded = options.load_fully != 0;
        // The child's own instances are resolved as its components are loaded below, and every
        // instance once the whole tree is read (a resolve of every instance after each part read
        // would cost the square of the parts).
        r->child_part = child;
        load_components(child, failures, depth + 1);
    }
}

} // namespace qx

using namespace qx;

extern "C" int QX_ASSEM_ask_assem_options(QX_ASSEM_options_t* options) {
    QX_CHECK_FAIL("QX_ASSEM_ask_assem_options");
    if (options == nullptr) return QX_ERR_bad_argument;
    const AssemblyOptions& o = core_settings().assembly_options;
    *options = {o.load_options, o.load_components, o.load_fully, o.parts_list};
    return 0;
}

extern "C" int QX_ASSEM_set_assem_options(const QX_ASSEM_options_t* options) {
    QX_CHECK_FAIL("QX_ASSEM_set_assem_options");
    // Only load_options is checked (1 or 2). The other values are stored as given and are read at
    // the next load_components.
    if (options == nullptr || options->load_options < 1 || options->load_options > 2)
        return QX_ERR_bad_argument;
    core_settings().assembly_options = {options->load_options, options->load_components, options->load_fully,
                                        options->parts_list};
    return 0;
}

extern "C" int QX_ASSEM_add_part_to_assembly(tag_t parent_part, const char* part_name,
                                             const char* refset_name, const char* instance_name,
                                             const double origin[3], const double csys_matrix[6], int layer,
                                             tag_t* instance, QX_PART_load_status_t* status) {
    // The status is cleared, and then the instance set to NULL_TAG, before any check, so both read
    // empty on every failure.
    if (status != nullptr) *status = {};
    QX_CHECK_FAIL("QX_ASSEM_add_part_to_assembly");
    if (instance != nullptr) *instance = NULL_TAG;
    // A missing parent fails before the arguments are checked. csys_matrix holds six numbers, the
    // X axis then the Y axis; null axes take the absolute ones and a null origin is 0.
    if (find_part(parent_part) == nullptr) return QX_ERR_not_a_part;
    if (part_name == nullptr || *part_name == '\0' || instance == nullptr) return QX_ERR_bad_argument;
    // Axes that make no frame (zero or parallel) place nothing.
    if (!rigid_transform(
            transform_of(origin, csys_matrix, csys_matrix != nullptr ? csys_matrix + 3 : nullptr)))
        return QX_ERR_bad_argument;
    std::string file = part_name;
    std::string refset = refset_name != nullptr ? refset_name : "";
    // A part already loaded under this name is reused. Otherwise it is loaded together with its
    // components, whose failures fill `failures`.
    Tag child = find_part_by_name(file);
    std::vector<std::pair<std::string, int>> failures;
    bool loaded_now = child == kNullTag;
    // Taken before loading, so that a refused add can unload what this call read.
    const std::size_t loaded_before = part_store().load_order.size();
    if (loaded_now) {
        int code = 0;
        child = load_part_file(part_file_location(file), &code);
        if (child == kNullTag) return code;
        set_part_file_spec(child, file);
        resolve_instances();
        load_components(child, failures, 1);
    }
    // A part that holds the parent at some depth (or the parent itself) would make it its own
    // component: refused, and what this call loaded goes again.
    if (child == parent_part || below(parent_part, child) || (loaded_now && assembly_has_cycle())) {
        unload_parts_after(loaded_before);
        return QX_ERR_cycle;
    }
    if (!refset_known(child, refset)) return QX_ERR_no_refset;
    // With no instance name given, the file's simple name is used.
    std::string name = instance_name != nullptr && *instance_name != '\0' ? instance_name : simple_name(file);
    ObjectHeader& h = new_object(QX_instance_type, 0, parent_part, name);
    InstanceRecord r;
    r.tag = h.tag;
    r.parent_part = parent_part;
    r.child_file = file;
    r.child_part = child;
    r.refset = refset;
    r.layer = layer;
    r.transform = transform_of(origin, csys_matrix, csys_matrix != nullptr ? csys_matrix + 3 : nullptr);
    AssemblyStore& a = assembly_store();
    a.instances[h.tag] = r;
    a.instances_of_part[parent_part].push_back(h.tag);
    note_part_modified(parent_part);
    // A part loaded for this component can change any tree; otherwise only the new instance's
    // occurrences are new (a full rebuild on every add makes placing N copies quadratic).
    if (loaded_now || resolve_unresolved_instances()) {
        resolve_instances();
        rebuild_occurrences();
    } else {
        add_instance_occurrences(r.tag);
    }
    *instance = r.tag;
    // Only on success does the status list the components that could not be read: file_names and
    // statuses hold one entry per failing instance, in host memory.
    if (status != nullptr && !failures.empty()) {
        status->failed = 1;
        status->n_parts = int(failures.size());
        std::vector<const char*> names;
        for (auto& f : failures)
            names.push_back(f.first.c_str());
        status->file_names = host_string_array(names.data(), status->n_parts);
        status->statuses = static_cast<int*>(host_alloc(sizeof(int) * failures.size(), QX_MEM_OTHER));
        for (size_t i = 0; i < failures.size(); ++i)
            status->statuses[i] = failures[i].second;
    }
    return 0;
}

extern "C" int QX_ASSEM_substitute_component(tag_t instance, const char* part_name, const char* instance_name,
                                             const char* refset_name, int layer) {
    // Keeps the instance's tag, placement and suppression, and changes its file, part, reference
    // set and layer, and its name only when one is given. Unlike the add, the full cycle search
    // always runs.
    QX_CHECK_FAIL("QX_ASSEM_substitute_component");
    InstanceRecord* r = find_instance(instance);
    if (r == nullptr) return QX_ERR_invalid_tag;
    if (part_name == nullptr || *part_name == '\0') return QX_ERR_bad_argument;
    std::string file = part_name;
    Tag parent = r->parent_part;
    Tag child = find_part_by_name(file);
    const std::size_t loaded_before = part_store().load_order.size();
    if (child == kNullTag) {
        int code = 0;
        child = load_part_file(part_file_location(file), &code);
        if (child == kNullTag) return code;
        set_part_file_spec(child, file);
        std::vector<std::pair<std::string, int>> failures;
        resolve_instances();
        load_components(child, failures, 1);
    }
    if (child == parent || below(parent, child) || assembly_has_cycle()) {
        unload_parts_after(loaded_before);
        return QX_ERR_cycle;
    }
    std::string refset = refset_name != nullptr ? refset_name : "";
    if (!refset_known(child, refset)) return QX_ERR_no_refset;
    // Looked up again, since a load may have changed the store.
    r = find_instance(instance);
    r->child_file = file;
    r->child_part = child;
    r->refset = refset;
    r->layer = layer;
    if (instance_name != nullptr && *instance_name != '\0') find_object(instance)->name = instance_name;
    note_part_modified(parent);
    resolve_instances();
    // The occurrences of the instance keep their tags; what lies below them now is the new part's.
    rebuild_occurrences();
    return 0;
}

extern "C" int QX_ASSEM_remove_instance(tag_t instance) {
    QX_CHECK_FAIL("QX_ASSEM_remove_instance");
    InstanceRecord* r = find_instance(instance);
    if (r == nullptr) return QX_ERR_invalid_tag;
    // Marked before the delete, while the record still names the parent. The delete hook removes
    // the record, and the rebuild drops the occurrences below it.
    note_part_modified(r->parent_part);
    delete_object(instance);
    rebuild_occurrences();
    return 0;
}

extern "C" int QX_ASSEM_reposition_instance(tag_t instance, const double origin[3],
                                            const double csys_matrix[6]) {
    QX_CHECK_FAIL("QX_ASSEM_reposition_instance");
    InstanceRecord* r = find_instance(instance);
    // A null origin or null axes answer QX_ERR_invalid_tag, the same as an unknown instance.
    if (r == nullptr || origin == nullptr || csys_matrix == nullptr) return QX_ERR_invalid_tag;
    const Matrix4 placed = transform_of(origin, csys_matrix, csys_matrix + 3);
    if (!rigid_transform(placed)) return QX_ERR_bad_argument;
    // No occurrence is touched: occurrence_transform builds placements from the instances on every
    // read, so the new placement shows at once.
    r->transform = placed;
    note_part_modified(r->parent_part);
    return 0;
}

extern "C" int QX_ASSEM_ask_instance_position(tag_t instance, double origin[3], double csys_matrix[9]) {
    QX_CHECK_FAIL("QX_ASSEM_ask_instance_position");
    // Accepts an instance or a part occurrence and gives the instance's own placement in its
    // parent part, unscaled, not the placement along the occurrence's whole path. csys_matrix rows
    // are the axes: column c of the transform becomes row c. Either output may be null.
    InstanceRecord* r = component_instance(instance);
    if (r == nullptr) return QX_ERR_invalid_tag;
    for (int i = 0; i < 3; ++i) {
        if (origin != nullptr) origin[i] = r->transform[size_t(i * 4 + 3)];
        if (csys_matrix != nullptr)
            for (int axis = 0; axis < 3; ++axis)
                csys_matrix[axis * 3 + i] = r->transform[size_t(i * 4 + axis)];
    }
    return 0;
}

extern "C" int QX_ASSEM_ask_component_data(tag_t component, char part_name[QX_FSPEC_BUFSIZE],
                                           char refset_name[QX_NAME_BUFSIZE],
                                           char instance_name[QX_NAME_BUFSIZE], double origin[3],
                                           double csys_matrix[9], double transform[4][4]) {
    QX_CHECK_FAIL("QX_ASSEM_ask_component_data");
    InstanceRecord* r = component_instance(component);
    if (r == nullptr) return QX_ERR_invalid_tag;
    if (part_name != nullptr) {
        PartRecord* child = find_part(r->child_part);
        bounded_copy(part_name, QX_FSPEC_BUFSIZE,
                     child != nullptr ? child->file_spec.c_str() : r->child_file.c_str());
    }
    if (refset_name != nullptr) bounded_copy(refset_name, QX_NAME_BUFSIZE, r->refset.c_str());
    if (instance_name != nullptr)
        bounded_copy(instance_name, QX_NAME_BUFSIZE, find_object(r->tag)->name.c_str());
    // Its result is not needed: r is already known to be valid, and both outputs may be null.
    QX_ASSEM_ask_instance_position(r->tag, origin, csys_matrix);
    if (transform != nullptr) {
        // For a part occurrence the transform is the whole path's, unit-scaled; for an instance it
        // is the instance's own raw placement.
        Matrix4 m = find_part_occ(component) != nullptr ? occurrence_transform(component) : r->transform;
        copy_matrix(m, transform);
    }
    return 0;
}

extern "C" int QX_ASSEM_ask_component_name(tag_t component, char name[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_ASSEM_ask_component_name");
    if (name == nullptr) return QX_ERR_bad_argument;
    // The buffer is emptied first, so it reads "" on a bad tag.
    name[0] = '\0';
    InstanceRecord* r = component_instance(component);
    if (r == nullptr) return QX_ERR_invalid_tag;
    bounded_copy(name, QX_FSPEC_BUFSIZE, find_object(r->tag)->name.c_str());
    return 0;
}

extern "C" int QX_ASSEM_ask_transform_of_occ(tag_t occurrence, double transform[4][4]) {
    QX_CHECK_FAIL("QX_ASSEM_ask_transform_of_occ");
    // A null output also answers QX_ERR_not_occurrence. Object occurrences are accepted and placed
    // by their part occurrence.
    if (transform == nullptr || QX_ASSEM_is_occurrence(occurrence) == 0) return QX_ERR_not_occurrence;
    copy_matrix(occurrence_transform(occurrence), transform);
    return 0;
}

extern "C" int QX_ASSEM_is_occurrence(tag_t object) {
    // Both part and object occurrences count; dead ones do not.
    const AssemblyStore& a = peek_state<AssemblyStore>();
    if (alive_object(object) == nullptr) return 0;
    return a.occurrences.count(object) || a.object_occurrences.count(object) ? 1 : 0;
}

extern "C" int QX_ASSEM_is_part_occurrence(tag_t object) {
    return assem_peek_part_occ(object) != nullptr ? 1 : 0;
}

extern "C" tag_t QX_ASSEM_ask_prototype_of_occ(tag_t occurrence) {
    // A part occurrence gives its part and an object occurrence the object it stands for. Any
    // other live object gives itself, and a dead tag gives NULL_TAG.
    if (const OccurrenceRecord* r = assem_peek_part_occ(occurrence)) return r->prototype;
    const AssemblyStore& a = peek_state<AssemblyStore>();
    if (auto it = a.object_occurrences.find(occurrence);
        it != a.object_occurrences.end() && alive_object(occurrence))
        return it->second.prototype;
    return alive_object(occurrence) != nullptr ? occurrence : NULL_TAG;
}

extern "C" tag_t QX_ASSEM_ask_part_occurrence(tag_t occurrence) {
    // A part occurrence gives itself, an object occurrence its part occurrence, and anything else
    // NULL_TAG.
    if (assem_peek_part_occ(occurrence) != nullptr) return occurrence;
    const AssemblyStore& a = peek_state<AssemblyStore>();
    if (auto it = a.object_occurrences.find(occurrence);
        it != a.object_occurrences.end() && alive_object(occurrence))
        return it->second.part_occurrence;
    return NULL_TAG;
}

extern "C" tag_t QX_ASSEM_ask_inst_of_part_occ(tag_t part_occurrence) {
    const OccurrenceRecord* r = assem_peek_part_occ(part_occurrence);
    return r != nullptr ? r->instance : NULL_TAG;
}

extern "C" tag_t QX_ASSEM_ask_parent_of_instance(tag_t instance) {
    const InstanceRecord* r = assem_peek_instance(instance);
    return r != nullptr ? r->parent_part : NULL_TAG;
}

extern "C" tag_t QX_ASSEM_ask_child_of_instance(tag_t instance) {
    // A child part that is not loaded answers NULL_TAG; QX_ASSEM_ask_part_name_of_child still
    // names its file.
    InstanceRecord* r = find_instance(instance);
    return r != nullptr && find_part(r->child_part) != nullptr ? r->child_part : NULL_TAG;
}

extern "C" int QX_ASSEM_ask_part_name_of_child(tag_t instance, char part_name[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_ASSEM_ask_part_name_of_child");
    InstanceRecord* r = find_instance(instance);
    if (r == nullptr || part_name == nullptr) return QX_ERR_invalid_tag;
    PartRecord* child = find_part(r->child_part);
    bounded_copy(part_name, QX_FSPEC_BUFSIZE,
                 child != nullptr ? child->file_spec.c_str() : r->child_file.c_str());
    return 0;
}

extern "C" tag_t QX_ASSEM_ask_parent_component(tag_t part_occurrence) {
    const OccurrenceRecord* r = assem_peek_part_occ(part_occurrence);
    return r != nullptr ? r->parent : NULL_TAG;
}

namespace {
tag_t* host_tags(const std::vector<Tag>& tags) {
    // At least one slot is allocated, so an empty list would still get a host block; the callers
    // here only pass non-empty lists.
    auto* out =
        static_cast<tag_t*>(host_alloc(sizeof(tag_t) * (tags.empty() ? 1 : tags.size()), QX_MEM_BLOCK));
    if (out != nullptr && !tags.empty()) std::memcpy(out, tags.data(), sizeof(tag_t) * tags.size());
    return out;
}
} // namespace

extern "C" int QX_ASSEM_ask_part_occ_children(tag_t part_occurrence, tag_t** children) {
    // The count is the result: 0 with a null array for a bad tag, a null output or no children.
    if (children != nullptr) *children = nullptr;
    const OccurrenceRecord* r = assem_peek_part_occ(part_occurrence);
    if (r == nullptr || children == nullptr) return 0;
    if (r->children.empty()) return 0;
    *children = host_tags(r->children);
    return int(r->children.size());
}

extern "C" tag_t QX_ASSEM_ask_root_part_occ(tag_t part) {
    const auto& roots = peek_state<AssemblyStore>().root_occurrence;
    auto it = roots.find(part);
    return it != roots.end() && alive_object(it->second) != nullptr ? it->second : NULL_TAG;
}

extern "C" int QX_ASSEM_ask_instances(tag_t parent_part, int* n, tag_t** instances) {
    QX_CHECK_FAIL("QX_ASSEM_ask_instances");
    if (n == nullptr || instances == nullptr) return QX_ERR_bad_argument;
    *n = 0;
    *instances = nullptr;
    if (find_part(parent_part) == nullptr) return QX_ERR_not_a_part;
    // operator[] on the writable store gives a part with no components an empty list entry, and an
    // empty list answers 0 and a null array.
    std::vector<Tag> list = assembly_store().instances_of_part[parent_part];
    *n = int(list.size());
    if (!list.empty()) *instances = host_tags(list);
    return 0;
}

namespace {
void collect_occs(Tag occ, Tag part, std::vector<Tag>& out) {
    OccurrenceRecord* r = find_part_occ(occ);
    if (r == nullptr) return;
    // Pre-order. Root occurrences (empty path) are left out, so a part is not counted as an
    // occurrence of itself.
    if (r->prototype == part && !r->path.empty()) out.push_back(occ);
    for (Tag child : r->children)
        collect_occs(child, part, out);
}
} // namespace

extern "C" int QX_ASSEM_ask_occs_of_part(tag_t context_part, tag_t part, int* n, tag_t** occurrences) {
    if (occurrences != nullptr) *occurrences = nullptr;
    if (n != nullptr) *n = 0;
    QX_CHECK_FAIL("QX_ASSEM_ask_occs_of_part");
    if (n == nullptr || occurrences == nullptr) return QX_ERR_bad_argument;
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    std::vector<Tag> found;
    // With no context, every root in load order is searched, and each part with components is a
    // root. So when top holds sub and sub holds bolt, bolt's occurrences are found both under top
    // (top/sub/bolt) and under sub (sub/bolt).
    for (Tag root : part_store().load_order) {
        if (context_part != NULL_TAG && root != context_part) continue;
        collect_occs(QX_ASSEM_ask_root_part_occ(root), part, found);
    }
    *n = int(found.size());
    if (!found.empty()) *occurrences = host_tags(found);
    return 0;
}

extern "C" tag_t QX_ASSEM_ask_first_occ_of_part(tag_t context_part, tag_t part) {
    std::vector<Tag> found;
    // Roots are searched in load order, and the first root with any occurrence of the part gives
    // its first one in pre-order.
    for (Tag root : part_store().load_order) {
        if (context_part != NULL_TAG && root != context_part) continue;
        collect_occs(QX_ASSEM_ask_root_part_occ(root), part, found);
        if (!found.empty()) return found.front();
    }
    return NULL_TAG;
}

extern "C" tag_t QX_ASSEM_find_occurrence(tag_t part_occurrence, tag_t object) {
    OccurrenceRecord* occ = find_part_occ(part_occurrence);
    const ObjectHeader* h = alive_object(object);
    // Only an object of the occurrence's own prototype part, not itself an occurrence and not the
    // part, has an occurrence here.
    if (occ == nullptr || h == nullptr || occ->prototype == kNullTag) return NULL_TAG;
    AssemblyStore& a = assembly_store();
    if (a.object_occurrences.count(object) || a.occurrences.count(object)) return NULL_TAG;
    if (h->part != occ->prototype || object == occ->prototype) return NULL_TAG;
    // An instance's occurrence is the child part occurrence already made for it; none is made
    // here.
    if (InstanceRecord* inst = find_instance(object)) {
        (void)inst;
        for (Tag child : occ->children)
            if (a.occurrences.at(child).instance == object) return child;
        return NULL_TAG;
    }
    // Other objects get an object occurrence made on first request and kept per (part occurrence,
    // object) pair, so later calls answer the same tag.
    auto key = std::make_pair(Tag(part_occurrence), Tag(object));
    if (auto it = a.object_occurrence_of.find(key);
        it != a.object_occurrence_of.end() && alive_object(it->second))
        return it->second;
    // The object occurrence is transient and owned by the part that owns the part occurrence, with
    // handle "<occurrence handle>|<object handle>". The delete hook removes it together with its
    // part occurrence or its prototype.
    ObjectHeader& oh = new_object(h->type, h->subtype, find_object(part_occurrence)->part, h->name);
    oh.transient = true;
    oh.handle = object_handle(part_occurrence) + "|" + object_handle(object);
    a.object_occurrences[oh.tag] = {oh.tag, part_occurrence, object};
    a.object_occurrence_of[key] = oh.tag;
    attach_pending_attributes(oh.tag);
    return oh.tag;
}

extern "C" int QX_ASSEM_is_descendant(tag_t part, tag_t ancestor) {
    // Whether `part` lies below `ancestor` through loaded instances, at most 64 levels deep. A
    // part is its own descendant only when it holds itself.
    return below(part, ancestor) ? 1 : 0;
}

extern "C" int QX_ASSEM_is_under(tag_t occurrence, tag_t root_occurrence) {
    // An object occurrence is tested through its part occurrence. The walk goes up the parents, so
    // an occurrence counts as under itself, and anything that is not an occurrence is under
    // nothing.
    for (OccurrenceRecord* r = find_part_occ(QX_ASSEM_ask_part_occurrence(occurrence)); r != nullptr;
         r = find_part_occ(r->parent)) {
        if (r->tag == root_occurrence) return 1;
    }
    return 0;
}

extern "C" int QX_ASSEM_ask_suppress_state(tag_t component, int* suppressed) {
    QX_CHECK_FAIL("QX_ASSEM_ask_suppress_state");
    InstanceRecord* r = component_instance(component);
    if (r == nullptr || suppressed == nullptr) return QX_ERR_invalid_tag;
    *suppressed = r->suppressed ? 1 : 0;
    return 0;
}

extern "C" int QX_ASSEM_set_suppress_state(tag_t component, int suppressed) {
    QX_CHECK_FAIL("QX_ASSEM_set_suppress_state");
    InstanceRecord* r = component_instance(component);
    if (r == nullptr) return QX_ERR_invalid_tag;
    // Set through one part occurrence, it changes every occurrence of the instance. A component
    // with a suppression expression has its state set again by the next model update.
    r->suppressed = suppressed != 0;
    note_part_modified(r->parent_part);
    return 0;
}

extern "C" int QX_ASSEM_ask_suppress_exp(tag_t component, char** expression) {
    QX_CHECK_FAIL("QX_ASSEM_ask_suppress_exp");
    if (expression == nullptr) return QX_ERR_bad_argument;
    *expression = nullptr;
    InstanceRecord* r = component_instance(component);
    if (r == nullptr) return QX_ERR_invalid_tag;
    *expression = host_strdup(r->suppression_expression.c_str());
    return 0;
}

extern "C" int QX_ASSEM_set_suppress_exp(tag_t component, const char* expression) {
    QX_CHECK_FAIL("QX_ASSEM_set_suppress_exp");
    InstanceRecord* r = component_instance(component);
    if (r == nullptr) return QX_ERR_invalid_tag;
    // Not evaluated here. A null expression clears it, and the update step then leaves the state
    // as it is set.
    r->suppression_expression = expression != nullptr ? expression : "";
    note_part_modified(r->parent_part);
    return 0;
}

extern "C" int QX_ASSEM_ask_ref_set_name(tag_t component, char refset_name[QX_NAME_BUFSIZE]) {
    QX_CHECK_FAIL("QX_ASSEM_ask_ref_set_name");
    if (refset_name == nullptr) return QX_ERR_bad_argument;
    refset_name[0] = '\0';
    InstanceRecord* r = component_instance(component);
    if (r == nullptr) return QX_ERR_invalid_tag;
    bounded_copy(refset_name, QX_NAME_BUFSIZE, r->refset.c_str());
    return 0;
}

extern "C" int QX_ASSEM_replace_refset(int n, const tag_t* components, const char* refset_name) {
    QX_CHECK_FAIL("QX_ASSEM_replace_refset");
    if (n < 0 || (n > 0 && components == nullptr)) return QX_ERR_bad_argument;
    std::string name = refset_name != nullptr ? refset_name : "";
    // Every component is checked before any changes, so a bad tag or an unknown name leaves all of
    // them as they were; n of 0 does nothing.
    for (int i = 0; i < n; ++i) {
        InstanceRecord* r = component_instance(components[i]);
        if (r == nullptr) return QX_ERR_invalid_tag;
        if (!refset_known(r->child_part, name)) return QX_ERR_no_refset;
    }
    for (int i = 0; i < n; ++i) {
        InstanceRecord* r = component_instance(components[i]);
        r->refset = name;
        note_part_modified(r->parent_part);
    }
    return 0;
}

extern "C" tag_t QX_ASSEM_ask_work_occurrence(void) {
    // A recorded work occurrence that is no longer a live part occurrence answers NULL_TAG.
    Tag occ = part_store().work_occurrence;
    return find_part_occ(occ) != nullptr ? occ : NULL_TAG;
}

extern "C" int QX_ASSEM_set_work_occurrence(tag_t occurrence) {
    QX_CHECK_FAIL("QX_ASSEM_set_work_occurrence");
    OccurrenceRecord* r = find_part_occ(occurrence);
    if (r == nullptr) return QX_ERR_not_occurrence;
    // The work part becomes the occurrence's part; a root occurrence may also be the work
    // occurrence.
    if (find_part(r->prototype) == nullptr) return QX_ERR_not_a_part;
    part_store().work_part = r->prototype;
    part_store().work_occurrence = occurrence;
    return 0;
}

namespace {
int walk(Tag occ, int depth, QX_ASSEM_visit_fn_t visit, void* data) {
    OccurrenceRecord* r = find_part_occ(occ);
    if (r == nullptr) return 0;
    // Pre-order from `start` at depth 0. A non-zero result from the visitor stops the whole walk
    // and is returned.
    if (int rc = visit(occ, depth, data)) return rc;
    std::vector<Tag> children = r->children; // the visitor may change the model
    for (Tag child : children) {
        if (int rc = walk(child, depth + 1, visit, data)) return rc;
    }
    return 0;
}
} // namespace

extern "C" int QX_ASSEM_walk_occurrences(tag_t start, QX_ASSEM_visit_fn_t visit, void* data) {
    // An unknown start is refused before the visitor is called.
    if (visit == nullptr || find_part_occ(start) == nullptr) return QX_ERR_bad_argument;
    return walk(start, 0, visit, data);
}
