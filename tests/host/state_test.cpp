// Model stores: a snapshot puts every store back; a reset gives a fresh session.
#include "model/objects.h"
#include "model/state.h"

#include <gtest/gtest.h>

namespace {
struct Counter {
    int value = 0;
    std::string text;
};
} // namespace

TEST(ModelState, SnapshotRestoresEveryStoreAndResetClears) {
    qx::reset_all_stores();
    qx::state<Counter>().value = 1;
    qx::Tag first = qx::new_object(2, 0, qx::kNullTag, "part").tag;
    qx::Snapshot mark = qx::take_snapshot();

    qx::state<Counter>() = {7, "changed"};
    qx::Tag second = qx::new_object(70, 0, first, "body").tag;
    qx::find_object(first)->name = "renamed";
    EXPECT_NE(second, first);

    qx::restore_snapshot(mark);
    EXPECT_EQ(qx::state<Counter>().value, 1);
    EXPECT_EQ(qx::state<Counter>().text, "");
    EXPECT_EQ(qx::find_object(first)->name, "part");
    EXPECT_EQ(qx::find_object(second), nullptr);
    // A tag is never given out twice, not even after an undo.
    EXPECT_GT(qx::new_object(70, 0, first).tag, second);

    qx::reset_all_stores();
    EXPECT_EQ(qx::find_object(first), nullptr);
    EXPECT_EQ(qx::state<Counter>().value, 0);
}
