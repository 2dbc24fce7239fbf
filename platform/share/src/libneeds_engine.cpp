// Project unit, project attribute-part lookup and the application's user-defined objects.
#include "ortzshare/libneeds_engine.h"

#include "ortzshare/module.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/tooling.h"
#include "qx/udobj.h"
#include "util/bounded.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Looks the class up by name first and creates it, using the name as its label too, only when no
// nonzero id is found. 0 means neither step yielded an id.
unsigned int class_of(const char* name) {
    unsigned int id = 0;
    if (UDOBJ_ask_class_id_of_name(name, &id) == 0 && id != 0) return id;
    if (UDOBJ_create_class(name, name, &id) != 0) return 0;
    return id;
}

// Occurrences are mapped to their prototype, so objects are read and written on the part itself. A
// non-occurrence or NULL_TAG passes through unchanged.
tag_t prototype(tag_t part) {
    if (part != NULL_TAG && QX_ASSEM_is_occurrence(part)) return QX_ASSEM_ask_prototype_of_occ(part);
    return part;
}

// Each index has its own class: index 3 gives "ZB_UDO_3".
std::string index_class_name(int index) {
    return "ZB_UDO_" + std::to_string(index);
}

} // namespace

// *part is cleared first, so it holds NULL_TAG on every failure. Applications 2 and 3 look for
// "SVX_PROJECT" and all others for "ZB_TOP". A lookup error or no part gives -1.
extern "C" int zb_ask_project_part(tag_t* part) {
    if (part == nullptr) return -1;
    *part = NULL_TAG;
    int app = KVLSHARE_get_wizard_type();
    const char* title = (app == 2 || app == 3) ? "SVX_PROJECT" : "ZB_TOP";
    if (TOOLING_ask_attribute_part(title, part) != 0 || *part == NULL_TAG) return -1;
    return 0;
}

// Falls back from the project part to the display part to the work part. Returns 2 only when the
// part reports 2; every other case, including no part or a failed query, gives 1.
extern "C" int zb_ask_proj_unit(void) {
    tag_t part = NULL_TAG;
    // The return code is ignored: on failure part stays NULL_TAG, which the fallbacks test.
    zb_ask_project_part(&part);
    if (part == NULL_TAG) part = QX_PART_ask_display_part();
    if (part == NULL_TAG) part = CONTEXT_ask_work_part();
    int units = 1;
    if (part == NULL_TAG || QX_PART_ask_units(part, &units) != 0) return 1;
    return units == 2 ? 2 : 1;
}

// Both outputs are emptied first, so they read as empty on every failure path. Success needs only
// the part; value stays empty when the attribute cannot be read. value is written with a bound of
// 133 bytes.
extern "C" int zb_ask_attr_part(const char* title, char* part_name, char* value) {
    if (part_name) part_name[0] = '\0';
    if (value) value[0] = '\0';
    if (title == nullptr || *title == '\0') return -1;
    tag_t part = NULL_TAG;
    if (TOOLING_ask_attribute_part(title, &part) != 0 || part == NULL_TAG) return -1;
    if (part_name) QX_PART_ask_part_name(part, part_name);
    if (value) {
        QX_ATTR_value_t v{};
        // Integers are written with %d and reals with %g. Any other type copies its string when
        // one is present.
        if (QX_ATTR_read_value(part, title, QX_ATTR_any, &v) == 0) {
            char text[64];
            if (v.type == QX_ATTR_integer) {
                std::snprintf(text, sizeof text, "%d", v.integer);
                ortzshare::copy_bounded(value, 133, text);
            } else if (v.type == QX_ATTR_real) {
                std::snprintf(text, sizeof text, "%g", v.real);
                ortzshare::copy_bounded(value, 133, text);
            } else if (v.string != nullptr) {
                ortzshare::copy_bounded(value, 133, v.string);
            }
            // v starts zeroed, so this frees only a string the read filled in, whatever the type.
            QX_free(v.string);
        }
    }
    return 0;
}

extern "C" unsigned int KQ_UDO_get_lock_exp_class(void) {
    return class_of("KQ_LOCK_EXP");
}
extern "C" unsigned int SVX_UDO_get_lock_exp_class(void) {
    return class_of("SVX_LOCK_EXP");
}

// Returns the first object of the index's class on the prototype. It never creates the class, so
// an index whose class does not exist gives NULL_TAG.
extern "C" tag_t ZB_UDO_ask_udo_tag(tag_t part, int index) {
    part = prototype(part);
    if (part == NULL_TAG) return NULL_TAG;
    unsigned int id = 0;
    if (UDOBJ_ask_class_id_of_name(index_class_name(index).c_str(), &id) != 0 || id == 0) return NULL_TAG;
    tag_t udo = NULL_TAG;
    if (UDOBJ_cycle_udos_by_class(part, id, &udo) != 0) return NULL_TAG;
    return udo;
}

extern "C" int ZB_UDO_add_string(tag_t part, int index, int position, const char* text) {
    part = prototype(part);
    if (part == NULL_TAG || text == nullptr) return -1;
    tag_t udo = ZB_UDO_ask_udo_tag(part, index);
    if (udo == NULL_TAG) {
        unsigned int id = class_of(index_class_name(index).c_str());
        if (id == 0) return -1;
        // The object is created in the work part. The work part is switched to the target for the
        // create and switched back even when the create fails. A failed switch returns its code
        // before anything is made.
        tag_t previous = CONTEXT_ask_work_part();
        if (previous != part) {
            tag_t ignored = NULL_TAG;
            if (int rc = QX_ASSEM_set_work_part_quietly(part, &ignored)) return rc;
        }
        int rc = UDOBJ_create_udo(id, &udo);
        if (previous != part) {
            tag_t ignored = NULL_TAG;
            QX_ASSEM_set_work_part_quietly(previous, &ignored);
        }
        if (rc != 0) return rc;
    }
    QX_UDOBJ_all_data_t data{};
    if (int rc = UDOBJ_ask_udo_data(udo, &data)) return rc;
    int count = data.num_strings;
    UDOBJ_free_udo_data(&data);
    // Positions are 1-based and overwrite the string at position-1. Any position outside 1..count,
    // including 0, appends instead. With 2 strings, position 2 replaces the second and position 3
    // adds a third.
    if (position >= 1 && position <= count) return UDOBJ_set_string(udo, position - 1, text);
    return UDOBJ_add_strings(udo, 1, &text);
}
