// "." names the base folder: a part named without a folder lies there, and its folder can be
// scanned and joined like any other.
#include "qx/files.h"
#include "qx/path.h"
#include "qx/testing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(HostCurrentFolder, DotIsTheBaseFolder) {
    QX_TEST_reset_host();
    ortz::test::TempDir base{"current"};
    qx::set_base_folder(base.path());
    std::ofstream(base / "plate.prt") << "{}";
    int kind = -1;
    EXPECT_EQ(QX_FILE_ask_exists(".", &kind), 0);
    EXPECT_EQ(kind, 2);
    char spec[QX_FILE_SPEC_BUFSIZE] = "";
    ASSERT_EQ(QX_FILE_join_spec(".", "plate", QX_FILE_TYPE_PART, spec), 0);
    EXPECT_EQ(QX_FILE_ask_exists(spec, &kind), 0);
    EXPECT_EQ(kind, 1);
    const int scan = QX_FILE_scan_begin(".\\", "*.prt", 0);
    ASSERT_GT(scan, 0);
    char name[QX_FILE_SPEC_BUFSIZE] = "";
    int type = 0;
    EXPECT_EQ(QX_FILE_scan_next(scan, name, &type), 0);
    EXPECT_STREQ(name, "plate.prt");
    QX_FILE_scan_end(scan);
    // Other texts without a name stay refused.
    EXPECT_LT(QX_FILE_scan_begin("", "*", 0), 0);
    QX_TEST_reset_host();
}

} // namespace
