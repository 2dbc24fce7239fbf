// The library's own operations beside those of ortzcomint/std_data_layer.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_data_layer.h"

#include <string>

extern "C" {
/* Parent-title cache of the PARENT menu: the part file name found for a title (0 and name, 257
   bytes) or -1 when not cached. */
int zb_std_ask_cached_parent(const char* title, char* name);
void zb_std_put_cached_parent(const char* title, const char* name);
}

namespace ortz {
// The part name of a number / number of a name, as strings.
std::string part_name_of_number(const std::string& number);
std::string part_number_of_name(const std::string& name);
// The current data sheet itself (rows owned by the module).
sheet_table* current_data_sheet();
// True when the current sheet was read from `spec` by the part choice and nothing has changed it
// since: it is then handed over (once) to the dialog fill instead of being read a second time,
// with no record chosen.
bool take_fresh_data_sheet(const char* spec);
// The loaded part of a (display) part name: number, encoded, found. NULL_TAG when none.
tag_t loaded_part_of_name(const std::string& name);

// How a row after the field names of a sheet reads: a record, a row passed over (no first cell,
// as a blank row) or the end of the records (a section keyword).
enum class RecordRow { record, blank, end };
RecordRow record_row_kind(const sheet_table* sheet, int row);
// Reads a part's data sheet and checks that it reads as the spreadsheet shows it: "" when it
// does (the table then holds it), else why not, naming the sheet, row or column (the table is
// then empty).
std::string read_part_data_sheet(const char* spec, sheet_table* table);
// Why a workbook read answered `rc` (a SHEET_ERR_ code), as the data sheet's refusal tells it:
// naming the workbook of `spec` and what to do.
std::string sheet_read_refusal(int rc, const std::string& spec);
// Why the record chosen of a part's data sheet cannot make the part ("" when it can): a field its
// expressions take is empty in it, named by its cell.
std::string chosen_record_fault(const sheet_table* sheet);
// Why the part chosen in the dialog cannot be added ("" when its data sheet was read): kept from
// the dialog fill until the next part is chosen, so that OK and Apply refuse.
const std::string& unusable_data_sheet();
void set_unusable_data_sheet(const std::string& why);
} // namespace ortz
