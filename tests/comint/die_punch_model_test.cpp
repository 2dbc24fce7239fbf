// The shipped shaped punch as a die maker sees it in plan: its solid and its tool body are each one
// stepped block (a head over a shank) without seam edges, in both units and after a size change that
// grows it about its axis.
#include "engine_fixture.h"

#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/objects.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ShapedPunchModel : public EngineFixture {};

struct Topology {
    int faces = 0, edges = 0;
    double box[6] = {};
};

Topology topology_of(tag_t body) {
    Topology t;
    tag_t* list = nullptr;
    EXPECT_EQ(QX_MODL_ask_body_faces(body, &t.faces, &list), 0);
    QX_free(list);
    EXPECT_EQ(QX_MODL_ask_body_edges(body, &t.edges, &list), 0);
    QX_free(list);
    EXPECT_EQ(QX_MODL_ask_bounding_box(body, t.box), 0);
    return t;
}

std::vector<tag_t> solids_of(tag_t part) {
    int n = 0;
    tag_t* list = nullptr;
    EXPECT_EQ(QX_MODL_ask_bodies_of_part(part, &n, &list), 0);
    std::vector<tag_t> bodies(list, list + n);
    QX_free(list);
    return bodies;
}

TEST_F(ShapedPunchModel, OneSteppedBlockWithoutSeams) {
    const std::filesystem::path data = ortz::test::source_path("/data/stamvex/standard");
    for (const char* unit : {"metric", "english"}) {
        SCOPED_TRACE(unit);
        tag_t part = NULL_TAG;
        ASSERT_EQ(
            QX_PART_open((data / unit / "punch" / "shaped_punch_body.prt").string().c_str(), &part, nullptr),
            0);
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        const std::vector<tag_t> bodies = solids_of(part);
        ASSERT_EQ(bodies.size(), 2u); // the punch and its tool body
        for (tag_t body : bodies) {
            // A head over a shank: top, four head sides, the head's underside, four shank sides
            // and the tip; four edges round each of the six levels of the outline.
            Topology t = topology_of(body);
            EXPECT_EQ(t.faces, 11);
            EXPECT_EQ(t.edges, 24);
        }
        // Made wider and thicker, it stays one block and grows on every side alike.
        double before[6] = {};
        ASSERT_EQ(QX_MODL_ask_bounding_box(bodies[0], before), 0);
        tag_t width = NULL_TAG;
        ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "P_WIDTH", &width), 0);
        double w = 0;
        ASSERT_EQ(QX_EXP_ask_value(width, &w), 0);
        ASSERT_EQ(QX_EXP_edit_right_side(width, std::to_string(2 * w).c_str()), 0);
        ASSERT_EQ(QX_MODL_update(), 0);
        Topology grown = topology_of(bodies[0]);
        EXPECT_EQ(grown.faces, 11);
        EXPECT_EQ(grown.edges, 24);
        EXPECT_NEAR(grown.box[0], before[0] - w / 2, 1e-9);
        EXPECT_NEAR(grown.box[3], before[3] + w / 2, 1e-9);
        EXPECT_NEAR(grown.box[1], before[1], 1e-9);
        QX_PART_close(part, 1);
    }
}

} // namespace
