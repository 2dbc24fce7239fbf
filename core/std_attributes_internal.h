// The library's own operations beside those of ortzcomint/std_attributes.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_attributes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ortz {
/* The rows of names/values that lie off the sheet's current record, as "NAME = VALUE": a number
   other than the record's single number, or one its number list does not hold. Rows of fields the
   sheet has not, and values or cells that are no plain numbers, are passed over. */
std::vector<std::string> off_catalog_rows(const sheet_table* sheet, const std::vector<std::string>& names,
                                          const std::vector<std::string>& values);
/* A named text pair: a record's field and its cell (or the chosen value), a sheet expression and its
   formula. */
using NamedTexts = std::vector<std::pair<std::string, std::string>>;
/* The part's sizes past what its catalog text names, one "SIZE = VALUE ..." line each:
   - a size the assembly drives (an expression whose formula reads another part's variable, "<NODE>::NAME",
     and no field of the record) is made from the blank the catalog text names: the one numeric field of
     the catalog template "<F>" that no expression reads (a punch's length L); past that blank it is told,
     with the shortest blank of the field's list in `lists` (the record's cell) that would hold it, or
     that none would;
   - a size the catalog text names itself (a template "<E>" naming a part expression, no field) lies in
     the record's one range field the template does not name (a baffle's length in L's "MIN~DEF~MAX");
     outside it is told.
   Where the template, the fields and the expressions do not pair sizes to one field, nothing is told.
   part_value gives the part's value of an expression. */
std::vector<std::string> sizes_past_catalog(
    const std::string& catalog_template, const NamedTexts& fields, const NamedTexts& expressions,
    const std::function<bool(const std::string&, double&)>& part_value, const NamedTexts& lists = {});
/* The work part's CATALOG text no longer names the catalog's size when a row lies off the record:
   " (not standard: NAME = VALUE, ...)" is added to it (cut to 132 characters), once. Its sizes past
   their catalog blank or range (sizes_past_catalog) are told by name in a warning and marked so too. */
void mark_off_catalog(const sheet_table* sheet, const std::vector<std::string>& names,
                      const std::vector<std::string>& values);
/* A placed standard part's catalog text made again from its data sheet and its present sizes, as
   its placement made it: the record is the first that holds the choices saved on the part, those
   choices stand in for the record's lists and ranges, and the text is measured against the
   catalog (mark_off_catalog: marked, and told by name when the text is not the one the part had).
   Only the CATALOG attribute is written; the
   work part comes back. "" when it was made, else why not. The sheet's current record is the one
   taken (-1 when none). */
std::string follow_catalog_text(sheet_table* sheet, tag_t part);
} // namespace ortz
