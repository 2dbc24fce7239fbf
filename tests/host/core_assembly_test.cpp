// Assemblies, reference sets and attributes through the C interface.
#include "core_fixture.h"
#include "core_model/core.h"
#include "model/hooks.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/objects.h"
#include "qx/refsets.h"
#include "qx/undo.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class CoreAssembly : public CoreFixture {
protected:
    // top -> [sub "S1" at (100,0,0) rotated 90 deg about Z -> [leaf "L1" at (0,10,0)], leaf "L2"]
    void build() {
        leaf = make("leaf.prt");
        ASSERT_EQ(QX_PART_save(leaf), 0);
        sub = make("sub.prt");
        double o1[3] = {0, 10, 0};
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(sub, spec("leaf.prt").c_str(), "", "L1", o1, nullptr, -1,
                                                &sub_leaf, nullptr),
                  0);
        ASSERT_EQ(QX_PART_save(sub), 0);
        top = make("top.prt");
        double o2[3] = {100, 0, 0}, rot[6] = {0, 1, 0, -1, 0, 0};
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("sub.prt").c_str(), nullptr, "S1", o2, rot, -1,
                                                &top_sub, nullptr),
                  0);
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("leaf.prt").c_str(), nullptr, "L2", nullptr,
                                                nullptr, -1, &top_leaf, nullptr),
                  0);
    }
    tag_t leaf = 0, sub = 0, top = 0, sub_leaf = 0, top_sub = 0, top_leaf = 0;
};

int record_visit(tag_t occ, int depth, void* data) {
    auto* seen = static_cast<std::vector<std::pair<std::string, int>>*>(data);
    char name[QX_NAME_BUFSIZE];
    QX_OBJ_ask_name(occ, name);
    seen->emplace_back(name, depth);
    return 0;
}

TEST_F(CoreAssembly, TreeTransformsAndLookups) {
    build();
    tag_t root = QX_ASSEM_ask_root_part_occ(top);
    ASSERT_NE(root, NULL_TAG);
    EXPECT_EQ(QX_ASSEM_ask_root_part_occ(leaf), NULL_TAG); // a single part has none
    std::vector<std::pair<std::string, int>> seen;
    ASSERT_EQ(QX_ASSEM_walk_occurrences(root, record_visit, &seen), 0);
    std::vector<std::pair<std::string, int>> want = {{"top", 0}, {"S1", 1}, {"L1", 2}, {"L2", 1}};
    EXPECT_EQ(seen, want);

    int n = 0;
    tag_t* occs = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, leaf, &n, &occs), 0);
    ASSERT_EQ(n, 2);
    tag_t deep = occs[0];
    QX_free(occs);
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(NULL_TAG, leaf, &n, &occs), 0);
    EXPECT_EQ(n, 3); // also the one in sub's own tree
    QX_free(occs);

    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(deep), leaf);
    EXPECT_EQ(QX_ASSEM_ask_inst_of_part_occ(deep), sub_leaf);
    char component[QX_FSPEC_BUFSIZE];
    ASSERT_EQ(QX_ASSEM_ask_component_name(deep, component), 0);
    EXPECT_STREQ(component, "L1");
    EXPECT_EQ(QX_ASSEM_ask_parent_of_instance(sub_leaf), sub);
    tag_t parent = QX_ASSEM_ask_parent_component(deep);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(parent), sub);
    EXPECT_EQ(QX_ASSEM_is_under(deep, root), 1);
    EXPECT_EQ(QX_ASSEM_is_descendant(leaf, top), 1);
    EXPECT_EQ(QX_ASSEM_is_descendant(top, leaf), 0);
    int type = 0, subtype = 0;
    ASSERT_EQ(QX_OBJ_ask_type_and_subtype(deep, &type, &subtype), 0);
    EXPECT_EQ(type, QX_component_type);
    EXPECT_EQ(subtype, QX_part_occurrence_subtype);

    // Absolute transform: sub rotated about Z at (100,0,0); leaf at (0,10,0) inside sub.
    double t[4][4];
    ASSERT_EQ(QX_ASSEM_ask_transform_of_occ(deep, t), 0);
    EXPECT_NEAR(t[0][3], 90, 1e-12);
    EXPECT_NEAR(t[1][3], 0, 1e-12);

    // An object of the leaf seen through the deep occurrence, and back.
    ASSERT_EQ(PART_set_displayed_part(leaf), 0);
    tag_t refset = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, nullptr, 0, &refset), 0);
    tag_t seen_rs = QX_ASSEM_find_occurrence(deep, refset);
    ASSERT_NE(seen_rs, NULL_TAG);
    EXPECT_EQ(QX_ASSEM_find_occurrence(deep, refset), seen_rs); // the same one again
    EXPECT_EQ(QX_ASSEM_is_occurrence(seen_rs), 1);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(seen_rs), refset);
    EXPECT_EQ(QX_ASSEM_ask_part_occurrence(seen_rs), deep);
    EXPECT_EQ(QX_ASSEM_find_occurrence(parent, sub_leaf), deep);   // an instance gives its child
    EXPECT_EQ(QX_ASSEM_find_occurrence(parent, refset), NULL_TAG); // not in sub

    // A part cannot contain itself.
    tag_t inst = NULL_TAG;
    EXPECT_EQ(QX_ASSEM_add_part_to_assembly(leaf, spec("top.prt").c_str(), nullptr, "", nullptr, nullptr, -1,
                                            &inst, nullptr),
              QX_ERR_cycle);
}

// Reading where an occurrence stands, or what it is, changes nothing: an undo mark set before the
// reads keeps no copy of the assembly for them; the first change after the mark does.
TEST_F(CoreAssembly, ReadingATransformAfterAMarkCopiesNothing) {
    build();
    int n = 0;
    tag_t* occs = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, leaf, &n, &occs), 0);
    ASSERT_GE(n, 1);
    tag_t deep = occs[0];
    QX_free(occs);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "read", &mark), 0);
    ASSERT_TRUE(qx::store_waits_for_use<qx::AssemblyStore>());
    double t[4][4];
    ASSERT_EQ(QX_ASSEM_ask_transform_of_occ(deep, t), 0);
    EXPECT_NEAR(t[0][3], 90, 1e-12); // as in TreeTransformsAndLookups
    EXPECT_EQ(QX_ASSEM_is_occurrence(deep), 1);
    EXPECT_EQ(QX_ASSEM_is_part_occurrence(deep), 1);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(deep), leaf);
    EXPECT_EQ(QX_ASSEM_ask_part_occurrence(deep), deep);
    EXPECT_EQ(QX_ASSEM_ask_inst_of_part_occ(deep), sub_leaf);
    EXPECT_EQ(QX_ASSEM_ask_parent_of_instance(sub_leaf), sub);
    tag_t root = QX_ASSEM_ask_root_part_occ(top);
    EXPECT_EQ(QX_ASSEM_ask_parent_component(QX_ASSEM_ask_parent_component(deep)), root);
    tag_t* children = nullptr;
    EXPECT_EQ(QX_ASSEM_ask_part_occ_children(root, &children), 2);
    QX_free(children);
    EXPECT_TRUE(qx::store_waits_for_use<qx::AssemblyStore>());
    double at[3] = {0, 20, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(QX_ASSEM_reposition_instance(sub_leaf, at, axes), 0);
    EXPECT_FALSE(qx::store_waits_for_use<qx::AssemblyStore>());
    ASSERT_EQ(QX_ASSEM_ask_transform_of_occ(deep, t), 0);
    EXPECT_NEAR(t[0][3], 80, 1e-12); // leaf at (0,20,0) in sub turned 90 degrees at (100,0,0)
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(QX_ASSEM_ask_transform_of_occ(deep, t), 0);
    EXPECT_NEAR(t[0][3], 90, 1e-12);
}

TEST_F(CoreAssembly, SuppressionRefsetsRepositionAndRemove) {
    build();
    // Reference sets of the component part; "" and "Entire Part" are always known.
    ASSERT_EQ(PART_set_displayed_part(leaf), 0);
    tag_t a = NULL_TAG, b = NULL_TAG, rs = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, nullptr, 0, &a), 0);
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &a, 1, &b), 0); // names may repeat
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &b, 1, &rs), 0);
    tag_t found = NULL_TAG;
    std::vector<tag_t> sets;
    while (QX_OBJ_cycle_by_name_and_type(leaf, "TRUE", QX_reference_set_type, &found) == 0 &&
           found != NULL_TAG)
        sets.push_back(found);
    EXPECT_EQ(sets, (std::vector<tag_t>{a, b}));
    int member = 0;
    ASSERT_EQ(QX_ASSEM_is_ref_set_member(rs, b, &member), 0);
    EXPECT_EQ(member, 1);
    ASSERT_EQ(QX_OBJ_delete_object(b), 0);
    int n = 0;
    tag_t* members = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_ref_set_members(rs, &n, &members), 0);
    EXPECT_EQ(n, 0); // a deleted member leaves the set
    QX_free(members);

    struct Case {
        const char* name;
        int rc;
    } cases[] = {{"FALSE", 0}, {"", 0}, {"Entire Part", 0}, {"Empty", 0}, {"NOPE", QX_ERR_no_refset}};
    for (const Case& c : cases) {
        EXPECT_EQ(QX_ASSEM_replace_refset(1, &top_leaf, c.name), c.rc) << c.name;
        char name[QX_NAME_BUFSIZE];
        ASSERT_EQ(QX_ASSEM_ask_ref_set_name(top_leaf, name), 0);
        if (c.rc == 0) {
            EXPECT_STREQ(name, c.name);
        }
    }
    tag_t inst = NULL_TAG;
    EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("leaf.prt").c_str(), "NOPE", "", nullptr, nullptr, -1,
                                            &inst, nullptr),
              QX_ERR_no_refset);

    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, sub);
    int suppressed = 1;
    ASSERT_EQ(QX_ASSEM_ask_suppress_state(occ, &suppressed), 0);
    EXPECT_EQ(suppressed, 0);
    ASSERT_EQ(QX_ASSEM_set_suppress_state(occ, 1), 0);
    ASSERT_EQ(QX_ASSEM_ask_suppress_state(top_sub, &suppressed), 0);
    EXPECT_EQ(suppressed, 1);
    ASSERT_EQ(QX_ASSEM_set_suppress_exp(top_sub, "POINTPATTERN_1_ON_OFF"), 0);
    char* text = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_suppress_exp(occ, &text), 0);
    EXPECT_STREQ(text, "POINTPATTERN_1_ON_OFF");
    QX_free(text);

    tag_t* children = nullptr;
    double origin[3] = {1, 2, 3}, axes[6] = {0, 0, 1, 1, 0, 0}, o[3], m[9];
    ASSERT_EQ(QX_ASSEM_reposition_instance(top_sub, origin, axes), 0);
    ASSERT_EQ(QX_ASSEM_ask_instance_position(top_sub, o, m), 0);
    EXPECT_DOUBLE_EQ(o[2], 3);
    EXPECT_DOUBLE_EQ(m[2], 1); // X axis
    EXPECT_DOUBLE_EQ(m[7], 1); // Z = X x Y = (0,1,0)

    // Work occurrence follows its part.
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(sub), 0);
    EXPECT_EQ(QX_ASSEM_ask_work_occurrence(), occ);
    ASSERT_EQ(QX_ASSEM_set_work_occurrence(QX_ASSEM_ask_root_part_occ(top)), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);

    // Components of a part: its part occurrences at every level, without the root occurrence.
    std::vector<tag_t> components;
    tag_t cursor = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(top, QX_component_type, &cursor) == 0 && cursor != NULL_TAG)
        components.push_back(cursor);
    EXPECT_EQ(components.size(), 3u);
    for (tag_t c : components)
        EXPECT_NE(c, QX_ASSEM_ask_root_part_occ(top));

    // The suppression expression drives the state at the model update (0 suppresses).
    ASSERT_EQ(QX_ASSEM_set_suppress_exp(top_sub, "0"), 0);
    ASSERT_EQ(qx::run_update_steps(top), 0);
    ASSERT_EQ(QX_ASSEM_ask_suppress_state(top_sub, &suppressed), 0);
    EXPECT_EQ(suppressed, 1);
    ASSERT_EQ(QX_ASSEM_set_suppress_exp(top_sub, "1"), 0);
    ASSERT_EQ(qx::run_update_steps(top), 0);
    ASSERT_EQ(QX_ASSEM_ask_suppress_state(top_sub, &suppressed), 0);
    EXPECT_EQ(suppressed, 0);
    ASSERT_EQ(QX_ASSEM_set_suppress_exp(top_sub, "POINTPATTERN_1_ON_OFF"), 0);
    EXPECT_NE(qx::run_update_steps(top), 0); // nothing can read the name without the evaluator
    ASSERT_EQ(QX_ASSEM_set_suppress_exp(top_sub, ""), 0);

    // Substitution keeps the instance and its occurrence; what lies below is the new part's.
    ASSERT_EQ(QX_ASSEM_substitute_component(top_sub, spec("leaf.prt").c_str(), nullptr, nullptr, -1), 0);
    EXPECT_EQ(QX_OBJ_ask_status(occ), QX_OBJ_ALIVE);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(occ), leaf);
    EXPECT_EQ(QX_ASSEM_ask_part_occ_children(occ, &children), 0);
    EXPECT_EQ(QX_ASSEM_substitute_component(top_leaf, spec("top.prt").c_str(), nullptr, nullptr, -1),
              QX_ERR_cycle);

    ASSERT_EQ(QX_ASSEM_remove_instance(top_sub), 0);
    EXPECT_EQ(QX_OBJ_ask_status(occ), QX_OBJ_DELETED);
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(QX_ASSEM_ask_root_part_occ(top), &children), 1);
    QX_free(children);
}

TEST_F(CoreAssembly, AttributesTypedReadsDeletesAndLists) {
    tag_t part = make("p.prt");
    ASSERT_EQ(QX_ATTR_assign_string(part, "ZB_STANDARD_PART", "1"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(part, "KQ_COMPONENT_TYPE", "12x"), 0);
    ASSERT_EQ(QX_ATTR_assign_integer(part, "KQ_ALL_NO", 4), 0);
    ASSERT_EQ(QX_ATTR_assign_real(part, "MAJOR_DIAMETER", 6.5), 0);
    ASSERT_EQ(QX_ATTR_assign_null(part, "HOLE REPORT"), 0);
    struct Read {
        const char* title;
        int type;
        int want_type;
    } reads[] = {
        {"ZB_STANDARD_PART", QX_ATTR_integer, QX_ATTR_integer}, // "%d" text read as integer
        {"KQ_COMPONENT_TYPE", QX_ATTR_integer, 0},              // not a whole integer
        {"KQ_ALL_NO", QX_ATTR_string, 0},                       // another type is missing
        {"KQ_ALL_NO", QX_ATTR_any, QX_ATTR_integer},
        {"HOLE REPORT", QX_ATTR_any, QX_ATTR_null},
        {"MAJOR_DIAMETER", QX_ATTR_real, QX_ATTR_real},
        {"zb_standard_part", QX_ATTR_any, 0}, // titles compare exactly
    };
    for (const Read& r : reads) {
        int found = -1;
        ASSERT_EQ(QX_ATTR_find_attribute(part, r.type, r.title, &found), 0);
        EXPECT_EQ(found, r.want_type) << r.title << " as " << r.type;
        QX_ATTR_value_t value;
        ASSERT_EQ(QX_ATTR_read_value(part, r.title, r.type, &value), 0);
        EXPECT_EQ(value.type, r.want_type) << r.title;
        QX_free(value.string);
    }
    int found = 0;
    ASSERT_EQ(QX_ATTR_find_attribute_nocase(part, QX_ATTR_any, "zb_standard_part", &found), 0);
    EXPECT_EQ(found, QX_ATTR_string);
    int value = 0;
    ASSERT_EQ(QX_ATTR_ask_integer(part, "ZB_STANDARD_PART", &value, &found), 0);
    EXPECT_EQ(value, 1);

    int n = 0;
    QX_ATTR_info_t* list = nullptr;
    ASSERT_EQ(QX_ATTR_ask_attributes(part, &n, &list), 0);
    ASSERT_EQ(n, 5);
    EXPECT_STREQ(list[3].value, "6.5");
    QX_free(list);

    // Deletes with the type codes the library passes: 5 and 100 both remove a string.
    ASSERT_EQ(QX_ATTR_delete(part, QX_ATTR_string, "ZB_STANDARD_PART"), 0);
    ASSERT_EQ(QX_ATTR_delete(part, QX_ATTR_user, "KQ_COMPONENT_TYPE"), 0);
    ASSERT_EQ(QX_ATTR_delete(part, QX_ATTR_string, "KQ_ALL_NO"), 0); // wrong type: stays
    ASSERT_EQ(QX_ATTR_delete(part, QX_ATTR_string, "NOT_THERE"), 0);
    ASSERT_EQ(QX_ATTR_count_attributes(part, QX_ATTR_any, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(QX_ATTR_assign_string(part, "", "x"), QX_ERR_bad_argument);
    EXPECT_EQ(QX_ATTR_assign_string(99999, "A", "x"), QX_ERR_invalid_tag);

    char text[QX_NAME_BUFSIZE];
    ASSERT_EQ(QX_ATTR_assign_string(part, "DB_PART_NAME", "lower plate"), 0);
    ASSERT_EQ(QX_ATTR_read_string_of_part_name("p.prt", "DB_PART_NAME", text, &found), 0);
    EXPECT_STREQ(text, "lower plate");
    tag_t other = make("q.prt");
    ASSERT_EQ(QX_ATTR_assign_integer(other, "ZB_TOP", 1), 0);
    tag_t cursor = NULL_TAG;
    ASSERT_EQ(QX_ATTR_cycle_parts_by_title("ZB_TOP", &cursor), 0);
    EXPECT_EQ(cursor, other);
    ASSERT_EQ(QX_ATTR_cycle_parts_by_title("ZB_TOP", &cursor), 0);
    EXPECT_EQ(cursor, NULL_TAG);
}

} // namespace

namespace {

struct OccurrenceSnapshot {
    tag_t root = 0, parent = 0, instance = 0, prototype = 0;
    std::vector<tag_t> path, children;
    std::string handle;
    bool operator==(const OccurrenceSnapshot&) const = default;
};

std::map<tag_t, OccurrenceSnapshot> assembly_occurrence_snapshot() {
    std::map<tag_t, OccurrenceSnapshot> out;
    for (auto& [tag, rec] : qx::assembly_store().occurrences) {
        if (qx::alive_object(tag) == nullptr) continue;
        out[tag] = {rec.root_part,
                    rec.parent,
                    rec.instance,
                    rec.prototype,
                    std::vector<tag_t>(rec.path.begin(), rec.path.end()),
                    std::vector<tag_t>(rec.children.begin(), rec.children.end()),
                    qx::find_object(tag)->handle};
    }
    return out;
}

} // namespace

// Adding components grows only the trees under the parent part's occurrences; what it leaves is
// what a full rebuild of every tree gives: the same tags, paths, parents, children and handles.
TEST_F(CoreAssembly, AddingComponentsMatchesAFullRebuild) {
    tag_t leaf = make("leaf.prt");
    tag_t sub = make("sub.prt"); // no components yet: its tree starts with the first add
    tag_t top = make("top.prt");
    tag_t other = make("other.prt");
    tag_t inst = NULL_TAG;
    // sub stands twice in top and once in other before it has components of its own.
    for (const char* name : {"S1", "S2"})
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("sub.prt").c_str(), "", name, nullptr, nullptr, -1,
                                                &inst, nullptr),
                  0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(other, spec("sub.prt").c_str(), "", "S3", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    EXPECT_EQ(QX_ASSEM_ask_root_part_occ(sub), NULL_TAG);
    for (int i = 0; i < 5; ++i) {
        double origin[3] = {10.0 * i, 0, 0};
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(sub, spec("leaf.prt").c_str(), "", "", origin, nullptr, -1,
                                                &inst, nullptr),
                  0);
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("leaf.prt").c_str(), "", "", origin, nullptr, -1,
                                                &inst, nullptr),
                  0);
    }
    // A part that holds top: the new component's occurrences also grow in its tree.
    tag_t outer = make("outer.prt");
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(outer, spec("top.prt").c_str(), "", "T", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(sub, spec("leaf.prt").c_str(), "", "last", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);

    auto incremental = assembly_occurrence_snapshot();
    qx::rebuild_occurrences();
    EXPECT_EQ(assembly_occurrence_snapshot(), incremental);
    // The index of occurrences by part holds each occurrence under its part and nothing else.
    std::map<qx::Tag, std::set<qx::Tag>> by_part;
    for (auto& [tag, occurrence] : incremental)
        by_part[occurrence.prototype].insert(tag);
    EXPECT_EQ(qx::assembly_store().occurrences_of_part, by_part);

    // leaf under sub: 6 in sub's own tree, 12 in top (S1, S2), 6 in other, 12 in outer; under top: 5 + 5.
    int n = 0;
    tag_t* occs = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(NULL_TAG, leaf, &n, &occs), 0);
    EXPECT_EQ(n, 6 + 12 + 5 + 6 + 12 + 5);
    QX_free(occs);
    tag_t s3 = QX_ASSEM_ask_first_occ_of_part(other, sub);
    tag_t* children = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(s3, &children), 6);
    EXPECT_EQ(QX_ASSEM_ask_inst_of_part_occ(children[5]), inst);
    double transform[4][4];
    ASSERT_EQ(QX_ASSEM_ask_transform_of_occ(children[1], transform), 0);
    EXPECT_DOUBLE_EQ(transform[0][3], 10.0);
    QX_free(children);
}

// A component whose part could not be loaded finds it once a part of that name is made: the next
// add resolves it as a full rebuild would, and its occurrence gets the part.
TEST_F(CoreAssembly, AddingAfterAMissingPartAppearsResolvesIt) {
    tag_t leaf = make("leaf.prt");
    ASSERT_EQ(QX_PART_save(leaf), 0);
    tag_t top = make("top.prt");
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("leaf.prt").c_str(), "", "L", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    std::filesystem::remove(spec("leaf.prt"));
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &top, &status), 0);
    QX_PART_free_load_status(&status);
    tag_t* children = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(QX_ASSEM_ask_root_part_occ(top), &children), 1);
    tag_t missing = children[0];
    QX_free(children);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(missing), NULL_TAG);
    tag_t again = make("leaf.prt");
    tag_t other = make("other.prt");
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("other.prt").c_str(), "", "", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    tag_t found = QX_ASSEM_ask_first_occ_of_part(top, again);
    EXPECT_EQ(found, missing); // the same occurrence, now of the part
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(missing), again);
    EXPECT_NE(QX_ASSEM_ask_first_occ_of_part(top, other), NULL_TAG);
}

namespace {

// A project folder moved elsewhere opens with all its components: the saved references are
// relative to the part's folder, in one form, however the components were named when added.
TEST_F(CoreAssembly, ACopiedProjectFolderOpensWithAllItsComponents) {
    std::filesystem::create_directories(dir / "proj" / "sub");
    std::filesystem::create_directories(dir / "common");
    for (const char* name : {"proj/pin.prt", "proj/sub/plate.prt", "common/screw.prt"}) {
        tag_t part = make(name);
        ASSERT_EQ(QX_PART_save(part), 0);
    }
    tag_t top = make("proj/top.prt");
    std::string backslashed = spec("proj/pin.prt");
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    for (const std::string& child : {backslashed, spec("proj/sub/plate.prt"), spec("common/screw.prt")}) {
        tag_t instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, child.c_str(), "", "", nullptr, nullptr, -1, &instance,
                                                nullptr),
                  0)
            << child;
    }
    ASSERT_EQ(QX_PART_save(top), 0);
    std::string text = ortz::test::read_file(dir / "proj" / "top.prt");
    for (const char* saved :
         {R"("file": "pin.prt")", R"("file": "sub/plate.prt")", R"("file": "../common/screw.prt")"})
        EXPECT_NE(text.find(saved), std::string::npos) << saved;
    // Read without loading, the references name the files.
    int n = 0;
    char** names = nullptr;
    ASSERT_EQ(QX_PART_ask_file_child_names(spec("proj/top.prt").c_str(), &n, &names), 0);
    ASSERT_EQ(n, 3);
    std::string screw = names[2];
    QX_free_string_array(n, names);
    std::replace(screw.begin(), screw.end(), '\\', '/');
    EXPECT_EQ(screw, spec("common/screw.prt"));

    // The project and what it uses are copied elsewhere, the originals are gone.
    ASSERT_EQ(QX_PART_close_all(), 0);
    std::filesystem::create_directories(dir / "moved");
    std::filesystem::rename(dir / "proj", dir / "moved" / "proj");
    std::filesystem::rename(dir / "common", dir / "moved" / "common");
    tag_t opened = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(spec("moved/proj/top.prt").c_str(), &opened, &status), 0);
    EXPECT_EQ(status.failed, 0);
    QX_PART_free_load_status(&status);
    tag_t* instances = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_instances(opened, &n, &instances), 0);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < n; ++i) {
        tag_t child = QX_ASSEM_ask_child_of_instance(instances[i]);
        ASSERT_NE(child, NULL_TAG) << i;
        char file[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(child, file);
        std::string f = file;
        std::replace(f.begin(), f.end(), '\\', '/');
        EXPECT_NE(f.find("/moved/"), std::string::npos) << f;
    }
    QX_free(instances);
}

} // namespace
