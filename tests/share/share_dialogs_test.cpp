// The sibling's question dialog and the attribute-part lookup.
#include "ortzshare/dialogs.h"
#include "qx/attributes.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(ShareDialogs, QuestionButtonsLoseTheirNumberPrefix) {
    QX_TEST_reset_host();
    // Each case pairs a button label with the text the dialog shows: a "##" prefix is dropped only
    // when two digits follow it, so "##75No" shows "No", while "##7No", "#12x" and "##" stay as
    // given and the trailing blank of "Yes " is kept.
    struct {
        const char* label;
        const char* shown;
    } cases[] = {{"##75No", "No"}, {"Yes ", "Yes "}, {"##7No", "##7No"},
                 {"#12x", "#12x"}, {"##", "##"},     {"", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(ORTZSHARE_button_label(c.label), c.shown) << c.label;

    const char* lines[] = {"pin.prt exists, overwrite or not?"};
    const char* labels[] = {"Yes ", "##75No"};
    // The scripted user picks the second button and the dialog returns that number; the transcript
    // then holds the shown text "No" and never the raw label.
    qx::scripted_user().answer_question(2);
    EXPECT_EQ(ORTZSHARE_question_dialog("", 3, 1, lines, 2, labels), 2);
    EXPECT_TRUE(qx::transcript_has_text("No"));
    EXPECT_FALSE(qx::transcript_has_text("##75No"));
    // Nothing scripted: dismissed.
    EXPECT_EQ(ORTZSHARE_question_dialog("Confirm", 3, 1, lines, 2, labels), 0);
    // With no labels the dialog also answers 0.
    EXPECT_EQ(ORTZSHARE_question_dialog("Confirm", 3, 1, lines, 0, labels), 0);
}

TEST(ShareDialogs, AttributePartOfTheProject) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir("share-attr");
    tag_t top = 0, other = 0;
    ASSERT_EQ(QX_PART_new((dir / "demo_top").c_str(), 1, &top), 0);
    ASSERT_EQ(QX_PART_new((dir / "demo_other").c_str(), 1, &other), 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(QX_ATTR_assign_string(top, "ZB_TOP", "demo"), 0);
    char part[257], value[257];
    // The part found is the one carrying ZB_TOP, reported by a full name that contains its file
    // name, along with the attribute's value; an unknown attribute gives -1 and clears the part
    // text, and null outputs are accepted.
    ASSERT_EQ(zb_ask_attr_part("ZB_TOP", part, value), 0);
    EXPECT_NE(std::string(part).find("demo_top"), std::string::npos);
    EXPECT_STREQ(value, "demo");
    EXPECT_EQ(zb_ask_attr_part("SVX_PROJECT", part, value), -1);
    EXPECT_STREQ(part, "");
    EXPECT_EQ(zb_ask_attr_part("ZB_TOP", nullptr, nullptr), 0);
    QX_TEST_reset_host();
}

} // namespace
