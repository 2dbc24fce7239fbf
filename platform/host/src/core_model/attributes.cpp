// Attributes on any object, in the part file and read from a file without loading it.
#include "qx/attributes.h"
#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/memory.h"
#include "qx/parts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace qx {

namespace {
// The longest text an attribute holds (the host's calls refuse one of this length and more).
constexpr std::size_t kMaxAttributeText = 1024;

// Occurrence attributes read from a part file before the occurrences exist, by handle.
struct PendingAttributes {
    // Parked attribute lists keyed by the occurrence's handle text. An entry leaves when
    // attach_pending_attributes moves it onto the object with that handle; until then
    // attributes_section_save writes it back under its handle.
    std::map<std::string, std::vector<Attribute>> by_handle;
};

// The title index (core.h): per title the objects given it since it was made, made from the store
// when the stores changed as a whole (an undo, a reset).
struct TitleIndex {
    // Set by the first build, so a default index is always rebuilt on first use.
    bool made = false;
    // The stores_epoch() value seen at the last build; any other value forces a rebuild.
    std::uint64_t epoch = 0;
    std::unordered_map<std::string, std::set<Tag>> objects;
};

// The index is kept up to date step by step by assign, note_attribute_titles and
// forget_attribute_titles between rebuilds. When stores_epoch() moves on, it is thrown away and
// rebuilt by scanning every attribute list in the store.
TitleIndex& title_index() {
    static TitleIndex index;
    if (!index.made || index.epoch != stores_epoch()) {
        // The index is reset before the rescan so titles from before the stores change do not
        // carry over.
        index = TitleIndex{};
        index.made = true;
        index.epoch = stores_epoch();
        for (const auto& [object, list] : peek_state<AttributeStore>().by_object)
            for (const Attribute& a : list)
                index.objects[a.title].insert(object);
    }
    return index;
}

// An object that goes (or is given another tag) leaves the index.
void forget_attribute_titles(Tag object) {
    // The titles to drop are read from the object's current list, so callers must run this before
    // that list is replaced, moved or erased.
    const auto& map = peek_state<AttributeStore>().by_object;
    auto it = map.find(object);
    // An object with no list in the store returns here without building or touching the index.
    if (it == map.end()) return;
    TitleIndex& index = title_index();
    for (const Attribute& a : it->second) {
        auto found = index.objects.find(a.title);
        if (found != index.objects.end()) found->second.erase(object);
    }
}

// Returns a pointer into the store's map, or nullptr when the object has no entry. An object whose
// attributes were all deleted still has an empty list here.
std::vector<Attribute>* list_of(Tag object) {
    auto& map = attribute_store().by_object;
    auto it = map.find(object);
    return it == map.end() ? nullptr : &it->second;
}

// kAttrAny and kAttrUser match every stored type; every other wanted type needs an exact match. So
// here a wanted kAttrString does not match time or reference attributes, while QX_ATTR_delete does
// let it match them.
bool type_matches(int stored, int wanted) {
    if (wanted == kAttrAny || wanted == kAttrUser) return true;
    if (wanted == kAttrString) return stored == kAttrString;
    return stored == wanted;
}

// The whole text must be one base-10 number in int range. For example, "42" and "+7" pass, while
// "4x" and "42 " fail because end stops short of the terminator. "3000000000" fails on the range
// test or through ERANGE.
bool parse_int(const std::string& text, int* value) {
    if (text.empty()) return false;
    // errno is cleared first so that an ERANGE left by an earlier call is not taken for an
    // overflow here.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    *value = int(v);
    return true;
}

// This is a linear search that returns the first title match in list order. assign keeps titles
// unique only case-sensitively, so with nocase, "Mass" and "MASS" can both be present and the
// earlier one wins.
const Attribute* find(Tag object, const std::string& title, bool nocase) {
    std::vector<Attribute>* list = list_of(object);
    if (list == nullptr) return nullptr;
    for (const Attribute& a : *list)
        if (nocase ? iequals(a.title, title) : a.title == title) return &a;
    return nullptr;
}

// The checks run in this order: a live object, then a title that is non-empty and shorter than
// QX_NAME_BUFSIZE, then text shorter than kMaxAttributeText. An existing title is overwritten in
// place and keeps its position; a new title is appended and indexed. Returns 0 or an error code.
int assign(tag_t object, const char* title, Attribute value) {
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    if (title == nullptr || *title == '\0' || std::string(title).size() >= QX_NAME_BUFSIZE)
        return QX_ERR_bad_argument;
    if (value.text.size() >= kMaxAttributeText) return QX_ERR_bad_argument;
    value.title = title;
    // operator[] creates an empty list for an object that had none.
    auto& list = attribute_store().by_object[object];
    for (Attribute& a : list) {
        if (a.title == value.title) {
            // A new value (or type) is a change of the part, as a new attribute is.
            if (a.type != value.type || a.integer != value.integer || a.real != value.real ||
                a.text != value.text)
                note_part_modified(find_object(object)->part);
            // The whole attribute is replaced, type included. A string attribute can become an
            // integer under the same title.
            a = value;
            return 0;
        }
    }
    list.push_back(value);
    // Only an appended title gets a new index entry here.
    title_index().objects[value.title].insert(object);
    // Adding an attribute always marks the part modified, even when the value is empty.
    note_part_modified(find_object(object)->part);
    return 0;
}

// Each attribute becomes {"title", "type"}, plus "value" for every type but null. Time, reference
// and string attributes all store their text.
nlohmann::json to_json(const std::vector<Attribute>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const Attribute& a : list) {
        nlohmann::json e = {{"title", a.title}, {"type", a.type}};
        if (a.type == kAttrInteger)
            e["value"] = a.integer;
        else if (a.type == kAttrReal)
            e["value"] = a.real;
        else if (a.type != kAttrNull)
            e["value"] = a.text;
        out.push_back(e);
    }
    return out;
}

// Missing keys or wrong JSON types throw nlohmann exceptions. An unknown type code or an oversize
// field throws PartFileFault. The callers here catch these, or let them reach the part file
// reader.
std::vector<Attribute> from_json(const nlohmann::json& in) {
    std::vector<Attribute> list;
    for (const auto& e : in) {
        Attribute a;
        a.title = e.at("title").get<std::string>();
        a.type = e.at("type").get<int>();
        if (a.type == kAttrInteger)
            a.integer = e.at("value").get<int>();
        else if (a.type == kAttrReal)
            a.real = e.at("value").get<double>();
        else if (a.type == kAttrString || a.type == kAttrTime || a.type == kAttrReference)
            a.text = e.at("value").get<std::string>();
        else if (a.type != kAttrNull)
            throw PartFileFault("attribute type");
        // What the file holds is what the host's calls could have given: a title and a text it
        // would refuse are refused in a file too, never cut.
        if (a.title.empty() || a.title.size() >= QX_NAME_BUFSIZE || a.text.size() >= kMaxAttributeText)
            throw PartFileFault("attribute size");
        list.push_back(a);
    }
    return list;
}

// For example, the part and objects with file ids 7 and 3 are written in the order part, 3, 7.
// Objects that have neither a file id nor are transient objects of this part are skipped.
void attributes_section_save(Tag part, nlohmann::json& out) {
    // The part first, then its objects by file id, then occurrences of the part's own assembly
    // (by handle): the same order after every reopen.
    std::vector<std::pair<std::uint32_t, Tag>> own;
    std::vector<std::pair<std::string, Tag>> occurrences;
    for (auto& [tag, attrs] : attribute_store().by_object) {
        // Lists emptied by deletes are not written.
        if (attrs.empty()) continue;
        const ObjectHeader* h = alive_object(tag);
        if (h == nullptr) continue;
        if (tag == part)
            own.emplace_back(0, tag);
        else if (std::uint32_t id = file_id_of(tag))
            own.emplace_back(id, tag);
        else if (h->transient && h->part == part)
            occurrences.emplace_back(object_handle(tag), tag);
    }
    std::sort(own.begin(), own.end());
    std::sort(occurrences.begin(), occurrences.end());
    nlohmann::json list = nlohmann::json::array();
    auto& map = attribute_store().by_object;
    for (auto& [id, tag] : own)
        list.push_back({{"object", object_ref(tag)}, {"attributes", to_json(map[tag])}});
    for (auto& [handle, tag] : occurrences)
        list.push_back({{"object", handle}, {"attributes", to_json(map[tag])}});
    // Those of occurrences of the part's assembly not made in this session (their components not
    // loaded) are written back as they were read.
    if (PartRecord* record = find_part(part)) {
        // Only parked handles that start with "O:" + uid + "/" belong to this part; rfind(own, 0)
        // == 0 is a prefix test.
        const std::string own = "O:" + record->uid + "/";
        for (const auto& [handle, attrs] : peek_state<PendingAttributes>().by_handle)
            if (handle.rfind(own, 0) == 0)
                list.push_back({{"object", handle}, {"attributes", to_json(attrs)}});
    }
    // With nothing to write, out is left as the caller passed it.
    if (!list.empty()) out = list;
}

// Each entry's reference is resolved in turn. A live object has its list replaced, a string
// reference with no object is parked by handle, and anything else stops with QX_ERR_bad_part_file.
// Entries already applied before that error stay applied.
int attributes_section_load(Tag part, const nlohmann::json& in) {
    (void)part;
    if (in.is_null()) return 0;
    for (const auto& e : in) {
        const auto& ref = e.at("object");
        std::vector<Attribute> attrs = from_json(e.at("attributes"));
        Tag tag = object_from_ref(ref);
        if (tag != kNullTag) {
            // This must come before the overwrite, because forget_attribute_titles reads the old
            // titles from the list.
            forget_attribute_titles(tag);
            attribute_store().by_object[tag] = attrs;
            note_attribute_titles(tag, attrs);
        } else if (ref.is_string()) {
            // A later entry for the same handle replaces an earlier one.
            state<PendingAttributes>().by_handle[ref.get<std::string>()] = attrs;
        } else {
            return QX_ERR_bad_part_file;
        }
    }
    return 0;
}

void attributes_on_delete(Tag tag) {
    // The index is cleared first, while the object's list still exists to name its titles.
    forget_attribute_titles(tag);
    attribute_store().by_object.erase(tag);
}

// Moves the attributes of `from` onto `to`. A title already present on `to` keeps its value there.
// For example, from {A=1, B=2} onto {B=5} gives {B=5, A=1}, and B=2 is dropped.
void attributes_on_retag(Tag from, Tag to) {
    auto& map = attribute_store().by_object;
    auto it = map.find(from);
    if (it == map.end()) return;
    forget_attribute_titles(from);
    // The list is moved out before erase, which invalidates the iterator.
    std::vector<Attribute> moved = std::move(it->second);
    map.erase(it);
    auto& target = map[to];
    for (Attribute& a : moved) { // what the area wrote itself stays
        bool there = false;
        for (const Attribute& b : target)
            there = there || b.title == a.title;
        if (!there) target.push_back(std::move(a));
    }
    // All titles of the merged list are indexed again under `to`.
    note_attribute_titles(to, target);
}

Registrar attributes_registrar([] {
    register_delete_hook(&attributes_on_delete);
    register_retag_hook(&attributes_on_retag);
    register_part_file_section({"attributes", 10, &attributes_section_save, &attributes_section_load});
});

// Sets n to the count and allocates one QX_ATTR_info_t per attribute with host_alloc. An empty
// input leaves n at 0 and list at nullptr. Title and value pass through bounded_copy with
// QX_NAME_BUFSIZE as the bound, although text may be up to kMaxAttributeText long.
int fill_info(const std::vector<Attribute>& attrs, int* n, QX_ATTR_info_t** list) {
    *n = int(attrs.size());
    *list = nullptr;
    if (attrs.empty()) return 0;
    *list = static_cast<QX_ATTR_info_t*>(host_alloc(sizeof(QX_ATTR_info_t) * attrs.size(), QX_MEM_BLOCK));
    for (size_t i = 0; i < attrs.size(); ++i) {
        bounded_copy((*list)[i].title, QX_NAME_BUFSIZE, attrs[i].title.c_str());
        (*list)[i].type = attrs[i].type;
        bounded_copy((*list)[i].value, QX_NAME_BUFSIZE, attribute_value_text(attrs[i]).c_str());
    }
    return 0;
}

// type_found stays 0 when nothing matches. A string whose whole text is an integer is reported as
// kAttrInteger when an integer is wanted. For example, "12" gives kAttrInteger and "12a" gives 0.
int do_find(tag_t object, int type, const char* title, int* type_found, bool nocase) {
    if (type_found == nullptr) return QX_ERR_bad_argument;
    *type_found = 0;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    // A null title is searched as "", a title assign never stores, so it finds nothing.
    const Attribute* a = find(object, title != nullptr ? title : "", nocase);
    if (a != nullptr && type_matches(a->type, type))
        *type_found = a->type;
    else if (a != nullptr && type == kAttrInteger && a->type == kAttrString) {
        int v;
        if (parse_int(a->text, &v)) *type_found = kAttrInteger;
    }
    return 0;
}
} // namespace

// Titles are only added; entries for titles the object no longer holds are not removed here.
void note_attribute_titles(Tag object, const std::vector<Attribute>& list) {
    TitleIndex& index = title_index();
    for (const Attribute& a : list)
        index.objects[a.title].insert(object);
}

// The result is copied from a std::set, so it is sorted by Tag and has no duplicates.
std::vector<Tag> objects_given_title(const std::string& title) {
    const TitleIndex& index = title_index();
    auto it = index.objects.find(title);
    return it == index.objects.end() ? std::vector<Tag>()
                                     : std::vector<Tag>(it->second.begin(), it->second.end());
}

// Reals use %g with six significant digits: 3.14159265 gives "3.14159" and 1e7 gives "1e+07". Any
// %d or %g output fits in 64 bytes.
std::string attribute_value_text(const Attribute& a) {
    char buffer[64];
    switch (a.type) {
    case kAttrInteger:
        std::snprintf(buffer, sizeof buffer, "%d", a.integer);
        return buffer;
    case kAttrReal:
        std::snprintf(buffer, sizeof buffer, "%g", a.real);
        return buffer;
    case kAttrNull:
        return "";
    default:
        return a.text;
    }
}

// Moves the attributes parked under the object's handle onto the object, replacing any list it
// had. The entry is erased so it is neither attached nor saved again.
void attach_pending_attributes(Tag object) {
    auto& pending = state<PendingAttributes>().by_handle;
    // The quick exit skips computing the handle when nothing is parked.
    if (pending.empty()) return;
    auto it = pending.find(object_handle(object));
    if (it == pending.end()) return;
    forget_attribute_titles(object);
    attribute_store().by_object[object] = it->second;
    note_attribute_titles(object, it->second);
    pending.erase(it);
}

} // namespace qx

using namespace qx;

// A null value is stored as an empty string, not refused.
extern "C" int QX_ATTR_assign_string(tag_t object, const char* title, const char* value) {
    QX_CHECK_FAIL("QX_ATTR_assign_string");
    Attribute a;
    a.type = kAttrString;
    a.text = value != nullptr ? value : "";
    return assign(object, title, a);
}

extern "C" int QX_ATTR_assign_integer(tag_t object, const char* title, int value) {
    QX_CHECK_FAIL("QX_ATTR_assign_integer");
    Attribute a;
    a.type = kAttrInteger;
    a.integer = value;
    return assign(object, title, a);
}

extern "C" int QX_ATTR_assign_real(tag_t object, const char* title, double value) {
    QX_CHECK_FAIL("QX_ATTR_assign_real");
    Attribute a;
    a.type = kAttrReal;
    a.real = value;
    return assign(object, title, a);
}

// A null attribute carries no value; to_json writes it without a "value" key.
extern "C" int QX_ATTR_assign_null(tag_t object, const char* title) {
    QX_CHECK_FAIL("QX_ATTR_assign_null");
    Attribute a;
    a.type = kAttrNull;
    return assign(object, title, a);
}

extern "C" int QX_ATTR_assign_time(tag_t object, const char* title, const char* value) {
    QX_CHECK_FAIL("QX_ATTR_assign_time");
    Attribute a;
    a.type = kAttrTime;
    a.text = value != nullptr ? value : "";
    return assign(object, title, a);
}

extern "C" int QX_ATTR_assign_reference(tag_t object, const char* title, const char* value) {
    QX_CHECK_FAIL("QX_ATTR_assign_reference");
    Attribute a;
    a.type = kAttrReference;
    a.text = value != nullptr ? value : "";
    return assign(object, title, a);
}

// value is zeroed before the failure check, so callers see a cleared result on every path. Not
// finding the attribute, or a type mismatch, returns 0 with value->type left 0.
extern "C" int QX_ATTR_read_value(tag_t object, const char* title, int type, QX_ATTR_value_t* value) {
    if (value != nullptr) *value = {};
    QX_CHECK_FAIL("QX_ATTR_read_value");
    if (value == nullptr) return QX_ERR_bad_argument;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    const Attribute* a = find(object, title != nullptr ? title : "", false);
    if (a == nullptr) return 0;
    // This is handled before type_matches, which would refuse a string when an integer is wanted.
    // Text that does not parse leaves type 0.
    if (type == kAttrInteger && a->type == kAttrString) {
        if (parse_int(a->text, &value->integer)) value->type = kAttrInteger;
        return 0;
    }
    if (!type_matches(a->type, type)) return 0;
    value->type = a->type;
    // Both numeric fields are copied whatever the type; only the text needs a fresh host_strdup
    // copy.
    value->integer = a->integer;
    value->real = a->real;
    if (a->type == kAttrString || a->type == kAttrTime || a->type == kAttrReference)
        value->string = host_strdup(a->text.c_str());
    return 0;
}

extern "C" int QX_ATTR_find_attribute(tag_t object, int type, const char* title, int* type_found) {
    QX_CHECK_FAIL("QX_ATTR_find_attribute");
    return do_find(object, type, title, type_found, false);
}

extern "C" int QX_ATTR_find_attribute_nocase(tag_t object, int type, const char* title, int* type_found) {
    QX_CHECK_FAIL("QX_ATTR_find_attribute_nocase");
    return do_find(object, type, title, type_found, true);
}

// Only kAttrString counts; time and reference texts are not returned here. The text is cut to the
// caller's QX_NAME_BUFSIZE buffer by bounded_copy.
extern "C" int QX_ATTR_ask_string(tag_t object, const char* title, char value[QX_NAME_BUFSIZE], int* found) {
    if (found != nullptr) *found = 0;
    if (value != nullptr) value[0] = '\0';
    QX_CHECK_FAIL("QX_ATTR_ask_string");
    if (value == nullptr || found == nullptr) return QX_ERR_bad_argument;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    const Attribute* a = find(object, title != nullptr ? title : "", false);
    if (a == nullptr || a->type != kAttrString) return 0;
    bounded_copy(value, QX_NAME_BUFSIZE, a->text.c_str());
    *found = 1;
    return 0;
}

// Goes through QX_ATTR_read_value, so a string holding a whole integer is found as an integer.
// QX_ATTR_ask_real has no such conversion.
extern "C" int QX_ATTR_ask_integer(tag_t object, const char* title, int* value, int* found) {
    if (found != nullptr) *found = 0;
    QX_CHECK_FAIL("QX_ATTR_ask_integer");
    if (value == nullptr || found == nullptr) return QX_ERR_bad_argument;
    QX_ATTR_value_t v;
    // Errors from the read, such as an invalid tag, are passed straight back.
    if (int rc = QX_ATTR_read_value(object, title, kAttrInteger, &v)) return rc;
    if (v.type == kAttrInteger) {
        *value = v.integer;
        *found = 1;
    }
    return 0;
}

// Only a kAttrReal attribute is returned; integers and numeric strings are not converted.
extern "C" int QX_ATTR_ask_real(tag_t object, const char* title, double* value, int* found) {
    if (found != nullptr) *found = 0;
    QX_CHECK_FAIL("QX_ATTR_ask_real");
    if (value == nullptr || found == nullptr) return QX_ERR_bad_argument;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    const Attribute* a = find(object, title != nullptr ? title : "", false);
    if (a == nullptr || a->type != kAttrReal) return 0;
    *value = a->real;
    *found = 1;
    return 0;
}

// Only the first attribute with exactly this title is considered. If its type does not match,
// nothing is deleted and the search stops. Here kAttrString also matches time and reference
// attributes.
extern "C" int QX_ATTR_delete(tag_t object, int type, const char* title) {
    QX_CHECK_FAIL("QX_ATTR_delete");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    std::vector<Attribute>* list = list_of(object);
    if (list == nullptr || title == nullptr) return 0;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->title != title) continue;
        bool match = type == kAttrAny || type == kAttrUser || it->type == type ||
                     (type == kAttrString && (it->type == kAttrTime || it->type == kAttrReference));
        if (match) {
            // The iterator is invalid after erase, so the loop must end at the break below.
            list->erase(it);
            note_part_modified(find_object(object)->part);
        }
        break;
    }
    return 0;
}

// Here kAttrString removes only string attributes, unlike QX_ATTR_delete. The part is marked
// modified only when something was removed, and an emptied list stays in the store.
extern "C" int QX_ATTR_delete_all(tag_t object, int type) {
    QX_CHECK_FAIL("QX_ATTR_delete_all");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    std::vector<Attribute>* list = list_of(object);
    if (list == nullptr) return 0;
    if (std::erase_if(*list, [&](const Attribute& a) {
            return type == kAttrAny || type == kAttrUser || a.type == type;
        }) > 0)
        note_part_modified(find_object(object)->part);
    return 0;
}

// count is set to 0 before the tag check, so an invalid tag still reports 0.
extern "C" int QX_ATTR_count_attributes(tag_t object, int type, int* count) {
    QX_CHECK_FAIL("QX_ATTR_count_attributes");
    if (count == nullptr) return QX_ERR_bad_argument;
    *count = 0;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    if (std::vector<Attribute>* list = list_of(object))
        for (const Attribute& a : *list)
            *count += type_matches(a.type, type) ? 1 : 0;
    return 0;
}

// Outputs are cleared before the failure check. A live object with no list yields n 0 and list
// nullptr.
extern "C" int QX_ATTR_ask_attributes(tag_t object, int* n, QX_ATTR_info_t** list) {
    if (n != nullptr) *n = 0;
    if (list != nullptr) *list = nullptr;
    QX_CHECK_FAIL("QX_ATTR_ask_attributes");
    if (n == nullptr || list == nullptr) return QX_ERR_bad_argument;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    std::vector<Attribute>* attrs = list_of(object);
    return fill_info(attrs != nullptr ? *attrs : std::vector<Attribute>{}, n, list);
}

// A null part name is looked up as "". Only a string attribute is returned, by way of
// QX_ATTR_ask_string.
extern "C" int QX_ATTR_read_string_of_part_name(const char* part_name, const char* title,
                                                char value[QX_NAME_BUFSIZE], int* found) {
    if (found != nullptr) *found = 0;
    QX_CHECK_FAIL("QX_ATTR_read_string_of_part_name");
    Tag part = find_part_by_name(part_name != nullptr ? part_name : "");
    if (part == kNullTag) return QX_ERR_not_a_part;
    return QX_ATTR_ask_string(part, title, value, found);
}

// Reads the part file's JSON without loading the part and returns the attributes of the entry
// whose object is "part". A file without an array section gives n 0.
extern "C" int QX_ATTR_read_part_file_attributes(const char* file_spec, int* n, QX_ATTR_info_t** list) {
    if (n != nullptr) *n = 0;
    if (list != nullptr) *list = nullptr;
    QX_CHECK_FAIL("QX_ATTR_read_part_file_attributes");
    if (file_spec == nullptr || n == nullptr || list == nullptr) return QX_ERR_bad_argument;
    int code = 0;
    nlohmann::json file = read_part_json(part_file_location(file_spec), &code);
    if (code != 0) return code;
    std::vector<Attribute> attrs;
    try {
        auto section = file.find("attributes");
        if (section != file.end() && section->is_array()) {
            for (const auto& e : *section) {
                // If several entries name "part", the last one wins.
                if (e.at("object") == "part") attrs = from_json(e.at("attributes"));
            }
        }
    } catch (const nlohmann::json::exception&) {
        return QX_ERR_bad_part_file;
    } catch (const PartFileFault&) {
        return QX_ERR_bad_part_file;
    }
    return fill_info(attrs, n, list);
}

// A null *part starts at the beginning of the load order; otherwise the search resumes after the
// given part. When no later part has the title, or the given part is not in the load order, *part
// becomes NULL_TAG. The title match is case-sensitive.
extern "C" int QX_ATTR_cycle_parts_by_title(const char* title, tag_t* part) {
    QX_CHECK_FAIL("QX_ATTR_cycle_parts_by_title");
    if (part == nullptr || title == nullptr) return QX_ERR_bad_argument;
    auto& order = part_store().load_order;
    bool passed = *part == NULL_TAG;
    for (Tag p : order) {
        if (!passed) {
            passed = p == *part;
            continue;
        }
        if (find(p, title, false) != nullptr) {
            *part = p;
            return 0;
        }
    }
    *part = NULL_TAG;
    return 0;
}
