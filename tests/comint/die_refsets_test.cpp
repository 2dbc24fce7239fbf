// Die reference sets down an insert group, false-body attributes and the insert-group profile type.
#include "engine_fixture.h"

#include "ortzcomint/die_refsets.h"
#include "ortzshare/sheet.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/refsets.h"

#include <cstring>

namespace {

using ortz::test::Table;

// top (mm) -> group (an insert group) -> two inserts; the project is the top part.
class DieRefsets : public EngineFixture {
protected:
    // Builds top -> group -> insert_a and insert_b. Only top carries SVX_PROJECT.
    void SetUp() override {
        EngineFixture::SetUp();
        set_app(2);
        insert_a = make("insert_a.prt");
        insert_b = make("insert_b.prt");
        group = make("group.prt");
        add(group, "insert_a.prt");
        add(group, "insert_b.prt");
        top = make("top.prt");
        QX_ATTR_assign_string(top, "SVX_PROJECT", "1");
        add(top, "group.prt");
        // The group's occurrence under top is the entry point handed to the reference-set calls.
        group_occ = QX_ASSEM_ask_first_occ_of_part(top, group);
        ASSERT_NE(group_occ, NULL_TAG);
    }
    // Here the parent is passed explicitly and the work part is left alone. Unlike the placement
    // helper, this one returns the instance, not an occurrence.
    tag_t add(tag_t parent, const std::string& file) {
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), "", "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        return inst;
    }
    // Returns the first reference set of that name in the part, or NULL_TAG when it has none.
    static tag_t refset_of(tag_t part, const char* name) {
        tag_t rs = NULL_TAG;
        QX_OBJ_cycle_by_name_and_type(part, name, QX_reference_set_type, &rs);
        return rs;
    }
    static int members(tag_t refset) {
        int n = 0;
        tag_t* list = nullptr;
        QX_ASSEM_ask_ref_set_members(refset, &n, &list);
        QX_free(list);
        return n;
    }
    // Returns the reference set an occurrence shows. The empty string stands for the whole part in
    // the tests below.
    static std::string shown(tag_t occ) {
        char name[QX_NAME_BUFSIZE] = "";
        QX_ASSEM_ask_ref_set_name(occ, name);
        return name;
    }
    // Returns the group occurrence first, then its direct children, one level deep only.
    std::vector<tag_t> tree() const {
        std::vector<tag_t> all{group_occ};
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(group_occ, &children);
        all.insert(all.end(), children, children + n);
        QX_free(children);
        return all;
    }
    tag_t insert_a = NULL_TAG, insert_b = NULL_TAG, group = NULL_TAG, top = NULL_TAG, group_occ = NULL_TAG;
};

TEST_F(DieRefsets, FalseIsMadeDownTheWholeGroup) {
    ASSERT_EQ(SVX_STD_change_refset(group_occ, "FALSE"), 0);
    EXPECT_NE(refset_of(insert_a, "FALSE"), NULL_TAG);
    // Each leaf insert gets an empty "FALSE". The group's "FALSE" holds its two children.
    EXPECT_EQ(members(refset_of(insert_a, "FALSE")), 0);
    EXPECT_NE(refset_of(insert_b, "FALSE"), NULL_TAG);
    ASSERT_NE(refset_of(group, "FALSE"), NULL_TAG);
    EXPECT_EQ(members(refset_of(group, "FALSE")), 2);
    for (tag_t occ : tree())
        EXPECT_EQ(shown(occ), "FALSE");
    // The call must leave the work part as it found it.
    EXPECT_EQ(CONTEXT_ask_work_part(), top);

    // Again: nothing more is created, nothing added twice.
    ASSERT_EQ(SVX_STD_change_refset(group_occ, "FALSE"), 0);
    // A second run finds the sets already there and does not add the children again, so the count
    // stays at 2.
    EXPECT_EQ(members(refset_of(group, "FALSE")), 2);
}

TEST_F(DieRefsets, ExistingGroupSetGetsMissingChildrenAndLevelsWithoutTheSetShowTheWholePart) {
    // The group has "TRUE" holding nothing yet; its inserts have no "TRUE" and are leaves.
    ASSERT_EQ(ASSY_set_work_part(group), 0);
    tag_t rs = NULL_TAG;
    double origin[3] = {0, 0, 0};
    // "TRUE" is created empty in the group while the group is the work part. Top is restored
    // before the call.
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", origin, nullptr, nullptr, 0, &rs), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(SVX_STD_change_refset(group_occ, "TRUE"), 0);
    // The existing set is filled with the two missing children rather than recreated.
    EXPECT_EQ(members(rs), 2);
    EXPECT_EQ(refset_of(insert_a, "TRUE"), NULL_TAG); // leaves get only "FALSE" made
    std::vector<tag_t> occs = tree();
    EXPECT_EQ(shown(occs[0]), "TRUE");
    for (std::size_t i = 1; i < occs.size(); ++i)
        EXPECT_EQ(shown(occs[i]), "");
}

TEST_F(DieRefsets, PartsOfOtherUnitsAreRefusedAndNullsAnswerMinusOne) {
    tag_t inch = make("inch_leaf.prt", QX_PART_UNITS_INCH);
    (void)inch;
    add(top, "inch_leaf.prt");
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, inch);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    // The inch leaf in a millimetre project is refused with -100, and no "FALSE" is made in it.
    EXPECT_EQ(SVX_STD_add_child_to_refset(occ, "FALSE"), -100);
    EXPECT_EQ(refset_of(inch, "FALSE"), NULL_TAG);
    // For "TRUE" a leaf needs nothing created, so the same occurrence answers 0.
    EXPECT_EQ(SVX_STD_add_child_to_refset(occ, "TRUE"), 0); // nothing to create for a leaf
    // A null occurrence answers -1 from every entry point. svx_has_refset also gives -1 for the
    // inch leaf.
    EXPECT_EQ(SVX_STD_change_refset(NULL_TAG, "TRUE"), -1);
    EXPECT_EQ(SVX_STD_add_child_to_refset(NULL_TAG, "TRUE"), -1);
    EXPECT_EQ(SVX_STD_replace_assem_refset(NULL_TAG, "TRUE"), -1);
    EXPECT_EQ(svx_has_refset(occ, "FALSE"), -1);
}

TEST_F(DieRefsets, ChangeInsideAParentOfOtherUnitsDisplaysItMeanwhile) {
    // An inch sub-assembly holding a millimetre insert, in a millimetre project.
    tag_t sub = make("sub_in.prt", QX_PART_UNITS_INCH);
    add(sub, "insert_a.prt");
    add(top, "sub_in.prt");
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t sub_occ = QX_ASSEM_ask_first_occ_of_part(top, sub);
    tag_t* children = nullptr;
    // The inch sub-assembly has exactly one child, the millimetre insert_a occurrence.
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(sub_occ, &children), 1);
    tag_t leaf = children[0];
    QX_free(children);
    // The change inside the inch parent succeeds, and afterwards both display and work part are
    // back on top.
    EXPECT_EQ(SVX_STD_change_refset(leaf, "FALSE"), 0);
    EXPECT_EQ(shown(leaf), "FALSE");
    EXPECT_EQ(QX_PART_ask_display_part(), top);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

class DieFalseBodies : public DieRefsets {
protected:
    // Writes the rows as sheet "INSERT" and reads them back. The caller must release the table
    // with sheet_release_memo.
    sheet_table read(const Table& rows) {
        ortz::test::write_workbook(dir / "insert.xls", "INSERT", rows);
        sheet_table table{};
        EXPECT_EQ(ORTZSHARE_read_spreadsheet(2, spec("insert.xls").c_str(), &table), 0);
        return table;
    }
    // Makes a 10 mm block in the given part, named so that "node::name" rows can find it. The part
    // is left as work part.
    tag_t body(tag_t part, const char* name) {
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"10", "10", "10"};
        tag_t feature = NULL_TAG, b = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &b), 0);
        QX_OBJ_set_name(b, name);
        return b;
    }
    static std::string attr(tag_t object, const char* title) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(object, title, value, &found);
        return found ? value : "<none>";
    }
};

TEST_F(DieFalseBodies, RowsNumberTheAttributesOfEachBody) {
    // The customer default supplies the prefix. Each matching row adds the body's next free
    // numbered attribute, starting at _0.
    qx::set_customer_default("SVX_FALSE_BODY_ATTR", "SVX_FB");
    tag_t punch = body(group, "PUNCH");
    tag_t pin = body(insert_b, "PIN");
    QX_ATTR_assign_string(insert_b, "INSERT_PIN", "1");
    // The second "::PUNCH" row sits one cell to the right, yet still gives CLEAR.
    // "INSERT_PIN::PIN" picks the PIN body of the part carrying INSERT_PIN. An unknown body is
    // passed over, and the ATTRIBUTES header ends the section.
    sheet_table table = read({{"PARAMETERS"},
                              {"CATALOG", "D"},
                              {"G1", "10"},
                              {"END"},
                              {"FALSE_ATTRIBUTES"},
                              {"::PUNCH", "CUT"},
                              {"", "::PUNCH", "", "CLEAR"},
                              {"INSERT_PIN::PIN", "PIERCE"},
                              {"::NO_SUCH_BODY", "X"},
                              {"ATTRIBUTES"},
                              {"::PUNCH", "NOT_IN_SECTION"}});
    EXPECT_EQ(SVX_INSERT_apply_flase_attr_section(&table, group, "FALSE_ATTRIBUTES"), 0);
    EXPECT_EQ(attr(punch, "SVX_FB_0"), "CUT");
    EXPECT_EQ(attr(punch, "SVX_FB_1"), "CLEAR");
    EXPECT_EQ(attr(punch, "SVX_FB_2"), "<none>");
    EXPECT_EQ(attr(pin, "SVX_FB_0"), "PIERCE");
    // The part updated again (every edit applies the section): nothing is added a second time.
    EXPECT_EQ(SVX_INSERT_apply_flase_attr_section(&table, group, "FALSE_ATTRIBUTES"), 0);
    EXPECT_EQ(attr(punch, "SVX_FB_1"), "CLEAR");
    EXPECT_EQ(attr(punch, "SVX_FB_2"), "<none>");
    EXPECT_EQ(attr(pin, "SVX_FB_1"), "<none>");

    // A null part answers -1. A section that is absent is not an error and answers 0.
    EXPECT_EQ(SVX_INSERT_apply_flase_attr_section(&table, NULL_TAG, "FALSE_ATTRIBUTES"), -1);
    EXPECT_EQ(SVX_INSERT_apply_flase_attr_section(&table, group, "MISSING"), 0);
    sheet_release_memo(&table);

    // A node no part carries, a header as the last row, a section of single cells.
    struct Case {
        Table rows;
        int rc;
    };
    // An unknown node, a section header as the last row, and rows of one cell each fail with -1.
    const Case cases[] = {
        {{{"FALSE_ATTRIBUTES"}, {"NOBODY::PUNCH", "X"}}, -1},
        {{{"CATALOG"}, {"FALSE_ATTRIBUTES"}}, -1},
        {{{"FALSE_ATTRIBUTES"}, {"::PUNCH"}, {"END"}}, -1},
    };
    for (const Case& c : cases) {
        sheet_table t = read(c.rows);
        EXPECT_EQ(SVX_INSERT_apply_flase_attr_section(&t, group, "FALSE_ATTRIBUTES"), c.rc);
        sheet_release_memo(&t);
    }
}

TEST_F(DieFalseBodies, ProfileTypeOfAnInsertGroup) {
    // Matching ignores case. Each profile name maps to codes 1 to 6, and an unknown name such as
    // OVAL gives 0.
    const std::pair<const char*, int> cases[] = {
        {"CIRCLE", 1}, {"rect", 2},          {"rect_fillet", 3}, {"RECT_SEMICIRCLE", 4},
        {"N_TYPE", 5}, {"n_fillet_type", 6}, {"OVAL", 0}};
    for (auto [text, code] : cases) {
        sheet_table t = read({{"COMMENT", "x"}, {"PROFILE_TYPE", text}});
        EXPECT_EQ(SVX_DGN_ask_insert_group_type(&t), code) << text;
        sheet_release_memo(&t);
    }
    // A PROFILE_TYPE row with no value cell also gives 0.
    sheet_table none = read({{"COMMENT", "x"}, {"PROFILE_TYPE"}});
    EXPECT_EQ(SVX_DGN_ask_insert_group_type(&none), 0);
    sheet_release_memo(&none);
}

} // namespace
