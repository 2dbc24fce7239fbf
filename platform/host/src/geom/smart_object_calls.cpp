// Update options of smart points, the replacement of one smart point's definition by another's,
// the points built on a point, and the legacy orientation of the work view along the WCS.
#include "qx/smart_objects.h"

#include "geom/api_util.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"
#include "qx/csys.h"
#include "qx/view.h"

#include <algorithm>
#include <cmath>

using namespace qx;
using namespace qx::geom;

namespace {

// Yields the feature only when the tag's curve record is a point made by a feature of kind
// SmartPoint; every other case yields null, which callers turn into an error code through
// not_smart.
Feature* smart_feature(Tag point) {
    CurveRec* c = find_curve(point);
    if (c == nullptr || c->kind != kPointType || c->feature == kNullTag) return nullptr;
    Feature* f = find_feature(c->feature);
    return f != nullptr && f->kind == FeatureKind::SmartPoint ? f : nullptr;
}

// A live object that is not a smart point gives the curve error; a tag with no live object gives
// the no-object error.
int not_smart(Tag point) {
    return alive_object(point) != nullptr ? QX_MODL_ERR_NOT_A_CURVE : QX_MODL_ERR_NO_OBJECT;
}

// Moves a feature and, after it, every feature built on it to the end of the part's order, so
// that each is built after what it uses.
void move_to_end(Tag feature) {
    Feature* f = find_feature(feature);
    if (f == nullptr) return;
    // The list grows while it is walked, so children of children are reached too, and the find
    // check lists a feature reached by two paths once. E.g. A with children B and C, where C also
    // has child B, gives A, B, C.
    std::vector<Tag> moved{feature};
    for (std::size_t i = 0; i < moved.size(); ++i)
        for (Tag child : feature_children(moved[i]))
            if (std::find(moved.begin(), moved.end(), child) == moved.end()) moved.push_back(child);
    // Two passes keep relative order: first the features not moved, then the moved ones in their
    // old part order, not discovery order. E.g. order A X B Y with A and B moved becomes X Y A B.
    auto& order = store().parts[f->part].features;
    std::vector<Tag> kept;
    for (Tag t : order)
        if (std::find(moved.begin(), moved.end(), t) == moved.end()) kept.push_back(t);
    for (Tag t : order)
        if (std::find(moved.begin(), moved.end(), t) != moved.end()) kept.push_back(t);
    order = kept;
}

// Rotation taking the rows of `from` onto the rows of `to`, as an axis and an angle in degrees.
bool axis_angle(const double from[9], const double to[9], double axis[3], double& degrees) {
    // r is the transpose of `to` times `from`, each 3x3 matrix read row by row from its nine
    // values.
    double r[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += to[3 * k + i] * from[3 * k + j];
    // The trace of a rotation is 1 + 2cos(a); clamping keeps rounding just past ±1 out of acos.
    // The identity gives trace 3, c = 1, a = 0, so no rotation is reported.
    double c = std::clamp((r[0][0] + r[1][1] + r[2][2] - 1.0) / 2.0, -1.0, 1.0);
    double a = std::acos(c);
    degrees = a * 180.0 / 3.14159265358979323846;
    if (a < 1e-12) return false;
    // Away from a half turn the skew part of r is the axis scaled by 2sin(a); near 180 degrees it
    // shrinks to nothing, so the diagonal is used instead.
    if (std::abs(a - 3.14159265358979323846) > 1e-6) {
        axis[0] = r[2][1] - r[1][2], axis[1] = r[0][2] - r[2][0], axis[2] = r[1][0] - r[0][1];
    } else {
        // Half turn: the axis is the column of R + I with the largest norm.
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (r[i][i] > r[best][best]) best = i;
        for (int i = 0; i < 3; ++i)
            axis[i] = r[i][best] + (i == best ? 1.0 : 0.0);
    }
    // The axis is left unnormalised; false when it is too short to give a direction.
    return std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]) > 1e-12;
}

} // namespace

extern "C" {

int QX_SO_set_update_option(tag_t point, int option) try {
    QX_CHECK_FAIL("QX_SO_set_update_option");
    Feature* f = smart_feature(point);
    if (f == nullptr) return not_smart(point);
    // Only options 1 and 2 are stored, under the feature's "update_option" flag.
    if (option != 1 && option != 2) return QX_MODL_ERR_BAD_ARGUMENT;
    f->flags["update_option"] = option;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_ask_update_option(tag_t point, int* option) try {
    QX_CHECK_FAIL("QX_SO_ask_update_option");
    if (option == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    Feature* f = smart_feature(point);
    if (f == nullptr) return not_smart(point);
    auto it = f->flags.find("update_option");
    *option = it == f->flags.end() ? 1 : it->second;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_replace_point_with(tag_t point, tag_t source) try {
    QX_CHECK_FAIL("QX_SO_replace_point_with");
    Feature* f = smart_feature(point);
    Feature* s = smart_feature(source);
    if (f == nullptr) return not_smart(point);
    if (s == nullptr) return not_smart(source);
    if (f->part != s->part) return QX_MODL_ERR_WRONG_PART;
    // Replacing a point by its own definition changes nothing.
    if (f == s) return 0;
    // A point cannot be built on itself.
    for (auto& [name, tags] : s->refs)
        if (name != "result" && std::find(tags.begin(), tags.end(), point) != tags.end())
            return QX_MODL_ERR_BAD_ARGUMENT;
    // The source is copied before the point's feature is overwritten; the feature keeps its tag,
    // part and result point (or the point itself when it has none), so links to the point still
    // hold.
    Feature copy = *s;
    Tag result = f->refs["result"].empty() ? point : f->refs["result"][0];
    // Expressions owned for the old sizes are deleted before the copied sizes get expressions of
    // their own.
    drop_sizes(*f);
    f->flags = copy.flags;
    f->vecs = copy.vecs;
    f->refs = copy.refs;
    f->refs["result"] = {result};
    f->exprs = copy.exprs;
    f->owned.clear();
    own_sizes(*f);
    // The redefined point may now use features later in the order, so it and all built on it go to
    // the end before the part is rebuilt; the build's code is returned.
    move_to_end(f->tag);
    mark_dirty(f->part);
    return ensure_built(f->part);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_SO_ask_dependent_points(tag_t point, int* n, tag_t** points) try {
    QX_CHECK_FAIL("QX_SO_ask_dependent_points");
    CurveRec* c = find_curve(point);
    if (c == nullptr || c->kind != kPointType) return not_smart(point);
    std::vector<Tag> out;
    // Scans in build order and lists the result of each smart point that names the tag in any
    // reference other than "result".
    for (Tag t : store().parts[c->part].features) {
        Feature* g = find_feature(t);
        if (g == nullptr || g->kind != FeatureKind::SmartPoint) continue;
        bool uses = false;
        for (auto& [name, tags] : g->refs)
            if (name != "result" && std::find(tags.begin(), tags.end(), point) != tags.end()) uses = true;
        if (uses && !g->refs["result"].empty()) out.push_back(g->refs["result"][0]);
    }
    return out_tags(out, n, points);
} catch (...) {
    return kernel_failure(__func__);
}

int QX_VIEW_orient_work_view(int option) try {
    QX_CHECK_FAIL("QX_VIEW_orient_work_view");
    if (option != 2) return QX_MODL_ERR_BAD_ARGUMENT;
    tag_t view = kNullTag;
    if (int rc = QX_VIEW_ask_work_view(&view)) return rc;
    double wcs_origin[3], wcs[9], current[9];
    if (int rc = QX_CSYS_ask_wcs_info(wcs_origin, wcs)) return rc;
    // Up to three rotate-and-reread rounds; each stops with 0 once the view matrix and the WCS
    // differ by no measurable angle, and after the third it returns 0 as well.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (int rc = QX_VIEW_ask_matrix(view, current)) return rc;
        double axis[3], degrees = 0;
        if (!axis_angle(current, wcs, axis, degrees)) return 0;
        if (int rc = QX_VIEW_rotate(view, axis, degrees)) return rc;
    }
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
