// The product-data manager's item store: names it accepts, parts brought in as items (their
// components naming items), nothing overwritten, and the store kept in the manager's folder.
#include "core_fixture.h"
#include "qx/assemblies.h"
#include "qx/parts.h"
#include "qx/testing.h"

#include <filesystem>
#include <string>

namespace {

class CorePdmStore : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_EQ(QX_PDM_set_active(1), 0);
        ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    }
    // plate.prt holding bolt.prt, both saved.
    void assembly() {
        tag_t bolt = make("bolt.prt");
        ASSERT_EQ(QX_PART_save(bolt), 0);
        tag_t plate = make("plate.prt");
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(plate, spec("bolt.prt").c_str(), "", "", origin, axes, -1,
                                                &instance, nullptr),
                  0);
        ASSERT_EQ(QX_PART_save(plate), 0);
        ASSERT_EQ(QX_PART_close_all(), 0);
    }
};

TEST_F(CorePdmStore, NamesTheManagerRefuses) {
    assembly();
    char encoded[QX_FSPEC_BUFSIZE] = "x";
    const char* numbers[] = {"",
                             " lead",
                             "trail ",
                             "a\\b",
                             "c:d",
                             "q?",
                             "s*",
                             "t\"",
                             "l<",
                             "g>",
                             "p|",
                             "tab\t",
                             "0123456789012345678901234567890123456789012345678901234567890123456789"
                             "0123456789012345678901234567890123456789012345678901234567890"};
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        EXPECT_EQ(QX_PDM_register_part(number, "A"), QX_ERR_bad_argument);
        EXPECT_EQ(QX_PDM_import_part(spec("bolt.prt").c_str(), number, "A", encoded), QX_ERR_bad_argument);
        EXPECT_STREQ(encoded, "");
    }
    EXPECT_EQ(QX_PDM_import_part(spec("bolt.prt").c_str(), "bolt", "", encoded), QX_ERR_bad_argument);
    EXPECT_EQ(QX_PART_new("@DB/a|b/A", 1, nullptr), QX_ERR_bad_argument);
    tag_t part = NULL_TAG;
    EXPECT_EQ(QX_PART_new("@DB/a|b/A", 1, &part), QX_ERR_bad_argument);
    // '/' and '%' are names like any other: the file name escapes them.
    ASSERT_EQ(QX_PDM_import_part(spec("bolt.prt").c_str(), "M8/100%", "A", encoded), 0);
    EXPECT_STREQ(encoded, "@DB/M8%2F100%25/A");
    EXPECT_TRUE(std::filesystem::exists(dir / "pdm" / "M8%2F100%25_A.prt"));
    QX_PDM_set_active(0);
    EXPECT_EQ(QX_PDM_import_part(spec("bolt.prt").c_str(), "other", "A", encoded), QX_ERR_not_managed);
}

TEST_F(CorePdmStore, ComponentsComeInFirstAndNothingIsOverwritten) {
    assembly();
    char encoded[QX_FSPEC_BUFSIZE] = "";
    // The component has no item yet: refused, and nothing is registered or written.
    EXPECT_EQ(QX_PDM_import_part(spec("plate.prt").c_str(), "plate", "A", encoded), QX_ERR_file_not_found);
    int exists = 1;
    ASSERT_EQ(QX_PDM_ask_part_exists("plate", "", &exists), 0);
    EXPECT_EQ(exists, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "pdm" / "plate_A.prt"));
    EXPECT_EQ(QX_PDM_import_part(spec("none.prt").c_str(), "none", "A", encoded), QX_ERR_file_not_found);

    ASSERT_EQ(QX_PDM_import_part(spec("bolt.prt").c_str(), "bolt", "A", encoded), 0);
    ASSERT_EQ(QX_PDM_import_part(spec("plate.prt").c_str(), "plate", "A", encoded), 0);
    EXPECT_EQ(QX_PDM_import_part(spec("plate.prt").c_str(), "plate", "A", encoded), QX_ERR_refused);
    // A new revision from the item itself.
    ASSERT_EQ(QX_PDM_import_part("@DB/plate/A", "plate", "B", encoded), 0);
    ASSERT_EQ(QX_PDM_ask_item_file_exists("plate", "", &exists), 0);
    EXPECT_EQ(exists, 1);
    ASSERT_EQ(QX_PDM_ask_item_file_exists("plate", "C", &exists), 0);
    EXPECT_EQ(exists, 0);

    // A later session that sets the same folder knows the items and opens them with their
    // components from the manager; the source files are not needed any more.
    QX_TEST_reset_host();
    std::filesystem::remove(dir / "bolt.prt");
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    char revision[QX_NAME_BUFSIZE] = "";
    ASSERT_EQ(QX_PDM_ask_last_revision("plate", revision), 0);
    EXPECT_STREQ(revision, "B");
    tag_t plate = NULL_TAG, plate_a = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open("@DB/plate/B", &plate, &status), 0);
    EXPECT_EQ(status.failed, 0);
    QX_PART_free_load_status(&status);
    // Both revisions load side by side: each copy is a part of its own.
    ASSERT_EQ(QX_PART_open_quiet("@DB/plate/A", &plate_a, nullptr), 0);
    EXPECT_NE(plate_a, plate);
    EXPECT_EQ(QX_PART_ask_num_parts(), 3);
}

} // namespace
