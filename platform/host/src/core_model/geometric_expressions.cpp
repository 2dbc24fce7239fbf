// Expressions measured on the model: distances and lengths.
#include "qx/geometric_expressions.h"

#include "core_model/core.h"
#include "model/faults.h"
#include "qx/expressions.h"
#include "qx/modeling.h"

#include <cstdio>

namespace qx {
namespace {

// Creates "p<n>=<value>" in the work part with the first free n.
int create_measured(double value, tag_t* exp) {
    // Creates work-part expressions from model measurements: the minimum distance between two
    // objects, or the length of a curve. Each object must be alive and belong to the work part.
    // The measured value becomes a new expression named with the first unused p<n>.
    Tag work = part_store().work_part;
    if (find_part(work) == nullptr) return QX_ERR_no_work_part;
    char name[32];
    for (int n = 0;; ++n) {
        std::snprintf(name, sizeof name, "p%d", n);
        tag_t existing = NULL_TAG;
        // Stops at the first n whose lookup fails or finds no expression: with p0 and p1 taken,
        // the new name is p2.
        if (QX_EXP_ask_tag_of_name(work, name, &existing) != 0 || existing == NULL_TAG) break;
    }
    char text[64];
    // Twelve significant digits, so 25.4 prints as 25.4 and 1/3 as 0.333333333333.
    std::snprintf(text, sizeof text, "%.12g", value);
    return QX_EXP_create_in_part(work, (std::string(name) + "=" + text).c_str(), exp);
}

bool in_work_part(tag_t object) {
    const ObjectHeader* h = alive_object(object);
    return h != nullptr && h->part == part_store().work_part;
}

} // namespace
} // namespace qx

using namespace qx;

extern "C" int QX_EXP_create_distance(tag_t object1, tag_t object2, tag_t* exp) {
    QX_CHECK_FAIL("QX_EXP_create_distance");
    if (exp == nullptr) return QX_ERR_bad_argument;
    *exp = NULL_TAG;
    if (!in_work_part(object1) || !in_work_part(object2)) return QX_ERR_invalid_tag;
    double distance = 0, p1[3], p2[3];
    // The closest points are computed, but only the distance is kept.
    if (int rc = QX_MODL_ask_minimum_dist(object1, object2, nullptr, nullptr, &distance, p1, p2)) return rc;
    return create_measured(distance, exp);
}

extern "C" int QX_EXP_create_length(tag_t object, tag_t* exp) {
    QX_CHECK_FAIL("QX_EXP_create_length");
    if (exp == nullptr) return QX_ERR_bad_argument;
    *exp = NULL_TAG;
    if (!in_work_part(object)) return QX_ERR_invalid_tag;
    double length = 0;
    if (int rc = QX_MODL_ask_curve_length(object, 0.0, 1.0, &length)) return rc;
    return create_measured(length, exp);
}
