// The data-sheet stepper over a small sheet with a scripted pause dialog and a recorder in place of
// the placement; and the stepper's add loop placing the shipped ejector pin itself.
#include "moldbase_fixture.h"
#include "sheet_rows_fixture.h"
#include "std_add_road_fixture.h"

#include "ortzcomint/std_debug.h"
#include "qx/csys.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/undo.h"
#include "std_dialogs/std_debug_internal.h"

#include <string>
#include <vector>

namespace {

using Combination = std::vector<std::string>;
using ortz::test::MemorySheet;

// Records: R1 with two lists and a range (8 combinations), R2 with single values.
std::vector<MemorySheet::Row> two_records(bool end_first = false) {
    // The header row names the columns. With end_first, an END row follows the header at once, so
    // the stepper finds no records before END.
    std::vector<MemorySheet::Row> rows = {std::vector<std::string>{"NAME", "D", "L", "H"}};
    if (end_first) rows.push_back(std::vector<std::string>{"END"});
    rows.push_back(std::vector<std::string>{"R1", "6,8", "10,12", "5~9"});
    rows.push_back(std::vector<std::string>{"R2", "3", "4", "5"});
    rows.push_back(std::vector<std::string>{"END"});
    return rows;
}

// Registers the folder that holds the pause dialog and makes a work part. It then replaces
// placement with a recorder that keeps each combination's names and values, and clears the error
// log so that log_lines sees only this test's output.
class StdDebugStepper : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        make("work.prt"); // ranges are evaluated in the work part
        // Each placement pushes its name row and value row, so placed[i] lines up with
        // placed_names[i].
        ortz::set_debug_placement([this](const Combination& names, const Combination& values) {
            placed_names.push_back(names);
            placed.push_back(values);
        });
        qx::clear_error_log();
    }
    // The recorder is removed before teardown. An empty report means the scripted user used up
    // every action it was given.
    void TearDown() override {
        ortz::set_debug_placement(nullptr);
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // Starts the stepper with dialog 0, a fresh zeroed client, model "pin.prt" and no occurrence
    // list.
    int run(MemorySheet& sheet) {
        kq_std_client_data client{};
        return zb_add_std_part_debug_ui(0, &client, sheet.get(), "pin.prt", nullptr);
    }
    // Returns the text of each error-log entry, in log order.
    static std::vector<std::string> log_lines() {
        std::vector<std::string> out;
        for (const auto& e : qx::error_log())
            out.push_back(e.text);
        return out;
    }
    std::vector<Combination> placed, placed_names;
};

// R1 gives 2 × 2 × 2 = 8 combinations: D is 6 or 8, L is 10 or 12, and the range 5~9 gives its
// ends, 5 and 9. With R2's one combination that makes 9. The first pause comes after the first
// placement; END runs the remaining 8 and pauses again with the list back on R1.
TEST_F(StdDebugStepper, EndRunsEveryCombinationRightmostFastestThenPausesOnceMore) {
    MemorySheet sheet(two_records());
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.label("RESULT"), "Steps: 1"); });
    user.activate("END");
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.label("RESULT"), "Steps: 9");
        EXPECT_EQ(v.label("DIM_NAME"), "NAME = ");
        EXPECT_EQ(v.entries("LIST"), (std::vector<std::string>{"R1", "R2"}));
        EXPECT_EQ(v.selected("LIST"), std::vector<int>{0});
    });
    user.press_cancel();
    EXPECT_EQ(run(sheet), 0);
    // H varies fastest, then L, then D. Range ends are printed as " 5.00" and " 9.00", while a
    // plain value such as R2's "5" stays as text.
    const std::vector<Combination> expected = {
        {"R1", "6", "10", " 5.00"}, {"R1", "6", "10", " 9.00"}, {"R1", "6", "12", " 5.00"},
        {"R1", "6", "12", " 9.00"}, {"R1", "8", "10", " 5.00"}, {"R1", "8", "10", " 9.00"},
        {"R1", "8", "12", " 5.00"}, {"R1", "8", "12", " 9.00"}, {"R2", "3", "4", "5"}};
    EXPECT_EQ(placed, expected);
    ASSERT_FALSE(placed_names.empty());
    EXPECT_EQ(placed_names[0], (Combination{"NAME", "D", "L", "H"}));
    // After the run, the stepper's mode is 0.
    EXPECT_EQ(ortz::debug_stepper_state().mode, 0);

    // Each record's table goes to the diagnostic output, a dashed line before each placement.
    auto lines = log_lines();
    auto count = [&](const std::string& text) { return std::count(lines.begin(), lines.end(), text); };
    EXPECT_EQ(count("Name  NAME  D    L      H    "), 1);
    EXPECT_EQ(count("Value R1    6,8  10,12  5~9  "), 1);
    EXPECT_EQ(count("Value R2    3  4  5  "), 1);
    EXPECT_EQ(count(std::string(62, '-')), 9);
}

// Each case scripts the pause dialog. Case "restart" shows the step count going back to 1 when
// END's final pause is followed by STEP: the 9 placements of the first walk plus 1 of the new
// walk, which starts again at R1.
TEST_F(StdDebugStepper, PausesFollowTheChosenModeAndAJumpGoesToTheChosenRecord) {
    struct Case {
        const char* name;
        std::function<void(qx::ScriptedUser&)> script;
        std::vector<std::string> first_values; // first value of every placement, in order
        int steps;
    };
    const std::vector<Case> cases = {
        // STEP pauses after each placement: two steps, then the close box ends the run.
        {"step", [](qx::ScriptedUser& u) { u.activate("STEP").press_cancel(); }, {"R1", "R1"}, 2},
        // RECORD runs the rest of the record, then pauses.
        {"record", [](qx::ScriptedUser& u) { u.activate("RECORD").press_cancel(); },
         std::vector<std::string>(8, "R1"), 8},
        // Another record chosen in the list, then STEP: the walk goes on there.
        {"jump",
         [](qx::ScriptedUser& u) { u.choose("LIST", 1).activate("STEP").press_cancel(); },
         {"R1", "R2"},
         2},
        // After END the final pause restarts the walk from the first record.
        {"restart", [](qx::ScriptedUser& u) { u.activate("END").activate("STEP").press_cancel(); },
         std::vector<std::string>{"R1", "R1", "R1", "R1", "R1", "R1", "R1", "R1", "R2", "R1"}, 1},
        // DATA and TEXT make the dialog again in the same pause.
        {"reopen",
         [](qx::ScriptedUser& u) { u.activate("DATA").activate("TEXT").activate("STEP").press_cancel(); },
         {"R1", "R1"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Placements are cleared and the sheet is built again, so each case starts from the first
        // record.
        placed.clear();
        MemorySheet sheet(two_records());
        c.script(qx::scripted_user());
        EXPECT_EQ(run(sheet), 0);
        std::vector<std::string> firsts;
        for (const auto& p : placed)
            firsts.push_back(p[0]);
        EXPECT_EQ(firsts, c.first_values);
        EXPECT_EQ(ortz::debug_stepper_state().steps, c.steps);
        EXPECT_EQ(qx::scripted_user().report(), "");
    }
}

// An H range whose upper end cannot be evaluated is placed as the raw text, once. The log names
// the range.
TEST_F(StdDebugStepper, ARangeThatCannotBeEvaluatedIsPlacedAsItStands) {
    MemorySheet sheet({std::vector<std::string>{"NAME", "H"}, std::vector<std::string>{"R1", "5~<NOPE>"},
                       std::vector<std::string>{"END"}});
    qx::scripted_user().press_cancel();
    EXPECT_EQ(run(sheet), 0);
    EXPECT_EQ(placed, (std::vector<Combination>{{"R1", "5~<NOPE>"}}));
    auto lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Range 5~<NOPE> cannot be evaluated"), lines.end());
}

// The sheet ends before any record, yet the pause dialog still opens once, showing no steps and an
// empty list.
TEST_F(StdDebugStepper, ASheetStartingWithEndPlacesNothingAndShowsNoSteps) {
    MemorySheet sheet(two_records(true));
    qx::scripted_user().check([](const qx::DialogView& v) {
        EXPECT_EQ(v.label("RESULT"), "Steps: 0");
        EXPECT_TRUE(v.entries("LIST").empty());
    });
    qx::scripted_user().press_cancel();
    EXPECT_EQ(run(sheet), 0);
    EXPECT_TRUE(placed.empty());
}

// After the host reset the work part is made again. The pause dialog file cannot be found, so only
// the first placement happens, something is written to stdout, and the mode is back to 0.
TEST_F(StdDebugStepper, APauseDialogThatCannotBeMadeStopsTheRun) {
    QX_TEST_reset_host(); // no dialog folders: "kq_std_debug.dlg" is not found
    make("work.prt");
    MemorySheet sheet(two_records());
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(sheet), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(placed.size(), 1u); // the first placement, then the pause fails and the run ends
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(ortz::debug_stepper_state().mode, 0);
}

// ---- the stepper's add loop on the shipped ejector pin ----

class StdDebugAddLoop : public StdAddRoadFixture {};

// Runs the add loop from inside the ejector-pin dialog that StdAddRoadFixture opens, with POSITION
// set to WCS. Install type 1 places the library file itself rather than an installed copy.
TEST_F(StdDebugAddLoop, PlacesTheLibraryFileItselfWithTheGivenPairs) {
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS");
    const std::string library =
        ortz::test::binary_path("/data/cavora/standard/metric/ejector/ejector_pin.prt");
    // It is static because the post_add callback is a capture-less lambda that can only reach
    // statics. It is reset to 0 because a static keeps its value from earlier runs.
    static int post_adds = 0;
    post_adds = 0;
    user.check([&](const qx::DialogView& v) {
        kq_std_client_data client{};
        client.install_type = 1;
        client.post_add = [](tag_t, kq_std_client_data*) { return ++post_adds; };
        sheet_table sheet{};
        // The sheet is the one the ejector-pin dialog has already read.
        kq_ask_sheet_data(&sheet);
        qx_list_p_t list = nullptr;
        ASSERT_EQ(QX_LIST_create(&list), 0);
        // Names and values are paired until either ends: CATALOG_LENGTH has no value.
        const char* names[] = {"PIN_DIA", "CATALOG_LENGTH", nullptr};
        const char* values[] = {"5", nullptr};
        EXPECT_EQ(zb_add_std_part_debug(v.id(), &client, &sheet, library.c_str(), list,
                                        const_cast<char**>(names), const_cast<char**>(values)),
                  0);
        int count = 0;
        QX_LIST_ask_count(list, &count);
        EXPECT_EQ(count, 1);
        // The add sets the client's edited occurrence and puts one occurrence in the list.
        EXPECT_NE(client.edited_occurrence, NULL_TAG);
        QX_LIST_delete(&list);
        // No rows: nothing starts.
        sheet_table empty{};
        EXPECT_EQ(zb_add_std_part_debug(v.id(), &client, &empty, library.c_str(), nullptr, nullptr, nullptr),
                  -1);
    });
    user.press_cancel();
    // Cancelling the dialog ends kq_anycatalog. The single post_add call and single component show
    // that the loop ran once.
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_EQ(post_adds, 1);
    auto added = components();
    ASSERT_EQ(added.size(), 1u) << qx::transcript_text();
    tag_t part = QX_ASSEM_ask_child_of_instance(added[0]);
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    EXPECT_EQ(std::filesystem::path(file), std::filesystem::path(library)); // not installed: the file itself
    EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 5);
    int value = 0, found = 0;
    QX_ATTR_ask_integer(part, "ZB_STANDARD_PART_ROOT", &value, &found);
    // The placed part is marked as a standard-part root with the value 1.
    EXPECT_TRUE(found && value == 1);
}

} // namespace

namespace {

// The debug add loop on a part of the test's own, in a dialog of the items it reads.
class StdDebugAddLoopParts : public EngineFixture {
protected:
    // Saves lib.prt so it can be placed from its file, then makes asm.prt the work part that
    // receives the components.
    void SetUp() override {
        EngineFixture::SetUp();
        library = make("lib.prt");
        ASSERT_EQ(QX_PART_save(library), 0);
        top = make("asm.prt");
        ASSERT_EQ(ASSY_set_work_part(top), 0);
    }
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // Builds the dialog item list that the add loop reads. STD_OPT is visible only for edit, with
    // value 1. POSITION takes its index as text, so "2" is "POINT PATTERN" and "3" is "MATE".
    static std::string items(const char* position, bool edit, const std::string& name) {
        return std::string(R"({"id":"STD_NAME","kind":"text","value":")") + name + R"("},)" +
               R"({"id":"STD_OPT","kind":"option_menu","entries":["Add","Edit"],"value":)" +
               (edit ? "1" : "0") + R"(,"visible":)" + (edit ? "true" : "false") + "}," +
               R"({"id":"POSITION","kind":"option_menu","entries":["WCS","POINT","POINT PATTERN","MATE"],"value":)" +
               position + "}";
    }
    // Copies the instances under top into a vector and frees the host's array.
    std::vector<tag_t> components() const {
        int n = 0;
        tag_t* instances = nullptr;
        QX_ASSEM_ask_instances(top, &n, &instances);
        std::vector<tag_t> out(instances, instances + n);
        QX_free(instances);
        return out;
    }
    tag_t library = NULL_TAG, top = NULL_TAG;
};

// Each case sets the application, the POSITION entry and the component type of the record. Only
// application 2 with type 45 writes KQ_COMPONENT_TYPE and SVX_INSERT_GROUP_ROOT. POINT places one
// copy per answered point until a response of 1.
TEST_F(StdDebugAddLoopParts, PositionsAndApplicationsDecideCopiesAndAttributes) {
    struct Case {
        const char* name;
        int app;
        const char* position; // entry index of POSITION
        int type;             // component type of the client's record
        std::function<void()> script;
        std::size_t copies;
        bool type_attributes; // KQ_COMPONENT_TYPE and SVX_INSERT_GROUP_ROOT written
    };
    const std::vector<Case> cases = {
        {"die insert group", 2, "0", 45, [] {}, 1, true},
        {"die type 60", 2, "0", 60, [] {}, 1, false},
        {"mold", 1, "0", 45, [] {}, 1, false},
        {"point pattern: one copy", 1, "2", 0, [] {}, 1, false},
        {"points until a cancel", 1, "1", 0,
         [] {
             qx::scripted_user().answer_point({10, 20, 0}).answer_point({30, 40, 0}).answer_response(1);
         },
         2, false},
        // MATE: a constructed point and the host's mating command at once, until the constructor is left.
        {"mate", 1, "3", 0,
         [] {
             qx::scripted_user().answer_point({5, 6, 0}).answer_response(1);
         },
         1, false},
    };
    MemorySheet sheet({std::vector<std::string>{"NAME", "D"}, std::vector<std::string>{"A", "1"},
                       std::vector<std::string>{"END"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_app(c.app);
        int mark = 0;
        // Each case undoes back to its own mark at the end, so every case starts with an empty
        // assembly.
        UNDO_TQ_set_mark(QX_UNDO_invisible, "case", &mark);
        int info[3] = {c.type, 0, 0};
        kq_std_client_data client{};
        // Type 0 leaves component_info null, so the client has no record of a component type.
        client.component_info = c.type != 0 ? info : nullptr;
        qx_list_p_t list = nullptr;
        ASSERT_EQ(QX_LIST_create(&list), 0);
        c.script();
        run_in_dialog(dir, items(c.position, false, ""), [&](int dialog) {
            EXPECT_EQ(zb_add_std_part_debug(dialog, &client, sheet.get(), spec("lib.prt").c_str(), list,
                                            nullptr, nullptr),
                      0);
        });
        auto added = components();
        ASSERT_EQ(added.size(), c.copies);
        int count = 0;
        QX_LIST_ask_count(list, &count);
        EXPECT_EQ(static_cast<std::size_t>(count), c.copies);
        QX_LIST_delete(&list);
        // Every instance's child is lib.prt itself, not a copy of it.
        for (tag_t instance : added)
            EXPECT_EQ(QX_ASSEM_ask_child_of_instance(instance), library);
        int value = 0, found = 0;
        QX_ATTR_ask_integer(library, "KQ_COMPONENT_TYPE", &value, &found);
        EXPECT_EQ(found != 0, c.type_attributes);
        char text[QX_NAME_BUFSIZE] = "";
        QX_ATTR_ask_string(library, "SVX_INSERT_GROUP_ROOT", text, &found);
        EXPECT_EQ(found != 0, c.type_attributes);
        QX_ATTR_ask_integer(library, "ZB_STANDARD_PART_ROOT", &value, &found);
        EXPECT_TRUE(found && value == 1);
        EXPECT_EQ(CONTEXT_ask_work_part(), top);
        // MATE places the copy at the constructed point (5, 6, 0) and starts the host's mating
        // command, which the transcript records as "option 0".
        if (std::string(c.name) == "mate") {
            double origin[3], matrix[9], transform[4][4];
            char part_name[QX_FSPEC_BUFSIZE], name[QX_NAME_BUFSIZE], refset[QX_NAME_BUFSIZE];
            ASSERT_EQ(
                QX_ASSEM_ask_component_data(added[0], part_name, refset, name, origin, matrix, transform), 0);
            EXPECT_DOUBLE_EQ(origin[0], 5);
            EXPECT_DOUBLE_EQ(origin[1], 6);
            EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::CommandClass, "option 0"));
        }
        UNDO_TQ_undo_to_mark(mark, nullptr);
        UNDO_TQ_delete_mark(mark, nullptr);
    }
}

// Whatever host call fails, the work part, the WCS and the assembly options come back and the list
// holds only live occurrences.
TEST_F(StdDebugAddLoopParts, EveryHostCallFailingInTurn) {
    // This sheet has no END row. Each pass makes the nth host call fail, with n going up from 1,
    // and checks afterwards that the work part, the WCS and the load options are as they were
    // before.
    MemorySheet sheet({std::vector<std::string>{"NAME", "D"}, std::vector<std::string>{"A", "1"}});
    QX_ASSEM_options_t before{};
    QX_ASSEM_ask_assem_options(&before);
    tag_t wcs = NULL_TAG;
    QX_CSYS_ask_wcs(&wcs);
    run_in_dialog(dir, items("0", false, ""), [&](int dialog) {
        bool finished = false;
        for (int n = 1; n < 2000 && !finished; ++n) {
            SCOPED_TRACE(n);
            int mark = 0;
            ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, "run", &mark), 0);
            qx_list_p_t list = nullptr;
            ASSERT_EQ(QX_LIST_create(&list), 0);
            kq_std_client_data client{};
            QX_TEST_fail_nth_call(n, 1);
            int rc = zb_add_std_part_debug(dialog, &client, sheet.get(), spec("lib.prt").c_str(), list,
                                           nullptr, nullptr);
            // A run that made fewer than n host calls never reached the failure, so it was a clean
            // run and the loop stops.
            finished = QX_TEST_ask_call_count() < n;
            QX_TEST_fail_nth_call(0, 0);
            QX_TEST_clear_failures();
            EXPECT_TRUE(rc == 0 || rc == -1);
            EXPECT_EQ(CONTEXT_ask_work_part(), top);
            tag_t now = NULL_TAG;
            QX_CSYS_ask_wcs(&now);
            EXPECT_EQ(now, wcs);
            QX_ASSEM_options_t after{};
            QX_ASSEM_ask_assem_options(&after);
            EXPECT_EQ(after.load_options, before.load_options);
            EXPECT_EQ(after.load_components, before.load_components);
            EXPECT_EQ(after.load_fully, before.load_fully);
            int count = 0;
            QX_LIST_ask_count(list, &count);
            // Whatever failed, every list entry is still an occurrence.
            for (int i = 0; i < count; ++i) {
                tag_t occ = NULL_TAG;
                QX_LIST_ask_item(list, i, &occ);
                EXPECT_TRUE(QX_ASSEM_is_occurrence(occ));
            }
            if (finished) {
                // The clean run adds exactly one occurrence and makes more than ten host calls.
                EXPECT_EQ(count, 1);
                EXPECT_GT(n, 10);
            }
            QX_LIST_delete(&list);
            UNDO_TQ_undo_to_mark(mark, nullptr);
            UNDO_TQ_delete_mark(mark, nullptr);
        }
        EXPECT_TRUE(finished);
    });
}

// In edit mode STD_NAME holds the library's name. A null client, an empty path and a null list
// still return 0, and nothing is added.
TEST_F(StdDebugAddLoopParts, TheEditPassRunsWithoutClientData) {
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(library, name);
    run_in_dialog(dir, items("0", true, name), [&](int dialog) {
        MemorySheet sheet({std::vector<std::string>{"NAME", "D"}, std::vector<std::string>{"A", "1"}});
        EXPECT_EQ(zb_add_std_part_debug(dialog, nullptr, sheet.get(), "", nullptr, nullptr, nullptr), 0);
    });
    EXPECT_TRUE(components().empty());
}

} // namespace

namespace {

// MoldbaseFixture provides top, moldbase() and expression(), which the mold-base test below uses.
class StdDebugMoldbase : public MoldbaseFixture {};

// The mold-base walk hands each combination to the mold-base debug add: a list of two plate
// heights gives the shipped mold base once, changed in place to the last height.
TEST_F(StdDebugMoldbase, TheWalkAddsAndChangesTheMoldBase) {
    const std::string model = ortz::test::binary_path("/data/cavora/moldbase/metric/ortz/moldbase_2p_mm.prt");
    MemorySheet sheet({std::vector<std::string>{"A_H"}, std::vector<std::string>{"60,70"},
                       std::vector<std::string>{"END"}});
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& v) {
        // The debug walk is started from inside the mold-base dialog, whose id it takes.
        EXPECT_EQ(zb_add_moldbase_part_debug_ui(v.id(), model.c_str(), sheet.get()), 0);
    });
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.label("RESULT"), "Steps: 1"); });
    user.activate("END");
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.label("RESULT"), "Steps: 2"); });
    user.press_cancel(); // the pause dialog: the run ends
    user.press_cancel(); // the mold-base dialog
    KQ_MOLDBASE_entry();
    tag_t mb = moldbase();
    ASSERT_NE(mb, NULL_TAG);
    EXPECT_EQ(expression(mb, "A_H"), 70);
    EXPECT_EQ(ortz::debug_stepper_state().steps, 2);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

} // namespace
