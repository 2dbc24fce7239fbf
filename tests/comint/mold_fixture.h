// A small mold for the cooling tests: a top part (ZB_TOP) holding a trim part (ZB_TRIM_PART), a
// block 100 x 80 x 30 whose top face carries the core trim sheet (z 30) and whose bottom face
// carries the cavity trim sheet (z 0). Standard parts get their body in a FALSE reference set.
#pragma once

#include "placement_fixture.h"

#include "qx/refsets.h"

class MoldFixture : public PlacementFixture {
protected:
    void SetUp() override {
        PlacementFixture::SetUp();
        trim = make("trim.prt");
        tag_t body = block(trim, {0, 0, 0}, {"100", "80", "30"});
        ASSERT_EQ(ASSY_set_work_part(trim), 0);
        tag_t core = NULL_TAG, cavity = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_offset_surface(face_along(body, {0, 0, 1}), "0", &core), 0);
        ASSERT_EQ(QX_MODL_create_offset_surface(face_along(body, {0, 0, -1}), "0", &cavity), 0);
        QX_OBJ_set_name(core, "CORE_TRIM_SHEET");
        QX_OBJ_set_name(cavity, "CAVITY_TRIM_SHEET");
        QX_ATTR_assign_string(trim, "ZB_TRIM_PART", "1");
    }
    // The top part, made after the parts it will hold.
    void make_top() {
        top = make("top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        add(top, "trim.prt");
    }
    template <class F> tag_t standard(const std::string& file, F body_of) {
        tag_t part = make(file);
        tag_t body = body_of(part);
        ASSERT_WORK(part);
        tag_t refset = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &refset), 0);
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1);
        return part;
    }
    static void ASSERT_WORK(tag_t part) { EXPECT_EQ(ASSY_set_work_part(part), 0); }
    tag_t trim = NULL_TAG, top = NULL_TAG;
};
