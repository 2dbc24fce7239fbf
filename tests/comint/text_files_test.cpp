// The library's guarded text reader and whole-or-nothing writer, and the last-settings file
// read and written through them.
#include "core/text_copy.h"
#include "core/text_files.h"
#include "qx/environment.h"
#include "qx/testing.h"
#include "qx/whole_files.h"
#include "std_dialogs/std_last_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ortz::TextFileStatus;

namespace {

// Each test gets its own temporary folder, and the host is reset before and after it so that no
// host state carries from one test to the next.
class TextFiles : public ::testing::Test {
protected:
    void SetUp() override { QX_TEST_reset_host(); }
    void TearDown() override { QX_TEST_reset_host(); }
    // The library functions take path strings, so spec joins a name to the test folder and returns
    // it as a string.
    std::string spec(const std::string& name) const { return (dir / name).string(); }
    // Lists only the folder entries that qx::working_file_owner reports as the writer's working
    // files; the tests expect this list to be empty after every write, whether it succeeded or
    // failed.
    std::vector<std::string> working_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (qx::working_file_owner(e.path().filename().string()) != 0) out.push_back(e.path().string());
        return out;
    }
    ortz::test::TempDir dir{"text_files"};
};

// Binary mode keeps "\r\n" in the file byte for byte. The temporary stream flushes and closes at
// the end of the statement.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Each case builds one kind of object at a fresh path and reads it under its own limits. The
// output starts as {"stale"}, so every case also shows that the reader clears the lines, and on a
// failure leaves them empty.
TEST_F(TextFiles, TheReaderTakesOnlyPlainFilesOfBoundedSize) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        // The cases show what each value does: the first caps the file's bytes (100 bytes against
        // 64 is too_large), the second caps a line (20 characters against 10), and the third
        // chooses to cut a long line instead of refusing it.
        ortz::TextLimits limits;
        TextFileStatus want;
        std::vector<std::string> lines;
    } cases[] = {
        {"lines",
         [](const fs::path& f) { write(f, "a\r\nb\n\nc"); },
         {},
         TextFileStatus::ok,
         {"a", "b", "", "c"}},
        {"empty", [](const fs::path& f) { write(f, ""); }, {}, TextFileStatus::ok, {}},
        {"missing", [](const fs::path&) {}, {}, TextFileStatus::missing, {}},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, {}, TextFileStatus::not_regular, {}},
        {"pipe",
         [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         {},
         TextFileStatus::not_regular,
         {}},
        {"link to a device",
         [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         {},
         TextFileStatus::not_regular,
         {}},
        {"link to a plain file",
         [](const fs::path& f) {
             // The link is followed, so a link to a regular file reads as that file; the link to
             // /dev/zero above is refused as not_regular.
             write(f.string() + ".real", "x\n");
             fs::create_symlink(f.string() + ".real", f);
         },
         {},
         TextFileStatus::ok,
         {"x"}},
        {"sparse giant",
         [](const fs::path& f) {
             // Only two bytes are written and then the file is grown to 300 MB without taking disk
             // space; the default limits still refuse it as too large.
             write(f, "x\n");
             fs::resize_file(f, std::uintmax_t(300) << 20);
         },
         {},
         TextFileStatus::too_large,
         {}},
        {"over the cap",
         [](const fs::path& f) { write(f, std::string(100, 'x')); },
         {64, 4096, false},
         TextFileStatus::too_large,
         {}},
        {"long line refused",
         [](const fs::path& f) { write(f, "ok\n" + std::string(20, 'x') + "\n"); },
         {1024, 10, false},
         TextFileStatus::line_too_long,
         {}},
        {"long line cut",
         [](const fs::path& f) { write(f, std::string(20, 'x') + "\r\nok\n"); },
         {1024, 10, true},
         TextFileStatus::ok,
         {std::string(10, 'x'), "ok"}},
    };
    // The counter gives each case its own file name, so no case sees another case's leftovers.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / ("in" + std::to_string(n++) + ".txt");
        c.make(file);
        std::vector<std::string> lines{"stale"};
        std::string reason;
        EXPECT_EQ(ortz::read_text_lines(file.string(), lines, &reason, c.limits), c.want);
        EXPECT_EQ(lines, c.lines);
        // A failed read must give a reason that names the file's path. A successful read is not
        // checked for a reason.
        if (c.want != TextFileStatus::ok) {
            EXPECT_NE(reason.find(file.string()), std::string::npos) << reason;
        }
    }
}

// What the library copies from the data tree: a plain file of at most 64 MB, else refused with
// a reason naming it.
TEST_F(TextFiles, OnlyPlainFilesOfBoundedSizeAreCopied) {
    write(dir / "template.xls", "book");
    // huge.xls is made one byte over 64 MB, the smallest size that must be refused.
    write(dir / "huge.xls", "");
    fs::resize_file(dir / "huge.xls", (std::uintmax_t(64) << 20) + 1); // sparse: no room taken
    ASSERT_EQ(mkfifo(spec("pipe.xls").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.prt");
    fs::create_directory(dir / "folder.prt");
    const struct {
        const char* name;
        TextFileStatus want;
        const char* reason;
    } cases[] = {
        {"template.xls", TextFileStatus::ok, ""},
        {"huge.xls", TextFileStatus::too_large, "huge.xls is larger than 64 MB; it was not copied."},
        {"pipe.xls", TextFileStatus::not_regular, "pipe.xls is not a plain file; it was not copied."},
        {"zero.prt", TextFileStatus::not_regular, "zero.prt is not a plain file; it was not copied."},
        {"folder.prt", TextFileStatus::not_regular, "folder.prt is not a plain file; it was not copied."},
        {"none.prt", TextFileStatus::missing, "none.prt does not exist."},
    };
    // Each reason is checked by substring. For template.xls the expected text is "", which find
    // matches at position 0, so the reason for an accepted file is not constrained.
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(ortz::check_copied_file(spec(c.name), &reason), c.want) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// Each case sets up what already stands at the path. A kept case must leave the old bytes in place
// and mention "kept" in its reason; the other cases must leave exactly "new\n".
TEST_F(TextFiles, TheWriterReplacesWholeOrKeepsTheOldFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        TextFileStatus want;
        bool kept; // the old bytes stay
    } cases[] = {
        {"new file", [](const fs::path&) {}, TextFileStatus::ok, false},
        {"replaced", [](const fs::path& f) { write(f, "old"); }, TextFileStatus::ok, false},
        {"read-only",
         [](const fs::path& f) {
             write(f, "old");
             fs::permissions(f, fs::perms::owner_write, fs::perm_options::remove);
         },
         TextFileStatus::read_only, true},
        {"pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         TextFileStatus::not_regular, true},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, TextFileStatus::not_regular, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / ("out" + std::to_string(n++) + ".txt");
        c.make(file);
        // symlink_status does not follow a link, so a link counts as present even when its target
        // is missing.
        const bool had = fs::exists(fs::symlink_status(file));
        // The old bytes are read only from a regular file; a pipe is never opened, because opening
        // a fifo for reading would block until some writer appears.
        const std::string before = had && fs::is_regular_file(file) ? ortz::test::read_file(file) : "";
        std::string reason;
        EXPECT_EQ(ortz::write_text_file(file.string(), "new\n", &reason), c.want);
        if (c.kept) {
            // A read-only file is still regular, so its bytes can be compared; a pipe or a folder
            // has none, and only the reason is checked.
            if (fs::is_regular_file(file)) {
                EXPECT_EQ(ortz::test::read_file(file), before);
            }
            EXPECT_NE(reason.find("kept"), std::string::npos) << reason;
        } else {
            EXPECT_EQ(ortz::test::read_file(file), "new\n");
        }
    }
    // A link planted in the file's place (in a shared temporary folder) is replaced by the new
    // file; what it led to, elsewhere, is not touched.
    write(dir / "real.txt", "old");
    fs::create_symlink(dir / "real.txt", dir / "link.txt");
    // After the write, link.txt must be a regular file holding the new text, real.txt must keep
    // "old", and no working file may be left behind.
    EXPECT_EQ(ortz::write_text_file(spec("link.txt"), "new\n"), TextFileStatus::ok);
    EXPECT_FALSE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ortz::test::read_file(dir / "link.txt"), "new\n");
    EXPECT_EQ(ortz::test::read_file(dir / "real.txt"), "old");
    EXPECT_EQ(working_files(), std::vector<std::string>{});

    // The disk full (the file size capped in a child process): the old bytes stay.
    write(dir / "full.txt", "old bytes");
    // In the child, the file size limit is 4096 bytes and a 64 KiB text is written. The exit code
    // 0 means the write reported unwritable; the parent then checks that the old bytes and no
    // working file remain.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this, going past RLIMIT_FSIZE would send SIGXFSZ and kill the child instead of
        // making the write fail with an error.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves the forked child without running the gtest and static destructors it
        // inherited from the parent.
        _exit(ortz::write_text_file(spec("full.txt"), std::string(64 * 1024, 'n')) ==
                      TextFileStatus::unwritable
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ortz::test::read_file(dir / "full.txt"), "old bytes");
    EXPECT_EQ(working_files(), std::vector<std::string>{});
}

// The good texts cover the empty text and characters of one to four bytes. Each bad text breaks
// one UTF-8 rule: a lead byte with no continuation, an overlong form, an encoded surrogate, a
// value past the Unicode range, a stray continuation byte, or a byte UTF-8 never uses.
TEST_F(TextFiles, UTF8IsCheckedWhole) {
    for (const char* good : {"", "plain", "W\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x94\xa9", "\xef\xbf\xbf"})
        EXPECT_TRUE(ortz::valid_utf8(good)) << good;
    for (const char* bad :
         {"W\xe9", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80", "\xff"})
        EXPECT_FALSE(ortz::valid_utf8(bad)) << bad;
}

// The last-settings file: a pipe in its place is not waited on; the writer replaces it whole,
// keeping the plane-view line, and never through a pipe.
// Every bounded copy of a name cuts between characters: a character that would cross the limit is
// left out whole; bytes that are no UTF-8 are cut as bytes.
TEST(TextCopy, NamesAreCutBetweenCharacters) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string head;
    } cases[] = {
        {"plain_name", 5, "plain"},
        {"a\xc3\xa9\xc3\xa9", 4, "a\xc3\xa9"}, // the second "é" would cross
        {"a\xc3\xa9\xc3\xa9", 5, "a\xc3\xa9\xc3\xa9"},
        {"\xe2\x82\xac\xe2\x82\xac", 4, "\xe2\x82\xac"}, // "€", three bytes
        {"\xf0\x9f\x94\xa9x", 3, ""},                    // a four-byte character
        {"\xf0\x9f\x94\xa9x", 4, "\xf0\x9f\x94\xa9"},
        {"caf\xe9_bom", 4, "caf\xe9"}, // no UTF-8: bytes
        {"\x80\x80\x80\x80\x80", 2, "\x80\x80"},
        {"short", 30, "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.max));
        EXPECT_EQ(ortz::utf8_head(c.text, c.max), c.head);
        char buffer[8];
        // The buffer is max + 1 bytes, capped at 8, so copy_text must end up holding utf8_head of
        // size - 1 bytes. For example, "short" with max 30 gets size 8 and is copied whole.
        const std::size_t size = std::min<std::size_t>(c.max + 1, sizeof buffer);
        ortz::copy_text(buffer, size, c.text);
        EXPECT_EQ(std::string(buffer), ortz::utf8_head(c.text, size - 1));
    }
}

TEST_F(TextFiles, TheLastSettingsFileIsReadGuardedAndWrittenWhole) {
    // Points the temporary folder variable at the test folder, so that kq_std_ui_temp.txt is
    // looked for there.
    qx::set_environment_variable("TQII_TMP_DIR", dir.str());
    const fs::path file = dir / "kq_std_ui_temp.txt";
    // With a fifo in the file's place, both the reader and the writer must return -1 without
    // blocking, and the fifo must still be there afterwards.
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    ortz::LastItems items;
    EXPECT_EQ(ortz::read_last_items(items), -1);
    EXPECT_EQ(ortz::write_last_settings({"StdCatItem=PINS"}), -1);
    EXPECT_TRUE(fs::is_fifo(file));
    fs::remove(file);

    // The writer keeps the existing StdPlaneView line after its header line, then adds the given
    // lines in order; the 300-character line is written whole.
    write(file, "StdPlaneView=1\n");
    ASSERT_EQ(ortz::write_last_settings({"StdCatItem=PINS", "StdClaItem=" + std::string(300, 'c')}), 0);
    EXPECT_EQ(ortz::test::read_file(file), "!!!!!!Set Plane View value of Position UI!!!!!!\nStdPlaneView=1\n"
                                           "StdCatItem=PINS\nStdClaItem=" +
                                               std::string(300, 'c') + "\n");
    ASSERT_EQ(ortz::read_last_items(items), 0);
    EXPECT_EQ(items.catalog, "PINS");
    // The line read is cut at 249 characters, and "StdClaItem=" takes 11 of them, which leaves 238
    // c's.
    EXPECT_EQ(items.klass, std::string(249 - 11, 'c')); // a line is read to 249 characters
    EXPECT_EQ(working_files(), std::vector<std::string>{});
}

} // namespace
