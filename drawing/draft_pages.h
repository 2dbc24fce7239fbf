// Page handlers of the assembly drawing dialog, called by the main dialog's forwarding callbacks:
// page 0 drawing and template, 1 title text, 2 component visibility, 3 views, 4 ID symbols.
// Each answers 0, a drafting error code or host status, or KQ_DR_ALREADY_REPORTED (-99).
// The handlers and callbacks are exported, as the library's dialog callbacks are; the helpers
// between push(hidden) and pop are the pages' own.
#pragma once

#include "core/host_helpers.h"
#include "ortzcomint/drafting.h"

#pragma GCC visibility push(default)
extern "C" {

// Page 0: drawing and template.
int KQ_DR_DRAW_constructor_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRAW_rad_draw_type_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRAW_act_new_file_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRAW_act_open_file_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRAW_list_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRAW_name_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRAW_rad_temp_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRAW_temp_list_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRAW_act_del_draw_cb(int dialog_id, KQ_DR_draw_p_t draw);

// Page 1: title text; template retrieval.
int KQ_DR_DRW_act_avail_str_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_DRW_act_select_str_cb(int dialog_id, KQ_DR_draw_p_t draw);
// Imports the template (import_template) or finds the one imported, reads its views into the
// record and, with create_views, puts them on the sheet; refills the title list when dialog_id > 0.
int KQ_DR_UI_retrieve_template(bool import_template, bool create_views, int dialog_id, KQ_DR_draw_p_t draw);
// The template imported in a part: a group named with a size tag holding a note on the current
// drawing, else the part's description with a tag. name: KQ_DR_NAME_BUFSIZE bytes.
int KQ_DR_UI_ask_template_name(tag_t part, bool* found, tag_t* group, char* name);

// Page 2: component visibility.
// Reads the work part's components again into the record and its filtered list.
int KQ_DR_ATT_get_new_comp_list(KQ_DR_draw_p_t draw);
int KQ_DR_ATT_constructor_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ATT_clean_up(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ATT_filt_comp_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ATT_opt_filt_value_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ATT_mlt_all_comp_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ATT_dependent_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ATT_sel_comp_cb(int dialog_id, KQ_DR_draw_p_t draw);
/* The same page callback under the name the component drawing dialog's table gives it. */
int KQ_DR_UI_COMP_apply_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ATT_opt_filt_name_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ATT_act_assign_attrib_cb(int dialog_id, KQ_DR_draw_p_t draw);
#pragma GCC visibility push(hidden)
// Refills MLT_ALL_COMP (components without the value that match the pattern; the filtered list)
// and LST_SEL_COMP (those with it) for an attribute title and value.
int KQ_DR_ATT_refill_lists(int dialog_id, const char* title, const char* value, KQ_DR_draw_p_t draw);
// Gives the selected components' parts the attribute, the older titles removed first.
int KQ_DR_ATT_assign(int dialog_id, const char* title, const char* value);
#pragma GCC visibility pop

// Page 3: views.
int KQ_DR_VIEW_constructor_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_VIEW_lst_act_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_VIEW_lst_double_click_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_VIEW_scale_act_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_VIEW_manual_arrange_views(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_VIEW_act_update_views_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_VIEW_remove_view(int dialog_id, KQ_DR_draw_p_t draw);

// Page 4: ID symbols and parts list.
int KQ_DR_ID_constructor_cb(int dialog_id, KQ_DR_id_symbol_t* id_symbol);
int KQ_DR_ID_act_part_list_cb(int dialog_id, KQ_DR_draw_p_t draw);
int KQ_DR_ID_symbol_type_cb(int dialog_id, KQ_DR_id_symbol_t* id_symbol);
int KQ_DR_ID_auto_place_cb(int dialog_id, KQ_DR_id_symbol_t* id_symbol);
int KQ_DR_ID_act_create_sym_cb(int dialog_id, KQ_DR_id_symbol_t* id_symbol);
int KQ_DR_ID_act_delete_id_cb(int dialog_id, KQ_DR_id_symbol_t* id_symbol);
int KQ_DR_ID_create_auto_balloons(int dialog_id, tag_t view, KQ_DR_id_symbol_t* id_symbol);
#pragma GCC visibility push(hidden)
// Enters the components that already have an ID symbol on the current drawing into the auto list,
// so that automatic creation gives them no second one.
int kq_dr_id_note_ballooned(int dialog_id, KQ_DR_id_symbol_t* id_symbol);
// Symbols the automatic placement put on a view's margin rectangle, when the view has since
// changed its size (the model changed and the views were updated): put on the rectangle as it is
// now, next to their leaders' ends, keeping their texts and leaders.
int kq_dr_id_replace_moved_balloons(KQ_DR_id_symbol_t* id_symbol);
// Leaders of one view that cross each other: their balloons change places until none cross.
int kq_dr_id_uncross_leaders(void);
// The ID symbols of the current drawing brought to the parts list: each shows its component's row
// as the list now numbers it; a symbol whose component is gone or not in the list is removed. The
// drafter is told what was removed and renumbered.
int kq_dr_id_follow_parts_list(int dialog_id);
// Auto Create: the symbols follow the parts list, balloons of grown views go onto their margins,
// and each listed component a view shows that has no symbol gets one; under one undo mark, so that
// a failure leaves the sheet as it was (the message names the step).
int kq_dr_id_auto_create(int dialog_id, KQ_DR_id_symbol_t* id_symbol);
// Fills the title block's "SCALE" note of the current drawing with the scale most of its views are
// drawn at ("1:2", "3:10") and, with `part_name`, its "TITLE" note with the displayed part's name.
int kq_dr_title_fill_from_drawing(bool part_name);
#pragma GCC visibility pop
// Copies the top part's parts-list columns into the drawing part's parts list.
int KQ_DR_ID_create_plist_in_master_model(void);

// Selection of each page: the whole selection event; filters answer 1 accept, 0 reject.
int KQ_DR_UI_note_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected,
                         KQ_DR_draw_p_t draw, int selection);
int KQ_DR_UI_comp_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected,
                         KQ_DR_draw_p_t draw, int selection);
int KQ_DR_UI_view_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected,
                         KQ_DR_draw_p_t draw, int selection);
int KQ_DR_UI_id_sel_cb(int n_selected, tag_t* selected, int n_deselected, tag_t* deselected,
                       KQ_DR_draw_p_t draw, int selection);
int KQ_DR_UI_note_filter_cb(tag_t object, int type[3], KQ_DR_draw_p_t draw, int selection);
int KQ_DR_UI_comp_filter_cb(tag_t object, int type[3], KQ_DR_draw_p_t draw, int selection);
int KQ_DR_UI_view_filter_cb(tag_t object, int type[3], KQ_DR_draw_p_t draw, int selection);
int KQ_DR_UI_id_filter_cb(tag_t object, int type[3], KQ_DR_draw_p_t draw, int selection);

} // extern "C"
#pragma GCC visibility pop

#include <string>
#include <utility>
#include <vector>

namespace ortz::draft {

// The title block's named notes on the current drawing with their lines, in the order of the part.
std::vector<std::pair<std::string, std::vector<std::string>>> title_texts();
// Writes those texts into the notes of the same names on the current drawing (a template put in
// place of another takes the drafter's texts), all but what the drawing itself states: the scale
// and, with `part_name`, the title a component drawing takes from its part.
int restore_title_texts(const std::vector<std::pair<std::string, std::vector<std::string>>>& texts,
                        bool part_name);

// The names of a tool's sides in view and part names, and the letters of its fixed and moving
// halves: core and cavity for the mold application (code 1), bottom and top half for the others.
struct SideNames {
    const char* core;
    const char* cavity;
    const char* fixed;
    const char* moving;
};

inline SideNames side_names_of(int application) {
    if (application == ortz::kMoldApp) return {"CORE", "CAVITY", "a", "b"};
    return {"BOTTOMHALF", "TOPHALF", "top", "bottom"};
}

} // namespace ortz::draft
