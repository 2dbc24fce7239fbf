/* Workbooks handed to the spreadsheet program, and text lines written for the library. */
#ifndef ORTZSHARE_FILES_H
#define ORTZSHARE_FILES_H

#include <stdio.h>

#ifdef __cplusplus
#include <string>
extern "C" {
#endif

/* Opens a workbook in the spreadsheet program (path with an optional "::sheet", ".xs4" opening
   the ".xls" file). Here the program's part is played by the instruction-block executor: a
   workbook holding a "Temporary_Format" table has its block carried out; any other workbook is
   only recorded as opened. 0, or -1 when the workbook does not exist. */
int ORTZSHARE_sheet_edit(int application, const char* path);

/* How workbooks are written: 1, the table writer, which wants plain column names (letters,
   digits and '_' are safe everywhere; it refuses empty and repeated names). */
int ORTZSHARE_ask_spreadsheet_access_method(void);

/* Writes the strings of a string list as one line: the cells separated by a tab, an empty string
   written as "^", then a line feed. 0, or -1 for a NULL file. */
int ORTZSHARE_write_strings_to_text_file(FILE* file, char** strings);

#ifdef __cplusplus
}

namespace ortzshare {
/* Carries out the instruction block of the workbook's "Temporary_Format" table on its destination
   sheet, then removes the table and writes the workbook (other sheets kept). Returns 0 when a block
   was carried out, 1 when the workbook holds no block, a negative code when the workbook cannot be
   read or written or the block cannot be carried out (the workbook is then left unchanged). */
int run_instruction_blocks(const std::string& workbook_path);
} // namespace ortzshare
#endif

#endif
