/* String attributes of a standard part: those its data sheet's attribute section lists, and the
   project's customised attributes of "custom_attr_template.xls". */
#ifndef ORTZCOMINT_STD_ATTRIBUTES_H
#define ORTZCOMINT_STD_ATTRIBUTES_H

#include "ortzshare/sheet.h"

#pragma GCC visibility push(default)

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
typedef unsigned int tag_t;
#endif

#ifdef __cplusplus
#include <string>
#include <vector>

/* Writes the object attributes of the data sheet, then each attribute-section row (title, value
   template with name tokens filled from the lists) on the work part, or for a title "NODE::TITLE"
   on the loaded part that carries the node attribute NODE (rows whose part is not found or not
   loaded are passed over). Values are trimmed, "<" ">" become "[" "]", empty values are not
   written, long ones are cut to 132 characters. A CATALOG row writes "*CATALOG" when only that one
   exists and loses every "None". Always 0. */
int zb_add_attributes(const sheet_table* sheet, const std::vector<std::string>& names,
                      const std::vector<std::string>& values);
int zb_add_attributes(const sheet_table* sheet, char** names, char** values);

/* Writes the customised attributes of the template on the part: literal values, or "<ZB_TOP>::T"
   copying attribute T of the project's top part ("ZB_TOP" in the mold application, "SVX_PROJECT"
   in the die application). Titles among `excluded` (compared without a leading "#") are not
   written. 0 after the template was read; -1 in other applications, without a top part, for an
   empty excluded list, when the top part's attributes cannot be read (warning "Attributes errors
   occured"), without a template file, or when it cannot be read (warning "Read spreadsheet %s
   errors"). The array form returns -1 for a NULL array. */
int zb_get_customize_attrs(tag_t part, const std::vector<std::string>& excluded);
int zb_get_customize_attrs(tag_t part, char** excluded);

#endif

#pragma GCC visibility pop

#endif
