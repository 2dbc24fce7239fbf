// Expression locks of standard parts and the values kept in the application's user objects.
#include "ortzcomint/std_engine.h"

#include "core/part_lookup.h"
#include "core/std_engine_internal.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/udobj.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The buffer size zb_std_ask_exp_from_udo writes into; stored values longer than 1023 characters
// are cut to fit with their terminator.
constexpr std::size_t kStoredValueSize = 1024;

using ortz::prototype_of;

// Application type 2 uses the SVX class and any type other than 2 or 3 uses the KQ class. Type 3
// gives 0, which find_lock_udo reads as having no lock objects at all.
unsigned int lock_class() {
    switch (KVLSHARE_get_wizard_type()) {
    case 2:
        return SVX_UDO_get_lock_exp_class();
    case 3:
        return 0;
    default:
        return KQ_UDO_get_lock_exp_class();
    }
}

using ortz::trim;

// A null name gives ""; only one leading '*' is removed.
std::string without_marker(const char* name) {
    std::string n = name ? name : "";
    if (!n.empty() && n[0] == '*') n.erase(0, 1);
    return n;
}

// The strings of an object; false when it cannot be read.
bool udo_strings(tag_t udo, std::vector<std::string>& strings, int* status = nullptr) {
    // Strings are appended to the caller's vector, and the host data is freed only after a
    // successful read.
    QX_UDOBJ_all_data_t data{};
    int rc = UDOBJ_ask_udo_data(udo, &data);
    if (status) *status = rc;
    if (rc != 0) return false;
    for (int i = 0; i < data.num_strings; ++i)
        strings.emplace_back(data.strings[i] ? data.strings[i] : "");
    UDOBJ_free_udo_data(&data);
    return true;
}

// The lock object of a part, created when asked and missing.
tag_t find_lock_udo(tag_t part, bool create) {
    // Lock objects live in the prototype, so an occurrence is mapped to its part first. The first
    // object of the class is returned when one exists.
    part = prototype_of(part);
    if (part == NULL_TAG) return NULL_TAG;
    unsigned int cls = lock_class();
    if (cls == 0) return NULL_TAG;
    tag_t udo = NULL_TAG;
    if (UDOBJ_cycle_udos_by_class(part, cls, &udo) == 0 && udo != NULL_TAG) return udo;
    if (!create) return NULL_TAG;

    // Creating needs the part current. With display off, a part in the project's units becomes the
    // work part directly; otherwise it is displayed first and then made the work part. The
    // previously displayed and work parts are restored afterwards.
    tag_t work = CONTEXT_ask_work_part();
    tag_t display = QX_PART_ask_display_part();
    QX_DISP_set_display(0);
    int units = 0;
    QX_PART_ask_units(part, &units);
    bool same_units = units == zb_ask_proj_unit();
    int rc = same_units ? ASSY_set_work_part(part) : PART_set_displayed_part(part);
    if (rc != 0) {
        QX_DISP_set_display(1);
        // The error is printed only on the displayed-part route; a failed work-part switch returns
        // NULL_TAG silently.
        if (!same_units) {
            char name[QX_FSPEC_BUFSIZE] = "";
            QX_PART_ask_part_name(part, name);
            ORTZSHARE_printf("\nError: Can't set work part!--(%s)", name);
        }
        return NULL_TAG;
    }
    if (same_units == false) ASSY_set_work_part(part);
    tag_t created = NULL_TAG;
    if (UDOBJ_create_udo(cls, &created) != 0) created = NULL_TAG;
    if (!same_units && display != NULL_TAG) PART_set_displayed_part(display);
    if (work != NULL_TAG) ASSY_set_work_part(work);
    QX_DISP_set_display(1);
    return created;
}

} // namespace

// For an occurrence, its reference set must be named "Empty". For a part, every one of its
// occurrences must use "Empty", and a part with no occurrences gives 0.
extern "C" int zb_std_is_empty_refset_part(tag_t part) {
    if (part == NULL_TAG) return 0;
    char refset[QX_NAME_BUFSIZE];
    if (QX_ASSEM_is_part_occurrence(part)) {
        return QX_ASSEM_ask_ref_set_name(part, refset) == 0 && std::strcmp(refset, "Empty") == 0;
    }
    int n = 0;
    tag_t* occs = nullptr;
    if (QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &n, &occs) != 0) return 0;
    bool all_empty = n > 0;
    for (int i = 0; i < n && all_empty; ++i)
        all_empty = QX_ASSEM_ask_ref_set_name(occs[i], refset) == 0 && std::strcmp(refset, "Empty") == 0;
    QX_free(occs);
    return all_empty ? 1 : 0;
}

// Always creates the lock object when it is missing.
extern "C" tag_t zb_std_ask_lock_udo(tag_t part) {
    return find_lock_udo(part, true);
}

// Compares the stored strings with the name after dropping its leading '*'. It gives 0 for a null
// part, an empty-refset part, no lock object or an unreadable one, and never creates an object.
extern "C" int zb_is_exp_locked(tag_t part, const char* name) {
    std::string n = without_marker(name);
    if (part == NULL_TAG || zb_std_is_empty_refset_part(part)) return 0;
    tag_t udo = find_lock_udo(part, false);
    if (udo == NULL_TAG) return 0;
    std::vector<std::string> strings;
    if (!udo_strings(udo, strings)) return 0;
    for (const std::string& s : strings)
        if (s == n) return 1;
    return 0;
}

// Creates the lock object when needed. A name already stored returns 0 without adding a duplicate,
// and the name is stored exactly as passed.
extern "C" int zb_lock_exp(tag_t part, const char* name) {
    if (part == NULL_TAG || name == nullptr) return -1;
    tag_t udo = find_lock_udo(part, true);
    if (udo == NULL_TAG) return -1;
    std::vector<std::string> strings;
    udo_strings(udo, strings);
    for (const std::string& s : strings)
        if (s == name) return 0;
    return UDOBJ_add_strings(udo, 1, &name);
}

// "*" removes every lock. It returns -1 when there is no lock object or it holds no strings, and 0
// when the name is not locked.
int zb_unlock_exp(tag_t part, const std::string& name) {
    if (part == NULL_TAG) return -1;
    tag_t udo = find_lock_udo(part, false);
    if (udo == NULL_TAG) return -1;
    std::vector<std::string> strings;
    if (!udo_strings(udo, strings) || strings.empty()) return -1;
    if (name == "*") return UDOBJ_remove_all_strings(udo);
    for (const std::string& s : strings)
        if (s == name) return UDOBJ_remove_string(udo, name.c_str());
    return 0;
}

// A null name becomes "", which matches no lock.
extern "C" int zb_unlock_exp(tag_t part, const char* name) {
    return zb_unlock_exp(part, std::string(name ? name : ""));
}

int zb_remove_exp_lock_symbol(std::string& name) {
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    return 0;
}

// Moving strlen(name) bytes from name + 1 also moves the terminator: "*L" becomes "L".
extern "C" int zb_remove_exp_lock_symbol(char* name) {
    if (name != nullptr && name[0] == '*') std::memmove(name, name + 1, std::strlen(name));
    return 0;
}

namespace {

// The index of the index-2 string that stores `name` and its value; -1 when there is none, and
// false with the host's status when the object cannot be read.
bool find_stored_value(tag_t part, const char* name, std::string& value, int& index, int& status) {
    // Looks in object 2 of the prototype for a string "name=value", with an optional leading '*'.
    // A blank name, a null or empty-refset part, a missing object and no matching string all
    // return true with index -1. Only an unreadable object returns false, with the host status.
    index = -1;
    status = 0;
    std::string wanted = trim(name ? name : "");
    if (wanted.empty() || part == NULL_TAG) return true;
    part = prototype_of(part);
    if (zb_std_is_empty_refset_part(part)) return true;
    tag_t udo = ZB_UDO_ask_udo_tag(part, 2);
    if (udo == NULL_TAG) return true;
    std::vector<std::string> strings;
    if (!udo_strings(udo, strings, &status)) return false;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        std::string s = strings[i];
        if (!s.empty() && s[0] == '*') s.erase(0, 1);
        char* left = nullptr;
        char* right = nullptr;
        // Strings that cannot be split into both sides are skipped.
        if (QX_EXP_dissect_string(s.c_str(), &left, &right) != 0) continue;
        bool match = trim(left ? left : "") == wanted;
        if (match) value = right ? right : "";
        QX_free(left);
        QX_free(right);
        if (match) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return true;
}

} // namespace

// False both when the object cannot be read and when the name is absent; a found value is cut to
// 1023 characters.
bool ortz::stored_expression_value(tag_t part, const std::string& name, std::string& value) {
    int index = -1, status = 0;
    std::string found;
    if (!find_stored_value(part, name.c_str(), found, index, status) || index < 0) return false;
    value = found.substr(0, kStoredValueSize - 1);
    return true;
}

// Returns the host status when the object cannot be read, -1 when the name is absent, and
// otherwise the string's index (0 included). The value is copied into a caller buffer of
// kStoredValueSize only when found.
extern "C" int zb_std_ask_exp_from_udo(tag_t part, const char* name, char* value) {
    if (value == nullptr) return -1;
    int index = -1, status = 0;
    std::string found;
    if (!find_stored_value(part, name, found, index, status)) return status;
    if (index >= 0) ortz::copy_text(value, kStoredValueSize, found);
    return index;
}

extern "C" int ZB_STD_ask_opt_label_dim_from_udo(tag_t part, char** labels, char** values) {
    // The outputs are nulled first, so every failure leaves them null.
    if (labels) *labels = nullptr;
    if (values) *values = nullptr;
    if (part == NULL_TAG) part = CONTEXT_ask_work_part();
    part = prototype_of(part);
    if (part == NULL_TAG || zb_std_is_empty_refset_part(part)) return -1;
    // Object 10 keeps the labels in its first string and the values in its second; the part is
    // fully loaded before reading.
    tag_t udo = ZB_UDO_ask_udo_tag(part, 10);
    if (udo == NULL_TAG) return -1;
    QX_PART_load_fully(part);
    std::vector<std::string> strings;
    int status = 0;
    if (!udo_strings(udo, strings, &status)) return status;
    // Copies are made with the host allocator, so the caller releases them the host's way. A
    // missing second string leaves values null while still returning 0.
    auto copy = [](const std::string& s) {
        int error = 0;
        char* p = static_cast<char*>(QX_allocate_memory(static_cast<unsigned>(s.size() + 1), &error));
        if (p) std::memcpy(p, s.c_str(), s.size() + 1);
        return p;
    };
    if (labels && strings.size() >= 1) *labels = copy(strings[0]);
    if (values && strings.size() >= 2) *values = copy(strings[1]);
    return 0;
}

extern "C" int ZB_STD_set_opt_label_dim_to_udo(tag_t part, const char* labels, const char* values) {
    // Writes the labels as string 1 and then the values as string 2 of object 10; a failure on the
    // labels stops before the values are written.
    if (int rc = ZB_UDO_add_string(part, 10, 1, labels ? labels : "")) return rc;
    return ZB_UDO_add_string(part, 10, 2, values ? values : "");
}
