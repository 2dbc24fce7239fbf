// An assembly for the engine's tests: a top assembly (mm) holding a millimetre part, an inch
// part and a part shown only through "Empty", with node attributes on them.
#pragma once

#include "engine_fixture.h"

#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"

class AssemblyFixture : public EngineFixture {
protected:
    // The three component parts are made before top, and top before any add call, because add
    // places each part into top by its file name; the hidden part goes in with the "Empty"
    // reference set.
    void SetUp() override {
        EngineFixture::SetUp();
        mm_part = make("pin_mm.prt");
        inch_part = make("pin_in.prt", QX_PART_UNITS_INCH);
        empty_part = make("hidden.prt");
        top = make("top.prt");
        mm_inst = add(mm_part, "pin_mm.prt", "");
        inch_inst = add(inch_part, "pin_in.prt", "");
        empty_inst = add(empty_part, "hidden.prt", "Empty");
        QX_ATTR_assign_string(mm_part, "NODE_MM", "1");
        QX_ATTR_assign_string(inch_part, "NODE_INCH", "1");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        QX_ATTR_assign_string(top, "ZB_PROJECT", "proj");
        exp(mm_part, "LEN=100");
        exp(inch_part, "LEN=4");
        exp(top, "H=20");
    }
    // The part argument is ignored: the file name alone chooses what is placed, at the origin with
    // unrotated axes. A failed add is recorded as a test failure and returns NULL_TAG.
    tag_t add(tag_t /*part*/, const std::string& file, const char* refset) {
        double origin[3] = {0, 0, 0};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec(file).c_str(), refset, "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        return inst;
    }
    // Takes an assignment such as "LEN=100" and returns the new expression, or NULL_TAG after a
    // recorded failure.
    static tag_t exp(tag_t part, const std::string& assignment) {
        tag_t e = NULL_TAG;
        EXPECT_EQ(QX_EXP_create_in_part(part, assignment.c_str(), &e), 0);
        return e;
    }
    // Only the first occurrence under top is returned.
    tag_t occurrence_of(tag_t part) const { return QX_ASSEM_ask_first_occ_of_part(top, part); }

    tag_t mm_part = NULL_TAG, inch_part = NULL_TAG, empty_part = NULL_TAG, top = NULL_TAG;
    tag_t mm_inst = NULL_TAG, inch_inst = NULL_TAG, empty_inst = NULL_TAG;
};
