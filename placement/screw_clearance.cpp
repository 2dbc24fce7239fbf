// A screw's clearance hole cut to the part it clamps, measured where the screw was placed.
//
// The library's screw carries, in its tool body, a clearance hole (faces marked KQ_HOLE_SHCS_CLR)
// above its tapped hole. Its catalog length only guesses where the clamped part ends; once the
// screw stands in the assembly the part under its head is known: the clearance is made to reach
// from under the head to where that part ends (never longer than the screw), so that the pocket in
// the clamped part is a clearance hole all through and the tapped hole begins at the next part.

#include "core/host_helpers.h"
#include "core/tolerances.h"
#include "core/vec3.h"
#include "ortzcomint/std_added_parts.h"
#include "ortzshare/assembly.h"
#include "placement/std_added_parts_internal.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ortz::take_tags;

bool clr_solid(tag_t body) {
    int type = 0, subtype = 0, body_type = 0;
    return QX_OBJ_ask_type_and_subtype(body, &type, &subtype) == 0 && type == QX_MODL_BODY_TYPE &&
           subtype == 0 && QX_MODL_ask_body_type(body, &body_type) == 0 && body_type == QX_MODL_SOLID_BODY;
}

// The solid bodies an occurrence shows, seen through it: the members of its reference set, or all
// of its part's solid bodies when it shows the whole part.
std::vector<tag_t> clr_shown_bodies(tag_t occurrence) {
    std::vector<tag_t> out;
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (part == NULL_TAG) return out;
    char refset_name[QX_NAME_BUFSIZE] = "";
    QX_ASSEM_ask_ref_set_name(occurrence, refset_name);
    std::vector<tag_t> bodies;
    tag_t refset = NULL_TAG;
    if (refset_name[0] != '\0' && std::strcmp(refset_name, "Entire Part") != 0 &&
        QX_OBJ_cycle_by_name_and_type(part, refset_name, QX_reference_set_type, &refset) == 0 &&
        refset != NULL_TAG) {
        int n = 0;
        tag_t* members = nullptr;
        if (QX_ASSEM_ask_ref_set_members(refset, &n, &members) == 0) bodies = take_tags(n, members);
    } else {
        int n = 0;
        tag_t* all = nullptr;
        if (QX_MODL_ask_bodies_of_part(part, &n, &all) == 0) bodies = take_tags(n, all);
    }
    for (tag_t b : bodies) {
        if (!clr_solid(b)) continue;
        tag_t seen = QX_ASSEM_find_occurrence(occurrence, b);
        if (seen != NULL_TAG) out.push_back(seen);
    }
    return out;
}

// The part occurrences below `root` that show something: the others, and those below `own`.
void clr_collect(tag_t root, tag_t own, std::vector<tag_t>& others, std::vector<tag_t>& below_own) {
    std::vector<std::pair<tag_t, bool>> todo{{root, false}};
    while (!todo.empty()) {
        auto [at, inside] = todo.back();
        todo.pop_back();
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(at, &children);
        for (tag_t child : take_tags(n, children)) {
            char refset[QX_NAME_BUFSIZE] = "";
            QX_ASSEM_ask_ref_set_name(child, refset);
            if (std::strcmp(refset, "Empty") == 0) continue;
            if (child == own) {
                todo.push_back({child, true});
                continue;
            }
            todo.push_back({child, inside});
            (inside ? below_own : others).push_back(child);
        }
    }
}

bool clr_inside(tag_t body, const double p[3]) {
    int where = 0;
    return QX_MODL_ask_point_containment(p, body, &where) == 0 && where == 1;
}

// Where the line from `start` along `dir` crosses the body's faces, as distances along it beyond
// `from`, nearest first.
std::vector<double> clr_crossings(tag_t body, const double start[3], const double dir[3], double from) {
    std::vector<double> hits;
    int n_faces = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_body_faces(body, &n_faces, &faces) != 0) return hits;
    for (tag_t face : take_tags(n_faces, faces)) {
        int n = 0;
        double* points = nullptr;
        if (QX_MODL_intersect_line_face(start, dir, face, &n, &points) != 0) continue;
        for (int i = 0; i < n; ++i) {
            double t = 0;
            for (int k = 0; k < 3; ++k)
                t += (points[3 * i + k] - start[k]) * dir[k];
            if (t > from) hits.push_back(t);
        }
        QX_free(points);
    }
    std::sort(hits.begin(), hits.end());
    return hits;
}

// The first crossing after which the line is inside the body (`inside` true) or outside it; < 0
// when there is none. `step` is how far past a crossing the line is tried.
double clr_crossing(tag_t body, const double start[3], const double dir[3], double step, bool inside) {
    for (double t : clr_crossings(body, start, dir, inside ? -step / 2 : step / 2)) {
        double beyond[3];
        for (int k = 0; k < 3; ++k)
            beyond[k] = start[k] + (t + step) * dir[k];
        if (clr_inside(body, beyond) == inside) return std::max(t, 0.0);
    }
    return -1;
}

// Distance from `start` (inside `body`) along `dir` to where the line leaves the body; < 0 when
// it cannot be told.
double clr_exit(tag_t body, const double start[3], const double dir[3], double step) {
    return clr_crossing(body, start, dir, step, false);
}

// Distance from `start` (outside `body`) along `dir` to where the line enters the body; < 0 when
// it never does.
double clr_entry(tag_t body, const double start[3], const double dir[3], double step) {
    return clr_crossing(body, start, dir, step, true);
}

double clr_unit_factor(tag_t from_part, tag_t to_part) {
    int from = QX_PART_UNITS_MM, to = QX_PART_UNITS_MM;
    QX_PART_ask_units(from_part, &from);
    QX_PART_ask_units(to_part, &to);
    if (from == to) return 1.0;
    return from == QX_PART_UNITS_MM ? 1 / 25.4 : 25.4;
}

// The cylinder feature of the part that made its tool body's clearance-hole face, and that face.
bool clr_feature(tag_t part, tag_t* feature, tag_t* face) {
    int n = 0;
    tag_t* bodies = nullptr;
    if (ORTZSHARE_ask_true_false_bodies(part, nullptr, nullptr, &n, &bodies) != 0) return false;
    std::vector<tag_t> tools = take_tags(n, bodies);
    if (tools.empty()) return false;
    int nf = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_body_faces(tools[0], &nf, &faces) != 0) return false;
    tag_t clearance = NULL_TAG;
    for (tag_t f : take_tags(nf, faces)) {
        int type = 0;
        if (QX_ATTR_find_attribute(f, QX_ATTR_any, "KQ_HOLE_SHCS_CLR", &type) == 0 && type != 0) {
            clearance = f;
            break;
        }
    }
    if (clearance == NULL_TAG) return false;
    for (tag_t f = NULL_TAG; QX_MODL_cycle_features(part, &f) == 0 && f != NULL_TAG;) {
        char* type = nullptr;
        bool cylinder =
            QX_MODL_ask_feat_type(f, &type) == 0 && type != nullptr && std::strcmp(type, "CYLINDER") == 0;
        QX_free(type);
        if (!cylinder) continue;
        int nff = 0;
        tag_t* own = nullptr;
        if (QX_MODL_ask_feat_faces(f, &nff, &own) != 0) continue;
        std::vector<tag_t> list = take_tags(nff, own);
        if (std::find(list.begin(), list.end(), clearance) != list.end()) {
            *feature = f;
            *face = clearance;
            return true;
        }
    }
    return false;
}

// The screw part of an occurrence with its clearance-hole feature and face: false for anything
// but a screw whose clearance ends above its thread (a shoulder screw's runs its whole shoulder
// and is left as modelled).
bool clr_screw(tag_t occurrence, tag_t* part, tag_t* feature, tag_t* face) {
    *part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (*part == NULL_TAG) return false;
    tag_t length_exp = NULL_TAG, dia_exp = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(*part, "SCREW_LENGTH", &length_exp) != 0 || length_exp == NULL_TAG)
        return false;
    if (QX_EXP_ask_tag_of_name(*part, "SHOULDER_DIA", &dia_exp) == 0 && dia_exp != NULL_TAG) return false;
    return clr_feature(*part, feature, face);
}

// How far the part under the screw's head reaches below it (through what the screw brings with
// it), in the screw's units: 0 measured, 1 no part under the head, -1 failure.
int clr_measure(tag_t occurrence, tag_t part, tag_t face, double* clamped) {
    // Where the screw stands, in the frame of the assembly it is seen in.
    tag_t root = occurrence;
    while (QX_ASSEM_ask_parent_component(root) != NULL_TAG)
        root = QX_ASSEM_ask_parent_component(root);
    tag_t top = QX_ASSEM_ask_prototype_of_occ(root);
    double t[4][4];
    if (top == NULL_TAG || QX_ASSEM_ask_transform_of_occ(occurrence, t) != 0) return -1;
    double origin[3] = {t[0][3], t[1][3], t[2][3]};
    double down[3] = {-t[0][2], -t[1][2], -t[2][2]}, side[3] = {t[0][0], t[1][0], t[2][0]};
    // A component in other units is placed with its scale: the directions are made unit vectors.
    for (double* v : {down, side})
        if (!ortz::unit3(v, v, ortz::tol::kNoDirection)) return -1;
    double to_top = clr_unit_factor(part, top);

    // The line the head bears along: halfway between the clearance hole and the head's rim.
    int type = 0, sense = 0;
    double point[3], dir[3], box[6], radius = 0, radius2 = 0;
    if (QX_MODL_ask_face_data(face, &type, point, dir, box, &radius, &radius2, &sense) != 0 || radius <= 0)
        return -1;
    double head = 0;
    tag_t head_exp = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(part, "HEAD_DIA", &head_exp) != 0 || head_exp == NULL_TAG ||
        QX_EXP_ask_value(head_exp, &head) != 0 || head / 2 <= radius)
        head = radius * 2.5;
    double bearing = (radius + head / 2) / 2 * to_top;
    double step = 0.01 * (to_top < 1 ? to_top : 1.0);
    double start[3];
    for (int k = 0; k < 3; ++k)
        start[k] = origin[k] + bearing * side[k];

    std::vector<tag_t> others, own;
    clr_collect(root, occurrence, others, own);
    auto probe = [&](double s, double p[3]) {
        for (int k = 0; k < 3; ++k)
            p[k] = start[k] + s * down[k];
    };
    // Down through what the screw brings under its head (a washer), then into the part it clamps.
    double s = 0;
    for (tag_t occ : own)
        for (tag_t body : clr_shown_bodies(occ)) {
            double p[3];
            probe(s + step, p);
            if (!clr_inside(body, p)) continue;
            double out = clr_exit(body, p, down, step);
            if (out > 0) s += step + out;
        }
    double p[3];
    probe(s + step, p);
    // Parts that overlap there (an insert in a plate whose pocket is not cut yet): the nearest end
    // is the clamped part's, the insert the head sits in.
    double length = -1;
    std::vector<tag_t> beyond;
    for (tag_t occ : others)
        for (tag_t body : clr_shown_bodies(occ)) {
            if (!clr_inside(body, p)) {
                beyond.push_back(body);
                continue;
            }
            double out = clr_exit(body, p, down, step);
            if (out > 0 && (length < 0 || s + step + out < length)) length = s + step + out;
        }
    if (length <= 0) return 1;
    // The clamped part ends where the next part begins, also where that part stands in it (an
    // insert screwed from behind through the plate whose pocket is not cut yet).
    for (tag_t body : beyond) {
        double in = clr_entry(body, p, down, step);
        if (in >= 0 && s + step + in < length) length = s + step + in;
    }
    *clamped = length / to_top;
    return 0;
}

double clr_value(tag_t part, const char* name) {
    tag_t exp = NULL_TAG;
    double value = 0;
    if (QX_EXP_ask_tag_of_name(part, name, &exp) != 0 || exp == NULL_TAG ||
        QX_EXP_ask_value(exp, &value) != 0)
        return -1;
    return value;
}

// The clearance hole's length as the part now makes it; < 0 when it cannot be read.
double clr_height(tag_t part, tag_t feature) {
    int n = 0;
    char** texts = nullptr;
    if (QX_MODL_ask_feat_exps(feature, &n, &texts) != 0) return -1;
    double value = -1;
    for (int i = 0; i < n && texts != nullptr; ++i) {
        const char* t = texts[i];
        if (t == nullptr || std::strncmp(t, "height=", 7) != 0) continue;
        if (QX_EXP_evaluate_text(part, t + 7, &value) != 0) value = -1;
    }
    QX_free_string_array(n, texts);
    return value;
}

} // namespace

namespace ortz {

int fit_screw_clearance(tag_t occurrence, double* clamped) {
    if (clamped != nullptr) *clamped = 0;
    tag_t part = NULL_TAG, feature = NULL_TAG, face = NULL_TAG;
    if (!clr_screw(occurrence, &part, &feature, &face)) return part == NULL_TAG ? -1 : 1;
    double length = 0;
    if (int rc = clr_measure(occurrence, part, face, &length)) return rc;
    if (clamped != nullptr) *clamped = length;
    char text[96];
    // Ten digits: a length measured in other units keeps its true size to well inside the
    // modelling tolerance.
    std::snprintf(text, sizeof text, "min(SCREW_LENGTH,%.10g)", length);
    if (QX_MODL_edit_feat_exp(feature, "height", text) != 0) return -1;
    return QX_MODL_update_part(part) != 0 ? -1 : 0;
}

int check_screw_clearance(tag_t occurrence, double* clamped, double* hole) {
    tag_t part = NULL_TAG, feature = NULL_TAG, face = NULL_TAG;
    if (!clr_screw(occurrence, &part, &feature, &face)) return part == NULL_TAG ? -1 : 1;
    double length = 0;
    if (int rc = clr_measure(occurrence, part, face, &length)) return rc > 0 ? 0 : rc;
    double screw = clr_value(part, "SCREW_LENGTH"), now = clr_height(part, feature);
    if (screw < 0 || now < 0) return -1;
    if (clamped != nullptr) *clamped = length;
    if (hole != nullptr) *hole = now;
    return std::fabs(std::min(screw, length) - now) > ortz::tol::kReadSize ? 2 : 0;
}

} // namespace ortz
