// The dialog-item access layer against an open dialog holding every item kind.
#include "ortzcomint/drafting.h"

#include "qx/memory.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One styler dialog, written from this JSON text, holds one item of every kind; each test runs the
// KQ_DR_UI_DLG_ calls inside the scripted user's check while that dialog is open, then reads the
// outcome back through the DialogView or the call's own outputs. The fixture clears the host and
// the memory tracking before each test and demands at teardown that no block is left live and none
// was freed badly, so every string, array or index list a read hands out must be freed in the test
// with the allocator it came from.
constexpr const char* kDialog = R"({
  "title": "Items",
  "items": [
    { "id": "LBL_INFO", "kind": "label", "label": "Information" },
    { "id": "NAME", "kind": "text", "label": "Name", "value": "SHEET1" },
    { "id": "INT_COUNT", "kind": "integer", "value": 4 },
    { "id": "REAL_SCALE", "kind": "real", "value": 0.5 },
    { "id": "TGL_FIXED", "kind": "toggle", "value": true },
    { "id": "OPT_LIST", "kind": "option_menu", "entries": ["A0", "A1", "A2"], "value": 1 },
    { "id": "RAD_TEMP_UNITS", "kind": "radio_box", "entries": ["Metric", "English"], "value": 1 },
    { "id": "ROW_BTNS", "kind": "button_row", "entries": ["X", "Y"], "value": 0 },
    { "id": "LST_NAME", "kind": "single_list", "entries": ["CORE", "CAVITY", "PIN->CORE@1"], "value": -1 },
    { "id": "TEMP_LIST", "kind": "single_list", "entries": ["t_a0_.prt", "t_a1_.prt"], "value": 1 },
    { "id": "MLT_VIS_TYPE", "kind": "multi_list", "entries": ["plate", "pin", "screw"], "value": [0, 2] },
    { "id": "SCALE_R", "kind": "scale_real", "min": 0, "max": 10, "value": 2.5 },
    { "id": "SCALE_I", "kind": "scale_integer", "min": 0, "max": 10, "value": 3 },
    { "id": "ACT_BROWSE", "kind": "action_button", "label": "Browse" },
    { "id": "BMP", "kind": "bitmap", "bitmap": "a.bmp" },
    { "id": "SEP", "kind": "separator" },
    { "id": "MULTI_TEXT", "kind": "multiline_text", "value": ["one", "two"] }
  ]
})";

class DraftItems : public ::testing::Test {
protected:
    // Host, memory tracking and the scripted user are cleared before the dialog file is written,
    // so nothing from an earlier test counts against this one.
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        qx::scripted_user().clear();
        dlg = dir.write("items.dlg", kDialog).string();
    }
    // The live-block check comes after the host reset, so only blocks still held once the host has
    // let go of its own count as leaks.
    void TearDown() override {
        EXPECT_TRUE(qx::scripted_user().faults().empty());
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }
    // Runs `body` with the dialog open, then closes it.
    void with_dialog(const std::function<void(int, const qx::DialogView&)>& body) {
        // The check is queued on the scripted user before the dialog is created, since the user
        // runs it while the dialog is open; `ran` proves it actually fired and the body was not
        // skipped.
        bool ran = false;
        qx::scripted_user().check([&](const qx::DialogView& d) {
            body(d.id(), d);
            ran = true;
        });
        // The table holds only its end marker, so no item has a callback and only the queued check
        // acts on the dialog.
        QX_STYLER_callback_info_t table[] = {{QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
        int response = 0;
        ASSERT_EQ(QX_STYLER_create_dialog(dlg.c_str(), table, 1, nullptr, &response), 0);
        EXPECT_TRUE(ran);
    }
    ortz::test::TempDir dir{"items"};
    std::string dlg;
};

TEST_F(DraftItems, ScalarValuesLabelsAndProperties) {
    with_dialog([](int id, const qx::DialogView& d) {
        char text[133];
        EXPECT_EQ(KQ_DR_UI_DLG_get_widgetstr(id, "NAME", text, sizeof text), 0);
        EXPECT_STREQ(text, "SHEET1");
        EXPECT_EQ(KQ_DR_UI_DLG_set_widgetstr(id, "NAME", "A_LONG_DRAWING_NAME"), 0);
        // A size of 5 leaves room for 4 characters and the terminator, so "A_LONG_DRAWING_NAME"
        // comes back as "A_LO".
        char small[5];
        EXPECT_EQ(KQ_DR_UI_DLG_get_widgetstr(id, "NAME", small, sizeof small), 0); // cut, not overrun
        EXPECT_STREQ(small, "A_LO");
        EXPECT_EQ(KQ_DR_UI_DLG_get_widgetstr(id, "TEMP_LIST", text, sizeof text),
                  0); // "_LIST": selected text
        EXPECT_STREQ(text, "t_a1_.prt");

        EXPECT_EQ(KQ_DR_UI_DLG_get_label(id, "ACT_BROWSE", text, sizeof text), 0); // the label, not the value
        EXPECT_STREQ(text, "Browse");
        EXPECT_EQ(KQ_DR_UI_DLG_set_label(id, "ACT_BROWSE", "Open..."), 0);
        EXPECT_EQ(d.label("ACT_BROWSE"), "Open...");
        EXPECT_EQ(KQ_DR_UI_DLG_set_title(id, "Mold Drawing"), 0);
        EXPECT_EQ(d.title(), "Mold Drawing");

        int value = 0;
        EXPECT_EQ(KQ_DR_UI_DLG_get_widgetint(id, "INT_COUNT", &value), 0);
        EXPECT_EQ(value, 4);
        EXPECT_EQ(KQ_DR_UI_DLG_set_widgetint(id, "INT_COUNT", 9), 0);
        EXPECT_EQ(KQ_DR_UI_DLG_get_option_index(id, "OPT_LIST", &value), 0);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(KQ_DR_UI_DLG_set_scale_int(id, "SCALE_I", 7), 0);
        EXPECT_EQ(KQ_DR_UI_DLG_get_scale_int(id, "SCALE_I", &value), 0);
        EXPECT_EQ(value, 7);
        double real = 0;
        EXPECT_EQ(KQ_DR_UI_DLG_set_widgetreal(id, "REAL_SCALE", 0.75), 0);
        EXPECT_EQ(KQ_DR_UI_DLG_get_widgetreal(id, "REAL_SCALE", &real), 0);
        EXPECT_DOUBLE_EQ(real, 0.75);
        bool on = false;
        EXPECT_EQ(KQ_DR_UI_DLG_get_toggle_value(id, "TGL_FIXED", &on), 0);
        EXPECT_TRUE(on);
        EXPECT_EQ(KQ_DR_UI_DLG_set_toggle_value(id, "TGL_FIXED", false), 0);
        // The dialog keeps the toggle as an integer, so switching it off reads back as 0.
        EXPECT_EQ(d.integer("TGL_FIXED"), 0);
        // The radio read returns the chosen index itself rather than a status: 1 is "English".
        EXPECT_EQ(KQ_DR_UI_DLG_get_radiostr(id, "RAD_TEMP_UNITS"), 1);

        EXPECT_EQ(KQ_DR_UI_DLG_set_visibility(id, "BMP", false), 0);
        EXPECT_FALSE(KQ_DR_UI_DLG_get_visibility(id, "BMP"));
        EXPECT_EQ(KQ_DR_UI_DLG_set_bitmap(id, "BMP", "b.bmp"), 0);
        EXPECT_EQ(d.bitmap("BMP"), "b.bmp");
        EXPECT_EQ(KQ_DR_UI_DLG_set_focus(id, "NAME"), 0);

        // "OPT" and "RAD" items change every entry; the navigation buttons one by one.
        EXPECT_EQ(KQ_DR_UI_DLG_set_sensitivity(id, "RAD_TEMP_UNITS", false), 0);
        EXPECT_FALSE(d.sensitive("RAD_TEMP_UNITS", 0));
        EXPECT_FALSE(d.sensitive("RAD_TEMP_UNITS", 1));
        EXPECT_EQ(KQ_DR_UI_DLG_set_sensitivity(id, "OPT_LIST", false), 0);
        EXPECT_FALSE(d.sensitive("OPT_LIST", 2));
        EXPECT_EQ(KQ_DR_UI_DLG_set_sensitivity(id, "ACT_BROWSE", false), 0);
        EXPECT_FALSE(KQ_DR_UI_DLG_get_sensitivity(id, "ACT_BROWSE"));
        // Only navigation button 1 is switched off; button 0 keeps its sensitivity, as the next
        // two checks show.
        EXPECT_EQ(KQ_DR_UI_DLG_set_sensitivity_nav(id, QX_STYLER_NAV_INDEX, 1, false), 0);
        EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 1));
        EXPECT_TRUE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
        EXPECT_EQ(KQ_DR_UI_DLG_set_visibility_nav(id, QX_STYLER_NAV_INDEX, 1, false), 0);

        EXPECT_EQ(KQ_DR_UI_DLG_get_property_item_type(id, "MLT_VIS_TYPE", &value), 0);
        EXPECT_EQ(value, QX_STYLER_MULTI_LIST_ITEM);
        // The dialog itself, asked for its item type, reports 0.
        EXPECT_EQ(KQ_DR_UI_DLG_get_property_item_type(id, QX_STYLER_DIALOG_INDEX, &value), 0);
        EXPECT_EQ(value, 0);

        // Host statuses come back unchanged; a failed radio read goes to the status line.
        EXPECT_EQ(KQ_DR_UI_DLG_get_widgetint(id, "NO_SUCH_ITEM", &value), QX_STYLER_ERR_NO_ITEM);
        // A failed radio read returns -1 in place of an index, and the next check expects an entry
        // on the status line.
        EXPECT_EQ(KQ_DR_UI_DLG_get_radiostr(id, "NO_SUCH_ITEM"), -1);
        EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::StatusLine, ""));
    });
}

TEST_F(DraftItems, OptionMenusAndListSearches) {
    with_dialog([](int id, const qx::DialogView& d) {
        char text[133];
        EXPECT_EQ(KQ_DR_UI_DLG_get_optionstr(id, "OPT_LIST", text, sizeof text), 0);
        EXPECT_STREQ(text, "A1");
        EXPECT_EQ(KQ_DR_UI_DLG_set_option_str(id, "OPT_LIST", "A2"), 0);
        EXPECT_EQ(d.integer("OPT_LIST"), 2);
        EXPECT_EQ(KQ_DR_UI_DLG_set_option_str(id, "OPT_LIST", "a2"), 0); // none equal: the first
        EXPECT_EQ(d.integer("OPT_LIST"), 0);

        // The three texts replace the menu's entries outright rather than adding to them.
        char* items[] = {const_cast<char*>("Metric"), const_cast<char*>("English"),
                         const_cast<char*>("Both")};
        EXPECT_EQ(KQ_DR_UI_DLG_set_items_for_opt_menu(id, "OPT_LIST", 3, items), 0);
        EXPECT_EQ(d.entries("OPT_LIST"), (std::vector<std::string>{"Metric", "English", "Both"}));
        char* bitmaps[] = {const_cast<char*>("m.bmp"), const_cast<char*>("e.bmp"),
                           const_cast<char*>("b.bmp")};
        EXPECT_EQ(KQ_DR_UI_DLG_set_bitmaps_for_opt_menu(id, "OPT_LIST", 3, bitmaps), 0);

        // Single list with nothing selected: text left null, status 0.
        char* selected = nullptr;
        int index = 5;
        // Nothing is selected in "LST_NAME" (its value is -1): with the flag false the index comes
        // back 0, with it true -1, and the status is 0 both times.
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_singl_lst_value(id, "LST_NAME", false, &index, &selected), 0);
        EXPECT_EQ(selected, nullptr);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_singl_lst_value(id, "LST_NAME", true, &index, nullptr), 0);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(KQ_DR_UI_DLG_select_list_entry(id, "LST_NAME", "CAVITY"), 0);
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_singl_lst_value(id, "LST_NAME", false, &index, &selected), 0);
        ASSERT_NE(selected, nullptr);
        EXPECT_STREQ(selected, "CAVITY");
        // The selected text is an allocated copy, so it is freed here or teardown would count it
        // as live.
        QX_free(selected);
        EXPECT_EQ(KQ_DR_UI_DLG_get_list_index(id, "LST_NAME", &index), 0);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(KQ_DR_UI_DLG_deselect_list_entry(id, "LST_NAME", "CAVITY"), 0);
        EXPECT_EQ(d.text("LST_NAME"), "");
        EXPECT_EQ(KQ_DR_UI_DLG_set_list_value(id, "LST_NAME", 0), 0);
        EXPECT_EQ(KQ_DR_UI_DLG_deselect_list_item(id, "LST_NAME", 0), 0);

        // A search that finds no match leaves the index untouched, so the 42 set here survives the
        // lowercase "core".
        index = 42;
        EXPECT_EQ(KQ_DR_UI_DLG_get_subitem_index(id, "LST_NAME", "core", &index), 0); // case matters
        EXPECT_EQ(index, 42);
        EXPECT_EQ(KQ_DR_UI_DLG_get_subitem_index(id, "LST_NAME", "CAVITY", &index), 0);
        EXPECT_EQ(index, 1);

        // Unique insert of a present text changes nothing; inserts go where asked.
        EXPECT_EQ(KQ_DR_UI_DLG_add_list_item(id, "LST_NAME", true, 0, "CORE"), 0);
        EXPECT_EQ(d.entries("LST_NAME").size(), 3u);
        EXPECT_EQ(KQ_DR_UI_DLG_add_list_item(id, "LST_NAME", false, 0, "CORE"), 0);
        EXPECT_EQ(d.entries("LST_NAME").front(), "CORE");
        EXPECT_EQ(d.entries("LST_NAME").size(), 4u);
        char* more[] = {const_cast<char*>("SIDE"), const_cast<char*>("CAVITY")};
        EXPECT_EQ(KQ_DR_UI_DLG_add_list_items(id, "LST_NAME", true, 2, more), 0);
        EXPECT_EQ(d.entries("LST_NAME"),
                  (std::vector<std::string>{"CORE", "CORE", "CAVITY", "PIN->CORE@1", "SIDE"}));

        // Delete by key: "PIN->CORE@1" has the key "PIN".
        index = -7;
        // "PIN" matches "PIN->CORE@1", the fourth entry, so the index is 3; "NOPE" matches
        // nothing, the status is still 0, and the index keeps its 3.
        EXPECT_EQ(KQ_DR_UI_DLG_delete_list_entry(id, "LST_NAME", "PIN", &index), 0);
        EXPECT_EQ(index, 3);
        EXPECT_EQ(KQ_DR_UI_DLG_delete_list_entry(id, "LST_NAME", "NOPE", &index), 0);
        EXPECT_EQ(index, 3);
        // Dropping entry 0 removes the first of the two "CORE" texts, giving CORE, CAVITY, SIDE.
        EXPECT_EQ(KQ_DR_UI_DLG_delete_list_value(id, "LST_NAME", 0), 0);
        EXPECT_EQ(d.entries("LST_NAME"), (std::vector<std::string>{"CORE", "CAVITY", "SIDE"}));
    });
}

TEST_F(DraftItems, ListReadsAndTheirAllocators) {
    with_dialog([](int id, const qx::DialogView& d) {
        int count = -1;
        char** texts = nullptr;
        // Every entry of the multi list is read, not only the selected ones: 3 texts, the third
        // "screw".
        EXPECT_EQ(KQ_DR_UI_DLG_get_list_values(id, "MLT_VIS_TYPE", &count, &texts), 0);
        ASSERT_EQ(count, 3);
        EXPECT_STREQ(texts[2], "screw");
        // A second read grows the caller's array.
        for (int i = 0; i < count; ++i)
            QX_free(texts[i]);
        // Only the strings were freed; the array itself is handed back for this read, which sees
        // the list's three original entries.
        EXPECT_EQ(KQ_DR_UI_DLG_get_list_values(id, "LST_NAME", &count, &texts), 0);
        EXPECT_EQ(count, 3);
        QX_free_string_array(count, texts);

        // Texts from this read come from SM_alloc, so they and the array are freed with SM_free
        // rather than QX_free.
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_all_list_values(id, "MLT_VIS_TYPE", &count, &texts), 0);
        ASSERT_EQ(count, 3);
        EXPECT_STREQ(texts[0], "plate");
        for (int i = 0; i < count; ++i)
            SM_free(texts[i]);
        SM_free(texts);

        // Only the selected entries 0 and 2 come back, "plate" and "screw".
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_list_values(id, "MLT_VIS_TYPE", &count, &texts), 0);
        ASSERT_EQ(count, 2);
        EXPECT_STREQ(texts[1], "screw");
        QX_free_string_array(count, texts);

        int* indices = nullptr;
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_list_indices(id, "MLT_VIS_TYPE", &count, &indices), 0);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(indices[1], 2);
        QX_free(indices);

        // A failing read hands back nothing.
        count = 9;
        // `texts` is pointed at a non-null address so the check below proves the failing read
        // clears it rather than leaving it unset.
        texts = reinterpret_cast<char**>(&count);
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_list_values(id, "NO_SUCH", &count, &texts), QX_STYLER_ERR_NO_ITEM);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(texts, nullptr);
        count = 9;
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_all_list_values(id, "NO_SUCH", &count, &texts), QX_STYLER_ERR_NO_ITEM);
        EXPECT_EQ(count, 0);
        // Memory that runs out at the second entry's copy: a failure, no list with a hole, nothing kept.
        const int live = QX_MEM_ask_live_blocks();
        // With the second copy failing, the first copy must be released again; the live-block
        // count matching `live` shows it was.
        QX_TEST_fail_call("SM_alloc", 1, 1, 2);
        EXPECT_EQ(KQ_DR_UI_DLG_get_sel_all_list_values(id, "MLT_VIS_TYPE", &count, &texts), QX_ERR_NO_MEMORY);
        QX_TEST_clear_failures();
        EXPECT_EQ(count, 0);
        EXPECT_EQ(texts, nullptr);
        EXPECT_EQ(QX_MEM_ask_live_blocks(), live);

        char* lines[] = {const_cast<char*>("alpha"), const_cast<char*>("beta"), const_cast<char*>("gamma")};
        // Three lines replace the two the dialog started with, and reading them back returns all
        // three as an allocated array.
        EXPECT_EQ(KQ_DR_UI_DLG_set_multiline_text(id, "MULTI_TEXT", 3, lines), 0);
        EXPECT_EQ(KQ_DR_UI_DLG_get_multiline_text(id, "MULTI_TEXT", &count, &texts), 0);
        ASSERT_EQ(count, 3);
        EXPECT_STREQ(texts[2], "gamma");
        QX_free_string_array(count, texts);

        char* entries[] = {const_cast<char*>("one"), const_cast<char*>("two")};
        // The entries of "TEMP_LIST" are replaced by the given texts, and a null array with a
        // count of 2 is refused with a bad-argument status.
        EXPECT_EQ(KQ_DR_UI_DLG_set_sel_list_values(id, "TEMP_LIST", 2, entries), 0);
        EXPECT_EQ(d.entries("TEMP_LIST"), (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(KQ_DR_UI_DLG_set_sel_list_values(id, "TEMP_LIST", 2, nullptr), QX_ERR_BAD_ARGUMENT);
    });
}

} // namespace
