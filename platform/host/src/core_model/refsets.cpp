// Reference sets of a part.
#include "qx/refsets.h"
#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/objects.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace qx {

namespace {
// The record is returned only while the set's own object is still alive, so a record left behind
// for a dead tag reads as absent and callers return QX_ERR_invalid_tag.
RefsetRecord* find_refset(Tag tag) {
    auto& map = refset_store().refsets;
    auto it = map.find(tag);
    return it == map.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

// A valid member is a live, non-transient object of the given part other than the part itself;
// passing the part's own tag as a member fails.
bool member_of_part(Tag object, Tag part) {
    const ObjectHeader* h = alive_object(object);
    return h != nullptr && h->part == part && object != part && !h->transient;
}

// Delete hook: drops the record if the deleted tag was a set, then strips the tag from every
// remaining set's member list so no set keeps a dead member.
void refsets_on_delete(Tag tag) {
    auto& map = refset_store().refsets;
    map.erase(tag);
    for (auto& [t, rs] : map)
        std::erase(rs.members, tag);
}

// Sets are written only if their own tag has a nonzero file id; members with id 0 are silently
// left out of the saved list.
void refsets_section_save(Tag part, nlohmann::json& out) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& [tag, rs] : refset_store().refsets) {
        if (file_id_of(tag) == 0) continue;
        (void)part;
        nlohmann::json members = nlohmann::json::array();
        for (Tag m : rs.members)
            if (std::uint32_t id = file_id_of(m)) members.push_back(id);
        list.push_back(
            {{"id", file_id_of(tag)}, {"origin", rs.origin}, {"matrix", rs.matrix}, {"members", members}});
    }
    // With no qualifying set, out stays untouched and the part file gets no section for it.
    if (!list.empty()) out = list;
}

// Null input means the section was absent and is accepted; an id that is not a live reference-set
// object, or a member id that maps to the null tag, fails with QX_ERR_bad_part_file, while entries
// read before the failure stay in the store.
int refsets_section_load(Tag part, const nlohmann::json& in) {
    (void)part;
    if (in.is_null()) return 0;
    for (const auto& e : in) {
        Tag tag = tag_of_file_id(file_u32(e.at("id")));
        const ObjectHeader* h = alive_object(tag);
        if (h == nullptr || h->type != QX_reference_set_type) return QX_ERR_bad_part_file;
        RefsetRecord rs;
        rs.tag = tag;
        rs.origin = e.at("origin").get<std::array<double, 3>>();
        rs.matrix = e.at("matrix").get<std::array<double, 9>>();
        for (const auto& m : e.at("members")) {
            Tag member = tag_of_file_id(file_u32(m));
            if (member == kNullTag) return QX_ERR_bad_part_file;
            rs.members.push_back(member);
        }
        // Assignment replaces any record already stored under the same tag.
        refset_store().refsets[tag] = rs;
    }
    return 0;
}

// Retag hook: rewrites member references from the old tag to the new one in every set; the map
// keys themselves are left as they are.
void refsets_on_retag(Tag from, Tag to) {
    for (auto& [t, rs] : refset_store().refsets)
        for (Tag& m : rs.members)
            if (m == from) m = to;
}

// Ties the store to object deletion, retagging and the part file's "refsets" section.
Registrar refsets_registrar([] {
    register_delete_hook(&refsets_on_delete);
    register_retag_hook(&refsets_on_retag);
    register_part_file_section({"refsets", 30, &refsets_section_save, &refsets_section_load});
});
} // namespace

} // namespace qx

using namespace qx;

// On any failure *refset is NULL_TAG; every member is validated before the set object is created,
// so one bad member creates nothing.
extern "C" int QX_ASSEM_create_ref_set(const char* name, const double origin[3], const double matrix[9],
                                       const tag_t* members, int n_members, tag_t* refset) {
    QX_CHECK_FAIL("QX_ASSEM_create_ref_set");
    if (refset != nullptr) *refset = NULL_TAG;
    Tag part = part_store().work_part;
    if (find_part(part) == nullptr) return QX_ERR_no_work_part;
    // The name must be non-empty and fit QX_NAME_BUFSIZE with its terminating zero.
    if (refset == nullptr || name == nullptr || *name == '\0' || std::strlen(name) >= QX_NAME_BUFSIZE ||
        n_members < 0 || (n_members > 0 && members == nullptr))
        return QX_ERR_bad_argument;
    for (int i = 0; i < n_members; ++i)
        if (!member_of_part(members[i], part)) return QX_ERR_invalid_tag;
    ObjectHeader& h = new_object(QX_reference_set_type, 0, part, name);
    RefsetRecord rs;
    rs.tag = h.tag;
    // A null origin or matrix leaves the record's default values in place.
    if (origin != nullptr) std::copy(origin, origin + 3, rs.origin.begin());
    if (matrix != nullptr) std::copy(matrix, matrix + 9, rs.matrix.begin());
    // Duplicates keep only their first position: members {a, b, a} are stored as {a, b}.
    for (int i = 0; i < n_members; ++i)
        if (std::find(rs.members.begin(), rs.members.end(), members[i]) == rs.members.end())
            rs.members.push_back(members[i]);
    refset_store().refsets[h.tag] = rs;
    note_part_modified(part);
    *refset = h.tag;
    return 0;
}

// Both outputs are cleared before any check can return, so every failure leaves n = 0 and a null
// array.
extern "C" int QX_ASSEM_ask_ref_set_members(tag_t refset, int* n, tag_t** members) {
    if (n != nullptr) *n = 0;
    if (members != nullptr) *members = nullptr;
    QX_CHECK_FAIL("QX_ASSEM_ask_ref_set_members");
    if (n == nullptr || members == nullptr) return QX_ERR_bad_argument;
    RefsetRecord* rs = find_refset(refset);
    if (rs == nullptr) return QX_ERR_invalid_tag;
    *n = int(rs->members.size());
    // An empty set returns n = 0 with no allocation; otherwise the caller gets a new host_alloc
    // block holding a copy of the list.
    if (*n > 0) {
        *members = static_cast<tag_t*>(host_alloc(sizeof(tag_t) * rs->members.size(), QX_MEM_BLOCK));
        std::memcpy(*members, rs->members.data(), sizeof(tag_t) * rs->members.size());
    }
    return 0;
}

// The member part is the set's own part, not the work part; all tags are checked before any is
// added, so a bad tag adds none.
extern "C" int QX_ASSEM_add_ref_set_members(tag_t refset, int n, const tag_t* members) {
    QX_CHECK_FAIL("QX_ASSEM_add_ref_set_members");
    RefsetRecord* rs = find_refset(refset);
    if (rs == nullptr) return QX_ERR_invalid_tag;
    if (n < 0 || (n > 0 && members == nullptr)) return QX_ERR_bad_argument;
    Tag part = find_object(refset)->part;
    for (int i = 0; i < n; ++i)
        if (!member_of_part(members[i], part)) return QX_ERR_invalid_tag;
    // Tags already in the set, or repeated in the input, are skipped, keeping the list free of
    // duplicates.
    for (int i = 0; i < n; ++i)
        if (std::find(rs->members.begin(), rs->members.end(), members[i]) == rs->members.end())
            rs->members.push_back(members[i]);
    note_part_modified(part);
    return 0;
}

// Every occurrence of each given tag is removed; tags not in the set are ignored without error.
extern "C" int QX_ASSEM_remove_ref_set_members(tag_t refset, int n, const tag_t* members) {
    QX_CHECK_FAIL("QX_ASSEM_remove_ref_set_members");
    RefsetRecord* rs = find_refset(refset);
    if (rs == nullptr) return QX_ERR_invalid_tag;
    if (n < 0 || (n > 0 && members == nullptr)) return QX_ERR_bad_argument;
    for (int i = 0; i < n; ++i)
        std::erase(rs->members, members[i]);
    return 0;
}

// The test uses the prototype of the given object, so an occurrence counts as a member when its
// prototype is in the set; *member stays 0 if the set is invalid.
extern "C" int QX_ASSEM_is_ref_set_member(tag_t refset, tag_t object, int* member) {
    QX_CHECK_FAIL("QX_ASSEM_is_ref_set_member");
    if (member == nullptr) return QX_ERR_bad_argument;
    *member = 0;
    RefsetRecord* rs = find_refset(refset);
    if (rs == nullptr) return QX_ERR_invalid_tag;
    Tag prototype = QX_ASSEM_ask_prototype_of_occ(object);
    *member = std::find(rs->members.begin(), rs->members.end(), prototype) != rs->members.end() ? 1 : 0;
    return 0;
}

// Each output is optional; the name is cut to fit QX_NAME_BUFSIZE by bounded_copy.
extern "C" int QX_ASSEM_ask_ref_set_data(tag_t refset, char name[QX_NAME_BUFSIZE], double origin[3],
                                         double matrix[9]) {
    QX_CHECK_FAIL("QX_ASSEM_ask_ref_set_data");
    RefsetRecord* rs = find_refset(refset);
    if (rs == nullptr) return QX_ERR_invalid_tag;
    if (name != nullptr) bounded_copy(name, QX_NAME_BUFSIZE, find_object(refset)->name.c_str());
    if (origin != nullptr) std::copy(rs->origin.begin(), rs->origin.end(), origin);
    if (matrix != nullptr) std::copy(rs->matrix.begin(), rs->matrix.end(), matrix);
    return 0;
}
