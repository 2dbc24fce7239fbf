// The add loop of standard parts (std_add_loop.cpp): one copy a pass, or the single pass that edits
// the named part. The steps below that are virtual are the ones another road through the loop takes
// its own way: the data-sheet stepper's road (std_add_debug.cpp) places the library file itself,
// without an install, an undo step, the checks and the measures of the dialog's road.
#pragma once

#include "ortzcomint/std_add.h"
#include "ortzshare/sheet.h"
#include "qx/core_types.h"
#include "qx/taglist.h"

#include <string>
#include <utility>
#include <vector>

namespace ortz::placement {

// What a pass changed, taken back when the part's sheet update fails: the pass's undo mark (set
// before the install or the edit), undone when the site's automatic undo is on (its preset), and
// the part file the install made for it.
struct PassUndo {
    int mark = 0;
    bool marked = false;
    void set();
    void keep();
    // True when the pass's changes were taken back.
    bool take_back();
    ~PassUndo() { keep(); }
};

// The pockets of the file's part held off ("supp_pock" 0) while the part changes: on again when
// the change is done and on every way out, except after the pass was taken back (the undo brought
// them back as they were).
class PocketsHeldOff {
public:
    explicit PocketsHeldOff(const std::string& file);
    PocketsHeldOff(const PocketsHeldOff&) = delete;
    PocketsHeldOff& operator=(const PocketsHeldOff&) = delete;
    ~PocketsHeldOff() { on(); }
    void on();
    void taken_back() { held_ = false; }

private:
    std::string file_;
    bool held_ = true;
};

class AddLoop {
public:
    AddLoop(int d, kq_std_client_data* c, sheet_table* s, qx_list_p_t l);
    virtual ~AddLoop() = default;
    AddLoop(const AddLoop&) = delete;
    AddLoop& operator=(const AddLoop&) = delete;

    // The dialog's road: the names and values of the dialog, the library file given. Non-zero: refused.
    int start(const char* library_file);
    void run();

protected:
    int dialog;
    kq_std_client_data* client;
    sheet_table* sheet;
    qx_list_p_t list;
    int app;
    bool managed;
    int name_mode = 0, pass_mode = 0;
    bool tog_int_new = false;
    std::string file, start_file, current_name;
    std::vector<std::string> names, values;
    int code = -1;
    double origin[3] = {0, 0, 0};
    double axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t point_object = NULL_TAG, plane_object = NULL_TAG;
    tag_t parent;
    tag_t datum_point = NULL_TAG;
    tag_t previous_occurrence = NULL_TAG;
    std::string refset_name;
    int method_code;
    tag_t saved_display = NULL_TAG;
    std::string library;    // the caller's library file
    bool made_file = false; // the last install copied the library model into a file of its own

    // ---- the steps of a road ----
    // The single pass that edits the named part; false ends the loop.
    virtual bool edit_pass(tag_t& occurrence);
    // The part named in PARENT (when loaded) becomes the parent and the work part.
    virtual void follow_parent_item();
    // A position that neither picks nor is mated by the data sheet: true when the part may go to the
    // absolute origin.
    virtual bool confirm_origin_placement() const;
    // The pick of the pass's position; false ends the loop, *last is set when this is the last pass.
    virtual bool pick(bool& last);
    // The copy of this pass added to the parent (`undo` set before a new part is made): the instance
    // and its part, or NULL_TAG, which ends the loop.
    virtual tag_t add_copy(tag_t& part, PassUndo& undo);
    // What is done to a copy once it is added, before its occurrence is shown.
    virtual void after_add(tag_t instance, tag_t part);
    // What is done to the occurrence of a copy before it is highlighted.
    virtual void before_show(tag_t occurrence, tag_t part);
    // The first copy of a new part: its name and its sheet update; false ends the loop.
    virtual bool finish_first_copy(tag_t occurrence, tag_t instance, tag_t part, PassUndo& undo,
                                   const std::string& shown_before);
    // A further copy of a part placed in this loop.
    virtual void further_copy(tag_t occurrence, tag_t part);
    // The mating or reposition the position code asks for after the copy is placed.
    virtual void position_placed_copy(tag_t occurrence, tag_t instance);
    // The placed occurrence shown at the end of its pass (whatever the pass's callbacks did to it).
    virtual void show_after_pass(tag_t occurrence);
    // The die application's component type of a placed copy.
    virtual void write_component_type(tag_t part);
    // True when the data sheet's mating runs for the placed copy.
    virtual bool mates_from_sheet() const;
    // The checks of a placed copy at the end of its pass (cooling).
    virtual void check_placed(tag_t occurrence);
    // True when a copy placed by POINT gets an associative point position.
    virtual bool point_associative() const;

    // ---- shared by the roads ----
    // A placement pass: false ends the loop. *last is set when this is the last pass.
    bool place_pass(tag_t& occurrence, tag_t& instance, tag_t& part, bool first, bool& last);
    // The first pass's position (POSITION) and the points picked for the sheet; false ends the loop.
    bool read_first_position();
    bool end_of_pass(tag_t occurrence, tag_t instance, tag_t part);
    // The die application's instance of the edited part, remembered by the edit.
    void remember_edited_instance();

private:
    // A further copy of a baffle measured where it stands.
    void measure_other_baffle(tag_t occurrence, tag_t part);
    tag_t install(tag_t& part);
    tag_t install_managed(tag_t& part);
    tag_t add_installed_component(const std::string& installed, const char* refset,
                                  const std::string& component) const;
    bool family_ending(const std::string& template_file);
    void prefer_chosen_member();
    // The sheet's attributes written again on the part (a baffle's catalog text after its length
    // was cut to the parting surface).
    void refresh_attributes(tag_t part) const;
    // After an edit: pockets cut loose from the part's old size are not changed with it; the user
    // is told so.
    void tell_stale_pockets() const;
    // A screw's clearance hole fitted to the part under its head where it was first placed; the
    // user is told when that cannot be done or when the screw does not reach past that part.
    void fit_clearance(tag_t occurrence, tag_t part) const;
    // Another instance of a fitted screw: the user is told when the part under its head needs
    // another clearance length than the one the screw's part has.
    void tell_other_clamp(tag_t occurrence) const;
    // A die button placed under a round punch of another size, or a round punch placed over such
    // a button: the user is told the clearance the button leaves a side against the die's, or
    // that the punch would cut into it.
    void tell_button_mismatch(tag_t occurrence, tag_t part) const;
    // The sheet's expression rows with the dialog's values put in: (row name, value) in order.
    std::vector<std::pair<std::string, std::string>> sheet_expression_rows() const;
    std::string sheet_expression_value(const char* name) const;
    // An ejector pin's head put onto the ejector plate under the origin (head thickness given):
    // the origin and the instance move; false when no plate lies under it.
    bool seat_on_ejector_plate(tag_t instance, double head);
    void mark_family_member(tag_t member);
    // True when the file a rename would make is already loaded, so the copy must be a clone.
    bool rename_target_loaded() const;
};

} // namespace ortz::placement
