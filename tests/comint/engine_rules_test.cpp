// Rule-language rules and the child rule from the data sheet.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_rules_internal.h"
#include "ortzcomint/std_formulas.h"
#include "ortzcomint/std_rounding.h"
#include "ortzcomint/std_rules.h"
#include "qx/expressions.h"
#include "qx/rules.h"
#include "qx/testing.h"
#include "qx/transcript.h"

#include <sstream>

namespace {

class Rules : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        part = make("rules.prt");
        ASSERT_EQ(ASSY_set_work_part(part), 0);
    }
    // A sheet with one record (D=10, NAME=M"10\, #HID=7) and the given rows after it.
    sheet_table read(const ortz::test::Table& rows) {
        // Every sheet starts with one CATALOG record P. The rows given are appended after its END,
        // so each test adds only its own sections.
        ortz::test::Table all{
            {"PARAMETERS"}, {"CATALOG", "D", "NAME", "#HID"}, {"P", "10", "M\"10\\", "7"}, {"END"}};
        all.insert(all.end(), rows.begin(), rows.end());
        ortz::test::write_workbook(dir / "rules.xlsx", "S", all);
        sheet_table t{};
        EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, spec("rules.xlsx").c_str(), &t), 0);
        // Selecting record P is what lets <D>, <NAME> and <HID> resolve to this record's cells.
        EXPECT_EQ(sheet_search_record(&t, "CATALOG==P", nullptr, nullptr), 1);
        return t;
    }
    // One rule as the host reports it; child is the flag returned by QX_QN_ask_rule.
    struct Rule {
        std::string name, type, value;
        int child;
        // The defaulted equality lets a whole rule list be checked with one EXPECT_EQ.
        bool operator==(const Rule&) const = default;
    };
    std::vector<Rule> rules() const {
        int n = 0;
        QX_QN_ask_num_rules(part, &n);
        std::vector<Rule> out;
        for (int i = 0; i < n; ++i) {
            char name[QX_NAME_BUFSIZE], type[QX_NAME_BUFSIZE], value[QX_NAME_BUFSIZE];
            int child = 0;
            QX_QN_ask_rule(part, i, name, type, value, &child);
            out.push_back({name, type, value, child});
        }
        return out;
    }
    tag_t part = NULL_TAG;
};

TEST_F(Rules, RuleAttributes) {
    sheet_table t = read({{"RULE_ATTRIBUTES"},
                          {"sizes", "list", "1,<D>,<D>"}, // lower-case type; only the first token
                          {"kept", "LIST", "{1,2}"},
                          {"label", "String", "size <NAME>"}, // quote and backslash escaped
                          {"hidden", "Number", "<HID>+1"},    // found as "#HID"
                          {"short", "Number"},                // fewer than three cells
                          {"plain", "Number", "a < b"}});     // "<" but no token: passed over
    EXPECT_EQ(zb_std_qn_attributes(&t), 0);
    // Only four rules are expected: "short" and "plain" make none. Types come back in upper case,
    // and a list value is wrapped in braces unless it already has them.
    std::vector<Rule> expected{{"sizes", "LIST", "{1,10,<D>}", 0},
                               {"kept", "LIST", "{1,2}", 0},
                               {"label", "STRING", "\"size M\\\"10\\\\\"", 0},
                               {"hidden", "NUMBER", "7+1", 0}};
    EXPECT_EQ(rules(), expected);
    sheet_release_memo(&t);
}

TEST_F(Rules, MissingVariableEndsTheRun) {
    sheet_table t = read({{"RULE_ATTRIBUTES"},
                          {"a", "NUMBER", "1"},
                          {"b", "NUMBER", "<NOPE>"},
                          {"c", "NUMBER", "3"},
                          {"CHILD_RULE"},
                          {"k", "NUMBER", "<NOPE>"},
                          {"pin", "CHILD_RULE", "PinClass"}});
    // The update is set to fail every time, so the 0 returned shows that no model update ran after
    // the missing-variable message.
    QX_TEST_fail_call("QX_MODL_update", 1050007, -1, 0);
    EXPECT_EQ(zb_std_qn_attributes(&t), 0); // no model update after the message
    // Only "a" was made: "b" stopped the run, and "c" after it was never reached.
    ASSERT_EQ(rules().size(), 1u);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "Cannot find variable in QN_CHILD_RULE"));
    // The <NOPE> field in the CHILD_RULE section makes the child rule fail with -2 and create
    // nothing.
    EXPECT_EQ(zb_std_qn_create_child_rule(&t, 1), -2); // the failed field lookup
    EXPECT_EQ(rules().size(), 1u);
    QX_TEST_clear_failures();
    sheet_release_memo(&t);
}

TEST_F(Rules, ChildRule) {
    sheet_table t = read({{"CHILD_RULE"},
                          {"sizes", "LIST", "1,2"},
                          {"names", "STRING LIST", "A,B\",C"},
                          {"raw", "STRING LIST", "{\"x\"}"},
                          {"label", "STRING", "<NAME>"},
                          {"n", "NUMBER", "<D>*2"},
                          {"pin", "CHILD_RULE", "PinClass"}});
    EXPECT_EQ(zb_std_qn_create_child_rule(&t, 0), 0);
    int initialised = 0;
    QX_QN_is_part_initialised(part, &initialised);
    EXPECT_TRUE(initialised);
    ASSERT_EQ(rules().size(), 1u);
    Rule r = rules()[0];
    EXPECT_EQ(r.name, "pin");
    EXPECT_EQ(r.type, "PinClass");
    EXPECT_EQ(r.child, 1);
    // The rows join as name=value with ";" between them. LIST values get braces, STRING LIST
    // elements are quoted one by one unless already braced, and STRING text is quoted with
    // escapes. KQ_UPDATE comes last and is "NO" because the flag passed was 0.
    EXPECT_EQ(r.value, "sizes={1,2};names={\"A\",\"B\\\"\",\"C\"};raw={\"x\"};label=\"M\\\"10\\\\\";n=10*2;"
                       "KQ_UPDATE=\"NO\"");
    // The second call adds a rule rather than replacing the first, and flag 1 turns KQ_UPDATE into
    // "YES".
    ASSERT_EQ(zb_std_qn_create_child_rule(&t, 1), 0);
    EXPECT_NE(rules()[1].value.find("KQ_UPDATE=\"YES\""), std::string::npos);
    sheet_release_memo(&t);

    // No section: nothing created, 0.
    sheet_table none = read({});
    EXPECT_EQ(zb_std_qn_create_child_rule(&none, 1), 0);
    sheet_release_memo(&none);
}

TEST_F(Rules, ChildRuleFailures) {
    // Without a CHILD_RULE row the host refuses the nameless rule: the message and its code.
    sheet_table t = read({{"CHILD_RULE"}, {"n", "NUMBER", "1"}});
    int rc = zb_std_qn_create_child_rule(&t, 1);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "Fail to create QN child rule"));
    sheet_release_memo(&t);

    sheet_table ok = read({{"CHILD_RULE"}, {"pin", "CHILD_RULE", "PinClass"}});
    // An init failure comes back unchanged as the result, here 77, and so does the update failure
    // after it.
    QX_TEST_fail_call("TOOLING_QN_kbl_init_part", 77, 1, 0);
    EXPECT_EQ(zb_std_qn_create_child_rule(&ok, 1), 77);
    QX_TEST_fail_call("QX_MODL_update", 1050007, 1, 0);
    EXPECT_EQ(zb_std_qn_create_child_rule(&ok, 1), 1050007);
    QX_TEST_clear_failures();
    sheet_release_memo(&ok);
}

TEST_F(Rules, QuotedTextIsCutWhole) {
    EXPECT_EQ(ortz::rule_quoted_text("a\"b"), "\"a\\\"b\"");
    // The cut never separates an escape from its character.
    EXPECT_EQ(ortz::rule_quoted_text("ab\"c", 5), "\"ab\"");
    EXPECT_EQ(ortz::rule_quoted_text("ab\"c", 6), "\"ab\\\"\"");
    EXPECT_EQ(ortz::rule_quoted_text("ab\"c", 7), "\"ab\\\"c\"");
}

} // namespace

namespace {

// The shipped shoulder pin: its rounding row, catalog description and rules on its library model.
class ShippedShoulderPin : public EngineFixture {};

// Splits each line at every tab; the text after the last tab is the final cell. An empty line
// still gives a row with one empty cell.
ortz::test::Table read_tsv(const std::filesystem::path& file) {
    ortz::test::Table rows;
    std::istringstream in(ortz::test::read_file(file));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(ShippedShoulderPin, RoundingDescriptionAndRules) {
    // The shipped part is copied into the test directory, and its TSV export is rebuilt as a
    // workbook there, so the shipped files stay as they are.
    const std::filesystem::path source =
        ortz::test::source_path("/data/cavora/standard/metric/ejector").c_str();
    std::filesystem::copy_file(source / "shoulder_pin.prt", dir / "shoulder_pin.prt");
    ortz::test::write_workbook(dir / "shoulder_pin.xlsx", "SHOULDER_PIN",
                               read_tsv(source / "shoulder_pin.xls.d/SHOULDER_PIN.tsv"));
    tag_t part = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(spec("shoulder_pin.prt").c_str(), &part, &status), 0);
    ASSERT_EQ(ASSY_set_work_part(part), 0);
    sheet_table t{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec("shoulder_pin.xlsx").c_str(), &t), 0);
    // Selects the D 2 record; the update, rounding and rules below read their fields from it.
    ASSERT_EQ(sheet_search_record(&t, "D==2", nullptr, nullptr), 1);

    // The lists as the add loop hands them over: the dimensions chosen (L 100) and the hidden
    // catalog list. SHOULDER_LENGTH 40 asks for at least 120: the next catalog length, 150.
    const std::vector<std::string> names{"D", "D1", "L", "L1", "HEAD_D", "HEAD_H", "#PIN_LENGTH"};
    const std::vector<std::string> values{"2", "4", "100", "40", "8", "4", "100,150"};
    // The expressions are set from the lists first; the rounding then moves PIN_LENGTH and
    // CATALOG_LENGTH from 100 to 150.
    ASSERT_EQ(zb_expression_update("shoulder_pin", &t, names, values), 0);
    EXPECT_EQ(zb_exp_round(&t, names, values), 0);
    for (const char* name : {"PIN_LENGTH", "CATALOG_LENGTH"}) {
        tag_t e = NULL_TAG;
        double v = 0;
        QX_EXP_ask_tag_of_name(part, name, &e);
        ASSERT_EQ(QX_EXP_ask_value(e, &v), 0) << name;
        EXPECT_DOUBLE_EQ(v, 150) << name;
    }
    // A length chosen long enough stays.
    std::vector<std::string> longer = values;
    // Choosing L 200 with 200 in the list already meets the bound, so the rounding leaves 200 as
    // it is.
    longer[6] = "100,150,200";
    longer[2] = "200";
    ASSERT_EQ(zb_expression_update("shoulder_pin", &t, names, longer), 0);
    EXPECT_EQ(zb_exp_round(&t, names, longer), 0);
    tag_t e = NULL_TAG;
    double v = 0;
    QX_EXP_ask_tag_of_name(part, "PIN_LENGTH", &e);
    ASSERT_EQ(QX_EXP_ask_value(e, &v), 0);
    EXPECT_DOUBLE_EQ(v, 200);
    // Runs again with the first lists, so the part is back at length 150 before the description
    // and the rules are checked.
    ASSERT_EQ(zb_expression_update("shoulder_pin", &t, names, values), 0);
    EXPECT_EQ(zb_exp_round(&t, names, values), 0);

    std::string text;
    zb_get_catalog_attribute(&t, {"CATALOG", "D", "L"}, {"ES-2x150", "2", "100"}, text);
    EXPECT_EQ(text, "CATALOG = ES-2x150\nCATALOG_SIZE = D2 x L150");

    EXPECT_EQ(zb_std_qn_attributes(&t), 0);
    EXPECT_EQ(zb_std_qn_create_child_rule(&t, 1), 0);
    int n = 0;
    QX_QN_ask_num_rules(part, &n);
    // Four rules in all; the child rule is made last, so it sits at index 3.
    ASSERT_EQ(n, 4);
    char name[QX_NAME_BUFSIZE], type[QX_NAME_BUFSIZE], value[QX_NAME_BUFSIZE];
    int child = 0;
    QX_QN_ask_rule(part, 3, name, type, value, &child);
    EXPECT_STREQ(name, "shoulder_pin");
    EXPECT_STREQ(value, "KQ_UPDATE=\"YES\";diameter=2;lengths={100,150};finishes={\"ground\",\"polished\"}");
    sheet_release_memo(&t);
}

} // namespace
