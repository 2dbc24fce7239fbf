/* Rounding of dimensions to catalog values, the catalog description, object attributes written
   from the data sheet, and the comma-list helpers used across the engine.

   Rounding rows are rows of the expression section whose first cell holds ">=": "D>=<formula>"
   picks, from the comma list that is D's value, the first catalog value not below the formula's
   value in the work part. When none is, the last value of the list is taken.

   Option-button marks: the work part's string attribute "ZB_OPTION_BUTTON" lists elements
   "expression:NAME" (a comma list when the value is a list); when the expression evaluates below
   0.0001 the token "<NAME>" of a description or attribute template becomes "-". */
#ifndef ORTZCOMINT_STD_ROUNDING_H
#define ORTZCOMINT_STD_ROUNDING_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

/* Size of the catalog description buffer of zb_ask_catalog_attribute. */
#define ZB_CATALOG_ATTR_SIZE 1024
/* Size of the value buffer of zb_get_enum_val (the candidate is cut to 249 characters). */
#define ZB_ENUM_VALUE_SIZE 250

#ifdef __cplusplus
#include <string>
#include <vector>
extern "C" {
#endif

/* Rounds the dimensions (parallel string lists) by the sheet's rounding rows and updates the
   model: the update's status, 0 when the sheet has no expression rows. The lists are not changed. */
int zb_exp_round(sheet_table* sheet, char** names, char** values);
/* Picks an element of the comma list in value (ZB_ENUM_VALUE_SIZE bytes) by the condition on
   name: operators ">=", ">" and "==" take the first element that satisfies it, the others the
   last. A value that is not a number list, or a condition on another name, is left alone (0).
   -1 when the condition has no operator, or when no element satisfies it (value then holds the
   list's last element). */
int zb_get_enum_val(const char* name, char* value, const char* condition);
/* The catalog description of string lists into text (ZB_CATALOG_ATTR_SIZE bytes, cut to 1023
   characters). -1 when either list is empty. */
int zb_ask_catalog_attribute(sheet_table* sheet, char** names, char** values, char* text);
/* Writes the object-attribute rows of the sheet. The status of the last node lookup made: 0 when
   it found its part, and 0 when no row names a node. A row without a node writes to the work part. */
int ORTZCOM_assign_object_attributes(sheet_table* sheet, char** names, char** values);
/* The non-empty elements of a comma list (not trimmed) appended to *list; 0. */
int zb_split_enum_value(const char* text, char*** list);

#ifdef __cplusplus
}

int zb_exp_round(sheet_table* sheet, const std::vector<std::string>& names,
                 const std::vector<std::string>& values);
int zb_get_enum_val(const std::string& name, std::string& value, const std::string& condition);
/* The catalog description: lines "title = text" joined by line breaks; 0. */
int zb_get_catalog_attribute(sheet_table* sheet, const std::vector<std::string>& names,
                             const std::vector<std::string>& values, std::string& text);
int ORTZCOM_assign_object_attributes(sheet_table* sheet, const std::vector<std::string>& names,
                                     const std::vector<std::string>& values);
/* The character-array form: the elements, and their number. */
int zb_split_enum_value(const std::string& text, std::vector<std::string>& list);

#endif

#pragma GCC visibility pop

#endif
