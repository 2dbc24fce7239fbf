// Threads of pockets: the thread sheet in mm and inch, the thread-attribute test and the thread
// cut on a real pocket.
#include "engine_assembly_fixture.h"

#include "ortzcomint/pocket_threads.h"
#include "ortzshare/custdef.h"
#include "qx/environment.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/refsets.h"
#include "qx/transcript.h"

#include <cstring>

namespace {

using ortz::test::Table;

// Metric rows that the lookups match on SCREW_DIA and THREAD_PITCH. The two 8 mm rows share a
// diameter, so only the pitch can tell them apart. The sheet ends at the "END" row.
const Table kMetric = {{"SCREW_DIA", "THREAD_PITCH", "CALLOUT", "MAJOR_DIA", "MINOR_DIA", "PITCH",
                        "TAP_DRILL_DIA", "SHAFT_DIA", "DEPTH"},
                       {"6", "1", "M6x1", "6", "4.917", "1", "5", "6", "12"},
                       {"8", "1.25", "M8x1.25", "8", "6.647", "1.25", "6.8", "8", "16"},
                       {"8", "1", "M8x1", "8", "6.917", "1", "7", "8", "16"},
                       {"END"}};
// The Unified sheet has no DEPTH column, so every Unified case below expects an empty depth.
const Table kUnified = {
    {"SCREW_DIA", "THREAD_PITCH", "CALLOUT", "MAJOR_DIA", "MINOR_DIA", "PITCH", "TAP_DRILL_DIA", "SHAFT_DIA"},
    {"0.25", "0.05", "1/4-20 UNC", "0.25", "0.1887", "0.05", "0.201", "0.25"},
    {"END"}};

class PocketThreads : public AssemblyFixture {
protected:
    // The workbook goes under cavora/templates, where the thread lookup reads it.
    // MissingSizesOrSheetFail deletes it from there to make the lookup fail.
    void SetUp() override {
        AssemblyFixture::SetUp();
        std::filesystem::create_directories(dir / "cavora" / "templates");
        ortz::test::write_workbook(dir / "cavora" / "templates" / "thread_standard_dat.xls",
                                   {{"Metric", kMetric}, {"Unified", kUnified}});
    }
    // Gives the part the SCREW_DIA and THREAD_PITCH expressions that the thread lookup reads. A
    // part made without them, like "bare.prt", makes the lookup return -1.
    tag_t screw(const char* name, int units, const char* dia, const char* pitch) {
        tag_t part = make(name, units);
        exp(part, std::string("SCREW_DIA=") + dia);
        exp(part, std::string("THREAD_PITCH=") + pitch);
        return part;
    }
    static void set_default(const char* key, const char* value) { qx::set_customer_default(key, value); }
};

// Each case builds its own screw part, so no case sees another case's expressions.
TEST_F(PocketThreads, ThreadSheetInMillimetreAndInch) {
    struct Case {
        const char* what;
        int units;
        const char* dia;
        const char* pitch;
        const char* form_default;
        // When given is set, the test passes a nonzero "given" flag along with the form name.
        const char* given; // nullptr: the customer default chooses
        int rc;
        const char* form;
        const char* major;
        const char* tap;
        const char* depth;
    };
    // The project is the mm top part: sizes come back in mm.
    const Case cases[] = {
        {"metric sheet as written", 1, "6", "1", "1", nullptr, 0, "Metric", "6", "5", "12"},
        {"unified sheet in a mm project, mm screw", 1, "6.35", "1.27", "0", nullptr, 0, "Unified", "6.350000",
         "5.105400", ""},
        {"unit of the part chooses the sheet", 2, "0.25", "0.05", "2", nullptr, 0, "Unified", "6.350000",
         "5.105400", ""},
        {"pitch unknown: the diameter alone", 1, "8", "1.1", "1", nullptr, 0, "Metric", "8", "6.8", "16"},
        {"pitch known: diameter and pitch", 1, "8", "1", "1", nullptr, 0, "Metric", "8", "7", "16"},
        {"given form wins", 1, "6", "1", "0", "Metric", 0, "Metric", "6", "5", "12"},
        {"no such diameter", 1, "7", "1", "1", nullptr, -1, "", "", "", ""},
        {"unreadable form default", 1, "6", "1", "many", nullptr, -1, "", "", "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag_t part = screw(("screw" + std::to_string(n++) + ".prt").c_str(), c.units, c.dia, c.pitch);
        // Every case starts with top as both displayed and work part, so the checks after the call
        // prove the lookup restored both.
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        set_default("KQ_Pocket_ThreadForm", c.form_default);
        ZB_thread_dat data;
        // Zeroing the struct makes fields the lookup never fills read as empty strings, which the
        // failure cases expect.
        std::memset(&data, 0, sizeof data);
        EXPECT_EQ(zb_get_thread_parameters(c.units, part, c.given != nullptr, c.given, &data), c.rc);
        EXPECT_STREQ(data.form, c.form);
        EXPECT_STREQ(data.major_dia, c.major);
        EXPECT_STREQ(data.tap_drill_dia, c.tap);
        EXPECT_STREQ(data.depth, c.depth);
        EXPECT_EQ(CONTEXT_ask_work_part(), top); // work and displayed part come back
        EXPECT_EQ(QX_PART_ask_display_part(), top);
    }
}

TEST_F(PocketThreads, MissingSizesOrSheetFail) {
    tag_t bare = make("bare.prt");
    ZB_thread_dat data{};
    // A part without the size expressions, and a null tag, both fail before any sheet is read.
    EXPECT_EQ(zb_get_thread_parameters(1, bare, 0, nullptr, &data), -1);
    EXPECT_EQ(zb_get_thread_parameters(1, NULL_TAG, 0, nullptr, &data), -1);
    tag_t part = screw("s.prt", 1, "6", "1");
    // The screw is made first and only then the sheet removed, so the -1 here can only come from
    // the missing workbook, even with a form given.
    std::filesystem::remove(dir / "cavora" / "templates" / "thread_standard_dat.xls");
    EXPECT_EQ(zb_get_thread_parameters(1, part, 1, "Metric", &data), -1);
}

// A plate in the top part and a screw shank in its own part, placed as a component, its body in
// the screw's "FALSE" reference set; the shank's wall is the threaded face.
class ThreadCut : public PocketThreads {
protected:
    void SetUp() override {
        PocketThreads::SetUp();
        // The t_off expression on the tool part is what the offset-surface feature must refer to
        // in OffsetFaceFollowsTheToolAndTakesTheFallbackColour.
        tool_part = screw("shank.prt", 1, "6", "1");
        exp(tool_part, "t_off=0.5");
        // The cylinder has to be built in the tool part, so the work part switches there first and
        // back to top before the plate is built.
        ASSERT_EQ(ASSY_set_work_part(tool_part), 0);
        double origin[3] = {0, 0, -10}, up[3] = {0, 0, 1};
        tag_t cylinder = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "20", "6", &cylinder), 0);
        ASSERT_EQ(QX_MODL_ask_feat_body(cylinder, &shank), 0);
        // Only the cylindrical wall gets KQ_HOLE_THREAD; the end caps stay unmarked.
        // zb_check_thread_attribute finds this mark on the shank body.
        for (tag_t f : faces_of(shank))
            if (type_of(f) == QX_MODL_CYLINDRICAL_FACE) QX_ATTR_assign_integer(f, "KQ_HOLE_THREAD", 1);
        tag_t refset = NULL_TAG;
        // Holds the shank body in the "FALSE" reference set named in the class comment.
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", origin, nullptr, &shank, 1, &refset), 0);
        ASSERT_EQ(QX_PART_save(tool_part), 0);

        ASSERT_EQ(ASSY_set_work_part(top), 0);
        double corner[3] = {-20, -20, -20};
        const char* sizes[3] = {"40", "40", "20"};
        tag_t block = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
        ASSERT_EQ(QX_MODL_ask_feat_body(block, &plate), 0);
        tool_inst = add(tool_part, "shank.prt", "");
        // The occurrence, not the part, is what zb_pocket_create_threads takes as its tool.
        tool_occ = QX_ASSEM_ask_first_occ_of_part(top, tool_part);
        ASSERT_NE(tool_occ, NULL_TAG);
    }
    // The shank sits at the origin of both parts, so the pocket needs no placement of its own.
    tag_t pocket() {
        tag_t* subtracts = nullptr;
        EXPECT_EQ(QX_MODL_create_pocket(1, &plate, 1, &shank, nullptr, &subtracts), 0);
        // subtracts may stay null if the pocket fails; the test then gets NULL_TAG, and the
        // pocket's own EXPECT has already reported the failure.
        tag_t feature = subtracts ? subtracts[0] : NULL_TAG;
        QX_free(subtracts);
        return feature;
    }
    static std::vector<tag_t> faces_of(tag_t body) {
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_body_faces(body, &n, &faces);
        std::vector<tag_t> out(faces, faces + n);
        QX_free(faces);
        return out;
    }
    static int type_of(tag_t face) {
        int t = 0;
        QX_MODL_ask_face_type(face, &t);
        return t;
    }
    tag_t hole_face(tag_t feature) const {
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_feat_faces(feature, &n, &faces);
        tag_t hole = NULL_TAG;
        for (int i = 0; i < n; ++i)
            if (type_of(faces[i]) == QX_MODL_CYLINDRICAL_FACE) hole = faces[i];
        QX_free(faces);
        return hole;
    }
    static int screw_exist(tag_t face) {
        int value = -1, found = 0;
        QX_ATTR_ask_integer(face, "ZB_SCREW_EXIST", &value, &found);
        // -1 marks a missing attribute, so it stays distinct from 0 (face given up) and 1
        // (threaded).
        return found ? value : -1;
    }
    tag_t tool_part = NULL_TAG, shank = NULL_TAG, plate = NULL_TAG, tool_inst = NULL_TAG, tool_occ = NULL_TAG;
};

TEST_F(ThreadCut, ToolBodyCarriesTheThreadMark) {
    EXPECT_EQ(zb_check_thread_attribute(shank), 1);
    EXPECT_EQ(zb_check_thread_attribute(plate), 0);
    // A null body answers -1, unlike 0 for a real body without the mark.
    EXPECT_EQ(zb_check_thread_attribute(NULL_TAG), -1);
}

TEST_F(ThreadCut, SymbolicThreadFromTheHoleRadiusOnceOnly) {
    // Method "1" takes the sizes from the hole itself, so the Metric and Unified sheets are not
    // used. That is why the form and sizes below match no sheet row.
    set_default("KQ_Pocket_ThreadMethod", "1");
    tag_t feature = pocket();
    tag_t hole = hole_face(feature);
    ASSERT_NE(hole, NULL_TAG);
    // The last argument 1 asks for a symbolic thread;
    // OffsetFaceFollowsTheToolAndTakesTheFallbackColour passes 2 and gets an offset surface
    // instead.
    ASSERT_EQ(zb_pocket_create_threads(feature, tool_occ, 1), 0);
    tag_t thread = NULL_TAG;
    ASSERT_EQ(QX_MODL_ask_face_thread(hole, &thread), 0);
    ASSERT_NE(thread, NULL_TAG);
    QX_MODL_symb_thread_data_t data{};
    ASSERT_EQ(QX_MODL_ask_symb_thread_parms(thread, &data), 0);
    EXPECT_STREQ(data.form, "Unified");
    // For the 6 mm shank the expected sizes are major 7.2, tapped and minor 6, and pitch 0.3.
    EXPECT_STREQ(data.major_dia, "7.200000");
    EXPECT_STREQ(data.minor_dia, "6.000000");
    EXPECT_STREQ(data.tapped_dia, "6.000000");
    EXPECT_STREQ(data.pitch, "0.300000");
    EXPECT_STREQ(data.method, "CUT");
    // Sizes made up from the hole's radius name no thread.
    EXPECT_STREQ(data.callout, "");
    EXPECT_EQ(data.length_flag, 1);
    EXPECT_NE(data.start_face, NULL_TAG);
    QX_MODL_free_symb_thread_data(&data);
    // The threaded face is marked 1; the second run below relies on this mark.
    EXPECT_EQ(screw_exist(hole), 1);

    // A second run leaves a face that already carries the mark alone.
    EXPECT_EQ(zb_pocket_create_threads(feature, tool_occ, 1), 0);
    int n = 0;
    tag_t* features = nullptr;
    QX_MODL_ask_features_of_part(top, &n, &features);
    int threads = 0;
    for (int i = 0; i < n; ++i) {
        char* type = nullptr;
        QX_MODL_ask_feat_type(features[i], &type);
        if (type && std::strcmp(type, "SYMBOLIC_THREAD") == 0) ++threads;
        QX_free(type);
    }
    QX_free(features);
    // The second run must not add a second SYMBOLIC_THREAD feature to the top part.
    EXPECT_EQ(threads, 1);
}

TEST_F(ThreadCut, ThreadSheetSizesAndGivingUp) {
    // Parameter method "1" takes the sizes from the thread sheet. The form default "1" picks the
    // Metric sheet, whose M6x1 row matches the 6/1 shank.
    set_default("KQ_Pocket_ThreadParameterMethod", "1");
    set_default("KQ_Pocket_ThreadForm", "1");
    tag_t feature = pocket();
    tag_t hole = hole_face(feature);
    ASSERT_EQ(zb_pocket_create_threads(feature, tool_occ, 1), 0);
    tag_t thread = NULL_TAG;
    QX_MODL_ask_face_thread(hole, &thread);
    ASSERT_NE(thread, NULL_TAG);
    QX_MODL_symb_thread_data_t data{};
    ASSERT_EQ(QX_MODL_ask_symb_thread_parms(thread, &data), 0);
    EXPECT_STREQ(data.form, "Metric");
    EXPECT_STREQ(data.tapped_dia, "5");
    EXPECT_STREQ(data.length, "12");
    // The length comes from the record's DEPTH (12), so the flag is 0, unlike the 1 set for the
    // thread made from the hole.
    EXPECT_EQ(data.length_flag, 0);
    // Named as the sheet's record names it, so every reader of the thread sees its callout.
    EXPECT_STREQ(data.callout, "M6x1");
    QX_MODL_free_symb_thread_data(&data);

    // A screw the sheet does not know: no sizes, the face is given up and marked 0.
    QX_EXP_edit_right_side(
        [&] {
            tag_t e = NULL_TAG;
            QX_EXP_ask_tag_of_name(tool_part, "SCREW_DIA", &e);
            return e;
        }(),
        "7");
    // Both the thread and the mark are removed, because a face still marked would be skipped on
    // the next run.
    ASSERT_EQ(QX_MODL_delete_features(1, &thread), 0);
    QX_ATTR_delete(hole, QX_ATTR_any, "ZB_SCREW_EXIST");
    ASSERT_EQ(zb_pocket_create_threads(feature, tool_occ, 1), 0);
    // Even when the face is given up, the call still returns 0; the failure shows only in the mark
    // 0 and the transcript message.
    EXPECT_EQ(screw_exist(hole), 0);
    EXPECT_TRUE(qx::transcript_has_text("Failed to create symbolic thread"));
}

TEST_F(ThreadCut, SheetWithoutRecordsGivesNoSizes) {
    // The sheet answers success with nothing filled: the cut must not thread with empty sizes.
    ortz::test::write_workbook(dir / "cavora" / "templates" / "thread_standard_dat.xls",
                               {{"Metric", {kMetric[0], {"END"}}}, {"Unified", kUnified}});
    set_default("KQ_Pocket_ThreadParameterMethod", "1");
    set_default("KQ_Pocket_ThreadForm", "1");
    ZB_thread_dat data{};
    // The lookup reports success yet leaves form empty; the cut below must treat this as no sizes.
    EXPECT_EQ(zb_get_thread_parameters(1, tool_part, 0, nullptr, &data), 0);
    EXPECT_STREQ(data.form, "");
    tag_t feature = pocket();
    tag_t hole = hole_face(feature);
    ASSERT_EQ(zb_pocket_create_threads(feature, tool_occ, 1), 0);
    tag_t thread = NULL_TAG;
    QX_MODL_ask_face_thread(hole, &thread);
    EXPECT_EQ(thread, NULL_TAG);
    EXPECT_EQ(screw_exist(hole), 0);
}

TEST_F(ThreadCut, MetricRecordWithoutCalloutIsNamedFromItsSizes) {
    // M, the major diameter, x and the pitch, as a metric callout reads.
    ortz::test::write_workbook(
        dir / "cavora" / "templates" / "thread_standard_dat.xls",
        {{"Metric", {kMetric[0], {"6", "1", "", "6", "4.917", "1", "5", "6", "12"}, {"END"}}},
         {"Unified", kUnified}});
    set_default("KQ_Pocket_ThreadParameterMethod", "1");
    set_default("KQ_Pocket_ThreadForm", "1");
    tag_t feature = pocket();
    tag_t hole = hole_face(feature);
    ASSERT_EQ(zb_pocket_create_threads(feature, tool_occ, 1), 0);
    tag_t thread = NULL_TAG;
    QX_MODL_ask_face_thread(hole, &thread);
    ASSERT_NE(thread, NULL_TAG);
    QX_MODL_symb_thread_data_t data{};
    ASSERT_EQ(QX_MODL_ask_symb_thread_parms(thread, &data), 0);
    EXPECT_STREQ(data.callout, "M6x1");
    QX_MODL_free_symb_thread_data(&data);
}

TEST_F(ThreadCut, OffsetFaceFollowsTheToolAndTakesTheFallbackColour) {
    // Setting the offset colour default to 300 leaves the sheet body with colour 6, the fallback
    // named in the test title.
    set_default("KQ_Pocket_ThreadOffsetColor", "300");
    tag_t feature = pocket();
    tag_t hole = hole_face(feature);
    // Argument 2 makes an offset surface feature instead of a symbolic thread, and the face is
    // still marked 1.
    ASSERT_EQ(zb_pocket_create_threads(feature, tool_occ, 2), 0);
    EXPECT_EQ(screw_exist(hole), 1);
    int n = 0;
    tag_t* features = nullptr;
    QX_MODL_ask_features_of_part(top, &n, &features);
    tag_t offset = NULL_TAG;
    for (int i = 0; i < n; ++i) {
        char* type = nullptr;
        QX_MODL_ask_feat_type(features[i], &type);
        if (type && std::strcmp(type, "OFFSET_SURFACE") == 0) offset = features[i];
        QX_free(type);
    }
    QX_free(features);
    ASSERT_NE(offset, NULL_TAG);
    int ne = 0;
    char** sizes = nullptr;
    ASSERT_EQ(QX_MODL_ask_feat_exps(offset, &ne, &sizes), 0);
    ASSERT_EQ(ne, 1);
    // The offset's one expression must reference t_off in the "shank" part, so the offset follows
    // the tool's value (0.5) rather than a copied number.
    EXPECT_NE(std::string(sizes[0]).find("\"shank\"::t_off"), std::string::npos) << sizes[0];
    QX_free_string_array(ne, sizes);
    tag_t sheet = NULL_TAG;
    QX_MODL_ask_feat_body(offset, &sheet);
    QX_OBJ_disp_props_t props{};
    QX_OBJ_ask_display_properties(sheet, &props);
    EXPECT_EQ(props.color, 6);
}

} // namespace
