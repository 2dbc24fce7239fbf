// The dimension list: filling, selection, edits, rows added and removed, rebuilding from a part
// and the rows tied to extra sheets.
#include "engine_assembly_fixture.h"

#include "core/std_dimension_list_internal.h"
#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/strlist.h"
#include "qx/scripted_user.h"

#include <tuple>

namespace {

constexpr const char* kDimensionListItems = R"({"id": "LIST_DIM", "kind": "single_list"},
    {"id": "DIM_LAB", "kind": "label"}, {"id": "DIM_CHANGE", "kind": "text"}, {"id": "DIM_VALUE", "kind": "text"},
    {"id": "LOCK_EXP", "kind": "action_button", "sensitive": false},
    {"id": "UNLOCK_ALL", "kind": "action_button", "sensitive": false},
    {"id": "SCALE_0", "kind": "scale_real", "min": 0, "max": 500, "value": 1},
    {"id": "OPT_0", "kind": "option_menu", "entries": ["A", "B"]})";

using Strings = std::vector<std::string>;

class DimList : public AssemblyFixture {
protected:
    void SetUp() override {
        AssemblyFixture::SetUp();
        ortz::reset_option_caches();
        ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
        ASSERT_EQ(zb_lock_exp(mm_part, "LEN"), 0);
        kq_set_std_occ_save(occurrence_of(mm_part));
    }
    void TearDown() override {
        kq_set_std_occ_save(NULL_TAG);
        ortz::reset_option_caches();
        AssemblyFixture::TearDown();
    }
    void in_dialog(const std::function<void(int, qx::DialogView&)>& fn) {
        ASSERT_EQ(run_in_dialog(dir, kDimensionListItems,
                                [&](int d) {
                                    auto view = *qx::open_dialog();
                                    fn(d, view);
                                }),
                  0);
    }
    static void put(int d, const Strings& names, const Strings& values) {
        ASSERT_EQ(zb_put_dim_list(d, names, values), 0);
    }
};

TEST_F(DimList, FillAndSelect) {
    zb_put_main_scale_label_list(0, "LEN", "0~500", 1, 1, 0, 500);
    zb_put_main_opt_label_list(0, "D", "A");
    in_dialog([&](int d, qx::DialogView& view) {
        put(d, {"#H", "D", "LEN", "IMG", "GONE", "*K"}, {"5", "10", "100", "a.bmp", "Hide=3", "1"});
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"D = 10", "*LEN = 100", "*K = 1"}));
        EXPECT_EQ(view.integer("LIST_DIM"), 0);
        // The first pair of the lists, although it is hidden.
        EXPECT_EQ(view.label("DIM_LAB"), "#H =");
        EXPECT_EQ(view.text("DIM_CHANGE"), "5");
        EXPECT_EQ(view.text("DIM_VALUE"), "5");
        EXPECT_FALSE(view.sensitive("SCALE_0")); // its field is locked
        EXPECT_TRUE(view.sensitive("OPT_0"));
        EXPECT_TRUE(view.sensitive("LOCK_EXP"));

        ASSERT_EQ(zb_select_dim(d), 0);
        EXPECT_EQ(view.label("LOCK_EXP"), "Lock");
        ASSERT_EQ(QX_STYLER_set_value(d,
                                      [] {
                                          static QX_STYLER_item_value_type_t v{};
                                          v.item_id = "LIST_DIM";
                                          v.item_attr = QX_STYLER_VALUE;
                                          v.subitem_index = 1;
                                          return &v;
                                      }()),
                  0);
        ASSERT_EQ(zb_select_dim(d), 0);
        EXPECT_EQ(view.label("DIM_LAB"), "LEN =");
        EXPECT_EQ(view.text("DIM_CHANGE"), "100");
        EXPECT_EQ(view.text("DIM_VALUE"), "100");
        EXPECT_EQ(view.label("LOCK_EXP"), "Unlock");
        EXPECT_EQ(view.bitmap("LOCK_EXP"), "unlocked");

        Strings names, values;
        ASSERT_EQ(zb_ask_dim(d, names, values), 0);
        EXPECT_EQ(names, (Strings{"D", "LEN", "K"}));
        EXPECT_EQ(values, (Strings{"10", "100", "1"}));
        char** n = nullptr;
        EXPECT_EQ(zb_put_dim_list(d, n, n), 0); // null lists: nothing done
        EXPECT_EQ(view.entries("LIST_DIM").size(), 3u);
    });
}

TEST_F(DimList, CommitAnEdit) {
    zb_put_main_scale_label_list(0, "D", "0~500", 1, 1, 0, 500);
    zb_put_main_para("W", "1");
    zb_put_main_para("D", "10");
    in_dialog([&](int d, qx::DialogView& view) {
        put(d, {"D", "E"}, {"10", "1"});
        ASSERT_EQ(zb_select_dim(d), 0);
        QX_STYLER_item_value_type_t t{};
        t.item_id = "DIM_CHANGE";
        t.item_attr = QX_STYLER_VALUE;
        t.value.string = const_cast<char*>("12.5");
        ASSERT_EQ(QX_STYLER_set_value(d, &t), 0);
        EXPECT_EQ(zb_change_dim(d), 0);
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"D = 12.5", "E = 1"}));
        EXPECT_DOUBLE_EQ(view.real("SCALE_0"), 12.5);
        double para = 0;
        EXPECT_EQ(zb_get_main_para_scale("D", &para), 0);
        EXPECT_DOUBLE_EQ(para, 12.5);

        // Not a main parameter: the row still changes, the empty slot answers -1.
        ASSERT_EQ(zb_change_dim2(d, "E", "2"), 0);
        EXPECT_EQ(zb_change_dim(d), -1);
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"D = 12.5", "E = 2"}));
        for (int i = 2; i < 50; ++i)
            zb_put_main_para(std::string(1, 'P').append(std::to_string(i)).c_str(), "0");
        EXPECT_EQ(zb_change_dim(d), 0); // a full table without the name
    });
}

// A typed value is checked by its value however it is typed: a number, a formula of numbers only
// (committed as its value), a formula of the edited part's names (evaluated in that part, kept as
// typed); one without a value, or longer than a row holds, is refused and the row keeps its value.
TEST_F(DimList, TypedValuesAreCheckedByTheirValue) {
    zb_put_main_scale_label_list(0, "D", "3~6", 1, 4, 3, 6);
    ASSERT_EQ(ASSY_set_work_part(top), 0); // the edited part (LEN = 100) is made current to evaluate
    std::string long_sum = "4";
    for (int i = 0; i < 560; ++i)
        long_sum += "+0";
    struct Case {
        std::string typed;
        int rc;
        std::string row; // after the commit that follows an accepted value
    };
    const Case cases[] = {
        {"5", 0, "D = 5"},           {"7", -1, "D = 4"},
        {"12/3", 0, "D = 4"},        {" 2.5*2 ", 0, "D = 5"},
        {"6/0.5", -1, "D = 4"},      {"max(1,2)+sqrt(4)", 0, "D = 4"},
        {"LEN/20", 0, "D = LEN/20"}, {"LEN/10", -1, "D = 4"},
        {"NOPE+1", 0, "D = NOPE+1"}, // a name no part here knows: taken as it is
        {"4,5", 0, "D = 4,5"},       // a list is no formula: taken as it is
        {"1/0", -1, "D = 4"},        {"1e309", -1, "D = 4"},
        {long_sum, -1, "D = 4"}, // 1121 characters
    };
    in_dialog([&](int d, qx::DialogView& view) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.substr(0, 40));
            put(d, {"D", "E"}, {"4", "1"});
            ASSERT_EQ(zb_select_dim(d), 0);
            QX_STYLER_item_value_type_t t{};
            t.item_id = "DIM_CHANGE";
            t.item_attr = QX_STYLER_VALUE;
            t.value.string = const_cast<char*>(c.typed.c_str());
            ASSERT_EQ(QX_STYLER_set_value(d, &t), 0);
            EXPECT_EQ(zb_std_check_typed_dim(d), c.rc);
            if (c.rc == 0) zb_change_dim(d);
            EXPECT_EQ(view.entries("LIST_DIM"), (Strings{c.row, "E = 1"}));
            if (c.rc != 0) {
                EXPECT_EQ(view.text("DIM_CHANGE"), "4");
            }
        }
        EXPECT_EQ(CONTEXT_ask_work_part(), top);
    });
}

// A row of an extra sheet's scale is checked against that scale's range like a main scale's row.
TEST_F(DimList, ExtraScaleRowsAreCheckedByTheirRange) {
    ASSERT_EQ(zb_put_scale_cache("E", 4, 1, 2, 8, "2~8"), 0);
    if (kq_ask_SCALE_extra_count() < 1) kq_set_SCALE_extra_count(1);
    in_dialog([&](int d, qx::DialogView& view) {
        for (const auto& [typed, rc, row] : {std::tuple<const char*, int, const char*>{"9", -1, "E = 4"},
                                             {"1.5", -1, "E = 4"},
                                             {"8", 0, "E = 8"}}) {
            SCOPED_TRACE(typed);
            put(d, {"E"}, {"4"});
            ASSERT_EQ(zb_select_dim(d), 0);
            QX_STYLER_item_value_type_t t{};
            t.item_id = "DIM_CHANGE";
            t.item_attr = QX_STYLER_VALUE;
            t.value.string = const_cast<char*>(typed);
            ASSERT_EQ(QX_STYLER_set_value(d, &t), 0);
            EXPECT_EQ(zb_std_check_typed_dim(d), rc);
            if (rc == 0) zb_change_dim(d);
            EXPECT_EQ(view.entries("LIST_DIM"), (Strings{row}));
        }
    });
}

// A scale's new value replaces its row in place; the selection stays on the row the user picked.
TEST_F(DimList, ScaleValuesKeepTheirRowInPlace) {
    in_dialog([&](int d, qx::DialogView& view) {
        put(d, {"D", "LEN", "E", "F"}, {"10", "100", "1", "2"});
        QX_STYLER_item_value_type_t v{};
        v.item_id = "LIST_DIM";
        v.item_attr = QX_STYLER_VALUE;
        v.subitem_index = 2;
        ASSERT_EQ(QX_STYLER_set_value(d, &v), 0);
        ASSERT_EQ(zb_select_dim(d), 0);
        EXPECT_EQ(zb_set_dim_row(d, "D", "12"), 0);
        EXPECT_EQ(zb_set_dim_row(d, "LEN", "5"), 0); // locked: untouched
        EXPECT_EQ(zb_set_dim_row(d, "E", "3"), 0);   // the selected row: DIM_CHANGE follows
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"D = 12", "*LEN = 100", "E = 3", "F = 2"}));
        EXPECT_EQ(view.integer("LIST_DIM"), 2);
        EXPECT_EQ(view.text("DIM_CHANGE"), "3");
        EXPECT_EQ(zb_set_dim_row(d, "G", "7"), 0); // no row yet: added at the end
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"D = 12", "*LEN = 100", "E = 3", "F = 2", "G = 7"}));
        EXPECT_EQ(zb_set_dim_row(d, "F", std::string(1100, '1').c_str()), -1); // never cut
        EXPECT_EQ(view.entries("LIST_DIM")[3], "F = 2");
        // A value longer than a row is not listed cut (the part keeps its own formula).
        put(d, {"D", "F"}, {"4", std::string(1100, '1')});
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"D = 4"}));
    });
}

TEST_F(DimList, AddReplaceAndRemoveRows) {
    in_dialog([&](int d, qx::DialogView& view) {
        put(d, {"D", "LEN", "*M"}, {"10", "100", "3"});
        ASSERT_EQ(view.entries("LIST_DIM"), (Strings{"D = 10", "*LEN = 100", "*M = 3"}));
        EXPECT_EQ(zb_add_dim_list(d, "E=3"), 0);
        EXPECT_EQ(zb_add_dim_list(d, "D = 11"), 0); // replaced, moved to the end
        EXPECT_EQ(zb_add_dim_list(d, "E=Hide"), 0); // only removes
        EXPECT_EQ(zb_add_dim_list(d, "LEN=5"), 0);  // locked: untouched
        EXPECT_EQ(zb_add_dim_list(d, "*M=9"), 0);   // that marked row exists: untouched
        EXPECT_EQ(zb_add_dim_list(d, "no split"), -1);
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"*LEN = 100", "*M = 3", "D = 11"}));
        EXPECT_EQ(view.label("DIM_CHANGE"), "LEN =");
        EXPECT_EQ(view.text("DIM_CHANGE"), "100");

        // The marked row is found only by its marked name.
        EXPECT_EQ(zb_change_dim2(d, "LEN", "7"), -1);
        EXPECT_EQ(zb_change_dim2(d, "*LEN", "7"), 0);
        EXPECT_EQ(view.label("DIM_LAB"), "*LEN=");
        EXPECT_EQ(view.integer("LIST_DIM"), 0);

        EXPECT_EQ(zb_delete_dim_list(d, "NONE"), -1);
        EXPECT_EQ(zb_delete_dim_list(d, "M"), 0);
        EXPECT_EQ(zb_delete_dim_list(d, "LEN"), 0);
        EXPECT_EQ(zb_delete_dim_list(d, "D"), 0);
        EXPECT_TRUE(view.entries("LIST_DIM").empty());
        EXPECT_EQ(zb_highlight_dim(d), -1);
    });
}

TEST_F(DimList, RebuildFromThePart) {
    exp(mm_part, "OPT=7");
    ASSERT_EQ(ZB_UDO_add_string(mm_part, 2, -1, "STORED=42"), 0);
    in_dialog([&](int d, qx::DialogView& view) {
        put(d, {"LEN", "OPT", "STORED", "GONE"}, {"1", "D==5:OPT1", "x", "1"});
        ASSERT_EQ(zb_restore_edit_dimensions(d), 0);
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"*LEN = 100", "OPT = D==5:OPT1", "STORED = 42"}));
    });
}

TEST_F(DimList, RowsTiedToExtraSheets) {
    ortz::test::write_workbook(
        dir / "extra.xlsx", "S",
        {{"PARAMETERS"}, {"TYPE", "ROW"}, {"A", "X=1"}, {"B", "Y=2"}, {"A&&TYPE==B", "Z=1"}, {"END"}});
    sheet_table t{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec("extra.xlsx").c_str(), &t), 0);
    in_dialog([&](int d, qx::DialogView& view) {
        put(d, {"TYPE", "X", "Y", "Z"}, {"A", "1", "2", "1"});
        EXPECT_EQ(zb_del_extra_dim_list(d, &t, "TYPE=anything"), 0);
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"Y = 2", "Z = 1"}));
        EXPECT_EQ(zb_del_extra_dim_list(d, &t, "bad"), -1);
        // A value holding the condition joiner adds no terms of its own: only the name's row goes.
        put(d, {"TYPE", "X", "Y"}, {"A&&TYPE==B", "1", "2"});
        EXPECT_EQ(zb_del_extra_dim_list(d, &t, "TYPE=x"), 0);
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"X = 1", "Y = 2"}));

        zb_put_scale_cache("Y", 1, 1, 0, 10, "0~10");
        put(d, {"X", "Y", "Y"}, {"1", "2", "3"});
        EXPECT_EQ(zb_del_extra_data_dim_list(d), 0);
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"X = 1"}));
    });
    sheet_release_memo(&t);
}

// An expression of another part linked into the selected dimension: appended to the edited value
// or in its place, committed, and the dimension locked on the remembered part.
TEST_F(DimList, LinkingAnExpressionCommitsAndLocksTheRow) {
    tag_t gap = exp(top, "GAP=3");
    in_dialog([&](int d, qx::DialogView& view) {
        put(d, {"D", "LEN"}, {"10", "100"});
        ASSERT_EQ(zb_select_dim(d), 0);
        ASSERT_EQ(zb_std_link_expression(d, gap, 1), 0);
        EXPECT_EQ(view.text("DIM_CHANGE"), "10+\"top\"::GAP");
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"*D = 10+\"top\"::GAP", "*LEN = 100"}));
        EXPECT_EQ(zb_is_exp_locked(mm_part, "D"), 1);
        EXPECT_EQ(view.label("LOCK_EXP"), "Unlock");

        // Without appending the link replaces the value; the row stays locked once.
        ASSERT_EQ(zb_std_link_expression(d, gap, 0), 0);
        EXPECT_EQ(view.text("DIM_CHANGE"), "\"top\"::GAP");
        EXPECT_EQ(view.entries("LIST_DIM"), (Strings{"*D = \"top\"::GAP", "*LEN = 100"}));

        // An expression that cannot be read leaves the field alone.
        EXPECT_EQ(zb_std_link_expression(d, NULL_TAG, 1), -1);
        EXPECT_EQ(view.text("DIM_CHANGE"), "\"top\"::GAP");
    });
}

} // namespace
