// The geometry seen through the host's assembly: components placed by their instances, faces and
// edges of component occurrences, face colours, box zones, learned mating conditions, sizes owned
// as expressions, and drafting's views computed from the solids.
#include "geom_fixture.h"

#include "qx/drafting.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/objects.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/transcript.h"
#include "qx/udobj.h"
#include "qx/undo.h"
#include "support/temp_dir.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace geomtest;

namespace {

std::array<double, 6> component_box(tag_t occ) {
    std::array<double, 6> box{};
    EXPECT_EQ(QX_MODL_ask_component_box(occ, box.data()), 0);
    return box;
}

// A plate 100 x 80 x 20 in the work part and a pin part (a cylinder of diameter 10 and height 30
// standing on its origin) placed as a component.
class GeomAssembly : public GeomTest {
protected:
    tag_t plate = 0, plate_top = 0;
    qx::Tag pin_part = 0;
    tag_t pin_feature = 0, pin = 0, pin_bottom = 0, pin_wall = 0;
    void SetUp() override {
        GeomTest::SetUp();
        plate = body_of(block(0, 0, 0, "100", "80", "20"));
        plate_top = face_facing(plate, 0, 0, 1);
        pin_part = make_part("C:\\work\\pin.prt");
        set_work(pin_part);
        double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "30", "10", &pin_feature), 0);
        pin = body_of(pin_feature);
        pin_bottom = face_facing(pin, 0, 0, -1);
        for (tag_t f : body_faces(pin))
            if (face_type(f) == QX_MODL_CYLINDRICAL_FACE) pin_wall = f;
        set_work(part);
    }
};

} // namespace

TEST_F(GeomAssembly, ComponentsArePlacedByTheirInstances) {
    qx::Tag occ = add_component(part, pin_part, shifted(20, 30, 20));
    ASSERT_NE(occ, 0u);
    expect_box(component_box(occ), {15, 25, 20, 25, 35, 50});
    std::array<double, 6> all{};
    ASSERT_EQ(QX_MODL_ask_assembly_box(part, all.data()), 0);
    expect_box(all, {0, 0, 0, 100, 80, 50});

    // Moving the instance through the assembly calls moves the geometry.
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occ);
    const double origin[3] = {60, 40, 20}, axes[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(QX_ASSEM_reposition_instance(instance, origin, axes), 0);
    expect_box(component_box(occ), {55, 35, 20, 65, 45, 50});

    // A suppressed component is not part of the assembly box; a removed one is no occurrence.
    ASSERT_EQ(QX_ASSEM_set_suppress_state(instance, 1), 0);
    ASSERT_EQ(QX_MODL_ask_assembly_box(part, all.data()), 0);
    expect_box(all, {0, 0, 0, 100, 80, 20});
    ASSERT_EQ(QX_ASSEM_remove_instance(instance), 0);
    std::array<double, 6> box{};
    EXPECT_EQ(QX_MODL_ask_component_box(occ, box.data()), QX_MODL_ERR_NO_OBJECT);
    // The root occurrence is no component.
    EXPECT_EQ(QX_MODL_ask_component_box(QX_ASSEM_ask_root_part_occ(part), box.data()), QX_MODL_ERR_NO_OBJECT);
}

// A component in other units than its assembly comes in at its true size: the placement is in the
// assembly's units, the component's own lengths are converted (an inch part in a millimetre
// assembly is 25.4 times larger in numbers, a millimetre part in an inch assembly 25.4 times
// smaller), and so are its faces and the assembly's box.
TEST_F(GeomAssembly, AComponentInOtherUnitsKeepsItsTrueSize) {
    qx::find_part(pin_part)->units = qx::kUnitsInch; // the pin: diameter 10 in, 30 in high
    qx::Tag occ = add_component(part, pin_part, shifted(20, 30, 20));
    ASSERT_NE(occ, 0u);
    expect_box(component_box(occ), {20 - 127, 30 - 127, 20, 20 + 127, 30 + 127, 20 + 762});
    tag_t bottom = QX_ASSEM_find_occurrence(occ, pin_bottom);
    ASSERT_NE(bottom, NULL_TAG);
    std::array<double, 6> box{};
    ASSERT_EQ(QX_MODL_ask_bounding_box(bottom, box.data()), 0);
    expect_box(box, {20 - 127, 30 - 127, 20, 20 + 127, 30 + 127, 20});

    // The other way: a millimetre pin in an inch assembly.
    qx::Tag inch_top = make_part("C:\\work\\inch_top.prt");
    qx::find_part(inch_top)->units = qx::kUnitsInch;
    qx::find_part(pin_part)->units = qx::kUnitsMm;
    set_work(inch_top);
    qx::Tag small = add_component(inch_top, pin_part, shifted(1, 2, 0));
    ASSERT_NE(small, 0u);
    const double r = 5 / 25.4, h = 30 / 25.4;
    expect_box(component_box(small), {1 - r, 2 - r, 0, 1 + r, 2 + r, h});
    std::array<double, 6> all{};
    ASSERT_EQ(QX_MODL_ask_assembly_box(inch_top, all.data()), 0);
    expect_box(all, {1 - r, 2 - r, 0, 1 + r, 2 + r, h});
    // The instance keeps the placement it was given.
    double origin[3] = {}, matrix[9] = {};
    ASSERT_EQ(QX_ASSEM_ask_instance_position(QX_ASSEM_ask_inst_of_part_occ(small), origin, matrix), 0);
    EXPECT_DOUBLE_EQ(origin[0], 1);
    EXPECT_DOUBLE_EQ(matrix[0], 1);
    set_work(part);
}

TEST_F(GeomAssembly, FacesAndEdgesOfOccurrencesArePlacedByTheComponent) {
    // The pin lies on its side: its axis along -y, its bottom at y = 50.
    qx::Xform lying = {1, 0, 0, 30, 0, 0, -1, 50, 0, 1, 0, 40};
    qx::Tag occ = add_component(part, pin_part, lying);
    tag_t bottom = QX_ASSEM_find_occurrence(occ, pin_bottom);
    ASSERT_NE(bottom, 0u);
    double p[3], d[3], b[6], r, r2;
    int type = 0, sense = 0;
    ASSERT_EQ(QX_MODL_ask_face_data(bottom, &type, p, d, b, &r, &r2, &sense), 0);
    EXPECT_EQ(type, QX_MODL_PLANAR_FACE);
    EXPECT_NEAR(p[0], 30, kTol);
    EXPECT_NEAR(p[1], 50, kTol);
    EXPECT_NEAR(p[2], 40, kTol);
    EXPECT_NEAR(d[1], 1.0, kTol); // the prototype's -z, turned
    std::array<double, 6> box{};
    ASSERT_EQ(QX_MODL_ask_bounding_box(bottom, box.data()), 0);
    expect_box(box, {25, 50, 35, 35, 50, 45});

    tag_t wall = QX_ASSEM_find_occurrence(occ, pin_wall);
    ASSERT_EQ(QX_MODL_ask_face_data(wall, &type, p, d, b, &r, &r2, &sense), 0);
    EXPECT_EQ(type, QX_MODL_CYLINDRICAL_FACE);
    EXPECT_NEAR(r, 5.0, kTol);
    EXPECT_NEAR(std::abs(d[1]), 1.0, kTol);
    // The prototype face's thread is the occurrence face's.
    set_work(pin_part);
    QX_MODL_symb_thread_data_t data{};
    data.cyl_face = pin_wall;
    data.num_starts = 1;
    data.callout = const_cast<char*>("M10");
    data.length = const_cast<char*>("12");
    tag_t thread = 0, on_face = 0;
    ASSERT_EQ(QX_MODL_create_symb_thread(&data, &thread), 0);
    set_work(part);
    ASSERT_EQ(QX_MODL_ask_face_thread(wall, &on_face), 0);
    EXPECT_EQ(on_face, thread);

    // The face's body and edges are occurrences through the same component.
    tag_t body = 0;
    ASSERT_EQ(QX_MODL_ask_face_body(bottom, &body), 0);
    EXPECT_EQ(body, QX_ASSEM_find_occurrence(occ, pin));
    EXPECT_EQ(body_faces(body).size(), body_faces(pin).size());
    int n = 0;
    tag_t* edges = nullptr;
    ASSERT_EQ(QX_MODL_ask_face_edges(bottom, &n, &edges), 0);
    std::vector<tag_t> bottom_edges = take(n, edges);
    ASSERT_EQ(bottom_edges.size(), 1u);
    EXPECT_EQ(QX_ASSEM_ask_part_occurrence(bottom_edges[0]), occ);
    double centre[3], axis[3], radius = 0;
    ASSERT_EQ(QX_MODL_ask_arc_data(bottom_edges[0], centre, axis, &radius), 0);
    EXPECT_NEAR(centre[1], 50, kTol);
    EXPECT_NEAR(centre[2], 40, kTol);
    double distance = 0, p1[3], p2[3];
    ASSERT_EQ(QX_MODL_ask_minimum_dist(bottom, plate_top, nullptr, nullptr, &distance, p1, p2), 0);
    EXPECT_NEAR(distance, 15.0, kTol);

    // Points and lines are asked of the body and faces where the component places them: the
    // lying pin fills x 25..35, y 20..50, z 35..45 (the prototype stands at the origin).
    const double inside[3] = {30, 30, 40}, at_origin[3] = {0, 0, 10};
    int where = 0;
    ASSERT_EQ(QX_MODL_ask_point_containment(inside, body, &where), 0);
    EXPECT_EQ(where, 1);
    ASSERT_EQ(QX_MODL_ask_point_containment(at_origin, body, &where), 0);
    EXPECT_EQ(where, 2);
    const double along_y[3] = {0, 1, 0};
    double* hits = nullptr;
    ASSERT_EQ(QX_MODL_intersect_line_face(inside, along_y, bottom, &n, &hits), 0);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(hits[1], 50, kTol);
    QX_free(hits);

    // A face occurrence alone names its component to the positioning constraints.
    tag_t mate = 0;
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, 0, bottom, 0, plate_top, nullptr, &mate),
              QX_POSN_ERR_NO_COMPONENT);
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, occ, bottom, 0, plate_top, nullptr, &mate), 0);
    int status = 0;
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_EQ(status, QX_POSN_SOLVED);
    ASSERT_EQ(QX_MODL_ask_bounding_box(bottom, box.data()), 0);
    EXPECT_NEAR(box[2], 20.0, kTol);
    EXPECT_NEAR(box[5], 20.0, kTol);
}

TEST_F(GeomAssembly, FaceColourFollowsItsBodyUntilItHasItsOwn) {
    tag_t bore_feature = 0;
    QX_MODL_hole_t h = hole_at(plate, 50, 40, 20, QX_MODL_SIMPLE_HOLE, 1, "10");
    ASSERT_EQ(QX_MODL_create_hole(&h, &bore_feature), 0);
    tag_t bore = feat_faces(bore_feature).at(0);
    int colour = 0;
    ASSERT_EQ(QX_MODL_ask_face_color(bore, &colour), 0);
    EXPECT_EQ(colour, 87);
    // The body's colour as the object display calls set it.
    ASSERT_EQ(QX_OBJ_set_color(plate, 12), 0);
    int layer = 0, blanked = 0;
    ASSERT_EQ(QX_MODL_ask_body_display(plate, &colour, &layer, &blanked), 0);
    EXPECT_EQ(colour, 12);
    ASSERT_EQ(QX_MODL_ask_face_color(bore, &colour), 0);
    EXPECT_EQ(colour, 12);
    ASSERT_EQ(QX_MODL_set_face_color(bore, 4), 0);
    ASSERT_EQ(QX_MODL_ask_face_color(bore, &colour), 0);
    EXPECT_EQ(colour, 4);
    ASSERT_EQ(QX_MODL_ask_face_color(plate_top, &colour), 0);
    EXPECT_EQ(colour, 12);
    QX_OBJ_disp_props_t props{};
    ASSERT_EQ(QX_OBJ_ask_display_properties(bore, &props), 0);
    EXPECT_EQ(props.color, 4);
    EXPECT_EQ(QX_MODL_set_face_color(bore, 217), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_MODL_set_face_color(plate, 4), QX_MODL_ERR_NOT_A_FACE);

    // A face of a component shows its prototype's colour until it gets its own.
    ASSERT_EQ(QX_MODL_set_face_color(pin_wall, 6), 0);
    qx::Tag occ = add_component(part, pin_part, shifted(0, 0, 20));
    tag_t wall = QX_ASSEM_find_occurrence(occ, pin_wall);
    ASSERT_EQ(QX_MODL_ask_face_color(wall, &colour), 0);
    EXPECT_EQ(colour, 6);
    ASSERT_EQ(QX_MODL_set_face_color(wall, 9), 0);
    ASSERT_EQ(QX_MODL_ask_face_color(wall, &colour), 0);
    EXPECT_EQ(colour, 9);
    ASSERT_EQ(QX_MODL_ask_face_color(pin_wall, &colour), 0);
    EXPECT_EQ(colour, 6);
}

TEST_F(GeomAssembly, BoxZonesAndTheAssemblyBoxOfARootOccurrence) {
    int n = 0;
    tag_t* zones = nullptr;
    ASSERT_EQ(QX_MODL_create_box_zones(part, "ZONE", 1, 1, 1, 1, 0, 0, &n, &zones), 0);
    std::vector<tag_t> one = take(n, zones);
    ASSERT_EQ(one.size(), 1u);
    char name[QX_NAME_BUFSIZE] = "";
    ASSERT_EQ(QX_OBJ_ask_name(one[0], name), 0);
    EXPECT_STREQ(name, "ZONE1");
    double centre[3], extent[3], axes[9];
    ASSERT_EQ(QX_MODL_ask_zone_box(one[0], centre, extent, axes), 0);
    const double want_centre[3] = {50, 40, 10}, want_extent[3] = {50, 40, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(centre[i], want_centre[i], kTol);
        EXPECT_NEAR(extent[i], want_extent[i], kTol);
    }
    EXPECT_EQ(axes[0], 1.0);
    EXPECT_EQ(axes[4], 1.0);
    ASSERT_EQ(QX_OBJ_delete_object(one[0]), 0);
    EXPECT_EQ(QX_MODL_ask_zone_box(one[0], centre, extent, axes), QX_MODL_ERR_NO_OBJECT);

    // Split along x: two zones, numbered x first.
    ASSERT_EQ(QX_MODL_create_box_zones(part, "Z_", 2, 1, 1, 1, 0, 0, &n, &zones), 0);
    std::vector<tag_t> two = take(n, zones);
    ASSERT_EQ(two.size(), 2u);
    ASSERT_EQ(QX_MODL_ask_zone_box(two[1], centre, extent, axes), 0);
    EXPECT_NEAR(centre[0], 75, kTol);
    EXPECT_NEAR(extent[0], 25, kTol);
    ASSERT_EQ(QX_MODL_ask_zones_of_part(part, &n, &zones), 0);
    EXPECT_EQ(take(n, zones), two);

    EXPECT_EQ(QX_MODL_create_box_zones(part, "Z", 0, 1, 1, 1, 0, 0, &n, &zones), QX_MODL_ERR_BAD_ARGUMENT);
    qx::Tag empty = make_part("C:\\work\\empty.prt");
    EXPECT_EQ(QX_MODL_create_box_zones(empty, "Z", 1, 1, 1, 1, 0, 0, &n, &zones), QX_MODL_ERR_NO_GEOMETRY);
    EXPECT_EQ(n, 0);

    // With a component the part has a root occurrence, and its assembly box holds the pin.
    add_component(part, pin_part, shifted(50, 40, 20));
    tag_t root = QX_ASSEM_ask_root_part_occ(part);
    ASSERT_EQ(QX_MODL_ask_assembly_box_of_occ(root, centre, extent, axes), 0);
    EXPECT_NEAR(centre[2], 25, kTol);
    EXPECT_NEAR(extent[2], 25, kTol);
    EXPECT_NEAR(extent[0], 50, kTol);
    EXPECT_EQ(QX_MODL_ask_assembly_box_of_occ(plate, centre, extent, axes), QX_MODL_ERR_NO_OBJECT);
}

TEST_F(GeomAssembly, LearnedMatingConditionsBecomeConstraintsOfTheComponent) {
    ASSERT_EQ(QX_POSN_add_learned_mating(pin_part, QX_POSN_MATE, pin_bottom, nullptr), 0);
    EXPECT_EQ(QX_POSN_add_learned_mating(pin_part, QX_POSN_MATE, plate_top, nullptr),
              QX_POSN_ERR_INVALID_ENTITY);
    EXPECT_EQ(QX_POSN_add_learned_mating(pin_part, 99, pin_bottom, nullptr), QX_POSN_ERR_BAD_TYPE);
    int learned = 0, remembered = 0, converted = 0;
    ASSERT_EQ(QX_POSN_ask_learned_matings(pin_part, &learned), 0);
    EXPECT_EQ(learned, 1);
    ASSERT_EQ(QX_POSN_ask_remembered_constraints(pin_part, &remembered), 0);
    EXPECT_EQ(remembered, 0);
    ASSERT_EQ(QX_POSN_convert_learned_matings(pin_part, &converted), 0);
    EXPECT_EQ(converted, 1);
    ASSERT_EQ(QX_POSN_ask_learned_matings(pin_part, &learned), 0);
    ASSERT_EQ(QX_POSN_ask_remembered_constraints(pin_part, &remembered), 0);
    EXPECT_EQ(learned, 0);
    EXPECT_EQ(remembered, 1);

    qx::Tag occ = add_component(part, pin_part, shifted(50, 40, 60));
    int n = 0;
    tag_t* recalled = nullptr;
    ASSERT_EQ(QX_POSN_recall_remembered_constraints(occ, &n, &recalled), 0);
    std::vector<tag_t> list = take(n, recalled);
    ASSERT_EQ(list.size(), 1u);
    // Open: listed with the component, not solved.
    int status = 0;
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_EQ(status, QX_POSN_NOTHING_TO_SOLVE);
    EXPECT_EQ(QX_POSN_set_fixed_side(list[0], 0, pin_bottom),
              QX_POSN_ERR_INVALID_ENTITY); // not the pin's own face
    ASSERT_EQ(QX_POSN_set_fixed_side(list[0], 0, plate_top), 0);
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_EQ(status, QX_POSN_SOLVED);
    expect_box(component_box(occ), {45, 35, 20, 55, 45, 50});
}

TEST_F(GeomAssembly, SizesAreExpressionsOwnedByTheirFeature) {
    tag_t feature = block(0, 0, 30, "40", "20", "10");
    int n = 0;
    tag_t* owned = nullptr;
    ASSERT_EQ(QX_EXP_ask_owner_expressions(feature, &n, &owned), 0);
    std::vector<tag_t> exps = take(n, owned);
    ASSERT_EQ(exps.size(), 3u);
    char* rhs = nullptr;
    ASSERT_EQ(QX_EXP_ask_right_side(exps[0], &rhs), 0);
    EXPECT_STREQ(rhs, "40");
    QX_free(rhs);

    // Edited through the expression calls, the size follows at the update.
    ASSERT_EQ(QX_EXP_edit_right_side(exps[0], "55"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    std::array<double, 6> box{};
    ASSERT_EQ(QX_MODL_ask_bounding_box(body_of(feature), box.data()), 0);
    EXPECT_NEAR(box[3] - box[0], 55.0, kTol);
    char** texts = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_exps(feature, &n, &texts), 0);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(texts[0], "x=55");
    QX_free_string_array(n, texts);

    // Edited through the feature, the expression takes the text; a text its expression refuses
    // (a size made of itself) is refused and changes nothing.
    ASSERT_EQ(QX_MODL_edit_feat_exp(feature, "y", "25"), 0);
    ASSERT_EQ(QX_EXP_ask_right_side(exps[1], &rhs), 0);
    EXPECT_STREQ(rhs, "25");
    QX_free(rhs);
    char* y_name = nullptr;
    ASSERT_EQ(QX_EXP_ask_name(exps[1], &y_name), 0);
    std::string itself = std::string(y_name) + "+1";
    QX_free(y_name);
    EXPECT_EQ(QX_MODL_edit_feat_exp(feature, "y", itself.c_str()), QX_MODL_ERR_BAD_EXPRESSION);
    ASSERT_EQ(QX_MODL_ask_feat_exps(feature, &n, &texts), 0);
    EXPECT_STREQ(texts[1], "y=25");
    QX_free_string_array(n, texts);

    // Deleted with the feature, back with an undo.
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, nullptr, &mark), 0);
    ASSERT_EQ(QX_MODL_delete_features(1, &feature), 0);
    EXPECT_EQ(QX_OBJ_ask_status(exps[0]), QX_OBJ_DELETED);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(QX_OBJ_ask_status(exps[0]), QX_OBJ_ALIVE);
    ASSERT_EQ(QX_EXP_ask_owner_expressions(feature, &n, &owned), 0);
    EXPECT_EQ(take(n, owned).size(), 3u);
}

TEST_F(GeomAssembly, DraftingViewsShowTheSolidsOfTheAssembly) {
    qx::Tag occ = add_component(part, pin_part, shifted(20, 30, 20));
    QX_DRAW_info_t info{};
    info.size_code = 3;
    info.drawing_scale = 1.0;
    info.units = 1;
    info.projection_angle = 3;
    tag_t sheet = 0, top = 0, view = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &info, &sheet), 0);
    ASSERT_EQ(QX_VIEW_ask_tag_of_name("TOP", &top), 0);
    const double at[2] = {200, 150};
    QX_DRAW_view_options_t unit_scale{1, 1.0, 0, 0};
    ASSERT_EQ(QX_DRAW_import_view(sheet, top, at, &unit_scale, &view), 0);

    tag_t pin_seen = QX_ASSEM_find_occurrence(occ, pin);
    int n = 0, m = 0;
    tag_t *visible = nullptr, *hidden = nullptr;
    ASSERT_EQ(QX_VIEW_ask_visible_objects(view, &n, &visible, &m, &hidden), 0);
    EXPECT_EQ(take(n, visible), (std::vector<tag_t>{plate, pin_seen}));
    EXPECT_EQ(take(m, hidden), std::vector<tag_t>{});
    // The bodies span x 0..100, y 0..80 around the centre (50, 40): the view's borders.
    double borders[4];
    ASSERT_EQ(QX_DRAW_ask_view_borders(view, borders), 0);
    const double want[4] = {150, 110, 250, 190};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(borders[i], want[i], kTol) << i;

    ASSERT_EQ(QX_VIEW_hide_component(view, occ), 0);
    ASSERT_EQ(QX_VIEW_ask_visible_objects(view, &n, &visible, &m, &hidden), 0);
    EXPECT_EQ(take(n, visible), std::vector<tag_t>{plate});
    EXPECT_EQ(take(m, hidden), std::vector<tag_t>{pin_seen});

    // An ordinate origin at the centre of the pin's top edge: (20, 30) in the model.
    tag_t top_edge = 0;
    for (tag_t e : body_edges(pin)) {
        double c[3], axis[3], r = 0;
        if (QX_MODL_ask_arc_data(e, c, axis, &r) == 0 && c[2] > 15) top_edge = e;
    }
    ASSERT_NE(top_edge, 0u);
    tag_t origin = 0;
    ASSERT_EQ(QX_DRF_create_ordorigin(QX_ASSEM_find_occurrence(occ, top_edge), 0, view, 2, 0, 0, 0, 0,
                                      "ORIGIN", &origin),
              0);
    double point[3];
    ASSERT_EQ(ANN_ask_origin(origin, point), 0);
    EXPECT_NEAR(point[0], 170, kTol);
    EXPECT_NEAR(point[1], 140, kTol);
    // A body has no arc centre.
    EXPECT_NE(QX_DRF_create_ordorigin(plate, 0, view, 2, 0, 0, 0, 0, "NONE", &origin), 0);
}

TEST_F(GeomAssembly, PartFileKeepsOwnedSizesAndLearnedMatings) {
    ortz::test::TempDir dir{"geom"};
    std::string file = (dir / "stop.prt").string();
    tag_t stop = 0;
    ASSERT_EQ(QX_PART_new(file.c_str(), 1, &stop), 0);
    set_work(stop);
    tag_t feature = block(0, 0, 0, "30", "20", "10");
    tag_t bottom = face_facing(body_of(feature), 0, 0, -1);
    ASSERT_EQ(QX_POSN_add_learned_mating(stop, QX_POSN_MATE, bottom, nullptr), 0);
    ASSERT_EQ(QX_PART_save(stop), 0);
    ASSERT_EQ(QX_PART_close(stop, 0), 0);

    tag_t again = 0;
    ASSERT_EQ(QX_PART_open(file.c_str(), &again, nullptr), 0);
    int learned = 0;
    ASSERT_EQ(QX_POSN_ask_learned_matings(again, &learned), 0);
    EXPECT_EQ(learned, 1);
    int n = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(again, &n, &features), 0);
    std::vector<tag_t> list = take(n, features);
    ASSERT_EQ(list.size(), 1u);
    tag_t* owned = nullptr;
    ASSERT_EQ(QX_EXP_ask_owner_expressions(list[0], &n, &owned), 0);
    std::vector<tag_t> exps = take(n, owned);
    ASSERT_EQ(exps.size(), 3u);
    ASSERT_EQ(QX_EXP_edit_right_side(exps[2], "12"), 0); // z
    ASSERT_EQ(QX_MODL_update(), 0);
    std::array<double, 6> box{};
    ASSERT_EQ(QX_MODL_ask_bounding_box(body_of(list[0]), box.data()), 0);
    EXPECT_NEAR(box[5], 12.0, kTol);
    ASSERT_EQ(QX_EXP_ask_part_expressions(again, &n, &owned), 0);
    EXPECT_EQ(take(n, owned).size(), 3u); // none made twice
}

namespace {

// The body of the last feature of a part (a link made last).
tag_t assembly_last_feature_body(tag_t part, tag_t* feature) {
    int n = 0;
    tag_t* features = nullptr;
    EXPECT_EQ(QX_MODL_ask_features_of_part(part, &n, &features), 0);
    std::vector<tag_t> list = take(n, features);
    *feature = list.empty() ? 0 : list.back();
    return list.empty() ? 0 : body_of(list.back());
}

// The session's update brings a face linked from another part up to its changed source (and to
// where its component now stands), sources first; a link whose source face is gone fails it.
TEST_F(GeomAssembly, TheUpdateBringsLinkedFacesUpToTheirSource) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir{"geom"};
    tag_t peg = 0, cavity = 0, base = 0;
    ASSERT_EQ(QX_PART_new((dir / "peg.prt").string().c_str(), 1, &peg), 0);
    set_work(peg);
    tag_t height = 0;
    ASSERT_EQ(QX_EXP_create_in_part(peg, "H=30", &height), 0);
    tag_t peg_block = block(-5, -5, 0, "10", "10", "H");
    tag_t side = face_facing(body_of(peg_block), 1, 0, 0);
    ASSERT_EQ(QX_PART_new((dir / "cavity.prt").string().c_str(), 1, &cavity), 0);
    set_work(cavity);
    body_of(block(0, 0, -40, "10", "10", "10"));
    ASSERT_EQ(QX_PART_new((dir / "base.prt").string().c_str(), 1, &base), 0);
    set_work(base);
    tag_t occ = add_component(base, peg, shifted(40, 30, 20));
    add_component(base, cavity, qx::xform_identity());
    set_work(cavity);
    tag_t link = 0;
    ASSERT_EQ(QX_MODL_create_linked_face(side, occ, 0, &link), 0);
    expect_box(box_of(body_of(link)), {45, 25, 20, 45, 35, 50});

    // The peg grows (its own update only) and its component moves: nothing else is updated yet.
    set_work(peg);
    ASSERT_EQ(QX_EXP_edit_right_side(height, "50"), 0);
    ASSERT_EQ(QX_MODL_update_part(peg), 0);
    const double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(occ), origin, axes), 0);
    set_work(base);
    ASSERT_EQ(UPDATE_do_update(), 0);
    expect_box(box_of(body_of(link)), {5, -5, 0, 5, 5, 50});

    // The face is gone: the update says so, and the link says why.
    set_work(peg);
    ASSERT_EQ(QX_MODL_delete_features(1, &peg_block), 0);
    set_work(base);
    EXPECT_NE(UPDATE_do_update(), 0);
    int error = 0;
    ASSERT_EQ(QX_MODL_ask_feat_error(link, &error), 0);
    EXPECT_NE(error, 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
}

} // namespace

// A face linked through a moved component keeps its context occurrence in the part file: after
// saving, closing everything and opening the assembly again, the linked geometry is where it was
// and follows the component when it moves. The link lies in the assembly part itself, or in a
// sibling component read after the assembly (its context is in a tree made after it is read).
TEST_F(GeomAssembly, LinkedFaceKeepsItsContextAcrossSaveAndReopen) {
    for (bool in_sibling : {false, true}) {
        SCOPED_TRACE(in_sibling ? "link in a sibling component" : "link in the assembly part");
        QX_TEST_reset_host();
        ortz::test::TempDir dir{"geom"};
        std::string peg_file = (dir / "peg.prt").string(), cavity_file = (dir / "cavity.prt").string(),
                    base_file = (dir / "base.prt").string();
        tag_t peg = 0, cavity = 0, base = 0;
        ASSERT_EQ(QX_PART_new(peg_file.c_str(), 1, &peg), 0);
        set_work(peg);
        tag_t side = face_facing(body_of(block(-5, -5, 0, "10", "10", "30")), 1, 0, 0);
        ASSERT_EQ(QX_PART_save(peg), 0);
        ASSERT_EQ(QX_PART_new(cavity_file.c_str(), 1, &cavity), 0);
        set_work(cavity);
        body_of(block(0, 0, -40, "10", "10", "10"));
        ASSERT_EQ(QX_PART_save(cavity), 0);
        ASSERT_EQ(QX_PART_new(base_file.c_str(), 1, &base), 0);
        set_work(base);
        tag_t occ = add_component(base, peg, shifted(40, 30, 20));
        add_component(base, cavity, qx::xform_identity());
        tag_t holder = in_sibling ? cavity : base;
        set_work(holder);
        tag_t link = 0;
        ASSERT_EQ(QX_MODL_create_linked_face(side, occ, 0, &link), 0);
        const std::array<double, 6> placed{45, 25, 20, 45, 35, 50};
        expect_box(box_of(body_of(link)), placed);
        ASSERT_EQ(QX_PART_save(holder), 0);
        ASSERT_EQ(QX_PART_save(base), 0);
        ASSERT_EQ(QX_PART_close_all(), 0);

        ASSERT_EQ(QX_PART_open(base_file.c_str(), &base, nullptr), 0);
        tag_t* children = nullptr;
        ASSERT_EQ(QX_ASSEM_ask_part_occ_children(QX_ASSEM_ask_root_part_occ(base), &children), 2);
        occ = children[0];
        holder = in_sibling ? QX_ASSEM_ask_prototype_of_occ(children[1]) : base;
        QX_free(children);
        tag_t body = assembly_last_feature_body(holder, &link);
        expect_box(box_of(body), placed);
        tag_t context = 0;
        ASSERT_EQ(QX_MODL_ask_link_source(link, nullptr, &context, nullptr, nullptr), 0);
        EXPECT_EQ(context, occ);
        // Still live: the link follows the component.
        const double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(occ), origin, axes), 0);
        set_work(holder); // the update is the work part's
        ASSERT_EQ(QX_MODL_update(), 0);
        expect_box(box_of(body), {5, -5, 0, 5, 5, 30});
        ASSERT_EQ(QX_PART_close_all(), 0);
    }
}

// A component whose origin is mated to a smart point built on the assembly's expressions moves
// with them in the model update, also inside a sub-assembly that stands turned in its parent.
TEST_F(GeomAssembly, ModelUpdateMovesComponentsMatedToPointsOfExpressions) {
    set_work(pin_part);
    const double zero[3] = {0, 0, 0};
    tag_t pin_origin = 0;
    ASSERT_EQ(QX_CURVE_create_point(zero, &pin_origin), 0);
    qx::Tag holder = make_part("C:\\work\\holder.prt");
    set_work(holder);
    tag_t x = 0, place = 0, mate = 0;
    ASSERT_EQ(QX_EXP_create("X=10", &x), 0);
    ASSERT_EQ(QX_SO_create_point_3_scalars("X", "-X/2", "5", &place), 0);
    qx::Tag occ = add_component(holder, pin_part, shifted(0, 0, 0));
    ASSERT_NE(occ, 0u);
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, occ, pin_origin, 0, place, nullptr, &mate), 0);
    int status = 0;
    ASSERT_EQ(QX_POSN_solve(holder, &status), 0);
    expect_box(component_box(occ), {5, -10, 5, 15, 0, 35});

    // The holder stands turned by 90 degrees about Z in the work part; the update of the holder
    // moves the pin within the holder, wherever the holder stands.
    set_work(part);
    double turned[6] = {0, 1, 0, -1, 0, 0}, origin[3] = {200, 0, 0};
    tag_t instance = 0;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(part, "C:\\work\\holder.prt", "", "HOLDER", origin, turned, -1,
                                            &instance, nullptr),
              0);
    qx::part_store().work_part = holder; // the work part in the displayed top part
    ASSERT_EQ(QX_EXP_edit_with_text("X=40"), 0);
    ASSERT_EQ(QX_MODL_update(), 0);
    expect_box(component_box(occ), {35, -25, 5, 45, -15, 35});
    double at[3], axes[9];
    ASSERT_EQ(QX_ASSEM_ask_instance_position(QX_ASSEM_ask_inst_of_part_occ(occ), at, axes), 0);
    EXPECT_NEAR(at[0], 40, 1e-9);
    EXPECT_NEAR(at[1], -20, 1e-9);
    EXPECT_NEAR(at[2], 5, 1e-9);
}

// Linked geometry names its source's part file relative to its own part: a project folder moved
// elsewhere (its old path gone) opens with every link tied to its source in the new folder (a body,
// a face, an edge), placed through its context as before. A file that holds the source's absolute
// path of the old folder finds the source file of that name beside it.
TEST_F(GeomAssembly, LinksKeepTheirSourcesWhenTheProjectFolderMoves) {
    enum Kind { kBody, kFace, kCurve };
    for (Kind kind : {kBody, kFace, kCurve}) {
        for (bool absolute : {false, true}) {
            SCOPED_TRACE(std::string(kind == kBody   ? "body"
                                     : kind == kFace ? "face"
                                                     : "curve") +
                         (absolute ? ", absolute path of the old folder" : ""));
            QX_TEST_reset_host();
            ortz::test::TempDir root{"geom"};
            const std::filesystem::path old_folder = root / "project",
                                        new_folder = root / "moved" / "project";
            std::filesystem::create_directories(old_folder);
            std::filesystem::create_directories(new_folder.parent_path());
            std::string peg_file = (old_folder / "peg.prt").string(),
                        base_file = (old_folder / "base.prt").string();
            tag_t peg = 0, base = 0;
            ASSERT_EQ(QX_PART_new(peg_file.c_str(), 1, &peg), 0);
            set_work(peg);
            tag_t peg_body = body_of(block(-5, -5, 0, "10", "10", "30"));
            tag_t side = face_facing(peg_body, 1, 0, 0);
            int n = 0;
            tag_t* edges = nullptr;
            ASSERT_EQ(QX_MODL_ask_body_edges(peg_body, &n, &edges), 0);
            tag_t edge = take(n, edges).front();
            ASSERT_EQ(QX_PART_save(peg), 0);
            ASSERT_EQ(QX_PART_new(base_file.c_str(), 1, &base), 0);
            set_work(base);
            tag_t occ = add_component(base, peg, shifted(40, 30, 20));
            tag_t link = 0, made = 0;
            const int rc = kind == kBody   ? QX_MODL_create_linked_body(peg_body, occ, nullptr, 0, &link)
                           : kind == kFace ? QX_MODL_create_linked_face(side, occ, 0, &link)
                                           : QX_MODL_create_linked_curve(edge, occ, &link);
            ASSERT_EQ(rc, 0);
            if (kind == kCurve) {
                ASSERT_EQ(QX_MODL_ask_linked_curve(link, &made), 0);
            }
            const std::array<double, 6> placed = box_of(kind == kCurve ? made : body_of(link));
            ASSERT_EQ(QX_PART_save(base), 0);
            ASSERT_EQ(QX_PART_close_all(), 0);
            if (absolute) {
                // As an older file wrote it: the source's absolute path in the old folder.
                std::string text = ortz::test::read_file(base_file);
                const std::string relative = "\"part\": \"peg.prt\"";
                ASSERT_NE(text.find(relative), std::string::npos);
                for (size_t at; (at = text.find(relative)) != std::string::npos;)
                    text.replace(at, relative.size(), "\"part\": \"" + peg_file + "\"");
                root.write("project/base.prt", text);
            }
            std::filesystem::rename(old_folder, new_folder);

            ASSERT_EQ(QX_PART_open((new_folder / "base.prt").string().c_str(), &base, nullptr), 0);
            tag_t* children = nullptr;
            ASSERT_EQ(QX_ASSEM_ask_part_occ_children(QX_ASSEM_ask_root_part_occ(base), &children), 1);
            occ = children[0];
            QX_free(children);
            tag_t again = 0;
            tag_t body = kind == kCurve ? 0 : assembly_last_feature_body(base, &again);
            if (kind == kCurve) {
                tag_t* features = nullptr;
                ASSERT_EQ(QX_MODL_ask_features_of_part(base, &n, &features), 0);
                again = take(n, features).back();
                ASSERT_EQ(QX_MODL_ask_linked_curve(again, &made), 0);
            }
            tag_t source = 0, context = 0;
            ASSERT_EQ(QX_MODL_ask_link_source(again, &source, &context, nullptr, nullptr), 0);
            ASSERT_NE(source, 0u);
            EXPECT_EQ(context, occ);
            tag_t source_part = 0;
            ASSERT_EQ(QX_OBJ_ask_owning_part(source, &source_part), 0);
            char file[QX_FSPEC_BUFSIZE] = "";
            ASSERT_EQ(QX_PART_ask_part_name(source_part, file), 0);
            EXPECT_EQ(std::filesystem::path(file), new_folder / "peg.prt");
            expect_box(box_of(kind == kCurve ? made : body), placed);
            ASSERT_EQ(QX_PART_close_all(), 0);
        }
    }
}

// Saving several parts together writes no part whose link rests on a part that could not be
// written: a cavity whose body is linked in the assembly's context is held back with the refused
// assembly (and told which part it waits for); the part the link copies from, which rests on
// nothing, is saved.
TEST_F(GeomAssembly, SavingTogetherHoldsBackAPartLinkedToAPartNotSaved) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir{"geom"};
    const std::string peg_file = (dir / "peg.prt").string(), cavity_file = (dir / "cavity.prt").string(),
                      base_file = (dir / "base.prt").string();
    tag_t peg = 0, cavity = 0, base = 0;
    ASSERT_EQ(QX_PART_new(peg_file.c_str(), 1, &peg), 0);
    set_work(peg);
    tag_t peg_body = body_of(block(-5, -5, 0, "10", "10", "30"));
    ASSERT_EQ(QX_PART_new(cavity_file.c_str(), 1, &cavity), 0);
    set_work(cavity);
    body_of(block(0, 0, -40, "10", "10", "10"));
    ASSERT_EQ(QX_PART_new(base_file.c_str(), 1, &base), 0);
    set_work(base);
    tag_t occ = add_component(base, peg, shifted(40, 30, 20));
    add_component(base, cavity, qx::xform_identity());
    std::vector<tag_t> parts = {peg, cavity, base};
    std::vector<int> codes(3, -1);
    ASSERT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);
    const std::string cavity_before = ortz::test::read_file(cavity_file);

    set_work(cavity);
    tag_t link = 0;
    ASSERT_EQ(QX_MODL_create_linked_body(peg_body, occ, nullptr, 0, &link), 0);
    set_work(peg);
    body_of(block(20, 20, 0, "5", "5", "5"));
    set_work(base);
    add_component(base, peg, shifted(-40, 30, 20));
    std::filesystem::permissions(base_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    qx::clear_transcript();
    EXPECT_NE(QX_PART_save_together(3, parts.data(), codes.data()), 0);
    EXPECT_EQ(codes, (std::vector<int>{0, QX_ERR_needs_unsaved, QX_ERR_FILE_READ_ONLY}));
    EXPECT_EQ(ortz::test::read_file(cavity_file), cavity_before);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Warning,
                                   "cavity.prt is not saved: it rests on base.prt, which could not be saved"))
        << qx::transcript_text();
    char message[QX_NAME_BUFSIZE] = "";
    EXPECT_EQ(QX_get_fail_message(QX_ERR_needs_unsaved, message), 0);
    EXPECT_STREQ(message, "The part rests on a part that could not be saved");
    // Once the assembly can be written, both are.
    std::filesystem::permissions(base_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);
    EXPECT_NE(ortz::test::read_file(cavity_file), cavity_before);
}

// A link cut loose from its source (a pocket's tool body, kept as it was cut) still rests on the
// assembly it was made in: the cavity is held back with the assembly that cannot be written. And a
// part resting on an assembly that this session does not save, but that another session saved
// since this one read it, is held back too: the file on disk no longer places the source so.
TEST_F(GeomAssembly, SavingTogetherHoldsBackALinkCutLooseAndALinkOnAnAssemblySavedElsewhere) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir{"geom"};
    const std::string peg_file = (dir / "peg.prt").string(), cavity_file = (dir / "cavity.prt").string(),
                      base_file = (dir / "base.prt").string();
    tag_t peg = 0, cavity = 0, base = 0;
    ASSERT_EQ(QX_PART_new(peg_file.c_str(), 1, &peg), 0);
    set_work(peg);
    tag_t peg_body = body_of(block(-5, -5, 0, "10", "10", "30"));
    ASSERT_EQ(QX_PART_new(cavity_file.c_str(), 1, &cavity), 0);
    set_work(cavity);
    body_of(block(0, 0, -40, "10", "10", "10"));
    ASSERT_EQ(QX_PART_new(base_file.c_str(), 1, &base), 0);
    set_work(base);
    tag_t occ = add_component(base, peg, shifted(40, 30, 20));
    add_component(base, cavity, qx::xform_identity());
    std::vector<tag_t> parts = {peg, cavity, base};
    std::vector<int> codes(3, -1);
    ASSERT_EQ(QX_PART_save_together(3, parts.data(), codes.data()), 0);

    set_work(cavity);
    tag_t link = 0;
    ASSERT_EQ(QX_MODL_create_linked_body(peg_body, occ, nullptr, 0, &link), 0);
    ASSERT_EQ(QX_MODL_break_link(link), 0);
    set_work(base);
    add_component(base, peg, shifted(-40, 30, 20));
    std::filesystem::permissions(base_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const std::string cavity_before = ortz::test::read_file(cavity_file);
    qx::clear_transcript();
    EXPECT_NE(QX_PART_save_together(3, parts.data(), codes.data()), 0);
    EXPECT_EQ(codes, (std::vector<int>{0, QX_ERR_needs_unsaved, QX_ERR_FILE_READ_ONLY}));
    EXPECT_EQ(ortz::test::read_file(cavity_file), cavity_before);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Warning,
                                   "cavity.prt is not saved: it rests on base.prt, which could not be saved"))
        << qx::transcript_text();

    // The assembly is written by another session meanwhile; this one saves the cavity alone.
    std::filesystem::permissions(base_file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    dir.write("base.prt", ortz::test::read_file(base_file) + "\n");
    std::vector<tag_t> cavity_only = {cavity};
    std::vector<int> code(1, -1);
    qx::clear_transcript();
    EXPECT_EQ(QX_PART_save_together(1, cavity_only.data(), code.data()), QX_ERR_needs_unsaved);
    EXPECT_EQ(ortz::test::read_file(cavity_file), cavity_before);
    EXPECT_TRUE(qx::transcript_has(
        qx::TranscriptKind::Warning,
        "cavity.prt is not saved: it rests on base.prt, which another session saved since this one read it"))
        << qx::transcript_text();
}

// A part saved while the part its link copies from is not loaded keeps the link whole: its source
// and its context are written back as they were read, also when it is saved under another folder
// (the source named relative to the new one). The assembly opened again finds the link's source
// and context; the copy saved elsewhere finds its source once that is loaded.
TEST_F(GeomAssembly, ALinkSavedWhileItsSourceIsNotLoadedKeepsItsSource) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir{"geom"};
    std::string peg_file = (dir / "peg.prt").string(), cavity_file = (dir / "cavity.prt").string(),
                base_file = (dir / "base.prt").string(),
                copy_file = (dir / "sub" / "cavity_copy.prt").string();
    std::filesystem::create_directories(dir / "sub");
    tag_t peg = 0, cavity = 0, base = 0;
    ASSERT_EQ(QX_PART_new(peg_file.c_str(), 1, &peg), 0);
    set_work(peg);
    tag_t peg_body = body_of(block(-5, -5, 0, "10", "10", "30"));
    ASSERT_EQ(QX_PART_save(peg), 0);
    ASSERT_EQ(QX_PART_new(cavity_file.c_str(), 1, &cavity), 0);
    set_work(cavity);
    body_of(block(0, 0, -40, "10", "10", "10"));
    ASSERT_EQ(QX_PART_save(cavity), 0);
    ASSERT_EQ(QX_PART_new(base_file.c_str(), 1, &base), 0);
    set_work(base);
    tag_t occ = add_component(base, peg, shifted(40, 30, 20));
    add_component(base, cavity, qx::xform_identity());
    set_work(cavity);
    tag_t link = 0;
    ASSERT_EQ(QX_MODL_create_linked_body(peg_body, occ, nullptr, 0, &link), 0);
    const std::array<double, 6> placed = box_of(body_of(link));
    ASSERT_EQ(QX_PART_save(cavity), 0);
    ASSERT_EQ(QX_PART_save(base), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);

    // The cavity alone: its link waits for the peg; saved as it stands and under another folder.
    ASSERT_EQ(QX_PART_open(cavity_file.c_str(), &cavity, nullptr), 0);
    ASSERT_EQ(QX_PART_save(cavity), 0);
    ASSERT_EQ(QX_PART_save_as(cavity, copy_file.c_str()), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    EXPECT_EQ(ortz::test::read_file(cavity_file).find("null"), std::string::npos);
    EXPECT_NE(ortz::test::read_file(copy_file).find("\"part\": \"../peg.prt\""), std::string::npos);

    ASSERT_EQ(QX_PART_open(base_file.c_str(), &base, nullptr), 0);
    tag_t* children = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(QX_ASSEM_ask_root_part_occ(base), &children), 2);
    occ = children[0];
    cavity = QX_ASSEM_ask_prototype_of_occ(children[1]);
    QX_free(children);
    tag_t body = assembly_last_feature_body(cavity, &link);
    tag_t source = 0, context = 0;
    ASSERT_EQ(QX_MODL_ask_link_source(link, &source, &context, nullptr, nullptr), 0);
    EXPECT_NE(source, 0u);
    EXPECT_EQ(context, occ);
    expect_box(box_of(body), placed);
    ASSERT_EQ(QX_PART_close_all(), 0);

    tag_t copy = 0;
    ASSERT_EQ(QX_PART_open(copy_file.c_str(), &copy, nullptr), 0);
    ASSERT_EQ(QX_PART_open(peg_file.c_str(), &peg, nullptr), 0);
    assembly_last_feature_body(copy, &link);
    source = 0;
    ASSERT_EQ(QX_MODL_ask_link_source(link, &source, nullptr, nullptr, nullptr), 0);
    tag_t source_part = 0;
    ASSERT_EQ(QX_OBJ_ask_owning_part(source, &source_part), 0);
    EXPECT_EQ(source_part, peg);
    ASSERT_EQ(QX_PART_close_all(), 0);

    // A part whose link waits, saved under another folder while it waits, finds its source when
    // that is loaded afterwards.
    const std::string moved_file = (dir / "sub" / "cavity_moved.prt").string();
    ASSERT_EQ(QX_PART_open(cavity_file.c_str(), &cavity, nullptr), 0);
    ASSERT_EQ(QX_PART_save_as(cavity, moved_file.c_str()), 0);
    ASSERT_EQ(QX_PART_open(peg_file.c_str(), &peg, nullptr), 0);
    assembly_last_feature_body(cavity, &link);
    source = 0;
    ASSERT_EQ(QX_MODL_ask_link_source(link, &source, nullptr, nullptr, nullptr), 0);
    source_part = 0;
    ASSERT_EQ(QX_OBJ_ask_owning_part(source, &source_part), 0);
    EXPECT_EQ(source_part, peg);
    ASSERT_EQ(QX_PART_close_all(), 0);
}

// What a waiting link waits for is looked up by the part it names; an undo that takes back a part
// read with its waiting link leaves the links read after it found by their own sources: of two
// cavities linked to a peg and to a wall, the one read after the undo finds the wall once that is
// loaded (the peg, loaded first, is not its source).
TEST_F(GeomAssembly, WaitingLinksFindTheirOwnSourcesAcrossAnUndo) {
    QX_TEST_reset_host();
    ortz::test::TempDir dir{"geom"};
    auto file = [&](const char* name) { return (dir / name).string(); };
    tag_t peg = 0, wall = 0, cavity_a = 0, cavity_b = 0, base = 0;
    ASSERT_EQ(QX_PART_new(file("peg.prt").c_str(), 1, &peg), 0);
    set_work(peg);
    tag_t peg_body = body_of(block(-5, -5, 0, "10", "10", "30"));
    ASSERT_EQ(QX_PART_new(file("wall.prt").c_str(), 1, &wall), 0);
    set_work(wall);
    tag_t wall_body = body_of(block(0, 0, 0, "60", "5", "20"));
    ASSERT_EQ(QX_PART_new(file("cavity_a.prt").c_str(), 1, &cavity_a), 0);
    ASSERT_EQ(QX_PART_new(file("cavity_b.prt").c_str(), 1, &cavity_b), 0);
    ASSERT_EQ(QX_PART_new(file("base.prt").c_str(), 1, &base), 0);
    set_work(base);
    tag_t peg_occ = add_component(base, peg, shifted(40, 30, 20));
    tag_t wall_occ = add_component(base, wall, shifted(-70, 0, 0));
    add_component(base, cavity_a, qx::xform_identity());
    add_component(base, cavity_b, qx::xform_identity());
    tag_t link = 0;
    set_work(cavity_a);
    ASSERT_EQ(QX_MODL_create_linked_body(peg_body, peg_occ, nullptr, 0, &link), 0);
    set_work(cavity_b);
    ASSERT_EQ(QX_MODL_create_linked_body(wall_body, wall_occ, nullptr, 0, &link), 0);
    for (tag_t p : {peg, wall, cavity_a, cavity_b, base})
        ASSERT_EQ(QX_PART_save(p), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);

    auto source_part_of = [](tag_t cavity) {
        tag_t feature = 0, source = 0, owner = 0;
        assembly_last_feature_body(cavity, &feature);
        if (QX_MODL_ask_link_source(feature, &source, nullptr, nullptr, nullptr) != 0 || source == 0)
            return tag_t(0);
        EXPECT_EQ(QX_OBJ_ask_owning_part(source, &owner), 0);
        return owner;
    };
    int empty = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "empty", &empty), 0);
    ASSERT_EQ(QX_PART_open(file("cavity_a.prt").c_str(), &cavity_a, nullptr), 0);
    EXPECT_EQ(source_part_of(cavity_a), tag_t(0)); // waits for the peg
    ASSERT_EQ(UNDO_TQ_undo_to_mark(empty, nullptr), 0);
    EXPECT_EQ(QX_PART_ask_num_parts(), 0);
    ASSERT_EQ(QX_PART_open(file("cavity_b.prt").c_str(), &cavity_b, nullptr), 0);
    ASSERT_EQ(QX_PART_open(file("peg.prt").c_str(), &peg, nullptr), 0);
    EXPECT_EQ(source_part_of(cavity_b), tag_t(0));
    ASSERT_EQ(QX_PART_open(file("wall.prt").c_str(), &wall, nullptr), 0);
    EXPECT_EQ(source_part_of(cavity_b), wall);
    ASSERT_EQ(QX_PART_close_all(), 0);
}

// An update that cannot find a feature's reference (an edge a later cut took away) tells the part,
// the feature and the reference, once, and does not keep the part's other components from
// following: of two pins, one mated to a point on the lost edge, the other to a point of the
// assembly's expression X, the second still moves when X changes.
TEST_F(GeomAssembly, AnUpdateThatCannotFindAReferenceTellsItAndTheOtherComponentsFollow) {
    qx::Tag edged = make_part("C:\\work\\edged.prt");
    set_work(edged);
    tag_t edged_body = body_of(block(0, 0, 0, "100", "80", "20"));
    tag_t edge = 0;
    for (tag_t e : body_edges(edged_body)) {
        const std::array<double, 6> b = box_of(e);
        if (std::abs(b[1]) < kTol && std::abs(b[4]) < kTol && std::abs(b[2] - 20) < kTol &&
            std::abs(b[5] - 20) < kTol)
            edge = e;
    }
    ASSERT_NE(edge, 0u);
    set_work(pin_part);
    const double zero[3] = {0, 0, 0};
    tag_t pin_origin = 0;
    ASSERT_EQ(QX_CURVE_create_point(zero, &pin_origin), 0);
    set_work(part);
    tag_t edged_occ = add_component(part, edged, qx::xform_identity());
    tag_t linked = 0, curve = 0, on_edge = 0, x = 0, by_x = 0, mate = 0;
    ASSERT_EQ(QX_MODL_create_linked_curve(edge, edged_occ, &linked), 0);
    ASSERT_EQ(QX_MODL_ask_linked_curve(linked, &curve), 0);
    ASSERT_EQ(QX_SO_create_point_on_curve(curve, "0", &on_edge), 0);
    ASSERT_EQ(QX_EXP_create("X=10", &x), 0);
    ASSERT_EQ(QX_SO_create_point_3_scalars("X", "50", "0", &by_x), 0);
    tag_t on_edge_pin = add_component(part, pin_part, shifted(5, 5, 5));
    tag_t by_x_pin = add_component(part, pin_part, shifted(5, 5, 5));
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, on_edge_pin, pin_origin, 0, on_edge, nullptr, &mate),
              0);
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, by_x_pin, pin_origin, 0, by_x, nullptr, &mate), 0);
    int status = 0;
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    expect_box(component_box(by_x_pin), {5, 45, 0, 15, 55, 30});

    // The edge along y = 0 on top goes with a cut along that side; X becomes 40.
    set_work(edged);
    tag_t slab = body_of(block(-1, -1, 15, "102", "6", "10")), cut = 0;
    ASSERT_EQ(QX_MODL_create_subtract(edged_body, 1, &slab, &cut), 0);
    set_work(part);
    ASSERT_EQ(QX_EXP_edit_with_text("X=40"), 0);
    qx::clear_transcript();
    qx::clear_error_log();
    EXPECT_NE(QX_MODL_update(), 0);
    expect_box(component_box(by_x_pin), {35, 45, 0, 45, 55, 30});
    auto told = [] {
        int n = 0;
        for (const qx::TranscriptEntry& e : qx::transcript())
            if (e.kind == qx::TranscriptKind::Information &&
                e.text.find(" of edged is not found") != std::string::npos) {
                EXPECT_NE(e.text.find("in plate: the edge e|"), std::string::npos) << e.text;
                ++n;
            }
        return n;
    };
    EXPECT_EQ(told(), 1);
    ASSERT_FALSE(qx::error_log().empty());
    EXPECT_NE(qx::error_log().back().text.find(" of edged is not found"), std::string::npos);
    // Told once: the next update fails on it again without saying it again.
    ASSERT_EQ(QX_EXP_edit_with_text("X=30"), 0);
    EXPECT_NE(QX_MODL_update(), 0);
    expect_box(component_box(by_x_pin), {25, 45, 0, 35, 55, 30});
    EXPECT_EQ(told(), 1);
}
