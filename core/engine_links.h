// The engine's other operations as the update steps call them (the die application's expression
// updates, comma-list picking, option-button marks, object attributes, the dimension list, the
// option and scale caches and the scale items): thin adapters to std::string and lists.
#pragma once

#include "ortzshare/sheet.h"
#include "qx/core_types.h"

#include <string>
#include <vector>

namespace ortz::update_links {

// ---- die application's expression updates ----
// Sets one expression: target "part::name" (quotes around part allowed) in that loaded part,
// or a plain name in `part` (0: the work part). Leaves the part it set as the work part. 0, or -1 /
// the host's code.
int SVX_update_exp_include_interpart(tag_t part, const std::string& target, const std::string& value);
// The die application's batch updates: each pair through SVX_update_exp_include_interpart, then
// the model update. 0 or the first failure code.
int SVX_zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values);
int zb_update_expression_include_interpart(const std::vector<std::string>& names, const std::vector<std::string>& values);

// ---- comma lists, option buttons and object attributes ----
// Picks from a number list the element that the condition on `name` accepts. 0, or -1 when the
// condition has no operator or no element satisfies it (value then holds the last element).
int zb_get_enum_val(const std::string& name, std::string& value, const std::string& condition);
// The tokens of switched-off option buttons of the work part replaced by "-" in a template.
std::string apply_option_button_marks(const std::string& text);
// Object attributes of the data sheet: nothing is written here. 0.
int ORTZCOM_assign_object_attributes(const sheet_table* sheet, char** names, char** values);

// ---- dimension list (LIST_DIM rows "name = value") ----
int zb_ask_dim(int dialog, std::vector<std::string>& names, std::vector<std::string>& values);
int zb_add_dim_list(int dialog, const std::string& assignment);
int zb_delete_dim_list(int dialog, const std::string& name);

// ---- option and scale caches, catalog texts ----
int main_option_count();
int main_scale_count();
int extra_option_count();
int extra_scale_count();
void set_extra_scale_count(int n);
// Slot of an extra option by label, -1 when not cached.
int zb_get_option_cache(const std::string& label, std::string* value);
// Puts label/value into the extra option cache (appended or replaced); the slot, -1 when full.
int zb_put_option_cache(const std::string& label, const std::string& value);
// The extra option slot whose label is `label` gets a new label and value. -1 when none.
int relabel_extra_option(const std::string& label, const std::string& new_label, const std::string& value);
int extra_scale_slot(const std::string& label, double* value);
int zb_put_scale_cache(const std::string& label, double value, double step, double minimum, double maximum,
                       const std::string& range);
void zb_init_extra_scale_cache();
void set_catalog_text(int slot, const std::string& text);
std::string catalog_text(int slot);

// ---- option cascade and scale items ----
// Variable tokens of text replaced from the dialog's dimension list. 0 when tokens were replaced,
// 1 when there were none, -1 when a token has no row.
int kq_replace_var_01(int dialog, const std::string& text, int source, std::string& result);
// minimum~[default~]maximum[+step][*]: the evaluated ends. has_default tells whether a default came.
int kq_range_sperate_01(int dialog, const std::string& text, int source, double* minimum, double* deflt,
                        bool* has_default, double* maximum, double* step);
int kq_scale_setting(int dialog, int item, const std::string& label, double value, double minimum, double maximum,
                     double step);
// Fills option item n with the choices, preselecting the option cache's value (else the first),
// and caches the choice.
int zb_change_option_01(int dialog, int item, const std::string& label, const std::vector<std::string>& choices);
void zb_show_extra_opt_label(int dialog);
void zb_hide_extra_scale_label(int dialog);


} // namespace ortz::update_links
