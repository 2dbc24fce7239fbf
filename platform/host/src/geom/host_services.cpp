// Rigid transforms, and where the geometry area meets the other areas of the host: sizes through
// the expression evaluator, attributes through the attribute store, temporary display through the
// transcript, occurrences through the assembly store.
#include "geom/geom_api.h"

#include "core_model/core.h"
#include "expr/store.h"
#include "model/parts.h"
#include "model/state.h"
#include "qx/assemblies.h"
#include "qx/transcript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace qx {

// ---- sizes ------------------------------------------------------------------------------------

bool geom_eval_size(Tag part, const std::string& expression_text, double& value) {
    // The result goes through a local, so `value` is left as it was when the evaluator answers
    // non-zero or gives NaN or infinity; only a finite result answers true.
    double v = 0;
    if (expr_evaluate_text(part, expression_text, v) != 0 || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Tries names `name_prefix` + `next` upward until `expr_find` finds none. It then creates the
// expression and leaves `next` one past the number used. Example: prefix "p", next 3, "p3" taken
// and "p4" free gives "p4" and next 5.
bool geom_size_expr_create(Tag part, Tag owner, const std::string& name_prefix, int& next,
                           const std::string& rhs, std::string& name) {
    std::string candidate = name_prefix + std::to_string(next);
    while (expr_find(part, candidate) != kNullTag)
        candidate = name_prefix + std::to_string(++next);
    Tag exp = kNullTag;
    if (expr_create(part, candidate, rhs, exp) != 0 || exp == kNullTag) return false;
    // `next` moves past the used number only after a successful create, so a failed create leaves
    // it on the free number.
    ++next;
    // The owner set here is what the value, edit and delete calls below check, so each caller only
    // reaches its own expressions.
    expr_set_owner(exp, owner);
    name = candidate;
    return true;
}

// Answers 0 on success, 1 when the name is not an expression of this owner, and 2 when its value
// is not a finite number; `rhs` and `value` are written only on 0.
int geom_size_expr_value(Tag part, Tag owner, const std::string& name, std::string& rhs, double& value) {
    Tag exp = expr_find(part, name);
    ExpressionRecord* rec = find_expression(exp);
    if (rec == nullptr || expr_owner(exp) != owner) return 1;
    double v = 0;
    if (expr_value(exp, v) != 0 || !std::isfinite(v)) return 2;
    rhs = rec->rhs;
    value = v;
    return 0;
}

bool geom_size_expr_edit(Tag part, Tag owner, const std::string& name, const std::string& rhs) {
    Tag exp = expr_find(part, name);
    ExpressionRecord* rec = find_expression(exp);
    if (rec == nullptr || expr_owner(exp) != owner) return false;
    // An unchanged right-hand side answers true without calling `expr_edit`.
    if (rec->rhs == rhs) return true;
    return expr_edit(exp, rhs) == 0;
}

// A name that is not found, or that belongs to another owner, is left alone without any error.
void geom_size_expr_delete(Tag part, Tag owner, const std::string& name) {
    Tag exp = expr_find(part, name);
    if (exp != kNullTag && expr_owner(exp) == owner) expr_delete(exp, true);
}

// ---- transforms -------------------------------------------------------------------------------

Xform xform_identity() {
    // An `Xform` is a 3×4 row-major matrix: entries 0-2, 4-6 and 8-10 are the linear part, and 3,
    // 7 and 11 are the translation.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
}

// The result is a·b, so b applies first and then a. Each matrix is treated as 4×4 with bottom row
// 0 0 0 1. Example: a moving by (1,0,0) and b moving by (0,2,0) give a move by (1,2,0).
Xform xform_compose(const Xform& a, const Xform& b) {
    Xform r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += a[i * 4 + k] * b[k * 4 + j];
            // b's implicit bottom row has 1 only in column 3, so only the translation column picks
            // up a's translation.
            if (j == 3) s += a[i * 4 + 3];
            r[i * 4 + j] = s;
        }
    }
    return r;
}

Xform xform_inverse(const Xform& a) {
    // Rigid, or rigid with the uniform scale of a component in other units: the inverse is the
    // transpose divided by the square of the scale.
    double scale2 = a[0] * a[0] + a[4] * a[4] + a[8] * a[8];
    // A zero first column counts as scale 1, which avoids a division by zero.
    if (scale2 <= 0) scale2 = 1;
    Xform r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 4 + j] = a[j * 4 + i] / scale2;
    // The inverse translation is −(R⁻¹·t), built from the 3×3 part of `r` just filled in, so this
    // loop must run second.
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int k = 0; k < 3; ++k)
            s += r[i * 4 + k] * a[k * 4 + 3];
        r[i * 4 + 3] = -s;
    }
    return r;
}

// Results go to a temporary first, so `in` and `out` may be the same array.
void xform_point(const Xform& a, const double in[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = a[i * 4] * in[0] + a[i * 4 + 1] * in[1] + a[i * 4 + 2] * in[2] + a[i * 4 + 3];
    for (int i = 0; i < 3; ++i)
        out[i] = r[i];
}

// Like `xform_point`, but without the translation, because a direction does not move with the
// origin; `in` and `out` may also alias here.
void xform_vector(const Xform& a, const double in[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = a[i * 4] * in[0] + a[i * 4 + 1] * in[1] + a[i * 4 + 2] * in[2];
    for (int i = 0; i < 3; ++i)
        out[i] = r[i];
}

// Takes the first three rows of a row-major 4×4 matrix; the bottom row is dropped.
Xform xform_from_4x4(const double m[16]) {
    Xform r{};
    for (int i = 0; i < 12; ++i)
        r[i] = m[i];
    return r;
}

// Writes the bottom row back as 0 0 0 1, whatever the source matrix had there.
void xform_to_4x4(const Xform& a, double m[16]) {
    for (int i = 0; i < 12; ++i)
        m[i] = a[i];
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
}

// ---- occurrences (the host's assembly store) ---------------------------------------------------

namespace {

// Copies the first 12 entries, dropping the bottom row.
Xform xform_of(const Matrix4& m) {
    Xform x{};
    for (int i = 0; i < 12; ++i)
        x[size_t(i)] = m[size_t(i)];
    return x;
}

// An occurrence that is still in the store but no longer alive counts as absent.
const OccurrenceRecord* part_occurrence_record(Tag occurrence) {
    auto& occs = assembly_store().occurrences;
    auto it = occs.find(occurrence);
    if (it == occs.end() || alive_object(occurrence) == nullptr) return nullptr;
    return &it->second;
}

InstanceRecord* instance_record(Tag instance) {
    auto& all = assembly_store().instances;
    auto it = all.find(instance);
    if (it == all.end() || alive_object(instance) == nullptr) return nullptr;
    return &it->second;
}

} // namespace

// Answers nullopt when the occurrence is absent or dead, has no instance or prototype, or its
// instance record is gone. `placement` is relative to the parent, and `parent_absolute` is the
// parent occurrence's transform to absolute.
std::optional<GeomOccurrence> geom_find_occurrence(Tag occurrence) {
    const OccurrenceRecord* rec = part_occurrence_record(occurrence);
    if (rec == nullptr || rec->instance == kNullTag || rec->prototype == kNullTag) return std::nullopt;
    const InstanceRecord* inst = instance_record(rec->instance);
    if (inst == nullptr) return std::nullopt;
    GeomOccurrence out;
    out.tag = occurrence;
    out.part = rec->prototype;
    out.parent = inst->parent_part;
    out.instance = rec->instance;
    out.placement = xform_of(instance_matrix(*inst));
    out.parent_absolute = xform_of(occurrence_transform(rec->parent, true));
    return out;
}

bool geom_set_occurrence_placement(Tag occurrence, const Xform& placement) {
    const OccurrenceRecord* rec = part_occurrence_record(occurrence);
    InstanceRecord* inst = rec == nullptr ? nullptr : instance_record(rec->instance);
    if (inst == nullptr) return false;
    // The placement holds the scale between the component's units and its parent's; the instance
    // keeps the rigid part.
    double unscale = 1.0 / instance_unit_scale(*inst);
    // The 3×3 entries are divided by the instance's unit scale, and the translation column is kept
    // as given. Example: with scale 2, a placement with 2 on its diagonal stores 1 there.
    for (int i = 0; i < 12; ++i)
        inst->transform[size_t(i)] = placement[size_t(i)] * (i % 4 == 3 ? 1.0 : unscale);
    // The bottom row is reset so the stored 4×4 matrix stays affine.
    inst->transform[12] = inst->transform[13] = inst->transform[14] = 0.0;
    inst->transform[15] = 1.0;
    // Marks the parent part modified, because that part holds the instance whose transform
    // changed.
    if (PartRecord* p = find_part(inst->parent_part)) p->modified = true;
    return true;
}

// Lists components in the order of the part's instance list. Dead and suppressed instances are
// skipped, as are instances whose child part is not found.
std::vector<GeomComponent> geom_components_of(Tag part) {
    std::vector<GeomComponent> out;
    auto& a = assembly_store();
    auto it = a.instances_of_part.find(part);
    if (it == a.instances_of_part.end()) return out;
    for (Tag tag : it->second) {
        const InstanceRecord* inst = instance_record(tag);
        if (inst == nullptr || inst->suppressed || find_part(inst->child_part) == nullptr) continue;
        out.push_back({tag, inst->child_part, xform_of(instance_matrix(*inst))});
    }
    return out;
}

Xform geom_occurrence_to_absolute(Tag occurrence) {
    return xform_of(occurrence_transform(occurrence, true));
}

// Either out pointer may be null. A dead object, or one without an occurrence record, answers
// false and writes nothing.
bool geom_object_occurrence(Tag object, Tag* prototype, Tag* part_occurrence) {
    auto& all = assembly_store().object_occurrences;
    auto it = all.find(object);
    if (it == all.end() || alive_object(object) == nullptr) return false;
    if (prototype != nullptr) *prototype = it->second.prototype;
    if (part_occurrence != nullptr) *part_occurrence = it->second.part_occurrence;
    return true;
}

Tag geom_occurrence_of_object(Tag part_occurrence, Tag prototype) {
    return QX_ASSEM_find_occurrence(part_occurrence, prototype);
}

Xform geom_part_to_absolute(Tag part) {
    // Absolute is the displayed part's frame: a part is placed by its first occurrence under the
    // displayed part, else by its first occurrence in any assembly of the session.
    if (assembly_store().occurrences.empty()) return xform_identity();
    Tag display = part_store().display_part;
    if (part == display) return xform_identity();
    // The search under the display part runs only when a display part exists. Otherwise, or when
    // it finds nothing, the first occurrence in any assembly is used.
    Tag occ = display != kNullTag ? first_occurrence_under(display, part) : kNullTag;
    if (occ == kNullTag) occ = QX_ASSEM_ask_first_occ_of_part(NULL_TAG, part);
    return occ == kNullTag ? xform_identity() : geom_occurrence_to_absolute(occ);
}

// ---- attributes (the host's attribute store) ---------------------------------------------------

void geom_attr_set(Tag object, const std::string& title, const std::string& value) {
    // `operator[]` makes an empty list for an object that has none. A title already present is
    // overwritten in place as a string attribute with its numeric fields zeroed.
    std::vector<Attribute>& list = attribute_store().by_object[object];
    for (Attribute& a : list) {
        if (a.title == title) {
            a = Attribute{title, kAttrString, 0, 0.0, value};
            return;
        }
    }
    list.push_back(Attribute{title, kAttrString, 0, 0.0, value});
    // Titles are noted only when a new title is appended; an overwrite does not change the set of
    // titles.
    note_attribute_titles(object, list);
}

// The first attribute with the title is read, through `attribute_value_text`, so attributes of any
// kind come back as text.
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
    // Working from a copy keeps the loop steady while the target grows, even when `from` and `to`
    // are the same object.
    std::vector<Attribute> copy = it->second;
    std::vector<Attribute>& target = all[to];
    // A title already on the target keeps the target's value. A title repeated in the source is
    // copied only the first time, since the second pass finds it on the target.
    for (const Attribute& a : copy) {
        bool there = false;
        for (const Attribute& b : target)
            there = there || b.title == a.title;
        if (!there) target.push_back(a);
    }
    note_attribute_titles(to, target);
}

// ---- display state (the host's display store) ------------------------------------------------

bool geom_display_of(Tag object, GeomDisplay& out) {
    auto& props = display_store().props;
    auto it = props.find(object);
    // An object with no display entry answers false and leaves `out` untouched.
    if (it == props.end()) return false;
    out = GeomDisplay{it->second.color, it->second.layer, it->second.blanked};
    return true;
}

void geom_set_display(Tag object, const GeomDisplay& display) {
    // Creates the entry or overwrites an existing one.
    display_store().props[object] = DisplayProps{display.layer, display.colour, display.blank};
}

// ---- temporary display (the transcript) --------------------------------------------------------

void geom_record_display(const std::string& line) {
    // Recorded as a TemporaryDisplay entry with an empty second field, which is how
    // `geom_recorded_display` picks these lines out again.
    transcript_add(TranscriptKind::TemporaryDisplay, "", line);
}

std::vector<std::string> geom_recorded_display() {
    std::vector<std::string> lines;
    // Entries of every other kind are skipped; the lines keep transcript order.
    for (const TranscriptEntry& e : transcript())
        if (e.kind == TranscriptKind::TemporaryDisplay) lines.push_back(e.text);
    return lines;
}

} // namespace qx
