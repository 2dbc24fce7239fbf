// The project folder and name, the model update with its undo mark, and the product-data manager.
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/undo.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every test starts from a clean host with memory tracking reset, and TearDown expects no live
// blocks, so each list or string the share calls hand out must be freed inside the test.
class ShareProject : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
    }
    void TearDown() override {
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
    }
    // Creates a part file of the given name in the test's temporary folder and returns its tag,
    // failing the test if the host refuses.
    tag_t make(const std::string& name) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(QX_PART_new((dir / name).string().c_str(), 1, &part), 0);
        return part;
    }
    ortz::test::TempDir dir{"share-project"};
};

TEST_F(ShareProject, FolderAndNameOfTheProject) {
    char folder[257] = "x", name[257] = "x";
    // Before any part carries a project attribute the call fails with -1 and clears the folder.
    EXPECT_EQ(zb_ask_project_path(folder, name), -1);
    EXPECT_STREQ(folder, "");

    tag_t top = make("mold_top.prt");
    make("other.prt"); // displayed now: the project part still wins
    ASSERT_EQ(QX_ATTR_assign_string(top, "ZB_TOP", "1"), 0);
    ASSERT_EQ(zb_ask_project_path(folder, name), 0);
    EXPECT_STREQ(name, "mold_top");
    char file[257] = "";
    QX_PART_ask_part_name(top, file);
    std::string full = file;
    // The folder is the part's file name up to its last slash or backslash, and the name is the
    // file name without ".prt", here "mold_top".
    EXPECT_EQ(std::string(folder), full.substr(0, full.find_last_of("\\/")));

    // The part carrying the project attribute names the project (as the standard-part dialog
    // proposes names), whatever the attribute's value.
    tag_t named = make("demo_assy.prt");
    ASSERT_EQ(QX_ATTR_assign_string(named, "ZB_PROJECT", "demo"), 0);
    // A null folder is accepted; ZB_PROJECT on demo_assy wins over the ZB_TOP still set on
    // mold_top.
    ASSERT_EQ(zb_ask_project_path(nullptr, name), 0);
    EXPECT_STREQ(name, "demo_assy");
}

TEST_F(ShareProject, FailedUpdateGoesBackToTheMark) {
    make("plate.prt");
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create("len=10", &exp), 0);
    double value = 0;

    // Each pass first puts len back to 10 so the mark records 10; with the mark the failed update
    // returns to it (10), with 0 nothing is undone and the edit to 25 stays, while the message is
    // shown both times.
    for (bool with_mark : {true, false}) {
        ASSERT_EQ(QX_EXP_edit_with_text("len=10"), 0);
        int mark = zb_set_undo("Mold base Type");
        ASSERT_GT(mark, 0);
        ASSERT_EQ(QX_EXP_edit_with_text("len=25"), 0);
        // Makes the host's QX_MODL_update fail so that ZB_MODL_update takes its error path.
        QX_TEST_fail_call("QX_MODL_update", 670028, 1, 0);
        EXPECT_NE(ZB_MODL_update(with_mark ? mark : 0, "Failed to change mold type"), 0);
        ASSERT_EQ(QX_EXP_ask_value(exp, &value), 0);
        EXPECT_EQ(value, with_mark ? 10.0 : 25.0) << "with mark " << with_mark;
        EXPECT_TRUE(qx::transcript_has_text("Failed to change mold type"));
        // The mark is deleted each pass so the second pass does not inherit the first pass's mark.
        UNDO_TQ_delete_mark(mark, nullptr);
    }

    // A good update keeps the changes and shows nothing.
    qx::clear_transcript();
    int mark = zb_set_undo("Update expressions");
    ASSERT_EQ(QX_EXP_edit_with_text("len=30"), 0);
    EXPECT_EQ(ZB_MODL_update(mark, "Failed to update expressions"), 0);
    ASSERT_EQ(QX_EXP_ask_value(exp, &value), 0);
    EXPECT_EQ(value, 30.0);
    EXPECT_FALSE(qx::transcript_has_text("Failed to update expressions"));
}

TEST_F(ShareProject, ManagedNamesNumbersAndFolder) {
    char text[257];
    char* prefix = nullptr;

    // Not managed: names stay names, the manager knows nothing.
    EXPECT_EQ(zb_is_in_vork(), 0);
    EXPECT_EQ(zb_get_vork_folder(text), -1);
    EXPECT_EQ(KQ_TQMGR_ask_part_exists("P100", "master"), 0);
    // Unmanaged, a name is encoded to itself and the revision prefix is an empty string that still
    // has to be freed for the live-block check.
    ASSERT_EQ(zb_encode_part_file_name("pin_a", text), 0);
    EXPECT_STREQ(text, "pin_a");
    ASSERT_EQ(zb_ask_revision_prefix(&prefix), 0);
    EXPECT_STREQ(prefix, "");
    zb_free_revision_prefix(prefix);

    // Registering P100 twice, with revisions A and B, gives one part number with two revisions.
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    ASSERT_EQ(QX_PDM_set_folder(dir.path().string().c_str()), 0);
    ASSERT_EQ(QX_PDM_register_part("P100", "A"), 0);
    ASSERT_EQ(QX_PDM_register_part("P100", "B"), 0);
    EXPECT_EQ(zb_is_in_vork(), 1);
    ASSERT_EQ(zb_get_vork_folder(text), 0);
    EXPECT_NE(std::string(text), "");
    EXPECT_EQ(KQ_TQMGR_ask_part_exists("P100", "master"), 1);
    EXPECT_EQ(KQ_TQMGR_ask_part_exists("P999", "master"), 0);
    // An empty part number is an error (-1), unlike an unknown one (0).
    EXPECT_EQ(KQ_TQMGR_ask_part_exists("", "master"), -1);

    ASSERT_EQ(zb_ask_revision_prefix(&prefix), 0);
    const std::string sep = prefix;
    zb_free_revision_prefix(prefix);
    ASSERT_FALSE(sep.empty());

    // A bare number takes B, the later of P100's two revisions; a number followed by the separator
    // and a revision takes that revision; and an unregistered number (P200) takes A. The expected
    // file name comes from the host's own encoder, so the test does not fix its format.
    struct {
        std::string name, number, revision;
    } cases[] = {{"P100", "P100", "B"}, {"P100" + sep + "A", "P100", "A"}, {"P200", "P200", "A"}};
    for (const auto& c : cases) {
        char expected[257] = "";
        ASSERT_EQ(QX_PDM_encode_part_filename(c.number.c_str(), c.revision.c_str(), expected), 0);
        ASSERT_EQ(zb_encode_part_file_name(c.name.c_str(), text), 0) << c.name;
        EXPECT_STREQ(text, expected) << c.name;
    }
    EXPECT_EQ(zb_encode_part_file_name("", text), -1);
    // A name that is only the separator has no part number and fails like an empty name.
    EXPECT_EQ(zb_encode_part_file_name(sep.c_str(), text), -1);
}

TEST_F(ShareProject, CustomisedPartNamesFollowTheApplicationsSwitch) {
    // Applications 1 and 4 read KQ_CustomizePartName, 2 and 3 read SVX_CUSTOMIZE_PART_NAME, and 7
    // reads neither; "1", "TRUE", "yes" and "ON" enable it, while "0", an unknown word or an unset
    // key leave it off.
    struct Case {
        int application;
        const char* key;
        const char* value; // nullptr: not set
        int expected;
    } cases[] = {
        {1, "KQ_CustomizePartName", "1", 1},     {1, "KQ_CustomizePartName", "TRUE", 1},
        {1, "KQ_CustomizePartName", "0", 0},     {1, "KQ_CustomizePartName", "maybe", 0},
        {1, "KQ_CustomizePartName", nullptr, 0}, {4, "KQ_CustomizePartName", "yes", 1},
        {2, "SVX_CUSTOMIZE_PART_NAME", "ON", 1}, {3, "SVX_CUSTOMIZE_PART_NAME", "1", 1},
        {2, "KQ_CustomizePartName", "1", 0},     {1, "SVX_CUSTOMIZE_PART_NAME", "1", 0},
        {7, "KQ_CustomizePartName", "1", 0},
    };
    for (const Case& c : cases) {
        // Defaults are cleared on every pass so a key set by an earlier case cannot decide a later
        // one.
        qx::clear_customer_defaults();
        if (c.value != nullptr) qx::set_customer_default(c.key, c.value);
        EXPECT_EQ(ORTZSHARE_is_customize_part_name_enabled(c.application), c.expected)
            << c.application << " " << c.key << "=" << (c.value ? c.value : "(unset)");
    }
}

TEST_F(ShareProject, ProjectNameProperOfAQualifiedText) {
    // The project name is the text after the last colon, so "a:b:P7" gives "P7"; text without a
    // colon is kept whole, and a trailing colon gives an empty name.
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {{"site:P100", "P100"}, {"a:b:P7", "P7"}, {"P5", "P5"}, {"P5:", ""}, {"", ""}};
    for (const Case& c : cases) {
        char name[257] = "x";
        EXPECT_EQ(zb_ask_project_name_from_str(c.text, name), 0) << c.text;
        EXPECT_STREQ(name, c.name) << c.text;
    }
    char name[257];
    // A null text or a null output buffer gives -1.
    EXPECT_EQ(zb_ask_project_name_from_str(nullptr, name), -1);
    EXPECT_EQ(zb_ask_project_name_from_str("a", nullptr), -1);
}

} // namespace
