// Template retrieval and the title text page; the sheets of a new drawing made from a template and
// replacing the template of a drawing.
#include "draft_template_fixture.h"

#include "qx/drf.h"
#include "qx/objects.h"
#include "qx/refsets.h"
#include "qx/testing.h"
#include "qx/undo.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace draft_test;

extern "C" {
int KQ_DR_DRW_act_avail_str_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRW_act_select_str_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_UI_retrieve_template(bool import_template, bool create_views, int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_UI_ask_template_name(tag_t part, bool* found, tag_t* group, char* name);
}

namespace {

class DraftTitlePage : public DraftTemplateTest {
protected:
    void SetUp() override {
        DraftTemplateTest::SetUp();
        TemplateSpec spec{"MOLD_ASSY_A2_.prt"};
        spec.sheets = {"S1", "S2", "S3"};
        spec.block = {400, 250, 10};
        spec.views = {{"CORE", "TOP", 150, 200}, {"CAVITY", "TOP", 450, 200}, {"FRONT", "FRONT", 150, 80}};
        spec.notes = {
            {"TITLE", "MOLD ASSEMBLY", 500, 30}, {"DRAWING_NO", "D-1=2", 500, 20}, {"", "unnamed", 500, 10}};
        write_template(spec);
        TemplateSpec other{"other_a1_.prt"};
        other.notes = {{"TITLE", "OTHER", 700, 30}};
        write_template(other);
        build_project();
        add_block(plate, 800, 400, 20);
        kq_dr_draw_init(&draw);
    }
    void TearDown() override {
        kq_dr_draw_free(&draw);
        DraftTemplateTest::TearDown();
    }
    std::vector<std::string> drawing_names() {
        int n = 0;
        tag_t* drawings = nullptr;
        QX_DRAW_ask_drawings(top, &n, &drawings);
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            char name[QX_NAME_BUFSIZE];
            QX_OBJ_ask_name(drawings[i], name);
            names.emplace_back(name);
        }
        QX_free(drawings);
        return names;
    }
    static std::string note_text(tag_t note) {
        int n = 0;
        char** lines = nullptr;
        QX_DRF_ask_note_text(note, &n, &lines);
        std::string text = n > 0 ? lines[0] : "";
        QX_free_string_array(n, lines);
        return text;
    }
    // Makes the sheets of a new drawing from the template.
    void create_sheets(const char* name = "SHEET1") {
        ASSERT_EQ(KQ_DR_get_full_path_name("mold_assy_a2_.prt", "assembly_drawing",
                                           draw.template_info.template_path),
                  0);
        std::strcpy(sheet, name);
        ASSERT_EQ(KQ_DR_create_dwg_of_template_size(true, 0, sheet, &draw), 0);
    }

    KQ_DR_draw_t draw;
    char sheet[KQ_DR_NAME_BUFSIZE] = "";
};

// A template part without a drawing sheet is refused, not taken for a drawing made of nothing.
TEST_F(DraftTitlePage, ATemplateWithoutSheetsMakesNoDrawing) {
    TemplateSpec empty{"empty_a3_.prt"};
    empty.sheets.clear();
    write_template(empty);
    ASSERT_EQ(KQ_DR_get_full_path_name("empty_a3_.prt", "assembly_drawing", draw.template_info.template_path),
              0);
    std::strcpy(sheet, "SHEET1");
    EXPECT_EQ(KQ_DR_create_dwg_of_template_size(true, 0, sheet, &draw), KQ_DR_ERR_NO_TEMPLATE);
    EXPECT_EQ(drawing_names(), std::vector<std::string>{});
    EXPECT_EQ(draw.current_drawing, NULL_TAG);
}

TEST_F(DraftTitlePage, NewSheetsFromATemplateImportItAndReadItsViews) {
    create_sheets();
    EXPECT_EQ(drawing_names(), (std::vector<std::string>{"SHEET1", "SHEET2", "SHEET3"}));
    EXPECT_STREQ(sheet, "SHEET4");
    tag_t current = NULL_TAG;
    QX_DRAW_ask_current_drawing(&current);
    EXPECT_EQ(draw.current_drawing, current);

    // The template's group lies on the last sheet; its name is found in lower case.
    bool found = false;
    tag_t group = NULL_TAG;
    char name[KQ_DR_NAME_BUFSIZE] = "";
    ASSERT_EQ(KQ_DR_UI_ask_template_name(top, &found, &group, name), 0);
    EXPECT_TRUE(found);
    EXPECT_NE(group, NULL_TAG);
    EXPECT_STREQ(name, "mold_assy_a2_");

    // The template views with the scale at which the assembly fits their frames.
    ASSERT_EQ(draw.template_info.view_count, 3);
    EXPECT_STREQ(draw.template_info.views[0].view_name, "core");
    EXPECT_EQ(draw.template_info.views[1].ref_point[0], 450);
    double width = 0, height = 0;
    KQ_DR_ask_size_of_mold_assy(top, 1, 1, &width, &height);
    EXPECT_NEAR(width, 1.3 * 800, 1e-6);
    EXPECT_NEAR(height, 400, 1e-6);
    tag_t tmpl = NULL_TAG;
    PART_ask_part_of_filename((tree / "drafting/assembly_drawing/metric/MOLD_ASSY_A2_.prt").string().c_str(),
                              &tmpl);
    EXPECT_EQ(tmpl, NULL_TAG); // closed again

    // The core and cavity model views exist; FRONT was not made (it is not a tool-half view).
    tag_t core = NULL_TAG, cavity = NULL_TAG;
    EXPECT_EQ(QX_VIEW_ask_tag_of_name("CORE", &core), 0);
    EXPECT_EQ(QX_VIEW_ask_tag_of_name("CAVITY", &cavity), 0);
    EXPECT_NE(core, NULL_TAG);
    EXPECT_NE(cavity, NULL_TAG);
    ASSERT_EQ(QX_DRAW_open_drawing(current), 0);

    // Without import, retrieval finds the imported template and reads it again.
    KQ_DR_draw_t again;
    kq_dr_draw_init(&again);
    ASSERT_EQ(KQ_DR_UI_retrieve_template(false, false, 0, &again), 0);
    EXPECT_EQ(again.template_info.view_count, 3);
    EXPECT_NE(again.template_info.template_drawing, NULL_TAG);
    kq_dr_draw_free(&again);

    // A template that is gone from the folders: 3140003.
    std::filesystem::remove(tree / "drafting/assembly_drawing/metric/MOLD_ASSY_A2_.prt");
    kq_dr_draw_init(&again);
    EXPECT_EQ(KQ_DR_UI_retrieve_template(false, false, 0, &again), KQ_DR_ERR_NO_TEMPLATE);
    kq_dr_draw_free(&again);
}

TEST_F(DraftTitlePage, ComponentDrawingTakesTheChosenViews) {
    char path[KQ_DR_FILE_BUFSIZE];
    ASSERT_EQ(KQ_DR_get_full_path_name("mold_assy_a2_.prt", "assembly_drawing", path), 0);
    char core[] = "CORE", front[] = "FRONT";
    char* chosen[] = {core, front};
    KQ_DR_view_sel_t selection{};
    selection.chosen_count = 2;
    selection.chosen_names = chosen;
    char name[KQ_DR_NAME_BUFSIZE] = "CD1";
    ASSERT_EQ(KQ_DR_create_drawing(plate, "", name, path, &selection), 0);
    EXPECT_EQ(QX_PART_ask_display_part(), plate);
    EXPECT_EQ(bom_test::attribute(plate, "DRAWING SHEET NAME"), "CD1");
    EXPECT_EQ(bom_test::attribute(plate, "MASTER MODEL FILE NAME"), "");
    EXPECT_STREQ(name, "CD4"); // three sheets: CD1, CD2, CD3
    int n = 0;
    tag_t* drawings = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(plate, &n, &drawings), 0);
    ASSERT_EQ(n, 3);
    // A component drawing makes the chosen template views on each sheet, nothing hidden.
    int n_views = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(drawings[0], &n_views, &views), 0);
    EXPECT_EQ(n_views, 2);
    QX_free(views);
    QX_free(drawings);
    EXPECT_EQ(KQ_DR_create_drawing(NULL_TAG, "", name, path, nullptr), 0);
}

// The assembly's width and height as a view along Z shows it (the host's box of its solid bodies).
void top_view_size(tag_t part, double* width, double* height) {
    double centre[3], extent[3], axes[9];
    ASSERT_EQ(QX_MODL_ask_assembly_box_of_occ(QX_ASSEM_ask_root_part_occ(part), centre, extent, axes), 0);
    *width = 2 * extent[0];
    *height = 2 * extent[1];
}

// Views of one template share one scale: the smallest at which the assembly fits each view's
// frame, seen as that view shows it, taken down to a drafting scale. A template without frames
// keeps the scales its views have.
TEST_F(DraftTitlePage, ViewScalesFollowTheFrames) {
    double w = 0, h = 0;
    top_view_size(top, &w, &h);
    struct Case {
        const char* file;
        std::vector<TemplateView> views;
        double scale;
    } cases[] = {
        // The TOP views fit at 0.9 and 0.8 (0.75), the FRONT view (800 x 20) at 0.5.
        {"frames_a_a3_.prt",
         {{"CORE", "TOP", 150, 200, 0.9 * w, 2 * h},
          {"CAVITY", "TOP", 450, 200, 2 * w, 0.8 * h},
          {"FRONT", "FRONT", 150, 80, 0.5 * w, 400}},
         0.5},
        {"frames_b_a3_.prt", {{"CORE", "TOP", 150, 200, 0.9 * w, 2 * h}, {"CAVITY", "TOP", 450, 200}}, 0.75},
        {"frames_c_a3_.prt", {{"CORE", "TOP", 150, 200}, {"CAVITY", "TOP", 450, 200}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TemplateSpec spec{c.file};
        spec.views = c.views;
        write_template(spec);
        KQ_DR_draw_t record;
        kq_dr_draw_init(&record);
        ASSERT_EQ(KQ_DR_get_full_path_name(c.file, "assembly_drawing", record.template_info.template_path),
                  0);
        char name[KQ_DR_NAME_BUFSIZE];
        std::strcpy(name, c.file);
        name[8] = '\0';
        ASSERT_EQ(KQ_DR_create_dwg_of_template_size(true, 0, name, &record), 0);
        ASSERT_EQ(record.template_info.view_count, static_cast<int>(c.views.size()));
        for (int i = 0; i < record.template_info.view_count; ++i)
            EXPECT_NEAR(record.template_info.views[i].scale, c.scale, 1e-9) << i;
        kq_dr_draw_free(&record);
    }
}

TEST_F(DraftTitlePage, ReplacingTheTemplate) {
    create_sheets("DR1");
    const int marks = QX_UNDO_ask_num_marks();
    // The same template: nothing happens, no mark.
    ASSERT_EQ(KQ_DR_edit_template(0, top, "mold_assy_a2_.prt", &draw), 0);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    EXPECT_EQ(KQ_DR_edit_template(0, top, nullptr, &draw), 0);

    // Another template: the old group goes with its border, title block and notes, the new one
    // comes, under an invisible unnamed mark.
    bool found = false;
    tag_t group = NULL_TAG;
    char name[KQ_DR_NAME_BUFSIZE] = "";
    ASSERT_EQ(KQ_DR_UI_ask_template_name(top, &found, &group, name), 0);
    ASSERT_NE(group, NULL_TAG);
    int n_old = 0;
    tag_t* old_members = nullptr;
    ASSERT_EQ(QX_GROUP_ask_members(group, &n_old, &old_members), 0);
    const std::vector<tag_t> old(old_members, old_members + n_old);
    QX_free(old_members);
    ASSERT_FALSE(old.empty());
    ASSERT_EQ(KQ_DR_edit_template(0, top, "other_a1_.prt", &draw), 0);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks + 1);
    for (tag_t member : old)
        EXPECT_NE(QX_OBJ_ask_status(member), QX_OBJ_ALIVE) << member;
    found = false;
    ASSERT_EQ(KQ_DR_UI_ask_template_name(top, &found, &group, name), 0);
    EXPECT_STREQ(name, "other_a1_");
    QX_DRAW_info_t info{};
    QX_DRAW_ask_drawing_info(draw.current_drawing, &info);
    EXPECT_EQ(info.custom_size[1], 594); // the fixture's sheets: both 594 wide

    // A template that is not there: the drawing is put back and the failure answered.
    EXPECT_EQ(KQ_DR_edit_template(0, top, "missing_a0_.prt", &draw), KQ_DR_ERR_NO_TEMPLATE);
    found = false;
    ASSERT_EQ(KQ_DR_UI_ask_template_name(top, &found, &group, name), 0);
    EXPECT_TRUE(found);
    EXPECT_STREQ(name, "other_a1_");
}

// Without a template group on the current drawing, a part description holding a size tag names the
// template as it stands; one without a size tag names none.
TEST_F(DraftTitlePage, PartDescriptionNamesTheTemplateWhenNoGroupDoes) {
    struct Case {
        const char* description;
        bool found;
        const char* name;
    };
    for (const Case& c : {Case{"Mold_Assy_A3_", true, "Mold_Assy_A3_"}, Case{"mold assembly", false, ""}}) {
        ASSERT_EQ(QX_PART_set_description(top, c.description), 0);
        bool found = false;
        tag_t group = 7;
        char name[KQ_DR_NAME_BUFSIZE] = "";
        ASSERT_EQ(KQ_DR_UI_ask_template_name(top, &found, &group, name), 0) << c.description;
        EXPECT_EQ(found, c.found) << c.description;
        EXPECT_EQ(group, NULL_TAG);
        EXPECT_STREQ(name, c.name);
    }
}

// Replacing the template with each host call failing in turn: every failed run leaves the drawing
// with its old template and views, and the work part as it was.
TEST_F(DraftTitlePage, ReplacingTheTemplateWithEachHostCallFailingInTurn) {
    create_sheets("DR1");
    int views_before = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(draw.current_drawing, &views_before, &views), 0);
    QX_free(views);
    int base = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, "base", &base), 0);
    for (int n = 1; n < 2000; ++n) {
        SCOPED_TRACE(n);
        QX_TEST_fail_nth_call(n, 1800006);
        const int rc = KQ_DR_edit_template(0, top, "other_a1_.prt", &draw);
        const bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        EXPECT_EQ(CONTEXT_ask_work_part(), top);
        if (reached) {
            EXPECT_EQ(rc, 0);
            EXPECT_GT(n, 10);
            break;
        }
        if (rc == 0) { // a call whose failure the operation may pass over: start again from the base
            ASSERT_EQ(UNDO_TQ_undo_to_mark(base, nullptr), 0);
            continue;
        }
        bool found = false;
        tag_t group = NULL_TAG;
        char name[KQ_DR_NAME_BUFSIZE] = "";
        ASSERT_EQ(KQ_DR_UI_ask_template_name(top, &found, &group, name), 0);
        EXPECT_STREQ(name, "mold_assy_a2_");
        int views_after = 0;
        ASSERT_EQ(QX_DRAW_ask_views(draw.current_drawing, &views_after, &views), 0);
        QX_free(views);
        EXPECT_EQ(views_after, views_before);
    }
}

int s_dialog_id = 0;
KQ_DR_draw_p_t s_draw = nullptr;

TEST_F(DraftTitlePage, TitleEntriesAreListedAndWrittenIntoTheNotesOfThisSheet) {
    create_sheets();
    // A note of the same name on another sheet keeps its text.
    tag_t other_title = NULL_TAG, title = NULL_TAG;
    {
        int n = 0;
        tag_t* drawings = nullptr;
        QX_DRAW_ask_drawings(top, &n, &drawings);
        ASSERT_EQ(QX_DRAW_open_drawing(drawings[0]), 0);
        const char* lines[1] = {"FIRST SHEET"};
        const double at[3] = {10, 10, 0};
        ASSERT_EQ(QX_DRF_create_note(1, lines, at, 0, &other_title), 0);
        QX_OBJ_set_name(other_title, "TITLE");
        ASSERT_EQ(QX_DRAW_open_drawing(drawings[n - 1]), 0);
        QX_free(drawings);
        tag_t note = NULL_TAG;
        while (QX_OBJ_cycle_by_name_and_type(top, "TITLE", 25, &note) == 0 && note != NULL_TAG) {
            if (note != other_title) title = note;
        }
    }
    s_draw = &draw;
    auto& user = qx::scripted_user();
    user.check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("LST_AVL_STR"),
                          (std::vector<std::string>{"TITLE=MOLD ASSEMBLY", "DRAWING_NO=D-1=2"}));
            },
            "listed")
        .choose("LST_AVL_STR", 1, QX_STYLER_ACTIVATE_REASON)
        .check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.label("LBL_TITLE"), "DRAWING_NO");
                EXPECT_EQ(d.text("WDE_SELECT_STR"), "D-1=2"); // everything after the first "="
                EXPECT_EQ(d.selection().size(), 1u);
            },
            "chosen")
        .choose("LST_AVL_STR", 0, QX_STYLER_ACTIVATE_REASON)
        .set_text("WDE_SELECT_STR", "", QX_STYLER_ACTIVATE_REASON) // an empty text changes nothing
        .set_text("WDE_SELECT_STR", "NEW TITLE", QX_STYLER_ACTIVATE_REASON)
        .check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("LST_AVL_STR")[0], "TITLE=NEW TITLE");
                EXPECT_EQ(d.text("WDE_SELECT_STR"), "");
                EXPECT_EQ(d.label("LBL_TITLE"), "");
                EXPECT_TRUE(d.selection().empty());
            },
            "written")
        .press_cancel();
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0,
         [](int d, void*, QX_STYLER_item_value_type_p_t) {
             s_dialog_id = d;
             return KQ_DR_UI_retrieve_template(false, false, d, s_draw) == 0 ? 0 : 1;
         }},
        {"LST_AVL_STR", QX_STYLER_ACTIVATE_REASON, 0,
         [](int d, void*, QX_STYLER_item_value_type_p_t) {
             return KQ_DR_DRW_act_avail_str_cb(d, s_draw) == 0 ? 0 : 1;
         }},
        {"WDE_SELECT_STR", QX_STYLER_ACTIVATE_REASON, 0,
         [](int d, void*, QX_STYLER_item_value_type_p_t) {
             return KQ_DR_DRW_act_select_str_cb(d, s_draw) == 0 ? 0 : 1;
         }},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("kq_dr_ui_main.dlg", table, 4, &draw, &response), 0);
    EXPECT_EQ(note_text(title), "NEW TITLE");
    EXPECT_EQ(note_text(other_title), "FIRST SHEET");
}

} // namespace

// The worked scales: the ratio that fits, taken down to a drafting scale: a frame of 400 by 250
// over an assembly of 800 by 400 gives 0.5 (0.5 and 0.625, the smaller); 480 in a 400 frame 0.75;
// a frame ten times the assembly 2 (enlarged no further), a tenth of it 0.1.
TEST_F(DraftTitlePage, ViewScalesOfTheWorkedFrames) {
    double width = 0, height = 0;
    top_view_size(top, &width, &height);
    struct Case {
        const char* file;
        double x, y;
        double scale;
    } cases[] = {{"frame_a_a3_.prt", width * 400 / 800, height * 250 / 400, 0.5},
                 {"frame_b_a3_.prt", width * 400 / 480, height * 2, 0.75},
                 {"frame_c_a3_.prt", width * 10, height * 10, 2},
                 {"frame_d_a3_.prt", width / 10, height / 10, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TemplateSpec spec{c.file};
        spec.views = {{"CORE", "TOP", 150, 200, c.x, c.y}};
        write_template(spec);
        KQ_DR_draw_t record;
        kq_dr_draw_init(&record);
        ASSERT_EQ(KQ_DR_get_full_path_name(c.file, "assembly_drawing", record.template_info.template_path),
                  0);
        char name[KQ_DR_NAME_BUFSIZE];
        std::strcpy(name, c.file);
        name[7] = '\0'; // "frame_a", "frame_b" ...
        ASSERT_EQ(KQ_DR_create_dwg_of_template_size(true, 0, name, &record), 0);
        ASSERT_EQ(record.template_info.view_count, 1);
        EXPECT_NEAR(record.template_info.views[0].scale, c.scale, 1e-9);
        kq_dr_draw_free(&record);
    }
}

// A component drawing shows the part as it is made: a plate of 800 x 400 whose pocket body (its
// "FALSE" reference set) is 900 x 500 around it. Every view shows the plate's "TRUE" body and not
// the pocket body, and the scale fits the plate: 400 x 400 frames take 800 x 400 at 0.5, where
// the pocket body would have given 400 / 900, 0.4.
TEST_F(DraftTitlePage, ComponentDrawingShowsThePartAsItIsMade) {
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    int n = 0;
    tag_t* bodies = nullptr;
    ASSERT_EQ(QX_MODL_ask_bodies_of_part(plate, &n, &bodies), 0);
    ASSERT_EQ(n, 1);
    const tag_t made = bodies[0];
    QX_free(bodies);
    const char* lengths[3] = {"900", "500", "30"};
    const double corner[3] = {-50, -50, -5};
    tag_t feature = NULL_TAG, pocket = NULL_TAG, set = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &pocket), 0);
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &made, 1, &set), 0);
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &pocket, 1, &set), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);

    TemplateSpec spec{"comp_fit_a3_.prt"};
    spec.kind = "component_drawing";
    spec.views = {{"TOP", "TOP", 150, 200, 400, 400}, {"FRONT", "FRONT", 450, 200, 400, 400}};
    write_template(spec);
    char path[KQ_DR_FILE_BUFSIZE];
    ASSERT_EQ(KQ_DR_get_full_path_name("comp_fit_a3_.prt", "component_drawing", path), 0);
    char name[KQ_DR_NAME_BUFSIZE] = "MADE1";
    ASSERT_EQ(KQ_DR_create_drawing(plate, "", name, path, nullptr), 0);
    tag_t* drawings = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(plate, &n, &drawings), 0);
    ASSERT_EQ(n, 1);
    int n_views = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(drawings[0], &n_views, &views), 0);
    QX_free(drawings);
    ASSERT_EQ(n_views, 2);
    for (int i = 0; i < n_views; ++i) {
        double scale = 0;
        ASSERT_EQ(QX_VIEW_ask_scale(views[i], &scale), 0);
        EXPECT_NEAR(scale, 0.5, 1e-9) << i;
        char refset[133] = "";
        ASSERT_EQ(QX_VIEW_ask_reference_set(views[i], refset), 0);
        EXPECT_STREQ(refset, "TRUE");
        int n_visible = 0, n_hidden = 0;
        tag_t *visible = nullptr, *hidden = nullptr;
        ASSERT_EQ(QX_VIEW_ask_visible_objects(views[i], &n_visible, &visible, &n_hidden, &hidden), 0);
        EXPECT_EQ(std::vector<tag_t>(visible, visible + n_visible), std::vector<tag_t>{made}) << i;
        QX_free(visible);
        QX_free(hidden);
        // Its borders: the plate at half size, not the pocket body.
        double borders[4];
        ASSERT_EQ(QX_DRAW_ask_view_borders(views[i], borders), 0);
        EXPECT_NEAR(borders[2] - borders[0], 400, 1e-6) << i;
    }
    QX_free(views);
}
