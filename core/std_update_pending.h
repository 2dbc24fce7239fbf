// Operations of the update chain that other parts of the engine provide and that are not joined
// in yet: the batch expression update, formula rows and inter-table values, sheet attributes,
// rounding and comma lists, rule-language rules, saving the dialog's choices, variable
// replacement from the dimension list and the catalog text table. The declarations follow the
// real ones; std_update_pending.cpp holds the least of each that the chain needs. When the real
// operations are in, this header includes their headers instead and the .cpp goes.
#pragma once

#include "ortzshare/sheet.h"
#include "qx/core_types.h"

#include <string>
#include <vector>

int zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values);
int zb_expression_update(const std::string& part_name, const sheet_table* sheet, const std::vector<std::string>& names,
                         const std::vector<std::string>& values);
int zb_expression_update1(const std::string& part_name, const sheet_table* sheet, const std::vector<std::string>& names,
                          const std::vector<std::string>& values);
int zb_std_inter_table_value(const sheet_table* sheet, const std::vector<std::string>& names,
                             std::vector<std::string>& values);
int zb_add_attributes(const sheet_table* sheet, const std::vector<std::string>& names,
                      const std::vector<std::string>& values);
int zb_exp_round(sheet_table* sheet, const std::vector<std::string>& names, const std::vector<std::string>& values);
int zb_get_enum_val(const std::string& name, std::string& value, const std::string& condition);
extern "C" int zb_std_qn_attributes(sheet_table* sheet);
extern "C" int zb_std_qn_create_child_rule(sheet_table* sheet, int update);
extern "C" int zb_save_standard_ui(int dialog, tag_t object);
int kq_replace_var_01(int dialog, int source, const std::string& text, const sheet_table* sheet, std::string& result);

namespace ortz::pending {
// The catalog text table: 15 slots of at most 149 characters.
void set_catalog_text(int slot, const std::string& text);
std::string catalog_text(int slot);
} // namespace ortz::pending
