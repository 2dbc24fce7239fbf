// Formula rows under their undo mark (both settings of KQ_StandardAutoUndo) and inter-table values
// from a second sheet next to the data sheet.
#include "engine_update_fixture.h"

#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_formulas.h"
#include "ortzshare/strlist.h"
#include "qx/testing.h"

namespace {

using V = std::vector<std::string>;

class Formulas : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        ortz::test::write_workbook(
            dir / "lib/pins.xls", "PIN",
            {{"TYPE", "LEN", "DIA"}, {"A", "30", "5"}, {"A", "50", "6"}, {"B", "40", "8,10,12"}});
        ortz::test::write_workbook(dir / "lib/std_part.xls", "STD",
                                   {{"PARAMETERS"},
                                    {"KIND", "L"},
                                    {"A", "20"},
                                    {"EXPRESSIONS"},
                                    {"D", "<L>+1"},
                                    {"L2", "<L>*2"},
                                    {"<WASHER>::W", "<L>/10"},
                                    {"INTER_TABLE"},
                                    {"D=DIA", "./pins.xls::PIN", "TYPE==<KIND>", "LEN>=<L>"},
                                    {"D=DIA", "./pins.xls::PIN"},
                                    {"END"}});
        read(sheet, (dir / "lib/std_part.xls").string() + "::STD");
    }
    Sheet sheet;
};

TEST_F(Formulas, RowsAppliedAsOneBatch) {
    int marks = QX_UNDO_ask_num_marks();
    EXPECT_EQ(zb_expression_update("std_part", &sheet.table, V{"L"}, V{"30"}), 0);
    EXPECT_EQ(rhs(part, "D"), "30+1");
    EXPECT_EQ(rhs(part, "L2"), "30*2");
    EXPECT_EQ(rhs(washer, "W"), "30/10"); // a node token in the name: the related part's expression
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    EXPECT_EQ(CONTEXT_ask_work_part(), part);
}

TEST_F(Formulas, FailedBatchFollowsAutoUndo) {
    struct Failure {
        const char* call;
        int count, skip;
        const char* d_kept; // D and L2 when the batch is not undone here
        const char* l2_kept;
    } failures[] = {
        {"Expression::set_right_side", 1, 1, "30+1", "1"}, // D goes through, L2 is refused
        // Every edit made and the model updates fail: the failed update itself goes back to the
        // batch's mark.
        {"QX_MODL_update", -1, 0, "10", "1"},
    };
    for (const Failure& f : failures) {
        for (const char* setting : {"", "1", "0"}) {
            SCOPED_TRACE(std::string(f.call) + " auto-undo '" + setting + "'");
            qx::clear_customer_defaults();
            if (*setting) qx::set_customer_default("KQ_StandardAutoUndo", setting);
            qx::ExpressionCollection(part).find("D").set_right_side("10");
            qx::ExpressionCollection(part).find("L2").set_right_side("1");
            qx::clear_transcript();
            QX_TEST_fail_call(f.call, 1050014, f.count, f.skip);
            EXPECT_EQ(zb_expression_update("std_part", &sheet.table, V{"L"}, V{"30"}), -1);
            QX_TEST_clear_failures();
            EXPECT_TRUE(shown("Failed to update std_part expressions"));
            bool kept = std::string(setting) == "0";
            EXPECT_EQ(rhs(part, "D"), kept ? f.d_kept : "10");
            EXPECT_EQ(rhs(part, "L2"), kept ? f.l2_kept : "1");
        }
    }
}

// A failed batch names the part (not the file's folder) and the row to blame with the host's reason,
// and the part stays as it was.
TEST_F(Formulas, FailureNamesTheRowAndThePart) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> rows;
        const char* told;
    } cases[] = {
        {{{"D", "<L>+NOPE"}}, "D=<L>+NOPE: "},                        // a variable the part does not have
        {{{"D", "<L>+L2"}, {"L2", "D*2"}}, "L2=D*2: "},               // a cycle through two rows
        {{{"L2", "<L>+1"}, {"D", "<L>/(L2-31)"}}, "D=<L>/(L2-31): "}, // division by zero
        {{{"D", "<NOPART>::W"}}, "D=<NOPART>::W: "},                  // a part that is not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        ortz::test::Table rows{{"PARAMETERS"}, {"KIND", "L"}, {"A", "20"}, {"EXPRESSIONS"}};
        for (const auto& [name, formula] : c.rows)
            rows.push_back({name, formula});
        rows.push_back({"END"});
        ortz::test::write_workbook(dir / "lib/bad.xls", "S", rows);
        Sheet bad;
        read(bad, (dir / "lib/bad.xls").string() + "::S");
        qx::clear_transcript();
        EXPECT_EQ(zb_expression_update((dir / "std_part.prt").string(), &bad.table, V{"L"}, V{"30"}), -1);
        EXPECT_TRUE(shown("Failed to update std_part expressions\n" + std::string(c.told)));
        EXPECT_FALSE(shown(dir.str()));
        EXPECT_EQ(rhs(part, "D"), "10");
        EXPECT_EQ(rhs(part, "L2"), "1");
    }
}

TEST_F(Formulas, SheetWithoutRows) {
    Sheet empty;
    ortz::test::write_workbook(dir / "lib/bare.xls", "S", {{"PARAMETERS"}, {"A"}, {"1"}});
    read(empty, (dir / "lib/bare.xls").string());
    int marks = QX_UNDO_ask_num_marks();
    V names{"L"}, values{"30"};
    EXPECT_EQ(zb_expression_update("std_part", &empty.table, names, values), 0);
    EXPECT_EQ(zb_std_inter_table_value(&empty.table, names, values), 0);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    EXPECT_EQ(rhs(part, "D"), "10");
}

TEST_F(Formulas, InterTableSearchesFromAllConditionsDown) {
    struct Case {
        V names, values;
        const char* dia;
    } cases[] = {
        {{"KIND", "L"}, {"A", "40"}, "6"},     // TYPE==A&&LEN>=40
        {{"KIND", "L"}, {"A", "60"}, "5"},     // nothing >= 60: TYPE==A alone
        {{"#KIND", "L"}, {"A", "45,60"}, "6"}, // a list enters as its first element; "#" names match
        {{"KIND", "L"}, {"C", "40"}, "10"},    // no record at all: D unchanged
        {{"KIND"}, {"A"}, "5"},                // L not listed: the part's L (20) through QZP_QZP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dia);
        qx::ExpressionCollection(part).find("D").set_right_side("10");
        V names = c.names, values = c.values;
        values.push_back("10");
        names.push_back("D");
        EXPECT_EQ(zb_std_inter_table_value(&sheet.table, names, values), 0);
        EXPECT_EQ(rhs(part, "D"), c.dia);
        EXPECT_EQ(values.back(), c.dia);
        EXPECT_FALSE(has_exp(part, "QZP_QZP"));
    }
}

TEST_F(Formulas, InterTableVariablesOfThePart) {
    Sheet formula;
    ortz::test::write_workbook(
        dir / "lib/f.xls", "F",
        {{"INTER_TABLE"}, {"D=DIA", "./pins.xls::PIN", "TYPE==A", "LEN>=L+L2*25"}, {"END"}});
    read(formula, (dir / "lib/f.xls").string() + "::F");
    // L+L2*25 = 45 in the part: the record A,50.
    V names, values;
    EXPECT_EQ(zb_std_inter_table_value(&formula.table, names, values), 0);
    EXPECT_EQ(rhs(part, "D"), "6");
    EXPECT_FALSE(has_exp(part, "QZP_QZP"));
    // A formula that does not evaluate leaves no temporary expression behind either.
    Sheet broken;
    ortz::test::write_workbook(
        dir / "lib/g.xls", "G",
        {{"INTER_TABLE"}, {"D=DIA", "./pins.xls::PIN", "TYPE==A", "LEN>=NOPE*2"}, {"END"}});
    read(broken, (dir / "lib/g.xls").string() + "::G");
    EXPECT_EQ(zb_std_inter_table_value(&broken.table, names, values), 0);
    EXPECT_FALSE(has_exp(part, "QZP_QZP"));

    // A part that has an expression of the temporary's name keeps it as it was: the variable is
    // then evaluated as an expression of the part.
    qx::ExpressionCollection(part).create("QZP_QZP=7");
    qx::ExpressionCollection(part).find("D").set_right_side("10");
    EXPECT_EQ(zb_std_inter_table_value(&formula.table, names, values), 0);
    EXPECT_EQ(rhs(part, "D"), "6");
    EXPECT_EQ(rhs(part, "QZP_QZP"), "7");
}

TEST_F(Formulas, LockedVariableLeavesTheRow) {
    ASSERT_EQ(zb_lock_exp(part, "L"), 0);
    V names{"KIND", "L", "D"}, values{"A", "40", "10"};
    EXPECT_EQ(zb_std_inter_table_value(&sheet.table, names, values), 0);
    EXPECT_EQ(rhs(part, "D"), "10");
    EXPECT_EQ(values[2], "10");
}

TEST_F(Formulas, ConditionValueHoldingAJoinerIsRefused) {
    V names{"KIND", "L", "D"}, values{"Z&&TYPE==B", "1", "10"};
    EXPECT_EQ(zb_std_inter_table_value(&sheet.table, names, values), 0);
    EXPECT_EQ(rhs(part, "D"), "10");
}

TEST_F(Formulas, ArrayFormCopiesValuesBack) {
    char** names = nullptr;
    char** values = nullptr;
    for (const char* n : {"KIND", "L", "D"})
        zb_add_str_list(&names, n);
    for (const char* v : {"A", "40", "10"})
        zb_add_str_list(&values, v);
    EXPECT_EQ(zb_std_inter_table_value(&sheet.table, names, values), 0);
    EXPECT_STREQ(values[2], "6");
    EXPECT_STREQ(values[0], "A");
    zb_free_str_list(&names);
    zb_free_str_list(&values);
}

TEST_F(Formulas, ShippedPitchTable) {
    write_shipped("cavora/standard/metric/screw/shcs.xls.d", dir / "lib/shcs.xls");
    write_shipped("cavora/standard/metric/screw/shcs_pitch.xls.d", dir / "lib/shcs_pitch.xls");
    Sheet shcs;
    read(shcs, (dir / "lib/shcs.xls").string() + "::SHCS");
    V names{"SIZE", "THREAD"}, values{"M8", "FINE"};
    EXPECT_EQ(zb_std_inter_table_value(&shcs.table, names, values), 0);
    EXPECT_EQ(rhs(part, "THREAD_PITCH"), "1");
    // Without a thread choice the size alone picks the first (coarse) record.
    V size_only{"SIZE"}, m10{"M10"};
    EXPECT_EQ(zb_std_inter_table_value(&shcs.table, size_only, m10), 0);
    EXPECT_EQ(rhs(part, "THREAD_PITCH"), "1.5");
}

} // namespace
