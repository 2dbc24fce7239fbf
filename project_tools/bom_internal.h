// Small helpers shared by the bill-of-materials files: the host session bracket and the
// information dialogs of the command.
#pragma once

#include "core/host_session.h"
#include "ortzcomint/bom.h"
#include "ortzcomint/bom_export.h"
#include "qx/core_types.h"

#include <string>

namespace ortz::bom {

// Opens the host session; closes it again on every way out when the open worked.
using SessionGuard = ortz::HostSession;

// An information dialog: the text is translated, "\n" splits it into lines.
void information(const char* title, const std::string& text);

// A string attribute of an object; false when the object lacks it.
bool string_attribute(tag_t object, const std::string& title, std::string* value = nullptr);
bool has_attribute(tag_t object, const std::string& title);

// Full file name of a loaded part ("" when it cannot be asked).
std::string part_file_name(tag_t part);

inline constexpr const char* kBomTitle = "Bill of Material";

} // namespace ortz::bom

extern "C" {
/* Index of the last read-only (kind 2) column met by the latest zb_get_plist_field_info; -1 when
   that read met none. */
int zb_bom_ask_last_read_only_column(void);
}

/* The two parts-list attribute titles, built when the library is loaded and destroyed when it is
   unloaded: "PLIST_IGNORE_MEMBER" and "PLIST_IGNORE_SUBASSEMBLY". */
extern const std::string zb_plist_ignore_member_title;
extern const std::string zb_plist_ignore_subassembly_title;

#ifdef ORTZ_LEGACY_BUILD
extern "C" {
/* The record editor's export: `fields` titles and attribute names, cells [field][record]; to the
   workbook (to_workbook 1) or the listing window. Answers as the two exports do. */
int zb_bom_export_records(int fields, char** titles, char** attributes, int records, char*** cells,
                          int to_workbook);
/* The record editor's hidden-part list (a string list); the record editor (legacy/) keeps it. */
char*** zb_bom_editor_hidden_list(void);
}
#endif
