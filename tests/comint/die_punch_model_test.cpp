// The shipped shaped punch as a die maker sees it in plan: its solid and its tool body are each one
// stepped block (a head over a shank) without seam edges, in both units and after a size change that
// grows it about its axis. The shipped pilot ends in a lead-in nose at its tip wherever the die grinds
// the tip to, its tool body in the straight bore its clearance hole is.
#include "engine_fixture.h"

#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/objects.h"

#include <cmath>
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

double value_of(tag_t part, const char* name) {
    tag_t exp = NULL_TAG;
    double value = 0;
    EXPECT_EQ(QX_EXP_ask_tag_of_name(part, name, &exp), 0) << name;
    EXPECT_EQ(QX_EXP_ask_value(exp, &value), 0) << name;
    return value;
}

// The faces of a body by type, each with its box.
std::vector<std::pair<int, std::vector<double>>> faces_of(tag_t body) {
    int n = 0;
    tag_t* faces = nullptr;
    EXPECT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    std::vector<std::pair<int, std::vector<double>>> out;
    for (int i = 0; i < n; ++i) {
        int type = 0, sense = 0;
        double point[3], direction[3], box[6], r1 = 0, r2 = 0;
        EXPECT_EQ(QX_MODL_ask_face_data(faces[i], &type, point, direction, box, &r1, &r2, &sense), 0);
        out.push_back({type, std::vector<double>(box, box + 6)});
    }
    QX_free(faces);
    return out;
}

// The pilot's tip (its shank P_DIA wide, P_LEN below the head's top): the solid tapers over the last
// quarter of its diameter to half of it, one cone between the shank and a flat point; the tool body
// runs straight to the tip. Ground to another length and made another size, the nose follows.
class PilotModel : public EngineFixture {};

TEST_F(PilotModel, NoseFollowsItsTip) {
    const std::filesystem::path data = ortz::test::source_path("/data/stamvex/standard");
    for (const char* unit : {"metric", "english"}) {
        SCOPED_TRACE(unit);
        tag_t part = NULL_TAG;
        ASSERT_EQ(QX_PART_open((data / unit / "pilot" / "pilot_body.prt").string().c_str(), &part, nullptr),
                  0);
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        tag_t solid = NULL_TAG, tool = NULL_TAG;
        for (tag_t body : solids_of(part)) {
            char name[QX_NAME_BUFSIZE] = "";
            QX_OBJ_ask_name(body, name);
            (std::string(name) == "PILOT" ? solid : tool) = body;
        }
        ASSERT_NE(solid, NULL_TAG);
        ASSERT_NE(tool, NULL_TAG);
        const double tolerance = std::string(unit) == "metric" ? 1e-6 : 1e-8;
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            const double d = value_of(part, "P_DIA"), len = value_of(part, "P_LEN");
            int cones = 0, points = 0;
            for (const auto& [type, box] : faces_of(solid)) {
                if (type == QX_MODL_CONICAL_FACE) {
                    ++cones;
                    EXPECT_NEAR(box[2], -len, tolerance);
                    EXPECT_NEAR(box[5], -len + d / 4, tolerance);
                    EXPECT_NEAR(box[3] - box[0], d, tolerance);
                }
                if (type == QX_MODL_PLANAR_FACE && std::fabs(box[5] + len) < tolerance) {
                    ++points;
                    EXPECT_NEAR(box[3] - box[0], d / 2, tolerance);
                }
            }
            EXPECT_EQ(cones, 1);
            EXPECT_EQ(points, 1);
            EXPECT_EQ(faces_of(solid).size(), 6u); // top, head, its underside, shank, nose, point
            // The tool body is the solid with the nose filled: a straight cylinder to the tip, no
            // cone. What the nose takes off is the cylinder's end less the frustum: 5 pi d^3 / 192.
            for (const auto& [type, box] : faces_of(tool))
                EXPECT_NE(type, QX_MODL_CONICAL_FACE);
            double solid_volume = 0, tool_volume = 0;
            ASSERT_EQ(QX_MODL_ask_body_volume(solid, &solid_volume), 0);
            ASSERT_EQ(QX_MODL_ask_body_volume(tool, &tool_volume), 0);
            EXPECT_NEAR(tool_volume - solid_volume, 5 * M_PI * d * d * d / 192, 1e-6 * tool_volume);
        };
        check("as shipped");
        // A restack grinds it longer; its size changes.
        tag_t exp = NULL_TAG;
        ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "P_LEN", &exp), 0);
        ASSERT_EQ(QX_EXP_edit_right_side(exp, std::to_string(value_of(part, "P_LEN") * 1.25).c_str()), 0);
        ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "P_DIA", &exp), 0);
        ASSERT_EQ(QX_EXP_edit_right_side(exp, std::to_string(value_of(part, "P_DIA") * 1.2).c_str()), 0);
        ASSERT_EQ(QX_MODL_update(), 0);
        check("ground longer and made larger");
        QX_PART_close(part, 1);
    }
}

} // namespace
