// The position dialog's reference buttons, association buttons, cancel and decimal places, each
// checked by where the part ends up or what the dialog left behind, on a plate that stands at
// its own origin and on one placed elsewhere in the assembly (and on an inch plate).
#include "placement_fixture.h"

#include "ortzcomint/smart_position.h"
#include "qx/mating.h"
#include "qx/positioning.h"
#include "qx/smart_objects.h"

#include <fstream>
#include <sstream>

namespace {

using qx::DialogView;

struct Placing {
    const char* name;
    std::array<double, 3> plate_at; // where the plate's instance stands in the top part
    int units;
};
void PrintTo(const Placing& p, std::ostream* out) {
    *out << p.name;
}

// top -> plate (100 x 80 x 20 on its own origin, placed at plate_at) and a pin placed on the
// plate's top face at (30, 25) of the plate.
class PositionCallbacks : public PlacementFixture, public ::testing::WithParamInterface<Placing> {
protected:
    void SetUp() override {
        PlacementFixture::SetUp();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        const Placing& p = GetParam();
        tag_t plate = make("plate.prt", p.units);
        tag_t plate_body = block(plate, {0, 0, 0}, {"100", "80", "20"});
        tag_t pin = make("pin.prt", p.units);
        block(pin, {-5, -5, 0}, {"10", "10", "30"});
        top = make("top.prt", p.units);
        add(top, "plate.prt", p.plate_at);
        pin_inst = add(top, "pin.prt", at(30, 25));
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        tag_t plate_occ = QX_ASSEM_ask_first_occ_of_part(top, plate);
        pin_occ = QX_ASSEM_ask_first_occ_of_part(top, pin);
        top_face = QX_ASSEM_find_occurrence(plate_occ, face_along(plate_body, {0, 0, 1}));
    }
    // A point of the plate's top face in the top part's coordinates.
    std::array<double, 3> at(double x, double y) const {
        const auto& o = GetParam().plate_at;
        return {o[0] + x, o[1] + y, o[2] + 20};
    }
    int place() {
        std::array<double, 3> position = at(30, 25);
        tag_t datum = NULL_TAG;
        int top_view = 0;
        return kq_so_create_plane_position(top_face, NULL_TAG, position.data(), pin_occ, &datum, &top_view);
    }
    void expect_pin_at(double x, double y, const std::string& what) const {
        std::array<double, 3> want = at(x, y), got = origin_of(pin_inst);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-6) << what << " axis " << k;
    }
    std::string smart() const {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(pin_occ, "ZB_SMART_POSITION", value, &found);
        return found ? value : "(none)";
    }
    int constraints() const {
        int n = 0;
        tag_t* list = nullptr;
        QX_POSN_ask_direct_constraints(pin_occ, &n, &list);
        QX_free(list);
        return n;
    }
    tag_t top = NULL_TAG, pin_inst = NULL_TAG, pin_occ = NULL_TAG, top_face = NULL_TAG;
};

// A new reference from the face centre or a constructed point: the part stays where it is, D1
// and D2 are measured from the new reference, and typed dimensions then count from it.
TEST_P(PositionCallbacks, ANewReferenceMeasuresFromItAndTypedDimensionsCountFromIt) {
    struct Case {
        const char* name;
        std::function<void(qx::ScriptedUser&)> choose;
        double d1, d2; // measured from the new reference to the pin at (30, 25)
        double x, y;   // the pin after D1 = D2 = 0 is typed
    };
    // A point the user picks as an object: a point of the top part on the plate's face.
    tag_t picked_point = NULL_TAG;
    {
        std::array<double, 3> p = at(70, 60);
        std::string x = std::to_string(p[0]), y = std::to_string(p[1]), z = std::to_string(p[2]);
        ASSERT_EQ(QX_SO_create_point_3_scalars(x.c_str(), y.c_str(), z.c_str(), &picked_point), 0);
    }
    const Case cases[] = {
        {"face centre", [](qx::ScriptedUser& u) { u.activate("FACE_CEN"); }, 20, 15, 50, 40},
        {"point on the face", [this](qx::ScriptedUser& u) { u.activate("NEW_POS").answer_point(at(10, 10)); },
         20, 15, 10, 10},
        {"a picked point object",
         [&](qx::ScriptedUser& u) { u.activate("NEW_POS").answer_point(at(70, 60), -1, picked_point); }, 40,
         35, 70, 60},
        {"point off the face keeps the reference",
         [this](qx::ScriptedUser& u) { u.activate("NEW_POS").answer_point(at(150, 10)); }, 0, 0, 30, 25},
    };
    for (const Case& c : cases) {
        auto& user = qx::scripted_user();
        c.choose(user);
        user.check([&](const DialogView& v) {
                EXPECT_NEAR(v.real("DIM1"), c.d1, 1e-6) << c.name;
                EXPECT_NEAR(v.real("DIM2"), c.d2, 1e-6) << c.name;
                EXPECT_TRUE(v.sensitive("BREAK_ASSOC")) << c.name;
                EXPECT_FALSE(v.sensitive("CREAT_ASSOC")) << c.name;
            })
            .set_value("DIM1", 0.0, QX_STYLER_ACTIVATE_REASON)
            .set_value("DIM2", 0.0, QX_STYLER_ACTIVATE_REASON)
            .press_ok();
        EXPECT_EQ(place(), 2) << c.name;
        EXPECT_EQ(qx::scripted_user().report(), "") << c.name;
        expect_pin_at(c.x, c.y, c.name);
        EXPECT_EQ(smart(), "1") << c.name;
        EXPECT_GT(constraints(), 0) << c.name;
        kq_so_delete_smart_position_data(pin_occ);
        std::array<double, 3> back = at(30, 25);
        const double axes[6] = {1, 0, 0, 0, 1, 0};
        ASSERT_EQ(QX_ASSEM_reposition_instance(pin_inst, back.data(), axes), 0);
    }
    EXPECT_TRUE(shown("The selected point is not on the attached face."));
}

// Break, then create the association again: the part is held again, where it stood.
TEST_P(PositionCallbacks, CreateAssociationAfterABreakHoldsThePartAgain) {
    qx::scripted_user()
        .activate("BREAK_ASSOC")
        .activate("CREAT_ASSOC")
        .check([](const DialogView& v) {
            EXPECT_FALSE(v.sensitive("CREAT_ASSOC"));
            EXPECT_TRUE(v.sensitive("DRAG"));
            EXPECT_NEAR(v.real("DIM1"), 0, 1e-6);
        })
        .set_value("DIM1", 6.0, QX_STYLER_ACTIVATE_REASON)
        .press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_EQ(qx::scripted_user().report(), "");
    EXPECT_EQ(smart(), "1");
    EXPECT_GT(constraints(), 0);
    expect_pin_at(36, 25, "after D1 = 6");
}

// Cancel keeps what the dialog did and writes the plane view into the last-settings file.
TEST_P(PositionCallbacks, CancelKeepsTheMoveAndWritesThePlaneView) {
    std::filesystem::path file = dir / "tmp" / "kq_std_ui_temp.txt";
    {
        std::ofstream out(file);
        out << "StdCatItem=SCREWS\nStdPlaneView=0\n";
    }
    qx::scripted_user()
        .set_value("DIM2", 5.0, QX_STYLER_ACTIVATE_REASON)
        .set_value("TOP_VIEW", 1)
        .press_cancel();
    EXPECT_NE(place(), 2);
    EXPECT_EQ(qx::scripted_user().report(), "");
    expect_pin_at(30, 30, "after cancel");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "StdCatItem=SCREWS\nStdPlaneView=1\n");
}

// The decimal places of the drag's texts come from DECI_PLACE (the drag reads the field itself
// as well, so this holds with or without the field's own callback).
TEST_P(PositionCallbacks, TheDragTextsShowTheChosenDecimalPlaces) {
    std::array<double, 3> via = at(31.3, 25);
    qx::scripted_user()
        .set_value("DECI_PLACE", 1, QX_STYLER_ACTIVATE_REASON)
        .activate("DRAG")
        .answer_position(at(31.3, 25), 0, 1, {via})
        .press_ok();
    EXPECT_EQ(place(), 2);
    EXPECT_EQ(qx::scripted_user().report(), "");
    // Snapped to the increment: 0.5 mm, or 0.02 in an inch part.
    const bool mm = GetParam().units == QX_PART_UNITS_MM;
    expect_pin_at(mm ? 31.5 : 31.3, 25, "after the drag");
    EXPECT_TRUE(shown(mm ? "W =        1.5\n H =        0.0" : "W =        1.3\n H =        0.0"));
}

INSTANTIATE_TEST_SUITE_P(Plates, PositionCallbacks,
                         ::testing::Values(Placing{"AtItsOrigin", {0, 0, 0}, QX_PART_UNITS_MM},
                                           Placing{"PlacedElsewhere", {200, -50, 10}, QX_PART_UNITS_MM},
                                           Placing{"InchPlacedElsewhere", {-12, 7, 3}, QX_PART_UNITS_INCH}),
                         [](const ::testing::TestParamInfo<Placing>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
