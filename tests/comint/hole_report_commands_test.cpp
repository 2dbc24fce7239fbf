// The hole report's commands: the entry by command name (preferences and default descriptions
// prepared first), the create command's origin dialog making a report and bringing all reports up
// to date, the preferences dialog, the parameter labels of the add/delete hole dialog and the
// deletion of the sibling's report objects.
#include "hole_report_fixture.h"

#include "drawing/hole_report_internal.h"
#include "ortzcomint/drafting.h"
#include "ortzshare/services.h"
#include "qx/drf.h"
#include "qx/transcript.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace hole_test;

namespace {

class ReportCommands : public ReportTest {
protected:
    void drafting_plate() {
        new_plate();
        drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
        drill(80, 60, QX_MODL_SIMPLE_HOLE, true, "8");
        sheet();
        QX_APP_set_current_module(1);
        QX_DRAW_set_display_state(2);
    }
    static std::string view_name(tag_t v) {
        char name[133] = "";
        QX_VIEW_ask_name(v, name);
        return name;
    }
};

int prefs_held() {
    KQ_HT_hole_prefs_t p{};
    int has = 0;
    QX_KQ_ask_hole_report_prefs(&has, &p.category_id_style, &p.category_decimal_places, &p.category_sort,
                                &p.diameter_tolerance, &p.depth_tolerance, &p.hole_id_style, &p.enclosure,
                                &p.hole_decimal_places, &p.hole_sort, p.fit_attribute_title);
    return has;
}

std::vector<std::string> descriptions() {
    int n = 0;
    QX_KQ_ask_num_hole_desc(&n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        char name[133] = "", variable[133] = "";
        QX_KQ_ask_ith_hole_desc(i, name, variable);
        out.push_back(std::string(name) + "=" + variable);
    }
    return out;
}

} // namespace

// Only the whole name in its case runs a command; every call prepares preferences and descriptions.
TEST_F(ReportCommands, CommandNamesAndPreparation) {
    struct Case {
        int application;
        const char* command;
        bool runs;
    };
    const Case cases[] = {
        {1, "KQ_DR_HR_CREATE", true},  {1, "KQ_DR_HR_CREATEX", false}, {1, "kq_dr_hr_create", false},
        {2, "KQ_DR_HR_CREATE", false}, {2, "SVX_DR_HR_CREATE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QX_TEST_reset_host();
        QX_ENV_set_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_ENV_set_variable("STAMVEX_DIR", ortz::test::binary_path("/data/stamvex").c_str());
        QX_APP_set_application_code(c.application);
        qx::clear_transcript();
        ASSERT_EQ(prefs_held(), 0);
        KQ_HOLE_REPORT_entry(c.command);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
        EXPECT_EQ(prefs_held(), 1);
        // Without a part (and so without a drawing) the create command sends the user to Drafting;
        // nothing else shows anything.
        EXPECT_EQ(qx::transcript_has_text("To use this command, change application to Drafting."), c.runs);
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    }
    // The mold tree's descriptions, each with the variable text of its name.
    QX_TEST_reset_host();
    QX_ENV_set_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
    QX_APP_set_application_code(1);
    KQ_HOLE_REPORT_entry("KQ_DR_HR_NONE");
    EXPECT_EQ(descriptions(),
              (std::vector<std::string>{"Hole ID=", "Main Diameter=<O>", "Main Depth=DP",
                                        "Sub Hole Diameter=<O>", "Sub Hole Depth=DP", "Type="}));
    EXPECT_STREQ(kq_hr_description_variable("Thread Length"), "Thread_L");
    EXPECT_STREQ(kq_hr_description_variable("Tap Hole Diameter"), "Tap_Hole_Dia");
    EXPECT_STREQ(kq_hr_description_variable("Remark"), "");
    // Another application: nothing, not even a session.
    QX_TEST_reset_host();
    QX_APP_set_application_code(3);
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(prefs_held(), 0);
}

// The origin dialog: an existing origin chosen from the list, the view from its list, OK makes the
// report; a second run's UPDATE takes in a hole drilled meanwhile.
TEST_F(ReportCommands, OriginDialogCreatesAndUpdates) {
    drafting_plate();
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("LST_ORDS"), (std::vector<std::string>{"ORDINATE1"}));
            EXPECT_EQ(d.text("WIDE_ORD_NAME"), "ORDINATE2");
            EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            EXPECT_FALSE(d.visible("SW_BEG_VIEW"));
        })
        .choose_text("LST_ORDS", "ORDINATE1")
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 0)); })
        .choose("RAD_SEL_STEPS", 1)
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.visible("SW_BEG_VIEW")); })
        .choose_text("LST_VIEW", view_name(view))
        .press_ok();
    user.answer_position({300, 250, 0}, 0, 1);
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(user.report(), "");
    ASSERT_EQ(UPDATE_do_update(), 0);
    std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 2u);
    const tag_t note = [&] {
        tag_t found = 0;
        tag_t o = 0;
        while (QX_OBJ_cycle_objs_in_part(part, 25, &o) == 0 && o != 0) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(o, &type, &subtype);
            if (subtype == 4) found = o;
        }
        return found;
    }();
    double before[4] = {0, 0, 0, 0};
    ASSERT_EQ(QX_TABNOT_ask_box(note, before), 0);

    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "6");
    ASSERT_EQ(QX_MODL_update(), 0);
    user.activate("UPDATE").press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 3u);
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 1u);
    // The table grew by the new hole's rows down from the origin the drafter gave it, which it keeps.
    double after[4] = {0, 0, 0, 0};
    ASSERT_EQ(QX_TABNOT_ask_box(note, after), 0);
    EXPECT_GT(after[3] - after[1], before[3] - before[1]);
    EXPECT_NEAR(after[3], before[3], 1e-6);
    QX_TABNOT_params_t params{};
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    EXPECT_NEAR(params.origin[0], 300, 1e-6);
    EXPECT_NEAR(params.origin[1], 250, 1e-6);

    // A hole of a size of its own (a category of its own) taken out and drilled again, twice, as a
    // re-cut does: the table shrinks and grows back from where it stood, each time.
    auto update_report = [&] {
        user.activate("UPDATE").press_cancel();
        KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
        EXPECT_EQ(user.report(), "");
    };
    for (int pass = 0; pass < 2; ++pass) {
        tag_t hole = drill(60, 20, QX_MODL_SIMPLE_HOLE, true, "5");
        ASSERT_EQ(QX_MODL_update(), 0);
        update_report();
        ASSERT_EQ(QX_MODL_delete_features(1, &hole), 0);
        ASSERT_EQ(QX_MODL_update(), 0);
        update_report();
        ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
        EXPECT_NEAR(params.origin[1], 250, 1e-6) << "pass " << pass;
    }
    double last[4] = {0, 0, 0, 0};
    ASSERT_EQ(QX_TABNOT_ask_box(note, last), 0);
    EXPECT_NEAR(last[1], after[1], 1e-6);
    EXPECT_NEAR(last[3], after[3], 1e-6);
}

// A report whose rows grow past the sheet's border moves up only as far as it takes to stand inside
// it, and the drafter is told; rows taken out again leave it where it now stands.
TEST_F(ReportCommands, ReportGrowingPastTheBorderMovesInsideAndTells) {
    drafting_plate();
    // The template's border, 10 inside the sheet's edges.
    const double corners[4][3] = {{10, 10, 0}, {410, 10, 0}, {410, 287, 0}, {10, 287, 0}};
    for (int i = 0; i < 4; ++i) {
        tag_t line = 0;
        ASSERT_EQ(QX_DRF_create_sheet_line(corners[i], corners[(i + 1) % 4], 2, &line), 0);
    }
    auto& user = qx::scripted_user();
    user.choose_text("LST_ORDS", "ORDINATE1")
        .choose("RAD_SEL_STEPS", 1)
        .choose_text("LST_VIEW", view_name(view))
        .press_ok();
    user.answer_position({300, 70, 0}, 0, 1);
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    ASSERT_EQ(user.report(), "");
    const tag_t note = [&] {
        tag_t found = 0, o = 0;
        while (QX_OBJ_cycle_objs_in_part(part, 25, &o) == 0 && o != 0) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(o, &type, &subtype);
            if (subtype == 4) found = o;
        }
        return found;
    }();
    double made[4] = {0, 0, 0, 0};
    ASSERT_EQ(QX_TABNOT_ask_box(note, made), 0);
    ASSERT_GE(made[1], 10);
    const double room = made[1] - 10;

    // Holes of two new sizes: four rows more than the room under the table.
    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "5");
    tag_t last = drill(60, 20, QX_MODL_SIMPLE_HOLE, true, "4");
    ASSERT_EQ(QX_MODL_update(), 0);
    qx::clear_transcript();
    user.activate("UPDATE").press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(user.report(), "");
    double grown[4] = {0, 0, 0, 0};
    ASSERT_EQ(QX_TABNOT_ask_box(note, grown), 0);
    ASSERT_GT(grown[3] - grown[1], made[3] - made[1] + room);
    EXPECT_NEAR(grown[1], 10, 1e-6) << "its foot on the border";
    QX_TABNOT_params_t params{};
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    EXPECT_NEAR(params.origin[0], 300, 1e-6);
    EXPECT_NEAR(params.origin[1], 70 + (grown[3] - grown[1]) - (made[3] - made[1]) - room, 1e-6);
    EXPECT_TRUE(qx::transcript_has_text("grew past its sheet's border or onto its title block"));

    // One of those holes taken out: the table shrinks where it now stands, and nothing is said.
    const double moved = params.origin[1];
    ASSERT_EQ(QX_MODL_delete_features(1, &last), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    qx::clear_transcript();
    user.activate("UPDATE").press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    EXPECT_NEAR(params.origin[1], moved, 1e-6);
    EXPECT_FALSE(qx::transcript_has_text("grew past its sheet's border"));
}

// The border and title block a report keeps off are its own sheet's, whatever part is displayed
// while the host's update grows it: rows run onto the title block move it up to stand on it, and the
// drafter is told by a message. A report placed past the border is told when made, and left there.
TEST_F(ReportCommands, ReportGrownWithAnotherPartDisplayedKeepsOffItsOwnTitleBlock) {
    drafting_plate();
    const tag_t plate_part = part;
    // The template's border, 10 inside the sheet's edges, and a title block 32 high in its corner.
    const double corners[4][3] = {{10, 10, 0}, {410, 10, 0}, {410, 287, 0}, {10, 287, 0}};
    for (int i = 0; i < 4; ++i) {
        tag_t line = 0;
        ASSERT_EQ(QX_DRF_create_sheet_line(corners[i], corners[(i + 1) % 4], 2, &line), 0);
    }
    const double title[3][2][3] = {
        {{230, 42, 0}, {410, 42, 0}}, {{230, 10, 0}, {230, 42, 0}}, {{300, 10, 0}, {300, 42, 0}}};
    for (const auto& l : title) {
        tag_t line = 0;
        ASSERT_EQ(QX_DRF_create_sheet_line(l[0], l[1], 1, &line), 0);
    }
    auto& user = qx::scripted_user();
    user.choose_text("LST_ORDS", "ORDINATE1")
        .choose("RAD_SEL_STEPS", 1)
        .choose_text("LST_VIEW", view_name(view))
        .press_ok();
    user.answer_position({240, 200, 0}, 0, 1);
    qx::clear_transcript();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    ASSERT_EQ(user.report(), "");
    EXPECT_FALSE(qx::transcript_has_text("past its sheet's border")) << qx::transcript_text();
    // The view step is prompted once: OK on it prompts it no more.
    const auto prompts = std::count_if(qx::transcript().begin(), qx::transcript().end(), [](const auto& e) {
        return e.kind == qx::TranscriptKind::Prompt && e.text == "Select parent view";
    });
    EXPECT_EQ(prompts, 1);
    const tag_t note = [&] {
        tag_t found = 0, o = 0;
        while (QX_OBJ_cycle_objs_in_part(part, 25, &o) == 0 && o != 0) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(o, &type, &subtype);
            if (subtype == 4) found = o;
        }
        return found;
    }();
    // Its foot 2 above the title block.
    double made[4] = {0, 0, 0, 0};
    ASSERT_EQ(QX_TABNOT_ask_box(note, made), 0);
    QX_TABNOT_params_t params{};
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    const double at[3] = {params.origin[0], params.origin[1] + 44 - made[1], 0};
    ASSERT_EQ(QX_TABNOT_set_origin(note, at), 0);

    // Holes of two new sizes, the host's update run with another part displayed.
    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "5");
    drill(60, 20, QX_MODL_SIMPLE_HOLE, true, "4");
    ASSERT_EQ(QX_MODL_update(), 0);
    tag_t other = 0;
    ASSERT_EQ(QX_PART_new((dir / "assembly.prt").string().c_str(), QX_PART_UNITS_MM, &other), 0);
    ASSERT_EQ(PART_set_displayed_part(other), 0);
    qx::clear_transcript();
    ASSERT_EQ(UPDATE_do_update(), 0);
    double grown[4] = {0, 0, 0, 0};
    ASSERT_EQ(QX_TABNOT_ask_box(note, grown), 0);
    ASSERT_GT(grown[3] - grown[1], made[3] - made[1]) << "the rows of the new holes";
    EXPECT_NEAR(grown[1], 42, 1e-6) << "its foot on the title block";
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox,
                                   "grew past its sheet's border or onto its title block: moved by"));

    // A second report placed with its right side past the border is told, where it was put.
    ASSERT_EQ(PART_set_displayed_part(plate_part), 0);
    ASSERT_EQ(QX_DRAW_open_drawing(drawing), 0);
    qx::clear_transcript();
    user.choose_text("LST_ORDS", "ORDINATE1")
        .choose("RAD_SEL_STEPS", 1)
        .choose_text("LST_VIEW", view_name(view))
        .press_ok();
    user.answer_position({300, 250, 0}, 0, 1);
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    ASSERT_EQ(user.report(), "");
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox,
                                   "was placed past its sheet's border (its right side "));
}

// An edge of a part the drawing's views do not show gives no origin: the pick is refused with a
// message and OK stays unavailable; an edge of the plate is taken.
TEST_F(ReportCommands, OriginEdgeOfAnotherPartIsRefused) {
    const tag_t plate_part = [&] {
        drafting_plate();
        return part;
    }();
    tag_t plate_edge = 0;
    {
        int count = 0;
        tag_t* tags = nullptr;
        ASSERT_EQ(QX_MODL_ask_face_edges(top_face(), &count, &tags), 0);
        for (tag_t e : tags_of(count, tags)) {
            int type = 0;
            QX_MODL_ask_edge_type(e, &type);
            if (type != QX_MODL_CIRCULAR_EDGE && plate_edge == 0) plate_edge = e;
        }
    }
    tag_t other = 0, feature = 0;
    ASSERT_EQ(QX_PART_new((dir / "other.prt").string().c_str(), QX_PART_UNITS_MM, &other), 0);
    ASSERT_EQ(ASSY_set_work_part(other), 0);
    const double corner[3] = {-20, -50, 0};
    const char* lengths[3] = {"10", "10", "10"};
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    tag_t block = 0;
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &block), 0);
    int n = 0;
    tag_t* edges = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_edges(block, &n, &edges), 0);
    const tag_t foreign = tags_of(n, edges).at(0);
    ASSERT_EQ(ASSY_set_work_part(plate_part), 0);
    ASSERT_EQ(PART_set_displayed_part(plate_part), 0);

    auto& user = qx::scripted_user();
    user.pick({foreign}, view, {-20, -50, 0})
        .check([](const qx::DialogView& d) { EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0)); })
        .pick({plate_edge}, view)
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 0)); })
        .press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(user.report(), "");
    EXPECT_TRUE(qx::transcript_has_text("The selected edge is not in the part of the drawing's views."));
}

// The origin is measured in the view it was picked in: a view of another part's drawing is refused
// with a message (the report would measure through a view that is not on its sheet); the plate's
// own view is taken.
TEST_F(ReportCommands, OriginPickedInAnotherDrawingsViewIsRefused) {
    const tag_t plate_part = [&] {
        drafting_plate();
        return part;
    }();
    tag_t plate_edge = 0;
    {
        int count = 0;
        tag_t* tags = nullptr;
        ASSERT_EQ(QX_MODL_ask_face_edges(top_face(), &count, &tags), 0);
        for (tag_t e : tags_of(count, tags)) {
            int type = 0;
            QX_MODL_ask_edge_type(e, &type);
            if (type != QX_MODL_CIRCULAR_EDGE && plate_edge == 0) plate_edge = e;
        }
    }
    // Another part with a drawing and a view of its own.
    tag_t other = 0, feature = 0;
    ASSERT_EQ(QX_PART_new((dir / "other.prt").string().c_str(), QX_PART_UNITS_MM, &other), 0);
    ASSERT_EQ(ASSY_set_work_part(other), 0);
    const double corner[3] = {0, 0, 0};
    const char* lengths[3] = {"50", "50", "10"};
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    QX_DRAW_info_t info{};
    info.size_state = 0;
    info.size_code = 3;
    info.drawing_scale = 1;
    info.units = 1;
    info.projection_angle = 1;
    tag_t other_drawing = 0, model = 0, foreign_view = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("OTHER", &info, &other_drawing), 0);
    ASSERT_EQ(QX_VIEW_ask_tag_of_name("TOP", &model), 0);
    const double at[2] = {100, 100};
    ASSERT_EQ(QX_DRAW_import_view(other_drawing, model, at, nullptr, &foreign_view), 0);
    ASSERT_EQ(ASSY_set_work_part(plate_part), 0);
    ASSERT_EQ(PART_set_displayed_part(plate_part), 0);
    QX_DRAW_set_display_state(2);
    tag_t current = 0;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&current), 0);
    ASSERT_EQ(current, drawing);

    auto& user = qx::scripted_user();
    user.pick({plate_edge}, foreign_view)
        .check([](const qx::DialogView& d) { EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0)); })
        .pick({plate_edge}, view)
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 0)); })
        .press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(user.report(), "");
    EXPECT_TRUE(qx::transcript_has_text("The origin was picked in a view that is not on the current drawing"))
        << qx::transcript_text();
}

// A category the report's UPDATE adds is lettered as a fresh report letters it: by its place in the
// table.
// Holes 6 and 8 make A and B; a hole of 7 drilled later comes between them as B, and 8 becomes C.
TEST_F(ReportCommands, CategoriesAnUpdateAddsAreLetteredInTableOrder) {
    drafting_plate();
    auto& user = qx::scripted_user();
    user.choose_text("LST_ORDS", "ORDINATE1")
        .choose("RAD_SEL_STEPS", 1)
        .choose_text("LST_VIEW", view_name(view))
        .press_ok();
    user.answer_position({300, 250, 0}, 0, 1);
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    ASSERT_EQ(user.report(), "");
    auto headers = [&] {
        std::vector<std::string> out;
        tag_t o = 0, note = 0;
        while (QX_OBJ_cycle_objs_in_part(part, 25, &o) == 0 && o != 0) {
            int type = 0, subtype = 0;
            QX_OBJ_ask_type_and_subtype(o, &type, &subtype);
            if (subtype == 4) note = o;
        }
        for (int r = 0; r < rows_of(note); ++r) {
            const std::string text = cell_of(note, r, 0);
            if (text.size() > 2 && text[1] == ' ')
                out.push_back(text.substr(0, 1) + text.substr(text.find("<O>"), 8));
        }
        return out;
    };
    EXPECT_EQ(headers(), (std::vector<std::string>{"A<O>6.000", "B<O>8.000"}));
    drill(50, 40, QX_MODL_SIMPLE_HOLE, true, "7");
    ASSERT_EQ(QX_MODL_update(), 0);
    user.activate("UPDATE").press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(headers(), (std::vector<std::string>{"A<O>6.000", "B<O>7.000", "C<O>8.000"}));
}

TEST_F(ReportCommands, OkWithoutViewAndCreateRefusals) {
    drafting_plate();
    auto& user = qx::scripted_user();
    user.choose_text("LST_ORDS", "ORDINATE1").press_ok().press_cancel();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_TRUE(qx::transcript_has_text("Select a view"));
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 0u);
    // Modeling: the user is sent to Drafting, no dialog.
    QX_APP_set_current_module(0);
    qx::clear_transcript();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_CREATE");
    EXPECT_TRUE(qx::transcript_has_text("To use this command, change application to Drafting."));
    EXPECT_FALSE(qx::transcript_has_text("kq_dr_ui_hole_report_org.dlg"));
    EXPECT_EQ(user.report(), "");
}

// A dialog opened without the create command knows no table class: UPDATE does nothing at all.
TEST_F(ReportCommands, UpdateBeforeTheClassIsRegistered) {
    drafting_plate();
    qx::scripted_user().activate("UPDATE").press_cancel();
    EXPECT_EQ(UI_KQ_HR_create_org_view_dlg(), 0);
    EXPECT_EQ(qx::scripted_user().report(), "");
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 0u);
}

TEST_F(ReportCommands, PreferencesDialogKeepsCategoryDecimalsWithTheHoles) {
    new_plate();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_PREFS_NOT"); // stores the defaults
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("OPT_HOLE_ID"), 2);
            EXPECT_EQ(d.text("STR_FIT_ATTR"), "_FIT_");
        })
        .set_value("INT_HOLE_DEC", 2)
        .set_value("INT_CAT_DEC", 5)
        .choose("OPT_HOLE_SORT", 1)
        .set_text("STR_FIT_ATTR", "FIT")
        .press_ok();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_PREFS");
    EXPECT_EQ(user.report(), "");
    KQ_HT_hole_prefs_t p{};
    ASSERT_EQ(KQ_HT_ask_prefs(&p), 0);
    EXPECT_EQ(p.hole_decimal_places, 2);
    EXPECT_EQ(p.category_decimal_places, 2);
    EXPECT_EQ(p.hole_sort, 1);
    EXPECT_STREQ(p.fit_attribute_title, "FIT");
}

// Decimals outside 0 to 12 are taken as the nearest end, and the drafter is told the range.
TEST_F(ReportCommands, PreferencesDecimalsOutsideTheirRangeAreClampedAndTold) {
    new_plate();
    KQ_HOLE_REPORT_entry("KQ_DR_HR_PREFS_NOT"); // stores the defaults
    struct Case {
        int asked, stored;
    };
    const Case cases[] = {{-1, 0}, {40, 12}, {400, 12}, {12, 12}, {0, 0}};
    auto& user = qx::scripted_user();
    for (const Case& c : cases) {
        qx::clear_transcript();
        user.set_value("INT_HOLE_DEC", c.asked).press_ok();
        KQ_HOLE_REPORT_entry("KQ_DR_HR_PREFS");
        EXPECT_EQ(user.report(), "");
        KQ_HT_hole_prefs_t p{};
        ASSERT_EQ(KQ_HT_ask_prefs(&p), 0);
        EXPECT_EQ(p.hole_decimal_places, c.stored) << c.asked;
        EXPECT_EQ(p.category_decimal_places, c.stored) << c.asked;
        EXPECT_EQ(qx::transcript_has(qx::TranscriptKind::MessageBox,
                                     "Decimal places are from 0 to 12: " + std::to_string(c.asked) +
                                         " was taken as " + std::to_string(c.stored)),
                  c.asked != c.stored)
            << c.asked;
    }
}

TEST_F(ReportCommands, ParameterLabelsFollowTheHoleType) {
    new_plate();
    QX_APP_set_current_module(1);
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& d) {
            EXPECT_EQ(d.label("FIRST_PARAMERTR"), "Diameter");
            EXPECT_FALSE(d.visible("FOURTH_PARAMERTR"));
        })
        .choose("HOLE_TYPE", 1)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.label("FIRST_PARAMERTR"), "C-Bore Diameter");
            EXPECT_EQ(d.label("FOURTH_PARAMERTR"), "Hole Depth");
            EXPECT_TRUE(d.visible("FIFTH_PARAMERTR"));
        })
        .choose("HOLE_TYPE", 2)
        .check([](const qx::DialogView& d) { EXPECT_EQ(d.label("SECOND_PARAMERTR"), "C-Sink Depth"); })
        .choose("HOLE_TYPE", 0)
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.label("THIRD_PARAMERTR"), "Tip Angle");
            EXPECT_FALSE(d.visible("FOURTH_PARAMERTR"));
            EXPECT_FALSE(d.visible("FIFTH_PARAMERTR"));
        })
        .press_cancel();
    UI_KQ_HR_add_delete_hole();
    EXPECT_EQ(user.report(), "");
}

// The sibling's report objects: an origin and notes; deleting the origin takes its report's notes,
// a cancelled selection puts every detached object back, and more than ten objects are handled.
TEST_F(ReportCommands, DeletingReportObjects) {
    new_plate();
    new_drawing();
    const unsigned int class_id = HOLE_REPORT_UDO_ask_class_id();
    ASSERT_NE(class_id, 0u);
    struct Made {
        tag_t udo, origin, note;
    };
    std::vector<Made> made;
    for (int i = 0; i < 12; ++i) {
        Made m{};
        const double at[3] = {10.0 * i, 10, 0};
        const char* lines[] = {"A-1"};
        ASSERT_EQ(QX_DRF_create_note(1, lines, at, 0, &m.note), 0);
        tag_t point = 0;
        ASSERT_EQ(QX_CURVE_create_point(at, &point), 0);
        ASSERT_EQ(UDOBJ_create_udo(class_id, &m.udo), 0);
        m.origin = point;
        QX_UDOBJ_link_t link{1, point, 0};
        ASSERT_EQ(UDOBJ_add_links(m.udo, 1, &link), 0);
        ASSERT_EQ(UDOBJ_attach_owned_objects(m.udo, 1, &m.note), 0);
        made.push_back(m);
    }
    auto owned = [](tag_t udo) {
        int n = 0;
        tag_t* objects = nullptr;
        UDOBJ_ask_owned_objects(udo, &n, &objects);
        std::vector<tag_t> out = tags_of(n, objects);
        return out;
    };
    // Cancelled: all objects owned again.
    qx::scripted_user().answer_response(QX_UI_CANCEL);
    EXPECT_EQ(kq_hr_delete_hole_report_objects(), 0);
    for (const Made& m : made)
        EXPECT_EQ(owned(m.udo), std::vector<tag_t>{m.note});
    // The eleventh object's note picked: deleted; the others keep theirs.
    qx::scripted_user().pick({made[10].note});
    EXPECT_EQ(kq_hr_delete_hole_report_objects(), 0);
    EXPECT_EQ(QX_OBJ_ask_status(made[10].note), QX_OBJ_DELETED);
    EXPECT_EQ(QX_OBJ_ask_status(made[11].note), QX_OBJ_ALIVE);
    EXPECT_EQ(owned(made[11].udo), std::vector<tag_t>{made[11].note});
    EXPECT_EQ(qx::scripted_user().report(), "");
}

// The add/delete hole dialog on reports the create command made: picking a report's table deletes
// the table with its rows' objects and keeps the origin; picking a report's origin deletes the
// origin and that report's table; a cancelled selection keeps everything; another report stays.
TEST_F(ReportCommands, DeleteHolesOnReportsTheCreateCommandMade) {
    drafting_plate();
    ASSERT_EQ(report(), 0);
    const tag_t first_note = note, first_origin = origin;
    ASSERT_EQ(UPDATE_do_update(), 0);
    // A second report from a second origin.
    const double a[3] = {10, 20, 20}, b[3] = {10, 70, 20};
    tag_t line = 0;
    ASSERT_EQ(QX_CURVE_create_line(a, b, &line), 0);
    const tag_t objects[2] = {line, 0};
    ASSERT_EQ(KQ_HR_create_ordinate_origin(objects, view, 1, 1, "ORDINATE2", &origin), 0);
    ASSERT_EQ(report(), 0);
    const tag_t second_note = note, second_origin = origin;
    ASSERT_EQ(UPDATE_do_update(), 0);
    ASSERT_EQ(udos_of("HOLE_REPORT_UDO").size(), 2u);
    ASSERT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 4u);
    tag_t section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(first_note, 0, &section), 0);

    auto& user = qx::scripted_user();
    user.activate("DELETE_HOLES").answer_response(QX_UI_CANCEL).press_cancel();
    UI_KQ_HR_add_delete_hole();
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(QX_OBJ_ask_status(first_note), QX_OBJ_ALIVE);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 4u);

    user.activate("DELETE_HOLES").pick({section}).press_cancel();
    UI_KQ_HR_add_delete_hole();
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(QX_OBJ_ask_status(first_note), QX_OBJ_DELETED);
    EXPECT_EQ(QX_OBJ_ask_status(first_origin), QX_OBJ_ALIVE);
    EXPECT_EQ(QX_OBJ_ask_status(second_note), QX_OBJ_ALIVE);
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 1u);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 2u);

    user.activate("DELETE_HOLES").pick({second_origin}).press_cancel();
    UI_KQ_HR_add_delete_hole();
    EXPECT_EQ(user.report(), "");
    EXPECT_EQ(QX_OBJ_ask_status(second_origin), QX_OBJ_DELETED);
    EXPECT_EQ(QX_OBJ_ask_status(second_note), QX_OBJ_DELETED);
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 0u);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 0u);
}
