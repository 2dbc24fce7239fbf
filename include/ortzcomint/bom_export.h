/* Bill-of-materials export: the host's bill-of-materials class hands its table (a host BomData)
   to zb_bom_export_to_excel, which writes it into a new workbook made from "BOM_template.xls"
   (one table "BOM_of_<project>": the fields' attribute names, then the records) and a text
   mirror "<workbook>_of_bom.txt" beside it, then opens the workbook in the spreadsheet program.
   The electrode application may route the table to the listing window instead (customer default
   KQ_JQ_BOM_EXPORT of application 4: 1 workbook, other values the listing). */
#ifndef ORTZCOMINT_BOM_EXPORT_H
#define ORTZCOMINT_BOM_EXPORT_H

#include "ortzshare/ktdb.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

/* Status of an export that found no record to write ("All records are hidden."); no file is
   written then. */
#define ZB_BOM_EXPORT_NO_RECORDS 1

/* `bom_data` is the host's OKV::Tooling::BomData. Answers the export's status. */
int zb_bom_export_to_excel(void* bom_data);
/* Strict cleaning: every byte that is not an ASCII letter, a digit, '_' or part of a multi-byte
   character becomes '_'; blanks are removed first in both forms. A null label is left alone.
   Answers 0. */
int zb_bom_clean_column_name(char* label, bool strict);
/* Cell values of a row of `count` strings: type 2 and the string ("" for "^"), cut to the
   record's 135 characters at a whole character. *values: SM_alloc'd, freed with SM_free.
   Answers 0, or -1 for a bad argument. */
int zb_bom_make_field_values(int count, char** strings, sKTDB_Field_Value** values);
/* The host's fail message of a non-zero status in the message box keyed
   "UICompBOM_InvalidFileName"; answers the box's result (0 for status 0, nothing shown). */
int kq_bom_invalid_file_name_message(int status);

#ifdef __cplusplus
}

namespace OKV::Tooling {
class BomData;
}
/* Workbook export: 0 when written (or the file choice was cancelled), -1 no template / file box
   failure / template copy failure, ZB_BOM_EXPORT_NO_RECORDS, the project query's or the file-name
   check's status, or the table writer's status when the table cannot be created. */
int zb_bom_export_to_spreadsheet(const OKV::Tooling::BomData* bom_data, char*** cells);
/* Listing export: 0; -1 without fields or records. */
int zb_bom_export_to_listing(const OKV::Tooling::BomData* bom_data);
#endif

#pragma GCC visibility pop

#endif
