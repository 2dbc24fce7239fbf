// Undo marks keep a store's value from its first use after them: a store changed after several
// marks, one untouched across marks, stores made after a mark or kept across undo, a part closed
// and opened again, and long runs of marks.
#include "core_fixture.h"
#include "model/state.h"
#include "qx/expressions.h"
#include "qx/objects.h"
#include "qx/undo.h"

#include <string>
#include <vector>

namespace {

struct UndoCounter {
    int value = 0;
    std::vector<int> history;
};
struct UndoOtherCounter {
    std::string text;
};
struct UndoLateStore {
    int value = 0;
};
struct UndoKeptStore {
    int value = 0;
};

int& counter() {
    return qx::state<UndoCounter>().value;
}
std::string& other() {
    return qx::state<UndoOtherCounter>().text;
}

int set_mark() {
    int mark = 0;
    EXPECT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "m", &mark), 0);
    return mark;
}

class UndoMarks : public CoreFixture {};

TEST_F(UndoMarks, StoreChangedAfterTwoMarksComesBackAsEachHadIt) {
    counter() = 1;
    other() = "one";
    int a = set_mark();
    counter() = 2;
    int b = set_mark();
    counter() = 3;
    qx::state<UndoCounter>().history.push_back(3);

    ASSERT_EQ(UNDO_TQ_undo_to_mark(b, nullptr), 0);
    EXPECT_EQ(counter(), 2);
    EXPECT_TRUE(qx::state<UndoCounter>().history.empty());
    EXPECT_EQ(other(), "one"); // untouched since both marks
    // Changed again after the undo: the older mark still has its own value, and undoing to it twice
    // gives it twice.
    counter() = 4;
    other() = "four";
    ASSERT_EQ(UNDO_TQ_undo_to_mark(a, nullptr), 0);
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(other(), "one");
    counter() = 5;
    ASSERT_EQ(UNDO_TQ_undo_to_mark(a, nullptr), 0);
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(UNDO_TQ_undo_to_mark(b, nullptr), QX_ERR_no_mark);
}

TEST_F(UndoMarks, MarksSetWhileAStoreWentUnusedShareItsValue) {
    counter() = 1;
    int a = set_mark();
    int b = set_mark();
    int c = set_mark();
    counter() = 2; // first use after three marks
    int d = set_mark();
    // Deleting marks in between leaves the others their values.
    ASSERT_EQ(UNDO_TQ_delete_mark(b, nullptr), 0);
    counter() = 3;
    ASSERT_EQ(UNDO_TQ_undo_to_mark(d, nullptr), 0);
    EXPECT_EQ(counter(), 2);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(c, nullptr), 0);
    EXPECT_EQ(counter(), 1);
    counter() = 9;
    ASSERT_EQ(UNDO_TQ_undo_to_mark(a, nullptr), 0);
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), 1);
    // An undo right after its mark, with nothing used in between, changes nothing.
    int e = set_mark();
    ASSERT_EQ(UNDO_TQ_undo_to_mark(e, nullptr), 0);
    EXPECT_EQ(counter(), 1);
}

TEST_F(UndoMarks, StoresMadeAfterAMarkAreResetAndKeptStoresStay) {
    qx::keep_across_undo<UndoKeptStore>();
    int a = set_mark();
    qx::state<UndoKeptStore>().value = 7;
    qx::state<UndoLateStore>().value = 8; // first made after the mark
    ASSERT_EQ(UNDO_TQ_undo_to_mark(a, nullptr), 0);
    EXPECT_EQ(qx::state<UndoKeptStore>().value, 7);
    EXPECT_EQ(qx::state<UndoLateStore>().value, 0);
}

TEST_F(UndoMarks, ManyMarksEachBringBackTheirOwnValues) {
    // Three stores changed in turn between 300 marks: every mark, newest first, brings back all
    // three as they were, and no mark id is given twice.
    constexpr int kMarks = 300;
    std::vector<int> ids;
    std::vector<std::vector<int>> seen;
    tag_t part = make("many.prt");
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(part, "N=0", &exp), 0);
    for (int i = 0; i < kMarks; ++i) {
        double n = 0;
        ASSERT_EQ(QX_EXP_ask_value(exp, &n), 0);
        seen.push_back({counter(), int(other().size()), int(n)});
        ids.push_back(set_mark());
        if (i > 0) {
            ASSERT_GT(ids.back(), ids[ids.size() - 2]);
        }
        if (i % 3 == 0) {
            counter() = i;
        } else if (i % 3 == 1) {
            other() += "x";
        } else {
            ASSERT_EQ(QX_EXP_edit_right_side(exp, std::to_string(i).c_str()), 0);
        }
    }
    for (int i = kMarks - 1; i >= 0; i -= 7) {
        ASSERT_EQ(UNDO_TQ_undo_to_mark(ids[size_t(i)], nullptr), 0);
        double n = 0;
        ASSERT_EQ(QX_EXP_ask_value(exp, &n), 0);
        EXPECT_EQ((std::vector<int>{counter(), int(other().size()), int(n)}), seen[size_t(i)])
            << "mark " << i;
        EXPECT_EQ(QX_UNDO_ask_num_marks(), i + 1);
    }
    int again = set_mark();
    EXPECT_GT(again, ids.back());
}

TEST_F(UndoMarks, UndoBringsBackAPartClosedAndOpenedAgain) {
    tag_t part = make("closed.prt");
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(part, "L=10", &exp), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_EXP_edit_right_side(exp, "20"), 0); // unsaved change
    int before_close = set_mark();

    ASSERT_EQ(QX_PART_close(part, 0), 0);
    EXPECT_EQ(QX_PART_ask_num_parts(), 0);
    int closed = set_mark();
    tag_t reopened = NULL_TAG;
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open(spec("closed.prt").c_str(), &reopened, &status), 0);
    QX_PART_free_load_status(&status);
    tag_t reopened_exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(reopened, "L", &reopened_exp), 0);
    double value = 0;
    ASSERT_EQ(QX_EXP_ask_value(reopened_exp, &value), 0);
    EXPECT_EQ(value, 10);
    ASSERT_EQ(QX_EXP_edit_right_side(reopened_exp, "30"), 0);

    ASSERT_EQ(UNDO_TQ_undo_to_mark(closed, nullptr), 0);
    EXPECT_EQ(QX_PART_ask_num_parts(), 0);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(before_close, nullptr), 0);
    EXPECT_EQ(QX_PART_ask_num_parts(), 1);
    EXPECT_EQ(QX_OBJ_ask_status(part), QX_OBJ_ALIVE);
    ASSERT_EQ(QX_EXP_ask_value(exp, &value), 0);
    EXPECT_EQ(value, 20);
    if (reopened != part) {
        EXPECT_NE(QX_OBJ_ask_status(reopened), QX_OBJ_ALIVE);
    }
    // Tags given out after the mark are not given out again.
    tag_t later = make("later.prt");
    EXPECT_GT(later, reopened);
}

} // namespace
