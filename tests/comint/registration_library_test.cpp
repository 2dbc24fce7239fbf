// What registration leaves in the library, read back through the sibling's reader: a catalog
// added to a register that holds others, deletes of exactly the chosen entry, a data sheet per
// part, workbooks that are written whole or left as they were, page-3 rows as the engine reads
// them, and the shipped master register.
#include "registration_fixture.h"

#include "ortzcomint/library_paths.h"
#include "ortzcomint/std_catalog.h"
#include "ortzshare/files.h"
#include "ortzshare/ktdb.h"
#include "qx/transcript.h"
#include "qx/whole_files.h"
#include "registration/wizard.h"
#include "support/kill_at_rename.h"
#include "support/workbook_fixture.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qx::DialogView;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

class RegistrationLibrary : public RegistrationFixture {
protected:
    void TearDown() override {
        EXPECT_TRUE(qx::scripted_user().unconsumed().empty()) << qx::scripted_user().report();
        EXPECT_TRUE(qx::scripted_user().faults().empty()) << qx::scripted_user().report();
        RegistrationFixture::TearDown();
    }
    // Page 2: D and L become the parameters; page 3 is shown.
    static void choose_parameters() {
        qx::scripted_user().select_entries("EXP_LIST", {1, 3}).activate("TOOL_EXP", 0);
        next();
    }
    // A new part of DEMO's PINS, up to page 3.
    static void new_pin(const std::string& part) {
        qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1);
        qx::scripted_user().set_text("STR_PRT", part, QX_STYLER_ACTIVATE_REASON);
        next();
        choose_parameters();
    }
    static void check_step(const std::string& label) {
        qx::scripted_user().check([label](const DialogView& d) { EXPECT_EQ(d.text("LABEL"), label); },
                                  "label");
    }
    static Names first_cells(const Rows& rows) {
        Names cells;
        for (const auto& r : rows)
            cells.push_back(r.empty() ? "" : r[0]);
        return cells;
    }
    // Files below the library that a failed write must not leave: tables' text mirrors and
    // the copies kept while a workbook is written.
    Names stray_files() const {
        Names found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(library("")))
            if (e.path().filename().string().find("_of_reg.txt") != std::string::npos ||
                e.path().filename().string().find(".undo") != std::string::npos)
                found.push_back(e.path().string());
        return found;
    }
    Rows demo() const { return read_sheet(library("metric/demo/demo.xls").string() + "::DEMO"); }
    static std::string bytes(const std::filesystem::path& file) { return ortz::test::read_file(file); }
    // The catalogs the standard-part dialog finds below a folder.
    static Names catalogs_below(const std::filesystem::path& folder) {
        kq_std_client_data found{};
        zb_search_subdirectory_catalog(folder.string().c_str(), &found);
        Names names;
        for (int i = 0; found.catalog_names != nullptr && found.catalog_names[i] != nullptr; ++i)
            names.emplace_back(found.catalog_names[i]);
        zb_free_str_list(&found.catalog_names);
        zb_free_str_list(&found.catalog_specs);
        return names;
    }
};

TEST_F(RegistrationLibrary, ANewCatalogJoinsARegisterThatHoldsOthersAndADeleteTakesOnlyItsOwn) {
    // One workbook holds the catalogs ONE, TWO and THREE; its list file names them.
    const std::string d = "/standard/metric/demo/data", m = "/standard/metric/demo/model";
    const Rows rows = {{"PART", "DATA_PATH", "DATA_FILE", "MODEL_PATH", "MODEL_FILE"},
                       {"------ PINS ------", d, "pin_a.xs4", m, "pin_a.prt"},
                       {"PIN_A", d, "pin_a.xs4", m, "pin_a.prt"}};
    const std::filesystem::path book = library("metric/shared/shared.xls");
    std::filesystem::create_directories(book.parent_path());
    ortz::test::write_workbook(book, {{"ONE", rows}, {"TWO", rows}, {"THREE", rows}});
    std::string list = "!\n! Standard part register file\n!\n";
    for (const char* name : {"ONE", "TWO", "THREE"}) {
        list += std::string("\n") + name + "     /standard/metric/shared/shared.xs4::" + name;
        zb_add_str_list(&client.catalog_names, name);
        zb_add_str_list(&client.catalog_specs,
                        (std::string("/standard/metric/shared/shared.xs4::") + name).c_str());
    }
    dir.write("cavora/standard/metric/shared/cavora_catalog.txt", list);

    type_names("FOUR", "C4", "P4");
    qx::scripted_user().set_text("STR_REG", "/standard/metric/shared/shared.xs4", QX_STYLER_ACTIVATE_REASON);
    next();
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1); // save the model before it is copied
    qx::scripted_user().check([](const DialogView& d) { EXPECT_EQ(d.text("STR_CAT"), "FOUR"); });
    // TWO is the fourth entry ("   ", DEMO, ONE, TWO, THREE, FOUR).
    qx::scripted_user().choose("OPT_CAT", 3).activate("ACT_CAT").answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);

    // TWO's sheet and list line go; the shared workbook and the other catalogs stay.
    EXPECT_EQ(sheets(book), (Names{"ONE", "THREE", "FOUR"}));
    for (const char* kept : {"ONE", "THREE"})
        EXPECT_EQ(read_sheet(book.string() + "::" + kept), rows) << kept;
    EXPECT_EQ(first_cells(read_sheet(book.string() + "::FOUR")), (Names{"PART", "------ C4 ------", "P4"}));
    // FOUR's line joined the list file.
    EXPECT_TRUE(shown("is shared with other catalogs"));
    const Names found = catalogs_below(library("metric"));
    auto has = [&found](const char* name) {
        return std::find(found.begin(), found.end(), name) != found.end();
    };
    EXPECT_TRUE(has("ONE") && has("THREE") && has("FOUR") && has("DEMO"));
    EXPECT_FALSE(has("TWO"));
    EXPECT_TRUE(stray_files().empty());
}

TEST_F(RegistrationLibrary, TheMasterRegisterGetsTheNewCatalogBesideItsOwnSheets) {
    const std::filesystem::path master = library("standard_reg.xls");
    const Names before = sheets(master);
    ASSERT_GE(before.size(), 6u);
    const Rows screws = read_sheet(master.string() + "::SCREW_MM");
    // A sheet of the register already has the name (in another case): refused at Next.
    type_names("screw_mm", "C", "P");
    qx::scripted_user().set_text("STR_REG", "/standard/standard_reg.xs4", QX_STYLER_ACTIVATE_REASON);
    next();
    check_step("Design Steps: 1 of 3");
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(shown("The name exists, select another name for the new catalog."));
    EXPECT_EQ(sheets(master), before);

    type_names("NEWC", "C", "P");
    qx::scripted_user().set_text("STR_REG", "/standard/standard_reg.xs4", QX_STYLER_ACTIVATE_REASON);
    next();
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    Names after = before;
    after.push_back("NEWC");
    EXPECT_EQ(sheets(master), after);
    EXPECT_EQ(read_sheet(master.string() + "::SCREW_MM"), screws);
    // The unit folder's list file names the new catalog, so the dialog offers it.
    Names found = catalogs_below(library("metric"));
    EXPECT_NE(std::find(found.begin(), found.end(), "NEWC"), found.end());

    // Deleting it takes its line from that list file and its sheet from the master register,
    // whose other sheets stay.
    qx::clear_transcript();
    const int entry = zb_str_list_count(client.catalog_names);
    qx::scripted_user().choose("OPT_CAT", entry).activate("ACT_CAT").answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "NEWC"));
    found = catalogs_below(library("metric"));
    EXPECT_EQ(std::find(found.begin(), found.end(), "NEWC"), found.end());
    EXPECT_EQ(sheets(master), before);
    EXPECT_EQ(read_sheet(master.string() + "::SCREW_MM"), screws);
}

// A new catalog in the master register copies that workbook once for its undo, however many
// writes the Finish makes into it.
TEST_F(RegistrationLibrary, TheRegisterIsCopiedOnceForItsUndo) {
    const int watch_fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch_fd, 0);
    ASSERT_GE(inotify_add_watch(watch_fd, library("").c_str(), IN_CREATE | IN_MOVED_TO), 0);
    type_names("NEWC", "C", "P");
    qx::scripted_user().set_text("STR_REG", "/standard/standard_reg.xs4", QX_STYLER_ACTIVATE_REASON);
    next();
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_NE(std::find(sheets(library("standard_reg.xls")).begin(),
                        sheets(library("standard_reg.xls")).end(), "NEWC"),
              sheets(library("standard_reg.xls")).end());
    int copies = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch_fd, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.find("standard_reg.xls.undo") == 0 && name.find(".part") == std::string::npos) ++copies;
            p += sizeof(inotify_event) + event->len;
        }
    close(watch_fd);
    EXPECT_EQ(copies, 1);
}

// What a registration that was killed left (its undo copy, the text mirror beside it, a partial
// file of a write) goes when the wizard next opens, whatever process has its id now (this one:
// such a copy is held by no undo of it); the working files of a run still going stay.
TEST_F(RegistrationLibrary, ALaterStartRemovesWhatAKilledRunLeft) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), live = std::to_string(getpid());
    const std::string master = ortz::test::read_file(library("standard_reg.xls"));
    const std::vector<std::string> left = {"standard_reg.xls.undo" + dead + "_1",
                                           "standard_reg.xls.undo" + live + "_7",
                                           "standard_reg_of_reg.txt",
                                           "metric/cavora_catalog.txt.part" + dead + "_3",
                                           "metric/demo/demo.xls.part" + dead + "_0",
                                           "metric/demo/.~" + dead + ".4w~demo.xls.undo" + dead + "_2",
                                           "metric/demo/demo_of_reg.txt",
                                           "metric/demo/model/.~" + dead + ".0w~rivet.prt",
                                           "metric/demo/data/.~" + dead + ".1w~rivet.txt",
                                           "metric/demo/bitmap/.~" + dead + ".2w~rivet.jpg"};
    for (const char* kind : {"model", "data", "bitmap"})
        std::filesystem::create_directories(library(std::string("metric/demo/") + kind));
    // A working file of a writer at work (this process's own) stays.
    const std::filesystem::path working = qx::working_file_for(library("metric/demo/model/rivet.prt"));
    ASSERT_FALSE(working.empty());
    // So is the copy an undo of this process holds.
    auto held = std::make_unique<ortz::reg::WorkbookUndo>(library("metric/demo/demo.xls").string());
    std::string held_copy;
    for (const auto& e : std::filesystem::directory_iterator(library("metric/demo")))
        if (e.path().filename().string().rfind("demo.xls.undo" + live + "_", 0) == 0)
            held_copy = "metric/demo/" + e.path().filename().string();
    ASSERT_FALSE(held_copy.empty());
    const std::vector<std::string> stay = {"metric/notes.part_one", held_copy,
                                           "metric/demo/model/" + working.filename().string(),
                                           "metric/plan.undo12"};
    for (const std::string& name : left)
        std::ofstream(library(name)) << "x";
    for (const std::string& name : stay)
        if (name.find(".~") == std::string::npos) std::ofstream(library(name)) << "x";
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    for (const std::string& name : left)
        EXPECT_FALSE(std::filesystem::exists(library(name))) << name;
    for (const std::string& name : stay)
        EXPECT_TRUE(std::filesystem::exists(library(name))) << name;
    EXPECT_EQ(ortz::test::read_file(library("standard_reg.xls")), master);
    held->commit();
    held.reset();
    for (const std::string& name : stay)
        std::filesystem::remove(library(name));
}

// A Finish whose register write fails after files that are not its own came into the entry's
// folders: its rollback removes what it made (data sheet, model, bitmap) and nothing else.
TEST_F(RegistrationLibrary, AFailedFinishRemovesOnlyTheFilesItMade) {
    const Rows rows = demo();
    auto starts = std::make_shared<int>(0);
    qx::set_spreadsheet_program_runner([this, starts](const std::string& workbook) {
        if (++*starts < 2) return ortzshare::run_instruction_blocks(workbook) < 0 ? 1 : 0;
        for (const char* other : {"metric/demo/data/pin_x.xls", "metric/demo/model/pin_x.prt",
                                  "metric/demo/data/.~4194301.3w~pin_x.xls"})
            std::ofstream(library(other)) << "another run's";
        return 1;
    });
    new_pin("PIN_C");
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    qx::set_spreadsheet_program_runner(
        [](const std::string& workbook) { return ortzshare::run_instruction_blocks(workbook) < 0 ? 1 : 0; });
    EXPECT_EQ(demo(), rows);
    EXPECT_FALSE(std::filesystem::exists(library("metric/demo/data/pin_c.xls")));
    EXPECT_FALSE(std::filesystem::exists(library("metric/demo/model/rivet.prt")));
    for (const char* other : {"metric/demo/data/pin_x.xls", "metric/demo/model/pin_x.prt",
                              "metric/demo/data/.~4194301.3w~pin_x.xls"}) {
        EXPECT_TRUE(std::filesystem::exists(library(other))) << other;
        std::filesystem::remove(library(other));
    }
    EXPECT_TRUE(stray_files().empty()) << ::testing::PrintToString(stray_files());
}

// A register that a run killed in its write left with its block (and the copy kept for its undo),
// while this wizard was open already: the next Finish puts it right first and is not refused over
// the table.
TEST_F(RegistrationLibrary, AFinishSettlesTheBlockAKilledWriterLeftInItsRegister) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::filesystem::path book = library("metric/demo/demo.xls");
    const std::filesystem::path copy = book.string() + ".undo" + std::to_string(gone) + "_1";
    new_pin("PIN_C");
    qx::scripted_user().check([&](const DialogView&) {
        std::filesystem::copy_file(book, copy);
        ASSERT_EQ(KTDB_Connect_RW_Mode(book.string().c_str(), 1), 0);
        std::vector<sKTDB_Field> fields(5);
        for (size_t i = 0; i < fields.size(); ++i)
            std::snprintf(fields[i].name, sizeof fields[i].name, "Field%zu", i);
        ASSERT_EQ(KTDB_Create_Table("Temporary_Format", fields), 0);
        ASSERT_EQ(KTDB_Disconnect_RW_Mode(1), 0);
    });
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(shown("Temporary_Format"));
    EXPECT_TRUE(shown("demo.xls that a stopped run cut short was rolled back"));
    EXPECT_EQ(sheets(book), Names{"DEMO"});
    const Names cells = first_cells(demo());
    EXPECT_NE(std::find(cells.begin(), cells.end(), "PIN_C"), cells.end());
    EXPECT_FALSE(std::filesystem::exists(copy));
}

// Another session holds the library's turn past the host's wait: the Finish says so by the
// library folder and writes nothing.
TEST_F(RegistrationLibrary, AFinishWaitsForTheLibrarysTurnAndIsRefusedByName) {
    const Rows rows = demo();
    qx::set_folder_lock_wait(100);
    int rc = -1;
    const bool held = ortz::test::while_another_process_holds(
        [&](const std::function<void()>& wait) {
            qx::FolderWriteLock lock(library(""));
            if (lock.status() == 0) wait();
        },
        [&] {
            new_pin("PIN_C");
            finish();
            qx::scripted_user().press_back();
            rc = run();
        });
    qx::set_folder_lock_wait(30000);
    ASSERT_TRUE(held);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(shown("Another session is writing into the library folder"));
    EXPECT_EQ(demo(), rows);
    EXPECT_FALSE(std::filesystem::exists(library("metric/demo/data/pin_c.xls")));
    EXPECT_TRUE(stray_files().empty()) << ::testing::PrintToString(stray_files());
}

// A Finish killed while it writes: the entry's files made by then that no register row names go
// at the next start, and nothing else.
class KilledFinish : public RegistrationLibrary {
protected:
    // Every file and folder below the library, relative to it.
    std::set<std::string> tree() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(library("")))
            names.insert(std::filesystem::relative(e.path(), library("")).string());
        return names;
    }
    // Runs `script` (a Finish) in a host that dies at the `kill_at`-th start of the spreadsheet
    // program (1 the data sheet, 2 the register); the id of the process that is gone.
    pid_t killed_run(const std::function<void()>& script, int kill_at) {
        const pid_t killed = fork();
        if (killed == 0) {
            // The host copies its runner for each start: the count is kept outside it.
            auto starts = std::make_shared<int>(0);
            qx::set_spreadsheet_program_runner([kill_at, starts](const std::string& workbook) {
                if (++*starts == kill_at) raise(SIGKILL);
                return ortzshare::run_instruction_blocks(workbook) < 0 ? 1 : 0;
            });
            script();
            qx::scripted_user().press_back();
            run();
            _exit(3);
        }
        int status = 0;
        EXPECT_EQ(waitpid(killed, &status, 0), killed);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        return killed;
    }
    // Which names of `now` are not in `expected` (left) and which of `expected` are missing (gone).
    static void expect_tree(const std::set<std::string>& now, const std::set<std::string>& expected) {
        std::vector<std::string> left, gone;
        std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(),
                            std::back_inserter(left));
        std::set_difference(expected.begin(), expected.end(), now.begin(), now.end(),
                            std::back_inserter(gone));
        EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
        EXPECT_TRUE(gone.empty()) << ::testing::PrintToString(gone);
    }
};

// Killed while the register takes the rows of a new part: its data sheet, model, bitmap and
// bitmap folder are there and no row names them. A run killed after its rows were written keeps
// its files, and a file no list names stays.
TEST_F(KilledFinish, ALaterStartRemovesTheEntryFilesNoRegisterRowNames) {
    const std::set<std::string> before = tree();
    const Rows rows = demo();
    const pid_t killed = killed_run(
        [] {
            new_pin("PIN_C");
            finish();
            qx::scripted_user().answer_question(1);
        },
        2);
    const std::string dead = std::to_string(killed);
    std::set<std::string> made;
    for (const std::string& name : tree())
        if (before.count(name) == 0) made.insert(name);
    EXPECT_TRUE(made.count("metric/demo/data/pin_c.xls")) << ::testing::PrintToString(made);
    EXPECT_TRUE(made.count("metric/demo/bitmap")) << ::testing::PrintToString(made);
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const std::string& n) {
        return n.rfind("registration.journal" + dead + "_", 0) == 0;
    })) << ::testing::PrintToString(made);

    // The list of a run killed after its rows named its data sheet: its files stay, the list goes.
    const std::string root = library("").string();
    const std::string registered = root + "metric/demo/data/pin_a.xls",
                      child = root + "metric/demo/model/pin_a_nut.prt";
    std::ofstream(child) << "x";
    dir.write("cavora/standard/registration.journal" + dead + "_99",
              "! registration journal\nfile " + registered + "\nfile " + child + "\n");
    // Put into a folder the killed run made: not listed, it stays, and so does its folder.
    std::ofstream(library("metric/demo/bitmap/mine.bmp")) << "x";

    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    std::set<std::string> expected = before;
    expected.insert({"metric/demo/model/pin_a_nut.prt", "metric/demo/bitmap", "metric/demo/bitmap/mine.bmp"});
    expect_tree(tree(), expected);
    EXPECT_EQ(demo(), rows);
    EXPECT_EQ(catalogs_below(library("metric/demo")), Names{"DEMO"});
    // The register the killed run was writing is as it was before, and takes the next entry.
    EXPECT_EQ(sheets(library("metric/demo/demo.xls")), Names{"DEMO"});
    new_pin("PIN_C");
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(first_cells(demo()), (Names{"PART", "------ PINS ------", "PIN_A", "SHARED", "PIN_C",
                                          "------ BUSHES ------", "SHARED", "BUSH_B"}));
    EXPECT_TRUE(std::filesystem::exists(library("metric/demo/data/pin_c.xls")));
}

// A new catalog in folders of its own, killed while its data sheet or its register is written:
// the next start leaves the library as it was, the catalog's folders included.
TEST_F(KilledFinish, ANewCatalogKilledAtEitherWorkbookLeavesNothing) {
    for (int kill_at : {1, 2}) {
        SCOPED_TRACE(kill_at);
        const std::set<std::string> before = tree();
        killed_run(
            [] {
                type_names("NEWCAT", "C", "P");
                next();
                choose_parameters();
                finish();
                qx::scripted_user().answer_question(1);
            },
            kill_at);
        EXPECT_NE(tree(), before);
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        expect_tree(tree(), before);
        const Names found = catalogs_below(library("metric"));
        EXPECT_EQ(std::find(found.begin(), found.end(), "NEWCAT"), found.end());
    }
}

// A new catalog's Finish killed at each rename of a file it writes (the host's whole-file
// writer): the next start leaves no working file, no text mirror of a register and no list of the
// run behind, whatever the kill point.
TEST_F(KilledFinish, AKillAtEveryRenameLeavesNoWorkingFileAfterTheNextStart) {
    const std::filesystem::path saved = dir / "library_before";
    std::filesystem::copy(library(""), saved, std::filesystem::copy_options::recursive);
    int points = 0;
    for (int kill_at = 1; kill_at < 80; ++kill_at) {
        SCOPED_TRACE(kill_at);
        std::filesystem::remove_all(library(""));
        std::filesystem::copy(saved, library(""), std::filesystem::copy_options::recursive);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ortz::test::kill_at_rename(kill_at);
            type_names("NEWCAT", "C", "P");
            next();
            choose_parameters();
            finish();
            qx::scripted_user().answer_question(1);
            qx::scripted_user().press_back();
            run();
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFSIGNALED(status)) break; // the Finish ran whole: every kill point was tried
        ++points;
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        for (const std::string& name : tree()) {
            const std::string leaf = std::filesystem::path(name).filename().string();
            EXPECT_EQ(qx::working_file_owner(leaf), 0) << name;
            EXPECT_EQ(leaf.find("_of_reg.txt"), std::string::npos) << name;
            EXPECT_EQ(leaf.find("registration.journal"), std::string::npos) << name;
        }
        // Whole or not at all: a catalog whose register is there is found (its list line added
        // when the kill came before it), one that is not found left no register.
        const Names master = sheets(library("standard_reg.xls"));
        const bool register_there = std::find(master.begin(), master.end(), "NEWCAT") != master.end() ||
                                    std::filesystem::exists(library("metric/NEWCAT/NEWCAT.xls"));
        const Names found = catalogs_below(library("metric"));
        EXPECT_EQ(std::find(found.begin(), found.end(), "NEWCAT") != found.end(), register_there);
    }
    EXPECT_GT(points, 3);
}

// Lists that cannot be trusted remove nothing: paths outside the library or climbing out of a
// folder, a list without its first line, a list that is a pipe, the list of a run still going
// (this process's own).
TEST_F(KilledFinish, ListsThatCannotBeTrustedRemoveNothing) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string root = library("").string(), dead = std::to_string(gone);
    const std::string outside = (dir / "project" / "outside.txt").string();
    for (const std::string& f : {outside, root + "metric/demo/notes.txt", root + "metric/demo/stray.txt",
                                 root + "metric/demo/live.txt"})
        std::ofstream(f) << "x";
    const std::string journal = "cavora/standard/registration.journal";
    dir.write(journal + dead + "_1", "! registration journal\nfile " + outside + "\nfile " + root +
                                         "metric/demo/data/../notes.txt\nfolder " + root +
                                         "metric/demo/model/..\n");
    dir.write(journal + dead + "_2", "file " + root + "metric/demo/stray.txt\n");
    ortz::reg::CreationJournal going;
    ASSERT_TRUE(going.open({root + "metric/demo/live.txt"}, {}, {}));
    std::ofstream(root + "metric/demo/live.txt") << "x";
    ASSERT_EQ(mkfifo(library("registration.journal" + dead + "_4").c_str(), 0600), 0);
    const std::set<std::string> before = tree();
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    std::set<std::string> expected = before;
    expected.erase("registration.journal" + dead + "_1");
    expect_tree(tree(), expected);
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(shown("registration.journal" + dead + "_2"));
    EXPECT_TRUE(shown("registration.journal" + dead + "_4"));
    EXPECT_FALSE(shown("was rolled back"));
}

// A list planted in the library, even one noting each file as it is now, removes only what it can
// show its run made: never a register, a file a register row names, a catalog list, a file reached
// through a link out of the library, or a file it did not note (a user's model, a bitmap). What it
// cannot show is told once, and the list goes.
TEST_F(KilledFinish, APlantedListRemovesNothingItDidNotMake) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::filesystem::path outside = dir / "project" / "elsewhere";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "mine.prt") << "outside";
    std::filesystem::create_symlink(outside, library("metric/demo/linked"));
    std::filesystem::create_directories(library("metric/demo/bitmap"));
    std::ofstream(library("metric/demo/bitmap/pin_a.bmp")) << "bitmap";
    std::ofstream(library("metric/demo/model/my_own.prt")) << "model";
    std::ofstream(library("metric/demo/model/pin_a.prt")) << "registered";
    // Two lists: one naming files a register names (its entry taken as registered), one not.
    struct Planted {
        int list;
        std::string file;
        bool noted; // the list notes the file as it is now
    };
    const std::vector<Planted> planted = {
        {1, "metric/demo/demo.xls", true},           {1, "metric/demo/data/pin_a.xls", true},
        {1, "metric/demo/model/pin_a.prt", true},    {1, "standard_reg.xls", true},
        {2, "metric/demo/cavora_catalog.txt", true}, {2, "metric/cavora_catalog.txt", true},
        {2, "metric/demo/linked/mine.prt", true},    {2, "metric/demo/bitmap/pin_a.bmp", false},
        {2, "metric/demo/model/my_own.prt", false}};
    std::set<std::string> expected = tree();
    for (int list : {1, 2}) {
        std::string text = "! registration journal 2\n";
        for (const Planted& p : planted) {
            if (p.list != list) continue;
            std::string listed = p.file;
            std::replace(listed.begin(), listed.end(), '/', '\\');
            text += "file " + listed + "\n";
            struct stat st {};
            ASSERT_EQ(stat(library(p.file).c_str(), &st), 0) << p.file;
            if (p.noted)
                text += "made " + std::to_string(st.st_dev) + "\t" + std::to_string(st.st_ino) + "\t" +
                        std::to_string(st.st_size) + "\t" + listed + "\n";
        }
        dir.write("cavora/standard/registration.journal" + std::to_string(gone) + "_" + std::to_string(list),
                  text);
    }
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    expect_tree(tree(), expected);
    EXPECT_EQ(ortz::test::read_file(outside / "mine.prt"), "outside");
    EXPECT_FALSE(shown("was rolled back"));
    EXPECT_TRUE(shown("that it cannot show that run made"));
    EXPECT_TRUE(shown("metric\\demo\\model\\my_own.prt"));
}

// A Finish killed while the register takes its rows, in a library then moved to another folder
// (its root elsewhere), its leftovers named after a process that runs now (this one): the next
// start rolls it back there and says so, and the part is registered by the next Finish.
TEST_F(KilledFinish, AStoppedRunIsRolledBackWhateverHasItsIdAndWhereverTheLibraryLies) {
    const std::set<std::string> before = tree();
    const Rows rows = demo();
    const std::string dead = std::to_string(killed_run(
        [] {
            new_pin("PIN_C");
            finish();
            qx::scripted_user().answer_question(1);
        },
        2));
    const std::string live = std::to_string(getpid());
    std::vector<std::filesystem::path> renamed;
    for (const auto& e : std::filesystem::recursive_directory_iterator(library("")))
        renamed.push_back(e.path());
    int named = 0;
    for (const std::filesystem::path& p : renamed) {
        std::string leaf = p.filename().string();
        for (const std::string mark : {".undo", "journal", ".~"})
            if (const size_t at = leaf.find(mark + dead); at != std::string::npos)
                leaf.replace(at + mark.size(), dead.size(), live);
        if (leaf == p.filename().string()) continue;
        std::filesystem::rename(p, p.parent_path() / leaf);
        ++named;
    }
    ASSERT_GT(named, 0);
    ASSERT_NE(tree(), before);
    const std::filesystem::path moved = dir / "moved";
    std::filesystem::create_directories(moved);
    std::filesystem::rename(dir / "cavora", moved / "cavora");
    qx::set_environment_variable("CAVORA_DIR", (moved / "cavora").string());
    qx::scripted_user().press_back();
    const int rc = run();
    std::filesystem::rename(moved / "cavora", dir / "cavora");
    qx::set_environment_variable("CAVORA_DIR", (dir / "cavora").string());
    ASSERT_EQ(rc, 0);
    expect_tree(tree(), before);
    EXPECT_EQ(demo(), rows);
    EXPECT_TRUE(shown("A registration that a stopped run cut short was rolled back"));
    EXPECT_TRUE(shown("metric\\demo\\data\\pin_c.xls"));
    new_pin("PIN_C");
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    const Names cells = first_cells(demo());
    EXPECT_NE(std::find(cells.begin(), cells.end(), "PIN_C"), cells.end());
}

TEST_F(RegistrationLibrary, CatalogAndPartNamesAreComparedIgnoringCase) {
    const std::string pin_a = bytes(library("metric/demo/data/pin_a.xls"));
    // "demo" is the catalog DEMO: the new classification joins it.
    type_names("demo", "NEWCLS", "NEW_P");
    next();
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(first_cells(demo()),
              (Names{"PART", "------ PINS ------", "PIN_A", "SHARED", "------ BUSHES ------", "SHARED",
                     "BUSH_B", "------ NEWCLS ------", "NEW_P"}));
    EXPECT_EQ(bytes(library("metric/demo/data/pin_a.xls")), pin_a);
    EXPECT_EQ(catalogs_below(library("metric/demo")), Names{"DEMO"});

    // A part named as one of another classification (in any case) could never be reached.
    const Rows rows = demo();
    qx::clear_transcript();
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 2);
    qx::scripted_user().set_text("STR_PRT", "pin_a", QX_STYLER_ACTIVATE_REASON);
    next();
    check_step("Design Steps: 1 of 3");
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(shown("The name exists, select another name for the new part."));
    EXPECT_EQ(demo(), rows);
}

TEST_F(RegistrationLibrary, RemovePartDeletesTheChosenPartNotATypedName) {
    // PIN_A of PINS is chosen; BUSH_B is typed into the field without Enter.
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 1).choose("OPT_PRT", 1);
    qx::scripted_user().set_text("STR_PRT", "BUSH_B", QX_STYLER_VALUE_CHANGED_REASON);
    qx::scripted_user().activate("ACT_PRT").answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "PIN_A (PINS, DEMO)"));
    EXPECT_EQ(first_cells(demo()),
              (Names{"PART", "------ PINS ------", "SHARED", "------ BUSHES ------", "SHARED", "BUSH_B"}));
}

TEST_F(RegistrationLibrary, TwoPartsFromOneModelGetADataSheetEach) {
    new_pin("PIN_C");
    qx::scripted_user().set_text("WIDE_NAME", "MATERIAL", QX_STYLER_VALUE_CHANGED_REASON);
    qx::scripted_user().set_text("WIDE_VALUE", "NAK80", QX_STYLER_VALUE_CHANGED_REASON).activate("CHK_PROP");
    qx::scripted_user().choose("RAD_SECT", 1);
    qx::scripted_user().set_text("WIDE_NAME", "C", QX_STYLER_VALUE_CHANGED_REASON);
    qx::scripted_user().set_text("WIDE_VALUE", "D*3", QX_STYLER_VALUE_CHANGED_REASON).activate("CHK_PROP");
    finish();
    qx::scripted_user().answer_question(1);
    // The second part of the same model: on page 1 again, a new name.
    qx::scripted_user().activate("BLO_NAV", 0).activate("BLO_NAV", 0);
    qx::scripted_user().set_text("STR_PRT", "PIN_D", QX_STYLER_ACTIVATE_REASON);
    next();
    next();
    finish();
    qx::scripted_user().answer_question(1).answer_question(1); // save; the assembly may exist: Yes
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);

    Rows reg = demo();
    ASSERT_EQ(reg.size(), 9u);
    EXPECT_EQ(reg[4], (Names{"PIN_C", "/standard/metric/demo/data", "pin_c.xs4",
                             "/standard/metric/demo/model", "rivet.prt"}));
    EXPECT_EQ(reg[5], (Names{"PIN_D", "/standard/metric/demo/data", "pin_d.xs4",
                             "/standard/metric/demo/model", "rivet.prt"}));
    // Each sheet is its own; the page-3 rows are name and value, as the engine reads them.
    for (const char* name : {"pin_c", "pin_d"}) {
        SCOPED_TRACE(name);
        sheet_table table{};
        const std::string sheet =
            library(std::string("metric/demo/data/") + name + ".xls").string() + "::Main_Sheet";
        ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, sheet.c_str(), &table), 0);
        char** names = nullptr;
        char** values = nullptr;
        ASSERT_EQ(sheet_get_keyword_list(&table, SHEET_KEY_ATTRIBUTE, &names, &values), 1);
        EXPECT_STREQ(names[0], "MATERIAL");
        EXPECT_STREQ(values[0], "NAK80");
        zb_free_str_list(&names);
        zb_free_str_list(&values);
        ASSERT_EQ(sheet_get_keyword_list(&table, SHEET_KEY_EXPRESSION, &names, &values), 1);
        EXPECT_STREQ(names[0], "C");
        EXPECT_STREQ(values[0], "D*3");
        zb_free_str_list(&names);
        zb_free_str_list(&values);
        sheet_release_memo(&table);
    }
    EXPECT_TRUE(std::filesystem::exists(library("metric/demo/bitmap/pin_d.bmp")));
}

TEST_F(RegistrationLibrary, NoToOverwritingADataSheetRegistersNothing) {
    // A data sheet of that name is there: No keeps it, and no register row names it.
    std::filesystem::copy_file(library("metric/demo/data/pin_a.xls"), library("metric/demo/data/pin_c.xls"));
    const std::string sheet = bytes(library("metric/demo/data/pin_c.xls"));
    const Rows rows = demo();
    new_pin("PIN_C");
    finish();
    qx::scripted_user().answer_question(1).answer_question(2); // save; the data sheet exists: No
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.entries("OPT_PRT"), (Names{"  ", "PIN_A", "SHARED"}));
    });
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(shown("was not written; nothing was registered."));
    EXPECT_EQ(demo(), rows);
    EXPECT_EQ(bytes(library("metric/demo/data/pin_c.xls")), sheet);
    EXPECT_FALSE(std::filesystem::exists(library("metric/demo/model/rivet.prt")));
    EXPECT_FALSE(std::filesystem::exists(library("metric/demo/bitmap/pin_c.bmp")));
}

TEST_F(RegistrationLibrary, AFailedWriteLeavesTheWorkbooksAsTheyWereAndSaysWhatFailed) {
    struct Case {
        const char* what;
        const char* message;
    } cases[] = {
        {"long cell", "a cell holds more than 135 characters"},
        {"data sheet program", "The spreadsheet program could not update"},
        {"register program", "The spreadsheet program could not update"},
        {"register write", "it is left as it was"},
        // The program refused the register's write and told why itself (its status 2): no second
        // line that it could not update the register.
        {"register refused by the program", nullptr},
    };
    const std::filesystem::path book = library("metric/demo/demo.xls");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qx::clear_transcript();
        const std::string what = c.what;
        const std::string before = bytes(book);
        if (what == "data sheet program") QX_TEST_push_process_status(1);
        if (what == "register program" || what == "register refused by the program") {
            QX_TEST_push_process_status(0); // the data sheet: carried out later
            QX_TEST_push_process_status(what == "register program" ? 1 : 2);
        }
        new_pin("PIN_C");
        if (what == "long cell") {
            qx::scripted_user().set_text("WIDE_NAME", "NOTE", QX_STYLER_VALUE_CHANGED_REASON);
            qx::scripted_user()
                .set_text("WIDE_VALUE", std::string(140, 'x'), QX_STYLER_VALUE_CHANGED_REASON)
                .activate("CHK_PROP");
        }
        if (what == "register write")
            // The register fails when it is saved: the data sheet connects and saves, the
            // register is tested, connected, and refused at its save.
            qx::scripted_user().check([](const DialogView&) {
                QX_TEST_fail_call("QX_FILE_ask_exclusive", QX_ERR_FILE_IN_USE, 1, 4);
            });
        finish();
        qx::scripted_user().answer_question(1);
        qx::scripted_user().check([](const DialogView& d) {
            QX_TEST_clear_failures();
            EXPECT_EQ(d.entries("OPT_PRT"), (Names{"  ", "PIN_A", "SHARED"}));
        });
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        QX_TEST_clear_failures();
        if (c.message != nullptr)
            EXPECT_TRUE(shown(c.message)) << qx::transcript_text();
        else
            EXPECT_FALSE(shown("The spreadsheet program could not update")) << qx::transcript_text();
        EXPECT_EQ(bytes(book), before);
        EXPECT_FALSE(std::filesystem::exists(library("metric/demo/data/pin_c.xls")));
        EXPECT_FALSE(std::filesystem::exists(library("metric/demo/model/rivet.prt")));
        EXPECT_TRUE(stray_files().empty()) << stray_files()[0];
    }
}

// A register the writer cannot write (the older binary form, as a keeper may save it) is refused
// by name once: the refusal's reason, and no second line that it could not be opened.
TEST_F(RegistrationLibrary, ARegisterOfTheOlderBinaryFormIsRefusedOnce) {
    const std::filesystem::path book = library("metric/demo/demo.xls");
    ortz::test::write_legacy_workbook(book, {{"DEMO", demo()}});
    const std::string before = bytes(book);
    new_pin("PIN_C");
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    int told = 0;
    for (const qx::TranscriptEntry& e : qx::transcript())
        told += e.text.find("is a workbook of the older binary form") != std::string::npos;
    EXPECT_EQ(told, 1) << qx::transcript_text();
    EXPECT_FALSE(shown("Cannot open")) << qx::transcript_text();
    EXPECT_EQ(bytes(book), before);
    EXPECT_FALSE(std::filesystem::exists(library("metric/demo/data/pin_c.xls")));
}

// A register of the binary form before that one (a "Book" stream, as a sheet program still saves
// it) is named as such once when its catalog is chosen, with what to do (not as a register not
// found), and left as it was.
TEST_F(RegistrationLibrary, ARegisterOfAnOlderFormStillIsNamedOnce) {
    const std::filesystem::path book = library("metric/demo/demo.xls");
    std::filesystem::remove(book);
    std::filesystem::copy_file(ortz::test::source_dir() / "tests/share/data/sheet_program_older_form.xls",
                               book);
    const std::string before = bytes(book);
    // Its catalog chosen: the register is read and refused, and no class is offered.
    qx::scripted_user().choose("OPT_CAT", 1);
    qx::scripted_user().check([](const DialogView& d) { EXPECT_FALSE(d.sensitive("OPT_CLS")); }, "no class");
    ASSERT_EQ(run(), 0);
    int told = 0;
    for (const qx::TranscriptEntry& e : qx::transcript())
        told +=
            e.text.find("demo.xls is a workbook of a binary form older than the 97-2003 form read here") !=
            std::string::npos;
    EXPECT_EQ(told, 1) << qx::transcript_text();
    EXPECT_FALSE(shown("Cannot open")) << qx::transcript_text();
    EXPECT_FALSE(shown("damaged")) << qx::transcript_text();
    EXPECT_EQ(bytes(book), before);
}

// A new catalog whose Finish fails leaves no folder of its own behind: its files go, and so do the
// folders it made for them.
TEST_F(RegistrationLibrary, AFailedNewCatalogLeavesNoFolder) {
    const std::vector<std::filesystem::path> before = [&] {
        std::vector<std::filesystem::path> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(library("metric")))
            all.push_back(e.path());
        return all;
    }();
    type_names("NEWCAT", "C", "P");
    next();
    choose_parameters();
    QX_TEST_push_process_status(1); // the data sheet's spreadsheet program fails
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    QX_TEST_clear_failures();
    EXPECT_TRUE(shown("The spreadsheet program could not update")) << qx::transcript_text();
    std::vector<std::filesystem::path> after;
    for (const auto& e : std::filesystem::recursive_directory_iterator(library("metric")))
        after.push_back(e.path());
    std::sort(after.begin(), after.end());
    std::vector<std::filesystem::path> expected = before;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
}

// The same with the entry's files in folders nested below new ones: every folder the Finish made
// goes again, the upper ones included.
TEST_F(RegistrationLibrary, AFailedNewCatalogLeavesNoNestedFolder) {
    type_names("NEWCAT", "C", "P");
    qx::scripted_user()
        .set_text("STR_MOD", "/standard/metric/NEWCAT/parts/model/rivet.prt", QX_STYLER_VALUE_CHANGED_REASON)
        .set_text("STR_BIT", "/standard/metric/NEWCAT/parts/bitmap/P.bmp", QX_STYLER_VALUE_CHANGED_REASON);
    next();
    choose_parameters();
    QX_TEST_push_process_status(1); // the data sheet's spreadsheet program fails
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    QX_TEST_clear_failures();
    EXPECT_TRUE(shown("The spreadsheet program could not update")) << qx::transcript_text();
    EXPECT_FALSE(std::filesystem::exists(library("metric/NEWCAT"))) << qx::transcript_text();
}

// A catalog list file that is a pipe, or that cannot be replaced, stops the Finish with the
// reason: nothing waits on it, the list keeps its bytes and the new catalog's files go again.
TEST_F(RegistrationLibrary, AListFileThatCannotBeReadOrReplacedStopsTheFinish) {
    // The new catalog's folder is there already, with its list file.
    const auto list = library("metric/NEWCAT/cavora_catalog.txt");
    const std::string before = "!\n! Standard part register file\n!\n";
    struct Case {
        const char* what;
        bool pipe;
        const char* told;
    } cases[] = {{"pipe", true, "not a plain file"}, {"read-only", false, "read-only"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qx::clear_transcript();
        std::filesystem::remove_all(library("metric/NEWCAT"));
        std::filesystem::create_directories(library("metric/NEWCAT"));
        if (c.pipe) {
            ASSERT_EQ(mkfifo(list.c_str(), 0644), 0);
        } else {
            std::ofstream(list, std::ios::binary) << before;
            std::filesystem::permissions(list, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
        type_names("NEWCAT", "C", "P");
        next();
        choose_parameters();
        finish();
        qx::scripted_user().answer_question(1);
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        EXPECT_TRUE(shown(c.told)) << qx::transcript_text();
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(library("metric/NEWCAT")))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"cavora_catalog.txt"});
        if (c.pipe) {
            EXPECT_TRUE(std::filesystem::is_fifo(list));
        } else {
            EXPECT_EQ(ortz::test::read_file(list), before);
        }
        qx::scripted_user().clear();
    }
    std::filesystem::remove_all(library("metric/NEWCAT"));
}

TEST_F(RegistrationLibrary, FilesOfAnEntryStayInsideTheLibrary) {
    // A path that climbs out of the data tree is refused at Next, before anything is written.
    for (const char* field : {"STR_MOD", "STR_DAT", "STR_BIT", "STR_REG"}) {
        SCOPED_TRACE(field);
        qx::clear_transcript();
        const std::string kind = std::string(field) == "STR_MOD"   ? ".prt"
                                 : std::string(field) == "STR_BIT" ? ".bmp"
                                                                   : ".xs4";
        type_names("NEWCAT", "C", "P");
        qx::scripted_user().set_text(field, "/standard/metric/../../../ESC_x" + kind,
                                     QX_STYLER_VALUE_CHANGED_REASON);
        next();
        check_step("Design Steps: 1 of 3");
        qx::scripted_user().press_back();
        ASSERT_EQ(run(), 0);
        EXPECT_TRUE(shown("does not lie inside the library"));
        EXPECT_FALSE(std::filesystem::exists(library("metric/NEWCAT")));
    }
}

TEST_F(RegistrationLibrary, AFileOfAnEntryLongerThanTheLibraryPathsIsRefusedNotCut) {
    // A path longer than the library's paths is refused at Next with a message naming it, before
    // anything is written; a cut one would name another file.
    const std::string path =
        "/standard/metric/NEWCAT/model/" + std::string(LIBRARY_PATH_BUFSIZE, 'p') + ".prt";
    type_names("NEWCAT", "C", "P");
    qx::scripted_user().set_text("STR_MOD", path, QX_STYLER_VALUE_CHANGED_REASON);
    next();
    check_step("Design Steps: 1 of 3");
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(shown("longer than the host takes and is not used (256 bytes at most): " + path))
        << qx::transcript_text();
    EXPECT_FALSE(std::filesystem::exists(library("metric/NEWCAT")));
}

TEST_F(RegistrationLibrary, ADataTreeAtALongPathTakesNewParts) {
    // The register's absolute path is longer than a table cell: it no longer decides whether
    // the register can be written.
    const std::filesystem::path deep = dir / std::string(100, 'd');
    std::filesystem::create_directories(deep);
    std::filesystem::rename(dir / "cavora", deep / "cavora");
    qx::set_environment_variable("CAVORA_DIR", (deep / "cavora").string());
    const std::filesystem::path book = deep / "cavora" / "standard" / "metric" / "demo" / "demo.xls";
    ASSERT_GT(book.string().size(), 135u);
    new_pin("PIN_C");
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    const Rows reg = read_sheet(book.string() + "::DEMO");
    ASSERT_EQ(reg.size(), 8u);
    EXPECT_EQ(reg[4][0], "PIN_C");
    EXPECT_EQ(sheets(book), Names{"DEMO"});
    EXPECT_FALSE(qx::transcript_has_text("Temporary_Format"));
}

TEST_F(RegistrationLibrary, ShippedCatalogsOfTheMasterRegisterCanBeRegisteredInto) {
    zb_free_str_list(&client.catalog_names);
    zb_free_str_list(&client.catalog_specs);
    zb_add_str_list(&client.catalog_names, "ORTZ_SCREW");
    zb_add_str_list(&client.catalog_specs, "/standard/standard_reg.xs4::SCREW_MM");
    // Washers is the fourth classification of the screw catalog.
    qx::scripted_user().choose("OPT_CAT", 1).choose("OPT_CLS", 4);
    qx::scripted_user().set_text("STR_PRT", "WASHER_X", QX_STYLER_ACTIVATE_REASON);
    qx::scripted_user().check([](const DialogView& d) {
        EXPECT_EQ(d.text("STR_CLS"), "Washers");
        EXPECT_EQ(d.text("STR_DAT"), "/standard/metric/screw/data/washer_x.xs4");
        EXPECT_EQ(d.text("STR_MOD"), "/standard/metric/screw/model/rivet.prt");
    });
    next();
    choose_parameters();
    finish();
    qx::scripted_user().answer_question(1);
    qx::scripted_user().press_back();
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(shown("Cannot find the data file"));
    EXPECT_FALSE(shown("There is no BITMAP section in data file."));
    const Names cells = first_cells(read_sheet(library("standard_reg.xls").string() + "::SCREW_MM"));
    auto at = std::find(cells.begin(), cells.end(), "----Washers----");
    ASSERT_NE(at, cells.end());
    EXPECT_EQ(*(at + 2), "WASHER_X");
    EXPECT_TRUE(std::filesystem::exists(library("metric/screw/data/washer_x.xls")));
}

} // namespace
