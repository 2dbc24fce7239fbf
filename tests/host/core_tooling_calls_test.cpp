// Smaller calls of the tooling library and the part loader: customer defaults with a preset,
// layer status, part blanking, bodies by title, the work part's name, loading for a complete
// update and the context point adjustment.
#include "core_fixture.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/geometric_expressions.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/tooling.h"
#include "qx/transcript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class CoreToolingCalls : public CoreFixture {};

// The preset in value stays whenever the key is missing or its text is not an integer, and the
// call still returns 0 in both cases; only a readable value overwrites it.
TEST_F(CoreToolingCalls, CustomerDefaultsKeepThePresetWhenMissingOrUnreadable) {
    ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Pocket_Temporary_Layer", "120"), 0);
    ASSERT_EQ(QX_DEFAULTS_set_value("KQ_Bad_Number", "twelve"), 0);
    struct Case {
        const char* key;
        int want;
    } cases[] = {{"KQ_Pocket_Temporary_Layer", 120}, {"KQ_Missing_Key", 111}, {"KQ_Bad_Number", 111}};
    for (const Case& c : cases) {
        // The preset is written again on every pass, so a value left by an earlier case cannot
        // make a later case pass.
        int value = 111;
        EXPECT_EQ(TOOLING_ask_customer_default(c.key, QX_DEFAULT_INTEGER, &value, 0), 0) << c.key;
        EXPECT_EQ(value, c.want) << c.key;
    }
}

TEST_F(CoreToolingCalls, LayersBlankingBodiesAndNames) {
    // The child is saved first because the assembly call below finds it by its file spec.
    tag_t child = make("insert.prt");
    ASSERT_EQ(QX_PART_save(child), 0);
    tag_t top = make("top.prt");
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("insert.prt").c_str(), "", "", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    // Layer 99 is set to status 2 and read back, so the status survives the round trip through the
    // tooling layer calls.
    ASSERT_EQ(TOOLING_LAYER_set_status(99, 2), 0);
    int status = 0;
    ASSERT_EQ(TOOLING_LAYER_ask_status(99, &status), 0);
    EXPECT_EQ(status, 2);

    // Blanking acts on the part, but it is checked on the part's occurrence in top through its
    // display properties.
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, child);
    ASSERT_NE(occ, NULL_TAG);
    QX_OBJ_disp_props_t props;
    // Flag 0 blanks (blank_status becomes 1), flag 1 unblanks (blank_status 0), and a flag of 3 is
    // rejected as a bad argument.
    ASSERT_EQ(TOOLING_blank_part(child, 0), 0);
    ASSERT_EQ(QX_OBJ_ask_display_properties(occ, &props), 0);
    EXPECT_EQ(props.blank_status, 1);
    ASSERT_EQ(TOOLING_blank_part(child, 1), 0);
    ASSERT_EQ(QX_OBJ_ask_display_properties(occ, &props), 0);
    EXPECT_EQ(props.blank_status, 0);
    EXPECT_EQ(TOOLING_blank_part(child, 3), QX_ERR_bad_argument);

    // The work part is still top here, and its name comes back without the ".prt" of its file
    // spec.
    char name[QX_FSPEC_BUFSIZE];
    ASSERT_EQ(TOOLING_ask_work_part_name(name), 0);
    EXPECT_STREQ(name, "top");
    // The child becomes the work part so that the block and its body below are created in the
    // child.
    ASSERT_EQ(ASSY_set_work_part(child), 0);
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"10", "10", "10"};
    tag_t feature = NULL_TAG, body = NULL_TAG, found = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
    // With NULL_TAG as the part, the search runs in the work part (the child here). A title no
    // body carries returns 0 with found set to NULL_TAG rather than an error.
    ASSERT_EQ(TOOLING_ask_body_of_title(NULL_TAG, "ZB_CORE_SURF", &found), 0);
    EXPECT_EQ(found, NULL_TAG);
    // The attribute title is what makes this body the one found by title.
    ASSERT_EQ(QX_ATTR_assign_string(body, "ZB_CORE_SURF", "1"), 0);
    ASSERT_EQ(TOOLING_ask_body_of_title(NULL_TAG, "ZB_CORE_SURF", &found), 0);
    EXPECT_EQ(found, body);
    // Naming top explicitly searches only top, which does not hold the child's body.
    ASSERT_EQ(TOOLING_ask_body_of_title(top, "ZB_CORE_SURF", &found), 0);
    EXPECT_EQ(found, NULL_TAG); // not in that part
}

TEST_F(CoreToolingCalls, CompleteUpdateLoadsTheWholeTreeFully) {
    // Builds the tree top > sub > leaf, saving each part so that reopening reads it from its file.
    tag_t leaf = make("leaf.prt");
    ASSERT_EQ(QX_PART_save(leaf), 0);
    tag_t sub = make("sub.prt");
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(sub, spec("leaf.prt").c_str(), "", "", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(QX_PART_save(sub), 0);
    tag_t top = make("top.prt");
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("sub.prt").c_str(), "", "", nullptr, nullptr, -1, &inst,
                                            nullptr),
              0);
    ASSERT_EQ(QX_PART_save(top), 0);
    // Closing everything means the open below starts with nothing loaded.
    ASSERT_EQ(QX_PART_close_all(), 0);

    // These options keep components unloaded. They are the caller's setting, which the
    // complete-update load must restore afterwards.
    QX_ASSEM_options_t options{1, 0, 1, 0}; // components stay unloaded
    ASSERT_EQ(QX_ASSEM_set_assem_options(&options), 0);
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &top, &status), 0);
    QX_PART_free_load_status(&status);
    // Confirms the precondition: opening top under these options left leaf unloaded.
    EXPECT_EQ(QX_PART_is_loaded(spec("leaf.prt").c_str()), QX_PART_NOT_LOADED);
    // The load reaches both levels below top, so sub and leaf both end up fully loaded.
    ASSERT_EQ(DUC_load_for_complete_update(top, nullptr, 2, 1), 0);
    EXPECT_EQ(QX_PART_is_loaded(spec("sub.prt").c_str()), QX_PART_FULLY_LOADED);
    EXPECT_EQ(QX_PART_is_loaded(spec("leaf.prt").c_str()), QX_PART_FULLY_LOADED);
    tag_t leaf_part = NULL_TAG;
    ASSERT_EQ(PART_ask_part_of_filename(spec("leaf.prt").c_str(), &leaf_part), 0);
    // After the load, the leaf's occurrence can be reached from top across two levels.
    EXPECT_NE(QX_ASSEM_ask_first_occ_of_part(top, leaf_part), NULL_TAG);
    QX_ASSEM_options_t now;
    ASSERT_EQ(QX_ASSEM_ask_assem_options(&now), 0);
    // The load changes the assembly options while it runs and puts back the caller's options
    // before it returns.
    EXPECT_EQ(now.load_components, 0); // the options are the caller's again
    // A tag that is not a part is refused with not_a_part before anything is loaded.
    EXPECT_EQ(DUC_load_for_complete_update(12345, nullptr, 2, 1), QX_ERR_not_a_part);
}

TEST_F(CoreToolingCalls, ContextPointAdjustmentFromTheWcsToTheModel) {
    make("top.prt");
    // The matrix rows make the WCS x axis the model's (0,1,0) and its y axis the model's (-1,0,0),
    // a quarter turn about Z, with the origin at (10,0,0).
    const double origin[3] = {10, 0, 0}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t matrix = NULL_TAG, csys = NULL_TAG;
    ASSERT_EQ(QX_CSYS_create_matrix(rows, &matrix), 0);
    ASSERT_EQ(QX_CSYS_create_csys(origin, matrix, &csys), 0);
    ASSERT_EQ(QX_CSYS_set_wcs(csys), 0);
    const double in[3] = {1, 0, 0};
    double out[3];
    // The WCS point (1,0,0) lies along WCS x, which is the model's (0,1,0). Adding the origin
    // gives the model point (10,1,0).
    ASSERT_EQ(QX_CSYS_adjust_context_point(QX_CSYS_ROOT_WCS_COORDS, in, QX_CSYS_MODEL_COORDS, out), 0);
    EXPECT_NEAR(out[0], 10.0, 1e-12);
    EXPECT_NEAR(out[1], 1.0, 1e-12);
    // Coordinate kinds outside the accepted ones are rejected as a bad argument.
    EXPECT_EQ(QX_CSYS_adjust_context_point(3, in, 5, out), QX_ERR_bad_argument);
}

} // namespace

namespace {

TEST_F(CoreToolingCalls, GeometricExpressionsTakeTheNextFreePName) {
    tag_t part = make("plate.prt");
    tag_t taken = NULL_TAG;
    // p0 is taken on purpose, so the geometric expressions must skip it and take the next free p
    // names.
    ASSERT_EQ(QX_EXP_create_in_part(part, "p0=1", &taken), 0);
    // The line runs from the origin to (30,40,0), so its length is sqrt(900+1600) = 50. The point
    // (0,0,5) sits 5 above the line's plane.
    const double a[3] = {0, 0, 0}, b[3] = {30, 40, 0}, c[3] = {0, 0, 5};
    tag_t line = NULL_TAG, point = NULL_TAG;
    ASSERT_EQ(QX_CURVE_create_line(a, b, &line), 0);
    ASSERT_EQ(QX_CURVE_create_point(c, &point), 0);
    tag_t length = NULL_TAG, distance = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_length(line, &length), 0);
    ASSERT_EQ(QX_EXP_create_distance(point, line, &distance), 0);
    char* name = nullptr;
    ASSERT_EQ(QX_EXP_ask_name(length, &name), 0);
    EXPECT_STREQ(name, "p1");
    // Expression names are returned in allocated memory and released with QX_free.
    QX_free(name);
    ASSERT_EQ(QX_EXP_ask_name(distance, &name), 0);
    EXPECT_STREQ(name, "p2");
    QX_free(name);
    double value = 0;
    ASSERT_EQ(QX_EXP_ask_value(length, &value), 0);
    EXPECT_NEAR(value, 50.0, 1e-9);
    ASSERT_EQ(QX_EXP_ask_value(distance, &value), 0);
    EXPECT_NEAR(value, 5.0, 1e-9);
    // Objects of another part are refused.
    tag_t other = make("other.prt");
    (void)other;
    // Once other.prt has been made, the line belongs to a different part than the current one. The
    // call fails with invalid_tag and resets the output to NULL_TAG.
    EXPECT_EQ(QX_EXP_create_length(line, &length), QX_ERR_invalid_tag);
    EXPECT_EQ(length, NULL_TAG);
}

} // namespace

namespace {

TEST_F(CoreToolingCalls, NewPartFromATemplate) {
    tag_t tpl = make("moldbase_mm.prt");
    tag_t exp = NULL_TAG;
    // H=96 is saved with the template file, so the copy can be checked for it.
    ASSERT_EQ(QX_EXP_create_in_part(tpl, "H=96", &exp), 0);
    ASSERT_EQ(QX_PART_save(tpl), 0);
    // The attribute is added after the save and still shows up in the job part, so the template is
    // copied from its loaded state, not reread from disk.
    ASSERT_EQ(QX_ATTR_assign_string(tpl, "UNSAVED", "1"), 0); // a loaded template is taken as it is
    tag_t job = NULL_TAG;
    ASSERT_EQ(QX_PART_new_from_template(spec("moldbase_mm.prt").c_str(), spec("job_mb.prt").c_str(), &job),
              0);
    // The new part is a separate part from the template and becomes the display part.
    ASSERT_NE(job, tpl);
    EXPECT_EQ(QX_PART_ask_display_part(), job);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(job, "H", &copy), 0);
    double value = 0;
    ASSERT_EQ(QX_EXP_ask_value(copy, &value), 0);
    EXPECT_DOUBLE_EQ(value, 96.0);
    char text[QX_NAME_BUFSIZE];
    int found = 0;
    ASSERT_EQ(QX_ATTR_ask_string(job, "UNSAVED", text, &found), 0);
    EXPECT_EQ(found, 1);
    // Handles resolve back to their own objects for both the template's expression and the job's
    // copy of it.
    for (tag_t object : {exp, copy}) {
        char* handle = nullptr;
        ASSERT_EQ(QX_OBJ_ask_handle(object, &handle), 0);
        tag_t back = NULL_TAG;
        ASSERT_EQ(QX_OBJ_ask_tag_of_handle(handle, &back), 0);
        EXPECT_EQ(back, object);
        QX_free(handle);
    }
    // Nothing is overwritten: a loaded name or an existing file is refused.
    tag_t refused = NULL_TAG;
    // A second call fails while job_mb.prt is loaded.
    EXPECT_EQ(
        QX_PART_new_from_template(spec("moldbase_mm.prt").c_str(), spec("job_mb.prt").c_str(), &refused),
        QX_ERR_part_already_loaded);
    // After job_mb.prt is closed its file still exists, so the call is refused without overwriting
    // it.
    ASSERT_EQ(QX_PART_close(job, 0), 0);
    EXPECT_EQ(
        QX_PART_new_from_template(spec("moldbase_mm.prt").c_str(), spec("job_mb.prt").c_str(), &refused),
        QX_ERR_refused);
    // A missing template fails with file_not_found, leaves the output at NULL_TAG and writes no
    // job2.prt.
    EXPECT_EQ(QX_PART_new_from_template(spec("missing.prt").c_str(), spec("job2.prt").c_str(), &refused),
              QX_ERR_file_not_found);
    EXPECT_EQ(refused, NULL_TAG);
    EXPECT_FALSE(std::filesystem::exists(dir / "job2.prt"));
}

} // namespace

namespace {

// Adds two helpers to the fixture that report problems with EXPECT, so a test carries on and can
// compare the results.
class CorePartCopies : public CoreFixture {
protected:
    // The handle text is copied into a std::string before QX_free releases it. A null handle gives
    // an empty string.
    std::string handle_of(tag_t object) {
        char* handle = nullptr;
        EXPECT_EQ(QX_OBJ_ask_handle(object, &handle), 0);
        std::string text = handle != nullptr ? handle : "";
        QX_free(handle);
        return text;
    }
    // Opens by file spec and frees the load status at once. If the open fails it returns NULL_TAG
    // and reports the failure with the file name.
    tag_t open(const std::string& name) {
        tag_t part = NULL_TAG;
        QX_PART_load_status_t status;
        EXPECT_EQ(QX_PART_open(spec(name).c_str(), &part, &status), 0) << name;
        QX_PART_free_load_status(&status);
        return part;
    }
};

// A part file copied as a new part is a part of its own: it opens beside its source with other
// handles, and is told apart from a byte copy, which the host names when both are loaded.
TEST_F(CorePartCopies, CopyAsNewPartGetsAnIdentityOfItsOwn) {
    tag_t pin = make("pin.prt");
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(pin, "PIN_LENGTH=150", &exp), 0);
    // The handle is captured before the save and close, so it can be compared with the handles
    // seen after reopening.
    const std::string source_handle = handle_of(exp);
    ASSERT_EQ(QX_PART_save(pin), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);

    // The copy is made while no part is loaded, with QX_FILE_COPY_KEEP.
    ASSERT_EQ(
        QX_PART_copy_file_as_new_part(spec("pin.prt").c_str(), spec("pin_1.prt").c_str(), QX_FILE_COPY_KEEP),
        0);
    int same = 0;
    ASSERT_EQ(QX_PART_ask_files_same_content(spec("pin.prt").c_str(), spec("pin_1.prt").c_str(), &same), 0);
    // Right after the copy, the two files count as having the same content, even though the copy
    // is a part of its own.
    EXPECT_EQ(same, 1);
    // A copy made before and not changed since is kept as it is; a file that is no part file is no
    // part copy.
    const auto written = std::filesystem::last_write_time(dir / "pin_1.prt");
    // Repeating the copy onto an unchanged earlier copy returns 0 and leaves the file alone; the
    // unchanged write time shows this.
    EXPECT_EQ(
        QX_PART_copy_file_as_new_part(spec("pin.prt").c_str(), spec("pin_1.prt").c_str(), QX_FILE_COPY_KEEP),
        0);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "pin_1.prt"), written);
    { std::ofstream(dir / "notes.prt") << "no part"; }
    // A plain text file is refused with bad_part_file and no target file is created.
    EXPECT_EQ(QX_PART_copy_file_as_new_part(spec("notes.prt").c_str(), spec("notes_1.prt").c_str(), 0),
              QX_ERR_bad_part_file);
    EXPECT_FALSE(std::filesystem::exists(dir / "notes_1.prt"));

    tag_t first = open("pin.prt");
    tag_t second = open("pin_1.prt");
    // Opening a new-part copy next to its source puts no "is the part" message in the transcript.
    EXPECT_FALSE(qx::transcript_has_text("is the part"));
    tag_t first_exp = NULL_TAG, second_exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(first, "PIN_LENGTH", &first_exp), 0);
    ASSERT_EQ(QX_EXP_ask_tag_of_name(second, "PIN_LENGTH", &second_exp), 0);
    // The source keeps its saved handle, the copy's expression gets a different one, and each
    // handle resolves back to its own object.
    EXPECT_EQ(handle_of(first_exp), source_handle);
    EXPECT_NE(handle_of(second_exp), source_handle);
    for (tag_t object : {first_exp, second_exp}) {
        tag_t back = NULL_TAG;
        ASSERT_EQ(QX_OBJ_ask_tag_of_handle(handle_of(object).c_str(), &back), 0);
        EXPECT_EQ(back, object);
    }
    // A changed copy no longer holds its source's content.
    ASSERT_EQ(QX_EXP_edit_right_side(second_exp, "160"), 0);
    ASSERT_EQ(QX_PART_save(second), 0);
    ASSERT_EQ(QX_PART_ask_files_same_content(spec("pin.prt").c_str(), spec("pin_1.prt").c_str(), &same), 0);
    EXPECT_EQ(same, 0);
    EXPECT_EQ(
        QX_PART_copy_file_as_new_part(spec("pin.prt").c_str(), spec("pin_1.prt").c_str(), QX_FILE_COPY_KEEP),
        QX_ERR_FILE_EXISTS);
    ASSERT_EQ(QX_PART_close_all(), 0);

    // A byte copy is the same part twice: the session says so when it meets the second.
    ASSERT_EQ(QX_FILE_copy(spec("pin.prt").c_str(), spec("pin_2.prt").c_str(), 0, 0, 0), 0);
    open("pin.prt");
    EXPECT_FALSE(qx::transcript_has_text("is the part"));
    open("pin_2.prt");
    EXPECT_TRUE(qx::transcript_has_text("pin_2.prt is the part pin.prt"));
}

// A part opened without the part its expressions read keeps the values saved with it, and the
// user is told which links wait; opened with it, they follow it again.
TEST_F(CorePartCopies, LinksToAPartNotLoadedKeepTheirSavedValues) {
    tag_t base = make("base.prt");
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(base, "W=200", &exp), 0);
    ASSERT_EQ(QX_PART_save(base), 0);
    tag_t plate = make("plate.prt");
    // PLATE_W reads W from the part "base", which is closed below before plate is reopened.
    ASSERT_EQ(QX_EXP_create_in_part(plate, "PLATE_W=\"base\"::W", &exp), 0);
    ASSERT_EQ(QX_PART_save(plate), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);

    plate = open("plate.prt");
    ASSERT_EQ(QX_EXP_ask_tag_of_name(plate, "PLATE_W", &exp), 0);
    double value = 0;
    ASSERT_EQ(QX_EXP_ask_value(exp, &value), 0);
    // With base not loaded, the value saved with plate (200) is used, and the transcript lists the
    // link as waiting for base.
    EXPECT_EQ(value, 200);
    EXPECT_TRUE(qx::transcript_has_text("plate.prt: PLATE_W = 200 wait for base"));
    base = open("base.prt");
    tag_t width = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(base, "W", &width), 0);
    // Once base is open, the link follows it again: editing W to 250 shows up in PLATE_W.
    ASSERT_EQ(QX_EXP_edit_right_side(width, "250"), 0);
    ASSERT_EQ(QX_EXP_ask_value(exp, &value), 0);
    EXPECT_EQ(value, 250);
}

} // namespace
