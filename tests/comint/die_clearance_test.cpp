// Clearance offsets of die pockets: the attribute format, plate keys, the clearance of a face and
// the offsets after a cut (planar pocket faces).
#include "engine_fixture.h"

#include "ortzcomint/die_clearance.h"
#include "ortzcomint/pockets.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/undo.h"

#include <cmath>
#include <map>

namespace {

using Strings = std::vector<std::string>;

Strings vec(char** l) {
    Strings v;
    for (char** p = l; p && *p; ++p)
        v.emplace_back(*p);
    return v;
}

TEST(DieClearanceFormat, Parse) {
    struct Case {
        const char* text;
        Strings keys, exps, values;
    };
    const Case cases[] = {
        {"DP::0.05;BBP::0.1", {"DP", "BBP"}, {"", ""}, {"0.05", "0.1"}},
        {"DP:clr_dp:0.2", {"DP"}, {"clr_dp"}, {"0.2"}},
        {"DP:name", {"DP"}, {"name"}, {""}},
        {"DP", {"DP"}, {""}, {""}},
        {"", {}, {}, {}},
    };
    for (const Case& c : cases) {
        char** k = nullptr;
        char** e = nullptr;
        char** v = nullptr;
        EXPECT_EQ(svx_pocket_parse_clearance(c.text, &k, &e, &v), static_cast<int>(c.keys.size())) << c.text;
        EXPECT_EQ(vec(k), c.keys) << c.text;
        EXPECT_EQ(vec(e), c.exps) << c.text;
        EXPECT_EQ(vec(v), c.values) << c.text;
        zb_free_str_list(&k);
        zb_free_str_list(&e);
        zb_free_str_list(&v);
    }
    char** k = nullptr;
    EXPECT_EQ(svx_pocket_parse_clearance(nullptr, &k, &k, &k), -1);
    char* value = reinterpret_cast<char*>(&k);
    EXPECT_EQ(svx_clear_default_value(&value), 0);
    EXPECT_EQ(value, nullptr);
}

class DieClearance : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        set_app(2);
        plate_part = make("plate.prt");
        ASSERT_EQ(ASSY_set_work_part(plate_part), 0);
        plate = block({0, 0, 0}, {"100", "80", "20"});
    }
    static tag_t block(std::array<double, 3> corner, std::array<const char*, 3> sizes) {
        tag_t feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner.data(), nullptr, sizes.data(), &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    static std::vector<tag_t> faces_of(tag_t body) {
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_body_faces(body, &n, &faces);
        std::vector<tag_t> out(faces, faces + n);
        QX_free(faces);
        return out;
    }
    static std::vector<tag_t> feature_faces(tag_t feature) {
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_feat_faces(feature, &n, &faces);
        std::vector<tag_t> out(faces, faces + n);
        QX_free(faces);
        return out;
    }
    // A tool block subtracted from the plate (a blind pocket with four walls and a floor) whose
    // pocket faces carry the texts in turn (the last text for the rest), as the cut leaves them.
    tag_t pocket(std::array<double, 3> corner, const Strings& texts) {
        tag_t tool = block(corner, {"10", "10", "30"});
        tag_t feature = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_subtract(plate, 1, &tool, &feature), 0);
        label(feature, texts);
        return feature;
    }
    static void label(tag_t feature, const Strings& texts) {
        std::size_t i = 0;
        for (tag_t f : feature_faces(feature)) {
            QX_ATTR_assign_string(f, "SVX_POCKET_CLEARANCE", texts[std::min(i, texts.size() - 1)].c_str());
            ++i;
        }
    }
    static int offset_features(tag_t part) {
        int n = 0, count = 0;
        tag_t* features = nullptr;
        QX_MODL_ask_features_of_part(part, &n, &features);
        for (int i = 0; i < n; ++i) {
            char* type = nullptr;
            QX_MODL_ask_feat_type(features[i], &type);
            if (type && std::string(type) == "OFFSET") ++count;
            QX_free(type);
        }
        QX_free(features);
        return count;
    }
    static bool marked(tag_t face) {
        int value = 0, found = 0;
        QX_ATTR_ask_integer(face, "SVX_CLEARANCE_OFFSETED", &value, &found);
        return found && value == 1;
    }
    int marked_count(tag_t feature) const {
        int n = 0;
        for (tag_t f : feature_faces(feature))
            n += marked(f) ? 1 : 0;
        return n;
    }
    tag_t plate_part = NULL_TAG, plate = NULL_TAG;
};

TEST_F(DieClearance, PlateKeys) {
    char key[QX_NAME_BUFSIZE] = "kept";
    EXPECT_EQ(svx_ask_plate_key(plate_part, key), 0);
    EXPECT_STREQ(key, "kept"); // neither a component name nor a title
    QX_ATTR_assign_string(plate_part, "BBP", "1");
    QX_ATTR_assign_string(plate_part, "TP", "1");
    svx_ask_plate_key(plate_part, key);
    EXPECT_STREQ(key, "BBP"); // the first title of the table's order
    QX_ATTR_assign_string(plate_part, "SVX_COMPONENT_NAME", "Stripper");
    svx_ask_plate_key(plate_part, key);
    EXPECT_STREQ(key, "Stripper");
}

TEST_F(DieClearance, FaceClearance) {
    QX_ATTR_assign_string(plate_part, "DP", "1");
    tag_t face = faces_of(plate).front();
    char exp[SVX_CLEARANCE_EXP_SIZE] = "";
    double value = -1;
    EXPECT_EQ(svx_ask_face_clearance(plate_part, face, exp, &value), -1); // no attribute
    QX_ATTR_assign_string(face, "SVX_POCKET_CLEARANCE", "dp:first:0.1;BBP::0.3;DP::0.2");
    EXPECT_EQ(svx_ask_face_clearance(NULL_TAG, face, exp, &value), 0); // the owning part
    EXPECT_DOUBLE_EQ(value, 0.2); // the later entry wins, keys ignore case
    EXPECT_STREQ(exp, "first");   // the name is copied only from an entry that has one
    QX_ATTR_assign_string(face, "SVX_POCKET_CLEARANCE", "BBP::0.3");
    EXPECT_EQ(svx_ask_face_clearance(plate_part, face, exp, &value), 0);
    EXPECT_DOUBLE_EQ(value, 0.0);
}

TEST_F(DieClearance, OffsetsGroupedByValueAndNeverRepeated) {
    QX_ATTR_assign_string(plate_part, "DP", "1");
    // Tool faces in order: two walls at 0.05, the rest at 0.1, one tiny value.
    tag_t feature = pocket({20, 20, 10}, {"DP::0.05", "DP::0.05", "DP::0.00005", "DP::0.1"});
    int marks = QX_UNDO_ask_num_marks();
    ASSERT_EQ(svx_create_clearance_offsets(plate_part, NULL_TAG, feature), 0);
    EXPECT_EQ(offset_features(plate_part), 2);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), marks);
    int tiny = 0, marked_faces = 0;
    for (tag_t f : faces_of(plate)) {
        char text[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(f, "SVX_POCKET_CLEARANCE", text, &found);
        if (!found) continue;
        if (std::string(text) == "DP::0.00005") tiny += marked(f) ? 100 : 1;
        marked_faces += marked(f) ? 1 : 0;
    }
    EXPECT_EQ(tiny, 1); // counts as no clearance: neither offset nor marked
    EXPECT_GE(marked_faces, 3);
    // A second run finds every offset face marked.
    ASSERT_EQ(svx_create_clearance_offsets(plate_part, NULL_TAG, feature), 0);
    EXPECT_EQ(offset_features(plate_part), 2);
    EXPECT_EQ(svx_create_clearance_offsets(plate_part, NULL_TAG, NULL_TAG), -1);
}

// A round pocket: the bore left by a cylinder tool is offset by the kernel like the flat floor, and
// both are marked.
TEST_F(DieClearance, RoundPocketOffsetsItsBore) {
    QX_ATTR_assign_string(plate_part, "DP", "1");
    const double origin[3] = {50, 40, 10}, up[3] = {0, 0, 1};
    tag_t tool_feature = NULL_TAG, tool = NULL_TAG, feature = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "30", "12", &tool_feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(tool_feature, &tool), 0);
    ASSERT_EQ(QX_MODL_create_subtract(plate, 1, &tool, &feature), 0);
    label(feature, {"DP::0.1"});
    ASSERT_EQ(svx_create_clearance_offsets(plate_part, NULL_TAG, feature), 0);
    EXPECT_EQ(offset_features(plate_part), 1);
    int bores = 0, marked_bores = 0;
    for (tag_t f : faces_of(plate)) {
        int type = 0;
        QX_MODL_ask_face_type(f, &type);
        if (type != QX_MODL_CYLINDRICAL_FACE) continue;
        ++bores;
        marked_bores += marked(f) ? 1 : 0;
    }
    EXPECT_EQ(bores, 1);
    EXPECT_EQ(marked_bores, 1);
}

TEST_F(DieClearance, SixthValueIsLeftAlone) {
    QX_ATTR_assign_string(plate_part, "DP", "1");
    tag_t tool_a = block({10, 10, 10}, {"10", "10", "30"});
    tag_t tool_b = block({50, 10, 10}, {"10", "10", "30"});
    tag_t tools[2] = {tool_a, tool_b};
    tag_t feature = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_subtract(plate, 2, tools, &feature), 0);
    ASSERT_GE(feature_faces(feature).size(), 6u);
    label(feature, {"DP::0.1", "DP::0.2", "DP::0.3", "DP::0.4", "DP::0.5", "DP::0.6"});
    ASSERT_EQ(svx_create_clearance_offsets(plate_part, NULL_TAG, feature), 0);
    EXPECT_EQ(offset_features(plate_part), 5);
    // The values group in the order their faces come; the value met sixth is left alone.
    std::map<std::string, std::pair<int, int>> by_value; // faces, marked faces
    for (tag_t f : faces_of(plate)) {
        char text[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(f, "SVX_POCKET_CLEARANCE", text, &found);
        if (!found) continue;
        by_value[text].first += 1;
        by_value[text].second += marked(f) ? 1 : 0;
    }
    int left = 0, offset = 0;
    std::string left_value;
    for (const auto& [value, counts] : by_value) {
        if (counts.second == 0) ++left, left_value = value.substr(4);
        if (counts.second == counts.first) ++offset;
    }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(offset, 5);
    // Told in a message box, with the value left out.
    EXPECT_TRUE(qx::transcript_has_text("pocket faces are left without clearance"));
    EXPECT_TRUE(qx::transcript_has_text("ask for " + left_value + ".")) << left_value;
}

TEST_F(DieClearance, RefusedOffsetUndoesItsOwnGroupOnlyAndMarksItsFaces) {
    QX_ATTR_assign_string(plate_part, "DP", "1");
    // 200 would swallow the plate: refused; the other group stays made.
    tag_t feature = pocket({20, 20, 10}, {"DP::0.1", "DP::200"});
    ASSERT_EQ(svx_create_clearance_offsets(plate_part, NULL_TAG, feature), 0);
    EXPECT_EQ(offset_features(plate_part), 1);
    EXPECT_TRUE(qx::transcript_has_text("Just failed to create clearance feature."));
    int refused_marked = 0;
    for (tag_t f : faces_of(plate)) {
        char text[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(f, "SVX_POCKET_CLEARANCE", text, &found);
        if (found && std::string(text) == "DP::200" && marked(f)) ++refused_marked;
    }
    // Handled: a later run does not take them up again (and report them again).
    EXPECT_GE(refused_marked, 1);
    qx::clear_transcript();
    ASSERT_EQ(svx_create_clearance_offsets(plate_part, NULL_TAG, feature), 0);
    EXPECT_FALSE(qx::transcript_has_text("Just failed to create clearance feature."));
}

// Each host call of the offsets failing in turn: no mark of its own is left behind and the work
// part stays.
TEST_F(DieClearance, EachHostCallFailingInTurn) {
    QX_ATTR_assign_string(plate_part, "DP", "1");
    tag_t feature = pocket({20, 20, 10}, {"DP::0.05", "DP::0.1"});
    const int marks = QX_UNDO_ask_num_marks();
    for (int n = 1; n < 300; ++n) {
        SCOPED_TRACE(n);
        int mark = 0;
        ASSERT_EQ(UNDO_TQ_set_mark(1, "test", &mark), 0);
        QX_TEST_fail_nth_call(n, 1);
        svx_create_clearance_offsets(plate_part, NULL_TAG, feature);
        bool reached = QX_TEST_ask_call_count() < n;
        QX_TEST_clear_failures();
        QX_TEST_fail_nth_call(0, 0);
        EXPECT_LE(QX_UNDO_ask_num_marks(), marks + 2); // a refused delete may leave a group's mark
        EXPECT_EQ(CONTEXT_ask_work_part(), plate_part);
        ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, "test"), 0);
        UNDO_TQ_delete_mark(mark, "test");
        for (int left = QX_UNDO_ask_num_marks(); left > marks; --left) { // marks a refused delete left
            int newest = 0;
            UNDO_TQ_ask_newest_mark(0, &newest);
            UNDO_TQ_delete_mark(newest, nullptr);
        }
        ASSERT_EQ(QX_UNDO_ask_num_marks(), marks);
        if (reached) {
            EXPECT_GT(n, 5);
            break;
        }
    }
}

TEST_F(DieClearance, AssociativeOffsetsGetSuppressionExpressions) {
    qx::set_customer_default("KQ_POCKET_CLEARANCEASSOCITIVE", "1");
    tag_t var = make("die_var.prt");
    QX_ATTR_assign_string(var, "SVX_VAR", "1");
    tag_t e = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(var, "clr_dp=0.1", &e), 0);
    ASSERT_EQ(ASSY_set_work_part(plate_part), 0);
    QX_ATTR_assign_string(plate_part, "DP", "1");
    tag_t existing = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(plate_part, "supp_offset_0=5", &existing), 0);
    tag_t feature = pocket({20, 20, 10}, {"DP:clr_dp:0.1", "DP::0.2"});
    ASSERT_EQ(svx_create_clearance_offsets(plate_part, NULL_TAG, feature), 0);
    tag_t made = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(plate_part, "supp_offset_1", &made), 0);
    ASSERT_NE(made, NULL_TAG);
    char* definition = nullptr;
    QX_EXP_ask_definition(made, &definition);
    ASSERT_NE(definition, nullptr);
    EXPECT_NE(std::string(definition).find("\"die_var\"::clr_dp"), std::string::npos) << definition;
    QX_free(definition);
    // The second group's own value.
    ASSERT_EQ(QX_EXP_ask_tag_of_name(plate_part, "supp_offset_2", &made), 0);
    ASSERT_NE(made, NULL_TAG);
    QX_EXP_ask_definition(made, &definition);
    EXPECT_NE(std::string(definition).find("-0.2"), std::string::npos) << definition;
    QX_free(definition);
}

// A tool part in one unit pocketing a plate in the other: the clearance is a length of the tool's
// units (as its clearance page wrote it) and the pocket grows by that length. Plates 100 x 80 x 20
// in their own units, tools through them; hand values of the removed volume in the plate's units.
class ClearanceUnits : public DieClearance {
protected:
    void SetUp() override {
        DieClearance::SetUp();
        ZB_POCKET_set_assoc(1);
    }
    void TearDown() override {
        ZB_POCKET_free_target_tool_list(0);
        DieClearance::TearDown();
    }
};

TEST_F(ClearanceUnits, PocketVolumesInEveryUnitPair) {
    constexpr double kPi = 3.14159265358979323846;
    const double in = 25.4;
    struct Case {
        const char* name;
        int plate_units, tool_units;
        bool round;            // punch (cylinder of diameter size) or button (square block of side size)
        const char* size;      // in tool units
        const char* clearance; // the tool face's text, in tool units
        double removed;        // plate units
    };
    auto disc = [&](double d, double h) { return kPi * d * d / 4 * h; };
    const Case cases[] = {
        // an inch punch 0.25 with 0.0008 in a metric plate: bore 6.35 + 2 x 0.02032 mm
        {"inch punch in mm plate", QX_PART_UNITS_MM, QX_PART_UNITS_INCH, true, "0.25", "PP::0.0008",
         disc(0.25 * in + 2 * 0.0008 * in, 20)},
        // an inch button 0.5 square with 0.002: side 12.7 + 2 x 0.0508 mm
        {"inch button in mm plate", QX_PART_UNITS_MM, QX_PART_UNITS_INCH, false, "0.5", "PP::0.002",
         std::pow(0.5 * in + 2 * 0.002 * in, 2) * 20},
        // a metric punch 10 with 0.05 in an inch plate: bore (10 + 0.1) / 25.4 in
        {"mm punch in inch plate", QX_PART_UNITS_INCH, QX_PART_UNITS_MM, true, "10", "PP::0.05",
         disc(10.1 / in, 20)},
        {"mm button in inch plate", QX_PART_UNITS_INCH, QX_PART_UNITS_MM, false, "8", "PP::0.1",
         std::pow(8.2 / in, 2) * 20},
        // the same units: the value as it stands
        {"mm punch in mm plate", QX_PART_UNITS_MM, QX_PART_UNITS_MM, true, "10", "PP::0.05", disc(10.1, 20)},
        {"inch button in inch plate", QX_PART_UNITS_INCH, QX_PART_UNITS_INCH, false, "0.5", "PP::0.002",
         std::pow(0.504, 2) * 20},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        tag_t die_plate = make("plate" + tag + ".prt", c.plate_units);
        QX_ATTR_assign_string(die_plate, "PP", "1");
        ASSERT_EQ(ASSY_set_work_part(die_plate), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "80", "20"};
        tag_t f = NULL_TAG, die_body = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
        QX_MODL_ask_feat_body(f, &die_body);

        // The tool reaches through the plate by a margin in either unit.
        tag_t tool = make("tool" + tag + ".prt", c.tool_units);
        ASSERT_EQ(ASSY_set_work_part(tool), 0);
        const double scale =
            c.tool_units == c.plate_units ? 1 : (c.tool_units == QX_PART_UNITS_INCH ? 1 / in : in);
        const std::string height = std::to_string(40 * scale);
        tag_t tf = NULL_TAG, body = NULL_TAG, set = NULL_TAG;
        if (c.round) {
            double origin[3] = {0, 0, -10 * scale}, up[3] = {0, 0, 1};
            ASSERT_EQ(QX_MODL_create_cylinder(origin, up, height.c_str(), c.size, &tf), 0);
        } else {
            double half = -std::atof(c.size) / 2;
            double origin[3] = {half, half, -10 * scale};
            const char* b[3] = {c.size, c.size, height.c_str()};
            ASSERT_EQ(QX_MODL_create_block(origin, nullptr, b, &tf), 0);
        }
        QX_MODL_ask_feat_body(tf, &body);
        for (tag_t face : faces_of(body))
            QX_ATTR_assign_string(face, "SVX_POCKET_CLEARANCE", c.clearance);
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &set), 0);

        tag_t top = make("top" + tag + ".prt", c.plate_units);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        double axes[6] = {1, 0, 0, 0, 1, 0};
        auto add = [&](const char* file, double x, double y) {
            double origin[3] = {x, y, 0};
            tag_t inst = NULL_TAG;
            EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec(file).c_str(), "", "", origin, axes, -1, &inst,
                                                    nullptr),
                      0);
            return QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), inst);
        };
        tag_t plate_occ = add(("plate" + tag + ".prt").c_str(), 0, 0);
        tag_t tool_occ = add(("tool" + tag + ".prt").c_str(), 50, 40);
        tag_t target = QX_ASSEM_find_occurrence(plate_occ, die_body);
        ASSERT_NE(target, NULL_TAG);
        double before = 0, after = 0;
        ASSERT_EQ(QX_MODL_ask_body_volume(die_body, &before), 0);
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(target, tool_occ), 0);
        ASSERT_EQ(QX_MODL_ask_body_volume(die_body, &after), 0);
        EXPECT_NEAR(before - after, c.removed, 1e-6 * c.removed + 1e-6);
        EXPECT_EQ(offset_features(die_plate), 1);
        EXPECT_FALSE(qx::transcript_has_text("Just failed to create clearance feature."));
    }
}

} // namespace
