// The position dialog on a pin placed on a plate: association at once, typed and dragged
// dimensions with snapping, references from edges, reposition, removal, flip and the plane view.
#include "placement_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/smart_position.h"
#include "placement/smart_position_internal.h"
#include "qx/mating.h"
#include "qx/positioning.h"
#include "qx/udobj.h"
#include "qx/whole_files.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using qx::DialogView;

// top -> plate (100 x 80 x 20 at the origin) and pin (a block 10 x 10 x 30 on its origin).
class PositionDialog : public PlacementFixture {
protected:
    // Builds top with the plate at the origin and the pin at (30, 25, 20), which is the middle of
    // nowhere special but lies on the plate's top face because the plate is 20 thick. The work
    // part is set to top before the occurrences are asked for, so top_face is the plate's face as
    // an occurrence in top, and the dialog measures in top's coordinates.
    void SetUp() override {
        PlacementFixture::SetUp();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        plate = make("plate.prt");
        plate_body = block(plate, {0, 0, 0}, {"100", "80", "20"});
        pin = make("pin.prt");
        block(pin, {-5, -5, 0}, {"10", "10", "30"});
        top = make("top.prt");
        add(top, "plate.prt");
        pin_inst = add(top, "pin.prt", {30, 25, 20});
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        plate_occ = QX_ASSEM_ask_first_occ_of_part(top, plate);
        pin_occ = QX_ASSEM_ask_first_occ_of_part(top, pin);
        top_face = QX_ASSEM_find_occurrence(plate_occ, face_along(plate_body, {0, 0, 1}));
    }
    // A plane position at (30, 25, 20) with what the script does in the dialog.
    int place() {
        // The position equals the pin's own origin, so a dialog closed without changes leaves the
        // pin at (30, 25, 20) with D1 and D2 both 0.
        double position[3] = {30, 25, 20};
        tag_t datum = NULL_TAG;
        int top_view = 0;
        // Every test that presses OK expects 2 from this call; the scripted user must be loaded
        // before it is called, because the dialog runs inside it.
        return kq_so_create_plane_position(top_face, NULL_TAG, position, pin_occ, &datum, &top_view);
    }
    // Returns the ZB_SMART_POSITION attribute of the pin occurrence, "(none)" when it is absent;
    // the tests expect "1" while the pin is associated.
    std::string smart() const {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(pin_occ, "ZB_SMART_POSITION", value, &found);
        return found ? value : "(none)";
    }
    // Finds an edge of the top face by direction and place: an edge counts as along x when its two
    // ends share y, and `at` is then compared with that y (with x for an edge along y). For
    // example, edge_of_top(true, 80) is the back edge y = 80. The last match wins; NULL_TAG comes
    // back when none matches.
    tag_t edge_of_top(bool along_x, double at) const {
        int n = 0;
        tag_t* edges = nullptr;
        QX_MODL_ask_face_edges(top_face, &n, &edges);
        tag_t found = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            double p1[3], p2[3];
            int nv = 0;
            QX_MODL_ask_edge_verts(edges[i], p1, p2, &nv);
            // The plate is an axis-aligned block, so one end of each edge is enough to give its
            // line; 1e-9 only absorbs rounding.
            bool x_edge = std::abs(p1[1] - p2[1]) < 1e-9;
            if (x_edge == along_x && std::abs((along_x ? p1[1] : p1[0]) - at) < 1e-9) found = edges[i];
        }
        // The edge array belongs to the caller and is freed here in every case, found or not.
        QX_free(edges);
        return found;
    }
    tag_t plate = NULL_TAG, plate_body = NULL_TAG, pin = NULL_TAG, top = NULL_TAG, pin_inst = NULL_TAG;
    tag_t plate_occ = NULL_TAG, pin_occ = NULL_TAG, top_face = NULL_TAG;
};

TEST_F(PositionDialog, ANewPlanePositionIsAssociatedAtOnce) {
    bool checked = false;
    qx::scripted_user()
        .check([&](const DialogView& v) {
            checked = true;
            EXPECT_FALSE(v.sensitive("CREAT_ASSOC"));
            EXPECT_FALSE(v.visible("RESELECT"));
            EXPECT_TRUE(v.visible("FACE_CEN"));
            EXPECT_NEAR(v.real("DIM1"), 0, 1e-9);
            EXPECT_NEAR(v.real("DIM2"), 0, 1e-9);
            // 0.5 is the default drag increment, which DragSnapsToTheIncrements relies on.
            EXPECT_NEAR(v.real("X_INC"), 0.5, 1e-12);
        })
        .press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_TRUE(checked);
    EXPECT_EQ(smart(), "1");
    EXPECT_NEAR(origin_of(pin_inst)[0], 30, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[2], 20, 1e-6);
    // Each of the three handle attributes is written on the pin occurrence when it is placed with
    // OK.
    for (const char* title : {"KQ_SO_ASSOC_FACE_HANDLE", "KQ_SO_FACE_PART_HANDLE", "KQ_SO_FROM_POINT_HANDLE"})
        EXPECT_EQ(kq_so_has_attribute(pin_occ, title), 1) << title;
}

// A typed -5 is shown as 5 and moves the pin the other way: x = 30 - 5 = 25, while DIM2 = 7 gives
// y = 25 + 7 = 32.
TEST_F(PositionDialog, TypedDimensionsMoveThePartAndANegativeOneTurnsItsDirection) {
    qx::scripted_user()
        .set_value("DIM1", -5.0, QX_STYLER_ACTIVATE_REASON)
        .check([](const DialogView& v) { EXPECT_NEAR(v.real("DIM1"), 5, 1e-9); })
        .set_value("DIM2", 7.0, QX_STYLER_ACTIVATE_REASON)
        .press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_NEAR(origin_of(pin_inst)[0], 25, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[1], 32, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[2], 20, 1e-6);

    // The plate moves: the part follows its face.
    const double moved[3] = {0, 0, 10}, axes[6] = {1, 0, 0, 0, 1, 0};
    // The plate is raised by 10; the model update and then the positioning solve are both needed
    // before the pin's z reads 20 + 10 = 30.
    ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(plate_occ), moved, axes), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    int status = 0;
    QX_POSN_solve(top, &status);
    EXPECT_NEAR(origin_of(pin_inst)[2], 30, 1e-6);
}

// With the 0.5 increment a drag offset of 1.3 snaps to 1.5 and 1.2 to 1.0, and the same on the
// negative side (-1.3 to -1.5, -1.2 to -1.0).
TEST_F(PositionDialog, DragSnapsToTheIncrements) {
    struct Case {
        double x;
        double expected;
    } cases[] = {{30 + 1.3, 31.5}, {30 + 1.2, 31.0}, {30 - 1.3, 28.5}, {30 - 1.2, 29.0}};
    for (const Case& c : cases) {
        qx::scripted_user().activate("DRAG").answer_position({c.x, 25, 20}).press_ok();
        EXPECT_EQ(place(), 2);
        EXPECT_NEAR(origin_of(pin_inst)[0], c.expected, 1e-6) << c.x;
        // Each case removes the placement and puts the pin back at 30, so the next drag starts
        // from the same datum rather than from the last snapped place.
        kq_so_delete_smart_position_data(pin_occ);
        const double back[3] = {30, 25, 20}, axes[6] = {1, 0, 0, 0, 1, 0};
        QX_ASSEM_reposition_instance(pin_inst, back, axes);
    }
    // With step 1: 2.7 goes to 3 and -2.3 to -2; an exact half (2.5 or -2.5) goes towards the
    // datum, to 2 or -2, and a tiny offset becomes exactly 0.
    EXPECT_NEAR(kq_so_snap_offset(2.7, 1), 3, 1e-12);
    // The nearest step on both sides of the datum, a half towards it.
    EXPECT_NEAR(kq_so_snap_offset(-2.7, 1), -3, 1e-12);
    EXPECT_NEAR(kq_so_snap_offset(-2.3, 1), -2, 1e-12);
    EXPECT_NEAR(kq_so_snap_offset(2.5, 1), 2, 1e-12);
    EXPECT_NEAR(kq_so_snap_offset(-2.5, 1), -2, 1e-12);
    EXPECT_EQ(kq_so_snap_offset(0.000001, 1), 0);
}

// An increment of 0 is raised to 0.001, the value the field shows after the drag; the drag offset
// 0.0021 then snaps to 0.002, so x = 30.002.
TEST_F(PositionDialog, ATooSmallIncrementBecomesTheSmallest) {
    qx::scripted_user()
        .set_value("X_INC", 0.0)
        .activate("DRAG")
        .answer_position({30.0021, 25, 20})
        .check([](const DialogView& v) { EXPECT_NEAR(v.real("X_INC"), 0.001, 1e-12); })
        .press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_NEAR(origin_of(pin_inst)[0], 30.002, 1e-6);
}

TEST_F(PositionDialog, TwoEdgesMakeTheReferenceAndParallelOnesAreRefused) {
    // front (y = 0) and back (y = 80) are parallel, so the second pick is refused with the message
    // checked below; left (x = 0) then pairs with front, putting the reference at the plate corner
    // (0, 0), so D1 = 30 and D2 = 25 for the pin at (30, 25).
    tag_t front = edge_of_top(true, 0), back = edge_of_top(true, 80), left = edge_of_top(false, 0);
    qx::scripted_user()
        .pick({front})
        .pick({back})
        .pick({left})
        .check([](const DialogView& v) {
            EXPECT_NEAR(v.real("DIM1"), 30, 1e-6);
            EXPECT_NEAR(v.real("DIM2"), 25, 1e-6);
        })
        .press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_TRUE(shown("Directions of two dimensions cannot be parallel."));
    EXPECT_NEAR(origin_of(pin_inst)[0], 30, 1e-6);
}

TEST_F(PositionDialog, RepositionAndRemoval) {
    sKQ_SO_Position_t record{};
    int top_view = 0;
    // Before anything is placed, reposition returns 1 and opens no dialog; the press_ok that
    // follows belongs to place().
    EXPECT_EQ(kq_so_reposition_smart_position(0, 1, pin_occ, &record, &top_view), 1);
    qx::scripted_user().press_ok();
    ASSERT_EQ(place(), 2);
    qx::scripted_user()
        .check([](const DialogView& v) {
            EXPECT_FALSE(v.sensitive("CREAT_ASSOC"));
            EXPECT_NEAR(v.real("DIM1"), 0, 1e-6);
        })
        .set_value("DIM2", 4.0, QX_STYLER_ACTIVATE_REASON)
        .press_ok();
    // The second reposition opens the dialog on the existing placement (already associated, D1 0);
    // DIM2 = 4 moves y from 25 to 29, and the call returns 0 with the record marked associated.
    EXPECT_EQ(kq_so_reposition_smart_position(0, 1, pin_occ, &record, &top_view), 0);
    EXPECT_NEAR(origin_of(pin_inst)[1], 29, 1e-6);
    EXPECT_EQ(record.associated, 1);

    // Removal takes ZB_SMART_POSITION and the from-point handle but keeps the face-part handle; a
    // second removal, with nothing left to take, returns 1.
    EXPECT_EQ(kq_so_delete_smart_position_data(pin_occ), 0);
    EXPECT_EQ(smart(), "(none)");
    EXPECT_EQ(kq_so_has_attribute(pin_occ, "KQ_SO_FACE_PART_HANDLE"), 1);
    EXPECT_EQ(kq_so_has_attribute(pin_occ, "KQ_SO_FROM_POINT_HANDLE"), 0);
    EXPECT_EQ(kq_so_delete_smart_position_data(pin_occ), 1);
}

TEST_F(PositionDialog, ALostFaceAsksBreakOrReturn) {
    qx::scripted_user().press_ok();
    ASSERT_EQ(place(), 2);
    // The plate is replaced: the face's part occurrence no longer exists.
    ASSERT_EQ(QX_ASSEM_remove_instance(QX_ASSEM_ask_inst_of_part_occ(plate_occ)), 0);
    sKQ_SO_Position_t record{};
    int top_view = 0;
    // Answer 0 returns 2 and keeps the association; answer 1 breaks it, returning 1 after the
    // message, taking the attribute and leaving no constraints on the pin.
    qx::scripted_user().answer_question(0);
    EXPECT_EQ(kq_so_reposition_smart_position(0, 1, pin_occ, &record, &top_view), 2);
    EXPECT_EQ(smart(), "1");
    qx::scripted_user().answer_question(1);
    EXPECT_EQ(kq_so_reposition_smart_position(0, 1, pin_occ, &record, &top_view), 1);
    EXPECT_TRUE(shown("Cannot find the attached face.\nMaybe the moldbase has been changed."));
    EXPECT_EQ(smart(), "(none)");
    int n = 0;
    tag_t* list = nullptr;
    QX_POSN_ask_direct_constraints(pin_occ, &n, &list);
    QX_free(list);
    EXPECT_EQ(n, 0);
}

TEST_F(PositionDialog, MissingHandlesWithConstraintsKeepTheAttribute) {
    qx::scripted_user().press_ok();
    ASSERT_EQ(place(), 2);
    // All three handles go while the constraints made by place() stay, so reposition cannot
    // rebuild the placement and returns -1, and the attribute is left as it was.
    for (const char* title : {"KQ_SO_ASSOC_FACE_HANDLE", "KQ_SO_FACE_PART_HANDLE", "KQ_SO_FROM_POINT_HANDLE"})
        QX_ATTR_delete(pin_occ, QX_ATTR_any, title);
    sKQ_SO_Position_t record{};
    int top_view = 0;
    EXPECT_EQ(kq_so_reposition_smart_position(0, 1, pin_occ, &record, &top_view), -1);
    EXPECT_TRUE(shown("Cannot modify the position."));
    EXPECT_EQ(smart(), "1");
}

TEST_F(PositionDialog, APointPositionMeasuresFromThePoint) {
    const double at[3] = {40, 30, 20};
    tag_t datum = NULL_TAG;
    int top_view = 0;
    qx::scripted_user().set_value("DIM1", 6.0, QX_STYLER_ACTIVATE_REASON).press_ok();
    // With no face the reference is the given point, so D1 = 6 puts the pin at x = 40 + 6 = 46 and
    // y stays 30; no face handle is written.
    EXPECT_EQ(kq_so_create_point_position(NULL_TAG, at, pin_occ, &datum, &top_view), 2);
    ASSERT_NE(datum, NULL_TAG);
    EXPECT_NEAR(origin_of(pin_inst)[0], 46, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[1], 30, 1e-6);
    EXPECT_EQ(kq_so_has_attribute(pin_occ, "KQ_SO_ASSOC_FACE_HANDLE"), 0);
}

TEST_F(PositionDialog, BreakLeavesThePartUnassociated) {
    // After a break, association can be created again and drag is off, since there is nothing to
    // drag against; OK then leaves the pin without the attribute and without constraints.
    qx::scripted_user()
        .activate("BREAK_ASSOC")
        .check([](const DialogView& v) {
            EXPECT_TRUE(v.sensitive("CREAT_ASSOC"));
            EXPECT_FALSE(v.sensitive("DRAG"));
        })
        .press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_EQ(smart(), "(none)");
    int n = 0;
    tag_t* list = nullptr;
    QX_POSN_ask_direct_constraints(pin_occ, &n, &list);
    QX_free(list);
    EXPECT_EQ(n, 0);
}

// Only the StdPlaneView line changes, from 0 to 1; the StdCatItem line before it is kept as it
// was.
TEST_F(PositionDialog, ThePlaneViewLineJoinsTheOtherSettings) {
    std::filesystem::path file = dir / "tmp" / "kq_std_ui_temp.txt";
    {
        std::ofstream out(file);
        out << "StdCatItem=SCREWS\nStdPlaneView=0\n";
    }
    qx::scripted_user().set_value("TOP_VIEW", 1).press_ok();
    EXPECT_EQ(place(), 2);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "StdCatItem=SCREWS\nStdPlaneView=1\n");
}

// The settings file is read whole and replaced whole: a long line of another setting survives
// the rewrite, and a file that is a pipe or read-only is neither waited on nor changed.
TEST_F(PositionDialog, TheSettingsFileIsNeverCutHungOnOrBroken) {
    const std::filesystem::path file = dir / "tmp" / "kq_std_ui_temp.txt";
    // 19 + 300 characters makes a line longer than a short line buffer would hold; the rewrite
    // must keep it whole.
    const std::string long_line = "StdCatalogSequence=" + std::string(300, 'S');
    {
        std::ofstream out(file);
        out << long_line << "\nStdPlaneView=0\n";
    }
    qx::scripted_user().set_value("TOP_VIEW", 1).press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_EQ(ortz::test::read_file(file), long_line + "\nStdPlaneView=1\n");

    // With write permission removed the file keeps StdPlaneView=1 although 0 was chosen, and
    // place() still returns 2.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    qx::scripted_user().set_value("TOP_VIEW", 0).press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_EQ(ortz::test::read_file(file), long_line + "\nStdPlaneView=1\n");

    std::filesystem::remove(file);
    // A named pipe in place of the file: opening it for reading would block with no writer, so
    // returning at all shows it was not waited on, and it is still a pipe afterwards.
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    qx::scripted_user().set_value("TOP_VIEW", 1).press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    // Every entry left in the temporary folder must report a working-file owner of 0.
    for (const auto& e : std::filesystem::directory_iterator(dir / "tmp"))
        EXPECT_EQ(qx::working_file_owner(e.path().filename().string()), 0) << e.path();
}

// The diagonal (-1, 1, -1) reverses the x and z axes and keeps y, a half turn about y; the
// origin's z stays 20.
TEST_F(PositionDialog, FlipTurnsThePartAboutItsYAxis) {
    ASSERT_EQ(zb_flip_std_direction(pin_occ), 0);
    std::array<double, 9> axes = axes_of(pin_inst);
    EXPECT_NEAR(axes[0], -1, 1e-12);
    EXPECT_NEAR(axes[4], 1, 1e-12);
    EXPECT_NEAR(axes[8], -1, 1e-12);
    EXPECT_NEAR(origin_of(pin_inst)[2], 20, 1e-12);
}

// A plate whose size is its expressions W, L and H, under top at a placement the test changes; a
// pin placed on its top face through the position dialog.
class FollowingPlate : public PlacementFixture {
protected:
    // The block is sized by the expressions W, L and H, so editing them resizes the plate. The
    // notch starts at -1 and is H + 2 tall, so it cuts clean through for any H. The plate is made
    // the work part for the subtract, and top is made the work part again once the assembly is
    // built. The pin starts at (0, 0, 100), off the plate, so only the placement brings it down.
    void SetUp() override {
        PlacementFixture::SetUp();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        plate = make("plate.prt");
        for (const char* text : {"W=100", "L=80", "H=20"}) {
            tag_t exp = NULL_TAG;
            ASSERT_EQ(QX_EXP_create_in_part(plate, text, &exp), 0);
        }
        plate_body = block(plate, {0, 0, 0}, {"W", "L", "H"});
        // A notch 20 x 20 through the corner at the origin: the edges x = 0 and y = 0 of the top
        // face no longer touch.
        tag_t notch = block(plate, {-1, -1, -1}, {"21", "21", "H+2"});
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
        tag_t cut = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_subtract(plate_body, 1, &notch, &cut), 0);
        pin = make("pin.prt");
        block(pin, {-5, -5, 0}, {"10", "10", "30"});
        top = make("top.prt");
        plate_inst = add(top, "plate.prt");
        pin_inst = add(top, "pin.prt", {0, 0, 100});
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        find_occurrences();
    }
    // Called again after a reopen, and after pin_occ has been pointed at another pin, to go back
    // to the first occurrences.
    void find_occurrences() {
        plate_occ = QX_ASSEM_ask_first_occ_of_part(top, plate);
        pin_occ = QX_ASSEM_ask_first_occ_of_part(top, pin);
    }
    // The face is asked afresh on each call so that it follows the plate body after every update.
    tag_t top_face() const { return QX_ASSEM_find_occurrence(plate_occ, face_along(plate_body, {0, 0, 1})); }
    // The edge of the top face along x (at the least y) or along y (at the least x); or, `far`,
    // at the greatest.
    tag_t corner_edge(bool along_x, bool far = false) const {
        int n = 0;
        tag_t* edges = nullptr;
        QX_MODL_ask_face_edges(top_face(), &n, &edges);
        tag_t found = NULL_TAG;
        double least = 1e300;
        for (int i = 0; i < n; ++i) {
            double p1[3], p2[3];
            int nv = 0;
            QX_MODL_ask_edge_verts(edges[i], p1, p2, &nv);
            bool x_edge = std::abs(p1[1] - p2[1]) < 1e-9;
            double at = (along_x ? p1[1] : p1[0]) * (far ? -1 : 1);
            if (x_edge == along_x && at < least) least = at, found = edges[i];
        }
        QX_free(edges);
        return found;
    }
    // The pin placed at (60, 50) on the plate as it first stands, its reference made as `datum`
    // says (the edges of the far corner, which touch; those by the notch, which do not), and D1
    // 20, D2 10 typed.
    enum Datum { FaceCentre, EdgePair, EdgesApart, PickedPoint };
    // PickedPoint adds no reference action, so the reference stays at the given position (60, 50);
    // expected() writes that as 0.6 and 0.625 of a 100 x 80 plate.
    void place(Datum datum) {
        auto& user = qx::scripted_user();
        if (datum == FaceCentre) user.activate("FACE_CEN");
        if (datum == EdgePair) user.pick({corner_edge(true, true)}).pick({corner_edge(false, true)});
        if (datum == EdgesApart) user.pick({corner_edge(true)}).pick({corner_edge(false)});
        user.set_value("DIM1", 20.0, QX_STYLER_ACTIVATE_REASON)
            .set_value("DIM2", 10.0, QX_STYLER_ACTIVATE_REASON)
            .press_ok();
        double position[3] = {60, 50, 20};
        tag_t made = NULL_TAG;
        int top_view = 0;
        // The ASSERTs only leave this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(kq_so_create_plane_position(top_face(), NULL_TAG, position, pin_occ, &made, &top_view), 2);
    }
    void set_plate(const char* name, double value) {
        tag_t exp = NULL_TAG;
        ASSERT_EQ(QX_EXP_ask_tag_of_name(plate, name, &exp), 0);
        // The value replaces the whole right side of the expression, and the plate is then updated
        // so its body takes the new size.
        ASSERT_EQ(QX_EXP_edit_right_side(exp, std::to_string(value).c_str()), 0);
        ASSERT_EQ(QX_MODL_update_part(plate), 0);
    }
    void move_plate(std::array<double, 3> origin) {
        const double axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(plate_occ), origin.data(), axes),
                  0);
    }
    // Where the pin must stand on the plate of this size at this place: D1 and D2 from the
    // reference, towards the place it was put first ((60, 50) of 100 x 80).
    static std::array<double, 3> expected(Datum datum, std::array<double, 3> o, double w, double l,
                                          double h) {
        // Worked on 100 x 80 x 20 at the origin: FaceCentre gives (50 + 20, 40 + 10) = (70, 50);
        // EdgePair gives (100 - 20, 80 - 10) = (80, 70), since from the far corner D1 and D2 point
        // back towards (60, 50); EdgesApart gives (20, 10); PickedPoint gives (80, 60). z is
        // always the plate's top, o[2] + h.
        double fu = datum == FaceCentre ? 0.5 : datum == EdgePair ? 1 : datum == EdgesApart ? 0 : 0.6;
        double fv = datum == FaceCentre ? 0.5 : datum == EdgePair ? 1 : datum == EdgesApart ? 0 : 0.625;
        double sense = datum == EdgePair ? -1 : 1;
        return {o[0] + fu * w + sense * 20, o[1] + fv * l + sense * 10, o[2] + h};
    }
    // Counts the features of `part` whose name is exactly `name`; a feature whose name cannot be
    // read is skipped.
    static int count_named(tag_t part, const char* name) {
        int n = 0, count = 0;
        tag_t* features = nullptr;
        QX_MODL_ask_features_of_part(part, &n, &features);
        for (int i = 0; i < n; ++i) {
            char text[QX_NAME_BUFSIZE] = "";
            if (QX_OBJ_ask_name(features[i], text) == 0 && std::string(text) == name) ++count;
        }
        QX_free(features);
        return count;
    }
    tag_t plate = NULL_TAG, plate_body = NULL_TAG, pin = NULL_TAG, top = NULL_TAG, plate_inst = NULL_TAG;
    tag_t pin_inst = NULL_TAG, plate_occ = NULL_TAG, pin_occ = NULL_TAG;
};

// Each kind of reference point, each change of the plate, the pin held by a positioning
// constraint or by a mating condition: after the inter-part update (as the mold base asks for it)
// or the session's update, the pin stands where its dimensions say.
TEST_F(FollowingPlate, ThePartFollowsEveryChangeOfItsPlate) {
    struct Change {
        const char* what;
        double w, l, h;
        std::array<double, 3> origin;
        bool session_update;
    } changes[] = {
        {"bigger", 160, 120, 20, {0, 0, 0}, false},
        {"thicker", 100, 80, 35, {0, 0, 0}, true},
        {"moved", 100, 80, 20, {-30, -20, 5}, false},
        {"all at once", 200, 250, 60, {-100, -125, 0}, true},
    };
    // With the positioning constraints active the pin is held by a constraint, and with them off
    // by a mating condition; both are run for each reference kind and each change.
    for (int constraints : {1, 0})
        for (Datum datum : {FaceCentre, EdgePair, EdgesApart, PickedPoint}) {
            for (const Change& c : changes) {
                SCOPED_TRACE(std::string(c.what) + " datum " + std::to_string(datum) + " constraints " +
                             std::to_string(constraints));
                QX_POSN_set_active(constraints);
                // The plate is put back to 100 x 80 x 20 at the origin and updated before each
                // placement, so every case starts from the first state.
                set_plate("W", 100), set_plate("L", 80), set_plate("H", 20), move_plate({0, 0, 0});
                ASSERT_EQ(JAXI_UPDATE_do_interpart_update(0), 0);
                ASSERT_NO_FATAL_FAILURE(place(datum));
                std::array<double, 3> before = expected(datum, {0, 0, 0}, 100, 80, 20);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(origin_of(pin_inst)[k], before[k], 1e-6) << k;

                set_plate("W", c.w), set_plate("L", c.l), set_plate("H", c.h), move_plate(c.origin);
                // The cases take turns between the session update and the inter-part update, so
                // each path is shown to move the pin.
                ASSERT_EQ(c.session_update ? UPDATE_do_update() : JAXI_UPDATE_do_interpart_update(0), 0);
                std::array<double, 3> after = expected(datum, c.origin, c.w, c.l, c.h);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(origin_of(pin_inst)[k], after[k], 1e-6) << k;
                // The placement is removed so that the next case places the pin afresh.
                ASSERT_EQ(kq_so_delete_smart_position_data(pin_occ), 0);
            }
        }
}

// Reposition after the plate changed, before anything updated the assembly: the dialog measures
// from the reference where it now is, and a typed D1 counts from there.
TEST_F(FollowingPlate, RepositionMeasuresFromTheReferenceAfterTheChange) {
    ASSERT_NO_FATAL_FAILURE(place(EdgesApart));
    // EdgesApart measures from the edges x = 0 and y = 0, so a wider plate does not move the
    // reference, while the move to (-100, -40) does; with the typed D1 = 31 the pin ends at (-69,
    // -30).
    set_plate("W", 200);
    move_plate({-100, -40, 0});
    sKQ_SO_Position_t record{};
    int top_view = 0;
    qx::scripted_user()
        .check([](const DialogView& v) {
            EXPECT_NEAR(v.real("DIM1"), 20, 1e-6);
            EXPECT_NEAR(v.real("DIM2"), 10, 1e-6);
        })
        .set_value("DIM1", 31.0, QX_STYLER_ACTIVATE_REASON)
        .check([](const DialogView& v) { EXPECT_NEAR(v.real("DIM1"), 31, 1e-6); })
        .press_ok();
    ASSERT_EQ(kq_so_reposition_smart_position(0, 1, pin_occ, &record, &top_view), 0);
    EXPECT_NEAR(origin_of(pin_inst)[0], -100 + 31, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[1], -40 + 10, 1e-6);
}

// Saved, closed and opened again: the placement still follows its plate.
TEST_F(FollowingPlate, AfterReopeningThePartStillFollows) {
    ASSERT_NO_FATAL_FAILURE(place(FaceCentre));
    // After close_all every tag held is stale, so the parts, the occurrences and the pin's
    // instance are all looked up again from the reopened top.
    for (tag_t part : {pin, plate, top})
        ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &top, nullptr), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    PART_ask_part_of_filename("plate", &plate);
    PART_ask_part_of_filename("pin", &pin);
    ASSERT_NE(plate, NULL_TAG);
    find_occurrences();
    pin_inst = QX_ASSEM_ask_inst_of_part_occ(pin_occ);
    set_plate("W", 300);
    set_plate("H", 45);
    ASSERT_EQ(UPDATE_do_update(), 0);
    // FaceCentre on 300 x 80 x 45: x = 150 + 20 = 170, y = 40 + 10 = 50, z = 45.
    std::array<double, 3> after = expected(FaceCentre, {0, 0, 0}, 300, 80, 45);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(origin_of(pin_inst)[k], after[k], 1e-6) << k;
}

// Remove takes what the placement made: the mate, its points, the linked face and curves, unless
// another placement still stands on them.
TEST_F(FollowingPlate, RemoveLeavesNothingOfThePlacementBehind) {
    ASSERT_NO_FATAL_FAILURE(place(EdgesApart));
    // EdgesApart links one face and one curve for each of its two edges.
    ASSERT_EQ(count_named(top, "SM_LINKED_FACE"), 1);
    ASSERT_EQ(count_named(top, "SM_LINKED_CURVE"), 2);
    // The mated and datum points are found through handles on the from point, itself a handle on
    // the pin occurrence; they are taken before the removal, which deletes the handles.
    tag_t from = kq_so_ask_handle_tag(pin_occ, "KQ_SO_FROM_POINT_HANDLE");
    tag_t mated = kq_so_ask_handle_tag(from, "KQ_SO_MATED_POINT_HANDLE");
    tag_t datum = kq_so_ask_handle_tag(from, "KQ_SO_DATUM_POINT_HANDLE");
    ASSERT_NE(mated, NULL_TAG);
    ASSERT_EQ(kq_so_delete_smart_position_data(pin_occ), 0);
    for (tag_t point : {from, mated, datum})
        EXPECT_NE(QX_OBJ_ask_status(point), 3);
    EXPECT_EQ(count_named(top, "SM_LINKED_FACE"), 0);
    EXPECT_EQ(count_named(top, "SM_LINKED_CURVE"), 0);
    int n = 0;
    tag_t* features = nullptr;
    QX_MODL_ask_features_of_part(top, &n, &features);
    QX_free(features);
    // Nothing at all is left among top's features once the only placement is gone.
    EXPECT_EQ(n, 0);

    // Two pins on one face share its linked face: removing one keeps it for the other. (A part is
    // mated through its last occurrence, the copy just added, as the add loop adds them.)
    ASSERT_NO_FATAL_FAILURE(place(FaceCentre));
    // The copy is found under top's root occurrence, and the fixture's pin fields are pointed at
    // it so place() positions this copy.
    tag_t second = add(top, "pin.prt", {0, 0, 100});
    tag_t second_occ = QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), second);
    pin_occ = second_occ;
    pin_inst = second;
    ASSERT_NO_FATAL_FAILURE(place(PickedPoint));
    ASSERT_EQ(count_named(top, "SM_LINKED_FACE"), 1);
    ASSERT_EQ(kq_so_delete_smart_position_data(second_occ), 0);
    EXPECT_EQ(count_named(top, "SM_LINKED_FACE"), 1);
    // find_occurrences goes back to the first pin, placed from the face centre, which must still
    // follow: W = 140 gives x = 70 + 20 = 90.
    find_occurrences();
    pin_inst = QX_ASSEM_ask_inst_of_part_occ(pin_occ);
    set_plate("W", 140);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_NEAR(origin_of(pin_inst)[0], 70 + 20, 1e-6);

    // A point of the user's on the linked face keeps it too.
    int n_features = 0;
    tag_t* list = nullptr;
    // Finds the object behind the feature named SM_LINKED_FACE, so the user's point can be made on
    // it.
    QX_MODL_ask_features_of_part(top, &n_features, &list);
    tag_t linked_face = NULL_TAG;
    for (int i = 0; i < n_features; ++i) {
        char text[QX_NAME_BUFSIZE] = "";
        if (QX_OBJ_ask_name(list[i], text) == 0 && std::string(text) == "SM_LINKED_FACE")
            kq_so_ask_feat_object(list[i], &linked_face);
    }
    QX_free(list);
    ASSERT_NE(linked_face, NULL_TAG);
    tag_t users = NULL_TAG;
    // The point stands on the linked face at parameters (0.25, 0.25); it keeps that face alive
    // when the last placement goes, and it survives too.
    ASSERT_EQ(QX_SO_create_point_on_face(linked_face, "0.25", "0.25", &users), 0);
    ASSERT_EQ(kq_so_delete_smart_position_data(pin_occ), 0);
    EXPECT_EQ(count_named(top, "SM_LINKED_FACE"), 1);
    EXPECT_EQ(QX_OBJ_ask_status(users), 3);
}

} // namespace
