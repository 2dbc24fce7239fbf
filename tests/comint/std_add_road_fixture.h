// The standard-part dialog on the shipped application data trees: a project top part, the
// dialog's remembered state cleared, and helpers to choose a part and read what was added.
#pragma once

#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/scripted_user.h"

#include <vector>

class StdAddRoadFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ortz::reset_option_caches();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        qx::set_environment_variable("STAMVEX_DIR", ortz::test::binary_path("/data/stamvex").c_str());
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/stamvex/application").c_str());
        qx::set_customer_default("TOOLING_StandardPartEntry", "1");
        top = make("proj_top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        QX_ATTR_assign_string(top, "ZB_PROJECT", "proj");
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
    void choose_ejector_pin(const char* diameter) {
        auto& user = qx::scripted_user();
        user.choose_text("CAT", "ORTZ_EJECTOR");
        user.choose_text("CLASS", "Straight Pins");
        user.choose_text("PARTLIST", "Ejector Pin");
        user.choose_text("OPT_0", diameter);
    }
    std::vector<tag_t> components() const {
        int n = 0;
        tag_t* instances = nullptr;
        QX_ASSEM_ask_instances(top, &n, &instances);
        std::vector<tag_t> out(instances, instances + n);
        QX_free(instances);
        return out;
    }
    static double expression(tag_t part, const char* name) {
        tag_t e = NULL_TAG;
        double value = -1;
        if (QX_EXP_ask_tag_of_name(part, name, &e) == 0) QX_EXP_ask_value(e, &value);
        return value;
    }
    tag_t top = NULL_TAG;
};
