// The host's component drawing class as ortzhost gives it: the drawing of the chosen component is
// made in the component's own part from the chosen template of the data tree, with the host's own
// drafting calls; a component outside the displayed assembly or a missing template makes nothing.
#include "options.h"
#include "session.h"
#include "session_comp_drawing.h"

#include "qx/assemblies.h"
#include "qx/command_class.h"
#include "qx/draw.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/view.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace ortzhost;

namespace {

// start() creates this command class, and TearDown removes any behaviour installed under its name.
constexpr const char* kClass = "OKV::ToolingUI::UICompCompDrawing";

// Builds a drawing template under the data tree, then an assembly top holding plate, with pin
// loaded beside it, and runs the comp-drawing script line against them.
class CompDrawingClass : public ::testing::Test {
protected:
    void SetUp() override {
        // The host is reset here and in TearDown, so parts and transcript entries from other tests
        // do not remain.
        QX_TEST_reset_host();
        // The folder lies under the tree that CAVORA_DIR is pointed at just below, and that is
        // where the template is looked up.
        const std::filesystem::path folder = dir.path() / "tree/drafting/component_drawing/metric";
        std::filesystem::create_directories(folder);
        qx::set_environment_variable("CAVORA_DIR", (dir.path() / "tree").string().c_str());
        // The template: an A4 sheet with the TOP and FRONT views.
        tag_t tmpl = NULL_TAG;
        ASSERT_EQ(QX_PART_new((folder / "comp_a4_.prt").string().c_str(), QX_PART_UNITS_MM, &tmpl), 0);
        QX_DRAW_info_t info{};
        info.size_state = 0;
        // Size code 4 with a custom size of 210 x 297 mm at scale 1; the drawing test later checks
        // that the 297 height is carried over.
        info.size_code = 4;
        info.custom_size[0] = 210;
        info.custom_size[1] = 297;
        info.drawing_scale = 1;
        info.units = QX_PART_UNITS_MM;
        info.projection_angle = 1;
        tag_t sheet = NULL_TAG;
        ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &sheet), 0);
        // TOP is placed at (100, 150) and FRONT at (100, 50); the drawing test checks that FRONT
        // keeps (100, 50) in the copy.
        for (const auto& [view, x, y] : {std::tuple{"TOP", 100.0, 150.0}, std::tuple{"FRONT", 100.0, 50.0}}) {
            tag_t model_view = NULL_TAG, placed = NULL_TAG;
            ASSERT_EQ(QX_VIEW_ask_tag_of_name(view, &model_view), 0);
            const double at[2] = {x, y};
            ASSERT_EQ(QX_DRAW_import_view(sheet, model_view, at, nullptr, &placed), 0);
        }
        // The template is saved and closed, so the command has to load it from the file.
        ASSERT_EQ(QX_PART_save(tmpl), 0);
        ASSERT_EQ(QX_PART_close(tmpl, 0), 0);
        // The assembly with a plate; a pin loaded beside it.
        plate = make("plate.prt");
        const char* lengths[3] = {"100", "60", "20"};
        const double corner[3] = {0, 0, 0};
        tag_t feature = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
        ASSERT_EQ(QX_PART_save(plate), 0);
        // pin is saved but never added to top, which makes it a loaded part outside the displayed
        // assembly.
        pin = make("pin.prt");
        ASSERT_EQ(QX_PART_save(pin), 0);
        top = make("top.prt");
        tag_t instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, (dir.path() / "plate.prt").string().c_str(), nullptr,
                                                "PLATE", nullptr, nullptr, -1, &instance, nullptr),
                  0);
        // top stays displayed after every refused run; only a successful run switches the display
        // to the component's part.
        ASSERT_EQ(PART_set_displayed_part(top), 0);
    }
    void TearDown() override {
        qx::install_command_behaviour(kClass, nullptr);
        QX_TEST_reset_host();
    }

    tag_t make(const std::string& name) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(QX_PART_new((dir.path() / name).string().c_str(), QX_PART_UNITS_MM, &part), 0);
        return part;
    }

    // The script line installs the class's choices; the library's command then starts the class.
    int start(const std::string& line) {
        // run_text must return kExitOk for the choices to be installed, and the class's own result
        // is returned: 0 when a drawing is made, nonzero otherwise.
        std::ostringstream out, err;
        Session session(options, library, out, err);
        const int rc = session.run_text(line + "\n", "s.ortz");
        EXPECT_EQ(rc, kExitOk) << err.str();
        return UIFW_create_command(kClass, nullptr, nullptr);
    }

    // Collects the names of all drawings in part, or an empty vector when it has none.
    static std::vector<std::string> drawings_of(tag_t part) {
        int n = 0;
        tag_t* drawings = nullptr;
        QX_DRAW_ask_drawings(part, &n, &drawings);
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            char name[QX_NAME_BUFSIZE] = "";
            QX_OBJ_ask_name(drawings[i], name);
            names.emplace_back(name);
        }
        QX_free(drawings);
        return names;
    }

    ortz::test::TempDir dir{"ortz_comp_class"};
    Options options;
    Library library;
    tag_t plate = NULL_TAG, pin = NULL_TAG, top = NULL_TAG;
};

} // namespace

TEST_F(CompDrawingClass, DrawingInTheComponentsOwnPart) {
    // The fourth word sets the view scale to 0.5, and the third names the new drawing.
    EXPECT_EQ(start("comp-drawing plate comp_a4_.prt PLATE1 0.5"), 0);
    EXPECT_EQ(drawings_of(plate), (std::vector<std::string>{"PLATE1"}));
    EXPECT_TRUE(drawings_of(top).empty());
    // A successful run leaves the component's own part displayed.
    EXPECT_EQ(QX_PART_ask_display_part(), plate);
    int n = 0, n_drawings = 0;
    tag_t *views = nullptr, *drawings = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(plate, &n_drawings, &drawings), 0);
    // Only one drawing exists in plate, so drawings[0] is the new one; its two views come from the
    // template.
    ASSERT_EQ(QX_DRAW_ask_views(drawings[0], &n, &views), 0);
    ASSERT_EQ(n, 2);
    // The template's sheet, its views where the template has them, at the chosen scale.
    QX_DRAW_info_t info{};
    ASSERT_EQ(QX_DRAW_ask_drawing_info(drawings[0], &info), 0);
    EXPECT_EQ(info.custom_size[1], 297);
    char name[133] = "";
    double scale = 0, point[3] = {0, 0, 0};
    QX_VIEW_ask_name(views[1], name);
    QX_VIEW_ask_scale(views[1], &scale);
    QX_DRAW_ask_drawing_ref_pt(views[1], point);
    // The second view is the template's FRONT view, renamed with an "@2" suffix.
    EXPECT_STREQ(name, "FRONT@2");
    EXPECT_DOUBLE_EQ(scale, 0.5);
    EXPECT_DOUBLE_EQ(point[0], 100);
    EXPECT_DOUBLE_EQ(point[1], 50);
    QX_free(views);
    QX_free(drawings);
    EXPECT_TRUE(qx::transcript_has_text("drawing PLATE1 in"));
}

TEST_F(CompDrawingClass, NothingForAPartOutsideTheAssemblyOrAMissingTemplate) {
    struct Case {
        const char* line;
        const char* listed;
    };
    const Case cases[] = {
        {"comp-drawing pin comp_a4_.prt D1", "no component pin"},
        {"comp-drawing nothing comp_a4_.prt D1", "no component nothing"},
        {"comp-drawing plate comp_a0_.prt D1", "no template comp_a0_.prt"},
    };
    // Each case must return nonzero, name its reason in the transcript, create no drawing in plate
    // or pin, and leave top displayed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_NE(start(c.line), 0);
        EXPECT_TRUE(qx::transcript_has_text(c.listed));
        EXPECT_TRUE(drawings_of(plate).empty());
        EXPECT_TRUE(drawings_of(pin).empty());
        EXPECT_EQ(QX_PART_ask_display_part(), top);
    }
    // A line without its choices is refused before anything runs.
    std::ostringstream out, err;
    Session session(options, library, out, err);
    // Without NAME the line fails with kExitUsage and prints the usage text, and the class is
    // never started.
    EXPECT_EQ(session.run_text("comp-drawing plate comp_a4_.prt\n", "s.ortz"), kExitUsage);
    EXPECT_NE(err.str().find("usage: comp-drawing COMPONENT TEMPLATE NAME [SCALE]"), std::string::npos);
}
