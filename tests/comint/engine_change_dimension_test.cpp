// The sheet-driven update of a standard part: the chain and its undo marks, failures of the model
// update under both values of KQ_StandardAutoUndo, point-pattern layers, the catalog attribute,
// and the inter-part update of a related pair, a related cycle and a part shown through "Empty".
#include "engine_fixture.h"

#include "ortzcomint/std_change_dimension.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_interpart_update.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/transcript.h"
#include "qx/undo.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using ortz::test::Table;
using Names = std::vector<std::string>;

// A screw's data sheet: its record columns, formula rows, attributes and a related washer chosen
// by the screw's diameter.
Table screw_sheet(bool with_washer, const char* condition = "WD=D") {
    // Record columns D and L with two records; L lists its choices "20,25" and "25,30"; <D> and
    // <L> in the formula and attribute rows are replaced by the chosen values, so D 8 and L 30
    // make "SHCS-8x30".
    Table t = {{"PARAMETERS"},
               {"CATALOG", "D", "L"},
               {"SHCS", "6", "20,25"},
               {"SHCS", "8", "25,30"},
               {"END"},
               {"EXPRESSIONS"},
               {"HEAD_D", "<D>*1.5+1"},
               {"ATTRIBUTES"},
               {"CATALOG", "SHCS-<D>x<L>"},
               {"KQ_COMPONENT_NAME", "SHCS"}};
    if (with_washer) {
        t.push_back({"INTER_PART"});
        // The row names the part attribute NODE_WASHER that build gives the washer, a sheet path
        // relative to this sheet, and the condition that picks the washer's record.
        t.push_back({"NODE_WASHER", "./washer.xls", condition});
    }
    return t;
}

Table washer_sheet(bool back_to_screw) {
    // Records WD 6 (OD 12, T 1.6) and WD 8 (OD 16, T 2); the chain tests expect the WD 8 values
    // after the screw moves to D 8.
    Table t = {{"PARAMETERS"}, {"WD", "OD", "T"}, {"6", "12", "1.6"},        {"8", "16", "2"},
               {"END"},        {"ATTRIBUTES"},    {"CATALOG", "WASHER-<WD>"}};
    if (back_to_screw) {
        t.push_back({"INTER_PART"});
        // Points back through NODE_SCREW, the attribute build gives the screw, so with
        // back_to_screw the two parts form a cycle.
        t.push_back({"NODE_SCREW", "./screw.xls", "D=WD"});
    }
    return t;
}

class ChangeDimension : public EngineFixture {
protected:
    void TearDown() override {
        // build releases this table too, so the tear-down only frees what the last read filled.
        sheet_release_memo(&sheet);
        EngineFixture::TearDown();
    }
    // The top assembly with the screw and the washer as components; the top is the work part.
    void build(bool with_washer, bool cycle, const char* washer_refset, const char* condition = "WD=D") {
        // Tests that call build more than once release the previous table before the next read
        // fills the struct.
        sheet_release_memo(&sheet);
        screw = make("screw.prt");
        exp(screw, "D=6");
        exp(screw, "L=20");
        exp(screw, "HEAD_D=10");
        QX_ATTR_assign_string(screw, "NODE_SCREW", "1");
        washer = make("washer.prt");
        exp(washer, "WD=6");
        exp(washer, "OD=12");
        exp(washer, "T=1.6");
        QX_ATTR_assign_string(washer, "NODE_WASHER", "1");
        top = make("top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        add("screw.prt", "");
        // The washer's instance is kept for the test that suppresses it.
        washer_inst = add("washer.prt", washer_refset);
        ortz::test::write_workbook(dir / "screw.xls", "SCREW", screw_sheet(with_washer, condition));
        ortz::test::write_workbook(dir / "washer.xls", "WASHER", washer_sheet(cycle));
        ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec("screw.xls").c_str(), &sheet), 0);
        // The chain is run from top, and the tests check that both settings come back to top.
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
    }
    tag_t add(const std::string& file, const char* refset) {
        // Every component sits at the origin, its axes along x and y.
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec(file).c_str(), refset, "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        return inst;
    }
    static void exp(tag_t part, const char* assignment) {
        tag_t e = NULL_TAG;
        ASSERT_EQ(QX_EXP_create_in_part(part, assignment, &e), 0);
    }
    static std::string rhs(tag_t part, const char* name) {
        tag_t e = NULL_TAG;
        QX_EXP_ask_tag_of_name(part, name, &e);
        char* text = nullptr;
        if (e == NULL_TAG || QX_EXP_ask_right_side(e, &text) != 0) return "<none>";
        std::string out = text;
        QX_free(text);
        return out;
    }
    static std::string attr(tag_t part, const char* title) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(part, title, value, &found);
        return found ? value : "<none>";
    }
    static int marks() { return QX_UNDO_ask_num_marks(); }
    int run(const char* part, Names names, Names values) {
        // The part is named without ".prt"; names and values pair by position.
        return zb_std_change_dimension(0, std::string(part), &sheet, names, values);
    }

    sheet_table sheet{};
    tag_t screw = NULL_TAG, washer = NULL_TAG, top = NULL_TAG, washer_inst = NULL_TAG;
};

TEST_F(ChangeDimension, ChainUpdatesExpressionsAndAttributesAndLeavesNoMarks) {
    build(false, false, "");
    int before = marks();
    ASSERT_EQ(run("screw", {"D", "L"}, {"8", "30"}), 0);
    EXPECT_EQ(rhs(screw, "D"), "8");
    EXPECT_EQ(rhs(screw, "L"), "30");
    // The formula is written with the value put in as text, not worked out.
    EXPECT_EQ(rhs(screw, "HEAD_D"), "8*1.5+1"); // formula rows see the chosen values
    EXPECT_EQ(attr(screw, "CATALOG"), "SHCS-8x30");
    EXPECT_EQ(attr(screw, "KQ_COMPONENT_NAME"), "SHCS");
    EXPECT_EQ(marks(), before); // every mark of the chain is gone: the update joins the user's step
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

TEST_F(ChangeDimension, MissingInputsAndUnknownParts) {
    build(false, false, "");
    int before = marks();
    // Null sheet, names and values count as nothing to do and return 0.
    EXPECT_EQ(zb_std_change_dimension(0, "screw", nullptr, nullptr, nullptr), 0);
    char** names = nullptr;
    zb_add_str_list(&names, "D");
    // Names without values also return 0 and change nothing, which the checks of D and the marks
    // below confirm.
    EXPECT_EQ(zb_std_change_dimension(0, "screw", &sheet, names, nullptr), 0);
    // An unknown part returns -1.
    EXPECT_EQ(zb_std_change_dimension(0, "no_such_part", &sheet, names, names), -1);
    zb_free_str_list(&names);
    EXPECT_EQ(rhs(screw, "D"), "6");
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);

    // The part cannot be made the work part: the message names it, -2, nothing changed.
    QX_TEST_fail_call("ASSY_set_work_part", 1, 1, 0);
    EXPECT_EQ(run("screw", {"D"}, {"8"}), -2);
    EXPECT_TRUE(qx::transcript_has_text("Cannot set <screw.prt> as a work part."));
    EXPECT_EQ(rhs(screw, "D"), "6");
}

// Fails the model update from the n-th call on until the rounding is what fails: whatever the
// steps before it call, the rounding's failure is then seen under both settings.
TEST_F(ChangeDimension, FailedRoundingUndoesOnlyWhenAutoUndoIsOn) {
    // Both values of KQ_StandardAutoUndo; "1" undoes the failed rounding's mark, "0" leaves it.
    for (const char* setting : {"1", "0"}) {
        SCOPED_TRACE(setting);
        bool seen = false;
        for (int skip = 0; skip < 12 && !seen; ++skip) {
            // Each attempt resets the host and rebuilds, then sets the application and the
            // customer default again, so every attempt starts from the same state and counts marks
            // from its own before.
            QX_TEST_reset_host();
            set_app(1);
            qx::set_customer_default("KQ_StandardAutoUndo", setting);
            build(false, false, "");
            int before = marks();
            QX_TEST_fail_call("QX_MODL_update", 1, -1, skip);
            int rc = run("screw", {"D", "L"}, {"8", "30"});
            // Failures are cleared before the checks so the calls in the expectations run
            // normally.
            QX_TEST_clear_failures();
            // Attempts whose failure fell on an earlier step give another message and are skipped.
            if (!qx::transcript_has_text("Failed to update round expressions")) continue;
            seen = true;
            EXPECT_EQ(rc, -1);
            // The batch and the formula rows stay; the rounding's own mark stays only without auto-undo.
            EXPECT_EQ(rhs(screw, "D"), "8");
            EXPECT_EQ(rhs(screw, "HEAD_D"), "8*1.5+1");
            // With "1" the count equals before; with "0" it is before plus one, the rounding's
            // mark.
            EXPECT_EQ(marks(), before + (std::string(setting) == "1" ? 0 : 1));
            EXPECT_EQ(CONTEXT_ask_work_part(), top);
        }
        // Some attempt within the twelve must reach the rounding, or the test fails under that
        // setting.
        EXPECT_TRUE(seen);
    }
}

TEST_F(ChangeDimension, FailedFormulaRowsStopTheChain) {
    // Only the formula rows' own update fails: their status comes back before the attributes.
    bool seen = false;
    for (int skip = 0; skip < 8 && !seen; ++skip) {
        QX_TEST_reset_host();
        set_app(1);
        build(false, false, "");
        QX_TEST_fail_call("QX_MODL_update", 1, 1, skip);
        int rc = run("screw", {"D"}, {"8"});
        QX_TEST_clear_failures();
        if (!qx::transcript_has_text("Failed to update screw expressions")) continue;
        seen = true;
        EXPECT_EQ(rc, -1);
        // The attributes step is never reached, so the component name attribute is not written.
        EXPECT_EQ(attr(screw, "KQ_COMPONENT_NAME"), "<none>");
        EXPECT_EQ(rhs(screw, "D"), "8"); // the batch before stays
    }
    EXPECT_TRUE(seen);
}

TEST_F(ChangeDimension, PartOfOtherUnitsIsEditedAsTheDisplayedPart) {
    build(false, false, "");
    // The inch part is made after build, and top is set as displayed and work part again so the
    // run starts from top as in the other tests.
    tag_t inch = make("inch_pin.prt", QX_PART_UNITS_INCH);
    exp(inch, "D=0.25");
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(run("inch_pin", {"D"}, {"0.5"}), 0);
    EXPECT_EQ(rhs(inch, "D"), "0.5");
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

TEST_F(ChangeDimension, PointPatternLayers) {
    build(false, false, "");
    // The points are made in the screw, so it is the work part while they are created.
    ASSERT_EQ(ASSY_set_work_part(screw), 0);
    std::vector<tag_t> points;
    for (int n = 1; n <= 4; ++n) {
        double at[3] = {double(n), 0, 0};
        tag_t p = NULL_TAG;
        ASSERT_EQ(QX_CURVE_create_point(at, &p), 0);
        char name[16];
        std::snprintf(name, sizeof name, "V%d", n);
        QX_OBJ_set_name(p, name);
        // Every point starts on layer 5, so any other layer after a call shows that call moved it.
        QX_OBJ_set_layer(p, 5);
        points.push_back(p);
    }
    auto layer = [](tag_t p) {
        QX_OBJ_disp_props_t props{};
        QX_OBJ_ask_display_properties(p, &props);
        return props.layer;
    };
    Names names = {"PATTERN", "POINTPATTERN_1_ON_OFF", "POINTPATTERN_2_ON_OFF", "POINTPATTERN_3_ON_OFF"};
    // Returns -1 and V1 stays on layer 5, though the list holds a switch for pattern 1.
    EXPECT_EQ(zb_update_point_pattern_layer({"D", names[1]}, {"x", "OFF"}), -1);
    EXPECT_EQ(layer(points[0]), 5);
    // Empty lists are refused too.
    EXPECT_EQ(zb_update_point_pattern_layer(Names{}, Names{}), -1);
    // Pair n applies to point Vn: "ON" puts V1 on layer 1, "on" and "OFF" put V2 and V3 on layer
    // 60, and V4 has no pair.
    ASSERT_EQ(zb_update_point_pattern_layer(names, {"x", "ON", "on", "OFF"}), 0);
    EXPECT_EQ(layer(points[0]), 1);
    EXPECT_EQ(layer(points[1]), 60); // only "ON" exactly
    EXPECT_EQ(layer(points[2]), 60);
    EXPECT_EQ(layer(points[3]), 5); // no switch pair
}

TEST_F(ChangeDimension, CatalogAttributeFromTheCatalogTexts) {
    build(false, false, "");
    struct Case {
        const char* slot0;
        std::vector<std::pair<int, const char*>> slots;
        const char* expected;
    };
    // The sheet's catalog attribute fills slot 0 and slots 1 to 14 come from kq_put_CAT_val;
    // traced from the cases: the used slots are joined by "-", a slot "None" is left out, slot 0
    // reading Empty or a pair of quotes is left out when other slots have text, and Empty alone is
    // written as it is.
    const Case cases[] = {
        {"M6", {{3, "SUS"}, {5, "None"}}, "M6-SUS"},
        {"Empty", {{2, "L20"}}, "L20"},
        {"Empty", {}, "Empty"},
        {"\"\"", {{1, "A"}, {14, "B"}}, "A-B"},
    };
    for (const Case& c : cases) {
        sheet_table t{};
        ortz::test::write_workbook(
            dir / "cat.xls", "CAT",
            {{"ATTRIBUTES"}, {"catalog", c.slot0}, {"EXTRA_SHEETS"}, {"./x.xls", "OPT"}});
        ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec("cat.xls").c_str(), &t), 0);
        // Every slot is cleared so the texts of an earlier case do not carry over.
        for (int s = 1; s < 15; ++s)
            kq_put_CAT_val(s, "");
        for (auto [slot, text] : c.slots)
            kq_put_CAT_val(slot, text);
        // The attribute is read back from the screw, which is the work part when the step runs.
        ASSERT_EQ(ASSY_set_work_part(screw), 0);
        // 1 means the attribute was written; it is written only for a sheet with an EXTRA_SHEETS
        // section.
        EXPECT_EQ(zb_std_put_cat_attr(0, &t), 1);
        EXPECT_EQ(attr(screw, "CATALOG"), c.expected);
        sheet_release_memo(&t);
    }
    // Without an extra-sheet section this step writes nothing.
    QX_ATTR_delete(screw, QX_ATTR_any, "CATALOG");
    EXPECT_EQ(zb_std_put_cat_attr(0, &sheet), 0);
    EXPECT_EQ(attr(screw, "CATALOG"), "<none>");
}

TEST_F(ChangeDimension, RelatedPartFollowsThePart) {
    build(true, false, "");
    int before = marks();
    // D 8 makes the washer condition WD=D choose the WD 8 record, which moves OD to 16 and T to 2.
    ASSERT_EQ(run("screw", {"D", "L"}, {"8", "30"}), 0);
    EXPECT_EQ(rhs(screw, "D"), "8");
    EXPECT_EQ(rhs(washer, "WD"), "8");
    EXPECT_EQ(rhs(washer, "OD"), "16");
    EXPECT_EQ(rhs(washer, "T"), "2");
    EXPECT_EQ(attr(washer, "CATALOG"), "WASHER-8");
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

TEST_F(ChangeDimension, NoRecordLeavesTheRelatedPartAndTellsOnce) {
    build(true, false, "");
    // The washer sheet has no WD 10 record, yet the run returns 0 and the washer keeps WD 6.
    ASSERT_EQ(run("screw", {"D"}, {"10"}), 0);
    EXPECT_EQ(rhs(washer, "WD"), "6");
    EXPECT_TRUE(qx::transcript_has_text("Cannot find record WD=10 \nfor <washer.prt>"));
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

TEST_F(ChangeDimension, RelatedCycleIsRefusedNamingThePart) {
    build(true, true, "");
    // The screw updates the washer to WD 8; the washer's row back to the screw is refused, and the
    // screw keeps D 8.
    ASSERT_EQ(run("screw", {"D"}, {"8"}), 0);
    EXPECT_EQ(rhs(washer, "WD"), "8");
    EXPECT_TRUE(qx::transcript_has_text("Related parts lead back to <screw.prt>; it is not updated again"));
    EXPECT_EQ(rhs(screw, "D"), "8");
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(ChangeDimension, RelatedPartShownThroughEmptyIsEditedDisplayed) {
    // The washer is added through the reference set "Empty" and is still updated.
    build(true, false, "Empty");
    ASSERT_EQ(run("screw", {"D"}, {"8"}), 0);
    EXPECT_EQ(rhs(washer, "OD"), "16");
    EXPECT_EQ(QX_PART_ask_display_part(), top);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(ChangeDimension, SavedChoicesOfTheRelatedPartAreRebuilt) {
    build(true, false, "");
    // The two attributes list labels and values star-separated and in parallel; NOT_A_COLUMN is no
    // column of the washer sheet, so it and its value x are dropped, and WD and OD get the new
    // record's 8 and 16.
    QX_ATTR_assign_string(washer, "ZB_STD_OPT_LAB", "WD*NOT_A_COLUMN*OD*");
    QX_ATTR_assign_string(washer, "ZB_STD_OPT_DIM", "6*x*12*");
    ASSERT_EQ(run("screw", {"D"}, {"8"}), 0);
    EXPECT_EQ(attr(washer, "ZB_STD_OPT_LAB"), "WD*OD*");
    EXPECT_EQ(attr(washer, "ZB_STD_OPT_DIM"), "8*16*");
}

TEST_F(ChangeDimension, SuppressedRelatedPartIsNotTouched) {
    build(true, false, "");
    // Suppressing the instance leaves the washer at OD 12 while the screw still moves.
    ASSERT_EQ(QX_ASSEM_set_suppress_state(washer_inst, 1), 0);
    ASSERT_EQ(run("screw", {"D"}, {"8"}), 0);
    EXPECT_EQ(rhs(screw, "D"), "8");
    EXPECT_EQ(rhs(washer, "OD"), "12");
}

TEST_F(ChangeDimension, ConditionVariableStoredInTheWorkPart) {
    // STORED_D is no dimension of the list: the value the screw keeps for it chooses the record.
    build(true, false, "", "WD=STORED_D");
    // STORED_D 8 picks the WD 8 record although the run sets D to 6, so the condition does not
    // read D.
    ASSERT_EQ(ZB_UDO_add_string(screw, 2, -1, "STORED_D=8"), 0);
    ASSERT_EQ(run("screw", {"D"}, {"6"}), 0);
    EXPECT_EQ(rhs(washer, "OD"), "16");
}

TEST_F(ChangeDimension, ConditionVariableAsAFormulaOfThePart) {
    // D+2 is neither a dimension nor a stored value: it is worked out in the screw (6 + 2) through
    // a temporary expression that does not stay.
    build(true, false, "", "WD=D+2");
    ASSERT_EQ(run("screw", {"D"}, {"6"}), 0);
    EXPECT_EQ(rhs(washer, "WD"), "8");
    EXPECT_EQ(rhs(washer, "OD"), "16");
    // No expression of that name is left in the screw after the run.
    EXPECT_EQ(rhs(screw, "QZP_QZP"), "<none>");
}

TEST_F(ChangeDimension, LockedValuesOfTheRelatedPartStay) {
    // The washer's outer diameter is locked at 13: the record of the M8 screw moves the rest of
    // the washer and the option choices it saved name the locked value.
    build(true, false, "");
    tag_t od = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(washer, "OD", &od), 0);
    ASSERT_EQ(QX_EXP_edit_right_side(od, "13"), 0);
    // The right side is set to 13 before the lock, so the lock holds 13 through the run.
    ASSERT_EQ(zb_lock_exp(washer, "OD"), 0);
    QX_ATTR_assign_string(washer, "ZB_STD_OPT_LAB", "WD*OD*");
    QX_ATTR_assign_string(washer, "ZB_STD_OPT_DIM", "6*13*");
    ASSERT_EQ(run("screw", {"D"}, {"8"}), 0);
    EXPECT_EQ(rhs(washer, "WD"), "8");
    EXPECT_EQ(rhs(washer, "T"), "2");
    EXPECT_EQ(rhs(washer, "OD"), "13");
    // Only the first value of the saved choices follows the record; the locked OD keeps 13.
    EXPECT_EQ(attr(washer, "ZB_STD_OPT_DIM"), "8*13*");
}

TEST_F(ChangeDimension, AManagedPartIsFoundByItsEncodedName) {
    build(false, false, "");
    ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    char encoded[QX_FSPEC_BUFSIZE] = "";
    // The encoded name is what the part is created with, not "pin4711/A".
    ASSERT_EQ(QX_PDM_encode_part_filename("pin4711", "A", encoded), 0);
    tag_t pin = NULL_TAG;
    ASSERT_EQ(QX_PART_new(encoded, QX_PART_UNITS_MM, &pin), 0);
    exp(pin, "D=6");
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    // Named by number and revision, it is found by the encoded name.
    EXPECT_EQ(run("pin4711/A", {"D"}, {"8"}), 0);
    EXPECT_EQ(rhs(pin, "D"), "8");
    QX_PDM_set_active(0);
}

TEST_F(ChangeDimension, DieApplicationGivesFalseBodiesTheirAttributes) {
    // The application is set before build so the fixture parts are made under it.
    set_app(2);
    build(false, false, "");
    // The default gives the prefix of the attribute title; the first false-attribute row gets
    // suffix _0, as the check below reads SVX_FB_0.
    qx::set_customer_default("SVX_FALSE_BODY_ATTR", "SVX_FB");
    ASSERT_EQ(ASSY_set_work_part(screw), 0);
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"10", "10", "10"};
    tag_t feature = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
    // The sheet row "::PUNCH" matches the body by this name.
    QX_OBJ_set_name(body, "PUNCH");
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    // The screw sheet read by build is released before the die sheet is read into the same struct.
    sheet_release_memo(&sheet);
    ortz::test::write_workbook(
        dir / "die.xls", "DIE",
        {{"PARAMETERS"}, {"D"}, {"8"}, {"END"}, {"FALSE_ATTRIBUTES"}, {"::PUNCH", "CUT_EDGE"}});
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(2, spec("die.xls").c_str(), &sheet), 0);
    ASSERT_EQ(run("screw", {"D"}, {"8"}), 0);
    EXPECT_EQ(attr(body, "SVX_FB_0"), "CUT_EDGE");
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

} // namespace
