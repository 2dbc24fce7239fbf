// The workpiece: the command on both roads, the placed part's marks and filter, the workpiece as
// work part, the parting part's box, and relinking the workpiece's linked bodies with the older
// and the newer project template.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/workpiece.h"
#include "ortzshare/pocket.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/concept.h"
#include "qx/libneeds_std_library.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "qx/undo.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Each test starts with a top part marked ZB_TOP, a workpiece part marked KQ_WORKPIECE, and a
// parting part with a shrinkage value whose one block is marked ZB_PROD. The workpiece and parting
// parts are added under the top part, and the top part is both displayed and the work part.
class Workpiece : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        top = make("wp_top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        workpiece = make("wp_block.prt");
        QX_ATTR_assign_string(workpiece, "KQ_COMP_TYPE", "KQ_WORKPIECE");
        parting = make("wp_parting.prt");
        QX_ATTR_assign_string(parting, "ZB_SHRINKAGE", "1.005");
        // The product block runs from 10 to 40 in x, 10 to 30 in y and 0 to 10 in z; the
        // insert-box test reads its lowest x and highest y.
        product = block(parting, 10, 10, 0, 30, 20, 10);
        QX_ATTR_assign_integer(product, "ZB_PROD", 1);
        add(top, "wp_block.prt");
        add(top, "wp_parting.prt");
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
    }
    // The command behaviours, the template style and the scripted user are reset before the engine
    // fixture tears down, so none of them carries into a later test.
    void TearDown() override {
        qx::clear_command_behaviours();
        QX_TOOLING_set_new_style_template(0);
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // Makes the given part the work part so that the block is built there, and leaves it as the
    // work part. The sizes go in as expression strings.
    tag_t block(tag_t part, double x, double y, double z, double dx, double dy, double dz) {
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        double corner[3] = {x, y, z};
        std::string a = std::to_string(dx), b = std::to_string(dy), c = std::to_string(dz);
        const char* sizes[3] = {a.c_str(), b.c_str(), c.c_str()};
        tag_t f = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &f), 0);
        QX_MODL_ask_feat_body(f, &body);
        return body;
    }
    // Places the file at the origin with the absolute axes, then returns the occurrence of the new
    // instance under the parent's root occurrence.
    tag_t add(tag_t parent, const char* file) {
        EXPECT_EQ(ASSY_set_work_part(parent), 0);
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), "", "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        return QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(parent), inst);
    }
    // Linked bodies of the workpiece part named as the relink looks for them, all copying `from`.
    std::map<std::string, tag_t> links(tag_t from) {
        std::map<std::string, tag_t> out;
        EXPECT_EQ(ASSY_set_work_part(workpiece), 0);
        for (const char* name :
             {"ZB_INSERT_BOX", "CAVITY_BODY", "CORE_BODY", "ZB_CAVITY_BLOCK", "ZB_CORE_BLOCK"}) {
            tag_t f = NULL_TAG;
            EXPECT_EQ(QX_MODL_create_linked_body(from, NULL_TAG, nullptr, 0, &f), 0);
            QX_OBJ_set_name(f, name);
            out[name] = f;
        }
        return out;
    }
    // Only the source body of the link is asked for; the other outputs are not requested.
    static tag_t source_of(tag_t feature) {
        tag_t source = NULL_TAG;
        QX_MODL_ask_link_source(feature, &source, nullptr, nullptr, nullptr);
        return source;
    }
    tag_t top = NULL_TAG, workpiece = NULL_TAG, parting = NULL_TAG, product = NULL_TAG;
};

TEST_F(Workpiece, MarksFilterAndWorkPart) {
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, workpiece);
    // The filter refuses the workpiece occurrence until kq_workpiece_post_add has put ZB_WORKPIECE
    // = 1 on the occurrence's part; a null occurrence is refused with -1.
    EXPECT_EQ(kq_workpiece_filter(occ), -1);
    EXPECT_EQ(kq_workpiece_post_add(occ, nullptr), 0);
    EXPECT_EQ(kq_workpiece_filter(occ), 0);
    int value = 0, found = 0;
    QX_ATTR_ask_integer(workpiece, "ZB_WORKPIECE", &value, &found);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(kq_workpiece_post_add(NULL_TAG, nullptr), -1);

    // The workpiece is not below the parting part, so this call fails. From the top part the call
    // succeeds and makes the workpiece the work part.
    EXPECT_EQ(ORTZCOM_WP_set_workpart(parting), -1); // not below the parting part
    EXPECT_EQ(ORTZCOM_WP_set_workpart(top), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), workpiece);
}

TEST_F(Workpiece, InsertBoxOfTheShrinkageBody) {
    double box[6] = {0};
    // The box comes from the body marked ZB_PROD, and the work part is back on top afterwards.
    // Without the mark the call fails and writes a message to the transcript, and the work part is
    // still restored.
    EXPECT_EQ(ORTZCOM_WP_ask_insert_info(box), 0);
    EXPECT_NEAR(box[0], 10, 1e-6);
    EXPECT_NEAR(box[4], 30, 1e-6);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    QX_ATTR_delete(product, QX_ATTR_any, "ZB_PROD");
    EXPECT_EQ(ORTZCOM_WP_ask_insert_info(box), -1);
    EXPECT_TRUE(qx::transcript_has_text("Cannot set the finding shrinkage linked body"));
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

TEST_F(Workpiece, RelinkByTypeAndTemplate) {
    tag_t old_source = block(parting, 0, 0, 20, 5, 5, 5);
    tag_t new_source = block(parting, 0, 0, 40, 8, 8, 8);
    struct Case {
        int type;
        int new_style;
        std::vector<std::string> moved;
    };
    // The moved names depend on the template style. With the old style, type 2 moves only
    // ZB_CAVITY_BLOCK and type 3 only ZB_CORE_BLOCK. With the new style, type 2 moves the insert
    // box and the cavity body, type 1 moves all three new-style links, and type 4 moves none.
    const std::vector<Case> cases = {
        {2, 0, {"ZB_CAVITY_BLOCK"}},
        {2, 1, {"ZB_INSERT_BOX", "CAVITY_BODY"}},
        {3, 0, {"ZB_CORE_BLOCK"}},
        {1, 1, {"ZB_INSERT_BOX", "CAVITY_BODY", "CORE_BODY"}},
        {4, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.new_style));
        std::map<std::string, tag_t> made = links(old_source);
        QX_TOOLING_set_new_style_template(c.new_style);
        ASSERT_EQ(ASSY_set_work_part(workpiece), 0);
        EXPECT_EQ(ORTZCOM_WP_relink_body(c.type, new_source), 0);
        for (const auto& [name, feature] : made) {
            bool moved = std::find(c.moved.begin(), c.moved.end(), name) != c.moved.end();
            EXPECT_EQ(source_of(feature), moved ? new_source : old_source) << name;
        }
        // The relink leaves no undo mark. Each case deletes its five links afterwards, so the next
        // case sees only its own.
        EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);
        std::vector<tag_t> all;
        for (const auto& [name, feature] : made)
            all.push_back(feature);
        ASSERT_EQ(QX_MODL_delete_features(static_cast<int>(all.size()), all.data()), 0);
    }
    // The workpiece box grew to hold the parting body and the new source.
    ASSERT_EQ(ASSY_set_work_part(workpiece), 0);
    double box[6] = {0};
    ASSERT_EQ(zb_wp_udo_get_points(box), 0);
    EXPECT_NEAR(box[2], 0, 1e-6);
    // The top of the box is 48 because new_source starts at z 40 and is 8 high.
    EXPECT_NEAR(box[5], 48, 1e-6);
    // Type 0 without a workpiece body gives up before any undo mark.
    EXPECT_EQ(ORTZCOM_WP_relink_body(0, NULL_TAG), -1);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);
}

TEST_F(Workpiece, CommandOnBothRoads) {
    int started = 0;
    // With no entry default set, kq_workpiece_std runs the standard-part command class once and
    // sets the library type to 5.
    qx::install_command_behaviour("OKV::ToolingUI::UICompStandardPart", [&](const qx::CommandContext&) {
        ++started;
        return 0;
    });
    EXPECT_EQ(kq_workpiece_std(), 0);
    EXPECT_EQ(started, 1);
    int type = 0;
    QX_TOOLING_ask_std_library_type(&type);
    EXPECT_EQ(type, 5);

    // The classic dialog on the shipped workpiece library, in an inch project: its inch sheet.
    qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
    QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
    qx::set_customer_default("TOOLING_StandardPartEntry", "1");
    tag_t inch_top = make("wp_inch_top.prt", QX_PART_UNITS_INCH);
    QX_ATTR_assign_string(inch_top, "ZB_TOP", "1");
    // Only the inch part now carries ZB_TOP. The scripted user records the dialog's title, catalog
    // and part list and then cancels.
    QX_ATTR_delete(top, QX_ATTR_any, "ZB_TOP");
    ASSERT_EQ(ASSY_set_work_part(inch_top), 0);
    std::string title, catalog, parts;
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& view) {
        title = view.title();
        catalog = view.text("CAT");
        parts = view.text("PARTLIST");
    });
    user.press_cancel();
    kq_workpiece_std();
    EXPECT_EQ(title, "Workpiece Insert Design");
    EXPECT_EQ(catalog, "WORKPIECE");
    EXPECT_EQ(parts, "Workpiece Block Inch");
    // Clears the cached options read by the dialog, so that later tests read them afresh.
    ortz::reset_option_caches();
}

} // namespace
