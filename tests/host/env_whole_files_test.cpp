// The host's whole-file writer: a kill at each rename leaves the old files or the new ones and a
// working file the next writer removes; a link in the target's place is replaced; working names
// stay within the file system's limit whatever the target's name.
#include "qx/files.h"
#include "qx/whole_files.h"
#include "support/kill_at_rename.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ortz::test::read_file;

namespace {

void put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `write` in a child process that is killed at its `rename`th rename; true when it was.
bool killed_at(int rename, const std::function<void()>& write) {
    const pid_t child = fork();
    if (child == 0) {
        ortz::test::kill_at_rename(rename);
        write();
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

// A pid of a process that has ended.
long gone_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(WholeFiles, EachKillPointKeepsTheOldFilesAndTheNextWriterClearsWhatWasLeft) {
    struct Case {
        const char* what;
        int rename; // the rename the writer is killed at
        bool pair;  // the workbook and its text copy replaced together
    };
    const Case cases[] = {
        {"one file, at its rename", 1, false},
        {"a pair, at the first rename", 1, true},
        {"a pair, between the two renames", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ortz::test::TempDir dir{"whole_kill"};
        const fs::path book = dir / "sample_bom.xls", copy = dir / "sample_bom_of_bom.txt";
        put(book, "old book");
        put(copy, "old copy");
        ASSERT_TRUE(killed_at(c.rename, [&] {
            if (!c.pair) {
                qx::write_whole_file(book, "new book");
                return;
            }
            const fs::path w1 = qx::working_file_for(book), w2 = qx::working_file_for(copy);
            qx::write_whole_file(w1, "new book");
            qx::write_whole_file(w2, "new copy");
            qx::put_in_place_together({{w1, book}, {w2, copy}});
        }));
        EXPECT_GT(names_in(dir.path()).size(), 2u) << "the kill left no working file";
        // The next writer into the folder (another file) settles it: the old pair stands together.
        ASSERT_EQ(qx::write_whole_file(dir / "other.txt", "x"), 0);
        EXPECT_EQ(names_in(dir.path()),
                  (std::vector<std::string>{"other.txt", "sample_bom.xls", "sample_bom_of_bom.txt"}));
        EXPECT_EQ(read_file(book), "old book");
        EXPECT_EQ(read_file(copy), "old copy");
    }
}

TEST(WholeFiles, APairIsReplacedTogetherOrNotAtAll) {
    ortz::test::TempDir dir{"whole_pair"};
    const fs::path book = dir / "b.xls", copy = dir / "b_of_bom.txt";
    put(book, "old book");
    // A new pair where only one file was there: both stand afterwards.
    fs::path w1 = qx::working_file_for(book), w2 = qx::working_file_for(copy);
    ASSERT_EQ(qx::write_whole_file(w1, "new book"), 0);
    ASSERT_EQ(qx::write_whole_file(w2, "new copy"), 0);
    ASSERT_EQ(qx::put_in_place_together({{w1, book}, {w2, copy}}), 0);
    EXPECT_EQ(read_file(book), "new book");
    EXPECT_EQ(read_file(copy), "new copy");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.xls", "b_of_bom.txt"}));
    // A read-only text copy: neither is replaced, nothing is left.
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::remove);
    w1 = qx::working_file_for(book);
    w2 = qx::working_file_for(copy);
    ASSERT_EQ(qx::write_whole_file(w1, "newer book"), 0);
    ASSERT_EQ(qx::write_whole_file(w2, "newer copy"), 0);
    EXPECT_EQ(qx::put_in_place_together({{w1, book}, {w2, copy}}), QX_ERR_FILE_READ_ONLY);
    EXPECT_EQ(read_file(book), "new book");
    EXPECT_EQ(read_file(copy), "new copy");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"b.xls", "b_of_bom.txt"}));
}

TEST(WholeFiles, ALinkInTheTargetsPlaceIsReplacedNotFollowed) {
    ortz::test::TempDir dir{"whole_link"};
    ortz::test::TempDir outside{"whole_outside"};
    put(outside / "owned.txt", "not yours");
    fs::create_symlink(outside / "owned.txt", dir / "kq_std_ui_temp.txt");
    fs::create_symlink(outside / "nowhere.txt", dir / "dangling.txt");
    ASSERT_EQ(qx::write_whole_file(dir / "kq_std_ui_temp.txt", "settings\n"), 0);
    ASSERT_EQ(qx::write_whole_file(dir / "dangling.txt", "x"), 0);
    EXPECT_FALSE(fs::is_symlink(dir / "kq_std_ui_temp.txt"));
    EXPECT_EQ(read_file(dir / "kq_std_ui_temp.txt"), "settings\n");
    EXPECT_EQ(read_file(outside / "owned.txt"), "not yours");
    EXPECT_FALSE(fs::exists(outside / "nowhere.txt"));
}

TEST(WholeFiles, WorkingNamesStayWithinTheLimitAndCutNoCharacter) {
    ortz::test::TempDir dir{"whole_names"};
    // 255 bytes, the longest name the file system takes; "é" is two bytes.
    std::string name;
    while (name.size() + 2 <= 251)
        name += "\xc3\xa9";
    name += ".xls";
    name.insert(0, std::string(255 - name.size(), 'a'));
    ASSERT_EQ(name.size(), 255u);
    const fs::path working = qx::working_file_for(dir / name);
    EXPECT_LE(working.filename().string().size(), 255u);
    EXPECT_EQ(qx::working_file_owner(working.filename().string()), static_cast<long>(getpid()));
    const std::string leaf = working.filename().string();
    EXPECT_NE(static_cast<unsigned char>(leaf.back()) & 0xC0, 0xC0u) << "a character cut";
    EXPECT_TRUE(fs::is_regular_file(working)) << "the name is taken by making the file";
    fs::remove(working);
    ASSERT_EQ(qx::write_whole_file(dir / name, "whole"), 0);
    EXPECT_EQ(read_file(dir / name), "whole");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
}

TEST(WholeFiles, OnlyTheWorkingFilesOfEndedProcessesAreRemoved) {
    ortz::test::TempDir dir{"whole_left"};
    const std::string dead = std::to_string(gone_pid()), live = std::to_string(getpid());
    const std::vector<std::string> left = {".~" + dead + ".0w~housing_top.prt", ".~" + dead + ".3b~b.xls.0"};
    const std::vector<std::string> stay = {".~" + live + ".1w~housing_top.prt", ".~1.2w~init.prt", ".~x.1w~a",
                                           ".~" + dead + ".1q~other", "housing_top.prt.part" + dead + "_0"};
    for (const auto& n : left)
        put(dir / n, "x");
    for (const auto& n : stay)
        put(dir / n, "x");
    std::vector<std::string> others;
    if (geteuid() == 0) {
        // Another user's files of the scheme in a shared folder are never acted on: not a note
        // planted to have a file of this user's removed, nor its working files.
        put(dir / "victim.txt", "mine");
        put(dir / (".~" + dead + ".7w~planted"), "x");
        put(dir / (".~" + dead + ".7j~replace"), ".~" + dead + ".7w~planted\tvictim.txt\t\n");
        others = {".~" + dead + ".7j~replace", ".~" + dead + ".7w~planted"};
        for (const auto& n : others)
            ASSERT_EQ(lchown((dir / n).c_str(), 65534, 65534), 0);
        others.push_back("victim.txt");
    }
    EXPECT_EQ(qx::remove_left_working_files(dir.path()), 2);
    std::vector<std::string> want = stay;
    want.insert(want.end(), others.begin(), others.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(dir.path()), want);
}

} // namespace
