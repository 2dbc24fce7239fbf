// Objects: type, name, status, owning part, cycling, deletion and persistent handles.
#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/memory.h"
#include "qx/objects.h"

#include <algorithm>

namespace qx {

// A handle is made on first request and cached in the header. A returned reference points at that
// stored string, or at a static empty one for an unknown tag.
const std::string& object_handle(Tag tag) {
    static const std::string none;
    ObjectHeader* header = find_object(tag);
    if (header == nullptr) return none;
    if (header->handle.empty()) {
        PartRecord* part = find_part(header->part);
        // An object inside a known part takes its topology name if it has one. Otherwise it gets
        // the part uid plus the part's counter, which then advances, e.g. "uid:7" makes the next
        // "uid:8".
        if (part != nullptr && header->part != tag) {
            std::string named = topology_handle(tag);
            header->handle =
                !named.empty() ? std::move(named) : part->uid + ":" + std::to_string(part->next_handle++);
        } else {
            header->handle = "S:" + std::to_string(tag); // an object outside any part
        }
    }
    return header->handle;
}

Tag object_of_handle(const std::string& handle, Tag within) {
    // An empty handle matches nothing.
    if (handle.empty()) return kNullTag;
    Tag first = kNullTag;
    for (auto& [tag, header] : object_table().objects) {
        if (header.status != kStatusAlive || header.handle != handle) continue;
        // A match in `within`, or `within` itself, wins at once. Otherwise the first live match in
        // table order is kept.
        if (within == kNullTag || header.part == within || tag == within) return tag;
        if (first == kNullTag) first = tag;
    }
    if (first != kNullTag) return first;
    // A face or edge by its body and name, made by a build after its part was read.
    return topology_of_handle(handle, within);
}

std::vector<Tag> objects_of_part(Tag part) {
    std::vector<Tag> result;
    for (auto& [tag, header] : object_table().objects) {
        // The part itself, dead objects and transient objects are left out.
        if (header.part == part && tag != part && header.status == kStatusAlive && !header.transient)
            result.push_back(tag);
    }
    return result;
}

} // namespace qx

using namespace qx;

extern "C" int QX_OBJ_ask_status(tag_t object) {
    if (alive_object(object) != nullptr) return QX_OBJ_ALIVE;
    // An object of a loaded part that is made on first use is asked for as it will be.
    prepare_object(object);
    return alive_object(object) != nullptr ? QX_OBJ_ALIVE : QX_OBJ_DELETED;
}

extern "C" int QX_OBJ_ask_type_and_subtype(tag_t object, int* type, int* subtype) {
    QX_CHECK_FAIL("QX_OBJ_ask_type_and_subtype");
    ObjectHeader* header = find_object(object);
    if (header == nullptr) return QX_ERR_invalid_tag;
    if (type != nullptr) *type = header->type;
    if (subtype != nullptr) *subtype = header->subtype;
    return 0;
}

extern "C" int QX_OBJ_ask_name(tag_t object, char name[QX_NAME_BUFSIZE]) {
    QX_CHECK_FAIL("QX_OBJ_ask_name");
    const ObjectHeader* header = alive_object(object);
    // A null buffer is reported as an invalid tag.
    if (header == nullptr || name == nullptr) return QX_ERR_invalid_tag;
    bounded_copy(name, QX_NAME_BUFSIZE, header->name.c_str());
    return 0;
}

extern "C" int QX_OBJ_set_name(tag_t object, const char* name) {
    QX_CHECK_FAIL("QX_OBJ_set_name");
    ObjectHeader* header = alive_object_to_change(object);
    if (header == nullptr) return QX_ERR_invalid_tag;
    // A null name clears the name. Up to QX_NAME_BUFSIZE - 1 characters are accepted.
    std::string text = name != nullptr ? name : "";
    if (text.size() > QX_NAME_BUFSIZE - 1) return QX_ERR_bad_argument;
    header->name = text;
    return 0;
}

extern "C" int QX_OBJ_ask_owning_part(tag_t object, tag_t* part) {
    QX_CHECK_FAIL("QX_OBJ_ask_owning_part");
    // The output is cleared first, so every failure after this leaves NULL_TAG.
    if (part != nullptr) *part = NULL_TAG;
    const ObjectHeader* header = alive_object(object);
    if (header == nullptr || part == nullptr) return QX_ERR_invalid_tag;
    *part = header->part;
    return 0;
}

extern "C" int PART_ask_part_of_object(tag_t object, tag_t* part) {
    QX_CHECK_FAIL("PART_ask_part_of_object");
    // This is the same call under the PART name.
    return QX_OBJ_ask_owning_part(object, part);
}

namespace {
// Next alive object after *object that passes `keep`, in tag (creation) order.
template <class Keep> int cycle(tag_t* object, Keep keep) {
    // The search scans the object map past *object, in tag order. Passing back the last result
    // continues the cycle. At the end *object becomes NULL_TAG and 0 is still returned.
    if (object == nullptr) return QX_ERR_bad_argument;
    auto& objects = object_table().objects;
    for (auto it = objects.upper_bound(*object); it != objects.end(); ++it) {
        if (it->second.status == kStatusAlive && keep(it->second)) {
            *object = it->first;
            return 0;
        }
    }
    *object = NULL_TAG;
    return 0;
}
} // namespace

extern "C" int QX_OBJ_cycle_objs_in_part(tag_t part, int type, tag_t* object) {
    QX_CHECK_FAIL("QX_OBJ_cycle_objs_in_part");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    // Components are the part occurrences of the part's assembly; its root occurrence is not one.
    auto& roots = assembly_store().root_occurrence;
    auto root = roots.find(part);
    Tag root_occ = root == roots.end() ? kNullTag : root->second;
    return cycle(object, [&](const ObjectHeader& h) {
        // The part itself and its assembly's root occurrence are skipped, so type filtering finds
        // only the components.
        return h.part == part && h.tag != part && h.type == type && h.tag != root_occ;
    });
}

extern "C" int QX_OBJ_cycle_by_name_and_type(tag_t part, const char* name, int type, tag_t* object) {
    QX_CHECK_FAIL("QX_OBJ_cycle_by_name_and_type");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    std::string wanted = name != nullptr ? name : "";
    return cycle(object, [&](const ObjectHeader& h) {
        // A negative type matches any type. Names must match exactly, and a null name matches only
        // empty names.
        return h.part == part && h.tag != part && (type < 0 || h.type == type) && h.name == wanted;
    });
}

extern "C" int QX_OBJ_cycle_by_name(const char* name, tag_t* object) {
    QX_CHECK_FAIL("QX_OBJ_cycle_by_name");
    Tag work = part_store().work_part;
    if (find_part(work) == nullptr) return QX_ERR_no_work_part;
    // This searches only the work part, for any type.
    return QX_OBJ_cycle_by_name_and_type(work, name, -1, object);
}

extern "C" int QX_OBJ_find_first_by_name(const char* name, tag_t* object) {
    QX_CHECK_FAIL("QX_OBJ_find_first_by_name");
    if (object == nullptr) return QX_ERR_bad_argument;
    *object = NULL_TAG;
    return QX_OBJ_cycle_by_name(name, object);
}

extern "C" int QX_OBJ_delete_object(tag_t object) {
    QX_CHECK_FAIL("QX_OBJ_delete_object");
    const ObjectHeader* header = alive_object(object);
    if (header == nullptr) return QX_ERR_invalid_tag;
    // A part's own object cannot be deleted this way.
    if (header->type == kPartType && header->part == object) return QX_ERR_refused;
    delete_object(object);
    return 0;
}

extern "C" int QX_OBJ_ask_handle(tag_t object, char** handle) {
    QX_CHECK_FAIL("QX_OBJ_ask_handle");
    if (handle == nullptr) return QX_ERR_bad_argument;
    *handle = nullptr;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    *handle = host_strdup(object_handle(object).c_str());
    return 0;
}

extern "C" int QX_OBJ_ask_tag_of_handle(const char* handle, tag_t* object) {
    QX_CHECK_FAIL("QX_OBJ_ask_tag_of_handle");
    if (object == nullptr) return QX_ERR_bad_argument;
    *object = object_of_handle(handle != nullptr ? handle : "");
    return 0;
}
