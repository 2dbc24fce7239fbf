// Default drawing parameters and the electrode services of the bill-of-materials command.
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/environment.h"
#include "qx/libneeds_bom_host.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The host is reset both before and after each test, so parts, attributes and defaults made here
// do not reach other tests.
class LibneedsBom : public ::testing::Test {
protected:
    void SetUp() override { QX_TEST_reset_host(); }
    void TearDown() override { QX_TEST_reset_host(); }
};

TEST_F(LibneedsBom, DefaultDrawingFollowsWorkPartUnits) {
    tag_t part = 0;
    ASSERT_EQ(QX_PART_new("C:\\p\\inch.prt", QX_PART_UNITS_INCH, &part), 0);
    // The name buffer holds 31 characters, matching the call's `char[31]` parameter.
    char name[31];
    double size[2], scales[2];
    int units = 0, projection = 0;
    // On an inch work part the tooling defaults give sheet "SH1", inch units, a second size of 11
    // and projection 3.
    ASSERT_EQ(QX_KQ_ask_default_drawing_params(name, size, scales, &units, &projection), 0);
    EXPECT_STREQ(name, "SH1");
    EXPECT_EQ(units, QX_PART_UNITS_INCH);
    EXPECT_DOUBLE_EQ(size[1], 11.0);
    EXPECT_EQ(projection, 3);
    tag_t drawing = 0;
    ASSERT_EQ(QX_KQ_create_drawing_with_params(name, size, scales, units, projection, &drawing), 0);
    QX_DRAW_info_t info{};
    ASSERT_EQ(QX_DRAW_ask_drawing_info(drawing, &info), 0);
    EXPECT_EQ(info.size_state, 2);
    EXPECT_EQ(info.units, QX_PART_UNITS_INCH);
    // A null name buffer is refused.
    EXPECT_EQ(QX_KQ_ask_default_drawing_params(nullptr, size, scales, &units, &projection),
              QX_ERR_bad_argument);
}

TEST_F(LibneedsBom, ElectrodeServices) {
    tag_t part = 0;
    ASSERT_EQ(QX_PART_new("C:\\p\\ele.prt", QX_PART_UNITS_MM, &part), 0);
    int created = -1, moved = -1, reason = -1;
    // A part without a "JQ_COPY_TYPE" of "MOVE_COMPONENT" is not taken as made by a component
    // move. Setting that attribute turns the answer to 1.
    ASSERT_EQ(QX_JQ_ask_created_by_move_component(part, &created), 0);
    EXPECT_EQ(created, 0);
    QX_ATTR_assign_string(part, "JQ_COPY_TYPE", "MOVE_COMPONENT");
    ASSERT_EQ(QX_JQ_ask_created_by_move_component(part, &created), 0);
    EXPECT_EQ(created, 1);
    // The repair writes a "JQ_ELE_POSITION" of "0,0,0" on a part that had none.
    ASSERT_EQ(QX_JQ_repair_position_attributes(part), 0);
    char value[QX_NAME_BUFSIZE];
    int found = 0;
    QX_ATTR_ask_string(part, "JQ_ELE_POSITION", value, &found);
    EXPECT_STREQ(value, "0,0,0");

    QX_ATTR_assign_string(part, "JQ_MOVED", "1");
    // "JQ_MOVED" set to "1" marks the electrode as moved. The update clears that, and it rewrites
    // "JQ_COPY_TYPE" to "ELE_MOVE".
    ASSERT_EQ(QX_JQ_validate_moved_electrode(part, &moved, &reason), 0);
    EXPECT_EQ(moved, 1);
    ASSERT_EQ(QX_JQ_update_moved_electrodes(1, &part, &reason), 0);
    ASSERT_EQ(QX_JQ_validate_moved_electrode(part, &moved, &reason), 0);
    EXPECT_EQ(moved, 0);
    QX_ATTR_ask_string(part, "JQ_COPY_TYPE", value, &found);
    EXPECT_STREQ(value, "ELE_MOVE");
    // A null part array is refused.
    EXPECT_EQ(QX_JQ_update_moved_electrodes(1, nullptr, nullptr), QX_ERR_bad_argument);
}

} // namespace

namespace {

struct Params {
    std::string name;
    double size[2], scale[2];
    int units, projection;
};

// This works for either default-parameters call, since both share this signature. The name buffer
// starts empty and is copied into the std::string after the call.
Params ask(int (*call)(char[31], double[2], double[2], int*, int*)) {
    Params p{};
    char name[31] = "";
    EXPECT_EQ(call(name, p.size, p.scale, &p.units, &p.projection), 0);
    p.name = name;
    return p;
}

} // namespace

// Default drawing parameters: each call's own values, each overridden by its customer default,
// and the session's drafting preference over both.
TEST_F(LibneedsBom, DefaultDrawingParametersComeFromPreferencesAndCustomerDefaults) {
    tag_t part = 0;
    ASSERT_EQ(QX_PART_new("C:\\p\\metric.prt", QX_PART_UNITS_MM, &part), 0);
    // With no preferences set on a millimetre part, the host call gives "SHEET1" with a second
    // size of 420. The tooling call gives "SH1" with 297.
    Params host = ask(QX_DRAW_ask_default_params), tooling = ask(QX_KQ_ask_default_drawing_params);
    EXPECT_EQ(host.name, "SHEET1");
    EXPECT_DOUBLE_EQ(host.size[1], 420);
    EXPECT_EQ(tooling.name, "SH1");
    EXPECT_DOUBLE_EQ(tooling.size[1], 297);

    ASSERT_EQ(QX_DEFAULTS_set_value("Drafting_DefaultSheetName", "MOLD"), 0);
    ASSERT_EQ(QX_DEFAULTS_set_value("Drafting_DefaultScale", "0.5"), 0);
    // "7" is not a projection, so each call keeps its own projection: 1 for the host and 3 for
    // tooling. The sheet name and scale from the customer defaults reach both calls.
    ASSERT_EQ(QX_DEFAULTS_set_value("Drafting_DefaultProjection", "7"), 0); // no projection: kept
    host = ask(QX_DRAW_ask_default_params);
    tooling = ask(QX_KQ_ask_default_drawing_params);
    EXPECT_EQ(host.name, "MOLD");
    EXPECT_EQ(tooling.name, "MOLD");
    EXPECT_DOUBLE_EQ(host.scale[0], 0.5);
    EXPECT_EQ(host.projection, 1);
    EXPECT_EQ(tooling.projection, 3);
    EXPECT_DOUBLE_EQ(tooling.size[0], 210);

    const double size[2] = {594, 841}, scale[2] = {1, 2};
    // The session preference set here overrides the customer defaults, so both calls then report
    // "A1", the 594 by 841 size, scale 1:2 and projection 3.
    ASSERT_EQ(QX_DRAW_set_default_params("A1", size, scale, 1, 3), 0);
    for (const Params& p : {ask(QX_DRAW_ask_default_params), ask(QX_KQ_ask_default_drawing_params)}) {
        EXPECT_EQ(p.name, "A1");
        EXPECT_DOUBLE_EQ(p.size[1], 841);
        EXPECT_DOUBLE_EQ(p.scale[1], 2);
        EXPECT_EQ(p.projection, 3);
    }
    // Units 3 are refused.
    EXPECT_EQ(QX_DRAW_set_default_params("A1", size, scale, 3, 3), QX_DRAFT_ERR_BAD_ARGUMENT);
}
