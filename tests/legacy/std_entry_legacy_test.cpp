// The older build's standard-part entry: always the classic dialog, and an empty catalog list is a
// register that cannot be opened.
#include "../comint/engine_fixture.h"

#include "ortzcomint/std_entry.h"
#include "qx/command_class.h"
#include "qx/transcript.h"

namespace {

class LegacyEntry : public EngineFixture {
protected:
    void library(const ortz::test::Table& metric) {
        std::filesystem::create_directories(dir / "cavora/standard/metric");
        ortz::test::write_workbook(
            dir / "cavora/standard/standard_reg.xls",
            {{"METRIC", metric}, {"ENGLISH", {{"CATALOG", "SHEET"}, {"INCH_CAT", "I"}}}});
    }
};

TEST_F(LegacyEntry, AlwaysTheClassicDialog) {
    make("work.prt");
    library({{"CATALOG", "SHEET"}, {"PINS", "P"}});
    std::filesystem::copy_file(ortz::test::source_dir() / "data/cavora/application/zb_standard_ui.dlg",
                               dir / "cavora/zb_standard_ui.dlg");
    QX_STYLER_add_dialog_folder(spec("cavora").c_str());
    int ran = 0;
    qx::install_command_behaviour("OKV::ToolingUI::UICompStandardPart", [&](const qx::CommandContext&) {
        ++ran;
        return 0;
    });
    KQ_STD_entry(); // no preference for the classic road: the older build takes it all the same
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogShown, "zb_standard_ui.dlg"));
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
}

TEST_F(LegacyEntry, EmptyCatalogListCannotOpenTheRegister) {
    make("work.prt");
    library({{"CATALOG", "SHEET"}});
    EXPECT_EQ(kq_anycatalog(), -1);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "Failed to open register file."));
}

} // namespace
