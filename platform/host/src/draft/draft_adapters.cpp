// Drafting's calls into the other areas of the host: assemblies, attributes, user-defined objects,
// the scripted user and the transcript go to those areas; bodies and the model points of objects
// come from the modelled geometry. The assemblies and boxed bodies that tests build through the
// test_ functions are a small stand-in model kept here, asked after the host's own.
#include "draft/draft_adapters.h"

#include "core_model/core.h"
#include "geom/geom_api.h"
#include "model/hooks.h"
#include "model/parts.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/scripted_user.h"
#include "qx/tabnote.h"
#include "qx/transcript.h"
#include "qx/udobj.h"
#include "qx/ui.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <fstream>
#include <unordered_map>

namespace qx::draft {

namespace {

constexpr int kComponentType = 63;
constexpr int kBodyType = 70;

struct Occurrence {
    Tag assembly = kNullTag;   // part the occurrence lives in
    Tag parent = kNullTag;     // parent occurrence, 0 at the top
    Tag prototype = kNullTag;
    std::string name;
};

struct ScriptedAnswer {
    bool given = false;
    Vec3 position{};
};

struct AdapterStore {
    std::unordered_map<Tag, Occurrence> occurrences;
    std::unordered_map<Tag, std::vector<Tag>> children;   // part or occurrence -> child occurrences
    std::vector<BodyBox> bodies;
    std::map<Tag, Tag> body_part;
    std::deque<ScriptedAnswer> positions;
    std::vector<std::string> transcript;
};

AdapterStore& adapters() { return state<AdapterStore>(); }

// A deleted occurrence of the stand-in assembly leaves its parent's list of children, so that the
// lists hold alive occurrences only and walking an assembly needs no object lookups.
void forget_deleted_occurrence(Tag tag) {
    AdapterStore& a = adapters();
    auto it = a.occurrences.find(tag);
    if (it == a.occurrences.end()) return;
    auto kids = a.children.find(it->second.parent != kNullTag ? it->second.parent : it->second.assembly);
    if (kids != a.children.end()) kids->second.erase(std::remove(kids->second.begin(), kids->second.end(), tag), kids->second.end());
}

const Registrar register_hooks([] { register_delete_hook(&forget_deleted_occurrence); });

} // namespace

std::vector<Tag> adapter_child_occurrences(Tag part_or_occurrence) {
    std::vector<Tag> alive;
    auto& kids = adapters().children;
    auto it = kids.find(part_or_occurrence);
    if (it != kids.end()) return it->second;
    // An occurrence of the stand-in assembly without children of its own is a leaf.
    if (adapters().occurrences.count(part_or_occurrence) != 0) return alive;
    // The host's assembly: the top-level occurrences of a part are the children of its root
    // occurrence.
    tag_t from = part_or_occurrence;
    if (find_part(part_or_occurrence) != nullptr) {
        from = QX_ASSEM_ask_root_part_occ(part_or_occurrence);
    } else if (QX_ASSEM_is_part_occurrence(part_or_occurrence) != 1) {
        from = kNullTag;
    }
    if (from == kNullTag) return alive;
    tag_t* children = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(from, &children);
    for (int i = 0; i < n && children != nullptr; ++i) alive.push_back(children[i]);
    QX_free(children);
    return alive;
}

bool adapter_is_occurrence(Tag object) {
    return adapters().occurrences.count(object) != 0 || QX_ASSEM_is_part_occurrence(object) == 1;
}

Tag adapter_prototype(Tag occurrence) {
    auto& occ = adapters().occurrences;
    auto it = occ.find(occurrence);
    if (it != occ.end()) return it->second.prototype;
    return QX_ASSEM_is_part_occurrence(occurrence) == 1 ? QX_ASSEM_ask_prototype_of_occ(occurrence) : kNullTag;
}

Tag adapter_parent_occurrence(Tag occurrence) {
    auto& occ = adapters().occurrences;
    auto it = occ.find(occurrence);
    if (it != occ.end()) return it->second.parent;
    if (QX_ASSEM_is_part_occurrence(occurrence) != 1) return kNullTag;
    // A root occurrence stands for the part itself: occurrences right below it have no parent.
    tag_t parent = QX_ASSEM_ask_parent_component(occurrence);
    if (parent == kNullTag || QX_ASSEM_ask_parent_component(parent) == kNullTag) return kNullTag;
    return parent;
}

std::string adapter_component_name(Tag occurrence) {
    auto& occ = adapters().occurrences;
    auto it = occ.find(occurrence);
    if (it != occ.end()) return it->second.name;
    char name[QX_FSPEC_BUFSIZE] = "";
    if (QX_ASSEM_ask_component_name(occurrence, name) != 0) return {};
    return name;
}

std::string adapter_part_name(Tag part) {
    const PartRecord* record = find_part(part);
    if (record == nullptr) return {};
    std::string name = record->file_spec;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}

int adapter_part_units(Tag part) {
    const PartRecord* record = find_part(part);
    return record == nullptr ? kUnitsMm : record->units;
}

bool adapter_string_attribute(Tag object, const std::string& title, std::string* value) {
    char text[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (QX_ATTR_ask_string(object, title.c_str(), text, &found) != 0 || found == 0) return false;
    if (value != nullptr) *value = text;
    return true;
}

std::unordered_map<Tag, std::string> adapter_string_attribute_holders(const std::string& title) {
    std::unordered_map<Tag, std::string> holders;
    for (const auto& [object, list] : attribute_store().by_object) {
        for (const Attribute& a : list) {
            if (a.title == title) {
                if (a.type == kAttrString) holders.emplace(object, a.text);
                break;
            }
        }
    }
    return holders;
}

int adapter_occurrence_count(Tag part) {
    int n = 0;
    for (const auto& [tag, occ] : adapters().occurrences) {
        if (occ.prototype == part && alive_object(tag) != nullptr) ++n;
    }
    int host = 0;
    tag_t* occurrences = nullptr;
    if (QX_ASSEM_ask_occs_of_part(kNullTag, part, &host, &occurrences) == 0) n += host;
    QX_free(occurrences);
    return n;
}

std::vector<BodyBox> adapter_bodies(Tag part) {
    // The solid bodies of the modelled geometry: the part's own, then those of every occurrence
    // below it, boxed from their B-rep.
    std::vector<BodyBox> out;
    for (const GeomSeenBody& seen : geom_solid_bodies_seen(part)) {
        out.push_back({seen.body, seen.occurrence, {seen.box[0], seen.box[1], seen.box[2]},
                       {seen.box[3], seen.box[4], seen.box[5]}});
    }
    // Bodies that tests place through the stand-in.
    std::vector<Tag> owners{part};
    for (size_t i = 0; i < owners.size(); ++i) {
        for (Tag child : adapter_child_occurrences(owners[i])) owners.push_back(child);
    }
    std::set<Tag> seen(owners.begin(), owners.end());
    for (const BodyBox& body : adapters().bodies) {
        if (alive_object(body.body) == nullptr) continue;
        Tag owner = body.occurrence != kNullTag ? body.occurrence : adapters().body_part[body.body];
        if (seen.count(owner) != 0) out.push_back(body);
    }
    return out;
}

bool adapter_object_point(Tag object, Tag other, int association, int modifier, Vec3* point) {
    double at[3];
    if (geom_object_point(object, other, association, modifier, at)) {
        *point = {at[0], at[1], at[2]};
        return true;
    }
    // Bodies that tests place through the stand-in: an object's box gives its end points
    // (corners) and its centre.
    auto box_of = [](Tag t, BodyBox* out) {
        for (const BodyBox& b : adapters().bodies) {
            if (b.body == t) {
                *out = b;
                return true;
            }
        }
        return false;
    };
    BodyBox box;
    if (!box_of(object, &box)) return false;
    Vec3 centre{(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2, (box.min[2] + box.max[2]) / 2};
    switch (association) {
    case 1: *point = modifier == 2 ? box.max : box.min; return true;
    case 2: *point = centre; return true;
    case 4: {
        BodyBox second;
        if (!box_of(other, &second)) return false;
        for (int i = 0; i < 3; ++i) (*point)[i] = (centre[i] + (second.min[i] + second.max[i]) / 2) / 2;
        return true;
    }
    default: return false;
    }
}

Tag adapter_make_line(Tag part, const Vec3& start, const Vec3& end) {
    // The geometry area makes curves in the work part: the part is the work part meanwhile.
    PartStore& parts = part_store();
    Tag work = parts.work_part;
    parts.work_part = part;
    tag_t line = kNullTag;
    int rc = QX_CURVE_create_line(start.data(), end.data(), &line);
    part_store().work_part = work;
    return rc == 0 ? line : kNullTag;
}

void adapter_delete_curve(Tag curve) {
    if (alive_object(curve) != nullptr) QX_CURVE_delete(curve);
}

Tag adapter_udo_create(Tag part, const std::string& class_name) {
    (void)part;   // the host makes user-defined objects in the work part
    unsigned int class_id = 0;
    if (UDOBJ_ask_class_id_of_name(class_name.c_str(), &class_id) != 0 || class_id == 0) {
        if (UDOBJ_create_class(class_name.c_str(), class_name.c_str(), &class_id) != 0) return kNullTag;
    }
    tag_t udo = kNullTag;
    if (UDOBJ_create_udo(class_id, &udo) != 0) return kNullTag;
    return udo;
}

void adapter_udo_add_link(Tag udo, int link_type, Tag target) {
    QX_UDOBJ_link_t link{link_type, target, 0};
    UDOBJ_add_links(udo, 1, &link);
}

void adapter_udo_add_ints(Tag udo, const std::vector<int>& values) {
    UDOBJ_add_integers(udo, static_cast<int>(values.size()), values.data());
}

void adapter_udo_add_doubles(Tag udo, const std::vector<double>& values) {
    constexpr unsigned int kLegacyUnitCode = 201606048;
    UDOBJ_add_doubles_legacy(udo, kLegacyUnitCode, static_cast<int>(values.size()), values.data());
}

void adapter_udo_add_string(Tag udo, const std::string& value) {
    const char* text = value.c_str();
    UDOBJ_add_strings(udo, 1, &text);
}

bool adapter_ask_position(const std::string& prompt, Vec3* position) {
    auto& queue = adapters().positions;
    if (!queue.empty()) {
        adapter_record("prompt: " + prompt);
        ScriptedAnswer answer = queue.front();
        queue.pop_front();
        if (answer.given && position != nullptr) *position = answer.position;
        return answer.given;
    }
    // The host's scripted user: a position given (response 1 or 2) places, anything else abandons.
    double at[3] = {0, 0, 0};
    unsigned int view = 0;
    int response = 0;
    if (QX_UI_specify_screen_position(prompt.c_str(), nullptr, nullptr, at, &view, &response) != 0) return false;
    if (response != 1 && response != 2) return false;
    if (position != nullptr) *position = {at[0], at[1], at[2]};
    return true;
}

int adapter_dialog_response(const std::string& dialog) {
    adapter_record("dialog: " + dialog);
    // The scripted user answers; with nothing scripted the dialog is cancelled (3).
    int response = 3;
    if (QX_UI_run_host_dialog(dialog.c_str(), &response) != 0) return 3;
    return response;
}

void adapter_record(const std::string& line) {
    adapters().transcript.push_back(line);
    transcript_add(TranscriptKind::TemporaryDisplay, "drafting", line);
}

std::string adapter_handle_of(Tag object) {
    const ObjectHeader* header = find_object(object);
    if (header == nullptr) return {};
    if (!header->handle.empty()) return header->handle;
    return std::string("T") + std::to_string(object);
}

Tag adapter_tag_of_handle(const std::string& handle) {
    if (handle.empty()) return kNullTag;
    for (const auto& [tag, header] : object_table().objects) {
        if (header.handle == handle) return header.status == kStatusAlive ? tag : kNullTag;
    }
    if (handle[0] == 'T') {
        Tag tag = static_cast<Tag>(std::strtoul(handle.c_str() + 1, nullptr, 10));
        return alive_object(tag) != nullptr ? tag : kNullTag;
    }
    return kNullTag;
}

Tag adapter_loaded_part(const std::string& file_spec) {
    for (const auto& [tag, record] : part_store().parts) {
        if (record.file_spec == file_spec) return tag;
    }
    return kNullTag;
}

bool adapter_read_part_file_section(const std::string& file_spec, const std::string& key, nlohmann::json* out) {
    std::string path = file_spec;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(path);
    if (!in) return false;
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    const nlohmann::json* sections = doc.contains("sections") ? &doc["sections"] : &doc;
    if (!sections->is_object() || !sections->contains(key)) return false;
    *out = (*sections)[key];
    return true;
}

void adapter_throw(int code) { throw OKV::Annot::TableError(code); }

Tag test_add_part(const std::string& file_spec, int units) {
    std::string name = file_spec;
    Tag tag = new_object(kPartType, 0, kNullTag, name).tag;
    PartRecord& record = part_store().parts[tag];
    record.tag = tag;
    record.file_spec = file_spec;
    record.units = units;
    if (part_store().work_part == kNullTag) part_store().work_part = tag;
    if (part_store().display_part == kNullTag) part_store().display_part = tag;
    return tag;
}

Tag test_add_occurrence(Tag parent, Tag prototype, const std::string& name) {
    AdapterStore& a = adapters();
    auto parent_occ = a.occurrences.find(parent);
    Tag assembly = parent_occ == a.occurrences.end() ? parent : parent_occ->second.prototype;
    Tag tag = new_object(kComponentType, 0, assembly, name).tag;
    Occurrence& occ = a.occurrences[tag];
    occ.assembly = assembly;
    occ.parent = parent_occ == a.occurrences.end() ? kNullTag : parent;
    occ.prototype = prototype;
    occ.name = name;
    a.children[parent].push_back(tag);
    return tag;
}

void test_set_attribute(Tag object, const std::string& title, const std::string& value) {
    QX_ATTR_assign_string(object, title.c_str(), value.c_str());
}

Tag test_add_body(Tag part, Tag occurrence, const Vec3& min, const Vec3& max) {
    Tag tag = new_object(kBodyType, 0, part).tag;
    adapters().bodies.push_back({tag, occurrence, min, max});
    adapters().body_part[tag] = part;
    return tag;
}

void test_script_position(const Vec3& position) { adapters().positions.push_back({true, position}); }
void test_script_abandon() { adapters().positions.push_back({false, {}}); }
void test_script_dialog(int response) { qx::scripted_user().answer_response(response); }
const std::vector<std::string>& test_transcript() { return adapters().transcript; }

bool test_udo(Tag udo, TestUdo* out) {
    QX_UDOBJ_all_data_t data{};
    if (UDOBJ_ask_udo_data(udo, &data) != 0) return false;
    *out = TestUdo{};
    const ObjectHeader* header = find_object(udo);
    out->part = header != nullptr ? header->part : kNullTag;
    for (int i = 0; i < data.num_links; ++i) out->links.push_back({data.links[i].link_type, data.links[i].assoc_tag});
    out->ints.assign(data.ints, data.ints + data.num_ints);
    out->doubles.assign(data.doubles, data.doubles + data.num_doubles);
    for (int i = 0; i < data.num_strings; ++i) out->strings.push_back(data.strings[i]);
    UDOBJ_free_udo_data(&data);
    return true;
}

std::vector<Tag> test_udos_of_class(Tag part, const std::string& class_name) {
    std::vector<Tag> out;
    unsigned int class_id = 0;
    if (UDOBJ_ask_class_id_of_name(class_name.c_str(), &class_id) != 0 || class_id == 0) return out;
    tag_t udo = kNullTag;
    while (UDOBJ_cycle_udos_by_class(part, class_id, &udo) == 0 && udo != kNullTag) out.push_back(udo);
    return out;
}

} // namespace qx::draft
