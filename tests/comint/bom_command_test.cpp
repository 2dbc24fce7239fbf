// The bill-of-materials command: its pre-check, the command class run between the callbacks, the
// electrode pre-pass and the component list dialog.
#include "bom_fixture.h"

#include "qx/command_class.h"
#include "qx/layers.h"
#include "qx/libneeds_bom_host.h"
#include "qx/undo.h"

#include <functional>

using namespace bom_test;

namespace {

// Command class the tests install behaviours under and look for in the transcript.
constexpr const char* kBomClass = "OKV::ToolingUI::UICompBom";

// Clears the installed command behaviours after every test, so a lambda capturing a test's locals
// is not left installed for the next.
class BomCommand : public BomTest {
protected:
    void TearDown() override {
        qx::clear_command_behaviours();
        BomTest::TearDown();
    }
};

// No project is built, so there is no work part: the precheck returns 0 and tells the user, and
// the exit callback still returns 1.
TEST_F(BomCommand, PrecheckWithoutWorkPartStops) {
    EXPECT_EQ(kq_bom_precheck_cb(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information, "No Work Part."));
    EXPECT_EQ(kq_command_exit_cb(), 1);
}

// In Modeling without a parts list the precheck stops and creates no list.
TEST_F(BomCommand, PrecheckOutsideDraftingWithoutPartsListStops) {
    build_project();
    QX_APP_set_current_module(QX_APP_MODELING);
    EXPECT_EQ(kq_bom_precheck_cb(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information,
                                   "There is no defined drawing with Part List under the displayed part."));
    tag_t plist = 0;
    QX_PLIST_ask_tag(top, &plist);
    EXPECT_EQ(plist, NULL_TAG);
}

// The precheck returns 1 after making the project top both the displayed and the work part.
TEST_F(BomCommand, PrecheckFindsProjectTopAndItsList) {
    build_project();
    tag_t list = 0;
    const double origin[3] = {0, 0, 0};
    ASSERT_EQ(QX_PLIST_create(top, origin, &list), 0);
    // The user looks at the plate: the project top is found by "ZB_TOP".
    ASSERT_EQ(PART_set_displayed_part(plate), 0);
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    EXPECT_EQ(kq_bom_precheck_cb(), 1);
    EXPECT_EQ(QX_PART_ask_display_part(), top);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_TEST_ask_session_depth(), 1); // left to the exit callback
    EXPECT_EQ(kq_command_exit_cb(), 1);
}

// In Drafting the precheck creates both the drawing and the parts list under one undo mark named
// "Create Parts List".
TEST_F(BomCommand, PrecheckInDraftingMakesDrawingAndListUnderAMark) {
    build_project();
    QX_APP_set_current_module(QX_APP_DRAFTING);
    EXPECT_EQ(kq_bom_precheck_cb(), 1);
    EXPECT_EQ(kq_command_exit_cb(), 1);
    tag_t plist = 0, drawing = 0;
    QX_PLIST_ask_tag(top, &plist);
    EXPECT_NE(plist, NULL_TAG);
    QX_DRAW_ask_current_drawing(&drawing);
    EXPECT_NE(drawing, NULL_TAG);
    ASSERT_EQ(QX_UNDO_ask_num_marks(), 1);
    int id = 0, visibility = 0;
    char name[QX_NAME_BUFSIZE];
    QX_UNDO_ask_mark(0, &id, &visibility, name);
    EXPECT_STREQ(name, "Create Parts List");

    // A failing list creation leaves no drawing behind.
    QX_TEST_reset_host();
    build_project();
    QX_APP_set_current_module(QX_APP_DRAFTING);
    // The next QX_PLIST_create fails, so the precheck returns 0 and the drawing made before it is
    // not kept.
    QX_TEST_fail_call("QX_PLIST_create", 960005, 1, 0);
    EXPECT_EQ(kq_bom_precheck_cb(), 0);
    int count = 0;
    tag_t* drawings = nullptr;
    QX_DRAW_ask_drawings(top, &count, &drawings);
    QX_free(drawings);
    EXPECT_EQ(count, 0);
}

// The host's bill-of-materials class as the test installs it: reads the columns, filters, hides a
// member and shows a sub-assembly again, and reads the rows after the update.
TEST_F(BomCommand, EntryRunsTheClassBetweenItsCallbacks) {
    build_project();
    QX_APP_set_current_module(QX_APP_DRAFTING);
    tag_t plist = 0;
    const double origin[3] = {0, 0, 0};
    ASSERT_EQ(QX_PLIST_create(top, origin, &plist), 0);
    // Adding a MATERIAL field makes it the fourth title after the three checked below.
    ASSERT_EQ(QX_PLIST_define_field(plist, 4, "MATERIAL", "", "MATERIAL", nullptr, 0, 0, 0), 0);
    // sub is the ejector_sub.prt part, as the hidden names and the delete below show: marked
    // ignored, it is reported hidden by the filter.
    QX_ATTR_assign_string(sub, "PLIST_IGNORE_SUBASSEMBLY", "1");

    std::vector<std::string> titles;
    std::vector<std::string> hidden_names;
    // Starts at -5, so a behaviour that never ran fails the check against 0.
    int rows_status = -5;
    // Runs inside KQ_BOM_entry at session depth 1, that is between the precheck and exit
    // callbacks.
    qx::install_command_behaviour(kBomClass, [&](const qx::CommandContext&) {
        EXPECT_EQ(QX_TEST_ask_session_depth(), 1);
        dataTrans data{};
        tag_t list = 0;
        KQDES_BOM_get_plist(&list);
        EXPECT_EQ(zb_get_plist_field_info(list, &data), 0);
        titles = strings(data.titles);
        char** hidden = nullptr;
        zb_bom_filter_unqualified_component(&data, &hidden);
        hidden_names = strings(hidden);
        zb_free_str_list(&hidden);
        // Assign sets PLIST_IGNORE_MEMBER "1" on the plate, and delete removes the sub-assembly's
        // ignore attribute, as the checks after the entry show.
        EXPECT_EQ(zb_bom_attribute_assign(spec("plate.prt").c_str()), 0);
        EXPECT_EQ(zb_bom_attribute_delete(spec("ejector_sub.prt").c_str()), 0);
        data.plist = list;
        rows_status = zb_get_tabnot_cell_text(list, &data);
        zb_bom_free_data_trans(&data);
        return 0;
    });
    KQ_BOM_entry();
    EXPECT_EQ(titles, (std::vector<std::string>{"PC NO", "PART NAME", "QTY", "MATERIAL"}));
    EXPECT_EQ(hidden_names, (std::vector<std::string>{spec("ejector_sub.prt")}));
    EXPECT_EQ(rows_status, 0);
    EXPECT_EQ(attribute(plate, "PLIST_IGNORE_MEMBER"), "1");
    EXPECT_EQ(attribute(sub, "PLIST_IGNORE_SUBASSEMBLY"), "<none>");
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "MOLD_bom"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::CommandClass, kBomClass));
    // After the entry the runtime environment is 0.
    int environment = -1;
    RTENV_ask_env(&environment);
    EXPECT_EQ(environment, 0);
}

// Without a project the precheck stops the entry before the class runs.
TEST_F(BomCommand, EntryStopsWithoutWorkPart) {
    bool ran = false;
    qx::install_command_behaviour(kBomClass, [&](const qx::CommandContext&) {
        ran = true;
        return 0;
    });
    KQ_BOM_entry();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information, "No Work Part."));
}

// The pre-pass runs with application code 4 in Modeling. A pin placed by Move Component gets copy
// type ELE_MOVE and a position. A manually moved screw loses JQ_MOVED and also gets ELE_MOVE. Each
// message is told once.
TEST_F(BomCommand, ElectrodePrePass) {
    build_project();
    QX_APP_set_application_code(4);
    QX_APP_set_current_module(QX_APP_MODELING);
    QX_ATTR_assign_string(pin, "JQ_ELECTRODE", "1");
    QX_ATTR_assign_string(pin, "JQ_COPY_TYPE", "MOVE_COMPONENT");
    QX_ATTR_assign_string(screw, "JQ_ELECTRODE", "1");
    QX_ATTR_assign_string(screw, "JQ_MOVED", "1");
    kq_bom_update_electrode_attributes();
    EXPECT_EQ(attribute(pin, "JQ_COPY_TYPE"), "ELE_MOVE");
    EXPECT_NE(attribute(pin, "JQ_ELE_POSITION"), "<none>");
    EXPECT_EQ(attribute(screw, "JQ_MOVED"), "<none>");
    EXPECT_EQ(attribute(screw, "JQ_COPY_TYPE"), "ELE_MOVE");
    const char* texts[] = {"Some electrodes have been created by Move Component",
                           "Some electrodes have been moved manually.",
                           "Completed to update electrode attributes."};
    for (const char* text : texts)
        EXPECT_EQ(count_entries(qx::TranscriptKind::Information, text), 1) << text;

    // In Drafting the loop stops at the change-application message and nothing is updated.
    qx::clear_transcript();
    QX_ATTR_assign_string(pin, "JQ_COPY_TYPE", "MOVE_COMPONENT");
    QX_ATTR_assign_string(screw, "JQ_MOVED", "1");
    // The same marks are set again, but in Drafting.
    QX_APP_set_current_module(QX_APP_DRAFTING);
    kq_bom_update_electrode_attributes();
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information,
                            "To update electrode attirbutes, change application to Modeling."),
              1);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information, "moved manually"), 0);
    EXPECT_EQ(count_entries(qx::TranscriptKind::Information, "Completed"), 0);
    EXPECT_EQ(attribute(screw, "JQ_MOVED"), "1");
}

// One dialog run: a trace name, the scripted user actions, the expected response and the expected
// picked file name.
struct ListCase {
    const char* name;
    std::function<void()> script;
    int response;
    const char* picked;
};

// Entries show bare part names and the navigation index 0 is insensitive. The OK and double-click
// cases pick a file, while both cancel cases empty picked.
TEST_F(BomTest, ComponentListPicksCancelsAndHighlights) {
    build_project();
    std::string names_text[2] = {spec("pin.prt"), spec("screw.prt")};
    char* names[2] = {names_text[0].data(), names_text[1].data()};
    std::vector<ListCase> cases{
        {"ok", [] { qx::scripted_user().activate("LIST", 1).press_ok(); }, QX_STYLER_RESPONSE_OK,
         "screw.prt"},
        {"double click", [] { qx::scripted_user().double_click("LIST", 0); }, QX_STYLER_RESPONSE_CLOSED,
         "pin.prt"},
        {"cancel", [] { qx::scripted_user().activate("LIST", 1).press_cancel(); }, QX_STYLER_RESPONSE_CANCEL,
         ""},
        {"close box", [] {}, QX_STYLER_RESPONSE_CANCEL, ""},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        qx::scripted_user().check(
            [](const qx::DialogView& d) {
                EXPECT_EQ(d.entries("LIST"), (std::vector<std::string>{"pin", "screw"}));
                EXPECT_FALSE(d.sensitive(QX_STYLER_NAV_INDEX, 0));
            },
            "entries");
        c.script();
        int response = 0;
        // Starts as "x" so an emptied result proves the function wrote it.
        char picked[QX_NAME_BUFSIZE] = "x";
        EXPECT_EQ(kq_bom_component_list(1, 2, names, &response, picked), 0);
        EXPECT_EQ(response, c.response);
        std::string got = picked;
        // Only the file name after the last slash or backslash is compared.
        EXPECT_EQ(got.empty() ? "" : got.substr(got.find_last_of("/\\") + 1), c.picked);
    }
    // The last activation left only the screw highlighted: its occurrences in the sub-assembly's
    // own tree and in the top part's.
    EXPECT_EQ(QX_DISP_ask_num_highlighted(), 2);
}

// When the dialog can't be created, the creation's error code is returned, picked is emptied and
// exactly one status line entry is written.
TEST_F(BomTest, ComponentListWithoutDialogFileReportsOnStatusLine) {
    QX_TEST_fail_call("QX_STYLER_create_dialog", 1460001, 1, 0);
    char picked[QX_NAME_BUFSIZE] = "x";
    int response = 0;
    char* names[1] = {nullptr};
    EXPECT_EQ(kq_bom_component_list(0, 0, names, &response, picked), 1460001);
    EXPECT_STREQ(picked, "");
    EXPECT_EQ(count_entries(qx::TranscriptKind::StatusLine, ""), 1);
}

} // namespace
