// The part name dialog: the proposed master-model name, browsing (a cancelled file box changes
// nothing), saving under the name (the dialog ends), a name that cannot be saved (the dialog
// stays), and another existing file overwritten only on the user's yes.
#include "bom_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/drafting.h"
#include "qx/transcript.h"

#include <filesystem>
#include <string>

using namespace bom_test;

TEST_F(BomTest, NameDialogSavesTheWorkPartUnderTheName) {
    build_project();
    const std::string target = spec("saved_copy.prt");
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& d) {
            EXPECT_NE(d.text("STR_PART_NAME").find("-top_master_model"), std::string::npos);
            EXPECT_EQ(d.entries("PART_LIST").size(), 1u);
        })
        .activate("ACT_BROWSE")
        .answer_response(3) // the browse's file box is cancelled
        .check([](const qx::DialogView& d) {
            EXPECT_NE(d.text("STR_PART_NAME").find("-top_master_model"), std::string::npos);
        })
        .set_text("STR_PART_NAME", "Z:\\no\\such\\folder\\x.prt") // Enter in the field: OK
        .set_text("STR_PART_NAME", target);
    int response = 0;
    EXPECT_EQ(KQ_DR_UI_create_name_dialog(top, &response), 0);
    EXPECT_EQ(user.report(), "");
    EXPECT_TRUE(std::filesystem::exists(target));
    int status = -1;
    QX_PART_ask_status(top, &status);
    EXPECT_EQ(status, 0);

    // Another existing file: "No" keeps the dialog open, then cancel.
    user.set_text("STR_PART_NAME", spec("plate.prt")).answer_question(2).press_cancel();
    EXPECT_EQ(KQ_DR_UI_create_name_dialog(top, &response), 0);
    EXPECT_EQ(user.report(), "");
    EXPECT_TRUE(qx::transcript_has_text("exists. Overwrite it?"));
}
