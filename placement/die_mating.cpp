// Mating of an inserted component from the data sheet's mating section: one constraint a row,
// through the mating condition or through positioning constraints.
#include "ortzcomint/die_mating.h"

#include "core/part_lookup.h"
#include "placement_common.h"

#include "core/std_names.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/die_variants.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/module.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/mating.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/positioning.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using ortz::placement::take_text;
using ortz::placement::WorkPart;

namespace {

// Layer that receives the body of each linked face made by link_face.
constexpr int kLinkedFaceLayer = 249;

// One mating keyword with the values each way needs: condition_type for the mating condition,
// constraint_type and alignment for the positioning constraint.
struct MateType {
    const char* text;
    int condition_type;
    int constraint_type;
    int alignment;
};
// Condition type 6 (DISTANCE) is the only type that gets a distance expression, in both ways.
constexpr MateType kTypes[] = {{"MATE", 3, 1, 2}, {"ALIGN", 4, 1, 1}, {"DISTANCE", 6, 4, 0}};

// Exact, case-sensitive match against kTypes; callers upper-case first when case should not
// matter. An unknown text gives nullptr.
const MateType* mate_type(const std::string& text) {
    for (const MateType& t : kTypes)
        if (text == t.text) return &t;
    return nullptr;
}

bool same_nocase(const std::string& a, const char* b) {
    return ortz::upper(a) == ortz::upper(b);
}

// The part of a node title; 0 when no part carries it.
tag_t node_part(const std::string& node) {
    // An empty node has no part, so no attribute lookup is made for it.
    if (node.empty()) return NULL_TAG;
    char name[QX_FSPEC_BUFSIZE] = "";
    if (zb_attr_part_sequence(node.c_str(), name) != 0) return NULL_TAG;
    return ortz::part_of_file_name(name);
}

// Node and face name of a reference "node::face".
void split_reference(const std::string& text, std::string& node, std::string& face) {
    // The node is the left side of "::" after SVX_remove_bracket and the face is the right side
    // unchanged; for "DIE::FACE1" that gives node "DIE" and face "FACE1".
    std::string left, right;
    svx_split_at_separator(text, "::", left, right);
    SVX_remove_bracket(left, node);
    face = right;
}

// The inserted component's part occurrence in the displayed assembly.
tag_t inserted_occurrence(tag_t instance, tag_t part) {
    // Looks only at occurrences of part in the displayed assembly. The first whose instance is the
    // given one is taken, and 0 is returned when none matches or the query fails.
    tag_t display = QX_PART_ask_display_part();
    int n = 0;
    tag_t* occs = nullptr;
    tag_t found = NULL_TAG;
    if (QX_ASSEM_ask_occs_of_part(display, part, &n, &occs) == 0)
        for (int i = 0; i < n && found == NULL_TAG; ++i)
            if (QX_ASSEM_ask_inst_of_part_occ(occs[i]) == instance) found = occs[i];
    QX_free(occs);
    return found;
}

// What the common steps of a row find.
struct Row {
    // Points into kTypes and is set before anything else in the row is read.
    const MateType* type = nullptr;
    std::string type_text;
    std::string from_node, from_face, to_node, to_face, distance;
    tag_t from_part = NULL_TAG, to_part = NULL_TAG;
    tag_t from_face_occ = NULL_TAG, from_part_occ = NULL_TAG;
    tag_t to_face_occ = NULL_TAG, to_part_occ = NULL_TAG;
    // When to_object is set, linked is true and the to side is given by to_object rather than by
    // to_face_occ and to_part_occ.
    tag_t to_object = NULL_TAG; // the linked face when the to part lies outside the work part
    bool linked = false;
};

enum class Way { Condition, Constraint };

// A face of a part outside the work part, linked into it; the first face of the link.
tag_t link_face(tag_t face_occ, tag_t context, Way way) {
    // The link is made from the prototype face, in the given context occurrence. 0 is returned
    // when the link cannot be created.
    tag_t face = QX_ASSEM_ask_prototype_of_occ(face_occ);
    tag_t feature = NULL_TAG;
    if (QX_MODL_create_linked_face(face, context, 0, &feature) != 0) return NULL_TAG;
    tag_t body = NULL_TAG;
    QX_MODL_ask_feat_body(feature, &body);
    if (body != NULL_TAG) QX_OBJ_set_layer(body, kLinkedFaceLayer);
    int n = 0;
    tag_t* faces = nullptr;
    // The condition way takes the feature's faces and the constraint way takes its body's faces;
    // with no body, the constraint way finds no face and returns 0.
    if (way == Way::Condition)
        QX_MODL_ask_feat_faces(feature, &n, &faces);
    else if (body != NULL_TAG)
        QX_MODL_ask_body_faces(body, &n, &faces);
    tag_t first = n > 0 ? faces[0] : NULL_TAG;
    QX_free(faces);
    return first;
}

// Steps 1 to 10 common to both ways. 0 go on, 1 the row answers 0 now, -1 the row fails.
int common_steps(char texts[SVX_MATE_TEXTS][SVX_MATE_TEXT_SIZE], tag_t instance, tag_t part, Way way,
                 Row& row, WorkPart& work) {
    // The texts are read by position: 1 is the type, 2 the from reference, 3 the to reference and
    // 4 the distance.
    row.type_text = texts[1];
    // The condition way accepts any case ("mate" finds MATE); the constraint way needs the exact
    // upper-case keyword.
    row.type = mate_type(way == Way::Condition ? ortz::upper(row.type_text) : row.type_text);
    if (row.type == nullptr) return -1;
    split_reference(texts[2], row.from_node, row.from_face);
    split_reference(texts[3], row.to_node, row.to_face);
    row.distance = texts[4];

    row.from_part = node_part(row.from_node);
    // A from node with no part of its own stands for the inserted component's part.
    if (row.from_part == NULL_TAG) row.from_part = part;
    row.to_part = node_part(row.to_node);

    // The row's work part is chosen before any face is searched, because svx_find_named_face and
    // svx_is_outside_work_part both read the current work part.
    tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
    tag_t row_work = parent;
    if (parent != NULL_TAG) {
        // An inserted instance normally works in its parent. The active sub part takes over only
        // when it is set, is not the SVX_DIE part, and the to node is SVX_DIE or VQ_DIE in any
        // case.
        tag_t active_sub = SVX_ask_attr_part_01("SVX_ACTIVE_SUB");
        if (active_sub != NULL_TAG && active_sub != SVX_ask_attr_part_01("SVX_DIE") &&
            (same_nocase(row.to_node, "SVX_DIE") || same_nocase(row.to_node, "VQ_DIE")))
            row_work = active_sub;
    } else if (row.to_node == "THIS") {
        row_work = part;
    } else if (row.to_node != "PARENT") {
        return -1;
    }
    // The switch is made through work only when a part was chosen and it is not already the work
    // part.
    if (row_work != NULL_TAG && row_work != CONTEXT_ask_work_part() && work.set_work(row_work) != 0)
        return -1;

    // A missing from face is not a failure: the row answers 0 and nothing is mated.
    if (!svx_find_named_face(row.from_part, row.from_face.c_str(), &row.from_face_occ, &row.from_part_occ))
        return 1;
    // The from part occurrence found by name is replaced by the one of the same part beneath the
    // inserted component, when there is one.
    tag_t inserted = inserted_occurrence(instance, part);
    tag_t face_part = NULL_TAG;
    QX_MODL_ask_owning_part(QX_ASSEM_ask_prototype_of_occ(row.from_face_occ), &face_part);
    tag_t under = NULL_TAG;
    if (inserted != NULL_TAG && svx_find_occ_of_prototype(inserted, face_part, &under))
        row.from_part_occ = under;

    // Unlike the from side, the to side has no fallback part: a to node with no part, or a to face
    // not found, fails the row.
    if (row.to_part == NULL_TAG) return -1;
    if (!svx_find_named_face(row.to_part, row.to_face.c_str(), &row.to_face_occ, &row.to_part_occ)) return -1;
    // A to part that is not a direct component of the work part is reached through a linked face.
    if (svx_is_outside_work_part(row.to_part)) {
        tag_t context = row.to_part_occ;
        // The constraint way links in the first occurrence, under the displayed part, of the part
        // that owns the face; the condition way uses the to part occurrence as the context.
        if (way == Way::Constraint) {
            tag_t face_owner = NULL_TAG;
            QX_MODL_ask_owning_part(QX_ASSEM_ask_prototype_of_occ(row.to_face_occ), &face_owner);
            context = QX_ASSEM_ask_first_occ_of_part(QX_PART_ask_display_part(), face_owner);
        }
        row.to_object = link_face(row.to_face_occ, context, way);
        if (row.to_object == NULL_TAG) return -1;
        row.linked = true;
    }
    return 0;
}

// The distance expression p<N> of the work part; its tag, or 0.
tag_t distance_expression(const std::string& text, Way way) {
    // The first unused name p0, p1, … in the work part is chosen. With p0 and p1 present, the loop
    // stops at "p2".
    tag_t work = CONTEXT_ask_work_part();
    char name[32] = "";
    for (int n = 0;; ++n) {
        std::snprintf(name, sizeof name, "p%d", n);
        tag_t exp = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(work, name, &exp) != 0 || exp == NULL_TAG) break;
    }
    std::string value;
    // When zb_replace_exp_name answers non-zero, the sheet text is used as it stands.
    if (zb_replace_exp_name(text, value) != 0) value = text;
    char work_name[QX_FSPEC_BUFSIZE] = "";
    // References to the work part's own expressions are made local by removing the quoted prefix.
    // With work part PLATE, "\"PLATE\"::d1+5" becomes "d1+5"; the constraint way first adds the
    // revision to the name, as in "PLATE/A".
    if (TOOLING_ask_work_part_name(work_name) == 0 && work_name[0] != '\0') {
        char full[QX_NAME_BUFSIZE] = "";
        ortz::copy_text(full, work_name);
        if (way == Way::Constraint) svx_append_work_part_revision(full);
        std::string self = "\"";
        self += full;
        self += "\"::";
        ortz::replace_all(value, self, "");
    }
    tag_t exp = NULL_TAG;
    std::string assignment = std::string(name) + "=" + value;
    // The expression is created as "p2=<value>" in the work part. A creation failure gives 0, and
    // the caller fails the row.
    if (QX_EXP_create_in_part(work, assignment.c_str(), &exp) != 0) return NULL_TAG;
    return exp;
}

std::string expression_name(tag_t exp) {
    char* name = nullptr;
    QX_EXP_ask_name(exp, &name);
    return take_text(name);
}

struct Texts {
    char slots[SVX_MATE_TEXTS][SVX_MATE_TEXT_SIZE] = {};
    int count = 0;
};

} // namespace

// Depth-first search from occurrence through its part occurrence children for the first occurrence
// whose prototype is part. It answers 1 with *result set, or 0 with *result left at 0.
extern "C" int svx_find_occ_of_prototype(tag_t occurrence, tag_t part, tag_t* result) {
    if (result == nullptr) return 0;
    *result = NULL_TAG;
    // An occurrence whose status is not 3 is neither matched nor searched below.
    if (occurrence == NULL_TAG || QX_OBJ_ask_status(occurrence) != 3) return 0;
    if (QX_ASSEM_ask_prototype_of_occ(occurrence) == part) {
        *result = occurrence;
        return 1;
    }
    tag_t* children = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    int found = 0;
    for (int i = 0; i < n && !found; ++i)
        found = svx_find_occ_of_prototype(children[i], part, result);
    QX_free(children);
    return found;
}

// Answers 1 for the first face found whose occurrence name equals face_name exactly. Both outputs
// are set to 0 before any check, so a 0 answer always leaves them cleared.
extern "C" int svx_find_named_face(tag_t part, const char* face_name, tag_t* face_occurrence,
                                   tag_t* part_occurrence) {
    if (face_occurrence != nullptr) *face_occurrence = NULL_TAG;
    if (part_occurrence != nullptr) *part_occurrence = NULL_TAG;
    if (part == NULL_TAG || face_name == nullptr || face_occurrence == nullptr || part_occurrence == nullptr)
        return 0;
    // Only solid bodies of the direct children of part's root occurrence are searched; faces of
    // deeper components and of other body types are not found.
    tag_t root = QX_ASSEM_ask_root_part_occ(part);
    if (root == NULL_TAG) return 0;
    tag_t* children = nullptr;
    int n_children = QX_ASSEM_ask_part_occ_children(root, &children);
    int found = 0;
    for (int c = 0; c < n_children && !found; ++c) {
        tag_t proto = QX_ASSEM_ask_prototype_of_occ(children[c]);
        int n_bodies = 0;
        tag_t* bodies = nullptr;
        if (proto == NULL_TAG || QX_MODL_ask_bodies_of_part(proto, &n_bodies, &bodies) != 0) continue;
        for (int b = 0; b < n_bodies && !found; ++b) {
            int type = 0;
            if (QX_MODL_ask_body_type(bodies[b], &type) != 0 || type != QX_MODL_SOLID_BODY) continue;
            int n_faces = 0;
            tag_t* faces = nullptr;
            if (QX_MODL_ask_body_faces(bodies[b], &n_faces, &faces) != 0) continue;
            for (int f = 0; f < n_faces && !found; ++f) {
                tag_t face_occ = QX_ASSEM_find_occurrence(children[c], faces[f]);
                char name[QX_NAME_BUFSIZE] = "";
                if (face_occ == NULL_TAG || QX_OBJ_ask_name(face_occ, name) != 0 ||
                    std::strcmp(name, face_name) != 0)
                    continue;
                *face_occurrence = face_occ;
                // The part occurrence prefers the first occurrence of the face's part under the
                // current work part, and otherwise falls back to the occurrence holding the face.
                tag_t in_work = QX_ASSEM_ask_first_occ_of_part(CONTEXT_ask_work_part(), proto);
                *part_occurrence = in_work != NULL_TAG ? in_work : QX_ASSEM_ask_part_occurrence(face_occ);
                found = 1;
            }
            QX_free(faces);
        }
        QX_free(bodies);
    }
    QX_free(children);
    return found;
}

// 1 means part is not the child of any instance directly in the work part. With no work part, or
// when its instances cannot be asked, the answer is also 1.
extern "C" int svx_is_outside_work_part(tag_t part) {
    tag_t work = CONTEXT_ask_work_part();
    int n = 0;
    tag_t* instances = nullptr;
    if (work == NULL_TAG || QX_ASSEM_ask_instances(work, &n, &instances) != 0) return 1;
    int outside = 1;
    for (int i = 0; i < n && outside; ++i)
        if (QX_ASSEM_ask_child_of_instance(instances[i]) == part) outside = 0;
    QX_free(instances);
    return outside;
}

// name must hold QX_NAME_BUFSIZE bytes; the simple name is cut to that. On 0 the name is left
// empty.
extern "C" int svx_ask_part_name_of_object(tag_t object, char* name) {
    if (name == nullptr) return 0;
    name[0] = '\0';
    tag_t part = NULL_TAG;
    // A part occurrence is named by its prototype; any other object is named by its owning part.
    if (QX_ASSEM_is_part_occurrence(object))
        part = QX_ASSEM_ask_prototype_of_occ(object);
    else if (object != NULL_TAG && QX_OBJ_ask_owning_part(object, &part) != 0)
        part = NULL_TAG;
    if (part == NULL_TAG) return 0;
    char full[QX_FSPEC_BUFSIZE] = "";
    if (QX_PART_ask_simple_name(part, full) != 0) return 0;
    ortz::copy_text(name, QX_NAME_BUFSIZE, full);
    return 1;
}

// Turns name into "name/revision" using the revision decoded from the work part's file name. When
// decoding fails the answer is still 0 and name is unchanged; -1 means no name or no work part
// name.
extern "C" int svx_append_work_part_revision(char* name) {
    if (name == nullptr) return -1;
    char file[QX_FSPEC_BUFSIZE] = "", number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG || QX_PART_ask_part_name(work, file) != 0) return -1;
    if (!zb_ask_tqmgr_decode_name1(file, number, revision)) return 0;
    std::string joined = std::string(name) + "/" + revision;
    ortz::copy_text(name, QX_NAME_BUFSIZE, joined);
    return 0;
}

// Adds one constraint for the row to the mated instance's mating condition and then applies that
// condition.
extern "C" int svx_mate_row_by_condition(char texts[SVX_MATE_TEXTS][SVX_MATE_TEXT_SIZE], tag_t instance,
                                         tag_t part) {
    if (texts == nullptr) return -1;
    WorkPart work;
    Row row;
    // rc 1 (from face missing) gives 0 and rc -1 gives -1, so the row ends here either way.
    if (int rc = common_steps(texts, instance, part, Way::Condition, row, work)) return rc > 0 ? 0 : -1;

    tag_t mated = instance;
    // A "THIS" from node that names a part other than the inserted one mates that part's instance,
    // preferring its first occurrence under the work part.
    if (row.from_node == "THIS" && row.from_part != part) {
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(CONTEXT_ask_work_part(), row.from_part);
        mated = QX_ASSEM_ask_inst_of_part_occ(occ != NULL_TAG ? occ : row.from_part_occ);
    }
    QX_ASSEM_mating_condition_t mc;
    int found = 0;
    QX_ASSEM_init_mc(&mc);
    // The instance's existing constraints are kept and the new one is appended; with no condition
    // data yet, the fresh condition is given the instance as its mated object.
    if (QX_ASSEM_ask_mc_data_of_instance(mated, &mc, &found) != 0) mc.mated_object = mated;
    // A condition already full fails the row.
    if (mc.num_constraints >= QX_ASSEM_MAX_CONSTRAINTS) return -1;
    QX_ASSEM_mc_constraint_t& c = mc.constraints[mc.num_constraints];
    std::memset(&c, 0, sizeof c);
    c.mate_type = row.type->condition_type;
    c.from = QX_ASSEM_ask_prototype_of_occ(row.from_face_occ);
    c.from_part_occ = row.from_part_occ;
    // A linked face is already in the work part and is given without a part occurrence; an
    // unlinked face is given as its prototype together with its occurrence.
    if (row.linked) {
        c.to = row.to_object;
    } else {
        c.to = QX_ASSEM_ask_prototype_of_occ(row.to_face_occ);
        c.to_part_occ = row.to_part_occ;
    }
    if (row.type->condition_type == 6) {
        c.offset = distance_expression(row.distance, Way::Condition);
        if (c.offset == NULL_TAG) return -1;
    }
    char from_name[QX_NAME_BUFSIZE] = "", to_name[QX_NAME_BUFSIZE] = "";
    svx_ask_part_name_of_object(row.from_part_occ, from_name);
    svx_ask_part_name_of_object(row.linked ? row.to_object : row.to_part_occ, to_name);
    // The constraint name reads like "SVX:(MATE)PUNCH->DIE". Part names that cannot be found leave
    // their side empty.
    std::string name = "SVX:(" + ortz::upper(row.type_text) + ")" + from_name + "->" + to_name;
    ortz::copy_text(c.name, name);
    ++mc.num_constraints;

    // Failures of checking, solving and applying are not reported: the part stays where it was.
    int structure = 0, solved = 0;
    if (QX_ASSEM_check_mc_structure(&mc, &structure) == 0 && structure == 0 &&
        QX_ASSEM_solve_mc(&mc, &solved) == 0 && QX_ASSEM_apply_mc_data(&mc) == 0)
        QX_MODL_update();
    return 0;
}

// Creates one positioning constraint for the row, between face occurrences in the work
// occurrence's context.
extern "C" int svx_mate_row_by_constraint(char texts[SVX_MATE_TEXTS][SVX_MATE_TEXT_SIZE], tag_t instance,
                                          tag_t part) {
    if (texts == nullptr) return -1;
    WorkPart work;
    Row row;
    if (int rc = common_steps(texts, instance, part, Way::Constraint, row, work)) return rc > 0 ? 0 : -1;

    // The from face is looked up again beneath from_part_occ, which common_steps may have moved to
    // the inserted component; if it is not found there, the found face occurrence is used.
    tag_t from =
        QX_ASSEM_find_occurrence(row.from_part_occ, QX_ASSEM_ask_prototype_of_occ(row.from_face_occ));
    if (from == NULL_TAG) from = row.from_face_occ;
    tag_t to = row.to_object;
    if (!row.linked) {
        to = QX_ASSEM_find_occurrence(row.to_part_occ, QX_ASSEM_ask_prototype_of_occ(row.to_face_occ));
        if (to == NULL_TAG) to = row.to_face_occ;
    }
    // The constraint lives in the work occurrence, or in the displayed part's root occurrence when
    // there is none.
    tag_t context = QX_ASSEM_ask_work_occurrence();
    if (context == NULL_TAG) context = QX_ASSEM_ask_root_part_occ(QX_PART_ask_display_part());
    const double origin[3] = {0, 0, 0};
    tag_t constraint = NULL_TAG;
    // Both points are given as the origin.
    if (TOOLING_REUSE_create_mating_constraint(context, from, to, origin, origin, row.type->constraint_type,
                                               row.type->alignment, &constraint) != 0)
        return -1;
    // Only distance rows are solved and updated here; MATE and ALIGN constraints are left as
    // created.
    if (row.type->condition_type == 6) {
        tag_t exp = distance_expression(row.distance, Way::Constraint);
        if (exp == NULL_TAG || QX_POSN_set_constraint_offset(constraint, expression_name(exp).c_str()) != 0)
            return -1;
        // The side the distance lies on: the moving part behind its own face (2), in front of the
        // face it keeps its distance from (1).
        if (QX_POSN_set_half_space(constraint, 0, 2) != 0 || QX_POSN_set_half_space(constraint, 1, 1) != 0)
            return -1;
        int status = 0;
        QX_POSN_solve(QX_ASSEM_ask_parent_of_instance(instance), &status);
        QX_MODL_update();
    }
    return 0;
}

// Mates every row of the sheet's mating section and answers 1 once the section is found, whatever
// the rows give. A missing sheet or section answers 0.
extern "C" int SVX_DGN_mate_part01(sheet_table* sheet, tag_t instance, tag_t part) {
    if (sheet == nullptr) return 0;
    int start = sheet_ask_keyword_row(sheet, SHEET_KEY_MATING);
    if (start < 0) return 0;
    int active = 0;
    // While positioning is active each row is made a positioning constraint; otherwise it is added
    // to a mating condition.
    QX_POSN_ask_active(&active);
    std::vector<std::string> unmated;
    // The section runs from the row after its keyword to the next keyword row or the end of the
    // sheet.
    for (int r = start + 1; r < sheet->row_count; ++r) {
        char** cells = sheet->rows[r];
        if (cells[0] != nullptr && sheet_str_is_keyword(cells[0]) != 0) break;
        if (cells[0] == nullptr) continue;
        // Slots are cleared for every row and each text bounded.
        Texts row;
        // Empty cells are skipped, not kept as empty slots, so the texts after a gap move up one
        // place. At most SVX_MATE_TEXTS texts are taken.
        for (int c = 0; c < sheet->col_count && row.count < SVX_MATE_TEXTS; ++c)
            if (cells[c] != nullptr && cells[c][0] != '\0') ortz::copy_text(row.slots[row.count++], cells[c]);
        // A row needs a label, a type and a from reference to be tried. With only three texts, the
        // to reference slot stays empty and the row fails in common_steps.
        if (row.count < 3) continue;
        // A distance row without its distance has nothing to keep the parts apart by.
        if (row.count < 5 && ortz::upper(row.slots[1]) == "DISTANCE") {
            ORTZSHARE_printf("Mating row %d skipped: no distance\n", r + 1);
            continue;
        }
        std::string to_node, to_face;
        // The to reference is split here only to build the reason shown if the row fails.
        split_reference(row.slots[3], to_node, to_face);
        int rc = active ? svx_mate_row_by_constraint(row.slots, instance, part)
                        : svx_mate_row_by_condition(row.slots, instance, part);
        if (rc == 0) continue;
        // What keeps the row from mating the tool is named to the user (the tool stays where it was
        // put): a node the die has no part for, a face its part lacks, or a constraint not made.
        std::string why;
        tag_t to_part = node_part(to_node);
        tag_t face_occ = NULL_TAG, part_occ = NULL_TAG;
        // The checks run again in the same order as common_steps. The type is matched with the
        // same case rule as the way that was used.
        if (mate_type(active ? std::string(row.slots[1]) : ortz::upper(row.slots[1])) == nullptr)
            why = "the mating type " + std::string(row.slots[1]) + " is unknown";
        else if (to_part == NULL_TAG)
            why = "this die has no " + to_node + " part to mate it to";
        else if (!svx_find_named_face(to_part, to_face.c_str(), &face_occ, &part_occ))
            why = "the " + to_node + " part has no face named " + to_face;
        else
            why = "it cannot be mated to " + std::string(row.slots[3]);
        // The row number is counted from 1, so sheet row index 6 is reported as "mating row 7".
        unmated.push_back("mating row " + std::to_string(r + 1) + " (" + row.slots[0] + "): " + why);
    }
    // All rows that failed are told together in one message, headed by the file stem of the
    // inserted part.
    if (!unmated.empty()) {
        char name[QX_FSPEC_BUFSIZE] = "";
        if (part != NULL_TAG) QX_PART_ask_part_name(part, name);
        std::string told = ortz::file_stem(name) + " is placed but not mated:";
        for (const std::string& u : unmated)
            told += "\n" + u;
        uc1601(told.c_str(), 1);
    }
    return 1;
}
