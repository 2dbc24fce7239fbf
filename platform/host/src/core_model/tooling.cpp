// The host's tooling library over the core model.
#include "qx/tooling.h"
#include "core_model/core.h"
#include "model/faults.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"

#include <cstring>
#include <functional>

namespace qx {
namespace {
// Counts calls to TOOLING_load_interpart_data per part.
struct ToolingRecords {
    std::map<Tag, int> interpart_loads;
};

// Any attribute type with this title counts; if the lookup fails, found stays 0 and the answer is
// false.
bool has_title(Tag object, const char* title) {
    int found = 0;
    QX_ATTR_find_attribute(object, QX_ATTR_any, title, &found);
    return found != 0;
}

// The loaded parts that carry an attribute of the title, by tag: the objects given the title
// (core.h), each checked in the store, not every object that has attributes.
std::vector<Tag> parts_with_title(const char* title) {
    std::vector<Tag> out;
    const auto& parts = peek_state<PartStore>().parts;
    const auto& attributes = peek_state<AttributeStore>().by_object;
    for (Tag object : objects_given_title(title)) {
        auto it = attributes.find(object);
        // Objects with no attribute list, non-parts and dead objects are skipped.
        if (it == attributes.end() || parts.count(object) == 0 || alive_object(object) == nullptr) continue;
        for (const Attribute& a : it->second)
            if (a.title == title) {
                out.push_back(object);
                break;
            }
    }
    return out;
}
} // namespace
} // namespace qx

using namespace qx;

extern "C" int TOOLING_get_wizard_type(void) {
    return application_code();
}

extern "C" int QX_TOOLING_set_wizard_type(int code) {
    return QX_APP_set_application_code(code);
}

extern "C" int TOOLING_ask_attribute_part(const char* title, tag_t* part) {
    QX_CHECK_FAIL("TOOLING_ask_attribute_part");
    if (title == nullptr || part == nullptr) return QX_ERR_bad_argument;
    *part = NULL_TAG;
    // No part carries it, or one does: that is the answer wherever it stands. Of several, the
    // displayed part comes first, then the assembly below it, then the others as they were loaded.
    const std::vector<Tag> carriers = parts_with_title(title);
    if (carriers.size() < 2) {
        if (!carriers.empty()) *part = carriers.front();
        return 0;
    }
    // Precedence: the display part itself, then its assembly tree, then load order.
    Tag display = part_store().display_part;
    if (find_part(display) != nullptr) {
        if (has_title(display, title)) {
            *part = display;
            return 0;
        }
        AssemblyStore& a = assembly_store();
        // Depth-first over instances in stored order, testing each child before descending into
        // it; past depth 32 the walk gives up, which bounds recursion through cyclic or very deep
        // structures.
        std::function<Tag(Tag, int)> walk = [&](Tag p, int depth) -> Tag {
            if (depth > 32) return kNullTag;
            for (Tag inst : a.instances_of_part[p]) {
                auto it = a.instances.find(inst);
                if (it == a.instances.end() || find_part(it->second.child_part) == nullptr) continue;
                Tag child = it->second.child_part;
                if (has_title(child, title)) return child;
                if (Tag found = walk(child, depth + 1)) return found;
            }
            return kNullTag;
        };
        if (Tag found = walk(display, 0)) {
            *part = found;
            return 0;
        }
    }
    // Fallback for a missing display part or no carrier below it; if nothing matches, *part stays
    // NULL_TAG and the call still succeeds.
    for (Tag p : part_store().load_order) {
        if (has_title(p, title)) {
            *part = p;
            return 0;
        }
    }
    return 0;
}

// At the end of the cycle *part is NULL_TAG and value is empty, with success.
extern "C" int TOOLING_cycle_parts_by_attribute(const char* title, tag_t* part, char value[QX_NAME_BUFSIZE]) {
    QX_CHECK_FAIL("TOOLING_cycle_parts_by_attribute");
    if (title == nullptr || part == nullptr || value == nullptr) return QX_ERR_bad_argument;
    value[0] = '\0';
    if (int rc = QX_ATTR_cycle_parts_by_title(title, part)) return rc;
    if (*part == NULL_TAG) return 0;
    QX_ATTR_value_t v;
    if (int rc = QX_ATTR_read_value(*part, title, QX_ATTR_any, &v)) return rc;
    // The value is copied into an Attribute only so that attribute_value_text can format it the
    // same way as stored attributes.
    Attribute a;
    a.type = v.type;
    a.integer = v.integer;
    a.real = v.real;
    a.text = v.string != nullptr ? v.string : "";
    // Freed only after a.text holds its own copy of the string.
    QX_free(v.string);
    bounded_copy(value, QX_NAME_BUFSIZE, attribute_value_text(a).c_str());
    return 0;
}

// Values that would not fit QX_NAME_BUFSIZE with a terminating zero are refused; null is passed
// through unchanged.
extern "C" int TOOLING_attr_assign(tag_t object, const char* title, const char* value) {
    QX_CHECK_FAIL("TOOLING_attr_assign");
    if (value != nullptr && std::strlen(value) >= QX_NAME_BUFSIZE) return QX_ERR_bad_argument;
    return QX_ATTR_assign_string(object, title, value);
}

extern "C" int TOOLING_ask_data_file(int application, const char* folder, const char* file,
                                     char path[QX_FSPEC_BUFSIZE], int* found) {
    QX_CHECK_FAIL("TOOLING_ask_data_file");
    if (file == nullptr || path == nullptr || found == nullptr) return QX_ERR_bad_argument;
    *found = 0;
    path[0] = '\0';
    // Application 2 reads STAMVEX_DIR and any other value reads CAVORA_DIR; an unset or empty
    // variable fails.
    std::string root = core_getenv(application == 2 ? "STAMVEX_DIR" : "CAVORA_DIR");
    if (root.empty()) return QX_ERR_not_found;
    std::string sub = folder != nullptr ? folder : "";
    // Folder is appended with no separator, so it needs its own leading '/': root "/r", folder
    // "/f", file "x" give "/r/f/x", else "/r/templates/x".
    std::string first = root + sub + "/" + file;
    std::string second = root + "/templates/" + file;
    std::error_code ec;
    // When neither file exists, the first candidate is still returned in path with *found = 0.
    std::string chosen = first;
    if (std::filesystem::is_regular_file(core_real_path(first), ec))
        *found = 1;
    else if (std::filesystem::is_regular_file(core_real_path(second), ec)) {
        chosen = second;
        *found = 1;
    }
    // This check comes after *found may already be 1.
    if (chosen.size() >= QX_FSPEC_BUFSIZE) return QX_ERR_bad_argument;
    bounded_copy(path, QX_FSPEC_BUFSIZE, chosen.c_str());
    return 0;
}

extern "C" int TOOLING_ASSY_pack_transform(const double origin[3], const double axes[6],
                                           double transform[4][4]) {
    QX_CHECK_FAIL("TOOLING_ASSY_pack_transform");
    if (transform == nullptr) return QX_ERR_bad_argument;
    // The first three axes values are one direction and the next three the other; null axes passes
    // null for both.
    Matrix4 m = transform_of(origin, axes, axes != nullptr ? axes + 3 : nullptr);
    // The matrix is copied row by row, element (i, j) from m[i * 4 + j].
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            transform[i][j] = m[size_t(i * 4 + j)];
    return 0;
}

extern "C" int TOOLING_add_component_to_assy(tag_t parent_part, const char* part_file,
                                             const char* refset_name, const char* component_name,
                                             double transform[4][4], tag_t* instance) {
    QX_CHECK_FAIL("TOOLING_add_component_to_assy");
    if (transform == nullptr) return QX_ERR_bad_argument;
    // Translation is read from the last column and the two axes from the first two columns.
    double origin[3] = {transform[0][3], transform[1][3], transform[2][3]};
    double axes[6] = {transform[0][0], transform[1][0], transform[2][0],
                      transform[0][1], transform[1][1], transform[2][1]};
    QX_PART_load_status_t status;
    int rc = QX_ASSEM_add_part_to_assembly(parent_part, part_file, refset_name, component_name, origin, axes,
                                           -1, instance, &status);
    // The load status is freed whether or not the add succeeded.
    QX_PART_free_load_status(&status);
    return rc;
}

// Returns the current options in previous so the caller can restore them later, then sets the
// three load flags on a copy.
extern "C" int TOOLING_ASSY_set_kq_assem_options(QX_ASSEM_options_t* previous) {
    QX_CHECK_FAIL("TOOLING_ASSY_set_kq_assem_options");
    if (previous == nullptr) return QX_ERR_bad_argument;
    if (int rc = QX_ASSEM_ask_assem_options(previous)) return rc;
    QX_ASSEM_options_t tool = *previous;
    tool.load_options = 1;
    tool.load_components = 1;
    tool.load_fully = 1;
    return QX_ASSEM_set_assem_options(&tool);
}

// Empty fields are skipped; the first failed assignment stops the loop, and the attributes written
// before it stay on the face.
extern "C" int TOOLING_add_thread_information_to_face_attributes(tag_t face,
                                                                 const QX_TOOLING_thread_info_t* info) {
    QX_CHECK_FAIL("TOOLING_add_thread_information_to_face_attributes");
    if (info == nullptr) return QX_ERR_bad_argument;
    if (alive_object(face) == nullptr) return QX_ERR_invalid_tag;
    const std::pair<const char*, const char*> fields[] = {{"THREAD_CALLOUT", info->callout},
                                                          {"THREAD_FORM", info->form},
                                                          {"THREAD_MAJOR_DIAMETER", info->major_diameter},
                                                          {"THREAD_MINOR_DIAMETER", info->minor_diameter},
                                                          {"THREAD_TAPPED_DIAMETER", info->tapped_diameter},
                                                          {"THREAD_PITCH", info->pitch},
                                                          {"THREAD_ANGLE", info->angle},
                                                          {"THREAD_LENGTH", info->length}};
    for (auto& [title, value] : fields) {
        // The record's fields need not end in a zero: read at most 132 characters.
        std::string text(value, strnlen(value, QX_NAME_BUFSIZE - 1));
        if (text.empty()) continue;
        if (int rc = QX_ATTR_assign_string(face, title, text.c_str())) return rc;
    }
    return 0;
}

// Each call raises the part's count and marks the part fully loaded.
extern "C" int TOOLING_load_interpart_data(tag_t part) {
    QX_CHECK_FAIL("TOOLING_load_interpart_data");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    ++state<ToolingRecords>().interpart_loads[part];
    find_part(part)->fully_loaded = true;
    return 0;
}

// Parts never loaded report 0.
extern "C" int QX_TOOLING_ask_interpart_loads(tag_t part, int* count) {
    if (count == nullptr) return QX_ERR_bad_argument;
    auto& loads = state<ToolingRecords>().interpart_loads;
    auto it = loads.find(part);
    *count = it == loads.end() ? 0 : it->second;
    return 0;
}

// Defaults that are missing or have a bad value count as success, leaving value as
// QX_DEFAULTS_ask_value left it.
extern "C" int TOOLING_ask_customer_default(const char* name, int type, void* value, int size) {
    QX_CHECK_FAIL("TOOLING_ask_customer_default");
    if (name == nullptr || value == nullptr) return QX_ERR_bad_argument;
    int rc = QX_DEFAULTS_ask_value(name, type, value, size);
    return rc == QX_ERR_DEFAULT_NOT_FOUND || rc == QX_ERR_DEFAULT_BAD_VALUE ? 0 : rc;
}

// Forwards to the layer call after the fault check.
extern "C" int TOOLING_LAYER_ask_status(int layer, int* status) {
    QX_CHECK_FAIL("TOOLING_LAYER_ask_status");
    return QX_LAYER_ask_status(layer, status);
}

// Forwards to the layer call after the fault check.
extern "C" int TOOLING_LAYER_set_status(int layer, int status) {
    QX_CHECK_FAIL("TOOLING_LAYER_set_status");
    return QX_LAYER_set_status(layer, status);
}

// Only occurrences under the display part are changed; flag 1 sets blank status 0 and flag 0 sets
// it to 1.
extern "C" int TOOLING_blank_part(tag_t part, int flag) {
    QX_CHECK_FAIL("TOOLING_blank_part");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    if (flag != 0 && flag != 1) return QX_ERR_bad_argument;
    int n = 0;
    tag_t* occs = nullptr;
    if (int rc = QX_ASSEM_ask_occs_of_part(part_store().display_part, part, &n, &occs)) return rc;
    int rc = 0;
    // Stops at the first failure; the occurrence array is freed either way.
    for (int i = 0; i < n && rc == 0; ++i)
        rc = QX_OBJ_set_blank_status(occs[i], flag == 0 ? 1 : 0);
    QX_free(occs);
    return rc;
}

// A null part searches every loaded part in load order; the first object of the fixed type and
// subtype with the title wins, and with no match *body stays NULL_TAG with success.
extern "C" int TOOLING_ask_body_of_title(tag_t part, const char* title, tag_t* body) {
    QX_CHECK_FAIL("TOOLING_ask_body_of_title");
    if (title == nullptr || body == nullptr) return QX_ERR_bad_argument;
    *body = NULL_TAG;
    std::vector<Tag> parts;
    if (part != NULL_TAG) {
        if (find_part(part) == nullptr) return QX_ERR_not_a_part;
        parts.push_back(part);
    } else {
        parts = part_store().load_order;
    }
    for (Tag p : parts) {
        for (Tag object : objects_of_part(p)) {
            const ObjectHeader* h = alive_object(object);
            if (h != nullptr && h->type == 70 && h->subtype == 0 && has_title(object, title)) {
                *body = object;
                return 0;
            }
        }
    }
    return 0;
}

// The name is cleared first, so a missing work part leaves it empty; only the simple name of the
// file spec is returned.
extern "C" int TOOLING_ask_work_part_name(char name[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("TOOLING_ask_work_part_name");
    if (name == nullptr) return QX_ERR_bad_argument;
    name[0] = '\0';
    const PartRecord* work = find_part(part_store().work_part);
    if (work == nullptr) return QX_ERR_no_work_part;
    bounded_copy(name, QX_FSPEC_BUFSIZE, simple_name(work->file_spec).c_str());
    return 0;
}
