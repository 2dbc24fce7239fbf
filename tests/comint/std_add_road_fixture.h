// The standard-part dialog on the shipped application data trees: a project top part, the
// dialog's remembered state cleared, and helpers to choose a part and read what was added.
#pragma once

#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/scripted_user.h"

#include "ortzcomint/std_add.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_entry.h"
#include "ortzshare/dialog_items.h"
#include "qx/csys.h"
#include "qx/testing.h"
#include "qx/undo.h"

#include <functional>
#include <string>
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
        top = make("proj_top.prt", top_units);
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
    // Runs the add loop at the WCS inside the open dialog again and again, failing its 1st, 2nd
    // ... host call, until a run goes through. After every run the work part, the WCS and the
    // assembly options are as before and whatever the list holds is alive; `check` adds its own
    // checks, `prepare` readies each run. Every run is undone before the next.
    void add_with_each_host_call_failing(kq_std_client_data* client, const std::string& library,
                                         std::function<void(int)> prepare, std::function<void(int)> check) {
        choose_ejector_pin("6");
        auto& user = qx::scripted_user();
        user.choose_text("POSITION", "WCS");
        user.check([=](const qx::DialogView& v) {
            tag_t work = CONTEXT_ask_work_part();
            tag_t wcs = NULL_TAG;
            QX_CSYS_ask_wcs(&wcs);
            QX_ASSEM_options_t options{};
            QX_ASSEM_ask_assem_options(&options);
            char proposed[257] = "";
            ORTZSHARE_UI_ask_item_text(v.id(), "STD_NAME", proposed, sizeof proposed);
            bool finished = false;
            for (int n = 1; n < 3000 && !finished; ++n) {
                SCOPED_TRACE(n);
                prepare(n);
                int mark = 0;
                ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, "run", &mark), 0);
                sheet_table sheet{};
                kq_ask_sheet_data(&sheet);
                qx_list_p_t list = nullptr;
                ASSERT_EQ(QX_LIST_create(&list), 0);
                QX_TEST_fail_nth_call(n, 1);
                int rc = zb_add_std_part(v.id(), client, &sheet, library.c_str(), list);
                finished = QX_TEST_ask_call_count() < n;
                QX_TEST_clear_failures();
                QX_TEST_fail_nth_call(0, 0);
                EXPECT_TRUE(rc == 0 || rc == -1);
                EXPECT_EQ(CONTEXT_ask_work_part(), work);
                tag_t now = NULL_TAG;
                QX_CSYS_ask_wcs(&now);
                EXPECT_EQ(now, wcs);
                QX_ASSEM_options_t after{};
                QX_ASSEM_ask_assem_options(&after);
                EXPECT_EQ(after.load_options, options.load_options);
                EXPECT_EQ(after.load_components, options.load_components);
                EXPECT_EQ(after.load_fully, options.load_fully);
                int count = 0;
                QX_LIST_ask_count(list, &count);
                for (int i = 0; i < count; ++i) {
                    tag_t occ = NULL_TAG;
                    QX_LIST_ask_item(list, i, &occ);
                    EXPECT_TRUE(QX_ASSEM_is_occurrence(occ));
                }
                QX_LIST_delete(&list);
                check(n);
                if (finished) {
                    EXPECT_GT(n, 30);
                    EXPECT_EQ(count, 1);
                }
                UNDO_TQ_undo_to_mark(mark, nullptr);
                UNDO_TQ_delete_mark(mark, nullptr);
                zb_std_putname1(v.id(), proposed); // the next run installs a new part again
            }
            EXPECT_TRUE(finished);
        });
        user.press_cancel();
        ASSERT_EQ(kq_anycatalog(), 0);
    }
    tag_t top = NULL_TAG;
    int top_units = QX_PART_UNITS_MM; // a derived fixture may set inch in its constructor
};
