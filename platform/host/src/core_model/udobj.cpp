// User-defined objects, their classes and methods, and the host update.
#include "qx/udobj.h"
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
// Links of deleted objects whose user-defined objects are still to be told.
struct UdoNotices {
    // Each entry pairs the user-defined object to tell with a copy of its link as it was when the
    // target went. deliver_delete_notices takes the entries front first.
    std::vector<std::pair<Tag, UdoLink>> deleted;
};

// Gives the record of a tag only while the object itself is alive. A tag with no record gives
// nullptr, and so does a record whose object is no longer alive. The data calls below reach
// records through this, most of them via QX_UDO_OR_FAIL.
UdoRecord* find_udo(Tag tag) {
    auto& map = udo_store().udos;
    auto it = map.find(tag);
    return it == map.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

// Class ids are one-based positions in the class list, so id 1 is classes[0]. Id 0 and any id past
// the end give nullptr. This holds because UDOBJ_create_class only appends, numbering each class
// size()+1.
const UdoClass* find_class(unsigned int id) {
    auto& classes = udo_class_store().classes;
    return id >= 1 && id <= classes.size() ? &classes[id - 1] : nullptr;
}

// Marks the part that owns the user-defined object as modified, so a data or link change counts as
// an edit of that part; an unknown tag does nothing.
void touch(Tag udo) {
    if (ObjectHeader* h = find_object(udo)) note_part_modified(h->part);
}

// Keeps links sorted by type: a new link goes before the first link of a greater type, so after
// every link of its own type. Example: types 1,3,3,5 plus a new 3 give 1,3,3,new 3,5.
void insert_link(UdoRecord& r, const UdoLink& link) {
    auto pos =
        std::find_if(r.links.begin(), r.links.end(), [&](const UdoLink& l) { return l.type > link.type; });
    r.links.insert(pos, link);
}

// Delete hook for any object. The object's own record goes, but its owned list is kept first.
// Unless parts are unloading, every other record then forgets the object as owned, and each link
// to it is queued as a delete notice. Last, the objects it owned are deleted.
void udobj_on_delete(Tag tag) {
    UdoStore& store = udo_store();
    std::vector<Tag> owned;
    if (auto it = store.udos.find(tag); it != store.udos.end()) {
        // Copied before the erase, since erasing destroys the record the list lives in.
        owned = it->second.owned;
        store.udos.erase(it);
    }
    if (unloading_parts()) return; // a part closing: its objects are not deleted
    for (auto& [udo, r] : store.udos) {
        std::erase(r.owned, tag);
        for (const UdoLink& l : r.links)
            if (l.target == tag) state<UdoNotices>().deleted.emplace_back(udo, l);
    }
    // Owned objects are deleted only after the walk over store.udos has ended, so that walk never
    // sees the map change under it.
    for (Tag t : owned)
        delete_object(t);
}

// A face or edge the update no longer makes: the objects linking to it are told at the next update
// as of a deletion (unless it is there again by then).
void udobj_on_gone(Tag tag) {
    // Nothing is queued while parts unload, matching udobj_on_delete.
    if (unloading_parts()) return;
    auto& notices = state<UdoNotices>().deleted;
    for (auto& [key, r] : udo_store().udos) {
        const Tag udo = key; // a name the lambda below may take (clang takes no structured binding)
        for (const UdoLink& l : r.links) {
            if (l.target != tag) continue;
            // A target that goes more than once before the next update is queued only once for
            // each object and link type.
            const bool known = std::any_of(notices.begin(), notices.end(), [&](const auto& n) {
                return n.first == udo && n.second.target == tag && n.second.type == l.type;
            });
            if (!known) notices.emplace_back(udo, l);
        }
    }
}

// The objects (and the prototypes of occurrences) that objects of a class with an update method
// link: a change of their shape is news for those objects.
void udobj_watched(std::unordered_set<Tag>& out) {
    for (const auto& [udo, r] : peek_state<UdoStore>().udos) {
        const UdoClass* c = find_class(r.class_id);
        // Only live objects whose class has an update method count; a class with just a delete
        // method needs no shape news.
        if (c == nullptr || c->update_method == nullptr || alive_object(udo) == nullptr) continue;
        for (const UdoLink& l : r.links) {
            if (l.target == kNullTag) continue;
            out.insert(l.target);
            // A link to an occurrence also adds its prototype, so a reshape reported on the
            // prototype matches it as well (see udobj_on_reshaped).
            if (Tag proto = QX_ASSEM_ask_prototype_of_occ(l.target)) out.insert(proto);
        }
    }
}

// A linked face or edge the update made again elsewhere or of another shape: the objects linking it
// (or an occurrence of it) are told at the next update.
void udobj_on_reshaped(Tag tag) {
    if (unloading_parts()) return;
    UdoStore& store = udo_store();
    for (const auto& [udo, r] : store.udos)
        for (const UdoLink& l : r.links) {
            // Matches a link whose target is the reshaped tag, or is an occurrence whose prototype
            // is that tag. Null targets, still waiting for another part, are skipped.
            if (l.target == kNullTag || (l.target != tag && QX_ASSEM_ask_prototype_of_occ(l.target) != tag))
                continue;
            // Each target is queued once; run_host_update then calls the update method of every
            // object linking it.
            if (std::find(store.pending_changes.begin(), store.pending_changes.end(), l.target) ==
                store.pending_changes.end())
                store.pending_changes.push_back(l.target);
        }
}

// Writes one entry per record whose object has a file id. The class is written by name, not id,
// because ids are only positions in this session's class list.
void udobj_section_save(Tag part, nlohmann::json& out) {
    (void)part;
    nlohmann::json list = nlohmann::json::array();
    for (auto& [tag, r] : udo_store().udos) {
        // An object whose file id is 0 is left out of the file.
        if (file_id_of(tag) == 0) continue;
        const UdoClass* c = find_class(r.class_id);
        nlohmann::json links = nlohmann::json::array();
        // A link still waiting for another part is written with its waiting handle string, so it
        // can be tied up again after a load; any other target goes through object_ref.
        for (const UdoLink& l : r.links)
            links.push_back({{"type", l.type},
                             {"object", l.target == kNullTag && !l.waiting.empty() ? nlohmann::json(l.waiting)
                                                                                   : object_ref(l.target)},
                             {"status", l.status}});
        nlohmann::json owned = nlohmann::json::array();
        for (Tag o : r.owned)
            owned.push_back(object_ref(o));
        list.push_back({{"id", file_id_of(tag)},
                        {"class", c != nullptr ? c->name : ""},
                        {"ints", r.ints},
                        {"doubles", r.doubles},
                        {"strings", r.strings},
                        {"links", links},
                        {"owned", owned}});
    }
    // With no entries the section is left untouched, so a save with no user-defined objects writes
    // nothing.
    if (!list.empty()) out = list;
}

// Reads back what udobj_section_save wrote. Each entry must name a live object of the user-defined
// type and a non-empty class name. Otherwise the load stops with QX_ERR_bad_part_file, and the
// records already loaded stay.
int udobj_section_load(Tag part, const nlohmann::json& in) {
    (void)part;
    // A missing section means no user-defined objects, which is success.
    if (in.is_null()) return 0;
    for (const auto& e : in) {
        Tag tag = tag_of_file_id(file_u32(e.at("id")));
        const ObjectHeader* h = alive_object(tag);
        if (h == nullptr || h->type != QX_udo_type) return QX_ERR_bad_part_file;
        std::string name = e.at("class").get<std::string>();
        if (name.empty()) return QX_ERR_bad_part_file;
        unsigned int id = 0;
        UDOBJ_create_class(name.c_str(), name.c_str(), &id); // known again by name in this session
        UdoRecord r;
        r.tag = tag;
        r.class_id = id;
        r.ints = e.at("ints").get<std::vector<int>>();
        r.doubles = e.at("doubles").get<std::vector<double>>();
        r.strings = e.at("strings").get<std::vector<std::string>>();
        for (const auto& l : e.at("links")) {
            // status is optional and defaults to 0; a missing type or object makes at() throw.
            UdoLink link{l.at("type").get<int>(), object_from_ref(l.at("object")), l.value("status", 0), {}};
            // A target of another part not loaded yet is tied up when it is there (or written back).
            if (link.target == kNullTag && l.at("object").is_string())
                link.waiting = l.at("object").get<std::string>();
            // insert_link keeps the loaded links sorted by type, whatever order the file holds
            // them in.
            insert_link(r, link);
        }
        // Owned references that resolve to no object are dropped rather than kept as null.
        for (const auto& o : e.at("owned"))
            if (Tag t = object_from_ref(o)) r.owned.push_back(t);
        // Any record already under this tag is replaced whole.
        udo_store().udos[tag] = r;
    }
    return 0;
}

// Retag hook: in every record, each link target and owned entry equal to from now holds to. The
// map keys themselves are not moved.
void udobj_on_retag(Tag from, Tag to) {
    for (auto& [udo, r] : udo_store().udos) {
        for (UdoLink& l : r.links)
            if (l.target == from) l.target = to;
        for (Tag& o : r.owned)
            if (o == from) o = to;
    }
}

// Ties up the links that wait for objects of other parts once those are there: an object by its
// handle, an object seen through an occurrence ("<occurrence>|<object>") through that occurrence.
void udobj_tie_up_links() {
    // The first pass only checks. The writable walk runs only when some link is still waiting.
    bool any = false;
    for (const auto& [udo, r] : peek_state<UdoStore>().udos)
        for (const UdoLink& l : r.links)
            any = any || (l.target == kNullTag && !l.waiting.empty());
    if (!any) return;
    for (auto& [udo, r] : udo_store().udos)
        for (UdoLink& l : r.links) {
            if (l.target != kNullTag || l.waiting.empty()) continue;
            Tag found = kNullTag;
            // Example: a waiting string "A|B" looks up occurrence A and object B, then asks for
            // the occurrence of B under A. A plain "B" is looked up directly.
            if (std::size_t bar = l.waiting.find('|'); bar != std::string::npos) {
                Tag occurrence = occurrence_of_handle(l.waiting.substr(0, bar));
                Tag object = object_of_handle(l.waiting.substr(bar + 1));
                if (occurrence != kNullTag && object != kNullTag)
                    found = QX_ASSEM_find_occurrence(occurrence, object);
            } else {
                found = object_of_handle(l.waiting);
            }
            // An unresolved link stays waiting and is tried again the next time occurrences are
            // made.
            if (found == kNullTag) continue;
            l.target = found;
            l.waiting.clear();
        }
}

// Parts opened: those whose faces and edges objects watch are built as their files hold them.
void udobj_build_watched_parts() {
    std::unordered_set<Tag> watched;
    udobj_watched(watched);
    // Each watched target or prototype has its part built, so the geometry that links name is
    // present once parts open.
    for (Tag t : watched)
        build_part_of(t, true);
}

// The hooks are registered when this static object is constructed.
Registrar udobj_registrar([] {
    // Tying up links is registered before udobj_build_watched_parts, which reads the link targets
    // that tying up fills in.
    register_occurrences_made_hook(&udobj_tie_up_links);
    register_occurrences_made_hook(&udobj_build_watched_parts);
    register_delete_hook(&udobj_on_delete);
    register_retag_hook(&udobj_on_retag);
    register_gone_hook(&udobj_on_gone);
    register_reshaped_hook(&udobj_watched, &udobj_on_reshaped);
    register_part_file_section({"udos", 40, &udobj_section_save, &udobj_section_load});
});

// Counts the run_host_update calls now running. It is static, so an update method that calls
// UPDATE_do_update sees the outer run.
int& update_depth() {
    static int depth = 0;
    return depth;
}

// The parts of the faces and edges that objects link are brought up to their edits: what the
// edits took away or moved is then known before the objects are told.
void build_linked_parts() {
    // Only non-null targets of live objects are collected. Sort plus unique builds each part once
    // per target, even when many links share it.
    std::vector<Tag> targets;
    for (const auto& [udo, r] : peek_state<UdoStore>().udos) {
        if (alive_object(udo) == nullptr) continue;
        for (const UdoLink& l : r.links)
            if (l.target != kNullTag) targets.push_back(l.target);
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (Tag t : targets) {
        build_part_of(t);
        // An occurrence's prototype is built too, so its faces and edges are current before
        // notices go out.
        if (Tag proto = QX_ASSEM_ask_prototype_of_occ(t)) build_part_of(proto);
    }
}

// Tells every object linking a deleted object, then drops the link.
void deliver_delete_notices() {
    // The list is reached again each round: a delete method may set an undo mark.
    while (!state<UdoNotices>().deleted.empty()) {
        auto& notices = state<UdoNotices>().deleted;
        // The front entry is copied and erased before the method runs, so notices the method
        // queues cannot disturb it.
        const Tag udo = notices.front().first;
        const UdoLink link = notices.front().second;
        notices.erase(notices.begin());
        UdoRecord* r = find_udo(udo);
        // An object deleted since its notice was queued is not told.
        if (r == nullptr) continue;
        // A face or edge that came back before the update was never lost.
        if (alive_object(link.target) != nullptr) continue;
        const UdoClass* c = find_class(r->class_id);
        // A class with no delete method still loses the link below.
        if (c != nullptr && c->delete_method != nullptr) {
            QX_UDOBJ_link_t arg{link.type, link.target, link.status};
            c->delete_method(udo, &arg);
        }
        // The record is looked up again, because the delete method may have deleted the object or
        // changed its links.
        if (UdoRecord* again = find_udo(udo)) {
            // Only the first link with the same type and target is removed; with duplicates, one
            // notice removes one link.
            auto it = std::find_if(again->links.begin(), again->links.end(), [&](const UdoLink& l) {
                return l.type == link.type && l.target == link.target;
            });
            if (it != again->links.end()) again->links.erase(it);
        }
    }
}
} // namespace

} // namespace qx

using namespace qx;

extern "C" int UDOBJ_create_class(const char* class_name, const char* display_name, unsigned int* class_id) {
    QX_CHECK_FAIL("UDOBJ_create_class");
    // A null or empty name is refused, so every class has a non-empty name; udobj_section_load
    // relies on that.
    if (class_id == nullptr || class_name == nullptr || *class_name == '\0') return QX_ERR_bad_argument;
    auto& classes = udo_class_store().classes;
    for (const UdoClass& c : classes) {
        // Creating a class whose name already exists returns the existing id and keeps its first
        // display name. This is how a load finds classes again by name.
        if (c.name == class_name) {
            *class_id = c.id;
            return 0;
        }
    }
    UdoClass c;
    // The id is the list position plus one, so the third class gets 3; find_class relies on this.
    c.id = unsigned(classes.size() + 1);
    c.name = class_name;
    c.display_name = display_name != nullptr ? display_name : class_name;
    classes.push_back(c);
    *class_id = c.id;
    return 0;
}

extern "C" int UDOBJ_ask_class_id_of_name(const char* class_name, unsigned int* class_id) {
    QX_CHECK_FAIL("UDOBJ_ask_class_id_of_name");
    // An unknown or null name gives id 0 and still returns success.
    if (class_id == nullptr) return QX_ERR_bad_argument;
    *class_id = 0;
    for (const UdoClass& c : udo_class_store().classes)
        if (class_name != nullptr && c.name == class_name) *class_id = c.id;
    return 0;
}

extern "C" int UDOBJ_register_method(unsigned int class_id, int method, UDOBJ_method_t fn) {
    QX_CHECK_FAIL("UDOBJ_register_method");
    auto& classes = udo_class_store().classes;
    // Id 0, or any id past the list, gives QX_ERR_no_class.
    if (class_id < 1 || class_id > classes.size()) return QX_ERR_no_class;
    UdoClass& c = classes[class_id - 1];
    auto m = reinterpret_cast<UdoMethod>(fn);
    // Only the delete and update slots exist; any other method code is refused and leaves the
    // class unchanged.
    if (method == UDOBJ_DELETE_METHOD)
        c.delete_method = m;
    else if (method == UDOBJ_UPDATE_METHOD)
        c.update_method = m;
    else
        return QX_ERR_bad_argument;
    return 0;
}

extern "C" int UDOBJ_create_udo(unsigned int class_id, tag_t* udo) {
    QX_CHECK_FAIL("UDOBJ_create_udo");
    // *udo is set to NULL_TAG right after this check, so every later failure leaves it NULL_TAG.
    if (udo == nullptr) return QX_ERR_bad_argument;
    *udo = NULL_TAG;
    const UdoClass* c = find_class(class_id);
    if (c == nullptr) return QX_ERR_no_class;
    Tag part = part_store().work_part;
    // The new object goes into the current work part; without a work part nothing is made.
    if (find_part(part) == nullptr) return QX_ERR_no_work_part;
    // The header is made first, so its tag can key the new, empty record.
    ObjectHeader& h = new_object(QX_udo_type, 0, part, "");
    UdoRecord r;
    r.tag = h.tag;
    r.class_id = class_id;
    udo_store().udos[h.tag] = r;
    note_part_modified(part);
    *udo = h.tag;
    return 0;
}

extern "C" int UDOBJ_cycle_udos_by_class(tag_t part, unsigned int class_id, tag_t* udo) {
    QX_CHECK_FAIL("UDOBJ_cycle_udos_by_class");
    if (udo == nullptr) return QX_ERR_bad_argument;
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    auto& map = udo_store().udos;
    // udos is ordered by tag, so this finds the next live object of the class in the part after
    // *udo. Passing back the tag just found continues the walk, and NULL_TAG comes back once none
    // is left.
    for (auto it = map.upper_bound(*udo); it != map.end(); ++it) {
        const ObjectHeader* h = alive_object(it->first);
        if (h != nullptr && h->part == part && it->second.class_id == class_id) {
            *udo = it->first;
            return 0;
        }
    }
    *udo = NULL_TAG;
    return 0;
}

extern "C" int UDOBJ_ask_udo_data(tag_t udo, QX_UDOBJ_all_data_t* data) {
    // The output is zeroed before the fail check, so every error path hands back empty data that
    // UDOBJ_free_udo_data accepts.
    if (data != nullptr) *data = {};
    QX_CHECK_FAIL("UDOBJ_ask_udo_data");
    if (data == nullptr) return QX_ERR_bad_argument;
    UdoRecord* r = find_udo(udo);
    if (r == nullptr) return QX_ERR_invalid_tag;
    data->class_id = r->class_id;
    data->num_ints = int(r->ints.size());
    // Each array gets one spare element, so a record with no ints still gets a one-element block.
    data->ints = static_cast<int*>(host_alloc(sizeof(int) * (r->ints.size() + 1), QX_MEM_OTHER));
    std::copy(r->ints.begin(), r->ints.end(), data->ints);
    data->num_doubles = int(r->doubles.size());
    data->doubles = static_cast<double*>(host_alloc(sizeof(double) * (r->doubles.size() + 1), QX_MEM_OTHER));
    std::copy(r->doubles.begin(), r->doubles.end(), data->doubles);
    std::vector<const char*> texts;
    for (auto& s : r->strings)
        texts.push_back(s.c_str());
    data->num_strings = int(texts.size());
    data->strings = host_string_array(texts.data(), data->num_strings);
    data->num_links = int(r->links.size());
    data->links = static_cast<QX_UDOBJ_link_t*>(
        host_alloc(sizeof(QX_UDOBJ_link_t) * (r->links.size() + 1), QX_MEM_OTHER));
    // Links go out in their stored order, sorted by type. Waiting strings are not passed out, so a
    // waiting link shows a null target.
    for (size_t i = 0; i < r->links.size(); ++i)
        data->links[i] = {r->links[i].type, r->links[i].target, r->links[i].status};
    return 0;
}

extern "C" void UDOBJ_free_udo_data(QX_UDOBJ_all_data_t* data) {
    if (data == nullptr) return;
    // Each block is freed with the same memory class it was allocated with in UDOBJ_ask_udo_data.
    host_free(data->ints, QX_MEM_OTHER);
    host_free(data->doubles, QX_MEM_OTHER);
    if (data->strings != nullptr) QX_free_string_array(data->num_strings, data->strings);
    host_free(data->links, QX_MEM_OTHER);
    *data = {};
}

// Declares r in the caller's scope and returns QX_ERR_invalid_tag from the caller when the object
// has no live record; it goes after the fail check and before r is used.
#define QX_UDO_OR_FAIL(r, udo)                                                                               \
    UdoRecord* r = find_udo(udo);                                                                            \
    if (r == nullptr) return QX_ERR_invalid_tag

extern "C" int UDOBJ_add_integers(tag_t udo, int n, const int* ints) {
    QX_CHECK_FAIL("UDOBJ_add_integers");
    QX_UDO_OR_FAIL(r, udo);
    // An n of 0 with a null array is accepted and adds nothing.
    if (n < 0 || (n > 0 && ints == nullptr)) return QX_ERR_bad_argument;
    r->ints.insert(r->ints.end(), ints, ints + n);
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_edit_integers(tag_t udo, int n, const int* ints) {
    QX_CHECK_FAIL("UDOBJ_edit_integers");
    QX_UDO_OR_FAIL(r, udo);
    // Overwrites only the first n values and leaves the rest. With 5 ints stored and n of 2, ints
    // 0 and 1 change and ints 2 to 4 stay; an n above the stored count fails.
    if (n < 0 || size_t(n) > r->ints.size() || (n > 0 && ints == nullptr)) return QX_ERR_bad_index;
    std::copy(ints, ints + n, r->ints.begin());
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_set_integers(tag_t udo, int n, const int* ints) {
    QX_CHECK_FAIL("UDOBJ_set_integers");
    QX_UDO_OR_FAIL(r, udo);
    if (n < 0 || (n > 0 && ints == nullptr)) return QX_ERR_bad_argument;
    // Replaces the whole list; an n of 0 empties it.
    r->ints.assign(ints, ints + n);
    touch(udo);
    return 0;
}

// The unit code is ignored, and the doubles are stored as given.
extern "C" int UDOBJ_add_doubles_legacy(tag_t udo, unsigned int unit_code, int n, const double* doubles) {
    (void)unit_code;
    QX_CHECK_FAIL("UDOBJ_add_doubles_legacy");
    QX_UDO_OR_FAIL(r, udo);
    if (n < 0 || (n > 0 && doubles == nullptr)) return QX_ERR_bad_argument;
    r->doubles.insert(r->doubles.end(), doubles, doubles + n);
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_edit_doubles_legacy(tag_t udo, unsigned int unit_code, int n, const double* doubles) {
    (void)unit_code;
    QX_CHECK_FAIL("UDOBJ_edit_doubles_legacy");
    QX_UDO_OR_FAIL(r, udo);
    // As with integers, only the first n stored doubles are overwritten.
    if (n < 0 || size_t(n) > r->doubles.size() || (n > 0 && doubles == nullptr)) return QX_ERR_bad_index;
    std::copy(doubles, doubles + n, r->doubles.begin());
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_add_strings(tag_t udo, int n, const char* const* strings) {
    QX_CHECK_FAIL("UDOBJ_add_strings");
    QX_UDO_OR_FAIL(r, udo);
    if (n < 0 || (n > 0 && strings == nullptr)) return QX_ERR_bad_argument;
    for (int i = 0; i < n; ++i)
        r->strings.emplace_back(strings[i] != nullptr ? strings[i] : "");
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_set_string(tag_t udo, int index, const char* text) {
    QX_CHECK_FAIL("UDOBJ_set_string");
    QX_UDO_OR_FAIL(r, udo);
    // Only an existing index can be set; the list grows only through UDOBJ_add_strings.
    if (index < 0 || size_t(index) >= r->strings.size()) return QX_ERR_bad_index;
    r->strings[size_t(index)] = text != nullptr ? text : "";
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_remove_all_strings(tag_t udo) {
    QX_CHECK_FAIL("UDOBJ_remove_all_strings");
    QX_UDO_OR_FAIL(r, udo);
    r->strings.clear();
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_remove_string(tag_t udo, const char* text) {
    QX_CHECK_FAIL("UDOBJ_remove_string");
    QX_UDO_OR_FAIL(r, udo);
    // A null text matches an empty string, and only the first equal string is removed.
    auto it = std::find(r->strings.begin(), r->strings.end(), std::string(text != nullptr ? text : ""));
    if (it == r->strings.end()) return QX_ERR_not_found;
    r->strings.erase(it);
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_add_links(tag_t udo, int n, const QX_UDOBJ_link_t* links) {
    QX_CHECK_FAIL("UDOBJ_add_links");
    QX_UDO_OR_FAIL(r, udo);
    if (n < 0 || (n > 0 && links == nullptr)) return QX_ERR_bad_argument;
    // All targets are checked before any is added, so one bad target leaves the links unchanged; a
    // link to the object itself is refused.
    for (int i = 0; i < n; ++i)
        if (alive_object(links[i].assoc_tag) == nullptr || links[i].assoc_tag == udo)
            return QX_ERR_invalid_tag;
    for (int i = 0; i < n; ++i)
        insert_link(*r, {links[i].link_type, links[i].assoc_tag, links[i].object_status, {}});
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_edit_link(tag_t udo, int index, tag_t new_object) {
    QX_CHECK_FAIL("UDOBJ_edit_link");
    QX_UDO_OR_FAIL(r, udo);
    // The index counts into the type-sorted list, as UDOBJ_ask_udo_data returns it; the link's
    // type and status stay.
    if (index < 0 || size_t(index) >= r->links.size()) return QX_ERR_bad_index;
    if (alive_object(new_object) == nullptr || new_object == udo) return QX_ERR_invalid_tag;
    r->links[size_t(index)].target = new_object;
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_remove_link_at(tag_t udo, int index) {
    QX_CHECK_FAIL("UDOBJ_remove_link_at");
    QX_UDO_OR_FAIL(r, udo);
    if (index < 0 || size_t(index) >= r->links.size()) return QX_ERR_bad_index;
    // Later links shift down by one index.
    r->links.erase(r->links.begin() + index);
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_delete_link(tag_t udo, const QX_UDOBJ_link_t* link) {
    QX_CHECK_FAIL("UDOBJ_delete_link");
    QX_UDO_OR_FAIL(r, udo);
    if (link == nullptr) return QX_ERR_bad_argument;
    // Matches on type and target only, so the status in *link is ignored; only the first match is
    // removed.
    auto it = std::find_if(r->links.begin(), r->links.end(), [&](const UdoLink& l) {
        return l.type == link->link_type && l.target == link->assoc_tag;
    });
    if (it == r->links.end()) return QX_ERR_not_found;
    r->links.erase(it);
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_attach_owned_objects(tag_t udo, int n, const tag_t* objects) {
    QX_CHECK_FAIL("UDOBJ_attach_owned_objects");
    QX_UDO_OR_FAIL(r, udo);
    if (n < 0 || (n > 0 && objects == nullptr)) return QX_ERR_bad_argument;
    // All objects are validated before any is attached, and an object already owned is not added
    // twice.
    for (int i = 0; i < n; ++i)
        if (alive_object(objects[i]) == nullptr || objects[i] == udo) return QX_ERR_invalid_tag;
    for (int i = 0; i < n; ++i)
        if (std::find(r->owned.begin(), r->owned.end(), objects[i]) == r->owned.end())
            r->owned.push_back(objects[i]);
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_detach_owned_object(tag_t udo, tag_t object) {
    QX_CHECK_FAIL("UDOBJ_detach_owned_object");
    QX_UDO_OR_FAIL(r, udo);
    // std::erase removes every copy and returns the count, so zero means the object was not owned.
    if (std::erase(r->owned, object) == 0) return QX_ERR_not_found;
    touch(udo);
    return 0;
}

extern "C" int UDOBJ_ask_owned_objects(tag_t udo, int* n, tag_t** objects) {
    // Both outputs are cleared before the fail check, so any failure hands back 0 and null.
    if (n != nullptr) *n = 0;
    if (objects != nullptr) *objects = nullptr;
    QX_CHECK_FAIL("UDOBJ_ask_owned_objects");
    if (n == nullptr || objects == nullptr) return QX_ERR_bad_argument;
    QX_UDO_OR_FAIL(r, udo);
    *n = int(r->owned.size());
    // With nothing owned no block is allocated and *objects stays null; otherwise the block is
    // allocated as QX_MEM_BLOCK.
    if (*n > 0) {
        *objects = static_cast<tag_t*>(host_alloc(sizeof(tag_t) * r->owned.size(), QX_MEM_BLOCK));
        std::memcpy(*objects, r->owned.data(), sizeof(tag_t) * r->owned.size());
    }
    return 0;
}

extern "C" int UPDATE_log_entity_to_delete(tag_t object) {
    QX_CHECK_FAIL("UPDATE_log_entity_to_delete");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    auto& pending = udo_store().pending_deletes;
    // Queued once; the object is deleted only when run_host_update reaches it.
    if (std::find(pending.begin(), pending.end(), object) == pending.end()) pending.push_back(object);
    return 0;
}

extern "C" int UPDATE_log_object_to_delete(tag_t object) {
    QX_CHECK_FAIL("UPDATE_log_object_to_delete");
    // Feeds the same queue as UPDATE_log_entity_to_delete.
    return UPDATE_log_entity_to_delete(object);
}

extern "C" int QX_UPDATE_log_changed_object(tag_t object) {
    QX_CHECK_FAIL("QX_UPDATE_log_changed_object");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    auto& pending = udo_store().pending_changes;
    // Queued once; the update later tells each object that links to this one.
    if (std::find(pending.begin(), pending.end(), object) == pending.end()) pending.push_back(object);
    return 0;
}

extern "C" int UPDATE_do_update(void) {
    QX_CHECK_FAIL("UPDATE_do_update");
    // A call made inside a running update returns 0 at once, and the outer loop handles what was
    // logged.
    return qx::run_host_update();
}

int qx::run_host_update() {
    if (update_depth() > 0) return 0; // the running update takes what was logged
    // Raised before any method runs, so nested calls return at once; it is lowered only at the
    // end.
    ++update_depth();
    int rounds = 0;
    // Linked geometry comes up to its changed sources first, with the points and mates on it.
    int rc = update_stale_linked_parts();
    // Linked parts are built before notices go out, so a face or edge the build made again is
    // alive when deliver_delete_notices checks it, and its notice is dropped.
    build_linked_parts();
    deliver_delete_notices();
    // Deletes go before changes, one item per round, and each delete's notices are delivered at
    // once. Methods may log more items, which this loop then takes.
    for (;;) {
        // The store is reached again each round, since a method run in the last round may have
        // changed the state it lives in.
        UdoStore& store = udo_store();
        if (store.pending_deletes.empty() && store.pending_changes.empty()) break;
        // A cap of 100000 rounds stops methods that keep logging each other's changes; both queues
        // are dropped and QX_ERR_update_loop is returned.
        if (++rounds > 100000) {
            store.pending_deletes.clear();
            store.pending_changes.clear();
            rc = QX_ERR_update_loop;
            break;
        }
        if (!store.pending_deletes.empty()) {
            Tag t = store.pending_deletes.front();
            store.pending_deletes.erase(store.pending_deletes.begin());
            delete_object(t);
            deliver_delete_notices();
            continue;
        }
        Tag changed = store.pending_changes.front();
        store.pending_changes.erase(store.pending_changes.begin());
        // A changed object deleted meanwhile tells nobody.
        if (alive_object(changed) == nullptr) continue;
        // The objects to tell are collected first, because an update method may change store.udos
        // while it runs.
        std::vector<std::pair<Tag, UdoLink>> told;
        for (auto& [udo, r] : store.udos) {
            if (alive_object(udo) == nullptr) continue;
            // Each object is told at most once per changed target, with its first link to it, even
            // when several of its links name that target.
            for (const UdoLink& l : r.links) {
                if (l.target == changed) {
                    told.emplace_back(udo, l);
                    break;
                }
            }
        }
        for (auto& [udo, link] : told) {
            // Looked up again, because an earlier method in this round may have deleted the
            // object.
            UdoRecord* r = find_udo(udo);
            if (r == nullptr) continue;
            const UdoClass* c = find_class(r->class_id);
            if (c == nullptr || c->update_method == nullptr) continue;
            QX_UDOBJ_link_t arg{link.type, link.target, link.status};
            c->update_method(udo, &arg);
        }
    }
    --update_depth();
    // The result is the code from update_stale_linked_parts, unless the loop cap replaced it.
    return rc;
}
