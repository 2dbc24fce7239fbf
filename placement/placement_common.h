// Small helpers shared by the placement sources: the work-part guard, host texts and points.
#pragma once

#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "core/vec3.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace ortz::placement {

// The current record's hidden rows ("#" names and "Hide" values) appended to the names and values
// an add hands to the update.
inline void append_hidden_record_values(int dialog, std::vector<std::string>& names,
                                        std::vector<std::string>& values) {
    ortz::StringList record_names, record_values;
    zb_read_value_list(dialog, ortz::current_data_sheet(), &record_names.list, &record_values.list);
    for (int i = 0; record_names.list != nullptr && record_names.list[i] != nullptr; ++i) {
        const char* n = record_names.list[i];
        const char* v =
            record_values.list != nullptr && record_values.list[i] != nullptr ? record_values.list[i] : "";
        if (n[0] == '#' || std::strncmp(v, "Hide", 4) == 0) {
            names.emplace_back(n);
            values.emplace_back(v);
        }
    }
}

// The work part and the WCS of an add: both come back on every way out (a WCS that is gone falls
// back to the absolute one), the WCS first.
struct WorkPartAndWcs {
    ortz::PartGuard work{ortz::PartGuard::work};
    tag_t wcs = NULL_TAG;
    WorkPartAndWcs() { QX_CSYS_ask_wcs(&wcs); }
    ~WorkPartAndWcs() {
        if (wcs != NULL_TAG && QX_OBJ_ask_status(wcs) == 3)
            QX_CSYS_set_wcs(wcs);
        else
            QX_CSYS_set_wcs(NULL_TAG);
    }
};

// The work part for one operation: set back on every way out once it was switched, through the
// work occurrence of the start while that is still of the part.
struct WorkPart : ortz::PartGuard {
    WorkPart() : PartGuard(none, reset_work | by_occurrence) {}
};

// True when the object carries an attribute titled `title`, of any type.
inline bool has_attr(tag_t object, const char* title) {
    int type = 0;
    return object != NULL_TAG && QX_ATTR_find_attribute(object, QX_ATTR_any, title, &type) == 0 && type != 0;
}

// A newly added part becomes a standard part (ZB_STANDARD_PART 1) unless it is a top, mold base,
// project or database part or already carries the attribute.
inline void mark_standard_part(tag_t part) {
    if (part == NULL_TAG) return;
    for (const char* title : {"ZB_TOP", "ZB_MOLDBASE", "SVX_PROJECT", "SVX_DB", "ZB_STANDARD_PART"})
        if (has_attr(part, title)) return;
    QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
}

// The part occurrence of a new instance: found from the work occurrence (the root occurrence of
// `parent` when there is none), else among the occurrences of the instance's part.
inline tag_t occurrence_of_instance(tag_t instance, tag_t parent) {
    tag_t context = QX_ASSEM_ask_work_occurrence();
    if (context == NULL_TAG) context = QX_ASSEM_ask_root_part_occ(parent);
    tag_t occ = context != NULL_TAG ? QX_ASSEM_find_occurrence(context, instance) : NULL_TAG;
    if (occ == NULL_TAG) {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(NULL_TAG, QX_ASSEM_ask_child_of_instance(instance), &n, &occs);
        for (int i = 0; i < n && occ == NULL_TAG; ++i)
            if (QX_ASSEM_ask_inst_of_part_occ(occs[i]) == instance) occ = occs[i];
        QX_free(occs);
    }
    return occ;
}

// A host text handed out (freed here).
inline std::string take_text(char* text) {
    std::string s = text != nullptr ? text : "";
    QX_free(text);
    return s;
}

using ortz::fail_text;

using ortz::part_simple_name;

using ortz::cross3;
using ortz::dot3;
using ortz::norm3;
using ortz::unit3;

// For a normal n not along Z, the X and Y points of a frame at o: X along Z x n, Y along n x X.
inline void points_across_normal(const double n[3], const double o[3], double xp[3], double yp[3]) {
    const double z[3] = {0, 0, 1};
    double xd[3], yd[3];
    cross3(z, n, xd);
    cross3(n, xd, yd);
    for (int i = 0; i < 3; ++i)
        xp[i] = o[i] + xd[i], yp[i] = o[i] + yd[i];
}

} // namespace ortz::placement

namespace ortz::placement {
inline void copy3(const double* in, double* out) {
    if (in != nullptr && out != nullptr)
        for (int i = 0; i < 3; ++i)
            out[i] = in[i];
}
} // namespace ortz::placement
