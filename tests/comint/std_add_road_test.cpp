// The main road of the standard-part dialog: Apply adds copies of a shipped library part at the
// chosen position, updated from its data sheet; picks add further instances; Apply on a named part
// edits it; a missing library model changes nothing.
#include "std_add_road_fixture.h"

#include "ortzcomint/std_add.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_edit_part.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_operations.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "qx/undo.h"
#include "std_dialogs/std_operations_internal.h"

#include <filesystem>

namespace {

class StdAddRoad : public StdAddRoadFixture {};

TEST_F(StdAddRoad, ApplyAtTheWcsAddsOneUpdatedCopyAndRemembersIt) {
    int mark = 0;
    // An undo mark set before the dialog opens; the count checked below must be zero afterwards,
    // so the add is expected to clear the undo history, this mark included.
    UNDO_TQ_set_mark(1, "before", &mark);
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    tag_t remembered = NULL_TAG;
    // The check runs while the dialog is still open after Apply, so it reads the name shown and
    // the remembered occurrence before Cancel can clear them.
    user.check([&](const qx::DialogView& v) {
        EXPECT_FALSE(v.text("STD_NAME").empty());
        remembered = kq_ask_std_occ_save();
    });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);

    auto added = components();
    ASSERT_EQ(added.size(), 1u) << qx::transcript_text();
    tag_t part = QX_ASSEM_ask_child_of_instance(added[0]);
    ASSERT_NE(part, NULL_TAG);
    int value = 0, found = 0;
    QX_ATTR_ask_integer(part, "ZB_STANDARD_PART", &value, &found);
    EXPECT_TRUE(found);
    QX_ATTR_ask_integer(part, "ZB_STANDARD_PART_ROOT", &value, &found);
    EXPECT_TRUE(found && value == 1);
    EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 6);
    // Any mark left over, including the one set at the start of the test, would make this count
    // non-zero.
    EXPECT_EQ(QX_UNDO_ask_num_marks(), 0); // adding standard parts starts from an empty undo history
    ASSERT_NE(remembered, NULL_TAG);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(remembered), part);
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    // The installed copy is named inside the temporary project folder, so its full name contains
    // that folder's leaf name and does not point at the library tree.
    EXPECT_NE(std::string(file).find(dir.path().filename().string()), std::string::npos) << file;
}

// The first pick installs the copy and each later pick adds one more instance of that same part;
// Cancel ends the pick loop, so two answers give exactly two components.
TEST_F(StdAddRoad, PointPicksAddInstancesOfTheFirstCopyUntilCancelled) {
    choose_ejector_pin("5");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "POINT");
    user.press_apply();
    user.answer_point({10, 20, 0});
    user.answer_point({30, 40, 0});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto added = components();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(QX_ASSEM_ask_child_of_instance(added[0]), QX_ASSEM_ask_child_of_instance(added[1]));
    double origin[3], matrix[9], transform[4][4];
    char part_name[QX_FSPEC_BUFSIZE], name[QX_NAME_BUFSIZE], refset[QX_NAME_BUFSIZE];
    // The second instance was placed by the second pick, so its origin must be (30, 40) and not
    // the first point.
    ASSERT_EQ(QX_ASSEM_ask_component_data(added[1], part_name, refset, name, origin, matrix, transform), 0);
    EXPECT_DOUBLE_EQ(origin[0], 30);
    EXPECT_DOUBLE_EQ(origin[1], 40);
}

TEST_F(StdAddRoad, PickingAPlacedPinInTheGraphicsWindowEditsIt) {
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto added = components();
    ASSERT_EQ(added.size(), 1u);
    tag_t pin = QX_ASSEM_ask_child_of_instance(added[0]);
    // A graphics pick needs an occurrence under the top part's root occurrence, not the bare
    // instance that components() returns.
    tag_t occurrence = QX_ASSEM_find_occurrence(QX_ASSEM_ask_root_part_occ(top), added[0]);
    ASSERT_NE(occurrence, NULL_TAG);
    char pin_name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_display_name(pin, pin_name);

    // The dialog is opened again on another diameter and the placed pin is picked: it becomes the
    // edited part and the dialog shows its own values.
    kq_set_std_occ_save(NULL_TAG);
    choose_ejector_pin("5");
    // The top part carries no standard-part attribute, so this pick is refused; the transcript
    // check at the end of the test depends on it.
    user.pick({top}); // no standard part: not selectable
    user.pick({occurrence});
    user.check([&](const qx::DialogView& v) {
        EXPECT_EQ(v.text("STD_NAME"), pin_name);
        // The dialog was opened on diameter "5", so reading "6" here shows that the values come
        // from the picked pin itself.
        EXPECT_EQ(v.text("OPT_0"), "6");
        EXPECT_TRUE(v.selection().empty()); // the pick is taken out of the selection
        EXPECT_EQ(kq_ask_std_occ_save(), occurrence);
    });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Selection, "not selectable"));
}

TEST_F(StdAddRoad, AMissingLibraryModelChangesNothing) {
    kq_std_client_data client{};
    client.install_type = 1;
    std::snprintf(client.model_path, sizeof client.model_path, "%s", spec("no_such_model.prt").c_str());
    // A minimal dialog holding only the items the call reads: a name, a hidden Add/Edit menu, an
    // empty dimension list and an empty change field.
    std::string items =
        R"({"id":"STD_NAME","kind":"text","value":"x"},{"id":"STD_OPT","kind":"option_menu","entries":["Add","Edit"],"value":0,"visible":false},)"
        R"({"id":"LIST_DIM","kind":"single_list","entries":[],"value":-1},{"id":"DIM_CHANGE","kind":"text","value":""})";
    // The model path names a file that does not exist, so the call must fail with -1 and leave the
    // top part with no components.
    run_in_dialog(dir, items, [&](int dialog) { EXPECT_EQ(zb_standard(dialog, &client), -1); });
    EXPECT_TRUE(components().empty());
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Information, "Cannot find the part file"));
}

} // namespace

namespace {

TEST_F(StdAddRoad, RemovingTheOnlyInstanceAsksAboutItsFiles) {
    choose_ejector_pin("4");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    // With two copies of one part present, removing one of them asks nothing about files, because
    // the other copy still uses the part.
    user.press_apply(); // a second copy: removing one of two asks nothing
    user.choose("OPERATION", 5);
    user.check([&](const qx::DialogView& v) {
        EXPECT_EQ(components().size(), 1u);
        // After the operation has run, the OPERATION menu is reset to -1 instead of keeping 5.
        EXPECT_EQ(v.integer("OPERATION"), -1);
        EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::Question, "Remove the part file"));
    });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto left = components();
    ASSERT_EQ(left.size(), 1u);
    tag_t part = QX_ASSEM_ask_child_of_instance(left[0]);
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, part);
    // The remembered occurrence is set to the one remaining copy, so operation 5 below acts on the
    // last instance of the part.
    kq_set_std_occ_save(occ);
    ASSERT_NE(occ, NULL_TAG);
    ASSERT_NE(QX_ASSEM_ask_inst_of_part_occ(occ), NULL_TAG);
    // A bare dialog holding only the items operation 5 reads; the labels of the entries do not
    // matter here, only the value chosen.
    std::string items =
        R"({"id":"OPERATION","kind":"option_menu","entries":["a","b","c","d","e","f","g"],"value":0},)"
        R"({"id":"STD_NAME","kind":"text","value":""},{"id":"STD_OPT","kind":"option_menu","entries":["a"],"value":0},)"
        R"({"id":"COMPONENT_LAB","kind":"label","label":"c"},{"id":"SUBCOMPONENT","kind":"option_menu","entries":["x"],"value":0})";
    // Queued before the run: answer 1 accepts the "Remove the part file" question, so the copied
    // file is deleted. The exists check below then gives 0.
    user.answer_question(1);
    EXPECT_EQ(run_in_dialog(dir, items,
                            [&](int dialog) { EXPECT_EQ(zb_std_run_operation(dialog, nullptr, 5), 0); }),
              0);
    EXPECT_TRUE(components().empty());
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "Remove the part file"));
    int kind = 0;
    QX_FILE_ask_exists(file, &kind);
    EXPECT_EQ(kind, 0) << file;
    // Once its occurrence has been removed, the remembered occurrence must no longer point at it.
    EXPECT_EQ(kq_ask_std_occ_save(), NULL_TAG);
    // The library model itself is never touched.
    QX_FILE_ask_exists(
        ortz::test::binary_path("/data/cavora/standard/metric/ejector/ejector_pin.prt").c_str(), &kind);
    // A kind of 1 means the library file is still present, even though the copy made from it is
    // gone.
    EXPECT_EQ(kind, 1);
}

TEST_F(StdAddRoad, RegistrationNeedsACatalogList) {
    kq_std_client_data client{};
    // With an empty catalog list there is nothing to register, so the call returns -1 and shows
    // the "Failed to open register file." box.
    EXPECT_EQ(kq_standard_reg(&client), -1);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, "Failed to open register file."));
    zb_add_str_list(&client.catalog_names, "ORTZ_EJECTOR");
    // One catalog name is enough for the registration dialog to open; its help topic is pushed
    // when the dialog opens and popped when it closes.
    EXPECT_EQ(kq_standard_reg(&client), 0);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogShown, "Standard Part Registration"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPushed, "MOLD_register1"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::HelpPopped, ""));
    // The list was filled by zb_add_str_list and is owned by the test, so it is freed here.
    zb_free_str_list(&client.catalog_names);
}

} // namespace

namespace {

TEST_F(StdAddRoad, ApplyOnTheNamedPartEditsItOrAddsAnotherInstance) {
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    // STD_OPT becomes visible only once a part has been placed, which is when editing it becomes
    // possible.
    user.check([](const qx::DialogView& v) { EXPECT_TRUE(v.visible("STD_OPT")); });
    user.choose("STD_OPT", 1); // edit the part just placed
    user.choose_text("OPT_0", "5");
    user.press_apply();
    // The edit changes the placed part in place, so the count of components stays at one.
    user.check([&](const qx::DialogView&) { EXPECT_EQ(components().size(), 1u); });
    user.choose("STD_OPT", 0); // another instance of it
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto added = components();
    ASSERT_EQ(added.size(), 2u) << qx::transcript_text();
    tag_t part = QX_ASSEM_ask_child_of_instance(added[0]);
    EXPECT_EQ(QX_ASSEM_ask_child_of_instance(added[1]), part);
    // Both instances share one part, and that part keeps the diameter from the edit, 5 and not 6.
    EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 5);
}

} // namespace

namespace {

// An edit or a new part whose sheet update fails without the automatic undo keeps what the update
// did, but never the part's pockets held off.
TEST_F(StdAddRoad, FailedUpdateWithoutAutoUndoTurnsThePocketsOnAgain) {
    // With the automatic undo turned off, a failed sheet update keeps what it has done so far
    // instead of being rolled back.
    qx::set_customer_default("KQ_StandardAutoUndo", "0");
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    tag_t pin = NULL_TAG;
    user.check([&](const qx::DialogView&) {
        auto added = components();
        ASSERT_EQ(added.size(), 1u);
        pin = QX_ASSEM_ask_child_of_instance(added[0]);
        // The pockets are on (value 1) right after the first add; the same value must be seen
        // again after the failed edit.
        EXPECT_DOUBLE_EQ(expression(pin, "supp_pock"), 1);
    });
    user.choose("STD_OPT", 1); // edit the part just placed
    user.choose_text("OPT_0", "5");
    // The failure is armed inside a check, so it takes effect only for the Apply that follows; the
    // next check clears it before Cancel.
    user.check([](const qx::DialogView&) { QX_TEST_fail_call("QX_MODL_update", 1, -1, 0); });
    user.press_apply();
    user.check([](const qx::DialogView&) { QX_TEST_clear_failures(); });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_TRUE(qx::transcript_has_text("Failed to update")) << qx::transcript_text();
    ASSERT_NE(pin, NULL_TAG);
    EXPECT_DOUBLE_EQ(expression(pin, "supp_pock"), 1);

    // A new part whose first update fails stays likewise, with its pockets on.
    choose_ejector_pin("5");
    user.choose_text("POSITION", "WCS");
    user.check([](const qx::DialogView&) { QX_TEST_fail_call("QX_MODL_update", 1, -1, 0); });
    user.press_apply();
    user.check([](const qx::DialogView&) { QX_TEST_clear_failures(); });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto added = components();
    ASSERT_EQ(added.size(), 2u) << qx::transcript_text();
    // The second add was a new part, not another instance of the first pin, and its own first
    // update failed.
    tag_t second = QX_ASSEM_ask_child_of_instance(added[1]);
    ASSERT_NE(second, pin);
    EXPECT_DOUBLE_EQ(expression(second, "supp_pock"), 1);
}

TEST_F(StdAddRoad, MateAddsACopyAtEachConstructedPoint) {
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "MATE");
    user.press_apply();
    // In MATE mode one answered point places one copy at that point, and Cancel then ends the
    // loop.
    user.answer_point({5, 6, 0});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto added = components();
    ASSERT_EQ(added.size(), 1u);
    double origin[3], matrix[9], transform[4][4];
    char part_name[QX_FSPEC_BUFSIZE], name[QX_NAME_BUFSIZE], refset[QX_NAME_BUFSIZE];
    ASSERT_EQ(QX_ASSEM_ask_component_data(added[0], part_name, refset, name, origin, matrix, transform), 0);
    EXPECT_DOUBLE_EQ(origin[0], 5);
    EXPECT_DOUBLE_EQ(origin[1], 6);
    // The pin brings no remembered constraints: the host's constraints command is offered.
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::CommandClass, "ended with 0"))
        << qx::transcript_text();
}

} // namespace

namespace {

TEST_F(StdAddRoad, ThePlacedPartIsRestoredForEditing) {
    kq_std_client_data none{};
    // A null client and a client left at its defaults, with no edited occurrence, are both refused
    // with -1.
    EXPECT_EQ(zb_std_restore_component(0, nullptr), -1);
    EXPECT_EQ(zb_std_restore_component(0, &none), -1);
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    user.check([&](const qx::DialogView& v) {
        kq_std_client_data client{};
        // The part's catalog is taken to be the first CAT entry, which is the one chosen by
        // choose_ejector_pin.
        client.current_catalog = 0;
        client.edited_occurrence = kq_ask_std_occ_save();
        ASSERT_NE(client.edited_occurrence, NULL_TAG);
        // The part's remembered catalog is one of CAT's entries: the part is in the open library.
        char file[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(QX_ASSEM_ask_prototype_of_occ(client.edited_occurrence), file);
        // Loads the cached standard data for this part file; the library check on the next line
        // reads that cache.
        zb_ask_standard_cache(file, nullptr, nullptr);
        EXPECT_EQ(zb_check_standard_in_library(), 0);
        EXPECT_EQ(zb_std_change_subcomp(v.id(), &client), 0); // its own name: nothing to switch
        EXPECT_EQ(v.entries("SUBCOMPONENT").size(), 1u);
        // With one subcomponent only, the menu holds that single entry and is made insensitive.
        EXPECT_FALSE(v.sensitive("SUBCOMPONENT"));
    });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
}

} // namespace
