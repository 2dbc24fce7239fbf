// Rules, layers and display, coordinate systems and matrices, the tooling library and the
// journalled layer through their interfaces.
#include "core_fixture.h"
#include "core_model/core.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/environment.h"
#include "qx/journal.h"
#include "qx/layers.h"
#include "qx/objects.h"
#include "qx/rules.h"
#include "qx/tooling.h"
#include "qx/udobj.h"
#include "qx/undo.h"
#include "qx/vecmat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Adds nothing to CoreFixture, so each test gets a fresh host and the leak checks at its end.
class CoreMisc : public CoreFixture {};

TEST_F(CoreMisc, RulesAreRecordedAndEmptyNamesRefused) {
    tag_t part = make("r.prt");
    // A plain rule under "root:", made with no part given, still counts among the part's rules
    // below.
    EXPECT_EQ(QX_QN_create_rule("root:", "PIN_LENGTH", "NUMBER", "100"), 0);
    const char* names[] = {"D", "L"};
    const char* values[] = {"10", "80"};
    struct Case {
        const char* name;
        const char* cls;
        int rc;
    } cases[] = {{"pin1", "EJ_PIN", 0},
                 {"", "EJ_PIN", QX_ERR_bad_argument},
                 {"pin2", "", QX_ERR_bad_argument},
                 {"pin3", nullptr, QX_ERR_bad_argument}};
    // Only pin1 is accepted: an empty name, an empty class or a null class is refused.
    for (const Case& c : cases)
        EXPECT_EQ(QX_QN_create_child_rule(part, "root:", c.name, c.cls, 2, names, values), c.rc) << c.name;
    EXPECT_EQ(QX_QN_create_rule("root:", "", "NUMBER", "1"), QX_ERR_bad_argument);
    int n = 0;
    ASSERT_EQ(QX_QN_ask_num_rules(part, &n), 0);
    // Two rules: PIN_LENGTH and pin1.
    ASSERT_EQ(n, 2);
    char name[QX_NAME_BUFSIZE], type[QX_NAME_BUFSIZE], value[QX_NAME_BUFSIZE];
    int child = 0;
    // Index 1 is pin1. Its class comes back as the type, and its name and value pairs come back as
    // a single string, joined by '=' and ';'.
    ASSERT_EQ(QX_QN_ask_rule(part, 1, name, type, value, &child), 0);
    EXPECT_STREQ(type, "EJ_PIN");
    EXPECT_STREQ(value, "D=10;L=80");
    EXPECT_EQ(child, 1);
    ASSERT_EQ(TOOLING_QN_kbl_init_part(part), 0);
    int init = 0;
    ASSERT_EQ(QX_QN_is_part_initialised(part, &init), 0);
    EXPECT_EQ(init, 1);
    // 4242 is a tag that names no part.
    EXPECT_EQ(TOOLING_QN_kbl_init_part(4242), QX_ERR_not_a_part);
}

TEST_F(CoreMisc, LayersDisplayAndHighlight) {
    make("l.prt");
    unsigned int cls = 0;
    tag_t obj = NULL_TAG;
    ASSERT_EQ(UDOBJ_create_class("C", "C", &cls), 0);
    // The work layer is set before the object is made, so the new object lands on layer 60.
    ASSERT_EQ(QX_LAYER_set_status(60, QX_LAYER_WORK), 0);
    ASSERT_EQ(UDOBJ_create_udo(cls, &obj), 0); // made on the work layer
    QX_OBJ_disp_props_t props;
    ASSERT_EQ(QX_OBJ_ask_display_properties(obj, &props), 0);
    EXPECT_EQ(props.layer, 60);
    struct Case {
        // Each case gives a layer and the status asked for, then the expected code and the status
        // read back. Layer 60 stays the work layer and cannot be hidden; status 9 is no status, so
        // layer 5 keeps SELECTABLE.
        int layer, status, rc, want;
    } cases[] = {
        {1, QX_LAYER_INVISIBLE, 0, QX_LAYER_INVISIBLE}, // the old work layer is free again
        {60, QX_LAYER_INVISIBLE, QX_ERR_refused, QX_LAYER_WORK},
        {255, QX_LAYER_VISIBLE_ONLY, 0, QX_LAYER_VISIBLE_ONLY},
        {257, QX_LAYER_SELECTABLE, QX_ERR_bad_argument, 0},
        {5, 9, QX_ERR_bad_argument, QX_LAYER_SELECTABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QX_LAYER_set_status(c.layer, c.status), c.rc) << c.layer;
        int status = 0;
        // Layers past QX_LAYER_MAX, such as 257, are not asked about.
        if (c.layer <= QX_LAYER_MAX) {
            ASSERT_EQ(QX_LAYER_ask_status(c.layer, &status), 0);
            EXPECT_EQ(status, c.want) << c.layer;
        }
    }
    ASSERT_EQ(QX_OBJ_set_layer(obj, 190), 0);
    ASSERT_EQ(QX_OBJ_set_color(obj, 6), 0);
    ASSERT_EQ(QX_OBJ_set_blank_status(obj, 1), 0);
    ASSERT_EQ(QX_DISP_set_highlight(obj, 1), 0);
    ASSERT_EQ(QX_OBJ_ask_display_properties(obj, &props), 0);
    EXPECT_EQ(props.layer, 190);
    EXPECT_EQ(props.color, 6);
    EXPECT_EQ(props.blank_status, 1);
    EXPECT_EQ(props.highlight_status, 1);
    EXPECT_EQ(QX_OBJ_set_color(obj, 217), QX_ERR_bad_argument);
    // Only obj is highlighted, so the count is 1 until the highlights are cleared.
    EXPECT_EQ(QX_DISP_ask_num_highlighted(), 1);
    ASSERT_EQ(QX_DISP_clear_highlights(), 0);
    EXPECT_EQ(QX_DISP_ask_num_highlighted(), 0);
    int on = 0, refreshes = 0, regens = 0;
    // With display off, refreshes and regenerations are still counted: two refresh calls give 2
    // and one regenerate gives 1.
    ASSERT_EQ(QX_DISP_set_display(0), 0);
    ASSERT_EQ(QX_DISP_ask_display(&on), 0);
    EXPECT_EQ(on, 0);
    QX_DISP_refresh();
    QX_DISP_refresh();
    QX_DISP_regenerate_display();
    QX_DISP_ask_refresh_counts(&refreshes, &regens);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(regens, 1);
}

// A point moves between root, work-occurrence and WCS coordinates. Work coordinates go through the
// instance's placement, and WCS coordinates go through the csys set as WCS.
TEST_F(CoreMisc, WcsAndPointMappingThroughTheWorkOccurrence) {
    tag_t child = make("c.prt");
    ASSERT_EQ(QX_PART_save(child), 0);
    tag_t top = make("t.prt");
    // The instance sits at (10,0,0) with its X axis along root Y and its Y axis along -X.
    double at[3] = {10, 0, 0}, axes[6] = {0, 1, 0, -1, 0, 0}; // rotated 90 deg about Z
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("c.prt").c_str(), "", "", at, axes, -1, &inst, nullptr),
              0);

    double wcs_m[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0}; // X along Z, Y along X
    tag_t matrix = NULL_TAG, csys = NULL_TAG, saved = NULL_TAG;
    // The current WCS is kept, so it can be restored at the end.
    ASSERT_EQ(QX_CSYS_save_wcs(&saved), 0);
    ASSERT_EQ(QX_CSYS_create_matrix(wcs_m, &matrix), 0);
    double origin[3] = {1, 2, 3};
    ASSERT_EQ(QX_CSYS_create_csys(origin, matrix, &csys), 0);
    ASSERT_EQ(QX_CSYS_set_wcs(csys), 0);
    // With the child as work part, the work occurrence is the instance, so WORK coordinates are
    // the child's.
    ASSERT_EQ(ASSY_set_work_part(child), 0);
    ASSERT_NE(QX_ASSEM_ask_work_occurrence(), NULL_TAG);

    struct Case {
        int from;
        double in[3];
        int to;
        double want[3];
    } cases[] = {
        {QX_CSYS_ROOT_COORDS, {5, 6, 7}, QX_CSYS_ROOT_COORDS, {5, 6, 7}},
        {QX_CSYS_WORK_COORDS, {1, 0, 0}, QX_CSYS_ROOT_COORDS, {10, 1, 0}},
        {QX_CSYS_ROOT_COORDS, {10, 1, 0}, QX_CSYS_WORK_COORDS, {1, 0, 0}},
        {QX_CSYS_ROOT_WCS_COORDS, {1, 0, 0}, QX_CSYS_ROOT_COORDS, {1, 2, 4}},
        {QX_CSYS_ROOT_COORDS, {2, 2, 3}, QX_CSYS_ROOT_WCS_COORDS, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        double out[3];
        ASSERT_EQ(QX_CSYS_map_point(c.from, c.in, c.to, out), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.want[i], 1e-12) << c.from << "->" << c.to << " [" << i << "]";
    }
    double out[3];
    // 5 is not a coordinate kind, so it is refused.
    EXPECT_EQ(QX_CSYS_map_point(5, origin, 1, out), QX_ERR_bad_argument);
    ASSERT_EQ(QX_CSYS_set_wcs(saved), 0);
    double o[3], m[9];
    ASSERT_EQ(QX_CSYS_ask_wcs_info(o, m), 0);
    EXPECT_EQ(o[0], 0);
    EXPECT_EQ(m[0], 1);
    // The first two rows are parallel, so the matrix has no inverse and is refused.
    double degenerate[9] = {1, 0, 0, 2, 0, 0, 0, 0, 1};
    EXPECT_EQ(QX_CSYS_create_matrix(degenerate, &matrix), QX_ERR_bad_argument);
}

TEST_F(CoreMisc, EveryCoreCodeHasAText) {
    // Every code from QX_ERR_invalid_tag through QX_ERR_attr_type has a text; 1050014, which lies
    // outside the core codes, has none.
    for (int code = QX_ERR_invalid_tag; code <= QX_ERR_attr_type; ++code)
        EXPECT_NE(qx::core_error_text(code), nullptr) << code;
    EXPECT_EQ(qx::core_error_text(1050014), nullptr);
}

TEST_F(CoreMisc, VectorAndMatrixHelpers) {
    double x[3] = {2, 0, 0}, y[3] = {1, 3, 0}, m[9], u[3], mag = 0;
    // y loses its part along x and is unitised: x=(2,0,0) and y=(1,3,0) give rows (1,0,0), (0,1,0)
    // and (0,0,1), so m[4] and m[8] are 1.
    ASSERT_EQ(QX_MTX3_initialize(x, y, m), 0);
    EXPECT_DOUBLE_EQ(m[4], 1);
    EXPECT_DOUBLE_EQ(m[8], 1);
    // Parallel inputs span no plane, so they are refused.
    EXPECT_EQ(QX_MTX3_initialize(x, x, m), QX_ERR_bad_argument);
    // The length of (1,3,0) is sqrt(1+9) = sqrt(10).
    ASSERT_EQ(QX_VEC3_unitize(y, 1e-10, &mag, u), 0);
    EXPECT_NEAR(mag, std::sqrt(10.0), 1e-12);
    double zero[3] = {0, 0, 0};
    EXPECT_EQ(QX_VEC3_unitize(zero, 1e-10, &mag, u), QX_ERR_bad_argument);
    int equal = 0;
    double a[3] = {1, 1, 1}, b[3] = {1.0005, 1, 1};
    // The vectors differ by 0.0005, which is within 0.001 but beyond 0.0001.
    QX_VEC3_is_equal(a, b, 0.001, &equal);
    EXPECT_EQ(equal, 1);
    QX_VEC3_is_equal(a, b, 0.0001, &equal);
    EXPECT_EQ(equal, 0);
    double rot[16], p[3] = {11, 0, 0}, q[3], centre[3] = {10, 0, 0}, z[3] = {0, 0, 1};
    // A 90-degree turn about Z through (10,0,0) takes (11,0,0), one unit along X from the centre,
    // to (10,1,0).
    ASSERT_EQ(QX_MTX4_rotation(centre, z, 90, rot), 0);
    QX_MTX4_vec3_multiply(p, rot, q);
    EXPECT_NEAR(q[0], 10, 1e-12);
    EXPECT_NEAR(q[1], 1, 1e-12);
    double inv[16], back[3];
    ASSERT_EQ(QX_MTX4_invert(rot, inv), 0);
    QX_MTX4_vec3_multiply(q, inv, back);
    EXPECT_NEAR(back[0], 11, 1e-12);
    double zm[9];
    // The given vector, unitised, becomes the third row, so zm[6] is 1.
    ASSERT_EQ(QX_MTX3_initialize_z(x, zm), 0);
    EXPECT_DOUBLE_EQ(zm[6], 1);
    double t[9], v[3], w[3];
    QX_MTX3_transpose(zm, t);
    QX_MTX3_vec_multiply(x, zm, v);
    // zm is orthonormal, so multiplying by it and then by its transpose returns x, with w[0] = 2.
    QX_MTX3_vec_multiply_t(v, zm, w);
    EXPECT_NEAR(w[0], 2, 1e-12);

    // Distances from a polyline (an L from (0,0) to (10,0) to (10,5)), a single point, no points.
    const double l_shape[6] = {0, 0, 10, 0, 10, 5};
    struct Case {
        double point[2];
        int n;
        double distance;
    } cases[] = {{{5, 3}, 3, 3}, {{12, 2}, 3, 2}, {{-3, -4}, 3, 5}, {{10, 9}, 3, 4}, {{3, 4}, 1, 5}};
    for (const Case& c : cases) {
        double d = -1;
        QX_VEC2_distance_to_polyline(c.point, c.n, l_shape, &d);
        EXPECT_NEAR(d, c.distance, 1e-12) << c.point[0] << "," << c.point[1];
    }
    double none = 0;
    // With no points the distance is infinite.
    QX_VEC2_distance_to_polyline(cases[0].point, 0, nullptr, &none);
    EXPECT_TRUE(std::isinf(none));
}

TEST_F(CoreMisc, ToolingLibrary) {
    // The wizard type starts at 1.
    EXPECT_EQ(TOOLING_get_wizard_type(), 1);
    ASSERT_EQ(QX_TOOLING_set_wizard_type(2), 0);
    EXPECT_EQ(TOOLING_get_wizard_type(), 2);

    tag_t child = make("std.prt");
    ASSERT_EQ(TOOLING_attr_assign(child, "ZB_STANDARD_PART", "1"), 0);
    ASSERT_EQ(QX_PART_save(child), 0);
    tag_t top = make("top.prt");
    ASSERT_EQ(TOOLING_attr_assign(top, "ZB_TOP", "yes"), 0);
    std::string long_value(133, 'x');
    // A value of 133 characters is refused.
    EXPECT_EQ(TOOLING_attr_assign(top, "LONG", long_value.c_str()), QX_ERR_bad_argument);

    QX_ASSEM_options_t before, now;
    ASSERT_EQ(QX_ASSEM_ask_assem_options(&before), 0);
    before.load_fully = 0;
    ASSERT_EQ(QX_ASSEM_set_assem_options(&before), 0);
    // This call sets load_fully on the host and leaves the caller's copy unchanged, so that copy
    // can restore the options afterwards.
    ASSERT_EQ(TOOLING_ASSY_set_kq_assem_options(&before), 0);
    ASSERT_EQ(QX_ASSEM_ask_assem_options(&now), 0);
    EXPECT_EQ(now.load_fully, 1);
    EXPECT_EQ(before.load_fully, 0); // handed back for the restore
    ASSERT_EQ(QX_ASSEM_set_assem_options(&before), 0);

    double origin[3] = {5, 0, 0}, axes[6] = {0, 1, 0, 0, 0, 1}, xf[4][4];
    // Packs an origin (5,0,0) and axes X=(0,1,0), Y=(0,0,1) into the 4x4 that the add takes.
    ASSERT_EQ(TOOLING_ASSY_pack_transform(origin, axes, xf), 0);
    tag_t inst = NULL_TAG;
    ASSERT_EQ(TOOLING_add_component_to_assy(top, spec("std.prt").c_str(), "", "STD", xf, &inst), 0);
    double o[3], m[9];
    ASSERT_EQ(QX_ASSEM_ask_instance_position(inst, o, m), 0);
    EXPECT_DOUBLE_EQ(o[0], 5);
    // m holds the axes as rows, so m[1] is the y of X and m[5] is the z of Y.
    EXPECT_DOUBLE_EQ(m[1], 1); // X axis (0,1,0)
    EXPECT_DOUBLE_EQ(m[5], 1); // Y axis (0,0,1)

    tag_t found = NULL_TAG;
    ASSERT_EQ(TOOLING_ask_attribute_part("ZB_STANDARD_PART", &found), 0);
    EXPECT_EQ(found, child);
    // A title that no part carries is not an error; the part comes back as NULL_TAG.
    ASSERT_EQ(TOOLING_ask_attribute_part("NOBODY", &found), 0);
    EXPECT_EQ(found, NULL_TAG);
    char value[QX_NAME_BUFSIZE];
    ASSERT_EQ(TOOLING_cycle_parts_by_attribute("ZB_TOP", &found, value), 0);
    EXPECT_EQ(found, top);
    EXPECT_STREQ(value, "yes");

    QX_TOOLING_thread_info_t info{};
    std::snprintf(info.callout, sizeof info.callout, "M8x1.25");
    std::memset(info.pitch, '7', sizeof info.pitch); // no terminating zero: read bounded
    ASSERT_EQ(TOOLING_add_thread_information_to_face_attributes(child, &info), 0);
    int n = 0;
    ASSERT_EQ(QX_ATTR_count_attributes(child, QX_ATTR_string, &n), 0);
    // ZB_STANDARD_PART and the thread information's entries make three string attributes.
    EXPECT_EQ(n, 3);
    ASSERT_EQ(QX_ATTR_ask_string(child, "THREAD_PITCH", value, &n), 0);
    // The unterminated pitch is read only up to its field, which gives a value of 132 characters.
    EXPECT_EQ(std::string(value).size(), 132u);

    ASSERT_EQ(TOOLING_load_interpart_data(child), 0);
    ASSERT_EQ(QX_TOOLING_ask_interpart_loads(child, &n), 0);
    EXPECT_EQ(n, 1);

    // The tests build a small data tree and point CAVORA_DIR at it.
    dir.write("cavora/templates/thread_standard_dat.xls", "x");
    dir.write("cavora/standard/standard_reg.xs4", "x");
    ASSERT_EQ(QX_ENV_set_variable("CAVORA_DIR", (dir / "cavora").string().c_str()), 0);
    char path[QX_FSPEC_BUFSIZE];
    struct Case {
        const char* folder;
        const char* file;
        const char* want;
        int found;
    } cases[] = {{"/standard", "standard_reg.xs4", "/standard/standard_reg.xs4", 1},
                 {"", "thread_standard_dat.xls", "/templates/thread_standard_dat.xls", 1},
                 {"/moldbase", "none.xls", "/moldbase/none.xls", 0}};
    for (const Case& c : cases) {
        int got = -1;
        ASSERT_EQ(TOOLING_ask_data_file(1, c.folder, c.file, path, &got), 0);
        EXPECT_EQ(got, c.found) << c.file;
        EXPECT_EQ(std::string(path), (dir / "cavora").string() + c.want);
    }
    // The variable is unset, so the path does not reach later code.
    QX_ENV_set_variable("CAVORA_DIR", nullptr);
}

// The part found by a title follows every way the title is given and taken: assigned, deleted,
// its part closed, put back by an undo, read again from the part's file.
TEST_F(CoreMisc, AttributePartFollowsTheTitleHoweverItIsGivenOrTaken) {
    // carrier asks which part holds a title, each time it is called.
    tag_t a = make("a.prt");
    tag_t b = make("b.prt");
    auto carrier = [](const char* title) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(TOOLING_ask_attribute_part(title, &part), 0);
        return part;
    };
    ASSERT_EQ(QX_ATTR_assign_string(a, "ZB_TOP", "1"), 0);
    EXPECT_EQ(carrier("ZB_TOP"), a);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "top", &mark), 0);
    ASSERT_EQ(QX_ATTR_delete(a, QX_ATTR_any, "ZB_TOP"), 0);
    EXPECT_EQ(carrier("ZB_TOP"), NULL_TAG);
    ASSERT_EQ(QX_ATTR_assign_string(b, "ZB_TOP", "1"), 0);
    EXPECT_EQ(carrier("ZB_TOP"), b);
    // The mark came before the delete and before b's assignment, so undoing it returns the title
    // to a alone.
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, "top"), 0);
    EXPECT_EQ(carrier("ZB_TOP"), a);
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "close", &mark), 0);
    ASSERT_EQ(QX_PART_close(a, 0), 0);
    EXPECT_EQ(carrier("ZB_TOP"), NULL_TAG);
    // Undoing to the mark set before the close puts a back, together with its title.
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, "close"), 0);
    EXPECT_EQ(carrier("ZB_TOP"), a);

    ASSERT_EQ(QX_ATTR_assign_string(b, "ZB_PROJECT", "p"), 0);
    ASSERT_EQ(QX_PART_save(b), 0);
    ASSERT_EQ(QX_PART_close(b, 0), 0);
    // Once b is closed, ZB_PROJECT is found only after b is read again from its saved file.
    EXPECT_EQ(carrier("ZB_PROJECT"), NULL_TAG);
    tag_t reopened = NULL_TAG;
    // The open takes a null load status.
    ASSERT_EQ(QX_PART_open(spec("b.prt").c_str(), &reopened, nullptr), 0);
    EXPECT_EQ(carrier("ZB_PROJECT"), reopened);
}

// The object layer wraps host calls and throws HostError, which carries the host code and the name
// of the failing call.
TEST_F(CoreMisc, JournalledLayerThrowsHostErrors) {
    tag_t a = make("a.prt");
    tag_t b = make("b.prt");
    qx::Session* session = qx::Session::GetSession();
    auto* parts = session->Collection<qx::PartCollection>("PartCollection");
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(session->GetCollection("PartCollection"), parts);
    // b, the last part made, is the work part here.
    EXPECT_EQ(parts->Work()->Tag(), b);
    // Parts are found by file name, with or without ".prt".
    parts->SetWork(parts->FindObject("a.prt"));
    EXPECT_EQ(CONTEXT_ask_work_part(), a);
    try {
        parts->FindObject("nothing.prt");
        FAIL() << "no throw";
    } catch (const qx::HostError& e) {
        EXPECT_EQ(e.Code(), QX_ERR_not_found);
    }
    // The next SetWork fails with 1050014, a code without a core text, and the error keeps the
    // call's name as its source.
    QX_TEST_fail_call("PartCollection.SetWork", 1050014, 1, 0);
    try {
        parts->SetWork(parts->FindObject("b"));
        FAIL() << "no throw";
    } catch (const qx::HostError& e) {
        EXPECT_EQ(e.Code(), 1050014);
        EXPECT_EQ(e.Source(), "PartCollection.SetWork");
    }
    // The failed SetWork leaves a as the work part.
    EXPECT_EQ(CONTEXT_ask_work_part(), a);
    // The load status belongs to the caller and is released with Dispose.
    qx::PartLoadStatus* status = parts->SetDisplay(parts->FindObject("a"), false, true);
    EXPECT_EQ(status->NumberUnloadedParts(), 0);
    status->Dispose();
    EXPECT_THROW(session->GetCollection("NoSuchCollection"), qx::HostError);

    qx::Part* part = parts->FindObject("a");
    part->SetUserAttribute("KQ_ADD_IN_STOCK_SIZE", "1");
    EXPECT_TRUE(part->HasUserAttribute("KQ_ADD_IN_STOCK_SIZE", QX_ATTR_string));
    EXPECT_EQ(part->GetStringUserAttribute("KQ_ADD_IN_STOCK_SIZE"), "1");
    part->DeleteUserAttribute(QX_ATTR_string, "KQ_ADD_IN_STOCK_SIZE");
    EXPECT_FALSE(part->HasUserAttribute("KQ_ADD_IN_STOCK_SIZE", QX_ATTR_any));
    // Once the attribute is deleted, reading it throws instead of returning an empty value.
    EXPECT_THROW(part->GetStringUserAttribute("KQ_ADD_IN_STOCK_SIZE"), qx::HostError);

    ASSERT_EQ(QX_PART_save(b), 0);
    auto* components = session->Collection<qx::ComponentAssembly>("Assemblies.ComponentAssembly");
    qx::PartLoadStatus* load = nullptr;
    // The component is added under a by b's file path, and the load status comes back through
    // load.
    tag_t comp = components->AddComponent(a, spec("b.prt"), "", "B", nullptr, nullptr, -1, &load);
    ASSERT_NE(load, nullptr);
    load->Dispose();
    EXPECT_EQ(QX_ASSEM_is_part_occurrence(comp), 1);
    EXPECT_THROW(components->ReplaceReferenceSet(comp, "MISSING"), qx::HostError);
    components->RemoveComponent(comp);
    // After removal, the component's tag reads as deleted.
    EXPECT_EQ(QX_OBJ_ask_status(comp), QX_OBJ_DELETED);
    // none.prt was never made, so the add throws; a null load-status pointer is accepted.
    EXPECT_THROW(components->AddComponent(a, spec("none.prt"), "", "", nullptr, nullptr, -1, nullptr),
                 qx::HostError);
}

} // namespace
