// Rigid transforms, and the private stand-ins of the geometry area for services of other areas of
// the host: size evaluation, occurrences, attributes and the display recorder. Each stand-in is one
// function (or one small set) so that it can be pointed at the real service when that lands.
#include "geom/geom_api.h"

#include "model/state.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace qx {

// ---- sizes ------------------------------------------------------------------------------------

bool geom_eval_size(Tag /*part*/, const std::string& expression_text, double& value) {
    // Stand-in: plain numbers with optional blanks around them.
    const char* text = expression_text.c_str();
    while (*text == ' ' || *text == '\t') ++text;
    // Empty or all-blank text is refused before parsing.
    if (*text == '\0') return false;
    char* end = nullptr;
    // errno is cleared so an ERANGE seen comes from this call; end == text means no number was
    // read, and isfinite refuses "inf" and "nan", which strtod accepts.
    errno = 0;
    double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Only blanks may follow the number: " 12 " gives 12, "12 mm" is refused.
    if (*end != '\0') return false;
    value = v;
    return true;
}

// ---- transforms -------------------------------------------------------------------------------

Xform xform_identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; }

// Transforms are three rows of four: rotation in columns 0 to 2, translation in column 3. The
// result applies b first, then a; for pure translations ta and tb it is the translation ta + tb.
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

// Holds only for an orthonormal rotation part; the new translation is -Rᵀt, so a translation by
// (1, 2, 3) inverts to (-1, -2, -3).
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
    // Computing into a local first lets out be the same array as in.
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = a[i * 4] * in[0] + a[i * 4 + 1] * in[1] + a[i * 4 + 2] * in[2] + a[i * 4 + 3];
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

void xform_vector(const Xform& a, const double in[3], double out[3]) {
    double r[3];
    // A vector takes the rotation only; the translation column is skipped.
    for (int i = 0; i < 3; ++i) r[i] = a[i * 4] * in[0] + a[i * 4 + 1] * in[1] + a[i * 4 + 2] * in[2];
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

Xform xform_from_4x4(const double m[16]) {
    Xform r{};
    // Takes the top three rows of a row-major 4x4; its bottom row is ignored.
    for (int i = 0; i < 12; ++i) r[i] = m[i];
    return r;
}

void xform_to_4x4(const Xform& a, double m[16]) {
    for (int i = 0; i < 12; ++i) m[i] = a[i];
    // The bottom row is always written as 0 0 0 1.
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
}

// ---- occurrences (stand-in) ---------------------------------------------------------------------

namespace {
struct OccurrenceStandIn {
    // Records keyed by the occurrence's object tag.
    std::map<Tag, GeomOccurrence> occurrences;
};
struct AttributeStandIn {
    std::map<Tag, std::map<std::string, std::string>> values;
};
struct DisplayRecorder {
    std::vector<std::string> lines;
};
} // namespace

Tag geom_add_occurrence(Tag parent_part, Tag child_part, const Xform& placement) {
    // The new object's tag becomes the record's key and the occurrence's handle.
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
    // A record whose object is no longer alive is not found.
    if (it == all.end() || alive_object(occurrence) == nullptr) return nullptr;
    return &it->second;
}

bool geom_set_occurrence_placement(Tag occurrence, const Xform& placement) {
    auto& all = state<OccurrenceStandIn>().occurrences;
    auto it = all.find(occurrence);
    // Only the record is checked here, not that its object is alive.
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

// Climbs from the occurrence: each level's placement is composed on the left, so the result takes
// the part's coordinates to those of the topmost part. The parent is the first live occurrence, in
// tag order, whose part is this one's parent; at most 64 levels are taken.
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

// ---- attributes (stand-in) ----------------------------------------------------------------------

void geom_attr_set(Tag object, const std::string& title, const std::string& value) {
    // Setting a title again replaces its value.
    state<AttributeStandIn>().values[object][title] = value;
}

bool geom_attr_get(Tag object, const std::string& title, std::string& value) {
    auto& all = state<AttributeStandIn>().values;
    auto it = all.find(object);
    if (it == all.end()) return false;
    auto at = it->second.find(title);
    if (at == it->second.end()) return false;
    value = at->second;
    return true;
}

void geom_attr_copy_all(Tag from, Tag to) {
    auto& all = state<AttributeStandIn>().values;
    auto it = all.find(from);
    if (it == all.end()) return;
    auto copy = it->second; // `all[to]` may rehash nothing (std::map), but keep the source safe
    auto& target = all[to];
    // emplace leaves titles the target already has unchanged.
    for (auto& [title, value] : copy) target.emplace(title, value);
}

// ---- display recorder (stand-in) ----------------------------------------------------------------

void geom_record_display(const std::string& line) { state<DisplayRecorder>().lines.push_back(line); }

// A copy of every line, in recording order.
std::vector<std::string> geom_recorded_display() { return state<DisplayRecorder>().lines; }

} // namespace qx
