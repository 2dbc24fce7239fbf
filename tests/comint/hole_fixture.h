// Plates with holes for the hole report tests, built through the host's own part and feature calls:
// a 100 x 80 x 20 block (top face at z = 20) and holes drilled down from the top (or up from the
// bottom), with the edges and faces the tests start from found by position.
#pragma once

#include "ortzcomint/hole_report.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace hole_test {

inline std::vector<tag_t> tags_of(int n, tag_t* tags) {
    std::vector<tag_t> out;
    if (tags != nullptr) out.assign(tags, tags + n);
    QX_free(tags);
    return out;
}

class HoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        qx::scripted_user().clear();
    }
    void TearDown() override {
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }

    // A new work part with a plate block; `thickness` is the block's height.
    tag_t new_plate(const std::string& name = "plate.prt", int units = QX_PART_UNITS_MM,
                    const char* x = "100", const char* y = "80", const char* thickness = "20") {
        EXPECT_EQ(QX_PART_new((dir / name).string().c_str(), units, &part), 0);
        EXPECT_EQ(PART_set_displayed_part(part), 0);
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        double corner[3] = {0, 0, 0};
        const char* lengths[3] = {x, y, thickness};
        tag_t feature = 0;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &plate), 0);
        top_z = std::atof(thickness);
        return plate;
    }

    // A hole from the top face (z = top) down, or from the bottom face up when `from_bottom`.
    tag_t drill(double x, double y, int kind, bool through, const char* diameter, const char* depth = nullptr,
                const char* tip = nullptr, const char* counter_diameter = nullptr,
                const char* counter_depth = nullptr, const char* countersink_angle = nullptr,
                bool from_bottom = false) {
        QX_MODL_hole_t h{};
        h.target = plate;
        h.kind = kind;
        h.through = through ? 1 : 0;
        h.position[0] = x;
        h.position[1] = y;
        h.position[2] = from_bottom ? 0 : top_z;
        h.direction[2] = from_bottom ? 1 : -1;
        h.diameter = diameter;
        h.depth = depth;
        h.tip_angle = tip;
        h.counter_diameter = counter_diameter;
        h.counter_depth = counter_depth;
        h.countersink_angle = countersink_angle;
        tag_t feature = 0;
        EXPECT_EQ(QX_MODL_create_hole(&h, &feature), 0);
        return feature;
    }

    std::vector<tag_t> faces() const {
        int n = 0;
        tag_t* tags = nullptr;
        EXPECT_EQ(QX_MODL_ask_body_faces(plate, &n, &tags), 0);
        return tags_of(n, tags);
    }

    // The planar face whose plane lies at height z with its normal along Z.
    tag_t plane_at(double z) const {
        for (tag_t face : faces()) {
            int type = 0, sense = 0;
            double p[3], d[3], box[6], r = 0, r2 = 0;
            QX_MODL_ask_face_data(face, &type, p, d, box, &r, &r2, &sense);
            if (type == QX_MODL_PLANAR_FACE && std::fabs(std::fabs(d[2]) - 1) < 1e-9 &&
                std::fabs(p[2] - z) < 1e-9)
                return face;
        }
        return 0;
    }
    tag_t top_face() const { return plane_at(top_z); }
    tag_t bottom_face() const { return plane_at(0); }

    // The circular edge of a face whose centre is (x, y, z) and radius r.
    tag_t circle_at(tag_t face, double x, double y, double z, double r) const {
        int n = 0;
        tag_t* tags = nullptr;
        EXPECT_EQ(QX_MODL_ask_face_edges(face, &n, &tags), 0);
        tag_t found = 0;
        for (tag_t edge : tags_of(n, tags)) {
            int type = 0;
            QX_MODL_ask_edge_type(edge, &type);
            double c[3], a[3], radius = 0;
            if (type == QX_MODL_CIRCULAR_EDGE && QX_MODL_ask_arc_data(edge, c, a, &radius) == 0 &&
                std::fabs(c[0] - x) < 1e-6 && std::fabs(c[1] - y) < 1e-6 && std::fabs(c[2] - z) < 1e-6 &&
                std::fabs(radius - r) < 1e-6)
                found = edge;
        }
        return found;
    }

    // The cylindrical face of radius r whose axis runs through (x, y) and whose box reaches z.
    tag_t cylinder_at(double x, double y, double r, double z) const {
        for (tag_t face : faces()) {
            int type = 0, sense = 0;
            double p[3], d[3], box[6], radius = 0, r2 = 0;
            QX_MODL_ask_face_data(face, &type, p, d, box, &radius, &r2, &sense);
            if (type == QX_MODL_CYLINDRICAL_FACE && std::fabs(radius - r) < 1e-6 &&
                std::fabs(p[0] - x) < 1e-6 && std::fabs(p[1] - y) < 1e-6 && box[2] - 1e-6 <= z &&
                z <= box[5] + 1e-6)
                return face;
        }
        return 0;
    }

    // A drawing sheet of the work part (units 1 mm, 2 inch), current afterwards.
    tag_t new_drawing(const char* name = "SHEET1", int units = 1) {
        QX_DRAW_info_t info{};
        info.size_code = 3;
        info.drawing_scale = 1;
        info.units = units;
        info.projection_angle = 3;
        tag_t drawing = 0;
        EXPECT_EQ(QX_DRAW_create_drawing(name, &info, &drawing), 0);
        return drawing;
    }

    // A symbolic thread on a cylindrical face.
    tag_t thread_on(tag_t face, const char* callout, const char* major, const char* length,
                    const char* tapped, int include_instances = 0, const char* pitch = nullptr) {
        QX_MODL_symb_thread_data_t data{};
        data.cyl_face = face;
        data.axis_direction[2] = -1;
        data.include_instances = include_instances;
        data.rotation = 1;
        data.num_starts = 1;
        data.length = const_cast<char*>(length);
        data.form = const_cast<char*>("Metric");
        data.method = const_cast<char*>("CUT");
        data.callout = const_cast<char*>(callout);
        data.major_dia = const_cast<char*>(major);
        data.tapped_dia = const_cast<char*>(tapped);
        data.pitch = const_cast<char*>(pitch);
        tag_t thread = 0;
        EXPECT_EQ(QX_MODL_create_symb_thread(&data, &thread), 0);
        return thread;
    }

    ortz::test::TempDir dir{"holes"};
    tag_t part = 0, plate = 0;
    double top_z = 20;
};

} // namespace hole_test
