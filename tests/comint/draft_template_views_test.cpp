// Template views on the sheet: model views found by name or made from TOP, imported views placed
// and scaled, section views through the section line dialog, and the side and type visibility.
#include "draft_template_fixture.h"

#include "qx/modeling.h"
#include "qx/transcript.h"
#include "qx/ui.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

using namespace draft_test;

namespace {

class DraftTemplateViews : public DraftTemplateTest {
protected:
    void SetUp() override {
        DraftTemplateTest::SetUp();
        build_project();
        add_block(plate, 200, 150, 30);
        add_block(pin, 10, 10, 60);
        ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Drawing_SectionViewNames", " frontsection , RIGHTSECTION"), 0);
        kq_dr_draw_init(&draw);
        draw.current_drawing = make_drawing("SHEET1", QX_PART_UNITS_MM, {});
        ASSERT_EQ(KQ_DR_ask_component_tags_and_names(top, &draw.component_count, &draw.component_tags,
                                                     &draw.component_names),
                  0);
    }
    void TearDown() override {
        kq_dr_draw_free(&draw);
        DraftTemplateTest::TearDown();
    }

    void set_records(const std::vector<KQ_DR_template_view_t>& records) {
        int error = 0;
        draw.template_info.view_count = int(records.size());
        draw.template_info.views = static_cast<KQ_DR_template_view_t*>(
            QX_allocate_memory(unsigned(sizeof(KQ_DR_template_view_t) * records.size()), &error));
        std::copy(records.begin(), records.end(), draw.template_info.views);
    }
    static KQ_DR_template_view_t record(const char* name, double scale, double x, double y) {
        KQ_DR_template_view_t r{};
        std::strcpy(r.view_name, name);
        r.scale = scale;
        r.ref_point[0] = x;
        r.ref_point[1] = y;
        return r;
    }
    static tag_t model_view(const char* name) {
        int n = 0;
        tag_t* views = nullptr;
        QX_VIEW_ask_model_views(NULL_TAG, &n, &views);
        tag_t found = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            char text[133];
            QX_VIEW_ask_name(views[i], text);
            if (std::string(text) == name) found = views[i];
        }
        QX_free(views);
        return found;
    }
    tag_t occurrence(tag_t part) {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(top, part, &n, &occs);
        tag_t first = n > 0 ? occs[0] : NULL_TAG;
        QX_free(occs);
        return first;
    }
    static bool hidden(tag_t view, tag_t occurrence) {
        int h = -1;
        QX_VIEW_is_component_hidden(view, occurrence, &h);
        return h != 0;
    }

    KQ_DR_draw_t draw;
};

TEST_F(DraftTemplateViews, CoreCavityAndFrontSectionOnTheSheet) {
    set_records({record("core", 0.5, 150, 200), record("cavity", 0.5, 450, 200),
                 record("frontsection", 0.25, 300, 80)});
    auto& user = qx::scripted_user();
    user.activate("ACT_PT_SUB")
        .answer_position({150, 200, 0}, 0, 1)
        .answer_position({0, 0, 0}, 0, 3)
        .press_ok();
    ASSERT_EQ(KQ_DR_UI_create_views(&draw), 0);

    // The model views stay; the one made on the way to the section view went again.
    const tag_t core = model_view("CORE"), cavity = model_view("CAVITY");
    ASSERT_NE(core, NULL_TAG);
    ASSERT_NE(cavity, NULL_TAG);
    EXPECT_EQ(model_view("FRONTSECTION"), NULL_TAG);
    double m[9];
    ASSERT_EQ(QX_VIEW_ask_matrix(cavity, m), 0);
    EXPECT_NEAR(m[0], -1.0, 1e-9); // turned 180 degrees about Y

    int n = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(draw.current_drawing, &n, &views), 0);
    ASSERT_EQ(n, 3);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        char text[133];
        QX_VIEW_ask_name(views[i], text);
        names.emplace_back(text);
    }
    EXPECT_EQ(names[0].rfind("CORE@", 0), 0u);
    EXPECT_EQ(names[1].rfind("CAVITY@", 0), 0u);
    EXPECT_EQ(names[2].rfind("FRONTSECTION@", 0), 0u);
    EXPECT_EQ(draw.primary_view, views[0]);
    EXPECT_EQ(draw.secondary_view, views[1]);
    EXPECT_EQ(std::string(draw.template_info.views[2].view_name), names[2]); // the record follows
    double scale = 0, at[3];
    QX_VIEW_ask_scale(views[1], &scale);
    EXPECT_EQ(scale, 0.5);
    QX_DRAW_ask_drawing_ref_pt(views[2], at);
    EXPECT_NEAR(at[1], 80, 1e-9);
    // In projection with the core view it is cut from (at the template's height): the core view's
    // centre, at a quarter scale here and a half there, stands at the same x in both.
    double core_at[3], centre[3], in_core[2], in_section[2];
    ASSERT_EQ(QX_DRAW_ask_drawing_ref_pt(views[0], core_at), 0);
    ASSERT_EQ(QX_VIEW_map_drawing_to_model(views[0], core_at, centre), 0);
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(views[0], centre, in_core), 0);
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(views[2], centre, in_section), 0);
    EXPECT_NEAR(in_section[0], in_core[0], 1e-9);
    int type = 0, subtype = 0;
    QX_VIEW_ask_type(views[2], &type, &subtype);
    EXPECT_EQ(type, QX_VIEW_SECTION);
    // Centre lines are asked for once in each new view.
    for (int i = 0; i < n; ++i) {
        int lines = 0;
        ASSERT_EQ(QX_VIEW_ask_centreline_count(views[i], &lines), 0);
        EXPECT_EQ(lines, 1) << names[i];
    }
    // The section keeps the model's up direction up: the pin standing on the plate lies above it.
    const double low[3] = {50, 40, 0}, high[3] = {50, 40, 60};
    double low_at[2], high_at[2];
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(views[2], low, low_at), 0);
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(views[2], high, high_at), 0);
    EXPECT_NEAR(high_at[1] - low_at[1], 60 * 0.25, 1e-9);
    EXPECT_NEAR(high_at[0], low_at[0], 1e-9);
    // Its section line is shown in the core view it was cut through.
    tag_t line = NULL_TAG, parent = NULL_TAG;
    int kind = 0, shown = 0, count = 0;
    ASSERT_EQ(QX_DRAW_ask_section_line_of_view(views[2], &line, &kind), 0);
    char letter[8];
    ASSERT_EQ(QX_DRAW_ask_section_line_letter(line, letter, &shown), 0);
    EXPECT_EQ(shown, 1);
    double direction[3];
    QX_DRAW_sxline_sxsegs_t* segments = nullptr;
    ASSERT_EQ(QX_DRAW_ask_section_line(line, &parent, direction, &count, &segments), 0);
    QX_DRAW_free_sxsegs(count, segments);
    EXPECT_EQ(parent, views[0]);
    QX_free(views);
    // The core view shows the moving side only: the preset of the last view (a section) is kept.
    EXPECT_TRUE(draw.view_info.fixed_side);
    EXPECT_TRUE(draw.view_info.moving_side);
}

// A template's section view the site's section names leave out is imported as it stands, and the
// drafter is told it is drawn plain, by its name; a view not named as a section is not told of.
TEST_F(DraftTemplateViews, ASectionTheSiteDoesNotNameIsToldDrawnPlain) {
    ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Drawing_SectionViewNames", "RIGHTSECTION"), 0);
    set_records({record("core", 0.5, 150, 200), record("frontsection", 0.25, 150, 80)});
    qx::clear_transcript();
    ASSERT_EQ(KQ_DR_UI_create_views(&draw), 0);
    EXPECT_EQ(qx::scripted_user().report(), "");
    EXPECT_FALSE(qx::transcript_has_text("Section Line"));
    int n = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(draw.current_drawing, &n, &views), 0);
    ASSERT_EQ(n, 2);
    int type = 0, subtype = 0;
    QX_VIEW_ask_type(views[1], &type, &subtype);
    EXPECT_NE(type, QX_VIEW_SECTION);
    char name[133] = "";
    QX_VIEW_ask_name(views[1], name);
    QX_free(views);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox,
                                   std::string("The template's view ") + name +
                                       " is drawn as a plain view, not cut: the site's section view names "
                                       "(KQ_Drawing_SectionViewNames) do not name it"));
    EXPECT_FALSE(qx::transcript_has_text("CORE@1 is drawn as a plain view"));
}

TEST_F(DraftTemplateViews, ModelViewsAreFoundByTheirExactName) {
    tag_t top_view = NULL_TAG, old = NULL_TAG;
    ASSERT_EQ(QX_VIEW_ask_tag_of_name("TOP", &top_view), 0);
    ASSERT_EQ(QX_VIEW_make_work_view(top_view), 0);
    ASSERT_EQ(QX_VIEW_save_work_view("CORE_OLD", &old), 0);
    tag_t view = NULL_TAG;
    ASSERT_EQ(KQ_DR_VIEW_create_in_modeling_space(NULL_TAG, "CORE@4", &view), 0);
    EXPECT_NE(view, old);
    EXPECT_EQ(view, model_view("CORE"));
    tag_t again = NULL_TAG;
    ASSERT_EQ(KQ_DR_VIEW_create_in_modeling_space(NULL_TAG, "CORE", &again), 0);
    EXPECT_EQ(again, view);
    tag_t work = NULL_TAG;
    QX_VIEW_ask_work_view(&work);
    EXPECT_EQ(work, top_view); // the work view came back

    tag_t right = NULL_TAG;
    ASSERT_EQ(KQ_DR_VIEW_create_in_modeling_space(NULL_TAG, "RIGHTSECTION", &right), 0);
    double m[9];
    QX_VIEW_ask_matrix(right, m);
    EXPECT_NEAR(std::fabs(m[1]), 1.0, 1e-9); // turned -90 degrees about Z

    EXPECT_TRUE(kq_dr_is_section_view_name("FRONTSECTION"));
    EXPECT_TRUE(kq_dr_is_section_view_name("RIGHTSECTION"));
    EXPECT_FALSE(kq_dr_is_section_view_name("CORE"));
    EXPECT_FALSE(kq_dr_is_section_view_name(""));
}

TEST_F(DraftTemplateViews, SideAndTypeRules) {
    tag_t model = model_view("TOP");
    const double at[3] = {100, 100, 0};
    tag_t view = NULL_TAG;
    ASSERT_EQ(kq_dr_import_model_view(model, NULL_TAG, 1.0, at, &view), 0);
    tag_t pin_occ = occurrence(pin), plate_occ = occurrence(plate), screw_occ = occurrence(screw);
    ASSERT_EQ(QX_ATTR_assign_string(pin, "SIDE", "B"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(pin, "KQ_COMPONENT_NAME", "EJECTOR_PIN"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(plate, "ZB_SIDE", "hide"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(plate, "TYPE", "plate"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(screw, "KQ_SIDE", "none"), 0);
    char* types[] = {const_cast<char*>("Ejector_Pin"), const_cast<char*>("PLATE")};
    draw.view_info.vis_types = types;
    draw.view_info.vis_type_count = 2;
    draw.view_info.scale = 1;

    struct Case {
        bool fixed, moving;
        bool pin_hidden;
    } cases[] = {
        {false, false, false}, // side b switched off, but its type is chosen
        {false, true, false},  // side b shown
        {true, false, false},
    };
    for (const Case& c : cases) {
        draw.view_info.fixed_side = c.fixed;
        draw.view_info.moving_side = c.moving;
        ASSERT_EQ(kq_dr_view_update_one(view, &draw), 0);
        EXPECT_EQ(hidden(view, pin_occ), c.pin_hidden) << c.fixed << c.moving;
        EXPECT_TRUE(hidden(view, plate_occ)); // "hide" wins over its chosen type
        EXPECT_TRUE(hidden(view, screw_occ)); // marked "none"
    }
    draw.view_info.vis_type_count = 0;
    draw.view_info.fixed_side = true;
    ASSERT_EQ(kq_dr_view_update_one(view, &draw), 0);
    EXPECT_TRUE(hidden(view, pin_occ)); // side b off and its type not chosen
    draw.view_info.vis_types = nullptr;

    // A component drawing shows and hides nothing when its views are made.
    draw.dialog_type = KQ_DR_COMPONENT_DRAWING;
    set_records({record("cavity", 1, 300, 200)});
    ASSERT_EQ(KQ_DR_UI_create_views(&draw), 0);
    ASSERT_NE(draw.secondary_view, NULL_TAG);
    EXPECT_FALSE(hidden(draw.secondary_view, plate_occ));
}

TEST_F(DraftTemplateViews, TheLastRightSectionRecordPlacesTheSection) {
    set_records({record("core", 1, 150, 200), record("rightsection", 1, 100, 100),
                 record("rightsection", 1, 480, 120)});
    auto& user = qx::scripted_user();
    user.activate("ACT_PT_SUB")
        .answer_position({150, 210, 0}, 0, 1)
        .answer_position({0, 0, 0}, 0, 3)
        .press_ok();
    ASSERT_EQ(KQ_DR_UI_create_views(&draw), 0);
    int n = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(draw.current_drawing, &n, &views), 0);
    ASSERT_GE(n, 2); // the section view takes the place of the last "rightsection" record
    double at[3];
    QX_DRAW_ask_drawing_ref_pt(views[1], at);
    EXPECT_NEAR(at[0], 480, 1e-9);
    double angle = 0;
    QX_DRAW_ask_view_angle(views[1], &angle);
    EXPECT_EQ(angle, -90);
    // Beside the core view, in projection with it though the line was picked 10 off its centre:
    // the points of the plate stand at the same heights in both (both at full scale).
    for (const auto& point : {std::array<double, 3>{50, 40, 0}, std::array<double, 3>{20, 70, 10}}) {
        double in_core[2], in_section[2];
        ASSERT_EQ(QX_VIEW_map_model_to_drawing(views[0], point.data(), in_core), 0);
        ASSERT_EQ(QX_VIEW_map_model_to_drawing(views[1], point.data(), in_section), 0);
        EXPECT_NEAR(in_section[1], in_core[1], 1e-9) << point[0] << ", " << point[1];
    }
    QX_free(views);
}

} // namespace

// Another template for a drawing whose views a template made: one set of views stays. The views
// both templates have are moved onto the new sheet at its places (the same views, their hidden
// components kept); the one only the old template had goes.
TEST_F(DraftTemplateViews, AReplacedTemplateLeavesOneSetOfViews) {
    ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Drawing_AutoViews", "1"), 0);
    TemplateSpec first{"mold_assy_a2_.prt"};
    first.views = {{"CORE", "TOP", 150, 200}, {"CAVITY", "TOP", 450, 200}, {"FRONT", "FRONT", 150, 80}};
    first.notes = {{"TITLE", "MOLD ASSEMBLY", 500, 30}};
    write_template(first);
    TemplateSpec second{"mold_assy_a1_.prt"};
    second.width = 841;
    second.height = 594;
    second.views = {{"CORE", "TOP", 200, 300}, {"CAVITY", "TOP", 600, 300}};
    second.notes = {{"TITLE", "MOLD ASSEMBLY", 700, 30}};
    write_template(second);
    auto views_of = [](tag_t drawing) {
        int n = 0;
        tag_t* views = nullptr;
        EXPECT_EQ(QX_DRAW_ask_views(drawing, &n, &views), 0);
        std::vector<std::pair<std::string, tag_t>> out;
        for (int i = 0; i < n; ++i) {
            char name[133];
            QX_VIEW_ask_name(views[i], name);
            out.push_back({std::string(name).substr(0, std::string(name).find('@')), views[i]});
        }
        QX_free(views);
        return out;
    };
    ASSERT_EQ(
        KQ_DR_get_full_path_name("mold_assy_a2_.prt", "assembly_drawing", draw.template_info.template_path),
        0);
    char sheet[KQ_DR_NAME_BUFSIZE] = "DR1";
    ASSERT_EQ(KQ_DR_create_dwg_of_template_size(true, 0, sheet, &draw), 0);
    const auto made = views_of(draw.current_drawing);
    ASSERT_EQ(made.size(), 3u);
    ASSERT_EQ(QX_VIEW_hide_component(made[0].second, occurrence(pin)), 0);

    ASSERT_EQ(KQ_DR_edit_template(0, top, "mold_assy_a1_.prt", &draw), 0);
    const auto now = views_of(draw.current_drawing);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], made[0]);
    EXPECT_EQ(now[1], made[1]);
    EXPECT_NE(QX_OBJ_ask_status(made[2].second), QX_OBJ_ALIVE);
    double at[3];
    ASSERT_EQ(QX_DRAW_ask_drawing_ref_pt(now[0].second, at), 0);
    EXPECT_NEAR(at[0], 200, 1e-9);
    EXPECT_NEAR(at[1], 300, 1e-9);
    EXPECT_TRUE(hidden(now[0].second, occurrence(pin)));
    QX_DRAW_info_t info{};
    ASSERT_EQ(QX_DRAW_ask_drawing_info(draw.current_drawing, &info), 0);
    EXPECT_EQ(info.custom_size[1], 841);
}
