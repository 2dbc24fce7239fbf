// Option cascade and scale items: the cascade over a three-level sheet, range texts, variable
// replacement, snapping, refreshing and the inter-part sheet.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_cascade_internal.h"
#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/strlist.h"
#include "qx/expressions.h"
#include "qx/transcript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

namespace {

// "P3" and the like (formatted, not concatenated).
using ortz::test::Table;

// The option, scale and dimension-list items of the standard-part dialog.
std::string std_items() {
    // Each loop appends a label and its control followed by ", ", so the items form one
    // comma-separated sequence that LIST_DIM closes. The option ids run OPT_0 to OPT_14, and the
    // tests below address them by index.
    std::string json;
    for (int n = 0; n < 15; ++n)
        json += R"({"id": "OPTL_)" + std::to_string(n) + R"(", "kind": "label"}, {"id": "OPT_)" +
                std::to_string(n) + R"(", "kind": "option_menu", "entries": ["-"], "value": 0}, )";
    // Ten scale items SCALE_0 to SCALE_9 start with range 0 to 100, step 1 and value 0. The tests
    // then read the minimum, maximum and precision that the engine writes over these.
    for (int n = 0; n < 10; ++n)
        json += R"({"id": "SCALEL_)" + std::to_string(n) + R"(", "kind": "label"}, {"id": "SCALE_)" +
                std::to_string(n) +
                R"(", "kind": "scale_real", "min": 0, "max": 100, "step": 1, "value": 0}, )";
    // LIST_DIM carries no trailing comma, so it has to stay the last item appended.
    json += R"({"id": "LIST_DIM", "kind": "single_list", "entries": []})";
    return json;
}

// Fields TYPE, D, HEAD, L make the cascade; MAT is a list, LEN and W ranges. HEAD is "Hide" for
// type A and a real choice for type C.
const Table kScrews = {
    {"COMMENT", "screws"},
    {"PARAMETERS"},
    {"TYPE", "D", "HEAD", "L", "MAT", "LEN", "W"},
    {"A", "3", "Hide", "100", "STEEL,BRASS", "5~50", "1~<D>*2+1*"},
    {"A", "3", "Hide", "150", "STEEL,BRASS", "5~20~50+2.5", "1~9"},
    {"A", "4", "Hide", "100", "STEEL", "10~<D>*20+1", "1~9"},
    {"C", "6", "H1", "200", "STEEL", "1~2", "1~9"},
    {"C", "6", "H2", "200", "STEEL", "1~2", "1~9"},
    {"END"},
};

// Reads the sub-item texts of one dialog item. The vector comes back empty when the ask fails or
// the value is not a string list, and the value is freed on every path.
std::vector<std::string> entries(int dialog, const std::string& id) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = id.c_str();
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    v.subitem_index = -1;
    std::vector<std::string> out;
    if (QX_STYLER_ask_value(dialog, &v) == 0 && v.value_type == QX_STYLER_STRINGS_VALUE)
        for (int i = 0; i < v.count; ++i)
            out.emplace_back(v.value.strings[i]);
    QX_STYLER_free_value(&v);
    return out;
}

// -99 is returned when the ask fails. No visibility, sensitivity or precision check below expects
// that value, so a failed read shows up as a mismatch instead of passing silently.
int ask_int(int dialog, const std::string& id, int attr) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = id.c_str();
    v.item_attr = attr;
    v.subitem_index = -1;
    int out = -99;
    if (QX_STYLER_ask_value(dialog, &v) == 0) out = v.value.integer;
    QX_STYLER_free_value(&v);
    return out;
}

// This is the real-valued counterpart of ask_int, with the same -99 result when the ask fails.
double ask_real(int dialog, const std::string& id, int attr) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = id.c_str();
    v.item_attr = attr;
    v.subitem_index = -1;
    double out = -99;
    if (QX_STYLER_ask_value(dialog, &v) == 0) out = v.value.real;
    QX_STYLER_free_value(&v);
    return out;
}

// This writes the VALUE attribute. Being a void helper, a failing ASSERT_EQ returns only from
// here, and the calling test goes on.
void set_real(int dialog, const std::string& id, double x) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = id.c_str();
    v.item_attr = QX_STYLER_VALUE;
    v.subitem_index = -1;
    v.value.real = x;
    ASSERT_EQ(QX_STYLER_set_value(dialog, &v), 0);
}

// The buffer starts empty, so a call that writes nothing yields "".
std::string selected(int dialog, int n) {
    char t[133] = "";
    zb_ask_option_string(dialog, numbered("OPT_", n).c_str(), t);
    return t;
}

// Option caches and cascade state are reset before and after every test, so one test's remembered
// values and levels never reach the next.
class Cascade : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ortz::reset_option_caches();
        ortz::reset_cascade_state();
        // The work part serves as the saved occurrence in the size test and holds the expressions
        // used by the range tests.
        work = make("work.prt");
    }
    void TearDown() override {
        // Every sheet read through read() is released before the caches are reset and the base
        // fixture tears down.
        for (sheet_table& s : sheets)
            sheet_release_memo(&s);
        ortz::reset_option_caches();
        ortz::reset_cascade_state();
        EngineFixture::TearDown();
    }
    // The table is written as sheet "S" of dir/name and read into a new element of a std::list.
    // List elements do not move as more are appended, so the returned pointer stays valid for the
    // whole test. The read uses EXPECT, so a pointer is returned even when reading fails.
    sheet_table* read(const Table& rows, const std::string& name = "sheet.xls") {
        ortz::test::write_workbook(dir / name, "S", rows);
        sheets.emplace_back();
        sheet_table* s = &sheets.back();
        EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, spec(name).c_str(), s), 0);
        return s;
    }
    // The first level offers the first column's values, as the dialog does when a part is chosen.
    static void open_first_level(int d, const std::string& field, std::vector<std::string> choices) {
        // The pointers refer into the by-value copy `choices`, which lives until zb_change_option
        // returns. The array is null-terminated and fills level 0.
        std::vector<char*> p;
        for (std::string& c : choices)
            p.push_back(c.data());
        p.push_back(nullptr);
        zb_change_option(d, 0, field.c_str(), p.data());
    }
    // The text is streamed into the failure message, so a refused choice names itself.
    static void choose(int d, int n, const std::string& text) {
        ASSERT_EQ(zb_set_option_string(d, numbered("OPT_", n).c_str(), text.c_str(), 0), 0) << text;
    }
    tag_t work = NULL_TAG;
    std::list<sheet_table> sheets;
};

// A part being edited whose saved size its catalog no longer offers keeps that size, told by
// name; one written otherwise ("4.0" for 4) is the same choice; a new part takes the first.
TEST_F(Cascade, AnEditedPartKeepsASizeNoLongerOffered) {
    ASSERT_EQ(run_in_dialog(dir, std_items(),
                            [&](int d) {
                                // With the work part saved and restoring on, the remembered D of 4
                                // is missing from 3 and 5. It is therefore appended as a third
                                // entry, selected, and reported in the transcript.
                                kq_set_std_occ_save(work);
                                ortz::restoring_part_sizes() = true;
                                zb_put_main_para("D", "4");
                                open_first_level(d, "D", {"3", "5"});
                                EXPECT_EQ(entries(d, "OPT_0"), (std::vector<std::string>{"3", "5", "4"}));
                                EXPECT_EQ(selected(d, 0), "4");
                                EXPECT_TRUE(qx::transcript_has_text(
                                    "The catalog no longer offers this part's size: D = 4 ("));
                                // The transcript is cleared so that the emptiness check at the end
                                // covers only the calls below. Those calls include the "4.0"
                                // match, which must give no message.
                                qx::clear_transcript();
                                open_first_level(d, "D", {"3", "4.0"});
                                EXPECT_EQ(selected(d, 0), "4.0");
                                // Once the user changes the sizes, a size that is not offered
                                // after another was chosen above it gives way to the first.
                                ortz::restoring_part_sizes() = false;
                                open_first_level(d, "D", {"3", "5"});
                                EXPECT_EQ(selected(d, 0), "3");
                                // With no saved occurrence the remembered D=4 plays no part: the
                                // first entry wins and nothing is written to the transcript.
                                kq_set_std_occ_save(NULL_TAG);
                                zb_put_main_para("D", "4");
                                open_first_level(d, "D", {"3", "5"});
                                EXPECT_EQ(selected(d, 0), "3");
                                EXPECT_TRUE(qx::transcript().empty()) << qx::transcript_text();
                            }),
              0);
}

// List and range columns past the dialog's option and scale items are told by name, once.
TEST_F(Cascade, ColumnsPastTheDialogsItemsAreTold) {
    // Each row holds D, 15 list columns and 11 range columns. D and LIST0 to LIST13 take all 15
    // option items and RANGE0 to RANGE9 all 10 scales, which leaves LIST14 and RANGE10 with
    // nowhere to go.
    Table rows(2);
    rows[0] = {"D"};
    rows[1] = {"3"};
    for (int i = 0; i < 15; ++i) {
        rows[0].push_back("LIST" + std::to_string(i));
        rows[1].push_back("1,2");
    }
    for (int i = 0; i < 11; ++i) {
        rows[0].push_back("RANGE" + std::to_string(i));
        rows[1].push_back("5~20");
    }
    sheet_table* sheet = read(rows);
    ASSERT_EQ(run_in_dialog(dir, std_items(),
                            [&](int d) {
                                open_first_level(d, "D", {"3"});
                                // The second identical call checks that each overflow message is
                                // given once, not once per call.
                                ASSERT_EQ(zb_set_option(d, sheet, 0), 0);
                                ASSERT_EQ(zb_set_option(d, sheet, 0), 0);
                            }),
              0);
    // Counts the transcript entries whose text contains the given piece.
    auto count = [](const std::string& text) {
        return std::count_if(
            qx::transcript().begin(), qx::transcript().end(),
            [&](const qx::TranscriptEntry& e) { return e.text.find(text) != std::string::npos; });
    };
    // D and 14 lists fill the 15 option items; ten ranges the ten scales.
    EXPECT_EQ(count("The dialog has no item left for the column LIST14 (list 1,2) of "), 1)
        << qx::transcript_text();
    EXPECT_EQ(count("The dialog has no item left for the column RANGE10 (range 5~20) of "), 1);
    // The last columns that still fit produce no message.
    EXPECT_FALSE(qx::transcript_has_text("column LIST13"));
    EXPECT_FALSE(qx::transcript_has_text("column RANGE9"));
}

TEST_F(Cascade, ThreeLevelsWithHideAndSeveralMatches) {
    // Type A records give D values 3, 3 and 4, which become the two distinct entries 3 and 4.
    sheet_table* sheet = read(kScrews);
    ASSERT_EQ(run_in_dialog(dir, std_items(),
                            [&](int d) {
                                open_first_level(d, "TYPE", {"A", "C"});
                                ASSERT_EQ(zb_set_option(d, sheet, 0), 0);
                                // A: D offers 3 and 4 once each; HEAD is "Hide" and passed over, so L is the
                                // third level.
                                EXPECT_EQ(entries(d, "OPT_1"), (std::vector<std::string>{"3", "4"}));
                                EXPECT_EQ(entries(d, "OPT_2"), (std::vector<std::string>{"100", "150"}));
                                EXPECT_EQ(ortz::last_cascade_level(), 2);
                                EXPECT_STREQ(ortz::item_map_name(0, 2), "L");
                                // HEAD does not count, since it is "Hide" for every type A record.
                                EXPECT_EQ(kq_ask_OPT_main_count(), 4); // TYPE, D, L and the list field MAT
                                EXPECT_STREQ(ortz::item_map_name(0, 3), "MAT");
                                EXPECT_EQ(entries(d, "OPT_3"), (std::vector<std::string>{"STEEL", "BRASS"}));
                                EXPECT_EQ(ask_int(d, "OPT_3", QX_STYLER_VISIBILITY), 1);
                                EXPECT_EQ(ask_int(d, "OPT_4", QX_STYLER_VISIBILITY), 0);
                                // Range fields become scales: LEN 5~50, W 1~<D>*2 with D from the record,
                                // step 1.
                                EXPECT_EQ(kq_ask_SCALE_main_count(), 2);
                                const ortz::ScaleSlot* len = ortz::main_scale_slot(0);
                                EXPECT_STREQ(len->label, "LEN");
                                EXPECT_EQ(len->minimum, 5);
                                EXPECT_EQ(len->value, 5);
                                EXPECT_EQ(len->maximum, 50);
                                // A two-part range with no step gets 0.01, which
                                // kq_scale_precision turns into 2 decimals.
                                EXPECT_DOUBLE_EQ(len->step, 0.01);
                                EXPECT_EQ(ask_int(d, "SCALE_0", QX_STYLER_PRECISION), 2);
                                const ortz::ScaleSlot* w = ortz::main_scale_slot(1);
                                // W is "1~<D>*2+1*" with D=3 from the record, so the maximum is
                                // 3*2=6 and the step is 1.
                                EXPECT_EQ(w->maximum, 6);
                                EXPECT_EQ(w->step, 1);
                                EXPECT_EQ(ask_real(d, "SCALE_1", QX_STYLER_MAXIMUM), 6);
                                EXPECT_EQ(ask_int(d, "SCALE_1", QX_STYLER_VISIBILITY), 1);
                                EXPECT_EQ(ask_int(d, "SCALE_2", QX_STYLER_VISIBILITY), 0);
                                double remembered = 0;
                                // The first scale's value is also stored as the main parameter
                                // LEN. Later levels compare against this stored 5.
                                EXPECT_EQ(zb_get_main_para_scale("LEN", &remembered), 0);
                                EXPECT_EQ(remembered, 5);

                                // The second length at level 2: one record; its three-part range with a step.
                                choose(d, 2, "150");
                                // Only the 150 record matches, and its "5~20~50+2.5" would default
                                // to 20. The step of 2.5 gives 1 decimal of precision.
                                ASSERT_EQ(zb_set_option(d, sheet, 2), 0);
                                EXPECT_EQ(ortz::main_scale_slot(0)->value,
                                          5); // the remembered main parameter wins
                                EXPECT_EQ(ortz::main_scale_slot(0)->step, 2.5);
                                EXPECT_EQ(ask_int(d, "SCALE_0", QX_STYLER_PRECISION), 1);

                                // Type C: one level more, and HEAD is a real choice there.
                                choose(d, 0, "C");
                                // Re-running from level 0 rebuilds every later level. Type C has a
                                // single D, and its HEAD values H1 and H2 take option item 2.
                                ASSERT_EQ(zb_set_option(d, sheet, 0), 0);
                                EXPECT_EQ(entries(d, "OPT_1"), (std::vector<std::string>{"6"}));
                                EXPECT_EQ(entries(d, "OPT_2"), (std::vector<std::string>{"H1", "H2"}));
                                EXPECT_STREQ(ortz::item_map_name(0, 2), "HEAD");
                                EXPECT_EQ(ortz::last_cascade_level(), 2);
                                // The first HEAD value is selected by default.
                                EXPECT_EQ(selected(d, 2), "H1");
                            }),
              0);
}

TEST_F(Cascade, ShippedShoulderScrewSheet) {
    sheets.emplace_back();
    sheet_table* sheet = &sheets.back();
    // The "::SHOULDER_SCREW" suffix selects the sheet inside the workbook, in the same way as
    // "pins.xls::PIN" below.
    std::string path = ortz::test::binary_dir().string() +
                       "/data/cavora/standard/metric/screw/shoulder_screw.xls::SHOULDER_SCREW";
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, path.c_str(), sheet), 0) << path;
    ASSERT_EQ(run_in_dialog(dir, std_items(),
                            [&](int d) {
                                open_first_level(d, "TYPE", {"STANDARD", "HIGH_LOAD"});
                                ASSERT_EQ(zb_set_option(d, sheet, 0), 0);
                                EXPECT_EQ(ortz::last_cascade_level(),
                                          1); // the head form is hidden for the standard type
                                EXPECT_STREQ(ortz::item_map_name(0, 2), "THREAD_L");
                                EXPECT_STREQ(ortz::item_map_name(0, 3), "MATERIAL");
                                // The pointer is kept across the second zb_set_option. The later
                                // checks rely on slot 0 being updated in place.
                                const ortz::ScaleSlot* l = ortz::main_scale_slot(0);
                                EXPECT_EQ(l->minimum, 10);
                                EXPECT_EQ(l->value, 30);
                                EXPECT_EQ(l->maximum, 60);
                                EXPECT_EQ(l->step, 5);

                                choose(d, 0, "HIGH_LOAD");
                                ASSERT_EQ(zb_set_option(d, sheet, 0), 0);
                                EXPECT_EQ(ortz::last_cascade_level(), 2);
                                EXPECT_EQ(entries(d, "OPT_2"), (std::vector<std::string>{"FLAT", "ROUND"}));
                                EXPECT_EQ(l->maximum, 32); // SHOULDER_D * 4 of the record
                                EXPECT_EQ(l->step, 2);
                                // The remembered 30 lies inside the new range of 10 to 32, so the
                                // value survives the change of type.
                                EXPECT_EQ(l->value, 30); // the remembered length still lies inside
                            }),
              0);
}

TEST_F(Cascade, StepsThatEndTheCascade) {
    // Two records that nothing tells apart: the last step finds no further column.
    sheet_table* twins = read({{"PARAMETERS"}, {"TYPE", "D"}, {"A", "3"}, {"A", "3"}, {"END"}}, "twins.xls");
    // Thirteen equal columns: the twelfth condition term is refused.
    Table deep = {{"PARAMETERS"}, {}};
    // The two records are equal in C0 to C11 and differ only in C12. Telling them apart would
    // therefore need a condition on every column, more than the cascade accepts.
    std::vector<std::string> r1, r2;
    for (int c = 0; c < 13; ++c) {
        deep[1].push_back(numbered("C", c));
        r1.push_back(c == 12 ? "1" : "x");
        r2.push_back(c == 12 ? "2" : "x");
    }
    deep.push_back(r1);
    deep.push_back(r2);
    deep.push_back({"END"});
    sheet_table* deep_sheet = read(deep, "deep.xls");
    ASSERT_EQ(run_in_dialog(dir, std_items(),
                            [&](int d) {
                                open_first_level(d, "TYPE", {"A", "Z"});
                                // Level 0 matches the two A records and reports 1. Level 1 has no
                                // column left to narrow them, so it reports -1.
                                EXPECT_EQ(zb_set_option_once(d, twins, 0), 1);
                                EXPECT_EQ(zb_set_option_once(d, twins, 1), -1);
                                ASSERT_EQ(zb_set_option(d, twins, 0), 0);
                                EXPECT_EQ(ortz::last_cascade_level(), 1);
                                choose(d, 0, "Z");
                                // No record has TYPE Z, so the step fails.
                                EXPECT_EQ(zb_set_option_once(d, twins, 0), -1); // no record

                                open_first_level(d, "C0", {"x"});
                                ASSERT_EQ(zb_set_option(d, deep_sheet, 0), 0);
                                // The cascade stops at level 11 instead of reaching C12, and the
                                // search-condition error is written to the transcript.
                                EXPECT_EQ(ortz::last_cascade_level(), 11);
                                EXPECT_TRUE(
                                    qx::transcript_has_text("Data format error, too many search conditions"));
                                // A choice holding "&&" would be read as a second term and match the A
                                // records: refused.
                                open_first_level(d, "TYPE", {"Z&&D==3"});
                                EXPECT_EQ(zb_set_option_once(d, twins, 0), -1);
                            }),
              0);
}

TEST_F(Cascade, RangeTexts) {
    tag_t e = NULL_TAG;
    // A=10 and B=20 feed the cases that name A and B, with or without angle brackets.
    ASSERT_EQ(QX_EXP_create_in_part(work, "A=10", &e), 0);
    ASSERT_EQ(QX_EXP_create_in_part(work, "B=20", &e), 0);
    struct Case {
        const char* text;
        int rc;
        double minimum, def, maximum, step;
        int precision;
    } cases[] = {
        {"5~50", 0, 5, 5, 50, 0.01, 2},
        {"5~20~50+2.5", 0, 5, 20, 50, 2.5, 1},
        {"5~(A+B)", 0, 5, 5, 30, 0.01, 2}, // ")" met first: no step
        {"5~A+B", 0, 5, 5, 10, 20, 0},     // B is the step
        {"5~50+0.125*", 0, 5, 5, 50, 0.125, 3},
        {"5~50*", 0, 5, 5, 50, 0.01, 2},
        {"5~10~20*", 0, 5, 10, 20, 0.01, 2},
        {"<A>~<B>", 0, 10, 10, 20, 0.01, 2}, // tokens from the work part's expressions
        {"5", -1, 0, 0, 0, 0.01, 0},
        {"5~50+0", -1, 0, 0, 0, 0, 0},  // a zero step is refused
        {"5~50+-1", -1, 0, 0, 0, 0, 0}, // so is a negative one
        {"5~nothing", -1, 5, 5, 0, 0.01, 0},
    };
    for (const Case& c : cases) {
        // Outputs start at -1, so each case shows which outputs the parser writes even when it
        // fails. For example, "5~nothing" sets the minimum and default but leaves a maximum of 0.
        double mn = -1, df = -1, mx = -1, st = -1;
        EXPECT_EQ(kq_range_sperate_01(0, c.text, 1, nullptr, &mn, &df, &mx, &st), c.rc) << c.text;
        EXPECT_DOUBLE_EQ(mn, c.minimum) << c.text;
        EXPECT_DOUBLE_EQ(df, c.def) << c.text;
        EXPECT_DOUBLE_EQ(mx, c.maximum) << c.text;
        EXPECT_DOUBLE_EQ(st, c.step) << c.text;
        if (c.rc == 0) {
            // Precision is only meaningful for ranges that parsed.
            EXPECT_EQ(kq_scale_precision(c.step), c.precision) << c.text;
        }
    }
    // A null text fails at once, before any of the null outputs would be written.
    EXPECT_EQ(kq_range_sperate_01(0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(kq_scale_precision(1), 0);
    EXPECT_EQ(kq_scale_precision(0.25), 2);
    // 1/3 has no short decimal form and yields 12 digits.
    EXPECT_EQ(kq_scale_precision(1.0 / 3.0), 12);

    char out[KQ_RANGE_TEXT_SIZE];
    // The function returns 1 when the text holds no variable and copies it unchanged. It returns 0
    // after replacing both the <name> and the {name} forms, and -1 when a name is unknown.
    EXPECT_EQ(kq_replace_var_01(0, 1, "5+1", nullptr, out), 1);
    EXPECT_STREQ(out, "5+1");
    EXPECT_EQ(kq_replace_var_01(0, 1, "<A>*<A>+{B}", nullptr, out), 0);
    EXPECT_STREQ(out, "10*10+20");
    EXPECT_EQ(kq_replace_var_01(0, 1, "<MISSING>", nullptr, out), -1);
    EXPECT_TRUE(qx::transcript_has_text("Variable cannot be replaced"));
    // Each <Q> is 3 characters and expands to 7. The 120-character input would therefore grow to
    // 280.
    ASSERT_EQ(QX_EXP_create_in_part(work, "Q=1234567", &e), 0);
    std::string long_text;
    for (int i = 0; i < 40; ++i)
        long_text += "<Q>";
    EXPECT_EQ(kq_replace_var_01(0, 1, long_text.c_str(), nullptr, out), -1); // would not fit
    EXPECT_EQ(zb_remove_bracket(nullptr), 0);
    char text[] = "M6 (short)";
    // Everything from "(" onward is cut off, keeping the space before it.
    zb_remove_bracket(text);
    EXPECT_STREQ(text, "M6 ");
}

TEST_F(Cascade, SnappingKeepsValuesOnTheStepAndInsideTheRange) {
    ASSERT_EQ(run_in_dialog(
                  dir, std_items(),
                  [&](int d) {
                      struct Case {
                          const char* how; // "drag" or "type"
                          double minimum, maximum, step, cached, typed, expect;
                      } cases[] = {
                          {"drag", 3, 20, 2, 3, 6.2, 7},
                          {"drag", 3, 20, 2, 3, 19.99995, 19.99995}, // within 1e-4 of the maximum: kept
                          {"drag", 3, 8.5, 2, 3, 8.2, 8.5},          // the grid's 9 lies outside: the maximum
                          {"type", 0, 10, 0.5, 1.0, 1.3, 1.5},       // raised
                          {"type", 0, 10, 0.5, 1.5, 1.3, 1.0},       // lowered: the next grid value down
                          {"type", 0, 8, 3, 6, 7.9, 8},              // raised past the maximum
                          {"type", 2, 10, 2, 3, 2.5, 2},             // lowered below the minimum
                          // Typed values on the grid stay as typed, raised or lowered.
                          {"type", 10, 60, 5, 30, 35, 35},
                          {"type", 10, 60, 5, 30, 55, 55},
                          {"type", 10, 60, 5, 50, 40, 40},
                          {"type", 10, 60, 5, 50, 15, 15},
                          {"type", 0, 10, 0.5, 1.0, 2.5, 2.5},
                          {"type", 0, 10, 0.1, 0.3, 0.7, 0.7}, // a grid a double cannot hold exactly
                          // Off the grid: the next grid value in the direction of the change.
                          {"type", 10, 60, 5, 30, 33, 35},
                          {"type", 10, 60, 5, 50, 42, 40},
                          {"type", 3, 20, 2, 3, 6, 7},         // the grid starts at the minimum
                          {"type", 0, 10, 0.5, 1.3, 1.3, 1.3}, // unchanged
                      };
                      for (const Case& c : cases) {
                          // Before each case the cache is emptied and LEN is stored with its
                          // cached value. The dialog scale is set to the same range before the
                          // typed value is applied, so each case starts from its own state.
                          zb_init_main_scale_cache();
                          zb_put_main_scale_label_list(0, "LEN", "", c.cached, c.step, c.minimum, c.maximum);
                          kq_scale_setting(d, 0, "LEN", c.cached, c.minimum, c.maximum, c.step);
                          set_real(d, "SCALE_0", c.typed);
                          int rc = std::string(c.how) == "drag" ? kq_scale_round_draged(d, "SCALE_0")
                                                                : kq_scale_round_changed(d, "SCALE_0");
                          EXPECT_EQ(rc, 0);
                          EXPECT_NEAR(ask_real(d, "SCALE_0", QX_STYLER_VALUE), c.expect, 1e-9)
                              << c.how << " " << c.typed;
                          EXPECT_NEAR(ortz::main_scale_slot(0)->value, c.expect, 1e-9);
                      }
                      // The value goes into the dimension list.
                      std::vector<std::string> rows = entries(d, "LIST_DIM");
                      ASSERT_EQ(rows.size(), 1u);
                      EXPECT_EQ(rows[0], "LEN = 1.3");

                      // An extra scale after one main scale: a typed change snaps from the minimum.
                      zb_put_scale_cache("EXT", 2, 2, 1, 9, "1~9+2");
                      kq_scale_setting(d, 1, "EXT", 2, 1, 9, 2);
                      set_real(d, "SCALE_1", 4.2);
                      EXPECT_EQ(kq_scale_round_changed(d, "SCALE_1"), 0);
                      EXPECT_EQ(ask_real(d, "SCALE_1", QX_STYLER_VALUE), 5);
                      double v = 0;
                      EXPECT_EQ(zb_get_scale_cache("EXT", &v), 0);
                      EXPECT_EQ(v, 5);

                      // Only SCALE_0 and SCALE_1 are in use here. SCALE_2 and the ids with no
                      // numeric index are refused.
                      EXPECT_EQ(kq_scale_round_draged(d, "SCALE_2"), -1); // past the extra scales
                      EXPECT_EQ(kq_scale_round_draged(d, "SCALEx"), -1);
                      EXPECT_EQ(kq_scale_round_draged(d, "SCALE_x"), -1);
                      // With step 0 the snap fails, and the slot keeps its cached 1 instead of the
                      // dialog's 4.4.
                      zb_put_main_scale_label_list(0, "BAD", "", 1, 0, 0, 9); // a failed range leaves step 0
                      set_real(d, "SCALE_0", 4.4);
                      EXPECT_EQ(kq_scale_round_draged(d, "SCALE_0"), -1);
                      EXPECT_EQ(ortz::main_scale_slot(0)->value, 1);
                  }),
              0);
}

TEST_F(Cascade, ChangingAnOptionPastTheCascadeRefreshesRanges) {
    sheet_table* sheet =
        read({{"PARAMETERS"}, {"TYPE", "K", "LEN"}, {"A", "10,30", "5~<K>*2"}, {"B", "1", "1~2"}, {"END"}});
    ASSERT_EQ(run_in_dialog(dir, std_items(),
                            [&](int d) {
                                open_first_level(d, "TYPE", {"A", "B"});
                                ASSERT_EQ(zb_set_option(d, sheet, 0), 0);
                                EXPECT_EQ(ortz::last_cascade_level(), 0);
                                EXPECT_EQ(ortz::main_scale_slot(0)->maximum, 20);
                                // This stores 18 as if it were a user's value, so the refresh can
                                // be seen to keep or replace it.
                                zb_put_main_scale_label_list(0, "LEN", "5~<K>*2", 18, 0.01, 5, 20);

                                choose(d, 1, "30"); // K is option item 1, past the last cascade level
                                ASSERT_EQ(zb_set_option(d, sheet, 1), 0);
                                EXPECT_EQ(ortz::main_scale_slot(0)->maximum, 60);
                                EXPECT_EQ(ortz::main_scale_slot(0)->value, 18); // still inside: kept
                                zb_put_main_scale_label_list(0, "LEN", "5~<K>*2", 40, 0.01, 5, 60);

                                choose(d, 1, "10");
                                ASSERT_EQ(zb_set_option(d, sheet, 1), 0);
                                // With K back to 10, the maximum drops to 20. The stored 40 is out
                                // of range and falls back to the default 5, in the dialog and in
                                // the dimension list alike.
                                EXPECT_EQ(ortz::main_scale_slot(0)->maximum, 20);
                                EXPECT_EQ(ortz::main_scale_slot(0)->value, 5); // outside: the default
                                EXPECT_EQ(ask_real(d, "SCALE_0", QX_STYLER_VALUE), 5);
                                EXPECT_EQ(entries(d, "LIST_DIM"), (std::vector<std::string>{"LEN = 5"}));

                                // Sensitivity: a one-entry option stays insensitive, scales follow the flag.
                                zb_std_grey_option_scale(d, "TYPE", 1);
                                EXPECT_EQ(ask_int(d, "OPT_0", QX_STYLER_SENSITIVITY), 1);
                                zb_std_grey_option_scale(d, "LEN", 0);
                                EXPECT_EQ(ask_int(d, "SCALE_0", QX_STYLER_SENSITIVITY), 0);

                                // Extra ranges take their variables from the dimension list.
                                zb_put_scale_cache("EXT", 50, 1, 0, 100, "0~<LEN>*4+1");
                                ASSERT_EQ(kq_refresh_extra_range(d, sheet, 0), 0);
                                double v = 0;
                                EXPECT_EQ(zb_get_scale_cache("EXT", &v), 0);
                                EXPECT_EQ(ortz::extra_scale_slot(0)->maximum, 20);
                                EXPECT_EQ(v, 0); // 50 lies outside 0~20: the default
                                EXPECT_EQ(ask_real(d, "SCALE_1", QX_STYLER_MAXIMUM), 20);
                            }),
              0);
}

TEST_F(Cascade, InterPartSheetValuesServeOneReplacement) {
    // The pin workbook is placed under dir/cavora/standard, where the "/standard/..." paths in the
    // INTER_PART rows are looked up.
    std::filesystem::create_directories(dir / "cavora" / "standard");
    ortz::test::write_workbook(
        dir / "cavora" / "standard" / "pins.xls", "PIN",
        {{"PARAMETERS"}, {"D", "K", "HOLE"}, {"6", "1", "6.5"}, {"6", "3", "6.6"}, {"END"}});
    // The first PIN row filters on D=DIA and K>=KMIN, and the second asks for D=99, which no
    // record holds.
    sheet_table* sheet = read({{"PARAMETERS"},
                               {"TYPE"},
                               {"A"},
                               {"END"},
                               {"INTER_PART"},
                               {"PIN", "/standard/pins.xls::PIN", "D=DIA", "K>=KMIN"},
                               {"PIN", "/standard/pins.xls::PIN", "D=99"},
                               {"SHORT", "/standard/pins.xls::PIN"},
                               {"END"}});
    // Names and values are parallel null-terminated arrays. The const_cast is needed only because
    // the call takes char*.
    char* names[] = {const_cast<char*>("DIA"), const_cast<char*>("KMIN"), nullptr};
    char* values[] = {const_cast<char*>("6"), const_cast<char*>("2"), nullptr};
    // With DIA=6 and KMIN=2, the K=1 record fails K>=2, so the K=3 record supplies HOLE=6.6 and
    // K=3.
    ASSERT_EQ(zb_read_interpart_sheet(sheet, names, values), 0);
    EXPECT_TRUE(qx::transcript_has_text("Cannot find record D=99.000000 \nfor <*.prt>"));
    char out[KQ_RANGE_TEXT_SIZE];
    // The values read last only once. The first replacement uses them, and a second replacement
    // finds HOLE unknown.
    EXPECT_EQ(kq_replace_var_01(0, 1, "<HOLE>+<K>", nullptr, out), 0);
    EXPECT_STREQ(out, "6.6+3");
    EXPECT_EQ(kq_replace_var_01(0, 1, "<HOLE>", nullptr, out), -1); // used up

    // One range evaluation uses them for all its parts, and only that one.
    ASSERT_EQ(zb_read_interpart_sheet(sheet, names, values), 0);
    double mn = 0, df = 0, mx = 0, st = 0;
    // Every part of one range text sees the same values: the minimum K is 3 and the maximum
    // HOLE*10 is 66. A second evaluation no longer has them.
    EXPECT_EQ(kq_range_sperate_01(0, "<K>~<HOLE>*10", 1, nullptr, &mn, &df, &mx, &st), 0);
    EXPECT_EQ(mn, 3);
    EXPECT_DOUBLE_EQ(mx, 66);
    EXPECT_EQ(kq_range_sperate_01(0, "<K>~<HOLE>*10", 1, nullptr, &mn, &df, &mx, &st), -1);
}

} // namespace
