// The mold application's hole-report services: preferences, hole descriptions, the table builder
// with its internal record, and the run-time text library loaded by name.
#include "draft_fixture.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

#include "support/temp_dir.h"

#include <pugixml.hpp>

#include <cstring>

using namespace draft_test;

namespace {

// Reads one cell's text by walking from the table to its row, then to that row's cell, copying the
// host-allocated text into a std::string before freeing it; any failing step is recorded as a test
// failure and the read still goes on.
std::string cell(tag_t note, int row, int column) {
    tag_t r = 0, c = 0;
    EXPECT_EQ(QX_TABNOT_ask_nth_row(note, row, &r), 0);
    EXPECT_EQ(QX_KQ_tabnote_ask_ith_cell(r, column, &c), 0);
    char* text = nullptr;
    EXPECT_EQ(QX_KQ_tabnote_ask_cell_text(c, &text), 0);
    std::string out = text;
    QX_free(text);
    return out;
}

// Reports whether the first cell of a row is merged. Title and category header rows span the table
// this way; hole rows do not.
bool merged(tag_t note, int row) {
    tag_t r = 0, c = 0;
    bool m = false;
    EXPECT_EQ(QX_TABNOT_ask_nth_row(note, row, &r), 0);
    EXPECT_EQ(QX_KQ_tabnote_ask_ith_cell(r, 0, &c), 0);
    EXPECT_EQ(QX_KQ_is_cell_merged(c, &m), 0);
    return m;
}

// Three holes: two counterbores of one size (the one further right found first) and a through
// hole of a smaller diameter, under the preferences the mold application stores before its first
// report (three decimals, hole numbers as "n/count", fit title "_FIT_").
int make_report(tag_t* table) {
    // The values map in order onto the outputs of QX_KQ_ask_hole_report_prefs that follow its
    // has-flag. The preferences test shows this with its eighth value (4) arriving as
    // hole_decimal_places. An error code from the preferences call is passed straight back, so no
    // report is built.
    if (int rc = QX_KQ_set_hole_report_prefs(0, 3, 0, 0.001, 0.001, 2, 0, 3, 0, "_FIT_")) return rc;
    // Each array is indexed by hole: 0 and 2 are the counterbores, with a 16 by 5 sub hole; 1 is
    // the through hole, with no sub hole, thread or tap.
    const double dia[3] = {10, 6, 10}, depth[3] = {20, 30, 20}, thread[3] = {0, 0, 0}, tap[3] = {0, 0, 0},
                 sub_dia[3] = {16, 0, 16}, sub_depth[3] = {5, 0, 5};
    // X, Y, Z triples per hole: (70,20,0), (30.5,40.25,0), (10,20,0). Hole 0 is the counterbore
    // further right and is listed first.
    const double positions[9] = {70, 20, 0, 30.5, 40.25, 0, 10, 20, 0};
    const char* types[3] = {"COUNTERBORE", "THROUGH HOLE", "COUNTERBORE"};
    const char* fits[3] = {"H7", "", "H7"};
    return QX_KQ_ui_create_hole_report("C:\\cavora\\drafting\\hole_report\\hole_report_dwg_mm.prt", 3, dia,
                                       depth, thread, tap, sub_dia, sub_depth, positions, types, fits, table);
}

} // namespace

TEST_F(DraftTest, HoleReportPreferencesAndDescriptions) {
    int has = -1, ints[7] = {}, enclosure = 0;
    double dtol = -1, ptol = -1;
    // The fit buffer is seeded with "caller" so the test can see whether the ask wrote to it.
    char fit[133] = "caller";
    ASSERT_EQ(QX_KQ_ask_hole_report_prefs(&has, &ints[0], &ints[1], &ints[2], &dtol, &ptol, &ints[3],
                                          &enclosure, &ints[4], &ints[5], fit),
              0);
    EXPECT_EQ(has, 0);
    EXPECT_STREQ(fit, "caller"); // nothing held: the caller's values stay
    // After this set, the ask must report the values as held (has = 1), and KQ_HT_ask_prefs must
    // read the same store.
    ASSERT_EQ(QX_KQ_set_hole_report_prefs(1, 2, 0, 0.01, 0.02, 1, 2, 4, 1, "MY_FIT"), 0);
    ASSERT_EQ(QX_KQ_ask_hole_report_prefs(&has, &ints[0], &ints[1], &ints[2], &dtol, &ptol, &ints[3],
                                          &enclosure, &ints[4], &ints[5], fit),
              0);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(ints[1], 2);
    EXPECT_DOUBLE_EQ(ptol, 0.02);
    EXPECT_EQ(enclosure, 2);
    EXPECT_EQ(ints[5], 1);
    EXPECT_STREQ(fit, "MY_FIT");
    KQ_HT_hole_prefs_t prefs{};
    ASSERT_EQ(KQ_HT_ask_prefs(&prefs), 0);
    EXPECT_EQ(prefs.hole_decimal_places, 4);
    EXPECT_DOUBLE_EQ(prefs.diameter_tolerance, 0.01);

    // Descriptions: the host's own until the library sets its list, then that ordered list.
    int n = 0;
    char name[133], variable[133];
    // A fresh host holds four descriptions of its own.
    ASSERT_EQ(QX_KQ_ask_num_hole_desc(&n), 0);
    EXPECT_EQ(n, 4);
    // The first set at index 0 replaces the host's list with the library's list. The count then
    // follows the indices set, which is 2 after indices 0 and 1.
    ASSERT_EQ(QX_KQ_set_ith_def_hole_desc(0, "Main Diameter", "<O>"), 0);
    ASSERT_EQ(QX_KQ_set_ith_def_hole_desc(1, "Hole ID", ""), 0);
    // Index 3 is refused while the list holds only 0 and 1. An index may be at most the current
    // count, so the list grows one entry at a time.
    EXPECT_EQ(QX_KQ_set_ith_def_hole_desc(3, "Type", ""), QX_DRAFT_ERR_INDEX);
    ASSERT_EQ(QX_KQ_ask_num_hole_desc(&n), 0);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(QX_KQ_ask_ith_hole_desc(1, name, variable), 0);
    EXPECT_STREQ(name, "Hole ID");
    // Index 2 equals the count, so it is out of range for reading even though setting it would
    // append.
    EXPECT_EQ(QX_KQ_ask_ith_hole_desc(2, name, variable), QX_DRAFT_ERR_INDEX);

    // The chooser: leaving it changes nothing; the names chosen (of those held) are the ones
    // shown, in the chosen order; an empty choice shows them all again.
    qx::scripted_user().answer_response(2);
    // The scripted response makes the dialog cancel, which the transcript records. The held list
    // stays at two entries.
    EXPECT_EQ(QX_KQ_create_choose_attr_dlg(), 0);
    EXPECT_TRUE(qx::transcript_has_text("choose attribute dialog: cancelled"));
    ASSERT_EQ(QX_KQ_ask_num_hole_desc(&n), 0);
    EXPECT_EQ(n, 2);
    // "Thread Length" is not among the held names, so it is dropped. Only "Hole ID" stays shown.
    qx::scripted_user().answer_lines({"Hole ID", "Thread Length"});
    EXPECT_EQ(QX_KQ_create_choose_attr_dlg(), 0);
    ASSERT_EQ(QX_KQ_ask_num_hole_desc(&n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(QX_KQ_ask_ith_hole_desc(0, name, variable), 0);
    EXPECT_STREQ(name, "Hole ID");
    qx::scripted_user().answer_lines({});
    EXPECT_EQ(QX_KQ_create_choose_attr_dlg(), 0);
    ASSERT_EQ(QX_KQ_ask_num_hole_desc(&n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(qx::scripted_user().report(), "");
}

TEST_F(DraftTest, HoleReportTableIsPlacedOrAbandoned) {
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0, table = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &sheet), 0);
    // No position is scripted, so the placement is abandoned. The call still succeeds and returns
    // the table.
    ASSERT_EQ(make_report(&table), 0);
    // Abandoned (nothing scripted): the table stays unplaced.
    QX_TABNOT_params_t params{};
    ASSERT_EQ(QX_TABNOT_ask_parameters(table, &params), 0);
    EXPECT_EQ(params.origin[0], QX_TABNOT_NOT_PLACED);
    EXPECT_EQ(params.origin[1], QX_TABNOT_NOT_PLACED);

    // The second report gets a scripted position, and that position becomes the table's origin.
    qx::scripted_user().answer_position({400, 250, 0});
    ASSERT_EQ(make_report(&table), 0);
    ASSERT_EQ(QX_TABNOT_ask_parameters(table, &params), 0);
    EXPECT_DOUBLE_EQ(params.origin[0], 400);
    EXPECT_EQ(params.num_heading_rows, 2);
    // Seven rows: title, column heads, then a header plus one hole row for A, and a header plus
    // two hole rows for B (2 + 2 + 3).
    ASSERT_EQ(params.num_rows, 7);
    // Rows: title, column heads, then the categories by ascending main diameter and the holes of
    // each by X, as the report's later updates order them: A the through hole, B the two
    // counterbores.
    EXPECT_EQ(cell(table, 0, 0), "HOLE REPORT");
    EXPECT_TRUE(merged(table, 0));
    EXPECT_EQ(cell(table, 1, 0), "HOLE No.");
    EXPECT_EQ(cell(table, 2, 0), "A <O>6.000 DP30.000 THROUGH HOLE");
    EXPECT_TRUE(merged(table, 2));
    // With hole numbers as "n/count" and no enclosure, the single through hole reads "1/1". Column
    // 2 holds its Y value of 40.25, written with three decimals.
    EXPECT_EQ(cell(table, 3, 0), "1/1");
    EXPECT_EQ(cell(table, 3, 2), "40.250");
    EXPECT_EQ(cell(table, 4, 0), "B <O>10.000 DP20.000 COUNTERBORE");
    EXPECT_EQ(cell(table, 5, 0), "1/2");
    EXPECT_EQ(cell(table, 5, 1), "10.000");
    EXPECT_EQ(cell(table, 5, 3), "H7");
    EXPECT_EQ(cell(table, 6, 0), "2/2");
    EXPECT_EQ(cell(table, 6, 1), "70.000");
    EXPECT_FALSE(merged(table, 6));

    // The host's record of the table, as the report creation reads it.
    std::vector<tag_t> records = test_support::udos_of_class(asm_.top, "HOLE_REPORT_INTERNAL_TABLE_UDO");
    // There are two records because make_report ran twice: one for the abandoned table and one for
    // the placed table. The second record belongs to the table checked here.
    ASSERT_EQ(records.size(), 2u);
    test_support::UdoData rec_data, cat_data, hole_data;
    ASSERT_TRUE(test_support::read_udo(records[1], &rec_data));
    const test_support::UdoData* rec = &rec_data;
    ASSERT_EQ(rec->links.size(), 3u);
    EXPECT_EQ(rec->links[0].second, table);
    ASSERT_EQ(rec->ints.size(), 9u);
    EXPECT_EQ(rec->ints[7], 2); // categories
    EXPECT_EQ(rec->ints[8], 2); // the last category number handed out, not the hole count
    EXPECT_EQ(rec->doubles.size(), 2u);
    EXPECT_EQ(rec->strings, std::vector<std::string>{"_FIT_"});
    // The record's third link leads to category B, not A. Its first link is B's header row (index
    // 4), and its doubles are the counterbore sizes: diameter 10, depth 20, thread 0, sub diameter
    // 16, sub depth 5, tap 0.
    ASSERT_TRUE(test_support::read_udo(rec->links[2].second, &cat_data));
    const test_support::UdoData* cat = &cat_data;
    ASSERT_EQ(cat->links.size(), 3u);
    EXPECT_EQ(cat->links[0].first, 1);
    tag_t header = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_row(table, 4, &header), 0);
    EXPECT_EQ(cat->links[0].second, header);
    EXPECT_EQ(cat->links[1].first, 4);
    EXPECT_EQ(cat->doubles, (std::vector<double>{10, 20, 0, 16, 5, 0}));
    EXPECT_EQ(cat->ints, (std::vector<int>{2, 2}));
    // The category's hole link reaches the hole found first (70,20,0). In the table that hole sits
    // on the last row, 6 ("2/2"), because rows are ordered by X.
    ASSERT_TRUE(test_support::read_udo(cat->links[2].second, &hole_data));
    const test_support::UdoData* hole = &hole_data;
    EXPECT_EQ(hole->doubles, (std::vector<double>{70, 20, 0}));
    tag_t second_hole_row = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_row(table, 6, &second_hole_row), 0);
    EXPECT_EQ(hole->links[0].second, second_hole_row);

    // A report with zero holes and null arrays is rejected before any table is made.
    EXPECT_EQ(QX_KQ_ui_create_hole_report("t", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, &table),
              QX_DRAFT_ERR_BAD_ARGUMENT);
}

TEST_F(DraftTest, TextLibraryLoadedByNameWritesRowsAndTexts) {
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0, table = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &sheet), 0);
    qx::scripted_user().answer_position({10, 10, 0});
    ASSERT_EQ(make_report(&table), 0);

    void* lib = nullptr;
    // The library is opened by its plain name. Its five functions are then looked up by symbol and
    // called through the pointer types declared below.
    ASSERT_EQ(LDR_load_image("quellor", 0, &lib), 0);
    using HoleId = int (*)(int, int, int, const KQ_HT_hole_prefs_t*, char*);
    using Number = int (*)(double, int, char*);
    using Row = int (*)(int, int, tag_t);
    using CellText = int (*)(tag_t, int, int, int, const KQ_HT_hole_category_info_t*, tag_t,
                             const KQ_HT_hole_prefs_t*, char**);
    using Header = int (*)(int, int, int, int, const KQ_HT_hole_category_info_t*, tag_t,
                           const KQ_HT_hole_prefs_t*, tag_t, tag_t*);
    void* f[5] = {};
    const char* names[5] = {"UI_KQ_HR_get_hole_id_text", "UI_KQ_HR_convert_double_to_string",
                            "UI_KQ_HR_create_row_for_category", "UI_KQ_HR_get_cell_text",
                            "UI_KQ_HR_create_header_row_for_category"};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(LDR_find_symbol_tol(lib, names[i], &f[i]), 0) << names[i];

    KQ_HT_hole_prefs_t prefs{};
    ASSERT_EQ(KQ_HT_ask_prefs(&prefs), 0);
    char text[133] = {};
    // Style 0 gives the bare number, style 1 pads it ("03" for 3 of 12), and style 2 gives
    // "number/count". Enclosure 1 wraps the id in parentheses and enclosure 2 in brackets.
    struct IdCase {
        int style, enclosure, number, count;
        const char* want;
    } ids[] = {{0, 0, 3, 12, "3"}, {1, 0, 3, 12, "03"}, {2, 1, 3, 12, "(3/12)"}, {2, 2, 1, 1, "[1/1]"}};
    for (const IdCase& c : ids) {
        prefs.hole_id_style = c.style;
        prefs.enclosure = c.enclosure;
        ASSERT_EQ(reinterpret_cast<HoleId>(f[0])(0, c.number, c.count, &prefs, text), 0);
        EXPECT_STREQ(text, c.want);
    }
    // -2.5 written with 2 decimals becomes "-2.50".
    ASSERT_EQ(reinterpret_cast<Number>(f[1])(-2.5, 2, text), 0);
    EXPECT_STREQ(text, "-2.50");

    // A new hole row at index 5: the rows from there move down.
    tag_t was_five = 0, now_six = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_row(table, 5, &was_five), 0);
    // Inserting a row at index 5 pushes the old row 5 down to 6, so the same row tag is found
    // there afterwards.
    ASSERT_EQ(reinterpret_cast<Row>(f[2])(5, 1, table), 0);
    ASSERT_EQ(QX_TABNOT_ask_nth_row(table, 6, &now_six), 0);
    EXPECT_EQ(now_six, was_five);

    // The fields run main diameter, main depth, thread length, tap diameter, sub diameter, sub
    // depth, then type. Zero sizes are left out of the text.
    KQ_HT_hole_category_info_t info{8, 12, 0, 0, 0, 0, "TAPPED"};
    prefs.category_decimal_places = 1;
    char* header_text = nullptr;
    // Category number 3 yields the letter C. With category_decimal_places set to 1, 8 and 12 print
    // as "8.0" and "12.0".
    ASSERT_EQ(reinterpret_cast<CellText>(f[3])(0, 3, 3, 1, &info, sheet, &prefs, &header_text), 0);
    EXPECT_STREQ(header_text, "C <O>8.0 DP12.0 TAPPED");
    QX_free(header_text);
    tag_t header = 0;
    // The table has eight rows after the insert, so index 8 adds the header row at the end. The
    // header row's first cell comes out merged.
    ASSERT_EQ(reinterpret_cast<Header>(f[4])(8, 3, 3, 1, &info, sheet, &prefs, table, &header), 0);
    tag_t at_eight = 0, first = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_row(table, 8, &at_eight), 0);
    EXPECT_EQ(at_eight, header);
    ASSERT_EQ(QX_KQ_tabnote_ask_ith_cell(header, 0, &first), 0);
    bool is_merged = false;
    ASSERT_EQ(QX_KQ_is_cell_merged(first, &is_merged), 0);
    EXPECT_TRUE(is_merged);
    EXPECT_EQ(LDR_unload_image(lib, 0), 0);

    // Only plain names are loaded.
    void* other = nullptr;
    // A name carrying a path part is refused as a bad argument. A plain name with no library
    // behind it gives the no-library code instead.
    EXPECT_EQ(LDR_load_image("../quellor", 0, &other), QX_DRAFT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(LDR_load_image("no_such_library", 0, &other), QX_DRAFT_ERR_NO_LIBRARY);
}

// A category's text names only the sizes its holes have: no zeros for the sub hole of a plain or
// through hole, nor for the thread of a hole without one. The sheet's picture draws the diameter
// sign where the texts hold its code.
TEST_F(DraftTest, HoleReportTextsNameOnlyTheSizesAHoleHas) {
    // These eight descriptions, in this order, decide which parts a category text holds and the
    // prefix each part gets.
    const char* names[] = {"Hole ID",           "Main Diameter",     "Main Depth",     "Thread Length",
                           "Tap Hole Diameter", "Sub Hole Diameter", "Sub Hole Depth", "Type"};
    const char* variables[] = {"", "<O>", "DP", "Thread_L", "Tap_Hole_Dia", "<O>", "DP", ""};
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(QX_KQ_set_ith_def_hole_desc(i, names[i], variables[i]), 0);
    KQ_HT_hole_prefs_t prefs{};
    ASSERT_EQ(KQ_HT_ask_prefs(&prefs), 0);
    prefs.category_decimal_places = 1;
    struct Case {
        KQ_HT_hole_category_info_t info;
        const char* want;
    } cases[] = {
        {{6, 20, 0, 0, 0, 0, "THROUGH HOLE"}, "A <O>6.0 DP20.0 THROUGH HOLE"},
        {{11, 6.5, 0, 0, 6.6, 13.5, "COUNTERBORE"}, "A <O>11.0 DP6.5 <O>6.6 DP13.5 COUNTERBORE"},
        {{6, 15, 12, 5, 0, 0, "M6X1"}, "A <O>6.0 DP15.0 Thread_L12.0 Tap_Hole_Dia5.0 M6X1"},
    };
    for (const Case& c : cases) {
        char* text = nullptr;
        // Category number 1 gives the letter A. Each expected string omits every part whose size
        // is zero.
        ASSERT_EQ(QX_KQ_HR_category_header_text(1, 1, &c.info, &prefs, &text), 0);
        EXPECT_STREQ(text, c.want);
        QX_free(text);
    }

    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0, table = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &sheet), 0);
    qx::scripted_user().answer_position({100, 250, 0});
    ASSERT_EQ(make_report(&table), 0);
    ortz::test::TempDir dir("hole_texts");
    const std::string file = (dir / "sheet.svg").string();
    // The sheet's SVG picture is written out so its text elements can be searched.
    ASSERT_EQ(QX_DRAW_write_svg(0, file.c_str()), 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    // In the drawing, the "<O>" code becomes the diameter sign U+2300. The placed table's B header
    // now also names the sub hole, because the eight descriptions set above include it.
    EXPECT_TRUE(doc.select_node("//text[.='B \u230010.000 DP20.000 \u230016.000 DP5.000 COUNTERBORE']"));
    EXPECT_TRUE(doc.select_node("//text[.='A \u23006.000 DP30.000 THROUGH HOLE']"));
    // No text element in the picture keeps the raw "<O>" code.
    EXPECT_FALSE(doc.select_node("//text[contains(., '<O>')]"));
}
