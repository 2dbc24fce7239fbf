// Rigid transforms, and where the geometry area meets the other areas of the host: sizes through
// the expression evaluator, attributes through the attribute store, temporary display through the
// transcript. Occurrences are still a private stand-in of this file (one small set of functions)
// until they are pointed at the assembly store.
#include "geom/geom_api.h"

#include "core_model/core.h"
#include "expr/store.h"
#include "model/state.h"
#include "qx/transcript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace qx {

// ---- sizes ------------------------------------------------------------------------------------

bool geom_eval_size(Tag part, const std::string& expression_text, double& value) {
    double v = 0;
    if (expr_evaluate_text(part, expression_text, v) != 0 || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// ---- transforms -------------------------------------------------------------------------------

Xform xform_identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; }

Xform xform_compose(const Xform& a, const Xform& b) {
    Xform r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            if (j == 3) s += a[i * 4 + 3];
            r[i * 4 + j] = s;
        }
    }
    return r;
}

Xform xform_inverse(const Xform& a) {
    // Rigid: the inverse rotation is the transpose.
    Xform r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 4 + j] = a[j * 4 + i];
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int k = 0; k < 3; ++k) s += r[i * 4 + k] * a[k * 4 + 3];
        r[i * 4 + 3] = -s;
    }
    return r;
}

void xform_point(const Xform& a, const double in[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = a[i * 4] * in[0] + a[i * 4 + 1] * in[1] + a[i * 4 + 2] * in[2] + a[i * 4 + 3];
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

void xform_vector(const Xform& a, const double in[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = a[i * 4] * in[0] + a[i * 4 + 1] * in[1] + a[i * 4 + 2] * in[2];
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

Xform xform_from_4x4(const double m[16]) {
    Xform r{};
    for (int i = 0; i < 12; ++i) r[i] = m[i];
    return r;
}

void xform_to_4x4(const Xform& a, double m[16]) {
    for (int i = 0; i < 12; ++i) m[i] = a[i];
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
}

// ---- occurrences (stand-in) ---------------------------------------------------------------------

namespace {
struct OccurrenceStandIn {
    std::map<Tag, GeomOccurrence> occurrences;
};
} // namespace

Tag geom_add_occurrence(Tag parent_part, Tag child_part, const Xform& placement) {
    ObjectHeader& header = new_object(63, 1, parent_part);
    GeomOccurrence& occ = state<OccurrenceStandIn>().occurrences[header.tag];
    occ.tag = header.tag;
    occ.part = child_part;
    occ.parent = parent_part;
    occ.placement = placement;
    return header.tag;
}

const GeomOccurrence* geom_find_occurrence(Tag occurrence) {
    auto& all = state<OccurrenceStandIn>().occurrences;
    auto it = all.find(occurrence);
    if (it == all.end() || alive_object(occurrence) == nullptr) return nullptr;
    return &it->second;
}

bool geom_set_occurrence_placement(Tag occurrence, const Xform& placement) {
    auto& all = state<OccurrenceStandIn>().occurrences;
    auto it = all.find(occurrence);
    if (it == all.end()) return false;
    it->second.placement = placement;
    return true;
}

std::vector<Tag> geom_occurrences_of_parent(Tag parent_part) {
    std::vector<Tag> out;
    for (auto& [tag, occ] : state<OccurrenceStandIn>().occurrences)
        if (occ.parent == parent_part && alive_object(tag) != nullptr) out.push_back(tag);
    return out;
}

Xform geom_occurrence_to_absolute(Tag occurrence) {
    Xform total = xform_identity();
    const GeomOccurrence* occ = geom_find_occurrence(occurrence);
    int guard = 0;
    while (occ != nullptr && guard++ < 64) {
        total = xform_compose(occ->placement, total);
        // The parent part placed as an occurrence of its own parent, if it is one.
        const GeomOccurrence* up = nullptr;
        for (auto& [tag, other] : state<OccurrenceStandIn>().occurrences)
            if (other.part == occ->parent && alive_object(tag) != nullptr) {
                up = &other;
                break;
            }
        occ = up;
    }
    return total;
}

// ---- attributes (the host's attribute store) ---------------------------------------------------

void geom_attr_set(Tag object, const std::string& title, const std::string& value) {
    std::vector<Attribute>& list = attribute_store().by_object[object];
    for (Attribute& a : list) {
        if (a.title == title) {
            a = Attribute{title, kAttrString, 0, 0.0, value};
            return;
        }
    }
    list.push_back(Attribute{title, kAttrString, 0, 0.0, value});
}

bool geom_attr_get(Tag object, const std::string& title, std::string& value) {
    auto& all = attribute_store().by_object;
    auto it = all.find(object);
    if (it == all.end()) return false;
    for (const Attribute& a : it->second) {
        if (a.title == title) {
            value = attribute_value_text(a);
            return true;
        }
    }
    return false;
}

void geom_attr_copy_all(Tag from, Tag to) {
    auto& all = attribute_store().by_object;
    auto it = all.find(from);
    if (it == all.end()) return;
    std::vector<Attribute> copy = it->second;
    std::vector<Attribute>& target = all[to];
    for (const Attribute& a : copy) {
        bool there = false;
        for (const Attribute& b : target) there = there || b.title == a.title;
        if (!there) target.push_back(a);
    }
}

// ---- temporary display (the transcript) --------------------------------------------------------

void geom_record_display(const std::string& line) { transcript_add(TranscriptKind::TemporaryDisplay, "", line); }

std::vector<std::string> geom_recorded_display() {
    std::vector<std::string> lines;
    for (const TranscriptEntry& e : transcript())
        if (e.kind == TranscriptKind::TemporaryDisplay) lines.push_back(e.text);
    return lines;
}

} // namespace qx
