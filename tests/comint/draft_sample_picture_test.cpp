// The sample mold project's assembly drawing as a drafter reads its picture: made through the
// drawing page from the core/cavity template (the section through the core view), written as SVG and
// parsed: the section is hatched and right side up (the cavity above the core), the plan views show
// dashed hidden lines, the core view shows the section line with its arrows and letters, and the
// template's border, title block and title notes (at the lettering size) come onto the sheet.
#include "bom_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/drafting.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/tabnote.h"
#include "qx/transcript.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PictureBox {
    double top = std::numeric_limits<double>::infinity(), bottom = -std::numeric_limits<double>::infinity();
};

// The picture's y extent of a path's points ("M x y L x y ... Z").
PictureBox path_extent(const std::string& d) {
    PictureBox box;
    std::istringstream in(d);
    std::string word;
    std::vector<double> numbers;
    while (in >> word) {
        if (word == "M" || word == "L" || word == "Z") continue;
        numbers.push_back(std::stod(word));
    }
    for (size_t i = 1; i < numbers.size(); i += 2) {
        box.top = std::min(box.top, numbers[i]);
        box.bottom = std::max(box.bottom, numbers[i]);
    }
    return box;
}

class DraftSamplePicture : public bom_test::BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_APP_set_application_code(1);
        const std::string top_file = ortz::test::source_path("/data/cavora/sample_project/mold_demo_top.prt");
        QX_PART_load_status_t status{};
        ASSERT_EQ(QX_PART_open(top_file.c_str(), &top, &status), 0);
        QX_PART_free_load_status(&status);
        ASSERT_EQ(QX_APP_set_current_module(QX_APP_DRAFTING), 0);
        ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Drawing_AutoViews", "1"), 0);
        ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Drawing_SectionViewNames", "FRONTSECTION, RIGHTSECTION"), 0);
    }
    // The sample sheet as the drawing page makes it: the template chosen, the sheet named, one cut
    // position through the core view for FRONTSECTION, OK.
    static void make_sample_sheet() {
        qx::scripted_user()
            .choose_text("TEMP_LIST", "mold_core_cavity_a4_.prt")
            .set_text("NAME", "SHEET1", QX_STYLER_ACTIVATE_REASON)
            .activate("ACT_PT_SUB")
            .answer_position({75, 140, 0}, 0, 1)
            .answer_position({0, 0, 0}, 0, 3)
            .press_ok()
            .press_ok();
        KQ_DRAFT_entry();
    }
    // The view of the drawing whose name starts with `prefix`, or none.
    static tag_t view_named(tag_t drawing, const std::string& prefix) {
        int count = 0;
        tag_t* all = nullptr;
        tag_t found = NULL_TAG;
        if (QX_DRAW_ask_views(drawing, &count, &all) != 0) return NULL_TAG;
        for (int i = 0; i < count && found == NULL_TAG; ++i) {
            char name[133] = "";
            QX_VIEW_ask_name(all[i], name);
            if (std::string(name).rfind(prefix, 0) == 0) found = all[i];
        }
        QX_free(all);
        return found;
    }
    tag_t top = NULL_TAG;
};

TEST_F(DraftSamplePicture, SectionIsHatchedAndRightSideUpPlanViewsDashedSectionLineLettered) {
    make_sample_sheet();

    ortz::test::TempDir dir;
    const std::string file = (dir.path() / "sample.svg").string();
    ASSERT_EQ(QX_DRAW_write_svg(NULL_TAG, file.c_str()), 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    const pugi::xml_node svg = doc.child("svg");
    std::map<std::string, pugi::xml_node> views;
    for (pugi::xml_node g : svg.children("g")) {
        const std::string id = g.attribute("id").value();
        if (!id.empty()) views[id.substr(0, id.find('@'))] = g;
    }
    ASSERT_EQ(views.count("CORE"), 1u);
    ASSERT_EQ(views.count("CAVITY"), 1u);
    ASSERT_EQ(views.count("FRONTSECTION"), 1u);

    // The section: one hatched cut face per plate it cuts, each with its pattern. The cut runs
    // through the cavity (model z 50..90), the core (0..50) and the ejector plates (-65..-50 and
    // -80..-65), the cavity's face highest in the picture (smallest y) and the ejector back plate's
    // lowest.
    std::vector<PictureBox> cut_faces;
    for (pugi::xml_node p : views["FRONTSECTION"].children("path")) {
        if (std::string(p.attribute("class").value()) != "hatch") continue;
        const std::string fill = p.attribute("fill").value();
        EXPECT_EQ(fill.rfind("url(#hatch", 0), 0u);
        cut_faces.push_back(path_extent(p.attribute("d").value()));
    }
    ASSERT_GE(cut_faces.size(), 3u);
    std::sort(cut_faces.begin(), cut_faces.end(),
              [](const PictureBox& a, const PictureBox& b) { return a.top < b.top; });
    // The cavity 40 high, the ejector back plate 15, at the views' scale.
    tag_t drawing = NULL_TAG;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&drawing), 0);
    int n_views = 0;
    tag_t* sheet_views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(drawing, &n_views, &sheet_views), 0);
    std::vector<double> scales(n_views);
    for (int i = 0; i < n_views; ++i)
        QX_VIEW_ask_scale(sheet_views[i], &scales[i]);
    QX_free(sheet_views);
    // Every view at the one scale the mold fits the frames at (2:5 on this sheet).
    ASSERT_EQ(scales.size(), 3u);
    for (double s : scales)
        EXPECT_NEAR(s, 0.4, 1e-9);
    const double scale = scales[0];
    const PictureBox& cavity = cut_faces.front();
    const PictureBox& ejector = cut_faces.back();
    EXPECT_NEAR(cavity.bottom - cavity.top, 40 * scale, 1e-3);
    EXPECT_NEAR(ejector.bottom - ejector.top, 15 * scale, 1e-3);
    EXPECT_LT(cavity.bottom, ejector.top); // the cavity above the ejector plate
    EXPECT_STREQ(views["FRONTSECTION"].find_child_by_attribute("text", "text-anchor", "middle").text().get(),
                 "SECTION A-A");

    // The plan views' dashed hidden lines: the core view sees the ejector plates under the core,
    // the cavity view the cooling channels drilled through the cavity.
    for (const char* plan : {"CORE", "CAVITY"}) {
        int hidden = 0;
        for (pugi::xml_node e : views[plan].children())
            hidden += std::string(e.attribute("class").value()) == "hidden";
        EXPECT_GT(hidden, 0) << plan;
    }
    const std::string style = svg.child("style").text().get();
    EXPECT_NE(style.find(".hidden{fill:none;stroke:#000;stroke-width:0.25;stroke-dasharray:3 1.5}"),
              std::string::npos);
    int section_hidden = 0;
    for (pugi::xml_node e : views["FRONTSECTION"].children())
        section_hidden += std::string(e.attribute("class").value()) == "hidden";
    EXPECT_EQ(section_hidden, 0); // section views show none

    // The section line in the core view, with two arrows and its letter at each.
    const pugi::xml_node line = views["CORE"].find_child_by_attribute("g", "class", "section-line");
    ASSERT_TRUE(line);
    EXPECT_STREQ(line.attribute("data-letter").value(), "A");
    int arrows = 0, letters = 0;
    for (pugi::xml_node e : line.children()) {
        arrows += std::string(e.attribute("class").value()) == "arrow";
        letters += std::string(e.name()) == "text" && std::string(e.text().get()) == "A";
    }
    EXPECT_EQ(arrows, 2);
    EXPECT_EQ(letters, 2);

    // The template's border (four thick lines) and title block (two thick lines, thin rows between).
    int thick = 0, thin = 0;
    for (pugi::xml_node e : svg.find_child_by_attribute("g", "class", "sheet").children("line")) {
        thick += std::string(e.attribute("class").value()) == "frame";
        thin += std::string(e.attribute("class").value()) == "title";
    }
    EXPECT_EQ(thick, 6);
    EXPECT_EQ(thin, 2);
    EXPECT_NE(style.find(".frame{fill:none;stroke:#000;stroke-width:0.7}"), std::string::npos);

    // The title note at the lettering size of the drawing's part.
    const pugi::xml_node title = svg.find_child_by_attribute("g", "class", "notes")
                                     .find_child_by_attribute("text", "font-size", "3.5");
    EXPECT_TRUE(title);
}

} // namespace

namespace {

// Every view of the current drawing lies on the sheet, apart from the others, all at one scale.
void expect_arranged(const char* what) {
    tag_t drawing = NULL_TAG;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&drawing), 0);
    double width = 0, height = 0;
    ASSERT_EQ(KQ_DR_ask_size_of_current_drawing(&width, &height), 0);
    int n = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(drawing, &n, &views), 0);
    std::vector<std::array<double, 4>> boxes;
    std::set<double> scales;
    for (int i = 0; i < n; ++i) {
        double b[4], scale = 0;
        ASSERT_EQ(QX_DRAW_ask_view_borders(views[i], b), 0);
        QX_VIEW_ask_scale(views[i], &scale);
        scales.insert(scale);
        EXPECT_TRUE(b[0] >= 0 && b[1] >= 0 && b[2] <= width && b[3] <= height)
            << what << " view " << i << ": " << b[0] << "," << b[1] << " " << b[2] << "," << b[3];
        for (const auto& o : boxes) {
            const bool overlap = b[0] < o[2] && o[0] < b[2] && b[1] < o[3] && o[1] < b[3];
            EXPECT_FALSE(overlap) << what << " view " << i;
        }
        boxes.push_back({b[0], b[1], b[2], b[3]});
    }
    QX_free(views);
    EXPECT_EQ(scales.size(), 1u) << what;
}

} // namespace

// Automatic arrangement on both kinds of sheet: the core/cavity/section sheet (the section as tall
// as the mold counted in the fit) and a part's TOP, FRONT and RIGHT views, first stacked anywhere:
// every view gets a cell of the grid on the sheet, at one scale; the scale dialog says the views
// are too large only when they had to be made smaller.
TEST_F(DraftSamplePicture, AutomaticArrangementPlacesEveryViewOnTheSheet) {
    auto& user = qx::scripted_user();
    make_sample_sheet();
    user.press_ok();
    ASSERT_EQ(KQ_DR_VIEW_auto_arrange_views(), 0);
    expect_arranged("core/cavity/section");

    // A sheet of the part's own views, all at 1 and on one spot.
    QX_DRAW_info_t info{};
    info.size_state = 0;
    info.size_code = 3;
    info.drawing_scale = 1;
    info.units = 1;
    info.projection_angle = 1;
    tag_t drawing = NULL_TAG;
    ASSERT_EQ(QX_DRAW_create_drawing("PLAN", &info, &drawing), 0);
    ASSERT_EQ(QX_DRAW_open_drawing(drawing), 0);
    for (const char* name : {"TOP", "FRONT", "RIGHT"}) {
        tag_t model = NULL_TAG, view = NULL_TAG;
        ASSERT_EQ(QX_VIEW_ask_tag_of_name(name, &model), 0);
        const double at[2] = {10, 10};
        ASSERT_EQ(QX_DRAW_import_view(drawing, model, at, nullptr, &view), 0);
    }
    user.press_ok();
    ASSERT_EQ(KQ_DR_VIEW_auto_arrange_views(), 0);
    EXPECT_TRUE(qx::transcript_has_text("The views are too large to fit on this drawing."));
    expect_arranged("TOP/FRONT/RIGHT");
    // Arranged again: they fit as they are now.
    user.press_ok();
    ASSERT_EQ(KQ_DR_VIEW_auto_arrange_views(), 0);
    EXPECT_TRUE(qx::transcript_has_text("The views fit on this drawing."));
    EXPECT_EQ(user.report(), "") << qx::transcript_text();
}

// A tall table standing at the sheet's right edge (a long parts list): the automatic arrangement
// puts the views beside it, none of them over it.
TEST_F(DraftSamplePicture, AutomaticArrangementKeepsTheViewsOffTheSheetsTables) {
    auto& user = qx::scripted_user();
    QX_DRAW_info_t info{};
    info.size_state = 0;
    info.size_code = 3;
    info.drawing_scale = 1;
    info.units = 1;
    info.projection_angle = 1;
    tag_t drawing = NULL_TAG;
    ASSERT_EQ(QX_DRAW_create_drawing("PLAN", &info, &drawing), 0);
    ASSERT_EQ(QX_DRAW_open_drawing(drawing), 0);
    for (const char* name : {"TOP", "FRONT", "RIGHT"}) {
        tag_t model = NULL_TAG, view = NULL_TAG;
        ASSERT_EQ(QX_VIEW_ask_tag_of_name(name, &model), 0);
        const double at[2] = {10, 10};
        ASSERT_EQ(QX_DRAW_import_view(drawing, model, at, nullptr, &view), 0);
    }
    const double origin[3] = {290, 287, 0};
    tag_t table = NULL_TAG;
    ASSERT_EQ(QX_TABNOT_create(origin, 30, 3, 1, &table), 0);
    double box[4];
    ASSERT_EQ(QX_TABNOT_ask_box(table, box), 0);
    EXPECT_NEAR(box[0], 290, 1e-9);
    EXPECT_NEAR(box[1], 47, 1e-9);
    EXPECT_NEAR(box[2], 410, 1e-9);
    EXPECT_NEAR(box[3], 287, 1e-9);
    user.press_ok();
    ASSERT_EQ(KQ_DR_VIEW_auto_arrange_views(), 0);
    expect_arranged("TOP/FRONT/RIGHT beside a table");
    int n = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(drawing, &n, &views), 0);
    EXPECT_EQ(n, 3);
    for (int i = 0; i < n; ++i) {
        double b[4];
        ASSERT_EQ(QX_DRAW_ask_view_borders(views[i], b), 0);
        const bool over = b[0] < box[2] && box[0] < b[2] && b[1] < box[3] && box[1] < b[3];
        EXPECT_FALSE(over) << "view " << i << ": " << b[0] << "," << b[1] << " " << b[2] << "," << b[3];
    }
    QX_free(views);
    EXPECT_EQ(user.report(), "") << qx::transcript_text();
}

// Auto Create on the ID symbols page of the sample mold's sheet (core, cavity and the section A-A
// below them): the balloons around the section keep clear of its label "SECTION A-A" and of the
// title block's notes, as they keep clear of the views.
TEST_F(DraftSamplePicture, BalloonsKeepClearOfTheSectionLabelAndTheNotes) {
    auto& user = qx::scripted_user();
    make_sample_sheet();
    tag_t drawing = NULL_TAG;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&drawing), 0);
    // A balloon placed by hand for an edge of the section, snapped to the margin rectangle from a
    // position on the section's label; then Auto Create for every component.
    const tag_t section = view_named(drawing, "FRONTSECTION");
    ASSERT_NE(section, NULL_TAG);
    double label[4];
    ASSERT_EQ(QX_DRAW_ask_view_label_box(section, label), 0);
    int n_visible = 0, n_hidden = 0;
    tag_t *visible = nullptr, *hidden = nullptr;
    ASSERT_EQ(QX_VIEW_ask_visible_objects(section, &n_visible, &visible, &n_hidden, &hidden), 0);
    ASSERT_GT(n_visible, 0);
    int n_edges = 0;
    tag_t* edges = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_edges(visible[0], &n_edges, &edges), 0);
    ASSERT_GT(n_edges, 0);
    const tag_t edge = edges[0];
    QX_free(edges);
    QX_free(visible);
    QX_free(hidden);
    const std::array<double, 3> on_label{(label[0] + label[2]) / 2, (label[1] + label[3]) / 2, 0};
    user.choose_text("OPT_LIST", "SHEET1")
        .switch_page(4)
        .set_value("TGL_AUTO_PLACE", 0)
        .set_value("TGL_SNAP", 1)
        .pick({edge}, section, on_label)
        .activate("ACT_CRE_SYMBOL")
        .answer_position(on_label, section, 1)
        .activate("ACT_AUTO_CREATE")
        .switch_page(0)
        .press_ok();
    KQ_DRAFT_entry();
    EXPECT_EQ(user.report(), "") << qx::transcript_text();
    std::vector<std::array<double, 4>> keep_clear;
    int n = 0;
    tag_t* views = nullptr;
    ASSERT_EQ(QX_DRAW_ask_views(drawing, &n, &views), 0);
    for (int i = 0; i < n; ++i) {
        double b[4];
        if (QX_DRAW_ask_view_label_box(views[i], b) == 0) keep_clear.push_back({b[0], b[1], b[2], b[3]});
    }
    QX_free(views);
    ASSERT_EQ(keep_clear.size(), 1u) << n << qx::transcript_text(); // the section's label
    int symbols = 0, into_section = 0;
    tag_t object = NULL_TAG;
    std::vector<std::array<double, 2>> balloons;
    while (QX_OBJ_cycle_objs_in_part(QX_PART_ask_display_part(), 25, &object) == 0 && object != NULL_TAG) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        double b[4];
        tag_t of = NULL_TAG;
        if (subtype == 1 && QX_DRF_ask_note_box(object, &of, b) == 0 && of == drawing)
            keep_clear.push_back({b[0], b[1], b[2], b[3]});
        QX_DRF_id_symbol_info_t* info = nullptr;
        if (subtype != 3 || QX_DRF_ask_id_symbol_info(object, &info) != 0) continue;
        ++symbols;
        if (info->num_leaders > 0 && info->leaders[0].leader_view == section) ++into_section;
        balloons.push_back({info->origin[0], info->origin[1]});
        QX_DRF_free_idsymbol(info);
    }
    EXPECT_GT(symbols, 0);
    EXPECT_GT(keep_clear.size(), 1u);
    // The symbol placed by hand and those Auto Create gives the parts the plan views show no edge
    // of their own of (the ejector back plate under the ejector plate's outline, the screw in it and
    // what stands in the core's holes): their leaders end in the section.
    EXPECT_EQ(into_section, 5);
    int ints[QX_DRF_PREF_INTS] = {};
    double doubles[QX_DRF_PREF_DOUBLES] = {};
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    const double r = doubles[0] / 2;
    for (const auto& c : balloons) {
        for (const auto& b : keep_clear) {
            const bool over = c[0] + r > b[0] && c[0] - r < b[2] && c[1] + r > b[1] && c[1] - r < b[3];
            EXPECT_FALSE(over) << "balloon at " << c[0] << "," << c[1] << " over " << b[0] << "," << b[1]
                               << " " << b[2] << "," << b[3];
        }
    }
}

namespace {

// The ID symbols of the displayed part with their origins.
std::vector<std::pair<tag_t, std::array<double, 2>>> id_symbols() {
    std::vector<std::pair<tag_t, std::array<double, 2>>> out;
    tag_t object = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(QX_PART_ask_display_part(), 25, &object) == 0 && object != NULL_TAG) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        QX_DRF_id_symbol_info_t* info = nullptr;
        if (subtype != 3 || QX_DRF_ask_id_symbol_info(object, &info) != 0) continue;
        out.push_back({object, {info->origin[0], info->origin[1]}});
        QX_DRF_free_idsymbol(info);
    }
    return out;
}

} // namespace

// ID symbols by hand on the sample mold's sheet, each step a run of the command as the drafter
// makes it: a symbol put where the drafter points (no snapping), that symbol picked and moved to
// another point (one symbol, at the new place, still pointing at its edge), and then picked and
// deleted.
TEST_F(DraftSamplePicture, IdSymbolPlacedMovedAndDeletedByHand) {
    auto& user = qx::scripted_user();
    make_sample_sheet();
    tag_t drawing = NULL_TAG;
    ASSERT_EQ(QX_DRAW_ask_current_drawing(&drawing), 0);
    const tag_t core = view_named(drawing, "CORE");
    ASSERT_NE(core, NULL_TAG);
    int n_visible = 0, n_hidden = 0;
    tag_t *visible = nullptr, *hidden = nullptr;
    ASSERT_EQ(QX_VIEW_ask_visible_objects(core, &n_visible, &visible, &n_hidden, &hidden), 0);
    ASSERT_GT(n_visible, 0);
    int n_edges = 0;
    tag_t* edges = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_edges(visible[0], &n_edges, &edges), 0);
    ASSERT_GT(n_edges, 0);
    const tag_t edge = edges[0];
    QX_free(edges);
    QX_free(visible);
    QX_free(hidden);

    // Placed by hand where the drafter points.
    user.choose_text("OPT_LIST", "SHEET1")
        .switch_page(4)
        .set_value("TGL_AUTO_PLACE", 0)
        .set_value("TGL_SNAP", 0)
        .pick({edge}, core, {75, 140, 0})
        .activate("ACT_CRE_SYMBOL")
        .answer_position({30, 180, 0}, core, 1)
        .press_cancel();
    KQ_DRAFT_entry();
    ASSERT_EQ(user.report(), "") << qx::transcript_text();
    auto placed = id_symbols();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NEAR(placed[0].second[0], 30, 1e-9);
    EXPECT_NEAR(placed[0].second[1], 180, 1e-9);
    QX_DRF_object_t assoc{};
    ASSERT_EQ(QX_DRF__ask_assoc_info(placed[0].first, &assoc), 0);
    EXPECT_EQ(assoc.object_tag, edge);

    // Picked and moved: the automatic placement is switched off and out of reach while a symbol is
    // chosen.
    user.choose_text("OPT_LIST", "SHEET1")
        .switch_page(4)
        .pick({placed[0].first}, core, {30, 180, 0})
        .check([](const qx::DialogView& d) {
            EXPECT_EQ(d.integer("TGL_AUTO_PLACE"), 0);
            EXPECT_FALSE(d.sensitive("TGL_AUTO_PLACE"));
            EXPECT_TRUE(d.sensitive("ACT_CRE_SYMBOL"));
        })
        .activate("ACT_CRE_SYMBOL")
        .answer_position({30, 120, 0}, core, 1)
        .press_cancel();
    KQ_DRAFT_entry();
    ASSERT_EQ(user.report(), "") << qx::transcript_text();
    auto moved = id_symbols();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NEAR(moved[0].second[0], 30, 1e-9);
    EXPECT_NEAR(moved[0].second[1], 120, 1e-9);
    ASSERT_EQ(QX_DRF__ask_assoc_info(moved[0].first, &assoc), 0);
    EXPECT_EQ(assoc.object_tag, edge);

    // Picked and deleted: the sheet has no symbol left, and automatic placement is offered again.
    user.choose_text("OPT_LIST", "SHEET1")
        .switch_page(4)
        .pick({moved[0].first}, core, {30, 120, 0})
        .activate("ACT_DELETE_ID")
        .check([](const qx::DialogView& d) { EXPECT_TRUE(d.sensitive("TGL_AUTO_PLACE")); })
        .press_cancel();
    KQ_DRAFT_entry();
    ASSERT_EQ(user.report(), "") << qx::transcript_text();
    EXPECT_TRUE(id_symbols().empty());
}
