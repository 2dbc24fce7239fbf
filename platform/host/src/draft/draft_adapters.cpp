// Drafting's calls into the other areas of the host: assemblies, attributes, user-defined objects,
// the scripted user and the transcript go to those areas; bodies and the model points of objects
// come from the modelled geometry.
#include "draft/draft_adapters.h"

#include "core_model/core.h"
#include "geom/geom_api.h"
#include "geom/mating_store.h"
#include "model/hooks.h"
#include "model/parts.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/path.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/tabnote.h"
#include "qx/transcript.h"
#include "qx/udobj.h"
#include "qx/ui.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <unordered_map>

namespace qx::draft {

std::vector<Tag> adapter_child_occurrences(Tag part_or_occurrence) {
    std::vector<Tag> alive;
    // The top-level occurrences of a part are the children of its root occurrence.
    tag_t from = part_or_occurrence;
    // A part is resolved to its root occurrence and an occurrence is used as it is. Any other tag
    // gives an empty list.
    if (find_part(part_or_occurrence) != nullptr) {
        from = QX_ASSEM_ask_root_part_occ(part_or_occurrence);
    } else if (QX_ASSEM_is_part_occurrence(part_or_occurrence) != 1) {
        from = kNullTag;
    }
    if (from == kNullTag) return alive;
    tag_t* children = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(from, &children);
    // The children are copied out so that the host array can be freed straight after.
    for (int i = 0; i < n && children != nullptr; ++i)
        alive.push_back(children[i]);
    QX_free(children);
    return alive;
}

bool adapter_is_occurrence(Tag object) {
    return QX_ASSEM_is_part_occurrence(object) == 1;
}

Tag adapter_prototype(Tag occurrence) {
    return QX_ASSEM_is_part_occurrence(occurrence) == 1 ? QX_ASSEM_ask_prototype_of_occ(occurrence)
                                                        : kNullTag;
}

Tag adapter_parent_occurrence(Tag occurrence) {
    if (QX_ASSEM_is_part_occurrence(occurrence) != 1) return kNullTag;
    // A root occurrence stands for the part itself: occurrences right below it have no parent.
    tag_t parent = QX_ASSEM_ask_parent_component(occurrence);
    // A parent that itself has no parent is the root occurrence, so its children report no parent.
    if (parent == kNullTag || QX_ASSEM_ask_parent_component(parent) == kNullTag) return kNullTag;
    return parent;
}

std::string adapter_component_name(Tag occurrence) {
    // If the lookup fails the name is empty.
    char name[QX_FSPEC_BUFSIZE] = "";
    if (QX_ASSEM_ask_component_name(occurrence, name) != 0) return {};
    return name;
}

std::string adapter_reference_set(Tag occurrence) {
    char name[QX_NAME_BUFSIZE] = "";
    if (QX_ASSEM_ask_ref_set_name(occurrence, name) != 0) return {};
    return name;
}

namespace {
// Whether the part's reference sets of that name hold the object; true when it has none of them.
bool held_by(Tag part, const std::string& name, Tag object) {
    // Cycles every reference set of that name in the part and returns true at the first one that
    // lists object. It returns false only when at least one such set exists and none of them holds
    // the object.
    tag_t set = kNullTag;
    bool found = false;
    while (QX_OBJ_cycle_by_name_and_type(part, name.c_str(), QX_reference_set_type, &set) == 0 &&
           set != kNullTag) {
        found = true;
        int n = 0;
        tag_t* members = nullptr;
        bool in = false;
        if (QX_ASSEM_ask_ref_set_members(set, &n, &members) == 0)
            for (int i = 0; i < n && members != nullptr && !in; ++i)
                in = members[i] == object;
        QX_free(members);
        if (in) return true;
    }
    return !found;
}
} // namespace

bool adapter_held_by_reference_sets(Tag body, Tag occurrence, const std::string& name) {
    // An empty name means no filtering. The body, mapped to its prototype if it is an occurrence,
    // must be held by its owning part's sets of that name. Then, at each level from occurrence up
    // to just below the root, the instance of that occurrence must be held by the parent part's
    // sets of the same name.
    if (name.empty()) return true;
    Tag prototype = QX_ASSEM_is_occurrence(body) == 1 ? QX_ASSEM_ask_prototype_of_occ(body) : body;
    tag_t owner = kNullTag;
    if (QX_OBJ_ask_owning_part(prototype, &owner) != 0 || !held_by(owner, name, prototype)) return false;
    for (Tag o = occurrence; o != kNullTag; o = QX_ASSEM_ask_parent_component(o)) {
        Tag parent = QX_ASSEM_ask_parent_component(o);
        if (parent == kNullTag) break; // the root occurrence: the part itself
        Tag parent_part = QX_ASSEM_ask_prototype_of_occ(parent);
        if (parent_part != kNullTag && !held_by(parent_part, name, QX_ASSEM_ask_inst_of_part_occ(o)))
            return false;
    }
    return true;
}

std::string adapter_part_name(Tag part) {
    const PartRecord* record = find_part(part);
    if (record == nullptr) return {};
    std::string name = record->file_spec;
    size_t slash = name.find_last_of("/\\");
    // Strips the directory (either slash kind) and only the last extension: "dir/a.b.prt" becomes
    // "a.b".
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}

int adapter_part_units(Tag part) {
    const PartRecord* record = find_part(part);
    // An unknown part reports millimetres.
    return record == nullptr ? kUnitsMm : record->units;
}

bool adapter_string_attribute(Tag object, const std::string& title, std::string* value) {
    char text[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // A failed lookup or an absent attribute returns false and leaves *value untouched. The text
    // is limited to a buffer of QX_NAME_BUFSIZE.
    if (QX_ATTR_ask_string(object, title.c_str(), text, &found) != 0 || found == 0) return false;
    if (value != nullptr) *value = text;
    return true;
}

std::unordered_map<Tag, std::string> adapter_string_attribute_holders(const std::string& title) {
    std::unordered_map<Tag, std::string> holders;
    for (const auto& [object, list] : attribute_store().by_object) {
        for (const Attribute& a : list) {
            // Only each object's first attribute with the title counts: if that one is not a
            // string, the object is left out even when a later attribute of that title is a
            // string.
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
    tag_t* occurrences = nullptr;
    // On failure the count is 0, and the array is freed either way.
    if (QX_ASSEM_ask_occs_of_part(kNullTag, part, &n, &occurrences) != 0) n = 0;
    QX_free(occurrences);
    return n;
}

std::vector<BodyBox> adapter_bodies(Tag part, bool boxed) {
    // The solid bodies of the modelled geometry: the part's own, then those every occurrence below
    // it shows through its reference set, boxed from their B-rep.
    std::vector<BodyBox> out;
    // Each seen body carries six box values, minimum x,y,z and then maximum x,y,z, which become
    // the two corners.
    for (const GeomSeenBody& seen : geom_solid_bodies_seen(part, boxed, true)) {
        out.push_back({seen.body,
                       seen.occurrence,
                       {seen.box[0], seen.box[1], seen.box[2]},
                       {seen.box[3], seen.box[4], seen.box[5]}});
    }
    return out;
}

bool adapter_object_point(Tag object, Tag other, int association, int modifier, Vec3* point) {
    double at[3];
    if (!geom_object_point(object, other, association, modifier, at)) return false;
    *point = {at[0], at[1], at[2]};
    return true;
}

Tag adapter_make_line(Tag part, const Vec3& start, const Vec3& end) {
    // The geometry area makes curves in the work part: the part is the work part meanwhile.
    PartStore& parts = part_store();
    Tag work = parts.work_part;
    // The work part is swapped for the creation call and restored afterwards whether or not the
    // line was made.
    parts.work_part = part;
    tag_t line = kNullTag;
    int rc = QX_CURVE_create_line(start.data(), end.data(), &line);
    part_store().work_part = work;
    return rc == 0 ? line : kNullTag;
}

void adapter_delete_curve(Tag curve) {
    // Only live curves are deleted; dead or unknown tags are ignored.
    if (alive_object(curve) != nullptr) QX_CURVE_delete(curve);
}

Tag adapter_udo_create(Tag part, const std::string& class_name) {
    (void)part; // the host makes user-defined objects in the work part
    unsigned int class_id = 0;
    // The class is looked up by name. If the lookup fails or gives id 0, the class is created with
    // the name as both its name and its label.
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
    // The host's scripted user: a position given (response 1 or 2) places, anything else abandons.
    double at[3] = {0, 0, 0};
    unsigned int view = 0;
    int response = 0;
    if (QX_UI_specify_screen_position(prompt.c_str(), nullptr, nullptr, at, &view, &response) != 0)
        return false;
    // Any response other than 1 or 2 counts as abandoning, and *position is left untouched.
    if (response != 1 && response != 2) return false;
    if (position != nullptr) *position = {at[0], at[1], at[2]};
    return true;
}

int adapter_dialog_response(const std::string& dialog) {
    adapter_record("dialog: " + dialog);
    // The scripted user answers; with nothing scripted the dialog is cancelled (3).
    int response = 3;
    // A failing dialog call also returns 3, the same as a cancel.
    if (QX_UI_run_host_dialog(dialog.c_str(), &response) != 0) return 3;
    return response;
}

void adapter_record(const std::string& line) {
    transcript_add(TranscriptKind::TemporaryDisplay, "drafting", line);
}

std::string adapter_handle_of(Tag object) {
    const ObjectHeader* header = find_object(object);
    if (header == nullptr) return {};
    // A stored handle always wins. An object of a loaded part, other than the part itself, gets a
    // persistent handle now. Anything else gets "T" plus its tag: tag 42 gives "T42", which
    // adapter_tag_of_handle reads back.
    if (!header->handle.empty()) return header->handle;
    // An object of a part gets its persistent handle now, which the part file keeps.
    if (find_part(header->part) != nullptr && header->part != object) return object_handle(object);
    return std::string("T") + std::to_string(object);
}

Tag adapter_tag_of_handle(const std::string& handle) {
    if (handle.empty()) return kNullTag;
    for (const auto& [tag, header] : object_table().objects) {
        // A linear scan over every object. A match on an object that is not alive gives null at
        // once, without trying the "T" form.
        if (header.handle == handle) return header.status == kStatusAlive ? tag : kNullTag;
    }
    if (handle[0] == 'T') {
        // strtoul reads the digits after "T", so "T42" gives 42, and that tag is returned only if
        // it is alive.
        Tag tag = static_cast<Tag>(std::strtoul(handle.c_str() + 1, nullptr, 10));
        return alive_object(tag) != nullptr ? tag : kNullTag;
    }
    return kNullTag;
}

void adapter_part_changed(Tag part) {
    note_part_modified(part);
}

Tag adapter_saved_object_of_handle(const std::string& handle) {
    if (handle.empty()) return kNullTag;
    // A live tag wins. Otherwise the geometry area looks the handle up as a saved-object
    // reference, passed as a JSON string.
    if (Tag found = adapter_tag_of_handle(handle)) return found;
    return geom::saved_object_of_ref(nlohmann::json(handle));
}

Tag adapter_loaded_part(const std::string& file_spec) {
    for (const auto& [tag, record] : peek_state<PartStore>().parts) {
        // Returns the first loaded part whose file same_part_file matches, or null if none does.
        if (same_part_file(record.file_spec, file_spec)) return tag;
    }
    return kNullTag;
}

bool adapter_read_part_file_section(const std::string& file_spec, const std::string& key,
                                    nlohmann::json* out) {
    std::ifstream in(Path::From(file_spec).ToNative());
    if (!in) return false;
    // Parsed with exceptions off, so malformed JSON gives a discarded value and false instead of a
    // throw. The sections are read from "sections" when that key exists, otherwise from the top
    // level.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    const nlohmann::json* sections = doc.contains("sections") ? &doc["sections"] : &doc;
    if (!sections->is_object() || !sections->contains(key)) return false;
    *out = (*sections)[key];
    return true;
}

void adapter_throw(int code) {
    // Turns the code into a TableError exception, so callers must be ready for it to propagate.
    throw OKV::Annot::TableError(code);
}

} // namespace qx::draft
