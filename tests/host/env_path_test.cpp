// The path layer: the library's Windows-style names mapped onto real files here.
#include "qx/path.h"
#include "qx/testing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ortz::test::TempDir;

namespace {

// Fixture like HostFiles: each test has a fresh host with C: mapped onto its own temporary folder.
class PathLayer : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        qx::map_drive("C:", root.path());
    }
    void TearDown() override { QX_TEST_reset_host(); }
    TempDir root{"qx-path"};
};

} // namespace

// Needs no fixture, because parsing uses no drive table. In the portable form the drive is
// upper-cased, separators become backslashes, and repeats and trailing separators go. "." and ".."
// are resolved in the text. "C:rel" is taken from the drive's root. A leading separator is
// absolute without a drive. Extra ".." is dropped on an absolute path but kept on a relative one.
TEST(PathForms, ParsesTheLibrarysTexts) {
    struct Case {
        const char* text;
        const char* portable;
        const char* drive;
        bool absolute;
    } cases[] = {
        {"C:\\a\\b.xls", "C:\\a\\b.xls", "C:", true},
        {"c:/a/b.xls", "C:\\a\\b.xls", "C:", true},
        {"C:\\a/b\\\\c\\", "C:\\a\\b\\c", "C:", true},
        {"C:", "C:\\", "C:", true},
        {"C:rel\\x", "C:\\rel\\x", "C:", true},
        {"/tmp/x\\y.prt", "\\tmp\\x\\y.prt", "", true},
        {"a\\.\\b\\..\\c", "a\\c", "", false},
        {"..\\..\\x", "..\\..\\x", "", false},
        {"C:\\..\\..\\etc", "C:\\etc", "C:", true}, // never above the drive's root
        {"\\a\\..\\..\\b", "\\b", "", true},
        {"x\\..\\C:\\y", ".\\C:\\y", "", false}, // a name that reads like a drive stays a name
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        qx::Path p = qx::Path::From(c.text);
        EXPECT_EQ(p.ToPortable(), c.portable) << c.text;
        EXPECT_EQ(p.Drive(), c.drive) << c.text;
        EXPECT_EQ(p.IsAbsolute(), c.absolute) << c.text;
        // Parsing the portable form gives an equal Path, so ToPortable loses nothing that Path
        // comparison sees.
        EXPECT_EQ(qx::Path::From(p.ToPortable()), p) << c.text; // the library form reads back
    }
}

// The extension runs from the last dot and keeps its case; a name that starts with a dot has none.
// WithExtension takes the extension without a dot, and "" removes it. The parent of a root is the
// root. Join resolves "..", an absolute argument replaces the path, and extra ".." stops at the
// root.
TEST(PathForms, NamePiecesJoinAndParent) {
    qx::Path p = qx::Path::From("C:\\Lib\\model.v2.PRT");
    EXPECT_EQ(p.FileName(), "model.v2.PRT");
    EXPECT_EQ(p.FileStem(), "model.v2");
    EXPECT_EQ(p.Extension(), ".PRT");
    EXPECT_EQ(p.WithExtension("xls").ToPortable(), "C:\\Lib\\model.v2.xls");
    EXPECT_EQ(p.WithExtension("").ToPortable(), "C:\\Lib\\model.v2");
    EXPECT_EQ(qx::Path::From(".profile").Extension(), "");
    EXPECT_EQ(p.Parent().ToPortable(), "C:\\Lib");
    EXPECT_EQ(qx::Path::From("C:\\").Parent().ToPortable(), "C:\\");
    EXPECT_EQ(qx::Path::From("C:\\a").Join("b/../c\\d.prt").ToPortable(), "C:\\a\\c\\d.prt");
    EXPECT_EQ(qx::Path::From("C:\\a").Join("D:\\x").ToPortable(), "D:\\x");
    EXPECT_EQ(qx::Path::From("C:\\a").Join("..\\..\\..").ToPortable(), "C:\\");
}

// Each existing component is matched ignoring case and comes back in its on-disk spelling.
// Components not found keep the given spelling. ".." is resolved before lookup, so x need not
// exist. "C:" maps to the root itself.
TEST_F(PathLayer, MapsDrivesAndResolvesCaseInsensitivelyKeepingCase) {
    root.write("Standard/Metric/Cat_A.xls", "x");
    struct Case {
        const char* text;
        fs::path want; // relative to the mapped root
    } cases[] = {
        {"C:\\standard\\METRIC\\cat_a.XLS", "Standard/Metric/Cat_A.xls"},
        {"c:/Standard/Metric/Cat_A.xls", "Standard/Metric/Cat_A.xls"},
        {"C:\\STANDARD\\metric\\new\\File.Txt", "Standard/Metric/new/File.Txt"}, // missing: given case
        {"C:\\standard\\x\\..\\metric", "Standard/Metric"},
        {"C:\\..\\standard", "Standard"},
        {"C:", ""},
    };
    for (const Case& c : cases) {
        // An empty want means the root itself, not root / "".
        fs::path want = c.want.empty() ? root.path() : root.path() / c.want;
        EXPECT_EQ(qx::Path::From(c.text).ToNative(), want) << c.text;
    }
}

TEST_F(PathLayer, ExactNameWinsOverOtherCases) {
    root.write("d/Name.txt", "upper");
    root.write("d/name.txt", "lower");
    // An exact match is taken even when another case of the name exists.
    EXPECT_EQ(qx::Path::From("C:\\D\\name.txt").ToNative().filename(), "name.txt");
    EXPECT_EQ(qx::Path::From("C:\\D\\Name.txt").ToNative().filename(), "Name.txt");
    // Neither exact: the first in listing order.
    EXPECT_EQ(qx::Path::From("C:\\D\\NAME.TXT").ToNative().filename(), "Name.txt");
}

TEST_F(PathLayer, UnmappedDriveHasNoFileAndNativePathsPassThrough) {
    EXPECT_TRUE(qx::Path::From("Q:\\x.prt").ToNative().empty());
    root.write("sub/F.prt", "p");
    std::string native = (root.path() / "sub" / "f.PRT").string();
    // A native absolute path is used as it stands but still matched ignoring case. unmap_drive
    // takes the letter without its colon.
    EXPECT_EQ(qx::Path::From(native).ToNative(), root.path() / "sub" / "F.prt");
    qx::unmap_drive("c");
    EXPECT_TRUE(qx::Path::From("C:\\sub").ToNative().empty());
}

TEST_F(PathLayer, NativePathsBelowAMappedDriveGetTheDrive) {
    // A native path under a mapped root gets that drive. Any other path becomes driveless
    // absolute.
    EXPECT_EQ(qx::Path::FromNative(root.path() / "a" / "b.prt").ToPortable(), "C:\\a\\b.prt");
    EXPECT_EQ(qx::Path::FromNative(root.path()).ToPortable(), "C:\\");
    EXPECT_EQ(qx::Path::FromNative("/somewhere/else").ToPortable(), "\\somewhere\\else");
}

TEST_F(PathLayer, RelativePathsStartAtTheBaseFolder) {
    root.write("base/In.txt", "x");
    // The base folder is where relative specs start; leaving it with ".." and coming back resolves
    // the same file.
    qx::set_base_folder(root.path() / "base");
    EXPECT_EQ(qx::Path::From("in.txt").ToNative(), root.path() / "base" / "In.txt");
    EXPECT_EQ(qx::Path::From("..\\base\\IN.TXT").ToNative(), root.path() / "base" / "In.txt");
}

TEST_F(PathLayer, HostResetForgetsTheDriveTable) {
    // drive_root takes the bare letter and is empty once the drive is unmapped.
    ASSERT_TRUE(qx::drive_root("C").has_value());
    QX_TEST_reset_host();
    EXPECT_FALSE(qx::drive_root("C").has_value());
}
