// Position codes, the WCS on a picked plane, the points a data sheet asks for and the copies of a
// point pattern, on real faces and points.
#include "placement_fixture.h"

#include "ortzcomint/std_position.h"
#include "ortzshare/strlist.h"
#include "qx/csys.h"
#include "qx/families.h"
#include "qx/mating.h"
#include "qx/positioning.h"
#include "qx/taglist.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using ortz::test::Table;

// Plate of 100 x 80 x 20 placed in top at x 10, so its top face's centre is (60, 40, 20) in
// absolute coordinates. Top is left as the work part.
class StdPosition : public PlacementFixture {
protected:
    void SetUp() override {
        PlacementFixture::SetUp();
        plate = make("plate.prt");
        plate_body = block(plate, {0, 0, 0}, {"100", "80", "20"});
        top = make("top.prt");
        add(top, "plate.prt", {10, 0, 0});
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        plate_occ = QX_ASSEM_ask_first_occ_of_part(top, plate);
    }
    // Sets the WCS from an origin and nine matrix values. The tests treat the first three values
    // as X and the next three as Y.
    static void set_wcs(std::array<double, 3> origin, std::array<double, 9> m) {
        tag_t matrix = NULL_TAG, csys = NULL_TAG;
        ASSERT_EQ(QX_CSYS_create_matrix(m.data(), &matrix), 0);
        ASSERT_EQ(QX_CSYS_create_temp_csys(origin.data(), matrix, &csys), 0);
        ASSERT_EQ(QX_CSYS_set_wcs(csys), 0);
    }
    // Returns the WCS as 12 values: origin in 0 to 2, then X in 3 to 5, Y in 6 to 8 and Z in 9 to
    // 11.
    static std::array<double, 12> wcs() {
        std::array<double, 12> w{};
        QX_CSYS_ask_wcs_info(w.data(), w.data() + 3);
        return w;
    }
    tag_t plate = NULL_TAG, plate_body = NULL_TAG, top = NULL_TAG, plate_occ = NULL_TAG;
};

// Texts map to codes case-sensitively: "POINT" gives 1002 but "Point" gives 1003, the same as an
// unknown text such as "anything".
TEST_F(StdPosition, CodesOfThePositionTexts) {
    struct Case {
        const char* text;
        int code;
    } cases[] = {{"WCS", 1000},  {"POINT", 1002},    {"Point", 1003},      {"anything", 1003},
                 {"MATE", 1004}, {"ABSOLUTE", 1006}, {"REPOSITION", 1007}, {"POINT PATTERN", 1008}};
    for (const Case& c : cases) {
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        EXPECT_EQ(zb_std_position1(c.text, origin, axes, nullptr), c.code) << c.text;
    }
}

TEST_F(StdPosition, WcsXyDropsTheHeightAndAbsoluteResetsTheWcs) {
    // WCS origin (5, 6, 50), with X along absolute Y and Y along absolute -X.
    set_wcs({5, 6, 50}, {0, 1, 0, -1, 0, 0, 0, 0, 1});
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    // "WCS" copies the WCS: origin z 50, axes[1] = 1 from X and axes[3] = -1 from Y.
    ASSERT_EQ(zb_std_position1("WCS", origin, axes, nullptr), 1000);
    EXPECT_NEAR(origin[2], 50, 1e-9);
    EXPECT_NEAR(axes[1], 1, 1e-9);
    EXPECT_NEAR(axes[3], -1, 1e-9);
    // "WCS_XY" keeps x 5 but sets z to 0.
    ASSERT_EQ(zb_std_position1("WCS_XY", origin, axes, nullptr), 1005);
    EXPECT_NEAR(origin[0], 5, 1e-9);
    EXPECT_NEAR(origin[2], 0, 1e-9);
    // "ABSOLUTE" resets the WCS: origin z 0 and X = (1, 0, 0).
    ASSERT_EQ(zb_std_position1("ABSOLUTE", origin, axes, nullptr), 1006);
    std::array<double, 12> w = wcs();
    EXPECT_NEAR(w[2], 0, 1e-12);
    EXPECT_NEAR(w[3], 1, 1e-12);
}

TEST_F(StdPosition, PlaneOnAPickedFace) {
    // The top face is picked through plate_occ, so the plane's origin lands at x 10 + 50 = 60 and
    // z 20.
    tag_t top_face = QX_ASSEM_find_occurrence(plate_occ, face_along(plate_body, {0, 0, 1}));
    qx::scripted_user().pick({top_face});
    double origin[3] = {0, 0, 0}, axes[6] = {0, 0, 0, 0, 0, 0};
    tag_t plane = NULL_TAG;
    ASSERT_EQ(zb_std_position1("PLANE", origin, axes, &plane), 1001);
    EXPECT_EQ(plane, top_face);
    std::array<double, 12> w = wcs();
    EXPECT_NEAR(w[2], 20, 1e-9); // on the face
    EXPECT_NEAR(w[0], 60, 1e-9); // at its centre
    EXPECT_NEAR(w[11], 1, 1e-9); // Z along the normal
    // The returned X and Y axes are perpendicular.
    EXPECT_NEAR(axes[0] * axes[3] + axes[1] * axes[4] + axes[2] * axes[5], 0, 1e-9);

    // A side face: X = Z x N, Y = N x X.
    tag_t side = QX_ASSEM_find_occurrence(plate_occ, face_along(plate_body, {1, 0, 0}));
    // With N = (1, 0, 0): X = (0, 0, 1) x N = (0, 1, 0), giving axes[1] = 1. Y = N x X = (0, 0,
    // 1), giving axes[5] = 1.
    qx::scripted_user().pick({side});
    ASSERT_EQ(zb_std_position1("PLANE", origin, axes, &plane), 1001);
    EXPECT_NEAR(axes[1], 1, 1e-9);
    EXPECT_NEAR(axes[5], 1, 1e-9);

    // Nothing picked: no plane.
    qx::scripted_user().answer_response(2);
    EXPECT_EQ(zb_std_position1("PLANE", origin, axes, &plane), -1);

    // An object of type 46 the selection admits, whose plane this host does not give: refused, and
    // the user is told so.
    tag_t family = NULL_TAG;
    const char* columns[] = {"NAME"};
    ASSERT_EQ(QX_FAM_create_family(QX_ASSEM_ask_prototype_of_occ(plate_occ), "sizes", 1, columns, 0, &family),
              0);
    qx::scripted_user().pick({family});
    EXPECT_EQ(zb_std_position1("PLANE", origin, axes, &plane), -1);
    EXPECT_TRUE(qx::transcript_has_text("gives no plane to add the standard part on"));
}

// The WCS put on a face: its origin at the face's centre, Z along the face's normal, X and Y by
// the absolute axis the normal runs along; faces seen through an occurrence (the plate at x 10,
// and a second one turned 30 degrees about Z at x 300) and faces of the work part itself when
// that is the plate, placed away from the displayed part's origin.
TEST_F(StdPosition, ChangeFaceViewPutsTheWcsOnTheFace) {
    // Second plate at x 300, turned 30 degrees about Z: X = (c, s, 0), Y = (-s, c, 0).
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    add(top, "plate.prt", {300, 0, 0}, {c, s, 0, -s, c, 0});
    int n = 0;
    tag_t* occs = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, plate, &n, &occs), 0);
    ASSERT_EQ(n, 2);
    // The order of occurrences is not relied on; turned is whichever one is not plate_occ.
    tag_t turned = occs[0] == plate_occ ? occs[1] : occs[0];
    QX_free(occs);
    struct Case {
        const char* name;
        tag_t occurrence;             // NULL_TAG: the plate is the work part, its own face
        std::array<double, 3> normal; // of the plate's face, in the plate
        std::array<double, 3> origin; // the face's centre, absolute
        std::array<double, 3> x, y;   // the WCS axes
    };
    // The top face's centre (50, 40, 20) in the plate maps through the turn to (300 + 50c - 40s,
    // 50s + 40c, 20).
    const double rc[3] = {300 + 50 * c - 40 * s, 50 * s + 40 * c, 20};
    // For the bottom, Z points down, so with X = (1, 0, 0) the Y axis is (0, -1, 0).
    const Case cases[] = {
        {"top", plate_occ, {0, 0, 1}, {60, 40, 20}, {1, 0, 0}, {0, 1, 0}},
        {"bottom", plate_occ, {0, 0, -1}, {60, 40, 0}, {1, 0, 0}, {0, -1, 0}},
        {"right side", plate_occ, {1, 0, 0}, {110, 40, 10}, {0, 1, 0}, {0, 0, 1}},
        {"front side", plate_occ, {0, -1, 0}, {60, 0, 10}, {1, 0, 0}, {0, 0, 1}},
        {"top of the work part", NULL_TAG, {0, 0, 1}, {60, 40, 20}, {1, 0, 0}, {0, 1, 0}},
        {"right side of the work part", NULL_TAG, {1, 0, 0}, {110, 40, 10}, {0, 1, 0}, {0, 0, 1}},
        {"top of the turned plate", turned, {0, 0, 1}, {rc[0], rc[1], rc[2]}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& k : cases) {
        // Each case starts from the absolute WCS, so none inherits the WCS the previous case set.
        set_wcs({0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
        tag_t face = face_along(plate_body, k.normal);
        // A face seen through an occurrence is used with top as the work part; the plate's own
        // face needs the plate as the work part. Top is restored before the WCS is read.
        if (k.occurrence != NULL_TAG) {
            face = QX_ASSEM_find_occurrence(k.occurrence, face);
            ASSERT_EQ(ASSY_set_work_part(top), 0);
        } else {
            ASSERT_EQ(ASSY_set_work_part(plate), 0);
        }
        EXPECT_EQ(zb_change_face_view(face), 0) << k.name;
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        std::array<double, 12> w = wcs();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(w[i], k.origin[i], 1e-6) << k.name << " origin " << i;
            EXPECT_NEAR(w[3 + i], k.x[i], 1e-6) << k.name << " X " << i;
            EXPECT_NEAR(w[6 + i], k.y[i], 1e-6) << k.name << " Y " << i;
        }
    }
    // The turned plate's right side runs along no axis: Z along its normal, from its centre.
    tag_t side = QX_ASSEM_find_occurrence(turned, face_along(plate_body, {1, 0, 0}));
    EXPECT_EQ(zb_change_face_view(side), 0);
    std::array<double, 12> w = wcs();
    // The right side's centre (100, 40, 10) maps to (300 + 100c - 40s, 100s + 40c, 10). Its normal
    // (c, s, 0) makes Z horizontal, and either sign is accepted.
    EXPECT_NEAR(w[0], 300 + 100 * c - 40 * s, 1e-6);
    EXPECT_NEAR(w[1], 100 * s + 40 * c, 1e-6);
    EXPECT_NEAR(w[2], 10, 1e-6);
    EXPECT_NEAR(std::abs(w[9] * c + w[10] * s), 1, 1e-6);
    EXPECT_NEAR(w[11], 0, 1e-6);
}

TEST_F(StdPosition, SheetPicksGiveTheDepthBelowTheWcs) {
    // The sheet has two ZB_PICK expressions, DEPTH first and HEIGHT second, with L=5 between them.
    ortz::test::write_workbook(
        dir / "pin.xls", "PIN",
        Table{{"PARAMETERS"}, {"D"}, {"1"}, {"EXPRESSIONS"}, {"DEPTH=ZB_PICK"}, {"L=5"}, {"HEIGHT=ZB_PICK"}});
    sheet_table sheet{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec("pin.xls").c_str(), &sheet), 0);
    // DEPTH's pick at z -12.5 gives "12.500000". HEIGHT gets response 2 instead of a point, so the
    // call returns -1 with names holding only DEPTH, then a null.
    qx::scripted_user().answer_point({3, 4, -12.5});
    qx::scripted_user().answer_response(2);
    char** names = nullptr;
    char** values = nullptr;
    EXPECT_EQ(zb_std_pick_sheet_points(&sheet, &names, &values), -1);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "DEPTH");
    EXPECT_STREQ(values[0], "12.500000");
    EXPECT_EQ(names[1], nullptr);
    EXPECT_TRUE(shown("Pick up a point for <HEIGHT>:"));
    // The name and value lists are freed with zb_free_str_list and the sheet with
    // sheet_release_memo.
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    sheet_release_memo(&sheet);
}

TEST_F(StdPosition, PatternCopiesSitOnTheirPointsAndFollowTheirSwitches) {
    tag_t pin = make("pin.prt");
    block(pin, {-2, -2, 0}, {"4", "4", "10"});
    tag_t pattern = make("pattern.prt");
    ASSERT_EQ(ASSY_set_work_part(pattern), 0);
    // Sixteen points at (10n, 5, 0), named V1 to V16, each with POINT_PATTERN = 1. The expression
    // created next switches the third.
    for (int n = 1; n <= 16; ++n) {
        double at[3] = {10.0 * n, 5.0, 0};
        tag_t point = NULL_TAG;
        ASSERT_EQ(QX_CURVE_create_point(at, &point), 0);
        char name[16];
        std::snprintf(name, sizeof name, "V%d", n);
        QX_OBJ_set_name(point, name);
        QX_ATTR_assign_integer(point, "POINT_PATTERN", 1);
    }
    tag_t e = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(pattern, "POINTPATTERN_3_ON_OFF=0", &e), 0);
    // The display part is recorded so the end can check that building the pattern leaves it
    // unchanged.
    tag_t display = QX_PART_ask_display_part();
    tag_t first = add(pattern, "pin.prt");
    ASSERT_NE(first, NULL_TAG);
    qx_list_p_t list = nullptr;
    ASSERT_EQ(QX_LIST_create(&list), 0);
    // list gets 16 entries and the pattern holds 16 pin occurrences; occurrence i sits at x 10(i +
    // 1), y 5.
    ASSERT_EQ(zb_std_add_pattern_instances(pattern, spec("pin.prt").c_str(), "", "PIN", list), 0);
    int count = 0;
    QX_LIST_ask_count(list, &count);
    EXPECT_EQ(count, 16);
    int n = 0;
    tag_t* occs = nullptr;
    QX_ASSEM_ask_occs_of_part(pattern, pin, &n, &occs);
    ASSERT_EQ(n, 16);
    for (int i = 0; i < n; ++i) {
        std::array<double, 3> o = origin_of(QX_ASSEM_ask_inst_of_part_occ(occs[i]));
        EXPECT_NEAR(o[0], 10.0 * (i + 1), 1e-6) << i;
        EXPECT_NEAR(o[1], 5.0, 1e-6) << i;
    }
    // The third copy follows its switch's definition: suppressed while the switch is 0.
    char* text = nullptr;
    // occs[2], on V3, carries the switch's definition as its suppression expression; occs[3] has
    // empty text.
    ASSERT_EQ(QX_ASSEM_ask_suppress_exp(QX_ASSEM_ask_inst_of_part_occ(occs[2]), &text), 0);
    EXPECT_STREQ(text, "POINTPATTERN_3_ON_OFF=0");
    QX_free(text);
    ASSERT_EQ(QX_ASSEM_ask_suppress_exp(QX_ASSEM_ask_inst_of_part_occ(occs[3]), &text), 0);
    EXPECT_STREQ(text, "");
    QX_free(text);
    // Updates the pattern part before reading each copy's suppression state, then compares the
    // states with want index by index.
    auto suppressed = [&](std::vector<int> want) {
        ASSERT_EQ(ASSY_set_work_part(pattern), 0);
        ASSERT_EQ(QX_MODL_update(), 0);
        for (int i = 0; i < n; ++i) {
            int state = -1;
            QX_ASSEM_ask_suppress_state(QX_ASSEM_ask_inst_of_part_occ(occs[i]), &state);
            EXPECT_EQ(state, want[std::size_t(i)]) << i;
        }
    };
    std::vector<int> third(16, 0);
    third[2] = 1;
    suppressed(third);
    // With the switch set to 1 and the part updated, no copy is suppressed.
    ASSERT_EQ(QX_EXP_edit_right_side(e, "1"), 0);
    suppressed(std::vector<int>(16, 0));
    QX_free(occs);
    QX_LIST_delete(&list);
    EXPECT_EQ(QX_PART_ask_display_part(), display);
}

// A point passes the filter only if it has the POINT_PATTERN attribute. A value of 0 still passes,
// so having the attribute decides, not its value.
TEST_F(StdPosition, PatternPointFilterNeedsTheAttribute) {
    tag_t pattern = make("pattern.prt");
    ASSERT_EQ(ASSY_set_work_part(pattern), 0);
    double at[3] = {1, 2, 3};
    tag_t plain = NULL_TAG, marked = NULL_TAG;
    QX_CURVE_create_point(at, &plain);
    QX_CURVE_create_point(at, &marked);
    QX_ATTR_assign_integer(marked, "POINT_PATTERN", 0);
    int type[3] = {2, 0, 0};
    EXPECT_EQ(zb_std_pattern_point_filter(plain, type, nullptr, 0), 0);
    EXPECT_EQ(zb_std_pattern_point_filter(marked, type, nullptr, 0), 1);
}

} // namespace
