// Selections: the selection of a dialog with mask, filter and selection callback, and the host's
// class and single selection calls.
#include "qx/memory.h"
#include "qx/scripted_user.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/ui.h"

#include "model/objects.h"
#include "support/temp_dir.h"
#include "ui/standins.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects what the filter and selection callbacks see. SetUp resets it, and the tests read it
// after the dialog returns.
struct Picks {
    std::vector<unsigned int> filtered; // every object the filter saw
    // One entry is added per selection-callback call, holding that call's selected and deselected
    // objects.
    std::vector<std::vector<unsigned int>> selected, deselected;
    unsigned int reject = 0; // the filter rejects this object
    // The view and cursor of the most recent pick, asked for inside sel_cb.
    unsigned int view = 0;
    double cursor[3] = {0, 0, 0};
    // The dialog id the selection reports; stays 0 if the callback never ran.
    int dialog_of_selection = 0;
};
Picks picks;

// The data pointer must be the &picks given to QX_UI_set_sel_procs. Each object is recorded, and
// returning 0 rejects the object chosen by picks.reject.
int filter_cb(unsigned int object, int type[3], void* data, int) {
    EXPECT_EQ(data, &picks);
    EXPECT_GT(type[0], 0);
    picks.filtered.push_back(object);
    return object == picks.reject ? 0 : 1;
}

// Stores each call's selected and deselected lists, then asks the selection for the latest pick's
// view, cursor and dialog.
int sel_cb(int n_sel, unsigned int* sel, int n_desel, unsigned int* desel, void*, int selection) {
    picks.selected.emplace_back(sel, sel + n_sel);
    picks.deselected.emplace_back(desel, desel + n_desel);
    QX_UI_ask_sel_cursor_pos(selection, &picks.view, picks.cursor);
    QX_UI_ask_sel_dialog(selection, &picks.dialog_of_selection);
    return 0;
}

// Asks the dialog for its selection id through the dialog-index item, then sets a mask of edges
// and components and installs both callbacks with &picks as data.
int constructor_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = QX_STYLER_DIALOG_INDEX;
    v.item_attr = QX_STYLER_SELECTION;
    EXPECT_EQ(QX_STYLER_ask_value(dialog_id, &v), 0);
    const int sel = v.value.integer;
    const QX_UI_mask_t mask[] = {{70, 3, 1}, {63, 0, 0}}; // edges and components
    EXPECT_EQ(QX_UI_set_sel_mask(sel, QX_UI_MASK_CLEAR_AND_ENABLE, 2, mask), 0);
    EXPECT_EQ(QX_UI_set_sel_procs(sel, filter_cb, sel_cb, &picks), 0);
    return 0;
}

class SelectionTest : public ::testing::Test {
protected:
    // Each test gets a reset host, an empty Picks, a one-button "pick.dlg" in a registered folder,
    // and four objects: two edges (70,3), a component (63,1) and a face (70,2).
    void SetUp() override {
        QX_TEST_reset_host();
        picks = Picks{};
        dir.write("pick.dlg", R"({"title": "Pick", "items": [{"id": "ACT", "kind": "action_button"}]})");
        ASSERT_EQ(QX_STYLER_add_dialog_folder(dir.str().c_str()), 0);
        edge1 = qx::new_object(70, 3, 0, "E1").tag;
        edge2 = qx::new_object(70, 3, 0, "E2").tag;
        comp = qx::new_object(63, 1, 0, "C").tag;
        face = qx::new_object(70, 2, 0, "F").tag;
    }
    ortz::test::TempDir dir{"ui_sel"};
    unsigned int edge1 = 0, edge2 = 0, comp = 0, face = 0;
};

TEST_F(SelectionTest, DialogPickRunsMaskAndFilterBeforeTheCallback) {
    picks.reject = edge2;
    // The constructor callback is attached to the dialog itself, and the null-object entry ends
    // the table.
    QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, constructor_cb},
        {QX_STYLER_NULL_OBJECT, -1, 0, nullptr},
    };
    auto& user = qx::scripted_user();
    // The first pick, in view 17, offers all four objects, and the check confirms that only edge1
    // and comp remain. The second pick, in view 18 and given with true, takes edge1 back out; then
    // OK closes the dialog.
    user.pick({edge1, edge2, face, comp}, 17, {1.0, 2.0, 0.0})
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.selection(), (std::vector<unsigned int>{edge1, comp}));
        })
        .pick({edge1}, 18, {3.0, 4.0, 0.0}, true)
        .press_ok();
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("pick.dlg", table, 2, nullptr, &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
    // The face fails the mask and never reaches the filter; edge2 is rejected by it.
    EXPECT_EQ(picks.filtered, (std::vector<unsigned int>{edge1, edge2, comp}));
    // One callback call per pick. The first only selects edge1 and comp, and the second only
    // deselects edge1.
    ASSERT_EQ(picks.selected.size(), 2u);
    EXPECT_EQ(picks.selected[0], (std::vector<unsigned int>{edge1, comp}));
    EXPECT_TRUE(picks.deselected[0].empty());
    EXPECT_TRUE(picks.selected[1].empty());
    EXPECT_EQ(picks.deselected[1], std::vector<unsigned int>{edge1});
    // View 18 and cursor (3, 4) come from the second pick, the last one the callback saw.
    EXPECT_EQ(picks.view, 18u);
    EXPECT_EQ(picks.cursor[0], 3.0);
    EXPECT_EQ(picks.cursor[1], 4.0);
    EXPECT_GT(picks.dialog_of_selection, 0);
    // comp is still selected and stays highlighted; edge1 lost its highlight when it was
    // deselected.
    EXPECT_TRUE(qx::ui_is_highlighted(comp));
    EXPECT_FALSE(qx::ui_is_highlighted(edge1));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Selection, "rejected by the filter"));
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Selection, "not selectable (mask)"));
}

TEST_F(SelectionTest, ListCallsKeepHostOrderAndHighlight) {
    // Static because the constructor below is a capture-free lambda used as a function pointer, so
    // it can only reach these values this way.
    static unsigned int e1, e2, c;
    e1 = edge1, e2 = edge2, c = comp;
    QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0,
         [](int id, void*, QX_STYLER_item_value_type_p_t) {
             QX_STYLER_item_value_type_t v{};
             v.item_id = QX_STYLER_DIALOG_INDEX;
             v.item_attr = QX_STYLER_SELECTION;
             QX_STYLER_ask_value(id, &v);
             int sel = v.value.integer;
             // The list keeps the order of this add call, so removing c leaves e2 then e1.
             const unsigned int add[] = {e2, c, e1, c};
             EXPECT_EQ(QX_UI_add_to_sel_list(sel, 4, add, 1), 0);
             EXPECT_EQ(QX_UI_remove_from_sel_list(sel, 1, &c, 1), 0);
             int n = 0;
             unsigned int* objs = nullptr;
             EXPECT_EQ(QX_UI_ask_sel_object_list(sel, &n, &objs), 0);
             EXPECT_EQ(n, 2);
             if (n == 2) {
                 EXPECT_EQ(objs[0], e2);
                 EXPECT_EQ(objs[1], e1);
             }
             QX_free(objs);
             EXPECT_TRUE(qx::ui_is_highlighted(e1));
             EXPECT_FALSE(qx::ui_is_highlighted(c));
             // Clearing removes every object and its highlight, and afterwards the list reports
             // zero objects and a null array.
             EXPECT_EQ(QX_UI_clear_sel_list(sel, 1), 0);
             EXPECT_FALSE(qx::ui_is_highlighted(e2));
             EXPECT_EQ(QX_UI_ask_sel_object_list(sel, &n, &objs), 0);
             EXPECT_EQ(n, 0);
             EXPECT_EQ(objs, nullptr);
             return 0;
         }},
        {QX_STYLER_NULL_OBJECT, -1, 0, nullptr},
    };
    int response = 0;
    ASSERT_EQ(QX_STYLER_create_dialog("pick.dlg", table, 2, nullptr, &response), 0);
    // 99 names no selection, so the clear is refused.
    EXPECT_EQ(QX_UI_clear_sel_list(99, 1), QX_UI_ERR_NO_SELECTION);
    // Every QX_free in the constructor, including the one given the first list's array, was a
    // valid free.
    EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
}

// Admits only objects of type 70 with subtype 0, which here means bodies.
int body_mask(int selection, void*) {
    const QX_UI_mask_t mask[] = {{70, 0, 0}};
    return QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, mask) == 0 ? 1 : 0;
}

TEST_F(SelectionTest, ClassAndSingleSelectionCalls) {
    const unsigned int body = qx::new_object(70, 0, 0, "B").tag;
    auto& user = qx::scripted_user();
    // Queues three steps in order: a pick of the body, component and edge; a Back response; and a
    // face pick in view 5 at cursor (7, 8, 9).
    user.pick({body, comp, edge1}).answer_response(QX_UI_BACK).pick({face}, 5, {7, 8, 9});
    int response = 0, count = 0;
    unsigned int* objects = nullptr;
    ASSERT_EQ(QX_UI_select_with_class_dialog("Select solid body or sheet body.", "Select Objects", 3,
                                             body_mask, nullptr, &response, &count, &objects),
              0);
    EXPECT_EQ(response, QX_UI_OK);
    ASSERT_EQ(count, 1); // the component and the edge are outside a mask of bodies (70, 0)
    EXPECT_EQ(objects[0], body);
    QX_free(objects);
    // The second class call takes the queued Back response and returns no objects.
    ASSERT_EQ(QX_UI_select_with_class_dialog("again", "Select Objects", 3, body_mask, nullptr, &response,
                                             &count, &objects),
              0);
    EXPECT_EQ(response, QX_UI_BACK);
    EXPECT_EQ(count, 0);

    unsigned int object = 0, view = 0;
    double cursor[3] = {0, 0, 0};
    // With no set-up procedure, the single selection takes the queued face pick and returns its
    // view and cursor.
    ASSERT_EQ(QX_UI_select_with_single_dialog("Select a face", "Select a Face", 3, nullptr, nullptr,
                                              &response, &object, cursor, &view),
              0);
    EXPECT_EQ(response, QX_UI_OBJECT_SELECTED);
    EXPECT_EQ(object, face);
    EXPECT_EQ(view, 5u);
    EXPECT_EQ(cursor[2], 9.0);

    // Nothing queued: cancelled and recorded; a set-up procedure that fails stops the call.
    ASSERT_EQ(
        QX_UI_select_with_single_dialog("x", "T", 3, nullptr, nullptr, &response, &object, cursor, &view), 0);
    EXPECT_EQ(response, QX_UI_CANCEL);
    EXPECT_EQ(object, 0u);
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Default, "T: cancelled"));
    // The set-up procedure returns 0, so the call fails with QX_UI_ERR_SETUP. The empty queue
    // afterwards shows that every scripted step was used.
    EXPECT_EQ(QX_UI_select_with_class_dialog(
                  "x", "T", 3, [](int, void*) { return 0; }, nullptr, &response, &count, &objects),
              QX_UI_ERR_SETUP);
    EXPECT_EQ(user.pending(), 0u);
}

} // namespace
