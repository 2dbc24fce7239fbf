// Annotation: notes, ID symbols with leaders, groups, markers, ordinates, centre lines, and the
// drafting preferences that undo must put back.
#include "draft_fixture.h"
#include "qx/view.h"

using namespace draft_test;

namespace {

// Holds the sheet and the single view placed on it; a tag stays zero if its creation failed.
struct Sheet {
    tag_t drawing = 0, view = 0;
};

// Uses EXPECT rather than ASSERT because googletest's ASSERT macros only work in functions
// returning void. A failed step is recorded and the test goes on with zero tags. Builds a sheet
// from sheet_info(3, 1) and imports the TOP model view with its reference point at (200, 150) on
// that sheet.
Sheet sheet_with_top_view() {
    Sheet s;
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    EXPECT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &s.drawing), 0);
    const double at[2] = {200, 150};
    QX_DRAW_view_options_t one{1, 1.0, 0, 0};
    EXPECT_EQ(QX_DRAW_import_view(s.drawing, model_view("TOP"), at, &one, &s.view), 0);
    return s;
}

} // namespace

// An ID symbol tied to pin 1's body in the view keeps its text, its one leader in sheet
// coordinates and its association. Without an object it has no association, type 11 is refused,
// and a deleted symbol's tag is refused.
TEST_F(DraftTest, IdSymbolsKeepTheirLeaderAndAssociation) {
    Sheet s = sheet_with_top_view();
    QX_DRF_object_t pin{asm_.pin1_body, s.view, 1, 1};
    const double origin[3] = {120, 200, 0}, leader[3] = {162, 122, 0};
    tag_t symbol = 0;
    ASSERT_EQ(QX_DRF_create_id_symbol(2, "7", "2", origin, 2, 1, &pin, leader, &symbol), 0);
    EXPECT_EQ(qx::find_object(symbol)->type, 25);
    EXPECT_EQ(qx::find_object(symbol)->subtype, 3);
    // Counting live blocks before the ask checks that the single free call below releases the info
    // together with its leader and point arrays.
    int live = QX_MEM_ask_live_blocks();
    QX_DRF_id_symbol_info_t* info = nullptr;
    ASSERT_EQ(QX_DRF_ask_id_symbol_info(symbol, &info), 0);
    EXPECT_EQ(info->type, 2);
    EXPECT_STREQ(info->upper_text, "7");
    ASSERT_EQ(info->num_leaders, 1);
    EXPECT_EQ(info->leaders[0].leader_view, s.view);
    ASSERT_EQ(info->leaders[0].num_points, 1);
    // The leader point is the model point as the view shows it on the sheet.
    double on_sheet[2] = {0, 0};
    ASSERT_EQ(QX_VIEW_map_model_to_drawing(s.view, leader, on_sheet), 0);
    // The leader was given at model x 162, so this makes sure the stored point is the mapped one
    // and not the model coordinate copied through.
    EXPECT_NE(on_sheet[0], 162);
    EXPECT_DOUBLE_EQ(info->leaders[0].points[0], on_sheet[0]);
    EXPECT_DOUBLE_EQ(info->leaders[0].points[1], on_sheet[1]);
    QX_DRF_free_idsymbol(info);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), live);
    QX_DRF_object_t assoc{};
    ASSERT_EQ(QX_DRF__ask_assoc_info(symbol, &assoc), 0);
    EXPECT_EQ(assoc.object_tag, asm_.pin1_body);
    EXPECT_EQ(assoc.object_view_tag, s.view);

    tag_t plain = 0;
    // No object and no leader, so asking for the association must report not found.
    ASSERT_EQ(QX_DRF_create_id_symbol(1, "8", "", origin, 0, 0, nullptr, nullptr, &plain), 0);
    EXPECT_EQ(QX_DRF__ask_assoc_info(plain, &assoc), QX_DRAFT_ERR_NOT_FOUND);
    EXPECT_EQ(QX_DRF_create_id_symbol(11, "x", "", origin, 0, 0, nullptr, nullptr, &plain),
              QX_DRAFT_ERR_BAD_ARGUMENT);
    // Once deleted, the symbol's tag is refused by the info call.
    ASSERT_EQ(QX_DRF_delete_object(symbol), 0);
    EXPECT_EQ(QX_DRF_ask_id_symbol_info(symbol, &info), QX_DRAFT_ERR_BAD_TAG);
}

// Covers note text replaced through the older call, a group holding a note and a model body, a
// temporary marker, and a centre line.
TEST_F(DraftTest, NotesGroupsAndMarkers) {
    Sheet s = sheet_with_top_view();
    const char* lines[] = {"PART: PLATE", "MAT: S50C"};
    const double at[3] = {10, 10, 0};
    tag_t note = 0;
    ASSERT_EQ(QX_DRF_create_note(2, lines, at, 0, &note), 0);
    const char* replaced[] = {"PART: CORE"};
    struct Case {
        tag_t object;
        int answer;
    } cases[] = {{note, 0}, {s.view, 2}, {0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(QX_DRF_legacy_replace_note_text(c.object, 1, replaced), c.answer);
    int n = 0;
    char** text = nullptr;
    ASSERT_EQ(QX_DRF_ask_note_text(note, &n, &text), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(text[0], "PART: CORE");
    QX_free_string_array(n, text);

    tag_t group = 0, members[] = {note, asm_.pin1_body};
    ASSERT_EQ(QX_GROUP_create(0, "TITLE_BLOCK", 2, members, &group), 0);
    tag_t in_group = 0;
    int type = 0, subtype = 0;
    // Asking from the body's side still finds the group, so membership is known to both members.
    ASSERT_EQ(QX_DRAW_ask_group_of_curve(asm_.pin1_body, &in_group, &type, &subtype), 0);
    EXPECT_EQ(in_group, group);
    // A deleted member leaves the group.
    ASSERT_EQ(QX_DRF_delete_object(note), 0);
    tag_t* list = nullptr;
    ASSERT_EQ(QX_GROUP_ask_members(group, &n, &list), 0);
    EXPECT_EQ(take_tags(n, list), std::vector<tag_t>{asm_.pin1_body});

    const double a[3] = {0, -25, 0}, b[3] = {0, 25, 0};
    tag_t marker = 0;
    // The marker's two points are given for the view, yet the marker is found on the view's
    // drawing.
    ASSERT_EQ(QX_DRF_create_temp_marker(s.view, a, b, &marker), 0);
    tag_t on = 0;
    ASSERT_EQ(QX_KQ_ask_drawing_of_object(marker, &on), 0);
    EXPECT_EQ(on, s.drawing);
    ASSERT_EQ(QX_DRF_delete_object(marker), 0);
    EXPECT_EQ(QX_DRF_delete_object(asm_.plate), QX_DRAFT_ERR_BAD_TAG); // not a drafting object

    // One view tag in the list gives that view exactly one centre line.
    ASSERT_EQ(QX_KQ_create_cline_in_view(1, &s.view), 0);
    int clines = 0;
    ASSERT_EQ(QX_VIEW_ask_centreline_count(s.view, &clines), 0);
    EXPECT_EQ(clines, 1);
}

// Ordinate origins hang on model edges and map to sheet points. A margin hangs on an origin, a
// dimension measures from it, and deleting the origin removes the margin and the dimension.
TEST_F(DraftTest, OrdinateOriginsMarginsAndDimensions) {
    Sheet s = sheet_with_top_view();
    // Ordinates hang on edges of the model: the plate's edge along X from its corner (0, 0, 0)
    // and the pins' top circles.
    tag_t corner_edge = test_support::edge_seen(asm_.plate_body, [](tag_t edge) {
        double p1[3], p2[3];
        int n = 0;
        QX_MODL_ask_edge_verts(edge, p1, p2, &n);
        return n == 2 && p1[0] == 0 && p1[1] == 0 && p1[2] == 0 && p2[1] == 0 && p2[2] == 0;
    });
    // Keeps only arc edges with a centre above z 39, which leaves out the pins' lower circles.
    auto top_circle = [](tag_t edge) {
        double centre[3], axis[3], radius = 0;
        return QX_MODL_ask_arc_data(edge, centre, axis, &radius) == 0 && centre[2] > 39;
    };
    tag_t pin1_circle = test_support::edge_seen(asm_.pin1_body, top_circle);
    tag_t pin2_circle = test_support::edge_seen(asm_.pin2_body, top_circle);
    ASSERT_NE(corner_edge, 0u);
    ASSERT_NE(pin1_circle, 0u);
    ASSERT_NE(pin2_circle, 0u);
    tag_t origin = 0;
    // The plate's start corner (0, 0, 0) lies at (150, 110) on the sheet.
    ASSERT_EQ(QX_DRF_create_ordorigin(corner_edge, 0, s.view, 1, 1, 1, 2, 1, "ORDINATE1", &origin), 0);
    EXPECT_EQ(qx::find_object(origin)->type, 26);
    EXPECT_EQ(qx::find_object(origin)->subtype, 18);
    double p[3];
    ASSERT_EQ(ANN_ask_origin(origin, p), 0);
    EXPECT_DOUBLE_EQ(p[0], 150);
    EXPECT_DOUBLE_EQ(p[1], 110);
    tag_t second = 0;
    // With 2 in the fourth argument the origin sits at the circle's centre: sheet x 162 against
    // the corner's 150.
    ASSERT_EQ(QX_DRF_create_ordorigin(pin1_circle, 0, s.view, 2, 0, 1, 2, 1, "ORDINATE2", &second), 0);
    ASSERT_EQ(ANN_ask_origin(second, p), 0);
    EXPECT_DOUBLE_EQ(p[0], 162); // the pin's centre
    // The corner edge with 4 in that argument is refused as a bad tag.
    EXPECT_EQ(QX_DRF_create_ordorigin(corner_edge, 0, s.view, 4, 0, 1, 2, 1, "X", &second),
              QX_DRAFT_ERR_BAD_TAG);
    // A straight edge has no centre.
    EXPECT_EQ(QX_DRF_create_ordorigin(corner_edge, 0, s.view, 2, 0, 1, 2, 1, "X", &second),
              QX_DRAFT_ERR_BAD_ARGUMENT);

    tag_t margin = 0, dim = 0;
    ASSERT_EQ(QX_DRF_create_ordmargin(origin, 1, 5, 10, &margin), 0);
    QX_DRF_object_t pin{pin2_circle, s.view, 2, 0};
    const double text[3] = {232, 100, 0};
    // The dimension measures pin 2's circle from the margin's origin, so its value is that
    // centre's X distance from the corner at 0.
    ASSERT_EQ(QX_DRF_create_orddim(margin, 1, &pin, nullptr, text, &dim), 0);
    tag_t of = 0;
    int kind = 0;
    double value = 0, text_at[3];
    ASSERT_EQ(QX_DRF_ask_orddim(dim, &of, &kind, &value, text_at), 0);
    EXPECT_EQ(of, origin);
    EXPECT_DOUBLE_EQ(value, 82); // pin 2's centre is 82 from the plate's corner in X

    int n = 0;
    tag_t* origins = nullptr;
    char** names = nullptr;
    // Origins come back in creation order, so names[1] is the second one made; both arrays are
    // freed by the caller.
    ASSERT_EQ(QX_KQ_get_all_ord_origins_in_dwg(s.drawing, &n, &origins, &names), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(names[1], "ORDINATE2");
    QX_free(origins);
    QX_free_string_array(n, names);
    // Deleting an origin takes its margins and dimensions along.
    ASSERT_EQ(QX_DRF_delete_object(origin), 0);
    EXPECT_EQ(qx::alive_object(dim), nullptr);
    EXPECT_EQ(qx::alive_object(margin), nullptr);
}

// Each preference set from 1 to 9 reports its own number in ints[0], except the hatch set; set 10
// is refused. Changes made through both the current and the older calls are undone by restoring a
// snapshot.
TEST_F(DraftTest, PreferencesAreReadChangedAndRestoredByUndo) {
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    for (int set = 1; set <= 9; ++set) {
        ASSERT_EQ(QX_DRF_ask_preferences(0, set, ints, doubles), 0);
        if (set != QX_DRF_PREF_HATCH_FILL) {
            EXPECT_EQ(ints[0], set);
        }
    }
    // The hatch set holds what section views are made with: cut faces hatched 3 mm apart at 45
    // degrees, neighbouring bodies the other way, no sheet bodies and no hidden lines.
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_HATCH_FILL, ints, doubles), 0);
    EXPECT_EQ(std::vector<int>(ints, ints + 5), (std::vector<int>{0, 1, 1, 1, 0}));
    EXPECT_EQ(doubles[QX_DRF_HATCH_DISTANCE], 3.0);
    EXPECT_EQ(doubles[QX_DRF_HATCH_ANGLE], 45.0);
    EXPECT_EQ(QX_DRF_ask_preferences(0, 10, ints, doubles), QX_DRAFT_ERR_BAD_ARGUMENT);
    // The snapshot is taken before any set call, so the restore must undo both the current call's
    // change and the older call's change.
    qx::Snapshot mark = qx::take_snapshot();
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    EXPECT_DOUBLE_EQ(doubles[9], 1.0);
    ints[0] = 42;
    doubles[9] = 0;
    ASSERT_EQ(QX_DRF_set_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    // The older build's symbol set is the same values.
    int old_ints[QX_DRF_LEGACY_PREF_INTS];
    double old_doubles[QX_DRF_LEGACY_PREF_DOUBLES];
    // The older numbering differs: its set 2 reads the symbols set (42 written above) and its set
    // 1 writes the lettering set (9 seen through the current call); its set 4 is refused.
    ASSERT_EQ(QX_DRF_ask_legacy_preferences(2, old_ints, old_doubles), 0);
    EXPECT_EQ(old_ints[0], 42);
    old_ints[0] = 9;
    ASSERT_EQ(QX_DRF_set_legacy_preferences(1, old_ints, old_doubles), 0);
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_LETTERING, ints, doubles), 0);
    EXPECT_EQ(ints[0], 9);
    EXPECT_EQ(QX_DRF_ask_legacy_preferences(4, old_ints, old_doubles), QX_DRAFT_ERR_BAD_ARGUMENT);

    // After the restore, the symbols set's ints[0] is back to 2 and its doubles[9] to 1.0, and the
    // lettering set's ints[0] is back to 1, as the loop read them at the start.
    qx::restore_snapshot(mark);
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    EXPECT_EQ(ints[0], 2);
    EXPECT_DOUBLE_EQ(doubles[9], 1.0);
    ASSERT_EQ(QX_DRF_ask_preferences(0, QX_DRF_PREF_LETTERING, ints, doubles), 0);
    EXPECT_EQ(ints[0], 1);
}
