// The batch expression update: value forms, locks, stored values, targets in other parts, the
// tap drill lookup and a host that refuses an edit in the middle of the batch.
#include "engine_update_fixture.h"

#include "ortzcomint/std_batch_update.h"
#include "ortzcomint/std_engine.h"
#include "qx/testing.h"

namespace {

using V = std::vector<std::string>;

class BatchUpdate : public UpdateFixture {
protected:
    void write_thread_sheets() {
        ortz::test::Table metric = {{"SCREW_DIA", "THREAD_PITCH", "CLEARANCE", "TAP_DRILL"},
                                    {"6", "1", "6.6", "5"},
                                    {"8", "1.25", "9", "6.8"},
                                    {"8", "1", "9", "7"}};
        ortz::test::Table fine = {{"SCREW_DIA", "THREAD_PITCH", "CLEARANCE", "TAP_DRILL"},
                                  {"8", "0.75", "9", "7.25"}};
        ortz::test::write_workbook(dir / "cavora/thread_standard_dat.xls",
                                   {{"Metric", metric}, {"Fine", fine}});
    }
};

TEST_F(BatchUpdate, ValueFormsAndNameMarkers) {
    struct Case {
        const char* name;
        const char* value;
        const char* expected; // right side of D afterwards
    } cases[] = {
        {"D", "Hide", "10"},     {"D", "Hide=12", "12"}, {"D", "Hide 14", "14"}, {"D", "Hide   ", "10"},
        {"D", "16,18,20", "16"}, {"#D", "22", "22"},     {"##D", "24", "24"},    {"D", "", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        qx::ExpressionCollection(part).find("D").set_right_side("10");
        EXPECT_EQ(zb_update_expression(V{c.name}, V{c.value}), 0);
        EXPECT_EQ(rhs(part, "D"), c.expected);
        EXPECT_FALSE(zb_is_exp_locked(part, "D"));
    }
    // "*L" locks L and sets it; "#L" only sets it.
    EXPECT_EQ(zb_update_expression(V{"*L", "#L2"}, V{"40", "41"}), 0);
    EXPECT_EQ(rhs(part, "L"), "40");
    EXPECT_EQ(rhs(part, "L2"), "41");
    EXPECT_TRUE(zb_is_exp_locked(part, "L"));
    EXPECT_FALSE(zb_is_exp_locked(part, "L2"));
    // Only the pairs below the shorter length; the character-array form forwards.
    char d[] = "D", l[] = "L", v1[] = "30";
    char* names[] = {d, l, nullptr};
    char* values[] = {v1, nullptr};
    EXPECT_EQ(zb_update_expression(names, values), 0);
    EXPECT_EQ(rhs(part, "D"), "30");
    EXPECT_EQ(rhs(part, "L"), "40");
    EXPECT_EQ(CONTEXT_ask_work_part(), part);
}

TEST_F(BatchUpdate, NamesWithoutExpressionAreStoredOnce) {
    EXPECT_EQ(zb_update_expression(V{"KIND", "MAT"}, V{"A", "S45C"}), 0);
    EXPECT_EQ(udo2(part), (V{"KIND=A", "MAT=S45C"}));
    EXPECT_EQ(zb_update_expression(V{"KIND"}, V{"B"}), 0);
    EXPECT_EQ(udo2(part), (V{"KIND=B", "MAT=S45C"}));
    EXPECT_FALSE(has_exp(part, "KIND"));
}

TEST_F(BatchUpdate, ProjectVariables) {
    std::filesystem::create_directories(dir / "cavora/pre_part");
    ortz::test::write_workbook(dir / "cavora/pre_part/kq_var.xls", {{"MM", {{"GAP", "3"}, {"EJ", "0.5"}}}});
    // No part carries ZB_VAR: the variable sheet gives the value.
    EXPECT_EQ(zb_update_expression(V{"D", "L"}, V{"<ZB_VAR>::GAP", "<ZB_VAR>::GAP*<ZB_VAR>::EJ"}), 0);
    EXPECT_EQ(rhs(part, "D"), "3");
    EXPECT_EQ(rhs(part, "L"), "1.5");
    // A formula that does not evaluate gives 0; a variable without a row leaves its pair out.
    EXPECT_EQ(zb_update_expression(V{"D", "L"}, V{"<ZB_VAR>::GAP/0", "<ZB_VAR>::NONE"}), 0);
    EXPECT_EQ(rhs(part, "D"), "0");
    EXPECT_EQ(rhs(part, "L"), "1.5");
    // Without a readable variable sheet no empty value reaches the batch.
    std::filesystem::remove(dir / "cavora/pre_part/kq_var.xls");
    EXPECT_EQ(zb_update_expression(V{"D"}, V{"<ZB_VAR>::GAP"}), 0);
    EXPECT_EQ(rhs(part, "D"), "0");
}

TEST_F(BatchUpdate, TargetInAnotherPartLeavesLaterPairsInThePart) {
    // The pair after the target in "washer" belongs to the part being updated, not to washer.
    EXPECT_EQ(zb_update_expression(V{"\"washer\"::W", "D", "washer::NOPE"}, V{"7", "11", "1"}), 0);
    EXPECT_EQ(rhs(washer, "W"), "7");
    EXPECT_EQ(rhs(part, "D"), "11");
    EXPECT_FALSE(has_exp(washer, "D"));
    EXPECT_FALSE(has_exp(washer, "NOPE"));
    EXPECT_EQ(CONTEXT_ask_work_part(), part);
}

TEST_F(BatchUpdate, TapDrillFromTheThreadSheet) {
    write_thread_sheets();
    struct Case {
        V names, values;
        const char* tap;
    } cases[] = {
        {{"SCREW_DIA", "THREAD_PITCH"}, {"8", "1"}, "7"},     // diameter and pitch
        {{"SCREW_DIA", "THREAD_PITCH"}, {"8", "1.5"}, "6.8"}, // no such pitch: first record of the diameter
        {{"THREAD_TYPE", "SCREW_DIA", "THREAD_PITCH"}, {"Fine", "8", "0.75"}, "7.25"},
        {{"SCREW_DIA"}, {"8"}, "0"}, // no pitch: no lookup
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap);
        qx::ExpressionCollection(part).find("TAP_DRILL_DIA").set_right_side("0");
        EXPECT_EQ(zb_update_expression(c.names, c.values), 0);
        EXPECT_EQ(rhs(part, "TAP_DRILL_DIA"), c.tap);
        EXPECT_FALSE(has_exp(part, "THREAD_TYPE") && rhs(part, "THREAD_TYPE") == "Fine");
    }
    qx::ExpressionCollection(part).find("TAP_DRILL_DIA").set_right_side("0");
    EXPECT_EQ(zb_update_expression(V{"SCREW_DIA", "THREAD_PITCH"}, V{"30", "2"}), 0);
    EXPECT_TRUE(shown("No thread data record for the screw"));
    EXPECT_EQ(rhs(part, "TAP_DRILL_DIA"), "0");
}

TEST_F(BatchUpdate, MissingThreadSheetIsReported) {
    EXPECT_EQ(zb_update_expression(V{"SCREW_DIA", "THREAD_PITCH"}, V{"8", "1"}), 0);
    bool found = false;
    for (const auto& e : qx::transcript())
        if (e.kind == qx::TranscriptKind::MessageBox &&
            e.text.rfind("Cannot find the template file.\n", 0) == 0)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(BatchUpdate, RefusedEditFailsTheBatch) {
    int marks = QX_UNDO_ask_num_marks();
    // The second edit of the batch is refused: D is set, L is refused, L2 stays; still the stored
    // value is written and the model is updated, and the call answers the host's code.
    QX_TEST_fail_call("Expression::set_right_side", 1050014, 1, 1);
    int rc = zb_update_expression(V{"D", "L", "L2", "KIND"}, V{"12", "30", "5", "A"});
    QX_TEST_clear_failures();
    EXPECT_EQ(rc, 1050014);
    EXPECT_EQ(rhs(part, "D"), "12");
    EXPECT_EQ(rhs(part, "L"), "20");
    EXPECT_EQ(rhs(part, "L2"), "1");
    EXPECT_EQ(udo2(part), V{"KIND=A"});
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    EXPECT_EQ(CONTEXT_ask_work_part(), part);

    // A failing model update is the result.
    QX_TEST_fail_call("QX_MODL_update", 1, 1, 0);
    EXPECT_NE(zb_update_expression(V{"D"}, V{"13"}), 0);
    QX_TEST_clear_failures();
}

TEST_F(BatchUpdate, EachHostCallFailingInTurn) {
    write_thread_sheets();
    V names{"*D", "\"washer\"::W", "KIND", "SCREW_DIA", "THREAD_PITCH", "L"};
    V values{"12", "4", "A", "8", "1", "<D>*2"};
    int marks = QX_UNDO_ask_num_marks();
    for (int n = 1; n < 400; ++n) {
        SCOPED_TRACE(n);
        QX_TEST_fail_nth_call(n, 1);
        zb_update_expression(names, values);
        bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        EXPECT_EQ(CONTEXT_ask_work_part(), part);
        EXPECT_LE(QX_UNDO_ask_num_marks(), marks + 1); // a refused delete may leave the batch's mark
        if (reached) {
            EXPECT_GT(n, 20);
            break;
        }
    }
}

TEST_F(BatchUpdate, NoWorkPart) {
    QX_TEST_reset_host();
    EXPECT_EQ(zb_update_expression(V{"D"}, V{"1"}), -1);
}

} // namespace
