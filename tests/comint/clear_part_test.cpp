// Clean-up of unused part files in the current build: the used set read from loaded parts and
// from files, the settings, the refusals, the folder operations, the labels and the entry.
#include "clear_part_fixture.h"
#include "project_tools/clear_part_internal.h"

#include "qx/whole_files.h"
#include "support/kill_at_rename.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using namespace clear_part_test;

namespace {

std::vector<std::string> unused_list(int* status = nullptr) {
    char** list = nullptr;
    const int rc = SVX_clear_unused_parts_entry(&list);
    if (status != nullptr) *status = rc;
    std::vector<std::string> out = strings(list);
    zb_free_str_list(&list);
    return out;
}

TEST(ClearPartLabel, FolderLabels) {
    struct Case {
        const char* folder;
        const char* label;
    };
    for (const Case& c :
         {Case{"D:\\work\\p1\\Recycle Bin", ".\\p1\\Recycle Bin"}, Case{"D:/work/p1", ".\\p1"},
          Case{"D:\\work\\p1\\", ".\\p1"}, Case{"D:\\work/p1", ".\\work/p1"},
          Case{"Recycle Bin", ".\\Recycle Bin"}, Case{"/", "/"}, Case{"", ""}})
        EXPECT_EQ(svx_clearpart_folder_label(c.folder), c.label) << c.folder;
    const std::string separators(300, '/');
    EXPECT_EQ(svx_clearpart_folder_label(separators), std::string(256, '/') + "\n" + std::string(44, '/'));
}

class ClearPart : public ClearPartTest {};

TEST_F(ClearPart, UsedSetReadsUnloadedPartsFromTheirFiles) {
    build_project();
    EXPECT_EQ(svx_clearpart_used_set(top_part),
              (std::vector<std::string>{"top_dwg", "top", "plate", "sub", "sub_dwg", "screw"}));
}

TEST_F(ClearPart, UnusedFilesAndTheSettings) {
    build_project();
    QX_ASSEM_options_t before{}, after{};
    QX_ASSEM_ask_assem_options(&before);
    int status = -9;
    // A loaded part the tree does not use is listed while the setting is off.
    EXPECT_EQ(unused_list(&status), (std::vector<std::string>{"loose", "old1", "old2", "old3"}));
    EXPECT_EQ(status, 0);
    QX_ASSEM_ask_assem_options(&after);
    EXPECT_EQ(after.load_options, before.load_options);
    EXPECT_EQ(after.load_components, before.load_components);

    qx::set_customer_default("KQ_Remove_Suppressed_Files", "1");
    EXPECT_EQ(unused_list(), (std::vector<std::string>{"old1", "old2", "old3"}));
    // Exclusion titles match byte for byte: "keep_me" is not "KEEP_ME".
    qx::set_customer_default("KQ_File_Delete_Exclude_Attr", "A,KEEP_ME");
    EXPECT_EQ(unused_list(), (std::vector<std::string>{"old1", "old3"}));
    // Other applications read no settings.
    QX_APP_set_application_code(4);
    EXPECT_EQ(unused_list(), (std::vector<std::string>{"loose", "old1", "old2", "old3"}));
    EXPECT_TRUE(
        shown(qx::TranscriptKind::Information,
              "The top of the project assembly is not loaded, make sure all unused files are in the list."));
}

TEST_F(ClearPart, TopFoundByApplicationAndDisplayedPartInstead) {
    build_project();
    // The die application looks for "SVX_PROJECT": the displayed part (top) stands in, told.
    QX_APP_set_application_code(2);
    EXPECT_EQ(unused_list(), (std::vector<std::string>{"loose", "old1", "old2", "old3"}));
    EXPECT_TRUE(shown(qx::TranscriptKind::Information, "The top of the project assembly is not loaded"));
    // Displaying the plate: only the plate counts as used then.
    qx::clear_transcript();
    tag_t plate = NULL_TAG;
    PART_ask_part_of_filename(spec("plate.prt").c_str(), &plate);
    ASSERT_EQ(PART_set_displayed_part(plate), 0);
    EXPECT_EQ(unused_list().size(), 9u);
    // The mold application's electrode top "JQ_TOP" when no "ZB_TOP" is loaded.
    QX_APP_set_application_code(1);
    QX_ATTR_delete(top_part, QX_ATTR_any, "ZB_TOP");
    QX_ATTR_assign_string(plate, "JQ_TOP", "1");
    qx::clear_transcript();
    EXPECT_EQ(unused_list().size(), 9u);
    EXPECT_FALSE(shown(qx::TranscriptKind::Information, "The top of the project assembly is not loaded"));
}

TEST_F(ClearPart, RefusedWhenAPartCannotBeRead) {
    build_project();
    // The sub-assembly's file is damaged: the screw below it might be in use, so nothing is listed.
    std::ofstream(dir / "sub.prt") << "{ not a part";
    int status = 0;
    EXPECT_TRUE(unused_list(&status).empty());
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(shown(qx::TranscriptKind::Warning,
                      "The parts of the project cannot all be read; no part file is listed as unused."));
    // A referenced file that is not there at all references nothing: the rest is listed.
    std::filesystem::remove(dir / "sub.prt");
    EXPECT_EQ(unused_list(&status),
              (std::vector<std::string>{"loose", "old1", "old2", "old3", "screw", "sub_dwg"}));
    EXPECT_EQ(status, 0);
}

TEST_F(ClearPart, RefusedUnderTheProductDataManager) {
    build_project();
    QX_PDM_set_active(1);
    int status = 0;
    EXPECT_TRUE(unused_list(&status).empty());
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(shown(qx::TranscriptKind::Warning,
                      "Can't delete part file in VORK environment, please delete it manually."));
}

TEST_F(ClearPart, FolderScanAndDeletion) {
    build_project();
    // Names the library's paths cannot spell are not listed: a separator in the name (it would
    // be taken for "slash.prt"), bytes that are no UTF-8, a path past the host's length.
    std::ofstream(dir / "back\\slash.prt") << "x";
    std::ofstream(dir / "caf\xe9.prt") << "x";
    std::ofstream(dir / (std::string(251, 'l') + ".prt")) << "x";
    char** parts = nullptr;
    ASSERT_EQ(SVX_CLEARPART_ask_parts_from_dir(dir.path().string().c_str(), &parts), 0);
    EXPECT_EQ(strings(parts), (std::vector<std::string>{"loose", "old1", "old2", "old3", "plate", "screw",
                                                        "sub", "sub_dwg", "top", "top_dwg"}));
    zb_free_str_list(&parts);
    EXPECT_EQ(SVX_CLEARPART_ask_parts_from_dir((dir.path() / "missing").string().c_str(), &parts), 0);
    EXPECT_EQ(parts, nullptr);

    EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), nullptr), -1);
    char** doomed = nullptr;
    zb_add_str_list(&doomed, "old1");
    zb_add_str_list(&doomed, "never_there");
    zb_add_str_list(&doomed, "old3");
    // A file that is not there was not deleted: counted and told, never reported as cleaned.
    EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), doomed), 1);
    zb_free_str_list(&doomed);
    EXPECT_FALSE(exists("old1.prt"));
    EXPECT_FALSE(exists("old3.prt"));
    EXPECT_TRUE(exists("old2.prt"));
    EXPECT_TRUE(shown(qx::TranscriptKind::Information, "never_there.prt: File not found"));

    // A file the host will not delete (read-only) is kept, counted in the result and told.
    std::filesystem::permissions(dir / "old2.prt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::ofstream(dir / "spare.prt") << "spare";
    zb_add_str_list(&doomed, "old2");
    zb_add_str_list(&doomed, "spare");
    EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), doomed), 1);
    zb_free_str_list(&doomed);
    EXPECT_TRUE(exists("old2.prt"));
    EXPECT_FALSE(exists("spare.prt"));
    EXPECT_TRUE(shown(qx::TranscriptKind::Information, "old2.prt"));
}

// Deletion never reaches outside the folder, through a link named as the recycle folder, nor a part
// in use; a pipe named as a part is no part.
TEST_F(ClearPart, DeletionStaysInTheProjectAndSparesPartsInUse) {
    build_project();
    ortz::test::TempDir elsewhere{"clear_part_elsewhere"};
    std::ofstream(elsewhere / "keep.prt") << "not in the project";
    std::ofstream(elsewhere / "old1.prt") << "not in the project";
    std::filesystem::create_directory_symlink(elsewhere.path(), dir / "Recycle Bin");
    ASSERT_EQ(mkfifo((dir / "pipe.prt").c_str(), 0600), 0);

    qx::set_customer_default("KQ_File_Delete_Exclude_Attr", "KEEP_ME"); // reads every candidate
    int status = -1;
    const std::vector<std::string> unused = unused_list(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::find(unused.begin(), unused.end(), "pipe"), unused.end());

    char** doomed = nullptr;
    for (const char* name : {"keep", "old1"})
        zb_add_str_list(&doomed, name);
    EXPECT_EQ(SVX_CLEARPART_delete_part_list((dir / "Recycle Bin").string().c_str(), doomed), 0);
    zb_free_str_list(&doomed);
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "keep.prt"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "old1.prt"));

    const std::string outside = "../" + elsewhere.path().filename().string() + "/keep";
    for (const std::string& name : {outside, std::string("top"), std::string("old2")})
        zb_add_str_list(&doomed, name.c_str());
    EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), doomed), 2);
    zb_free_str_list(&doomed);
    EXPECT_TRUE(shown(qx::TranscriptKind::Information, "top.prt: the part is in use"));
    EXPECT_TRUE(exists("top.prt")); // the displayed part
    EXPECT_FALSE(exists("old2.prt"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "keep.prt"));
}

// Another session's work in the project folder is never taken for unused: a part its saved
// assembly now uses (this session still holds the assembly as it read it), a file written since
// the list was made, the working files of a save under way, and nothing at all while another
// session holds the folder's write lock.
TEST_F(ClearPart, DecidedFromTheFolderAsItStandsOnDisk) {
    build_project();
    // The top as another session saved it meanwhile: with old1 as a component.
    tag_t other = make("other_top", "ZB_TOP");
    add(other, "plate");
    add(other, "sub");
    add(other, "old1");
    ASSERT_EQ(QX_PART_save(other), 0);
    ASSERT_EQ(QX_PART_close(other, 0), 0);
    std::filesystem::copy_file(dir / "other_top.prt", dir / "top.prt",
                               std::filesystem::copy_options::overwrite_existing);
    // A save under way: a working file and a kept old file of another process.
    std::ofstream(dir / ".~4194301.7w~plate.prt") << "half";
    std::ofstream(dir / ".~4194301.8b~sub.prt") << "old";
    const std::vector<std::string> unused = unused_list();
    EXPECT_EQ(std::find(unused.begin(), unused.end(), "old1"), unused.end());
    EXPECT_NE(std::find(unused.begin(), unused.end(), "old3"), unused.end());
    for (const std::string& name : unused)
        EXPECT_NE(name.rfind(".~", 0), 0u) << name;

    // Written since it was listed: kept, told by name.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(dir / "old3.prt", std::ios::app) << " ";
    char** doomed = nullptr;
    for (const char* name : {"old1", "old3", ".~4194301.7w~plate", "old2"})
        zb_add_str_list(&doomed, name);
    EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), doomed), 3);
    for (const char* line : {"old1.prt: the project's saved assembly uses it",
                             "old3.prt: the file was written since the list was made",
                             ".~4194301.7w~plate.prt: a working file of a session writing into the folder"})
        EXPECT_TRUE(shown(qx::TranscriptKind::Information, line)) << line;
    for (const char* kept : {"old1.prt", "old3.prt", ".~4194301.7w~plate.prt"})
        EXPECT_TRUE(exists(kept)) << kept;
    EXPECT_FALSE(exists("old2.prt"));

    // Another process holds the folder's write lock past the wait: nothing is deleted.
    qx::set_folder_lock_wait(100);
    const bool held = ortz::test::while_another_process_holds(
        [&](const std::function<void()>& wait) {
            qx::FolderWriteLock lock(dir.path());
            if (lock.status() == 0) wait();
        },
        [&] {
            qx::clear_transcript();
            EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), doomed), 4);
            EXPECT_TRUE(shown(qx::TranscriptKind::Information,
                              "old2.prt: another session is writing into the folder"));
        });
    qx::set_folder_lock_wait(30000);
    EXPECT_TRUE(held);
    zb_free_str_list(&doomed);
}

// A lock file no session made (planted as a folder or a pipe) is named with what to remove, in one
// message, never taken for another session at work: nothing is listed, nothing deleted.
TEST_F(ClearPart, APlantedLockFileIsNamedNotTakenForAnotherSession) {
    build_project();
    const std::filesystem::path lock = dir / ".~lock~";
    const std::string named =
        "the folder's lock file " + lock.string() + " is not one a session made; remove it";
    for (const char* kind : {"folder", "pipe"}) {
        SCOPED_TRACE(kind);
        if (std::string(kind) == "folder")
            std::filesystem::create_directory(lock);
        else
            ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
        qx::clear_transcript();
        int status = 0;
        EXPECT_TRUE(unused_list(&status).empty());
        EXPECT_EQ(status, -1);
        char** doomed = nullptr;
        zb_add_str_list(&doomed, "old2");
        EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), doomed), 1);
        zb_free_str_list(&doomed);
        EXPECT_TRUE(exists("old2.prt"));
        int lines = 0;
        for (const qx::TranscriptEntry& e : qx::transcript()) {
            EXPECT_EQ(e.text.find("nother session"), std::string::npos) << e.text;
            lines += e.text.find(".~lock~") != std::string::npos;
        }
        EXPECT_EQ(lines, 2); // the listing's refusal, the deletion's: nothing else
        EXPECT_TRUE(shown(qx::TranscriptKind::Information, "is listed as unused: " + named));
        EXPECT_TRUE(shown(qx::TranscriptKind::Information, "old2.prt: " + named));
        std::filesystem::remove(lock);
    }
}

// A part file another session installed and has not saved into the project yet is neither listed
// nor deleted while that session runs; once it is gone (killed), its claim ends. This session's own
// installs are its own to judge.
TEST_F(ClearPart, AnotherSessionsUnsavedInstallIsLeftAlone) {
    build_project();
    qx::claim_new_file(dir / "old2.prt");
    char** doomed = nullptr;
    zb_add_str_list(&doomed, "old3");
    // The other session's run ends as a killed one does (no clean end): its claim file stays.
    const bool held = ortz::test::while_another_process_holds(
        [&](const std::function<void()>& wait) {
            qx::claim_new_file(dir / "old3.prt");
            wait();
        },
        [&] {
            const std::vector<std::string> unused = unused_list();
            EXPECT_EQ(std::find(unused.begin(), unused.end(), "old3"), unused.end());
            EXPECT_NE(std::find(unused.begin(), unused.end(), "old2"), unused.end());
            EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), doomed), 1);
            EXPECT_TRUE(shown(qx::TranscriptKind::Information,
                              "old3.prt: another session still at work installed it"));
            EXPECT_TRUE(exists("old3.prt"));
        });
    ASSERT_TRUE(held);
    const std::vector<std::string> unused = unused_list();
    EXPECT_NE(std::find(unused.begin(), unused.end(), "old3"), unused.end());
    EXPECT_EQ(SVX_CLEARPART_delete_part_list(dir.path().string().c_str(), doomed), 0);
    zb_free_str_list(&doomed);
    EXPECT_FALSE(exists("old3.prt"));
}

TEST_F(ClearPart, EntryRunsInItsSessionAndHelpContext) {
    build_project();
    KQ_DELETE_entry();
    EXPECT_TRUE(shown(qx::TranscriptKind::HelpPushed, "MOLD_delete_files"));
    EXPECT_TRUE(shown(qx::TranscriptKind::HelpPopped, "MOLD_delete_files"));
    QX_APP_set_application_code(2);
    KQ_DELETE_entry();
    EXPECT_TRUE(shown(qx::TranscriptKind::HelpPushed, "SVXKZ_delete_files"));
    qx::clear_transcript();
    QX_APP_set_application_code(4);
    KQ_DELETE_entry();
    EXPECT_FALSE(shown(qx::TranscriptKind::HelpPushed, "delete"));
    // Nothing was deleted by the entry.
    EXPECT_TRUE(exists("old1.prt"));
}

TEST_F(ClearPart, EachHostCallFailingInTurn) {
    build_project();
    QX_ASSEM_options_t before{};
    QX_ASSEM_ask_assem_options(&before);
    bool finished = false;
    for (int n = 1; n < 2000 && !finished; ++n) {
        SCOPED_TRACE(n);
        QX_TEST_fail_nth_call(n, 1);
        int status = 0;
        const std::vector<std::string> unused = unused_list(&status);
        const bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        // The options come back, no scan stays open, no file goes, and a used file is never listed.
        QX_ASSEM_options_t after{};
        QX_ASSEM_ask_assem_options(&after);
        EXPECT_EQ(after.load_options, before.load_options);
        EXPECT_EQ(after.load_components, before.load_components);
        EXPECT_EQ(QX_TEST_ask_open_scans(), 0);
        EXPECT_TRUE(exists("old1.prt"));
        for (const char* used : {"top", "plate", "sub", "screw", "sub_dwg", "top_dwg"})
            EXPECT_EQ(std::find(unused.begin(), unused.end(), used), unused.end()) << used;
        if (reached) {
            EXPECT_EQ(status, 0);
            EXPECT_GT(n, 20);
            finished = true;
        }
    }
    EXPECT_TRUE(finished);
}

TEST_F(ClearPart, DialogCallbacksDoNothingWithoutAProject) {
    build_project();
    QX_STYLER_item_value_type_t value{};
    value.value.integer = 0;
    EXPECT_EQ(CLEARPART_clear_operation_cb(1, nullptr, &value), 0);
    value.value.integer = 3;
    EXPECT_EQ(CLEARPART_clear_operation_cb(1, nullptr, &value), 0);
    value.value.integer = 1;
    EXPECT_EQ(CLEARPART_switch_recycle_bin_cb(1, nullptr, &value), 0);
    EXPECT_FALSE(shown(qx::TranscriptKind::Information, "No file"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Recycle Bin"));
    EXPECT_EQ(SVX_CLEARPART_callbacks[8].reason, QX_STYLER_END_OF_TABLE);
    EXPECT_EQ(SVX_CLEARPART_callbacks[7].flag, 1);
}

} // namespace
