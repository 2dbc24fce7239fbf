// Lists of an edited standard part: SUBCOMPONENT with its parent and children, the parts below an
// occurrence breadth first, REFSET from the occurrence.
#include "engine_fixture.h"

#include "ortzcomint/std_edit_part.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"

namespace {

class StdEditPart : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        for (const char* name : {"washer.prt", "nut.prt"})
            make(name);
        tag_t screw = make("screw.prt");
        QX_ATTR_assign_integer(screw, "ZB_STANDARD_PART", 1);
        add(screw, "washer.prt");
        add(screw, "nut.prt");
        add(screw, "nut.prt");
        tag_t set = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, nullptr, 0, &set), 0);
        top = make("top.prt");
        add(top, "screw.prt", "TRUE");
        root = QX_ASSEM_ask_root_part_occ(top);
        screw_occ = child(root, 0);
        washer_occ = child(screw_occ, 0);
    }
    void add(tag_t parent, const char* file, const char* refset = "") {
        double origin[3] = {0, 0, 0};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), refset, "", origin, axes, -1,
                                                &inst, nullptr),
                  0);
    }
    static tag_t child(tag_t occ, int index) {
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(occ, &children);
        tag_t out = index < n ? children[index] : NULL_TAG;
        QX_free(children);
        return out;
    }
    tag_t top = NULL_TAG, root = NULL_TAG, screw_occ = NULL_TAG, washer_occ = NULL_TAG;
};

constexpr const char* kEditItems =
    R"({"id":"STD_NAME","kind":"text","value":""},{"id":"STD_OPT","kind":"option_menu","entries":["Add","Edit"],"value":0},)"
    R"({"id":"COMPONENT_LAB","kind":"label","label":"Component"},{"id":"SUBCOMPONENT","kind":"option_menu","entries":[],"value":0},)"
    R"({"id":"REFSET","kind":"option_menu","entries":["TRUE","FALSE","None"],"value":2})";

TEST_F(StdEditPart, SubcomponentListsTheParentAndEachChildPartOnce) {
    run_in_dialog(dir, kEditItems, [&](int dialog) {
        EXPECT_EQ(zb_std_add_to_subcomp_item(dialog, screw_occ), 0);
        auto v = qx::open_dialog();
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->entries("SUBCOMPONENT"), (std::vector<std::string>{"screw", "washer", "nut"}));
        EXPECT_TRUE(v->sensitive("SUBCOMPONENT"));
        EXPECT_EQ(zb_std_add_to_subcomp_item(dialog, washer_occ), 0);
        EXPECT_EQ(v->entries("SUBCOMPONENT"), (std::vector<std::string>{"washer", "..\\screw"}));
        EXPECT_EQ(v->text("STD_NAME"), "washer");
        EXPECT_EQ(zb_std_add_to_subcomp_item(dialog, child(screw_occ, 1)), 0);
        EXPECT_EQ(v->entries("SUBCOMPONENT").size(), 2u);
        EXPECT_EQ(zb_std_add_to_subcomp_item(dialog, NULL_TAG), -1);
        EXPECT_EQ(zb_set_std_refset(dialog, screw_occ), 0);
        EXPECT_EQ(v->integer("REFSET"), 0);
        EXPECT_EQ(zb_set_std_refset(dialog, washer_occ), -1);
    });
}

TEST_F(StdEditPart, PartsBelowAnOccurrenceBreadthFirst) {
    qx_list_p_t list = nullptr;
    EXPECT_EQ(zb_std_ask_part_occ_child_list(NULL_TAG, &list), -1);
    ASSERT_EQ(zb_std_ask_part_occ_child_list(root, &list), 0);
    int count = 0;
    QX_LIST_ask_count(list, &count);
    ASSERT_EQ(count, 3);
    tag_t first = NULL_TAG;
    QX_LIST_ask_item(list, 0, &first);
    EXPECT_EQ(first, screw_occ);
    tag_t match = NULL_TAG;
    EXPECT_EQ(zb_std_is_part_occ_in_proto_list(child(screw_occ, 2), list, &match), 1);
    EXPECT_EQ(match, child(screw_occ, 1));
    EXPECT_EQ(zb_std_is_part_occ_in_proto_list(root, list, &match), 0);
    QX_LIST_delete(&list);
}

} // namespace
