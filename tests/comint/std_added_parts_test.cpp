// Jobs on added standard parts: the dialog's reference set, reference sets of parent standard
// parts, symbolic threads on linked bodies, drawing parts, family members and learned mating.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_added_parts.h"
#include "ortzcomint/std_option_cache.h"
#include "placement/std_added_parts_internal.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/families.h"
#include "qx/files.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/ui.h"
#include <cmath>

#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class StdAddedParts : public EngineFixture {
protected:
    // Each test must end with an empty report from the scripted user. The script is then cleared
    // so the next test starts with none queued.
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // Adds the part file from the temp folder under parent, at the origin with the x axis along
    // (1,0,0) and the y axis along (0,1,0), and returns the new instance. When occurrence is given
    // it receives the first occurrence of the new child part found under parent, or NULL_TAG when
    // there is none. The occurrence array is freed either way.
    tag_t add_component(tag_t parent, const std::string& file, tag_t* occurrence = nullptr) {
        double origin[3] = {0, 0, 0};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), "", "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        if (occurrence != nullptr) {
            int n = 0;
            tag_t* occs = nullptr;
            QX_ASSEM_ask_occs_of_part(parent, QX_ASSEM_ask_child_of_instance(inst), &n, &occs);
            *occurrence = n > 0 ? occs[0] : NULL_TAG;
            QX_free(occs);
        }
        return inst;
    }
    // Creates a reference set with the given name at the origin and an identity matrix, holding
    // the given members (none by default), and returns its tag. A non-zero return from the create
    // counts as a test failure.
    static tag_t refset(const char* name, std::vector<tag_t> members = {}) {
        double origin[3] = {0, 0, 0};
        double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        tag_t set = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_create_ref_set(name, origin, matrix, members.data(), int(members.size()), &set),
                  0);
        return set;
    }
};

// The option menu's value picks the name written: 0 gives "TRUE", 1 gives "FALSE", 2 gives an
// empty name, and 3 ("Other") leaves the buffer as it was, which is why every run starts from
// "kept".
TEST_F(StdAddedParts, TheDialogsReferenceSetChoice) {
    struct Case {
        int choice;
        const char* name;
    } cases[] = {{0, "TRUE"}, {1, "FALSE"}, {2, ""}, {3, "kept"}};
    for (const Case& c : cases) {
        std::string items =
            R"({"id":"REFSET","kind":"option_menu","entries":["TRUE","FALSE","Entire Part","Other"],"value":)" +
            std::to_string(c.choice) + "}";
        run_in_dialog(dir, items, [&](int dialog) {
            char name[QX_NAME_BUFSIZE] = "kept";
            EXPECT_EQ(zb_ask_std_refset(dialog, name), 0);
            EXPECT_STREQ(name, c.name) << c.choice;
        });
    }
}

TEST_F(StdAddedParts, OnlyAParentStandardPartTakesTheOccurrenceIntoItsSet) {
    make("child.prt");
    tag_t parent = make("parent.prt");
    // The empty "FALSE" set is made before the child is added. It is looked up later in parent to
    // count what the call put into it.
    refset("FALSE");
    tag_t occ = NULL_TAG;
    tag_t inst = add_component(parent, "child.prt", &occ);
    (void)inst;
    tag_t top = make("top.prt");
    tag_t parent_occ = NULL_TAG;
    add_component(top, "parent.prt", &parent_occ);
    ASSERT_NE(occ, NULL_TAG);
    // Without ZB_STANDARD_PART, or with the value 2, nothing changes.
    EXPECT_EQ(zb_std_add_occ_to_parent_refset(occ, "FALSE"), -1);
    QX_ATTR_assign_integer(parent, "ZB_STANDARD_PART", 2);
    EXPECT_EQ(zb_std_add_occ_to_parent_refset(occ, "FALSE"), -1);
    // With the attribute at 1 the parent is a standard part. An unknown set name such as "NONE" is
    // still refused.
    QX_ATTR_assign_integer(parent, "ZB_STANDARD_PART", 1);
    EXPECT_EQ(zb_std_add_occ_to_parent_refset(occ, "NONE"), -1);
    // The second call also answers 0, yet the set below still holds one member, so a repeated call
    // does not add the occurrence twice.
    EXPECT_EQ(zb_std_add_occ_to_parent_refset(occ, "FALSE"), 0);
    EXPECT_EQ(zb_std_add_occ_to_parent_refset(occ, "FALSE"), 0);
    tag_t set = NULL_TAG;
    ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(parent, "FALSE", QX_reference_set_type, &set), 0);
    int n = 0;
    tag_t* members = nullptr;
    QX_ASSEM_ask_ref_set_members(set, &n, &members);
    EXPECT_EQ(n, 1);
    QX_free(members);
    // The root occurrence of top has no parent standard part above it, so it is refused.
    EXPECT_EQ(zb_std_add_occ_to_parent_refset(QX_ASSEM_ask_root_part_occ(top), "FALSE"), -1);
}

// The cylinder is built with "8.5", and the expected values follow from it. The tapped and minor
// diameters are 8.5, the major diameter is 10.2 (8.5 × 1.2) and the pitch is 0.425 (8.5 × 0.05).
// The form becomes "Unified", the method "CUT" and the angle 60, whatever was set before.
TEST_F(StdAddedParts, AnEmptyCalloutRebuildsTheThreadFromTheFaceRadius) {
    tag_t part = make("insert.prt");
    double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    tag_t cylinder = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_cylinder(origin, up, "20", "8.5", &cylinder), 0);
    tag_t body = NULL_TAG;
    QX_MODL_ask_feat_body(cylinder, &body);
    refset("FALSE", {body});
    tag_t link = NULL_TAG;
    // The thread is put on a face of this linked copy, not on the original body, so the fix has to
    // follow links to find it.
    ASSERT_EQ(QX_MODL_create_linked_body(body, NULL_TAG, nullptr, 0, &link), 0);
    int n = 0;
    tag_t* faces = nullptr;
    QX_MODL_ask_feat_faces(link, &n, &faces);
    tag_t face = NULL_TAG;
    // Keeps the last cylindrical face met; faces whose data cannot be asked are skipped.
    for (int i = 0; i < n; ++i) {
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        if (QX_MODL_ask_face_data(faces[i], &type, p, d, box, &r, &r2, &sense) == 0 &&
            type == QX_MODL_CYLINDRICAL_FACE)
            face = faces[i];
    }
    QX_free(faces);
    ASSERT_NE(face, NULL_TAG);
    QX_MODL_symb_thread_data_t data{};
    data.cyl_face = face;
    data.axis_direction[2] = -1;
    data.rotation = 1;
    data.num_starts = 1;
    data.length = const_cast<char*>("10");
    data.form = const_cast<char*>("Metric");
    data.method = const_cast<char*>("ROLLED");
    // A single blank callout counts as empty; this is what sends the thread through the rebuild.
    data.callout = const_cast<char*>(" ");
    data.major_dia = const_cast<char*>("10");
    data.angle = const_cast<char*>("55");
    tag_t thread = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_symb_thread(&data, &thread), 0);
    int count = 0;
    tag_t threads[50];
    // The buffer holds 50 tags; exactly one thread must be found on the link.
    zb_std_ask_thread_features(link, &count, threads);
    ASSERT_EQ(count, 1);

    zb_std_fix_symbolic_threads(part);
    QX_MODL_symb_thread_data_t now{};
    ASSERT_EQ(QX_MODL_ask_symb_thread_parms(thread, &now), 0);
    EXPECT_STREQ(now.form, "Unified");
    EXPECT_STREQ(now.method, "CUT");
    EXPECT_STREQ(now.major_dia, "10.200000");
    EXPECT_STREQ(now.minor_dia, "8.500000");
    EXPECT_STREQ(now.tapped_dia, "8.500000");
    EXPECT_STREQ(now.pitch, "0.425000");
    EXPECT_STREQ(now.angle, "60");
    EXPECT_EQ(now.length_flag, 1);
    QX_MODL_free_symb_thread_data(&now);
    // The fix may change the work part while it runs, but it must leave the part it was given as
    // the work part.
    EXPECT_EQ(CONTEXT_ask_work_part(), part);
}

TEST_F(StdAddedParts, TheDrawingPartIsFoundBesideTheLibraryModelOnly) {
    fs::create_directories(dir / "lib");
    fs::create_directories(dir / "other");
    tag_t model = make("lib/pin.prt");
    char path[QX_FILE_SPEC_BUFSIZE] = "";
    // Before any drawing file exists the lookup answers -1.
    EXPECT_EQ(zb_std_find_drawing_part(spec("lib/pin.prt").c_str(), model, path), -1);
    dir.write("lib/pin_dwg.prt", "x");
    dir.write("other/pin_dwg.prt", "x");
    struct Case {
        const char* value;
        int answer;
    } cases[] = {{"pin_dwg.prt", 0}, {"..\\other\\pin_dwg.prt", 0}, {"../other/missing.prt", -1}, {"..", -1}};
    for (const Case& c : cases) {
        QX_ATTR_assign_string(model, "DRAWING_PART", c.value);
        // The path is cleared each time so a found path cannot be left over from the previous
        // case.
        path[0] = '\0';
        EXPECT_EQ(zb_std_find_drawing_part(spec("lib/pin.prt").c_str(), model, path), c.answer) << c.value;
        if (c.answer == 0) {
            EXPECT_NE(std::string(path).find("lib"), std::string::npos) << path;
            EXPECT_EQ(std::string(path).find("other"), std::string::npos) << path;
        }
    }
    // With PDM active the lookup answers 1, whatever the attribute holds.
    QX_PDM_set_active(1);
    EXPECT_EQ(zb_std_find_drawing_part(spec("lib/pin.prt").c_str(), model, path), 1);
    QX_PDM_set_active(0);
}

TEST_F(StdAddedParts, AFamilyMemberIsAddedUnderTheParent) {
    // The dialog folder must be known before the family member is added.
    QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
    tag_t pin = make("pin.prt");
    const char* columns[] = {"NAME"};
    tag_t family = NULL_TAG;
    ASSERT_EQ(QX_FAM_create_family(pin, "pins", 1, columns, 0, &family), 0);
    const char* row[] = {"pin_short"};
    ASSERT_EQ(QX_FAM_add_member(family, row), 0);
    ASSERT_EQ(QX_PART_save(pin), 0);
    tag_t top = make("top.prt");
    double origin[3] = {5, 6, 7};
    double axes[6] = {1, 0, 0, 0, 1, 0};
    // The instance starts at a non-null value so the checks show that the call wrote it.
    tag_t instance = 1;
    EXPECT_EQ(zb_std_add_family_member(spec("pin.prt").c_str(), top, origin, axes, &instance), 0);
    ASSERT_NE(instance, NULL_TAG);
    EXPECT_EQ(QX_ASSEM_ask_parent_of_instance(instance), top);
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_ASSEM_ask_part_name_of_child(instance, name);
    EXPECT_NE(std::string(name).find("pin_short"), std::string::npos) << name;

    // Not a template: nothing is added.
    tag_t plain = make("plain.prt");
    QX_PART_save(plain);
    // The plain part is not a template, so the call raises a prompt, which is answered with
    // cancel. The call still answers 0 and sets the instance to NULL_TAG.
    qx::scripted_user().press_cancel();
    EXPECT_EQ(zb_std_add_family_member(spec("plain.prt").c_str(), top, origin, axes, &instance), 0);
    EXPECT_EQ(instance, NULL_TAG);
}

TEST_F(StdAddedParts, LearnedMatingAsksTheSimpleMatingDialog) {
    make("child.prt");
    tag_t top = make("top.prt");
    tag_t occ = NULL_TAG;
    add_component(top, "child.prt", &occ);
    tag_t child = QX_ASSEM_ask_prototype_of_occ(occ);
    // Before the child part is flagged for learned mating, the call answers true without asking
    // anything.
    EXPECT_TRUE(zb_std_learned_mating(occ));
    QX_ASSEM_set_learned_mating(child, 1);
    struct Case {
        int answer;
        bool flag;
        bool follow;
    } cases[] = {
        {-2, false, true}, {-2, true, false}, {-3, true, true}, {-3, false, false}, {-4, false, false}};
    for (const Case& c : cases) {
        qx::scripted_user().answer_mating(c.answer, c.flag);
        EXPECT_EQ(zb_std_learned_mating(occ), c.follow) << c.answer << c.flag;
    }
}

TEST_F(StdAddedParts, SuppressedConstraintsOfTheChildrenAreUnsuppressed) {
    // A standard part "holder" whose peg is seated by a constraint of the holder, suppressed.
    tag_t peg = make("peg.prt");
    ASSERT_EQ(ASSY_set_work_part(peg), 0);
    double corner[3] = {-5, -5, 0};
    const char* peg_sizes[3] = {"10", "10", "30"};
    tag_t feature = NULL_TAG, peg_body = NULL_TAG, holder_body = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, peg_sizes, &feature), 0);
    QX_MODL_ask_feat_body(feature, &peg_body);
    tag_t holder = make("holder.prt");
    ASSERT_EQ(ASSY_set_work_part(holder), 0);
    double origin[3] = {0, 0, 0};
    const char* holder_sizes[3] = {"100", "80", "20"};
    ASSERT_EQ(QX_MODL_create_block(origin, nullptr, holder_sizes, &feature), 0);
    QX_MODL_ask_feat_body(feature, &holder_body);
    tag_t peg_occ = NULL_TAG;
    add_component(holder, "peg.prt", &peg_occ);
    // Finds a face of the body whose normal at uv (0,0) has the given z component, such as -1 for
    // the face pointing down. The last such face wins, and NULL_TAG is returned when there is
    // none.
    auto facing_down = [](tag_t body, double z) {
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_body_faces(body, &n, &faces);
        tag_t found = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            double uv[2] = {0, 0}, p[3], d[3];
            if (QX_MODL_ask_face_props(faces[i], uv, p, d) == 0 && std::abs(d[2] - z) < 1e-9)
                found = faces[i];
        }
        QX_free(faces);
        return found;
    };
    tag_t seat = NULL_TAG;
    // The mate is owned by holder and seats the peg's bottom face on the holder's top face. It is
    // suppressed at once, so there is something for the call to undo.
    ASSERT_EQ(QX_POSN_create_constraint(QX_POSN_MATE, peg_occ,
                                        QX_ASSEM_find_occurrence(peg_occ, facing_down(peg_body, -1)),
                                        NULL_TAG, facing_down(holder_body, 1), "", &seat),
              0);
    ASSERT_EQ(QX_POSN_set_suppressed(seat, 1), 0);
    tag_t top = make("top.prt");
    tag_t holder_occ = NULL_TAG;
    add_component(top, "holder.prt", &holder_occ);
    int suppressed = -1;
    // A failing host call is logged and its code answered; the constraint stays as it was.
    QX_TEST_fail_call("QX_POSN_ask_displayed_constraints", 640099, 1, 0);
    EXPECT_EQ(zb_std_unsuppress_child_constraints(holder_occ), 640099);
    QX_POSN_ask_suppressed(seat, &suppressed);
    EXPECT_EQ(suppressed, 1);
    // With the failure used up, the call unsuppresses the constraint in the holder's child.
    EXPECT_EQ(zb_std_unsuppress_child_constraints(holder_occ), 0);
    QX_POSN_ask_suppressed(seat, &suppressed);
    EXPECT_EQ(suppressed, 0);
    // The constraint is on the holder's child, not on the holder itself: none for the peg.
    QX_POSN_set_suppressed(seat, 1);
    tag_t* children = nullptr;
    // The holder's occurrence in top has exactly one child, the peg.
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(holder_occ, &children), 1);
    tag_t peg_in_top = children[0];
    QX_free(children);
    EXPECT_EQ(zb_std_unsuppress_child_constraints(peg_in_top), 0);
    QX_POSN_ask_suppressed(seat, &suppressed);
    EXPECT_EQ(suppressed, 1);
}

// An ejector pin picked at (10, 20, 0) of the top assembly. The parting part stands 100 above
// the top's origin and its core seed sheet lies 250 below its own origin: the pin's point is 150
// above the core surface, and with the mold base's ejector offset of 25 the pin must be 125 long.
TEST_F(StdAddedParts, TheRecommendedPinLengthReachesTheCoreSurface) {
    tag_t parting = make("parting.prt");
    // The shrinkage attribute is given a value on the parting part; the expected pin lengths here
    // take no account of it.
    QX_ATTR_assign_string(parting, "ZB_SHRINKAGE", "1.005");
    ASSERT_EQ(ASSY_set_work_part(parting), 0);
    // The block runs from z -300 to -250, so its top face, and the zero-offset sheet copied from
    // it, lies 250 below the parting part's origin.
    double corner[3] = {-100, -100, -300};
    const char* sizes[3] = {"200", "200", "50"};
    tag_t block = NULL_TAG, core = NULL_TAG, sheet = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
    tag_t block_body = NULL_TAG;
    QX_MODL_ask_feat_body(block, &block_body);
    int n = 0;
    tag_t* faces = nullptr;
    QX_MODL_ask_body_faces(block_body, &n, &faces);
    tag_t top_face = NULL_TAG;
    for (int i = 0; i < n; ++i) {
        double uv[2] = {0, 0}, p[3], d[3];
        if (QX_MODL_ask_face_props(faces[i], uv, p, d) == 0 && d[2] > 0.5) top_face = faces[i];
    }
    QX_free(faces);
    ASSERT_NE(top_face, NULL_TAG);
    ASSERT_EQ(QX_MODL_create_offset_surface(top_face, "0", &core), 0);
    QX_MODL_ask_feat_body(core, &sheet);
    ASSERT_EQ(QX_OBJ_set_name(sheet, "CORE_SEED_SHEET"), 0);
    tag_t moldbase = make("moldbase.prt");
    QX_ATTR_assign_string(moldbase, "ZB_MOLDBASE", "1");
    tag_t offset = NULL_TAG;
    // The expression gives the mold base an ejector offset of -25, which takes 25 off the 150 the
    // pin must reach.
    ASSERT_EQ(QX_EXP_create_in_part(moldbase, "EJB_off=-25", &offset), 0);
    tag_t top = make("top.prt");
    double origin[3] = {0, 0, 100}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t instance = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("parting.prt").c_str(), "", "", origin, axes, -1,
                                            &instance, nullptr),
              0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("moldbase.prt").c_str(), "", "", origin, axes, -1,
                                            &instance, nullptr),
              0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);

    struct Case {
        int part_units;
        const char* entries;
        const char* chosen;
    } cases[] = {
        {QX_PART_UNITS_MM, R"(["100","120","150","250"])", "150"}, // 125 needed: the first long enough
        {QX_PART_UNITS_INCH, R"(["4","5","6"])", "5"},             // 101.6, 127, 152.4 in the mm project
    };
    for (const Case& c : cases) {
        // The option caches are reset so each case reads the menu entries afresh.
        ortz::reset_option_caches();
        zb_put_main_opt_label_list(0, "CATALOG_LENGTH", "");
        std::string items =
            std::string(R"({"id":"OPT_0","kind":"option_menu","entries":)") + c.entries + R"(,"value":0})";
        ASSERT_EQ(run_in_dialog(dir, items,
                                [&](int dialog) {
                                    const double picked[3] = {10, 20, 0};
                                    int found = 0;
                                    // The length starts as "x" so the check shows it was
                                    // overwritten.
                                    char length[10] = "x";
                                    EXPECT_EQ(zb_std_recommend_pin_length(dialog, picked, c.part_units,
                                                                          &found, length, nullptr),
                                              0);
                                    EXPECT_EQ(found, 1);
                                    EXPECT_STREQ(length, c.chosen);
                                    auto v = qx::open_dialog();
                                    ASSERT_TRUE(v.has_value());
                                    EXPECT_EQ(v->text("OPT_0"), c.chosen);
                                }),
                  0);
    }
    ortz::reset_option_caches();
    // Each case found a long enough pin, so no shortage message may appear.
    EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::MessageBox, "There is no enough long pins"));
    // The work part is back.
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

} // namespace

namespace {

// Picks an index into the catalog lengths for the needed length, as the table holds case by case.
// With 100, 120 and 150 in either order, 110 picks the 120 and 90 picks the 100. 160 picks the 150
// and reports message 2. A one-entry list picks -1, with message 1 when its entry is too short and
// 0 otherwise. An empty list picks -1 with message 0.
TEST(StdPinLength, CatalogLengthThatReachesTheCore) {
    struct Case {
        std::vector<double> lengths;
        double needed;
        int chosen;
        int message;
    } cases[] = {
        {{100, 120, 150}, 110, 1, 0}, {{100, 120, 150}, 90, 0, 0},  {{100, 120, 150}, 160, 2, 2},
        {{150, 120, 100}, 110, 1, 0}, {{150, 120, 100}, 160, 0, 2}, {{150, 120, 100}, 90, 2, 0},
        {{100}, 110, -1, 1},          {{100}, 90, -1, 0},           {{}, 10, -1, 0},
    };
    for (const Case& c : cases) {
        // The message starts at -1 so every case shows that the call wrote it.
        int message = -1;
        EXPECT_EQ(ortz::choose_pin_length(c.lengths, c.needed, &message), c.chosen) << c.needed;
        EXPECT_EQ(message, c.message) << c.needed;
    }
}

} // namespace
