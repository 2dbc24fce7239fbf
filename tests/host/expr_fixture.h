// Small fixture of the expression tests: fresh host, parts made straight in the part store.
#pragma once

#include "model/objects.h"
#include "model/parts.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace expr_test {

// A loaded part with a file specification and units.
inline qx::Tag make_part(const std::string& file_spec, int units = qx::kUnitsMm) {
    qx::ObjectHeader& header = qx::new_object(qx::kPartType, 0, qx::kNullTag, file_spec);
    qx::PartRecord record;
    record.tag = header.tag;
    record.file_spec = file_spec;
    record.units = units;
    qx::part_store().parts[header.tag] = record;
    return header.tag;
}

// Creates "name=rhs" in a part and expects it to work.
inline tag_t make(qx::Tag part, const std::string& assignment) {
    tag_t exp = 0;
    EXPECT_EQ(QX_EXP_create_in_part(part, assignment.c_str(), &exp), 0) << assignment;
    return exp;
}

// A text handed out by the host, taken over and freed.
inline std::string take(char* text) {
    std::string out = text != nullptr ? text : "";
    QX_free(text);
    return out;
}

inline std::string definition(tag_t exp) {
    char* text = nullptr;
    EXPECT_EQ(QX_EXP_ask_definition(exp, &text), 0);
    return take(text);
}

inline double value(tag_t exp) {
    double v = -999;
    EXPECT_EQ(QX_EXP_ask_value(exp, &v), 0);
    return v;
}

class ExprTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        part = make_part("C:\\proj\\base_plate.prt");
        qx::part_store().work_part = part;
    }
    void TearDown() override {
        QX_TEST_clear_failures();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }
    qx::Tag part = 0;
};

} // namespace expr_test
