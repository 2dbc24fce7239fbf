// The mold-base operations on small fixtures: option slots, saved options and the cascade, the
// dimension update's pocket switch, the detail table of an index sheet, the catalog order, the
// component filter, and standard parts re-linked to a new mold base in mm and inch projects.
#include "moldbase_fixture.h"

#include "core/text_edit.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "std_dialogs/moldbase_internal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using ortz::test::Table;
using Strings = std::vector<std::string>;

// Fixture for the mold-base engine tests. Each test starts from emptied mold-base tables and a
// fresh top part carrying ZB_TOP = "1". TearDown empties the tables again and drops any scripted
// user actions, so no slot, cache or queued dialog answer carries into the next test.
class MoldbaseEngine : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The tables are reset after the base SetUp, so they are cleared inside the host the base
        // fixture has just prepared.
        zb_mb_reset_tables();
        top = make("proj_top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
    }
    void TearDown() override {
        // The tables are cleared before the scripted user and the base fixture are torn down, the
        // reverse of the SetUp order.
        zb_mb_reset_tables();
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // A sheet of the test folder read into a table.
    sheet_table read(const std::string& name, const Table& rows) {
        // Writes the rows as sheet "S" of name.xls in the test folder, then reads it back through
        // the spec "name.xls::S". A nonzero read result fails the test, but the table is still
        // returned so the caller can release it.
        ortz::test::write_workbook(dir / (name + ".xls"), "S", rows);
        sheet_table t{};
        EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, spec(name + ".xls::S").c_str(), &t), 0);
        return t;
    }
    // Builds the dialog items for four option slots. Each slot n has a label OPTL_n and an option
    // menu OPT_n whose only entry is "-" at index 0. Only n > 0 gets a leading comma, so n = 1
    // appends ",{OPTL_1...},{OPT_1...}" to slot 0's pair.
    static std::string option_items() {
        std::string items;
        for (int n = 0; n < 4; ++n) {
            if (n) items += ",";
            items += R"({"id": "OPTL_)" + std::to_string(n) + R"(", "kind": "label", "label": ""},)";
            items += R"({"id": "OPT_)" + std::to_string(n) +
                     R"(", "kind": "option_menu", "entries": ["-"], "value": 0})";
        }
        return items;
    }
    // Makes mb_001.prt and marks it as the mold base. The saved option labels and values are
    // written only when non-null, so passing nullptr leaves those attributes absent altogether.
    tag_t moldbase_part(const char* labels, const char* values) {
        tag_t mb = make("mb_001.prt");
        QX_ATTR_assign_string(mb, "ZB_MOLDBASE", "/moldbase/x.prt");
        if (labels) QX_ATTR_assign_string(mb, "ZB_STD_OPT_LAB", labels);
        if (values) QX_ATTR_assign_string(mb, "ZB_STD_OPT_DIM", values);
        return mb;
    }
    // Returns -1 when no expression of that name exists in the part; every value the tests expect
    // is non-negative.
    static double expression_value(tag_t part, const char* name) {
        tag_t e = NULL_TAG;
        double value = -1;
        if (QX_EXP_ask_tag_of_name(part, name, &e) == 0) QX_EXP_ask_value(e, &value);
        return value;
    }
    // Replaced by MoldbaseLinks::SetUp with a top part in the parameter's unit.
    tag_t top = NULL_TAG;
};

TEST_F(MoldbaseEngine, LabelSlots) {
    // Slot -1 appends to the next free slot, so A, B and C land in slots 0, 1 and 2, and B's id is
    // found by its text.
    EXPECT_EQ(zb_mb_put_label_list(0, -1, "A"), 0);
    EXPECT_EQ(zb_mb_put_label_list(0, -1, "B"), 1);
    EXPECT_EQ(zb_mb_put_label_list(0, -1, "C"), 2);
    EXPECT_EQ(zb_mb_ask_label_id(0, "B"), 1);
    // Storing in a slot empties every later one.
    EXPECT_EQ(zb_mb_put_label_list(0, 1, "D"), 1);
    char text[ZB_MB_LABEL_SIZE] = "";
    // Slot 2 held C until D was stored in slot 1, so reading it now returns -1, and C can no
    // longer be found by text.
    EXPECT_EQ(zb_mb_ask_label(0, 2, text), -1);
    EXPECT_EQ(zb_mb_ask_label(0, 1, text), 0);
    EXPECT_STREQ(text, "D");
    EXPECT_EQ(zb_mb_ask_label_id(0, "C"), -1);
    // Ten slots: an eleventh field finds none.
    zb_mb_init_opt_lab();
    for (int i = 0; i < ZB_MB_SLOT_COUNT; ++i)
        EXPECT_EQ(zb_mb_put_label_list(0, -1, numbered("F", i).c_str()), i);
    // With every slot taken, appending returns -1, and naming index 10 explicitly returns -1 as
    // well.
    EXPECT_EQ(zb_mb_put_label_list(0, -1, "F10"), -1);
    EXPECT_EQ(zb_mb_put_label_list(0, 10, "F10"), -1);
}

TEST_F(MoldbaseEngine, SavedOptionsPreselectOnlyInTheirOwnSlot) {
    struct Case {
        const char* labels;
        const char* values;
        const char* expected;
    };
    // The field A offers 0,1,2 in slot 0; "#B" and the text field C get no item.
    for (const Case& c : {Case{"A*", "1*", "1"}, Case{" *A*", " *1*", "0"}, Case{"A*", "7*", "0"}}) {
        SCOPED_TRACE(c.labels);
        zb_mb_reset_tables();
        tag_t mb = moldbase_part(c.labels, c.values);
        // The second sheet row holds the field names and the third their entries. current_record
        // is then set to the first field record before the ranges are added.
        sheet_table t = read("opts", {{"PARAMETERS"}, {"#B", "A", "C"}, {"1,2", "0,1,2", "x"}, {"END"}});
        t.current_record = sheet_ask_field_start_no(&t);
        // Loads the saved labels and values from the mold-base part made above. It must run before
        // the dialog fills the slots.
        ASSERT_EQ(zb_set_moldbase_option_cache(), 0);
        run_in_dialog(dir, option_items(), [&](int d) {
            zb_mb_init_opt_lab();
            EXPECT_EQ(zb_mb_add_enum_range(d, &t), 0);
            // Hides the slots that received no field, which is why OPT_1 is checked as hidden.
            zb_mb_hide_label(d);
            auto v = qx::open_dialog();
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(v->text("OPT_0"), c.expected);
            EXPECT_EQ(v->entries("OPT_0"), (Strings{"0", "1", "2"}));
            EXPECT_TRUE(v->visible("OPT_0"));
            EXPECT_FALSE(v->visible("OPT_1"));
        });
        sheet_release_memo(&t);
        // The mold base is closed on every pass, so the check after the loop runs with no mold
        // base loaded.
        QX_PART_close(mb, 0);
    }
    // Without a mold base nothing is loaded.
    EXPECT_EQ(zb_set_moldbase_option_cache(), -1);
}

TEST_F(MoldbaseEngine, CascadeNarrowsLevelByLevel) {
    sheet_table t = read("cascade", {{"PARAMETERS"},
                                     {"A", "B", "C"},
                                     {"1", "10", "100"},
                                     {"1", "20", "200"},
                                     {"1", "20", "201"},
                                     {"2", "30", "300"},
                                     {"END"}});
    run_in_dialog(dir, option_items(), [&](int d) {
        char** firsts = nullptr;
        // Collects the distinct A values from all records, in order of first appearance. A
        // negative find result means the value is not in the list yet, so the result here is
        // "1","2". Slot 0 is then filled with field A and these entries.
        sheet_search_record(&t, "FIND>=ZB_ALL_RECORD", &firsts, nullptr);
        char** once = nullptr;
        for (char** p = firsts; p && *p; ++p)
            if (zb_str_list_find(once, *p) < 0) zb_add_str_list(&once, *p);
        zb_mb_change_option(d, 0, "A", once);
        zb_free_str_list(&firsts);
        zb_free_str_list(&once);
        // Reopens the dialog on each call, so every check sees the current slot state.
        // Dereferencing assumes the dialog opens.
        auto v = [] { return *qx::open_dialog(); };
        // A = 1 leaves three records: B offers 10 and 20 (each once); B = 10 leaves one.
        EXPECT_EQ(zb_mb_set_option(d, &t, 0), 0);
        EXPECT_EQ(v().entries("OPT_1"), (Strings{"10", "20"}));
        // The deepest slot filled so far is slot 1, for B.
        EXPECT_EQ(zb_mb_ask_last_level(), 1);
        EXPECT_FALSE(v().visible("OPT_2"));
        // B = 20 leaves two records and C is the last field: the step for C gives -1.
        ORTZSHARE_UI_select_item_text(d, "OPT_1", "20", 0);
        // With B = 20, the step at level 1 returns 1 and offers C the two matching values.
        EXPECT_EQ(zb_mb_set_option_once(d, &t, 1), 1);
        EXPECT_EQ(v().entries("OPT_2"), (Strings{"200", "201"}));
        EXPECT_EQ(zb_mb_set_option_once(d, &t, 2), 0);
        // No record has C = 999.
        ORTZSHARE_UI_select_item_text(d, "OPT_2", "999", 1);
        EXPECT_EQ(zb_mb_set_option_once(d, &t, 2), -1); // no record
        // A level past the last one reached changes nothing.
        EXPECT_EQ(zb_mb_set_option(d, &t, 3), 0);
        EXPECT_EQ(zb_mb_ask_last_level(), 1);
        // Values holding the search language's operators are refused, not searched.
        ORTZSHARE_UI_select_item_text(d, "OPT_0", "1&&B==30", 1);
        EXPECT_EQ(zb_mb_set_option_once(d, &t, 0), -1);
        // A twelfth search term is never formed.
        EXPECT_EQ(zb_mb_set_option_once(d, &t, 11), -1);
        // The refusal of the twelfth term is reported in the transcript with this message.
        EXPECT_TRUE(qx::transcript_has_text("Data format err, too many search conditions"));
        // The values read back: a list field shows the selected entry.
        char** names = nullptr;
        char** values = nullptr;
        ORTZSHARE_UI_select_item_text(d, "OPT_0", "1", 0);
        // Narrows the table to the single record A=1, B=10, so the values read back are 1, 10 and
        // 100.
        sheet_search_record(&t, "A==1&&B==10", nullptr, nullptr);
        EXPECT_EQ(zb_mb_read_value_list(d, &t, &names, &values), 0);
        EXPECT_EQ(ortz::to_vector(names), (Strings{"A", "B", "C"}));
        EXPECT_EQ(ortz::to_vector(values), (Strings{"1", "10", "100"}));
        zb_free_str_list(&names);
        zb_free_str_list(&values);
    });
    sheet_release_memo(&t);
}

// The pockets of the mold base are off while its expressions change and on again on every way
// out, also when the formula rows fail.
TEST_F(MoldbaseEngine, DimensionUpdateSwitchesPocketsOffAndOnAgain) {
    tag_t mb = moldbase_part(nullptr, nullptr);
    tag_t exp = NULL_TAG;
    for (const char* e : {"supp_pock=1", "H=10", "W=5"})
        ASSERT_EQ(QX_EXP_create_in_part(mb, e, &exp), 0);
    ASSERT_EQ(QX_PART_save(mb), 0);
    // H's offered value is 20, and the expression row sets W to <H>*2. After the update H reads 20
    // and W reads 20*2 = 40.
    sheet_table t = read("dims", {{"PARAMETERS"}, {"H"}, {"20"}, {"END"}, {"EXPRESSIONS"}, {"W", "<H>*2"}});
    char** names = nullptr;
    char** values = nullptr;
    zb_add_str_list(&names, "H");
    zb_add_str_list(&values, "20");
    ASSERT_EQ(zb_mb_std_change_dimension(0, "mb_001", &t, names, values), 0);
    EXPECT_EQ(expression_value(mb, "H"), 20);
    EXPECT_EQ(expression_value(mb, "W"), 40);
    // supp_pock reads 1 both before and after a successful update.
    EXPECT_EQ(expression_value(mb, "supp_pock"), 1);
    int marks = QX_UNDO_ask_num_marks();
    // A successful update leaves no undo marks behind.
    EXPECT_EQ(marks, 0);
    // The formula row's edit refused: the error comes back, the pockets are on again.
    QX_TEST_fail_call("Expression::set_right_side", 7, 1, 2);
    EXPECT_NE(zb_mb_std_change_dimension(0, "mb_001", &t, names, values), 0);
    QX_TEST_clear_failures();
    EXPECT_EQ(expression_value(mb, "supp_pock"), 1);
    // A part that is not loaded.
    EXPECT_EQ(zb_mb_std_change_dimension(0, "no_such_part", &t, names, values), -1);
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    sheet_release_memo(&t);
}

// A rounding whose model update fails: undone to its mark when KQ_StandardAutoUndo is 1, kept as
// updated (and its mark kept) when it is 0; the pockets come back either way.
TEST_F(MoldbaseEngine, RoundingFailureFollowsAutoUndo) {
    for (const char* auto_undo : {"1", "0"}) {
        SCOPED_TRACE(auto_undo);
        // Each pass rebuilds the host from scratch: reset, application, top part and mold base.
        qx::set_customer_default("KQ_StandardAutoUndo", auto_undo);
        QX_TEST_reset_host();
        set_app(1);
        top = make("proj_top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        tag_t mb = moldbase_part(nullptr, nullptr);
        tag_t exp = NULL_TAG;
        for (const char* e : {"supp_pock=1", "H=10", "D=10"})
            ASSERT_EQ(QX_EXP_create_in_part(mb, e, &exp), 0);
        ASSERT_EQ(QX_PART_save(mb), 0);
        qx::set_customer_default("KQ_StandardAutoUndo", auto_undo);
        sheet_table t = read(
            "round",
            {{"PARAMETERS"}, {"H", "D"}, {"20", "10,20,30,40"}, {"END"}, {"EXPRESSIONS"}, {"D>=H*1.5", ""}});
        t.current_record = sheet_ask_field_start_no(&t);
        char** names = nullptr;
        char** values = nullptr;
        for (const char* n : {"H", "D"})
            zb_add_str_list(&names, n);
        for (const char* v : {"20", "10,20,30,40"})
            zb_add_str_list(&values, v);
        // The model update of the rounding is the last one before the pockets are switched on.
        int rc = 0, skip = 0;
        // Fails the skip-th model update of each attempt until the rounding's own update is the
        // one hit, which the transcript message confirms. Every other attempt is undone to an
        // invisible mark so the next one starts from the same model. At most eight attempts are
        // made.
        for (; skip < 8; ++skip) {
            int mark = 0;
            UNDO_TQ_set_mark(QX_UNDO_invisible, "try", &mark);
            QX_TEST_fail_call("QX_MODL_update", 9, 1, skip);
            qx::clear_transcript();
            rc = zb_mb_std_change_dimension(0, "mb_001", &t, names, values);
            QX_TEST_clear_failures();
            if (qx::transcript_has_text("Failure updating round expressions")) break;
            UNDO_TQ_undo_to_mark(mark, nullptr);
            UNDO_TQ_delete_mark(mark, nullptr);
        }
        ASSERT_LT(skip, 8);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(expression_value(mb, "H"), 20);
        EXPECT_EQ(expression_value(mb, "D"), std::string(auto_undo) == "1" ? 10 : 30);
        EXPECT_EQ(expression_value(mb, "supp_pock"), 1);
        const Strings marks = ortz::test::undo_mark_names();
        // The "Moldbase Expressions" mark survives only when the failed rounding is kept, that is,
        // when auto-undo is 0.
        EXPECT_EQ(std::count(marks.begin(), marks.end(), "Moldbase Expressions"),
                  std::string(auto_undo) == "1" ? 0 : 1);
        zb_free_str_list(&names);
        zb_free_str_list(&values);
        sheet_release_memo(&t);
    }
}

TEST_F(MoldbaseEngine, DetailTableOfAnIndexSheet) {
    sheet_table index =
        read("index", {{"SIZE", "A", "B"}, {"S1", "1", "2"}, {"S2", "3", "4"}, {"", "5", "6"}, {"S1", "7"}});
    sheet_table sub{};
    ASSERT_EQ(kq_moldbase_index_sub_table(&index, "S1", &sub), 0);
    ASSERT_EQ(sub.row_count, 4); // the field names and three rows: S1, the row without a size, S1
    // The field-name row starts with "A", so the size column does not appear as a field. The
    // detail table still reports one column more than the index.
    EXPECT_EQ(sub.col_count, index.col_count + 1);
    EXPECT_STREQ(sub.rows[0][0], "A");
    EXPECT_STREQ(sub.rows[1][1], "2");
    EXPECT_STREQ(sub.rows[2][0], "5");
    // The last S1 row supplies only A = 7, so its B cell is null, yet a search on A still finds
    // that row.
    EXPECT_EQ(sub.rows[3][1], nullptr);
    char** found = nullptr;
    EXPECT_EQ(sheet_search_record(&sub, "A==7", &found, nullptr), 1);
    zb_free_str_list(&found);
    kq_moldbase_free_sub_table(&sub);
    sheet_release_memo(&index);
    sheet_table sized = read("sized", {{"SIZE", "A"}, {"S1", "1"}});
    sheet_table untouched{};
    // The 99 is a sentinel. An unknown size returns -1 and leaves the output table exactly as it
    // was passed in.
    untouched.row_count = 99;
    EXPECT_EQ(kq_moldbase_index_sub_table(&sized, "S9", &untouched), -1);
    EXPECT_EQ(untouched.row_count, 99);
    sheet_release_memo(&sized);
}

TEST_F(MoldbaseEngine, CatalogOrder) {
    struct Case {
        const char* order;
        Strings expected;
    };
    for (const Case& c :
         {Case{"", {"A", "Zeta", "alpha", "b"}}, Case{" b , missing,A", {"b", "A", "Zeta", "alpha"}},
          Case{"alpha,alpha", {"alpha", "alpha", "A", "Zeta", "b"}}}) {
        SCOPED_TRACE(c.order);
        qx::set_customer_default("KQ_MoldbaseCatalogOrder", c.order);
        kq_std_client_data record{};
        for (const char* name : {"b", "Zeta", "alpha", "A"}) {
            zb_add_str_list(&record.catalog_names, name);
            zb_add_str_list(&record.catalog_specs, (std::string("spec_") + name).c_str());
        }
        kq_moldbase_order_catalogs(&record);
        EXPECT_EQ(ortz::to_vector(record.catalog_names), c.expected);
        Strings specs = ortz::to_vector(record.catalog_specs);
        // Each spec must stay paired with its name after reordering.
        for (std::size_t i = 0; i < specs.size(); ++i)
            EXPECT_EQ(specs[i], "spec_" + c.expected[i]);
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
    }
}

TEST_F(MoldbaseEngine, ComponentFilterAndStandardList) {
    struct Case {
        const char* type;
        int expected;
    };
    // A part without KQ_COMPONENT_TYPE passes the filter, as does type 3, while type 2 is rejected
    // with -1.
    for (const Case& c : {Case{nullptr, 0}, Case{"3", 0}, Case{"2", -1}}) {
        tag_t part = make(std::string("comp_") + (c.type ? c.type : "none") + ".prt");
        if (c.type) QX_ATTR_assign_string(part, "KQ_COMPONENT_TYPE", c.type);
        EXPECT_EQ(kq_mb_std_filter(part), c.expected) << (c.type ? c.type : "none");
    }
    // The top part is made the work part before the standard list is prepared.
    ASSY_set_work_part(top);
    sheet_table without = read("nolist", {{"PARAMETERS"}, {"index"}, {"S1"}, {"END"}});
    kq_std_client_data record{};
    // A sheet without a STANDARD_LIST row fails both the preparation and the whole command with
    // -1.
    EXPECT_EQ(kq_mb_std_prepare(&record, &without), -1);
    EXPECT_TRUE(qx::transcript_has_text("No STANDARD_LIST defined"));
    EXPECT_EQ(kq_mb_std(&without), -1);
    sheet_table with =
        read("list", {{"STANDARD_LIST", "PARTS", "/moldbase/parts_reg.xs4::MM"}, {"PARAMETERS"}, {"index"}});
    EXPECT_EQ(kq_mb_std_prepare(&record, &with), 0);
    EXPECT_EQ(ortz::to_vector(record.catalog_names), (Strings{"PARTS"}));
    EXPECT_EQ(ortz::to_vector(record.catalog_specs), (Strings{"/moldbase/parts_reg.xs4::MM"}));
    EXPECT_STREQ(record.title, "Edit Moldbase Components");
    EXPECT_EQ(record.pick_filter, &kq_mb_std_filter);
    zb_free_str_list(&record.catalog_names);
    zb_free_str_list(&record.catalog_specs);
    sheet_release_memo(&without);
    sheet_release_memo(&with);
}

TEST_F(MoldbaseEngine, TokenReplacement) {
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case& c :
         {Case{"<ZB_MOLDBASE>::A_PLATE_H+5", "\"mb\"::A_PLATE_H+5"},
          Case{"<ZB_MOLDBASE>::A+<ZB_MOLDBASE>::B", "\"mb\"::A+\"mb\"::B"}, Case{"12", "12"}}) {
        char text[KQ_MB_EXP_TEXT_SIZE];
        std::snprintf(text, sizeof text, "%s", c.text);
        // Every occurrence of the token is replaced, text without the token is returned unchanged,
        // and the result is read straight from the call's return value.
        EXPECT_STREQ(kq_replace_moldbase_token(text, "<ZB_MOLDBASE>", "\"mb\""), c.expected);
    }
    // Never past the buffer.
    char text[KQ_MB_EXP_TEXT_SIZE];
    std::string many;
    // Sixty copies of the 13-character token plus "+" make 840 characters before the copy into the
    // buffer. Each replacement by 40 characters only lengthens the text, so the result must stop
    // exactly at the buffer's last character.
    for (int i = 0; i < 60; ++i)
        many += "<ZB_MOLDBASE>+";
    std::snprintf(text, sizeof text, "%s", many.c_str());
    kq_replace_moldbase_token(text, "<ZB_MOLDBASE>", std::string(40, 'x').c_str());
    EXPECT_EQ(std::strlen(text), KQ_MB_EXP_TEXT_SIZE - 1u);
}

// Standard parts whose data sheets read the mold base, in millimetre and inch projects.
class MoldbaseLinks : public MoldbaseEngine, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MoldbaseEngine::SetUp();
        const auto std_dir = dir / "cavora" / "standard";
        std::filesystem::create_directories(std_dir / "metric");
        std::filesystem::create_directories(std_dir / "english");
        // The metric sheet lists "Pin AB" before "Pin A" and points it at other.xls, whose L is
        // 999. Matching "Pin A" by containment would therefore pick the wrong data file.
        ortz::test::write_workbook(std_dir / "standard_reg.xls",
                                   {{"METRIC", Table{{"CATALOG", "SHEET"}, {"LINKED", "LINKED_MM"}}},
                                    {"ENGLISH", Table{{"CATALOG", "SHEET"}, {"LINKED_IN", "LINKED_IN"}}},
                                    {"LINKED_MM", Table{{"PART", "DATA_PATH", "DATA_FILE"},
                                                        {"Pin AB", "/standard/metric", "other.xls::PIN"},
                                                        {"Pin A", "/standard/metric", "pin.xls::PIN"}}},
                                    {"LINKED_IN", Table{{"PART", "DATA_PATH", "DATA_FILE"},
                                                        {"Pin A", "/standard/english", "pin.xls::PIN"}}}});
        // L and LL refer to the mold base through the token, while D refers only to the part's own
        // parameter.
        const Table pin{{"PARAMETERS"},
                        {"D"},
                        {"6"},
                        {"END"},
                        {"EXPRESSIONS"},
                        {"L", "<ZB_MOLDBASE>::A_PLATE_H+5"},
                        {"LL", "<ZB_MOLDBASE>::A+<ZB_MOLDBASE>::B"},
                        {"D", "<D>"}};
        ortz::test::write_workbook(std_dir / "metric" / "pin.xls", "PIN", pin);
        ortz::test::write_workbook(std_dir / "english" / "pin.xls", "PIN", pin);
        ortz::test::write_workbook(
            std_dir / "metric" / "other.xls", "PIN",
            Table{{"PARAMETERS"}, {"D"}, {"6"}, {"END"}, {"EXPRESSIONS"}, {"L", "999"}});
        // The project in the parameter's unit, its mold base "mb_001" in the same unit.
        int units = GetParam();
        // Swaps the fixture's top part for one in the parameter's unit.
        QX_PART_close(top, 0);
        top = make("proj_top_" + std::to_string(units) + ".prt", units);
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        // The mold base is in the project unit, with A_PLATE_H = 40, A = 1 and B = 2.
        mb = add(top, "mb_001.prt", units, {"A_PLATE_H=40", "A=1", "B=2"});
        QX_ATTR_assign_string(mb, "ZB_MOLDBASE", "/moldbase/x.prt");
        // The two pins keep fixed units, so in either project exactly one of them differs in unit
        // from the mold base.
        pin_mm = add(top, "pin_mm.prt", QX_PART_UNITS_MM, {"L=0", "LL=0", "D=6"});
        QX_ATTR_assign_string(pin_mm, "ZB_STD_DIM", "LINKED*Pins*Pin A*");
        pin_in = add(top, "pin_in.prt", QX_PART_UNITS_INCH, {"L=0", "LL=0", "D=6"});
        QX_ATTR_assign_string(pin_in, "ZB_STD_DIM", "LINKED_IN*Pins*Pin A(6)*");
        PART_set_displayed_part(top);
        ASSY_set_work_part(top);
    }
    // Creates the part with its expressions and saves it. The parent is made the displayed and
    // work part again before the part is added as a component at the origin with axes X = (1,0,0)
    // and Y = (0,1,0).
    tag_t add(tag_t parent, const std::string& file, int units, const std::vector<std::string>& exps) {
        tag_t part = make(file, units);
        tag_t exp = NULL_TAG;
        for (const auto& e : exps)
            EXPECT_EQ(QX_EXP_create_in_part(part, e.c_str(), &exp), 0);
        EXPECT_EQ(QX_PART_save(part), 0);
        PART_set_displayed_part(parent);
        ASSY_set_work_part(parent);
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), "", "", origin, axes, -1,
                                                &instance, nullptr),
                  0);
        return part;
    }
    static std::string rhs(tag_t part, const char* name) {
        tag_t exp = NULL_TAG;
        char* text = nullptr;
        if (QX_EXP_ask_tag_of_name(part, name, &exp) != 0 || QX_EXP_ask_right_side(exp, &text) != 0)
            return "<none>";
        std::string out = text ? text : "";
        QX_free(text);
        return out;
    }
    tag_t mb = NULL_TAG, pin_mm = NULL_TAG, pin_in = NULL_TAG;
};

TEST_P(MoldbaseLinks, FormulasFollowTheMoldBaseWithTheUnitFactorOnEachReference) {
    const bool inch = GetParam() == QX_PART_UNITS_INCH;
    // The millimetre pin is passed as an occurrence, the inch pin as its part.
    tag_t parts[2] = {QX_ASSEM_ask_first_occ_of_part(top, pin_mm), pin_in};
    ASSERT_NE(parts[0], NULL_TAG);
    EXPECT_EQ(KQ_STD_UpdateExpressionsLinkedToMoldBase(2, parts), 0);
    EXPECT_EQ(parts[0], pin_mm); // the occurrence was replaced by its part
    // The millimetre part: exactly the entry "Pin A" (not "Pin AB", which contains it).
    EXPECT_EQ(rhs(pin_mm, "L"), inch ? "25.4*\"mb_001\"::A_PLATE_H+5" : "\"mb_001\"::A_PLATE_H+5");
    EXPECT_EQ(rhs(pin_mm, "LL"),
              inch ? "25.4*\"mb_001\"::A+25.4*\"mb_001\"::B" : "\"mb_001\"::A+\"mb_001\"::B");
    EXPECT_EQ(rhs(pin_mm, "D"), "6"); // rows without the token are left alone
    EXPECT_EQ(rhs(pin_in, "L"), inch ? "\"mb_001\"::A_PLATE_H+5" : "(1/25.4)*\"mb_001\"::A_PLATE_H+5");
    EXPECT_EQ(rhs(pin_in, "LL"),
              inch ? "\"mb_001\"::A+\"mb_001\"::B" : "(1/25.4)*\"mb_001\"::A+(1/25.4)*\"mb_001\"::B");
    // After the call, the work part and the displayed part are the top part again.
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_PART_ask_display_part(), top);
    // The mold base changes: the linked formulas follow through the host's update.
    ASSY_set_work_part(mb);
    ASSERT_EQ(QX_EXP_edit_with_text("A_PLATE_H=50"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    // With A_PLATE_H = 50, the millimetre pin's L in an inch project is 25.4*50+5 = 1275, and in a
    // millimetre project 50+5 = 55. The inch pin in a millimetre project gets 50/25.4+5.
    EXPECT_NEAR(expression_value(pin_mm, "L"), inch ? 25.4 * 50 + 5 : 55, 1e-9);
    EXPECT_NEAR(expression_value(pin_in, "L"), inch ? 55 : 50 / 25.4 + 5, 1e-9);
}

TEST_P(MoldbaseLinks, NothingWithoutAMoldBase) {
    // Removing the attribute leaves the project with no mold base, so both calls return -1 and L
    // keeps its 0.
    QX_ATTR_delete(mb, QX_ATTR_any, "ZB_MOLDBASE");
    tag_t parts[1] = {pin_mm};
    EXPECT_EQ(KQ_STD_UpdateExpressionsLinkedToMoldBase(1, parts), -1);
    EXPECT_EQ(KQ_STD_UpdateExpressionsLinkedToMoldBase(0, parts), -1);
    EXPECT_EQ(rhs(pin_mm, "L"), "0");
}

// Every MoldbaseLinks test runs once with a millimetre project and once with an inch project.
INSTANTIATE_TEST_SUITE_P(Units, MoldbaseLinks, ::testing::Values(QX_PART_UNITS_MM, QX_PART_UNITS_INCH));

} // namespace
