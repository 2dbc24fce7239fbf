// The drafting tests' fixture: a fresh host holding the small mold assembly of
// tests/support/mold_assembly.h, built through the host's own calls, and a few helpers.
#pragma once

#include "model/hooks.h"
#include "model/objects.h"
#include "model/state.h"
#include "qx/drafting.h"
#include "qx/memory.h"
#include "qx/testing.h"
#include "support/mold_assembly.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace draft_test {

using Assembly = test_support::MoldAssembly;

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

// The drafting section a part file holds for a part.
inline nlohmann::json drafting_section_of(tag_t part) {
    nlohmann::json out;
    for (const qx::PartFileSection& section : qx::part_file_sections()) {
        if (section.key == "drafting") section.save(part, out);
    }
    return out;
}

// A fresh host for every test.
class DraftTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        qx::reset_all_stores();
        QX_MEM_reset_tracking();
        asm_ = test_support::build_mold_assembly();
        ASSERT_NE(asm_.screw_body, 0u);
    }
    void TearDown() override { QX_TEST_reset_host(); }
    Assembly asm_;
};

} // namespace draft_test
