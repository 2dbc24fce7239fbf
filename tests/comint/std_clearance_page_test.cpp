// The clearance page of the die standard-part dialog, driven through the shipped dialog file with
// scripted picks and item changes.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/pockets.h"
#include "ortzcomint/std_clearance_page.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/modeling.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

#include <cmath>

namespace {

using Strings = std::vector<std::string>;

// Builds the page when the dialog is constructed and answers whatever the page's constructor
// answers.
int constr_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    return SVX_CLEAR_constr(dialog);
}
// Apply runs the page's apply and always answers 0, whatever the apply does.
int apply_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    SVX_CLEAR_apply(dialog);
    return 0;
}
int destr_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    return SVX_CLEAR_destr();
}
// Bound to the cancel reason below; it answers 1.
int close_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    return 1;
}

// The callback table for the shipped dialog file. The ten plate toggles all share one checked
// callback, and the table ends with the end-of-table entry.
std::vector<QX_STYLER_callback_info_t> page_table() {
    std::vector<QX_STYLER_callback_info_t> t = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 1, constr_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, apply_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, close_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, destr_cb},
        {"CLEARANCE_EDIT_CONFIG_FILE", QX_STYLER_ACTIVATE_REASON, 1, STD_CLEAR_edit_dialog_config_file_cb},
        {"CLEARANCE_EDIT_DATA_FILE", QX_STYLER_ACTIVATE_REASON, 1, STD_CLEAR_edit_clearance_data_file_cb},
        {"SELECT_CLEARANCE_FILE", QX_STYLER_ACTIVATE_REASON, 1, STD_CLEAR_select_clearance_data_file_cb},
        {"CLEARANCE_HIGHLIGHT_SAME", QX_STYLER_VALUE_CHANGED_REASON, 0, STD_CLEAR_highlight_same_faces_cb},
    };
    static const char* plates[] = {
        "CLEARANCE_PLATE1", "CLEARANCE_PLATE2", "CLEARANCE_PLATE3", "CLEARANCE_PLATE4", "CLEARANCE_PLATE5",
        "CLEARANCE_PLATE6", "CLEARANCE_PLATE7", "CLEARANCE_PLATE8", "CLEARANCE_PLATE9", "CLEARANCE_PLATE10"};
    for (const char* p : plates)
        t.push_back({p, QX_STYLER_VALUE_CHANGED_REASON, 0, STD_CLEAR_checked_cb});
    t.push_back({QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr});
    return t;
}

class ClearancePage : public EngineFixture {
protected:
    // The punch part holds two 10 mm blocks. Only pocket_body is in the "FALSE" set, so only its
    // faces can be picked. Faces 0 and 1 carry the same plates (DP and BBP) with different values,
    // and face 2 carries SP alone.
    void SetUp() override {
        EngineFixture::SetUp();
        set_app(2);
        qx::set_environment_variable("STAMVEX_DIR", ortz::test::binary_path("/data/stamvex").c_str());
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/stamvex/application").c_str());
        punch = make("punch.prt");
        ASSERT_EQ(ASSY_set_work_part(punch), 0);
        pocket_body = block({0, 0, 0});
        other_body = block({50, 0, 0});
        double origin[3] = {0, 0, 0};
        tag_t refset = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", origin, nullptr, &pocket_body, 1, &refset), 0);
        faces = faces_of(pocket_body);
        ASSERT_GE(faces.size(), 6u);
        QX_ATTR_assign_string(faces[0], "SVX_POCKET_CLEARANCE", "DP::0.05;BBP::0.1");
        QX_ATTR_assign_string(faces[1], "SVX_POCKET_CLEARANCE", "DP::0.2;BBP::0.3"); // the same plates
        QX_ATTR_assign_string(faces[2], "SVX_POCKET_CLEARANCE", "SP::0.1");
    }
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    static tag_t block(std::array<double, 3> corner) {
        const char* sizes[3] = {"10", "10", "10"};
        tag_t feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner.data(), nullptr, sizes, &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    static std::vector<tag_t> faces_of(tag_t body) {
        int n = 0;
        tag_t* f = nullptr;
        QX_MODL_ask_body_faces(body, &n, &f);
        std::vector<tag_t> out(f, f + n);
        QX_free(f);
        return out;
    }
    static std::string clearance(tag_t face) {
        char text[QX_NAME_BUFSIZE] = "";
        int found = 0;
        QX_ATTR_ask_string(face, "SVX_POCKET_CLEARANCE", text, &found);
        return found ? text : "<none>";
    }
    // Opens the dialog; the scripted user plays the actions queued before it against the page.
    void run() {
        auto table = page_table();
        int response = 0;
        ASSERT_EQ(QX_STYLER_create_dialog("svx_standard_ui.dlg", table.data(), static_cast<int>(table.size()),
                                          nullptr, &response),
                  0);
    }
    tag_t punch = NULL_TAG, pocket_body = NULL_TAG, other_body = NULL_TAG;
    std::vector<tag_t> faces;
};

TEST_F(ClearancePage, ConfigurationRowsAndFacePick) {
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) {
        // The shipped configuration names and shows six plate rows and hides the rest. Values are
        // greyed out until a face is picked.
        EXPECT_EQ(v.label("CLEARANCE_PLATE1"), "Die plate");
        EXPECT_TRUE(v.visible("CLEARANCE_PLATE5"));
        EXPECT_EQ(v.label("CLEARANCE_PLATE6"), "Stripper backing plate");
        EXPECT_FALSE(v.visible("CLEARANCE_PLATE7"));
        EXPECT_FALSE(v.visible("CLEARANCE_VALUE10"));
        EXPECT_FALSE(v.sensitive("CLEARANCE_VALUE1"));
    });
    // A face of a body outside "FALSE" is refused.
    user.pick({faces_of(other_body)[0]});
    user.check([](const qx::DialogView& v) { EXPECT_TRUE(v.selection().empty()); });
    user.set_value("CLEARANCE_HIGHLIGHT_SAME", 1);
    user.pick({faces[0]});
    user.check([&](const qx::DialogView& v) {
        EXPECT_EQ(v.integer("CLEARANCE_PLATE1"), 1);
        EXPECT_DOUBLE_EQ(v.real("CLEARANCE_VALUE1"), 0.05);
        EXPECT_EQ(v.integer("CLEARANCE_PLATE2"), 1);
        EXPECT_DOUBLE_EQ(v.real("CLEARANCE_VALUE2"), 0.1);
        EXPECT_EQ(v.integer("CLEARANCE_PLATE3"), 0);
        EXPECT_TRUE(v.sensitive("CLEARANCE_VALUE1"));
        EXPECT_EQ(v.label("CLEARANCE_STD_PART_NAME"), "Part: punch (mm)");
        // The face with the same plates is highlighted too; the SP face is not.
        EXPECT_EQ(v.selection(), (std::vector<unsigned int>{faces[0], faces[1]}));
    });
    user.set_value("CLEARANCE_HIGHLIGHT_SAME", 0);
    user.check(
        [&](const qx::DialogView& v) { EXPECT_EQ(v.selection(), (std::vector<unsigned int>{faces[0]})); });
    // Untick BBP, tick SP with 0.2, apply: the selected face gets the ticked rows.
    user.set_value("CLEARANCE_PLATE2", 0);
    user.check([](const qx::DialogView& v) { EXPECT_FALSE(v.sensitive("CLEARANCE_VALUE2")); });
    user.set_value("CLEARANCE_PLATE3", 1);
    user.set_value("CLEARANCE_VALUE3", 0.2);
    user.press_apply();
    user.check([](const qx::DialogView& v) {
        EXPECT_TRUE(v.selection().empty());
        EXPECT_EQ(v.integer("CLEARANCE_PLATE1"), 0);
    });
    // No row ticked: an empty text.
    user.pick({faces[2]});
    user.set_value("CLEARANCE_PLATE3", 0);
    user.press_apply();
    user.press_cancel();
    run();
    // Face 0 loses BBP and gains SP at 0.2. Face 1 was not selected at apply and keeps its text.
    // Face 2 was applied with no row ticked and ends with an empty text.
    EXPECT_EQ(clearance(faces[0]), "DP::0.05;SP::0.2");
    EXPECT_EQ(clearance(faces[1]), "DP::0.2;BBP::0.3");
    EXPECT_EQ(clearance(faces[2]), "");
}

// A punch's tool face lists the stripper backing plate, which the page shows, and a plate it does
// not show: a change of another plate keeps both.
TEST_F(ClearancePage, ApplyKeepsTheEntriesOfPlatesThePageDoesNotShow) {
    // Only SP (row 3) and BP (row 6) appear on the page. PP and TBP, including TBP's middle field,
    // must survive untouched.
    QX_ATTR_assign_string(faces[3], "SVX_POCKET_CLEARANCE", "PP::0.02;BP::0.1;TBP:clr_tbp:0.3;SP::0.2");
    auto& user = qx::scripted_user();
    user.pick({faces[3]});
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.integer("CLEARANCE_PLATE6"), 1);
        EXPECT_DOUBLE_EQ(v.real("CLEARANCE_VALUE6"), 0.1);
    });
    user.set_value("CLEARANCE_VALUE3", 0.05);
    user.press_apply();
    user.press_cancel();
    run();
    // The changed SP entry comes first, followed by the face's other entries in their earlier
    // order.
    EXPECT_EQ(clearance(faces[3]), "SP::0.05;PP::0.02;BP::0.1;TBP:clr_tbp:0.3");
}

// After a change on the page, a pocket in a plate the page does not show (the top backing plate)
// still gets that plate's clearance: the 10 x 10 tool leaves a 10.2 x 10.2 pocket through a plate
// 5 thick.
TEST_F(ClearancePage, PocketAfterAChangeKeepsTheClearanceOfEveryPlate) {
    for (tag_t f : faces)
        QX_ATTR_assign_string(f, "SVX_POCKET_CLEARANCE", "PP::0.02;TBP::0.1;SP::0.2");
    auto& user = qx::scripted_user();
    user.set_value("CLEARANCE_HIGHLIGHT_SAME", 0);
    user.pick(faces);
    user.set_value("CLEARANCE_VALUE3", 0.05);
    user.press_apply();
    user.press_cancel();
    run();
    for (tag_t f : faces)
        EXPECT_EQ(clearance(f), "SP::0.05;PP::0.02;TBP::0.1");

    tag_t plate = make("bp.prt");
    // The "TBP" attribute marks this plate as the top backing plate, which picks the 0.1 clearance
    // from the punch faces.
    QX_ATTR_assign_string(plate, "TBP", "1");
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    const double corner[3] = {-20, -20, 2};
    const char* sizes[3] = {"50", "50", "5"};
    tag_t feature = NULL_TAG, plate_body = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &plate_body), 0);
    tag_t top = make("die.prt");
    const double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t plate_instance = NULL_TAG, punch_instance = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("bp.prt").c_str(), "", "", origin, axes, -1,
                                            &plate_instance, nullptr),
              0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("punch.prt").c_str(), "", "", origin, axes, -1,
                                            &punch_instance, nullptr),
              0);
    tag_t root = QX_ASSEM_ask_root_part_occ(top);
    tag_t target = QX_ASSEM_find_occurrence(QX_ASSEM_find_occurrence(root, plate_instance), plate_body);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    set_app(2);
    ZB_POCKET_set_assoc(1);
    ASSERT_EQ(ORTZ_POCKET_target_sub_tool(target, QX_ASSEM_find_occurrence(root, punch_instance)), 0);
    double volume = 0;
    ASSERT_EQ(QX_MODL_ask_body_volume(plate_body, &volume), 0);
    // The pocket is 10 + 2 × 0.1 = 10.2 across and passes right through the 5-thick plate, which
    // runs from z 2 to 7. That removes 10.2 × 10.2 × 5 = 520.2, leaving 12500 − 520.2 = 11979.8.
    EXPECT_NEAR(volume, 50.0 * 50 * 5 - 10.2 * 10.2 * 5, 1e-6);
}

// A clearance is a length of the tool part's own units: the page shows a data sheet's values in
// the picked part's units and stores them so, and the pocket grows by the sheet's clearance. A
// workbook's "MM" or "INCH" sheet is taken by the part's units (the shipped ones hold both); a
// sheet of neither name holds millimetres. Tool blocks 10 mm or 0.5 in across pass through a
// stripper plate 50 x 50 x 5 mm (key SP).
TEST_F(ClearancePage, DataSheetValuesInTheToolPartsUnits) {
    const std::string shipped =
        ortz::test::binary_path("/data/stamvex/configuration/clearance_data/standard_clearance.xls").c_str();
    const std::string mm_only = (dir / "mm_only.xls").string();
    ortz::test::write_workbook(mm_only, "C", {{"SP", "DP"}, {"0.2", "0.05"}});
    const std::string inch_first = (dir / "inch_first.xls").string();
    ortz::test::write_workbook(
        inch_first, {{"INCH", {{"SP", "DP"}, {"0.006", "0.002"}}}, {"MM", {{"SP", "DP"}, {"0.15", "0.05"}}}});
    struct Case {
        const char* name;
        int units;
        const char* size; // tool block, in its units
        std::string sheet;
        double shown_sp;     // "CLEARANCE_VALUE3", in the tool's units
        const char* stored;  // the faces' text
        double clearance_mm; // SP clearance per side
    };
    // Millimetres per inch, used to turn the cases' inch values into millimetres.
    const double in = 25.4;
    // The shipped sheet's SP of 0.2 mm shows as 0.2 for a mm tool, and its inch sheet gives 0.008
    // for an inch tool. The mm-only sheet is converted for an inch tool: SP 0.2 / 25.4 =
    // 0.00787402 and DP 0.05 / 25.4 = 0.0019685. The inch-first workbook still gives a mm tool its
    // "MM" sheet's 0.15.
    const Case cases[] = {
        {"mm tool, shipped sheet", QX_PART_UNITS_MM, "10", shipped, 0.2, "DP::0.05;BBP::0.1;SP::0.2;PP::0.02",
         0.2},
        {"inch tool, shipped sheet", QX_PART_UNITS_INCH, "0.5", shipped, 0.008,
         "DP::0.002;BBP::0.004;SP::0.008;PP::0.0008", 0.008 * in},
        {"inch tool, mm-only sheet", QX_PART_UNITS_INCH, "0.5", mm_only, 0.2 / in,
         "DP::0.0019685;SP::0.00787402", 0.2},
        {"mm tool, inch sheet first", QX_PART_UNITS_MM, "10", inch_first, 0.15, "DP::0.05;SP::0.15", 0.15},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A counter suffix keeps each case's part file names apart.
        const std::string tag = std::to_string(n++);
        tag_t tool = make("tool" + tag + ".prt", c.units);
        ASSERT_EQ(ASSY_set_work_part(tool), 0);
        const double corner[3] = {0, 0, 0};
        const char* sizes[3] = {c.size, c.size, c.size};
        tag_t feature = NULL_TAG, body = NULL_TAG, refset = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
        ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &refset), 0);
        const std::vector<tag_t> tool_faces = faces_of(body);

        auto& user = qx::scripted_user();
        user.set_value("CLEARANCE_HIGHLIGHT_SAME", 0);
        user.pick(tool_faces);
        user.activate("SELECT_CLEARANCE_FILE");
        user.choose_file(c.sheet);
        user.check([&](const qx::DialogView& v) {
            EXPECT_EQ(v.label("CLEARANCE_STD_PART_NAME"),
                      "Part: tool" + tag + (c.units == QX_PART_UNITS_INCH ? " (inch)" : " (mm)"));
            EXPECT_EQ(v.integer("CLEARANCE_PLATE3"), 1);
            EXPECT_NEAR(v.real("CLEARANCE_VALUE3"), c.shown_sp, 1e-12);
        });
        user.press_apply();
        user.press_cancel();
        run();
        for (tag_t f : tool_faces)
            EXPECT_EQ(clearance(f), c.stored);

        tag_t plate = make("plate" + tag + ".prt");
        QX_ATTR_assign_string(plate, "SP", "1");
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
        const double plate_corner[3] = {-20, -20, 2};
        const char* plate_sizes[3] = {"50", "50", "5"};
        tag_t plate_body = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(plate_corner, nullptr, plate_sizes, &feature), 0);
        ASSERT_EQ(QX_MODL_ask_feat_body(feature, &plate_body), 0);
        tag_t top = make("die" + tag + ".prt");
        const double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t plate_instance = NULL_TAG, tool_instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("plate" + tag + ".prt").c_str(), "", "", origin,
                                                axes, -1, &plate_instance, nullptr),
                  0);
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("tool" + tag + ".prt").c_str(), "", "", origin,
                                                axes, -1, &tool_instance, nullptr),
                  0);
        tag_t root = QX_ASSEM_ask_root_part_occ(top);
        tag_t target = QX_ASSEM_find_occurrence(QX_ASSEM_find_occurrence(root, plate_instance), plate_body);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        set_app(2);
        ZB_POCKET_set_assoc(1);
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(target, QX_ASSEM_find_occurrence(root, tool_instance)), 0);
        double volume = 0;
        ASSERT_EQ(QX_MODL_ask_body_volume(plate_body, &volume), 0);
        // The pocket side is the tool's width in mm plus the clearance on both sides. An inch tool
        // with the shipped sheet gives 12.7 + 2 × 0.2032 = 13.1064.
        const double side = (c.units == QX_PART_UNITS_INCH ? 0.5 * in : 10.0) + 2 * c.clearance_mm;
        EXPECT_NEAR(volume, 50.0 * 50 * 5 - side * side * 5, 1e-3);
    }
}

// Values typed for a picked inch face are inches; a metric face selected with it gets them in
// millimetres.
TEST_F(ClearancePage, ApplyConvertsIntoEachFacesPartUnits) {
    tag_t tool = make("inch_tool.prt", QX_PART_UNITS_INCH);
    ASSERT_EQ(ASSY_set_work_part(tool), 0);
    const double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"0.5", "0.5", "0.5"};
    tag_t feature = NULL_TAG, body = NULL_TAG, refset = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &body, 1, &refset), 0);
    tag_t inch_face = faces_of(body)[0];
    auto& user = qx::scripted_user();
    user.set_value("CLEARANCE_HIGHLIGHT_SAME", 0);
    user.pick({inch_face, faces[4]});
    user.set_value("CLEARANCE_PLATE3", 1);
    user.set_value("CLEARANCE_VALUE3", 0.004);
    user.press_apply();
    user.press_cancel();
    run();
    EXPECT_EQ(clearance(inch_face), "SP::0.004");
    // The typed 0.004 is inches and is stored as it stands for the inch face. The metric face gets
    // 0.004 × 25.4 = 0.1016 mm.
    EXPECT_EQ(clearance(faces[4]), "SP::0.1016");
}

TEST_F(ClearancePage, DataSheetFileBox) {
    auto& user = qx::scripted_user();
    // The fine sheet's keys are lower case ("dp", "sp"), and they still tick rows 1 and 3.
    const std::string fine =
        ortz::test::binary_path("/data/stamvex/configuration/clearance_data/fine_clearance.xls").c_str();
    user.activate("SELECT_CLEARANCE_FILE");
    user.choose_file(fine);
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.integer("CLEARANCE_PLATE1"), 1); // "dp"
        EXPECT_DOUBLE_EQ(v.real("CLEARANCE_VALUE1"), 0.01);
        EXPECT_EQ(v.integer("CLEARANCE_PLATE3"), 1); // "sp"
        EXPECT_DOUBLE_EQ(v.real("CLEARANCE_VALUE3"), 0.05);
        EXPECT_EQ(v.integer("CLEARANCE_PLATE2"), 0);
        EXPECT_NE(v.text("CLEARANCE_DATA_FILE").find("fine_clearance.xls"), std::string::npos);
    });
    // Cancelling the file box changes nothing; the box opens in the chosen file's folder.
    user.activate("SELECT_CLEARANCE_FILE");
    user.answer_response(3);
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.integer("CLEARANCE_PLATE1"), 1); });
    user.activate("CLEARANCE_EDIT_DATA_FILE");
    user.press_cancel();
    run();
    // The file box was opened in the chosen file's "clearance_data" folder.
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::FileBox, "clearance_data"));
    // Loading a file that does not exist answers -1.
    EXPECT_EQ(svx_clear_load_data_file(0, "/no/such.xls"), -1);
}

TEST_F(ClearancePage, MissingConfigurationAndTooLongText) {
    // Our own tree: no configuration sheet hides every row.
    qx::set_environment_variable("STAMVEX_DIR", (dir / "stamvex").string());
    // The folder exists but holds no configuration sheet.
    std::filesystem::create_directories(dir / "stamvex/configuration");
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) {
        EXPECT_FALSE(v.visible("CLEARANCE_PLATE1"));
        EXPECT_FALSE(v.visible("CLEARANCE_VALUE1"));
    });
    user.press_cancel();
    run();

    // Ten plates with long keys: the text would pass 132 characters and is refused.
    ortz::test::Table rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back({"CLEARANCE_PLATE" + std::to_string(i), "Plate " + std::to_string(i),
                        "PLATE_WITH_A_LONG_KEY_" + std::to_string(i)});
    // Ten rows, each with a key of about 24 characters. Together with their values and separators
    // the text passes the 132-character limit.
    ortz::test::write_workbook(dir / "stamvex/configuration/clearance_dialog_configure.xls", "C", rows);
    user.pick({faces[2]});
    for (int i = 1; i <= 10; ++i)
        user.set_value("CLEARANCE_PLATE" + std::to_string(i), 1);
    user.press_apply();
    user.press_cancel();
    run();
    // The refused apply leaves face 2 with the text it had before.
    EXPECT_EQ(clearance(faces[2]), "SP::0.1");
    EXPECT_TRUE(qx::transcript_has_text("longer than 132 characters"));
}

} // namespace
