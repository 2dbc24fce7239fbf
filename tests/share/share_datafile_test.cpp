// Data-file lookups in the application trees, and the sibling's session services.
#include "ortzshare/datafile.h"
#include "ortzshare/module.h"
#include "qx/environment.h"
#include "qx/path.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/tooling.h"
#include "support/temp_dir.h"
#include "util/share_store.h"

#include <gtest/gtest.h>

namespace {

using ortz::test::TempDir;

// Builds a small tree of three data files under a temporary folder, points CAVORA_DIR at its
// cavora folder and clears STAMVEX_DIR, so lookups in tree 1 resolve under cavora while tree 2 has
// no root until a test sets one.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        dir_.write("cavora/standard/standard_reg.xls", "x");
        dir_.write("cavora/templates/thread_standard_dat.xls", "x");
        dir_.write("cavora/pre_part/kq_var.xls", "x");
        qx::set_environment_variable("CAVORA_DIR", (dir_ / "cavora").string());
        QX_ENV_set_variable("STAMVEX_DIR", nullptr);
    }
    void TearDown() override { QX_TEST_reset_host(); }

    // The library's form of a file of the temporary folder.
    std::string portable(const std::string& relative) {
        // Expected answers go through the same qx::Path conversion, so they use the library's
        // separators; the first lookup test checks that no '/' is left.
        return qx::Path::FromNative(dir_.path() / relative).ToPortable();
    }

    TempDir dir_{"share-data"};
};

TEST_F(DataFiles, LookupsGiveLibraryPaths) {
    char path[ORTZSHARE_PATH_SIZE];
    // The request names ".xs4", but the ".xls" file on disk is answered, and the "::METRIC" suffix
    // after the file name is carried through unchanged.
    ASSERT_EQ(ORTZSHARE_ask_mold_fspec(1, "/standard/standard_reg.xs4::METRIC", path), 0);
    EXPECT_EQ(std::string(path), portable("cavora/standard/standard_reg.xls") + "::METRIC");
    EXPECT_EQ(std::string(path).find('/'), std::string::npos);

    // Tree 4 also resolves under cavora, and a folder that was never written is answered all the
    // same.
    ASSERT_EQ(ORTZSHARE_ask_mold_fspec(4, "/drafting", path), 0);
    EXPECT_EQ(std::string(path), portable("cavora/drafting"));

    // Not in the tree's folder but in its templates: the template is answered.
    ASSERT_EQ(ORTZSHARE_ask_mold_fspec0(1, nullptr, "thread_standard_dat.xls", path), 0);
    EXPECT_EQ(std::string(path), portable("cavora/templates/thread_standard_dat.xls"));
    ASSERT_EQ(ORTZSHARE_ask_mold_fspec1(1, "/pre_part", "kq_var.xs4::MM", path), 0);
    EXPECT_EQ(std::string(path), portable("cavora/pre_part/kq_var.xls") + "::MM");
    // Nowhere: the path in the tree all the same.
    ASSERT_EQ(ORTZSHARE_ask_mold_data_fspec(1, "", "custom_attr_template.xls", path), 0);
    EXPECT_EQ(std::string(path), portable("cavora/custom_attr_template.xls"));

    // STAMVEX_DIR was cleared in SetUp, so tree 2 has no root; tree 5 has none either.
    EXPECT_EQ(ORTZSHARE_ask_mold_fspec(2, "/standard/standard_reg.xs4", path), ORTZSHARE_ERR_NO_TREE);
    EXPECT_EQ(ORTZSHARE_ask_mold_fspec(5, "/standard/standard_reg.xs4", path), ORTZSHARE_ERR_NO_TREE);
    // A 300-byte request is refused as too long, and the buffer is left empty rather than partly
    // filled.
    EXPECT_EQ(ORTZSHARE_ask_mold_fspec(1, std::string(300, 'a').c_str(), path), ORTZSHARE_ERR_TOO_LONG);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(ORTZSHARE_ask_mold_fspec(1, nullptr, path), ORTZSHARE_ERR_ARGUMENT);
}

// A library row may name folders below the tree only: ".." above it, a drive or a root of its own
// is refused, whatever lies there.
TEST_F(DataFiles, PathsStayInsideTheTree) {
    dir_.write("outside/keep.txt", "x");
    char path[ORTZSHARE_PATH_SIZE] = "x";
    for (const char* spec :
         {"/../outside/keep.txt", "/standard/metric/../../../outside/keep.txt",
          "standard\\..\\..\\outside\\keep.txt", "C:/outside/keep.txt", "/standard/D:x.xls"}) {
        // Each form of escape is refused with ORTZSHARE_ERR_OUTSIDE and an empty buffer: a leading
        // "..", too many ".." after real folders, backslash "..", a drive at the start, and a
        // drive in a later segment.
        EXPECT_EQ(ORTZSHARE_ask_mold_fspec(1, spec, path), ORTZSHARE_ERR_OUTSIDE) << spec;
        EXPECT_STREQ(path, "");
    }
    EXPECT_EQ(ORTZSHARE_ask_mold_fspec0(1, "/../../..", "keep.txt", path), ORTZSHARE_ERR_OUTSIDE);
    // Inside the tree ".." is only a way round.
    EXPECT_EQ(ORTZSHARE_ask_mold_fspec(1, "/pre_part/../standard/./standard_reg.xs4", path), 0);
}

TEST_F(DataFiles, TreesOnADriveKeepTheDrive) {
    // Mapping D to the temporary folder lets "D:\\Stamvex" reach its stamvex folder.
    qx::map_drive("D", dir_.path());
    qx::set_environment_variable("STAMVEX_DIR", "D:\\Stamvex");
    dir_.write("stamvex/standard/standard_reg.xls", "x");
    char path[ORTZSHARE_PATH_SIZE];
    ASSERT_EQ(ORTZSHARE_ask_mold_fspec(2, "standard/Standard_Reg.xs4::ENGLISH", path), 0);
    // The answer keeps the drive and backslashes, and the folder and file take the case found on
    // disk, not the case in the request or the variable.
    EXPECT_STREQ(path, "D:\\stamvex\\standard\\standard_reg.xls::ENGLISH");
}

TEST(ShareModule, ApplicationSessionRegistryDiagnosticsUpdate) {
    QX_TEST_reset_host();
    QX_TOOLING_set_wizard_type(2);
    EXPECT_EQ(KVLSHARE_get_wizard_type(), 2);

    ASSERT_EQ(ORTZSHARE_module_start(2), 0);
    EXPECT_EQ(QX_SESSION_is_open(), 1);
    EXPECT_EQ(ORTZSHARE_module_end(), 0);
    // QX_SESSION_open is made to fail with 99; start must pass that code back and must not close a
    // session it never opened.
    QX_TEST_fail_call("QX_SESSION_open", 99, 1, 0);
    EXPECT_EQ(ORTZSHARE_module_start(2), 99);
    EXPECT_EQ(QX_TEST_ask_unbalanced_closes(), 0);

    char value[257];
    EXPECT_EQ(ORTZSHARE_ask_registry_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath",
                                           value, sizeof value),
              0);
    EXPECT_NE(std::string(value), "");
    EXPECT_NE(ORTZSHARE_ask_registry_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\None", "x", value, sizeof value),
              0);

    // This only runs the formatted output; nothing of it is checked.
    ORTZSHARE_printf("check fail: %s\n", "D=5");

    EXPECT_EQ(ZB_MODL_update(0, "Failed to change mold type"), 0);
    // The count is taken after the successful update, so the check below proves that only the
    // failure adds a message.
    size_t shown = ortzshare::share_store().shown.size();
    QX_TEST_fail_call("QX_MODL_update", 1234, 1, 0);
    // The host's failure code 1234 is passed back, and the caller's message is recorded once in
    // share_store().shown.
    EXPECT_EQ(ZB_MODL_update(0, "Failed to change mold type"), 1234);
    ASSERT_EQ(ortzshare::share_store().shown.size(), shown + 1);
    EXPECT_EQ(ortzshare::share_store().shown.back(), "Failed to change mold type");
    // This test has no fixture, so it resets the host itself, clearing the injected failure for
    // the tests that follow.
    QX_TEST_reset_host();
}

} // namespace
