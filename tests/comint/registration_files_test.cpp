// The files of an entry on the wizard's first page: a chosen data sheet copied into the library,
// the bitmap made from its template, a model of the other unit, and folders made on the way.
#include "registration_fixture.h"

#include "qx/environment.h"

#include <cstdlib>

namespace {

using qx::DialogView;

// TearDown fails a test whose scripted events were not all used by the wizard, or that recorded a
// fault, before the fixture's own cleanup runs.
class RegistrationFiles : public RegistrationFixture {
protected:
    void TearDown() override {
        EXPECT_TRUE(qx::scripted_user().unconsumed().empty()) << qx::scripted_user().report();
        EXPECT_TRUE(qx::scripted_user().faults().empty()) << qx::scripted_user().report();
        RegistrationFixture::TearDown();
    }
    static bool exists(const std::filesystem::path& file) { return std::filesystem::exists(file); }
};

TEST_F(RegistrationFiles, AChosenDataSheetOutsideTheLibraryIsCopiedOnlyAfterYes) {
    // The workbook lies under dir, beside the copied tree and not inside its library, so choosing
    // it triggers the copy question.
    std::filesystem::create_directories(dir / "outside");
    ortz::test::write_workbook(dir / "outside" / "mine.xls", "Main_Sheet",
                               {{"PARAMETERS"}, {"D"}, {"1"}, {"END"}});
    const std::string chosen = (dir / "outside" / "mine.xls").string();
    qx::scripted_user().choose("OPT_CAT", 1);
    // The same file is chosen three times with answers 2, 0 and 1, so the copy found after the run
    // must follow the last choice, which is answered 1.
    for (int answer : {2, 0, 1}) {
        qx::scripted_user().activate("ACT_DAT_SET").choose_file(chosen).answer_question(answer);
    }
    qx::scripted_user().check(
        [](const DialogView& d) { EXPECT_EQ(d.text("STR_DAT"), "/standard/metric/demo/data/mine.xls"); });
    // Viewing a bitmap that is missing: No creates nothing; Yes copies the template, opens it.
    qx::scripted_user().set_text("STR_BIT", "/standard/metric/demo/new/deeper/pic.bmp",
                                 QX_STYLER_VALUE_CHANGED_REASON);
    qx::scripted_user().activate("ACT_BIT_VIEW").answer_question(2);
    qx::scripted_user().activate("ACT_BIT_VIEW").answer_question(1);
    qx::scripted_user().press_back();
    // Starts are cleared just before the run, so the painted check below sees only processes the
    // wizard started.
    qx::clear_process_starts();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(exists(library("metric/demo/data/mine.xls")));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question,
                                   "The file will be copied to /standard/metric/demo/data, continue?"));
    EXPECT_TRUE(exists(library("metric/demo/new/deeper/pic.bmp")));
    bool painted = false;
    // Any start whose command line mentions pic.bmp counts as the bitmap being opened.
    for (const qx::ProcessStart& p : qx::process_starts())
        painted = painted || p.command_line.find("pic.bmp") != std::string::npos;
    EXPECT_TRUE(painted);
}

// A copy that fails on a full disk says so, and names the folder as the file system spells it
// (the library's "/standard/..." path resolved, its case as found on disk).
TEST_F(RegistrationFiles, AFailedCopyNamesTheFileAsOnDiskAndAFullDisk) {
    std::filesystem::create_directories(dir / "outside");
    ortz::test::write_workbook(dir / "outside" / "mine.xls", "Main_Sheet",
                               {{"PARAMETERS"}, {"D"}, {"1"}, {"END"}});
    qx::scripted_user().choose("OPT_CAT", 1);
    qx::scripted_user()
        .activate("ACT_DAT_SET")
        .choose_file((dir / "outside" / "mine.xls").string())
        .answer_question(1);
    qx::scripted_user().press_back();
    // The failure is armed before the run, so the copy that follows the Yes answer reports the
    // disk as full.
    QX_TEST_fail_call("QX_FILE_copy", QX_ERR_FILE_DISK_FULL, 1, 0);
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(exists(library("metric/demo/data/mine.xls")));
    // The expected message uses the same path the library helper builds under dir, which is how
    // the file system spells it.
    const std::string shown = library("metric/demo/data/mine.xls").string();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox,
                                   "Cannot copy the file to " + shown + " (The disk is full)."))
        << qx::scripted_user().report();
}

TEST_F(RegistrationFiles, AMissingBitmapTemplateIsReported) {
    // Removing the template from the copied tree leaves nothing to copy when the bitmap view is
    // answered Yes.
    std::filesystem::remove(dir / "cavora" / "templates" / "bitmap_template.bmp");
    qx::scripted_user().set_text("STR_BIT", "/standard/metric/demo/bitmap/x.bmp",
                                 QX_STYLER_VALUE_CHANGED_REASON);
    qx::scripted_user().activate("ACT_BIT_VIEW").answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(shown("Cannot find the template file."));
    EXPECT_FALSE(exists(library("metric/demo/bitmap/x.bmp")));
}

TEST_F(RegistrationFiles, AModelOfTheOtherUnitIsClosedAgain) {
    // The inch part is saved and closed, so the wizard finds it not loaded and asks whether to
    // open it.
    tag_t inch = make("project/inch_part.prt", QX_PART_UNITS_INCH);
    QX_PART_save(inch);
    QX_PART_close(inch, 1);
    // The metric model is made display and work part again, so the checks after the run can show
    // that the wizard returned to it.
    PART_set_displayed_part(model);
    ASSY_set_work_part(model);
    qx::scripted_user().activate("ACT_MOD_SET").choose_file((dir / "project" / "inch_part.prt").string());
    qx::scripted_user().answer_question(1); // not loaded: open it
    // The field keeps the model's place in the library instead of the rejected inch part's path.
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.text("STR_MOD"), "/standard/metric/New_Name/model/rivet.prt");
    });
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(
        shown("You cannot register the part with defferent unit from the current catalog collection."));
    EXPECT_EQ(QX_PART_ask_display_part(), model);
    EXPECT_FALSE(QX_PART_is_loaded("inch_part"));
}

TEST_F(RegistrationFiles, TheDieApplicationWritesItsOwnCatalogList) {
    // The die application reads its own stamvex tree, so the registration below is written there
    // and not under the cavora library.
    ortz::test::copy_tree(ortz::test::binary_path("/data/stamvex"), dir / "stamvex");
    set_app(2);
    zb_free_str_list(&client.catalog_names);
    zb_free_str_list(&client.catalog_specs);
    // A single zeroed slot gives an empty, null-terminated catalog list, so DIECAT is registered
    // as a new catalog.
    client.catalog_names = static_cast<char**>(std::calloc(1, sizeof(char*)));
    type_names("DIECAT", "PUNCHES", "P1");
    next();
    qx::scripted_user().select_entries("EXP_LIST", {1}).activate("TOOL_EXP", 0);
    next();
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.entries("OPT_PAR"), (std::vector<std::string>{"ZB_OTHER", "ZB_PUNCH", "ZB_GUIDE"}));
    });
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    // The new catalog's folder sits under the stamvex tree's metric folder.
    const std::filesystem::path cat = dir / "stamvex" / "standard" / "metric" / "DIECAT";
    EXPECT_EQ(ortz::test::read_file(cat / "svx_catalog.txt"),
              "!\n! Standard part register file\n!\n\nDIECAT     /standard/metric/DIECAT/DIECAT.xs4::DIECAT");
    auto reg = read_sheet((cat / "DIECAT.xls").string() + "::DIECAT");
    // The register holds three rows, and the third starts with the typed part name P1.
    ASSERT_EQ(reg.size(), 3u);
    EXPECT_EQ(reg[2][0], "P1");
    EXPECT_FALSE(exists(library("metric/DIECAT")));
}

} // namespace
