// Operations of the standard-part dialog on a placed part: removing it takes away the pockets it
// cut into the plates, in the plates' own solids.
#include "engine_fixture.h"

#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_operations.h"
#include "ortzshare/dialog_items.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/concept.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/ui.h"
#include "qx/undo.h"
#include "std_dialogs/std_operations_internal.h"

#include <vector>

namespace {

// Builds a plate part with a 100 x 80 x 20 block and two tool parts, pin and screw, each holding
// one cylinder. It places all three in top and cuts both cylinders out of the plate, so each test
// starts with pockets at (30, 30) and (60, 40) in the plate's coordinates.
class StdRemovePockets : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        plate = make("plate.prt");
        plate_body = body_of_new(plate, [] {
            double corner[3] = {0, 0, 0};
            const char* sizes[3] = {"100", "80", "20"};
            tag_t f = NULL_TAG;
            EXPECT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
            return f;
        });
        // Each tool part gets the integer attribute ZB_STANDARD_PART = 1 before its body is made.
        // Its cylinder starts at z -10 along +Z, below the plate's bottom face at z 0.
        for (const char* name : {"pin.prt", "screw.prt"}) {
            tag_t part = make(name);
            QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
            tools.push_back(body_of_new(part, [] {
                double origin[3] = {0, 0, -10}, up[3] = {0, 0, 1};
                tag_t f = NULL_TAG;
                EXPECT_EQ(QX_MODL_create_cylinder(origin, up, "40", "6", &f), 0);
                return f;
            }));
        }
        top = make("top.prt");
        plate_occ = add(top, "plate.prt", 0, 0);
        // contexts keeps the occurrences in the same order as tools, pin first, so contexts[i] is
        // where tools[i] sits when the pocket is cut.
        contexts = {add(top, "pin.prt", 30, 30), add(top, "screw.prt", 60, 40)};
        // Both tools cut the plate in one subtract.
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
        tag_t* subtracts = nullptr;
        // The plate is the work part here, so the subtract feature is created in the plate's own
        // model. The returned feature array is freed at once.
        ASSERT_EQ(QX_MODL_create_pocket(1, &plate_body, 2, tools.data(), contexts.data(), &subtracts), 0);
        QX_free(subtracts);
        // Later dialog runs and checks start from top as the work part.
        ASSERT_EQ(ASSY_set_work_part(top), 0);
    }
    void TearDown() override {
        // Clears the saved standard-part occurrence so one test's choice does not carry into the
        // next. The scripted user's report must be empty before it is cleared.
        kq_set_std_occ_save(NULL_TAG);
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // Makes part the work part before calling make_feature, so the feature is created in that
    // part. It returns the body of that feature.
    template <class Make> static tag_t body_of_new(tag_t part, Make make_feature) {
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        tag_t body = NULL_TAG;
        QX_MODL_ask_feat_body(make_feature(), &body);
        return body;
    }
    // Places file in parent at (x, y, 0) with unchanged X and Y axes. It returns the new
    // instance's occurrence under parent's root occurrence, not the instance.
    tag_t add(tag_t parent, const char* file, double x, double y) {
        double origin[3] = {x, y, 0};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), "", "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        return QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(parent), inst);
    }
    // Tests a point at mid-thickness, z 10, against the plate's prototype body, so pockets are
    // seen in the plate's own solid. The tests read 1 as inside and 2 as outside.
    int in_plate(double x, double y) const {
        double point[3] = {x, y, 10};
        int result = 0;
        EXPECT_EQ(QX_MODL_ask_point_containment(point, plate_body, &result), 0);
        return result;
    }
    tag_t top = NULL_TAG, plate = NULL_TAG, plate_body = NULL_TAG, plate_occ = NULL_TAG;
    std::vector<tag_t> tools, contexts;
};

// Items of the dialog each run builds, written as JSON objects. The adjacent raw literals join
// into one string.
constexpr const char* kRemoveItems =
    R"({"id":"OPERATION","kind":"option_menu","entries":["a","b","c","d","e","f","g"],"value":0},)"
    R"({"id":"STD_NAME","kind":"text","value":""},{"id":"STD_OPT","kind":"option_menu","entries":["a"],"value":0},)"
    R"({"id":"COMPONENT_LAB","kind":"label","label":"c"},{"id":"SUBCOMPONENT","kind":"option_menu","entries":["x"],"value":0})";

TEST_F(StdRemovePockets, RemovingAPartFillsItsPocketAndKeepsTheOthers) {
    constexpr int kInside = 1, kOutside = 2;
    // Before any removal both hole centres are outside the plate and the point (45, 35) between
    // them is inside. Later changes therefore come from the removal.
    ASSERT_EQ(in_plate(30, 30), kOutside);
    ASSERT_EQ(in_plate(60, 40), kOutside);
    ASSERT_EQ(in_plate(45, 35), kInside);
    // The pin's occurrence is saved before the dialog runs; the checks after the run show the
    // pin's pocket gone.
    kq_set_std_occ_save(contexts[0]);
    qx::scripted_user().answer_question(2); // the pin's file stays
    // The dialog's selection (the pin picked) is cleared by the Remove.
    ASSERT_EQ(run_in_dialog(dir, kRemoveItems,
                            [&](int dialog) {
                                // The dialog must have a selection. The pin is added to it so the
                                // test can show that the run empties it.
                                int selection = 0;
                                ASSERT_EQ(ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection), 0);
                                ASSERT_NE(selection, 0);
                                const unsigned int picked = contexts[0];
                                ASSERT_EQ(QX_UI_add_to_sel_list(selection, 1, &picked, 0), 0);
                                EXPECT_EQ(zb_std_run_operation(dialog, nullptr, 5), 0);
                                int count = -1;
                                unsigned int* objects = nullptr;
                                EXPECT_EQ(QX_UI_ask_sel_object_list(selection, &count, &objects), 0);
                                EXPECT_EQ(count, 0);
                                QX_free(objects);
                            }),
              0);
    // The screw is still the first occurrence of its own part in top, so the run took away only
    // the pin.
    EXPECT_EQ(QX_ASSEM_ask_first_occ_of_part(top, QX_ASSEM_ask_prototype_of_occ(contexts[1])), contexts[1]);
    // The pin's hole is solid plate again; the screw's hole is still cut.
    EXPECT_EQ(in_plate(30, 30), kInside);
    EXPECT_EQ(in_plate(60, 40), kOutside);
    // The screw's tool body still has exactly one linked copy, the one the plate's remaining
    // subtract uses.
    int n = 0;
    tag_t* copies = nullptr;
    ASSERT_EQ(QX_MODL_ask_linked_copies(tools[1], NULL_TAG, &n, &copies), 0);
    EXPECT_EQ(n, 1);
    QX_free(copies);

    // Removing the screw too leaves the plate whole.
    kq_set_std_occ_save(contexts[1]);
    qx::scripted_user().answer_question(2);
    ASSERT_EQ(run_in_dialog(dir, kRemoveItems,
                            [&](int dialog) { EXPECT_EQ(zb_std_run_operation(dialog, nullptr, 5), 0); }),
              0);
    EXPECT_EQ(in_plate(60, 40), kInside);
    int n_features = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(plate, &n_features, &features), 0);
    EXPECT_EQ(n_features, 1); // the block alone
    QX_free(features);
}

TEST_F(StdRemovePockets, PocketsThatStay) {
    // A core block copying the screw in the parting part keeps its copy; every pocket of a
    // workpiece in a project of the new-style template stays.
    tag_t parting = make("parting.prt");
    // The parting part carries the string attribute ZB_SHRINKAGE and sits in top at the origin.
    // The screw's tool body is then copied into it, in the screw's context.
    QX_ATTR_assign_string(parting, "ZB_SHRINKAGE", "1.005");
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    add(top, "parting.prt", 0, 0);
    ASSERT_EQ(ASSY_set_work_part(parting), 0);
    tag_t copy = NULL_TAG, copy_body = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_linked_body(tools[1], contexts[1], nullptr, 0, &copy), 0);
    QX_MODL_ask_feat_body(copy, &copy_body);
    // The copy's body is named ZB_CORE_BLOCK. After the screw's removal this copy is still the
    // parting part's one feature.
    ASSERT_EQ(QX_OBJ_set_name(copy_body, "ZB_CORE_BLOCK"), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    // Flags the pin's prototype with ZB_WORKPIECE and turns the new-style template on; with both
    // set, removing the pin leaves its pocket cut.
    QX_ATTR_assign_integer(QX_ASSEM_ask_prototype_of_occ(contexts[0]), "ZB_WORKPIECE", 1);
    QX_TOOLING_set_new_style_template(1);
    kq_set_std_occ_save(contexts[0]);
    qx::scripted_user().answer_question(2);
    ASSERT_EQ(run_in_dialog(dir, kRemoveItems,
                            [&](int dialog) { EXPECT_EQ(zb_std_run_operation(dialog, nullptr, 5), 0); }),
              0);
    EXPECT_EQ(in_plate(30, 30), 2); // the workpiece's pocket stays
    // The template is turned off before the screw goes, so the screw's pocket is filled (1,
    // inside).
    QX_TOOLING_set_new_style_template(0);
    kq_set_std_occ_save(contexts[1]);
    qx::scripted_user().answer_question(2);
    ASSERT_EQ(run_in_dialog(dir, kRemoveItems,
                            [&](int dialog) { EXPECT_EQ(zb_std_run_operation(dialog, nullptr, 5), 0); }),
              0);
    EXPECT_EQ(in_plate(60, 40), 1);
    int n = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(parting, &n, &features), 0);
    EXPECT_EQ(n, 1); // the core block's copy
    QX_free(features);
}

TEST_F(StdRemovePockets, EachHostCallFailingInTurn) {
    // Whatever fails, the screw keeps its pocket: the pin's pocket goes whole or not at all.
    for (int n = 1; n < 2000; ++n) {
        SCOPED_TRACE(n);
        int before = 0;
        ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "before", &before), 0);
        kq_set_std_occ_save(contexts[0]);
        qx::scripted_user().answer_question(2);
        QX_TEST_fail_nth_call(n, 1);
        // The run's result is not checked, since a failure is expected on most passes.
        run_in_dialog(dir, kRemoveItems, [&](int dialog) { zb_std_run_operation(dialog, nullptr, 5); });
        // If the run made fewer than n calls, no failure was injected and every failing point has
        // been tried. The loop stops there, and one removal is expected to make more than 50
        // calls.
        bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        qx::scripted_user().clear();
        EXPECT_EQ(in_plate(60, 40), 2);
        int features = 0;
        tag_t* list = nullptr;
        QX_MODL_ask_features_of_part(plate, &features, &list);
        QX_free(list);
        // The block and the subtract of both copies, or the block, the screw's copy and its subtract.
        EXPECT_EQ(features, in_plate(30, 30) == 2 ? 4 : 3);
        // Undoes to the mark set before the run, whatever state the failure left, then deletes the
        // mark.
        ASSERT_EQ(UNDO_TQ_undo_to_mark(before, nullptr), 0);
        UNDO_TQ_delete_mark(before, nullptr);
        if (reached) {
            EXPECT_GT(n, 50);
            break;
        }
    }
}

} // namespace

namespace {

// The design document a data sheet names: an address or a file, opened by the host's browser.
class StdDesignDocument : public EngineFixture {};

// Each text is opened against the sheet at lib/pins/sheet.xls. A relative path is taken from the
// sheet's folder, so "../docs/pin.txt" reaches lib/docs/pin.txt, and text after a comma is
// dropped.
TEST_F(StdDesignDocument, AddressesAndFilesAreOpenedAndMissingOnesReported) {
    dir.write("lib/pins/sheet.xls", "x");
    dir.write("lib/docs/pin.txt", "how to use the pin");
    dir.write("outside/manual.pdf", "manual");
    const std::string sheet = spec("lib/pins/sheet.xls");
    struct Case {
        std::string text;
        std::string opened; // "" : nothing opened
    } cases[] = {
        {"https://example.com/pins.html", "https://example.com/pins.html"},
        {"ftp://files.example.com/pin.pdf,second", "ftp://files.example.com/pin.pdf"},
        {spec("outside/manual.pdf"), spec("outside/manual.pdf")},
        {"../docs/pin.txt", "pin.txt"},
        {"./missing.pdf", ""},
        {"C:\\nowhere\\manual.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The transcript is cleared per case so each check sees only that case's messages.
        qx::clear_transcript();
        int rc = zb_std_open_design_document(c.text.c_str(), sheet.c_str());
        EXPECT_EQ(rc, c.opened.empty() ? -1 : 0);
        // A missing file returns -1, writes "Failed to find the file" and pushes no help entry
        // naming "browser".
        if (c.opened.empty()) {
            EXPECT_TRUE(qx::transcript_has_text("Failed to find the file"));
            EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "browser"));
        } else {
            EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, c.opened))
                << qx::transcript_text();
        }
    }
    // A document the host cannot open is reported.
    qx::clear_transcript();
    // Makes QX_UI_show_help_browser fail, so an address that opened above now returns -1 and is
    // reported.
    QX_TEST_fail_call("QX_UI_show_help_browser", 1, 1, 0);
    EXPECT_EQ(zb_std_open_design_document("https://example.com/pins.html", sheet.c_str()), -1);
    QX_TEST_clear_failures();
    EXPECT_TRUE(qx::transcript_has_text("Failed to open the file"));
}

} // namespace
