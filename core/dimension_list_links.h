// Private stand-ins for the option and scale caches, the grey-out of option and scale items and
// the comment and catalog label, which the dimension list reads and calls. They carry the names
// of the operations they stand for; joining means dropping the namespace.
#pragma once

#include <string>

namespace ortz::dimlist_standin {

// Main scale slot labels (0..9) and the extra scale cache's labels and count.
int kq_get_SCALE_main_lab(int slot, char* text);  // text: 80 bytes
int kq_ask_SCALE_extra_count();
std::string extra_scale_label(int slot);
// The main parameter table (50 slots): name of a slot, value put into a slot.
int kq_get_main_para_name(int slot, char* name);  // name: 80 bytes
int kq_put_main_para_value(int slot, const char* value);
// Sensitivity of the option or scale item showing a field.
int zb_std_grey_option_scale(int dialog, const char* field, int sensitive);
// Comment and catalog label of the standard-part dialog.
int zb_set_comment_and_catalog(int dialog);

// Filling the stand-in tables (tests).
void set_scale_main_label(int slot, const std::string& name);
void set_option_label(int slot, const std::string& name);
void set_extra_scale_labels(const std::string* labels, int count);
void set_main_para_name(int slot, const std::string& name);
std::string main_para_value(int slot);
void reset();

} // namespace ortz::dimlist_standin
