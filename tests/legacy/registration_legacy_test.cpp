// The older build's registration wizard: no help context, questions whose second button is a
// plain "No", its own save question, and no test for a register held open elsewhere (the table
// writer still refuses to write into it).
#include "../comint/registration_fixture.h"

namespace {

class LegacyRegistration : public RegistrationFixture {
protected:
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        RegistrationFixture::TearDown();
    }
    static void new_part(const char* name) {
        qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
        qx::scripted_user().set_text("STR_PRT", name, QX_STYLER_ACTIVATE_REASON);
        next();
        qx::scripted_user().select_entries("EXP_LIST", {1}).activate("TOOL_EXP", 0);
        finish();
        qx::scripted_user().answer_question(1);
        qx::scripted_user().press_back();
    }
};

TEST_F(LegacyRegistration, QuestionsAndHelpOfTheOlderBuild) {
    new_part("PIN_C");
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "MOLD_register1"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question,
                                   "Do you want to save the assembly before copy them? [Yes |No]"));
    auto reg = read_sheet(library("metric/demo/demo.xls").string() + "::DEMO");
    ASSERT_EQ(reg.size(), 8u);
    EXPECT_EQ(reg[4][0], "PIN_C");
}

TEST_F(LegacyRegistration, ARegisterHeldOpenIsNotReportedAsSuch) {
    const std::string book = library("metric/demo/demo.xls").string();
    QX_TEST_set_file_in_use(book.c_str(), 1);
    new_part("PIN_C");
    ASSERT_EQ(run(), 0);
    QX_TEST_set_file_in_use(book.c_str(), 0);
    EXPECT_FALSE(shown("is already opened"));
    EXPECT_EQ(read_sheet(book + "::DEMO").size(), 7u);
}

// A register of the binary form before the legacy one is named as such in this build too, once,
// with what to do, when its catalog is chosen.
TEST_F(LegacyRegistration, ARegisterOfAnOlderFormIsNamedOnce) {
    const std::filesystem::path book = library("metric/demo/demo.xls");
    std::filesystem::remove(book);
    std::filesystem::copy_file(ortz::test::source_dir() / "tests/share/data/sheet_program_older_form.xls",
                               book);
    qx::scripted_user().choose("OPT_CAT", 1);
    ASSERT_EQ(run(), 0);
    int told = 0;
    for (const qx::TranscriptEntry& e : qx::transcript())
        told += e.text.find("demo.xls is a workbook of a binary form older than the 97-2003 form read here; "
                            "open it in a spreadsheet program and save it again") != std::string::npos;
    EXPECT_EQ(told, 1) << qx::transcript_text();
    EXPECT_FALSE(shown("Failed to find register file")) << qx::transcript_text();
}

} // namespace
