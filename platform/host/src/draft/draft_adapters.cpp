// Drafting's calls into the other areas of the host. Until those areas are joined in, the
// calls work on a small stand-in model of their own (occurrences, attributes, bodies, user-defined
// objects, scripted answers), which tests fill through the test_ functions.
#include "draft/draft_adapters.h"

#include "model/parts.h"
#include "qx/tabnote.h"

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
    std::unordered_map<Tag, std::map<std::string, std::string>> attributes;
    std::vector<BodyBox> bodies;
    std::map<Tag, Tag> body_part;
    std::map<Tag, TestUdo> udos;
    std::deque<ScriptedAnswer> positions;
    std::deque<int> dialogs;
    std::vector<std::string> transcript;
};

AdapterStore& adapters() { return state<AdapterStore>(); }

} // namespace

std::vector<Tag> adapter_child_occurrences(Tag part_or_occurrence) {
    auto& kids = adapters().children;
    auto it = kids.find(part_or_occurrence);
    if (it == kids.end()) return {};
    std::vector<Tag> alive;
    for (Tag t : it->second) {
        if (alive_object(t) != nullptr) alive.push_back(t);
    }
    return alive;
}

bool adapter_is_occurrence(Tag object) { return adapters().occurrences.count(object) != 0; }

Tag adapter_prototype(Tag occurrence) {
    auto& occ = adapters().occurrences;
    auto it = occ.find(occurrence);
    return it == occ.end() ? kNullTag : it->second.prototype;
}

Tag adapter_parent_occurrence(Tag occurrence) {
    auto& occ = adapters().occurrences;
    auto it = occ.find(occurrence);
    return it == occ.end() ? kNullTag : it->second.parent;
}

std::string adapter_component_name(Tag occurrence) {
    auto& occ = adapters().occurrences;
    auto it = occ.find(occurrence);
    return it == occ.end() ? std::string() : it->second.name;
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
    auto& attrs = adapters().attributes;
    auto it = attrs.find(object);
    if (it == attrs.end()) return false;
    auto at = it->second.find(title);
    if (at == it->second.end()) return false;
    if (value != nullptr) *value = at->second;
    return true;
}

int adapter_occurrence_count(Tag part) {
    int n = 0;
    for (const auto& [tag, occ] : adapters().occurrences) {
        if (occ.prototype == part && alive_object(tag) != nullptr) ++n;
    }
    return n;
}

std::vector<BodyBox> adapter_bodies(Tag part) {
    // The part's own bodies, then those of every occurrence below it.
    std::vector<BodyBox> out;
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
    // Stand-in geometry: an object's box gives its end points (corners) and its centre.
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

Tag adapter_udo_create(Tag part, const std::string& class_name) {
    Tag tag = new_object(200, 0, part).tag;
    TestUdo& udo = adapters().udos[tag];
    udo.part = part;
    udo.class_name = class_name;
    return tag;
}

void adapter_udo_add_link(Tag udo, int link_type, Tag target) {
    auto& links = adapters().udos[udo].links;
    // Links stay grouped by type, in insertion order within a type.
    auto at = std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.first > link_type; });
    links.insert(at, {link_type, target});
}

void adapter_udo_add_ints(Tag udo, const std::vector<int>& values) {
    auto& v = adapters().udos[udo].ints;
    v.insert(v.end(), values.begin(), values.end());
}

void adapter_udo_add_doubles(Tag udo, const std::vector<double>& values) {
    auto& v = adapters().udos[udo].doubles;
    v.insert(v.end(), values.begin(), values.end());
}

void adapter_udo_add_string(Tag udo, const std::string& value) { adapters().udos[udo].strings.push_back(value); }

bool adapter_ask_position(const std::string& prompt, Vec3* position) {
    adapter_record("prompt: " + prompt);
    auto& queue = adapters().positions;
    if (queue.empty()) {
        adapter_record("no scripted position: abandoned");
        return false;
    }
    ScriptedAnswer answer = queue.front();
    queue.pop_front();
    if (answer.given && position != nullptr) *position = answer.position;
    return answer.given;
}

int adapter_dialog_response(const std::string& dialog) {
    adapter_record("dialog: " + dialog);
    auto& queue = adapters().dialogs;
    if (queue.empty()) return 3;
    int response = queue.front();
    queue.pop_front();
    return response;
}

void adapter_record(const std::string& line) { adapters().transcript.push_back(line); }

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
    adapters().attributes[object][title] = value;
}

Tag test_add_body(Tag part, Tag occurrence, const Vec3& min, const Vec3& max) {
    Tag tag = new_object(kBodyType, 0, part).tag;
    adapters().bodies.push_back({tag, occurrence, min, max});
    adapters().body_part[tag] = part;
    return tag;
}

void test_script_position(const Vec3& position) { adapters().positions.push_back({true, position}); }
void test_script_abandon() { adapters().positions.push_back({false, {}}); }
void test_script_dialog(int response) { adapters().dialogs.push_back(response); }
const std::vector<std::string>& test_transcript() { return adapters().transcript; }

const TestUdo* test_udo(Tag udo) {
    auto& udos = adapters().udos;
    auto it = udos.find(udo);
    return it == udos.end() ? nullptr : &it->second;
}

std::vector<Tag> test_udos_of_class(Tag part, const std::string& class_name) {
    std::vector<Tag> out;
    for (const auto& [tag, udo] : adapters().udos) {
        if (udo.part == part && udo.class_name == class_name && alive_object(tag) != nullptr) out.push_back(tag);
    }
    return out;
}

} // namespace qx::draft
