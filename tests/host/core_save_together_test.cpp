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
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ortz::test::kill_at_rename(kill_at);
            std::vector<int> child_codes(3);
            _exit(QX_PART_save_together(3, parts.data(), child_codes.data()) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (kill_at == 4) {
            // Three renames: the fourth point is never reached.
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(new_files(), 3);
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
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
    int held[2], release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qx::FolderWriteLock lock(dir.path());
        char c = lock.status() == 0 ? 'y' : 'n';
        (void)!write(held[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(held[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    qx::set_folder_lock_wait(100);
    EXPECT_EQ(QX_PART_save(parts[0]), QX_ERR_FOLDER_BUSY);
    EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), QX_ERR_FOLDER_BUSY);
    EXPECT_EQ(codes, (std::vector<int>(3, QX_ERR_FOLDER_BUSY)));
    EXPECT_EQ(new_files(), 0);
    (void)!write(release[1], "x", 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    {
        qx::FolderWriteLock outer(dir.path());
        qx::FolderWriteLock inner(dir.path());
        EXPECT_EQ(outer.status(), 0);
        EXPECT_EQ(inner.status(), 0);
        EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);
    }
    EXPECT_EQ(new_files(), 3);
    for (int fd : {held[0], held[1], release[0], release[1]})
        close(fd);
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
