// Page 3 of the assembly drawing dialog and the view arrangement: the template views with those on
// the sheet merged in, the chosen view's scale, sides and component types applied (creating the
// view, editing a section line or updating it), all views updated, a view removed, and the views
// placed on a 2 x 2 grid at one common scale, on the sheet or in a picked rectangle.
#include "drawing/draft_dialog_common.h"
#include "drawing/draft_dialog_selection.h"
#include "drawing/draft_pages.h"

#include "core/host_session.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/tolerances.h"
#include "drawing/drafting_internal.h"
#include "drawing/drafting_scales.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/draw.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tabnote.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace ortz::draft::views_page {

using Session = ortz::HostSession;

using Names = SideNames;

Names names_of_application() {
    int code = 1;
    QX_APP_ask_application_code(&code);
    return side_names_of(code);
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

using ortz::draft::view_name;

tag_t current_drawing() {
    tag_t drawing = 0;
    QX_DRAW_ask_current_drawing(&drawing);
    return drawing;
}

std::vector<tag_t> sheet_views(tag_t drawing) {
    std::vector<tag_t> out;
    int n = 0;
    tag_t* views = nullptr;
    if (drawing != 0 && QX_DRAW_ask_views(drawing, &n, &views) == 0 && views != nullptr)
        out.assign(views, views + n);
    QX_free(views);
    return out;
}

// The selected LST_NAME text ("" when none).
std::string chosen_name(int dialog_id, int* index = nullptr) {
    char* text = nullptr;
    int at = -1;
    // The first call fills only the row index and the second only the text; at starts at -1 so a
    // caller asking for the index gets -1 whenever the call leaves it unset.
    KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "LST_NAME", true, &at, nullptr);
    KQ_DR_UI_DLG_get_sel_singl_lst_value(dialog_id, "LST_NAME", false, nullptr, &text);
    std::string out = text != nullptr ? text : "";
    QX_free(text);
    if (index != nullptr) *index = at;
    return out;
}

// The side value of a component: "ZB_SIDE", "SIDE", "KQ_SIDE", the first found, lower case.
std::string side_of(tag_t component) {
    // An occurrence is read together with its prototype part. Titles are tried in order and, for
    // each title, the component before its part. So the component's own ZB_SIDE beats the part's
    // ZB_SIDE, but the part's ZB_SIDE still beats the component's SIDE.
    tag_t part = QX_ASSEM_is_occurrence(component) ? QX_ASSEM_ask_prototype_of_occ(component) : component;
    for (const char* title : {"ZB_SIDE", "SIDE", "KQ_SIDE"}) {
        for (tag_t object : {component, part}) {
            int found = 0;
            // A failed lookup and a missing attribute both move on to the next object or title
            // rather than ending the search.
            if (QX_ATTR_find_attribute(object, QX_ATTR_string, title, &found) != 0 || found == 0) continue;
            QX_ATTR_value_t value{};
            if (QX_ATTR_read_value(object, title, QX_ATTR_string, &value) != 0) continue;
            std::string text = value.string != nullptr ? value.string : "";
            // The attribute string is host memory, freed once it has been copied into text.
            QX_free(value.string);
            return ortz::lower(text);
        }
    }
    return "";
}

// Appends one view tag and its record to the template, growing both host arrays to view_count + 1
// entries. The count is raised only after both arrays hold the new size. For example, with three
// views both arrays become four long, entry 3 takes the new view, and view_count becomes 4.
int grow_template(KQ_DR_draw_template_t& t, tag_t view, const KQ_DR_template_view_t& record) {
    int error = 0;
    const unsigned n = static_cast<unsigned>(t.view_count + 1);
    auto* tags = static_cast<tag_t*>(t.view_tags != nullptr
                                         ? QX_reallocate_memory(t.view_tags, n * sizeof(tag_t), &error)
                                         : QX_allocate_memory(n * sizeof(tag_t), &error));
    // Returns the allocator's own error code when it gives one, otherwise QX_ERR_NO_MEMORY.
    if (tags == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    t.view_tags = tags;
    auto* views = static_cast<KQ_DR_template_view_t*>(
        t.views != nullptr ? QX_reallocate_memory(t.views, n * sizeof(KQ_DR_template_view_t), &error)
                           : QX_allocate_memory(n * sizeof(KQ_DR_template_view_t), &error));
    if (views == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    t.views = views;
    t.view_tags[t.view_count] = view;
    t.views[t.view_count] = record;
    t.view_count += 1;
    return 0;
}

} // namespace ortz::draft::views_page

using namespace ortz::draft::views_page;

extern "C" {

// ------------------------------------------------------------------------------------------------
// Views page
// ------------------------------------------------------------------------------------------------

int kq_dr_view_merge_drawing_views(KQ_DR_draw_template_t* templates, bool* found) {
    *found = false;
    // Builds a temporary template from the sheet's views so KQ_DR_get_view_info can supply their
    // records. Each sheet view is then matched by name against the caller's template records. An
    // empty sheet leaves view_count 0 and view_tags null.
    std::vector<tag_t> views = sheet_views(current_drawing());
    KQ_DR_draw_template_t sheet{};
    sheet.view_count = static_cast<int>(views.size());
    int error = 0;
    if (!views.empty()) {
        sheet.view_tags = static_cast<tag_t*>(
            QX_allocate_memory(static_cast<unsigned>(views.size() * sizeof(tag_t)), &error));
        if (sheet.view_tags == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
        std::copy(views.begin(), views.end(), sheet.view_tags);
    }
    // Frees the temporary arrays on every return from here on, including the early error returns
    // below.
    struct Release {
        KQ_DR_draw_template_t& t;
        ~Release() {
            QX_free(t.view_tags);
            QX_free(t.views);
        }
    } release{sheet};
    // The records read below (name, scale, reference point) come from this call, one for each tag
    // in sheet.view_tags.
    if (int rc = KQ_DR_get_view_info(true, &sheet)) return rc;
    // A tag of 0 marks a template record as not yet matched to a sheet view. The test further down
    // relies on this so that each record takes at most one sheet view.
    for (int i = 0; i < templates->view_count && templates->view_tags != nullptr; ++i)
        templates->view_tags[i] = 0;
    // Taken before the loop so records appended by grow_template are never matched against later
    // sheet views.
    const int template_count = templates->view_count;
    for (int s = 0; s < sheet.view_count && sheet.views != nullptr; ++s) {
        const std::string sheet_name = sheet.views[s].view_name;
        bool matched = false;
        for (int i = 0; i < template_count && !matched; ++i) {
            KQ_DR_template_view_t& record = templates->views[i];
            // The template name is lower-cased and cut at '@'. The sheet name is searched as it
            // stands. For example, template "Core@1" gives "core", which matches sheet name
            // "core@2". With no '@', find returns npos and substr keeps the whole name. Records
            // with empty names never match.
            const std::string name = ortz::lower(record.view_name);
            if (name.empty() || sheet_name.find(name.substr(0, name.find('@'))) == std::string::npos)
                continue;
            if (templates->view_tags[i] != 0) continue;
            // The matched record takes the sheet view's tag, scale, reference point and full name,
            // so the list later shows the name as it is on the sheet.
            templates->view_tags[i] = sheet.view_tags[s];
            record.scale = sheet.views[s].scale;
            std::copy(sheet.views[s].ref_point, sheet.views[s].ref_point + 3, record.ref_point);
            ortz::copy_text(record.view_name, sheet_name);
            matched = true;
            *found = true;
        }
        // A sheet view that matches no record is appended as a new record, keeping its own tag and
        // sheet record.
        if (!matched) {
            if (int rc = grow_template(*templates, sheet.view_tags[s], sheet.views[s])) return rc;
        }
    }
    return 0;
}

int kq_dr_view_side_toggles_from_name(int dialog_id, const char* name) {
    // Both toggles start on. A name containing the core name turns the fixed side off; otherwise a
    // name containing the cavity name turns the moving side off. Core is tested first, so a name
    // holding both only clears fixed. The match is case-sensitive.
    const Names n = names_of_application();
    const std::string text = name != nullptr ? name : "";
    bool fixed = true, moving = true;
    if (contains(text, n.core)) {
        fixed = false;
    } else if (contains(text, n.cavity)) {
        moving = false;
    }
    if (int rc = KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_FIXED", fixed)) return rc;
    return KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_MOVE", moving);
}

// A toggle goes off when any hidden component carries that side's value. When set is false the
// dialog is not touched and dialog_id is unused; only the outputs are written. If the
// hidden-component query fails, nothing is written.
int kq_dr_view_side_toggles_from_hidden(bool set, int dialog_id, tag_t view, bool* fixed, bool* moving) {
    const Names n = names_of_application();
    bool f = true, m = true;
    int count = 0;
    tag_t* hidden = nullptr;
    if (int rc = QX_VIEW_ask_hidden_components(view, &count, &hidden)) return rc;
    for (int i = 0; i < count; ++i) {
        const std::string side = side_of(hidden[i]);
        if (side == n.fixed) f = false;
        if (side == n.moving) {
            m = false;
            // The early stop happens only once both sides are already known to be hidden. Any
            // other order keeps scanning.
            if (!f) break;
        }
    }
    QX_free(hidden);
    if (fixed != nullptr) *fixed = f;
    if (moving != nullptr) *moving = m;
    if (!set) return 0;
    if (int rc = KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_FIXED", f)) return rc;
    return KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_MOVE", m);
}

// Replaces the dialog's selection with the one view. A view of 0 leaves the selection as it is.
// The tag is passed to the selection list as unsigned int.
int kq_dr_view_select_in_dialog(int dialog_id, tag_t view) {
    if (view == 0) return 0;
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    if (int rc = QX_UI_clear_sel_list(selection, 1)) return rc;
    unsigned int v = view;
    return QX_UI_add_to_sel_list(selection, 1, &v, 1);
}

int kq_dr_view_fill_name_list(int dialog_id, const KQ_DR_draw_template_t* templates) {
    // The list is cleared first, so a template with no views leaves it empty and the toggles
    // untouched.
    if (int rc = KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "LST_NAME", 0, nullptr)) return rc;
    if (templates->view_count <= 0 || templates->views == nullptr) return 0;
    std::vector<std::string> names;
    for (int i = 0; i < templates->view_count; ++i)
        names.push_back(ortz::upper(templates->views[i].view_name));
    // The raw pointers point into the strings in names, which stay alive and unchanged until the
    // list call below has returned.
    std::vector<char*> raw;
    for (std::string& s : names)
        raw.push_back(s.data());
    if (int rc =
            KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "LST_NAME", static_cast<int>(raw.size()), raw.data()))
        return rc;
    const Names n = names_of_application();
    int chosen = 0;
    // Preselects the last entry equal to the core name (exact, upper-cased match), or the first
    // entry when none matches. The side toggles are then set from that entry's name.
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[static_cast<size_t>(i)] == n.core) chosen = i;
    if (int rc = KQ_DR_UI_DLG_set_list_value(dialog_id, "LST_NAME", chosen)) return rc;
    return kq_dr_view_side_toggles_from_name(dialog_id, names[static_cast<size_t>(chosen)].c_str());
}

int KQ_DR_VIEW_constructor_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    // Each dialog callback opens a session and returns 1 when it cannot be opened.
    Session session;
    if (!session.ok()) return 1;
    int state = 0, cursor = 0;
    // The display state, the buffers layout and work_view, and the cursor view are captured before
    // anything changes. Restore puts them back on every exit.
    QX_DRAW_ask_display_state(&state);
    char layout[31] = "", work_view[31] = "";
    uc6466(layout, work_view);
    QX_UI_ask_cursor_view(&cursor);
    struct Restore {
        int state, cursor;
        const char* layout;
        tag_t drawing;
        ~Restore() {
            // Only display states 1 and 2 are put back; any other captured state is left as setup
            // changed it.
            if (state == 1 || state == 2) KQ_DR_set_display_state(state, layout, drawing);
            QX_UI_set_cursor_view(cursor);
        }
    } restore{state, cursor, layout, draw->current_drawing};
    if (draw->current_drawing != 0) {
        // Switches to display state 2 on the current drawing before the sheet's views are read and
        // merged.
        if (int rc = KQ_DR_set_display_state(2, nullptr, draw->current_drawing)) return rc;
    }
    QX_UI_set_cursor_view(0);
    KQ_DR_draw_template_t& t = draw->template_info;
    bool found = false;
    if (int rc = kq_dr_view_merge_drawing_views(&t, &found)) return rc;
    // The scale field first shows the first record's scale. When sheet views were matched, the
    // primary view's own scale replaces it.
    if (t.view_count > 0 && t.views != nullptr)
        KQ_DR_UI_DLG_set_widgetreal(dialog_id, "REAL_SCALE", t.views[0].scale);
    if (found) {
        std::vector<tag_t> on_sheet;
        for (int i = 0; i < t.view_count; ++i)
            if (t.view_tags[i] != 0) on_sheet.push_back(t.view_tags[i]);
        // The primary and secondary views are the first two template records that matched a sheet
        // view, in template order, not sheet order.
        draw->primary_view = on_sheet.empty() ? 0 : on_sheet[0];
        draw->secondary_view = on_sheet.size() > 1 ? on_sheet[1] : 0;
        double scale = 1;
        if (draw->primary_view != 0 && QX_VIEW_ask_scale(draw->primary_view, &scale) == 0)
            KQ_DR_UI_DLG_set_widgetreal(dialog_id, "REAL_SCALE", scale);
        if (int rc =
                kq_dr_view_side_toggles_from_hidden(true, dialog_id, draw->primary_view, nullptr, nullptr))
            return rc;
        if (int rc = kq_dr_view_select_in_dialog(dialog_id, draw->primary_view)) return rc;
    }
    if (int rc = kq_dr_view_fill_name_list(dialog_id, &t)) return rc;
    if (int rc = KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "MLT_VIS_TYPE", draw->view_info.type_count,
                                                  draw->view_info.component_types))
        return rc;
    // These actions stay hidden on this page. The visibility control block is shown only for
    // assembly drawings.
    for (const char* item : {"ACT_MOV_VW_LAY", "ACT_UPDATE_VIEWS", "ACT_REM_VIEW", "ACT_PART_LIST"})
        KQ_DR_UI_DLG_set_visibility(dialog_id, item, false);
    return KQ_DR_UI_DLG_set_visibility(dialog_id, "SW_BEG_VIS_CTRL",
                                       draw->dialog_type == KQ_DR_ASSEMBLY_DRAWING);
}

int KQ_DR_VIEW_lst_act_cb(int dialog_id, KQ_DR_draw_p_t) {
    Session session;
    if (!session.ok()) return 1;
    // The chosen text is upper-cased before lookup. When no view of that name exists, the toggles
    // come from the name alone.
    const std::string text = ortz::upper(chosen_name(dialog_id));
    tag_t view = 0;
    if (!text.empty()) KQ_DR_get_view_tag_from_view_name(text.c_str(), &view);
    if (view == 0) return kq_dr_view_side_toggles_from_name(dialog_id, text.c_str());
    double scale = 1;
    if (int rc = QX_VIEW_ask_scale(view, &scale)) return rc;
    if (int rc = KQ_DR_UI_DLG_set_widgetreal(dialog_id, "REAL_SCALE", scale)) return rc;
    // The toggles are first set from the view's hidden components. A name containing
    // CORE/BOTTOMHALF or CAVITY/TOPHALF then overrides that result. The toggle calls' return codes
    // do not stop the callback.
    if (int rc = kq_dr_view_side_toggles_from_hidden(true, dialog_id, view, nullptr, nullptr)) return rc;
    const std::string name = ortz::upper(view_name(view));
    if (contains(name, "CORE") || contains(name, "BOTTOMHALF")) {
        KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_MOVE", true);
        KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_FIXED", false);
    } else if (contains(name, "CAVITY") || contains(name, "TOPHALF")) {
        KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_MOVE", false);
        KQ_DR_UI_DLG_set_toggle_value(dialog_id, "TGL_FIXED", true);
    }
    return kq_dr_view_select_in_dialog(dialog_id, view);
}

int kq_dr_view_read_page(int dialog_id, KQ_DR_draw_p_t draw) {
    // The previous view name is released first. It stays null when nothing is chosen, which later
    // tells kq_dr_view_apply that there is nothing to apply.
    QX_free(draw->view_info.view_name);
    draw->view_info.view_name = nullptr;
    const std::string name = chosen_name(dialog_id);
    if (!name.empty()) draw->view_info.view_name = qx::host_strdup(name.c_str());
    if (int rc = KQ_DR_UI_DLG_get_widgetreal(dialog_id, "REAL_SCALE", &draw->view_info.scale)) return rc;
    if (int rc = KQ_DR_UI_DLG_get_toggle_value(dialog_id, "TGL_FIXED", &draw->view_info.fixed_side))
        return rc;
    if (int rc = KQ_DR_UI_DLG_get_toggle_value(dialog_id, "TGL_MOVE", &draw->view_info.moving_side))
        return rc;
    // The old visibility types are freed and the count reset before the dialog's current selection
    // is read into them.
    if (draw->view_info.vis_types != nullptr)
        QX_free_string_array(draw->view_info.vis_type_count, draw->view_info.vis_types);
    draw->view_info.vis_types = nullptr;
    draw->view_info.vis_type_count = 0;
    return KQ_DR_UI_DLG_get_sel_list_values(dialog_id, "MLT_VIS_TYPE", &draw->view_info.vis_type_count,
                                            &draw->view_info.vis_types);
}

// The drawing's main view is its first: when the page changed its scale, the views projected
// from it take the same scale (they stay in projection with it), and the title block states it.
int kq_dr_view_follow_main_scale(tag_t view) {
    // Does nothing without a current drawing, or when view is not the first view on the drawing.
    const tag_t drawing = current_drawing();
    if (drawing == 0) return 0;
    int n = 0;
    tag_t* views = nullptr;
    if (int rc = QX_DRAW_ask_views(drawing, &n, &views)) return rc;
    std::vector<tag_t> list(views, views + n);
    QX_free(views);
    if (list.empty() || list.front() != view) return 0;
    double scale = 0;
    if (int rc = QX_VIEW_ask_scale(view, &scale)) return rc;
    int status = 0;
    // For example, a main view at 0.5 and a later view at 1 sets that view to 0.5 and updates it.
    // Views already within tolerance of the main scale are left alone. The loop stops at the first
    // failing call.
    for (size_t i = 1; i < list.size() && status == 0; ++i) {
        double own = 0;
        if ((status = QX_VIEW_ask_scale(list[i], &own)) != 0) break;
        if (std::fabs(own - scale) <= ortz::tol::kRelative) continue;
        status = QX_VIEW_set_scale(list[i], scale);
        if (status == 0) status = QX_DRAW_update_one_view(drawing, list[i]);
    }
    // The title block is refilled only when every view scale was read and set without error.
    if (status == 0) status = kq_dr_title_fill_from_drawing(false);
    return status;
}

int kq_dr_view_apply(KQ_DR_draw_p_t draw) {
    // Display updates are switched off while views are created or changed and switched back on
    // before regeneration.
    QX_DISP_set_display(0);
    int status = 0;
    tag_t view = 0;
    if (draw->view_info.view_name != nullptr) {
        const std::string name = ortz::upper(draw->view_info.view_name);
        // Upper-cases the stored name in place; the buffer length is the name's own length plus
        // one, which fits the upper-cased copy.
        ortz::copy_text(draw->view_info.view_name, std::strlen(draw->view_info.view_name) + 1, name);
        tag_t model = 0;
        status = KQ_DR_VIEW_create_in_modeling_space(draw->current_drawing, name.c_str(), &model);
        int type = 0, subtype = 0;
        tag_t on = 0;
        // When the modeling-space object has the type and subtype tested here and lies on a
        // drawing other than the current one, that drawing is opened so the view lookup below
        // searches it.
        if (status == 0 && model != 0 && QX_OBJ_ask_type_and_subtype(model, &type, &subtype) == 0 &&
            type == 60 && subtype != 7 && QX_DRAW_ask_drawing_of_view(model, &on) == 0 && on != 0 &&
            on != current_drawing())
            status = QX_DRAW_open_drawing(on);
        if (status == 0) KQ_DR_get_view_tag_from_view_name(name.c_str(), &view);
        // Three cases follow. With no view of this name on the sheet, one is created. A section
        // name with an existing section view opens the section line editor. Any other existing
        // view is updated.
        if (status == 0 && view == 0) {
            status = kq_dr_view_create_one(name.c_str(), draw, &view);
        } else if (status == 0 && (contains(name, "FRONTSECTION") || contains(name, "RIGHTSECTION"))) {
            int view_type = 0, view_subtype = 0;
            QX_VIEW_ask_type(view, &view_type, &view_subtype);
            if (view_type == QX_VIEW_SECTION) {
                int response = 0;
                status = KQ_DR_create_ed_sect_line_dlg(view, &response);
                // The section keeps the halves it shows, whatever the page's toggles were left at
                // by the view chosen before it.
                bool fixed = true, moving = true;
                // Dialog 0 with set false only reads which sides the section hides. The update
                // runs only when the editor answered 2.
                if (status == 0 && response == 2)
                    status = kq_dr_view_side_toggles_from_hidden(false, 0, view, &fixed, &moving);
                if (status == 0 && response == 2) {
                    draw->view_info.fixed_side = fixed;
                    draw->view_info.moving_side = moving;
                    status = kq_dr_view_update_one(view, draw);
                }
            } else {
                // A section name whose existing view is not a section view gets a new view
                // created.
                status = kq_dr_view_create_one(name.c_str(), draw, &view);
            }
        } else if (status == 0) {
            status = kq_dr_view_update_one(view, draw);
        }
    }
    // The name is released whatever the outcome, so the next read of the page starts clean.
    QX_free(draw->view_info.view_name);
    draw->view_info.view_name = nullptr;
    // The main-scale follow-up runs only after a successful create or update of a known view.
    if (status == 0 && view != 0) status = kq_dr_view_follow_main_scale(view);
    QX_DISP_set_display(1);
    if (view != 0) QX_DRAW_regenerate_view(view);
    const tag_t drawing = current_drawing();
    // The primary and secondary views are regenerated only when they lie on the drawing that is
    // current now, which the apply step may have changed.
    for (tag_t v : {draw->primary_view, draw->secondary_view}) {
        tag_t on = 0;
        if (v != 0 && QX_DRAW_ask_drawing_of_view(v, &on) == 0 && on == drawing) QX_DRAW_regenerate_view(v);
    }
    tag_t asked = 0;
    int rc = QX_DRAW_ask_current_drawing(&asked);
    if (asked != 0) QX_DRAW_regenerate_drawing(asked);
    // An error from the apply steps takes precedence over the drawing query's own result.
    return status != 0 ? status : rc;
}

int KQ_DR_VIEW_scale_act_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    if (int rc = kq_dr_view_read_page(dialog_id, draw)) return rc;
    // Reading the page before applying it means the apply step works on the list, scale, toggles
    // and types as they are now in the dialog.
    return kq_dr_view_apply(draw);
}

int KQ_DR_VIEW_lst_double_click_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    // A double click on a list entry applies it exactly as the scale action does.
    return KQ_DR_VIEW_scale_act_cb(dialog_id, draw);
}

int kq_dr_view_read_scale(tag_t view, KQ_DR_draw_p_t draw) {
    // Loads a view's own scale into view_info.scale, so each view's update is given its current
    // scale rather than the page's.
    return QX_VIEW_ask_scale(view, &draw->view_info.scale);
}

int KQ_DR_VIEW_act_update_views_cb(int, KQ_DR_draw_p_t draw) {
    Session session;
    if (!session.ok()) return 1;
    const tag_t drawing = current_drawing();
    std::vector<tag_t> views = sheet_views(drawing);
    int part_status = 0;
    QX_PART_ask_status(CONTEXT_ask_work_part(), &part_status);
    // When the work part's status is 1, every sheet view is deleted, last first, and the views are
    // created again from the draw data. Otherwise each view is updated in place.
    if (part_status == 1) {
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            if (int rc = QX_VIEW_delete(*it)) return rc;
        }
        draw->primary_view = 0;
        draw->secondary_view = 0;
        return KQ_DR_UI_create_views(draw);
    }
    QX_DISP_set_display(0);
    int status = 0;
    // Each update uses the view's own scale. The first failure stops the loop, but every view and
    // the drawing are still regenerated.
    for (tag_t view : views) {
        status = kq_dr_view_read_scale(view, draw);
        if (status == 0) status = kq_dr_view_update_one(view, draw);
        if (status != 0) break;
    }
    QX_DISP_set_display(1);
    for (tag_t view : views)
        QX_DRAW_regenerate_view(view);
    if (drawing != 0) QX_DRAW_regenerate_drawing(drawing);
    return status;
}

int KQ_DR_VIEW_remove_view(int dialog_id, KQ_DR_draw_p_t draw) {
    int index = -1;
    // Takes the selected row's index so the replacement entry goes back into the same position.
    const std::string text = chosen_name(dialog_id, &index);
    if (text.empty()) return 0;
    tag_t view = 0;
    KQ_DR_get_view_tag_from_view_name(text.c_str(), &view);
    if (view == 0) return 0;
    // The view's name is read before deletion, since it is needed afterwards to decide which
    // stored view to clear.
    const std::string removed = ortz::upper(view_name(view));
    int selection = 0;
    if (int rc = ortz::draft::dialog_selection(dialog_id, &selection)) return rc;
    if (int rc = QX_UI_clear_sel_list(selection, 1)) return rc;
    if (int rc = QX_VIEW_delete(view)) return rc;
    if (int rc = KQ_DR_UI_DLG_delete_list_value(dialog_id, "LST_NAME", index)) return rc;
    const std::string base = text.substr(0, text.find('@'));
    // The deleted row is replaced by its name up to '@', so the list still offers the view for
    // creating again.
    if (int rc = KQ_DR_UI_DLG_add_list_item(dialog_id, "LST_NAME", false, index, base.c_str())) return rc;
    const Names n = names_of_application();
    // The primary or secondary view is cleared when the removed view's name contains the core or
    // cavity name.
    if (contains(removed, n.core)) draw->primary_view = 0;
    if (contains(removed, n.cavity)) draw->secondary_view = 0;
    return 0;
}

int KQ_DR_UI_view_filter_cb(tag_t object, int* type, KQ_DR_draw_p_t, int) {
    int t = 0, subtype = 0;
    // Accepts only objects of type 60 whose subtype is not 10. An object the common filter rejects
    // is refused.
    if (!ortz::draft::filter_object_type(object, type, &t, &subtype)) return 0;
    return t == 60 && subtype != 10 ? 1 : 0;
}

// Ignores the passed tag arrays and works from the view under the cursor. It always returns 0 and
// reports errors through an error note instead.
int KQ_DR_UI_view_sel_cb(int n_selected, tag_t*, int n_deselected, tag_t*, KQ_DR_draw_p_t, int selection) {
    int dialog_id = 0;
    unsigned int view = 0;
    double at[3];
    int status = QX_UI_ask_sel_dialog(selection, &dialog_id);
    if (status == 0) status = QX_UI_ask_sel_cursor_pos(selection, &view, at);
    int type = 0, subtype = 0;
    // Leaves the selection unchanged when there is no view under the cursor, its type cannot be
    // read, or its subtype is 10.
    if (status == 0 &&
        (view == 0 || QX_OBJ_ask_type_and_subtype(view, &type, &subtype) != 0 || subtype == 10))
        return 0;
    if (status == 0) status = QX_UI_clear_sel_list(selection, 1);
    if (status == 0) status = QX_UI_add_to_sel_list(selection, 1, &view, 1);
    const std::string name = view_name(view);
    // Selecting highlights the matching list entry. A pure deselection un-highlights it. The name
    // is upper-cased to match the list's entries.
    if (status == 0 && n_selected > 0)
        status = KQ_DR_UI_DLG_select_list_entry(dialog_id, "LST_NAME", ortz::upper(name).c_str());
    if (status == 0 && n_selected == 0 && n_deselected > 0)
        status = KQ_DR_UI_DLG_deselect_list_entry(dialog_id, "LST_NAME", ortz::upper(name).c_str());
    // The scale field and side toggles are then set from the picked view.
    double scale = 1;
    if (status == 0) status = QX_VIEW_ask_scale(view, &scale);
    if (status == 0) status = KQ_DR_UI_DLG_set_widgetreal(dialog_id, "REAL_SCALE", scale);
    if (status == 0) status = kq_dr_view_side_toggles_from_hidden(true, dialog_id, view, nullptr, nullptr);
    if (status != 0) KQ_DR_ERROR_note(status);
    return 0;
}

// ------------------------------------------------------------------------------------------------
// View arrangement
// ------------------------------------------------------------------------------------------------

int KQ_DR_ask_size_of_current_drawing(double* width, double* height) {
    tag_t drawing = 0;
    // Both sizes are zeroed when there is no current drawing to ask.
    if (int rc = QX_DRAW_ask_current_drawing(&drawing)) {
        *width = 0;
        *height = 0;
        return rc;
    }
    return kq_dr_ask_size_of_drawing(drawing, width, height);
}

int kq_dr_ask_size_of_drawing(tag_t drawing, double* width, double* height) {
    // Standard sheets (width x height) by size code; the host counts the codes of a size system
    // from 0, so code k of the system is entry k here.
    static const double metric[5][2] = {{1189, 841}, {841, 594}, {594, 420}, {420, 297}, {297, 210}};
    static const double english[8][2] = {{11, 8.5}, {17, 11}, {22, 17}, {34, 22},
                                         {44, 34},  {40, 28}, {44, 28}, {55, 34}};
    QX_DRAW_info_t info{};
    // A failed query zeroes both sizes. An out-of-range size code returns 0 without writing them,
    // leaving the caller's values unchanged.
    int rc = QX_DRAW_ask_drawing_info(drawing, &info);
    if (rc != 0) {
        *width = 0;
        *height = 0;
        return rc;
    }
    // State 0 uses the metric table; for example, code 3 gives 420 x 297. State 1 uses the inch
    // table.
    if (info.size_state == 0) {
        if (info.size_code < 0 || info.size_code > 4) return 0;
        *width = metric[info.size_code][0];
        *height = metric[info.size_code][1];
    } else if (info.size_state == 1) {
        if (info.size_code < 0 || info.size_code > 7) return 0;
        *width = english[info.size_code][0];
        *height = english[info.size_code][1];
    } else {
        *width = info.custom_size[1];
        *height = info.custom_size[0];
    }
    return 0;
}

// Lowers the scale only when the assembly's size for the grid exceeds the area. For example, an
// area of 400 x 280 with a size of 800 x 400 gives min(0.5, 0.7) = 0.5. A fitting size leaves the
// scale unchanged.
int kq_dr_layout_fit_scale(int columns, int rows, double width, double height, double* scale) {
    double sx = 0, sy = 0;
    if (int rc = KQ_DR_ask_size_of_mold_assy(CONTEXT_ask_work_part(), columns, rows, &sx, &sy)) return rc;
    if (sx > width || sy > height) *scale = std::min(width / sx, height / sy);
    return 0;
}

// Shows the scale dialog with a message chosen by too_large. The scale is replaced by the dialog's
// recommended value only when the answer is 2; response starts at 0.
int kq_dr_layout_confirm_scale(double* scale, int* response, bool too_large) {
    KQ_DR_scale_t record{};
    record.message =
        too_large ? "The views are too large to fit on this drawing." : "The views fit on this drawing.";
    record.recommended_scale = *scale;
    *response = 0;
    int rc = KQ_DR_UI_create_scale_dlg(&record, response);
    if (rc == 0 && *response == 2) *scale = record.recommended_scale;
    return rc;
}

// Kinds 0 to 3 follow the layout's kinds array: core, cavity, front section, right section. On a
// 400 x 280 area with 2 columns and 2 rows this gives (100, 210), (300, 210), (100, 70) and (300,
// 70). With one column kind 0 sits at x 200, and with one row at y 140. Kinds 1 and 3 stay at
// three quarters of the width, and kind 3 at a quarter of the height, whatever the grid.
void kq_dr_layout_place(int kind, double width, double height, int columns, int rows, double position[3]) {
    position[2] = 0;
    switch (kind) {
    case 0:
        position[0] = width / (2.0 * columns);
        position[1] = (rows + 1) * height / 4.0;
        break;
    case 1:
        position[0] = 3.0 * width / 4.0;
        position[1] = (rows + 1) * height / 4.0;
        break;
    case 2:
        position[0] = width / (2.0 * columns);
        position[1] = height / (2.0 * rows);
        break;
    default:
        position[0] = 3.0 * width / 4.0;
        position[1] = height / 4.0;
        break;
    }
}

namespace {

// A fitted scale taken down to a drafting scale (up to 10:1); one below every drafting scale stays.
double standard_scale_at_most(double scale) {
    const double s = ortz::drafting_scale_at_most(scale, 10);
    // A result of 0 or less means no drafting scale lies at or below the given one, so the fitted
    // scale is kept as it is.
    return s > 0 ? s : scale;
}

// The largest scale at which every view fits its cell (C columns, R rows of W x H) with a tenth
// of the cell to spare: from each view's extent on the sheet at its current scale. 0 when no
// view answers.
double views_fit_scale(int count, const tag_t* views, int columns, int rows, double width, double height) {
    // Borders are read as x low, y low, x high, y high. Dividing by the view scale gives the size
    // at scale 1. For example, a cell 200 wide and a view 100 wide at scale 0.5 gives a size of
    // 200 and s = 0.9 * 200 / 200 = 0.9. The smallest s over all views wins. Views without borders
    // or a positive scale are skipped.
    double fit = 0;
    for (int i = 0; i < count; ++i) {
        double borders[4] = {0, 0, 0, 0}, scale = 0;
        if (QX_DRAW_ask_view_borders(views[i], borders) != 0 || QX_VIEW_ask_scale(views[i], &scale) != 0 ||
            !(scale > 0))
            continue;
        const double w = (borders[2] - borders[0]) / scale, h = (borders[3] - borders[1]) / scale;
        double s = 1e300;
        if (w > 0) s = std::min(s, 0.9 * width / columns / w);
        if (h > 0) s = std::min(s, 0.9 * height / rows / h);
        if (s < 1e300) fit = fit == 0 ? s : std::min(fit, s);
    }
    return fit;
}

} // namespace

int kq_dr_view_layout(int count, const tag_t* views, const KQ_DR_layout_area_t* area, KQ_DR_layout_t* layout,
                      int* response) {
    *response = 0;
    double width = 0, height = 0;
    // A given area is used as it is. Without one the grid takes 95 percent of the sheet, anchored
    // at the sheet origin.
    if (area != nullptr) {
        width = area->width;
        height = area->height;
    } else {
        if (int rc = KQ_DR_ask_size_of_current_drawing(&width, &height)) return rc;
        width *= 0.95;
        height *= 0.95;
    }
    // Positions in layout are kept relative to the area's first corner; kq_dr_move_views adds the
    // corner back.
    const double x0 = area != nullptr ? area->first[0] : 0, y0 = area != nullptr ? area->first[1] : 0;
    const Names n = names_of_application();
    int kinds[4] = {-1, -1, -1, -1}; // core, cavity, front, right: the last view of each kind
    for (int i = 0; i < count; ++i) {
        layout[i] = KQ_DR_layout_t{};
        const std::string name = view_name(views[i]);
        ortz::copy_text(layout[i].view_name, name);
        // A view the grid has no place for stays where it is.
        double at[3] = {0, 0, 0};
        if (QX_DRAW_ask_drawing_ref_pt(views[i], at) == 0) {
            layout[i].position[0] = at[0] - x0;
            layout[i].position[1] = at[1] - y0;
        }
        const std::string u = ortz::upper(name);
        // The core test stands apart from the chain that follows. A name containing the core name
        // can therefore also count as cavity or as a section, and the last view of a kind wins.
        if (contains(u, n.core)) kinds[0] = i;
        if (contains(u, n.cavity))
            kinds[1] = i;
        else if (contains(u, "FRONTSECTION"))
            kinds[2] = i;
        else if (contains(u, "RIGHTSECTION"))
            kinds[3] = i;
    }
    // Views of none of the four kinds (a part's TOP, FRONT and RIGHT) take the grid's free cells.
    std::vector<int> others;
    for (int i = 0; i < count; ++i)
        if (std::find(kinds, kinds + 4, i) == kinds + 4) others.push_back(i);
    // The starting scale is read from the cavity view, else the right section, else the core, else
    // the first view.
    const int first = kinds[1] >= 0 ? kinds[1] : kinds[3] >= 0 ? kinds[3] : kinds[0] >= 0 ? kinds[0] : 0;
    double scale = 1;
    if (count > 0) QX_VIEW_ask_scale(views[first], &scale);
    const bool halves = kinds[0] >= 0 || kinds[1] >= 0, sections = kinds[2] >= 0 || kinds[3] >= 0;
    // Two columns when both halves or both sections are present. Two rows when there are halves
    // and sections. For example, core, cavity and front section give a 2 x 2 grid.
    int columns = (kinds[0] >= 0 && kinds[1] >= 0) || (kinds[2] >= 0 && kinds[3] >= 0) ? 2 : 1;
    int rows = halves && sections ? 2 : 1;
    const int placed = static_cast<int>(std::count_if(kinds, kinds + 4, [](int k) { return k >= 0; }));
    if (!others.empty()) {
        // The remaining views widen the grid to hold them, up to four cells. For example, TOP,
        // FRONT and RIGHT alone give 3 cells and so a 2 x 2 grid.
        const int cells = std::min(4, placed + static_cast<int>(others.size()));
        columns = std::max(columns, cells > 1 ? 2 : 1);
        rows = std::max(rows, cells > 2 ? 2 : 1);
    }
    // The fit counts every view as it is drawn (a section as tall as the mold); without views that
    // answer, the assembly's size for the grid.
    const double starting = scale;
    if (const double fit = views_fit_scale(count, views, columns, rows, width, height); fit > 0) {
        // A fit only ever lowers the scale, taken down to a drafting scale; a fit above the
        // current scale leaves it unchanged.
        if (fit < scale) scale = standard_scale_at_most(fit);
    } else if (int rc = kq_dr_layout_fit_scale(columns, rows, width, height, &scale)) {
        return rc;
    }
    // The dialog reports the views as too large only when fitting brought the scale below the one
    // the views started at.
    if (int rc = kq_dr_layout_confirm_scale(&scale, response, scale < starting)) return rc;
    // Cells: column c from the left, row r from the top.
    bool taken[2][2] = {{false, false}, {false, false}};
    for (int k = 0; k < 4; ++k) {
        if (kinds[k] < 0) continue;
        kq_dr_layout_place(k, width, height, columns, rows, layout[kinds[k]].position);
        // Kinds 1 and 3 take column 1 and kinds 2 and 3 take row 1, falling back to 0 when the
        // grid has a single column or row.
        const int c = k == 1 || k == 3 ? std::min(1, columns - 1) : 0;
        const int r = k >= 2 ? std::min(1, rows - 1) : 0;
        taken[c][r] = true;
    }
    // Free cells in the order a plan, its front view beneath and its side view beside that take.
    const int order[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    size_t next = 0;
    for (const auto& cell : order) {
        const int c = cell[0], r = cell[1];
        // Once the free cells are used up, any remaining views keep their reference positions set
        // above.
        if (next >= others.size() || c >= columns || r >= rows || taken[c][r]) continue;
        taken[c][r] = true;
        double* position = layout[others[next++]].position;
        // Row r counts from the top, so y is measured up from the bottom. On a 400 x 280 area in a
        // 2 x 2 grid, cell (1, 1) is at (300, 70).
        position[0] = (2 * c + 1) * width / (2.0 * columns);
        position[1] = (2 * (rows - 1 - r) + 1) * height / (2.0 * rows);
    }
    // The scale is applied only when the dialog answered 2. Every view is set, and the last set
    // call's status is returned.
    if (*response != 2 || count == 0) return 0;
    int status = 0;
    for (int i = 0; i < count; ++i) {
        status = QX_VIEW_set_scale(views[i], scale);
        layout[i].scale = scale;
    }
    return status;
}

int kq_dr_move_views(int count, const tag_t* views, const KQ_DR_layout_t* layout, double x0, double y0) {
    // Positions are offset by the area corner. The first failing move stops the loop before the
    // display is regenerated.
    for (int i = 0; i < count; ++i) {
        const double at[3] = {x0 + layout[i].position[0], y0 + layout[i].position[1], 0};
        if (int rc = QX_DRAW_move_view(views[i], at)) return rc;
    }
    return QX_DISP_regenerate_display();
}

namespace {

// The part of the sheet (x low, y low, x high, y high) that the tables standing on it leave free:
// beside each table, the largest of the four sides (left, right, below, above) that remains. False
// when no placed table stands on the drawing.
bool sheet_clear_of_tables(tag_t drawing, double width, double height, double room[4]) {
    // The room starts as the whole sheet and is narrowed by each table on this drawing in the
    // order the objects are cycled.
    room[0] = room[1] = 0;
    room[2] = width;
    room[3] = height;
    bool narrowed = false;
    tag_t object = 0;
    const tag_t part = kq_dr_part_of_drawing(drawing);
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
        int type = 0, subtype = 0;
        QX_TABNOT_params_t params{};
        double b[4];
        if (QX_OBJ_ask_type_and_subtype(object, &type, &subtype) != 0 || subtype != 4 ||
            QX_TABNOT_ask_parameters(object, &params) != 0 || params.drawing != drawing ||
            QX_TABNOT_ask_box(object, b) != 0)
            continue;
        // A table that lies wholly outside the current room is ignored, since it takes nothing
        // from it.
        if (b[2] <= room[0] || b[0] >= room[2] || b[3] <= room[1] || b[1] >= room[3]) continue;
        const double sides[4][4] = {{room[0], room[1], b[0], room[3]},
                                    {b[2], room[1], room[2], room[3]},
                                    {room[0], room[1], room[2], b[1]},
                                    {room[0], b[3], room[2], room[3]}};
        int best = -1;
        double area = 0;
        // Keeps the side with the largest area. For example, on a 420 x 297 sheet a table boxed
        // (300, 0, 420, 100) leaves left 300 x 297 = 89100 and above 420 x 197 = 82740, so the
        // room becomes (0, 0, 300, 297).
        for (int i = 0; i < 4; ++i) {
            const double a =
                std::max(0.0, sides[i][2] - sides[i][0]) * std::max(0.0, sides[i][3] - sides[i][1]);
            if (a > area) {
                area = a;
                best = i;
            }
        }
        // A table whose four sides all have zero area leaves the room as it was.
        if (best < 0) continue;
        std::copy(sides[best], sides[best] + 4, room);
        narrowed = true;
    }
    return narrowed;
}

} // namespace

int KQ_DR_VIEW_auto_arrange_views(void) {
    const tag_t drawing = current_drawing();
    std::vector<tag_t> views = sheet_views(drawing);
    // With no views on the current drawing nothing is laid out or moved.
    if (views.empty()) return 0;
    std::vector<KQ_DR_layout_t> layout(views.size());
    int response = 0;
    // 95 percent of the sheet, or of the part of it that its tables (the parts list standing on
    // the title block) leave room.
    double width = 0, height = 0, room[4];
    KQ_DR_layout_area_t area{};
    // When the sheet size is unknown or no table narrows it, area stays zeroed. The layout then
    // uses 95 percent of the sheet, and the moves start from the sheet origin.
    const bool beside_tables = KQ_DR_ask_size_of_current_drawing(&width, &height) == 0 &&
                               sheet_clear_of_tables(drawing, width, height, room);
    if (beside_tables) {
        area.width = 0.95 * (room[2] - room[0]);
        area.height = 0.95 * (room[3] - room[1]);
        // The 95 percent area is centred in the room, with 2.5 percent of its width and height on
        // each side.
        area.first[0] = room[0] + 0.025 * (room[2] - room[0]);
        area.first[1] = room[1] + 0.025 * (room[3] - room[1]);
    }
    if (int rc = kq_dr_view_layout(static_cast<int>(views.size()), views.data(),
                                   beside_tables ? &area : nullptr, layout.data(), &response))
        return rc;
    // Views are moved only when the scale dialog was answered with 2.
    if (response != 2) return 0;
    return kq_dr_move_views(static_cast<int>(views.size()), views.data(), layout.data(), area.first[0],
                            area.first[1]);
}

void kq_dr_layout_rectangle(double sheet_width, double sheet_height, const double first[3],
                            const double second[3], double lo[3], double hi[3]) {
    for (int i = 0; i < 2; ++i) {
        const bool swap = first[i] - second[i] > 0.01;
        lo[i] = swap ? second[i] : first[i];
        hi[i] = swap ? first[i] : second[i];
    }
    lo[2] = hi[2] = 0;
    if (lo[0] < -0.01) lo[0] = 0;
    if (lo[1] < -0.01) lo[1] = 0;
    if (hi[0] > sheet_width + 0.01) hi[0] = sheet_width;
    if (hi[1] > sheet_height + 0.01) hi[1] = sheet_height;
}

int kq_dr_layout_rubber_band(const double cursor[3], tag_t cursor_view, void* data) {
    (void)cursor_view;
    auto* area = static_cast<KQ_DR_layout_area_t*>(data);
    // Draws nothing until the first corner has been picked and rubber_band is set.
    if (!area->rubber_band) return 0;
    // The refresh clears the rectangle drawn at the previous cursor position before the new one is
    // drawn.
    QX_DISP_refresh();
    double lo[3], hi[3];
    kq_dr_layout_rectangle(area->width, area->height, area->first, cursor, lo, hi);
    const double corners[5][3] = {
        {lo[0], lo[1], 0}, {lo[0], hi[1], 0}, {hi[0], hi[1], 0}, {hi[0], lo[1], 0}, {lo[0], lo[1], 0}};
    // Four edges are drawn; the fifth corner repeats the first so the rectangle closes.
    for (int i = 0; i < 4; ++i)
        QX_TEMP_display_line(corners[i], corners[i + 1], 1);
    return 0;
}

namespace {
// Adapts the rubber band to the motion callback's signature and drops its result.
void rubber_band_motion(double screen_pos[3], unsigned int view, void* data) {
    kq_dr_layout_rubber_band(screen_pos, view, data);
}
} // namespace

int KQ_DR_VIEW_manual_arrange_views(int, KQ_DR_draw_p_t) {
    Session session;
    if (!session.ok()) return 1;
    KQ_DR_layout_area_t area{};
    // During picking, the area's width and height hold the sheet size, which the rubber band uses
    // to clamp the rectangle.
    if (int rc = KQ_DR_ask_size_of_current_drawing(&area.width, &area.height)) return rc;
    const double sheet_width = area.width, sheet_height = area.height;
    const char* cue = "Pick two points to define layout extents";
    double first[3] = {0, 0, 0}, second[3] = {0, 0, 0};
    unsigned int view = 0;
    int response = 0;
    if (int rc = QX_UI_specify_screen_position(cue, rubber_band_motion, &area, first, &view, &response))
        return rc;
    // Cancelling either pick, or any answer other than 1, ends without arranging anything.
    if (response != 1) return 0;
    std::copy(first, first + 3, area.first);
    area.rubber_band = true;
    if (int rc = QX_UI_specify_screen_position(cue, rubber_band_motion, &area, second, &view, &response))
        return rc;
    if (response != 1) return 0;
    std::copy(second, second + 3, area.second);
    double lo[3], hi[3];
    // The picked rectangle, ordered and clamped to the sheet, becomes the layout area, and its low
    // corner anchors the moves.
    kq_dr_layout_rectangle(sheet_width, sheet_height, area.first, area.second, lo, hi);
    area.width = hi[0] - lo[0];
    area.height = hi[1] - lo[1];
    std::copy(lo, lo + 3, area.first);
    std::copy(hi, hi + 3, area.second);
    std::vector<tag_t> views = sheet_views(current_drawing());
    if (views.empty()) return 0;
    std::vector<KQ_DR_layout_t> layout(views.size());
    // The response is reused here for the scale dialog. Views move only when that dialog answered
    // 2.
    if (int rc =
            kq_dr_view_layout(static_cast<int>(views.size()), views.data(), &area, layout.data(), &response))
        return rc;
    if (response != 2) return 0;
    return kq_dr_move_views(static_cast<int>(views.size()), views.data(), layout.data(), lo[0], lo[1]);
}

} // extern "C"
