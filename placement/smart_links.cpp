// Linked faces and curves in the work part (reused by name and source), the projection of a point
// onto a face, point mates and positioning constraints, the three-point WCS and the face view.
#include "core/tolerances.h"
#include "ortzcomint/smart_points.h"

#include "placement_common.h"
#include "smart_common.h"

#include "ortzshare/custdef.h"
#include "ortzshare/module.h"
#include "qx/csys.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/mating.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/positioning.h"
#include "qx/smart_objects.h"
#include "qx/ui.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace ortz::placement;

namespace {

// Name given to a linked-face feature, its body and each of its faces; find_link looks features up
// by this name, so a second request for the same face reuses the link.
constexpr const char* kLinkedFace = "SM_LINKED_FACE";
// Name of linked-curve features; only the feature carries it, not the curve.
constexpr const char* kLinkedCurve = "SM_LINKED_CURVE";

// True only when the name can be read and equals `name` exactly; a failed name query counts as no
// match.
bool named(tag_t object, const char* name) {
    char text[QX_NAME_BUFSIZE] = "";
    return QX_OBJ_ask_name(object, text) == 0 && std::strcmp(text, name) == 0;
}

// The context of a link from an object's part occurrence into the work part: none when the object
// is no occurrence or is seen through the work occurrence.
tag_t link_context(tag_t object) {
    tag_t occ = part_occurrence_of(object);
    // The work occurrence maps to NULL_TAG, so a source reached through the work occurrence and
    // one reached directly in the work part look up and make links with the same context.
    return occ == QX_ASSEM_ask_work_occurrence() ? NULL_TAG : occ;
}

// The first feature of the work part named `name` whose link copies `source` (and, when
// `match_context`, in the context `context`).
tag_t find_link(const char* name, tag_t source, bool match_context, tag_t context) {
    int n = 0;
    tag_t* features = nullptr;
    // When the feature query fails, no link is found and callers go on to make a new one.
    if (QX_MODL_ask_features_of_part(CONTEXT_ask_work_part(), &n, &features) != 0) return NULL_TAG;
    tag_t found = NULL_TAG;
    // The loop stops at the first match; a feature whose link source cannot be read is skipped
    // rather than ending the search.
    for (int i = 0; i < n && found == NULL_TAG; ++i) {
        if (!named(features[i], name)) continue;
        tag_t src = NULL_TAG, ctx = NULL_TAG;
        double transform[16];
        int broken = 0;
        if (QX_MODL_ask_link_source(features[i], &src, &ctx, transform, &broken) != 0) continue;
        // With `match_context` false the context is ignored, so a link of the same source made in
        // any context is accepted.
        if (src == source && (!match_context || ctx == context)) found = features[i];
    }
    QX_free(features);
    return found;
}

// Names the feature, then its body when it has one, then each of its faces, so a name query on any
// of them finds `name`.
void name_feature(tag_t feature, const char* name) {
    QX_OBJ_set_name(feature, name);
    tag_t body = NULL_TAG;
    if (QX_MODL_ask_feat_body(feature, &body) == 0 && body != NULL_TAG) QX_OBJ_set_name(body, name);
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_feat_faces(feature, &n, &faces) == 0)
        for (int i = 0; i < n; ++i)
            QX_OBJ_set_name(faces[i], name);
    // The face list is freed whether or not the query succeeded.
    QX_free(faces);
}

// NULL_TAG when the face query fails or the feature has no faces.
tag_t first_face(tag_t feature) {
    int n = 0;
    tag_t* faces = nullptr;
    tag_t face = NULL_TAG;
    if (QX_MODL_ask_feat_faces(feature, &n, &faces) == 0 && n > 0) face = faces[0];
    QX_free(faces);
    return face;
}

// Moves the instance's occurrences again after one of its mate's points changed.
void resolve(tag_t instance) {
    QX_ASSEM_mating_condition_t mc;
    int found = 0;
    // A stored mating condition is reapplied as it is; only an instance without one has the
    // positioning of its parent assembly solved instead.
    if (QX_ASSEM_ask_mc_data_of_instance(instance, &mc, &found) == 0 && found) {
        QX_ASSEM_apply_mc_data(&mc);
        return;
    }
    int status = 0;
    QX_POSN_solve(QX_ASSEM_ask_parent_of_instance(instance), &status);
}

} // namespace

// ---- linked geometry ----

extern "C" tag_t zb_create_linked_face_in_parent_part(tag_t face) {
    // The link is made from the prototype face in the context of the face's occurrence, so it
    // lands in the work part.
    tag_t proto = zb_std_ask_proto_of_obj(face);
    if (proto == NULL_TAG) return NULL_TAG;
    tag_t context = link_context(face);
    // An existing link with the same source and context is reused: no undo mark, no new feature,
    // no update.
    if (tag_t existing = find_link(kLinkedFace, proto, true, context)) return first_face(existing);
    int id = mark("Create Linked Face");
    tag_t feature = NULL_TAG;
    if (QX_MODL_create_linked_face(proto, context, 0, &feature) != 0) {
        // On failure the mark is only deleted, not undone.
        drop_mark(id, "Create Linked Face");
        return NULL_TAG;
    }
    tag_t body = NULL_TAG;
    // The linked body goes onto the linked layer (190 unless a valid customer default says
    // otherwise).
    if (QX_MODL_ask_feat_body(feature, &body) == 0 && body != NULL_TAG)
        QX_OBJ_set_layer(body, linked_layer());
    name_feature(feature, kLinkedFace);
    ZB_MODL_update(id, "Failed to create linked face");
    drop_mark(id, "Create Linked Face");
    // The returned face is the feature's first face, the same one a later reuse returns through
    // first_face.
    return first_face(feature);
}

extern "C" tag_t kq_so_ask_linked_curve(tag_t edge) {
    // Only edges seen through an occurrence get a linked curve; any other edge returns NULL_TAG.
    if (!QX_ASSEM_is_occurrence(edge)) return NULL_TAG;
    tag_t proto = zb_std_ask_proto_of_obj(edge);
    // Context is not matched here, so a linked curve made earlier from the same prototype edge is
    // reused whatever occurrence it came through.
    tag_t feature = find_link(kLinkedCurve, proto, false, NULL_TAG);
    tag_t curve = NULL_TAG;
    if (feature != NULL_TAG) {
        QX_MODL_ask_linked_curve(feature, &curve);
        return curve;
    }
    int id = mark("Create Linked Curve");
    // Both making the link and reading its curve must succeed; failure of either drops the mark
    // and returns NULL_TAG.
    if (QX_MODL_create_linked_curve(proto, link_context(edge), &feature) != 0 ||
        QX_MODL_ask_linked_curve(feature, &curve) != 0) {
        drop_mark(id, "Create Linked Curve");
        return NULL_TAG;
    }
    QX_OBJ_set_name(feature, kLinkedCurve);
    // The layer is set on the curve, not on the feature.
    QX_OBJ_set_layer(curve, linked_layer());
    ZB_MODL_update(id, "Failed to create linked curve");
    drop_mark(id, "Create Linked Curve");
    return curve;
}

// Projects the point onto the plane of the face's offset datum plane, working inside the face's
// own part, and then brings the result into the work part; returns 0 with `*out` set, or -1 with
// `*out` left NULL_TAG.
extern "C" int kq_so_project_pt_to_face(tag_t point, tag_t point_occurrence, tag_t face, tag_t* out) {
    if (out == nullptr) return -1;
    *out = NULL_TAG;
    tag_t proto = zb_std_ask_proto_of_obj(face);
    tag_t face_part = owning_part_of(face);
    tag_t face_occ = part_occurrence_of(face);
    double at[3];
    // The face's prototype and owning part, and the point's position, must all be known before
    // anything is changed.
    if (proto == NULL_TAG || face_part == NULL_TAG || !point_of(point, at)) return -1;

    // Placements of the point's and the face's parts.
    double to_abs[4][4], face_abs[4][4];
    // An occurrence's 4x4 placement, or the identity for NULL_TAG; the rotation sits in [i][0..2]
    // and the translation in [i][3].
    auto place = [](tag_t occ, double m[4][4]) {
        if (occ != NULL_TAG) return QX_ASSEM_ask_transform_of_occ(occ, m) == 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = i == j ? 1.0 : 0.0;
        return true;
    };
    if (!place(point_occurrence, to_abs) || !place(face_occ, face_abs)) return -1;
    double absolute[3], local[3];
    // absolute = R·at + T of the point's occurrence; with identity rotation and translation
    // (10,0,0), at (1,2,3) gives (11,2,3).
    for (int i = 0; i < 3; ++i)
        absolute[i] = to_abs[i][0] * at[0] + to_abs[i][1] * at[1] + to_abs[i][2] * at[2] + to_abs[i][3];
    // Inverse of the face's placement: subtract its translation, then multiply by the transposed
    // rotation; continuing the example with the same face placement, (11,2,3) gives local (1,2,3).
    for (int i = 0; i < 3; ++i) {
        double d[3] = {absolute[0] - face_abs[0][3], absolute[1] - face_abs[1][3],
                       absolute[2] - face_abs[2][3]};
        local[i] = face_abs[0][i] * d[0] + face_abs[1][i] * d[1] + face_abs[2][i] * d[2];
    }

    // Display state and work layer are remembered so they are put back after the work in the
    // face's part, whether or not it succeeded.
    int display = 1, work_layer = 1;
    QX_DISP_ask_display(&display);
    QX_LAYER_ask_work_layer(&work_layer);
    WorkPart work;
    QX_DISP_set_display(0);
    int layer = linked_layer();
    // Each step runs only when the previous one gave 0; the linked layer is made selectable and
    // the work layer, so the datum plane and point land on it.
    int rc = work.set_work(face_part);
    if (rc == 0) rc = QX_LAYER_set_status(layer, 1) == 0 && QX_LAYER_set_work_layer(layer) == 0 ? 0 : -1;
    tag_t projected = NULL_TAG;
    if (rc == 0) {
        // The face's offset datum plane, made once and kept by its handle.
        tag_t plane = kq_so_ask_handle_tag(proto, "KQ_SO_OFFSET_DPLANE_HANDLE");
        if (plane == NULL_TAG) {
            rc = QX_MODL_create_relative_datum_plane(proto, "0", "0", &plane) == 0 ? 0 : -1;
            // The new plane's handle is saved on the prototype face, so later projections onto
            // this face reuse it.
            if (rc == 0) kq_so_save_one_handle(proto, plane, "KQ_SO_OFFSET_DPLANE_HANDLE");
        }
        double origin[3], normal[3];
        if (rc == 0 && QX_MODL_ask_datum_plane(plane, origin, normal) != 0) rc = -1;
        if (rc == 0) {
            // `along` = (origin − local)·normal is the signed distance to the plane, and target =
            // local + along·normal is the foot of the perpendicular; with origin (0,0,5), unit
            // normal (0,0,1) and local (1,2,3), along is 2 and target (1,2,5).
            double d[3] = {origin[0] - local[0], origin[1] - local[1], origin[2] - local[2]};
            double along = dot3(d, normal);
            double target[3] = {local[0] + along * normal[0], local[1] + along * normal[1],
                                local[2] + along * normal[2]};
            int status = 0;
            // When the point belongs to the face's part and is seen through the same occurrence,
            // an offset point is built on the point itself (direction flipped for negative
            // `along`, distance its magnitude); otherwise a point of three fixed scalars is made
            // at the target.
            if (point_occurrence == face_occ && owning_part_of(point) == face_part) {
                double dir[3] = {normal[0], normal[1], normal[2]};
                if (along < 0) dir[0] = -dir[0], dir[1] = -dir[1], dir[2] = -dir[2];
                std::string distance = number_text(std::abs(along));
                status = QX_SO_create_point_offset(point, dir, distance.c_str(), &projected);
            } else {
                status = point_of_scalars(target, &projected);
            }
            if (status != 0) {
                kq_so_display_message(status);
                rc = -1;
            }
        }
    }
    // Put back in reverse order: work layer, linked layer status, work part, then display.
    QX_LAYER_set_work_layer(work_layer);
    QX_LAYER_set_status(layer, 4);
    work.restore();
    QX_DISP_set_display(display);
    if (rc != 0) return -1;

    // Into the work part.
    if (face_occ == NULL_TAG || face_occ == QX_ASSEM_ask_work_occurrence() ||
        face_part == CONTEXT_ask_work_part()) {
        *out = projected;
        return 0;
    }
    // Otherwise the projected point is carried by the face's placement to absolute coordinates,
    // then mapped from root to work coordinates, and copied as a point of three fixed numbers in
    // the work part.
    double p[3], abs_p[3], work_p[3];
    point_of(projected, p);
    for (int i = 0; i < 3; ++i)
        abs_p[i] = face_abs[i][0] * p[0] + face_abs[i][1] * p[1] + face_abs[i][2] * p[2] + face_abs[i][3];
    if (QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, abs_p, QX_CSYS_WORK_COORDS, work_p) != 0) return -1;
    return point_of_scalars(work_p, out) == 0 ? 0 : -1;
}

// ---- point mates ----

extern "C" void check_mc(int structure_state, int solve_status) {
    // Texts for structure states 1 to 8 in this order; the index is the state minus one, and each
    // is translated by show_message.
    static const char* const structure[] = {"QX_ASSEM_no_component",    "QX_ASSEM_invalid_entity",
                                            "QX_ASSEM_invalid_occ",     "QX_ASSEM_invalid_from_part",
                                            "QX_ASSEM_invalid_to_part", "QX_ASSEM_circular_mating",
                                            "QX_ASSEM_promo_obj",       "QX_ASSEM_invalid_offset"};
    // A structure state outside 1..8, including 0, shows nothing.
    if (structure_state >= 1 && structure_state <= 8) show_message(structure[structure_state - 1]);
    // Solve status 0 shows nothing; 1 and 2 have their own texts and any other nonzero value gets
    // the generic one.
    if (solve_status == 1)
        show_message("QX_ASSEM_mc_NOT_solved");
    else if (solve_status == 2)
        show_message("QX_ASSEM_mc_no_mating_specified");
    else if (solve_status != 0)
        show_message("Unknown status came back");
}

extern "C" int zb_set_mate(tag_t from_object, tag_t from_occurrence, tag_t to_object, tag_t to_occurrence,
                           const char* offset, int from_type, int to_type, int mate_type) {
    // The mate moves the instance of `from_occurrence`; the instance's parent assembly owns the
    // offset expression.
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(from_occurrence);
    QX_ASSEM_mating_condition_t mc;
    QX_ASSEM_init_mc(&mc);
    mc.mated_object = instance;
    mc.num_constraints = 1;
    QX_ASSEM_mc_constraint_t& c = mc.constraints[0];
    c.mate_type = mate_type;
    c.from_type = from_type;
    c.to_type = to_type;
    // The constraint holds prototypes; the occurrences they are seen through go in their own
    // fields.
    c.from = zb_std_ask_proto_of_obj(from_object);
    c.from_part_occ = from_occurrence;
    c.to = zb_std_ask_proto_of_obj(to_object);
    c.to_part_occ = to_occurrence;
    tag_t assembly = QX_ASSEM_ask_parent_of_instance(instance);
    // A null or empty offset becomes the expression "0".
    int rc =
        QX_EXP_create_nameless(assembly, offset != nullptr && offset[0] != '\0' ? offset : "0", &c.offset);
    int structure = 0, solved = 0;
    // Steps run in order and stop at the first nonzero return code; solving and applying run only
    // for structure state 0.
    if (rc == 0) rc = QX_ASSEM_check_mc_structure(&mc, &structure);
    if (rc == 0 && structure == 0) rc = QX_ASSEM_solve_mc(&mc, &solved);
    if (rc == 0 && structure == 0) rc = QX_ASSEM_apply_mc_data(&mc);
    // A toolkit error is shown and returned as it is, and the structure and solve messages are
    // then not shown.
    if (rc != 0) {
        kq_so_display_message(rc);
        return rc;
    }
    // A bad structure shows its message and returns -1 without an update; otherwise the solve
    // status is only shown and the result is 0.
    check_mc(structure, structure == 0 ? solved : 0);
    if (structure != 0) return -1;
    QX_MODL_update();
    return 0;
}

extern "C" int kq_so_create_point_constraint(tag_t from_point, tag_t mate_occurrence, tag_t to_point) {
    // The constraint's context is the work occurrence, or the root part's occurrence when there is
    // none.
    tag_t context = QX_ASSEM_ask_work_occurrence();
    if (context == NULL_TAG) context = QX_ASSEM_ask_root_part_occ(CONTEXT_ask_root_part());
    // `from_point` is looked up as an occurrence inside `mate_occurrence`; without one,
    // QX_POSN_ERR_INVALID_ENTITY is returned and nothing is made.
    tag_t from = QX_ASSEM_find_occurrence(mate_occurrence, from_point);
    tag_t constraint = NULL_TAG;
    int rc = from == NULL_TAG ? QX_POSN_ERR_INVALID_ENTITY
                              : TOOLING_REUSE_create_mating_constraint(context, from, to_point, nullptr,
                                                                       nullptr, 4, 0, &constraint);
    // Errors are written to the log, not shown, and returned to the caller.
    if (rc != 0) QX_LOG_write_error(rc, "ortzcom_std_smart_position", "point constraint");
    return rc;
}

extern "C" int kq_so_zb_create_point_mate(tag_t from_point, tag_t mate_occurrence, tag_t to_point,
                                          tag_t to_occurrence, const char* offset) {
    int active = 0;
    QX_POSN_ask_active(&active);
    // With positioning active a point constraint is made and `to_occurrence` and `offset` go
    // unused; otherwise a distance mate between two point objects is set.
    if (active) return kq_so_create_point_constraint(from_point, mate_occurrence, to_point);
    return zb_set_mate(from_point, mate_occurrence, to_point, to_occurrence, offset, QX_ASSEM_POINT_OBJECT,
                       QX_ASSEM_POINT_OBJECT, QX_ASSEM_DISTANCE);
}

extern "C" int kq_so_create_point_mate_offset_point(tag_t datum_point, tag_t target_point, tag_t from_point,
                                                    tag_t mate_occurrence, int update_option,
                                                    tag_t* mated_point) {
    // `*mated_point` is read as well as written: it holds the present mated point on entry, or
    // NULL_TAG when there is none.
    if (mated_point == nullptr) return -1;
    tag_t made = NULL_TAG;
    // The new point is an offset point in the work part from `datum_point` to where `target_point`
    // is now.
    int rc =
        kq_so_create_point_offset(CONTEXT_ask_work_part(), update_option, datum_point, target_point, &made);
    if (rc != 0) {
        kq_so_display_message(rc);
        return rc;
    }
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(mate_occurrence);
    QX_ASSEM_mating_condition_t mc;
    int mated = 0, n_direct = 0, active = 0;
    QX_ASSEM_ask_mc_data_of_instance(instance, &mc, &mated);
    QX_POSN_ask_active(&active);
    if (active) {
        tag_t* direct = nullptr;
        // Only the count of direct constraints matters, so the list is freed at once.
        QX_POSN_ask_direct_constraints(mate_occurrence, &n_direct, &direct);
        QX_free(direct);
    }
    // A mate counts as open when its first constraint has `to_type` 0 and no direct constraint
    // exists.
    bool open_mate = mated && mc.num_constraints > 0 && mc.constraints[0].to_type == 0 && n_direct == 0;
    // A new mate is made when the instance has neither mate nor direct constraint, when its mate
    // is open, or when no mated point was given; any old mated point is deleted first and the new
    // point takes its place in `*mated_point`.
    if ((!mated && n_direct == 0) || open_mate || *mated_point == NULL_TAG) {
        if (*mated_point != NULL_TAG) kq_so_delete_so_point(*mated_point);
        *mated_point = made;
        rc = kq_so_zb_create_point_mate(from_point, mate_occurrence, made, NULL_TAG, "0");
        if (rc != 0) {
            kq_so_display_message(rc);
            return rc;
        }
    } else {
        // The existing mate follows: its point takes the new point's definition.
        rc = QX_SO_replace_point_with(*mated_point, made);
        // After handing its definition over, the new point is deleted; `*mated_point` keeps its
        // tag, so the mate goes on referring to it.
        QX_CURVE_delete(made);
        if (rc != 0) {
            kq_so_display_message(rc);
            return rc;
        }
        resolve(instance);
    }
    // Both paths end in the same model update.
    QX_MODL_set_update_fail_option(4);
    QX_MODL_update();
    return 0;
}

// ---- display and coordinate systems ----

extern "C" void kq_so_display_temporary_point(const double position[3]) {
    // A null position shows nothing.
    if (position != nullptr) QX_TEMP_display_point(position, 1);
}

extern "C" tag_t kq_so_create_3pt_wcs(const double p[3], const double q[3], const double r[3],
                                      const double origin[3]) {
    double x[3], y0[3], z[3], y[3];
    // x is the unit direction p→q and y0 the unit direction p→r; either pair closer than 0.001
    // returns NULL_TAG.
    if (kq_so_ask_norm_vect(p, q, x) != 0 || kq_so_ask_norm_vect(p, r, y0) != 0) return NULL_TAG;
    // Rejects equal directions (difference under 0.001); opposite directions, such as (1,0,0) and
    // (−1,0,0) with difference 2, are not caught here.
    double diff[3] = {x[0] - y0[0], x[1] - y0[1], x[2] - y0[2]};
    if (norm3(diff) < 0.001) return NULL_TAG;
    // z = x × y0 is normal to the plane of the points, and y = z × x completes a right-handed
    // frame with y on r's side; p (0,0,0), q (1,0,0), r (1,1,0) give x (1,0,0), z (0,0,1), y
    // (0,1,0).
    cross3(x, y0, z);
    unit3(z, z, ortz::tol::kNoDirection);
    cross3(z, x, y);
    // Each row of the matrix is one axis: x, then y, then z.
    double matrix[9] = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
    WorkPart work;
    tag_t display = QX_PART_ask_display_part();
    tag_t work_occ = QX_ASSEM_ask_work_occurrence();
    // The work part is switched to the display part only when the work part, or the work
    // occurrence's prototype, differs from it.
    if (display != NULL_TAG && (work_occ == NULL_TAG ? CONTEXT_ask_work_part() != display
                                                     : QX_ASSEM_ask_prototype_of_occ(work_occ) != display))
        work.set_work(display);
    tag_t m = NULL_TAG, csys = NULL_TAG;
    // Any failing step returns NULL_TAG; on success the temporary coordinate system is both the
    // new WCS and the result, with its origin at `origin` rather than at p.
    if (QX_CSYS_create_matrix(matrix, &m) != 0 || QX_CSYS_create_temp_csys(origin, m, &csys) != 0 ||
        QX_CSYS_set_wcs(csys) != 0)
        csys = NULL_TAG;
    return csys;
}

extern "C" int kq_so_change_face_view(tag_t face, int flag) {
    if (face != NULL_TAG) {
        double n[3], o[3], xp[3], yp[3], centre[3];
        // Normal and point are taken at normalised parameters (0,0), one corner of the face's
        // parameter range.
        if (kq_so_ask_face_dir(face, n, 0, 0) != 0 || kq_so_ask_face_point(face, 0, 0, o) != 0) return -1;
        // The comparison is exact, so only a normal of exactly ±Z takes the second branch.
        bool along_z =
            std::abs(n[0]) == 0.0 && std::abs(n[1]) == 0.0 && std::abs(std::abs(n[2]) - 1.0) == 0.0;
        if (!along_z) {
            points_across_normal(n, o, xp, yp);
        } else {
            // For a ±Z normal, xp is the face point at u 0.5, v 0, and yp is o moved by n × (unit
            // o→xp), a step across the face at o.
            if (kq_so_ask_face_point(face, 0.5, 0, xp) != 0) return -1;
            double u[3], c[3];
            if (kq_so_ask_norm_vect(o, xp, u) != 0) return -1;
            cross3(n, u, c);
            for (int i = 0; i < 3; ++i)
                yp[i] = o[i] + c[i];
        }
        if (zb_face_center(face, centre) != 0) return -1;
        // Points of a face that is no occurrence are in work coordinates and are mapped to root
        // coordinates; points of an occurrence face are used as they come.
        if (!QX_ASSEM_is_occurrence(face)) {
            for (double* p : {o, xp, yp, centre}) {
                double mapped[3];
                QX_CSYS_map_point(QX_CSYS_WORK_COORDS, p, QX_CSYS_ROOT_COORDS, mapped);
                copy3(mapped, p);
            }
        }
        // The WCS gets its origin at the face centre, its x axis towards xp and its y side towards
        // yp.
        kq_so_create_3pt_wcs(o, xp, yp, centre);
        QX_DISP_refresh();
    }
    // With `flag` 0 the work view is oriented too; with a NULL_TAG face only that happens.
    if (flag == 0) QX_VIEW_orient_work_view(2);
    return 0;
}

extern "C" int kq_so_pick_point(double out[3]) {
    // Static, so the construction method chosen last is offered again on the next call.
    static int method = 0;
    unsigned int object = 0;
    double point[3] = {0, 0, 0};
    int response = 0;
    // A toolkit error is returned as it is; any response other than OK returns 1 and leaves `out`
    // untouched.
    int rc = QX_UI_point_construct("Select point", &method, &object, point, &response);
    if (rc != 0) return rc;
    if (response != QX_UI_POINT_OK) return 1;
    // A confirmed point is handed back too: a success without a point would leave the caller's
    // point unset.
    if (out != nullptr) copy3(point, out);
    return 0;
}
