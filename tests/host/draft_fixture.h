// A small mold assembly for the drafting tests, built through the drafting stand-in's test side:
// a top part with a plate, two occurrences of one pin, and a sub-assembly holding a screw.
#pragma once

#include "draft/draft_adapters.h"
#include "model/state.h"
#include "qx/drafting.h"
#include "qx/memory.h"
#include "qx/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace draft_test {

using qx::draft::Vec3;

struct Assembly {
    tag_t top = 0, plate_part = 0, pin_part = 0, sub_part = 0, screw_part = 0;
    tag_t plate = 0, pin1 = 0, pin2 = 0, sub = 0, screw = 0;          // occurrences
    tag_t plate_body = 0, pin1_body = 0, pin2_body = 0, screw_body = 0;
};

// Bodies span x 0..100, y 0..80, z -10..60: the centre of the assembly is (50, 40, 25).
inline Assembly make_assembly() {
    using namespace qx::draft;
    Assembly a;
    a.top = test_add_part("C:\\proj\\mold_top.prt");
    a.plate_part = test_add_part("C:\\proj\\plate.prt");
    a.pin_part = test_add_part("C:\\proj\\pin.prt");
    a.sub_part = test_add_part("C:\\proj\\ejector_sub.prt");
    a.screw_part = test_add_part("C:\\proj\\screw.prt");
    a.plate = test_add_occurrence(a.top, a.plate_part, "PLATE");
    a.pin1 = test_add_occurrence(a.top, a.pin_part, "PIN_1");
    a.pin2 = test_add_occurrence(a.top, a.pin_part, "PIN_2");
    a.sub = test_add_occurrence(a.top, a.sub_part, "EJECTOR");
    a.screw = test_add_occurrence(a.sub, a.screw_part, "SCREW");
    a.plate_body = test_add_body(a.top, a.plate, {0, 0, 0}, {100, 80, 20});
    a.pin1_body = test_add_body(a.top, a.pin1, {10, 10, 20}, {14, 14, 60});
    a.pin2_body = test_add_body(a.top, a.pin2, {80, 60, 20}, {84, 64, 60});
    a.screw_body = test_add_body(a.top, a.screw, {40, 40, -10}, {44, 44, 0});
    return a;
}

inline QX_DRAW_info_t sheet_info(int size_code, double scale) {
    QX_DRAW_info_t info{};
    info.size_state = 0;
    info.size_code = size_code;
    info.drawing_scale = scale;
    info.units = 1;
    info.projection_angle = 3;
    return info;
}

inline std::vector<tag_t> take_tags(int n, tag_t* tags) {
    std::vector<tag_t> out(tags, tags + n);
    QX_free(tags);
    return out;
}

inline tag_t model_view(const char* name) {
    tag_t view = 0;
    EXPECT_EQ(QX_VIEW_ask_tag_of_name(name, &view), 0) << name;
    return view;
}

inline std::string object_name(tag_t tag) {
    const qx::ObjectHeader* h = qx::find_object(tag);
    return h == nullptr ? std::string() : h->name;
}

// A fresh host for every test.
class DraftTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        qx::reset_all_stores();
        QX_MEM_reset_tracking();
        asm_ = make_assembly();
    }
    void TearDown() override { QX_TEST_reset_host(); }
    Assembly asm_;
};

} // namespace draft_test
