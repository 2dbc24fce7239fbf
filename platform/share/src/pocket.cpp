// Attribute presence and the tool test of linked copies for the pocket command.
#include "ortzshare/pocket.h"

#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/udobj.h"

namespace {

// True only for a non-null object whose lookup succeeds and reports a nonzero type.
bool carries(tag_t object, const char* title) {
    int type = 0;
    return object != NULL_TAG && QX_ATTR_find_attribute(object, QX_ATTR_any, title, &type) == 0 && type != 0;
}

// Equal tags match at once. Otherwise both must share an instance, and each pair of ancestors is
// compared upward. Any differing pair returns false. The walk returns true as soon as either side
// has no parent instance, so a shorter chain matching the lower levels of a longer one still
// counts as the same.
bool same_component_seen_anywhere(tag_t a, tag_t b) {
    if (a == NULL_TAG || b == NULL_TAG) return false;
    if (a == b) return true;
    tag_t ia = QX_ASSEM_ask_inst_of_part_occ(a), ib = QX_ASSEM_ask_inst_of_part_occ(b);
    if (ia == NULL_TAG || ia != ib) return false;
    while (true) {
        a = QX_ASSEM_ask_parent_component(a);
        b = QX_ASSEM_ask_parent_component(b);
        ia = a != NULL_TAG ? QX_ASSEM_ask_inst_of_part_occ(a) : NULL_TAG;
        ib = b != NULL_TAG ? QX_ASSEM_ask_inst_of_part_occ(b) : NULL_TAG;
        if (ia == NULL_TAG || ib == NULL_TAG) return true;
        if (ia != ib) return false;
    }
}

} // namespace

// Checks the object itself, then, for a part occurrence, its prototype. 0 when either carries the
// title, -1 otherwise.
extern "C" int zb_ask_attr(tag_t object, const char* title) {
    if (object == NULL_TAG || title == nullptr) return -1;
    if (carries(object, title)) return 0;
    if (QX_ASSEM_is_part_occurrence(object) && carries(QX_ASSEM_ask_prototype_of_occ(object), title))
        return 0;
    return -1;
}

// The walk starts at the parent, not at the occurrence, and the nearest ancestor carrying the
// title wins. *parent stays NULL_TAG on -1.
extern "C" int zb_ask_attr_parent(tag_t occurrence, const char* title, tag_t* parent) {
    if (parent) *parent = NULL_TAG;
    if (occurrence == NULL_TAG || title == nullptr) return -1;
    for (tag_t up = QX_ASSEM_ask_parent_component(occurrence); up != NULL_TAG;
         up = QX_ASSEM_ask_parent_component(up)) {
        if (zb_ask_attr(up, title) == 0) {
            if (parent) *parent = up;
            return 0;
        }
    }
    return -1;
}

extern "C" int zb_ask_target_occ(tag_t copy, tag_t tool_occurrence) {
    tag_t context = NULL_TAG;
    // A null copy, or a copy whose link source cannot be read, counts as no match (0).
    if (copy == NULL_TAG || QX_MODL_ask_link_source(copy, nullptr, &context, nullptr, nullptr) != 0) return 0;
    // The link's context occurrence is compared with the tool occurrence through the instance
    // chain, not only by tag.
    return same_component_seen_anywhere(context, tool_occurrence) ? 1 : 0;
}

namespace {

// Returns the first object of the class in the work part. With make, one is created when none
// exists. NULL_TAG when the class call fails, or when none exists and make is false or creation
// fails.
tag_t workpiece_box_udo(bool make) {
    unsigned int class_id = 0;
    if (UDOBJ_create_class("ZB_WORKPIECE_BOX", "Workpiece Box", &class_id) != 0) return NULL_TAG;
    tag_t udo = NULL_TAG;
    if (UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), class_id, &udo) == 0 && udo != NULL_TAG)
        return udo;
    if (!make || UDOBJ_create_udo(class_id, &udo) != 0) return NULL_TAG;
    return udo;
}

} // namespace

extern "C" int zb_wp_udo_get_points(double box[6]) {
    // A null box returns -1 without any lookup, and no object is ever created here.
    tag_t udo = box != nullptr ? workpiece_box_udo(false) : NULL_TAG;
    if (udo == NULL_TAG) return -1;
    QX_UDOBJ_all_data_t data{};
    if (UDOBJ_ask_udo_data(udo, &data) != 0) return -1;
    int rc = -1;
    // At least six doubles must be stored; otherwise box is left untouched and -1 is returned.
    if (data.num_doubles >= 6) {
        for (int i = 0; i < 6; ++i)
            box[i] = data.doubles[i];
        rc = 0;
    }
    UDOBJ_free_udo_data(&data);
    return rc;
}

extern "C" int zb_wp_udo_edit(const double box[6]) {
    if (box == nullptr) return -1;
    tag_t udo = workpiece_box_udo(true);
    if (udo == NULL_TAG) return -1;
    QX_UDOBJ_all_data_t data{};
    // A failed read counts as zero doubles, so the add path is taken.
    int have = UDOBJ_ask_udo_data(udo, &data) == 0 ? data.num_doubles : 0;
    UDOBJ_free_udo_data(&data);
    // With six or more stored, the first six are overwritten; otherwise six are added.
    return have >= 6 ? UDOBJ_edit_doubles_legacy(udo, 0, 6, box) : UDOBJ_add_doubles_legacy(udo, 0, 6, box);
}
