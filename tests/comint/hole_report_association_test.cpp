// The association objects of a hole report through the host's update: a hole row, a category, the
// tabular note, the ordinate origin and a face deleted; the automatic notes made and made again;
// the ordinate, colour and lookup operations.
#include "hole_report_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/drafting.h"
#include "qx/objects.h"
#include "qx/styler.h"

#include <algorithm>
#include <cmath>

using namespace hole_test;

namespace {

// Builds a reported plate and keeps the report's table object in `table`; `ints` reads that
// object's integers afresh on each call, so it shows the state after each update, and `row_of`
// walks the tabular note the fixture holds in `note`.
class HoleReportObjects : public ReportTest {
protected:
    // Two like counterbores and a through hole, reported.
    void reported() {
        new_plate();
        drill(20, 20, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
        drill(80, 20, QX_MODL_COUNTERBORE_HOLE, true, "6", nullptr, nullptr, "11", "6");
        drill(50, 60, QX_MODL_SIMPLE_HOLE, true, "10");
        sheet();
        ASSERT_EQ(report(), 0);
        ASSERT_EQ(UPDATE_do_update(), 0);
        // Looked up only after the update, so `table` names the table object the report holds
        // then; one report, so exactly one.
        std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
        ASSERT_EQ(tables.size(), 1u);
        table = tables[0];
    }
    // Reads integer `i` of the table object and frees the data before returning; an index at or
    // past `num_ints` gives -1 instead of reading past the array. The tests take `ints(1)` as the
    // face count and `ints(9)` as the category count.
    int ints(int i) {
        QX_UDOBJ_all_data_t d{};
        EXPECT_EQ(UDOBJ_ask_udo_data(table, &d), 0);
        int v = i < d.num_ints ? d.ints[i] : -1;
        UDOBJ_free_udo_data(&d);
        return v;
    }
    // The row of the table whose first cell reads `id` under the header holding `type`.
    tag_t row_of(const std::string& type, const std::string& id) {
        // True while the rows walked belong to a header whose text ends in `type`; it starts
        // false, so hole rows before any header never match.
        bool under = false;
        // Rows 0 and 1 are skipped as the table's heading rows, which is why the tests count rows
        // as 2 plus headers plus holes.
        for (int r = 2; r < rows_of(note); ++r) {
            std::string first = cell_of(note, r, 0);
            // A first cell holding a space is taken as a category header and hole ids such as
            // "1/2" hold none; each header resets `under`.
            if (first.find(' ') != std::string::npos) {
                under = first.size() >= type.size() &&
                        first.compare(first.size() - type.size(), type.size(), type) == 0;
                continue;
            }
            tag_t row = 0;
            // Only a row under the matching header counts, so the same id "1/1" in another
            // category is passed over; 0 comes back when nothing matches or the row cannot be
            // asked.
            if (under && first == id && QX_TABNOT_ask_nth_row(note, r, &row) == 0) return row;
        }
        return 0;
    }
    // Set by `reported`; 0 until it runs.
    tag_t table = 0;
};

} // namespace

TEST_F(HoleReportObjects, DeletingHoleRowsRenumbersAndDropsTheEmptyCategory) {
    reported();
    // Two heading rows, two category headers and three hole rows: 7.
    ASSERT_EQ(rows_of(note), 2 + 2 + 3);
    ASSERT_EQ(ints(9), 2);
    // Removing "1/2" of the counterbores leaves 6 rows after the update, and the remaining hole is
    // renumbered "1/1".
    ASSERT_EQ(QX_TABNOT_remove_row(row_of("COUNTERBORE", "1/2")), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(rows_of(note), 2 + 2 + 2);
    EXPECT_NE(row_of("COUNTERBORE", "1/1"), 0u); // the hole after it moved up
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 2u);
    EXPECT_EQ(ints(9), 2);

    // The last hole of the category takes its header with it.
    ASSERT_EQ(QX_TABNOT_remove_row(row_of("COUNTERBORE", "1/1")), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    // Two heading rows plus the through hole's header and row: the counterbore header went with
    // its last hole.
    EXPECT_EQ(rows_of(note), 2 + 1 + 1);
    EXPECT_EQ(ints(9), 1);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 1u);
    EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_CATEGORY_UDO").size(), 1u);
}

// Every case expects the table, category and hole objects all gone; `note_stays` is only checked
// when the note itself was not the object deleted.
TEST_F(HoleReportObjects, DeletedObjectDecidesWhatGoes) {
    struct Case {
        const char* what;
        size_t tables, categories, holes;
        bool note_stays;
    } cases[] = {{"note", 0, 0, 0, false}, {"origin", 0, 0, 0, true}, {"view", 0, 0, 0, true}};
    for (const Case& c : cases) {
        // Each case on a host of its own: the fixture torn down and set up again.
        TearDown();
        SetUp();
        reported();
        // Maps the case name onto the fixture's note, origin or view tag.
        tag_t gone = std::string(c.what) == "note" ? note : std::string(c.what) == "origin" ? origin : view;
        ASSERT_EQ(QX_DRF_delete_object(gone), 0) << c.what;
        ASSERT_EQ(UPDATE_do_update(), 0);
        EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), c.tables) << c.what;
        EXPECT_EQ(udos_of("HOLE_REPORT_INTERNAL_CATEGORY_UDO").size(), c.categories) << c.what;
        EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), c.holes) << c.what;
        if (std::string(c.what) != "note") {
            EXPECT_EQ(QX_OBJ_ask_status(note) == QX_OBJ_ALIVE, c.note_stays) << c.what;
        }
    }
}

TEST_F(HoleReportObjects, DeletedFaceOnlyLowersTheFaceCount) {
    reported();
    QX_UDOBJ_all_data_t d{};
    ASSERT_EQ(UDOBJ_ask_udo_data(table, &d), 0);
    // The face count from `ints[1]` places the link taken as the first category past the face
    // links, at `n + 4`.
    const int n = d.ints[1];
    QX_UDOBJ_link_t face_link = d.links[1], category_link = d.links[n + 4];
    UDOBJ_free_udo_data(&d);
    ASSERT_EQ(face_link.link_type, 3);
    // Called directly, as the host calls it when a linked object goes: only the face count drops,
    // by one, and the table stays.
    HOLE_REPORT_table_udo_delete_cb(table, &face_link);
    EXPECT_EQ(ints(1), n - 1);
    EXPECT_EQ(udos_of("HOLE_REPORT_TABLE_UDO").size(), 1u);
    // A category object gone (the first, smallest diameter, with its one hole): the count drops
    // and its holes go to the update.
    HOLE_REPORT_table_udo_delete_cb(table, &category_link);
    EXPECT_EQ(ints(9), 1);
    // The category's hole objects are removed only by the update: 3 become 2.
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(udos_of("HOLE_REPORT_HOLE_UDO").size(), 2u);
}

TEST_F(HoleReportObjects, NotesNextToEveryHoleAndMadeAgain) {
    reported();
    tag_t section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    KQ_HR_note_t record{section, view};
    // One record of the first section and the view; the notes go into one note object.
    ASSERT_EQ(KQ_HR_ACN_create_notes(&record, 1, 1), 0);
    std::vector<tag_t> notes_objects = udos_of("HOLE_REPORT_NOTE_UDO");
    ASSERT_EQ(notes_objects.size(), 1u);
    QX_UDOBJ_all_data_t d{};
    ASSERT_EQ(UDOBJ_ask_udo_data(notes_objects[0], &d), 0);
    // View and section links, then one note link per hole: 2 + 3.
    ASSERT_EQ(d.num_links, 2 + 3);
    EXPECT_EQ(d.links[0].assoc_tag, view);
    EXPECT_EQ(d.links[1].assoc_tag, section);
    std::vector<std::string> texts;
    double origin_point[3];
    ASSERT_EQ(ANN_ask_origin(origin, origin_point), 0);
    for (int i = 2; i < d.num_links; ++i) {
        int n = 0;
        char** lines = nullptr;
        ASSERT_EQ(QX_DRF_ask_note_text(d.links[i].assoc_tag, &n, &lines), 0);
        texts.emplace_back(lines[0]);
        double at[3];
        ASSERT_EQ(QX_DRF_ask_note_origin(d.links[i].assoc_tag, at), 0);
        // For the counterbore "B-1/2" at (20, 20) with an 11 bore, an origin at (0, 0) would put
        // its note at (25.5, 25.5).
        if (texts.back() == "B-1/2") {
            EXPECT_NEAR(at[0], 20 + origin_point[0] + 11 / 2.0, 1e-6); // half the diameter off the centre
            EXPECT_NEAR(at[1], 20 + origin_point[1] + 11 / 2.0, 1e-6);
        }
        QX_free_string_array(n, lines);
    }
    UDOBJ_free_udo_data(&d);
    // Sorted so the check does not rest on the order of the note links.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"A-1/1", "B-1/2", "B-2/2"}));

    // A change of the section makes them again under a new note object.
    ASSERT_EQ(QX_UPDATE_log_changed_object(section), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    std::vector<tag_t> again = udos_of("HOLE_REPORT_NOTE_UDO");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], notes_objects[0]);
    ASSERT_EQ(UDOBJ_ask_udo_data(again[0], &d), 0);
    EXPECT_EQ(d.num_links, 5);
    UDOBJ_free_udo_data(&d);

    // The view gone: the note object and its notes go.
    ASSERT_EQ(QX_DRF_delete_object(view), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(udos_of("HOLE_REPORT_NOTE_UDO").size(), 0u);
}

TEST_F(HoleReportObjects, NotesWithoutOriginWarnAndMakeNone) {
    reported();
    tag_t section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    // With the section's origin attribute deleted, the scripted answer 1 goes to the question
    // asked, and the note object keeps only its view and section links.
    ASSERT_EQ(QX_ATTR_delete(section, QX_ATTR_any, "ORIGIN HANDLE"), 0);
    KQ_HR_note_t record{section, view};
    qx::scripted_user().answer_question(1);
    ASSERT_EQ(KQ_HR_ACN_create_notes(&record, 1, 1), 0);
    std::vector<tag_t> objects = udos_of("HOLE_REPORT_NOTE_UDO");
    ASSERT_EQ(objects.size(), 1u); // the note object is made all the same
    QX_UDOBJ_all_data_t d{};
    ASSERT_EQ(UDOBJ_ask_udo_data(objects[0], &d), 0);
    EXPECT_EQ(d.num_links, 2);
    UDOBJ_free_udo_data(&d);
    // Cleared so unused scripted answers do not reach later tests.
    qx::scripted_user().clear();
}

TEST_F(HoleReportObjects, CategoryTextsAndNotePositions) {
    ASSERT_EQ(QX_KQ_set_ith_def_hole_desc(0, "Hole ID", ""), 0);
    ASSERT_EQ(QX_KQ_set_ith_def_hole_desc(1, "Main Diameter", "<O>"), 0);
    char id[133];
    double dia = -1;
    // With "Main Diameter" mapped to "<O>", the text before it is the id and the number after it
    // the diameter; "DP12" after the diameter is left out of both.
    ASSERT_EQ(get_hole_category_id_and_dia("A <O>10.5", id, &dia), 0);
    EXPECT_STREQ(id, "A");
    EXPECT_DOUBLE_EQ(dia, 10.5);
    ASSERT_EQ(KQ_HR_ACN_parse_category_header(0, "B <O>6.8 DP12", id, &dia), 0);
    EXPECT_STREQ(id, "B");
    EXPECT_DOUBLE_EQ(dia, 6.8);

    // Without an origin the note position is taken from (0, 0, 0).
    new_plate();
    sheet();
    double p[3] = {10, 20, 0};
    bool found = true;
    // With no origin found, (10, 20, 0) comes back as (12, 22, 2): 2 added on each axis.
    ASSERT_EQ(get_note_origin(4, plate, view, p, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_NEAR(p[0], 12, 1e-9);
    EXPECT_NEAR(p[1], 22, 1e-9);
    EXPECT_NEAR(p[2], 2, 1e-9);
    EXPECT_FALSE(is_valid_hole_report(plate));
    // Preset to 1 so the test shows the call writes 0 when the body is no report section.
    tag_t t = 1;
    EXPECT_EQ(get_tabnote_tag_from_section(plate, &t), -1);
    EXPECT_EQ(t, 0u);
}

TEST_F(HoleReportObjects, OrdinatesAndColours) {
    new_plate();
    drill(30, 40, QX_MODL_SIMPLE_HOLE, true, "10");
    sheet();
    // Preset to 1 so the test shows a straight edge gives no ordinates, both written back as 0.
    tag_t d1 = 1, d2 = 1;
    double at[3] = {100, 100, 0};
    int n = 0;
    tag_t* tags = nullptr;
    ASSERT_EQ(QX_MODL_ask_face_edges(top_face(), &n, &tags), 0);
    std::vector<tag_t> edges = tags_of(n, tags);
    tag_t line = 0;
    for (tag_t e : edges) {
        int type = 0;
        QX_MODL_ask_edge_type(e, &type);
        if (type == QX_MODL_LINEAR_EDGE) line = e;
    }
    EXPECT_EQ(KQ_HR_create_ordinate_dim(line, view, origin, at, &d1, &d2), 0);
    EXPECT_EQ(d1, 0u);
    EXPECT_EQ(d2, 0u);
    tag_t rim = circle_at(top_face(), 30, 40, 20, 5);
    // A circular rim gives two ordinates, 30 and 40: the hole centre's X and Y.
    ASSERT_EQ(KQ_HR_create_ordinate_dim(rim, view, origin, at, &d1, &d2), 0);
    tag_t from = 0;
    int kind = 0;
    double value = 0, text[3];
    ASSERT_EQ(QX_DRF_ask_orddim(d1, &from, &kind, &value, text), 0);
    EXPECT_NEAR(value, 30, 1e-6);
    ASSERT_EQ(QX_DRF_ask_orddim(d2, &from, &kind, &value, text), 0);
    EXPECT_NEAR(value, 40, 1e-6);

    KQ_DR_HR_hole_info_t record{};
    record.start_edge = rim;
    // Flag 0 returns 1; flag 1 returns 0 and colours the hole wall 4 while the top face keeps its
    // colour.
    EXPECT_EQ(hole_report_set_hole_color(view, 0, &record), 1);
    ASSERT_EQ(hole_report_set_hole_color(view, 1, &record), 0);
    int colour = 0;
    ASSERT_EQ(QX_MODL_ask_face_color(cylinder_at(30, 40, 5, 10), &colour), 0);
    EXPECT_EQ(colour, 4);
    ASSERT_EQ(QX_MODL_ask_face_color(top_face(), &colour), 0);
    EXPECT_NE(colour, 4);
}

TEST_F(HoleReportObjects, NoteDialogWaitsForSectionAndView) {
    reported();
    // The dialog's file is searched in this folder.
    QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
    QX_APP_set_current_module(1);
    tag_t section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    bool ok_before = true, ok_after = false;
    qx::scripted_user()
        .check([&](const qx::DialogView& v) {
            // OK is read before any pick, then again after a section and a view are both picked.
            ok_before = KQ_DR_UI_DLG_get_sensitivity(v.id(), QX_STYLER_NAV_INDEX);
        })
        .pick({plate}) // neither a section nor a view: filtered out
        .pick({section})
        .pick({view})
        .check([&](const qx::DialogView& v) {
            ok_after = KQ_DR_UI_DLG_get_sensitivity(v.id(), QX_STYLER_NAV_INDEX);
        })
        .press_ok();
    UI_KQ_HR_note();
    EXPECT_FALSE(ok_before);
    EXPECT_TRUE(ok_after);
    ASSERT_EQ(udos_of("HOLE_REPORT_NOTE_UDO").size(), 1u);
    // No selection session is left open after the dialog closes.
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);

    // Outside drafting the command says so and opens nothing.
    QX_APP_set_current_module(2);
    UI_KQ_HR_note();
    EXPECT_EQ(udos_of("HOLE_REPORT_NOTE_UDO").size(), 1u);
}
