// Older host calls the mold application still uses: solid checks, its temporary display label, the
// journalled subtract and reorder, the numbered offset surface, the tooling library's thread edit,
// oriented boxes and the stock-size boxes. Each one is a thin layer over the modelling calls.
#include "qx/modeling.h"
#include "qx/positioning.h"

#include "geom/api_util.h"
#include "geom/geom_api.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"
#include "model/objects.h"
#include "model/parts.h"
#include "qx/memory.h"

#include <TopExp_Explorer.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

using namespace qx;
using namespace qx::geom;

namespace {

// Absolute point of frame coordinates `local` in an orientation whose rows are the axes.
void to_absolute(const double orientation[9], const double local[3], double out[3]) {
    // The rows are the axes, so the result is the transposed orientation times `local`. Example:
    // rows (0,1,0), (−1,0,0), (0,0,1) map local (1,0,0) to (0,1,0).
    for (int i = 0; i < 3; ++i)
        out[i] = local[0] * orientation[i] + local[1] * orientation[3 + i] + local[2] * orientation[6 + i];
}

// The bodies' box in the orientation's coordinates (origin at the absolute origin).
int oriented_box(int n, const tag_t* bodies, const double orientation[9], double box[6]) {
    // A zero origin means the box's min and max are coordinates along the orientation's axes,
    // which `to_absolute` can map straight back.
    const double origin[3] = {0, 0, 0};
    return QX_MODL_ask_box_in_csys(n, bodies, origin, orientation, box);
}

// A stock size written with `precision` decimals; 0 decimals: the whole number rounded up (a
// fraction below 1e-4 does not count).
std::string stock_size(double x, int precision) {
    // Decimals are capped at 15. Examples: 12.3 gives "13", and 12.00005 gives "12" because its
    // fraction is below 1e-4.
    char buf[64];
    if (precision > 0) {
        std::snprintf(buf, sizeof buf, "%.*f", std::min(precision, 15), x);
    } else {
        double whole = std::trunc(x);
        long n = static_cast<long>(whole) + (x - whole < 1e-4 ? 0 : 1);
        std::snprintf(buf, sizeof buf, "%ld", n);
    }
    return buf;
}

// Replaces a host text (the old one is freed).
int replace_text(char** slot, const std::string& text) {
    // The new copy is made before the old text is freed, so a failed copy leaves the slot as it
    // was.
    char* copy = qx::host_strdup(text.c_str());
    if (copy == nullptr) return QX_MODL_ERR_NO_MEMORY;
    QX_free(*slot);
    *slot = copy;
    return 0;
}

// Makes `part` the work part for the life of the guard.
class WorkPartSwitch {
public:
    // The destructor restores the saved work part even when a throw leaves the scope. Copying is
    // deleted so the restore happens only once.
    explicit WorkPartSwitch(Tag part) : saved_(part_store().work_part) { part_store().work_part = part; }
    ~WorkPartSwitch() { part_store().work_part = saved_; }
    WorkPartSwitch(const WorkPartSwitch&) = delete;
    WorkPartSwitch& operator=(const WorkPartSwitch&) = delete;

private:
    Tag saved_;
};

} // namespace

extern "C" {

// Sets `*valid` to 1 only for a solid body: a face or edge stands for its body, and an edge that
// is not present stands for none. A missing result pointer is the only argument error.
int QX_KQ_is_valid_solid_tag(tag_t object, int* valid) try {
    QX_CHECK_FAIL("QX_KQ_is_valid_solid_tag");
    if (valid == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *valid = 0;
    if (alive_object(object) == nullptr) return 0;
    Tag part = owning_part(object);
    // The part is brought up to date first, so the body looked at reflects the current features.
    if (part != kNullTag) ensure_built(part);
    Tag body_tag = object;
    if (FaceRec* face = find_face(object))
        body_tag = face->body;
    else if (EdgeRec* edge = find_edge(object))
        body_tag = edge->present ? edge->body : kNullTag;
    const Body* body = find_body(body_tag);
    *valid =
        body != nullptr && !body->sheet && !body->wire && !body->consumed && !body->shape.IsNull() ? 1 : 0;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_KQ_DSS_TEMP_erase_temp_display(void) try {
    QX_CHECK_FAIL("QX_KQ_DSS_TEMP_erase_temp_display");
    geom_record_display("temporary display erased");
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_KQ_DSS_TEMP_new_label(void) try {
    QX_CHECK_FAIL("QX_KQ_DSS_TEMP_new_label");
    geom_record_display("temporary display label begun");
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_KQ_DSS_TEMP_set_protect_status(int protect) try {
    QX_CHECK_FAIL("QX_KQ_DSS_TEMP_set_protect_status");
    geom_record_display(std::string("temporary display protection ") + (protect != 0 ? "on" : "off"));
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

namespace {
// Counts the solids in the body's shape; an unknown body or a null shape counts 0.
int solid_count(tag_t body) {
    auto it = store().bodies.find(body);
    if (it == store().bodies.end() || it->second.shape.IsNull()) return 0;
    int n = 0;
    for (TopExp_Explorer solid(it->second.shape, TopAbs_SOLID); solid.More(); solid.Next())
        ++n;
    return n;
}
} // namespace

int JAXI_FEATURE_create_subtract_feature(tag_t part, tag_t target, int n_tools, const tag_t* tools,
                                         int keep_target, int keep_tools, int* unparameterized,
                                         int* n_results, tag_t** results) try {
    QX_CHECK_FAIL("JAXI_FEATURE_create_subtract_feature");
    if (unparameterized == nullptr || n_results == nullptr || results == nullptr)
        return QX_MODL_ERR_BAD_ARGUMENT;
    *unparameterized = 0;
    *n_results = 0;
    *results = nullptr;
    // Only the consuming subtract is offered, so a request to keep the target or the tools is
    // refused.
    if (keep_target != 0 || keep_tools != 0) return QX_MODL_ERR_BAD_ARGUMENT;
    if (find_part(part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    if (alive_object(target) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    if (owning_part(target) != part) return QX_MODL_ERR_WRONG_PART;
    tag_t feature = 0;
    int rc = 0;
    ensure_built(part);
    // Counted after `ensure_built`, so the growth measured below comes from this subtract alone.
    const int pieces_before = solid_count(target);
    {
        // The block scope restores the previous work part right after the subtract, before any
        // piece features are added.
        WorkPartSwitch in_part(part);
        rc = QX_MODL_create_subtract(target, n_tools, tools, &feature);
    }
    if (rc != 0) return rc;
    // A target cut into more pieces than it had is a body of several solids: its feature
    // parameters no longer describe one solid, and each solid split off is a result of its own.
    std::vector<Tag> made{feature};
    const int pieces_after = solid_count(target);
    if (pieces_after > pieces_before) {
        *unparameterized = 1;
        Tag body = target;
        // Example: 1 solid before and 3 after gives pieces 1 and 2, so the results are the
        // subtract feature and two SolidPiece features.
        for (int piece = pieces_before; piece < pieces_after; ++piece) {
            Feature& f = add_feature(part, FeatureKind::SolidPiece);
            f.refs["subtract"] = {feature};
            f.refs["target"] = {body};
            f.vecs["piece"] = {double(piece)};
            f.body = body;
            made.push_back(f.tag);
        }
        // Rebuilt once the piece features are added, so they take effect.
        rebuild_part(part);
    }
    return out_tags(made, n_results, results);
} catch (...) {
    return kernel_failure(__func__);
}

int JAXI_FEATURE_reorder_feature(tag_t reference, int n_features, const tag_t* features, int kind) try {
    QX_CHECK_FAIL("JAXI_FEATURE_reorder_feature");
    // Shared by every reorder path (ensure the result is in order)
    if (n_features < 1 || features == nullptr ||
        (kind != QX_FEATURE_REORDER_BEFORE && kind != QX_FEATURE_REORDER_AFTER))
        return QX_MODL_ERR_BAD_ARGUMENT;
    Feature* ref = find_feature(reference);
    if (ref == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    Tag part = ref->part;
    std::vector<Tag>& order = store().parts[part].features;
    std::set<Tag> moving;
    for (int i = 0; i < n_features; ++i) {
        Feature* f = find_feature(features[i]);
        if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
        if (f->part != part) return QX_MODL_ERR_WRONG_PART;
        // The reference itself cannot move, and a feature listed twice is refused.
        if (features[i] == reference || !moving.insert(features[i]).second) return QX_MODL_ERR_BAD_ARGUMENT;
    }
    // The moved features keep their order among themselves and go next to the reference.
    std::vector<Tag> rest, moved;
    for (Tag t : order)
        (moving.count(t) != 0 ? moved : rest).push_back(t);
    // The reference is always in `rest`, because it cannot be moving. Example: order A B C D with
    // D moved before B gives A D B C.
    auto at = std::find(rest.begin(), rest.end(), reference);
    if (kind == QX_FEATURE_REORDER_AFTER) ++at;
    rest.insert(at, moved.begin(), moved.end());
    // No feature may come before one whose result it uses.
    std::set<Tag> seen;
    // A parent in another part does not count. On refusal `order` is still untouched, because it
    // is assigned only after this check.
    for (Tag t : rest) {
        for (Tag parent : feature_parents(store().features[t]))
            if (store().features[parent].part == part && seen.count(parent) == 0)
                return QX_MODL_ERR_BAD_ARGUMENT;
        seen.insert(t);
    }
    // An unchanged order answers 0 without a rebuild.
    if (rest == order) return 0;
    order = rest;
    rebuild_part(part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int qx5450(tag_t face, double distance, double tolerance, tag_t* sheet) try {
    QX_CHECK_FAIL("qx5450");
    if (sheet == nullptr || !(tolerance > 0) || !std::isfinite(distance)) return QX_MODL_ERR_BAD_ARGUMENT;
    *sheet = 0;
    char text[64];
    // The offset call takes its distance as expression text; %.15g keeps enough digits to carry
    // the double.
    std::snprintf(text, sizeof text, "%.15g", distance);
    tag_t feature = 0;
    if (int rc = QX_MODL_create_offset_surface(face, text, &feature)) return rc;
    // The sheet answered is the body of the new offset feature.
    return QX_MODL_ask_feat_body(feature, sheet);
} catch (...) {
    return kernel_failure(__func__);
}

int TOOLING_modl_edit_symblic_thread(tag_t feature, const QX_MODL_symb_thread_data_t* data,
                                     int update_now) try {
    QX_CHECK_FAIL("TOOLING_modl_edit_symblic_thread");
    Feature* f = find_feature(feature);
    if (f == nullptr) return QX_MODL_ERR_NOT_A_FEATURE;
    // The feature must be in the work part. With `update_now`, the answer is that of rebuilding
    // the part.
    if (f->part != work_part()) return QX_MODL_ERR_WRONG_PART;
    Tag part = f->part;
    if (int rc = QX_MODL_edit_symb_thread(feature, data)) return rc;
    if (update_now != 0) return ensure_built(part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int KQDES_ask_entities_boudary_box_with_refcys(int n, const tag_t* bodies, const double orientation[9],
                                               double min_corner[3], double max_corner[3]) try {
    QX_CHECK_FAIL("KQDES_ask_entities_boudary_box_with_refcys");
    if (min_corner == nullptr || max_corner == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    double box[6];
    if (int rc = oriented_box(n, bodies, orientation, box)) return rc;
    // The box's min and max in orientation coordinates become the two corners in absolute
    // coordinates.
    to_absolute(orientation, box, min_corner);
    to_absolute(orientation, box + 3, max_corner);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int KQDES_BOM_create_temporary_box(const double min_corner[3], const double max_corner[3],
                                   const double orientation[9]) try {
    QX_CHECK_FAIL("KQDES_BOM_create_temporary_box");
    if (orientation == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    return QX_TEMP_display_box(min_corner, max_corner, orientation);
} catch (...) {
    return kernel_failure(__func__);
}

int KQDES_BOM_create_temporary_cylinder(const double base[3], double diameter, double length,
                                        const double orientation[9]) try {
    QX_CHECK_FAIL("KQDES_BOM_create_temporary_cylinder");
    if (orientation == nullptr || !(diameter > 0) || !(length > 0)) return QX_MODL_ERR_BAD_ARGUMENT;
    // The third row, the orientation's Z axis, is the cylinder's axis.
    return QX_TEMP_display_cylinder(base, orientation + 6, diameter, length);
} catch (...) {
    return kernel_failure(__func__);
}

int KQDES_BOM_stock_init_block(int precision, double allowance, int n, const tag_t* bodies,
                               const double orientation[9], int reserved, double point[3],
                               char** size_text) try {
    QX_CHECK_FAIL("KQDES_BOM_stock_init_block");
    (void)reserved;
    if (point == nullptr || size_text == nullptr || precision < 0 || !(allowance >= 0))
        return QX_MODL_ERR_BAD_ARGUMENT;
    double box[6];
    // The allowance is added on every side. Example: a 10×20×5.2 box with allowance 1 at 0
    // decimals gives "12 X 22 X 8", since 7.2 rounds up.
    if (int rc = oriented_box(n, bodies, orientation, box)) return rc;
    for (int i = 0; i < 3; ++i) {
        box[i] -= allowance;
        box[3 + i] += allowance;
    }
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += (i == 0 ? "" : " X ") + stock_size(box[3 + i] - box[i], precision);
    // The size text is replaced before the box is shown, so it is set even if the display call
    // then fails.
    if (int rc = replace_text(size_text, text)) return rc;
    double lo[3], hi[3];
    to_absolute(orientation, box, lo);
    to_absolute(orientation, box + 3, hi);
    // `point` answers the low corner of the enlarged box.
    copy3(lo, point);
    return KQDES_BOM_create_temporary_box(lo, hi, orientation);
} catch (...) {
    return kernel_failure(__func__);
}

int KQDES_BOM_stock_init_cylinder(int cylinder_type, int precision, double allowance, int n,
                                  const tag_t* bodies, const double orientation[9], int reserved,
                                  double point[3], char** size_text) try {
    QX_CHECK_FAIL("KQDES_BOM_stock_init_cylinder");
    (void)reserved;
    if (point == nullptr || size_text == nullptr || precision < 0 || !(allowance >= 0))
        return QX_MODL_ERR_BAD_ARGUMENT;
    double box[6];
    if (int rc = oriented_box(n, bodies, orientation, box)) return rc;
    const double dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
    const double across =
        cylinder_type == QX_STOCK_CYLINDER_BY_SIDE ? std::max(dx, dy) : std::sqrt(dx * dx + dy * dy);
    const double diameter = across + 2 * allowance, length = dz + 2 * allowance;
    if (int rc =
            replace_text(size_text, stock_size(diameter, precision) + " X " + stock_size(length, precision)))
        return rc;
    // The base is the centre of the box's X-Y extent, one allowance below its lowest Z, so the
    // cylinder covers the allowance at both ends.
    const double base_local[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, box[2] - allowance};
    to_absolute(orientation, base_local, point);
    return KQDES_BOM_create_temporary_cylinder(point, diameter, length, orientation);
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
