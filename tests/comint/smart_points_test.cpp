// The smart-point toolkit on real faces and edges: handles, linked faces and curves, datum points,
// point mates that move a standard part, the three-point WCS and the point pick.
#include "placement_fixture.h"

#include "ortzcomint/smart_points.h"
#include "qx/csys.h"
#include "qx/layers.h"
#include "qx/mating.h"
#include "qx/positioning.h"
#include "qx/smart_objects.h"
#include "qx/undo.h"

#include <cstring>
#include <vector>

namespace {

// top (display and work part) -> plate (100 x 80 x 20) twice: at the origin and at x 200;
//                             -> pin (a block 10 x 10 x 30 standing on its origin) at z 100.
class SmartPoints : public PlacementFixture {
protected:
    // Builds the parts before the assembly that instances them, then takes the plate's top face in
    // the plate itself; tests reach it through an occurrence with top_face. The two plate
    // occurrences are kept in the order the query returns them, and the tests treat index 0 as the
    // plate at the origin and index 1 as the one at x 200, as the 250 read at the second face's
    // middle confirms.
    void SetUp() override {
        PlacementFixture::SetUp();
        plate = make("plate.prt");
        plate_body = block(plate, {0, 0, 0}, {"100", "80", "20"});
        plate_top = face_along(plate_body, {0, 0, 1});
        pin = make("pin.prt");
        block(pin, {-5, -5, 0}, {"10", "10", "30"});
        top = make("top.prt");
        add(top, "plate.prt");
        add(top, "plate.prt", {200, 0, 0});
        pin_inst = add(top, "pin.prt", {0, 0, 100});
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(top, plate, &n, &occs);
        // An ASSERT in SetUp ends the fixture early, so a plate count other than two stops every
        // test before it runs.
        ASSERT_EQ(n, 2);
        plate_occ[0] = occs[0], plate_occ[1] = occs[1];
        QX_free(occs);
        pin_occ = QX_ASSEM_ask_first_occ_of_part(top, pin);
    }
    // Maps the plate's own top face into occurrence i, which must be 0 or 1; the result is in
    // assembly coordinates.
    tag_t top_face(int i) const { return QX_ASSEM_find_occurrence(plate_occ[i], plate_top); }
    // The edges of the plate's top face seen through the first plate, by direction.
    tag_t top_edge(bool along_x, double at) const {
        // Always searches the first plate's top face, so `at` is in that plate's coordinates. For
        // example, top_edge(true, 80) is the edge from (0, 80, 20) to (100, 80, 20). If no edge
        // matches, NULL_TAG comes back; if several match, the last one wins.
        int n = 0;
        tag_t* edges = nullptr;
        QX_MODL_ask_face_edges(top_face(0), &n, &edges);
        tag_t found = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            double p1[3], p2[3];
            int nv = 0;
            QX_MODL_ask_edge_verts(edges[i], p1, p2, &nv);
            // The top face's edges are axis-aligned, so an edge whose two ends share y runs along
            // X. Its fixed coordinate is then y, and for a Y edge it is x.
            bool x_edge = std::abs(p1[1] - p2[1]) < 1e-9;
            if (x_edge == along_x && std::abs((along_x ? p1[1] : p1[0]) - at) < 1e-9) found = edges[i];
        }
        QX_free(edges);
        return found;
    }
    // Uses EXPECT rather than ASSERT, so a failed read still returns zeros and the caller's checks
    // go on and report it.
    static std::array<double, 3> where(tag_t point) {
        std::array<double, 3> p{};
        EXPECT_EQ(QX_CURVE_ask_point(point, p.data()), 0);
        return p;
    }
    // Counts features of top whose name matches exactly; each name is read into a buffer of
    // QX_NAME_BUFSIZE.
    int features_named(const char* name) const {
        int n = 0, count = 0;
        tag_t* features = nullptr;
        QX_MODL_ask_features_of_part(top, &n, &features);
        for (int i = 0; i < n; ++i) {
            char text[QX_NAME_BUFSIZE] = "";
            QX_OBJ_ask_name(features[i], text);
            count += std::strcmp(text, name) == 0;
        }
        QX_free(features);
        return count;
    }
    static int point_of_scalars_for_test(const double at[3], tag_t* out) {
        // std::to_string writes six decimals, so 1 becomes "1.000000"; the point is built from
        // those three scalar strings.
        std::string x = std::to_string(at[0]), y = std::to_string(at[1]), z = std::to_string(at[2]);
        return QX_SO_create_point_3_scalars(x.c_str(), y.c_str(), z.c_str(), out);
    }
    // All of these are filled in by SetUp and are NULL_TAG until then.
    tag_t plate = NULL_TAG, plate_body = NULL_TAG, plate_top = NULL_TAG, pin = NULL_TAG, top = NULL_TAG;
    tag_t plate_occ[2] = {NULL_TAG, NULL_TAG}, pin_inst = NULL_TAG, pin_occ = NULL_TAG;
};

TEST_F(SmartPoints, HandlesNameObjectsAndMissingAttributesReadAsNone) {
    char* text = nullptr;
    // A missing attribute reads as the text KQ_SO_NONE and the call still succeeds, so the
    // returned text must be freed.
    ASSERT_EQ(kq_so_get_attr_char(pin_occ, "KQ_SO_FROM_POINT_HANDLE", &text), 0);
    EXPECT_STREQ(text, "KQ_SO_NONE");
    QX_free(text);
    EXPECT_EQ(kq_so_ask_handle_tag(pin_occ, "KQ_SO_FROM_POINT_HANDLE"), NULL_TAG);
    EXPECT_EQ(kq_so_has_attribute(pin_occ, "KQ_SO_FROM_POINT_HANDLE"), 0);
    // A null tag cannot be stored as a handle: the save returns -1.
    EXPECT_EQ(kq_so_save_one_handle(pin_occ, NULL_TAG, "KQ_SO_FROM_POINT_HANDLE"), -1);

    tag_t from = NULL_TAG, mate_occ = NULL_TAG;
    // The from point made for the pin occurrence comes back with the occurrence it mates, which
    // here is the pin occurrence itself.
    ASSERT_EQ(kq_so_create_from_object(pin_occ, &from, &mate_occ), 0);
    EXPECT_EQ(mate_occ, pin_occ);
    ASSERT_EQ(kq_so_save_one_handle(pin_occ, from, "KQ_SO_FROM_POINT_HANDLE"), 0);
    EXPECT_EQ(kq_so_has_attribute(pin_occ, "KQ_SO_FROM_POINT_HANDLE"), 1);
    EXPECT_EQ(kq_so_ask_handle_tag(pin_occ, "KQ_SO_FROM_POINT_HANDLE"), from);

    // The handle finds the point again after the parts were saved and opened anew.
    tag_t datum = NULL_TAG;
    const double middle[2] = {0.5, 0.5};
    // UV (0.5, 0.5) is the middle of the 100 x 80 top face on the plate's own face, so the datum
    // lands at (50, 40, 20) in plate coordinates.
    ASSERT_EQ(kq_so_create_point_by_UV(plate_top, middle, &datum), 0);
    // The check after reopening reads the datum back from the from point under
    // KQ_SO_DATUM_POINT_HANDLE.
    ASSERT_EQ(kq_so_save_handles_obj(from, datum, from), 0);
    ASSERT_EQ(QX_PART_save(pin), 0);
    ASSERT_EQ(QX_PART_save(plate), 0);
    // Closing every part drops all tags, so only what the saved files hold can be found
    // afterwards.
    ASSERT_EQ(QX_PART_close_all(), 0);
    tag_t reopened = NULL_TAG;
    ASSERT_EQ(QX_PART_open(spec("pin.prt").c_str(), &reopened, nullptr), 0);
    tag_t again = NULL_TAG;
    // The plate is opened as well, since the datum the handle names lives in the plate.
    ASSERT_EQ(QX_PART_open(spec("plate.prt").c_str(), &again, nullptr), 0);
    tag_t from_again = NULL_TAG;
    // Old tags are gone, so the from point is found again by cycling the reopened pin's points.
    QX_OBJ_cycle_objs_in_part(reopened, QX_MODL_POINT_TYPE, &from_again);
    ASSERT_NE(from_again, NULL_TAG);
    tag_t datum_again = kq_so_ask_handle_tag(from_again, "KQ_SO_DATUM_POINT_HANDLE");
    ASSERT_NE(datum_again, NULL_TAG);
    EXPECT_NEAR(where(datum_again)[0], 50, 1e-6);
    EXPECT_NEAR(where(datum_again)[2], 20, 1e-6);
}

TEST_F(SmartPoints, QueriesOnFacesAndEdges) {
    double v[3];
    const double a[3] = {0, 0, 0}, b[3] = {0.0005, 0, 0}, c[3] = {0, 3, 4};
    // A span of 0.0005 is too short to give a direction, and the call returns 1.
    EXPECT_EQ(kq_so_ask_norm_vect(a, b, v), 1);
    // From (0, 0, 0) to (0, 3, 4) the length is 5, so the unit vector is (0, 0.6, 0.8).
    ASSERT_EQ(kq_so_ask_norm_vect(a, c, v), 0);
    EXPECT_NEAR(v[1], 0.6, 1e-12);
    double n[3], p[3];
    ASSERT_EQ(kq_so_ask_face_dir(top_face(1), n, 0.5, 0.5), 0);
    EXPECT_NEAR(n[2], 1, 1e-12);
    // The middle of the second plate's face is evaluated through its occurrence: 200 + 50 = 250,
    // at the face's height of 20.
    ASSERT_EQ(kq_so_ask_face_point(top_face(1), 0.5, 0.5, p), 0);
    EXPECT_NEAR(p[0], 250, 1e-9);
    EXPECT_NEAR(p[2], 20, 1e-9);
    double start[3], end[3], dir[3], length = 0;
    // The front edge at y 0 runs from x 0 to 100, so its length is 100.
    ASSERT_EQ(kq_so_get_edge_parms(top_edge(true, 0), start, end, dir, &length), 0);
    EXPECT_NEAR(length, 100, 1e-9);
    // The edges at y 0 and y 80 both run along X, so they are parallel; an X edge and a Y edge
    // give 0.
    EXPECT_EQ(kq_so_check_parallel_edges(top_edge(true, 0), top_edge(true, 80)), 1);
    EXPECT_EQ(kq_so_check_parallel_edges(top_edge(true, 0), top_edge(false, 0)), 0);
    EXPECT_EQ(kq_so_is_associate_edge(top_edge(true, 0), top_face(0)), 1);
    double t = 0;
    const double quarter[3] = {25, 0, 20};
    // (25, 0, 20) is a quarter of the way along the 100-long edge. The edge may run either way, so
    // the check takes min(t, 1 - t).
    ASSERT_EQ(kq_so_eval_point_parm(top_edge(true, 0), quarter, &t), 0);
    EXPECT_NEAR(std::min(t, 1 - t), 0.25, 1e-6);

    // Edges of a cylinder are not linear.
    tag_t shaft = make("shaft.prt");
    tag_t body = cylinder(shaft, {0, 0, 0}, {0, 0, 1}, "10", "6");
    int ne = 0;
    tag_t* edges = nullptr;
    QX_MODL_ask_body_edges(body, &ne, &edges);
    ASSERT_GT(ne, 0);
    // A cylinder's edges are circles, so the linear-edge query refuses with -1 and shows the
    // message checked below.
    EXPECT_EQ(kq_so_get_edge_parms(edges[0], start, end, dir, &length), -1);
    QX_free(edges);
    EXPECT_TRUE(shown("Select linear edge."));
}

TEST_F(SmartPoints, LinkedFacesAreReusedPerOccurrenceOnTheLinkedFaceLayer) {
    // Makes the linked copy as a feature of top, the part the features_named count reads.
    tag_t first = zb_create_linked_face_in_parent_part(top_face(0));
    ASSERT_NE(first, NULL_TAG);
    // The same occurrence face gives back the same linked face and no second feature; only a face
    // through the other occurrence makes a new one.
    EXPECT_EQ(zb_create_linked_face_in_parent_part(top_face(0)), first);
    EXPECT_EQ(features_named("SM_LINKED_FACE"), 1);
    tag_t other = zb_create_linked_face_in_parent_part(top_face(1));
    ASSERT_NE(other, NULL_TAG);
    EXPECT_NE(other, first);
    EXPECT_EQ(features_named("SM_LINKED_FACE"), 2);
    tag_t body = NULL_TAG;
    QX_MODL_ask_face_body(first, &body);
    int colour = 0, layer = 0, blanked = 0;
    QX_MODL_ask_body_display(body, &colour, &layer, &blanked);
    // KQ_SMLinkedFaceLayer has not been set yet here, and the linked face's body lies on layer
    // 190.
    EXPECT_EQ(layer, 190);
    double p[3];
    ASSERT_EQ(kq_so_ask_face_point(other, 0.5, 0.5, p), 0);
    // The linked face of the second occurrence sits where that occurrence places it: its middle is
    // at x 250.
    EXPECT_NEAR(p[0], 250, 1e-9);
    // Both marks were removed: the change joins the user's step.
    EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);

    // Set before the first linked curve is made, so that curve takes layer 77.
    qx::set_customer_default("KQ_SMLinkedFaceLayer", "77");
    tag_t curve = kq_so_ask_linked_curve(top_edge(true, 0));
    ASSERT_NE(curve, NULL_TAG);
    // As with faces, asking again for the same edge returns the curve already made.
    EXPECT_EQ(kq_so_ask_linked_curve(top_edge(true, 0)), curve);
    QX_OBJ_disp_props_t props{};
    QX_OBJ_ask_display_properties(curve, &props);
    EXPECT_EQ(props.layer, 77);
}

TEST_F(SmartPoints, DatumPointsOnAFace) {
    tag_t face = zb_create_linked_face_in_parent_part(top_face(0));
    tag_t point = NULL_TAG;
    // Two edges that do not touch: the point is where their extensions meet.
    tag_t apart[2] = {top_edge(true, 80), top_edge(false, 100)};
    // Filled in the block below: the bar's front edge, seen through the bar's instance in top.
    tag_t short_edge = NULL_TAG;
    {
        // A second plate-like part whose edge stops short of the corner.
        tag_t bar = make("bar.prt");
        tag_t bar_body = block(bar, {0, 0, 0}, {"50", "10", "5"});
        int n = 0;
        tag_t* edges = nullptr;
        QX_MODL_ask_body_edges(bar_body, &n, &edges);
        // Keeps the bar edge lying on y 0 and z 0, the one from (0, 0, 0) to (50, 0, 0).
        for (int i = 0; i < n; ++i) {
            double p1[3], p2[3];
            int nv = 0;
            QX_MODL_ask_edge_verts(edges[i], p1, p2, &nv);
            if (std::abs(p1[1]) < 1e-9 && std::abs(p2[1]) < 1e-9 && std::abs(p1[2]) < 1e-9 &&
                std::abs(p2[2]) < 1e-9)
                short_edge = edges[i];
        }
        QX_free(edges);
        // The instance at (10, 40, 20) moves that edge to run from (10, 40, 20) to (60, 40, 20).
        tag_t inst = add(top, "bar.prt", {10, 40, 20});
        // The instance is first turned into its occurrence under the root, then the bar's edge
        // into the edge seen through it, so the datum code gets an assembly edge like the plate's.
        short_edge = QX_ASSEM_find_occurrence(QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), inst),
                                              short_edge);
    }
    apart[0] = short_edge; // from (10, 40, 20) to (60, 40, 20)
    // Extended along y 40, the bar's edge meets the right edge at x 100, past the bar's end at 60,
    // giving (100, 40).
    ASSERT_EQ(kq_so_create_datum_point_on_face(face, KQ_SO_REF_TWO_EDGES, apart, 0, &point), 0);
    EXPECT_NEAR(where(point)[0], 100, 1e-6);
    EXPECT_NEAR(where(point)[1], 40, 1e-6);

    tag_t touching[2] = {top_edge(true, 80), top_edge(false, 100)};
    // The edges at y 80 and x 100 share the corner (100, 80), so no extension is needed.
    ASSERT_EQ(kq_so_create_datum_point_on_face(face, KQ_SO_REF_TWO_EDGES, touching, 0, &point), 0);
    EXPECT_NEAR(where(point)[0], 100, 1e-6);
    EXPECT_NEAR(where(point)[1], 80, 1e-6);

    // The face-centre method takes no edges, so nullptr is passed; the middle of 100 x 80 is (50,
    // 40).
    ASSERT_EQ(kq_so_create_datum_point_on_face(face, KQ_SO_REF_FACE_CENTRE, nullptr, 0, &point), 0);
    EXPECT_NEAR(where(point)[0], 50, 1e-6);
    EXPECT_NEAR(where(point)[1], 40, 1e-6);

    // A point that cannot be made is an error, and what was made on the way is taken back.
    int marks = QX_UNDO_ask_num_marks();
    tag_t missing[2] = {top_edge(true, 80), NULL_TAG};
    // A null second edge fails with -1 and resets the output to NULL_TAG.
    EXPECT_EQ(kq_so_create_datum_point_on_face(face, KQ_SO_REF_TWO_EDGES, missing, 0, &point), -1);
    EXPECT_EQ(point, NULL_TAG);
    // 9 is not a reference method the call accepts, so it fails as well.
    EXPECT_EQ(kq_so_create_datum_point_on_face(face, 9, touching, 0, &point), -1);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
}

TEST_F(SmartPoints, DatumByEdgeKeepsTheOldPointWhenTheEdgesMiss) {
    sKQ_SO_Position_t record{};
    // A zeroed record, with no point, method or edges, fails with -1 and warns that the original
    // reference point would be lost.
    EXPECT_EQ(kq_so_create_datum_point_by_edge(&record), -1);
    EXPECT_TRUE(shown("Lose original reference point"));

    const double at[3] = {1, 2, 3};
    // The old point sits at (1, 2, 3); the first rebuild leaves it untouched.
    ASSERT_EQ(point_of_scalars_for_test(at, &record.datum_point), 0);
    tag_t old = record.datum_point;
    record.reference_method = KQ_SO_REF_TWO_EDGES;
    record.edges[0] = top_edge(true, 0);
    record.edges[1] = top_edge(true, 80);
    // The edges at y 0 and y 80 are parallel and never meet, so the rebuild fails.
    EXPECT_EQ(kq_so_create_datum_point_by_edge(&record), -1);
    EXPECT_TRUE(shown("The two edges selected don't intersect each other.\nPlease reslect edge(s)."));
    EXPECT_EQ(record.datum_point, old);
    // The record still names the old point, and that point reads status 3, the same value the
    // mated point shows after its datum is deleted in the point-mate test.
    EXPECT_EQ(QX_OBJ_ask_status(old), 3);

    // The X edge at y 0 and the Y edge at x 100 meet at (100, 0, 20).
    record.edges[1] = top_edge(false, 100);
    ASSERT_EQ(kq_so_create_datum_point_by_edge(&record), 0);
    EXPECT_NEAR(where(record.datum_point)[0], 100, 1e-6);
    EXPECT_NEAR(where(record.datum_point)[2], 20, 1e-6);
}

TEST_F(SmartPoints, PointMateMovesThePartAndAnExistingMateFollows) {
    // Turned off here; PointConstraintWhenPositioningConstraintsAreActive leaves the setting as it
    // is and finds a positioning constraint instead.
    QX_POSN_set_active(0);
    tag_t from = NULL_TAG, mate_occ = NULL_TAG;
    ASSERT_EQ(kq_so_create_from_object(pin_occ, &from, &mate_occ), 0);
    tag_t face = zb_create_linked_face_in_parent_part(top_face(0));
    const double corner[3] = {0, 0, 20}, target[3] = {30, 25, 20};
    tag_t datum = NULL_TAG, there = NULL_TAG, mated = NULL_TAG;
    // Both points are made on the linked face, with the datum at the plate corner (0, 0, 20) and
    // the target at (30, 25, 20).
    ASSERT_EQ(kq_so_create_smart_pos_on_face(corner, face, &datum), 0);
    ASSERT_EQ(kq_so_create_smart_pos_on_face(target, face, &there), 0);
    EXPECT_NEAR(where(there)[0], 30, 1e-6);
    // The pin, first placed at (0, 0, 100), is moved so that its from point meets the target: its
    // origin ends at (30, 25, 20).
    ASSERT_EQ(kq_so_create_point_mate_offset_point(datum, there, from, mate_occ, 1, &mated), 0);
    ASSERT_NE(mated, NULL_TAG);
    EXPECT_NEAR(origin_of(pin_inst)[0], 30, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[1], 25, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[2], 20, 1e-6);

    // Mated already: the mated point takes the new place and keeps its tag.
    const double next[3] = {60, 10, 20};
    tag_t second = NULL_TAG, same = mated;
    ASSERT_EQ(kq_so_create_smart_pos_on_face(next, face, &second), 0);
    // Passing the existing mated tag in `same` makes the call move that point to (60, 10, 20)
    // rather than make a new one, and the pin follows.
    ASSERT_EQ(kq_so_create_point_mate_offset_point(datum, second, from, mate_occ, 1, &same), 0);
    EXPECT_EQ(same, mated);
    EXPECT_NEAR(origin_of(pin_inst)[0], 60, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[1], 10, 1e-6);

    // The datum point alone goes (as when the dialog makes a new reference): the mated point built
    // on it stays where it is. Removing the whole placement takes the mated point too (the
    // position dialog's tests, FollowingPlate.RemoveLeavesNothingOfThePlacementBehind).
    ASSERT_EQ(kq_so_delete_so_point(datum), 0);
    EXPECT_EQ(QX_OBJ_ask_status(mated), 3);
    EXPECT_NEAR(where(mated)[0], 60, 1e-6);
}

TEST_F(SmartPoints, APointMateSurvivesSaveAndReopen) {
    QX_POSN_set_active(0);
    tag_t from = NULL_TAG, mate_occ = NULL_TAG;
    ASSERT_EQ(kq_so_create_from_object(pin_occ, &from, &mate_occ), 0);
    tag_t face = zb_create_linked_face_in_parent_part(top_face(0));
    const double corner[3] = {0, 0, 20}, target[3] = {30, 25, 20};
    tag_t datum = NULL_TAG, there = NULL_TAG, mated = NULL_TAG;
    ASSERT_EQ(kq_so_create_smart_pos_on_face(corner, face, &datum), 0);
    ASSERT_EQ(kq_so_create_smart_pos_on_face(target, face, &there), 0);
    ASSERT_EQ(kq_so_create_point_mate_offset_point(datum, there, from, mate_occ, 1, &mated), 0);
    // Stores the mated point on the from point in the pin, so the reloaded mating condition can be
    // checked against it.
    ASSERT_EQ(kq_so_save_one_handle(from, mated, "KQ_SO_MATED_POINT_HANDLE"), 0);
    // All three parts are saved so the reopened assembly holds the mate and every point it uses.
    for (tag_t part : {pin, plate, top})
        ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);

    tag_t reopened = NULL_TAG;
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &reopened, nullptr), 0);
    ASSERT_EQ(ASSY_set_work_part(reopened), 0);
    int n = 0;
    tag_t* instances = nullptr;
    // Tags from before the close are gone, so the pin instance is found again by its part name.
    QX_ASSEM_ask_instances(reopened, &n, &instances);
    tag_t pin_again = NULL_TAG;
    for (int i = 0; i < n; ++i) {
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_ASSEM_ask_part_name_of_child(instances[i], name);
        if (std::string(name).find("pin") != std::string::npos) pin_again = instances[i];
    }
    QX_free(instances);
    ASSERT_NE(pin_again, NULL_TAG);
    QX_ASSEM_mating_condition_t mc;
    int found = 0;
    ASSERT_EQ(QX_ASSEM_ask_mc_data_of_instance(pin_again, &mc, &found), 0);
    ASSERT_EQ(found, 1);
    ASSERT_EQ(mc.num_constraints, 1);
    tag_t from_again = mc.constraints[0].from;
    // The handle on the reloaded from point names the constraint's to object, the mated point.
    EXPECT_EQ(kq_so_ask_handle_tag(from_again, "KQ_SO_MATED_POINT_HANDLE"), mc.constraints[0].to);

    // Moved away by hand, the part comes back onto its point.
    const double away[3] = {0, 0, 90}, axes[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(QX_ASSEM_reposition_instance(pin_again, away, axes), 0);
    int structure = -1;
    // The condition's structure is checked as 0 before it is applied, and its from occurrence must
    // still belong to the moved instance.
    QX_ASSEM_check_mc_structure(&mc, &structure);
    EXPECT_EQ(structure, 0);
    EXPECT_EQ(QX_ASSEM_ask_inst_of_part_occ(mc.constraints[0].from_part_occ), pin_again);
    // Applying the stored condition pulls the pin back onto its point at x 30 and z 20.
    ASSERT_EQ(QX_ASSEM_apply_mc_data(&mc), 0);
    EXPECT_NEAR(origin_of(pin_again)[0], 30, 1e-6);
    EXPECT_NEAR(origin_of(pin_again)[2], 20, 1e-6);
}

TEST_F(SmartPoints, PointConstraintWhenPositioningConstraintsAreActive) {
    tag_t from = NULL_TAG, mate_occ = NULL_TAG, to = NULL_TAG;
    ASSERT_EQ(kq_so_create_from_object(pin_occ, &from, &mate_occ), 0);
    const double at[3] = {20, 30, 20};
    ASSERT_EQ(point_of_scalars_for_test(at, &to), 0);
    // With positioning left active, the mate becomes one direct positioning constraint on the pin
    // occurrence rather than a mating condition.
    ASSERT_EQ(kq_so_zb_create_point_mate(from, mate_occ, to, NULL_TAG, "0"), 0);
    int n = 0;
    tag_t* list = nullptr;
    // Only the count is checked, so the list is freed at once.
    QX_POSN_ask_direct_constraints(pin_occ, &n, &list);
    QX_free(list);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(origin_of(pin_inst)[0], 20, 1e-6);
    EXPECT_NEAR(origin_of(pin_inst)[2], 20, 1e-6);
}

TEST_F(SmartPoints, PointsProjectOntoAFaceOfAnotherPart) {
    const double above[3] = {30, 20, 55};
    tag_t point = NULL_TAG, projected = NULL_TAG;
    ASSERT_EQ(point_of_scalars_for_test(above, &point), 0);
    // x stays at 30, outside the face's span from 200 to 300, and z becomes the face's 20. The
    // handle checked next is on the plate's own face.
    ASSERT_EQ(kq_so_project_pt_to_face(point, NULL_TAG, top_face(1), &projected), 0);
    // Onto the top of the second plate (at x 200), brought back into the work part.
    EXPECT_NEAR(where(projected)[0], 30, 1e-6);
    EXPECT_NEAR(where(projected)[2], 20, 1e-6);
    EXPECT_NE(kq_so_ask_handle_tag(plate_top, "KQ_SO_OFFSET_DPLANE_HANDLE"), NULL_TAG);
    // The call leaves top as the work part.
    EXPECT_EQ(CONTEXT_ask_work_part(), top);

    // Edges seen through different plates are not one component's.
    tag_t other = QX_ASSEM_find_occurrence(plate_occ[1], zb_std_ask_proto_of_obj(top_edge(true, 0)));
    tag_t edges[2] = {top_edge(true, 0), other};
    // Preset to a nonzero value so the check below shows the failing call clears it.
    tag_t out = 7;
    EXPECT_EQ(zb_so_create_pt_at_intersect(edges, &out), -1);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_TRUE(shown("Two edges are not in one component."));
}

TEST_F(SmartPoints, CheckMcNamesStructureAndSolveStates) {
    // Each message is checked straight after its call, so every input pair is tied to its own
    // text.
    check_mc(4, 0);
    EXPECT_TRUE(shown("QX_ASSEM_invalid_from_part"));
    check_mc(0, 2);
    EXPECT_TRUE(shown("QX_ASSEM_mc_no_mating_specified"));
    check_mc(0, 7);
    EXPECT_TRUE(shown("Unknown status came back"));
}

TEST_F(SmartPoints, WcsFromThreePointsAndOnAFace) {
    const double p[3] = {0, 0, 0}, q[3] = {0, 1, 0}, r[3] = {-1, 0, 0}, o[3] = {5, 5, 5};
    // X runs from p to q, along +Y, and Y runs toward r, along -X. Their cross product (0, 1, 0) x
    // (-1, 0, 0) gives Z = (0, 0, 1), and the origin is o.
    ASSERT_NE(kq_so_create_3pt_wcs(p, q, r, o), NULL_TAG);
    double origin[3], m[9];
    // The matrix holds the X, Y and Z axes in rows of three, so m[1] is X's y part, m[3] is Y's x
    // part and m[8] is Z's z part.
    QX_CSYS_ask_wcs_info(origin, m);
    EXPECT_NEAR(origin[0], 5, 1e-12);
    EXPECT_NEAR(m[1], 1, 1e-12);  // X along +Y
    EXPECT_NEAR(m[3], -1, 1e-12); // Y along -X
    EXPECT_NEAR(m[8], 1, 1e-12);
    const double same[3] = {0, 0.0001, 0};
    // q only 0.0001 from p gives no usable X direction, so no WCS is made.
    EXPECT_EQ(kq_so_create_3pt_wcs(p, same, r, o), NULL_TAG);

    tag_t face = zb_create_linked_face_in_parent_part(top_face(1));
    // The WCS goes onto the linked face of the second plate: its origin is at the face height of
    // 20, and Z is the face's +Z normal.
    ASSERT_EQ(kq_so_change_face_view(face, 1), 0);
    QX_CSYS_ask_wcs_info(origin, m);
    EXPECT_NEAR(origin[2], 20, 1e-9);
    EXPECT_NEAR(m[8], 1, 1e-9);
}

// The point a pick makes by the pick's method, on the plate seen through each of its two
// occurrences (at its own origin and at x 200): the point is made in the plate at the plate's own
// coordinates, and the occurrence handed back places it where it was picked.
TEST_F(SmartPoints, SelectedPointsByMethodOnEachOccurrence) {
    // A boss on the plate: its top edge is a circle about (50, 40) at z 30.
    tag_t boss = cylinder(plate, {50, 40, 20}, {0, 0, 1}, "10", "12");
    // Keeps the circular edge whose centre is at z 30, the boss's top rim; its bottom rim lies at
    // z 20.
    tag_t circle = NULL_TAG;
    {
        int n = 0;
        tag_t* edges = nullptr;
        QX_MODL_ask_body_edges(boss, &n, &edges);
        for (int i = 0; i < n; ++i) {
            int type = 0;
            double c[3], axis[3], r = 0;
            QX_MODL_ask_edge_type(edges[i], &type);
            if (type == QX_MODL_CIRCULAR_EDGE && QX_MODL_ask_arc_data(edges[i], c, axis, &r) == 0 &&
                std::abs(c[2] - 30) < 1e-9)
                circle = edges[i];
        }
        QX_free(edges);
    }
    ASSERT_NE(circle, NULL_TAG);
    // The boss was built in the plate, so top is made the work part again before the picks.
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    // The plate's edges of its top face, as the plate has them.
    auto proto_edge = [&](bool along_x, double at) { return zb_std_ask_proto_of_obj(top_edge(along_x, at)); };
    const tag_t front = proto_edge(true, 0), right = proto_edge(false, 100);
    struct Case {
        const char* name;
        int method;
        std::vector<tag_t> edges; // of the plate; picked through the occurrence
        std::array<double, 3> at; // the pick, in the plate's coordinates
        std::array<double, 3> expected;
    };
    // Picks for the intersection and centre cases are (0, 0, 0), yet the results are the edges'
    // meeting point (100, 0, 20) and the circle's centre (50, 40, 30), so those methods do not use
    // the pick position.
    const Case cases[] = {
        {"point on an edge", 3, {front}, {30, 0, 20}, {30, 0, 20}},
        {"point on an edge (4)", 4, {right}, {100, 60, 20}, {100, 60, 20}},
        {"point on an edge (8)", 8, {front}, {75, 0, 20}, {75, 0, 20}},
        {"intersection", 5, {front, right}, {0, 0, 0}, {100, 0, 20}},
        {"circle centre", 6, {circle}, {0, 0, 0}, {50, 40, 30}},
    };
    for (int i = 0; i < 2; ++i) {
        // The second occurrence sits 200 along X, so only the pick's x is shifted.
        const double shift = 200.0 * i;
        for (const Case& c : cases) {
            std::vector<tag_t> picked;
            for (tag_t e : c.edges)
                picked.push_back(QX_ASSEM_find_occurrence(plate_occ[i], e));
            const double at[3] = {c.at[0] + shift, c.at[1], c.at[2]};
            tag_t point = NULL_TAG, occurrence = NULL_TAG;
            ASSERT_EQ(kq_so_create_sel_point(c.method, picked.data(), at, &point, &occurrence), 0)
                << c.name << " " << i;
            ASSERT_NE(point, NULL_TAG) << c.name;
            EXPECT_EQ(occurrence, plate_occ[i]) << c.name << " " << i;
            tag_t owner = NULL_TAG;
            QX_MODL_ask_owning_part(point, &owner);
            // The point is owned by the plate and has plate coordinates, so the expected values
            // are the same for both occurrences.
            EXPECT_EQ(owner, plate) << c.name;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(where(point)[k], c.expected[k], 1e-6) << c.name << " " << i << " axis " << k;
            // Where the pick was made: through the occurrence.
            tag_t seen = QX_ASSEM_find_occurrence(occurrence, point);
            ASSERT_NE(seen, NULL_TAG) << c.name;
            EXPECT_NEAR(where(seen)[0], c.expected[0] + shift, 1e-6) << c.name << " " << i;
            // A smart point picked again is taken as it is (method 2).
            tag_t again = NULL_TAG, again_occ = NULL_TAG;
            // Method 2 with a smart point returns that same tag and its occurrence.
            EXPECT_EQ(kq_so_create_sel_point(2, &seen, at, &again, &again_occ), 0) << c.name;
            EXPECT_EQ(again, seen) << c.name;
            EXPECT_EQ(again_occ, plate_occ[i]) << c.name;
        }
    }
    // No point by method 1; another method is refused; a picked object that is no smart point is
    // no point either.
    tag_t point = NULL_TAG, occurrence = NULL_TAG;
    const double at[3] = {0, 0, 0};
    tag_t edge = QX_ASSEM_find_occurrence(plate_occ[0], front);
    // Method 1 gives 1 and method 7 gives -1. Method 2 on an edge that is not a smart point also
    // gives 1 and leaves the point NULL_TAG.
    EXPECT_EQ(kq_so_create_sel_point(1, &edge, at, &point, &occurrence), 1);
    EXPECT_EQ(kq_so_create_sel_point(7, &edge, at, &point, &occurrence), -1);
    EXPECT_EQ(kq_so_create_sel_point(2, &edge, at, &point, &occurrence), 1);
    EXPECT_EQ(point, NULL_TAG);
}

TEST_F(SmartPoints, PickedPointsAreHandedBackEvenWhenConfirmed) {
    // With confirmation switched on, the answered point (1, 2, 3) still comes back through out,
    // and the call returns 0.
    qx::set_customer_default("KQ_StandardPointConfirm", "1");
    qx::scripted_user().answer_point({1, 2, 3});
    double out[3] = {0, 0, 0};
    ASSERT_EQ(kq_so_pick_point(out), 0);
    EXPECT_EQ(out[1], 2);
    // The next prompt is answered with response 3 instead of a point, and the call returns 1.
    qx::scripted_user().answer_response(3);
    EXPECT_EQ(kq_so_pick_point(out), 1);
}

} // namespace
