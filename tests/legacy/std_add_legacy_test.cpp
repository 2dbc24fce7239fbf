// The older build's Apply: the reference sets of added copies are always corrected, whatever the
// correction customer default says.
#include "../comint/engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

namespace {

// Fixture that adds one ejector pin to a fresh top part through the scripted standard-part dialog
// and reads back the reference set the added copy was given.
class LegacyStdAdd : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Option caches are reset here and again in TearDown, so choices cached by one test cannot
        // carry over into the next.
        ortz::reset_option_caches();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        // Every test in this fixture runs with this standard-part entry customer default set to
        // "1".
        qx::set_customer_default("TOOLING_StandardPartEntry", "1");
        top = make("legacy_top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        kq_set_view_opt(-1);
        // The saved standard occurrence is cleared here and again in TearDown, so no tag left by
        // an earlier test is picked up.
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
    // Scripts the whole dialog (catalog, class, part list, WCS position, REFSET choice), presses
    // Apply and then Cancel, requires exactly one instance under top and returns that instance's
    // reference-set name.
    std::string add_pin(int refset_choice) {
        auto& user = qx::scripted_user();
        user.choose_text("CAT", "ORTZ_EJECTOR");
        user.choose_text("CLASS", "Straight Pins");
        user.choose_text("PARTLIST", "Ejector Pin");
        user.choose_text("POSITION", "WCS");
        user.choose("REFSET", refset_choice);
        user.press_apply();
        user.press_cancel();
        // A catalog register must still open after the dialog; when none can be opened,
        // kq_anycatalog returns -1.
        EXPECT_EQ(kq_anycatalog(), 0);
        int n = 0;
        tag_t* instances = nullptr;
        QX_ASSEM_ask_instances(top, &n, &instances);
        EXPECT_EQ(n, 1);
        // Preset to "?" so that a wrong instance count is not mistaken for the empty whole-part
        // name.
        char refset[133] = "?";
        if (n == 1) {
            double origin[3], matrix[9], transform[4][4];
            char part[QX_FSPEC_BUFSIZE], name[QX_NAME_BUFSIZE];
            QX_ASSEM_ask_component_data(instances[0], part, refset, name, origin, matrix, transform);
        }
        QX_free(instances);
        return refset;
    }
    tag_t top = NULL_TAG;
};

TEST_F(LegacyStdAdd, ApplyAlwaysCorrectsReferenceSets) {
    // With the customer default off and on, every added copy joins the "FALSE" set of its
    // standard-part parent (the correction's work) and shows the REFSET choice.
    QX_ATTR_assign_integer(top, "ZB_STANDARD_PART", 1);
    // Top must be the work part so that the "FALSE" reference set below is created in top.
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t top_false = NULL_TAG;
    // The set starts with no members, so any membership checked later can only come from the
    // correction.
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, nullptr, 0, &top_false), 0);
    for (const char* value : {"0", "1"}) {
        SCOPED_TRACE(value);
        // Both values of the customer default are tried, and the expectations are the same for
        // each.
        qx::set_customer_default("KQ_StandardCorrectRefSet", value);
        for (int choice : {1, 2}) {
            SCOPED_TRACE(choice);
            // Choice 1 reports the "FALSE" set and choice 2 the empty name; for example, value "0"
            // with choice 2 must still give "".
            EXPECT_EQ(add_pin(choice), choice == 1 ? "FALSE" : "");
            int member = 0;
            int n_inst = 0;
            tag_t* added = nullptr;
            QX_ASSEM_ask_instances(top, &n_inst, &added);
            // member stays 0 unless exactly one instance exists, so a wrong count also fails the
            // membership check.
            if (n_inst == 1) QX_ASSEM_is_ref_set_member(top_false, added[0], &member);
            QX_free(added);
            EXPECT_EQ(member, 1);
            int n = 0;
            tag_t* instances = nullptr;
            QX_ASSEM_ask_instances(top, &n, &instances);
            // Every instance is removed so that the next pass again starts with none, which
            // add_pin's count check relies on.
            for (int i = 0; i < n; ++i)
                QX_ASSEM_remove_instance(instances[i]);
            QX_free(instances);
        }
    }
}

// One pass of the test above (default "0", choice 2), but without the standard-part attribute and
// without a "FALSE" set on top.
TEST_F(LegacyStdAdd, ApplyCorrectsTheSetOfTheOnlyCopy) {
    qx::set_customer_default("KQ_StandardCorrectRefSet", "0");
    auto& user = qx::scripted_user();
    user.choose_text("CAT", "ORTZ_EJECTOR");
    user.choose_text("CLASS", "Straight Pins");
    user.choose_text("PARTLIST", "Ejector Pin");
    user.choose_text("POSITION", "WCS");
    user.choose("REFSET", 2);
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    int n = 0;
    tag_t* instances = nullptr;
    QX_ASSEM_ask_instances(top, &n, &instances);
    ASSERT_EQ(n, 1);
    // Preset to "x" so that a buffer left unwritten fails the empty-string check.
    char refset[133] = "x";
    double origin[3], matrix[9], transform[4][4];
    char part[QX_FSPEC_BUFSIZE], name[QX_NAME_BUFSIZE];
    QX_ASSEM_ask_component_data(instances[0], part, refset, name, origin, matrix, transform);
    QX_free(instances);
    EXPECT_STREQ(refset, ""); // the REFSET choice (whole part), whatever the customer default says
}

// The older build has no concept design, no clone naming and no concept-design process command.
TEST(LegacyStdConcept, TheConceptDesignEntriesAreNotThere) {
    // Reads the legacy library's exports: the four concept-design symbols must be absent, and
    // kq_accept_cb must be present, which shows the lookup finds exports at all.
    const std::string library = ortz::test::comint_legacy_library();
    for (const char* name : {"KQ_STD_ReadStandardPartNames", "KQ_STANDARD_BATCHES_entry",
                             "zb_std_concept_design_add", "zb_std_insert_concept_symbol"})
        EXPECT_FALSE(ortz::test::library_exports(library, name)) << name;
    EXPECT_TRUE(ortz::test::library_exports(library, "kq_accept_cb"));
}

} // namespace
