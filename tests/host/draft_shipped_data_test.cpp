// The drafting data the application trees ship: the assembly drawing templates (a sheet of the size
// their size tag names, the views and the named title notes) and the sample mold project.
#include "support/temp_dir.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/drf.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kData = ortz::test::source_dir() / "data";

class DraftShippedData : public ::testing::Test {
protected:
    void SetUp() override { QX_TEST_reset_host(); }
    void TearDown() override { QX_TEST_reset_host(); }
};

std::vector<tag_t> drawings_of(tag_t part) {
    int n = 0;
    tag_t* tags = nullptr;
    EXPECT_EQ(QX_DRAW_ask_drawings(part, &n, &tags), 0);
    std::vector<tag_t> out(tags, tags + n);
    QX_free(tags);
    return out;
}

TEST_F(DraftShippedData, TemplatesHoldASheetOfTheirTaggedSize) {
    struct Tagged {
        const char* units;
        const char* tag;
        double width, height;
    };
    const Tagged sizes[] = {{"metric", "_a0_", 1189, 841}, {"metric", "_a1_", 841, 594}, {"metric", "_a2_", 594, 420},
                            {"metric", "_a3_", 420, 297},  {"english", "_b_", 17, 11},   {"english", "_c_", 22, 17},
                            {"english", "_d_", 34, 22},    {"english", "_e_", 44, 34}};
    for (const char* tree : {"cavora", "stamvex"}) {
        int found = 0;
        for (const Tagged& t : sizes) {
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
                EXPECT_DOUBLE_EQ(info.custom_size[1], t.width);
                EXPECT_DOUBLE_EQ(info.custom_size[0], t.height);
                EXPECT_EQ(info.units, std::string(t.units) == "metric" ? 1 : 2);
                int views = 0;
                tag_t* view_tags = nullptr;
                ASSERT_EQ(QX_DRAW_ask_views(sheets[0], &views, &view_tags), 0);
                QX_free(view_tags);
                EXPECT_EQ(views, 3);
                tag_t title = NULL_TAG;
                ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(part, "TITLE", 25, &title), 0);
                EXPECT_NE(title, NULL_TAG);
                if (name.rfind("mold_assy", 0) == 0) {
                    // Lettering at the sheet's own sizes: 3.5 mm, 0.125 in.
                    int ints[QX_DRF_PREF_INTS];
                    double doubles[QX_DRF_PREF_DOUBLES];
                    ASSERT_EQ(QX_DRF_ask_preferences(part, QX_DRF_PREF_LETTERING, ints, doubles), 0);
                    EXPECT_DOUBLE_EQ(doubles[0], std::string(t.units) == "metric" ? 3.5 : 0.125);
                }
                QX_PART_close(part, 1);
            }
        }
        // The die tree carries its own die templates (A3 and B) besides the eight, the mold tree also
        // the A3 core/cavity template.
        EXPECT_EQ(found, std::string(tree) == "stamvex" ? 10 : 9) << tree;
    }
}

TEST_F(DraftShippedData, SampleProjectOpensWithItsComponents) {
    fs::path top_file = kData / "cavora" / "sample_project" / "mold_demo_top.prt";
    tag_t top = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(top_file.string().c_str(), &top, &status), 0);
    EXPECT_EQ(status.n_parts, 0);
    QX_PART_free_load_status(&status);
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    ASSERT_EQ(QX_ATTR_ask_string(top, "ZB_TOP", value, &found), 0);
    EXPECT_EQ(found, 1);
    // Standard parts with their library attributes, two pins under the ejector sub-assembly.
    tag_t pin = NULL_TAG;
    ASSERT_EQ(PART_ask_part_of_filename("ejector_pin", &pin), 0);
    ASSERT_NE(pin, NULL_TAG);
    ASSERT_EQ(QX_ATTR_ask_string(pin, "KQ_COMPONENT_NAME", value, &found), 0);
    EXPECT_STREQ(value, "EJECTOR_PIN");
    ASSERT_EQ(QX_ATTR_ask_string(pin, "CATALOG", value, &found), 0);
    EXPECT_STREQ(value, "EJ-3x100");
    int n = 0;
    tag_t* occurrences = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, pin, &n, &occurrences), 0);
    QX_free(occurrences);
    EXPECT_EQ(n, 2);
}

} // namespace
