// Concept design from the standard-part dialog: the clone names of a library part, concept points
// placed in the layout node at the WCS, an Apply without a layout node, points of the
// environment updated in place, and the concept-design process command.
#include "std_add_road_fixture.h"

#include "ortzcomint/std_concept_design.h"
#include "ortzcomint/std_entry.h"
#include "ortzshare/strlist.h"
#include "qx/command_class.h"
#include "qx/concept.h"
#include "qx/csys.h"
#include "qx/journal.h"
#include "qx/journal_tooling.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/testing.h"
#include "qx/transcript.h"

#include <string>

namespace {

class StdConceptDesign : public StdAddRoadFixture {
protected:
    static std::string metric_pin() {
        return ortz::test::binary_path("/data/cavora/standard/metric/ejector/ejector_pin.prt");
    }
    // A layout part under the project top, the top displayed.
    tag_t add_layout() {
        // The layout part is saved before it is added, because the instance below is created from
        // its file spec under top and not from the tag.
        tag_t layout = make("proj_layout.prt");
        QX_ATTR_assign_string(layout, "ZB_LAYOUT", "1");
        EXPECT_EQ(QX_PART_save(layout), 0);
        // Top is displayed before the add so that the layout becomes a component of top.
        EXPECT_EQ(PART_set_displayed_part(top), 0);
        // A zero origin with X then Y as the axes places the layout unmoved in top's coordinates.
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("proj_layout.prt").c_str(), "", "", origin, axes,
                                                -1, &instance, nullptr),
                  0);
        // The work part goes back to top so that the dialog driven later acts on the project top
        // and not on the layout.
        EXPECT_EQ(ASSY_set_work_part(top), 0);
        return layout;
    }
    static std::vector<tag_t> points_of(tag_t part) {
        std::vector<tag_t> points;
        tag_t object = NULL_TAG;
        // Each call is handed the previous tag and returns the next point; the loop ends on a
        // non-zero return or on NULL_TAG, so an empty part gives an empty vector.
        while (QX_OBJ_cycle_objs_in_part(part, QX_point_type, &object) == 0 && object != NULL_TAG)
            points.push_back(object);
        return points;
    }
    static std::string text_attr(tag_t object, const char* title) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(object, title, value, &found);
        return found ? value : "<none>";
    }
};

TEST_F(StdConceptDesign, CloneNamesOfALibraryPart) {
    char *name = nullptr, *number = nullptr, *type = nullptr;
    char** children = nullptr;
    // The outputs are allocated by the call and owned by the caller, which frees them with QX_free
    // and zb_free_str_list below.
    ASSERT_EQ(KQ_STD_ReadStandardPartNames(1, 2, metric_pin().c_str(), spec("").c_str(), "", 0, 1, &name,
                                           &number, &type, &children),
              0);
    // With the project spec given, the clone name is the project's name joined to the library
    // part's own name.
    EXPECT_STREQ(name, "proj_ejector_pin"); // the project's name is the rule
    EXPECT_STREQ(number, "");
    EXPECT_STREQ(type, "");
    EXPECT_EQ(zb_str_list_count(children), 0);
    QX_free(name);
    QX_free(number);
    QX_free(type);
    zb_free_str_list(&children);

    // The naming command: -2 counts as done, any other answer ends the call without names.
    for (int answer : {-2, 7}) {
        SCOPED_TRACE(answer);
        qx::install_command_behaviour("OKV::ToolingUI::UICompClonePartNaming",
                                      [answer](const qx::CommandContext&) { return answer; });
        int rc = KQ_STD_ReadStandardPartNames(1, 0, metric_pin().c_str(), spec("").c_str(), "", 1, 1, &name,
                                              &number, &type, &children);
        // An answer other than -2 is passed back unchanged as the return code, and no name is
        // produced.
        EXPECT_EQ(rc, answer == -2 ? 0 : 7);
        EXPECT_EQ(name != nullptr, answer == -2);
        QX_free(name);
        QX_free(number);
        QX_free(type);
        zb_free_str_list(&children);
        // The pointers are reset so that the next pass neither checks nor frees the ones from the
        // last pass.
        name = number = type = nullptr;
    }
    // Removing the behaviour restores the default naming command for the calls that follow.
    qx::install_command_behaviour("OKV::ToolingUI::UICompClonePartNaming", nullptr);
    // A depth of zero shows that no user-function level is left open, even after the early return
    // on 7.
    EXPECT_EQ(QX_TEST_ask_user_function_depth(), 0);

    // A builder the host refuses: its code comes back, nothing escapes, the options stay.
    QX_ASSEM_options_t before{};
    QX_ASSEM_ask_assem_options(&before);
    // The builder call is made to fail with 4711, and that same code must come back from the call.
    QX_TEST_fail_call("AddReusablePartCollection.CreateBuilder", 4711, 1, 0);
    EXPECT_EQ(KQ_STD_ReadStandardPartNames(1, 2, metric_pin().c_str(), "", "", 0, 1, &name, &number, &type,
                                           &children),
              4711);
    // On the refused builder no name is handed out, so there is nothing for the caller to free.
    EXPECT_EQ(name, nullptr);
    QX_TEST_fail_call("CloneObject.GenerateNames", 4712, 1, 0);
    EXPECT_EQ(KQ_STD_ReadStandardPartNames(1, 2, metric_pin().c_str(), "", "", 0, 1, &name, &number, &type,
                                           &children),
              4712);
    // Failures are cleared before the options are compared, so the reads below run normally.
    QX_TEST_clear_failures();
    QX_ASSEM_options_t after{};
    QX_ASSEM_ask_assem_options(&after);
    // The load options read after both refused calls must match those read before them.
    EXPECT_EQ(after.load_fully, before.load_fully);
    EXPECT_EQ(after.load_components, before.load_components);
    int messages = 0;
    QX_SESSION_ask_part_messages(&messages);
    // Exactly one part message is recorded after the two refused calls.
    EXPECT_EQ(messages, 1);

    // Under the product-data manager a clone gets a part number and an item type.
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    ASSERT_EQ(KQ_STD_ReadStandardPartNames(1, 0, metric_pin().c_str(), "", "", 0, 1, &name, &number, &type,
                                           &children),
              0);
    EXPECT_STREQ(number, "QX000001");
    EXPECT_STREQ(type, "Item");
    QX_free(name);
    QX_free(number);
    QX_free(type);
    zb_free_str_list(&children);
}

TEST_F(StdConceptDesign, EditingTheNamedPartTakesTheOrdinaryRoad) {
    tag_t layout = add_layout();
    QX_TOOLING_CD_set_entry_record("TQMOLD_STANDARD_PART", "");
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS");
    // The first Apply installs the pin with the size 6 chosen above, before concept design is
    // switched on.
    user.press_apply(); // an ordinary copy first
    user.set_value("CONCEPT_DESIGN", 1);
    // Choosing to edit the placed pin keeps the ordinary install road even though concept design
    // was switched on just before.
    user.choose("STD_OPT", 1); // edit it: the ordinary road, concept design or not
    user.choose_text("OPT_0", "5");
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto added = components();
    ASSERT_EQ(added.size(), 2u) << qx::transcript_text(); // the layout and the pin
    // added[1] is the pin, and PIN_DIA reading 5 shows that the edit resized it instead of adding
    // anything new.
    EXPECT_DOUBLE_EQ(expression(QX_ASSEM_ask_child_of_instance(added[1]), "PIN_DIA"), 5);
    // Neither the layout nor top gains a point, so no concept point was made during the edit.
    EXPECT_TRUE(points_of(layout).empty());
    EXPECT_TRUE(points_of(top).empty());
}

TEST_F(StdConceptDesign, ApplyPlacesAConceptPointInTheLayoutAtTheWcs) {
    tag_t layout = add_layout();
    // The WCS's X axis lies along absolute Y and its Y axis along absolute -X, a quarter turn
    // about Z, so the stored matrix values 0, 1 and -1 can be checked below.
    const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t matrix_id = NULL_TAG, csys = NULL_TAG;
    ASSERT_EQ(QX_CSYS_create_matrix(matrix, &matrix_id), 0);
    const double origin[3] = {10, 20, 30};
    ASSERT_EQ(QX_CSYS_create_csys(origin, matrix_id, &csys), 0);
    // The WCS is moved to this system before the dialog opens, so the point takes its place and
    // matrix from it.
    ASSERT_EQ(QX_CSYS_set_wcs(csys), 0);
    QX_TOOLING_CD_set_entry_record("TQMOLD_STANDARD_PART", "");
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS_XY");
    user.set_value("CONCEPT_DESIGN", 1);
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);

    // Only the layout is a component, so with concept design on, Apply installs no part.
    EXPECT_EQ(components().size(), 1u); // the layout only: nothing was installed
    auto points = points_of(layout);
    ASSERT_EQ(points.size(), 1u) << qx::transcript_text();
    double at[3];
    ASSERT_EQ(QX_CURVE_ask_point(points[0], at), 0);
    EXPECT_NEAR(at[0], 10, 1e-9);
    EXPECT_NEAR(at[1], 20, 1e-9);
    // X and Y follow the WCS origin, while Z comes out 0 for the WCS_XY position.
    EXPECT_NEAR(at[2], 0, 1e-9);
    // Matrix values are stored as texts twelve characters wide with six decimals.
    EXPECT_EQ(text_attr(points[0], "MATRIX_VALUE0"), "    0.000000");
    EXPECT_EQ(text_attr(points[0], "MATRIX_VALUE1"), "    1.000000");
    EXPECT_EQ(text_attr(points[0], "MATRIX_VALUE3"), "   -1.000000");
    EXPECT_EQ(text_attr(points[0], "ORIGINAL_NAME"), "ejector_pin.prt");
    EXPECT_EQ(text_attr(points[0], "CURRENT_NAME"), "proj_ejector_pin");
    EXPECT_EQ(text_attr(points[0], "STANDARD_TITLE"), "Ejector Pin");
    EXPECT_EQ(text_attr(points[0], "STANDARD_POSITION"), "WCS_XY");
    EXPECT_EQ(text_attr(points[0], "TEMPLATE_PART_FILE"), "\\standard\\metric\\ejector\\ejector_pin.prt");
    EXPECT_EQ(text_attr(points[0], "KQ_COMPONENT_TYPE"), "2");
    // With no product-data manager active, no part number attribute is written.
    EXPECT_EQ(text_attr(points[0], "PART_NUMBER"), "<none>");
    EXPECT_EQ(QX_TEST_ask_user_function_depth(), 0);
}

TEST_F(StdConceptDesign, WithoutALayoutNothingIsPlaced) {
    QX_TOOLING_CD_set_entry_record("TQMOLD_STANDARD_PART", "");
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "NULL");
    user.set_value("CONCEPT_DESIGN", 1);
    user.press_ok();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information,
                                   "Cannot add concept part without layout or prod part."));
    EXPECT_TRUE(components().empty());
    // Without a layout, OK only reports the message and leaves top empty of components and points.
    EXPECT_TRUE(points_of(top).empty());
}

TEST_F(StdConceptDesign, PointsOfTheEnvironmentAreUpdatedInPlace) {
    tag_t layout = add_layout();
    // Both points are created in the layout, which is the work part at this step.
    ASSERT_EQ(ASSY_set_work_part(layout), 0);
    double at[3] = {1, 2, 3};
    tag_t plain = NULL_TAG, placed = NULL_TAG;
    ASSERT_EQ(QX_CURVE_create_point(at, &plain), 0);
    ASSERT_EQ(QX_CURVE_create_point(at, &placed), 0);
    QX_ATTR_assign_string(plain, "OLD", "x");
    // Only the second point carries a matrix value, as a point from an earlier placement would.
    QX_ATTR_assign_string(placed, "MATRIX_VALUE0", "    1.000000");
    QX_ATTR_assign_string(placed, "OLD", "x");
    QX_ATTR_assign_string(placed, "CURRENT_NAME", "kept_name");
    QX_ATTR_assign_string(placed, "CHILD_CURRENT_NAME0", "kept_child");
    QX_ATTR_assign_string(placed, "CHILD_ORIGINAL_NAME0", "child");
    // Top is made the work part again before the environment and the dialog take the two points.
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    QX_TOOLING_CD_set_environment_active(1);
    tag_t points[] = {plain, placed};
    QX_TOOLING_CD_set_points(2, points);
    QX_TOOLING_CD_set_entry_record("TQMOLD_STANDARD_PART", "");
    // The environment edits existing points: the part shown is taken as it is.
    auto& user = qx::scripted_user();
    // The rename dialog is switched off, so the names the points already carry are not asked
    // again.
    user.set_value("DISP_RENAME_DLG", 0);
    user.check([](const qx::DialogView& v) {
        // The environment edits existing points: the toggle is on and cannot be changed.
        EXPECT_FALSE(v.sensitive("CONCEPT_DESIGN"));
    });
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_EQ(points_of(layout).size(), 2u);
    // The old attribute is gone from the plain point, so updating a point replaces its attributes
    // and does not merge with them.
    EXPECT_EQ(text_attr(plain, "OLD"), "<none>");
    EXPECT_NE(text_attr(plain, "STANDARD_TITLE"), "<none>");
    EXPECT_EQ(text_attr(placed, "OLD"), "<none>");
    // The matrix value the placed point had is kept, and so is its position.
    EXPECT_EQ(text_attr(placed, "MATRIX_VALUE0"), "    1.000000");
    // Without the rename dialog the names the point carries stay.
    EXPECT_EQ(text_attr(placed, "CURRENT_NAME"), "kept_name");
    EXPECT_EQ(text_attr(placed, "CHILD_CURRENT_NAME0"), "kept_child");
}

TEST_F(StdConceptDesign, TheProcessCommandNeedsARootPart) {
    int ran = 0;
    qx::install_command_behaviour("OKV::ToolingUI::UICompMoldProcess", [&](const qx::CommandContext&) {
        ++ran;
        return 0;
    });
    // With a part active the process command runs once, and the environment reads 0 afterwards.
    KQ_STANDARD_BATCHES_entry();
    EXPECT_EQ(ran, 1);
    int environment = -1;
    RTENV_ask_env(&environment);
    EXPECT_EQ(environment, 0);
    // Resetting the host leaves no active part, so the second entry only reports the message and
    // never runs the command.
    QX_TEST_reset_host();
    KQ_STANDARD_BATCHES_entry();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information, "No active part"));
    // The behaviour is removed so that later tests get the default process command.
    qx::install_command_behaviour("OKV::ToolingUI::UICompMoldProcess", nullptr);
}

} // namespace
