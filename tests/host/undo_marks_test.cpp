// Undo marks keep a store's value from its first use after them: a store changed after several
// marks, one untouched across marks, stores made after a mark or kept across undo, a part closed
// and opened again, and long runs of marks.
#include "core_fixture.h"
#include "model/journal.h"
#include "model/state.h"
#include "qx/expressions.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/undo.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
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

// A row that counts its copies.
struct UndoRow {
    std::string text;
    static inline int copies = 0;
    UndoRow() = default;
    explicit UndoRow(std::string t) : text(std::move(t)) {}
    UndoRow(const UndoRow& other) : text(other.text) { ++copies; }
    UndoRow& operator=(const UndoRow& other) {
        text = other.text;
        ++copies;
        return *this;
    }
};
struct UndoJournaledStore {
    qx::Journaled<std::map<int, UndoRow>> rows;
    qx::Journaled<std::set<int>> seen;
    int plain = 0;
    auto journaled() { return std::tie(rows, seen); }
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

// A store whose tables are journaled keeps, for a mark, the rows changed after it, not the table;
// each mark brings back its own rows, the plain fields and the sets, in any order and more than once.
TEST_F(UndoMarks, JournaledTablesKeepWhatChangesAndComeBackAtEveryMark) {
    auto store = []() -> UndoJournaledStore& { return qx::state<UndoJournaledStore>(); };
    for (int i = 0; i < 1000; ++i)
        store().rows[i] = UndoRow("r" + std::to_string(i));
    auto expect = [&](const std::string& five, bool six, bool added, const std::string& seven,
                      const std::set<int>& seen, int plain, const char* when) {
        const UndoJournaledStore& s = qx::peek_state<UndoJournaledStore>();
        EXPECT_EQ(s.rows.at(5).text, five) << when;
        EXPECT_EQ(s.rows.count(6), six ? 1u : 0u) << when;
        if (six) {
            EXPECT_EQ(s.rows.at(6).text, "r6") << when;
        }
        EXPECT_EQ(s.rows.count(2000), added ? 1u : 0u) << when;
        EXPECT_EQ(s.rows.at(7).text, seven) << when;
        EXPECT_EQ(s.seen.table(), seen) << when;
        EXPECT_EQ(s.plain, plain) << when;
        EXPECT_EQ(s.rows.size(), 1000u - (six ? 0 : 1) + (added ? 1 : 0)) << when;
    };
    qx::Snapshot a = qx::take_snapshot();
    UndoRow::copies = 0;
    store().rows[5].text = "changed";
    store().rows.erase(6);
    store().rows.try_emplace(2000, "new");
    store().seen.insert(1);
    store().plain = 1;
    EXPECT_LT(UndoRow::copies, 10); // not a copy of the thousand rows
    qx::Snapshot b = qx::take_snapshot();
    store().rows[5].text = "again";
    store().rows.find(7)->second.text = "seven";
    store().rows.erase(2000);
    store().seen.insert(2);
    store().plain = 2;

    qx::restore_snapshot(a);
    expect("r5", true, false, "r7", {}, 0, "back at the first mark");
    // The second mark, set after the first, still has its rows after the first was brought back.
    qx::restore_snapshot(b);
    expect("changed", false, true, "r7", {1}, 1, "back at the second mark");
    store().rows.clear();
    qx::restore_snapshot(a);
    expect("r5", true, false, "r7", {}, 0, "back at the first mark again");
    qx::restore_snapshot(b);
    expect("changed", false, true, "r7", {1}, 1, "back at the second mark again");
}

// A mark deleted stays deleted when an undo goes back to a mark set after it; a part file an
// install copied goes with an undo to before the copy, unless it was written since.
TEST_F(UndoMarks, DeletedMarksAndUndoneCopiesStayGone) {
    auto listed = [] {
        std::vector<int> ids;
        for (int i = 0; i < QX_UNDO_ask_num_marks(); ++i) {
            int id = 0;
            QX_UNDO_ask_mark(i, &id, nullptr, nullptr);
            ids.push_back(id);
        }
        return ids;
    };
    const int a = set_mark();
    tag_t part = make("lib.prt");
    const int b = set_mark();
    ASSERT_EQ(UNDO_TQ_delete_mark(a, nullptr), 0);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(b, nullptr), 0);
    EXPECT_EQ(listed(), std::vector<int>{b});

    ASSERT_EQ(QX_PART_save(part), 0);
    const int before_copies = set_mark();
    const std::string lib = spec("lib.prt"), copy = spec("copy.prt"), saved = spec("saved.prt");
    ASSERT_EQ(QX_PART_copy_file_as_new_part(lib.c_str(), copy.c_str(), 0), 0);
    ASSERT_EQ(QX_PART_copy_file_as_new_part(lib.c_str(), saved.c_str(), 0), 0);
    tag_t opened = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(saved.c_str(), &opened, &status), 0);
    QX_PART_free_load_status(&status);
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(opened, "L=1", &exp), 0);
    ASSERT_EQ(QX_PART_save(opened), 0);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(before_copies, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_TRUE(std::filesystem::exists(lib));
}

// An undo to a mark set before a save brings back a state the file no longer holds: the part is
// modified again; an undo to a mark set after the save is not.
TEST_F(UndoMarks, UndoPastASaveMarksThePartModified) {
    tag_t part = make("plug.prt");
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(part, "L=12", &exp), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    const int before_edit = set_mark();
    ASSERT_EQ(QX_EXP_edit_right_side(exp, "30"), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    const int after_save = set_mark();
    int modified = -1;
    ASSERT_EQ(UNDO_TQ_undo_to_mark(after_save, nullptr), 0);
    ASSERT_EQ(QX_PART_is_modified(part, &modified), 0);
    EXPECT_EQ(modified, 0);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(before_edit, nullptr), 0);
    ASSERT_EQ(QX_PART_is_modified(part, &modified), 0);
    EXPECT_EQ(modified, 1);
}

} // namespace
