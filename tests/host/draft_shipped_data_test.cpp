// The drafting data the application trees ship: the assembly drawing templates (a sheet of the size
// their size tag names, the views and the named title notes) and the sample mold project.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/drf.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/testing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every test reads the shipped application trees in place, from the data folder of the source
// tree; all template and project paths below are built from it.
const fs::path kData = ortz::test::source_dir() / "data";

// The host is reset both before and after each test, so parts opened by one test, including the
// templates opened in loops, don't carry into the next.
class DraftShippedData : public ::testing::Test {
protected:
    void SetUp() override { QX_TEST_reset_host(); }
    void TearDown() override { QX_TEST_reset_host(); }
};

// Copies a part's drawing tags into a vector and frees the host array, so callers have nothing to
// free; with n at 0 the vector is empty.
std::vector<tag_t> drawings_of(tag_t part) {
    int n = 0;
    tag_t* tags = nullptr;
    EXPECT_EQ(QX_DRAW_ask_drawings(part, &n, &tags), 0);
    std::vector<tag_t> out(tags, tags + n);
    QX_free(tags);
    return out;
}

// For each tree, every template whose file name contains a size tag must hold exactly one sheet of
// that size and unit system, three views and a note named TITLE. Matching is by substring, so each
// file counts once per tag its name contains.
TEST_F(DraftShippedData, TemplatesHoldASheetOfTheirTaggedSize) {
    struct Tagged {
        const char* units;
        const char* tag;
        double width, height;
    };
    // Sizes are width then height in the sheet's own units: millimetres for the A sizes and inches
    // for B to E, so A3 is 420 wide and 297 high.
    const Tagged sizes[] = {{"metric", "_a0_", 1189, 841}, {"metric", "_a1_", 841, 594},
                            {"metric", "_a2_", 594, 420},  {"metric", "_a3_", 420, 297},
                            {"english", "_b_", 17, 11},    {"english", "_c_", 22, 17},
                            {"english", "_d_", 34, 22},    {"english", "_e_", 44, 34}};
    for (const char* tree : {"cavora", "stamvex"}) {
        // Counts the templates matched in one tree across all sizes, for the per-tree total
        // checked after the loop.
        int found = 0;
        for (const Tagged& t : sizes) {
            // Each size is looked for only in the folder of its unit system; directory_iterator
            // throws if that folder is missing, and the test then fails.
            fs::path folder = kData / tree / "drafting" / "assembly_drawing" / t.units;
            for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
                std::string name = e.path().filename().string();
                if (name.find(t.tag) == std::string::npos) continue;
                SCOPED_TRACE(e.path().string());
                ++found;
                tag_t part = NULL_TAG;
                ASSERT_EQ(QX_PART_open(e.path().string().c_str(), &part, nullptr), 0);
                std::vector<tag_t> sheets = drawings_of(part);
                ASSERT_EQ(sheets.size(), 1u);
                QX_DRAW_info_t info{};
                ASSERT_EQ(QX_DRAW_ask_drawing_info(sheets[0], &info), 0);
                // The drawing info keeps height in custom_size[0] and width in custom_size[1], so
                // an A3 sheet reads 297 and then 420.
                EXPECT_DOUBLE_EQ(info.custom_size[1], t.width);
                EXPECT_DOUBLE_EQ(info.custom_size[0], t.height);
                // Units come back as a code: 1 for metric templates, 2 for english ones.
                EXPECT_EQ(info.units, std::string(t.units) == "metric" ? 1 : 2);
                int views = 0;
                tag_t* view_tags = nullptr;
                ASSERT_EQ(QX_DRAW_ask_views(sheets[0], &views, &view_tags), 0);
                QX_free(view_tags);
                EXPECT_EQ(views, 3);
                tag_t title = NULL_TAG;
                // Looks the note up by name and object type; a tag left at NULL_TAG means the
                // template has no such note.
                ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(part, "TITLE", 25, &title), 0);
                EXPECT_NE(title, NULL_TAG);
                // Only templates whose file name begins with mold_assy get the lettering check;
                // rfind at position 0 is a prefix test.
                if (name.rfind("mold_assy", 0) == 0) {
                    // Lettering at the sheet's own sizes: 3.5 mm, 0.125 in.
                    int ints[QX_DRF_PREF_INTS];
                    double doubles[QX_DRF_PREF_DOUBLES];
                    // Lettering preferences fill fixed-size int and double arrays; the first
                    // double holds the size compared here.
                    ASSERT_EQ(QX_DRF_ask_preferences(part, QX_DRF_PREF_LETTERING, ints, doubles), 0);
                    EXPECT_DOUBLE_EQ(doubles[0], std::string(t.units) == "metric" ? 3.5 : 0.125);
                }
                // Each template is closed before the next file in the folder is opened.
                QX_PART_close(part, 1);
            }
        }
        // The die tree carries its own die templates (A3 and B) besides the eight, the mold tree also
        // the A3 core/cavity template.
        EXPECT_EQ(found, std::string(tree) == "stamvex" ? 10 : 9) << tree;
    }
}

// A parts list asked for at the sheet's corner stands inside the border, clear of the title block
// and of the template's views, on every shipped template; read off the sheet's picture.
TEST_F(DraftShippedData, PartsListStandsInsideTheBorderClearOfTitleAndViews) {
    using Box = std::array<double, 4>;
    // Boxes are {min x, min y, max x, max y}. Two boxes overlap only when they cross by more than
    // 1e-6 on both axes, so a box ending at x = 100 and one starting at 100 merely touch and pass.
    auto overlap = [](const Box& a, const Box& b) {
        return a[0] < b[2] - 1e-6 && b[0] < a[2] - 1e-6 && a[1] < b[3] - 1e-6 && b[1] < a[3] - 1e-6;
    };
    // Widens a box to take in one point; starting from the inverted box {big, big, -big, -big},
    // the first point sets all four bounds.
    auto grow = [](Box& b, double x, double y) {
        b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    };
    const double big = 1e300;
    // Each template is drawn into the same sheet.svg in this folder, each one overwriting the
    // last.
    ortz::test::TempDir dir("plist_place");
    int checked = 0;
    for (const char* tree : {"cavora", "stamvex"}) {
        for (const char* kind : {"assembly_drawing", "component_drawing"}) {
            for (const char* units : {"metric", "english"}) {
                fs::path folder = kData / tree / "drafting" / kind / units;
                if (!fs::exists(folder)) continue;
                for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
                    if (e.path().extension() != ".prt") continue;
                    SCOPED_TRACE(e.path().string());
                    // Resetting per template clears the previous file's parts list and open
                    // drawing before this one is opened.
                    QX_TEST_reset_host();
                    tag_t part = NULL_TAG;
                    ASSERT_EQ(QX_PART_open(e.path().string().c_str(), &part, nullptr), 0);
                    std::vector<tag_t> sheets = drawings_of(part);
                    // Templates with no sheet are skipped and don't add to checked.
                    if (sheets.empty()) continue;
                    ASSERT_EQ(QX_DRAW_open_drawing(sheets[0]), 0);
                    const double corner[3] = {0, 0, 0};
                    tag_t plist = NULL_TAG;
                    // The list is asked for at the origin; where it really lands is read from the
                    // drawn picture, not from this request.
                    ASSERT_EQ(QX_PLIST_create(part, corner, &plist), 0);
                    const std::string file = (dir / "sheet.svg").string();
                    ASSERT_EQ(QX_DRAW_write_svg(sheets[0], file.c_str()), 0);
                    pugi::xml_document doc;
                    ASSERT_TRUE(doc.load_file(file.c_str()));
                    Box frame{big, big, -big, -big}, title{big, big, -big, -big}, list{big, big, -big, -big};
                    std::vector<std::array<double, 4>> frame_lines;
                    // The frame's outer box is the extent of every line the picture draws with
                    // class frame.
                    for (auto n : doc.select_nodes("//line[@class='frame']")) {
                        const auto l = n.node();
                        frame_lines.push_back({l.attribute("x1").as_double(), l.attribute("y1").as_double(),
                                               l.attribute("x2").as_double(), l.attribute("y2").as_double()});
                        grow(frame, frame_lines.back()[0], frame_lines.back()[1]);
                        grow(frame, frame_lines.back()[2], frame_lines.back()[3]);
                    }
                    ASSERT_FALSE(frame_lines.empty());
                    // A frame line whose two ends share the outer box's min or max x (a = 0) or
                    // min or max y (a = 1) is border; any other frame line is taken as part of the
                    // title block.
                    for (const auto& l : frame_lines) { // thick lines off the border's sides
                        bool side = false;
                        for (int a = 0; a < 2; ++a)
                            for (double v : {frame[a], frame[a + 2]})
                                side = side || (std::fabs(l[a] - v) < 1e-6 && std::fabs(l[a + 2] - v) < 1e-6);
                        if (!side) {
                            grow(title, l[0], l[1]);
                            grow(title, l[2], l[3]);
                        }
                    }
                    for (auto n : doc.select_nodes("//line[@class='title']")) {
                        const auto l = n.node();
                        grow(title, l.attribute("x1").as_double(), l.attribute("y1").as_double());
                        grow(title, l.attribute("x2").as_double(), l.attribute("y2").as_double());
                    }
                    // The list's box covers each rect of the table group, from its x, y corner to
                    // x + width, y + height.
                    for (auto n : doc.select_nodes("//g[@class='table']/rect")) {
                        const auto r = n.node();
                        const double x = r.attribute("x").as_double(), y = r.attribute("y").as_double();
                        grow(list, x, y);
                        grow(list, x + r.attribute("width").as_double(),
                             y + r.attribute("height").as_double());
                    }
                    // A list box still inverted means no table rect was drawn, and this template's
                    // checks stop here.
                    ASSERT_LE(list[0], list[2]);
                    EXPECT_GE(list[0], frame[0] - 1e-6);
                    EXPECT_GE(list[1], frame[1] - 1e-6);
                    EXPECT_LE(list[2], frame[2] + 1e-6);
                    EXPECT_LE(list[3], frame[3] + 1e-6);
                    // Title stays inverted when no title line was found, and the overlap check is
                    // then skipped.
                    if (title[0] <= title[2]) {
                        EXPECT_FALSE(overlap(list, title));
                    }
                    // The views, from the host (sheet y up; the picture's y runs down).
                    int n = 0;
                    tag_t* views = nullptr;
                    ASSERT_EQ(QX_DRAW_ask_views(sheets[0], &n, &views), 0);
                    QX_DRAW_info_t info{};
                    ASSERT_EQ(QX_DRAW_ask_drawing_info(sheets[0], &info), 0);
                    // Picture y runs down from the sheet's top edge, so a border {xmin, ymin,
                    // xmax, ymax} spans height - ymax to height - ymin; on a 297-high sheet, y
                    // 100..150 becomes 147..197.
                    const double height = info.custom_size[0];
                    for (int v = 0; v < n; ++v) {
                        double b[4];
                        ASSERT_EQ(QX_DRAW_ask_view_borders(views[v], b), 0);
                        // Views with an empty border are skipped.
                        if (b[2] - b[0] <= 1e-9 || b[3] - b[1] <= 1e-9) continue; // nothing shown yet
                        EXPECT_FALSE(overlap(list, {b[0], height - b[3], b[2], height - b[1]})) << v;
                    }
                    QX_free(views);
                    ++checked;
                }
            }
        }
    }
    // More than ten templates must have been checked, so an empty or missing drafting folder does
    // not let the test pass on no work.
    EXPECT_GT(checked, 10);
}

// Opens the sample mold project's top file and checks its top attribute and the ejector pin
// standard part with its library attributes.
TEST_F(DraftShippedData, SampleProjectOpensWithItsComponents) {
    fs::path top_file = kData / "cavora" / "sample_project" / "mold_demo_top.prt";
    tag_t top = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(top_file.string().c_str(), &top, &status), 0);
    // The load status must report no parts, and it is freed before the attribute checks.
    EXPECT_EQ(status.n_parts, 0);
    QX_PART_free_load_status(&status);
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // found tells whether the attribute exists; only its presence on the top part is checked, not
    // its value.
    ASSERT_EQ(QX_ATTR_ask_string(top, "ZB_TOP", value, &found), 0);
    EXPECT_EQ(found, 1);
    // Standard parts with their library attributes, two pins under the ejector sub-assembly.
    tag_t pin = NULL_TAG;
    // The pin part is looked up by file name after opening only the top file, with no separate
    // open of the pin.
    ASSERT_EQ(PART_ask_part_of_filename("ejector_pin", &pin), 0);
    ASSERT_NE(pin, NULL_TAG);
    ASSERT_EQ(QX_ATTR_ask_string(pin, "KQ_COMPONENT_NAME", value, &found), 0);
    EXPECT_STREQ(value, "EJECTOR_PIN");
    ASSERT_EQ(QX_ATTR_ask_string(pin, "CATALOG", value, &found), 0);
    EXPECT_STREQ(value, "EJ-3x100");
    int n = 0;
    tag_t* occurrences = nullptr;
    // Both pin occurrences are asked for from the top part, though they sit under the ejector
    // sub-assembly.
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, pin, &n, &occurrences), 0);
    QX_free(occurrences);
    EXPECT_EQ(n, 2);
}

} // namespace
