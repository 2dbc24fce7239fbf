// Paths that do not fit the fixed buffers they pass through are refused with a message naming the
// path and the limit, never cut into another file's name.
#include "draft_template_fixture.h"

#include "core/host_helpers.h"
#include "ortzcomint/drafting.h"
#include "ortzcomint/hole_report.h"
#include "ortzcomint/std_catalog.h"
#include "qx/transcript.h"
#include "registration/wizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

class PathLimits : public draft_test::DraftTemplateTest {};

TEST_F(PathLimits, ThePathHelperCopiesWholeOrRefuses) {
    char buf[8] = "old";
    EXPECT_TRUE(ortz::copy_whole_path(buf, sizeof buf, "a/b.prt"));
    EXPECT_STREQ(buf, "a/b.prt");
    EXPECT_FALSE(qx::transcript_has_text("longer than the host takes"));
    // One byte over (8 bytes of text, no room for the terminator): refused, the buffer emptied.
    EXPECT_FALSE(ortz::copy_whole_path(buf, sizeof buf, "a/bc.prt"));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(qx::transcript_has_text("(7 bytes at most): a/bc.prt"));
}

// Each place a path is copied into a fixed buffer and then opened: a path that fits goes through,
// one that does not is refused with the host's code, told by name, and nothing is changed.
TEST_F(PathLimits, EachPlaceRefusesAPathItsBufferCannotHold) {
    const tag_t part = make("plate.prt");
    ASSERT_NE(part, NULL_TAG);
    const std::string hole_template =
        (tree / "drafting" / "hole_report" / "metric" / "hole_report_model_mm.prt").string();
    std::filesystem::create_directories(tree / "drafting" / "hole_report" / "metric");
    std::ofstream(hole_template) << "x";
    const std::string long_template = "/" + std::string(KQ_DR_FILE_BUFSIZE, 't') + ".prt";

    struct Case {
        const char* what;
        std::function<int(std::string& told)> run; // the result; `told` what the message names
        std::function<bool()> unchanged;           // nothing was done with a cut path
    };
    const Case cases[] = {
        {"the hole report's template into a buffer one byte short",
         [&](std::string& told) {
             char path[KQ_DR_FILE_BUFSIZE] = "";
             told = "hole_report_model_mm.prt";
             return kq_hr_ask_template_path(part, path, int(hole_template.size()));
         },
         [] { return true; }},
        {"a component drawing's template longer than the drawing record holds",
         [&](std::string& told) {
             char name[KQ_DR_NAME_BUFSIZE] = "D1";
             told = long_template;
             return KQ_DR_create_drawing(part, "plate_dwg", name, long_template.c_str(), nullptr);
         },
         // Refused before anything was changed: the part names no master model file.
         [&] { return bom_test::attribute(part, "MASTER MODEL FILE NAME") == "<none>"; }},
        {"a data sheet's file named relative to its sheet past the host's file names",
         [&](std::string& told) {
             char result[QX_FILE_SPEC_BUFSIZE] = "";
             const std::string name = std::string(QX_FILE_SPEC_BUFSIZE, 'n') + ".bmp";
             told = name;
             const int rc =
                 zb_get_path_from_relative_path("C:/lib/standard/metric/pin.xls::PIN", name.c_str(), result);
             return result[0] == '\0' ? rc : -2;
         },
         [] { return true; }},
        {"a registered model whose name is longer than the clone's template name",
         [&](std::string& told) {
             const std::string base(133, 'm');
             told = base;
             std::string made;
             const int rc = ortz::reg::zb_reg_clone_model(spec(base + ".prt"), made);
             return made.empty() && rc == -1 ? QX_ERR_FILE_SPEC_TOO_LONG : rc;
         },
         [&] {
             for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                 if (entry.path().filename().string().rfind("mmm", 0) == 0) return false;
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string told;
        EXPECT_EQ(c.run(told), QX_ERR_FILE_SPEC_TOO_LONG);
        EXPECT_TRUE(qx::transcript_has_text("longer than the host takes and is not used"));
        EXPECT_TRUE(qx::transcript_has_text(told));
        EXPECT_TRUE(c.unchanged());
    }
    // The hole report's template that fits is handed back whole.
    char path[KQ_DR_FILE_BUFSIZE] = "";
    EXPECT_EQ(kq_hr_ask_template_path(part, path, int(hole_template.size()) + 1), 0);
    EXPECT_EQ(std::strlen(path), hole_template.size());
    EXPECT_NE(std::string(path).find("hole_report_model_mm.prt"), std::string::npos);
}

} // namespace
