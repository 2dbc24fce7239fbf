// The component visibility page of the assembly drawing dialog, driven by script on a small project:
// the lists for a side value and a component type, the name pattern, assigning a value (older
// titles removed), dependents picked with their parent, the selection filter, and the filtered list.
#include "bom_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/drafting.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <string>
#include <vector>

using namespace bom_test;

extern "C" int KQ_DR_ATT_constructor_cb(int dialog_id, KQ_DR_draw_p_t draw);

namespace {

std::string string_attribute(tag_t part, const char* title) {
    int found = 0;
    if (QX_ATTR_find_attribute(part, QX_ATTR_string, title, &found) != 0 || found == 0) return "<none>";
    QX_ATTR_value_t value{};
    if (QX_ATTR_read_value(part, title, QX_ATTR_string, &value) != 0) return "<none>";
    std::string out = value.string != nullptr ? value.string : "";
    QX_free(value.string);
    return out;
}

class VisibilityPage : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        build_project();
        // The plate still carries an older side title; one pin is left out of every view.
        QX_ATTR_assign_string(plate, "ZB_SIDE", "b");
        QX_ATTR_assign_string(screw, "KQ_SIDE", "none");
        QX_DEFAULTS_set_value("KQ_Drawing_ComponentTypes1", "PLATE,PIN");
    }
};

} // namespace

TEST_F(VisibilityPage, ListsAssignAndPattern) {
    auto& user = qx::scripted_user();
    user.switch_page(2)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_FILT_VALUE"), (std::vector<std::string>{"A", "B", "HIDE"}));
            EXPECT_EQ(d.text("OPT_FILT_VALUE"), "A");
            EXPECT_EQ(d.label("LBL_SEL_COMP"), "A Components");
            // The screw says "none": in neither list.
            EXPECT_EQ(d.entries("MLT_ALL_COMP"), (std::vector<std::string>{"plate", "pin", "ejector_sub"}));
            EXPECT_TRUE(d.entries("LST_SEL_COMP").empty());
        })
        .choose_text("OPT_FILT_VALUE", "B")
        .check([](const qx::DialogView& d) {
            // ZB_SIDE "b" counts as the side (case ignored).
            EXPECT_EQ(d.entries("LST_SEL_COMP"), (std::vector<std::string>{"plate"}));
            EXPECT_EQ(d.entries("MLT_ALL_COMP"), (std::vector<std::string>{"pin", "ejector_sub"}));
        })
        .choose_text("OPT_FILT_VALUE", "A")
        .select_entries("MLT_ALL_COMP", {0})
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.selection().size(), 1u); })
        .activate("ACT_ASSIGN_ATTRIB")
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("LST_SEL_COMP"), (std::vector<std::string>{"plate"}));
            EXPECT_EQ(d.entries("MLT_ALL_COMP"), (std::vector<std::string>{"pin", "ejector_sub"}));
        })
        // The pattern must occur letter for letter.
        .set_text("STR_FILT_COMP", "ej")
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("MLT_ALL_COMP"), (std::vector<std::string>{"ejector_sub"}));
        })
        .set_text("STR_FILT_COMP", "EJ")
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.entries("MLT_ALL_COMP").empty()); })
        .set_text("STR_FILT_COMP", "")
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.entries("MLT_ALL_COMP").size(), 2u); })
        // Component types from the customer defaults.
        .choose("OPT_FILT_NAME", 1)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_FILT_VALUE"), (std::vector<std::string>{"PLATE", "PIN"}));
            EXPECT_EQ(d.label("LBL_SEL_COMP"), "PLATE Components");
        })
        .choose_text("OPT_FILT_VALUE", "PIN")
        .select_entries("MLT_ALL_COMP", {1})
        .activate("ACT_ASSIGN_ATTRIB")
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(user.report(), "");
    // Assign wrote the new title on the part and took the older one away. The undo mark of the
    // cancelled command stays, so the values are in the parts.
    EXPECT_EQ(string_attribute(plate, "KQ_SIDE"), "A");
    EXPECT_EQ(string_attribute(plate, "ZB_SIDE"), "<none>");
    EXPECT_EQ(string_attribute(pin, "KQ_COMPONENT_NAME"), "PIN");
}

TEST_F(VisibilityPage, DependentsComeWithTheirParent) {
    auto& user = qx::scripted_user();
    user.switch_page(2)
        .set_value("TGL_DEPEND", 1)
        .choose_text("MLT_ALL_COMP", "ejector_sub")
        .check([](const qx::DialogView& d) {
            // The sub-assembly and its screw: both occurrences are in the dialog's selection.
            EXPECT_EQ(d.selection().size(), 1u + 1u);
        })
        .activate("ACT_ASSIGN_ATTRIB")
        .press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(string_attribute(sub, "KQ_SIDE"), "A");
    EXPECT_EQ(string_attribute(screw, "KQ_SIDE"), "A");
}

TEST_F(VisibilityPage, ComponentDrawingHidesThePage) {
    KQ_DR_draw_t draw{};
    kq_dr_draw_init(&draw);
    draw.dialog_type = KQ_DR_COMPONENT_DRAWING;
    qx::scripted_user().check(
        [&](const qx::DialogView& d) { EXPECT_EQ(KQ_DR_ATT_constructor_cb(d.id(), &draw), 0); });
    // Any dialog with the page's items will do: the main dialog file.
    qx::scripted_user().press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(draw.component_count, 0);
    kq_dr_draw_free(&draw);
}

TEST(FilteredList, UniqueTagsHeadAlwaysThere) {
    KQ_DR_filt_comp_list_t* list = kq_dr_filt_list_create();
    EXPECT_EQ(kq_dr_filt_list_count(list), 1); // the empty head
    kq_dr_filt_list_add(7, "a", list);
    EXPECT_EQ(kq_dr_filt_list_count(list), 1); // the head took it
    kq_dr_filt_list_add(8, "b", list);
    kq_dr_filt_list_add(7, "again", list);
    kq_dr_filt_list_add(9, "c", nullptr);
    EXPECT_EQ(kq_dr_filt_list_count(list), 2);
    tag_t tag = 99;
    kq_dr_filt_list_tag_at(list, 1, &tag);
    EXPECT_EQ(tag, 8u);
    kq_dr_filt_list_tag_at(list, 2, &tag);
    kq_dr_filt_list_tag_at(list, -1, &tag);
    EXPECT_EQ(tag, 8u);
    KQ_DR_delete_filtered_list(&list);
    EXPECT_EQ(list, nullptr);
}
