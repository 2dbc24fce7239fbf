// The direct assembly constraints of a standard part: deleted through the host's update, the
// constraints that hold it for another part kept, a failing delete leaving everything as it was,
// and the removal of a part from the dialog taking its constraints with it.
#include "placement_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_operations.h"
#include "qx/journal.h"
#include "qx/journal_tooling.h"
#include "qx/positioning.h"
#include "qx/testing.h"
#include "qx/undo.h"
#include "std_dialogs/std_operations_internal.h"

namespace {

// The status value that alive() counts as a live object.
constexpr int kAlive = 3;

// top -> plate (100 x 80 x 20), pin (10 x 10 x 30) mated on the plate, and a second pin held at a
// distance from the first one.
class StdAssemblyConstraints : public PlacementFixture {
protected:
    // The plate's top face is at z 20 and both pins stand on it at x 30 and x 60. mate seats the
    // first pin's bottom face on the plate, and fix holds that pin. held is a distance constraint
    // that moves the second pin relative to the first.
    void SetUp() override {
        PlacementFixture::SetUp();
        plate = make("plate.prt");
        tag_t plate_body = block(plate, {0, 0, 0}, {"100", "80", "20"});
        pin = make("pin.prt");
        tag_t pin_body = block(pin, {-5, -5, 0}, {"10", "10", "30"});
        top = make("top.prt");
        add(top, "plate.prt");
        add(top, "pin.prt", {30, 25, 20});
        add(top, "pin.prt", {60, 25, 20});
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        tag_t plate_occ = QX_ASSEM_ask_first_occ_of_part(top, plate);
        int n = 0;
        tag_t* occs = nullptr;
        ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, pin, &n, &occs), 0);
        ASSERT_EQ(n, 2);
        pin_occ = occs[0];
        other_occ = occs[1];
        QX_free(occs);
        tag_t top_face = QX_ASSEM_find_occurrence(plate_occ, face_along(plate_body, {0, 0, 1}));
        tag_t bottom = face_along(pin_body, {0, 0, -1}), side = face_along(pin_body, {1, 0, 0});
        ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, pin_occ, QX_ASSEM_find_occurrence(pin_occ, bottom),
                                            plate_occ, top_face, nullptr, &mate),
                  0);
        ASSERT_EQ(QX_POSN_create_fix(pin_occ, &fix), 0);
        ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_DISTANCE, other_occ,
                                            QX_ASSEM_find_occurrence(other_occ, side), pin_occ,
                                            QX_ASSEM_find_occurrence(pin_occ, side), "20", &held),
                  0);
    }
    // Answers 1 when the object's status is kAlive and 0 otherwise, such as after a delete.
    static int alive(tag_t object) { return QX_OBJ_ask_status(object) == kAlive ? 1 : 0; }
    tag_t plate = NULL_TAG, pin = NULL_TAG, top = NULL_TAG, pin_occ = NULL_TAG, other_occ = NULL_TAG;
    tag_t mate = NULL_TAG, fix = NULL_TAG, held = NULL_TAG;
};

// Only the constraints that move pin_occ are deleted. No undo mark is left behind.
TEST_F(StdAssemblyConstraints, TheConstraintsThatMoveThePartGoTheOnesThatHoldAnotherPartStay) {
    const int marks = QX_UNDO_ask_num_marks();
    EXPECT_EQ(DeleteStandardPartAssemblyConstraints(pin_occ), 0);
    EXPECT_EQ(alive(mate), 0);
    EXPECT_EQ(alive(fix), 0);
    EXPECT_EQ(alive(held), 1); // it moves the other pin
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    // Nothing left to delete: nothing happens.
    EXPECT_EQ(DeleteStandardPartAssemblyConstraints(pin_occ), 0);
    // A NULL_TAG occurrence has nothing to delete and also answers 0.
    EXPECT_EQ(DeleteStandardPartAssemblyConstraints(NULL_TAG), 0);
    EXPECT_EQ(alive(held), 1);
}

TEST_F(StdAssemblyConstraints, AFailingUpdateLeavesEveryConstraintAndMark) {
    const int marks = QX_UNDO_ask_num_marks();
    // A failing update answers its own code. No constraint goes, no undo mark stays and nothing is
    // left on the update's delete list.
    QX_TEST_fail_call("UPDATE_do_update", 4242, 1, 0);
    EXPECT_EQ(DeleteStandardPartAssemblyConstraints(pin_occ), 4242);
    EXPECT_EQ(alive(mate), 1);
    EXPECT_EQ(alive(fix), 1);
    EXPECT_EQ(alive(held), 1);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    EXPECT_EQ(qx::Session::GetSession()->Collection<qx::UpdateManager>("Update")->DeleteListSize(), 0u);

    QX_TEST_fail_call("QX_POSN_ask_direct_constraints", 777, 1, 0);
    EXPECT_EQ(DeleteStandardPartAssemblyConstraints(pin_occ), 777);
    EXPECT_EQ(alive(mate), 1);
    // The next try goes through.
    EXPECT_EQ(DeleteStandardPartAssemblyConstraints(pin_occ), 0);
    EXPECT_EQ(alive(mate), 0);
}

// Fails the n-th host call, for n = 1, 2 and so on, until a run makes fewer than n calls and so
// meets no failure. That run must succeed after more than three calls. Each failed run is rolled
// back to an invisible mark, and the mark is deleted, so the next turn starts from the full set of
// constraints.
TEST_F(StdAssemblyConstraints, EachHostCallFailingInTurn) {
    for (int n = 1; n < 100; ++n) {
        SCOPED_TRACE(n);
        int turn = 0;
        ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, "turn", &turn), 0);
        const int marks = QX_UNDO_ask_num_marks();
        QX_TEST_fail_nth_call(n, 4242);
        int rc = DeleteStandardPartAssemblyConstraints(pin_occ);
        // Fewer calls than n means the injected failure was never reached.
        bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        // Both constraints of the part go, or neither; the other part's constraint always stays.
        EXPECT_EQ(alive(mate), alive(fix));
        EXPECT_EQ(alive(held), 1);
        if (rc != 0) {
            EXPECT_EQ(alive(mate), 1);
        }
        EXPECT_LE(QX_UNDO_ask_num_marks(), marks + 1); // a refused delete of its mark leaves it
        EXPECT_EQ(qx::Session::GetSession()->Collection<qx::UpdateManager>("Update")->DeleteListSize(), 0u);
        if (reached) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(alive(mate), 0);
            EXPECT_GT(n, 3);
            break;
        }
        // Rolls back whatever the failed run changed, then removes the mark so the mark count
        // stays level for the next turn.
        ASSERT_EQ(UNDO_TQ_undo_to_mark(turn, nullptr), 0);
        ASSERT_EQ(UNDO_TQ_delete_mark(turn, nullptr), 0);
        ASSERT_EQ(alive(mate), 1);
    }
}

TEST_F(StdAssemblyConstraints, RemovingThePartFromTheDialogDeletesItsConstraints) {
    // The saved standard occurrence is the one operation 5 removes.
    kq_set_std_occ_save(pin_occ);
    std::string items =
        R"({"id":"OPERATION","kind":"option_menu","entries":["a","b","c","d","e","f","g"],"value":0},)"
        R"({"id":"STD_NAME","kind":"text","value":""},{"id":"STD_OPT","kind":"option_menu","entries":["a"],"value":0},)"
        R"({"id":"COMPONENT_LAB","kind":"label","label":"c"},{"id":"SUBCOMPONENT","kind":"option_menu","entries":["x"],"value":0})";
    EXPECT_EQ(run_in_dialog(dir, items,
                            [&](int dialog) { EXPECT_EQ(zb_std_run_operation(dialog, nullptr, 5), 0); }),
              0);
    // After the removal the saved occurrence is cleared, both of its constraints are gone, held
    // survives and one pin is left in top.
    EXPECT_EQ(kq_ask_std_occ_save(), NULL_TAG);
    EXPECT_EQ(alive(mate), 0);
    EXPECT_EQ(alive(fix), 0);
    EXPECT_EQ(alive(held), 1);
    int n = 0;
    tag_t* occs = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, pin, &n, &occs), 0);
    QX_free(occs);
    EXPECT_EQ(n, 1);
}

} // namespace
