// Mating conditions as groups of positioning constraints, direct constraints, and the reuse
// library's mating constraint.
#include "geom_fixture.h"

#include "qx/expressions.h"
#include "qx/mating.h"
#include "qx/positioning.h"

#include <cstring>

using namespace geomtest;

namespace {

class GeomMating : public GeomTest {
protected:
    void SetUp() override {
        GeomTest::SetUp();
        plate = body_of(block(0, 0, 0, "100", "80", "20"));
        pin_part = make_part("C:\\work\\pin.prt");
        set_work(pin_part);
        pin = body_of(block(-5, -5, 0, "10", "10", "30"));
        set_work(part);
        occ = add_component(part, pin_part, shifted(20, 30, 60));
        instance = QX_ASSEM_ask_inst_of_part_occ(occ);
    }
    tag_t face_with_z(tag_t body, double nz) {
        for (tag_t f : body_faces(body)) {
            double uv[2] = {0, 0}, p[3], n[3];
            QX_MODL_ask_face_props(f, uv, p, n);
            if (QX_MODL_ask_face_props(f, uv, p, n) == 0 && std::abs(n[2] - nz) < 1e-9) return f;
        }
        return 0;
    }
    double z_of_pin() {
        double origin[3], axes[9];
        EXPECT_EQ(QX_ASSEM_ask_instance_position(instance, origin, axes), 0);
        return origin[2];
    }
    tag_t plate = 0, pin = 0, occ = 0, instance = 0;
    qx::Tag pin_part = 0;
};

TEST_F(GeomMating, AppliedConditionMovesTheComponentAndCanBeDeleted) {
    QX_ASSEM_mating_condition_t mc;
    int found = 1;
    ASSERT_EQ(QX_ASSEM_ask_mc_data_of_instance(occ, &mc, &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(mc.mated_object, instance);
    int solve = 0, structure = -1;
    EXPECT_EQ(QX_ASSEM_solve_mc(&mc, &solve), 0);
    EXPECT_EQ(solve, 2); // nothing to mate

    tag_t gap = 0;
    ASSERT_EQ(QX_EXP_create_in_part(part, "gap=5", &gap), 0);
    QX_ASSEM_mc_constraint_t& c = mc.constraints[mc.num_constraints++];
    c.mate_type = QX_ASSEM_DISTANCE;
    c.from = face_with_z(pin, -1);
    c.from_part_occ = occ;
    c.to = face_with_z(plate, 1);
    c.offset = gap;
    std::strcpy(c.name, "seat");
    ASSERT_EQ(QX_ASSEM_check_mc_structure(&mc, &structure), 0);
    EXPECT_EQ(structure, 0);
    ASSERT_EQ(QX_ASSEM_solve_mc(&mc, &solve), 0);
    EXPECT_EQ(solve, 0);
    ASSERT_EQ(QX_ASSEM_apply_mc_data(&mc), 0);
    EXPECT_NEAR(z_of_pin(), 25, 1e-6);
    ASSERT_EQ(QX_ASSEM_ask_mc_data_of_instance(instance, &mc, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(mc.constraints[0].name, "seat");

    // The condition's constraints are not direct ones.
    int n = 0;
    tag_t* list = nullptr;
    ASSERT_EQ(QX_POSN_ask_direct_constraints(occ, &n, &list), 0);
    EXPECT_EQ(n, 0);
    QX_free(list);

    int existed = 0;
    ASSERT_EQ(QX_ASSEM_delete_mc_of_instance(instance, &existed), 0);
    EXPECT_EQ(existed, 1);
    ASSERT_EQ(QX_ASSEM_delete_mc_of_instance(instance, &existed), 0);
    EXPECT_EQ(existed, 0);
    EXPECT_NEAR(z_of_pin(), 25, 1e-6);
}

TEST_F(GeomMating, StructureCheckNamesTheFault) {
    QX_ASSEM_mating_condition_t mc;
    QX_ASSEM_init_mc(&mc);
    int structure = 0;
    ASSERT_EQ(QX_ASSEM_check_mc_structure(&mc, &structure), 0);
    EXPECT_EQ(structure, 1);
    mc.mated_object = instance;
    mc.num_constraints = 1;
    mc.constraints[0] = {QX_ASSEM_MATE, 2, 2, face_with_z(pin, -1), 0, face_with_z(plate, 1), 0, 0, ""};
    ASSERT_EQ(QX_ASSEM_check_mc_structure(&mc, &structure), 0);
    EXPECT_EQ(structure, 3);
    mc.constraints[0].from_part_occ = occ;
    mc.constraints[0].to_part_occ = occ;
    ASSERT_EQ(QX_ASSEM_check_mc_structure(&mc, &structure), 0);
    EXPECT_EQ(structure, 6);
}

TEST_F(GeomMating, PointMateAndReuseLibraryConstraint) {
    // A point of the pin mated onto a point of the assembly part.
    set_work(pin_part);
    tag_t from = 0;
    ASSERT_EQ(QX_SO_create_point_3_scalars("0", "0", "0", &from), 0);
    set_work(part);
    tag_t to = 0;
    ASSERT_EQ(QX_SO_create_point_3_scalars("70", "10", "20", &to), 0);
    QX_ASSEM_mating_condition_t mc;
    QX_ASSEM_init_mc(&mc);
    mc.mated_object = instance;
    mc.num_constraints = 1;
    mc.constraints[0] = {QX_ASSEM_DISTANCE, QX_ASSEM_POINT_OBJECT, QX_ASSEM_POINT_OBJECT, from, occ, to, 0, 0, ""};
    ASSERT_EQ(QX_ASSEM_apply_mc_data(&mc), 0);
    double origin[3], axes[9];
    ASSERT_EQ(QX_ASSEM_ask_instance_position(instance, origin, axes), 0);
    EXPECT_NEAR(origin[0], 70, 1e-6);
    EXPECT_NEAR(origin[2], 20, 1e-6);
    int existed = 0;
    ASSERT_EQ(QX_ASSEM_delete_mc_of_instance(instance, &existed), 0);

    // The reuse library's distance constraint: type 4, alignment 0.
    tag_t constraint = 0;
    tag_t bottom = QX_ASSEM_find_occurrence(occ, face_with_z(pin, -1));
    EXPECT_EQ(TOOLING_REUSE_create_mating_constraint(0, bottom, face_with_z(plate, 1), nullptr, nullptr, 4, 1, &constraint),
              QX_POSN_ERR_BAD_TYPE);
    ASSERT_EQ(TOOLING_REUSE_create_mating_constraint(0, bottom, face_with_z(plate, 1), nullptr, nullptr, 4, 0, &constraint),
              0);
    ASSERT_EQ(QX_POSN_set_constraint_offset(constraint, "3"), 0);
    int status = 0;
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_NEAR(z_of_pin(), 23, 1e-6);
    int n = 0;
    ASSERT_EQ(QX_POSN_delete_direct_constraints(occ, &n), 0);
    EXPECT_EQ(n, 1);
}

} // namespace
