// Callback tables of the two standard-part dialogs.
#pragma once

#include "qx/styler.h"

#include <string>
#include <vector>

namespace ortz {
// The mold table ("zb_standard_ui.dlg") or the die table ("svx_standard_ui.dlg"); *count gets the
// number of entries, the end marker included.
QX_STYLER_callback_info_t* std_dialog_table(bool die, int* count);

// The entries of a list or option item of the open dialog (none when they cannot be read).
std::vector<std::string> dialog_entries(int dialog, const char* item);
} // namespace ortz
