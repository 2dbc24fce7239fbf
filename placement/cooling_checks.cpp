// Cooling checks: clearance against overlapping standard parts, distance to the trim sheets, and
// the relink of a trim sheet through a linked region.
#include "ortzcomint/cooling_checks.h"
#include "core/host_helpers.h"
#include "core/std_names.h"
#include "core/tolerances.h"

#include "placement_common.h"
#include "smart_common.h"

#include "ortzshare/assembly.h"
#include "ortzshare/custdef.h"
#include "ortzshare/module.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace ortz::placement;

namespace {

// Starting extent of BoxWalk's box, inverted so the first grow replaces it. kq_std_ask_occ_box
// treats any coordinate beyond 99999 as meaning no body was found.
constexpr double kNoBox = 100000;
// Result code of the clearance analysis on which kq_std_cl_run_clearance stops checking the
// remaining candidates and answers 0.
constexpr int kNoResults = 1185027;

using ortz::take_tags;

// True only for a body object of subtype 0 whose body type is not sheet. A body for which either
// query fails counts as not solid.
bool is_solid(tag_t body) {
    int type = 0, subtype = 0, body_type = 0;
    if (QX_OBJ_ask_type_and_subtype(body, &type, &subtype) != 0 || type != QX_MODL_BODY_TYPE || subtype != 0)
        return false;
    return QX_MODL_ask_body_type(body, &body_type) == 0 && body_type != QX_MODL_SHEET_BODY;
}

// The unit normal of a body's first face at the middle of its parameter ranges.
bool first_face_normal(tag_t body, double normal[3]) {
    int n = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_body_faces(body, &n, &faces) != 0) return false;
    std::vector<tag_t> list = take_tags(n, faces);
    if (list.empty()) return false;
    double range[4], uv[2], point[3];
    if (QX_MODL_ask_face_uv_minmax(list[0], range) != 0) return false;
    // The range is read as u min, u max, v min, v max. Example: a range of {0, 2, 1, 3} gives uv
    // (1, 2).
    uv[0] = (range[0] + range[1]) / 2;
    uv[1] = (range[2] + range[3]) / 2;
    return QX_MODL_ask_face_props(list[0], uv, point, normal) == 0;
}

// Part stored under a tooling attribute title, or NULL_TAG when the query fails.
tag_t attribute_part(const char* title) {
    tag_t part = NULL_TAG;
    if (TOOLING_ask_attribute_part(title, &part) != 0) return NULL_TAG;
    return part;
}

// Widens box so it also holds other. Both use the layout {min x, min y, min z, max x, max y, max
// z}.
void grow(double box[6], const double other[6]) {
    for (int i = 0; i < 3; ++i) {
        box[i] = std::min(box[i], other[i]);
        box[i + 3] = std::max(box[i + 3], other[i + 3]);
    }
}

// Boxes overlap unless they lie apart on some axis, and touching counts as overlap. Example: a
// with x max 5 and b with x min 5 overlap.
bool overlaps(const double a[6], const double b[6]) {
    for (int i = 0; i < 3; ++i)
        if (a[i] > b[i + 3] || b[i] > a[i + 3]) return false;
    return true;
}

// Accumulates the union of the boxes of solid bodies over an occurrence walk.
struct BoxWalk {
    double box[6] = {kNoBox, kNoBox, kNoBox, -kNoBox, -kNoBox, -kNoBox};
};

// Walk callback that adds, for each occurrence, the boxes of its part's solid bodies, taken
// through the body occurrence found under that occurrence. It answers 0 for every occurrence.
int add_bodies_of(tag_t occurrence, int, void* data) {
    BoxWalk* walk = static_cast<BoxWalk*>(data);
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    int n = 0;
    tag_t* bodies = nullptr;
    if (part == NULL_TAG || QX_MODL_ask_bodies_of_part(part, &n, &bodies) != 0) return 0;
    for (tag_t body : take_tags(n, bodies)) {
        if (!is_solid(body)) continue;
        tag_t seen = QX_ASSEM_find_occurrence(occurrence, body);
        double b[6];
        if (seen != NULL_TAG && QX_MODL_ask_bounding_box(seen, b) == 0) grow(walk->box, b);
    }
    return 0;
}

struct VisibleWalk {
    std::vector<tag_t> occurrences;
};

// Walk callback that collects every occurrence not blanked. An occurrence whose display properties
// cannot be read is kept.
int collect_visible(tag_t occurrence, void* data) {
    QX_OBJ_disp_props_t props{};
    if (QX_OBJ_ask_display_properties(occurrence, &props) == 0 && props.blank_status == 1) return 0;
    static_cast<VisibleWalk*>(data)->occurrences.push_back(occurrence);
    return 0;
}

// Log line prefixed with the name of the reporting routine.
void report(const char* source, const std::string& text) {
    ORTZSHARE_printf("%s: %s\n", source, text.c_str());
}

// Feature of the given name in part, or NULL_TAG for a NULL part or a failed lookup.
tag_t feature_named(tag_t part, const char* name) {
    tag_t object = NULL_TAG;
    if (part == NULL_TAG || QX_OBJ_cycle_by_name_and_type(part, name, QX_MODL_FEATURE_TYPE, &object) != 0)
        return NULL_TAG;
    return object;
}

} // namespace

// Solid members of the reference sets named FALSE in prototype, without duplicates. With every_set
// false, only the first such set is read. With every_set true, the loop takes each next FALSE set
// the cycle returns, until it gives NULL_TAG or fails.
std::vector<tag_t> kq_std_ask_false_bodies(tag_t prototype, bool every_set) {
    std::vector<tag_t> out;
    tag_t refset = NULL_TAG;
    while (prototype != NULL_TAG &&
           QX_OBJ_cycle_by_name_and_type(prototype, "FALSE", QX_reference_set_type, &refset) == 0 &&
           refset != NULL_TAG) {
        int n = 0;
        tag_t* members = nullptr;
        if (QX_ASSEM_ask_ref_set_members(refset, &n, &members) == 0)
            for (tag_t m : take_tags(n, members))
                if (is_solid(m) && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
        if (!every_set) break;
    }
    return out;
}

// A non-occurrence is asked for its box directly. An occurrence gets the union of the solid bodies
// of the occurrences walked from it. Answers -1 for a null box pointer, or when a coordinate is
// still beyond 99999 because no solid body was added.
extern "C" int kq_std_ask_occ_box(tag_t object, double box[6]) {
    if (box == nullptr) return -1;
    if (!QX_ASSEM_is_part_occurrence(object)) return QX_MODL_ask_bounding_box(object, box);
    BoxWalk walk;
    QX_ASSEM_walk_occurrences(object, add_bodies_of, &walk);
    for (double v : walk.box)
        if (std::abs(v) > 99999) return -1;
    std::memcpy(box, walk.box, sizeof walk.box);
    return 0;
}

// Occurrences under the displayed part's root whose boxes overlap the cooling occurrence's box.
// The root, blanked occurrences and occurrences without a box are left out. The list is empty when
// the root or the cooling box cannot be found.
std::vector<tag_t> kq_std_cl_overlapping_occs(tag_t cooling_occurrence) {
    std::vector<tag_t> out;
    tag_t root = QX_ASSEM_ask_root_part_occ(QX_PART_ask_display_part());
    double cooling[6];
    if (root == NULL_TAG || kq_std_ask_occ_box(cooling_occurrence, cooling) != 0) return out;
    // Every visible occurrence is looked at: a large assembly is not cut short.
    VisibleWalk walk;
    zb_assem_recursive(root, collect_visible, &walk);
    for (tag_t occ : walk.occurrences) {
        double box[6];
        if (occ != root && kq_std_ask_occ_box(occ, box) == 0 && overlaps(box, cooling)) out.push_back(occ);
    }
    return out;
}

// Narrows the overlapping list to standard parts. For each prototype, only the occurrence with the
// last index in the list is considered, and the cooling occurrence is skipped. ZB_STANDARD_PART
// must read 1, and a KQ_COMPONENT_TYPE of 1 excludes the part. Example: A1, B1, A2 give last A->2
// and B->1, so A1 is dropped.
std::vector<tag_t> kq_std_cl_candidates(const std::vector<tag_t>& overlapping, tag_t cooling_occurrence) {
    std::map<tag_t, std::size_t> last;
    for (std::size_t i = 0; i < overlapping.size(); ++i)
        last[QX_ASSEM_ask_prototype_of_occ(overlapping[i])] = i;
    std::vector<tag_t> out;
    for (std::size_t i = 0; i < overlapping.size(); ++i) {
        tag_t occ = overlapping[i];
        tag_t proto = QX_ASSEM_ask_prototype_of_occ(occ);
        // The cooling part itself is no candidate of its own check.
        if (occ == cooling_occurrence || last[proto] != i) continue;
        int standard = 0, found = 0, type = 0, has_type = 0;
        if (QX_ATTR_ask_integer(proto, "ZB_STANDARD_PART", &standard, &found) != 0 || !found || standard != 1)
            continue;
        if (QX_ATTR_ask_integer(proto, "KQ_COMPONENT_TYPE", &type, &has_type) == 0 && has_type && type == 1)
            continue;
        out.push_back(occ);
    }
    return out;
}

namespace {

// The clearance analysis of the cooling part against the candidates, named `name` (the analysis
// of one cooling part: a failure of it is reported under that name); always answers 0.
int kq_std_cl_run_clearance(tag_t cooling_prototype, tag_t cooling_occurrence,
                            const std::vector<tag_t>& candidates, const std::string& name) {
    // Nothing is done without candidates or cooling bodies. The bodies of every FALSE set of the
    // cooling part take part.
    if (candidates.empty() || cooling_prototype == NULL_TAG) return 0;
    std::vector<tag_t> cooling = kq_std_ask_false_bodies(cooling_prototype, true);
    if (cooling.empty()) return 0;
    // One analysis per candidate: the pairs between its bodies and the cooling part's, each body
    // placed by its occurrence.
    for (tag_t candidate : candidates) {
        std::vector<tag_t> bodies = kq_std_ask_false_bodies(QX_ASSEM_ask_prototype_of_occ(candidate), true);
        if (bodies.empty()) continue;
        std::size_t n_candidate = bodies.size();
        // bodies and occurrences are parallel lists: first the candidate's bodies with the
        // candidate occurrence, then the cooling bodies with the cooling occurrence.
        std::vector<tag_t> occurrences(n_candidate, candidate);
        bodies.insert(bodies.end(), cooling.begin(), cooling.end());
        occurrences.resize(bodies.size(), cooling_occurrence);
        int n_pairs = 0;
        QX_CLEAR_pair_t* pairs = nullptr;
        int rc = QX_CLEAR_analyse(static_cast<int>(bodies.size()), bodies.data(), occurrences.data(), 0.0, 0,
                                  nullptr, &n_pairs, &pairs);
        if (rc == kNoResults) {
            QX_free(pairs);
            return 0;
        }
        // Any other failure is logged under the analysis name, and the next candidate is tried.
        if (rc != 0) {
            report("ortzcom_std_check_cool_interference",
                   "clearance analysis " + name + " failed: " + fail_text(rc));
            continue;
        }
        bool hit = false;
        for (int i = 0; i < n_pairs && !hit; ++i) {
            auto in_cooling = [&](tag_t b) {
                return std::find(cooling.begin(), cooling.end(), b) != cooling.end();
            };
            // Only pairs with one body on each side count, so clashes inside the candidate or
            // inside the cooling part are ignored. A result at or above QX_CLEAR_TOUCHING marks a
            // hit.
            bool across = in_cooling(pairs[i].body1) != in_cooling(pairs[i].body2);
            hit = across && pairs[i].result >= QX_CLEAR_TOUCHING;
        }
        QX_free(pairs);
        if (!hit) continue;
        char text[QX_NAME_BUFSIZE * 2];
        std::snprintf(text, sizeof text,
                      QX_MSG_translate("The adding cooling part is interferenced with : %s.prt"),
                      ortz::part_simple_name(QX_ASSEM_ask_prototype_of_occ(candidate)).c_str());
        // One message per candidate hit, naming its part file.
        uc1601(text, 1);
    }
    return 0;
}

} // namespace

// Runs the whole check for one cooling occurrence: overlapping boxes, then candidates, then the
// clearance analysis. It always answers 0.
extern "C" int kq_std_cl_ask_intersect(tag_t cooling_prototype, tag_t cooling_occurrence, const char* name) {
    const std::vector<tag_t> overlapping = kq_std_cl_overlapping_occs(cooling_occurrence);
    // Named after the cooling part when the caller gives no name.
    std::string analysis =
        name != nullptr && *name != '\0' ? name : ortz::part_simple_name(cooling_prototype);
    return kq_std_cl_run_clearance(cooling_prototype, cooling_occurrence,
                                   kq_std_cl_candidates(overlapping, cooling_occurrence), analysis);
}

// Finds the trim part and the bodies of its core and cavity trim sheets. A missing sheet feature
// is rebuilt from the ZB_PART_CORE or ZB_PART_CAVITY mold part through kq_std_cool_link_mold_surf.
// Answers -1 or that routine's code on failure, and a failure on the cavity side leaves core_sheet
// already set.
extern "C" int kq_std_ask_trim_sheets(tag_t* trim_part, tag_t* core_sheet, tag_t* cavity_sheet) {
    if (trim_part == nullptr || core_sheet == nullptr || cavity_sheet == nullptr) return -1;
    *trim_part = attribute_part("ZB_TRIM_PART");
    if (*trim_part == NULL_TAG) {
        uc1601(QX_MSG_translate("Cannot find the trim part"), 1);
        return -1;
    }
    // The trim part is loaded fully so its sheet features can be found by name.
    QX_PART_load_fully(*trim_part);
    const char* sheets[2] = {"CORE_TRIM_SHEET", "CAVITY_TRIM_SHEET"};
    const char* molds[2] = {"ZB_PART_CORE", "ZB_PART_CAVITY"};
    tag_t* out[2] = {core_sheet, cavity_sheet};
    for (int side = 0; side < 2; ++side) {
        tag_t feature = feature_named(*trim_part, sheets[side]);
        if (feature == NULL_TAG) {
            tag_t mold = attribute_part(molds[side]);
            if (mold != NULL_TAG) {
                if (int rc = kq_std_cool_link_mold_surf(mold, *trim_part, side, &feature)) return rc;
            }
            if (feature == NULL_TAG) return -1;
        }
        tag_t body = NULL_TAG;
        if (QX_MODL_ask_feat_body(feature, &body) != 0 || body == NULL_TAG) return -1;
        *out[side] = body;
    }
    return 0;
}

// Reports whether the cooling part's FALSE bodies reach the core or cavity trim sheets. Each body
// is linked into the trim part at the measured copy, and its minimum distance to each sheet is
// taken. A side closer than the contact tolerance gets a message. The links are deleted
// afterwards, and the answer is 0 even when a message was shown.
extern "C" int kq_std_judge_dist_with_moldface(tag_t cooling) {
    // Given the occurrence of the copy just placed or moved, that copy is measured; given the
    // prototype, its first occurrence in the displayed part.
    tag_t cooling_prototype = cooling, context = NULL_TAG;
    if (cooling != NULL_TAG && QX_ASSEM_is_occurrence(cooling)) {
        cooling_prototype = QX_ASSEM_ask_prototype_of_occ(cooling);
        context = cooling;
    }
    tag_t trim = NULL_TAG, core = NULL_TAG, cavity = NULL_TAG;
    if (int rc = kq_std_ask_trim_sheets(&trim, &core, &cavity)) return rc;
    WorkPart work;
    // The links are made in the trim part, where the sheets are.
    if (work.set_work(trim) != 0) return -1;
    if (context == NULL_TAG)
        context = QX_ASSEM_ask_first_occ_of_part(QX_PART_ask_display_part(), cooling_prototype);
    if (context == NULL_TAG) return -1;
    std::vector<tag_t> links;
    for (tag_t body : kq_std_ask_false_bodies(cooling_prototype, false)) {
        tag_t feature = NULL_TAG;
        // A body that cannot be linked is logged and left out of the distances.
        if (int rc = QX_MODL_create_linked_body(body, context, nullptr, 0, &feature)) {
            report("ortzcom_std_check_cool_interference", "QX_MODL_create_linked_body: " + fail_text(rc));
            continue;
        }
        links.push_back(feature);
    }
    // Distances start at 200, so a side with no successful measurement logs 200.
    double distances[2] = {200, 200};
    tag_t sheets[2] = {core, cavity};
    for (tag_t feature : links) {
        tag_t linked = NULL_TAG;
        if (QX_MODL_ask_feat_body(feature, &linked) != 0) continue;
        for (int side = 0; side < 2; ++side) {
            double d = 0, p1[3], p2[3];
            if (QX_MODL_ask_minimum_dist(linked, sheets[side], nullptr, nullptr, &d, p1, p2) == 0)
                distances[side] = std::min(distances[side], d);
        }
    }
    if (distances[0] < ortz::tol::kContact)
        uc1601(QX_MSG_translate("The adding cooling hole is intersect with core mold surface"), 1);
    if (distances[1] < ortz::tol::kContact)
        uc1601(QX_MSG_translate("The adding cooling hole is intersect with cavity mold surface"), 1);
    ORTZSHARE_printf("min_dist_cor is %f\n", distances[0]);
    ORTZSHARE_printf("min_dist_cav is %f\n", distances[1]);
    if (!links.empty()) QX_MODL_delete_features(static_cast<int>(links.size()), links.data());
    return 0;
}

// Makes the trim part's sheet for one side (0 core, 1 cavity) follow a linked region of the mold
// part's trimmed faces. A region with no sheet is returned as it is. With both a sheet and a
// region, the sheet is repointed to the region unless it already points there. Otherwise a region
// is built, named and hidden, and any sheet is repointed to it.
extern "C" int kq_std_cool_link_mold_surf(tag_t mold_part, tag_t trim_part, int side, tag_t* sheet_feature) {
    if (sheet_feature != nullptr) *sheet_feature = NULL_TAG;
    if (side != 0 && side != 1) return -1;
    const bool core = side == 0;
    const char* sheet_name = core ? "CORE_TRIM_SHEET" : "CAVITY_TRIM_SHEET";
    const char* region_name = core ? "CORE_TRIM_REGION" : "CAVITY_TRIM_REGION";
    const char* trimmed_name = core ? "CORE_TRIM" : "CAVITY_TRIM";
    const char* body_name = core ? "CORE_BODY" : "CAVITY_BODY";
    const char* supp = core ? "split_core_supp" : "split_cavity_supp";

    int id = 0;
    // The invisible undo mark is taken first so that fail can roll back every step after it.
    UNDO_TQ_set_mark(QX_UNDO_invisible, "Relink Processing", &id);
    // A relink that stops half way is taken back; a finished one keeps its mark.
    auto fail = [&](int rc) {
        UNDO_TQ_undo_to_mark(id, "Relink Processing");
        UNDO_TQ_delete_mark(id, "Relink Processing");
        return rc;
    };
    tag_t sheet = feature_named(trim_part, sheet_name);
    tag_t region = feature_named(trim_part, region_name);
    tag_t region_body = NULL_TAG;
    if (region != NULL_TAG) QX_MODL_ask_feat_body(region, &region_body);
    if (sheet == NULL_TAG && region_body != NULL_TAG) {
        // No sheet to point at it: the region built before stands in for the sheet, never a second one.
        if (sheet_feature != nullptr) *sheet_feature = region;
        return 0;
    }
    if (sheet != NULL_TAG && region_body != NULL_TAG) {
        tag_t source = NULL_TAG, context = NULL_TAG;
        double transform[16];
        int broken = 0;
        // A sheet already linked to the region body needs no change.
        if (QX_MODL_ask_link_source(sheet, &source, &context, transform, &broken) == 0 &&
            source == region_body)
            return 0;
        int rc = QX_MODL_repoint_link(sheet, region_body, NULL_TAG, nullptr, 1);
        // A failed repoint is rolled back to the mark before its code is returned.
        return rc == 0 ? 0 : fail(rc);
    }

    WorkPart work;
    if (work.set_work(mold_part) != 0) return fail(-1);
    // The ZB_SHRINKAGE expressions are searched for one whose definition mentions split_core_supp
    // or split_cavity_supp.
    tag_t shrink = attribute_part("ZB_SHRINKAGE");
    int n_exps = 0;
    tag_t* exps = nullptr;
    if (shrink == NULL_TAG || QX_EXP_ask_part_expressions(shrink, &n_exps, &exps) != 0 || n_exps == 0) {
        QX_free(exps);
        return fail(-1);
    }
    bool given_up = false;
    for (tag_t exp : take_tags(n_exps, exps)) {
        char* text = nullptr;
        double value = 1;
        QX_EXP_ask_definition(exp, &text);
        std::string definition = take_text(text);
        if (definition.find(supp) != std::string::npos && QX_EXP_ask_value(exp, &value) == 0 &&
            static_cast<long>(value) == 0)
            given_up = true;
    }
    if (given_up) return fail(-1);
    tag_t trimmed = feature_named(mold_part, trimmed_name);
    if (trimmed == NULL_TAG) {
        uc1601(QX_MSG_translate("Please assign correct name to core or cavity trimed feature"), 1);
        return fail(-1);
    }
    int n_faces = 0;
    tag_t* faces = nullptr;
    if (QX_MODL_ask_feat_faces(trimmed, &n_faces, &faces) != 0 || n_faces == 0) {
        QX_free(faces);
        return fail(-1);
    }
    // The first face of the trimmed feature seeds the region, and the faces of the linked body
    // feature bound it.
    tag_t seed = faces[0];
    QX_free(faces);
    tag_t linked = feature_named(mold_part, body_name);
    if (linked == NULL_TAG) {
        uc1601(QX_MSG_translate("Please assign correct name to core or cavity linked body feature"), 1);
        return fail(-1);
    }
    int n_boundary = 0;
    tag_t* boundary = nullptr;
    QX_MODL_ask_feat_faces(linked, &n_boundary, &boundary);
    std::vector<tag_t> bounds = take_tags(n_boundary, boundary);
    // The region is linked through the mold part's first occurrence under the displayed part,
    // after the work part switches to the trim part.
    tag_t context = QX_ASSEM_ask_first_occ_of_part(QX_PART_ask_display_part(), mold_part);
    if (work.set_work(trim_part) != 0) return fail(-1);
    tag_t made = NULL_TAG;
    if (int rc = QX_MODL_create_linked_region(seed, static_cast<int>(bounds.size()), bounds.data(), context,
                                              &made))
        return fail(rc);
    ORTZSHARE_printf("Success to create linked body=%d, %d\n", static_cast<int>(made),
                     static_cast<int>(bounds.size()));
    tag_t made_body = NULL_TAG;
    QX_MODL_ask_feat_body(made, &made_body);
    // The region faces the way the sheet did: else it is turned over, and the reversal takes its place.
    tag_t sheet_body = NULL_TAG;
    if (sheet != NULL_TAG) QX_MODL_ask_feat_body(sheet, &sheet_body);
    double sheet_normal[3], region_normal[3];
    // The dot product of the two first-face normals decides: zero or less means the new region
    // faces away from the sheet. If reversing fails, the region is kept unreversed.
    if (sheet_body != NULL_TAG && made_body != NULL_TAG && first_face_normal(sheet_body, sheet_normal) &&
        first_face_normal(made_body, region_normal) &&
        sheet_normal[0] * region_normal[0] + sheet_normal[1] * region_normal[1] +
                sheet_normal[2] * region_normal[2] <=
            0) {
        tag_t reversed = NULL_TAG, reversed_body = NULL_TAG;
        if (QX_MODL_create_reverse_normal(made_body, &reversed) == 0 &&
            QX_MODL_ask_feat_body(reversed, &reversed_body) == 0 && reversed_body != NULL_TAG) {
            made = reversed;
            made_body = reversed_body;
        }
    }
    QX_OBJ_set_name(made, region_name);
    int hide = 255;
    // The hide layer comes from the KQ_HideObjectLayer customer default, which is kept only within
    // 1 to 256; otherwise 255 is used.
    if (ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "KQ_HideObjectLayer", 0, ORTZSHARE_CD_INT,
                                       &hide) != 0 ||
        hide < 1 || hide > 256)
        hide = 255;
    QX_LAYER_set_status(hide, 4);
    if (made_body != NULL_TAG) {
        QX_OBJ_set_layer(made_body, hide);
        // And wherever the trim part is used in the displayed assembly.
        int n_occs = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(QX_PART_ask_display_part(), trim_part, &n_occs, &occs);
        for (tag_t occ : take_tags(n_occs, occs)) {
            tag_t body_occ = QX_ASSEM_find_occurrence(occ, made_body);
            if (body_occ != NULL_TAG) QX_OBJ_set_layer(body_occ, hide);
        }
    }
    // sheet_feature gets the new region, or its reversal, before any sheet is repointed to its
    // body. With no sheet, the answer is 0.
    if (sheet_feature != nullptr) *sheet_feature = made;
    int rc = sheet != NULL_TAG ? QX_MODL_repoint_link(sheet, made_body, NULL_TAG, nullptr, 1) : 0;
    return rc;
}
