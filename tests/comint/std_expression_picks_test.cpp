// The expression pick dialogs on parts built through the host: a length or distance expression
// from picks, an inter-part expression chosen by filter, by a picked face's features, and the
// description of the choice.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/std_expression_picks.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/scripted_user.h"

#include <string>
#include <vector>

namespace {

// Fixture part pick_plate holds a 100 x 80 x 20 block whose edges and faces are kept for picks. It
// also holds three plain expressions. A second part, pick_other, has its own expression so the
// part list has two entries. The plate is made the work part last so the dialogs run in it.
class ExpressionPicks : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The dialogs are loaded from this folder.
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        plate = make("pick_plate.prt");
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "80", "20"};
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
        tag_t body = NULL_TAG;
        QX_MODL_ask_feat_body(block, &body);
        int n = 0;
        tag_t* list = nullptr;
        QX_MODL_ask_body_edges(body, &n, &list);
        // The tags are copied out before the host's array is freed.
        edges.assign(list, list + n);
        QX_free(list);
        QX_MODL_ask_body_faces(body, &n, &list);
        faces.assign(list, list + n);
        QX_free(list);
        for (const char* e : {"HOLE_DEPTH=10", "PIN_DIA=6", "DEPTH_OFFSET=2"}) {
            tag_t t = NULL_TAG;
            ASSERT_EQ(QX_EXP_create_in_part(plate, e, &t), 0);
        }
        // The block's own size expressions describe themselves.
        int count = 0;
        tag_t* owned = nullptr;
        // Each of the block's own size expressions gets the descriptor "Size". That text is what
        // the face-pick description shows after " : ".
        QX_EXP_ask_owner_expressions(block, &count, &owned);
        for (int i = 0; i < count; ++i)
            QX_EXP_set_descriptor(owned[i], "Size");
        QX_free(owned);
        other = make("pick_other.prt");
        tag_t t = NULL_TAG;
        ASSERT_EQ(QX_EXP_create_in_part(other, "OTHER_LEN=5", &t), 0);
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
    }
    void TearDown() override {
        // Every scripted step must have matched what the dialog did, or the report names what went
        // wrong.
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // Returns an empty string when the expression gives no definition.
    static std::string text_of(tag_t exp) {
        char* text = nullptr;
        QX_EXP_ask_definition(exp, &text);
        std::string s = text != nullptr ? text : "";
        QX_free(text);
        return s;
    }
    tag_t plate = NULL_TAG, other = NULL_TAG, block = NULL_TAG;
    std::vector<tag_t> edges, faces;
};

TEST_F(ExpressionPicks, InterPartByFilterWithAppend) {
    auto& user = qx::scripted_user();
    std::vector<std::string> parts, listed;
    user.check([&](const qx::DialogView& view) { parts = view.entries("PARTNAME"); });
    user.choose_text("PARTNAME", "pick_plate");
    // The filter leaves out PIN_DIA=6 and keeps both depth expressions, listed in name order.
    user.set_text("FILTER", "*DEP?", QX_STYLER_ACTIVATE_REASON);
    user.check([&](const qx::DialogView& view) { listed = view.entries("EXPNAME"); });
    user.choose_text("EXPNAME", "HOLE_DEPTH=10");
    user.choose_text("APPEND", "Append");
    user.press_ok();
    int response = 0, append = 0;
    tag_t exp = NULL_TAG;
    ASSERT_EQ(kq_interpart_exp(&response, &exp, &append), 0);
    EXPECT_EQ(parts, (std::vector<std::string>{"pick_other", "pick_plate"}));
    EXPECT_EQ(listed, (std::vector<std::string>{"DEPTH_OFFSET=2", "HOLE_DEPTH=10"}));
    // An OK press yields response 2, and choosing "Append" sets append to 1.
    EXPECT_EQ(response, 2);
    EXPECT_EQ(text_of(exp), "HOLE_DEPTH=10");
    EXPECT_EQ(append, 1);
}

TEST_F(ExpressionPicks, InterPartByAPickedFacesFeatures) {
    auto& user = qx::scripted_user();
    std::vector<std::string> listed;
    std::string description;
    // Option 1 of FEATURE lists expressions from the features of a picked face instead of by
    // filter.
    user.choose("FEATURE", 1);
    user.pick({faces[0]});
    user.check([&](const qx::DialogView& view) {
        listed = view.entries("EXPNAME");
        description = view.label("EXP_DESCRIPT");
    });
    user.press_ok();
    int response = 0, append = 0;
    tag_t exp = NULL_TAG;
    ASSERT_EQ(kq_interpart_exp(&response, &exp, &append), 0);
    // Only the block's own sizes, whatever the filter; the choice names its feature.
    ASSERT_EQ(listed.size(), 3u);
    // All three listed names start with "p", the block's own expressions. The plate's named
    // expressions are not shown.
    for (const std::string& e : listed)
        EXPECT_EQ(e.rfind("p", 0), 0u) << e;
    EXPECT_EQ(description.rfind("BLOCK(", 0), 0u) << description;
    EXPECT_NE(description.find(" : Size"), std::string::npos);
    EXPECT_EQ(append, 0);
    EXPECT_NE(exp, NULL_TAG);
}

TEST_F(ExpressionPicks, GeometricLengthAndDistance) {
    // One edge alone keeps the dialog open and moves on to the second object; two edges make the
    // distance between them.
    auto& user = qx::scripted_user();
    double p1[3], p2[3];
    int nv = 0;
    // p1 and p2 are only buffers here; the distance loop overwrites them.
    QX_MODL_ask_edge_verts(edges[0], p1, p2, &nv);
    tag_t far_edge = NULL_TAG;
    double best = -1;
    // Finds the edge farthest from edges[0] by minimum distance. The expression made from the two
    // picks must carry that distance.
    for (tag_t e : edges) {
        double d = 0;
        QX_MODL_ask_minimum_dist(edges[0], e, nullptr, nullptr, &d, p1, p2);
        if (d > best) best = d, far_edge = e;
    }
    int step_after_first_ok = -1;
    user.pick({edges[0]});
    user.press_ok();
    // After the first OK the dialog is on step 1, waiting for the second object.
    user.check([&](const qx::DialogView& view) { step_after_first_ok = view.integer("STEP"); });
    user.pick({far_edge});
    user.press_ok();
    int response = 0, append = 0;
    tag_t exp = NULL_TAG;
    ASSERT_EQ(kq_geo_expression(&response, &exp, &append), 0);
    EXPECT_EQ(step_after_first_ok, 1);
    EXPECT_EQ(response, 2);
    ASSERT_NE(exp, NULL_TAG);
    double value = 0;
    QX_EXP_ask_value(exp, &value);
    EXPECT_NEAR(value, best, 1e-6);

    // A single line gives its length.
    double a[3] = {0, 0, 0}, b[3] = {30, 40, 0};
    tag_t line = NULL_TAG;
    ASSERT_EQ(QX_CURVE_create_line(a, b, &line), 0);
    user.pick({line});
    user.press_ok();
    ASSERT_EQ(kq_geo_expression(&response, &exp, &append), 0);
    ASSERT_NE(exp, NULL_TAG);
    QX_EXP_ask_value(exp, &value);
    EXPECT_NEAR(value, 50, 1e-9);
    // Making the expression leaves the plate as the work part.
    EXPECT_EQ(CONTEXT_ask_work_part(), plate);
}

} // namespace
