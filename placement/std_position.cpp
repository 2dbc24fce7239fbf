// Position codes of a placement, the WCS on a picked plane, point and face picks, the points a data
// sheet asks for, and the copies of a point pattern.
#include "ortzcomint/std_position.h"

#include "placement_common.h"
#include "smart_common.h"

#include "core/text_copy.h"
#include "core/tolerances.h"
#include "ortzcomint/smart_points.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/positioning.h"
#include "qx/smart_objects.h"
#include "qx/taglist.h"
#include "qx/ui.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace ortz::placement;

namespace {

// Stays -1 until kq_set_view_opt sets it; zb_change_face_view turns the work view only when it
// holds 1.
int g_view_option = -1;

// Orthonormal X and Y from two directions.
bool orthonormal(const double x_in[3], const double y_in[3], double x[3], double y[3]) {
    double z[3];
    // X is x_in made unit, Z is X × y_in made unit, and Y is Z × X, so only the part of y_in
    // across X survives. The call fails when x_in is near zero or y_in lies along X.
    if (!unit3(x_in, x, ortz::tol::kNoDirection)) return false;
    cross3(x, y_in, z);
    if (!unit3(z, z, ortz::tol::kNoDirection)) return false;
    cross3(z, x, y);
    return true;
}

// Unit normal of a face, datum plane or plane, and its point (a face: at parameters (0, 0)).
bool plane_of(tag_t object, int kind, double normal[3], double point[3]) {
    // Kind 1 reads a face's direction and point at parameters (0, 0); kind 2 reads the datum plane
    // of the object's prototype feature. Every other kind, 3 included, gives false.
    double n[3];
    if (kind == 1) {
        if (kq_so_ask_face_dir(object, n, 0, 0) != 0 || kq_so_ask_face_point(object, 0, 0, point) != 0)
            return false;
    } else if (kind == 2) {
        tag_t feature = NULL_TAG;
        if (QX_SO_ask_feature(zb_std_ask_proto_of_obj(object), &feature) != 0 ||
            QX_MODL_ask_datum_plane(feature, point, n) != 0)
            return false;
    } else {
        return false;
    }
    return unit3(n, normal, ortz::tol::kParallel);
}

int face_selection_init(int selection, void*) {
    // These are the same three type entries that zb_std_ask_plane_kind turns into kinds 1, 2 and
    // 3. The init returns 1 only when both the mask and the filter are installed.
    const QX_UI_mask_t mask[3] = {{QX_MODL_BODY_TYPE, 2, 21}, {QX_MODL_DATUM_PLANE_TYPE, -1, 0}, {46, -1, 0}};
    if (QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 3, mask) != 0) return 0;
    return QX_UI_set_sel_procs(selection, zb_std_face_filter, nullptr, nullptr) == 0 ? 1 : 0;
}

int pattern_selection_init(int selection, void*) {
    const QX_UI_mask_t mask[1] = {{QX_MODL_POINT_TYPE, -1, 0}};
    if (QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, mask) != 0) return 0;
    return QX_UI_set_sel_procs(selection, zb_std_pattern_point_filter, nullptr, nullptr) == 0 ? 1 : 0;
}

// Returns -3 on a null out-pointer or a failed dialog, the negated response when the user ends the
// dialog without an object, and 0 with the picked object otherwise.
int select_one(const char* prompt, const char* title, int scope, QX_UI_sel_init_f init, tag_t* object) {
    if (object == nullptr) return -3;
    *object = NULL_TAG;
    int response = 0;
    unsigned int picked = 0, view = 0;
    double cursor[3];
    if (QX_UI_select_with_single_dialog(prompt, title, scope, init, nullptr, &response, &picked, cursor,
                                        &view) != 0)
        return -3;
    if (response != QX_UI_OBJECT_SELECTED) return -response;
    // The picked object is unhighlighted so it does not stay lit after the dialog closes.
    QX_DISP_set_highlight(picked, 0);
    *object = picked;
    return 0;
}

int pick(const char* prompt, tag_t* point_object, double at[3]) {
    int method = 0, response = 0;
    unsigned int object = 0;
    // *point_object is cleared first, so a failed or cancelled pick leaves the caller with no
    // object.
    if (point_object != nullptr) *point_object = NULL_TAG;
    if (QX_UI_point_construct(prompt, &method, &object, at, &response) != 0 || response != QX_UI_POINT_OK)
        return 1;
    if (point_object != nullptr) *point_object = object;
    return 0;
}

// The definition of a part's expression as the host reports it; "" when the part has none.
std::string expression_definition(tag_t part, const std::string& name) {
    // A missing expression, a failed lookup and a missing definition all come back as "".
    tag_t exp = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(part, name.c_str(), &exp) != 0 || exp == NULL_TAG) return "";
    char* text = nullptr;
    if (QX_EXP_ask_definition(exp, &text) != 0 || text == nullptr) return "";
    std::string definition = text;
    QX_free(text);
    return definition;
}

} // namespace

extern "C" void kq_set_view_opt(int option) {
    g_view_option = option;
}
extern "C" int kq_ask_view_opt(void) {
    return g_view_option;
}

// Kind 1 is a body of subtype 2, kind 2 a datum plane, kind 3 type 46; anything else, or a failed
// type lookup, gives -1.
extern "C" int zb_std_ask_plane_kind(tag_t object) {
    int type = 0, subtype = 0;
    if (QX_OBJ_ask_type_and_subtype(object, &type, &subtype) != 0) return -1;
    if (type == QX_MODL_BODY_TYPE && subtype == 2) return 1;
    if (type == QX_MODL_DATUM_PLANE_TYPE) return 2;
    if (type == 46) return 3;
    return -1;
}

extern "C" tag_t zb_std_set_wcs_by_points(const double origin[3], const double x_point[3],
                                          const double y_point[3], const double centre[3]) {
    // The refresh makes the new WCS show at once.
    tag_t csys = kq_so_create_3pt_wcs(origin, x_point, y_point, centre);
    QX_DISP_refresh();
    return csys;
}

extern "C" tag_t zb_std_wcs_on_face(const char* prompt, double axes[6], tag_t* plane) {
    if (plane == nullptr || axes == nullptr) return NULL_TAG;
    tag_t object = NULL_TAG;
    // The flow is: pick a plane object, read its normal and point, build an X point and a Y point
    // across the normal, take a centre, map to root coordinates when needed, then create the WCS.
    if (zb_std_select_face(prompt, 3, &object) != 0 || object == NULL_TAG) return NULL_TAG;
    int kind = zb_std_ask_plane_kind(object);
    double n[3], o[3], xp[3], yp[3], centre[3];
    if (!plane_of(object, kind, n, o)) {
        // The selection admits plane objects, whose normal this host does not report: the user is
        // told, never left with a position that silently did not happen.
        uc1601(QX_MSG_translate(
                   "The selected object gives no plane to add the standard part on: select a planar "
                   "face or a datum plane."),
               1);
        return NULL_TAG;
    }
    // The normal counts as along ±Z when X and Y are near 0 and |Z| is near 1. Any other normal
    // gets its two points from points_across_normal.
    bool along_z = std::abs(n[0]) < ortz::tol::kAxisComponent && std::abs(n[1]) < ortz::tol::kAxisComponent &&
                   std::abs(std::abs(n[2]) - 1) < ortz::tol::kAxisComponent;
    if (!along_z) {
        points_across_normal(n, o, xp, yp);
    } else {
        if (kind != 1) {
            // With N along Z the first two branches cannot apply; the X point lies along N.z.
            double step[3] = {n[2], 0, 0};
            if (std::abs(n[0]) > ortz::tol::kParallel)
                step[0] = 0, step[1] = n[0];
            else if (std::abs(n[1]) > ortz::tol::kParallel)
                step[0] = 0, step[2] = n[1];
            for (int i = 0; i < 3; ++i)
                xp[i] = o[i] + step[i];
        } else if (kq_so_ask_face_point(object, 0.5, 0, xp) != 0) {
            return NULL_TAG;
        }
        double u[3], c[3];
        double d[3] = {xp[0] - o[0], xp[1] - o[1], xp[2] - o[2]};
        // If the X point coincides with o there is no X direction, and no WCS is made.
        if (!unit3(d, u, ortz::tol::kPosition)) return NULL_TAG;
        cross3(n, u, c);
        for (int i = 0; i < 3; ++i)
            yp[i] = o[i] + c[i];
    }
    // A face is centred on its face centre; a datum plane uses its own point.
    if (kind == 1) {
        if (zb_face_center(object, centre) != 0) return NULL_TAG;
    } else {
        copy3(o, centre);
    }
    // Points of an object that is not an occurrence are mapped from work to root coordinates; an
    // occurrence's points are used as read.
    if (!QX_ASSEM_is_occurrence(object)) {
        for (double* p : {o, xp, yp, centre}) {
            double mapped[3];
            QX_CSYS_map_point(QX_CSYS_WORK_COORDS, p, QX_CSYS_ROOT_COORDS, mapped);
            copy3(mapped, p);
        }
    }
    double ax[3], ay[3];
    // axes gets the directions from o to the X point and to the Y point, and is filled even if the
    // WCS creation below fails.
    kq_so_ask_norm_vect(o, xp, ax);
    kq_so_ask_norm_vect(o, yp, ay);
    copy3(ax, axes);
    copy3(ay, axes + 3);
    tag_t csys = zb_std_set_wcs_by_points(o, xp, yp, centre);
    if (csys == NULL_TAG) uc1601(QX_MSG_translate("Failed to create wcs for selected face."), 1);
    *plane = object;
    return csys;
}

extern "C" int zb_std_position1(const char* text, double origin[3], double axes[6], tag_t* plane) {
    std::string t = text != nullptr ? text : "";
    if (t == "WCS" || t == "WCS_XY") {
        double o[3], m[9];
        // The WCS and WCS_XY failures return different codes (1000 and 1005), so the caller can
        // tell which mode failed.
        if (origin == nullptr || axes == nullptr || QX_CSYS_ask_wcs_info(o, m) != 0)
            return t == "WCS" ? 1000 : 1005;
        // WCS_XY keeps the WCS origin but drops its Z coordinate, putting it on z = 0.
        if (t == "WCS_XY") o[2] = 0;
        // px and py are the origin plus the first and second triples of m, one unit along each WCS
        // axis.
        double px[3] = {o[0] + m[0], o[1] + m[1], o[2] + m[2]},
               py[3] = {o[0] + m[3], o[1] + m[4], o[2] + m[5]};
        double wo[3], wx[3], wy[3];
        // All three points are mapped into work coordinates, so origin and axes come out in the
        // work part's frame. The axis directions are differences of mapped points, not mapped
        // directions.
        QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, o, QX_CSYS_WORK_COORDS, wo);
        QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, px, QX_CSYS_WORK_COORDS, wx);
        QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, py, QX_CSYS_WORK_COORDS, wy);
        double dx[3] = {wx[0] - wo[0], wx[1] - wo[1], wx[2] - wo[2]},
               dy[3] = {wy[0] - wo[0], wy[1] - wo[1], wy[2] - wo[2]};
        double x[3], y[3];
        // If the mapped directions are degenerate, axes keeps whatever the caller passed in, but
        // origin is still written.
        if (orthonormal(dx, dy, x, y)) {
            copy3(x, axes);
            copy3(y, axes + 3);
        }
        copy3(wo, origin);
        return t == "WCS" ? ZB_POS_WCS : ZB_POS_WCS_XY;
    }
    if (t == "POINT" || t == "ABSOLUTE" || t == "REPOSITION") {
        // These three modes only reset the WCS to absolute; the point itself is picked elsewhere.
        set_wcs_absolute();
        return t == "POINT" ? ZB_POS_POINT : t == "ABSOLUTE" ? ZB_POS_ABSOLUTE : ZB_POS_REPOSITION;
    }
    if (t == "PLANE") {
        double a[6];
        tag_t chosen = NULL_TAG;
        tag_t csys =
            zb_std_wcs_on_face("Select a plane to add standard part:", axes != nullptr ? axes : a, &chosen);
        if (plane != nullptr) *plane = chosen;
        // Both a cancelled selection and a failed WCS return -1.
        return csys == NULL_TAG ? -1 : ZB_POS_PLANE;
    }
    // MATE and POINT PATTERN need no work here, and any unknown text gives ZB_POS_OTHER.
    if (t == "MATE") return ZB_POS_MATE;
    if (t == "POINT PATTERN") return ZB_POS_POINT_PATTERN;
    return ZB_POS_OTHER;
}

extern "C" int zb_change_face_view(tag_t object) {
    int kind = zb_std_ask_plane_kind(object);
    double n[3], o[3];
    if (!plane_of(object, kind, n, o)) return 0;
    const double absolute_axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double origin[3] = {0, 0, 0}, xp[3], yp[3], centre[3];
    int parallel = -1;
    double s = 1;
    // The test looks for an absolute axis parallel to the normal (|axis × n| < 0.001), with s its
    // sign. For n = (0, 0, -1): parallel is 2 and s is -1, so X is (1, 0, 0) and Y is (0, -1, 0).
    for (int i = 0; i < 3 && parallel < 0; ++i) {
        double c[3];
        cross3(absolute_axes[i], n, c);
        if (norm3(c) < 0.001) {
            parallel = i;
            s = dot3(absolute_axes[i], n) >= 0 ? 1 : -1;
        }
    }
    bool occurrence = QX_ASSEM_is_occurrence(object);
    // Like zb_std_wcs_on_face, this maps work points to root coordinates only for objects that are
    // not occurrences.
    auto to_display = [&](double* p) {
        if (occurrence) return;
        double mapped[3];
        QX_CSYS_map_point(QX_CSYS_WORK_COORDS, p, QX_CSYS_ROOT_COORDS, mapped);
        copy3(mapped, p);
    };
    if (parallel == 0) {
        const double x[3] = {0, s, 0}, y[3] = {0, 0, 1};
        copy3(x, xp), copy3(y, yp);
    } else if (parallel == 1) {
        const double x[3] = {-s, 0, 0}, y[3] = {0, 0, 1};
        copy3(x, xp), copy3(y, yp);
    } else if (parallel == 2) {
        const double x[3] = {1, 0, 0}, y[3] = {0, s, 0};
        copy3(x, xp), copy3(y, yp);
    } else {
        // With no absolute axis along the normal, only faces go on, using surface points at (0,
        // 0), (0.5, 0) and (0, 0.5). A datum plane ends here with no change, still returning 0.
        if (kind != 1 || kq_so_ask_face_point(object, 0, 0, origin) != 0 ||
            kq_so_ask_face_point(object, 0.5, 0, xp) != 0 || kq_so_ask_face_point(object, 0, 0.5, yp) != 0)
            return 0;
        to_display(origin), to_display(xp), to_display(yp);
    }
    if (kind == 1) {
        if (zb_face_center(object, centre) != 0) return 0;
    } else {
        copy3(o, centre);
    }
    to_display(centre);
    // A temporary cone at the centre marks the normal's direction.
    QX_TEMP_display_cone(centre, n, 2.0, 0.0, 10.0);
    // The view is turned only when the WCS was made and the view option is 1.
    if (zb_std_set_wcs_by_points(origin, xp, yp, centre) != NULL_TAG && g_view_option == 1)
        QX_VIEW_orient_work_view(2);
    return 0;
}

extern "C" int zb_select_point_onwcs(const char* prompt, tag_t* point_object, double origin[3]) {
    double at[3] = {0, 0, 0};
    if (origin == nullptr) return 1;
    if (int rc = pick(prompt, point_object, at)) return rc;
    double wcs[3];
    // The pick is projected onto the WCS XY plane: root to WCS, z set to 0, then back. A pick at
    // WCS (5, 3, 7) gives the root point of WCS (5, 3, 0).
    QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, at, QX_CSYS_ROOT_WCS_COORDS, wcs);
    wcs[2] = 0;
    QX_CSYS_map_point(QX_CSYS_ROOT_WCS_COORDS, wcs, QX_CSYS_ROOT_COORDS, origin);
    return 0;
}

extern "C" int zb_std_pick_point(const char* prompt, tag_t* point_object, double origin[3]) {
    if (origin == nullptr) return 1;
    return pick(prompt, point_object, origin);
}

extern "C" int zb_std_pick_wcs_point(const char* prompt, double point[3]) {
    if (point == nullptr) return -1;
    int method = 6;
    double at[3] = {0, 0, 0};
    int answer = QX_UI_point_subfunction(prompt, &method, at);
    // Any answer other than a given point is passed back unchanged. Otherwise the point goes from
    // work to WCS coordinates.
    if (answer != QX_UI_LEGACY_GIVEN) return answer;
    QX_CSYS_map_point(QX_CSYS_WORK_COORDS, at, QX_CSYS_ROOT_WCS_COORDS, point);
    return 0;
}

extern "C" int zb_std_pick_sheet_points(const sheet_table* sheet, char*** names, char*** values) {
    char** rows = nullptr;
    char** rights = nullptr;
    // A null sheet or an unreadable expression list counts as nothing to pick, and returns 0.
    if (sheet == nullptr || sheet_get_keyword_list(sheet, SHEET_KEY_EXPRESSION, &rows, &rights) < 0) {
        zb_free_str_list(&rows);
        zb_free_str_list(&rights);
        return 0;
    }
    int rc = 0;
    // rows is null-terminated. The first cancelled pick stops the loop with -1, and names added
    // before it stay in the lists.
    for (int i = 0; rows != nullptr && rows[i] != nullptr && rc == 0; ++i) {
        if (std::strstr(rows[i], "ZB_PICK") == nullptr) continue;
        char name[QX_NAME_BUFSIZE] = "", right[QX_NAME_BUFSIZE] = "";
        // Rows that do not split into a name and a right side are skipped without a prompt.
        if (sheet_cond_split(rows[i], name, sizeof name, right, sizeof right) < 0) continue;
        char prompt[QX_FSPEC_BUFSIZE] = "";
        std::snprintf(prompt, sizeof prompt, QX_MSG_translate("Pick up a point for <%s>:"), name);
        double point[3];
        if (zb_std_pick_wcs_point(prompt, point) != 0) {
            rc = -1;
            break;
        }
        char value[64];
        // The value is the negated WCS Z: a point picked at z = -12.5 gives "12.500000".
        std::snprintf(value, sizeof value, "%f", -point[2]);
        if (names != nullptr) zb_add_str_list(names, name);
        if (values != nullptr) zb_add_str_list(values, value);
    }
    zb_free_str_list(&rows);
    zb_free_str_list(&rights);
    return rc;
}

extern "C" int zb_std_select_face(const char* prompt, int scope, tag_t* object) {
    return select_one(prompt, "Select a Face", scope, face_selection_init, object);
}

extern "C" int zb_std_select_point_pattern(const char* prompt, int scope, tag_t* object) {
    return select_one(prompt, "Select Point Pattern", scope, pattern_selection_init, object);
}

extern "C" int zb_std_face_filter(unsigned int object, int[3], void*, int) {
    tag_t work = CONTEXT_ask_work_part();
    int type = 0;
    // Returns 1 unless the work part carries a ZB_PROD attribute and a work occurrence exists. It
    // returns 0 only when the picked object's outer occurrence is not the work occurrence but
    // shares its prototype.
    if (work == NULL_TAG || QX_ATTR_find_attribute(work, QX_ATTR_any, "ZB_PROD", &type) != 0 || type == 0)
        return 1;
    tag_t work_occ = QX_ASSEM_ask_work_occurrence();
    if (work_occ == NULL_TAG) return 1;
    tag_t occ = QX_ASSEM_ask_part_occurrence(QX_ASSEM_ask_part_occurrence(object));
    if (occ == NULL_TAG || occ == work_occ) return 1;
    return QX_ASSEM_ask_prototype_of_occ(occ) == QX_ASSEM_ask_prototype_of_occ(work_occ) ? 0 : 1;
}

extern "C" int zb_std_pattern_point_filter(unsigned int object, int type[3], void* data, int selection) {
    int value = 0, found = 0;
    tag_t proto = zb_std_ask_proto_of_obj(object);
    // Objects whose prototype has no POINT_PATTERN integer give 0. The label is shown before the
    // instance check, so it appears for those that then fail it too.
    if (QX_ATTR_ask_integer(proto, "POINT_PATTERN", &value, &found) != 0 || !found) return 0;
    zb_std_show_pattern_temporary_text(object);
    tag_t part = owning_part_of(object);
    int n = 0;
    tag_t* instances = nullptr;
    QX_ASSEM_ask_instances(part, &n, &instances);
    QX_free(instances);
    // A part that already holds instances gives 0; only instance-free parts go on to the face
    // filter.
    if (n > 0) return 0;
    return zb_std_face_filter(object, type, data, selection);
}

extern "C" int zb_std_show_pattern_temporary_text(tag_t point) {
    double at[3];
    QX_DISP_refresh();
    if (!point_of(point, at)) return -1;
    QX_TEMP_display_label(at, "Pattern Point", 6);
    return 0;
}

extern "C" int zb_std_add_pattern_instances(tag_t parent, const char* file, const char* refset_name,
                                            const char* component_name, qx_list_p_t list) {
    if (parent == NULL_TAG || file == nullptr) return -1;
    // Entry 0 stays unused, so points[n] matches the point named V<n> (V1 to V16).
    tag_t points[17] = {};
    for (int n = 1; n <= 16; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", "V", n);
        QX_OBJ_cycle_by_name_and_type(parent, name, QX_MODL_POINT_TYPE, &points[n]);
    }
    const double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t std_part = NULL_TAG;
    // Fifteen instances are added; the loop below pairs occurrences with V<n> only up to the
    // number actually found.
    for (int n = 1; n <= 15; ++n) {
        tag_t instance = NULL_TAG;
        const char* name = component_name != nullptr ? component_name : "";
        // When adding with the named reference set fails, the add is retried with an empty
        // reference set name.
        if (QX_ASSEM_add_part_to_assembly(parent, file, refset_name, name, origin, axes, -1, &instance,
                                          nullptr) != 0)
            QX_ASSEM_add_part_to_assembly(parent, file, "", name, origin, axes, -1, &instance, nullptr);
        if (std_part == NULL_TAG && instance != NULL_TAG) std_part = QX_ASSEM_ask_child_of_instance(instance);
    }
    // If no instance yielded a child part, the part is looked up by its file name.
    if (std_part == NULL_TAG) PART_ask_part_of_filename(file, &std_part);
    if (std_part == NULL_TAG) return -1;

    WorkPart work;
    tag_t origin_point = NULL_TAG;
    // The origin point is created in the standard part, made the work part for this call.
    if (work.set_work(std_part) == 0 && QX_CURVE_create_point(origin, &origin_point) == 0)
        QX_OBJ_set_layer(origin_point, 60);
    // The display part is saved, the parent is displayed and made work while mating, and both are
    // restored at the end.
    tag_t display = QX_PART_ask_display_part();
    PART_set_displayed_part(parent);
    work.set_work(parent);
    int n_occs = 0;
    tag_t* occs = nullptr;
    QX_ASSEM_ask_occs_of_part(parent, std_part, &n_occs, &occs);
    // Only the occurrences there are: a pattern part may hold fewer copies than points.
    for (int n = 1; n <= 16 && n <= n_occs; ++n) {
        tag_t occ = occs[n - 1];
        if (list != nullptr) QX_LIST_put_item(list, occ);
        // The mate is made only when the origin point exists and V<n> was found.
        if (origin_point != NULL_TAG && points[n] != NULL_TAG)
            kq_so_zb_create_point_mate(origin_point, occ, points[n], NULL_TAG, "0");
        char name[128];
        // For n = 3 the name is "POINTPATTERN_3_ON_OFF". When the parent defines it, the
        // definition becomes that instance's suppression expression; otherwise suppression is left
        // as is.
        std::snprintf(name, sizeof name, "%s%d%s", "POINTPATTERN_", n, "_ON_OFF");
        std::string definition = expression_definition(parent, name);
        if (!definition.empty())
            QX_ASSEM_set_suppress_exp(QX_ASSEM_ask_inst_of_part_occ(occ), definition.c_str());
    }
    QX_free(occs);
    work.restore();
    if (display != NULL_TAG) PART_set_displayed_part(display);
    return 0;
}
