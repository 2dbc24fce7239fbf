// The host's file calls: exists, copy/move with overwrite options, delete, folders, name splitting
// and joining, directory scans.
#include "qx/files.h"
#include "qx/path.h"
#include "qx/testing.h"
#include "qx/whole_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using ortz::test::read_file;
using ortz::test::TempDir;

namespace {

// Fixture that gives each test a fresh host with drive C: mapped onto its own temporary folder, so
// every Windows-style spec in these tests lands inside root.
class HostFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the mapping because a reset forgets the drive table; mapping
        // first would leave C: unmapped.
        QX_TEST_reset_host();
        qx::map_drive("C:", root.path());
    }
    // Resetting again afterwards keeps drive mappings, armed failures and counters from reaching
    // the next test.
    void TearDown() override { QX_TEST_reset_host(); }

    // Returns the kind QX_FILE_ask_exists writes: the tests expect 1 for a file, 2 for a folder
    // and 0 for nothing. If the call never writes it, -1 is returned. A nonzero return from the
    // call fails the test but the kind is still returned.
    int exists(const char* spec) {
        int kind = -1;
        EXPECT_EQ(QX_FILE_ask_exists(spec, &kind), 0) << spec;
        return kind;
    }

    // Runs one whole scan and collects (name, type) pairs in the order the host gives them. The
    // loop stops on a nonzero return or an empty name, and the test then expects type -1 as the
    // end mark. The scan is always ended, so no open scan is left for QX_TEST_ask_open_scans.
    std::vector<std::pair<std::string, int>> scan(const char* folder, const char* pattern, int options) {
        std::vector<std::pair<std::string, int>> entries;
        int id = QX_FILE_scan_begin(folder, pattern, options);
        EXPECT_GT(id, 0) << folder;
        // A failed begin gives zero or a negated error code; there is nothing to read or end then.
        if (id <= 0) return entries;
        char name[QX_FILE_SPEC_BUFSIZE];
        int type = 0;
        while (QX_FILE_scan_next(id, name, &type) == 0 && name[0] != '\0')
            entries.emplace_back(name, type);
        EXPECT_EQ(type, -1);
        EXPECT_EQ(QX_FILE_scan_end(id), 0);
        return entries;
    }

    // As a member it is built before SetUp maps C: onto it, and it lives until the fixture is
    // destroyed after TearDown.
    TempDir root{"qx-files"};
};

} // namespace

// Case is ignored in the folder, the name and the drive letter, and both slash kinds are accepted.
// A missing file and an unmapped drive both succeed with kind 0.
TEST_F(HostFiles, ExistsTellsFilesFromFoldersWhateverTheCase) {
    root.write("Proj/Top.prt", "t");
    EXPECT_EQ(exists("C:\\proj\\TOP.PRT"), 1);
    EXPECT_EQ(exists("c:/PROJ"), 2);
    EXPECT_EQ(exists("C:\\proj\\missing.prt"), 0);
    EXPECT_EQ(exists("Z:\\proj"), 0); // unmapped drive: nothing there
    int kind = 0;
    // The empty spec is the only case here where the call itself fails.
    EXPECT_EQ(QX_FILE_ask_exists("", &kind), QX_ERR_FILE_BAD_SPEC);
}

TEST_F(HostFiles, CopyHonoursTheOverwriteOptions) {
    root.write("src/a.prt", "new");
    root.write("dst/A.PRT", "old");
    // The cases run in order against one target that exists under another case. Only REPLACE
    // without KEEP overwrites; when both are set, KEEP wins. Only the last case changes the
    // content, so moving it earlier would break the "old" expectations after it.
    struct Case {
        int options;
        int want;
        const char* content;
    } cases[] = {
        {0, QX_ERR_FILE_EXISTS, "old"},
        {QX_FILE_COPY_KEEP, QX_ERR_FILE_EXISTS, "old"},
        {QX_FILE_COPY_KEEP | QX_FILE_COPY_REPLACE, QX_ERR_FILE_EXISTS, "old"},
        {QX_FILE_COPY_REPLACE, 0, "new"},
    };
    for (const Case& c : cases) {
        // C:\DST\a.prt reaches dst/A.PRT on disk through the case-insensitive lookup.
        EXPECT_EQ(QX_FILE_copy("C:\\src\\a.prt", "C:\\DST\\a.prt", c.options, 0, 0), c.want) << c.options;
        EXPECT_EQ(read_file(root / "dst/A.PRT"), c.content) << c.options;
    }
    // The replaced target keeps its name on disk; no second file appears.
    EXPECT_FALSE(fs::exists(root / "dst/a.prt"));
    // A copy leaves its source as it was.
    EXPECT_EQ(read_file(root / "src/a.prt"), "new");
}

// Each case pairs one failing situation with its own error code. The last case copies a file onto
// itself under another spelling, which succeeds without change.
TEST_F(HostFiles, CopyFailuresAreReportedNotHidden) {
    root.write("src/a.prt", "x");
    root.write("ro/t.prt", "locked");
    // Removing owner write makes the replace case meet a read-only target.
    fs::permissions(root / "ro/t.prt", fs::perms::owner_write, fs::perm_options::remove);
    struct Case {
        const char* from;
        const char* to;
        int options;
        int want;
    } cases[] = {
        {"C:\\src\\none.prt", "C:\\src\\b.prt", 0, QX_ERR_FILE_NOT_FOUND},
        {"C:\\src", "C:\\b.prt", 0, QX_ERR_FILE_IS_FOLDER},
        {"C:\\src\\a.prt", "C:\\nofolder\\b.prt", 0, QX_ERR_FOLDER_NOT_FOUND},
        {"C:\\src\\a.prt", "C:\\src", QX_FILE_COPY_REPLACE, QX_ERR_FILE_IS_FOLDER},
        {"C:\\src\\a.prt", "C:\\ro\\t.prt", QX_FILE_COPY_REPLACE, QX_ERR_FILE_READ_ONLY},
        {"C:\\src\\a.prt", "Q:\\b.prt", 0, QX_ERR_FILE_NO_DRIVE},
        {"C:\\src\\a.prt", "c:/SRC/A.prt", 0, 0}, // onto itself: nothing to do
    };
    for (const Case& c : cases)
        EXPECT_EQ(QX_FILE_copy(c.from, c.to, c.options, 0, 0), c.want) << c.to;
    // The refused replace left the read-only target's bytes whole.
    EXPECT_EQ(read_file(root / "ro/t.prt"), "locked");
    // Once it is writable, the same replace succeeds, which shows the refusal came from the mode
    // alone.
    EXPECT_EQ(QX_FILE_make_writable("C:\\RO\\T.PRT"), 0);
    EXPECT_EQ(QX_FILE_copy("C:\\src\\a.prt", "C:\\ro\\t.prt", QX_FILE_COPY_REPLACE, 0, 0), 0);
    EXPECT_EQ(read_file(root / "ro/t.prt"), "x");
}

TEST_F(HostFiles, MoveWithPartTypesAddsTheExtensionAndRemovesTheSource) {
    // Both specs are given without an extension, so the part type supplies .prt. The source on
    // disk is Body.prt and is found despite the case.
    root.write("proj/Body.prt", "b");
    root.write("proj/recycle/body.prt", "older");
    // Flag 34 with part types: a move that replaces.
    EXPECT_EQ(
        QX_FILE_copy("C:\\proj\\body", "C:\\proj\\recycle\\body", 34, QX_FILE_TYPE_PART, QX_FILE_TYPE_PART),
        0);
    // The move takes the source away; the older file in recycle is overwritten.
    EXPECT_FALSE(fs::exists(root / "proj/Body.prt"));
    EXPECT_EQ(read_file(root / "proj/recycle/body.prt"), "b");
    // A move with options 0 onto a name that does not exist yet.
    EXPECT_EQ(QX_FILE_move("C:\\proj\\recycle\\body.prt", "C:\\proj\\Back.prt", 0, 0, 0), 0);
    EXPECT_EQ(read_file(root / "proj/Back.prt"), "b");
}

TEST_F(HostFiles, DeleteAndFolders) {
    root.write("d/x.prt", "x");
    // A spec without an extension plus the part type finds d/x.prt in spite of the case.
    EXPECT_EQ(QX_FILE_delete("C:\\D\\X", QX_FILE_TYPE_PART), 0);
    EXPECT_FALSE(fs::exists(root / "d/x.prt"));
    // Deleting the same file a second time reports not found. A folder is refused rather than
    // removed.
    EXPECT_EQ(QX_FILE_delete("C:\\d\\x.prt", 0), QX_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(QX_FILE_delete("C:\\d", 0), QX_ERR_FILE_IS_FOLDER);

    // With 0, only the last level is made, so a missing parent fails. With 1, every missing level
    // is made.
    EXPECT_EQ(QX_FILE_create_folder("C:\\D\\a\\b", 0), QX_ERR_FOLDER_NOT_FOUND);
    EXPECT_EQ(QX_FILE_create_folder("C:\\D\\a", 0), 0);
    // "A" is given where the folder on disk is "a", and the existing folder is reused rather than
    // a second one being made.
    EXPECT_EQ(QX_FILE_create_folder("C:\\D\\A\\b\\c", 1), 0);
    EXPECT_TRUE(fs::is_directory(root / "d/a/b/c"));    // created in the existing folders' case
    EXPECT_EQ(QX_FILE_create_folder("C:\\d\\a", 0), 0); // existing folder: fine
    root.write("d/file", "f");
    // A plain file in the folder's place is an error, unlike an existing folder.
    EXPECT_EQ(QX_FILE_create_folder("C:\\d\\file", 0), QX_ERR_FILE_EXISTS);
}

TEST_F(HostFiles, DrivesCanBeMappedThroughTheCInterface) {
    TempDir other("qx-drive-d");
    other.write("Data/x.txt", "d");
    // QX_TEST_map_drive takes the letter with or without the colon plus a native root; a null root
    // unmaps it.
    QX_TEST_map_drive("d", other.str().c_str());
    EXPECT_EQ(exists("D:\\data\\X.TXT"), 1);
    QX_TEST_map_drive("D:", nullptr);
    EXPECT_EQ(exists("D:\\data\\X.TXT"), 0);
}

TEST_F(HostFiles, FailureInjectionReachesEveryCall) {
    // QX_TEST_fail_call arms the named call to return the given code. scan_begin reports failures
    // negated, so 78 comes back as -78.
    QX_TEST_fail_call("QX_FILE_copy", 77, 1, 0);
    EXPECT_EQ(QX_FILE_copy("C:\\a", "C:\\b", 0, 0, 0), 77);
    QX_TEST_fail_call("QX_FILE_scan_begin", 78, 1, 0);
    EXPECT_EQ(QX_FILE_scan_begin("C:\\", "*.*", 0), -78);
    // A scan begin that failed leaves no scan open.
    EXPECT_EQ(QX_TEST_ask_open_scans(), 0);
}

// A copy that cannot be finished (the disk full: the file size capped in a child process) keeps
// the old target whole and leaves no partial file; a copy onto a link replaces the file it leads
// to and keeps the link.
TEST_F(HostFiles, ACopyIsWholeOrNothing) {
    // A 64 KiB source against the 16 KiB cap set below, so every copy in the child fails partway.
    root.write("big.bin", std::string(64 * 1024, 'b'));
    root.write("old.bin", "old bytes");
    // The cap and the ignored signal apply only in the child, so the parent's later writes are not
    // limited.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
        // child, so the copy itself must report the failure.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int replace = QX_FILE_copy("C:\\big.bin", "C:\\old.bin", QX_FILE_COPY_REPLACE, 0, 0);
        const int fresh = QX_FILE_copy("C:\\big.bin", "C:\\new.bin", 0, 0, 0);
        // The child exits with 0 only if both copies reported failure; any reported success makes
        // the parent's check fail.
        _exit(replace != 0 && fresh != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy past the cap was reported done";
    EXPECT_EQ(read_file(root / "old.bin"), "old bytes");
    EXPECT_FALSE(fs::exists(root / "new.bin"));
    // No entry left in root may be a working file; the test relies on working_file_owner giving 0
    // for names that are not working files.
    for (const auto& e : fs::directory_iterator(root.path()))
        EXPECT_EQ(qx::working_file_owner(e.path().filename().string()), 0) << e.path();

    // A link in the target's place is replaced, never written through: the file it led to stays.
    fs::create_symlink(root / "old.bin", root / "link.bin");
    ASSERT_EQ(QX_FILE_copy("C:\\big.bin", "C:\\link.bin", QX_FILE_COPY_REPLACE, 0, 0), 0);
    EXPECT_FALSE(fs::is_symlink(root / "link.bin"));
    // link.bin is now a regular file holding the full 64 KiB.
    EXPECT_EQ(fs::file_size(root / "link.bin"), 64u * 1024u);
    EXPECT_EQ(read_file(root / "old.bin"), "old bytes");
    // A move onto a link replaces it the same way (a register put back from its undo copy).
    fs::remove(root / "link.bin");
    // The link is made again so the move case starts from the same state.
    fs::create_symlink(root / "old.bin", root / "link.bin");
    root.write("undo.bin", "put back");
    ASSERT_EQ(QX_FILE_move("C:\\undo.bin", "C:\\link.bin", QX_FILE_COPY_REPLACE, 0, 0), 0);
    EXPECT_FALSE(fs::is_symlink(root / "link.bin"));
    EXPECT_EQ(read_file(root / "link.bin"), "put back");
    EXPECT_EQ(read_file(root / "old.bin"), "old bytes");
    // A move removes its source.
    EXPECT_FALSE(fs::exists(root / "undo.bin"));
}

// Split cases: the folder part keeps the separators as given, and a name at the root keeps the
// root separator. With type 100, a trailing separator is dropped and the last folder becomes the
// name. An empty spec fails.
TEST(HostFileNames, SplitJoinAndShortName) {
    struct Split {
        const char* spec;
        int type;
        int want;
        const char* folder;
        const char* name;
    } splits[] = {
        {"C:\\proj\\top.prt", 2, 0, "C:\\proj", "top.prt"},
        {"C:/proj/sub\\top.prt", 2, 0, "C:/proj/sub", "top.prt"},
        {"C:\\top.prt", 2, 0, "C:\\", "top.prt"},
        {"top.prt", 2, 0, "", "top.prt"},
        {"C:top.prt", 2, 0, "C:", "top.prt"},
        {"/tmp/x.xls", 0, 0, "/tmp", "x.xls"},
        {"\\x.xls", 0, 0, "\\", "x.xls"},
        {"C:\\a\\b\\", 100, 0, "C:\\a", "b"},
        {"C:\\", 100, 0, "C:\\", ""},
        {"", 2, QX_ERR_FILE_BAD_SPEC, "", ""},
    };
    for (const Split& s : splits) {
        // Both buffers start as "junk", so the test sees each call write both outputs, including
        // on failure, where both are emptied.
        char folder[QX_FILE_SPEC_BUFSIZE] = "junk";
        char name[QX_FILE_SPEC_BUFSIZE] = "junk";
        EXPECT_EQ(QX_FILE_split_spec(s.spec, s.type, folder, name), s.want) << s.spec;
        EXPECT_STREQ(folder, s.folder) << s.spec;
        EXPECT_STREQ(name, s.name) << s.spec;
    }

    // Join cases: a separator is added only when the folder does not end with one, and "C:" gets a
    // backslash. Type 2 adds .prt only when the name has no extension, so top.PRT is kept. An
    // empty folder gives the name alone, an empty name gives the folder alone, and "." is kept as
    // given.
    struct Join {
        const char* folder;
        const char* name;
        int type;
        const char* spec;
    } joins[] = {
        {"C:\\proj", "top", 2, "C:\\proj\\top.prt"},
        {"C:\\proj\\", "top.PRT", 2, "C:\\proj\\top.PRT"},
        {"/data/cavora", "drafting", 100, "/data/cavora/drafting"},
        {"C:\\proj/.", "pin", 2, "C:\\proj/./pin.prt"},
        {"C:", "top", 2, "C:\\top.prt"},
        {"", "x.xls", 0, "x.xls"},
        {"C:\\proj", "", 0, "C:\\proj"},
    };
    for (const Join& j : joins) {
        char spec[QX_FILE_SPEC_BUFSIZE];
        EXPECT_EQ(QX_FILE_join_spec(j.folder, j.name, j.type, spec), 0) << j.name;
        EXPECT_STREQ(spec, j.spec);
    }
    // 250 bytes of folder plus a separator and the name is expected to exceed
    // QX_FILE_SPEC_BUFSIZE. The join is refused and the output emptied.
    std::string long_folder(250, 'f');
    char spec[QX_FILE_SPEC_BUFSIZE] = "junk";
    EXPECT_EQ(QX_FILE_join_spec(long_folder.c_str(), "name.prt", 0, spec), QX_ERR_FILE_SPEC_TOO_LONG);
    EXPECT_STREQ(spec, "");

    // uc4574 cases: the name part of the spec is returned. With type 2, a trailing .prt in any
    // case is dropped while other extensions stay; with type 0, nothing is dropped. A bad
    // character, a trailing separator or a name ending in dot-space is an error that empties the
    // output.
    struct Short {
        const char* spec;
        int type;
        int want;
        const char* name;
    } shorts[] = {
        {"C:\\proj\\Top.PRT", 2, 0, "Top"},
        {"C:\\proj\\top.prt", 0, 0, "top.prt"},
        {"C:/proj/book.xls", 2, 0, "book.xls"},
        {"plain", 2, 0, "plain"},
        {"C:\\proj\\bad|name.xls", 0, QX_ERR_FILE_BAD_SPEC, ""},
        {"C:\\proj\\", 2, QX_ERR_FILE_BAD_SPEC, ""},
        {"C:\\proj\\trailing. ", 0, QX_ERR_FILE_BAD_SPEC, ""},
    };
    for (const Short& s : shorts) {
        char name[QX_FILE_SPEC_BUFSIZE] = "junk";
        EXPECT_EQ(uc4574(s.spec, s.type, name), s.want) << s.spec;
        EXPECT_STREQ(name, s.name) << s.spec;
    }
}

TEST_F(HostFiles, ScanListsInSortedOrderWithTypeCodes) {
    root.write("lib/b.prt", "");
    root.write("lib/A.PRT", "");
    root.write("lib/c.xls", "");
    root.write("lib/Zeta/x.txt", "");
    root.write("lib/alpha/y.txt", "");
    root.write("lib/noext", "");

    using Entries = std::vector<std::pair<std::string, int>>;
    // Entries are sorted ignoring case, with folders mixed among the files. The type is 2 for
    // .prt, 100 for folders and 0 otherwise.
    EXPECT_EQ(
        scan("C:\\LIB", "*.*", QX_FILE_SCAN_FOLDERS),
        (Entries{{"A.PRT", 2}, {"alpha", 100}, {"b.prt", 2}, {"c.xls", 0}, {"noext", 0}, {"Zeta", 100}}));
    // A trailing separator on the folder is accepted, and "*.prt" matches A.PRT despite the case.
    EXPECT_EQ(scan("C:\\lib\\", "*.prt", 0), (Entries{{"A.PRT", 2}, {"b.prt", 2}}));
    EXPECT_EQ(scan("c:/lib", "?.xls", 0), (Entries{{"c.xls", 0}}));
    // Without the option, only the four files come back.
    EXPECT_EQ(scan("C:\\lib", "*.*", 0).size(), 4u); // folders only with the option

    // Begin errors come back negated, as ids are positive.
    EXPECT_EQ(QX_FILE_scan_begin("C:\\none", "*.*", 0), -QX_ERR_FOLDER_NOT_FOUND);
    EXPECT_EQ(QX_FILE_scan_begin("C:\\lib\\c.xls", "*.*", 0), -QX_ERR_FILE_NOT_FOLDER);
    char name[QX_FILE_SPEC_BUFSIZE];
    int type = 0;
    // An id never handed out is refused by both next and end.
    EXPECT_EQ(QX_FILE_scan_next(999, name, &type), QX_ERR_FILE_BAD_SCAN);
    EXPECT_EQ(QX_FILE_scan_end(999), QX_ERR_FILE_BAD_SCAN);
    int open = QX_FILE_scan_begin("C:\\lib", "*", 0);
    EXPECT_EQ(QX_TEST_ask_open_scans(), 1); // a scan not ended is seen
    // Ending the scan takes the open count back to zero.
    QX_FILE_scan_end(open);
    EXPECT_EQ(QX_TEST_ask_open_scans(), 0);
}

TEST_F(HostFiles, StreamsAndDefaultFoldersAndExclusiveOpen) {
    // The ".." is resolved before lookup, so the Notes folder never has to exist and the file
    // lands at root/list.txt.
    FILE* out = QX_FILE_open_stream("C:\\Notes\\..\\list.txt", "w");
    ASSERT_NE(out, nullptr);
    std::fputs("line\n", out);
    std::fclose(out);
    EXPECT_EQ(read_file(root / "list.txt"), "line\n");
    // An unmapped drive gives no stream.
    EXPECT_EQ(QX_FILE_open_stream("Q:\\list.txt", "r"), nullptr);
    // A link planted where a stream is written is replaced, the file it led to untouched.
    fs::create_symlink(root / "list.txt", root / "mirror.txt");
    out = QX_FILE_open_stream("C:\\mirror.txt", "w");
    ASSERT_NE(out, nullptr);
    std::fputs("mirror\n", out);
    std::fclose(out);
    EXPECT_FALSE(fs::is_symlink(root / "mirror.txt"));
    EXPECT_EQ(read_file(root / "mirror.txt"), "mirror\n");
    EXPECT_EQ(read_file(root / "list.txt"), "line\n");

    char folder[QX_FILE_SPEC_BUFSIZE] = "junk";
    // Default folder 1 starts empty after the reset; uc4566 sets it.
    EXPECT_EQ(QX_FILE_ask_default_folder(1, folder), 0);
    EXPECT_STREQ(folder, "");
    EXPECT_EQ(uc4566(1, "C:\\proj"), 0);
    EXPECT_EQ(QX_FILE_ask_default_folder(1, folder), 0);
    EXPECT_STREQ(folder, "C:\\proj");

    EXPECT_EQ(QX_FILE_ask_exclusive("C:\\LIST.TXT"), 0);
    // The mark applies whatever spelling is later used for the same file.
    QX_TEST_set_file_in_use("C:\\list.txt", 1);
    EXPECT_EQ(QX_FILE_ask_exclusive("c:/List.txt"), QX_ERR_FILE_IN_USE);
    EXPECT_EQ(QX_FILE_ask_exclusive("C:\\gone.txt"), QX_ERR_FILE_NOT_FOUND);
}
