// A fresh host for each test of the standard-part engine: application code, an application data
// tree in a temporary folder, and leak checks of host memory at the end.
#pragma once

#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/tooling.h"
#include "support/temp_dir.h"
#include "support/workbook_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        set_app(1);
        qx::set_environment_variable("CAVORA_DIR", (dir / "cavora").string());
        qx::set_environment_variable("STAMVEX_DIR", (dir / "stamvex").string());
        qx::set_environment_variable("TQII_TMP_DIR", (dir / "tmp").string());
        std::filesystem::create_directories(dir / "tmp");
    }
    void TearDown() override {
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }
    // One application code for the sibling and the host's tooling library.
    static void set_app(int code) {
        QX_APP_set_application_code(code);
        QX_TOOLING_set_wizard_type(code);
    }
    std::string spec(const std::string& name) const { return (dir / name).string(); }
    tag_t make(const std::string& name, int units = QX_PART_UNITS_MM) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(QX_PART_new(spec(name).c_str(), units, &part), 0);
        return part;
    }
    ortz::test::TempDir dir{"engine"};
};

// Runs fn inside an open dialog made from `dlg` (its items as JSON text), then lets it close.
// "<prefix><n>": numbered names of items, options and values.
inline std::string numbered(const char* prefix, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
    return buf;
}

inline std::function<void(int)>& dialog_body() {
    static std::function<void(int)> body;
    return body;
}
inline int run_body_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    dialog_body()(dialog);
    return 0;
}
inline int run_in_dialog(const ortz::test::TempDir& dir, const std::string& items_json,
                         std::function<void(int)> fn) {
    dir.write("dlg/engine_items.dlg", "{\"title\": \"t\", \"items\": [" + items_json + "]}");
    QX_STYLER_add_dialog_folder((dir / "dlg").string().c_str());
    dialog_body() = std::move(fn);
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, run_body_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    int response = 0;
    int rc = QX_STYLER_create_dialog("engine_items.dlg", table, 2, nullptr, &response);
    dialog_body() = nullptr;
    return rc;
}
