// Saving several parts as one (the host's Save All): a kill at any rename leaves every file old or
// every file new; a part that cannot be written is left out and named by its code; while another
// process writes into the folder, a save waits for it and is then refused, never interleaved.
#include "core_fixture.h"
#include "qx/attributes.h"
#include "qx/files.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/udobj.h"
#include "qx/whole_files.h"
#include "support/kill_at_rename.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class SaveTogether : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        for (const char* name : {"top.prt", "core.prt", "pin.prt"}) {
            parts.push_back(make(name));
            ASSERT_EQ(QX_ATTR_assign_string(parts.back(), "ZB_STATE", "old"), 0);
        }
        codes.assign(parts.size(), -1);
        ASSERT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);
    }
    void TearDown() override {
        qx::set_folder_lock_wait(30000);
        CoreFixture::TearDown();
    }
    void change_all() {
        for (tag_t part : parts)
            ASSERT_EQ(QX_ATTR_assign_string(part, "ZB_STATE", "new"), 0);
    }
    // How many of the three files hold the new state.
    int new_files() const {
        int n = 0;
        for (const char* name : {"top.prt", "core.prt", "pin.prt"})
            n += ortz::test::read_file(dir / name).find("\"new\"") != std::string::npos;
        return n;
    }
    std::vector<std::string> dot_files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
        return names;
    }
    std::vector<tag_t> parts;
    std::vector<int> codes;
};

// The save killed at each rename (in a child process): the next open of a part of the folder
// settles what the kill left and tells the user so; the three files are then all old; unkilled,
// all new.
TEST_F(SaveTogether, AKillAtAnyRenameLeavesEveryFileOldOrEveryFileNewAndTheNextOpenSaysWhich) {
    change_all();
    for (int kill_at = 1; kill_at <= 4; ++kill_at) {
        SCOPED_TRACE(kill_at);
        bool saved = false;
        const bool killed = ortz::test::killed_at_rename(
            kill_at,
            [&] {
                std::vector<int> child_codes(3);
                if (QX_PART_save_together(3, parts.data(), child_codes.data()) != 0) _exit(1);
            },
            &saved);
        if (kill_at == 4) {
            // Three renames: the fourth point is never reached.
            ASSERT_TRUE(saved);
            EXPECT_EQ(new_files(), 3);
            break;
        }
        ASSERT_TRUE(killed);
        EXPECT_FALSE(dot_files().empty()) << "the kill left no working file";
        qx::clear_transcript();
        // The reading session has the parts loaded: the file opened is another one of the folder.
        std::ofstream(dir / "other.prt") << "";
        tag_t other = NULL_TAG;
        QX_PART_load_status_t load_status;
        QX_PART_open(spec("other.prt").c_str(), &other, &load_status);
        QX_PART_free_load_status(&load_status);
        EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information,
                                       "A replacement of top.prt, core.prt, pin.prt that a stopped run cut "
                                       "short was rolled back"))
            << qx::transcript_text();
        std::filesystem::remove(dir / "other.prt");
        EXPECT_EQ(new_files(), 0);
        EXPECT_EQ(dot_files(), std::vector<std::string>{});
    }
}

// An install of several copies killed at each rename: the next open in the folder takes back the
// copies already in place and says so; nothing of the install is left. Unkilled, all are there.
TEST_F(SaveTogether, AKilledInstallOfSeveralCopiesLeavesNoneAndTheNextOpenSaysSo) {
    const std::vector<std::string> from = {spec("top.prt"), spec("core.prt"), spec("pin.prt")},
                                   to = {spec("a_top.prt"), spec("a_core.prt"), spec("a_pin.prt")};
    std::vector<const char*> from_specs, to_specs;
    for (size_t i = 0; i < from.size(); ++i) {
        from_specs.push_back(from[i].c_str());
        to_specs.push_back(to[i].c_str());
    }
    auto copies = [&] {
        int n = 0;
        for (const std::string& file : to)
            n += std::filesystem::exists(file);
        return n;
    };
    for (int kill_at = 1; kill_at <= 4; ++kill_at) {
        SCOPED_TRACE(kill_at);
        bool installed = false;
        const bool killed = ortz::test::killed_at_rename(
            kill_at,
            [&] {
                int failed = -1;
                if (QX_PART_copy_files_as_new_parts(3, from_specs.data(), to_specs.data(), 0, &failed) != 0)
                    _exit(1);
            },
            &installed);
        if (kill_at == 4) {
            ASSERT_TRUE(installed);
            EXPECT_EQ(copies(), 3);
            break;
        }
        ASSERT_TRUE(killed);
        EXPECT_EQ(copies(), kill_at - 1);
        qx::clear_transcript();
        std::ofstream(dir / "other.prt") << "";
        tag_t other = NULL_TAG;
        QX_PART_open(spec("other.prt").c_str(), &other, nullptr);
        std::filesystem::remove(dir / "other.prt");
        EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information,
                                       "A replacement of a_top.prt, a_core.prt, a_pin.prt that a stopped run "
                                       "cut short was rolled back"))
            << qx::transcript_text();
        EXPECT_EQ(copies(), 0);
        EXPECT_EQ(dot_files(), std::vector<std::string>{});
    }
}

// A file deleted since it was read (another session removed the part) is written again with the
// others, and named; the others are not.
TEST_F(SaveTogether, AFileDeletedSinceItWasReadIsWrittenAgainAndNamed) {
    change_all();
    std::filesystem::remove(dir / "pin.prt");
    EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "pin.prt"));
    EXPECT_TRUE(qx::transcript_has_text("pin.prt was deleted since this session read it"))
        << qx::transcript_text();
    EXPECT_FALSE(qx::transcript_has_text("core.prt was deleted")) << qx::transcript_text();
}

// A file changed on disk since it was read and a read-only one are left out and named by their
// codes; the third part is saved.
TEST_F(SaveTogether, APartThatCannotBeWrittenIsLeftOutAndTheOthersAreSaved) {
    change_all();
    std::ofstream(dir / "core.prt", std::ios::app) << " ";
    std::filesystem::permissions(dir / "pin.prt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), QX_ERR_part_file_changed);
    EXPECT_EQ(codes, (std::vector<int>{0, QX_ERR_part_file_changed, QX_ERR_FILE_READ_ONLY}));
    EXPECT_EQ(new_files(), 1);
    int modified = 0;
    EXPECT_EQ(QX_PART_is_modified(parts[0], &modified), 0);
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(QX_PART_is_modified(parts[1], &modified), 0);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(dot_files(), std::vector<std::string>{});
}

// Another process holds the folder's write lock (a save of its own under way): a save here waits
// for it, and past the limit is refused with nothing written; once it is let go, the save goes
// through. The same process takes the lock again freely.
TEST_F(SaveTogether, AFolderAnotherProcessWritesIsWaitedForThenRefused) {
    change_all();
    const bool held = ortz::test::while_another_process_holds(
        [&](const std::function<void()>& wait) {
            qx::FolderWriteLock lock(dir.path());
            if (lock.status() == 0) wait();
        },
        [&] {
            qx::set_folder_lock_wait(100);
            qx::clear_transcript();
            EXPECT_EQ(QX_PART_save(parts[0]), QX_ERR_FOLDER_BUSY);
            EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), QX_ERR_FOLDER_BUSY);
            EXPECT_EQ(codes, (std::vector<int>(3, QX_ERR_FOLDER_BUSY)));
            EXPECT_EQ(new_files(), 0);
            // Each wait is told once, and each refusal names the folder and the other session.
            int waits = 0, refusals = 0;
            for (const auto& e : qx::transcript()) {
                waits += e.kind == qx::TranscriptKind::Information &&
                         e.text == "waiting for another session writing into " + dir.path().string();
                refusals +=
                    e.kind == qx::TranscriptKind::Warning &&
                    e.text == "Another session writes into " + dir.path().string() +
                                  ": after waiting 100 ms for it, nothing was written there; try again once "
                                  "it is done";
            }
            EXPECT_EQ(waits, 2) << qx::transcript_text();
            EXPECT_EQ(refusals, 2);
            // An open there cannot settle what a stopped run may have left: it says so, and reads the files.
            std::ofstream(dir / "other.prt") << "";
            qx::clear_transcript();
            tag_t other = NULL_TAG;
            QX_PART_open(spec("other.prt").c_str(), &other, nullptr);
            EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information,
                                           "Another session writes into " + dir.path().string() +
                                               ": what a stopped run may have left there was not settled"))
                << qx::transcript_text();
            std::filesystem::remove(dir / "other.prt");
        });
    ASSERT_TRUE(held);
    {
        qx::FolderWriteLock outer(dir.path());
        qx::FolderWriteLock inner(dir.path());
        EXPECT_EQ(outer.status(), 0);
        EXPECT_EQ(inner.status(), 0);
        EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);
    }
    EXPECT_EQ(new_files(), 3);
}

// The model is brought up to date before it is written (a save, a save of several parts): a row
// whose deletion waits for the host's update is gone from its table, and from the file, first.
TEST_F(SaveTogether, TheModelIsBroughtUpToDateBeforeItIsWritten) {
    unsigned int table_class = 0;
    ASSERT_EQ(UDOBJ_create_class("SaveTable", "SaveTable", &table_class), 0);
    for (bool together : {false, true}) {
        SCOPED_TRACE(together);
        tag_t table = NULL_TAG, row = NULL_TAG;
        ASSERT_EQ(UDOBJ_create_udo(table_class, &table), 0);
        ASSERT_EQ(UDOBJ_create_udo(table_class, &row), 0);
        QX_UDOBJ_link_t link{4, row, 0};
        ASSERT_EQ(UDOBJ_add_links(table, 1, &link), 0);
        ASSERT_EQ(UPDATE_log_entity_to_delete(row), 0);
        ASSERT_EQ(QX_OBJ_ask_status(row), QX_OBJ_ALIVE);
        if (together)
            ASSERT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);
        else
            ASSERT_EQ(QX_PART_save(parts[2]), 0);
        EXPECT_EQ(QX_OBJ_ask_status(row), QX_OBJ_DELETED);
        QX_UDOBJ_all_data_t data;
        ASSERT_EQ(UDOBJ_ask_udo_data(table, &data), 0);
        EXPECT_EQ(data.num_links, 0);
        UDOBJ_free_udo_data(&data);
    }
}

// The disk does not confirm the folder after the renames (EIO on its flush): the save says so,
// the part stays unsaved in the session's eyes, and the next save is not taken for a change
// another session made on disk. Before the renames, such a failure keeps the old files.
TEST_F(SaveTogether, AFolderFlushThatFailsIsTold) {
    change_all();
    QX_TEST_fail_call("QX_FILE_flush_folder", QX_ERR_FILE_ACCESS, 1, 0);
    EXPECT_EQ(QX_PART_save(parts[0]), QX_ERR_FILE_NOT_FLUSHED);
    int modified = 0;
    EXPECT_EQ(QX_PART_is_modified(parts[0], &modified), 0);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(QX_PART_save(parts[0]), 0);
    // Together: the flush that makes the note of the replacement safe fails, nothing is replaced.
    QX_TEST_fail_call("QX_FILE_flush_folder", QX_ERR_FILE_ACCESS, 1, 0);
    EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), QX_ERR_write_failed);
    EXPECT_EQ(new_files(), 1);
    EXPECT_EQ(dot_files(), std::vector<std::string>{});
    // The flush after the renames: the files stand new and the save says they may not be safe.
    QX_TEST_fail_call("QX_FILE_flush_folder", QX_ERR_FILE_ACCESS, 1, 1);
    EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), QX_ERR_FILE_NOT_FLUSHED);
    EXPECT_EQ(new_files(), 3);
    EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);
}

} // namespace
