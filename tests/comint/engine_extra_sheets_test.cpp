// Extra sheets: evaluation for the dialog, a changed extra option, condition cells of every kind,
// parameter and range variables, inter sheets of parameters, catalog numbers and images.
#include "engine_update_fixture.h"

#include "core/std_extra_sheets_internal.h"
#include "core/std_option_cache_internal.h"
#include "core/text_copy.h"
#include "ortzcomint/std_client_data.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_extra_sheets.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/strlist.h"
#include "qx/scripted_user.h"

#include <algorithm>
#include <fstream>

namespace {

using V = std::vector<std::string>;

// The buffer starts empty, so a slot that was never filled reads back as "".
std::string catalog_text(int slot) {
    char text[ZB_CATALOG_TEXT_SIZE] = "";
    kq_get_CAT_val(slot, text);
    return text;
}

// Builds the dialog items as a comma-separated run of JSON objects: the dimension list, dimension
// fields, bitmaps, and numbered option menus and scales, each paired with a label.
std::string extra_sheet_items() {
    std::string json = R"({"id": "LIST_DIM", "kind": "single_list", "entries": ["W = 4"]},
        {"id": "DIM_LAB", "kind": "label", "label": ""},
        {"id": "DIM_CHANGE", "kind": "text", "value": ""},
        {"id": "DIM_VALUE", "kind": "text", "value": ""},
        {"id": "TOGGLE_10", "kind": "toggle", "value": true},
        {"id": "PARTICON", "kind": "bitmap", "bitmap": "x.bmp"},
        {"id": "PARTICON01", "kind": "bitmap", "bitmap": "x.bmp"},
        {"id": "STDBITMAP", "kind": "bitmap", "bitmap": "x.bmp"})";
    // Fifteen option menus OPT_i, each with a label OPTL_i, so the name of option i can be read
    // from its label.
    for (int i = 0; i < 15; ++i)
        json += ",{\"id\": \"OPT_" + std::to_string(i) +
                "\", \"kind\": \"option_menu\", \"entries\": [\"x\"], \"value\": 0}" + ",{\"id\": \"OPTL_" +
                std::to_string(i) + "\", \"kind\": \"label\", \"label\": \"\"}";
    // Ten real scales SCALE_i, each labelled SCALEL_i, to carry range variables.
    for (int i = 0; i < 10; ++i)
        json += ",{\"id\": \"SCALE_" + std::to_string(i) +
                "\", \"kind\": \"scale_real\", \"min\": 0, \"max\": 1, \"step\": 1, \"precision\": 3, "
                "\"value\": 0}" +
                ",{\"id\": \"SCALEL_" + std::to_string(i) + "\", \"kind\": \"label\", \"label\": \"\"}";
    return json;
}

class ExtraSheets : public UpdateFixture {
protected:
    // The option caches and extra-sheet state are reset first, so each test starts without
    // options, variables or bitmap names left by another test.
    void SetUp() override {
        UpdateFixture::SetUp();
        ortz::reset_option_caches();
        ortz::reset_extra_sheet_state();
        workbook = (dir / "lib/std_part.xls").string();
        // STD lists three extra sheets: EX1 with records, a COND column, CAT2 and IMAGE plus an
        // inter sheet SIZES; EX4 with four columns and no section keyword; and MISSING, which does
        // not exist.
        ortz::test::write_workbook(
            dir / "lib/std_part.xls",
            {{"STD", {{"EXTRA_SHEETS"}, {"::EX1"}, {"::EX4"}, {"::MISSING"}, {"END"}}},
             {"ONE", {{"EXTRA_SHEETS"}, {"::EX1"}, {"END"}}},
             {"EX1",
              {{"PARAMETERS"},
               {"MAT", "HARD", "COND", "CAT2", "IMAGE"},
               {"S45C", "HRC20", "D=5~20", "S45C-H", "./img/s45c.bmp"},
               {"SUS", "HRC30", "L=<W>*2", "SUS-H", "./img/sus.bmp"},
               {"SUS", "HRC40", "none", "SUS-HH", "None"},
               {"INTER_PARAMETERS"},
               {"::SIZES", "SIZE=M6"}}},
             {"EX4", {{"A", "B", "C", "CAT3"}, {"1", "2", "none", "x"}}},
             {"SIZES", {{"SIZE", "HEAD", "KEY"}, {"M6", "10", "5"}, {"M8", "13", "6"}}}});
        // A separate workbook whose catalog column is named CATALOG, with no slot number.
        ortz::test::write_workbook(
            dir / "lib/cat.xls",
            {{"X", {{"MAT", "HARD", "COND", "CATALOG", "BITMAP"}, {"A", "B", "none", "t", "m.bmp"}}}});
        std::filesystem::create_directories(dir / "lib/img");
        // Only s45c.bmp exists, so SUS records point at an absent image.
        std::ofstream(dir / "lib/img/s45c.bmp") << "BM";
        read(sheet, workbook + "::STD");
        // The keep list names the workbook and sheet, and extra sheet names written as "::NAME"
        // are looked up through it.
        kq_set_keep_list((workbook + "::STD").c_str());
    }
    // Reads the rows of the dimension list of the dialog that is open.
    static std::vector<std::string> rows() { return qx::open_dialog()->entries("LIST_DIM"); }
    static bool has_row(const std::string& row) {
        V r = rows();
        return std::find(r.begin(), r.end(), row) != r.end();
    }
    std::string workbook;
    Sheet sheet;
};

TEST_F(ExtraSheets, EvaluationForTheDialog) {
    ASSERT_EQ(run_in_dialog(dir, extra_sheet_items(),
                            [&](int d) {
                                // The last argument is 0 here and 1 in the Images test, where ONE
                                // supplies the sub image.
                                EXPECT_EQ(zb_std_extra_data_sheet(d, &sheet.table, 0), 0);
                                // MAT offered as an option (several records), S45C chosen: one HARD, its
                                // range D.
                                auto view = *qx::open_dialog();
                                EXPECT_EQ(view.entries("OPT_0"), (V{"S45C", "SUS"}));
                                EXPECT_EQ(view.label("OPTL_0"), "MAT");
                                EXPECT_TRUE(has_row("MAT = S45C"));
                                EXPECT_TRUE(has_row("HARD = HRC20"));
                                // The range 5~20 of S45C's COND starts at its lower end, shown
                                // with three decimals.
                                EXPECT_TRUE(has_row("D = 5.000"));
                                EXPECT_EQ(view.label("SCALEL_0"), "D");
                                EXPECT_DOUBLE_EQ(view.real("SCALE_0"), 5);
                                EXPECT_EQ(ortz::range_variables(),
                                          (std::vector<std::pair<std::string, std::string>>{{"D", "5~20"}}));
                                // Slots are zero-based: CAT2 writes slot 2 - 1 = 1.
                                EXPECT_EQ(catalog_text(1), "S45C-H"); // CAT2 fills slot 2 - 1
                                // A four-column sheet and a missing sheet are reported (and clear the sub
                                // image); the others still count.
                                EXPECT_EQ(ortz::sub_bitmap_name(), "None");
                                EXPECT_TRUE(shown("Alteration Sheet Format Error\n"));
                                EXPECT_TRUE(shown("Spreadsheet problem"));

                                // Clamping to the range.
                                EXPECT_EQ(zb_cal_range_var(d), 0);
                                EXPECT_TRUE(has_row("D = 5.000"));
                                zb_add_dim_list(d, "D=30");
                                EXPECT_EQ(zb_cal_range_var(d), 0);
                                EXPECT_TRUE(has_row("D = 20.000"));
                                zb_add_dim_list(d, "D=1");
                                zb_cal_range_var(d);
                                EXPECT_TRUE(has_row("D = 5.000"));

                                // The found value is allocated for the caller and freed with
                                // QX_free; an unknown name returns -1 and leaves the pointer null.
                                char* value = nullptr;
                                EXPECT_EQ(zb_get_expval_from_dimlist(d, "HARD", &value), 0);
                                EXPECT_STREQ(value, "HRC20");
                                QX_free(value);
                                EXPECT_EQ(zb_get_expval_from_dimlist(d, "NOPE", &value), -1);
                                EXPECT_EQ(value, nullptr);
                            }),
              0);
}

TEST_F(ExtraSheets, ChangedOptionAndParameterVariables) {
    ASSERT_EQ(run_in_dialog(dir, extra_sheet_items(),
                            [&](int d) {
                                ASSERT_EQ(zb_std_extra_data_sheet(d, &sheet.table, 0), 0);
                                // The list gets the new value before the callback, which reads the
                                // record choice from it.
                                zb_add_dim_list(d, "MAT=SUS");
                                EXPECT_EQ(zb_std_extra_opt_cb(d, &sheet.table, "MAT", "SUS"), 0);
                                // Two HARD values: offered; the first with its formula cell L=<W>*2.
                                EXPECT_TRUE(has_row("HARD = HRC30"));
                                EXPECT_FALSE(has_row("D = 5.000")); // the sheet's own dimensions went first
                                EXPECT_TRUE(has_row("L = 8.000"));
                                EXPECT_EQ(ortz::parameter_variables(),
                                          (std::vector<std::pair<std::string, std::string>>{{"L", "<W>*2"}}));
                                EXPECT_EQ(catalog_text(1), "SUS-H");
                                EXPECT_EQ(kq_ask_PAR_var_count(), 1);
                                // A changed W recomputes L.
                                zb_add_dim_list(d, "W=5");
                                EXPECT_EQ(zb_cal_par_var(d), 0);
                                EXPECT_TRUE(has_row("L = 10.000"));
                                zb_add_dim_list(d, "W=6");
                                EXPECT_EQ(zb_handle_par_var(d, "L"), 0);
                                EXPECT_TRUE(has_row("L = 12.000"));
                                // "None" for the driving option sets the driven one to None and clears the
                                // image.
                                EXPECT_EQ(zb_std_extra_opt_cb(d, &sheet.table, "MAT", "None"), 0);
                                EXPECT_TRUE(has_row("HARD = None"));
                                EXPECT_EQ(ortz::sub_bitmap_name(), "None");
                                // An option no extra sheet has.
                                EXPECT_EQ(zb_std_extra_opt_cb(d, &sheet.table, "NOPE", "1"), -1);
                                EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
                            }),
              0);
}

TEST_F(ExtraSheets, ConditionCellsAndInterSheets) {
    ASSERT_EQ(run_in_dialog(dir, extra_sheet_items(),
                            [&](int d) {
                                sheet_table extra{};
                                int kind = -1, index = -1;
                                // SIZE is found in the extra sheets and reported as kind 2 at
                                // index 0.
                                ASSERT_EQ(zb_get_extra_sheet(&sheet.table, "SIZE", &extra, &kind, &index), 0);
                                EXPECT_EQ(kind, 2);
                                EXPECT_EQ(index, 0);
                                char** cells = nullptr;
                                // none, HIDE and the empty cell add nothing; K=abc is text;
                                // SIZE=M8,M6 takes its first choice; F=7*2 gives 14; Q=<NOPE>+1
                                // has an unknown token, so handling stops with -1 and AFTER is
                                // never reached.
                                for (const char* c : {"none", "HIDE", "", "K=abc", "SIZE=M8,M6",
                                                      "R=1~2~3+0.5", "F=7*2", "Q=<NOPE>+1", "AFTER=1"})
                                    zb_add_str_list(&cells, c);
                                EXPECT_EQ(zb_extra_handle_condition(d, &extra, cells,
                                                                    zb_str_list_count(cells), 0, 0),
                                          -1);
                                EXPECT_TRUE(has_row("K = abc"));
                                EXPECT_TRUE(has_row("SIZE = M8"));
                                EXPECT_EQ(ortz::extra_option_name(0), "SIZE");
                                EXPECT_TRUE(has_row("HEAD = 13")); // the inter sheet's record of M8
                                EXPECT_TRUE(has_row("KEY = 6"));
                                EXPECT_TRUE(has_row("R = 2.000")); // the default
                                EXPECT_TRUE(has_row("F = 14.000"));
                                // F's formula has no <name> token, so no parameter variable is
                                // recorded for it.
                                EXPECT_TRUE(ortz::parameter_variables().empty()); // no tokens: no variable
                                EXPECT_FALSE(has_row("AFTER = 1")); // the failed formula ends the cells
                                zb_free_str_list(&cells);

                                // Parameter change (kind 2): the inter sheet's columns follow.
                                EXPECT_EQ(zb_handle_extra_sheet(d, &extra, "SIZE", 2, "M6", 0), 0);
                                EXPECT_TRUE(has_row("HEAD = 10"));
                                EXPECT_EQ(zb_extra_handle_inter_sheet(d, &extra, "NOPE", "1"), -1);
                                // Removing leftover dimensions drops the inter sheet's HEAD and
                                // KEY rows.
                                EXPECT_EQ(zb_del_rubbish_dim(d, &extra), 0);
                                EXPECT_FALSE(has_row("HEAD = 10"));
                                EXPECT_FALSE(has_row("KEY = 5"));
                                // The table from zb_get_extra_sheet belongs to the test and is
                                // released here.
                                sheet_release_memo(&extra);
                            }),
              0);
}

TEST_F(ExtraSheets, CatalogNumbers) {
    struct Case {
        const char* name;
        int number;
    } cases[] = {{"CAT2", 2},     {"CAT14", 14}, {"CAT15", 15}, {"X9", 9},
                 {"CATALOG", -1}, {"CAT16", -1}, {"CAT0", -1},  {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = -1;
        // n is checked only on success, since a failed call promises nothing about it.
        EXPECT_EQ(zb_get_cat_num(c.name, &n), c.number > 0 ? 0 : -1);
        if (c.number > 0) {
            EXPECT_EQ(n, c.number);
        }
    }
    // A sheet whose catalog column has no number reports it and writes no slot.
    Sheet data;
    // D lists ::X, which lives in cat.xls, so the keep list is pointed there to resolve it.
    ortz::test::write_workbook(dir / "lib/d.xls", "D", {{"EXTRA_SHEETS"}, {"::X"}, {"END"}});
    read(data, (dir / "lib/d.xls").string() + "::D");
    kq_set_keep_list((dir / "lib/cat.xls").string().c_str());
    ASSERT_EQ(run_in_dialog(dir, extra_sheet_items(),
                            [&](int d) { EXPECT_EQ(zb_std_extra_data_sheet(d, &data.table, 0), 0); }),
              0);
    // The CATALOG column has no slot number, so it is reported and every one of the 15 slots stays
    // empty, while the BITMAP column still sets the main image.
    EXPECT_TRUE(shown("Catalog number -- error\n"));
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_EQ(catalog_text(slot), "") << slot;
    EXPECT_EQ(ortz::main_bitmap_name(), "m.bmp");

    // CAT15 fills the last slot, 15 - 1.
    ortz::test::write_workbook(
        dir / "lib/cat.xls",
        {{"X", {{"MAT", "HARD", "COND", "CAT15", "BITMAP"}, {"A", "B", "none", "t", "m.bmp"}}}});
    ASSERT_EQ(run_in_dialog(dir, extra_sheet_items(),
                            [&](int d) { EXPECT_EQ(zb_std_extra_data_sheet(d, &data.table, 0), 0); }),
              0);
    EXPECT_EQ(catalog_text(14), "t");
}

TEST_F(ExtraSheets, Images) {
    kq_std_client_data client{};
    // The client record carries only the data sheet path, which the bitmap placement uses.
    ortz::copy_text(client.data_sheet_path, workbook + "::STD");
    ASSERT_EQ(run_in_dialog(dir, extra_sheet_items(),
                            [&](int d) {
                                auto view = *qx::open_dialog();
                                // Index 0 fills PARTICON and index 1 fills PARTICON01; with no
                                // image chosen yet, each shows its placeholder.
                                zb_put_main_sub_bitmap(d, 0, &client);
                                EXPECT_EQ(view.bitmap("PARTICON"), "kq_nobitmap.ubm");
                                zb_put_main_sub_bitmap(d, 1, &client);
                                EXPECT_EQ(view.bitmap("PARTICON01"), "kq_empty.bmp");
                                Sheet one;
                                read(one, workbook + "::ONE");
                                // ONE holds only EX1, so nothing after it clears the sub image and
                                // S45C's relative image path stays.
                                ASSERT_EQ(zb_std_extra_data_sheet(d, &one.table, 1), 0);
                                EXPECT_EQ(ortz::sub_bitmap_name(), "./img/s45c.bmp");
                                zb_put_main_sub_bitmap(d, 1, &client);
                                // Only the file name is compared, since the shown path may be
                                // resolved against the data sheet's folder.
                                EXPECT_NE(view.bitmap("PARTICON01").find("s45c.bmp"), std::string::npos)
                                    << view.bitmap("PARTICON01");
                                // A saved bitmap name for a file that does not exist falls back to
                                // the placeholder.
                                kq_set_save_bitmap_name((dir / "lib/img/none_here.bmp").string().c_str());
                                zb_put_main_sub_bitmap(d, 0, &client);
                                EXPECT_EQ(view.bitmap("PARTICON"), "kq_nobitmap.ubm");
                            }),
              0);
    // Without a data sheet's extra-sheet section: -1 and no sub image.
    Sheet bare;
    ortz::test::write_workbook(dir / "lib/b.xls", "B", {{"ATTRIBUTES"}, {"A", "1"}});
    read(bare, (dir / "lib/b.xls").string() + "::B");
    // A data sheet without an EXTRA_SHEETS section returns -1 and leaves no sub image.
    EXPECT_EQ(zb_std_extra_data_sheet(0, &bare.table, 0), -1);
    EXPECT_EQ(ortz::sub_bitmap_name(), "None");
}

TEST_F(ExtraSheets, ShippedScrewSheets) {
    // The shipped socket-head screw sheet is written into the test library as a workbook.
    write_shipped("cavora/standard/metric/screw/shcs.xls.d", dir / "lib/shcs.xls");
    Sheet shcs;
    read(shcs, (dir / "lib/shcs.xls").string() + "::SHCS");
    kq_set_keep_list((dir / "lib/shcs.xls").string().append("::SHCS").c_str());
    ASSERT_EQ(run_in_dialog(dir, extra_sheet_items(),
                            [&](int d) {
                                ASSERT_EQ(zb_std_extra_data_sheet(d, &shcs.table, 0), 0);
                                auto view = *qx::open_dialog();
                                // Three driven options: material, strength class and thread, each
                                // offered with its choices.
                                EXPECT_EQ(view.entries("OPT_0"), (V{"STEEL", "SUS"}));
                                EXPECT_EQ(view.entries("OPT_1"), (V{"12.9", "10.9"}));
                                EXPECT_EQ(view.entries("OPT_2"), (V{"COARSE", "FINE"}));
                                EXPECT_TRUE(has_row("THREAD = COARSE"));
                                EXPECT_TRUE(has_row("THREAD_CLASS = 6g"));
                                EXPECT_EQ(catalog_text(1), "12.9");
                                // The thread is a parameter of the sheet: its inter sheet follows it.
                                zb_add_dim_list(d, "THREAD=FINE");
                                EXPECT_EQ(zb_std_extra_opt_cb(d, &shcs.table, "THREAD", "FINE"), 0);
                                EXPECT_TRUE(has_row("THREAD = FINE"));
                                EXPECT_TRUE(has_row("THREAD_CLASS = 6h"));
                                EXPECT_EQ(catalog_text(1),
                                          "12.9"); // the strength class stays in the catalog text
                                zb_add_dim_list(d, "THREAD=COARSE");
                                EXPECT_EQ(zb_std_extra_opt_cb(d, &shcs.table, "THREAD", "COARSE"), 0);
                                EXPECT_EQ(catalog_text(1), "12.9");
                                // Stainless has one strength class: it is the option's only entry and its
                                // choice.
                                zb_add_dim_list(d, "MATERIAL=SUS");
                                EXPECT_EQ(zb_std_extra_opt_cb(d, &shcs.table, "MATERIAL", "SUS"), 0);
                                EXPECT_TRUE(has_row("STRENGTH = A2-70"));
                                EXPECT_EQ(view.entries("OPT_1"), V{"A2-70"});
                                EXPECT_EQ(catalog_text(1), "SUS A2-70");
                                // What the part remembers of the option (its cached value) is that class too.
                                char label[ZB_CACHE_TEXT_SIZE] = "", remembered[ZB_CACHE_TEXT_SIZE] = "";
                                // The cached extra options are scanned by label to find what the
                                // part remembers for STRENGTH.
                                for (int slot = 0; slot < kq_ask_OPT_extra_count(); ++slot) {
                                    kq_get_OPT_extra_lab(slot, label);
                                    if (std::string(label) == "STRENGTH")
                                        kq_get_OPT_extra_val(slot, remembered);
                                }
                                EXPECT_STREQ(remembered, "A2-70");
                                zb_add_dim_list(d, "MATERIAL=STEEL");
                                EXPECT_EQ(zb_std_extra_opt_cb(d, &shcs.table, "MATERIAL", "STEEL"), 0);
                                // No material: the driven option and the option the condition made become
                                // None.
                                EXPECT_EQ(ortz::extra_option_name(0), "THREAD");
                                // Choosing None turns both the driven option and the
                                // condition-made option to None, removes the inter sheet's class
                                // row, and clears the sub image.
                                EXPECT_EQ(zb_std_extra_opt_cb(d, &shcs.table, "MATERIAL", "None"), 0);
                                EXPECT_TRUE(has_row("STRENGTH = None"));
                                EXPECT_TRUE(has_row("THREAD = None"));
                                EXPECT_FALSE(has_row("THREAD_CLASS = 6h"));
                                EXPECT_EQ(view.entries("OPT_1"), V{"None"});
                                EXPECT_EQ(view.entries("OPT_2"), V{"None"});
                                EXPECT_EQ(ortz::sub_bitmap_name(), "None");
                            }),
              0);
}

TEST_F(ExtraSheets, KeywordListWithMissingCells) {
    char** names = nullptr;
    char** values = nullptr;
    // STD lists three extra sheets; a row holding only its name reports its value as "Empty".
    EXPECT_EQ(sheet_ask_keyword_list1(&sheet.table, SHEET_KEY_EXTRA_SHEET, &names, &values), 3);
    EXPECT_STREQ(names[0], "::EX1");
    EXPECT_STREQ(values[0], "Empty");
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    // STD has no MATING section, so the lookup gives -1.
    EXPECT_EQ(sheet_ask_keyword_list1(&sheet.table, SHEET_KEY_MATING, &names, &values), -1);
    char path[256];
    // Reading keyword lists leaves the keep list as SetUp set it.
    kq_ask_keep_list(path);
    EXPECT_EQ(std::string(path), workbook + "::STD");
}

} // namespace
