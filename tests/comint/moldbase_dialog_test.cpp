// The mold-base command end to end on the shipped library: adding a mold base (plates and
// mold-base parts linked to it), changing it in place, replacing it after the question, a replace
// whose install fails, turning it, the fit to the layout, and every host call of add and replace
// failing in turn.
#include "moldbase_fixture.h"

#include "ortzshare/datafile.h"
#include "qx/assemblies.h"
#include "qx/modeling.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "std_dialogs/moldbase_internal.h"

#include <cmath>
#include <filesystem>
#include <set>

namespace {

using Strings = std::vector<std::string>;

class MoldbaseDialog : public MoldbaseFixture {};

TEST_F(MoldbaseDialog, AddsChangesAndReplacesTheMoldBase) {
    int user_mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "user step", &user_mark), 0);
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.entries("CATALOG"), (Strings{"ORTZ_MM"}));
        EXPECT_EQ(v.entries("TYPE"), (Strings{"2P", "3P", "3P_NO_RUNNER"}));
        EXPECT_EQ(v.entries("PARTLIST"), (Strings{"2025", "2530", "3035", "4045"}));
        EXPECT_EQ(v.text("PARTLIST"), "2025"); // no layout: the first size
        EXPECT_TRUE(v.visible("OPT_0"));
        EXPECT_TRUE(v.visible("OPT_1"));
        EXPECT_FALSE(v.visible("OPT_2"));
        EXPECT_EQ(v.label("OPTL_0"), "A_H");
        EXPECT_TRUE(v.visible("CONCEPT_DESIGN")); // the type has a concept sheet
        EXPECT_EQ(v.integer("CONCEPT_DESIGN"), 0);
    });
    add_two_plate();
    tag_t mb = moldbase();
    ASSERT_NE(mb, NULL_TAG);
    EXPECT_EQ(text_attribute(mb, "ZB_MOLDBASE"), "/moldbase/metric/ortz/moldbase_2p_mm.prt");
    EXPECT_EQ(text_attribute(mb, "ZB_MOLDBASE_DIM"), "ORTZ_MM#2P#2530#");
    EXPECT_EQ(text_attribute(mb, "ZB_STD_OPT_LAB"), "A_H*B_H* * * * * * * * *");
    EXPECT_EQ(text_attribute(mb, "ZB_STD_OPT_DIM"), "60*50* * * * * * * * *");
    EXPECT_EQ(text_attribute(mb, "CATALOG"), "ORTZ-2P-2530");
    EXPECT_EQ(expression(mb, "supp_pock"), 1);
    EXPECT_EQ(expression(mb, "A_H"), 60);
    tag_t a_plate = loaded("mb_a_plate_mm");
    EXPECT_EQ(formula(a_plate, "PLATE_H"), "\"proj_top_moldbase_2p_mm\"::A_H");
    EXPECT_EQ(expression(a_plate, "PLATE_W"), 250);
    EXPECT_EQ(expression(loaded("mb_guide_pin_mm"), "PIN_LENGTH"), 100);
    // The plate's body follows its expressions.
    double box[6] = {};
    ASSERT_EQ(QX_MODL_ask_assembly_box(a_plate, box), 0);
    EXPECT_NEAR(box[5] - box[2], 60, 1e-6);
    // The user's step is still there, and the Apply is a step of its own.
    EXPECT_EQ(mark_names(), (Strings{"user step", "Mold Base Design"}));

    // The same model again: changed in place, nothing asked; the saved choices come back.
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.text("PARTLIST"), "2530");
        EXPECT_EQ(v.text("OPT_0"), "60");
        EXPECT_EQ(v.entries("LIST_DIM")[0], "index = 2530");
    });
    user.choose_text("PARTLIST", "3035");
    user.choose_text("OPT_1", "80");
    user.press_ok();
    KQ_MOLDBASE_entry();
    EXPECT_EQ(moldbase(), mb);
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::Choice, "Confirming"));
    EXPECT_EQ(expression(loaded("mb_b_plate_mm"), "PLATE_H"), 80);
    EXPECT_EQ(expression(loaded("mb_a_plate_mm"), "PLATE_W"), 300);
    EXPECT_EQ(expression(loaded("mb_guide_pin_mm"), "PIN_DIA"), 25);

    // Another model, declined: nothing changes.
    user.choose_text("TYPE", "3P");
    user.press_ok();
    user.answer_choice(2);
    KQ_MOLDBASE_entry();
    EXPECT_EQ(moldbase(), mb);
    EXPECT_EQ(loaded("mb_stripper_mm"), NULL_TAG);

    // Accepted: the old mold base is closed, the three-plate one sized from its "index" rows.
    user.choose_text("TYPE", "3P");
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.entries("OPT_0"), (Strings{"60", "70"}));
        EXPECT_FALSE(v.visible("OPT_1")); // one record left: no further level
    });
    user.press_ok();
    user.answer_choice(1);
    KQ_MOLDBASE_entry();
    tag_t three = moldbase();
    ASSERT_NE(three, NULL_TAG);
    EXPECT_EQ(loaded("proj_top_moldbase_2p_mm"), NULL_TAG);
    EXPECT_EQ(text_attribute(three, "ZB_MOLDBASE"), "/moldbase/metric/ortz/moldbase_3p_mm.prt");
    EXPECT_EQ(expression(loaded("mb_stripper_mm"), "PLATE_H"), 30);
    EXPECT_EQ(formula(loaded("mb_a_plate_mm"), "PLATE_W"), "\"proj_top_moldbase_3p_mm\"::mold_w");
    // One step for each Apply that changed the model; the declined one left none.
    EXPECT_EQ(mark_names(),
              (Strings{"user step", "Mold Base Design", "Mold Base Design", "Mold Base Design"}));
}

TEST_F(MoldbaseDialog, ConceptMoldBaseFromTheTemplate) {
    auto& user = qx::scripted_user();
    user.set_value("CONCEPT_DESIGN", 1);
    user.press_ok();
    KQ_MOLDBASE_entry();
    tag_t concept_part = NULL_TAG;
    ASSERT_EQ(TOOLING_ask_attribute_part("CONCEPT_MOLDBASE", &concept_part), 0);
    ASSERT_NE(concept_part, NULL_TAG);
    EXPECT_EQ(moldbase(), concept_part);
    EXPECT_EQ(text_attribute(concept_part, "ZB_MOLDBASE"), "/moldbase/metric/ortz/moldbase_2p_mm.prt");
    EXPECT_EQ(text_attribute(concept_part, "TEMPLATE_DATA_FILE"), "/moldbase/metric/ortz_2p.xs4::SIZES");
    EXPECT_EQ(text_attribute(concept_part, "ORIGINAL_NAME"), "moldbase_2p_mm");
    EXPECT_EQ(text_attribute(concept_part, "STANDARD_CLASSIFICATION"), "2P");
    EXPECT_EQ(text_attribute(concept_part, "STANDARD_TITLE"), "2025");
    EXPECT_EQ(text_attribute(concept_part, "EXPNAME0"), "index = 2025");
    // The dimensions became expressions of the template, the concept sheet's record set its own.
    EXPECT_EQ(expression(concept_part, "mold_w"), 200);
    EXPECT_EQ(expression(concept_part, "A_H"), 40);
    EXPECT_EQ(expression(concept_part, "PLATE_COUNT"), 8);
    // The block is as high as the stack of that size: two clamping plates, A, B, support plate and
    // spacer blocks (25 + 40 + 40 + 30 + 70 + 25).
    EXPECT_EQ(expression(concept_part, "mold_h"), 230);
    // The clone names of the model's parts, each child as the pair of its source and new name.
    EXPECT_EQ(text_attribute(concept_part, "CHILD_ORIGINAL_NAME0"), "mb_bot_clamp_mm");
    EXPECT_EQ(text_attribute(concept_part, "CHILD_CURRENT_NAME0"), "proj_mb_bot_clamp_mm");
    EXPECT_EQ(text_attribute(concept_part, "CHILD_ORIGINAL_NAME1"), "mb_spacer_mm");
    EXPECT_EQ(text_attribute(concept_part, "CHILD_CURRENT_PART_NUMBER0"), "<none>"); // managed mode only

    // Same model, another type of it is not there; the three-plate type is another model: asked,
    // removed on the first button, and nothing new in that run.
    user.choose_text("TYPE", "3P");
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.integer("CONCEPT_DESIGN"), 1); });
    user.press_ok();
    user.answer_question(1);
    KQ_MOLDBASE_entry();
    EXPECT_EQ(moldbase(), NULL_TAG);
    // With a real mold base and no concept one, the concept road changes nothing.
    add_two_plate();
    tag_t real = moldbase();
    ASSERT_NE(real, NULL_TAG);
    EXPECT_EQ(kq_moldbase_add_concept(0), 0);
    EXPECT_EQ(moldbase(), real);
}

// A mold base or concept mold base whose install or component add fails shows the project top for
// nothing: the displayed and the work part come back as the user had them, and no mold base is left.
TEST_F(MoldbaseDialog, FailedInstallLeavesTheDisplayedAndWorkPart) {
    tag_t other = make("proj_other.prt");
    ASSERT_EQ(QX_PART_save(other), 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    tag_t instance = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("proj_other.prt").c_str(), "", "", nullptr, nullptr, -1,
                                            &instance, nullptr),
              0);
    struct Case {
        const char* failing;
        tag_t displayed, work;
    };
    const Case cases[] = {{"QX_PART_copy_files_as_new_parts", other, other},
                          {"QX_PART_copy_files_as_new_parts", top, other},
                          {"TOOLING_add_component_to_assy", other, other},
                          {"TOOLING_add_component_to_assy", top, other}};
    auto& user = qx::scripted_user();
    user.set_value("CONCEPT_DESIGN", 1);
    user.check([&](const qx::DialogView& v) {
        char spec[QX_FSPEC_BUFSIZE] = "";
        ASSERT_EQ(ORTZSHARE_ask_mold_fspec(TOOLING_get_wizard_type(), kq_moldbase_ask_model(), spec), 0);
        for (bool concept_road : {true, false})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(concept_road ? "concept " : "") + c.failing +
                             (c.displayed == top ? " in the assembly" : " on its own"));
                ASSERT_EQ(PART_set_displayed_part(c.displayed), 0);
                ASSERT_EQ(ASSY_set_work_part(c.work), 0);
                QX_TEST_fail_call(c.failing, 1, 1, 0);
                EXPECT_EQ(concept_road ? kq_moldbase_add_concept(v.id()) : kq_moldbase_install(v.id(), spec),
                          -1);
                QX_TEST_clear_failures();
                EXPECT_EQ(QX_PART_ask_display_part(), c.displayed);
                EXPECT_EQ(CONTEXT_ask_work_part(), c.work);
                EXPECT_EQ(moldbase(), NULL_TAG);
            }
        PART_set_displayed_part(top);
        ASSY_set_work_part(top);
    });
    user.press_cancel();
    KQ_MOLDBASE_entry();
    EXPECT_EQ(moldbase(), NULL_TAG);
}

// A part of the model's file name loaded from the project (not the model file itself) keeps the
// rename method from naming the new mold base after it: the user is asked whether to clone instead;
// No adds nothing, Yes adds the mold base as a clone.
TEST_F(MoldbaseDialog, APartOfTheModelsNameLoadedAsksForTheCloneMethod) {
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& v) {
        char spec[QX_FSPEC_BUFSIZE] = "";
        ASSERT_EQ(ORTZSHARE_ask_mold_fspec(TOOLING_get_wizard_type(), kq_moldbase_ask_model(), spec), 0);
        const std::string model = spec;
        const std::string leaf = model.substr(model.find_last_of("/\\") + 1);
        make(leaf.c_str());
        PART_set_displayed_part(top);
        ASSY_set_work_part(top);
        for (int answer : {2, 1}) {
            SCOPED_TRACE(answer == 1 ? "Yes" : "No");
            EXPECT_EQ(kq_moldbase_install(v.id(), spec), answer == 1 ? 0 : -1);
            EXPECT_TRUE(
                qx::transcript_has_text("Part already exists, fail to add mold base with rename method."));
            EXPECT_EQ(moldbase() != NULL_TAG, answer == 1);
        }
    });
    user.answer_question(2); // No
    user.answer_question(1); // Yes
    user.press_cancel();
    KQ_MOLDBASE_entry();
    EXPECT_EQ(qx::scripted_user().pending(), 0u);
}

TEST_F(MoldbaseDialog, EditComponentsOpensTheStandardPartDialogOnTheMoldBaseCatalog) {
    add_two_plate();
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) { EXPECT_TRUE(v.sensitive("BUTT_GRP", 3)); });
    user.activate("BUTT_GRP", 3);
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.file(), "zb_standard_ui.dlg");
        EXPECT_EQ(v.title(), "Edit Moldbase Components");
        EXPECT_EQ(v.entries("CAT"), (Strings{"ORTZ_MB_PARTS"}));
        EXPECT_EQ(v.entries("PARTLIST"), (Strings{"----Guide Elements----", "Guide Pin", "----Ejection----",
                                                  "Return Pin", "----Plates----", "Plate"}));
    });
    user.press_cancel(); // the standard-part dialog ends with 3: the mold-base dialog closes too
    KQ_MOLDBASE_entry();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogClosed, "response 9"));
    EXPECT_EQ(qx::scripted_user().pending(), 0u);
}

// A type of the same model whose sub-assembly switch is 0 shows the runner group as "Empty".
TEST_F(MoldbaseDialog, TypeFieldSwitchesTheSubAssemblyReferenceSet) {
    auto& user = qx::scripted_user();
    user.choose_text("TYPE", "3P");
    user.press_ok();
    KQ_MOLDBASE_entry();
    tag_t group = loaded("mb_runner_group_mm");
    ASSERT_NE(group, NULL_TAG);
    auto refset = [&] {
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, group);
        char name[QX_NAME_BUFSIZE] = "?";
        QX_ASSEM_ask_ref_set_name(occ, name);
        return std::string(name);
    };
    EXPECT_EQ(refset(), "");
    auto switch_to = [&](const char* type) {
        user.choose_text("TYPE", type);
        user.press_ok();
        KQ_MOLDBASE_entry();
    };
    switch_to("3P_NO_RUNNER");
    EXPECT_EQ(refset(), "Empty");
    // The group switched off leaves the parts list as a whole, and comes back with its type.
    EXPECT_EQ(text_attribute(group, "PLIST_IGNORE_SUBASSEMBLY"), "1");
    switch_to("3P");
    EXPECT_EQ(refset(), "");
    EXPECT_EQ(text_attribute(group, "PLIST_IGNORE_SUBASSEMBLY"), "<none>");
    // A group the user hid from the parts list stays hidden when a type switches it on again.
    ASSERT_EQ(QX_ATTR_assign_string(group, "PLIST_IGNORE_SUBASSEMBLY", "1"), 0);
    switch_to("3P_NO_RUNNER");
    switch_to("3P");
    EXPECT_EQ(text_attribute(group, "PLIST_IGNORE_SUBASSEMBLY"), "1");
}

TEST_F(MoldbaseDialog, FailedInstallOfTheNewMoldBaseBringsTheOldOneBack) {
    add_two_plate();
    tag_t mb = moldbase();
    ASSERT_NE(mb, NULL_TAG);
    auto& user = qx::scripted_user();
    user.choose_text("TYPE", "3P");
    user.check([](const qx::DialogView&) { QX_TEST_fail_call("TOOLING_add_component_to_assy", 1, 1, 0); });
    user.press_ok();
    user.answer_choice(1);
    KQ_MOLDBASE_entry();
    QX_TEST_clear_failures();
    tag_t back = moldbase();
    ASSERT_NE(back, NULL_TAG);
    EXPECT_EQ(text_attribute(back, "ZB_MOLDBASE"), "/moldbase/metric/ortz/moldbase_2p_mm.prt");
    EXPECT_EQ(expression(back, "A_H"), 60);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

// A change whose model update fails stops the Apply with its own message, naming the part and the
// reason: the mold base keeps its size, nothing is said about the parts placed on it, and the
// Apply leaves no undo step. Each model update of the change is made to fail in turn.
TEST_F(MoldbaseDialog, FailedChangeStopsTheApplyAndLeavesNoStep) {
    add_two_plate();
    tag_t mb = moldbase();
    ASSERT_NE(mb, NULL_TAG);
    const Strings marks = mark_names();
    auto& user = qx::scripted_user();
    bool expressions_failed = false;
    for (int skip = 0; skip < 6 && !expressions_failed; ++skip) {
        SCOPED_TRACE(skip);
        qx::clear_transcript();
        user.choose_text("OPT_0", "70");
        user.check([skip](const qx::DialogView&) { QX_TEST_fail_call("QX_MODL_update", 670031, 1, skip); });
        user.press_ok();
        KQ_MOLDBASE_entry();
        QX_TEST_clear_failures();
        if (expression(mb, "A_H") == 70) {
            // This update was not one of the change's: undo it and try the next one.
            int mark = 0;
            ASSERT_EQ(UNDO_TQ_ask_newest_mark(1, &mark), 0);
            ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
            ASSERT_EQ(UNDO_TQ_delete_mark(mark, nullptr), 0);
            continue;
        }
        expressions_failed = qx::transcript_has_text("proj_top_moldbase_2p_mm.prt expressions\nThe modeling "
                                                     "kernel could not complete the operation\nThe "
                                                     "mold base keeps its former size.");
        EXPECT_EQ(expression(mb, "A_H"), 60);
        EXPECT_EQ(expression(loaded("mb_a_plate_mm"), "PLATE_H"), 60);
        EXPECT_EQ(mark_names(), marks);
        EXPECT_FALSE(qx::transcript_has_text("Not every part placed on the mold base could follow it"));
    }
    EXPECT_TRUE(expressions_failed);
}

TEST_F(MoldbaseDialog, RotateTurnsTheMoldBaseAboutZ) {
    add_two_plate();
    auto& user = qx::scripted_user();
    user.activate("BUTT_GRP", 2);
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.integer("BUTT_GRP"), -1); });
    user.press_cancel();
    KQ_MOLDBASE_entry();
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, moldbase());
    double t[4][4];
    ASSERT_EQ(QX_ASSEM_ask_transform_of_occ(occ, t), 0);
    // The X axis now points along Y, the Y axis along -X; the origin stays.
    EXPECT_NEAR(t[0][0], 0, 1e-9);
    EXPECT_NEAR(t[1][0], 1, 1e-9);
    EXPECT_NEAR(t[0][1], -1, 1e-9);
    EXPECT_NEAR(t[1][1], 0, 1e-9);
    EXPECT_NEAR(t[0][3], 0, 1e-9);
    EXPECT_EQ(kq_moldbase_rotate(90), 0);
    ASSERT_EQ(QX_ASSEM_ask_transform_of_occ(occ, t), 0);
    EXPECT_NEAR(t[0][0], -1, 1e-9);
}

// A layout part: the size text and the automatic size.
class MoldbaseLayout : public MoldbaseFixture {
protected:
    tag_t add_layout(double x1, double x0, double y1, double y0, double z1, double z0) {
        tag_t layout = make("proj_layout.prt");
        QX_ATTR_assign_string(layout, "ZB_LAYOUT", "1");
        tag_t exp = NULL_TAG;
        const std::pair<const char*, double> values[] = {{"zb_layout_x1", x1}, {"zb_layout_x0", x0},
                                                         {"zb_layout_y1", y1}, {"zb_layout_y0", y0},
                                                         {"zb_layout_z1", z1}, {"zb_layout_z0", z0}};
        for (const auto& [name, value] : values)
            EXPECT_EQ(QX_EXP_create_in_part(layout, (std::string(name) + "=" + std::to_string(value)).c_str(),
                                            &exp),
                      0);
        EXPECT_EQ(QX_PART_save(layout), 0);
        EXPECT_EQ(PART_set_displayed_part(top), 0);
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("proj_layout.prt").c_str(), "", "", origin, axes,
                                                -1, &instance, nullptr),
                  0);
        EXPECT_EQ(ASSY_set_work_part(top), 0);
        return layout;
    }
    std::string chosen_size() {
        std::string size;
        auto& user = qx::scripted_user();
        user.check([&](const qx::DialogView& v) { size = v.text("PARTLIST"); });
        user.press_cancel();
        KQ_MOLDBASE_entry();
        return size;
    }
};

TEST_F(MoldbaseLayout, SizeTextOfTheLayout) {
    add_layout(100, 400, 250, 0, 120.5, -80);
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.text("TEXTWIN"), "W = 300  Z_up   = 120.5|L = 250  Z_down = 80");
    });
    user.press_cancel();
    KQ_MOLDBASE_entry();
    kq_moldbase_layout_size_t size{};
    ASSERT_EQ(kq_moldbase_ask_layout_size(&size), 0);
    EXPECT_DOUBLE_EQ(size.width, 350);
    EXPECT_DOUBLE_EQ(size.length, 300);
    EXPECT_DOUBLE_EQ(size.up, 145.5);
    EXPECT_DOUBLE_EQ(size.down, 105);
}

TEST_F(MoldbaseLayout, FirstSizeThatHoldsTheLayoutWithItsMargins) {
    struct Case {
        double w, l;
        const char* size;
    };
    // Sizes 200x250, 250x300, 300x350, 400x450; a margin of 25 on each side.
    for (const Case& c :
         {Case{150, 200, "2025"}, Case{151, 200, "2530"}, Case{240, 250, "3035"}, Case{500, 400, "4045"}}) {
        SCOPED_TRACE(c.size);
        tag_t layout = add_layout(c.w, 0, c.l, 0, 50, -50);
        EXPECT_EQ(chosen_size(), c.size);
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, layout);
        ASSY_set_work_part(top);
        QX_ASSEM_remove_instance(QX_ASSEM_ask_inst_of_part_occ(occ));
        QX_PART_close(layout, 0);
    }
}

TEST_F(MoldbaseDialog, OtherApplicationsHaveNoMoldBaseCommand) {
    set_app(2);
    KQ_MOLDBASE_entry();
    EXPECT_TRUE(qx::transcript_has_text("No mold base directory."));
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::DialogShown, "Mold Base Design"));
}

// A small mold-base library of the test's own: two types (models A and B, each one plate whose
// height follows the mold base), so that every host call of an Apply can be failed in turn.
class MoldbaseMini : public MoldbaseFixture {
protected:
    void SetUp() override {
        MoldbaseFixture::SetUp();
        using ortz::test::Table;
        const auto root = dir / "mini_tree";
        qx::set_environment_variable("CAVORA_DIR", root.string().c_str());
        std::filesystem::create_directories(root / "moldbase" / "mini");
        ortz::test::write_workbook(
            root / "moldbase" / "moldbase_reg.xls",
            {{"METRIC", Table{{"CATALOG", "SHEET"}, {"MINI", "MINI"}}},
             {"MINI", Table{{"TYPE", "CAT_DAT", "MODEL", "KIND"},
                            {"A", "/moldbase/mini/sizes.xs4::SIZES", "/moldbase/mini/mini_a.prt", "1"},
                            {"B", "/moldbase/mini/sizes.xs4::SIZES", "/moldbase/mini/mini_b.prt", "2"},
                            {"C", "/moldbase/../../outside.xs4::SIZES", "/moldbase/mini/mini_a.prt", "3"}}}});
        // A workbook beside the data tree, which a type names through "..".
        ortz::test::write_workbook(
            dir / "outside.xls", "SIZES",
            Table{{"PARAMETERS"}, {"index", "mold_w", "mold_l"}, {"SECRET", "1", "1"}, {"END"}});
        ortz::test::write_workbook(root / "moldbase" / "mini" / "sizes.xls", "SIZES",
                                   Table{{"INDEX_MODE", "0"},
                                         {"PARAMETERS"},
                                         {"index", "mold_w", "mold_l", "H"},
                                         {"S1", "100", "100", "30,40"},
                                         {"END"},
                                         {"EXPRESSIONS"},
                                         {"mini_plate::PLATE_H", "<ZB_MOLDBASE>::H"}});
        const std::string folder = (root / "moldbase" / "mini").string();
        tag_t plate = NULL_TAG;
        ASSERT_EQ(QX_PART_new((folder + "/mini_plate.prt").c_str(), QX_PART_UNITS_MM, &plate), 0);
        tag_t exp = NULL_TAG;
        ASSERT_EQ(QX_EXP_create_in_part(plate, "PLATE_H=10", &exp), 0);
        const double corner[3] = {0, 0, 0};
        const char* const lengths[3] = {"100", "100", "PLATE_H"};
        tag_t block = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &block), 0);
        ASSERT_EQ(QX_PART_save(plate), 0);
        for (const char* model : {"mini_a.prt", "mini_b.prt"}) {
            tag_t part = NULL_TAG;
            ASSERT_EQ(QX_PART_new((folder + "/" + model).c_str(), QX_PART_UNITS_MM, &part), 0);
            for (const char* e : {"H=10", "KIND=0", "supp_pock=1"})
                ASSERT_EQ(QX_EXP_create_in_part(part, e, &exp), 0);
            double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
            tag_t instance = NULL_TAG;
            ASSERT_EQ(QX_ASSEM_add_part_to_assembly(part, "mini_plate.prt", "", "PLATE", origin, axes, -1,
                                                    &instance, nullptr),
                      0);
            ASSERT_EQ(QX_PART_save(part), 0);
            QX_PART_close(part, 0);
        }
        QX_PART_close(plate, 0);
        PART_set_displayed_part(top);
        ASSY_set_work_part(top);
    }
    // The part files in the project folder. A failed run's undo puts the model back but not the
    // files an install copied there: the loops remove those, so that every run starts alike.
    std::set<std::filesystem::path> project_files() const {
        std::set<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".prt") files.insert(e.path());
        return files;
    }
    void remove_files_since(const std::set<std::filesystem::path>& before) const {
        for (const auto& f : project_files())
            if (!before.count(f)) std::filesystem::remove(f);
    }
    void user_add_first() {
        qx::scripted_user().press_ok();
        KQ_MOLDBASE_entry();
        ASSERT_NE(moldbase(), NULL_TAG);
    }
};

TEST_F(MoldbaseMini, EveryHostCallOfAddFailingInTurn) {
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& v) {
        bool finished = false;
        int pockets_off = 0;
        for (int n = 1; n < 5000 && !finished; ++n) {
            SCOPED_TRACE(n);
            const auto files = project_files();
            int mark = 0;
            ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, "run", &mark), 0);
            QX_TEST_fail_nth_call(n, 1);
            int rc = kq_moldbase_add_or_replace(v.id());
            finished = QX_TEST_ask_call_count() < n;
            QX_TEST_fail_nth_call(0, 0);
            QX_TEST_clear_failures();
            EXPECT_TRUE(rc == 0 || rc == -1 || rc == KQ_MB_MODEL_MISSING);
            EXPECT_EQ(CONTEXT_ask_work_part(), top);
            tag_t mb = moldbase();
            if (mb != NULL_TAG && expression(mb, "supp_pock") != 1) ++pockets_off;
            if (finished) {
                EXPECT_GT(n, 40);
                EXPECT_EQ(rc, 0);
                ASSERT_NE(mb, NULL_TAG);
                EXPECT_EQ(expression(loaded("mini_plate"), "PLATE_H"), 30);
            }
            UNDO_TQ_undo_to_mark(mark, nullptr);
            UNDO_TQ_delete_mark(mark, nullptr);
            remove_files_since(files);
        }
        EXPECT_TRUE(finished);
        // Pockets stay off only where the failing call is one of those that switch them on again.
        EXPECT_LE(pockets_off, 6);
    });
    user.press_cancel();
    KQ_MOLDBASE_entry();
}

TEST_F(MoldbaseMini, DebugAddTakesTheModelFileWithGivenDimensions) {
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& v) {
        const std::string model = (dir / "mini_tree" / "moldbase" / "mini" / "mini_a.prt").string();
        char* names[] = {const_cast<char*>("H"), const_cast<char*>("mold_w"), nullptr};
        char* values[] = {const_cast<char*>("45"), const_cast<char*>("100"), nullptr};
        EXPECT_EQ(zb_add_moldbase_part_debug(v.id(), model.c_str(), names, values), 0);
    });
    user.press_cancel();
    KQ_MOLDBASE_entry();
    tag_t mb = moldbase();
    ASSERT_NE(mb, NULL_TAG);
    EXPECT_EQ(text_attribute(mb, "ZB_MOLDBASE"), "/moldbase/mini/mini_a.prt");
    EXPECT_EQ(expression(mb, "H"), 45);
    EXPECT_EQ(expression(loaded("mini_plate"), "PLATE_H"), 45);
    EXPECT_EQ(text_attribute(mb, "ZB_MOLDBASE_DIM"), "MINI#A#S1#");
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

// A type whose model file is not in the library: OK reports it and keeps the dialog open; neither
// a new mold base nor the replace question comes, the mold base there stays.
TEST_F(MoldbaseMini, MissingModelIsReportedAndTheDialogStaysOpen) {
    std::filesystem::remove(dir / "mini_tree" / "moldbase" / "mini" / "mini_b.prt");
    auto& user = qx::scripted_user();
    user.choose_text("TYPE", "B");
    user.press_ok();
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.text("TYPE"), "B"); }); // still open
    user.press_cancel();
    KQ_MOLDBASE_entry();
    EXPECT_TRUE(qx::transcript_has_text("Cannot find the part file: /moldbase/mini/mini_b.prt"));
    EXPECT_EQ(moldbase(), NULL_TAG);
    EXPECT_TRUE(project_files().empty());

    user_add_first();
    const tag_t first = moldbase();
    user.choose_text("TYPE", "B");
    user.press_ok();
    user.press_cancel();
    KQ_MOLDBASE_entry();
    EXPECT_EQ(moldbase(), first);
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::Choice, "Confirming"));
}

// A model whose plate file the library lacks: told by the plate's name, nothing is installed, and
// the mold base there is neither replaced nor asked about; a change in place does not need it.
TEST_F(MoldbaseMini, MissingPlateFileIsReportedAndNothingChanges) {
    user_add_first();
    const tag_t first = moldbase();
    ASSERT_NE(first, NULL_TAG);
    std::filesystem::remove(dir / "mini_tree" / "moldbase" / "mini" / "mini_plate.prt");
    const auto files = project_files();
    auto& user = qx::scripted_user();
    user.choose_text("TYPE", "B");
    user.press_ok();
    user.press_cancel();
    KQ_MOLDBASE_entry();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "Cannot find the part file: "));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "mini_plate.prt"));
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::Choice, "Confirming"));
    EXPECT_EQ(moldbase(), first);
    EXPECT_EQ(project_files(), files);
    EXPECT_EQ(mark_names(), (Strings{"Mold Base Design"})); // only the first add's step
}

TEST_F(MoldbaseMini, SheetsOutsideTheDataTreeAreNotRead) {
    auto& user = qx::scripted_user();
    user.choose_text("TYPE", "C");
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.entries("PARTLIST"), (Strings{"S1"})); });
    user.press_cancel();
    KQ_MOLDBASE_entry();
    EXPECT_TRUE(qx::transcript_has_text("Cannot open spreadsheet <>"));
    EXPECT_FALSE(qx::transcript_has_text("SECRET"));
}

TEST_F(MoldbaseMini, EveryHostCallOfReplaceFailingInTurn) {
    user_add_first();
    auto& user = qx::scripted_user();
    user.choose_text("TYPE", "B");
    user.check([&](const qx::DialogView& v) {
        bool finished = false;
        int pockets_off = 0;
        for (int n = 1; n < 5000 && !finished; ++n) {
            SCOPED_TRACE(n);
            const auto files = project_files();
            int mark = 0;
            ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, "run", &mark), 0);
            qx::scripted_user().answer_choice(1);
            QX_TEST_fail_nth_call(n, 1);
            int rc = kq_moldbase_add_or_replace(v.id());
            finished = QX_TEST_ask_call_count() < n;
            QX_TEST_fail_nth_call(0, 0);
            QX_TEST_clear_failures();
            if (qx::scripted_user().pending() > 0) qx::scripted_user().clear();
            EXPECT_TRUE(rc == 0 || rc == -1 || rc == KQ_MB_MODEL_MISSING);
            // Never without a mold base: the old one, or the new one.
            tag_t mb = moldbase();
            ASSERT_NE(mb, NULL_TAG);
            if (rc == -1) {
                EXPECT_EQ(text_attribute(mb, "ZB_MOLDBASE"), "/moldbase/mini/mini_a.prt");
            }
            if (expression(mb, "supp_pock") != 1) ++pockets_off;
            if (finished) {
                EXPECT_GT(n, 40);
                EXPECT_EQ(text_attribute(mb, "ZB_MOLDBASE"), "/moldbase/mini/mini_b.prt");
            }
            UNDO_TQ_undo_to_mark(mark, nullptr);
            UNDO_TQ_delete_mark(mark, nullptr);
            remove_files_since(files);
        }
        EXPECT_TRUE(finished);
        EXPECT_LE(pockets_off, 6);
    });
    user.press_cancel();
    KQ_MOLDBASE_entry();
}

// Trimmed ejectors across a change of the mold base's height H: the ejector's LEVEL follows H, its
// body is a linked copy of an insert trimmed by a sheet (or, for the height-0 row, a trim of its
// own); after the change the trim is on again or stays off, and the ejector's length attribute and
// L follow the new level.
struct TrimCase {
    const char* name;
    const char* from; // H before
    const char* to;   // H after
    double catalog_length;
    bool own_trim;     // the ejector trims a body of its own: no height, no attribute
    const char* title; // the customer default for the attribute title (nullptr: none)
    int suppressed;
    const char* attribute; // on the ejector under the title ("<none>": not written)
    const char* l_formula;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

class MoldbaseTrim : public MoldbaseMini, public ::testing::WithParamInterface<TrimCase> {
protected:
    // A 100 x 100 x 50 block trimmed at z = 30 by the plane of a sheet, in the work part; the trim
    // feature carries `name`.
    static tag_t trimmed_block(const char* name) {
        const double corner[3] = {0, 0, 0}, holder_corner[3] = {300, 0, 20};
        const char* const lengths[3] = {"100", "100", "50"};
        const char* const holder_lengths[3] = {"10", "10", "10"};
        tag_t block = NULL_TAG, holder = NULL_TAG, body = NULL_TAG, holder_body = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &block), 0);
        EXPECT_EQ(QX_MODL_create_block(holder_corner, nullptr, holder_lengths, &holder), 0);
        QX_MODL_ask_feat_body(block, &body);
        QX_MODL_ask_feat_body(holder, &holder_body);
        tag_t top_face = NULL_TAG;
        int n = 0;
        tag_t* faces = nullptr;
        EXPECT_EQ(QX_MODL_ask_body_faces(holder_body, &n, &faces), 0);
        for (int i = 0; i < n; ++i) {
            double box[6];
            if (QX_MODL_ask_bounding_box(faces[i], box) == 0 && box[2] > 29.999 && box[5] < 30.001)
                top_face = faces[i];
        }
        QX_free(faces);
        tag_t sheet = NULL_TAG, sheet_body = NULL_TAG, trim = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_offset_surface(top_face, "0", &sheet), 0);
        QX_MODL_ask_feat_body(sheet, &sheet_body);
        EXPECT_EQ(QX_MODL_create_trim_body(body, sheet_body, 0, &trim), 0);
        EXPECT_EQ(QX_MODL_set_feat_name(trim, name), 0);
        return trim;
    }
    static std::string stem_of(tag_t part) {
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(part, name);
        std::string file = name;
        file = file.substr(file.find_last_of("/\\") + 1);
        return file.substr(0, file.rfind('.'));
    }
};

TEST_P(MoldbaseTrim, RestoresTheTrimAfterTheHeightChanges) {
    const TrimCase& c = GetParam();
    if (c.title) qx::set_customer_default("KQ_TrimInforAttrName", c.title);
    auto& user = qx::scripted_user();
    user.choose_text("OPT_0", c.from);
    user_add_first();
    tag_t mb = moldbase();
    ASSERT_EQ(expression(mb, "H"), std::stod(c.from));

    tag_t trim = NULL_TAG, ejector = NULL_TAG, exp = NULL_TAG;
    const std::string folder = dir.path().string();
    if (!c.own_trim) {
        tag_t insert = NULL_TAG;
        ASSERT_EQ(QX_PART_new((folder + "/core_insert.prt").c_str(), QX_PART_UNITS_MM, &insert), 0);
        trim = trimmed_block("TRIM_BODY(3)");
    }
    ASSERT_EQ(QX_PART_new((folder + "/ej_pin.prt").c_str(), QX_PART_UNITS_MM, &ejector), 0);
    ASSERT_EQ(QX_ATTR_assign_string(ejector, "ZB_EJECTOR", "1"), 0);
    const std::string level = "LEVEL=\"" + stem_of(mb) + "\"::H";
    const std::string catalog = "CATALOG_LENGTH=" + std::to_string(c.catalog_length);
    for (const std::string& e : {level, catalog, std::string("L=80")})
        ASSERT_EQ(QX_EXP_create_in_part(ejector, e.c_str(), &exp), 0) << e;
    if (c.own_trim) {
        trim = trimmed_block("TRIMED_BODY(3)");
    } else {
        tag_t source = NULL_TAG, link = NULL_TAG;
        ASSERT_EQ(QX_MODL_ask_feat_body(trim, &source), 0);
        ASSERT_EQ(QX_MODL_create_linked_body(source, NULL_TAG, nullptr, 0, &link), 0);
        ASSERT_EQ(QX_MODL_set_feat_name(link, "TRIMED_BODY(2)"), 0);
    }
    PART_set_displayed_part(top);
    ASSY_set_work_part(top);

    int count = 0;
    double heights[4] = {}, levels[4] = {}, lengths[4] = {};
    ASSERT_EQ(kq_moldbase_collect_trimmed_ejectors(4, lengths, heights, levels, nullptr, nullptr, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(heights[0], c.own_trim ? 0 : 30);
    EXPECT_DOUBLE_EQ(levels[0], c.own_trim ? 0 : std::stod(c.from));

    user.choose_text("OPT_0", c.to);
    user.press_ok();
    KQ_MOLDBASE_entry();
    ASSERT_EQ(moldbase(), mb);
    ASSERT_EQ(expression(mb, "H"), std::stod(c.to));

    int suppressed = -1;
    ASSERT_EQ(QX_MODL_ask_suppress_feature(trim, &suppressed), 0);
    EXPECT_EQ(suppressed, c.suppressed);
    EXPECT_EQ(text_attribute(ejector, c.title ? c.title : "DESCRIPTION"), c.attribute);
    EXPECT_EQ(formula(ejector, "L"), c.l_formula);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoldbaseTrim,
    ::testing::Values(TrimCase{"Raised", "30", "40", 45, false, nullptr, 0, "Length=  30.000000", "80"},
                      TrimCase{"Unchanged", "30", "30", 45, false, nullptr, 0, "<none>", "80"},
                      TrimCase{"LoweredWithinTheCatalogLength", "40", "30", 45, false, nullptr, 0,
                               "Length=  30.000000", "80"},
                      TrimCase{"LoweredBeyondTheCatalogLength", "40", "30", 35, false, "TRIM_INFO", 1,
                               "Length=  35.000000", "CATALOG_LENGTH"},
                      TrimCase{"OwnTrimWithoutHeight", "40", "30", 35, true, nullptr, 0, "<none>", "80"}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

} // namespace
