// The older build's clean-up dialog on a real project folder: delete, move to the recycle folder,
// restore and empty, with collisions; drawing parts count as used in this build too.
#include "../comint/clear_part_fixture.h"

using namespace clear_part_test;

namespace {

using V = std::vector<std::string>;

// Each helper only queues a step on the scripted user; the steps run in the order queued once
// SVX_clear_unused_parts_entry or KQ_DELETE_entry opens the dialog, so a test writes its whole
// script first and checks the transcript and the folder after the entry call returns.
class LegacyClearPart : public ClearPartTest {
protected:
    // After every operation the dialog is expected to show exactly these names, with the
    // selected-only toggle off and the operation choice back at -1, so the next choose starts from
    // no choice.
    void expect_list(const V& names, const std::string& what) {
        qx::scripted_user().check(
            [names](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("UNUSED_LIST"), names);
                EXPECT_EQ(d.integer("SELECTED_ONLY"), 0);
                EXPECT_EQ(d.integer("CLEAR_OPERATION"), -1);
            },
            what);
    }
    // The tests use 0 for delete, 1 for move to the recycle folder, 2 for restore and 3 for empty.
    void operation(int action) {
        qx::scripted_user().choose("CLEAR_OPERATION", action, QX_STYLER_ACTIVATE_REASON);
    }
    // Indices are zero-based positions in UNUSED_LIST: {1, 3} in loose, old1, old2, old3 picks
    // old1 and old3, the two files the delete test then finds gone.
    void select(const std::vector<int>& entries) {
        qx::scripted_user().select_entries("UNUSED_LIST", entries, QX_STYLER_ACTIVATE_REASON);
    }
    bool recycled(const std::string& name) const { return exists("Recycle Bin/" + name + ".prt"); }
};

// The list holds only loose and the old parts; top_dwg.prt is left out and survives, and the
// folder label is the project folder's name after ".\\".
TEST_F(LegacyClearPart, OpensOnTheUnusedFilesWithDrawingPartsKept) {
    build_project();
    const std::string folder_name = dir.path().filename().string();
    qx::scripted_user().check(
        [&](const qx::DialogView& d) {
            EXPECT_EQ(d.file(), "svx_clear_part.dlg");
            EXPECT_EQ(d.entries("UNUSED_LIST"), (V{"loose", "old1", "old2", "old3"}));
            EXPECT_EQ(d.label("DIR_NAME"), ".\\" + folder_name);
        },
        "opened");
    qx::scripted_user().press_cancel();
    EXPECT_EQ(SVX_clear_unused_parts_entry(), 0);
    EXPECT_TRUE(exists("top_dwg.prt"));
}

// Three tries in one dialog: with nothing selected only an information message, then "No" deletes
// nothing, then "Yes" deletes old1 and old3 and the list shrinks to loose and old2.
TEST_F(LegacyClearPart, DeleteAsksAndRecomputes) {
    build_project();
    auto& user = qx::scripted_user();
    operation(0); // nothing selected
    select({1, 3});
    operation(0);
    user.answer_question(2); // "No": nothing deleted
    select({1, 3});
    operation(0);
    user.answer_question(1);
    expect_list({"loose", "old2"}, "after delete");
    user.press_ok();
    EXPECT_EQ(SVX_clear_unused_parts_entry(), 0);
    EXPECT_TRUE(shown(qx::TranscriptKind::Information, "No file is selected."));
    EXPECT_TRUE(
        shown(qx::TranscriptKind::Question, "Are you sure you want to delete the selected unused files?"));
    EXPECT_FALSE(exists("old1.prt"));
    EXPECT_FALSE(exists("old3.prt"));
    EXPECT_TRUE(exists("old2.prt"));
}

TEST_F(LegacyClearPart, RecycleRestoreAndEmptyNeverOverwrite) {
    build_project();
    // An older recycled copy of old2 is in the recycle folder already.
    std::filesystem::create_directories(dir / "Recycle Bin");
    // The text marks this copy, so the end of the test can tell that it never reached the project
    // folder.
    std::ofstream(dir / "Recycle Bin" / "old2.prt") << "older copy";
    auto& user = qx::scripted_user();
    select({2, 3}); // old2, old3
    operation(1);
    // old3 is moved and leaves the list; old2 collides with the older copy, is not moved and stays
    // listed.
    expect_list({"loose", "old1", "old2"}, "after move");
    // The recycle view: the toggle offers the way back.
    user.set_value("RECYCLE_BIN_DIR", 1);
    user.check(
        [](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("UNUSED_LIST"), (V{"old2", "old3"}));
            EXPECT_EQ(d.label("RECYCLE_BIN_DIR"), "Switch to Project Directory");
            EXPECT_NE(d.label("DIR_NAME").find("\\Recycle Bin"), std::string::npos);
        },
        "recycle view");
    // Restoring both: old2 exists in the project folder and is left where it is.
    select({0, 1});
    // Only old3 comes back; old2 still exists in the project folder, so the recycled copy stays,
    // leaving old2 as the one entry.
    operation(2);
    expect_list({"old2"}, "after restore");
    // Empty the recycle folder.
    operation(3);
    user.answer_question(1);
    expect_list({}, "after empty");
    user.set_value("RECYCLE_BIN_DIR", 0);
    // All four are listed again because old3 was restored and old2 never left.
    expect_list({"loose", "old1", "old2", "old3"}, "project view");
    user.press_ok();
    EXPECT_EQ(SVX_clear_unused_parts_entry(), 0);

    EXPECT_TRUE(
        shown(qx::TranscriptKind::Information, "old2.prt is already in the recycle bin; it was not moved."));
    EXPECT_TRUE(shown(qx::TranscriptKind::Information,
                      "old2.prt exists in the project directory; it was not restored."));
    EXPECT_TRUE(
        shown(qx::TranscriptKind::Question, "Are you sure you want to delete all the files in recycle bin?"));
    EXPECT_EQ(ortz::test::read_file(dir / "old2.prt").find("older copy"), std::string::npos);
    EXPECT_TRUE(exists("old3.prt"));
    EXPECT_FALSE(recycled("old2"));
    EXPECT_FALSE(recycled("old3"));
}

// A link named as the recycle folder is never followed: neither to another folder nor back to the
// project folder itself.
TEST_F(LegacyClearPart, ALinkNamedRecycleBinIsNeverFollowed) {
    // Two passes: a link to an unrelated folder and a link to ".", which resolves against the
    // link's own folder and so points back at the project folder.
    ortz::test::TempDir elsewhere{"clear_part_elsewhere"};
    std::ofstream(elsewhere / "keep.prt") << "not in the project";
    for (const std::filesystem::path& target : {elsewhere.path(), std::filesystem::path(".")}) {
        SCOPED_TRACE(target.string());
        // A fresh host on each pass keeps the first pass's messages out of the second pass's
        // transcript checks.
        QX_TEST_reset_host();
        qx::scripted_user().clear();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        QX_APP_set_application_code(1);
        // On the second pass this removes the previous link and not the folder it points to; on
        // the first there is nothing to remove.
        std::filesystem::remove(dir / "Recycle Bin");
        build_project();
        std::filesystem::create_directory_symlink(target, dir / "Recycle Bin");
        auto& user = qx::scripted_user();
        select({1}); // old1
        operation(1);
        user.set_value("RECYCLE_BIN_DIR", 1);
        user.check(
            [](const qx::DialogView& d) {
                // The toggle stays off and old1 is still listed, so the move did not go through
                // the link.
                EXPECT_EQ(d.integer("RECYCLE_BIN_DIR"), 0);
                EXPECT_EQ(d.entries("UNUSED_LIST"), (V{"loose", "old1", "old2", "old3"}));
            },
            "project view stays");
        // Empty runs without a question, as the check on the transcript below shows.
        operation(3);
        user.press_ok();
        EXPECT_EQ(SVX_clear_unused_parts_entry(), 0);
        EXPECT_TRUE(shown(qx::TranscriptKind::Information, "The recycle bin is a link to another folder"));
        EXPECT_FALSE(shown(qx::TranscriptKind::Question, "delete all the files in recycle bin"));
        EXPECT_TRUE(std::filesystem::exists(elsewhere / "keep.prt"));
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "old1.prt"));
        for (const char* name : {"top", "plate", "sub", "old1", "old2", "old3", "loose"})
            EXPECT_TRUE(exists(std::string(name) + ".prt")) << name;
    }
}

// With no recycle folder, empty only resets the operation choice: no message is shown and no
// folder is created.
TEST_F(LegacyClearPart, EmptyWithoutARecycleFolderOnlyResets) {
    build_project();
    auto& user = qx::scripted_user();
    operation(3);
    expect_list({"loose", "old1", "old2", "old3"}, "unchanged");
    user.press_cancel();
    EXPECT_EQ(SVX_clear_unused_parts_entry(), 0);
    EXPECT_FALSE(shown(qx::TranscriptKind::Information, "No file in recycle bin."));
    EXPECT_FALSE(std::filesystem::exists(dir / "Recycle Bin"));
}

// Application code 2 through KQ_DELETE_entry pushes the singular help name; answering "No" leaves
// old1 in place.
TEST_F(LegacyClearPart, EntryUsesTheOlderHelpContextAndButtons) {
    build_project();
    QX_APP_set_application_code(2);
    auto& user = qx::scripted_user();
    select({1});
    operation(0);
    user.answer_question(2);
    user.press_cancel();
    KQ_DELETE_entry();
    EXPECT_TRUE(shown(qx::TranscriptKind::HelpPushed, "SVXKZ_delete_file"));
    EXPECT_FALSE(shown(qx::TranscriptKind::HelpPushed, "SVXKZ_delete_files"));
    EXPECT_TRUE(exists("old1.prt"));
}

TEST_F(LegacyClearPart, MissingDialogFileGoesToTheStatusLine) {
    build_project();
    char** list = nullptr;
    zb_add_str_list(&list, "old1");
    // The dialog file is looked for in a folder that does not exist; the call does not return 1
    // and leaves the caller's list as it was.
    EXPECT_NE(SVX_CLEARPART_open_dialog((dir.path() / "none").string().c_str(), &list), 1);
    EXPECT_EQ(strings(list), (V{"old1"}));
    zb_free_str_list(&list);
}

// A project folder longer than the dialog keeps is refused and told; no dialog opens on a folder cut
// short (its files would be deleted from another folder), and the caller's list stays.
TEST_F(LegacyClearPart, AProjectFolderTooLongIsRefusedNotCut) {
    build_project();
    char** list = nullptr;
    zb_add_str_list(&list, "old1");
    // A name of QX_FILE_SPEC_BUFSIZE characters under the temporary folder is longer than the
    // buffer whatever the folder's own path.
    const std::string folder = (dir.path() / std::string(QX_FILE_SPEC_BUFSIZE, 'f')).string();
    EXPECT_EQ(SVX_CLEARPART_open_dialog(folder.c_str(), &list), QX_ERR_FILE_SPEC_TOO_LONG);
    EXPECT_TRUE(qx::transcript_has_text("longer than the host takes and is not used"));
    EXPECT_FALSE(shown(qx::TranscriptKind::DialogShown, "")); // no dialog at all
    EXPECT_EQ(strings(list), (V{"old1"}));
    EXPECT_TRUE(exists("old1.prt"));
    zb_free_str_list(&list);
}

} // namespace
