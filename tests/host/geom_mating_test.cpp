// Mating conditions as groups of positioning constraints, direct constraints, and the reuse
// library's mating constraint.
#include "geom_fixture.h"

#include "qx/command_class.h"
#include "qx/expressions.h"
#include "qx/mating.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/scripted_user.h"
#include "qx/ui.h"
#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>

using namespace geomtest;

namespace {

// Fixture for the mating tests: a 100 x 80 x 20 plate in the assembly part, and a 10 x 10 x 30 pin
// in its own part, placed in the assembly as a component shifted to (20, 30, 60); each test starts
// from these four tags.
class GeomMating : public GeomTest {
protected:
    // The pin block is made while pin_part is the work part, so it belongs to the pin; work then
    // returns to part, where the tests' later objects go.
    void SetUp() override {
        GeomTest::SetUp();
        // The plate's top face lies at z 20, which every seated height below is measured from.
        plate = body_of(block(0, 0, 0, "100", "80", "20"));
        pin_part = make_part("C:\\work\\pin.prt");
        set_work(pin_part);
        // The pin is centred on its part's origin in X and Y with its bottom at z 0, so the
        // instance origin's Z is the assembly Z of the pin's bottom face.
        pin = body_of(block(-5, -5, 0, "10", "10", "30"));
        set_work(part);
        // The pin's bottom starts at z 60, 40 above the plate's top, so any seat has to move it.
        occ = add_component(part, pin_part, shifted(20, 30, 60));
        // Mating-condition and position queries in these tests are asked of the instance, while
        // constraints and the condition's sides use the occurrence.
        instance = QX_ASSEM_ask_inst_of_part_occ(occ);
    }
    // Returns the first face of the body whose normal at uv (0, 0) has a Z component within 1e-9
    // of nz, or 0 when none does; on a block, -1 gives the bottom and +1 the top. Faces whose
    // properties cannot be read are skipped.
    tag_t face_with_z(tag_t body, double nz) {
        for (tag_t f : body_faces(body)) {
            double uv[2] = {0, 0}, p[3], n[3];
            if (QX_MODL_ask_face_props(f, uv, p, n) == 0 && std::abs(n[2] - nz) < 1e-9) return f;
        }
        return 0;
    }
    // The pin's bottom height in the assembly, read from the instance origin; a failed query is
    // recorded as a test failure.
    double z_of_pin() {
        double origin[3], axes[9];
        EXPECT_EQ(QX_ASSEM_ask_instance_position(instance, origin, axes), 0);
        return origin[2];
    }
    // All zero until SetUp fills them; qx::Tag is used for pin_part because make_part returns that
    // type.
    tag_t plate = 0, pin = 0, occ = 0, instance = 0;
    qx::Tag pin_part = 0;
};

TEST_F(GeomMating, AppliedConditionMovesTheComponentAndCanBeDeleted) {
    QX_ASSEM_mating_condition_t mc;
    int found = 1;
    // Asked before any condition exists, the call succeeds with found 0 and still fills mc with
    // the instance as its mated object, so the structure can be filled in and applied.
    ASSERT_EQ(QX_ASSEM_ask_mc_data_of_instance(occ, &mc, &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(mc.mated_object, instance);
    // structure starts at -1 so the later check has to write it.
    int solve = 0, structure = -1;
    EXPECT_EQ(QX_ASSEM_solve_mc(&mc, &solve), 0);
    EXPECT_EQ(solve, 2); // nothing to mate

    tag_t gap = 0;
    // The expression's tag, not a number, becomes the constraint's offset, so the seat follows gap
    // = 5.
    ASSERT_EQ(QX_EXP_create_in_part(part, "gap=5", &gap), 0);
    // Takes the next free constraint slot and counts it in one step; c refers into mc, so the
    // writes below change the condition itself.
    QX_ASSEM_mc_constraint_t& c = mc.constraints[mc.num_constraints++];
    c.mate_type = QX_ASSEM_DISTANCE;
    // From the pin's bottom face through the pin occurrence to the plate's top, which has no
    // occurrence because it belongs to the assembly part itself.
    c.from = face_with_z(pin, -1);
    c.from_part_occ = occ;
    c.to = face_with_z(plate, 1);
    c.offset = gap;
    std::strcpy(c.name, "seat");
    // Structure code 0 and solve code 0 are the accepted outcomes here, unlike the empty
    // condition's solve code 2 above.
    ASSERT_EQ(QX_ASSEM_check_mc_structure(&mc, &structure), 0);
    EXPECT_EQ(structure, 0);
    ASSERT_EQ(QX_ASSEM_solve_mc(&mc, &solve), 0);
    EXPECT_EQ(solve, 0);
    // Applying moves the pin so its bottom is gap above the plate's top: 20 + 5 = 25.
    ASSERT_EQ(QX_ASSEM_apply_mc_data(&mc), 0);
    EXPECT_NEAR(z_of_pin(), 25, 1e-6);
    // Asked by instance this time; the stored condition is found and keeps the constraint's name.
    ASSERT_EQ(QX_ASSEM_ask_mc_data_of_instance(instance, &mc, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(mc.constraints[0].name, "seat");

    // The condition's constraints are not direct ones.
    int n = 0;
    tag_t* list = nullptr;
    // The list is freed even when it holds nothing.
    ASSERT_EQ(QX_POSN_ask_direct_constraints(occ, &n, &list), 0);
    EXPECT_EQ(n, 0);
    QX_free(list);

    int existed = 0;
    // The first delete reports that a condition existed, the second that none did; deleting leaves
    // the pin where the condition put it, at 25.
    ASSERT_EQ(QX_ASSEM_delete_mc_of_instance(instance, &existed), 0);
    EXPECT_EQ(existed, 1);
    ASSERT_EQ(QX_ASSEM_delete_mc_of_instance(instance, &existed), 0);
    EXPECT_EQ(existed, 0);
    EXPECT_NEAR(z_of_pin(), 25, 1e-6);

    // A direct constraint that cannot be read fails the listing instead of being left out.
    tag_t fix = NULL_TAG;
    ASSERT_EQ(QX_POSN_create_fix(occ, &fix), 0);
    // Makes QX_POSN_ask_constraint fail with code 777, so the listing's handling of an unreadable
    // constraint can be seen.
    QX_TEST_fail_call("QX_POSN_ask_constraint", 777, 1, 0);
    EXPECT_EQ(QX_POSN_ask_direct_constraints(occ, &n, &list), 777);
    QX_TEST_clear_failures();
    // With the failure cleared, the only direct constraint is the fix, since the condition was
    // deleted above.
    ASSERT_EQ(QX_POSN_ask_direct_constraints(occ, &n, &list), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list[0], fix);
    QX_free(list);
}

// Each structural fault gives its own code: an initialised condition with no mated object gives 1,
// a constraint with no occurrences gives 3, and one whose to side names the same occurrence as its
// from side gives 6.
TEST_F(GeomMating, StructureCheckNamesTheFault) {
    QX_ASSEM_mating_condition_t mc;
    QX_ASSEM_init_mc(&mc);
    int structure = 0;
    ASSERT_EQ(QX_ASSEM_check_mc_structure(&mc, &structure), 0);
    EXPECT_EQ(structure, 1);
    mc.mated_object = instance;
    mc.num_constraints = 1;
    // Aggregate order: mate type, the from and to object type codes, from, from occurrence, to, to
    // occurrence, offset and name.
    mc.constraints[0] = {QX_ASSEM_MATE, 2, 2, face_with_z(pin, -1), 0, face_with_z(plate, 1), 0, 0, ""};
    ASSERT_EQ(QX_ASSEM_check_mc_structure(&mc, &structure), 0);
    EXPECT_EQ(structure, 3);
    // The to side is given the pin's own occurrence too, which changes the reported code from 3 to
    // 6.
    mc.constraints[0].from_part_occ = occ;
    mc.constraints[0].to_part_occ = occ;
    ASSERT_EQ(QX_ASSEM_check_mc_structure(&mc, &structure), 0);
    EXPECT_EQ(structure, 6);
}

TEST_F(GeomMating, PointMateAndReuseLibraryConstraint) {
    // A point of the pin mated onto a point of the assembly part.
    set_work(pin_part);
    tag_t from = 0;
    // A point at the pin part's origin, which is also the instance origin, so mating it moves the
    // origin straight onto the target.
    ASSERT_EQ(QX_SO_create_point_3_scalars("0", "0", "0", &from), 0);
    set_work(part);
    tag_t to = 0;
    // The target point (70, 10, 20) sits on the plate's top, in the assembly part.
    ASSERT_EQ(QX_SO_create_point_3_scalars("70", "10", "20", &to), 0);
    QX_ASSEM_mating_condition_t mc;
    QX_ASSEM_init_mc(&mc);
    mc.mated_object = instance;
    mc.num_constraints = 1;
    // A distance of offset 0 between two point objects, the from point seen through the pin
    // occurrence.
    mc.constraints[0] = {
        QX_ASSEM_DISTANCE, QX_ASSEM_POINT_OBJECT, QX_ASSEM_POINT_OBJECT, from, occ, to, 0, 0, ""};
    // Applying places the instance origin on the target: x 70 and z 20 are checked.
    ASSERT_EQ(QX_ASSEM_apply_mc_data(&mc), 0);
    double origin[3], axes[9];
    ASSERT_EQ(QX_ASSEM_ask_instance_position(instance, origin, axes), 0);
    EXPECT_NEAR(origin[0], 70, 1e-6);
    EXPECT_NEAR(origin[2], 20, 1e-6);
    int existed = 0;
    // The condition is removed so the reuse constraint below is the only thing placing the pin.
    ASSERT_EQ(QX_ASSEM_delete_mc_of_instance(instance, &existed), 0);

    // The reuse library's distance constraint: type 4, alignment 0.
    tag_t constraint = 0;
    // The pin's bottom face as seen through its occurrence in the assembly.
    tag_t bottom = QX_ASSEM_find_occurrence(occ, face_with_z(pin, -1));
    // Type 4 with alignment 1 is refused with QX_POSN_ERR_BAD_TYPE and no constraint is made.
    EXPECT_EQ(TOOLING_REUSE_create_mating_constraint(0, bottom, face_with_z(plate, 1), nullptr, nullptr, 4, 1,
                                                     &constraint),
              QX_POSN_ERR_BAD_TYPE);
    ASSERT_EQ(TOOLING_REUSE_create_mating_constraint(0, bottom, face_with_z(plate, 1), nullptr, nullptr, 4, 0,
                                                     &constraint),
              0);
    // The offset is given as an expression string; after solving, the pin's bottom sits 3 above
    // the plate's top: 20 + 3 = 23.
    ASSERT_EQ(QX_POSN_set_constraint_offset(constraint, "3"), 0);
    int status = 0;
    ASSERT_EQ(QX_POSN_solve(part, &status), 0);
    EXPECT_NEAR(z_of_pin(), 23, 1e-6);
    int n = 0;
    // The reuse library's constraint counts as a direct constraint of the occurrence, so exactly
    // one is deleted.
    ASSERT_EQ(QX_POSN_delete_direct_constraints(occ, &n), 0);
    EXPECT_EQ(n, 1);
}

namespace {

// The instance origin of a part occurrence.
std::array<double, 3> mating_origin_of(tag_t occurrence) {
    // The origin starts at zero; the query is passed an occurrence rather than an instance.
    double origin[3] = {0, 0, 0}, axes[9];
    EXPECT_EQ(QX_ASSEM_ask_instance_position(occurrence, origin, axes), 0);
    return {origin[0], origin[1], origin[2]};
}

} // namespace

// Direct constraints are kept with the assembly part: after saving, closing everything and opening
// the assembly again, each is there with its occurrences and objects, and solves to the same
// placement.
TEST_F(GeomMating, DirectConstraintsSurviveSaveAndReopen) {
    ortz::test::TempDir dir{"geom"};
    std::string peg_file = (dir / "peg.prt").string(), base_file = (dir / "base.prt").string();
    tag_t peg = 0, base = 0, peg_point = 0, target = 0;
    // A real file in the temporary directory, so the assembly can be saved, closed and opened
    // again.
    ASSERT_EQ(QX_PART_new(peg_file.c_str(), 1, &peg), 0);
    set_work(peg);
    tag_t peg_body = body_of(block(-5, -5, 0, "10", "10", "30"));
    ASSERT_EQ(QX_SO_create_point_3_scalars("0", "0", "0", &peg_point), 0);
    ASSERT_EQ(QX_PART_save(peg), 0);
    ASSERT_EQ(QX_PART_new(base_file.c_str(), 1, &base), 0);
    set_work(base);
    tag_t base_body = body_of(block(0, 0, 0, "100", "80", "20"));
    ASSERT_EQ(QX_SO_create_point_3_scalars("60", "30", "20", &target), 0);
    // Three components of the same peg at distinct starts, one for each kind of direct constraint.
    tag_t seated = add_component(base, peg, shifted(10, 10, 50));
    tag_t pointed = add_component(base, peg, shifted(80, 60, 70));
    tag_t held = add_component(base, peg, shifted(0, 0, 90));
    tag_t made = 0;
    // A distance of 2 from the peg's bottom through seated to the base's top; fixed occurrence 0
    // means the base's own face.
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_DISTANCE, seated,
                                        QX_ASSEM_find_occurrence(seated, face_facing(peg_body, 0, 0, -1)), 0,
                                        face_facing(base_body, 0, 0, 1), "2", &made),
              0);
    // With the rule in the half-space test below, code 1 on the fixed side puts the distance along
    // the top face's normal and code 2 keeps the peg behind its face, so the bottom ends at 20 + 2
    // = 22.
    ASSERT_EQ(QX_POSN_set_half_space(made, 0, 2), 0);
    ASSERT_EQ(QX_POSN_set_half_space(made, 1, 1), 0);
    // Mates the peg's origin point with the target, so pointed's origin becomes (60, 30, 20); a
    // null offset is read back later as an empty string.
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, pointed, QX_ASSEM_find_occurrence(pointed, peg_point),
                                        0, target, nullptr, &made),
              0);
    // The fix keeps held at its start, (0, 0, 90).
    ASSERT_EQ(QX_POSN_create_fix(held, &made), 0);
    // A mating condition's constraint is kept by its condition, not a second time as a direct one.
    tag_t conditioned = add_component(base, peg, shifted(40, 40, 40));
    QX_ASSEM_mating_condition_t mc;
    QX_ASSEM_init_mc(&mc);
    mc.mated_object = QX_ASSEM_ask_inst_of_part_occ(conditioned);
    mc.num_constraints = 1;
    mc.constraints[0] = {QX_ASSEM_MATE,
                         2,
                         2,
                         face_facing(peg_body, 0, 0, -1),
                         conditioned,
                         face_facing(base_body, 0, 0, 1),
                         0,
                         0,
                         ""};
    ASSERT_EQ(QX_ASSEM_apply_mc_data(&mc), 0);
    int status = 0;
    // One solve places all three directly constrained components.
    ASSERT_EQ(QX_POSN_solve(base, &status), 0);
    EXPECT_EQ(status, QX_POSN_SOLVED);
    // The distance moves seated only along Z, so X and Y keep their start values 10 and 10.
    const std::array<double, 3> seated_at{10, 10, 22}, pointed_at{60, 30, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mating_origin_of(seated)[i], seated_at[i], kTol);
        EXPECT_NEAR(mating_origin_of(pointed)[i], pointed_at[i], kTol);
    }
    ASSERT_EQ(QX_PART_save(base), 0);
    // Closing everything invalidates every tag, so the occurrences are found again after opening.
    ASSERT_EQ(QX_PART_close_all(), 0);

    ASSERT_EQ(QX_PART_open(base_file.c_str(), &base, nullptr), 0);
    tag_t* children = nullptr;
    // The four components come back in the order they were added, which the assignments below rely
    // on.
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(QX_ASSEM_ask_root_part_occ(base), &children), 4);
    seated = children[0];
    pointed = children[1];
    held = children[2];
    conditioned = children[3];
    QX_free(children);
    int n_conditioned = 0;
    tag_t* list = nullptr;
    // The condition's constraint is still listed among the occurrence's constraints after
    // reopening, but not among its direct ones.
    ASSERT_EQ(QX_POSN_ask_occ_constraints(conditioned, &n_conditioned, &list), 0);
    EXPECT_EQ(n_conditioned, 1);
    QX_free(list);
    ASSERT_EQ(QX_POSN_ask_direct_constraints(conditioned, &n_conditioned, &list), 0);
    EXPECT_EQ(n_conditioned, 0);
    QX_free(list);
    // Each occurrence's constraint with its type, sides and offset.
    struct Want {
        tag_t occ;
        int type;
        int moving_subtype; // 0: none (a fix)
        const char* offset;
    };
    // One row per directly constrained component, with the type, moving object kind and offset
    // each should have kept.
    for (const Want& want : {Want{seated, QX_POSN_DISTANCE, 1, "2"}, Want{pointed, QX_POSN_MATE, 2, ""},
                             Want{held, QX_POSN_FIX, 0, ""}}) {
        int n = 0;
        tag_t* list = nullptr;
        ASSERT_EQ(QX_POSN_ask_occ_constraints(want.occ, &n, &list), 0);
        ASSERT_EQ(n, 1) << want.type;
        int type = -1;
        // fixed_occ starts at 1 so the check that it is 0 proves the call wrote it.
        tag_t moving_occ = 0, moving_object = 0, fixed_occ = 1, fixed_object = 0;
        char* offset = nullptr;
        ASSERT_EQ(QX_POSN_ask_constraint(list[0], &type, &moving_occ, &moving_object, &fixed_occ,
                                         &fixed_object, &offset),
                  0);
        // The tag is kept before the list is freed, for the half-space queries below.
        const tag_t constraint = list[0];
        QX_free(list);
        EXPECT_EQ(type, want.type);
        EXPECT_EQ(moving_occ, want.occ);
        // Every fixed side is the base's own geometry, so no fixed occurrence was stored.
        EXPECT_EQ(fixed_occ, 0u);
        EXPECT_STREQ(offset, want.offset);
        QX_free(offset);
        // The distance keeps its half-space codes; the others have none.
        int first = -1, second = -1;
        // The fix is skipped; the mate is asked too and must report code 0 for both sides.
        if (want.type != QX_POSN_FIX) {
            ASSERT_EQ(QX_POSN_ask_half_space(constraint, 0, &first), 0);
            ASSERT_EQ(QX_POSN_ask_half_space(constraint, 1, &second), 0);
            EXPECT_EQ(first, want.type == QX_POSN_DISTANCE ? 2 : 0);
            EXPECT_EQ(second, want.type == QX_POSN_DISTANCE ? 1 : 0);
        }
        // A fix has no objects on either side, so it is checked and left here.
        if (want.moving_subtype == 0) {
            EXPECT_EQ(moving_object, 0u);
            EXPECT_EQ(fixed_object, 0u);
            continue;
        }
        // The moving side is the peg's object seen through the occurrence; the fixed side the base's.
        EXPECT_EQ(QX_ASSEM_ask_part_occurrence(moving_object), want.occ);
        tag_t prototype = QX_ASSEM_ask_prototype_of_occ(moving_object);
        EXPECT_EQ(qx::find_object(prototype)->part, QX_ASSEM_ask_prototype_of_occ(want.occ));
        EXPECT_EQ(qx::find_object(fixed_object)->part, base);
        double uv[2] = {0, 0}, p[3], d[3];
        if (want.type == QX_POSN_DISTANCE) {
            // After reopening, the distance still joins the peg's downward face to the base's
            // upward face.
            ASSERT_EQ(QX_MODL_ask_face_props(prototype, uv, p, d), 0);
            EXPECT_NEAR(d[2], -1, kTol);
            ASSERT_EQ(QX_MODL_ask_face_props(fixed_object, uv, p, d), 0);
            EXPECT_NEAR(d[2], 1, kTol);
        }
    }
    // Moved away, the components come back to where the constraints held them.
    const double away[3] = {300, 300, 300}, axes[6] = {1, 0, 0, 0, 1, 0};
    // held is not moved, so its check below shows that solving leaves a fixed component alone.
    ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(seated), away, axes), 0);
    ASSERT_EQ(QX_ASSEM_reposition_instance(QX_ASSEM_ask_inst_of_part_occ(pointed), away, axes), 0);
    ASSERT_EQ(QX_POSN_solve(base, &status), 0);
    EXPECT_EQ(status, QX_POSN_SOLVED);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mating_origin_of(pointed)[i], pointed_at[i], kTol) << i;
        EXPECT_NEAR(mating_origin_of(held)[i], (std::array<double, 3>{0, 0, 90})[i], kTol) << i;
    }
    // The distance holds the peg's bottom 2 above the plate; it keeps its place across the plate.
    EXPECT_NEAR(mating_origin_of(seated)[2], 22, kTol);
    ASSERT_EQ(QX_PART_close_all(), 0);
}

// A distance between planes lies on the side of the fixed plane that its second geometry's
// half-space code names (1 along the plane's normal, 2 against it), else on the side the moving
// plane lies on; the first geometry's code turns the moving face towards the fixed plane (2: the
// component behind its face) or away from it (1). The pin's bottom face kept 5 from the plate's
// top (z 20).
TEST_F(GeomMating, HalfSpacesChooseTheSideOfADistance) {
    // One row per choice of side: the pin's start height, the two half-space codes, and the
    // expected bottom height and Z-axis direction.
    struct Case {
        double from;
        int first, second;
        double z;  // the pin's origin (its bottom face) after solving
        double up; // the pin's Z axis after solving
    } cases[] = {
        {60, 0, 0, 25, 1}, {-60, 0, 0, 15, 1}, {-60, 2, 1, 25, 1}, {60, 2, 2, 15, -1}, {-60, 1, 1, 25, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.first << c.second);
        // Each case starts from the same X and Y with an unrotated placement, so only the start
        // height differs.
        const double at[3] = {20, 30, c.from}, axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(instance, at, axes), 0);
        tag_t made = 0;
        ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_DISTANCE, occ,
                                            QX_ASSEM_find_occurrence(occ, face_with_z(pin, -1)), 0,
                                            face_with_z(plate, 1), "5", &made),
                  0);
        ASSERT_EQ(QX_POSN_set_half_space(made, 0, c.first), 0);
        ASSERT_EQ(QX_POSN_set_half_space(made, 1, c.second), 0);
        int status = 0;
        ASSERT_EQ(QX_POSN_solve(part, &status), 0);
        EXPECT_EQ(status, QX_POSN_SOLVED);
        double origin[3], matrix[9];
        ASSERT_EQ(QX_ASSEM_ask_instance_position(instance, origin, matrix), 0);
        EXPECT_NEAR(origin[2], c.z, 1e-6);
        // matrix[8] is the Z component of the instance's Z axis: 1 upright, -1 turned over.
        EXPECT_NEAR(matrix[8], c.up, 1e-6);
        // Deleted each round so the next case solves with only its own distance.
        ASSERT_EQ(QX_POSN_delete_constraint(made), 0);
    }
    tag_t fix = 0;
    ASSERT_EQ(QX_POSN_create_fix(occ, &fix), 0);
    // A geometry index of 2, or a half-space code of 3, is refused as a bad argument; a body that
    // is not a constraint is refused with its own error.
    EXPECT_EQ(QX_POSN_set_half_space(fix, 2, 1), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_POSN_set_half_space(fix, 0, 3), QX_MODL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_POSN_set_half_space(plate, 0, 1), QX_POSN_ERR_NOT_A_CONSTRAINT);
}

TEST_F(GeomMating, SuppressedConstraintsAreShownButNotSolvedAndStayInTheFile) {
    ortz::test::TempDir dir{"geom"};
    std::string peg_file = (dir / "peg.prt").string(), holder_file = (dir / "holder.prt").string(),
                top_file = (dir / "top.prt").string();
    tag_t peg = 0, holder = 0, top = 0;
    ASSERT_EQ(QX_PART_new(peg_file.c_str(), 1, &peg), 0);
    set_work(peg);
    tag_t peg_body = body_of(block(-5, -5, 0, "10", "10", "30"));
    tag_t bottom = face_facing(peg_body, 0, 0, -1);
    ASSERT_EQ(QX_PART_save(peg), 0);
    ASSERT_EQ(QX_PART_new(holder_file.c_str(), 1, &holder), 0);
    set_work(holder);
    tag_t holder_body = body_of(block(0, 0, 0, "100", "80", "20"));
    tag_t seated = add_component(holder, peg, shifted(10, 10, 50));
    tag_t seat = 0;
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_DISTANCE, seated, QX_ASSEM_find_occurrence(seated, bottom), 0,
                                        face_facing(holder_body, 0, 0, 1), "2", &seat),
              0);
    int suppressed = -1, status = 0;
    // A newly made constraint is not suppressed.
    ASSERT_EQ(QX_POSN_ask_suppressed(seat, &suppressed), 0);
    EXPECT_EQ(suppressed, 0);
    ASSERT_EQ(QX_POSN_set_suppressed(seat, 1), 0);
    // With its only constraint suppressed the holder has nothing to solve, so seated stays at its
    // start height of 50.
    ASSERT_EQ(QX_POSN_solve(holder, &status), 0);
    EXPECT_EQ(status, QX_POSN_NOTHING_TO_SOLVE);
    EXPECT_NEAR(mating_origin_of(seated)[2], 50, kTol); // not moved
    // The holder is saved with the constraint still suppressed, which the reopen below checks.
    ASSERT_EQ(QX_PART_save(holder), 0);
    ASSERT_EQ(QX_PART_new(top_file.c_str(), 1, &top), 0);
    set_work(top);
    tag_t holder_occ = add_component(top, holder, shifted(0, 0, 0));

    // Shown on the peg as the top part sees it, not on the holder above it.
    tag_t* children = nullptr;
    // holder_occ's single child is the peg as the top part sees it.
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(holder_occ, &children), 1);
    tag_t peg_in_top = children[0];
    QX_free(children);
    // Lists the constraints shown on an occurrence, turned into a vector by take; any failure is
    // recorded as a test failure.
    auto displayed = [](tag_t occurrence) {
        int n = 0;
        tag_t* list = nullptr;
        EXPECT_EQ(QX_POSN_ask_displayed_constraints(occurrence, &n, &list), 0);
        return take(n, list);
    };
    // The constraint is shown on both views of the peg, the top part's and the holder's, and not
    // on the holder component that owns it.
    EXPECT_EQ(displayed(peg_in_top), std::vector<tag_t>{seat});
    EXPECT_EQ(displayed(seated), std::vector<tag_t>{seat});
    EXPECT_TRUE(displayed(holder_occ).empty());
    int n = 0;
    tag_t* list = nullptr;
    // A body is not an occurrence, so asking it for displayed constraints fails.
    EXPECT_EQ(QX_POSN_ask_displayed_constraints(holder_body, &n, &list), QX_POSN_ERR_INVALID_OCC);
    EXPECT_EQ(QX_POSN_set_suppressed(holder_body, 0), QX_POSN_ERR_NOT_A_CONSTRAINT);
    ASSERT_EQ(QX_PART_close_all(), 0);

    // Reopened, the constraint is still suppressed; unsuppressed, it seats the peg.
    ASSERT_EQ(QX_PART_open(holder_file.c_str(), &holder, nullptr), 0);
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(QX_ASSEM_ask_root_part_occ(holder), &children), 1);
    seated = children[0];
    QX_free(children);
    // After reopening, the suppressed constraint is still the peg's only constraint.
    ASSERT_EQ(QX_POSN_ask_occ_constraints(seated, &n, &list), 0);
    EXPECT_EQ(n, 1);
    QX_free(list);
    std::vector<tag_t> kept = displayed(seated);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(QX_POSN_ask_suppressed(kept[0], &suppressed), 0);
    EXPECT_EQ(suppressed, 1);
    // Unsuppressed, the next solve seats the peg 2 above the holder's top: 20 + 2 = 22.
    ASSERT_EQ(QX_POSN_set_suppressed(kept[0], 0), 0);
    ASSERT_EQ(QX_POSN_solve(holder, &status), 0);
    EXPECT_EQ(status, QX_POSN_SOLVED);
    EXPECT_NEAR(mating_origin_of(seated)[2], 22, kTol);
    ASSERT_EQ(QX_PART_close_all(), 0);
}

TEST_F(GeomMating, TheConstraintsCommandMatesEachPickedPair) {
    auto& user = qx::scripted_user();
    // The pin's bottom face as seen through its occurrence, the object the scripted user picks.
    tag_t pin_bottom = QX_ASSEM_find_occurrence(occ, face_with_z(pin, -1));
    // One object alone is no pair; the second pick seats the pin on the plate; a response closes.
    user.pick({pin_bottom}).pick({pin_bottom, face_with_z(plate, 1)}).answer_response(2);
    int made = -1;
    // made receives the number of constraints the command created.
    ASSERT_EQ(QX_UI_run_host_command(QX_UI_CONSTRAINTS_COMMAND, &made), 0);
    EXPECT_EQ(made, 1);
    // The pair seats the pin's bottom on the plate's top with no gap, at 20.
    EXPECT_NEAR(z_of_pin(), 20, 1e-6);
    // All scripted input was used and exactly one fault was recorded; clear resets the scripted
    // user for what follows.
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_EQ(user.faults().size(), 1u);
    user.clear();
    // An installed behaviour takes the command's place; an unknown command ends at once.
    qx::install_command_behaviour(QX_UI_CONSTRAINTS_COMMAND, [](const qx::CommandContext&) { return 7; });
    ASSERT_EQ(QX_UI_run_host_command(QX_UI_CONSTRAINTS_COMMAND, &made), 0);
    EXPECT_EQ(made, 7);
    // Installing nullptr removes the behaviour, so the built-in command runs again.
    qx::install_command_behaviour(QX_UI_CONSTRAINTS_COMMAND, nullptr);
    // An unknown command still succeeds and reports nothing made; only a null name is an error.
    ASSERT_EQ(QX_UI_run_host_command("UI_NO_SUCH_COMMAND", &made), 0);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(QX_UI_run_host_command(nullptr, &made), QX_UI_ERR_BAD_ARGUMENT);
}

} // namespace

// A mating condition of an assembly opened without its components is not made again; saving the
// assembly then writes it back as it was read.
TEST_F(GeomMating, ConditionsOfUnloadedComponentsStayInTheFile) {
    ortz::test::TempDir dir{"geom"};
    std::string peg_file = (dir / "peg.prt").string(), base_file = (dir / "base.prt").string();
    tag_t peg = 0, base = 0;
    ASSERT_EQ(QX_PART_new(peg_file.c_str(), 1, &peg), 0);
    set_work(peg);
    tag_t peg_body = body_of(block(-5, -5, 0, "10", "10", "30"));
    ASSERT_EQ(QX_PART_save(peg), 0);
    ASSERT_EQ(QX_PART_new(base_file.c_str(), 1, &base), 0);
    set_work(base);
    tag_t base_body = body_of(block(0, 0, 0, "100", "80", "20"));
    tag_t conditioned = add_component(base, peg, shifted(40, 40, 40));
    QX_ASSEM_mating_condition_t mc;
    QX_ASSEM_init_mc(&mc);
    mc.mated_object = QX_ASSEM_ask_inst_of_part_occ(conditioned);
    mc.num_constraints = 1;
    mc.constraints[0] = {QX_ASSEM_MATE,
                         2,
                         2,
                         face_facing(peg_body, 0, 0, -1),
                         conditioned,
                         face_facing(base_body, 0, 0, 1),
                         0,
                         0,
                         ""};
    // The applied condition is saved in the base part's file; closing everything lets the base be
    // reopened on its own.
    ASSERT_EQ(QX_ASSEM_apply_mc_data(&mc), 0);
    ASSERT_EQ(QX_PART_save(base), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    // Parses the saved file without throwing: anything that is not a JSON object, parse failure
    // included, gives null, and an object without mating_conditions gives an empty array.
    auto conditions = [&] {
        nlohmann::json file = nlohmann::json::parse(ortz::test::read_file(base_file), nullptr, false);
        nlohmann::json out =
            file.is_object() ? file.value("mating_conditions", nlohmann::json::array()) : nlohmann::json();
        return out;
    };
    const nlohmann::json saved = conditions();
    ASSERT_EQ(saved.size(), 1u);

    // alone copies the current options with component loading switched off; options is kept to be
    // restored.
    QX_ASSEM_options_t options{}, alone{};
    ASSERT_EQ(QX_ASSEM_ask_assem_options(&options), 0);
    alone = options;
    alone.load_components = 0;
    ASSERT_EQ(QX_ASSEM_set_assem_options(&alone), 0);
    // Opened without its components, then saved at once, so any change to the condition can only
    // come from that save.
    ASSERT_EQ(QX_PART_open(base_file.c_str(), &base, nullptr), 0);
    ASSERT_EQ(QX_PART_save(base), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    // The original options are restored so later tests load components again.
    ASSERT_EQ(QX_ASSEM_set_assem_options(&options), 0);
    // The same condition: its constraint's side in the unloaded component as it was written (the
    // objects of the assembly itself are numbered by this save).
    const nlohmann::json again = conditions();
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(again[0].at("constraints").size(), 1u);
    // Any key that differs is named in the failure message.
    for (const char* key : {"from", "from_occ", "mate", "from_type", "to_type"})
        EXPECT_EQ(again[0]["constraints"][0].at(key), saved[0]["constraints"][0].at(key)) << key;
}
