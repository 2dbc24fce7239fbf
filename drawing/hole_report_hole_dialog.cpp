// The hole report's add/delete hole dialog: holes picked in a view go into the reports of that view,
// and its delete button removes notes, report tables and ordinate origins of the report objects.
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_preference_held.h"
#include "drawing/hole_report_commands.h"
#include "ortzcomint/hole_report.h"

#include "core/host_session.h"
#include "core/text_copy.h"
#include "drawing/hole_report_udo.h"
#include "ortzcomint/drafting.h"
#include "ortzshare/datafile.h"
#include "ortzshare/files.h"
#include "ortzshare/services.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tabnote.h"
#include "qx/ui.h"
#include "qx/undo.h"
#include "qx/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace ortz::hr::commands;

#ifndef ORTZ_LEGACY_BUILD
namespace ortz::hr::commands {

// Holes picked in the add/delete hole dialog, with the view each was picked in, until Apply or OK
// takes them into the reports of that view.
struct HolePick {
    // The face or edge as picked; the filter only lets through hollow faces (subtype 2) and
    // circular edges (subtype 3) of body type.
    tag_t object = 0;
    // The view the cursor was in when the pick was made; 0 when none was reported, and such a pick
    // is offered to every report's table when the picks are applied, whatever its view.
    tag_t view = 0;
};

// Picks keyed by dialog id and built on first call. start_hole_picking empties an id's list,
// hole_pick_sel_cb fills and thins it, and add_picked_holes_of_dialog takes it out whole.
std::map<int, std::vector<HolePick>>& hole_picks() {
    static std::map<int, std::vector<HolePick>> picks;
    return picks;
}

// A hole wall (a hollow face) or one of its circular edges.
int hole_pick_filter_cb(tag_t object, int type[3], void*, int) {
    // Returning 1 accepts the object. A failing hollow or circle check refuses it, as does any
    // other type or subtype.
    if (type == nullptr || type[0] != QX_MODL_BODY_TYPE) return 0;
    int flag = 0;
    if (type[1] == 2) return hole_report_check_is_hollow(object, &flag) == 0 && flag ? 1 : 0;
    if (type[1] == 3) return hole_report_check_is_circle(object, &flag) == 0 && flag ? 1 : 0;
    return 0;
}

int hole_pick_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected, void*,
                     int selection) {
    int dialog_id = 0;
    // The dialog id picks the list to edit, so two open dialogs keep separate picks.
    QX_UI_ask_sel_dialog(selection, &dialog_id);
    unsigned int view = 0;
    double cursor[3] = {0, 0, 0};
    // Only the view is kept; the cursor position is read and not used.
    QX_UI_ask_sel_cursor_pos(selection, &view, cursor);
    // Holes are taken into the reports of the view they were picked in: one of this drawing's.
    if (view != 0 && n_selected > 0 && !ortz::draft::view_on_current_drawing(view)) {
        std::vector<unsigned int> refused(selected, selected + n_selected);
        QX_UI_remove_from_sel_list(selection, n_selected, refused.data(), 1);
        uc1601("The holes were picked in a view that is not on the current drawing: pick them in one of "
               "its views.",
               1);
        n_selected = 0;
    }
    // operator[] creates an empty list for an id seen for the first time.
    std::vector<HolePick>& picks = hole_picks()[dialog_id];
    // Finds the first pick of the object, or picks.end() when it is not held.
    auto held = [&picks](tag_t object) {
        return std::find_if(picks.begin(), picks.end(),
                            [object](const HolePick& p) { return p.object == object; });
    };
    // An object picked again keeps its first entry and the view it was first picked in.
    for (int i = 0; i < n_selected; ++i)
        if (held(selected[i]) == picks.end()) picks.push_back({selected[i], view});
    // Deselecting drops the one held entry of that object; an object that is not held is ignored.
    for (int i = 0; i < n_deselected; ++i) {
        auto it = held(deselected[i]);
        if (it != picks.end()) picks.erase(it);
    }
    return 0;
}

int start_hole_picking(int dialog_id) {
    // Erasing first means an id that is used again starts with no picks.
    hole_picks().erase(dialog_id);
    static const QX_UI_mask_t mask[] = {{QX_MODL_BODY_TYPE, 2, QX_UI_DETAIL_SOLID_FACE},
                                        {QX_MODL_BODY_TYPE, 3, 1}};
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    // The old mask is cleared and only these two entries are enabled; the filter callback then
    // narrows them to hole walls and circular edges.
    if (int rc = QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 2, mask)) return rc;
    return QX_UI_set_sel_procs(selection, hole_pick_filter_cb, hole_pick_sel_cb, nullptr);
}

// Takes the dialog's picked holes into every report of the work part shown in the view they were
// picked in; says so when none of them was missing from such a report.
int add_picked_holes_of_dialog(int dialog_id) {
    // The picks are moved out and their entry erased before anything can fail, so each batch is
    // applied at most once, even when adding it fails.
    std::vector<HolePick> picks;
    auto it = hole_picks().find(dialog_id);
    if (it != hole_picks().end()) {
        picks = std::move(it->second);
        hole_picks().erase(it);
    }
    int selection = 0;
    // The highlighted selection is cleared to match the emptied list; if the selection cannot be
    // found this step is skipped.
    if (ortz::draft::dialog_selection(dialog_id, &selection) == 0) QX_UI_clear_sel_list(selection, 1);
    // With no picks nothing else happens: no classes are set up and no undo mark is set.
    if (picks.empty()) return 0;
    if (int rc = HOLE_REPORT_init_table_udo_class()) return rc;
    if (int rc = HOLE_REPORT_init_hole_udo_class()) return rc;
    unsigned int class_id = 0;
    // With a class id of 0 the loop below never runs, no table is tried, and the user gets the
    // "listed already" message.
    HOLE_REPORT_ask_table_udo_class_id(&class_id);
    std::vector<tag_t> tables;
    tag_t udo = 0;
    // Each call moves udo on to the next table of the class in the work part; the loop ends at a
    // failing call or at 0.
    while (class_id != 0 && UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), class_id, &udo) == 0 &&
           udo != 0)
        tables.push_back(udo);
    int mark = 0;
    // The visible undo mark is set before the first table is changed.
    UNDO_TQ_set_mark(QX_UNDO_visible, "", &mark);
    int status = 0, added = 0;
    for (tag_t table : tables) {
        ortz::hr::UdoData t(table);
        // A table whose data cannot be read is skipped and does not change the status.
        if (!t.ok()) continue;
        // The view link comes right after the note link and the face links, whose count is integer
        // 1. For example, with 2 faces the view is link 3.
        const tag_t view = t.link(t.integer(1) + 1);
        std::vector<tag_t> objects;
        for (const HolePick& p : picks)
            if (p.view == 0 || p.view == view) objects.push_back(p.object);
        if (objects.empty()) continue;
        int count = 0;
        // count reports how many holes went into this table; it is added even when rc is an error.
        int rc = ortz::hr::add_picked_holes(table, objects, &count);
        added += count;
        // The first error is kept while later tables are still tried. For example, tables failing
        // with 5 and then 7 return 5.
        if (status == 0) status = rc;
    }
    // Shown only when every table succeeded and none took a hole, such as all picks already listed
    // or no table in their view.
    if (status == 0 && added == 0)
        uc1601("The selected holes are listed already or belong to no report of their view.", 1);
    return status;
}

int add_holes_and_close_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    // An error is shown to the user here; the callback returns the same value either way.
    if (int rc = add_picked_holes_of_dialog(dialog_id)) KQ_DR_ERROR_note(rc);
    ORTZSHARE_callback_session_close();
    return 1;
}

} // namespace ortz::hr::commands
#endif

extern "C" {

void UI_KQ_HR_add_delete_hole(void) {
    if (ORTZSHARE_callback_session_open() != 0) return;
    int module = 0;
    // The checks run in order: a work part, then a readable current module, then module 1. The
    // dialog opens only when all three pass.
    if (CONTEXT_ask_work_part() == 0) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NO_ACTIVE_PART);
    } else if (int rc = QX_APP_ask_current_module(&module)) {
        KQ_DR_ERROR_note(rc);
    } else if (module != 1) {
        KQ_DR_ERROR_note(KQ_DR_ERR_NOT_DRAFTING);
    } else {
        int response = 0;
        // The dialog's response is not used here.
        if (int failed = UI_KQ_HRN_create_add_delete_hole_dialog(&response)) KQ_DR_ERROR_note(failed);
    }
    ORTZSHARE_callback_session_close();
}

int UI_KQ_HRN_create_add_delete_hole_dialog(int* response) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    // The count includes the end-of-table entry. The build switch only swaps the OK entry, so both
    // builds have 8 entries.
    constexpr int kCount = 8;
    static QX_STYLER_callback_info_t table[kCount] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, KQ_HR_AD_constructor_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, KQ_HR_AD_destructor_cb},
#ifdef ORTZ_LEGACY_BUILD
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, KQ_HR_AD_ok_cb},
#else
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 0, ortz::hr::commands::add_holes_and_close_cb},
#endif
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 0, KQ_HR_AD_apply_cb},
        {"HOLE_TYPE", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_AD_feature_type_cb},
        {"SELECT_FACES", QX_STYLER_ACTIVATE_REASON, 0, KQ_HR_AD_select_step_cb},
        {"DELETE_HOLES", QX_STYLER_ACTIVATE_REASON, 1, KQ_HR_AD_delete_holes_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
    };
    const int rc = ortz::draft::open_dialog("kq_dr_ui_hole_report_add_delete_hole.dlg", table, kCount,
                                            nullptr, response);
    ORTZSHARE_callback_session_close();
    return rc;
}

int kq_hr_set_parameter_labels(int dialog_id, int hole_type) {
    // One row per hole type 0 to 2. A null entry leaves that item's label as it is.
    static const char* const labels[3][5] = {
        {"Diameter", "Depth", "Tip Angle", nullptr, nullptr},
        {"C-Bore Diameter", "C-Bore Depth", "Hole Diameter", "Hole Depth", "Tip Angle"},
        {"C-Sink Diameter", "C-Sink Depth", "Hole Diameter", "Hole Depth", "Tip Angle"},
    };
    static const char* const items[5] = {"FIRST_PARAMERTR", "SECOND_PARAMERTR", "THIRD_PARAMERTR",
                                         "FOURTH_PARAMERTR", "FIFTH_PARAMERTR"};
    // A type outside 0 to 2 changes nothing and counts as success.
    if (hole_type < 0 || hole_type > 2) return 0;
    int status = 0;
    // Every label is tried; the first failing status is the one returned.
    for (int i = 0; i < 5; ++i) {
        if (labels[hole_type][i] != nullptr) {
            int rc = KQ_DR_UI_DLG_set_label(dialog_id, items[i], labels[hole_type][i]);
            if (status == 0) status = rc;
        }
    }
    // The fourth and fifth items are shown only for types 1 and 2. For example, type 0 labels
    // three items and hides the last two.
    for (int i = 3; i < 5; ++i) {
        int rc = KQ_DR_UI_DLG_set_visibility(dialog_id, items[i], hole_type != 0);
        if (status == 0) status = rc;
    }
    return status;
}

int KQ_HR_AD_constructor_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    // The dialog opens on type 0's labels. Errors from labelling and from starting the picking are
    // not reported.
    kq_hr_set_parameter_labels(dialog_id, 0);
#ifndef ORTZ_LEGACY_BUILD
    ortz::hr::commands::start_hole_picking(dialog_id);
#endif
    ORTZSHARE_callback_session_close();
    return 0;
}

int KQ_HR_AD_apply_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
#ifndef ORTZ_LEGACY_BUILD
    // Same path as OK. The picks are used up, so a second Apply adds nothing until more holes are
    // picked.
    if (int rc = ortz::hr::commands::add_picked_holes_of_dialog(dialog_id)) KQ_DR_ERROR_note(rc);
#else
    (void)dialog_id;
#endif
    ORTZSHARE_callback_session_close();
    return 0;
}

int KQ_HR_AD_destructor_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    // Picks are not cleared here; start_hole_picking clears an id's list when picking starts
    // again.
    Session session;
    return 0;
}

int KQ_HR_AD_feature_type_cb(int dialog_id, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    int hole_type = 0;
    // The labels change only when the option index could be read; otherwise they stay as they
    // were.
    if (KQ_DR_UI_DLG_get_option_index(dialog_id, "HOLE_TYPE", &hole_type) == 0)
        kq_hr_set_parameter_labels(dialog_id, hole_type);
    ORTZSHARE_callback_session_close();
    return 0;
}

int KQ_HR_AD_delete_holes_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    if (ORTZSHARE_callback_session_open() != 0) return 1;
    if (int rc = kq_hr_delete_hole_report_objects()) KQ_DR_ERROR_note(rc);
    ORTZSHARE_callback_session_close();
    return 0;
}

bool hole_table_check_in_udo_data(tag_t object, const QX_UDOBJ_all_data_t* data) {
    // A linear scan of the current links; a data record with no links gives false.
    for (int i = 0; i < data->num_links; ++i)
        if (data->links[i].assoc_tag == object) return true;
    return false;
}

bool hole_table_check_in_array(tag_t object, int count, const tag_t* array) {
    // A null array, or a count of 0, gives false.
    return array != nullptr && std::find(array, array + count, object) != array + count;
}

} // extern "C"

namespace ortz::hr::commands {

// One object of the sibling's report class as it stood before the user chose what to delete.
struct ReportObject {
    tag_t udo = 0;
    // The links as they were when collected; those still alive but dropped from the object are
    // added back after deleting.
    std::vector<QX_UDOBJ_link_t> links;
    // The objects owned before they were detached; the ones still alive afterwards are attached
    // again.
    std::vector<tag_t> owned;
};

int init_delete_selection(int selection, void*) {
    static const QX_UI_mask_t mask[] = {{25, 1, 0}, {165, 0, 0}, {26, 18, 0}};
    // The selection init reports 1 when the mask was set and 0 when setting it failed.
    return QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 3, mask) == 0 ? 1 : 0;
}

bool alive_object(tag_t object) {
    // Tag 0 is never alive, so callers need no separate null check.
    return object != 0 && QX_OBJ_ask_status(object) == QX_OBJ_ALIVE;
}

void delete_if_alive(tag_t object) {
    // Dead objects are skipped, so an object reached twice is deleted only once, for example when
    // it is both chosen and owned.
    if (alive_object(object)) QX_OBJ_delete_object(object);
}

bool is_tabular_note(tag_t object) {
    int type = 0, subtype = 0;
    return QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && type == 25 && subtype == 4;
}

// Any note: a plain note or a report's tabular note.
bool is_note(tag_t object) {
    int type = 0, subtype = 0;
    return QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && type == 25;
}

// Chosen objects are deleted first, then every report still standing has its lost links and living
// owned objects put back; the first failing status stops the work and is returned.
int delete_chosen(std::vector<ReportObject>& reports, const std::vector<tag_t>& chosen) {
    for (tag_t object : chosen) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        // For an object of type 26, subtype 18, only the first report that links it is touched:
        // its link 0 object and all its owned objects are deleted.
        if (type == 26 && subtype == 18) {
            for (ReportObject& r : reports) {
                bool links_it =
                    std::any_of(r.links.begin(), r.links.end(),
                                [object](const QX_UDOBJ_link_t& l) { return l.assoc_tag == object; });
                if (!links_it) continue;
                if (!r.links.empty()) delete_if_alive(r.links[0].assoc_tag);
                for (tag_t o : r.owned)
                    delete_if_alive(o);
                break;
            }
        } else if (type == 165) {
            tag_t note = 0;
            QX_TABNOT_ask_tabular_note_of_section(object, &note);
            for (ReportObject& r : reports) {
                if (std::find(r.owned.begin(), r.owned.end(), object) == r.owned.end() &&
                    std::find(r.owned.begin(), r.owned.end(), note) == r.owned.end())
                    continue;
                for (tag_t o : r.owned)
                    delete_if_alive(o);
                break;
            }
        } else {
            // Every other chosen object is deleted on its own, with no report touched.
            delete_if_alive(object);
        }
    }
    // A report with no note left loses its tables; the others get their objects back.
    for (ReportObject& r : reports) {
        bool has_note = std::any_of(r.owned.begin(), r.owned.end(),
                                    [](tag_t o) { return alive_object(o) && is_note(o); });
        if (!has_note) {
            for (tag_t o : r.owned)
                if (alive_object(o) && is_tabular_note(o)) QX_OBJ_delete_object(o);
        }
        // A report whose udo or link 0 object is gone gets nothing back.
        if (r.links.empty() || !alive_object(r.links[0].assoc_tag) || !alive_object(r.udo)) continue;
        QX_UDOBJ_all_data_t now{};
        if (int rc = UDOBJ_ask_udo_data(r.udo, &now)) return rc;
        std::vector<QX_UDOBJ_link_t> missing;
        // For example, with links A, B and C kept, B deleted and only A still on the object, C is
        // added again and B is dropped.
        for (const QX_UDOBJ_link_t& l : r.links)
            if (alive_object(l.assoc_tag) && !hole_table_check_in_udo_data(l.assoc_tag, &now))
                missing.push_back(l);
        // The data is freed before the add below, so the early return leaks nothing.
        UDOBJ_free_udo_data(&now);
        if (!missing.empty()) {
            if (int rc = UDOBJ_add_links(r.udo, static_cast<int>(missing.size()), missing.data())) return rc;
        }
        std::vector<tag_t> live;
        // Only living owned objects are attached again; the deleted ones are left out.
        for (tag_t o : r.owned)
            if (alive_object(o)) live.push_back(o);
        if (!live.empty()) {
            if (int rc = UDOBJ_attach_owned_objects(r.udo, static_cast<int>(live.size()), live.data()))
                return rc;
        }
    }
    return 0;
}

} // namespace ortz::hr::commands

extern "C" int kq_hr_delete_hole_report_objects(void) {
    const tag_t work = CONTEXT_ask_work_part();
    // With a class id of 0 no report is collected, but the selection dialog is still shown.
    const unsigned int class_id = HOLE_REPORT_UDO_ask_class_id();
    int mark = 0;
    // The mark is set before anything is read or detached, so every fail() path rolls back to the
    // unchanged reports.
    if (int rc = UNDO_TQ_set_mark(QX_UNDO_invisible, "", &mark)) return rc;
    // Every failure puts back what was detached.
    auto fail = [mark](int rc) {
        UNDO_TQ_undo_to_mark(mark, "");
        UNDO_TQ_delete_mark(mark, "");
        return rc;
    };
    std::vector<ReportObject> reports;
    tag_t udo = 0;
    while (class_id != 0 && UDOBJ_cycle_udos_by_class(work, class_id, &udo) == 0 && udo != 0) {
        ReportObject r;
        r.udo = udo;
        QX_UDOBJ_all_data_t data{};
        if (int rc = UDOBJ_ask_udo_data(udo, &data)) return fail(rc);
        r.links.assign(data.links, data.links + data.num_links);
        UDOBJ_free_udo_data(&data);
        int n = 0;
        tag_t* owned = nullptr;
        if (int rc = UDOBJ_ask_owned_objects(udo, &n, &owned)) return fail(rc);
        if (owned != nullptr) r.owned.assign(owned, owned + n);
        QX_free(owned);
        reports.push_back(std::move(r));
    }
    // All owned objects are detached before the dialog opens; a detach that fails undoes the ones
    // made before it.
    for (const ReportObject& r : reports) {
        for (tag_t o : r.owned) {
            if (int rc = UDOBJ_detach_owned_object(r.udo, o)) return fail(rc);
        }
    }
    int response = 0, count = 0;
    unsigned int* objects = nullptr;
    int rc = QX_UI_select_with_class_dialog("Select notes,report table or originate to be deleted.", "Delete",
                                            0, init_delete_selection, nullptr, &response, &count, &objects);
    std::vector<tag_t> chosen;
    // The tags are copied before the buffer is freed, so chosen stays valid.
    if (objects != nullptr) chosen.assign(objects, objects + count);
    QX_free(objects);
    if (rc != 0) return fail(rc);
    // Cancelling rolls back to the mark, which reattaches the owned objects, and returns 0 with no
    // error.
    if (response != QX_UI_OK) return fail(0);
    if (int failed = delete_chosen(reports, chosen)) return fail(failed);
    // Dropping the mark, rather than undoing to it, keeps the deletions and reattachments.
    UNDO_TQ_delete_mark(mark, "");
    // A deleted report table hands its association objects to the update: carried out now, so
    // that no later update meets a report without its table.
    return chosen.empty() ? 0 : UPDATE_do_update();
}
