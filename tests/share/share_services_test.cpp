// The dialog-item calls, the register check, the thread table lookup, the callback session and the
// hole report's object class.
#include "ortzshare/dialog_items.h"
#include "ortzshare/services.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/ui.h"
#include "support/temp_dir.h"
#include "support/workbook_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ortz::test::TempDir;

// Dialog description written to share_items.dlg, with one item of each kind the item calls are
// tried on; the option menu starts with M6 and M8 and the list with a, b and c.
const char* const kItems = R"({
  "title": "Items",
  "items": [
    {"id": "OPT_0", "kind": "option_menu", "entries": ["M6", "M8"]},
    {"id": "OPTL_0", "kind": "label", "label": "Size"},
    {"id": "PARTLIST", "kind": "single_list", "entries": ["a", "b", "c"]},
    {"id": "STR_NAME", "kind": "text", "value": "pin"},
    {"id": "SCALE_0", "kind": "scale_real", "min": 0, "max": 100, "value": 12.5},
    {"id": "TOGGLE_10", "kind": "toggle", "value": true},
    {"id": "PARTICON", "kind": "bitmap", "bitmap": "none.bmp"}
  ]
})";

// What the constructor did and read through the item calls.
struct ItemsRun {
    // status holds each item call's return in call order; option, list and text are what was read
    // back; selection_dialog is the dialog that the selection handle maps back to.
    std::vector<int> status;
    std::string option, list, text;
    double scale = 0;
    int toggle = -1;
    int selection = 0, selection_dialog = -1;
    int dialog = 0;
};

// Runs as the dialog's constructor callback, with the ItemsRun passed to QX_STYLER_create_dialog
// as data, so every item call here acts on a live dialog; it returns 0.
int constructor(int dialog, void* data, QX_STYLER_item_value_type_p_t) {
    ItemsRun& r = *static_cast<ItemsRun*>(data);
    r.dialog = dialog;
    // zb_add_str_list grows the list from null, and the list is freed once the entries have been
    // put.
    char** entries = nullptr;
    for (const char* e : {"M10", "M12", "M16"})
        zb_add_str_list(&entries, e);
    // Replacing OPT_0's entries and then selecting index 2 leaves M16 chosen, so indexes count
    // from 0; the unknown item's status is folded to 1 for any nonzero return.
    r.status = {
        ORTZSHARE_UI_put_item_entries(dialog, "OPT_0", entries),
        ORTZSHARE_UI_select_item_index(dialog, "OPT_0", 2),
        ORTZSHARE_UI_set_item_label(dialog, "OPTL_0", "Diameter"),
        ORTZSHARE_UI_set_item_sensitive(dialog, "OPT_0", -1, 0),
        ORTZSHARE_UI_set_item_visible(dialog, "STR_NAME", 0),
        ORTZSHARE_UI_select_item_text(dialog, "PARTLIST", "b", 0),
        ORTZSHARE_UI_select_item_text(dialog, "PARTLIST", "d", 0), // not there, no add: -1
        ORTZSHARE_UI_select_item_text(dialog, "PARTLIST", "d", 1), // appended and selected
        ORTZSHARE_UI_scroll_item_to(dialog, "PARTLIST", 3),
        ORTZSHARE_UI_set_item_image(dialog, "PARTICON", "pin.bmp"),
        ORTZSHARE_UI_set_item_visible(dialog, "NO_SUCH_ITEM", 1) == 0 ? 0 : 1,
    };
    zb_free_str_list(&entries);
    char text[133];
    if (ORTZSHARE_UI_ask_item_text(dialog, "OPT_0", text, sizeof text) == 0) r.option = text;
    if (ORTZSHARE_UI_ask_item_text(dialog, "PARTLIST", text, sizeof text) == 0) r.list = text;
    char small[3];
    // A three-byte buffer keeps two characters and the terminator, so "pin" comes back as "pi" and
    // the call still returns 0.
    if (ORTZSHARE_UI_ask_item_text(dialog, "STR_NAME", small, sizeof small) == 0) r.text = small;
    ORTZSHARE_UI_ask_item_double(dialog, "SCALE_0", &r.scale);
    ORTZSHARE_UI_ask_item_int(dialog, "TOGGLE_10", &r.toggle);
    // The dialog's selection handle is mapped back to its dialog id, which must equal the id
    // passed in.
    if (ORTZSHARE_ask_dialog_selection_pointer(dialog, &r.selection) == 0)
        QX_UI_ask_sel_dialog(r.selection, &r.selection_dialog);
    return 0;
}

// One constructor entry and the end marker; create_dialog is told that the table has 2 entries.
QX_STYLER_callback_info_t kTable[] = {{QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, constructor},
                                      {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};

TEST(ShareServices, DialogItemCalls) {
    QX_TEST_reset_host();
    TempDir dir("share-items");
    dir.write("share_items.dlg", kItems);
    // The dialog is looked up by its file name in the folder registered here.
    ASSERT_EQ(QX_STYLER_add_dialog_folder(dir.str().c_str()), 0);
    ItemsRun run;
    // The check, named "items set", inspects the dialog as the user sees it, so it proves that the
    // item calls reached the shown dialog and not only that they returned codes.
    qx::scripted_user().check(
        [](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("OPT_0"), (std::vector<std::string>{"M10", "M12", "M16"}));
            EXPECT_EQ(d.text("OPT_0"), "M16");
            EXPECT_EQ(d.label("OPTL_0"), "Diameter");
            EXPECT_FALSE(d.sensitive("OPT_0"));
            EXPECT_FALSE(d.visible("STR_NAME"));
            EXPECT_EQ(d.entries("PARTLIST"), (std::vector<std::string>{"a", "b", "c", "d"}));
            EXPECT_EQ(d.text("PARTLIST"), "d");
            EXPECT_EQ(d.bitmap("PARTICON"), "pin.bmp");
        },
        "items set");
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("share_items.dlg", kTable, 2, &run, &response), 0);
    // The statuses follow the calls in order: only the unfound "d" without adding gives -1, and
    // the final 1 is the folded status of the unknown item.
    EXPECT_EQ(run.status, (std::vector<int>{0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 1}));
    EXPECT_EQ(run.option, "M16");
    EXPECT_EQ(run.list, "d");
    EXPECT_EQ(run.text, "pi"); // cut to its buffer
    EXPECT_DOUBLE_EQ(run.scale, 12.5);
    EXPECT_EQ(run.toggle, 1);
    EXPECT_NE(run.selection, 0);
    EXPECT_EQ(run.selection_dialog, run.dialog);
    // An empty report means the scripted user raised nothing.
    EXPECT_EQ(qx::scripted_user().report(), "");
    // No such dialog any more.
    int selection = 0;
    // Once the dialog is closed, its id no longer yields a selection handle.
    EXPECT_NE(ORTZSHARE_ask_dialog_selection_pointer(run.dialog, &selection), 0);
    QX_TEST_reset_host();
}

// Points CAVORA_DIR at a temporary data tree with subinsert and templates folders, where these
// tests write their workbooks; TearDown expects every block handed out to have been freed.
class ShareDataTree : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        ASSERT_EQ(QX_ENV_set_variable("CAVORA_DIR", (dir / "cavora").string().c_str()), 0);
        std::filesystem::create_directories(dir / "cavora" / "subinsert");
        std::filesystem::create_directories(dir / "cavora" / "templates");
    }
    void TearDown() override {
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
    }
    TempDir dir{"share-services"};
};

TEST_F(ShareDataTree, RegisterCheck) {
    ortz::test::write_workbook(dir / "cavora" / "subinsert" / "workpiece_reg.xls",
                               {{"WORKPIECE_MM", {{"CATALOG", "SPEC"}, {"WORKPIECE", "x"}}}, {"EMPTY", {}}});
    // A register file is asked for by its .xs4 name and found from the .xls written under
    // CAVORA_DIR; a named sheet must exist and hold rows, while a null sheet name checks the file
    // alone.
    EXPECT_EQ(ORTZSHARE_check_database("/subinsert", "workpiece_reg.xs4", "WORKPIECE_MM"), 0);
    EXPECT_EQ(ORTZSHARE_check_database("/subinsert", "workpiece_reg.xs4", nullptr), 0);
    EXPECT_EQ(ORTZSHARE_check_database("/subinsert", "workpiece_reg.xs4", "WORKPIECE_IN"), -1);
    EXPECT_EQ(ORTZSHARE_check_database("/subinsert", "workpiece_reg.xs4", "EMPTY"), -1);
    // A missing file or a null file name gives -1.
    EXPECT_EQ(ORTZSHARE_check_database("/subinsert", "missing.xs4", "WORKPIECE_MM"), -1);
    EXPECT_EQ(ORTZSHARE_check_database("/subinsert", nullptr, "WORKPIECE_MM"), -1);
}

TEST_F(ShareDataTree, ThreadTableLookup) {
    // Only the Unified table has a DEPTH column.
    const ortz::test::Table metric = {{"SCREW_DIA", "THREAD_PITCH", "CALLOUT", "MAJOR_DIA", "MINOR_DIA",
                                       "PITCH", "TAP_DRILL_DIA", "SHAFT_DIA"},
                                      {"8", "1", "M8x1", "8", "6.9", "1", "7", "8"},
                                      {"8", "1.25", "M8x1.25", "8", "6.6", "1.25", "6.8", "8"},
                                      {"10", "1.5", "M10x1.5", "10", "8.4", "1.5", "8.5", "10"}};
    const ortz::test::Table unified = {{"SCREW_DIA", "THREAD_PITCH", "CALLOUT", "MAJOR_DIA", "MINOR_DIA",
                                        "PITCH", "TAP_DRILL_DIA", "SHAFT_DIA", "DEPTH"},
                                       {"8", "1.25", "U8", "0.5", "0.4", "0.05", "0.42", "0.5", "1"}};
    // Only in the templates folder: found there.
    ortz::test::write_workbook(dir / "cavora" / "templates" / "thread_standard_dat.xls",
                               {{"Metric", metric}, {"Unified", unified}});

    tag_t screw = NULL_TAG;
    ASSERT_EQ(QX_PART_new((dir / "screw.prt").string().c_str(), 1, &screw), 0);
    QX_MODL_symb_thread_data_t thread{};
    // Without SCREW_DIA and THREAD_PITCH expressions in the part there is nothing to look up, so
    // the call fails.
    EXPECT_EQ(ORTZSHARE_get_thread_parameters(1, screw, 0, nullptr, &thread), -1); // no size expressions
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_create("SCREW_DIA=8", &exp), 0);
    ASSERT_EQ(QX_EXP_create("THREAD_PITCH=1.25", &exp), 0);

    // The callout already holds a host string, so the call has to replace a filled field; the
    // final free releases whatever the thread holds by then.
    thread.callout = qx::host_strdup("old");
    // With no form given (0 and null), the Metric sheet is used and the row for diameter 8 and
    // pitch 1.25 supplies the callout, TAP_DRILL_DIA as tapped_dia, and PITCH; length_flag is 1
    // here, where the sheet has no DEPTH column.
    ASSERT_EQ(ORTZSHARE_get_thread_parameters(1, screw, 0, nullptr, &thread), 0);
    EXPECT_STREQ(thread.form, "Metric");
    EXPECT_STREQ(thread.callout, "M8x1.25");
    EXPECT_STREQ(thread.tapped_dia, "6.8");
    EXPECT_STREQ(thread.pitch, "1.25");
    EXPECT_EQ(thread.length_flag, 1);

    // Unified sizes in a millimetre project are converted.
    ASSERT_EQ(ORTZSHARE_get_thread_parameters(1, screw, 1, "Unified", &thread), 0);
    EXPECT_STREQ(thread.callout, "U8");
    // The inch values are multiplied by 25.4: MAJOR_DIA 0.5 gives 12.7 and DEPTH 1 gives a length
    // of 25.4, both printed with six decimals, and with a length found length_flag becomes 0.
    EXPECT_STREQ(thread.major_dia, "12.700000");
    EXPECT_STREQ(thread.length, "25.400000");
    EXPECT_EQ(thread.length_flag, 0);

    // A pitch the table lacks takes the diameter's first record; a diameter it lacks fails and
    // leaves the thread alone.
    ASSERT_EQ(QX_EXP_edit_with_text("THREAD_PITCH=2"), 0);
    // Pitch 2 is absent for diameter 8, so the first diameter-8 row, M8x1, is taken.
    ASSERT_EQ(ORTZSHARE_get_thread_parameters(1, screw, 1, "Metric", &thread), 0);
    EXPECT_STREQ(thread.callout, "M8x1");
    ASSERT_EQ(QX_EXP_edit_with_text("SCREW_DIA=12"), 0);
    // Diameter 12 has no row, so the call gives -1 and the callout keeps M8x1 from the previous
    // call.
    EXPECT_EQ(ORTZSHARE_get_thread_parameters(1, screw, 1, "Metric", &thread), -1);
    EXPECT_STREQ(thread.callout, "M8x1");
    // An unknown form name fails as well.
    EXPECT_EQ(ORTZSHARE_get_thread_parameters(1, screw, 1, "NoSuchForm", &thread), -1);
    // Frees the thread's strings so the fixture's live-block check passes.
    QX_MODL_free_symb_thread_data(&thread);
}

TEST(ShareServices, CallbackSessionAndHoleReportClass) {
    QX_TEST_reset_host();
    // Opening and closing move the host's session depth from 0 to 1 and back.
    ASSERT_EQ(ORTZSHARE_callback_session_open(), 0);
    EXPECT_EQ(QX_TEST_ask_session_depth(), 1);
    ASSERT_EQ(ORTZSHARE_callback_session_close(), 0);
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    // With QX_SESSION_open made to fail, the open reports an error and leaves no session open.
    QX_TEST_fail_call("QX_SESSION_open", 700001, 1, 0);
    EXPECT_NE(ORTZSHARE_callback_session_open(), 0);
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);

    // The hole report class id is nonzero and stays the same on a second call.
    unsigned int id = HOLE_REPORT_UDO_ask_class_id();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(HOLE_REPORT_UDO_ask_class_id(), id);
    QX_TEST_reset_host();
}

} // namespace
