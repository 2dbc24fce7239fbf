// Filling the standard-part dialog: the shipped library through the shipped dialog file, the
// proposed name, the PARENT and POSITION menus and the failure paths.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_client_data.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "std_dialogs/std_dialog_internal.h"

namespace {

using Strings = std::vector<std::string>;
using ortz::test::Table;

// Tests that drive the standard-part dialog's fill functions inside a real dialog built from
// zb_standard_ui.dlg. in_dialog creates the dialog with a one-entry callback table whose
// constructor callback runs a lambda kept in a function-local static std::function, so each test
// body runs while the dialog exists and reads it back through a DialogView. Tests either point
// CAVORA_DIR at the shipped data tree or write a one-catalog workbook library into the temp
// folder, then call zb_standard_init, the class and part choice sequence and zb_put_data in that
// order. State shared between these calls lives in the fixture's client, the option caches, the
// cached parent list and the stored sheet data, which SetUp and TearDown reset for each test.
std::function<void(int)>& body() {
    static std::function<void(int)> fn;
    return fn;
}
// Constructor callback adapter: forwards the dialog id to whatever body() holds and returns 0.
// body() must hold a callable when the dialog is constructed, because calling an empty
// std::function throws std::bad_function_call.
int body_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    body()(dialog);
    return 0;
}

// Each test gets a fresh top part carrying ZB_TOP and ZB_PROJECT, and the cavora application
// folder is registered so that zb_standard_ui.dlg can be found.
class Fill : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Cleared before the parts are made so options cached by an earlier test cannot show up in
        // this one.
        ortz::reset_option_caches();
        top = make("top.prt");
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        QX_ATTR_assign_string(top, "ZB_PROJECT", "1");
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
    }
    void TearDown() override {
        // Releases what the fill calls and own_library allocated: the stored sheet, the cached
        // parent list and the client's three string lists. This runs before the engine fixture is
        // torn down.
        kq_free_std_sheet_data();
        zb_std_free_cached_parent_list();
        zb_free_str_list(&client.catalog_names);
        zb_free_str_list(&client.catalog_specs);
        zb_free_str_list(&client.bitmaps);
        ortz::reset_option_caches();
        EngineFixture::TearDown();
    }
    // The shipped data tree of the build.
    static void shipped() {
        // Only ShippedLibraryFillsTheDialog uses the built data tree. The other tests write their
        // own library under dir.
        qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
    }
    // The lambda stored in body() captures fn by reference, so fn only has to live for the
    // duration of create_dialog. The table's end marker is the second entry, which is why the
    // count passed is 2, and the fixture's client is passed as client data.
    void in_dialog(const std::function<void(int, qx::DialogView&)>& fn) {
        // The view is taken of the dialog that is open during construction, so the fn body sees
        // the items as the fill leaves them.
        body() = [&](int d) {
            auto view = *qx::open_dialog();
            fn(d, view);
        };
        QX_STYLER_callback_info_t table[] = {
            {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, body_cb},
            {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
        int response = 0;
        ASSERT_EQ(QX_STYLER_create_dialog("zb_standard_ui.dlg", table, 2, &client, &response), 0);
        // Dropping the lambda here means body() never keeps a reference to an fn that has gone out
        // of scope.
        body() = nullptr;
    }
    // A one-catalog library of our own: one part whose data sheet has the given keyword rows.
    void own_library(const Table& keywords) {
        std::filesystem::create_directories(dir / "cavora/standard/metric/pins");
        ortz::test::write_workbook(
            dir / "cavora/standard/reg.xls", "REG",
            {{"PART", "DATA_PATH", "DATA_FILE", "MODEL_PATH", "MODEL_FILE"},
             {"----Pins----"},
             {"Pin", "/standard/metric/pins", "pin.xls::PIN", "/standard/metric/pins", "pin.prt"}});
        // Keyword rows such as POSITION and PARENT must come before the PARAMETERS block, so they
        // are copied first and the block is appended after them.
        Table rows = keywords;
        for (const auto& r : Table{{"PARAMETERS"}, {"D", "L"}, {"4", "10,20"}, {"6", "20,30"}, {"END"}})
            rows.push_back(r);
        ortz::test::write_workbook(dir / "cavora/standard/metric/pins/pin.xls", "PIN", rows);
        // The name and the spec are added as a pair, so index 0 of both lists describes PINS and
        // current_catalog 0 selects it.
        zb_add_str_list(&client.catalog_names, "PINS");
        zb_add_str_list(&client.catalog_specs, "/standard/reg.xls::REG");
        client.current_catalog = 0;
    }
    // What the classification and part callbacks do: refill, choose, load, fill.
    void choose_part(int d, const char* klass, const char* part) {
        sheet_table reg{nullptr, 0, 0, -1, ""};
        ASSERT_EQ(zb_std_open_cat_data(&client, &reg), 0);
        ASSERT_EQ(zb_put_class_list(d, &reg), 0);
        ASSERT_EQ(ORTZSHARE_UI_select_item_text(d, "CLASS", klass, 0), 0);
        // PARTLIST has to be refilled for the chosen class before the part can be selected by its
        // text.
        zb_class_set_list(d, &reg, 0);
        ASSERT_EQ(ORTZSHARE_UI_select_item_text(d, "PARTLIST", part, 0), 0);
        ASSERT_EQ(zb_ask_current_std_part(d, &reg, &client), 0);
        // zb_put_data works from what zb_ask_current_std_part stored, so the register can be
        // released first (see TheSheetOfThePartChoiceIsFilledWithoutReadingItAgain).
        sheet_release_memo(&reg);
        ASSERT_EQ(zb_put_data(d, &client), 0);
    }
    tag_t top = NULL_TAG;
    kq_std_client_data client{};
};

// All expected values come from the shipped data tree. The delimiter "_-" has two characters, and
// the proposed name joins "top" and "ejector_pin" with only the first of them.
TEST_F(Fill, ShippedLibraryFillsTheDialog) {
    shipped();
    ASSERT_EQ(ZB_STD_open_unit_catalog(1, &client), 0);
    qx::set_customer_default("KQ_ProjectNameDelimiter", "_-");
    in_dialog([&](int d, qx::DialogView& view) {
        ASSERT_EQ(zb_standard_init(d, 0, &client), 0);
        EXPECT_EQ(view.entries("CAT"), (Strings{"ORTZ_COOLING", "ORTZ_EJECTOR", "ORTZ_SCREW"}));
        // "All Standards" starts on the first part line, not on a classification header.
        EXPECT_EQ(view.entries("CLASS"), (Strings{"All Standards", "Plugs", "Connectors", "Baffles"}));
        EXPECT_EQ(view.text("PARTLIST"), "Pipe Plug");

        // Switching catalogs takes three steps: the menu selection, a matching current_catalog in
        // client, and a refill of the part list. The menu selection alone does not change client.
        ASSERT_EQ(ORTZSHARE_UI_select_item_index(d, "CAT", 1), 0);
        client.current_catalog = 1;
        ASSERT_EQ(zb_put_part_list(d, 0, &client), 0);
        choose_part(d, "Straight Pins", "Ejector Pin");
        EXPECT_EQ(view.entries("PARTLIST"), (Strings{"Ejector Pin"}));
        // Level 0 is the first column; the cascade runs to one record and builds the items.
        EXPECT_EQ(view.entries("OPT_0"), (Strings{"3", "4", "5", "6"}));
        EXPECT_EQ(view.label("OPTL_0"), "D");
        EXPECT_EQ(view.entries("OPT_1"), (Strings{"100", "150", "200"}));
        EXPECT_EQ(view.entries("LIST_DIM").front(), "D = 3");
        EXPECT_EQ(view.text("STD_NAME"), "top_ejector_pin"); // one character of the delimiter
        // STD_OPT is the menu that offers an existing part of the typed name (see the name test in
        // std_dialog_links_test). It stays hidden for a fresh choice.
        EXPECT_FALSE(view.visible("STD_OPT"));
        EXPECT_EQ(view.label("COMMENT"), "Straight ejector pin");
        // top is the only part that exists, so it is the only parent entry.
        EXPECT_EQ(view.entries("PARENT"), (Strings{"top"}));
        EXPECT_EQ(view.text("POSITION"), "NULL");
        EXPECT_TRUE(view.visible("PAGE_BEG_64"));
        // The sheet's own image is missing in the tree: the fallback.
        EXPECT_EQ(view.bitmap("PARTICON"), "kq_nobitmap.ubm");

        // Choosing D 6 and committing: the comment label shows the real catalog text.
        ASSERT_EQ(ORTZSHARE_UI_select_item_text(d, "OPT_0", "6", 0), 0);
        // Selecting the menu entry does not by itself reach the fill. The main parameter D=6 is
        // recorded explicitly, then the refill and zb_set_comment_and_catalog append the CATALOG
        // line.
        zb_put_main_para("D", "6");
        ASSERT_EQ(zb_put_data(d, &client), 0);
        ASSERT_EQ(zb_set_comment_and_catalog(d), 0);
        EXPECT_EQ(view.label("COMMENT"), "Straight ejector pin\nCATALOG = EJ-6x100");
    });
}

// layout.prt carries ZB_LAYOUT and is placed under top. stray.prt carries ZB_OTHER but is never
// placed. top is both the displayed part and the work part, so the parent list is built from that
// assembly.
TEST_F(Fill, PositionKeywordAndParentDefault) {
    tag_t layout = make("layout.prt");
    tag_t stray = make("stray.prt");
    QX_ATTR_assign_string(layout, "ZB_LAYOUT", "1");
    QX_ATTR_assign_string(stray, "ZB_OTHER", "1");
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("layout.prt").c_str(), "", "", origin, axes, -1, &inst,
                                            nullptr),
              0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);

    // Each case pairs the keyword rows written into pin.xls with the expected POSITION text, the
    // PARENT text and the visibility of the plane and concept items.
    struct Case {
        Table keywords;
        std::string position, parent;
        bool plane, concept_shown;
    };
    const Case cases[] = {
        {{{"POSITION", "POINT"}, {"PARENT", "NULL"}}, "POINT", "top", false, true},
        {{{"POSITION", "PLANE"}, {"PARENT", "<ZB_LAYOUT>"}}, "PLANE", "layout", true, true},
        // The stray part lies outside the displayed assembly: the filter drops it and the entry
        // at its position (the first) is chosen.
        {{{"POSITION", "SOMEWHERE"}, {"PARENT", "<ZB_OTHER>"}}, "NULL", "top", false, false},
    };
    for (const Case& c : cases) {
        // Emptied before own_library so PINS is again entry 0 instead of being appended after the
        // previous case's copy.
        zb_free_str_list(&client.catalog_names);
        zb_free_str_list(&client.catalog_specs);
        own_library(c.keywords);
        // The parent list cached by the previous case is dropped so the new PARENT keyword is
        // applied to a rebuilt list.
        zb_std_free_cached_parent_list();
        in_dialog([&](int d, qx::DialogView& view) {
            ASSERT_EQ(zb_standard_init(d, 0, &client), 0);
            choose_part(d, "Pins", "Pin");
            EXPECT_EQ(view.text("POSITION"), c.position);
            EXPECT_EQ(view.text("PARENT"), c.parent);
            EXPECT_EQ(view.visible("PLANE_POSITION_ASSOCIATIVE"), c.plane);
            EXPECT_EQ(view.visible("CONCEPT_DESIGN"), c.concept_shown);
            // The work part comes first, then the titled parts; the stray part is filtered out.
            Strings parents = view.entries("PARENT");
            // Sorted so the comparison does not depend on the order in which the parents are
            // listed.
            std::sort(parents.begin(), parents.end());
            EXPECT_EQ(parents, (Strings{"layout", "top"}));
        });
        // The selected parent became the work part.
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_simple_name(CONTEXT_ask_work_part(), name);
        EXPECT_EQ(std::string(name), c.parent);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
    }
}

// inch_plate is created with inch units and carries ZB_LAYOUT, so PARENT "<ZB_LAYOUT>" selects it.
// The test expects it to be shown as the parent while the work part stays top.
TEST_F(Fill, ParentInOtherUnitsIsNotMadeWork) {
    tag_t inch = make("inch_plate.prt", QX_PART_UNITS_INCH);
    QX_ATTR_assign_string(inch, "ZB_LAYOUT", "1");
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("inch_plate.prt").c_str(), "", "", origin, axes, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    own_library({{"PARENT", "<ZB_LAYOUT>"}});
    in_dialog([&](int d, qx::DialogView& view) {
        ASSERT_EQ(zb_standard_init(d, 0, &client), 0);
        choose_part(d, "Pins", "Pin");
        EXPECT_EQ(view.text("PARENT"), "inch_plate");
    });
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
}

// A null client fails with -1 before anything is filled. The failures after the part choice leave
// the items described by the expectations.
TEST_F(Fill, FailurePaths) {
    own_library({});
    in_dialog([&](int d, qx::DialogView& view) {
        EXPECT_EQ(zb_put_data(d, nullptr), -1);
        ASSERT_EQ(zb_standard_init(d, 0, &client), 0);
        choose_part(d, "Pins", "Pin");
        // A data sheet that cannot be read: -1, said, the dimension list emptied, the options as
        // they were.
        std::filesystem::remove(dir / "cavora/standard/metric/pins/pin.xls");
        EXPECT_EQ(zb_put_data(d, &client), -1);
        EXPECT_EQ(view.entries("OPT_0"), (Strings{"4", "6"}));
        EXPECT_TRUE(view.entries("LIST_DIM").empty());
        EXPECT_TRUE(qx::transcript_has_text("pin.xls does not exist or cannot be read"));
        // The stored sheet is read back. Its rows are null once the failed read has dropped it.
        sheet_table current{};
        kq_ask_sheet_data(&current);
        EXPECT_EQ(current.rows, nullptr);
        // A catalog outside the register list: CLASS and PARTLIST show "None".
        client.current_catalog = 5;
        EXPECT_EQ(zb_put_part_list(d, 0, &client), 0);
        EXPECT_EQ(view.entries("CLASS"), (Strings{"None"}));
        EXPECT_EQ(view.entries("PARTLIST"), (Strings{"None"}));
        sheet_table reg{};
        EXPECT_EQ(zb_std_open_cat_data(&client, &reg), -1);
        EXPECT_EQ(zb_std_open_cat_data(nullptr, &reg), -1);
    });
}

// The fill takes over the sheet the part choice has just read, once; any later fill reads the
// file again.
TEST_F(Fill, TheSheetOfThePartChoiceIsFilledWithoutReadingItAgain) {
    own_library({});
    in_dialog([&](int d, qx::DialogView& view) {
        ASSERT_EQ(zb_standard_init(d, 0, &client), 0);
        sheet_table reg{nullptr, 0, 0, -1, ""};
        ASSERT_EQ(zb_std_open_cat_data(&client, &reg), 0);
        ASSERT_EQ(zb_ask_current_std_part(d, &reg, &client), 0);
        sheet_release_memo(&reg);
        // The file is overwritten with records D 8 and D 10 after the part choice has already read
        // it. The first fill still shows 4 and 6 from the sheet taken over once; the second fill
        // reads the new file.
        ortz::test::write_workbook(dir / "cavora/standard/metric/pins/pin.xls", "PIN",
                                   {{"PARAMETERS"}, {"D", "L"}, {"8", "10,20"}, {"10", "20,30"}, {"END"}});
        ASSERT_EQ(zb_put_data(d, &client), 0);
        EXPECT_EQ(view.entries("OPT_0"), (Strings{"4", "6"}));
        ASSERT_EQ(zb_put_data(d, &client), 0);
        EXPECT_EQ(view.entries("OPT_0"), (Strings{"8", "10"}));
    });
}

// P holds ranges, "10~20" for D 4 and "20~30+0.5" for D 6. A preset of 25 falls in the D 6
// record's range, so D 6 is chosen and P takes 25 itself. With component_info[0] at 47 the preset
// applies; with 2 it does not.
TEST_F(Fill, PresetChoosesTheRecordOfItsRange) {
    own_library({});
    ortz::test::write_workbook(dir / "cavora/standard/metric/pins/pin.xls", "PIN",
                               {{"PARAMETERS"}, {"D", "P"}, {"4", "10~20"}, {"6", "20~30+0.5"}, {"END"}});
    int info[3] = {47, 0, 0};
    double preset = 25;
    client.preset_mode = 1;
    client.component_info = info;
    client.preset_value = &preset;
    in_dialog([&](int d, qx::DialogView& view) {
        ASSERT_EQ(zb_standard_init(d, 0, &client), 0);
        choose_part(d, "Pins", "Pin");
        ortz::apply_preset(d, &client);
        Strings rows = view.entries("LIST_DIM");
        EXPECT_NE(std::find(rows.begin(), rows.end(), "D = 6"), rows.end());
        EXPECT_NE(std::find(rows.begin(), rows.end(), "P = 25.000000"), rows.end());
        // Below every range: no record is chosen, P still takes the value.
        preset = 5;
        ortz::apply_preset(d, &client);
        rows = view.entries("LIST_DIM");
        EXPECT_NE(std::find(rows.begin(), rows.end(), "P = 5.000000"), rows.end());
        EXPECT_NE(std::find(rows.begin(), rows.end(), "D = 6"), rows.end());
        // Another component type: nothing.
        info[0] = 2;
        preset = 12;
        ortz::apply_preset(d, &client);
        rows = view.entries("LIST_DIM");
        EXPECT_EQ(std::find(rows.begin(), rows.end(), "P = 12.000000"), rows.end());
    });
    // info lives on this test's stack, so the pointer is cleared before client outlives it into
    // TearDown.
    client.component_info = nullptr;
}

// Both parts carry SVX_SUB with different values and both are counted. The returned array is freed
// with the library's own string-list release.
TEST_F(Fill, AttributePartNameList) {
    tag_t a = make("a.prt"), b = make("b.prt");
    QX_ATTR_assign_string(a, "SVX_SUB", "1");
    QX_ATTR_assign_string(b, "SVX_SUB", "2");
    char** names = nullptr;
    int count = 0;
    EXPECT_EQ(zb_ask_attribute_part_name_list("SVX_SUB", &names, &count), 0);
    EXPECT_EQ(count, 2);
    zb_free_str_list(&names);
}

} // namespace
