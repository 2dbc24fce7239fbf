// What the dialog's Apply installs: a clone or a new component is always a part of its own, so the
// parts already in the project keep their sizes; a baffle added through the dialog gets its length.
#include "std_add_road_fixture.h"

#include "ortzcomint/std_add.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_entry.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class StdAddCopies : public StdAddRoadFixture {
protected:
    static std::string leaf(tag_t part) {
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(part, name);
        std::string s = name;
        return s.substr(s.find_last_of("\\/") + 1);
    }
    static std::string attribute(tag_t part, const char* title) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(part, title, value, &found);
        return found ? value : "(none)";
    }
    tag_t place(tag_t parent, const std::string& file, std::array<double, 3> origin) {
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), "", "", origin.data(), axes, -1,
                                                &instance, nullptr),
                  0);
        return instance;
    }
};

TEST_F(StdAddCopies, AddingByCloneLeavesTheProjectsOwnPartAlone) {
    // The project's own pin: the library's pin taken into the project as EJ-3x100 and used twice.
    fs::copy_file(ortz::test::binary_path("/data/cavora/standard/metric/ejector/ejector_pin.prt"),
                  dir / "ejector_pin.prt");
    tag_t own = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(spec("ejector_pin.prt").c_str(), &own, &status), 0);
    QX_PART_free_load_status(&status);
    ASSERT_EQ(QX_ATTR_assign_string(own, "CATALOG", "EJ-3x100"), 0);
    ASSERT_EQ(QX_PART_save(own), 0);
    const std::string own_bytes = ortz::test::read_file(dir / "ejector_pin.prt");
    place(top, "ejector_pin.prt", {60, 75, 0});
    place(top, "ejector_pin.prt", {140, 75, 0});
    ASSERT_EQ(PART_set_displayed_part(top), 0);

    // A D5 pin at two points: the rename meets the loaded pin, "Yes " goes on by clone.
    choose_ejector_pin("5");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "POINT");
    user.press_apply();
    user.answer_point({10, 20, 0});
    user.answer_question(1);
    user.answer_point({30, 20, 0});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_TRUE(qx::transcript_has_text("Continue adding standard part with clone method?"));

    auto added = components();
    ASSERT_EQ(added.size(), 4u) << qx::transcript_text();
    EXPECT_EQ(QX_ASSEM_ask_child_of_instance(added[0]), own);
    EXPECT_EQ(QX_ASSEM_ask_child_of_instance(added[1]), own);
    tag_t clone = QX_ASSEM_ask_child_of_instance(added[2]);
    EXPECT_EQ(QX_ASSEM_ask_child_of_instance(added[3]), clone);
    ASSERT_NE(clone, own);
    EXPECT_EQ(leaf(clone), "ejector_pin_1.prt");
    EXPECT_DOUBLE_EQ(expression(clone, "PIN_DIA"), 5);
    // The project's pin keeps its size and catalog, in the session and in its file.
    EXPECT_DOUBLE_EQ(expression(own, "PIN_DIA"), 3);
    EXPECT_EQ(attribute(own, "CATALOG"), "EJ-3x100");
    EXPECT_EQ(ortz::test::read_file(dir / "ejector_pin.prt"), own_bytes);
}

TEST_F(StdAddCopies, NewComponentInstallsEveryPickAsAPartOfItsOwn) {
    choose_ejector_pin("5");
    auto& user = qx::scripted_user();
    user.set_value("TOG_INT_NEW", 1);
    user.choose_text("POSITION", "POINT");
    user.press_apply();
    for (double x : {10.0, 30.0, 50.0})
        user.answer_point({x, 20, 0});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto added = components();
    ASSERT_EQ(added.size(), 3u) << qx::transcript_text();
    std::set<std::string> files;
    for (tag_t instance : added) {
        tag_t part = QX_ASSEM_ask_child_of_instance(instance);
        files.insert(leaf(part));
        EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 5);
    }
    EXPECT_EQ(files, (std::set<std::string>{"proj_top_ejector_pin.prt", "proj_top_ejector_pin_1.prt",
                                            "proj_top_ejector_pin_2.prt"}));
}

// A mold with a trim part whose core sheet lies at z 30, and a baffle library model hanging down
// from its origin (MAX_LENGTH along -Z) with its core side and clearances in its attribute.
TEST_F(StdAddCopies, ABaffleAddedThroughTheDialogIsCutToTheCoreSheet) {
    tag_t trim = make("trim.prt");
    ASSERT_EQ(ASSY_set_work_part(trim), 0);
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"100", "80", "30"};
    tag_t feature = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
    int n = 0;
    tag_t* faces = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    for (int i = 0; i < n; ++i) {
        double range[4], uv[2], p[3], d[3];
        QX_MODL_ask_face_uv_minmax(faces[i], range);
        uv[0] = (range[0] + range[1]) / 2, uv[1] = (range[2] + range[3]) / 2;
        QX_MODL_ask_face_props(faces[i], uv, p, d);
        if (std::abs(std::abs(d[2]) - 1) > 1e-9) continue;
        tag_t sheet = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_offset_surface(faces[i], "0", &sheet), 0);
        QX_OBJ_set_name(sheet, d[2] > 0 ? "CORE_TRIM_SHEET" : "CAVITY_TRIM_SHEET");
    }
    QX_free(faces);
    QX_ATTR_assign_string(trim, "ZB_TRIM_PART", "1");
    place(top, "trim.prt", {0, 0, 0});

    fs::create_directories(dir / "lib");
    tag_t baffle = make("lib/baffle.prt");
    tag_t e = NULL_TAG;
    for (const char* text : {"MAX_LENGTH=50", "HOLE_1_DIA=8", "HOLE_2_DIA=6"})
        ASSERT_EQ(QX_EXP_create_in_part(baffle, text, &e), 0);
    double origin[3] = {0, 0, 0}, down[3] = {0, 0, -1};
    ASSERT_EQ(QX_MODL_create_cylinder(origin, down, "MAX_LENGTH", "HOLE_1_DIA", &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
    tag_t refset = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &refset), 0);
    QX_ATTR_assign_string(baffle, "KQ_COMPONENT_NAME", "COOL_BAFFLE");
    QX_ATTR_assign_string(baffle, "KQ_BAFFLE_ATTR", "CORE_SEED_SHEET");
    ASSERT_EQ(QX_PART_save(baffle), 0);
    ASSERT_EQ(QX_PART_close(baffle, 0), 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);

    // Placed 37.1289 above the core sheet: its length becomes that less the axial clearance, cut.
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "ABSOLUTE");
    tag_t placed = NULL_TAG;
    user.check([&](const qx::DialogView& v) {
        kq_std_client_data client{};
        client.install_type = 2; // the model as it is: no data sheet of its own
        sheet_table sheet{};
        kq_ask_sheet_data(&sheet);
        qx_list_p_t list = nullptr;
        ASSERT_EQ(QX_LIST_create(&list), 0);
        EXPECT_EQ(zb_add_std_part(v.id(), &client, &sheet, spec("lib/baffle.prt").c_str(), list), 0);
        int count = 0;
        QX_LIST_ask_count(list, &count);
        tag_t occ = NULL_TAG;
        if (count == 1) QX_LIST_ask_item(list, 0, &occ);
        placed = occ != NULL_TAG ? QX_ASSEM_ask_prototype_of_occ(occ) : NULL_TAG;
        QX_LIST_delete(&list);
    });
    user.answer_point({50, 40, 30 + 37.1289});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    ASSERT_NE(placed, NULL_TAG) << qx::transcript_text();
    tag_t max_length = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(placed, "MAX_LENGTH", &max_length), 0);
    char* text = nullptr;
    ASSERT_EQ(QX_EXP_ask_definition(max_length, &text), 0);
    EXPECT_STREQ(text, "MAX_LENGTH=36.87") << qx::transcript_text();
    QX_free(text);
}

} // namespace

namespace {

// The name the dialog proposes and the name of the part the rename makes come from the same
// project: the part that carries the project attribute, joined by the configured delimiter.
TEST_F(StdAddCopies, TheProposedNameIsTheNameOfThePartMade) {
    qx::set_customer_default("KQ_ProjectNameDelimiter", "_");
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    std::string proposed;
    user.check([&](const qx::DialogView& v) { proposed = v.text("STD_NAME"); });
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_EQ(proposed, "proj_top_ejector_pin");
    auto added = components();
    ASSERT_EQ(added.size(), 1u) << qx::transcript_text();
    EXPECT_EQ(leaf(QX_ASSEM_ask_child_of_instance(added[0])), proposed + ".prt");
}

} // namespace

namespace {

// The shipped baffle carries what its length is computed from: MAX_LENGTH and the two diameters
// driving a body that hangs down from its origin.
TEST_F(StdAddCopies, TheShippedBaffleIsDrivenByItsLengthAndDiameters) {
    for (const char* unit : {"metric", "english"}) {
        SCOPED_TRACE(unit);
        std::string file = ortz::test::binary_path(
            (std::string("/data/cavora/standard/") + unit + "/cooling/cool_baffle.prt").c_str());
        tag_t baffle = NULL_TAG;
        QX_PART_load_status_t status{};
        ASSERT_EQ(QX_PART_open(file.c_str(), &baffle, &status), 0);
        QX_PART_free_load_status(&status);
        EXPECT_EQ(attribute(baffle, "KQ_COMPONENT_NAME"), "COOL_BAFFLE");
        double length = expression(baffle, "MAX_LENGTH");
        EXPECT_GT(length, 0);
        EXPECT_EQ(expression(baffle, "HOLE_1_DIA"), expression(baffle, "BAFFLE_WIDTH"));
        EXPECT_EQ(expression(baffle, "HOLE_2_DIA"), expression(baffle, "BAFFLE_WIDTH"));
        tag_t body = NULL_TAG;
        ASSERT_EQ(QX_OBJ_cycle_objs_in_part(baffle, QX_MODL_BODY_TYPE, &body), 0);
        ASSERT_NE(body, NULL_TAG);
        double box[6];
        ASSERT_EQ(QX_MODL_ask_bounding_box(body, box), 0);
        EXPECT_NEAR(box[2], -length, 1e-6);
        EXPECT_NEAR(box[5], 0, 1e-6);
        QX_PART_close(baffle, 0);
    }
}

} // namespace

namespace {

// A point pattern placed through the dialog: the pin goes onto the picked pattern part, which gets
// one copy at each of its 16 points; the third follows its switch.
TEST_F(StdAddCopies, APointPatternPlacesACopyOnEveryPatternPoint) {
    tag_t pattern = make("pattern.prt");
    ASSERT_EQ(ASSY_set_work_part(pattern), 0);
    tag_t first_point = NULL_TAG;
    for (int n = 1; n <= 16; ++n) {
        double at[3] = {10.0 * n, 5.0, 0};
        tag_t point = NULL_TAG;
        ASSERT_EQ(QX_CURVE_create_point(at, &point), 0);
        QX_OBJ_set_name(point, ("V" + std::to_string(n)).c_str());
        QX_ATTR_assign_integer(point, "POINT_PATTERN", 1);
        if (n == 1) first_point = point;
    }
    tag_t e = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(pattern, "POINTPATTERN_3_ON_OFF=0", &e), 0);
    place(top, "pattern.prt", {0, 0, 0});
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);

    choose_ejector_pin("5");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "POINT PATTERN");
    user.press_apply();
    user.pick({first_point});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);

    int n = 0;
    tag_t* instances = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_instances(pattern, &n, &instances), 0);
    std::vector<tag_t> copies(instances, instances + n);
    QX_free(instances);
    ASSERT_EQ(copies.size(), 16u) << qx::transcript_text();
    tag_t pin = QX_ASSEM_ask_child_of_instance(copies[0]);
    EXPECT_DOUBLE_EQ(expression(pin, "PIN_DIA"), 5);
    int suppressed_with_switch = 0;
    for (tag_t copy : copies) {
        EXPECT_EQ(QX_ASSEM_ask_child_of_instance(copy), pin);
        char* text = nullptr;
        QX_ASSEM_ask_suppress_exp(copy, &text);
        if (text != nullptr && std::string(text) == "POINTPATTERN_3_ON_OFF=0") ++suppressed_with_switch;
        QX_free(text);
    }
    EXPECT_EQ(suppressed_with_switch, 1);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

} // namespace
