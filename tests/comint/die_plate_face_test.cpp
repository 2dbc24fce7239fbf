// The die application's plate face dialog on a die set built through the host, and the default
// options of the die project's variable part.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/die_plate_face.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/scripted_user.h"

#include <map>
#include <string>
#include <vector>

namespace {

class DiePlateFace : public EngineFixture {
protected:
    // Builds the die base with three plates: the top plate and stripper sit directly under it, and
    // the die plate sits one level deeper inside frame1. ListFilterAndChoice expects all three to
    // be listed.
    void SetUp() override {
        EngineFixture::SetUp();
        set_app(2);
        // The application's dialog folder is registered before any test drives the plate face
        // dialog through SVX_STD_sel_face.
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/stamvex/application").c_str());
        base = make("die_base.prt");
        QX_ATTR_assign_string(base, "SVX_DB", "1");
        // Only the top plate is suffixed, so only its "TOP" entry should resolve to the bottom
        // face named "TOP_0".
        top_plate = plate("top_plate.prt", "TP", true);
        stripper = plate("stripper.prt", "DS", false);
        frame = make("frame1.prt");
        die_plate = plate("die_plate.prt", "DP", false);
        add(frame, "die_plate.prt");
        add(base, "top_plate.prt");
        add(base, "stripper.prt");
        tag_t frame_occ = add(base, "frame1.prt");
        // The attribute goes on the frame's prototype part, not on its occurrence.
        QX_ATTR_assign_integer(QX_ASSEM_ask_prototype_of_occ(frame_occ), "SUB", 1);
        // The base is made both displayed and work part, because the dialog lists faces of the
        // base as it stands at call time.
        ASSERT_EQ(PART_set_displayed_part(base), 0);
        ASSERT_EQ(ASSY_set_work_part(base), 0);
    }
    void TearDown() override {
        // Every scripted step must have been consumed without complaint, so a non-empty report
        // fails the test. Clearing it keeps leftovers out of the next test.
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // A 100 x 100 x 20 plate carrying `title`; its top face named "TOP" (and "TOP_0" on the bottom
    // face when `suffixed`, so that "TOP" lists the suffixed one), its bottom face "BOTTOM".
    tag_t plate(const char* file, const char* title, bool suffixed) {
        tag_t part = make(file);
        QX_ATTR_assign_string(part, title, "1");
        // QX_MODL_create_block takes no part, so the block lands in the work part. That is why the
        // plate is made work part first.
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "100", "20"};
        tag_t f = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
        QX_MODL_ask_feat_body(f, &body);
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_body_faces(body, &n, &faces);
        // The block's faces are planar, so the normal at the centre of each face's uv range gives
        // its direction. The 0.9 threshold keeps only the +z and -z faces; the side faces have a z
        // normal of 0.
        for (int i = 0; i < n; ++i) {
            double uv[2] = {0.5, 0.5}, point[3], normal[3];
            double range[4];
            QX_MODL_ask_face_uv_minmax(faces[i], range);
            uv[0] = (range[0] + range[1]) / 2;
            uv[1] = (range[2] + range[3]) / 2;
            QX_MODL_ask_face_props(faces[i], uv, point, normal);
            if (normal[2] > 0.9) {
                QX_OBJ_set_name(faces[i], "TOP");
                // tops[part] records the face the dialog should hand back for that plate's "TOP"
                // entry. That is the real top face normally, and the "TOP_0" bottom face when
                // suffixed.
                if (!suffixed) tops[part] = faces[i];
            }
            if (normal[2] < -0.9) {
                QX_OBJ_set_name(faces[i], suffixed ? "TOP_0" : "BOTTOM");
                if (suffixed) tops[part] = faces[i];
            }
        }
        QX_free(faces);
        return part;
    }
    // Makes the parent the work part and returns the occurrence of the new instance under the
    // parent's root occurrence, not the instance itself.
    tag_t add(tag_t parent, const char* file) {
        EXPECT_EQ(ASSY_set_work_part(parent), 0);
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), "", "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        return QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(parent), inst);
    }
    tag_t base = NULL_TAG, top_plate = NULL_TAG, stripper = NULL_TAG, frame = NULL_TAG, die_plate = NULL_TAG;
    // Maps each plate part to the face expected when its "TOP" entry is chosen.
    std::map<tag_t, tag_t> tops;
};

TEST_F(DiePlateFace, ListFilterAndChoice) {
    // Each scripted step is queued first and runs inside SVX_STD_sel_face. The checks capture the
    // list before and after the filter is typed.
    auto& user = qx::scripted_user();
    std::vector<std::string> all, tops_only;
    user.check([&](const qx::DialogView& view) { all = view.entries("FACE_LIST"); });
    user.choose_text("FILTER", "TOP");
    user.check([&](const qx::DialogView& view) { tops_only = view.entries("FACE_LIST"); });
    user.choose_text("FACE_LIST", "top_plate:TOP");
    user.press_ok();
    tag_t face = NULL_TAG;
    int response = 0;
    ASSERT_EQ(SVX_STD_sel_face(&face, &response), 0);
    // Entries read "file stem:face name", plate by plate, in the order the plates were added, top
    // face before bottom.
    EXPECT_EQ(all, (std::vector<std::string>{"top_plate:TOP", "top_plate:BOTTOM", "stripper:TOP",
                                             "stripper:BOTTOM", "die_plate:TOP", "die_plate:BOTTOM"}));
    EXPECT_EQ(tops_only, (std::vector<std::string>{"top_plate:TOP", "stripper:TOP", "die_plate:TOP"}));
    // The suffixed face wins, handed back as its occurrence in the die base.
    ASSERT_TRUE(QX_ASSEM_is_occurrence(face));
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(face), tops[top_plate]);
    int lit = 1;
    // lit starts at 1, so a 0 here shows the query really ran.
    QX_DISP_ask_highlight(tops[top_plate], &lit);
    EXPECT_EQ(lit, 0); // let go when the dialog ended
}

TEST_F(DiePlateFace, SuppressedPlatesAreNotListedCancelClearsBackKeeps) {
    tag_t stripper_occ = QX_ASSEM_ask_first_occ_of_part(base, stripper);
    // Setting the stripper instance's suppression expression to "0" suppresses it.
    ASSERT_EQ(QX_ASSEM_set_suppress_exp(QX_ASSEM_ask_inst_of_part_occ(stripper_occ), "0"), 0);
    auto& user = qx::scripted_user();
    std::vector<std::string> all;
    user.check([&](const qx::DialogView& view) { all = view.entries("FACE_LIST"); });
    user.choose_text("FACE_LIST", "die_plate:BOTTOM");
    user.press_cancel();
    // Seeded with a non-null tag so the test shows that cancel writes NULL_TAG back.
    tag_t face = 7;
    int response = 0;
    ASSERT_EQ(SVX_STD_sel_face(&face, &response), 0);
    // Four entries are the six of ListFilterAndChoice less the suppressed stripper's two.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(face, NULL_TAG);

    user.choose_text("FACE_LIST", "die_plate:BOTTOM");
    // Unlike cancel, back still returns the chosen face, as an occurrence whose prototype is named
    // "BOTTOM".
    user.press_back();
    ASSERT_EQ(SVX_STD_sel_face(&face, &response), 0);
    ASSERT_NE(face, NULL_TAG);
    char name[QX_NAME_BUFSIZE] = "";
    QX_OBJ_ask_name(QX_ASSEM_ask_prototype_of_occ(face), name);
    EXPECT_STREQ(name, "BOTTOM");
}

TEST_F(DiePlateFace, DefaultOptionsOfTheVariablePart) {
    // Seeded with 9s so the test shows that the failing read zeroes all five slots.
    double values[5] = {9, 9, 9, 9, 9};
    // No part carries SVX_VAR yet, so the reader answers -1.
    EXPECT_EQ(SVX_read_default_options_from_part(values), -1);
    for (double v : values)
        EXPECT_EQ(v, 0);
    tag_t var = make("die_var.prt");
    QX_ATTR_assign_string(var, "SVX_VAR", "1");
    const char* exps[] = {"SHUT_HEIGHT=250", "MACHINE_STROKE=60", "PUNCH_PENETRATION=1.5",
                          "STRIP_LIFT_HEIGHT=3"};
    for (const char* e : exps) {
        tag_t t = NULL_TAG;
        ASSERT_EQ(QX_EXP_create_in_part(var, e, &t), 0);
    }
    add(base, "die_var.prt");
    ASSERT_EQ(ASSY_set_work_part(var), 0);
    EXPECT_EQ(SVX_read_default_options_from_part(values), 0);
    // No expression fills the fourth slot, so it stays 0 and STRIP_LIFT_HEIGHT lands in the fifth.
    EXPECT_EQ(std::vector<double>(values, values + 5), (std::vector<double>{250, 60, 1.5, 0, 3}));
    // The reader reads in the displayed part and gives the work part back.
    EXPECT_EQ(CONTEXT_ask_work_part(), var);
    tag_t left = NULL_TAG;
    // The reader's temporary expression must be gone from the base afterwards.
    EXPECT_EQ(QX_EXP_ask_tag_of_name(base, "svx_temperory_fomula", &left), 0);
    EXPECT_EQ(left, NULL_TAG);
}

} // namespace
