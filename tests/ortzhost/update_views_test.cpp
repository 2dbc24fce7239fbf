// The host's "Update Views" as ortzhost gives it (update-views): after the model changed, a section
// view's cut faces are those of the model as it was until the views are updated; the command
// updates every view of the current drawing and lists each.
#include "options.h"
#include "session.h"

#include "qx/assemblies.h"
#include "qx/draw.h"
#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/view.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>

using namespace ortzhost;

namespace {

// The width (x extent) of every hatch region of the drawing's picture together.
double hatch_width(tag_t drawing, const std::string& file) {
    EXPECT_EQ(QX_DRAW_write_svg(drawing, file.c_str()), 0);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str()));
    double lo = 1e300, hi = -1e300;
    for (pugi::xpath_node p : doc.select_nodes("//path[@class='hatch']")) {
        const std::string d = p.node().attribute("d").value();
        static const std::regex pair(R"((-?\d+(\.\d+)?) (-?\d+(\.\d+)?))");
        for (auto it = std::sregex_iterator(d.begin(), d.end(), pair); it != std::sregex_iterator(); ++it) {
            const double x = std::stod((*it)[1].str());
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    return hi - lo;
}

} // namespace

TEST(UpdateViews, SectionFollowsTheModelAfterTheUpdate) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir{"ortz_update_views"};
    tag_t plate = NULL_TAG, top = NULL_TAG, width = NULL_TAG;
    ASSERT_EQ(QX_PART_new((dir.path() / "plate.prt").string().c_str(), QX_PART_UNITS_MM, &plate), 0);
    ASSERT_EQ(QX_EXP_create_in_part(plate, "W=100", &width), 0);
    const char* lengths[3] = {"W", "60", "20"};
    const double corner[3] = {0, 0, 0};
    tag_t feature = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    ASSERT_EQ(QX_PART_save(plate), 0);
    ASSERT_EQ(QX_PART_new((dir.path() / "top.prt").string().c_str(), QX_PART_UNITS_MM, &top), 0);
    tag_t instance = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, (dir.path() / "plate.prt").string().c_str(), nullptr,
                                            "PLATE", nullptr, nullptr, -1, &instance, nullptr),
              0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    QX_DRAW_info_t info{};
    info.size_code = 3;
    info.drawing_scale = 1;
    info.units = QX_PART_UNITS_MM;
    info.projection_angle = 1;
    tag_t drawing = NULL_TAG, plan = NULL_TAG, model = NULL_TAG, section = NULL_TAG;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &drawing), 0);
    ASSERT_EQ(QX_VIEW_ask_tag_of_name("TOP", &model), 0);
    const double at[2] = {200, 200};
    ASSERT_EQ(QX_DRAW_import_view(drawing, model, at, nullptr, &plan), 0);
    QX_DRAW_sxline_point_t through{5, 0, 0, 0, 200, 200};
    const double perpendicular[3] = {1, 0, 0}, direction[3] = {0, 1, 0}, ref[2] = {200, 80};
    ASSERT_EQ(QX_DRAW_create_simple_section_view(drawing, 1, perpendicular, direction, plan, &through, ref,
                                                 &section),
              0);
    EXPECT_NEAR(hatch_width(drawing, (dir.path() / "a.svg").string()), 100, 1e-6);

    // The plate grows to 150: the cut faces stay as they were until the views are updated.
    ASSERT_EQ(QX_EXP_edit_right_side(width, "150"), 0);
    ASSERT_EQ(QX_MODL_update_part(plate), 0);
    EXPECT_NEAR(hatch_width(drawing, (dir.path() / "b.svg").string()), 100, 1e-6);

    Options options;
    Library library;
    std::ostringstream out, err;
    Session session(options, library, out, err);
    ASSERT_EQ(session.run_text("update-views\ncheck result 0\n", "s.ortz"), kExitOk) << err.str();
    EXPECT_TRUE(qx::transcript_has_text("SX@2 updated"));
    EXPECT_NEAR(hatch_width(drawing, (dir.path() / "c.svg").string()), 150, 1e-6);

    // Refused with arguments; nothing to update without a drawing.
    std::ostringstream out2, err2;
    Session refused(options, library, out2, err2);
    EXPECT_NE(refused.run_text("update-views now\n", "s.ortz"), kExitOk);
    EXPECT_NE(err2.str().find("usage: update-views"), std::string::npos);
    QX_TEST_reset_host();
}
