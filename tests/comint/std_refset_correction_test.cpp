// Apply and the reference sets of the copies it adds: the shipped library models carry "TRUE" and
// "FALSE", and each copy shows the dialog's REFSET choice. KQ_StandardCorrectRefSet = 1 also puts
// every added copy into the "FALSE" and "TRUE" sets of a standard-part parent, so that the parent's
// pockets and display take it in.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/assembly.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"

namespace {

class StdRefsetCorrection : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ortz::reset_option_caches();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        qx::set_customer_default("TOOLING_StandardPartEntry", "1");
        top = make("refset_top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        QX_ATTR_assign_integer(top, "ZB_STANDARD_PART", 1);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, nullptr, 0, &top_true), 0);
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, nullptr, 0, &top_false), 0);
        kq_set_view_opt(-1);
        kq_set_std_occ_save(NULL_TAG);
    }
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        kq_set_std_occ_save(NULL_TAG);
        zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
        ortz::reset_option_caches();
        EngineFixture::TearDown();
    }
    // Adds one ejector pin at the WCS with the REFSET choice; the set its component shows.
    std::string add_pin(int refset_choice) {
        auto& user = qx::scripted_user();
        user.choose_text("CAT", "ORTZ_EJECTOR");
        user.choose_text("CLASS", "Straight Pins");
        user.choose_text("PARTLIST", "Ejector Pin");
        user.choose_text("POSITION", "WCS");
        user.choose("REFSET", refset_choice);
        user.press_apply();
        user.press_cancel();
        EXPECT_EQ(kq_anycatalog(), 0);
        int n = 0;
        tag_t* instances = nullptr;
        QX_ASSEM_ask_instances(top, &n, &instances);
        EXPECT_EQ(n, 1);
        char refset[133] = "?";
        if (n == 1) {
            double origin[3], matrix[9], transform[4][4];
            char part[QX_FSPEC_BUFSIZE], name[QX_NAME_BUFSIZE];
            QX_ASSEM_ask_component_data(instances[0], part, refset, name, origin, matrix, transform);
            // The library model brings its own sets: the pin's body, and its tool body for pockets.
            int n_true = 0, n_false = 0;
            EXPECT_EQ(ORTZSHARE_ask_true_false_bodies(instances[0], &n_true, nullptr, &n_false, nullptr), 0);
            EXPECT_EQ(n_true, 1);
            EXPECT_EQ(n_false, 1);
        }
        QX_free(instances);
        return refset;
    }
    bool in_top_false_set() const {
        int n = 0;
        tag_t* instances = nullptr;
        QX_ASSEM_ask_instances(top, &n, &instances);
        int member = 0;
        if (n == 1) QX_ASSEM_is_ref_set_member(top_false, instances[0], &member);
        QX_free(instances);
        return member != 0;
    }
    tag_t top = NULL_TAG, top_true = NULL_TAG, top_false = NULL_TAG;
};

TEST_F(StdRefsetCorrection, TheCustomerDefaultDecidesWhetherCopiesJoinTheParentsSets) {
    struct Case {
        const char* value;
        int choice;
        const char* shown;
    };
    // Choice 1 is "FALSE", 2 the whole part.
    for (const Case& c :
         std::vector<Case>{{"1", 1, "FALSE"}, {"1", 2, ""}, {"0", 1, "FALSE"}, {"0", 2, ""}}) {
        SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.choice));
        qx::set_customer_default("KQ_StandardCorrectRefSet", c.value);
        EXPECT_EQ(add_pin(c.choice), c.shown);
        EXPECT_EQ(in_top_false_set(), std::string(c.value) == "1");
        int n = 0;
        tag_t* instances = nullptr;
        QX_ASSEM_ask_instances(top, &n, &instances);
        for (int i = 0; i < n; ++i)
            QX_ASSEM_remove_instance(instances[i]);
        QX_free(instances);
    }
}

} // namespace
