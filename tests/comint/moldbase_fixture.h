// The mold-base command on the shipped application data tree: a project top part in millimetre or
// inch, the mold-base module tables cleared, and helpers to run the dialog and read what it made.
#pragma once

#include "std_add_road_fixture.h"
#include "support/undo_marks.h"

#include "ortzcomint/moldbase.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/tooling.h"
#include "qx/transcript.h"
#include "qx/undo.h"

#include <string>

// Hooks the mold-base option module keeps for the tests: the last cascade level, and its tables
// back to their state at load.
extern "C" int zb_mb_ask_last_level(void);
extern "C" void zb_mb_reset_tables(void);

class MoldbaseFixture : public StdAddRoadFixture {
protected:
    void SetUp() override {
        StdAddRoadFixture::SetUp();
        zb_mb_reset_tables();
    }
    void TearDown() override {
        zb_mb_reset_tables();
        StdAddRoadFixture::TearDown();
    }
    static tag_t loaded(const std::string& name) {
        tag_t part = NULL_TAG;
        PART_ask_part_of_filename(name.c_str(), &part);
        return part;
    }
    static tag_t moldbase() {
        tag_t part = NULL_TAG;
        TOOLING_ask_attribute_part("ZB_MOLDBASE", &part);
        return part;
    }
    static std::string text_attribute(tag_t part, const char* title) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(part, title, value, &found);
        return found ? value : "<none>";
    }
    static std::string formula(tag_t part, const char* name) {
        tag_t exp = NULL_TAG;
        char* rhs = nullptr;
        if (QX_EXP_ask_tag_of_name(part, name, &exp) != 0 || QX_EXP_ask_right_side(exp, &rhs) != 0)
            return "<none>";
        std::string out = rhs ? rhs : "";
        QX_free(rhs);
        return out;
    }
    static std::vector<std::string> mark_names() { return ortz::test::undo_mark_names(); }
    // Adds the two-plate mold base of size 2530 with an A plate of 60 through the dialog.
    void add_two_plate() {
        auto& user = qx::scripted_user();
        user.choose_text("PARTLIST", "2530");
        user.choose_text("OPT_0", "60");
        user.press_ok();
        KQ_MOLDBASE_entry();
    }
};
