// Fixtures of the geometry tests: a fresh host with a work part, and solids built through the
// host's own feature calls.
#pragma once

#include "core_model/core.h"
#include "geom/geom_api.h"
#include "model/objects.h"
#include "model/parts.h"

#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace geomtest {

// A loaded part, new in the session (no file behind it).
inline qx::Tag make_part(const std::string& file) {
    qx::Tag tag = qx::make_part(file, qx::kUnitsMm, qx::new_part_uid());
    qx::find_object(tag)->name = file;
    return tag;
}

// Adds `child` to `parent` as a component placed by `placement` (through the host's assembly
// calls) and returns its part occurrence under the parent's root occurrence.
inline qx::Tag add_component(qx::Tag parent, qx::Tag child, const qx::Xform& placement) {
    const double origin[3] = {placement[3], placement[7], placement[11]};
    const double axes[6] = {placement[0], placement[4], placement[8],
                            placement[1], placement[5], placement[9]};
    tag_t instance = 0;
    EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, qx::find_part(child)->file_spec.c_str(), "", "", origin,
                                            axes, -1, &instance, nullptr),
              0);
    return QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(parent), instance);
}

inline void set_work(qx::Tag part) {
    qx::part_store().work_part = part;
    qx::part_store().display_part = part;
}

class GeomTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        part = make_part("C:\\work\\plate.prt");
        set_work(part);
    }
    void TearDown() override { EXPECT_EQ(QX_MEM_ask_live_blocks(), 0) << "host memory left allocated"; }

    qx::Tag part = 0;
};

inline tag_t block(double x0, double y0, double z0, const char* dx, const char* dy, const char* dz) {
    double corner[3] = {x0, y0, z0};
    const char* lengths[3] = {dx, dy, dz};
    tag_t feature = 0;
    EXPECT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    return feature;
}

inline tag_t body_of(tag_t feature) {
    tag_t body = 0;
    EXPECT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
    return body;
}

inline std::vector<tag_t> take(int n, tag_t* tags) {
    std::vector<tag_t> out(tags, tags + n);
    QX_free(tags);
    return out;
}

inline std::vector<tag_t> feat_faces(tag_t feature) {
    int n = 0;
    tag_t* faces = nullptr;
    EXPECT_EQ(QX_MODL_ask_feat_faces(feature, &n, &faces), 0);
    return take(n, faces);
}

inline std::vector<tag_t> body_faces(tag_t body) {
    int n = 0;
    tag_t* faces = nullptr;
    EXPECT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    return take(n, faces);
}

inline std::vector<tag_t> body_edges(tag_t body) {
    int n = 0;
    tag_t* edges = nullptr;
    EXPECT_EQ(QX_MODL_ask_body_edges(body, &n, &edges), 0);
    return take(n, edges);
}

inline int face_type(tag_t face) {
    int type = 0;
    EXPECT_EQ(QX_MODL_ask_face_type(face, &type), 0);
    return type;
}

inline double face_radius(tag_t face) {
    double point[3], dir[3], box[6], r = 0, r2 = 0;
    int type = 0, sense = 0;
    EXPECT_EQ(QX_MODL_ask_face_data(face, &type, point, dir, box, &r, &r2, &sense), 0);
    return r;
}

// A hole with its text sizes; unused sizes NULL.
inline QX_MODL_hole_t hole_at(tag_t target, double x, double y, double z, int kind, int through,
                              const char* d, const char* depth = nullptr, const char* tip = nullptr) {
    QX_MODL_hole_t h{};
    h.target = target;
    h.kind = kind;
    h.through = through;
    h.position[0] = x;
    h.position[1] = y;
    h.position[2] = z;
    h.direction[2] = -1.0;
    h.diameter = d;
    h.depth = depth;
    h.tip_angle = tip;
    return h;
}

inline std::vector<tag_t> bodies_of(qx::Tag part) {
    int n = 0;
    tag_t* bodies = nullptr;
    EXPECT_EQ(QX_MODL_ask_bodies_of_part(part, &n, &bodies), 0);
    return take(n, bodies);
}

// A placement moved by (x, y, z).
inline qx::Xform shifted(double x, double y, double z) {
    qx::Xform m = qx::xform_identity();
    m[3] = x;
    m[7] = y;
    m[11] = z;
    return m;
}

// Measurements shared by the geometry tests.
constexpr double kTol = 1e-6;

inline std::array<double, 6> box_of(tag_t object) {
    std::array<double, 6> box{};
    EXPECT_EQ(QX_MODL_ask_bounding_box(object, box.data()), 0);
    return box;
}

inline void expect_box(const std::array<double, 6>& box, const std::array<double, 6>& expected) {
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], expected[i], kTol) << "box element " << i;
}

// The planar face of a body whose normal is (nx, ny, nz), or none.
inline tag_t face_facing(tag_t body, double nx, double ny, double nz) {
    for (tag_t f : body_faces(body)) {
        double p[3], d[3], b[6], r, r2;
        int t, s;
        EXPECT_EQ(QX_MODL_ask_face_data(f, &t, p, d, b, &r, &r2, &s), 0);
        if (t == QX_MODL_PLANAR_FACE && std::abs(d[0] - nx) < kTol && std::abs(d[1] - ny) < kTol &&
            std::abs(d[2] - nz) < kTol)
            return f;
    }
    return 0;
}

} // namespace geomtest
