// Selections: the selection of a dialog and the host's class and single selection calls.
#include "qx/memory.h"
#include "qx/ui.h"

#include "model/faults.h"
#include "ui/standins.h"
#include "ui/ui_session.h"

#include <algorithm>

using namespace qx;

// The selection is looked up before the action is checked, so an unknown selection reports
// QX_UI_ERR_NO_SELECTION even when the action is also bad.
extern "C" int QX_UI_set_sel_mask(int selection, int action, int n_triples, const QX_UI_mask_t* triples) {
    QX_CHECK_FAIL("QX_UI_set_sel_mask");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    const bool needs_triples =
        action == QX_UI_MASK_CLEAR_AND_ENABLE || action == QX_UI_MASK_ENABLE || action == QX_UI_MASK_REMOVE;
    // An action outside the range from CLEAR to REMOVE is refused before anything changes. The
    // triples are checked only for the three actions that read them, so the other actions ignore
    // n_triples and triples.
    if (action < QX_UI_MASK_CLEAR || action > QX_UI_MASK_REMOVE) return QX_UI_ERR_BAD_ARGUMENT;
    if (needs_triples && (n_triples < 0 || (n_triples > 0 && triples == nullptr)))
        return QX_UI_ERR_BAD_ARGUMENT;
    // Two mask entries match only when the type, the subtype and the detail are all equal.
    auto same = [](const QX_UI_mask_t& a, const QX_UI_mask_t& b) {
        return a.object_type == b.object_type && a.object_subtype == b.object_subtype && a.detail == b.detail;
    };
    switch (action) {
    case QX_UI_MASK_CLEAR:
        sel->all_enabled = false;
        sel->mask.clear();
        break;
    case QX_UI_MASK_ENABLE_ALL:
        sel->all_enabled = true;
        sel->mask.clear();
        break;
    // Replaces the mask with exactly the given triples. With n_triples equal to 0 this works the
    // same as CLEAR.
    case QX_UI_MASK_CLEAR_AND_ENABLE:
        sel->all_enabled = false;
        sel->mask.assign(triples, triples + n_triples);
        break;
    case QX_UI_MASK_ENABLE:
        // While everything is enabled, adding triples is skipped, so the mask stays empty and
        // ENABLE_ALL stays in force.
        if (sel->all_enabled) break;
        // Duplicates are not filtered out: enabling the same triple twice stores it twice, and a
        // REMOVE then erases both copies.
        for (int i = 0; i < n_triples; ++i)
            sel->mask.push_back(triples[i]);
        break;
    case QX_UI_MASK_REMOVE:
        // Any REMOVE turns off all_enabled. After ENABLE_ALL this leaves an empty mask, so
        // removing one triple ends up enabling nothing.
        sel->all_enabled = false;
        for (int i = 0; i < n_triples; ++i)
            sel->mask.erase(std::remove_if(sel->mask.begin(), sel->mask.end(),
                                           [&](const QX_UI_mask_t& m) { return same(m, triples[i]); }),
                            sel->mask.end());
        break;
    }
    return 0;
}

// The type is stored without any check on its value.
extern "C" int QX_UI_set_sel_type(int selection, int type) {
    QX_CHECK_FAIL("QX_UI_set_sel_type");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    sel->type = type;
    return 0;
}

extern "C" int QX_UI_ask_sel_type(int selection, int* type) {
    QX_CHECK_FAIL("QX_UI_ask_sel_type");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    if (type == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *type = sel->type;
    return 0;
}

extern "C" int QX_UI_set_sel_procs(int selection, QX_UI_sel_filter_f filter, QX_UI_sel_cb_f callback,
                                   void* user_data) {
    QX_CHECK_FAIL("QX_UI_set_sel_procs");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    // Null procedures are accepted and replace whatever was set before. The user_data is stored
    // together with them for later calls.
    sel->filter = filter;
    sel->callback = callback;
    sel->user_data = user_data;
    return 0;
}

extern "C" int QX_UI_ask_sel_object_list(int selection, int* count, unsigned int** objects) {
    QX_CHECK_FAIL("QX_UI_ask_sel_object_list");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    // The count is written before the allocation. An empty list returns 0 objects and a null
    // pointer, with no block allocated; otherwise the caller gets a new host_alloc block to free.
    if (count == nullptr || objects == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *count = int(sel->objects.size());
    *objects = nullptr;
    if (sel->objects.empty()) return 0;
    *objects =
        static_cast<unsigned int*>(host_alloc(sizeof(unsigned int) * sel->objects.size(), QX_MEM_BLOCK));
    std::copy(sel->objects.begin(), sel->objects.end(), *objects);
    return 0;
}

extern "C" int QX_UI_add_to_sel_list(int selection, int count, const unsigned int* objects, int highlight) {
    QX_CHECK_FAIL("QX_UI_add_to_sel_list");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    if (count < 0 || (count > 0 && objects == nullptr)) return QX_UI_ERR_BAD_ARGUMENT;
    for (int i = 0; i < count; ++i) {
        // A tag already in the list is skipped, including a repeat within the same input array, so
        // the list stays free of duplicates and only newly added tags get highlighted.
        if (std::find(sel->objects.begin(), sel->objects.end(), objects[i]) != sel->objects.end()) continue;
        sel->objects.push_back(objects[i]);
        if (highlight) ui_set_highlight(objects[i], true);
    }
    return 0;
}

extern "C" int QX_UI_remove_from_sel_list(int selection, int count, const unsigned int* objects,
                                          int unhighlight) {
    QX_CHECK_FAIL("QX_UI_remove_from_sel_list");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    if (count < 0 || (count > 0 && objects == nullptr)) return QX_UI_ERR_BAD_ARGUMENT;
    for (int i = 0; i < count; ++i) {
        auto at = std::find(sel->objects.begin(), sel->objects.end(), objects[i]);
        if (at == sel->objects.end()) continue;
        // Only the first match is erased; add never stores the same tag twice.
        sel->objects.erase(at);
        if (unhighlight) ui_set_highlight(objects[i], false);
    }
    return 0;
}

extern "C" int QX_UI_clear_sel_list(int selection, int unhighlight) {
    QX_CHECK_FAIL("QX_UI_clear_sel_list");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    // The highlights are removed before the list is emptied, because the loop walks that list.
    if (unhighlight)
        for (unsigned int tag : sel->objects)
            ui_set_highlight(tag, false);
    sel->objects.clear();
    return 0;
}

extern "C" int QX_UI_ask_sel_dialog(int selection, int* dialog_id) {
    QX_CHECK_FAIL("QX_UI_ask_sel_dialog");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    if (dialog_id == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *dialog_id = sel->dialog_id;
    return 0;
}

extern "C" int QX_UI_ask_sel_cursor_pos(int selection, unsigned int* view, double position[3]) {
    QX_CHECK_FAIL("QX_UI_ask_sel_cursor_pos");
    ui::Selection* sel = ui::find_selection(selection);
    if (sel == nullptr) return QX_UI_ERR_NO_SELECTION;
    // Either output may be null, and a null output is simply skipped.
    if (view != nullptr) *view = sel->cursor_view;
    if (position != nullptr) std::copy(sel->cursor.begin(), sel->cursor.end(), position);
    return 0;
}

namespace {

// Runs a selection call: its own selection, set up by init_proc, answered by the next pick or
// response. On OK the objects stay selected and highlighted in `out`.
int run_selection_call(const char* call, const char* cue, const char* title, int scope,
                       QX_UI_sel_init_f init_proc, void* user_data, int ok_response, int& response,
                       std::vector<unsigned int>& out, ui::Selection& result) {
    // Each selection call works on a temporary selection of its own. The Drop guard erases it from
    // the session on every return, including a setup failure.
    const std::string t = title ? title : "";
    transcript_add(TranscriptKind::Cue, t, cue ? cue : "");
    int handle = ui::new_selection(0);
    struct Drop {
        int handle;
        ~Drop() { ui::session().selections.erase(handle); }
    } drop{handle};
    // init_proc must return exactly 1; any other value ends the call with QX_UI_ERR_SETUP, and no
    // answer is taken from the queue.
    if (init_proc != nullptr && init_proc(handle, user_data) != 1) return QX_UI_ERR_SETUP;
    ui::Selection* sel = ui::find_selection(handle);
    // Only a Pick or Response answer at the front of the queue is taken. With none there, the call
    // records a default and reports QX_UI_CANCEL.
    Answer* a = ui::front_of({Answer::Pick, Answer::Response});
    if (a == nullptr) {
        ui::note_default(call, t + ": cancelled (scope " + std::to_string(scope) + ")");
        response = QX_UI_CANCEL;
        return 0;
    }
    // The answer is copied before pop_front, because a points to the queue element that pop_front
    // removes.
    Answer answer = *a;
    ui::pop_front();
    if (answer.kind == Answer::Response) {
        response = answer.number;
        transcript_add(TranscriptKind::Selection, t, "response " + std::to_string(response));
        return 0;
    }
    // The pick is applied to the selection that init_proc set up. The objects and the whole
    // selection are copied out here, because Drop erases it when the function returns.
    ui::apply_pick(*sel, answer);
    out = sel->objects;
    result = *sel;
    // A QX_UI_OK pick becomes the call's own OK value, for example QX_UI_OBJECT_SELECTED in the
    // single dialog; any other response passes through unchanged.
    response = answer.response == QX_UI_OK ? ok_response : answer.response;
    // In the single dialog an empty pick is turned into QX_UI_OK whatever its response was, so
    // QX_UI_OBJECT_SELECTED is only ever reported with at least one object.
    if (out.empty() && ok_response == QX_UI_OBJECT_SELECTED) response = QX_UI_OK;
    return 0;
}

} // namespace

extern "C" int QX_UI_select_with_class_dialog(const char* cue, const char* title, int scope,
                                              QX_UI_sel_init_f init_proc, void* user_data, int* response,
                                              int* count, unsigned int** objects) {
    QX_CHECK_FAIL("QX_UI_select_with_class_dialog");
    if (response == nullptr || count == nullptr || objects == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *count = 0;
    *objects = nullptr;
    std::vector<unsigned int> picked;
    ui::Selection sel;
    int rc = run_selection_call("QX_UI_select_with_class_dialog", cue, title, scope, init_proc, user_data,
                                QX_UI_OK, *response, picked, sel);
    // A block is allocated only for an OK response with objects picked. Every other outcome leaves
    // count at 0 and objects null.
    if (rc != 0 || *response != QX_UI_OK || picked.empty()) return rc;
    *count = int(picked.size());
    *objects = static_cast<unsigned int*>(host_alloc(sizeof(unsigned int) * picked.size(), QX_MEM_BLOCK));
    std::copy(picked.begin(), picked.end(), *objects);
    return 0;
}

extern "C" int QX_UI_select_with_single_dialog(const char* cue, const char* title, int scope,
                                               QX_UI_sel_init_f init_proc, void* user_data, int* response,
                                               unsigned int* object, double cursor[3], unsigned int* view) {
    QX_CHECK_FAIL("QX_UI_select_with_single_dialog");
    if (response == nullptr || object == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *object = 0;
    std::vector<unsigned int> picked;
    ui::Selection sel;
    int rc = run_selection_call("QX_UI_select_with_single_dialog", cue, title, scope, init_proc, user_data,
                                QX_UI_OBJECT_SELECTED, *response, picked, sel);
    // Getting past this check means the response is QX_UI_OBJECT_SELECTED, which
    // run_selection_call allows only with a non-empty pick, so front() has an element to read.
    if (rc != 0 || *response != QX_UI_OBJECT_SELECTED) return rc;
    *object = picked.front();
    if (cursor != nullptr) std::copy(sel.cursor.begin(), sel.cursor.end(), cursor);
    if (view != nullptr) *view = sel.cursor_view;
    return 0;
}
