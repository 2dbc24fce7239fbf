// The geometry as part of the host model: sizes edited and rebuilt with face tags kept, undo marks
// restoring geometry, linked bodies and pockets carrying face attributes, features deleted.
#include "geom_fixture.h"

#include "expr/store.h"
#include "model/hooks.h"
#include "model/state.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/udobj.h"
#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <stdexcept>

#include <cmath>

using namespace geomtest;

namespace {

double box_dx(tag_t object) {
    double box[6];
    EXPECT_EQ(QX_MODL_ask_bounding_box(object, box), 0);
    return box[3] - box[0];
}

std::string attr(tag_t object, const std::string& title) {
    std::string value;
    return qx::geom_attr_get(object, title, value) ? value : std::string("<none>");
}

class GeomModel : public GeomTest {
protected:
    tag_t plate_feature = 0, plate = 0, hole = 0, bore = 0;
    void SetUp() override {
        GeomTest::SetUp();
        plate_feature = block(0, 0, 0, "100", "80", "20");
        plate = body_of(plate_feature);
        QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
        ASSERT_EQ(QX_MODL_create_hole(&h, &hole), 0);
        bore = feat_faces(hole).at(0);
    }
};

} // namespace

TEST_F(GeomModel, FaceTagsAndTheirAttributesSurviveAnUpdateWithNewSizes) {
    std::vector<tag_t> before = body_faces(plate);
    std::vector<tag_t> edges_before = body_edges(plate);
    qx::geom_attr_set(bore, "KQ_HOLE_THREAD", "M12");

    ASSERT_EQ(QX_MODL_edit_feat_exp(plate_feature, "x", "120"), 0);
    ASSERT_EQ(QX_MODL_edit_feat_exp(hole, "diameter", "12"), 0);
    ASSERT_EQ(qx::run_update_steps(part), 0); // the model update runs the geometry step

    EXPECT_NEAR(box_dx(plate), 120.0, kTol);
    std::vector<tag_t> after = feat_faces(hole);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], bore);
    EXPECT_NEAR(face_radius(bore), 6.0, kTol);
    EXPECT_EQ(attr(bore, "KQ_HOLE_THREAD"), "M12");
    std::vector<tag_t> now = body_faces(plate);
    std::sort(before.begin(), before.end());
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, before);
    std::vector<tag_t> edges_now = body_edges(plate);
    std::sort(edges_before.begin(), edges_before.end());
    std::sort(edges_now.begin(), edges_now.end());
    EXPECT_EQ(edges_now, edges_before);

    // A size that does not evaluate is refused and changes nothing.
    EXPECT_EQ(QX_MODL_edit_feat_exp(hole, "diameter", "twelve"), QX_MODL_ERR_BAD_EXPRESSION);
    int n = 0;
    char** exps = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_exps(hole, &n, &exps), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(exps[0], "diameter=12");
    QX_free_string_array(n, exps);
}

TEST_F(GeomModel, SuppressionTakesTheHoleOutAndBringsItBackWithItsFace) {
    ASSERT_EQ(QX_MODL_set_suppress_exp(hole, "0"), 0);
    int suppressed = 0;
    ASSERT_EQ(QX_MODL_ask_suppress_feature(hole, &suppressed), 0);
    EXPECT_EQ(suppressed, 1);
    EXPECT_EQ(body_faces(plate).size(), 6u);
    int type = 0;
    EXPECT_EQ(QX_MODL_ask_face_type(bore, &type), QX_MODL_ERR_NO_OBJECT);
    ASSERT_EQ(QX_MODL_set_suppress_exp(hole, "1"), 0);
    EXPECT_EQ(body_faces(plate).size(), 7u);
    EXPECT_EQ(feat_faces(hole), std::vector<tag_t>{bore});
    char* text = nullptr;
    ASSERT_EQ(QX_MODL_ask_suppress_exp(hole, &text), 0);
    EXPECT_STREQ(text, "1");
    QX_free(text);
}

TEST_F(GeomModel, UndoToAMarkRestoresTheGeometry) {
    qx::Snapshot mark = qx::take_snapshot();
    ASSERT_EQ(QX_MODL_delete_features(1, &hole), 0);
    ASSERT_EQ(QX_MODL_edit_feat_exp(plate_feature, "z", "30"), 0);
    EXPECT_EQ(body_faces(plate).size(), 6u);
    qx::restore_snapshot(mark);
    EXPECT_EQ(body_faces(plate).size(), 7u);
    EXPECT_EQ(feat_faces(hole), std::vector<tag_t>{bore});
    double box[6];
    ASSERT_EQ(QX_MODL_ask_bounding_box(plate, box), 0);
    EXPECT_NEAR(box[5], 20.0, kTol);
}

TEST_F(GeomModel, FeaturesCycleInOrderWithTheirTypesAndNames) {
    std::vector<std::string> types;
    tag_t f = 0;
    do {
        ASSERT_EQ(QX_MODL_cycle_features(part, &f), 0);
        if (f == 0) break;
        char* type = nullptr;
        ASSERT_EQ(QX_MODL_ask_feat_type(f, &type), 0);
        types.emplace_back(type);
        QX_free(type);
    } while (true);
    EXPECT_EQ(types, (std::vector<std::string>{"BLOCK", "SIMPLE HOLE"}));
    char* name = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_name(hole, &name), 0);
    EXPECT_STREQ(name, "SIMPLE HOLE(2)");
    QX_free(name);
    // Deleting the block takes the hole with it.
    ASSERT_EQ(QX_MODL_delete_features(1, &plate_feature), 0);
    EXPECT_TRUE(bodies_of(part).empty());
    int ts = 0;
    EXPECT_EQ(QX_MODL_ask_feat_timestamp(hole, &ts), QX_MODL_ERR_NOT_A_FEATURE);
}

TEST_F(GeomModel, PocketCarriesToolAttributesAndIsRemovedAgain) {
    // The tool: a pin in its own part, placed as a component of the plate part.
    qx::Tag tool_part = make_part("C:\\work\\pin.prt");
    set_work(tool_part);
    double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    tag_t pin_feature = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "30", "10", &pin_feature), 0);
    tag_t pin = body_of(pin_feature);
    for (tag_t f : body_faces(pin)) {
        int type = face_type(f);
        double p[3], d[3], b[6], r, r2;
        int t, s;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &t, p, d, b, &r, &r2, &s), 0);
        qx::geom_attr_set(f, "SVX_POCKET_CLEARANCE",
                          type == QX_MODL_CYLINDRICAL_FACE ? "wall" : (d[2] < 0 ? "floor" : "top"));
    }
    qx::Xform place = qx::xform_identity();
    place[3] = 50;
    place[7] = 40;
    place[11] = 5;
    qx::Tag occ = add_component(part, tool_part, place);
    set_work(part);
    ASSERT_EQ(QX_MODL_delete_features(1, &hole), 0);

    tag_t* subtracts = nullptr;
    tag_t context = occ;
    ASSERT_EQ(QX_MODL_create_pocket(1, &plate, 1, &pin, &context, &subtracts), 0);
    tag_t subtract = subtracts[0];
    QX_free(subtracts);

    // The pin reaches from z = 5 through the top: a wall and a floor 15 deep.
    std::vector<tag_t> pocket = feat_faces(subtract);
    ASSERT_EQ(pocket.size(), 2u);
    std::vector<std::string> marks;
    for (tag_t f : pocket)
        marks.push_back(attr(f, "SVX_POCKET_CLEARANCE"));
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<std::string>{"floor", "wall"}));
    EXPECT_EQ(body_faces(plate).size(), 8u);
    EXPECT_EQ(bodies_of(part), std::vector<tag_t>{plate}); // the linked copy was used up

    int n = 0;
    tag_t* copies = nullptr;
    ASSERT_EQ(QX_MODL_ask_linked_copies(pin, occ, &n, &copies), 0);
    std::vector<tag_t> links = take(n, copies);
    ASSERT_EQ(links.size(), 1u);
    tag_t source = 0, ctx = 0;
    double m[16];
    int broken = 1;
    ASSERT_EQ(QX_MODL_ask_link_source(links[0], &source, &ctx, m, &broken), 0);
    EXPECT_EQ(source, pin);
    EXPECT_EQ(ctx, occ);
    EXPECT_EQ(broken, 0);
    EXPECT_NEAR(m[3], 50.0, kTol);
    ASSERT_EQ(QX_MODL_ask_body_users(pin, &n, &copies), 0);
    EXPECT_EQ(take(n, copies), links);

    // Moving the tool's component moves the pocket on update; the faces keep tags and marks.
    place[3] = 20;
    ASSERT_TRUE(qx::geom_set_occurrence_placement(occ, place));
    ASSERT_EQ(QX_MODL_update(), 0);
    std::vector<tag_t> moved = feat_faces(subtract);
    std::sort(moved.begin(), moved.end());
    std::sort(pocket.begin(), pocket.end());
    EXPECT_EQ(moved, pocket);
    for (tag_t f : moved) {
        if (face_type(f) != QX_MODL_CYLINDRICAL_FACE) continue;
        double p[3], d[3], b[6], r, r2;
        int t, s;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &t, p, d, b, &r, &r2, &s), 0);
        EXPECT_NEAR(p[0], 20.0, kTol);
        EXPECT_EQ(attr(f, "SVX_POCKET_CLEARANCE"), "wall");
    }

    int removed = 0;
    ASSERT_EQ(QX_MODL_remove_pocket(pin, occ, &removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(body_faces(plate).size(), 6u);
    ASSERT_EQ(QX_MODL_ask_linked_copies(pin, 0, &n, &copies), 0);
    EXPECT_EQ(n, 0);
}

TEST_F(GeomModel, BrokenLinkKeepsItsShapeWhenTheSourceChanges) {
    qx::Tag other = make_part("C:\\work\\insert.prt");
    set_work(other);
    tag_t insert_feature = block(0, 0, 0, "10", "10", "10");
    tag_t insert = body_of(insert_feature);
    set_work(part);
    double shift[16] = {1, 0, 0, 200, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    tag_t live = 0, fixed = 0, broken = 0;
    ASSERT_EQ(QX_MODL_create_linked_body(insert, 0, shift, 0, &live), 0);
    ASSERT_EQ(QX_MODL_create_linked_body(insert, 0, shift, 1, &fixed), 0);
    ASSERT_EQ(QX_MODL_create_linked_body(insert, 0, shift, 0, &broken), 0);
    ASSERT_EQ(QX_MODL_break_link(broken), 0);
    double box[6];
    ASSERT_EQ(QX_MODL_ask_bounding_box(body_of(live), box), 0);
    EXPECT_NEAR(box[0], 200.0, kTol);

    ASSERT_EQ(QX_MODL_edit_feat_exp(insert_feature, "x", "25"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    EXPECT_NEAR(box_dx(body_of(live)), 25.0, kTol);
    EXPECT_NEAR(box_dx(body_of(fixed)), 10.0, kTol);
    EXPECT_NEAR(box_dx(body_of(broken)), 10.0, kTol);
    int n = 0;
    tag_t* copies = nullptr;
    ASSERT_EQ(QX_MODL_ask_linked_copies(insert, 0, &n, &copies), 0);
    EXPECT_EQ(take(n, copies), (std::vector<tag_t>{live, fixed}));

    // Re-pointing the broken link makes it follow the source again.
    ASSERT_EQ(QX_MODL_repoint_link(broken, insert, 0, nullptr, 1), 0);
    EXPECT_NEAR(box_dx(body_of(broken)), 25.0, kTol);
}

TEST_F(GeomModel, SmartPointsFollowTheirParentsAndTakeNewParameters) {
    int n = 0;
    tag_t* edges = nullptr;
    ASSERT_EQ(QX_MODL_ask_face_edges(bore, &n, &edges), 0);
    std::vector<tag_t> circles = take(n, edges);
    ASSERT_EQ(circles.size(), 2u);
    tag_t centre = 0, on_curve = 0, scalars = 0;
    ASSERT_EQ(QX_SO_create_point_arc_centre(circles[0], &centre), 0);
    ASSERT_EQ(QX_SO_create_point_on_curve(circles[0], "0", &on_curve), 0);
    ASSERT_EQ(QX_SO_create_point_3_scalars("1", "2", "3", &scalars), 0);
    double p[3];
    ASSERT_EQ(QX_CURVE_ask_point(centre, p), 0);
    EXPECT_NEAR(p[0], 50.0, kTol);
    EXPECT_NEAR(p[1], 40.0, kTol);

    // The hole moves (its position is fixed data; its size is an expression): the point on the
    // circle moves out with the radius.
    ASSERT_EQ(QX_CURVE_ask_point(on_curve, p), 0);
    double r0 = std::hypot(p[0] - 50.0, p[1] - 40.0);
    EXPECT_NEAR(r0, 5.0, kTol);
    ASSERT_EQ(QX_MODL_edit_feat_exp(hole, "diameter", "16"), 0);
    ASSERT_EQ(QX_CURVE_ask_point(on_curve, p), 0);
    EXPECT_NEAR(std::hypot(p[0] - 50.0, p[1] - 40.0), 8.0, kTol);

    const char* parms[3] = {"4", "5", "6"};
    ASSERT_EQ(QX_SO_replace_parms(scalars, 3, parms), 0);
    ASSERT_EQ(QX_CURVE_ask_point(scalars, p), 0);
    EXPECT_NEAR(p[2], 6.0, kTol);
    EXPECT_EQ(QX_SO_replace_parms(scalars, 2, parms), QX_MODL_ERR_BAD_ARGUMENT);
    tag_t* parents = nullptr;
    ASSERT_EQ(QX_SO_ask_parents(centre, &n, &parents), 0);
    EXPECT_EQ(take(n, parents), std::vector<tag_t>{circles[0]});
}

TEST_F(GeomModel, OffsetFaceMovesAPlanarFaceAndRefusesWhatTheKernelRefuses) {
    tag_t top = 0;
    for (tag_t f : body_faces(plate)) {
        double p[3], d[3], b[6], r, r2;
        int t, s;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &t, p, d, b, &r, &r2, &s), 0);
        if (t == QX_MODL_PLANAR_FACE && d[2] > 0.5) top = f;
    }
    ASSERT_NE(top, 0u);
    tag_t offset = 0;
    ASSERT_EQ(QX_MODL_create_offset_face(1, &top, "-5", &offset), 0);
    double box[6];
    ASSERT_EQ(QX_MODL_ask_bounding_box(plate, box), 0);
    EXPECT_NEAR(box[5], 15.0, kTol);
    // The moved face is the same face.
    double p[3], d[3], b[6], r, r2;
    int t, s;
    ASSERT_EQ(QX_MODL_ask_face_data(top, &t, p, d, b, &r, &r2, &s), 0);
    EXPECT_NEAR(p[2], 15.0, kTol);
    // A bore offset by its radius or more closes up: the kernel refuses it.
    EXPECT_EQ(QX_MODL_create_offset_face(1, &bore, "6", &offset), QX_MODL_ERR_OFFSET_REFUSED);
    EXPECT_EQ(QX_MODL_create_offset_face(1, &top, "-30", &offset), QX_MODL_ERR_OFFSET_REFUSED);
}

// Whether an inward offset is allowed is decided by the face's own material, not by how far the
// body reaches: a 10 mm arm standing on a wide base may be thinned, not offset through.
TEST_F(GeomModel, InwardOffsetMayNotGoThroughTheFacesOwnMaterial) {
    tag_t base = body_of(block(200, 0, 0, "100", "50", "10"));
    tag_t arm = body_of(block(245, 0, 10, "10", "50", "40"));
    tag_t unite = 0;
    ASSERT_EQ(QX_MODL_create_unite(base, 1, &arm, &unite), 0);
    tag_t side = 0; // the arm's face at x = 255, turned towards +X
    for (tag_t f : body_faces(base)) {
        double p[3], d[3], b[6], r, r2;
        int t, s;
        ASSERT_EQ(QX_MODL_ask_face_data(f, &t, p, d, b, &r, &r2, &s), 0);
        if (t == QX_MODL_PLANAR_FACE && d[0] > 0.5 && std::fabs(b[0] - 255) < kTol && b[5] > 40) side = f;
    }
    ASSERT_NE(side, 0u);
    double before[6];
    ASSERT_EQ(QX_MODL_ask_bounding_box(base, before), 0);
    tag_t offset = 0;
    for (const char* through : {"-10", "-20"}) {
        EXPECT_EQ(QX_MODL_create_offset_face(1, &side, through, &offset), QX_MODL_ERR_OFFSET_REFUSED)
            << through;
    }
    double box[6];
    ASSERT_EQ(QX_MODL_ask_bounding_box(base, box), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], before[i], kTol);
    ASSERT_EQ(QX_MODL_create_offset_face(1, &side, "-4", &offset), 0);
    double p[3], d[3], b[6], r, r2;
    int t, s;
    ASSERT_EQ(QX_MODL_ask_face_data(side, &t, p, d, b, &r, &r2, &s), 0);
    EXPECT_NEAR(b[0], 251, kTol); // the arm is 6 thick now
}

// Curved faces move along their outward normal and keep their tags, so what hangs on them (a
// pocket tool's attribute) stays; the size follows an edit of the distance.
TEST_F(GeomModel, OffsetFaceMovesCurvedFacesAndKeepsTheirNames) {
    qx::geom_attr_set(bore, "KQ_POCKET", "CLEARANCE");
    tag_t offset = 0;
    ASSERT_EQ(QX_MODL_create_offset_face(1, &bore, "1", &offset), 0); // the material grows into the bore
    EXPECT_NEAR(face_radius(bore), 4.0, kTol);
    EXPECT_EQ(face_type(bore), QX_MODL_CYLINDRICAL_FACE);
    EXPECT_EQ(attr(bore, "KQ_POCKET"), "CLEARANCE");
    ASSERT_EQ(QX_MODL_edit_feat_exp(offset, "distance", "-1.5"), 0);
    ASSERT_EQ(qx::run_update_steps(part), 0);
    EXPECT_NEAR(face_radius(bore), 6.5, kTol);

    // A pocket tool: a pin whose cylindrical face grows by the clearance, a sphere, and (below) a cone.
    struct Case {
        const char* what;
        std::function<tag_t()> make;
        double radius_before, radius_after;
    };
    const double origin[3] = {200, 0, 0}, up[3] = {0, 0, 1};
    std::vector<Case> cases{
        {"cylinder",
         [&] {
             tag_t f = 0;
             EXPECT_EQ(QX_MODL_create_cylinder(origin, up, "30", "12", &f), 0);
             return f;
         },
         6.0, 6.5},
        {"sphere",
         [&] {
             tag_t f = 0;
             const double centre[3] = {300, 0, 0};
             EXPECT_EQ(QX_MODL_create_sphere(centre, "20", &f), 0);
             return f;
         },
         10.0, 10.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag_t feature = c.make();
        tag_t curved = 0;
        for (tag_t f : body_faces(body_of(feature)))
            if (face_type(f) != QX_MODL_PLANAR_FACE) curved = f;
        ASSERT_NE(curved, 0u);
        qx::geom_attr_set(curved, "KQ_POCKET", "TOOL");
        EXPECT_NEAR(face_radius(curved), c.radius_before, kTol);
        ASSERT_EQ(QX_MODL_create_offset_face(1, &curved, "0.5", &offset), 0);
        EXPECT_NEAR(face_radius(curved), c.radius_after, kTol);
        EXPECT_EQ(attr(curved, "KQ_POCKET"), "TOOL");
    }

    // A frustum (diameters 20 and 10 over 30): its cone keeps its angle and moves 0.5 along its
    // normal, which widens it by 0.5 / cos(angle) at every station along the axis.
    const double cone_at[3] = {400, 0, 0};
    tag_t cone_feature = 0;
    ASSERT_EQ(QX_MODL_create_cone(cone_at, up, "20", "10", "30", &cone_feature), 0);
    tag_t cone = 0;
    for (tag_t f : body_faces(body_of(cone_feature)))
        if (face_type(f) == QX_MODL_CONICAL_FACE) cone = f;
    ASSERT_NE(cone, 0u);
    double p0[3], d0[3], b0[6], r0 = 0, angle0 = 0, p1[3], d1[3], b1[6], r1 = 0, angle1 = 0;
    int t0 = 0, t1 = 0, s0 = 0, s1 = 0;
    ASSERT_EQ(QX_MODL_ask_face_data(cone, &t0, p0, d0, b0, &r0, &angle0, &s0), 0);
    ASSERT_EQ(QX_MODL_create_offset_face(1, &cone, "0.5", &offset), 0);
    ASSERT_EQ(QX_MODL_ask_face_data(cone, &t1, p1, d1, b1, &r1, &angle1, &s1), 0);
    EXPECT_EQ(t1, QX_MODL_CONICAL_FACE);
    EXPECT_NEAR(angle1, angle0, 1e-9);
    EXPECT_NEAR(std::fabs(angle0), std::atan(5.0 / 30.0), 1e-9);
    // Radius of the first cone at the station the second one reports, plus the offset's widening.
    const double station = p1[2] - p0[2]; // upwards, where the cone narrows
    const double expected = r0 - station * std::tan(std::fabs(angle0)) + 0.5 / std::cos(angle0);
    EXPECT_NEAR(r1, expected, 1e-6);
}

namespace {
const qx::PartFileSection& features_section() {
    for (const qx::PartFileSection& s : qx::part_file_sections())
        if (s.key == "features") return s;
    throw std::runtime_error("no features section");
}
} // namespace

TEST_F(GeomModel, PartFileKeepsDefinitionsAndTheSolidsAreBuiltAgain) {
    QX_MODL_symb_thread_data_t data{};
    data.cyl_face = bore;
    data.num_starts = 1;
    data.callout = const_cast<char*>("M10");
    data.length = const_cast<char*>("12");
    tag_t thread = 0;
    ASSERT_EQ(QX_MODL_create_symb_thread(&data, &thread), 0);
    double offsets[3] = {25, 0, 0};
    tag_t* instances = nullptr;
    ASSERT_EQ(QX_MODL_create_instances(hole, 1, offsets, &instances), 0);
    QX_free(instances);
    tag_t point = 0;
    ASSERT_EQ(QX_SO_create_point_on_face(bore, "0", "10", &point), 0);
    ASSERT_EQ(QX_MODL_set_suppress_exp(hole, "1"), 0);

    nlohmann::json saved;
    features_section().save(part, saved);
    qx::Tag copy = make_part("C:\\work\\copy.prt");
    ASSERT_EQ(features_section().load(copy, nlohmann::json::parse(saved.dump())), 0);

    int n = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(copy, &n, &features), 0);
    std::vector<tag_t> list = take(n, features);
    ASSERT_EQ(list.size(), 5u);
    std::vector<std::string> types;
    for (tag_t f : list) {
        char* type = nullptr;
        ASSERT_EQ(QX_MODL_ask_feat_type(f, &type), 0);
        types.emplace_back(type);
        QX_free(type);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"BLOCK", "SIMPLE HOLE", "SYMBOLIC_THREAD", "INSTANCE",
                                               "SMART_POINT"}));
    tag_t copy_plate = body_of(list[0]);
    EXPECT_EQ(body_faces(copy_plate).size(), 8u);
    QX_MODL_symb_thread_data_t back{};
    ASSERT_EQ(QX_MODL_ask_symb_thread_parms(list[2], &back), 0);
    EXPECT_EQ(back.cyl_face, feat_faces(list[1]).at(0));
    EXPECT_STREQ(back.callout, "M10");
    QX_MODL_free_symb_thread_data(&back);
    char* supp = nullptr;
    ASSERT_EQ(QX_MODL_ask_suppress_exp(list[1], &supp), 0);
    EXPECT_STREQ(supp, "1");
    QX_free(supp);

    // A section this host did not write is refused with a code.
    qx::Tag bad = make_part("C:\\work\\bad.prt");
    EXPECT_NE(features_section().load(bad, nlohmann::json::parse(R"({"features":[{"type":"NOPE"}]})")), 0);
    EXPECT_NE(features_section().load(bad, nlohmann::json::parse(R"({"features":7})")), 0);
}

TEST_F(GeomModel, SizesAreExpressionsOfThePart) {
    qx::Tag length = 0;
    ASSERT_EQ(qx::expr_create(part, "plate_len", "120", length), 0);
    tag_t feature = block(0, 100, 0, "plate_len", "plate_len/2", "10");
    EXPECT_NEAR(box_dx(body_of(feature)), 120.0, kTol);
    ASSERT_EQ(qx::expr_edit(length, "150"), 0);
    ASSERT_EQ(qx::run_update_steps(part), 0); // expressions first, then the geometry
    EXPECT_NEAR(box_dx(body_of(feature)), 150.0, kTol);
    double box[6];
    ASSERT_EQ(QX_MODL_ask_bounding_box(body_of(feature), box), 0);
    EXPECT_NEAR(box[4] - box[1], 75.0, kTol);
    tag_t hole = 0;
    QX_MODL_hole_t h = hole_at(body_of(feature), 10, 110, 10, QX_MODL_SIMPLE_HOLE, 1, "no_such_name");
    EXPECT_EQ(QX_MODL_create_hole(&h, &hole), QX_MODL_ERR_BAD_EXPRESSION);
}

// A part opened from its file answers for its faces and edges as soon as it is loaded: an object
// that keeps a link to one (a drawing's report, say) finds it alive before anything has asked for
// the part's geometry.
TEST_F(GeomModel, ReopenedPartAnswersTheStatusOfItsFacesAtOnce) {
    ortz::test::TempDir dir{"geom"};
    const std::string file = (dir / "holder.prt").string();
    tag_t holder = 0;
    ASSERT_EQ(QX_PART_new(file.c_str(), 1, &holder), 0);
    set_work(holder);
    tag_t feature = block(0, 0, 0, "30", "20", "10");
    tag_t top = face_facing(body_of(feature), 0, 0, 1);
    unsigned int class_id = 0;
    ASSERT_EQ(UDOBJ_create_class("REOPEN_PROBE", "probe", &class_id), 0);
    tag_t probe = 0;
    ASSERT_EQ(UDOBJ_create_udo(class_id, &probe), 0);
    QX_UDOBJ_link_t link{3, top, 0};
    ASSERT_EQ(UDOBJ_add_links(probe, 1, &link), 0);
    ASSERT_EQ(QX_PART_save(holder), 0);
    ASSERT_EQ(QX_PART_close(holder, 0), 0);

    tag_t again = 0;
    ASSERT_EQ(QX_PART_open(file.c_str(), &again, nullptr), 0);
    set_work(again);
    tag_t found = 0;
    ASSERT_EQ(UDOBJ_cycle_udos_by_class(again, class_id, &found), 0);
    ASSERT_NE(found, 0u);
    QX_UDOBJ_all_data_t data{};
    ASSERT_EQ(UDOBJ_ask_udo_data(found, &data), 0);
    const tag_t linked = data.num_links > 0 ? data.links[0].assoc_tag : 0;
    UDOBJ_free_udo_data(&data);
    EXPECT_EQ(QX_OBJ_ask_status(linked), QX_OBJ_ALIVE);
}

// A face its part's file does not list (a file written before the face had its name) is made by
// the first build after the part is read. Its handle names it by its body and name: a reference to
// it that another part writes finds the same face when the part, not saved since, is read again.
TEST_F(GeomModel, AFaceItsFileDoesNotListKeepsItsHandleWhenReadAgain) {
    ortz::test::TempDir dir{"geom"};
    const std::string file = (dir / "unlisted.prt").string();
    tag_t holder = 0;
    ASSERT_EQ(QX_PART_new(file.c_str(), 1, &holder), 0);
    set_work(holder);
    char* handle = nullptr;
    ASSERT_EQ(QX_OBJ_ask_handle(face_facing(body_of(block(0, 0, 0, "30", "20", "10")), 0, 0, 1), &handle), 0);
    const std::string listed = handle;
    QX_free(handle);
    ASSERT_EQ(QX_PART_save(holder), 0);
    ASSERT_EQ(QX_PART_close(holder, 0), 0);
    nlohmann::json doc;
    {
        std::ifstream in(file);
        doc = nlohmann::json::parse(in);
    }
    // The face's name is not in the file; its object is some other object, numbered as objects of
    // older files are.
    int id = 0;
    for (auto& o : doc["objects"])
        if (o.value("handle", "") == listed) {
            id = o["id"].get<int>();
            o["handle"] = doc["uid"].get<std::string>() + ":900";
        }
    ASSERT_NE(id, 0);
    auto& faces = doc["features"]["features"][0]["body"]["faces"];
    for (auto it = faces.begin(); it != faces.end(); ++it)
        if (it.value() == id) {
            faces.erase(it);
            break;
        }
    std::ofstream(file) << doc.dump();

    auto top_of_read_part = [&] {
        tag_t read = 0;
        EXPECT_EQ(QX_PART_open(file.c_str(), &read, nullptr), 0);
        set_work(read);
        int n = 0;
        tag_t* features = nullptr;
        EXPECT_EQ(QX_MODL_ask_features_of_part(read, &n, &features), 0);
        const std::vector<tag_t> list = take(n, features);
        return std::make_pair(read, list.empty() ? tag_t(0) : face_facing(body_of(list[0]), 0, 0, 1));
    };
    auto [first, top] = top_of_read_part();
    ASSERT_NE(top, 0u);
    ASSERT_EQ(QX_OBJ_ask_handle(top, &handle), 0);
    const std::string named = handle;
    QX_free(handle);
    ASSERT_EQ(QX_PART_close(first, 0), 0);

    auto [second, again] = top_of_read_part();
    ASSERT_NE(again, 0u);
    tag_t found = 0;
    ASSERT_EQ(QX_OBJ_ask_tag_of_handle(named.c_str(), &found), 0);
    EXPECT_EQ(found, again);
    // No other object of the part takes that handle.
    char* other = nullptr;
    ASSERT_EQ(QX_OBJ_ask_handle(face_facing(body_of(block(0, 0, 20, "5", "5", "5")), 0, 0, 1), &other), 0);
    EXPECT_NE(std::string(other), named);
    QX_free(other);
    (void)second;
}

// A face (an edge) split by a later feature keeps its name, and so its tag, on its largest piece,
// wherever the smaller pieces lie, whether the tools cut one by one or in one subtraction: a
// reference made before the split finds the same face in any later build. Two slots across a
// 100 x 80 x 20 block (x 10..20 and 60..62) cut its top face and the top edge along y = 0 into
// pieces 10, 40 and 38 long in x: the middle one (x 20..60) keeps the name.
TEST_F(GeomModel, AFaceSplitByALaterFeatureKeepsItsNameOnItsLargestPiece) {
    for (bool together : {true, false}) {
        SCOPED_TRACE(together ? "tools in one subtraction" : "tools one by one");
        QX_TEST_reset_host();
        part = make_part("C:\\work\\slotted.prt");
        set_work(part);
        tag_t body = body_of(block(0, 0, 0, "100", "80", "20"));
        tag_t top = face_facing(body, 0, 0, 1);
        tag_t edge = 0;
        for (tag_t e : body_edges(body)) {
            std::array<double, 6> b = box_of(e);
            if (std::abs(b[1]) < kTol && std::abs(b[4]) < kTol && std::abs(b[2] - 20) < kTol &&
                std::abs(b[5] - 20) < kTol)
                edge = e;
        }
        ASSERT_NE(edge, 0u);
        tag_t tools[2] = {body_of(block(10, -1, 15, "10", "82", "10")),
                          body_of(block(60, -1, 15, "2", "82", "10"))};
        tag_t cut = 0;
        if (together) {
            ASSERT_EQ(QX_MODL_create_subtract(body, 2, tools, &cut), 0);
        } else {
            ASSERT_EQ(QX_MODL_create_subtract(body, 1, &tools[0], &cut), 0);
            ASSERT_EQ(QX_MODL_create_subtract(body, 1, &tools[1], &cut), 0);
        }
        int planar_up = 0;
        for (tag_t f : body_faces(body)) {
            const std::array<double, 6> b = box_of(f);
            planar_up += std::abs(b[2] - 20) < kTol && std::abs(b[5] - 20) < kTol ? 1 : 0;
        }
        EXPECT_EQ(planar_up, 3); // the top face in three pieces
        expect_box(box_of(top), {20, 0, 20, 60, 80, 20});
        expect_box(box_of(edge), {20, 0, 20, 60, 0, 20});
    }
}

// A plate's pockets are cut together; when one of them takes nothing away (its tool misses the
// plate) that one alone fails and the others stay cut with the faces they had. A pocket that a
// later one swallows is still made: the pockets are cut as they would be one after another.
TEST_F(GeomModel, PocketsCutTogetherAndTheOneThatCutsNothingFailsAlone) {
    ASSERT_EQ(QX_MODL_delete_features(1, &hole), 0);
    qx::Tag pin_h = 0, d_on = 0;
    ASSERT_EQ(qx::expr_create(part, "pin_h", "15", pin_h), 0);
    ASSERT_EQ(qx::expr_create(part, "d_on", "1", d_on), 0);
    tag_t d = body_of(block(12, 12, 5, "5", "5", "20"));    // in the first pocket's place
    tag_t a = body_of(block(10, 10, -5, "10", "10", "40")); // through: 10 x 10 x 20
    double top[3] = {50, 40, 30}, down[3] = {0, 0, -1};
    tag_t pin_feature = 0;
    ASSERT_EQ(QX_MODL_create_cylinder(top, down, "pin_h", "10", &pin_feature), 0);
    tag_t b = body_of(pin_feature); // from z 30 down: 15 deep reaches 5 into the plate
    tag_t c = body_of(block(70, 10, 10, "10", "10", "20")); // the upper half: 10 x 10 x 10
    tag_t cut_d = 0, cut_a = 0, cut_b = 0, cut_c = 0;
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &d, &cut_d), 0);
    ASSERT_EQ(QX_MODL_set_suppress_exp(cut_d, "d_on"), 0);
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &a, &cut_a), 0);
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &b, &cut_b), 0);
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &c, &cut_c), 0);
    auto sorted = [](std::vector<tag_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<tag_t> walls_a = sorted(feat_faces(cut_a)), walls_c = sorted(feat_faces(cut_c));
    ASSERT_EQ(walls_a.size(), 4u);
    const double plate_volume = 100 * 80 * 20, all = plate_volume - 2000 - std::acos(-1.0) * 25 * 5 - 1000;
    struct Case {
        const char* height;
        const char* d_on;
        int error_b;
        double volume;
    } cases[] = {
        {"15", "0", 0, all},
        {"5", "0", QX_MODL_ERR_BOOLEAN_EMPTY, plate_volume - 2000 - 1000}, // the pin ends above the plate
        {"15", "1", 0, all},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.height) + " " + k.d_on);
        ASSERT_EQ(qx::expr_edit(pin_h, k.height), 0);
        ASSERT_EQ(qx::expr_edit(d_on, k.d_on), 0);
        qx::run_update_steps(part);
        for (auto [cut, code] : {std::pair{cut_a, 0}, {cut_b, k.error_b}, {cut_c, 0}}) {
            int error = -1;
            ASSERT_EQ(QX_MODL_ask_feat_error(cut, &error), 0);
            EXPECT_EQ(error, code);
        }
        int error_d = -1;
        ASSERT_EQ(QX_MODL_ask_feat_error(cut_d, &error_d), 0);
        EXPECT_EQ(error_d, 0);
        double volume = 0;
        ASSERT_EQ(QX_MODL_ask_body_volume(plate, &volume), 0);
        EXPECT_NEAR(volume, k.volume, 1e-6 * plate_volume);
        EXPECT_EQ(sorted(feat_faces(cut_a)), walls_a);
        EXPECT_EQ(sorted(feat_faces(cut_c)), walls_c);
    }
}
