// The registration wizard end to end on a copy of the library: new catalogs, classifications and
// parts written and read back by the sibling's reader and the catalog readers, the instruction
// blocks, the name rules, the delete escalation and the failures that stop a creation.
#include "registration_fixture.h"

#include "ortzcomint/std_catalog.h"
#include "qx/environment.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

using qx::DialogView;
using Rows = std::vector<std::vector<std::string>>;

// Each test queues scripted user actions and checks against the wizard dialog, then calls run()
// and expects it to return 0. TearDown fails the test if any queued action was left unused or any
// action faulted.
class RegistrationWizard : public RegistrationFixture {
protected:
    // Both checks read the scripted user's state before the base TearDown runs. Each prints the
    // full report so that a leftover or faulting action can be found.
    void TearDown() override {
        EXPECT_TRUE(qx::scripted_user().unconsumed().empty()) << qx::scripted_user().report();
        EXPECT_TRUE(qx::scripted_user().faults().empty()) << qx::scripted_user().report();
        RegistrationFixture::TearDown();
    }
    // Page 2: D and L become the parameters; page 3 is shown.
    static void choose_parameters() {
        // Indices 1 and 3 are positions in the template model's expression list. The data sheet
        // checks in the first test expect the header row D, L and the values 5 and 20 that this
        // choice gives.
        qx::scripted_user().select_entries("EXP_LIST", {1, 3}).activate("TOOL_EXP", 0);
        next();
    }
    // The label is captured by value because the check runs later, when the dialog reaches this
    // point in the script, not when it is queued.
    static void check_label(const std::string& label) {
        qx::scripted_user().check([label](const DialogView& d) { EXPECT_EQ(d.text("LABEL"), label); },
                                  "label");
    }
    // The whole file is read, so tests can compare a workbook byte for byte before and after a
    // run.
    static std::string bytes(const std::filesystem::path& file) { return ortz::test::read_file(file); }
    static bool exists(const std::filesystem::path& file) { return std::filesystem::exists(file); }
};

// Walks all three pages for a brand-new catalog, classification and part. It then checks every
// file written and the client data the wizard leaves behind.
TEST_F(RegistrationWizard, NewCatalogWritesItsFolderListRegisterDataSheetModelAndBitmap) {
    type_names("NEWCAT", "RIVETS", "RIVET_A");
    next();
    // After one Next the wizard is on page 2; choose_parameters moves it on to page 3.
    check_label("Design Steps: 2 of 3");
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1); // save the model before it is copied
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.text("STR_CAT"), "NEWCAT");
        // The part list always starts with a blank entry, so the new part is entry 1.
        EXPECT_EQ(d.entries("OPT_PRT"), (std::vector<std::string>{"  ", "RIVET_A"}));
        EXPECT_TRUE(d.sensitive("ACT_PRT"));
    });
    // Back leaves the wizard, which lets run() return once the queued actions are used up.
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);

    const std::filesystem::path cat = library("metric/NEWCAT");
    // The list file holds three comment lines, a blank line, then the catalog name padded to a
    // column and its spec. The spec names the register as NEWCAT.xs4, sheet NEWCAT after "::",
    // while the tests read the same workbook from disk as NEWCAT.xls.
    EXPECT_EQ(bytes(cat / "cavora_catalog.txt"),
              "!\n! Standard part register file\n!\n\nNEWCAT     /standard/metric/NEWCAT/NEWCAT.xs4::NEWCAT");
    // The data sheet and bitmap are named after the part.
    const std::vector<std::string> row = {"/standard/metric/newcat/data", "rivet_a.xs4",
                                          "/standard/metric/newcat/model", "rivet.prt"};
    // A sheet is read as "workbook path::sheet name". Row 0 is the column header, row 1 the
    // classification header and row 2 the part.
    Rows reg = read_sheet((cat / "NEWCAT.xls").string() + "::NEWCAT");
    // Three rows: the header, the RIVETS header row and the RIVET_A row.
    ASSERT_EQ(reg.size(), 3u);
    // The classification header row carries the same data path, data file, model path and model
    // file as its first part.
    EXPECT_EQ(reg[1], (std::vector<std::string>{"------ RIVETS ------", row[0], row[1], row[2], row[3]}));
    EXPECT_EQ(reg[2], (std::vector<std::string>{"RIVET_A", row[0], row[1], row[2], row[3]}));
    // No instruction block is left behind in the register once the catalog is written.
    EXPECT_TRUE(read_sheet((cat / "NEWCAT.xls").string() + "::Temporary_Format").empty());
    // The template's empty register sheet does not stay in front of the catalog's.
    EXPECT_TRUE(read_sheet((cat / "NEWCAT.xls").string() + "::Register").empty());
    // No "_of_reg.txt" file is left next to the register.
    EXPECT_FALSE(exists(cat / "NEWCAT_of_reg.txt"));

    Rows data = read_sheet((cat / "data" / "rivet_a.xls").string() + "::Main_Sheet");
    // Each row is copied, so its trailing blank or single-space cells can be stripped before it is
    // compared with a wanted row. The sheet itself is not changed.
    auto has = [&](std::vector<std::string> wanted) {
        for (auto r : data) {
            while (!r.empty() && (r.back().empty() || r.back() == " "))
                r.pop_back();
            if (r == wanted) return true;
        }
        return false;
    };
    EXPECT_TRUE(has({"PARENT", "<ZB_OTHER>"}));
    EXPECT_TRUE(has({"BITMAP", "/standard/metric/newcat/bitmap/rivet_a.bmp"}));
    EXPECT_TRUE(has({"D", "L"}));
    EXPECT_TRUE(has({"5", "20"}));
    EXPECT_TRUE(has({"END"}));
    EXPECT_TRUE(exists(cat / "model" / "rivet.prt"));
    EXPECT_TRUE(exists(cat / "bitmap" / "rivet_a.bmp"));

    // The client data lists the catalog; the catalog readers find it in the unit folder.
    ASSERT_EQ(zb_str_list_count(client.catalog_names), 2);
    // Entry 0 is the catalog the client data already held, so the new catalog is appended at index
    // 1. current_catalog points at it.
    EXPECT_STREQ(client.catalog_specs[1], "/standard/metric/NEWCAT/NEWCAT.xs4::NEWCAT");
    EXPECT_EQ(client.current_catalog, 1);
    // found starts zeroed. The search fills its name and spec lists, which this test owns and
    // frees afterwards.
    kq_std_client_data found{};
    zb_search_subdirectory_catalog(library("metric").string().c_str(), &found);
    EXPECT_GE(zb_str_list_find(found.catalog_names, "NEWCAT"), 0);
    zb_free_str_list(&found.catalog_names);
    zb_free_str_list(&found.catalog_specs);
}

// Picks an existing catalog and classification, adds PIN_C, and compares the instruction blocks
// left in the register and in the new data sheet with fixed rows.
TEST_F(RegistrationWizard, NewPartJoinsItsClassificationWithTheGoldenBlocks) {
    // The spreadsheet program is not run: the blocks stay in the workbooks to be read back.
    QX_TEST_push_process_status(0);
    // Each push queues an exit status for one spreadsheet program run. Two zero statuses are
    // queued, and blocks from two workbooks are read back below.
    QX_TEST_push_process_status(0);
    // Entry 1 of each option list is the first real entry after the blank one: catalog demo,
    // classification PINS.
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
    // The activate reason enters the name as if confirmed. The name tests use the value-changed
    // reason, which only types it.
    qx::scripted_user().set_text("STR_PRT", "PIN_C", QX_STYLER_ACTIVATE_REASON);
    next();
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);

    const std::string book = library("metric/demo/demo.xls").string();
    Rows block = read_sheet(book + "::Temporary_Format");
    // Ten rows: the field header, six instruction rows, Data_Begin, the one part row and Data_End.
    ASSERT_EQ(block.size(), 10u);
    // The workbook path is taken from the Dest_Sheet row because it depends on where the library
    // copy lives. A short row yields an empty string, which fails the find below.
    const std::string workbook = block[3].size() > 1 ? block[3][1] : "";
    EXPECT_NE(workbook.find("demo.xls"), std::string::npos);
    // The block names the target sheet, five fields and one record, a destination keyed on sheet
    // DEMO and classification PINS, and the part row between Data_Begin and Data_End. Blank cells
    // are read back as a single space.
    const Rows golden = {
        {"Field0", "Field1", "Field2", "Field3", "Field4"},
        {"Data_Type", "0", " ", " ", " "},
        {"Operation_Type", "0", " ", " ", " "},
        {"Dest_Sheet", workbook, "DEMO", " ", " "},
        {"Field_Number", "5", " ", " ", " "},
        {"Record_Number", "1", " ", " ", " "},
        {"Dest_Row", "DEMO", "PINS", "1", " "},
        {"Data_Begin", "", " ", " ", " "},
        {"PIN_C", "/standard/metric/demo/data", "pin_c.xs4", "/standard/metric/demo/model", "rivet.prt"},
        {"Data_End", "", " ", " ", " "}};
    EXPECT_EQ(block, golden);

    // The data sheet gets its own block. It is longer than 20 rows, no row is wider than five
    // cells, and its Data_Type 1 and Operation_Type 4 differ from the register's 0 and 0.
    Rows sheet = read_sheet(library("metric/demo/data/pin_c.xls").string() + "::Temporary_Format");
    ASSERT_GT(sheet.size(), 20u);
    for (const auto& r : sheet) {
        EXPECT_LE(r.size(), 5u);
    }
    EXPECT_EQ(sheet[1], (std::vector<std::string>{"Data_Type", "1", " ", " ", " "}));
    EXPECT_EQ(sheet[2], (std::vector<std::string>{"Operation_Type", "4", " ", " ", " "}));
    // The data sheet's block targets Main_Sheet, the sheet the first test reads the parameters
    // from.
    EXPECT_EQ(sheet[3][2], "Main_Sheet");
}

// A register that is a link stays one: the new part's row goes into the file it leads to.
// A register that is a link is written in the link's place, never through it: what the link led
// to (somewhere another user could have pointed it) is not touched.
TEST_F(RegistrationWizard, ARegisterThatIsALinkIsReplacedNotWrittenThrough) {
    // The register is moved aside and a symlink to it takes its old name, so the wizard opens the
    // register through the link.
    const auto reg = library("metric/demo/demo.xls"), real = library("metric/demo/demo_real.xls");
    std::filesystem::rename(reg, real);
    std::filesystem::create_symlink(real, reg);
    // The target's bytes are taken before the run so any write through the link shows up as a
    // difference.
    const std::string before = ortz::test::read_file(real);
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
    qx::scripted_user().set_text("STR_PRT", "PIN_C", QX_STYLER_ACTIVATE_REASON);
    next();
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    // After the run the register path holds a plain file, and that file has the new row.
    EXPECT_FALSE(std::filesystem::is_symlink(reg));
    Rows rows = read_sheet(reg.string() + "::DEMO");
    EXPECT_TRUE(
        std::any_of(rows.begin(), rows.end(), [](const auto& r) { return !r.empty() && r[0] == "PIN_C"; }));
    EXPECT_TRUE(ortz::test::read_file(real) == before);
}

// With the seven-row demo register (header, PINS header, PIN_A, SHARED, BUSHES header, SHARED,
// BUSH_B), the new part must take row 4, ahead of the BUSHES header.
TEST_F(RegistrationWizard, NewPartIsInsertedAfterItsClassificationAndTheDialogChoosesIt) {
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
    qx::scripted_user().set_text("STR_PRT", "PIN_C", QX_STYLER_ACTIVATE_REASON);
    next();
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().check([](const DialogView& d) {
        // The new part is appended to the PINS part list after PIN_A and SHARED.
        EXPECT_EQ(d.entries("OPT_PRT"), (std::vector<std::string>{"  ", "PIN_A", "SHARED", "PIN_C"}));
    });
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    Rows reg = read_sheet(library("metric/demo/demo.xls").string() + "::DEMO");
    // Seven rows plus the new one. PIN_C at index 4 pushes the BUSHES header to index 5.
    ASSERT_EQ(reg.size(), 8u);
    EXPECT_EQ(reg[4][0], "PIN_C");
    EXPECT_EQ(reg[5][0], "------ BUSHES ------");
    // The template model is copied into the catalog's model folder under its own file name.
    EXPECT_TRUE(exists(library("metric/demo/model/rivet.prt")));
}

TEST_F(RegistrationWizard, NextRefusesNamesThatWouldBecomePathsOrHeaders) {
    // 150 characters is over the 132 a part name may hold, so this case is refused before the path
    // length is checked.
    const std::string long_part(150, 'P');
    // A name the part's bitmap path "/standard/metric/CAT/bitmap/<name>.bmp" cannot take in a cell:
    // 28 + 132 + 4 = 164 characters, more than 135.
    const std::string part_132(132, 'P');
    // A case with an empty message must be refused without a checked message. The 32-character
    // catalog name, 26 letters and 6 digits, is one over the 31 allowed.
    struct Case {
        const char* catalog;
        const char* klass;
        const char* part;
        const char* message; // "" refused silently
    } cases[] = {
        {"New_Name", "C", "P", "Cannot use \"New_Name\" as catalog name."},
        {"A B", "C", "P", "Catalog string can not include space"},
        {"", "C", "P", ""},
        {"..", "C", "P", "cannot be used"},
        {"A/B", "C", "P", "cannot be used"},
        {"C:X", "C", "P", "cannot be used"},
        {"A=B", "C", "P", "cannot be used"},
        {"CAT", "-C-", "P", "cannot be used"},
        {"CAT", "C", "!P", "cannot be used"},
        {"CAT", "C", "", ""},
        // What a folder, a sheet or a file name refuses, each with its reason.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "C", "P", "a catalog name holds at most 31 characters"},
        {"A*B", "C", "P", "may not hold any of"},
        {"A[B]", "C", "P", "may not hold any of"},
        {"CAT", "C\"D", "P", "may not hold any of"},
        {"CAT", "C", "P<1>", "may not hold any of"},
        {"CAT", "C", "P|Q", "may not hold any of"},
        {"CAT", "C", "CON", "the host keeps it for a device"},
        {"CAT", "C", "P.", "may not end with a dot"},
        {"CAT", "PINS-", "P", "may not end with -"},
        {"CAT", "New_Name", "P", "Cannot use \"New_Name\" as classification name."},
        {"CAT", "C", "New_Name", "Cannot use \"New_Name\" as part name."},
        {"CAT", "C", long_part.c_str(), "a part name holds at most 132 characters"},
        {"CAT", "C", part_132.c_str(),
         "characters, more than the 135 a cell of the library's workbooks takes"},
        // Bytes of another encoding would go into the register and the list file as they are.
        {"W\xe9", "C", "P", "not UTF-8 text"},
        {"CAT", "Kl\xe4sse", "P", "not UTF-8 text"},
        {"CAT", "C", "W\xe9", "not UTF-8 text"},
        {"CAT", "C", "P\xc0\xaf", "not UTF-8 text"},
    };
    // Each case is a separate run. The transcript is cleared first so shown() only sees that
    // case's messages.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.catalog) + "/" + c.klass + "/" + c.part);
        qx::clear_transcript();
        const int typed = QX_STYLER_VALUE_CHANGED_REASON; // typed, not yet entered
        qx::scripted_user()
            .set_text("STR_CAT", c.catalog, typed)
            .set_text("STR_CLS", c.klass, typed)
            .set_text("STR_PRT", c.part, typed);
        // A refused name keeps the wizard on page 1, which the label check confirms.
        next();
        check_label("Design Steps: 1 of 3");
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        if (c.message[0] != '\0') {
            EXPECT_TRUE(shown(c.message));
        }
        // No case may create the catalog folder, even when the refused part is the class or the
        // part name.
        EXPECT_FALSE(exists(library("metric/CAT")));
    }
}

// Two runs, one finishing with a part the register already holds and one with no parameters
// chosen. Neither run may change the register or copy the model.
TEST_F(RegistrationWizard, FinishWithAnExistingPartOrNameChangesNothing) {
    const std::string before = bytes(library("metric/demo/demo.xls"));
    // Part entry 1 in PINS is PIN_A, which is already registered.
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1).choose("OPT_PRT", 1);
    next();
    choose_parameters();
    finish();
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(
        qx::transcript_has(qx::TranscriptKind::Prompt, "The standard part exists in the current catalog."));
    // Finish without parameters says so.
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
    // PIN_D is new, but Finish is reached without choose_parameters, so the expression list is
    // empty.
    qx::scripted_user().set_text("STR_PRT", "PIN_D", QX_STYLER_ACTIVATE_REASON);
    next();
    finish();
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(shown("There is no expression in the parameter list."));
    // One byte comparison covers both runs, since the snapshot was taken before the first.
    EXPECT_EQ(bytes(library("metric/demo/demo.xls")), before);
    EXPECT_FALSE(exists(library("metric/demo/model/rivet.prt")));
}

// Each case breaks a different step of writing PIN_C. The dialog must not list the part, and the
// register must keep its bytes and its seven rows.
TEST_F(RegistrationWizard, FailuresOfTheWritersStopTheCreation) {
    struct Case {
        const char* what;
        const char* message;
    } cases[] = {
        {"locked", "is already opened. Close it and try again."},
        {"leftover", "Failed to create temporary sheet. Please check and remove Temporary_Format table."},
        {"program", "The spreadsheet program could not update"},
        {"model refused", ""},
    };
    const std::filesystem::path book = library("metric/demo/demo.xls");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qx::clear_transcript();
        const std::string what = c.what;
        // Marks the register as in use by another program, which the writer reports with the
        // "already opened" message.
        if (what == "locked") QX_TEST_set_file_in_use(book.string().c_str(), 1);
        // The single queued status of 1 makes the spreadsheet program run report failure.
        if (what == "program") QX_TEST_push_process_status(1);
        Rows reg = read_sheet(book.string() + "::DEMO");
        // Rewrites the register with a stale Temporary_Format sheet beside DEMO, which makes
        // creating the block sheet fail.
        if (what == "leftover")
            ortz::test::write_workbook(
                book, {{"DEMO", reg}, {"Temporary_Format", {{"Field0"}, {"Data_Type", "0"}}}});
        // A file already at the model's destination makes the copy ask a question. Answering No
        // refuses the copy.
        if (what == "model refused") dir.write("cavora/standard/metric/demo/model/rivet.prt", "{}");
        // The snapshot is taken after the case's setup, so the leftover sheet counts as part of
        // the unchanged register.
        const std::string before = bytes(book);
        qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
        qx::scripted_user().set_text("STR_PRT", "PIN_C", QX_STYLER_ACTIVATE_REASON);
        next();
        choose_parameters();
        finish();
        if (what == "model refused")
            qx::scripted_user().answer_question(2); // the assembly may exist: No
        else
            qx::scripted_user().answer_question(1);
        // The failed part is not added to the list, and the part delete button stays insensitive
        // with no part chosen.
        qx::scripted_user().check([](const DialogView& d) {
            EXPECT_EQ(d.entries("OPT_PRT"), (std::vector<std::string>{"  ", "PIN_A", "SHARED"}));
            EXPECT_FALSE(d.sensitive("ACT_PRT"));
        });
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        if (c.message[0] != '\0') {
            EXPECT_TRUE(shown(c.message));
        }
        // A failed program run puts the register back as it was, too.
        EXPECT_EQ(bytes(book), before);
        // Seven rows: the demo register's rows before any part is added.
        EXPECT_EQ(read_sheet(book.string() + "::DEMO").size(), 7u);
        // The in-use flag is cleared in every case so it cannot leak into the next one.
        QX_TEST_set_file_in_use(book.string().c_str(), 0);
        // The register is rewritten without the leftover sheet before the next case.
        if (what == "leftover") ortz::test::write_workbook(book, "DEMO", reg);
        // The model copy, or the blocking file, is removed so the next case starts without one.
        std::filesystem::remove(library("metric/demo/model/rivet.prt"));
    }
}

// Deletes BUSH_B, declines and dismisses the escalated questions, then removes BUSHES and finally
// the whole demo catalog.
TEST_F(RegistrationWizard, DeleteButtonsEscalateFromPartToClassToCatalog) {
    const std::filesystem::path book = library("metric/demo/demo.xls");
    // Classification 2 is BUSHES and its part 2 is BUSH_B, leaving SHARED as BUSHES' only part.
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 2).choose("OPT_PRT", 2);
    // BUSHES holds SHARED and BUSH_B: the part goes.
    qx::scripted_user().activate("ACT_PRT").answer_question(1);
    // Now BUSHES holds one part: the part button asks for the classification; No and a dismissed
    // question keep it.
    qx::scripted_user().activate("ACT_PRT").answer_question(2);
    // Answer 0 dismisses the question without a choice, which keeps the classification just as No
    // does.
    qx::scripted_user().activate("ACT_CLS").answer_question(0);
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.entries("OPT_CLS"), (std::vector<std::string>{"  ", "PINS", "BUSHES"}));
    });
    // Yes on the classification button removes BUSHES, leaving PINS as the only classification.
    qx::scripted_user().activate("ACT_CLS").answer_question(1);
    // One classification left: its button asks for the catalog.
    qx::scripted_user().activate("ACT_CLS").answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    // Each of the three questions must have been asked at least once during the run.
    for (const char* q :
         {"Are you sure you want to remove the part?", "Are you sure you want to remove the classification?",
          "Are you sure you want to delete the catalog?"}) {
        EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, q)) << q;
    }
    // The catalog's register and list file are gone; its data sheets stay.
    EXPECT_FALSE(exists(book));
    EXPECT_FALSE(exists(library("metric/demo/cavora_catalog.txt")));
    // Deleting the catalog leaves its data folder in place.
    EXPECT_TRUE(exists(library("metric/demo/data/pin_a.xls")));
    // The demo catalog was the only one in the client data, so the list ends empty.
    EXPECT_EQ(zb_str_list_count(client.catalog_names), 0);
}

// Puts two catalogs on separate sheets of one master workbook, then deletes the first. The
// workbook must survive, and only that catalog's line leaves the list file.
TEST_F(RegistrationWizard, DeletingACatalogOfTheMasterRegisterKeepsTheSharedWorkbook) {
    // The client lists are replaced so both catalogs point at standard_reg.xs4, with sheets
    // SCREW_MM and EJECTOR_MM.
    zb_free_str_list(&client.catalog_names);
    zb_free_str_list(&client.catalog_specs);
    zb_add_str_list(&client.catalog_names, "ORTZ_SCREW");
    zb_add_str_list(&client.catalog_specs, "/standard/standard_reg.xs4::SCREW_MM");
    zb_add_str_list(&client.catalog_names, "ORTZ_EJECTOR");
    zb_add_str_list(&client.catalog_specs, "/standard/standard_reg.xs4::EJECTOR_MM");
    const std::string list_before = bytes(library("metric/cavora_catalog.txt"));
    qx::scripted_user().choose("OPT_CAT", 1).activate("ACT_CAT").answer_question(1);
    // After the delete, the wizard shows the remaining catalog.
    qx::scripted_user().check([](const DialogView& d) { EXPECT_EQ(d.text("STR_CAT"), "ORTZ_EJECTOR"); });
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(exists(library("standard_reg.xls")));
    EXPECT_TRUE(shown("is shared with other catalogs"));
    // The catalog's line leaves the unit folder's list file, which lists the master register's
    // catalogs.
    EXPECT_EQ(bytes(library("metric/cavora_catalog.txt")).find("ORTZ_SCREW"), std::string::npos);
    // Checking the earlier bytes shows ORTZ_SCREW was listed, so its absence afterwards is due to
    // the delete.
    EXPECT_NE(list_before.find("ORTZ_SCREW"), std::string::npos);
    ASSERT_EQ(zb_str_list_count(client.catalog_names), 1);
    EXPECT_STREQ(client.catalog_names[0], "ORTZ_EJECTOR");
}

// Choosing a catalog fills the classification list and the register and model fields from its
// register. Choosing a part fills its data sheet and bitmap.
TEST_F(RegistrationWizard, CatalogChoiceFollowsTheRegister) {
    qx::scripted_user().choose("OPT_CAT", 1);
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.entries("OPT_CLS"), (std::vector<std::string>{"  ", "PINS", "BUSHES"}));
        // The register field shows the spec's workbook part, without the "::sheet" suffix.
        EXPECT_EQ(d.text("STR_REG"), "/standard/metric/demo/demo.xs4");
        EXPECT_EQ(d.text("STR_MOD"), "/standard/metric/demo/model/rivet.prt");
    });
    // The k-th classification's own header gives the data sheet; a part name found in two
    // classifications is the first row of that name.
    qx::scripted_user().set_text("STR_CLS", "BUSHES", QX_STYLER_ACTIVATE_REASON);
    qx::scripted_user().check([](const DialogView& d) {
        // BUSHES lists SHARED and BUSH_B, the two rows under its header.
        EXPECT_EQ(d.entries("OPT_PRT"), (std::vector<std::string>{"  ", "SHARED", "BUSH_B"}));
    });
    qx::scripted_user().set_text("STR_PRT", "SHARED", QX_STYLER_ACTIVATE_REASON);
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.text("STR_DAT"), "/standard/metric/demo/data/pin_a.xs4");
        EXPECT_EQ(d.text("STR_BIT"), "/standard/metric/demo/bitmap/pin_a.bmp");
    });
    // The blank catalog entry resets the wizard.
    qx::scripted_user().choose("OPT_CAT", 0);
    qx::scripted_user().check([](const DialogView& d) {
        // After the reset the catalog name is New_Name, and the model path is rebuilt with that
        // name.
        EXPECT_EQ(d.text("STR_CAT"), "New_Name");
        EXPECT_EQ(d.text("STR_MOD"), "/standard/metric/New_Name/model/rivet.prt");
    });
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    // The data sheet chosen before the reset stays in the client data after Back.
    EXPECT_STREQ(client.data_sheet_path, "/standard/metric/demo/data/pin_a.xs4");
}

// Builds one register with a single three-column row and one whose rows are four cells wide, and
// tries to choose each.
TEST_F(RegistrationWizard, RegistersTooShortOrTooNarrowAreRefused) {
    const std::string d = "/standard/metric/demo/data", m = "/standard/metric/demo/model";
    ortz::test::write_workbook(library("metric/demo/one.xls"), "ONE", {{"PART", "DATA_PATH", "DATA_FILE"}});
    ortz::test::write_workbook(library("metric/demo/four.xls"), "FOUR",
                               {{"PART", "DATA_PATH", "DATA_FILE", "MODEL_PATH"},
                                {"------ PINS ------", d, "pin_a.xs4", m},
                                {"PIN_A", d, "pin_a.xs4", m}});
    zb_add_str_list(&client.catalog_names, "ONE");
    zb_add_str_list(&client.catalog_specs, "/standard/metric/demo/one.xs4::ONE");
    zb_add_str_list(&client.catalog_names, "FOUR");
    zb_add_str_list(&client.catalog_specs, "/standard/metric/demo/four.xs4::FOUR");
    // Entry 2 is ONE, after the blank entry and demo. Entry 3 is FOUR.
    qx::scripted_user().choose("OPT_CAT", 2);
    // A refused register leaves the catalog field showing the blank entry.
    qx::scripted_user().check([](const DialogView& d) { EXPECT_EQ(d.text("OPT_CAT"), "   "); });
    qx::scripted_user().choose("OPT_CAT", 3);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Warning,
                                   "File /standard/metric/demo/one.xs4::ONE is defined incorrectly."));
    EXPECT_TRUE(shown("Error in /standard/metric/demo/one.xs4::ONE"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Warning, "Register file error"));
}

TEST_F(RegistrationWizard, AMissingRegisterIsReportedAsMissing) {
    // One row of five one-letter cells. Both the row and the row list end with nullptr.
    char cells[5][8] = {"P", "d", "f", "m", "g"};
    char* row[6] = {cells[0], cells[1], cells[2], cells[3], cells[4], nullptr};
    char** rows[2] = {row, nullptr};
    const std::string path = library("metric/demo/none.xls").string() + "::DEMO";
    // The writer returns REG_ERR_REGISTER_BUSY for a workbook that does not exist. The message
    // shown is the missing-file one, not the in-use one.
    EXPECT_EQ(zb_reg_write_register_rows(path.c_str(), rows, 1), REG_ERR_REGISTER_BUSY);
    EXPECT_TRUE(shown("none.xls does not exist."));
    EXPECT_FALSE(shown("is already opened"));
    // The failed write must not create the workbook.
    EXPECT_FALSE(exists(library("metric/demo/none.xls")));
}

// Points the model field at another saved part, then leaves page 2 three ways: Back after a
// change, the close box with no change, and the close box after a change.
TEST_F(RegistrationWizard, BackClosesThePartThatNextOpened) {
    // The model field names another saved part: Next opens it, Back closes it again.
    tag_t other = make("project/other.prt");
    tag_t exp = 0;
    QX_EXP_create_in_part(other, "A=1", &exp);
    QX_PART_save(other);
    QX_PART_close(other, 1);
    PART_set_displayed_part(model);
    ASSY_set_work_part(model);
    // The saved part is copied into the library so the model field can name it by its library
    // path.
    std::filesystem::copy(dir / "project" / "other.prt", library("metric/other.prt"));
    type_names("NEWCAT", "C", "P");
    qx::scripted_user().set_text("STR_MOD", "/standard/metric/other.prt");
    next();
    // Page 2 lists the other part's expression, which shows Next opened it.
    qx::scripted_user().check(
        [](const DialogView& d) { EXPECT_EQ(d.entries("EXP_LIST"), std::vector<std::string>{"A=1"}); });
    // A formula changed on page 2 is saved when the user wants it before the part is closed.
    qx::scripted_user().select_entries("EXP_LIST", {0});
    // Changing A to 7 on page 2 is what makes Back ask to save before closing.
    qx::scripted_user().set_text("EXP_VALUE", "7", QX_STYLER_VALUE_CHANGED_REASON).activate("EXP_OK");
    qx::scripted_user().press_back().answer_question(1);
    ASSERT_EQ(run(), 0);
    // After Back the model is displayed again and the other part is no longer loaded.
    EXPECT_EQ(QX_PART_ask_display_part(), model);
    EXPECT_FALSE(QX_PART_is_loaded("other"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "save it before it is closed"));
    // The saved library copy holds the new value 7.
    EXPECT_NE(ortz::test::read_file(library("metric/other.prt")).find("\"7\""), std::string::npos);

    // Closed with the close box: the part is closed all the same, nothing asked.
    type_names("NEWCAT", "C", "P");
    qx::scripted_user().set_text("STR_MOD", "/standard/metric/other.prt");
    next();
    // The script ends on page 2 with no Back, so the dialog is closed by its close box.
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(QX_PART_is_loaded("other"));
    EXPECT_EQ(QX_PART_ask_display_part(), model);

    // The close box after a change on page 2 asks as Back does; Yes keeps the change.
    qx::clear_transcript();
    type_names("NEWCAT", "C", "P");
    qx::scripted_user().set_text("STR_MOD", "/standard/metric/other.prt");
    next();
    qx::scripted_user().select_entries("EXP_LIST", {0});
    qx::scripted_user().set_text("EXP_VALUE", "9", QX_STYLER_VALUE_CHANGED_REASON).activate("EXP_OK");
    // No Back is queued: this answer goes to the question the close box asks.
    qx::scripted_user().answer_question(1);
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "save it before it is closed"));
    EXPECT_NE(ortz::test::read_file(library("metric/other.prt")).find("\"9\""), std::string::npos);
    EXPECT_FALSE(QX_PART_is_loaded("other"));
}

// An empty list, with only its null terminator, opens the wizard with only the blank catalog
// entry. A null list makes run() fail.
TEST_F(RegistrationWizard, AnEmptyCatalogListOpensTheWizardAndNoListRefusesIt) {
    zb_free_str_list(&client.catalog_names);
    zb_free_str_list(&client.catalog_specs);
    // A single zeroed slot is a list with no entries.
    client.catalog_names = static_cast<char**>(std::calloc(1, sizeof(char*)));
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.entries("OPT_CAT"), std::vector<std::string>{"   "});
        // Of the three navigation buttons only button 1 is sensitive on an empty catalog list.
        EXPECT_FALSE(d.sensitive("BLO_NAV", 0));
        EXPECT_TRUE(d.sensitive("BLO_NAV", 1));
        EXPECT_FALSE(d.sensitive("BLO_NAV", 2));
    });
    qx::scripted_user().press_back();
    EXPECT_EQ(run(), 0);
    // With the list freed, run() returns -1 and reports the register as unopenable.
    zb_free_str_list(&client.catalog_names);
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(shown("Failed to open register file."));
}

// Fails the n-th host call of Finish for n = 1, 2, ... until a run makes fewer than n calls. That
// run failed nothing, and the loop stops after it.
TEST_F(RegistrationWizard, EachHostCallOfFinishFailingInTurn) {
    // A new part of PINS: whichever host call of Finish fails, the register holds either its old
    // rows or the new part in its place, and the work part is the model again.
    const std::filesystem::path book = library("metric/demo/demo.xls");
    const Rows original = read_sheet(book.string() + "::DEMO");
    bool completed = false;
    for (int n = 1; n < 2000 && !completed; ++n) {
        SCOPED_TRACE(n);
        // Each pass restores the original register and removes the model copy and data sheet an
        // earlier pass may have left.
        ortz::test::write_workbook(book, "DEMO", original);
        std::filesystem::remove(library("metric/demo/model/rivet.prt"));
        std::filesystem::remove(library("metric/demo/data/pin_c.xls"));
        bool listed = false;
        qx::clear_transcript();
        qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
        qx::scripted_user().set_text("STR_PRT", "PIN_C", QX_STYLER_ACTIVATE_REASON);
        next();
        choose_parameters();
        // The failure is armed from a queued check, so it takes effect just before Finish, after
        // the earlier pages have run.
        qx::scripted_user().check([n](const DialogView&) {
            QX_TEST_clear_failures();
            QX_TEST_fail_nth_call(n, 1);
        });
        finish();
        qx::scripted_user().answer_question(1);
        qx::scripted_user().check([&](const DialogView& d) {
            // Fewer than n calls means the n-th call never happened, so this run completed with
            // nothing failed.
            completed = QX_TEST_ask_call_count() < n;
            QX_TEST_clear_failures();
            const auto parts = d.entries("OPT_PRT");
            listed = std::find(parts.begin(), parts.end(), "PIN_C") != parts.end();
        });
        qx::scripted_user().press_back();
        // run()'s result is not checked, since a failed host call may end the run early.
        run();
        QX_TEST_clear_failures();
        // A run cut short can leave queued actions unused. They are dropped so the next pass
        // starts clean.
        qx::scripted_user().clear();
        Rows now = read_sheet(book.string() + "::DEMO");
        // Added means exactly one more row with PIN_C at index 4, after PIN_A and SHARED in PINS.
        const bool added = now.size() == original.size() + 1 && now[4][0] == "PIN_C";
        EXPECT_TRUE(now == original || added)
            << now.size() << " rows; row 4: " << (now.size() > 4 ? now[4][0] : "");
        // The data sheet is there exactly when the register names it, and holds no block.
        const std::filesystem::path sheet = library("metric/demo/data/pin_c.xls");
        EXPECT_EQ(exists(sheet), added);
        if (exists(sheet)) {
            EXPECT_TRUE(read_sheet(sheet.string() + "::Temporary_Format").empty());
        }
        // No instruction block may stay in the register whichever call failed.
        EXPECT_TRUE(read_sheet(book.string() + "::Temporary_Format").empty());
        for (const auto& e : std::filesystem::recursive_directory_iterator(library("metric/demo"))) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name.find("_of_reg.txt") == std::string::npos &&
                        name.find(".undo") == std::string::npos)
                << name;
        }
        // A part is never listed that the register lacks (a failed menu update may leave one
        // out); the run that fails nothing lists it.
        EXPECT_TRUE(!listed || added) << qx::transcript_text();
        if (completed) {
            EXPECT_TRUE(listed && added);
        }
        // Every pass, failed or not, ends with the model as the work part.
        EXPECT_EQ(CONTEXT_ask_work_part(), model);
    }
    EXPECT_TRUE(completed);
}

} // namespace
