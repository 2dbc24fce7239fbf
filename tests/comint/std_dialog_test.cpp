// The standard-part dialog end to end through its entry and callback tables: a scripted run over
// the shipped library, the last-settings file and its round trip.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ortz {
// End-to-end tests of the standard-part dialog. The scripted user queues choices, text entries,
// button presses and checks, and kq_anycatalog then runs the dialog against the shipped cavora and
// stamvex trees, whose directories and dialog folders SetUp registers for every test. After a run,
// tests read tmp/kq_std_ui_temp.txt, the last-settings file written when the dialog closes, which
// a later run reads to restore its catalog, classification and part. Other tests call single
// callbacks in a small dialog that run_in_dialog builds from a JSON item list.
// ortz::std_dialog_table, declared here, returns the callback table and its entry count for the
// dialog without die (false) or with die (true).
QX_STYLER_callback_info_t* std_dialog_table(bool die, int* count);
}

namespace {

using Strings = std::vector<std::string>;

class StdDialog : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ortz::reset_option_caches();
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        qx::set_environment_variable("STAMVEX_DIR", ortz::test::binary_path("/data/stamvex").c_str());
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/stamvex/application").c_str());
        qx::set_customer_default("TOOLING_StandardPartEntry", "1");
        top = make("top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        QX_ATTR_assign_string(top, "ZB_PROJECT", "1");
        // Reset so each run starts from the same view option.
        kq_set_view_opt(-1);
    }
    void TearDown() override {
        // Any queued step that was not consumed, or any failure, shows up in the report and fails
        // the test.
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
        ortz::reset_option_caches();
        EngineFixture::TearDown();
    }
    // Returns the whole last-settings file, or an empty string if it does not exist.
    std::string settings() const {
        std::ifstream in(dir / "tmp/kq_std_ui_temp.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write_settings(const std::string& text) { dir.write("tmp/kq_std_ui_temp.txt", text); }
    tag_t top = NULL_TAG;
};

// The mold table has 62 entries and the die table 95. The first 61 entries agree in item, reason
// and callback. At index 61 the mold table ends, while the die table goes on with TOG_EXP and 32
// more items before its end marker at 94.
TEST_F(StdDialog, TablesOfBothApplications) {
    int mold = 0, die = 0;
    QX_STYLER_callback_info_t* m = ortz::std_dialog_table(false, &mold);
    QX_STYLER_callback_info_t* d = ortz::std_dialog_table(true, &die);
    EXPECT_EQ(mold, 62);
    EXPECT_EQ(die, 95);
    for (int i = 0; i < 61; ++i) {
        EXPECT_STREQ(m[i].item_id, d[i].item_id) << i;
        EXPECT_EQ(m[i].reason, d[i].reason) << i;
        EXPECT_EQ(m[i].cb, d[i].cb) << i;
    }
    EXPECT_EQ(m[61].reason, QX_STYLER_END_OF_TABLE);
    EXPECT_STREQ(d[61].item_id, "TOG_EXP");
    EXPECT_EQ(d[94].reason, QX_STYLER_END_OF_TABLE);
}

// Expected values come from the shipped library. After Apply and OK the dialog closes with
// response 2, and the settings file records the catalog order, the catalog, classification and
// part chosen, and the unit.
TEST_F(StdDialog, ScriptedRunOverTheShippedLibrary) {
    auto& user = qx::scripted_user();
    user.choose_text("CAT", "ORTZ_EJECTOR");
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.entries("CLASS"), (Strings{"All Standards", "Straight Pins", "Shoulder Pins"}));
        EXPECT_EQ(v.text("PARTLIST"), "Ejector Pin");
        EXPECT_EQ(v.entries("OPT_0"), (Strings{"3", "4", "5", "6"}));
    });
    user.choose_text("CLASS", "Shoulder Pins");
    user.check(
        [](const qx::DialogView& v) { EXPECT_EQ(v.entries("PARTLIST"), (Strings{"Shoulder Ejector Pin"})); });
    user.choose_text("CLASS", "Straight Pins");
    user.choose_text("PARTLIST", "Ejector Pin");
    user.choose_text("OPT_0", "6");
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.entries("LIST_DIM").front(), "D = 6");
        EXPECT_NE(v.label("COMMENT").find("CATALOG = EJ-6x100"), std::string::npos) << v.label("COMMENT");
    });
    user.choose_text("OPT_1", "150");
    user.check([](const qx::DialogView& v) {
        EXPECT_NE(v.label("COMMENT").find("EJ-6x150"), std::string::npos) << v.label("COMMENT");
    });
    // Edit a dimension through the list.
    user.choose("LIST_DIM", 2);
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.label("DIM_LAB"), "HEAD_D ="); });
    user.set_text("DIM_CHANGE", "13", QX_STYLER_ACTIVATE_REASON);
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.entries("LIST_DIM")[2], "HEAD_D = 13"); });
    user.press_apply();
    user.press_ok();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogClosed, "response 2"));

    const std::string file = settings();
    EXPECT_NE(
        file.find(
            "!!!!!!CurrentCatalogSequence!!!!!\nStdCatalogSequence=ORTZ_COOLING,ORTZ_EJECTOR,ORTZ_SCREW\n"),
        std::string::npos)
        << file;
    EXPECT_NE(file.find("StdCatItem=ORTZ_EJECTOR\nStdClaItem=Straight Pins\nStdPrtListItem=Ejector Pin\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("StandardCatalogUnit=0\n"), std::string::npos);

    // The next opening comes back to the same catalog, classification and part.
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.text("CAT"), "ORTZ_EJECTOR");
        EXPECT_EQ(v.text("CLASS"), "Straight Pins");
        EXPECT_EQ(v.text("PARTLIST"), "Ejector Pin");
    });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
}

// DISP_RENAME_DLG comes from the customer default because the file's StdRenameDlg has no value.
// TOG_INT_NEW and REFSET come from the file. On closing, the plane-view line is kept at the head
// of the file, before the catalog-sequence section.
TEST_F(StdDialog, LastSettingsToggleAndPlaneViewLines) {
    qx::set_customer_default("KQ_DISPLAY_RENAME_DIALOG", "1");
    // The position dialog left only its plane-view line; a key without a value is skipped.
    write_settings("StdPlaneView=1\nStdRenameDlg=\nStdInstanceNewComponent=1\nStdReferenceSet=1\n");
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.integer("DISP_RENAME_DLG"), 1); // from the customer default
        EXPECT_EQ(v.integer("TOG_INT_NEW"), 1);     // from the file
        EXPECT_EQ(v.integer("REFSET"), 1);
        EXPECT_EQ(v.label("MIXED_UNIT"), "in");
    });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    std::string file = settings();
    EXPECT_EQ(
        file.rfind(
            "!!!!!!Set Plane View value of Position UI!!!!!!\nStdPlaneView=1\n!!!!!!CurrentCatalogSequence",
            0),
        0u)
        << file;
    // Closing the next dialog drops it.
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    file = settings();
    EXPECT_EQ(file.find("StdPlaneView"), std::string::npos) << file;
    EXPECT_EQ(file.rfind("!!!!!!CurrentCatalogSequence", 0), 0u);
}

// MIXED_UNIT shows where it does something: only when the catalogs of the other unit are loaded
// (the key read as 0 when missing, as the catalog loader reads it).
TEST_F(StdDialog, MixedUnitShowsOnlyWhereTheOtherUnitsCatalogsLoad) {
    // Without KQ_LOAD_MIXED_UNIT the item is hidden. With the default set to "1" the next run
    // shows it.
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) { EXPECT_FALSE(v.visible("MIXED_UNIT")); });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    qx::set_customer_default("KQ_LOAD_MIXED_UNIT", "1");
    user.check([](const qx::DialogView& v) { EXPECT_TRUE(v.visible("MIXED_UNIT")); });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
}

// PARTLIST has no entry, so the write fails with -1 and the file keeps the text written before.
TEST_F(StdDialog, NoPartChosenLeavesTheFile) {
    write_settings("StdCatItem=OLD\n");
    ASSERT_EQ(run_in_dialog(
                  dir, R"({"id": "PARTLIST", "kind": "option_menu"}, {"id": "CAT", "kind": "option_menu"})",
                  [](int d) { EXPECT_EQ(zb_std_write_last_settings(d), -1); }),
              0);
    EXPECT_EQ(settings(), "StdCatItem=OLD\n");
}

// With HIGH_LOAD a "HEAD =" row is listed. With STANDARD no row starts with "HEAD =".
TEST_F(StdDialog, OptionRowsImagesAndTheExpressionPage) {
    auto& user = qx::scripted_user();
    // Shoulder screw: the STANDARD type's records hold "Hide" for HEAD, which leaves the list.
    user.choose_text("CAT", "ORTZ_SCREW");
    user.choose_text("CLASS", "Shoulder Screws");
    user.choose_text("OPT_0", "HIGH_LOAD");
    user.check([](const qx::DialogView& v) {
        Strings rows = v.entries("LIST_DIM");
        EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                               [](const std::string& r) { return r.rfind("HEAD =", 0) == 0; }),
                  rows.end());
    });
    user.choose_text("OPT_0", "STANDARD");
    user.check([](const qx::DialogView& v) {
        Strings rows = v.entries("LIST_DIM");
        EXPECT_EQ(std::find_if(rows.begin(), rows.end(),
                               [](const std::string& r) { return r.rfind("HEAD =", 0) == 0; }),
                  rows.end());
    });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);

    // The image arrows wrap; a missing file shows the fallback image.
    kq_std_client_data client{};
    zb_add_str_list(&client.bitmaps, "/standard/none_1.bmp");
    zb_add_str_list(&client.bitmaps, "/standard/none_2.bmp");
    ASSERT_EQ(run_in_dialog(dir,
                            R"({"id": "PARTICON", "kind": "bitmap"}, {"id": "STDBITMAP", "kind": "bitmap"})",
                            [&](int d) {
                                EXPECT_EQ(STD_leftarrow(d, &client, nullptr), 0);
                                EXPECT_EQ(client.bitmap_index, 1);
                                EXPECT_EQ(STD_rightarrow(d, &client, nullptr), 0);
                                EXPECT_EQ(client.bitmap_index, 0);
                                EXPECT_EQ(qx::open_dialog()->bitmap("PARTICON"), "kq_nobitmap.ubm");
                            }),
              0);
    zb_free_str_list(&client.bitmaps);

    // The expression page: "*" lists every expression once, two pieces a name holding both twice.
    tag_t part = make("plate.prt");
    for (const char* e : {"clr_top=1", "clr_bottom=2", "height=3"}) {
        tag_t x = NULL_TAG;
        QX_EXP_create_in_part(part, e, &x);
    }
    const char* items = R"({"id": "EXP_PART", "kind": "option_menu", "entries": ["plate"]},
        {"id": "EXP_FILTER", "kind": "text"}, {"id": "EXP_LIST", "kind": "single_list"},
        {"id": "DIM_CHANGE", "kind": "text"}, {"id": "OVERWRITE", "kind": "toggle"})";
    ASSERT_EQ(
        run_in_dialog(dir, items,
                      [&](int d) {
                          auto view = *qx::open_dialog();
                          ORTZSHARE_UI_put_item_entries(d, "EXP_FILTER", nullptr);
                          QX_STYLER_item_value_type_t v{};
                          v.item_id = "EXP_FILTER";
                          v.item_attr = QX_STYLER_VALUE;
                          v.value.string = const_cast<char*>("*");
                          QX_STYLER_set_value(d, &v);
                          EXPECT_EQ(zb_std_fill_expression_list(d), 0);
                          EXPECT_EQ(view.entries("EXP_LIST").size(), 3u);
                          // "clr,top" is split at the comma. "clr" matches clr_top and clr_bottom,
                          // and "top" matches clr_top again, which gives three rows. height
                          // matches neither piece.
                          v.value.string = const_cast<char*>("clr,top");
                          QX_STYLER_set_value(d, &v);
                          EXPECT_EQ(zb_std_fill_expression_list(d), 0);
                          EXPECT_EQ(view.entries("EXP_LIST"), (Strings{"clr_top", "clr_top", "clr_bottom"}));
                          // Symbols append to DIM_CHANGE; an index past the last appends nothing.
                          QX_STYLER_item_value_type_t sym{};
                          // Index 0 appends "+", and index 17 adds nothing, so the field holds
                          // only "+".
                          sym.value.integer = 0;
                          STD_exp_symbol_cb(d, nullptr, &sym);
                          sym.value.integer = 17;
                          STD_exp_symbol_cb(d, nullptr, &sym);
                          EXPECT_EQ(view.text("DIM_CHANGE"), "+");
                      }),
        0);
}

// Page 2 of the die dialog shows the clearance plates: plate 2 is labelled "Backing plate" and
// plate 7 is hidden. The transcript confirms that svx_standard_ui.dlg was the dialog shown.
TEST_F(StdDialog, DieDialogClearancePageApply) {
    set_app(2);
    QX_ATTR_assign_string(top, "SVX_PROJECT", "1");
    auto& user = qx::scripted_user();
    user.switch_page(2);
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.label("CLEARANCE_PLATE2"), "Backing plate");
        EXPECT_FALSE(v.visible("CLEARANCE_PLATE7"));
    });
    user.press_apply(); // nothing selected: nothing written, the page is reset
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogShown, "svx_standard_ui.dlg"));
}

// The placed part: its reference set follows REFSET, the flip button turns its X axis, and both
// leave the dialog alone without a remembered part.
TEST_F(StdDialog, ReferenceSetAndFlipActOnTheRememberedPart) {
    auto& user = qx::scripted_user();
    tag_t occ = NULL_TAG;
    // Reads the reference-set name and the instance's X axis, the first three values of its axes,
    // for the remembered occurrence. An ASSERT failure inside returns from this lambda only.
    auto instance_data = [&](std::string& refset, double x_axis[3]) {
        tag_t inst = QX_ASSEM_ask_inst_of_part_occ(occ);
        char part_name[QX_FSPEC_BUFSIZE], name[QX_NAME_BUFSIZE], set[QX_NAME_BUFSIZE] = "";
        double origin[3], matrix[9], transform[4][4];
        ASSERT_EQ(QX_ASSEM_ask_component_data(inst, part_name, set, name, origin, matrix, transform), 0);
        refset = set;
        double axes[9];
        ASSERT_EQ(QX_ASSEM_ask_instance_position(inst, origin, axes), 0);
        std::copy(axes, axes + 3, x_axis);
    };
    // REFSET is changed and flip button 0 is pressed before anything is placed. The flip reports
    // that no standard part has been selected.
    user.choose("REFSET", 1); // nothing placed yet: nothing to change
    user.check([&](const qx::DialogView& v) {
        QX_STYLER_item_value_type_t first{};
        first.value.integer = 0;
        STD_butt_grp_act_cb(v.id(), nullptr, &first);
        EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "No standard part has been selected"));
    });
    // REFSET is set back to 0 before placing, so the placed part starts with a reference set other
    // than "FALSE".
    user.choose("REFSET", 0);
    user.choose_text("CAT", "ORTZ_EJECTOR");
    user.choose_text("CLASS", "Straight Pins");
    user.choose_text("PARTLIST", "Ejector Pin");
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    double before[3] = {0, 0, 0}, after[3] = {0, 0, 0};
    std::string refset;
    user.check([&](const qx::DialogView& v) {
        occ = kq_ask_std_occ_save();
        ASSERT_NE(occ, NULL_TAG);
        instance_data(refset, before);
        EXPECT_NE(refset, "FALSE");
        QX_STYLER_item_value_type_t first{};
        first.value.integer = 0;
        STD_butt_grp_act_cb(v.id(), nullptr, &first);
        instance_data(refset, after);
        // Button 0 reverses the X axis: each component of after is the negated component of
        // before, within 1e-9.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(after[i], -before[i], 1e-9) << i;
        // Button 1 does not flip. The axis read again equals the one after the first flip.
        first.value.integer = 1; // only the first button flips
        STD_butt_grp_act_cb(v.id(), nullptr, &first);
        instance_data(refset, before);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(after[i], before[i], 1e-9) << i;
    });
    // Choosing REFSET 1 now changes the placed part's reference set to "FALSE", and the remembered
    // occurrence stays the same.
    user.choose("REFSET", 1);
    user.check([&](const qx::DialogView&) {
        instance_data(refset, after);
        EXPECT_EQ(refset, "FALSE");
        EXPECT_EQ(kq_ask_std_occ_save(), occ);
    });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
}

TEST_F(StdDialog, CustomisedPartNamesLeaveNoNameToType) {
    // With KQ_CustomizePartName "0", STD_NAME can be edited. With "1" it is insensitive, so there
    // is no name to type.
    for (const char* value : {"0", "1"}) {
        qx::set_customer_default("KQ_CustomizePartName", value);
        auto& user = qx::scripted_user();
        user.check(
            [&](const qx::DialogView& v) { EXPECT_EQ(v.sensitive("STD_NAME"), value[0] == '0') << value; });
        user.press_cancel();
        ASSERT_EQ(kq_anycatalog(), 0);
    }
}

} // namespace
