// The host's whole-file writer: a kill at each rename leaves the old files or the new ones and a
// working file the next writer removes; a link in the target's place is replaced; working names
// stay within the file system's limit whatever the target's name.
#include "qx/files.h"
#include "qx/transcript.h"
#include "qx/whole_files.h"
#include "support/kill_at_rename.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

bool killed_at(int rename, const std::function<void()>& write) {
    return ortz::test::killed_at_rename(rename, write);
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
        // The next writer into the folder (another file) settles it: the old pair stands together,
        // and a pair put back is told.
        qx::clear_transcript();
        ASSERT_EQ(qx::write_whole_file(dir / "other.txt", "x"), 0);
        EXPECT_EQ(names_in(dir.path()),
                  (std::vector<std::string>{"other.txt", "sample_bom.xls", "sample_bom_of_bom.txt"}));
        EXPECT_EQ(read_file(book), "old book");
        EXPECT_EQ(read_file(copy), "old copy");
        EXPECT_EQ(
            qx::transcript_has(qx::TranscriptKind::Information,
                               "A replacement of sample_bom.xls, sample_bom_of_bom.txt that a stopped run "
                               "cut short was rolled back"),
            c.pair);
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

// A working file is removed once the lock its writer holds on it is gone, whatever its process id
// says (a reused id, an id of another PID namespace); one of this process, and one a running
// writer holds, stay. A kept old file whose note is gone goes with them.
TEST(WholeFiles, AWorkingFileIsRemovedOnceItsWritersLockIsGone) {
    ortz::test::TempDir dir{"whole_left"};
    const std::string dead = std::to_string(gone_pid()), live = std::to_string(getpid());
    const std::vector<std::string> left = {".~" + dead + ".0w~housing_top.prt",
                                           ".~" + live + ".1w~planted.prt", ".~1.2w~init.prt",
                                           ".~" + dead + ".3b~b.xls.0"};
    const std::vector<std::string> stay = {".~x.1w~a", ".~" + dead + ".1q~other",
                                           "housing_top.prt.part" + dead + "_0"};
    for (const auto& n : left)
        put(dir / n, "x");
    for (const auto& n : stay)
        put(dir / n, "x");
    const fs::path own = qx::working_file_for(dir / "own.prt");
    // A writer at work in another process, its file named as one of another PID namespace would be.
    const std::string foreign = ".~" + dead + ".9w~child.prt";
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
    const bool held = ortz::test::while_another_process_holds(
        [&](const std::function<void()>& wait) {
            const fs::path w = qx::working_file_for(dir / "child.prt");
            if (!w.empty() && ::rename(w.c_str(), (dir / foreign).c_str()) == 0) wait();
        },
        [&] {
            EXPECT_EQ(qx::remove_left_working_files(dir.path()), 4);
            std::vector<std::string> want = stay;
            want.insert(want.end(), others.begin(), others.end());
            want.push_back(own.filename().string());
            want.push_back(foreign);
            std::sort(want.begin(), want.end());
            EXPECT_EQ(names_in(dir.path()), want);
        });
    ASSERT_TRUE(held);
    // Its writer gone, the file goes at the next settling.
    EXPECT_EQ(qx::remove_left_working_files(dir.path()), 1);
    EXPECT_FALSE(fs::exists(dir / foreign));
    qx::remove_working_file(own);
}

// A pair replaced together, its writer killed between the two renames: the next settling puts
// back only what the note proves is still as that run left it. A file another run saved since,
// or one changed in place, is left as it stands, and the user told which.
TEST(WholeFiles, SettlingPutsBackOnlyFilesStillAsTheKilledRunLeftThem) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& book, const fs::path& copy)> since;
        const char* book_after;
        const char* copy_after;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"nothing since",
         [](const fs::path&, const fs::path&) {},
         "old book",
         "old copy",
         {"A replacement of sample_bom.xls, sample_bom_of_bom.txt that a stopped run cut short was rolled "
          "back: the files are as they were before it"}},
        {"the book saved by another run since",
         [](const fs::path& book, const fs::path&) {
             put(book.parent_path() / "other", "their book");
             fs::rename(book.parent_path() / "other", book);
         },
         "their book",
         "old copy",
         {"A replacement of sample_bom_of_bom.txt that a stopped run cut short was rolled back: the files "
          "are as they were before it",
          "A replacement of sample_bom.xls that a stopped run cut short is not rolled back there: the file "
          "changed since that run stopped and is left as it stands"}},
        {"the text copy changed in place since",
         [](const fs::path&, const fs::path& copy) { std::ofstream(copy, std::ios::app) << " and more"; },
         "old book",
         "old copy and more",
         {"A replacement of sample_bom.xls that a stopped run cut short was rolled back: the files are as "
          "they were before it",
          "A replacement of sample_bom_of_bom.txt that a stopped run cut short is not rolled back there: the "
          "file changed since that run stopped and is left as it stands"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ortz::test::TempDir dir{"whole_since"};
        const fs::path book = dir / "sample_bom.xls", copy = dir / "sample_bom_of_bom.txt";
        put(book, "old book");
        put(copy, "old copy");
        ASSERT_TRUE(killed_at(2, [&] {
            const fs::path w1 = qx::working_file_for(book), w2 = qx::working_file_for(copy);
            qx::write_whole_file(w1, "new book");
            qx::write_whole_file(w2, "new copy");
            qx::put_in_place_together({{w1, book}, {w2, copy}});
        }));
        ASSERT_EQ(read_file(book), "new book");
        c.since(book, copy);
        std::vector<std::string> told;
        qx::remove_left_working_files(dir.path(), &told);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(read_file(book), c.book_after);
        EXPECT_EQ(read_file(copy), c.copy_after);
        EXPECT_EQ(names_in(dir.path()),
                  (std::vector<std::string>{"sample_bom.xls", "sample_bom_of_bom.txt"}));
    }
}

// A note planted in the folder (copied or unpacked with it) names the user's own files, with
// files of the scheme beside them: nothing of the user's is removed or written over, whatever the
// note records, and the user is told.
TEST(WholeFiles, APlantedNoteChangesNoFileOfTheUsers) {
    const std::string pid = std::to_string(gone_pid());
    const std::string note = ".~" + pid + ".5j~replace", w1 = ".~" + pid + ".6w~notes.txt",
                      w2 = ".~" + pid + ".7w~housing_cavity.prt",
                      kept = ".~" + pid + ".5b~housing_cavity.prt.1";
    struct Case {
        const char* what;
        std::function<std::string(const fs::path& dir)> text; // the note's text
        std::string told;                                     // the head of what the user is told
    };
    auto ids = [](const fs::path& file) {
        struct stat st {};
        lstat(file.c_str(), &st);
        return std::to_string(st.st_dev) + "\t" + std::to_string(st.st_ino) + "\t" +
               std::to_string(st.st_size);
    };
    const Case cases[] = {
        {"made-up identities",
         [&](const fs::path&) {
             return "replace\t2\n" + w1 + "\tnotes.txt\t\t1\t2\t3\t0\t0\t0\n" + w2 +
                    "\thousing_cavity.prt\t" + kept + "\t1\t2\t3\t4\t5\t6\n";
         },
         "The note " + note + " in "},
        {"the older layout, without identities",
         [&](const fs::path&) {
             return w1 + "\tnotes.txt\t\n" + w2 + "\thousing_cavity.prt\t" + kept + "\n";
         },
         "The note " + note + " in "},
        {"a target outside the folder",
         [&](const fs::path&) { return "replace\t2\n" + w1 + "\t../notes.txt\t\t1\t2\t3\t0\t0\t0\n"; },
         "The note " + note + " in "},
        {"a line of all-zero states (a missing working file) beside the identity of a user's file",
         [&](const fs::path& dir) {
             return "replace\t2\n.~" + pid + ".8w~gone.txt\tgone.txt\t\t0\t0\t0\t0\t0\t0\n" + w2 +
                    "\thousing_cavity.prt\t\t" + ids(dir / "housing_cavity.prt") + "\t0\t0\t0\n";
         },
         "The note " + note + " in "},
        {"a note past the size a writer makes",
         [&](const fs::path&) { return "replace\t2\n" + std::string(size_t(17) << 20, '0'); },
         "The note " + note + " of a stopped run in "},
        {"the identities of the planted files",
         [&](const fs::path& dir) {
             return "replace\t2\n" + w1 + "\tnotes.txt\t\t" + ids(dir / w1) + "\t0\t0\t0\n" + w2 +
                    "\thousing_cavity.prt\t" + kept + "\t" + ids(dir / w2) + "\t" + ids(dir / kept) + "\n";
         },
         "A replacement of notes.txt, housing_cavity.prt that a stopped run cut short is not rolled back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ortz::test::TempDir dir{"whole_planted"};
        put(dir / "notes.txt", "my notes");
        put(dir / "housing_cavity.prt", "my cavity");
        put(dir / w1, "planted");
        put(dir / w2, "planted");
        put(dir / kept, "planted bytes");
        put(dir / note, c.text(dir.path()));
        std::vector<std::string> told;
        qx::remove_left_working_files(dir.path(), &told);
        EXPECT_EQ(read_file(dir / "notes.txt"), "my notes");
        EXPECT_EQ(read_file(dir / "housing_cavity.prt"), "my cavity");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].rfind(c.told, 0), 0u) << told[0];
        EXPECT_LT(told[0].size(), 2000u);
        // Told once: the next writers into the folder do not read it again.
        told.clear();
        EXPECT_EQ(qx::write_whole_file(dir / "other.txt", "x"), 0);
        qx::remove_left_working_files(dir.path(), &told);
        EXPECT_TRUE(told.empty()) << told[0];
        EXPECT_EQ(read_file(dir / "housing_cavity.prt"), "my cavity");
    }
}

// A replacement of 400 files with long names (a note far past 64 KiB) killed halfway: the next
// settling reads the whole note and puts every old file back.
// The old file a replacement kept, left by a run stopped after its note went: the next settling
// removes it; one that is a second name of another file, or whose note is still there, stays.
TEST(WholeFiles, AKeptOldFileWithoutItsNoteIsSettled) {
    ortz::test::TempDir dir{"whole_kept"};
    const std::string gone = std::to_string(gone_pid());
    put(dir / "core.prt", "core");
    put(dir / (".~" + gone + ".7b~core.prt.0"), "old core");
    ASSERT_EQ(::link((dir / "core.prt").c_str(), (dir / (".~" + gone + ".8b~core.prt.0")).c_str()), 0);
    put(dir / (".~" + gone + ".9b~cavity.prt.0"), "old cavity");
    put(dir / (".~" + gone + ".9j~replace"), "not a note");
    qx::remove_left_working_files(dir.path());
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{".~" + gone + ".8b~core.prt.0", ".~" + gone + ".9b~cavity.prt.0",
                                        ".~" + gone + ".9j~replace", "core.prt"}));
    EXPECT_EQ(read_file(dir / "core.prt"), "core");
}

TEST(WholeFiles, ALargeReplacementKilledHalfwayIsRolledBackWhole) {
    ortz::test::TempDir dir{"whole_large"};
    std::vector<fs::path> targets;
    for (int i = 0; i < 400; ++i) {
        targets.push_back(dir / (std::string(180, 'p') + "_" + std::to_string(i) + ".prt"));
        put(targets.back(), "old " + std::to_string(i));
    }
    ASSERT_TRUE(killed_at(200, [&] {
        std::vector<qx::Replacement> files;
        for (const fs::path& t : targets) {
            files.push_back({qx::working_file_for(t), t});
            qx::write_whole_file(files.back().working, "new");
        }
        qx::put_in_place_together(files);
    }));
    std::vector<std::string> told;
    qx::remove_left_working_files(dir.path(), &told);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("was rolled back"), std::string::npos);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(read_file(targets[size_t(i)]), "old " + std::to_string(i));
    EXPECT_EQ(names_in(dir.path()).size(), 400u);
}

// A user who may not write into the folder cannot hold its lock: the writers are not locked out
// while such a user's session has it "taken", and no lock file is made. (Run as root: the reader
// is another user.)
TEST(WholeFiles, AUserWhoCannotWriteTheFolderCannotHoldItsLock) {
    if (geteuid() != 0) GTEST_SKIP() << "needs another user";
    ortz::test::TempDir dir{"whole_reader"};
    fs::permissions(dir.path(), fs::perms(0755));
    const bool held = ortz::test::while_another_process_holds(
        [&](const std::function<void()>& wait) {
            if (setgid(65534) != 0 || setuid(65534) != 0) return;
            qx::FolderWriteLock lock(dir.path());
            if (lock.status() == 0) wait();
        },
        [&] {
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
            qx::FolderWriteLock writer(dir.path(), 0);
            EXPECT_EQ(writer.status(), 0);
        });
    EXPECT_TRUE(held);
}

// A working name is made or refused, never taken over: with every name it would try planted as a
// second name of a file outside the folder, no working file is given, and the file outside is
// not touched.
TEST(WholeFiles, AWorkingNameIsNeverOneThatWasThere) {
    ortz::test::TempDir dir{"whole_taken"};
    ortz::test::TempDir outside{"whole_outside"};
    put(outside / "owned.txt", "not yours");
    const fs::path probe = qx::working_file_for(dir / "a.txt");
    qx::remove_working_file(probe);
    const std::string leaf = probe.filename().string();
    const size_t dot = leaf.find('.', 2), w = leaf.find('w', dot);
    const unsigned next = unsigned(std::stoul(leaf.substr(dot + 1, w - dot - 1))) + 1;
    const std::string head = leaf.substr(0, dot + 1);
    for (unsigned n = next; n < next + 1100; ++n)
        fs::create_hard_link(outside / "owned.txt", dir / (head + std::to_string(n) + "w~a.txt"));
    EXPECT_TRUE(qx::working_file_for(dir / "a.txt").empty());
    EXPECT_EQ(read_file(outside / "owned.txt"), "not yours");
    // A writer settles the folder first: the planted names, held by no writer, go (the file they
    // lead to stays as it is), and the write goes through.
    EXPECT_EQ(qx::write_whole_file(dir / "a.txt", "x"), 0);
    EXPECT_EQ(read_file(outside / "owned.txt"), "not yours");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.txt"});
}

// Whatever stands in the place of the folder's lock file that no session made (a folder, a pipe,
// a link, a second name of a file outside the folder, a file nobody may write) refuses the lock
// by the lock file's name, telling what to remove; what it leads to keeps its mode and bytes.
TEST(WholeFiles, APlantedLockFileIsRefusedByNameAndWhatItLeadsToIsNotTouched) {
    ortz::test::TempDir outside{"whole_lock_outside"};
    const fs::path mine = outside / "mine.sh";
    put(mine, "#!/bin/sh\n");
    struct Case {
        const char* what;
        std::function<void(const fs::path& lock)> plant;
        const char* told;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }, "a folder"},
        {"a pipe", [](const fs::path& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0); }, "a pipe"},
        {"a symbolic link", [&](const fs::path& lock) { fs::create_symlink(mine, lock); }, "a symbolic link"},
        {"a second name of a file outside", [&](const fs::path& lock) { fs::create_hard_link(mine, lock); },
         "a second name of another file"},
        {"a file nobody may write",
         [](const fs::path& lock) {
             put(lock, "");
             fs::permissions(lock, fs::perms(0444));
         },
         "a file nobody may write"},
    };
    for (mode_t mode : {0755u, 0600u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(mode));
            fs::permissions(mine, fs::perms(mode));
            ortz::test::TempDir dir{"whole_lock_planted"};
            fs::permissions(dir.path(), fs::perms(0770));
            const fs::path lock = dir / ".~lock~";
            c.plant(lock);
            qx::clear_transcript();
            {
                qx::FolderWriteLock writer(dir.path());
                EXPECT_EQ(writer.status(), QX_ERR_FOLDER_LOCK_FILE);
            }
            EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Error,
                                           "The lock file " + lock.string() + " is " + c.told))
                << qx::transcript().back().text;
            EXPECT_TRUE(qx::transcript_has_text("; remove " + lock.string()));
            struct stat st {};
            ASSERT_EQ(::stat(mine.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            EXPECT_EQ(read_file(mine), "#!/bin/sh\n");
            // Still there for the user to see and remove; once removed the lock is taken again,
            // its file made with the folder's access.
            std::error_code ec;
            EXPECT_TRUE(fs::exists(fs::symlink_status(lock)));
            fs::remove(lock, ec);
            qx::FolderWriteLock writer(dir.path());
            EXPECT_EQ(writer.status(), 0);
            ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0660u);
        }
    fs::permissions(mine, fs::perms(0755));
}

namespace {

// Runs `body` in a child process as another user (`uid`, its own group `uid` and the groups
// `groups`), with the usual umask: the child's answer (its exit code), or -1 when it died.
int as_user(uid_t uid, const std::vector<gid_t>& groups, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setresgid(uid, uid, uid) != 0 ||
            setresuid(uid, uid, uid) != 0)
            _exit(90);
        umask(022);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Two users of one group share a project folder (group-writable, without the set-group bit): the
// lock file and the files one replaces keep the folder's group and its group write, so that the
// other may take the lock and replace them; a lock the other holds is waited for and told as any
// other; a stopped run of the other is settled, or told where the folder does not let this user
// do it (sticky); a claim file the user cannot read is a claim. (Run as root: the users are made up.)
TEST(WholeFiles, TwoUsersOfASharedFolderTakeTurns) {
    if (geteuid() != 0) GTEST_SKIP() << "needs two other users";
    const gid_t team = 4242;
    const uid_t ann = 4301, bob = 4302;
    ortz::test::TempDir top{"whole_shared"};
    fs::permissions(top.path(), fs::perms(0711));
    const fs::path dir = top / "project";
    fs::create_directory(dir);
    ASSERT_EQ(chown(dir.c_str(), ann, team), 0);
    fs::permissions(dir, fs::perms(0770));
    put(dir / "core.prt", "core 1");
    ASSERT_EQ(chown((dir / "core.prt").c_str(), ann, team), 0);
    fs::permissions(dir / "core.prt", fs::perms(0664));
    qx::set_folder_lock_wait(300);

    // Ann's save, killed while it holds the lock: its lock file is left, in the folder's group.
    EXPECT_EQ(as_user(ann, {team},
                      [&] {
                          qx::FolderWriteLock lock(dir);
                          if (lock.status() != 0) return 1;
                          raise(SIGKILL);
                          return 2;
                      }),
              -1);
    struct stat st {};
    ASSERT_EQ(::lstat((dir / ".~lock~").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, team);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    // Bob takes it and replaces Ann's file: the new file keeps the group and its group write.
    EXPECT_EQ(as_user(bob, {team},
                      [&] {
                          qx::FolderWriteLock lock(dir);
                          if (lock.status() != 0) return 1;
                          const fs::path working = qx::working_file_for(dir / "core.prt");
                          if (qx::write_whole_file(working, "core 2") != 0) return 2;
                          return qx::put_in_place_together({{working, dir / "core.prt"}}) == 0 ? 0 : 3;
                      }),
              0);
    ASSERT_EQ(::lstat((dir / "core.prt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, bob);
    EXPECT_EQ(st.st_gid, team);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_FALSE(fs::exists(dir / ".~lock~"));

    // While Ann holds the lock, Bob waits for it and is told so; refused after the wait by the
    // busy folder. A lock file of Ann's that Bob may not open (made before lock files took the
    // folder's group) is waited for too, then named with its owner.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        int bob_said = -2;
        const bool held = ortz::test::while_another_process_holds(
            [&](const std::function<void()>& wait) {
                if (setgroups(1, &team) != 0 || setresgid(ann, ann, ann) != 0 ||
                    setresuid(ann, ann, ann) != 0)
                    return;
                qx::FolderWriteLock lock(dir);
                if (lock.status() != 0) return;
                if (closed) ::chmod((dir / ".~lock~").c_str(), 0600);
                wait();
            },
            [&] {
                bob_said = as_user(bob, {team}, [&] {
                    qx::clear_transcript();
                    qx::FolderWriteLock lock(dir);
                    if (lock.status() != QX_ERR_FOLDER_BUSY) return 1;
                    if (!qx::transcript_has(qx::TranscriptKind::Information, "waiting for another session"))
                        return 2;
                    const std::string named =
                        closed ? "The lock file " + (dir / ".~lock~").string() + " of user "
                               : "Another session writes into " + dir.string();
                    return qx::transcript_has(qx::TranscriptKind::Warning, named) ? 0 : 3;
                });
            });
        EXPECT_TRUE(held);
        EXPECT_EQ(bob_said, 0);
    }

    // A working file of Ann's stopped run is settled by Bob's next writer; one Bob may not open,
    // or in a folder whose names only their owners may remove (sticky), is told instead, once.
    struct Left {
        const char* what;
        mode_t folder, umask;
        bool settled;
    };
    for (const Left& c : {Left{"shared", 0770, 022, true}, Left{"sticky", 01770, 022, false},
                          Left{"unreadable", 0770, 077, false}}) {
        SCOPED_TRACE(c.what);
        fs::permissions(dir, fs::perms(c.folder));
        EXPECT_EQ(as_user(ann, {team},
                          [&] {
                              umask(c.umask);
                              const fs::path working = qx::working_file_for(dir / "cavity.prt");
                              if (working.empty()) return 1;
                              raise(SIGKILL);
                              return 2;
                          }),
                  -1);
        EXPECT_EQ(names_in(dir).size(), 2u);
        EXPECT_EQ(as_user(bob, {team},
                          [&] {
                              std::vector<std::string> told;
                              const int removed = qx::remove_left_working_files(dir, &told);
                              if (removed != (c.settled ? 1 : 0) || told.size() != (c.settled ? 0u : 1u))
                                  return 1;
                              if (!c.settled && told[0].find("of user") == std::string::npos) return 2;
                              told.clear();
                              qx::remove_left_working_files(dir, &told);
                              return told.empty() ? 0 : 3;
                          }),
                  0);
        EXPECT_EQ(names_in(dir).size(), c.settled ? 1u : 2u);
        for (const std::string& name : names_in(dir))
            if (name != "core.prt") fs::remove(dir / name);
    }
    fs::permissions(dir, fs::perms(0770));

    // A claim of Ann's running session that Bob may not read claims the file for Bob.
    put(dir / "pin.prt", "pin");
    int bob_said = -2;
    const bool held = ortz::test::while_another_process_holds(
        [&](const std::function<void()>& wait) {
            if (setgroups(1, &team) != 0 || setresgid(ann, ann, ann) != 0 || setresuid(ann, ann, ann) != 0)
                return;
            umask(077);
            qx::claim_new_file(dir / "other.prt");
            wait();
        },
        [&] {
            bob_said =
                as_user(bob, {team}, [&] { return qx::claimed_by_other_session(dir / "pin.prt") ? 0 : 1; });
        });
    EXPECT_TRUE(held);
    EXPECT_EQ(bob_said, 0);
    qx::set_folder_lock_wait(30000);
}

// A save of everything by a user of the folder's group who may neither write nor link the other
// user's files (copied in 0644 with a umask of 022, a folder without the set-group bit, the
// kernel's protection of hard links on): the old files are kept by renaming them aside, so the set
// is still replaced whole or not at all (a kill between the two renames is put back by the other
// user's next settling); each replaced file takes the folder's group and its group write, and the
// other user saves them again in turn. In a sticky folder the save is refused, naming the file,
// its owner and what to do. (Run as root: the users are made up.)
TEST(WholeFiles, TwoUsersOfAGroupSaveEachOthersFilesWithoutLinkingThem) {
    if (geteuid() != 0) GTEST_SKIP() << "needs two other users";
    const gid_t team = 4243;
    const uid_t ann = 4311, bob = 4312;
    ortz::test::TempDir top{"whole_team"};
    fs::permissions(top.path(), fs::perms(0711));
    const fs::path dir = top / "project";
    fs::create_directory(dir);
    ASSERT_EQ(chown(dir.c_str(), ann, team), 0);
    fs::permissions(dir, fs::perms(0770));
    qx::set_folder_lock_wait(300);
    // Writes TEXT into each file of NAMES as one replacement (a save of everything).
    auto save_all = [&](const std::vector<std::string>& names, const std::string& text) {
        std::vector<qx::Replacement> set;
        for (const std::string& name : names) {
            const fs::path working = qx::working_file_for(dir / name);
            if (working.empty() || qx::write_whole_file(working, text + " " + name) != 0) return 1;
            set.push_back({working, dir / name});
        }
        return qx::put_in_place_together(set) == 0 ? 0 : 2;
    };
    ASSERT_EQ(as_user(ann, {team}, [&] { return save_all({"core.prt", "cavity.prt"}, "ann"); }), 0);
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "core.prt").c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 0777, 0644u);
    const std::vector<std::string> three = {"cavity.prt", "core.prt", "pin.prt"};

    // Bob's save killed between moving Ann's file aside and putting his in its place: Ann's next
    // settling puts hers back, and nothing is left.
    EXPECT_TRUE(killed_at(1, [&] {
        if (setgroups(1, &team) != 0 || setresgid(bob, bob, bob) != 0 || setresuid(bob, bob, bob) != 0)
            _exit(90);
        umask(022);
        save_all({"core.prt", "cavity.prt"}, "bob");
    }));
    EXPECT_EQ(as_user(ann, {team}, [&] { return qx::remove_left_working_files(dir) > 0 ? 0 : 1; }), 0);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"cavity.prt", "core.prt"}));
    EXPECT_EQ(read_file(dir / "core.prt"), "ann core.prt");
    EXPECT_EQ(read_file(dir / "cavity.prt"), "ann cavity.prt");

    // Bob saves Ann's files and a new one of his; then Ann saves all three.
    EXPECT_EQ(as_user(bob, {team}, [&] { return save_all(three, "bob"); }), 0);
    EXPECT_EQ(names_in(dir), three);
    EXPECT_EQ(read_file(dir / "core.prt"), "bob core.prt");
    ASSERT_EQ(::lstat((dir / "core.prt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, bob);
    EXPECT_EQ(st.st_gid, team);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(as_user(ann, {team}, [&] { return save_all(three, "ann"); }), 0);
    EXPECT_EQ(names_in(dir), three);
    for (const std::string& name : three)
        EXPECT_EQ(read_file(dir / name), "ann " + name);

    // A lock file Ann's killed run left that Bob may not open (0600) is held by nobody: Bob's save
    // takes the folder at once where he may remove it; in a sticky folder it is told as a stopped
    // run's, with what to do, without waiting.
    auto ann_killed_holding_lock = [&] {
        return as_user(ann, {team}, [&] {
            qx::FolderWriteLock lock(dir);
            if (lock.status() != 0 || ::chmod((dir / ".~lock~").c_str(), 0600) != 0) return 1;
            raise(SIGKILL);
            return 2;
        });
    };
    EXPECT_EQ(ann_killed_holding_lock(), -1);
    EXPECT_EQ(as_user(bob, {team},
                      [&] {
                          qx::clear_transcript();
                          if (save_all({"pin.prt"}, "ann") != 0) return 1;
                          return qx::transcript_has(qx::TranscriptKind::Information, "waiting for another")
                                     ? 2
                                     : 0;
                      }),
              0);
    EXPECT_EQ(names_in(dir), three);
    fs::permissions(dir, fs::perms(01770));
    EXPECT_EQ(ann_killed_holding_lock(), -1);
    EXPECT_EQ(as_user(bob, {team},
                      [&] {
                          qx::clear_transcript();
                          qx::FolderWriteLock lock(dir);
                          if (lock.status() != QX_ERR_FOLDER_BUSY) return 1;
                          if (qx::transcript_has(qx::TranscriptKind::Information, "waiting for another"))
                              return 2;
                          return qx::transcript_has(qx::TranscriptKind::Warning,
                                                    "was left by a stopped run of user #4311")
                                     ? 0
                                     : 3;
                      }),
              0);
    fs::remove(dir / ".~lock~");

    // A sticky folder: Bob may not move Ann's files; his save is refused whole and told.
    EXPECT_EQ(as_user(bob, {team},
                      [&] {
                          qx::clear_transcript();
                          if (save_all(three, "bob") == 0) return 1;
                          return qx::transcript_has(qx::TranscriptKind::Error,
                                                    "of user #4311 cannot be replaced by user #4312: the "
                                                    "folder " +
                                                        dir.string() + " is sticky")
                                     ? 0
                                     : 2;
                      }),
              0);
    EXPECT_EQ(names_in(dir), three);
    for (const std::string& name : three)
        EXPECT_EQ(read_file(dir / name), "ann " + name);
    qx::set_folder_lock_wait(30000);
}

} // namespace

// A claim lives with its process: one claim file a folder, gone at a normal end; a killed run's
// claim file is settled as a working file is; this process's own claims are not another's.
TEST(WholeFiles, AClaimLivesWithItsRun) {
    ortz::test::TempDir dir{"whole_claims"};
    put(dir / "pin.prt", "pin");
    put(dir / "screw.prt", "screw");
    auto claim_in_child = [&](bool killed) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            qx::claim_new_file(dir / "pin.prt");
            qx::claim_new_file(dir / "screw.prt");
            if (killed) raise(SIGKILL);
            std::exit(0);
        }
        waitpid(child, nullptr, 0);
    };
    claim_in_child(false);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pin.prt", "screw.prt"}));
    claim_in_child(true);
    EXPECT_EQ(names_in(dir.path()).size(), 3u);
    EXPECT_FALSE(qx::claimed_by_other_session(dir / "pin.prt"));
    EXPECT_EQ(qx::remove_left_working_files(dir.path()), 1);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pin.prt", "screw.prt"}));

    qx::claim_new_file(dir / "pin.prt");
    EXPECT_FALSE(qx::claimed_by_other_session(dir / "pin.prt"));
    const bool held = ortz::test::while_another_process_holds(
        [&](const std::function<void()>& wait) {
            qx::claim_new_file(dir / "screw.prt");
            wait();
        },
        [&] {
            EXPECT_TRUE(qx::claimed_by_other_session(dir / "screw.prt"));
            EXPECT_FALSE(qx::claimed_by_other_session(dir / "pin.prt"));
            EXPECT_EQ(qx::remove_left_working_files(dir.path()), 0);
        });
    EXPECT_TRUE(held);
}
