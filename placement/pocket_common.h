// Helpers shared by the pocket sources: attribute reads, host arrays, bodies, layers and the
// linked copies of a tool body (linked and cut loose).
#pragma once

#include "core/host_helpers.h"
#include "core/tolerances.h"
#include "ortzshare/assembly.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/taglist.h"
#include "qx/undo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ortz::pocket {

using ortz::application_code;
using ortz::list_has;
using ortz::list_tags;
using ortz::take_tags;

// A component and every part occurrence below it, breadth first, the component first.
inline std::vector<tag_t> subtree_breadth_first(tag_t component) {
    std::vector<tag_t> out{component};
    for (std::size_t i = 0; i < out.size(); ++i) {
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(out[i], &children);
        for (tag_t child : take_tags(n, children))
            out.push_back(child);
    }
    return out;
}

inline bool alive(tag_t object) {
    return object != NULL_TAG && QX_OBJ_ask_status(object) == QX_OBJ_ALIVE;
}

// An integer attribute, also written as the text of an integer. False when absent.
inline bool int_attr(tag_t object, const char* title, int* value) {
    if (object == NULL_TAG) return false;
    int found = 0, n = 0;
    if (QX_ATTR_ask_integer(object, title, &n, &found) == 0 && found) {
        *value = n;
        return true;
    }
    char text[QX_NAME_BUFSIZE] = "";
    if (QX_ATTR_ask_string(object, title, text, &found) == 0 && found) {
        *value = std::atoi(text);
        return true;
    }
    return false;
}

// The attribute of a part occurrence is its part's unless it carries one itself.
inline bool occ_int_attr(tag_t occurrence, const char* title, int* value) {
    if (int_attr(occurrence, title, value)) return true;
    return QX_ASSEM_is_part_occurrence(occurrence) &&
           int_attr(QX_ASSEM_ask_prototype_of_occ(occurrence), title, value);
}

// Undo marks and the work part are put back even when the host refuses the first attempt once:
// a mark left behind would split the user's undo history, a work part left switched misleads the
// next command.
inline void drop_mark(int mark) {
    if (mark != 0 && UNDO_TQ_delete_mark(mark, nullptr) != 0) UNDO_TQ_delete_mark(mark, nullptr);
}
inline void back_to_mark(int mark) {
    if (mark != 0 && UNDO_TQ_undo_to_mark(mark, nullptr) != 0) UNDO_TQ_undo_to_mark(mark, nullptr);
}
inline void restore_work_part(tag_t part) {
    if (part == NULL_TAG || QX_OBJ_ask_status(part) != QX_OBJ_ALIVE || CONTEXT_ask_work_part() == part)
        return;
    if (ASSY_set_work_part(part) != 0) ASSY_set_work_part(part);
}

inline std::string feature_type(tag_t feature) {
    char* type = nullptr;
    std::string out;
    if (QX_MODL_ask_feat_type(feature, &type) == 0 && type != nullptr) out = type;
    QX_free(type);
    return out;
}

inline std::string feature_name(tag_t feature) {
    char* name = nullptr;
    std::string out;
    if (QX_MODL_ask_feat_name(feature, &name) == 0 && name != nullptr) out = name;
    QX_free(name);
    return out;
}

inline bool is_solid_body(tag_t body) {
    int type = 0, subtype = 0, body_type = 0;
    return QX_OBJ_ask_type_and_subtype(body, &type, &subtype) == 0 && type == QX_MODL_BODY_TYPE &&
           subtype == 0 && QX_MODL_ask_body_type(body, &body_type) == 0 && body_type == QX_MODL_SOLID_BODY;
}

// Whether a body of a part can take pockets where the component shows it (NULL_TAG: the displayed
// part's own body): never a pocketing body (one of its part's "FALSE" set, as the target pick
// refuses it), nor a body the component does not show: the whole part ("" or "Entire Part"),
// nothing ("Empty"), or the members of the reference set of that name. A component whose set
// cannot be read shows its whole part.
inline bool takes_pockets(tag_t component, tag_t body) {
    if (ORTZSHARE_is_object_in_refset(body, "FALSE") == 1) return false;
    if (component == NULL_TAG) return true;
    char shown[QX_NAME_BUFSIZE] = "";
    if (ORTZSHARE_ask_current_refset(component, shown) != 0) return true;
    const std::string name = shown;
    if (name.empty() || name == "Entire Part") return true;
    if (name == "Empty") return false;
    return ORTZSHARE_is_object_in_refset(body, shown) == 1;
}

// Layer and blank state of a body (an occurrence shows its prototype's).
struct BodyDisplay {
    int colour = 0, layer = 0, blanked = 0;
    bool ok = false;
};
inline BodyDisplay body_display(tag_t body) {
    BodyDisplay d;
    d.ok = QX_MODL_ask_body_display(body, &d.colour, &d.layer, &d.blanked) == 0;
    return d;
}

// A layer that shows: work, selectable or visible only.
inline bool layer_shows(int layer) {
    int status = 0;
    return QX_LAYER_ask_status(layer, &status) == 0 && status != 0 && status != QX_LAYER_INVISIBLE;
}

inline int temporary_layer() {
    int layer = 111;
    if (QX_DEFAULTS_ask_integer("KQ_Pocket_Temporary_Layer", &layer) != 0) layer = 111;
    return layer;
}

// Customer defaults of the pocket command: upper-cased keys in the die application.
inline int pocket_default_int(const char* key, int fallback) {
    std::string name = key;
    if (application_code(0) == ortz::kDieApp)
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int value = fallback;
    if (QX_DEFAULTS_ask_integer(name.c_str(), &value) != 0) value = fallback;
    return value;
}

// Source, context and broken flag of a linked feature.
struct LinkInfo {
    tag_t source = NULL_TAG, context = NULL_TAG;
    int broken = 0;
    bool ok = false;
};
inline LinkInfo link_info(tag_t feature) {
    LinkInfo l;
    l.ok = QX_MODL_ask_link_source(feature, &l.source, &l.context, nullptr, &l.broken) == 0;
    return l;
}

// The linked-body features copying `source`: the linked ones the host lists, and the ones cut
// loose that lie in `parts` (every loaded part when `parts` is empty). Each once, host order first.
inline std::vector<tag_t> copies_of_body(tag_t source, const std::vector<tag_t>& parts) {
    int n = 0;
    tag_t* list = nullptr;
    QX_MODL_ask_linked_copies(source, NULL_TAG, &n, &list);
    std::vector<tag_t> out = take_tags(n, list);
    std::vector<tag_t> scan = parts;
    if (scan.empty())
        for (int i = 0, count = QX_PART_ask_num_parts(); i < count; ++i)
            scan.push_back(QX_PART_ask_nth_part(i));
    std::sort(scan.begin(), scan.end());
    scan.erase(std::unique(scan.begin(), scan.end()), scan.end());
    for (tag_t part : scan) {
        int n_features = 0;
        tag_t* features = nullptr;
        if (part == NULL_TAG || QX_MODL_ask_features_of_part(part, &n_features, &features) != 0) {
            QX_free(features);
            continue;
        }
        for (tag_t f : take_tags(n_features, features)) {
            if (feature_type(f) != "LINKED_BODY") continue;
            LinkInfo l = link_info(f);
            if (l.ok && l.broken && l.source == source && std::find(out.begin(), out.end(), f) == out.end())
                out.push_back(f);
        }
    }
    return out;
}

// Rigid transforms, 4x4 row-major with the translation in elements 3, 7 and 11.
inline void transform_of_occ(tag_t occurrence, double out[16]) {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (occurrence != NULL_TAG) QX_ASSEM_ask_transform_of_occ(occurrence, m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = m[r][c];
}
// inverse(a) * b for rigid a.
inline void relative_transform(const double a[16], const double b[16], double out[16]) {
    double inv[16] = {0};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            inv[r * 4 + c] = a[c * 4 + r];
        inv[r * 4 + 3] = -(a[0 * 4 + r] * a[3] + a[1 * 4 + r] * a[7] + a[2 * 4 + r] * a[11]);
    }
    inv[15] = 1;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += inv[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = s;
        }
}

// The factor by which the host maps a part's lengths into the displayed part's: 25.4 for an inch
// part in a millimetre assembly, 1/25.4 the other way, else 1.
inline double display_unit_scale(tag_t part) {
    tag_t display = QX_PART_ask_display_part();
    int own = 0, shown = 0;
    if (part == NULL_TAG || display == NULL_TAG || QX_PART_ask_units(part, &own) != 0 ||
        QX_PART_ask_units(display, &shown) != 0 || own == shown)
        return 1.0;
    return own == QX_PART_UNITS_INCH ? 25.4 : 1.0 / 25.4;
}

// The factor by which the host maps lengths of part `from` into part `to` (a tool body copied into
// a target of the other unit system): 25.4 from inch to millimetre, 1/25.4 the other way, else 1.
// A volume maps by its cube.
inline double length_factor(tag_t from, tag_t to) {
    int a = 0, b = 0;
    if (from == NULL_TAG || to == NULL_TAG || QX_PART_ask_units(from, &a) != 0 ||
        QX_PART_ask_units(to, &b) != 0 || a == b)
        return 1.0;
    return a == QX_PART_UNITS_INCH ? 25.4 : 1.0 / 25.4;
}

// Whether a copy cut loose from its tool body keeps another size than the tool now has: its
// body's volume against the tool's (mapped into the copy's units). A copy still linked, or one
// cut loose from a tool that has not changed, keeps its tool's size.
inline bool copy_keeps_former_size(tag_t copy, tag_t source) {
    LinkInfo l = link_info(copy);
    if (!l.ok || !l.broken) return false;
    tag_t copy_body = NULL_TAG, tool_part = NULL_TAG, target_part = NULL_TAG;
    double was = 0, now = 0;
    if (QX_MODL_ask_feat_body(copy, &copy_body) != 0 || QX_MODL_ask_body_volume(copy_body, &was) != 0 ||
        QX_MODL_ask_body_volume(source, &now) != 0)
        return false;
    QX_MODL_ask_owning_part(source, &tool_part);
    QX_MODL_ask_owning_part(copy, &target_part);
    const double f = length_factor(tool_part, target_part);
    now *= f * f * f;
    return std::fabs(was - now) > ortz::tol::kVolumeRelative * std::max(std::fabs(was), std::fabs(now));
}

// Whether a linked copy's placement as the host keeps it (`kept`: the tool's geometry mapped into
// the target part, a unit scale in its rotation when their units differ, its offset in the
// target's units) is the tool's rigid placement relative to the target occurrence (`rigid`, from
// the occurrences' transforms, its offset in the displayed part's units). Compared with the scale
// taken out: each column of either rotation made of unit length, and the kept offset brought to
// the displayed part's units by `target_scale` (display_unit_scale of the target part).
inline bool same_placement(const double kept[16], const double rigid[16], double target_scale) {
    for (int c = 0; c < 3; ++c) {
        double kept_norm = 0, rigid_norm = 0;
        for (int r = 0; r < 3; ++r) {
            kept_norm += kept[r * 4 + c] * kept[r * 4 + c];
            rigid_norm += rigid[r * 4 + c] * rigid[r * 4 + c];
        }
        kept_norm = std::sqrt(kept_norm);
        rigid_norm = std::sqrt(rigid_norm);
        if (kept_norm <= 0 || rigid_norm <= 0) return false;
        for (int r = 0; r < 3; ++r)
            if (std::fabs(kept[r * 4 + c] / kept_norm - rigid[r * 4 + c] / rigid_norm) >
                ortz::tol::kSameRotation)
                return false;
    }
    for (int r = 0; r < 3; ++r) {
        double a = kept[r * 4 + 3] * target_scale, b = rigid[r * 4 + 3];
        if (std::fabs(a - b) > ortz::tol::kSameOffset * std::max(1.0, std::fabs(a))) return false;
    }
    return true;
}

} // namespace ortz::pocket
