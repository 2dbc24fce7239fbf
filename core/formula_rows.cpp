// Formula rows of a data sheet's expression section, and inter-table values taken from a record
// of a second spreadsheet.
#include "ortzcomint/std_formulas.h"

#include "core/engine_conditions.h"
#include "core/host_helpers.h"
#include "engine_update_common.h"
#include "ortzcomint/die_variants.h"
#include "ortzcomint/std_batch_update.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/datafile.h"
#include "qx/expressions.h"
#include "qx/journal_expr.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/undo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace ortz::engine;

// The first node of a value that still refers to another part through an angle-bracket node
// ("<NODE>::NAME") after its node tokens were replaced: no part answered that node. The project
// variable nodes are resolved later from the variable sheet and are not counted. Empty when none.
std::string unresolved_node(const std::string& value) {
    // Each "::" is checked, but only one directly after '>' ends a bracketed node. For example, in
    // "2*<BODY>::L" the "::" at 8 follows '>' at 7, the '<' is found at 2, and the node is
    // substr(3, 8-2-2=4) = "BODY".
    for (std::size_t at = value.find("::"); at != std::string::npos; at = value.find("::", at + 2)) {
        if (at == 0 || value[at - 1] != '>') continue;
        std::size_t open = value.rfind('<', at - 1);
        if (open == std::string::npos) continue;
        std::string node = value.substr(open + 1, at - 2 - open);
        // A node that is empty or holds a bracket or quote is not a single node reference, so the
        // search moves on to the next "::".
        if (node.empty() || node.find_first_of("<>\"") != std::string::npos) continue;
        if (node == "ZB_VAR" || node == "KQ_VAR" || node == "SVX_VAR" || node == "SVX_DB") continue;
        return node;
    }
    return "";
}

// The part's name as a user knows it: the file name without its folder and ".prt".
std::string shown_part_name(const std::string& part_name) {
    std::string name = part_name;
    // Both slash kinds are cut, so "C:\parts\lid.prt" and "parts/lid.prt" both become "lid.prt".
    if (std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    // The extension test ignores case through upper and needs at least one character before it, so
    // "lid.PRT" gives "lid" but a bare ".prt" is kept whole.
    if (name.size() > 4 && upper(name.substr(name.size() - 4)) == ".PRT") name.resize(name.size() - 4);
    return name;
}

// Why the batch of formula rows failed: the first row the host refuses or whose value does not
// evaluate, as "NAME=FORMULA: reason"; empty when no row is to blame (the model update itself).
// The rows are offered again one after the other under a mark of their own, which is undone.
std::string failed_row(const std::vector<std::string>& row_names, const std::vector<std::string>& row_values,
                       const std::vector<std::string>& batch_names,
                       const std::vector<std::string>& batch_values) {
    const tag_t work = CONTEXT_ask_work_part();
    // Formats a row with its sheet name and original formula, not the replaced batch text, plus
    // the host's reason for the code.
    auto row_text = [&](std::size_t i, int code) {
        const std::string reason = ortz::fail_text(code);
        return row_names[i] + "=" + (i < row_values.size() ? row_values[i] : "") + ": " + reason;
    };
    int mark = 0;
    // Without a mark the trial edits could not be taken back, so no row is blamed.
    if (UNDO_TQ_set_mark(QX_UNDO_invisible, "Check expressions", &mark) != 0) return "";
    std::string found;
    std::vector<std::pair<std::size_t, tag_t>> edited;
    // Batch entries and sheet rows share indices because formula_rows pushes one batch entry per
    // sheet row. Trying stops at the first edit the host refuses.
    for (std::size_t i = 0; found.empty() && i < batch_names.size() && i < row_names.size(); ++i) {
        // Inter-part names and empty values are not tried here.
        if (batch_names[i].find("::") != std::string::npos || batch_values[i].empty()) continue;
        // Leading '#' and '*' characters are dropped before the lookup, and a name made only of
        // them is skipped.
        const std::size_t start = batch_names[i].find_first_not_of("#*");
        if (start == std::string::npos) continue;
        const tag_t exp = expression_of(work, batch_names[i].substr(start));
        if (exp == NULL_TAG) continue;
        if (int rc = QX_EXP_edit_right_side(exp, batch_values[i].c_str()); rc != 0) found = row_text(i, rc);
        edited.emplace_back(i, exp);
    }
    // Values are asked only after all edits are in, so a row that refers to a later row is
    // evaluated with that row already set. The first row whose value fails is named.
    for (const auto& [i, exp] : edited) {
        double value = 0;
        if (!found.empty()) break;
        if (int rc = QX_EXP_ask_value(exp, &value); rc != 0) found = row_text(i, rc);
    }
    // Every trial edit is rolled back to the mark, and the invisible mark is then removed.
    UNDO_TQ_undo_to_mark(mark, nullptr);
    UNDO_TQ_delete_mark(mark, nullptr);
    return found;
}

// The sheet's expression rows have their names and formulas replaced and are sent as one batch.
// die_names selects the inter-part update and is passed negated to the name replacement. The
// function returns 0 on success or when there are no rows, and -1 after telling the user of a
// failure.
int formula_rows(const std::string& part_name, const sheet_table* sheet,
                 const std::vector<std::string>& names, const std::vector<std::string>& values,
                 bool die_names) {
    int mark = 0;
    // If the visible mark cannot be set, the update still runs but cannot be rolled back on
    // failure.
    bool marked = UNDO_TQ_set_mark(QX_UNDO_visible, "Update expressions", &mark) == 0;
    StringList firsts, seconds;
    // A null sheet counts as having no rows.
    int rows = sheet ? sheet_get_keyword_list(sheet, SHEET_KEY_EXPRESSION, &firsts.list, &seconds.list) : -1;
    // With nothing to update, the mark is dropped so no empty undo step is left.
    if (rows <= 0) {
        if (marked) UNDO_TQ_delete_mark(mark, nullptr);
        return 0;
    }
    StringList list_names(names), list_values(values);
    std::vector<std::string> row_names = to_vector(firsts.list), row_values = to_vector(seconds.list);
    std::vector<std::string> batch_names, batch_values;
    bool unresolved = false;
    std::string unresolved_row; // the first row naming a part that is not there
    for (std::size_t i = 0; i < row_names.size(); ++i) {
        std::string formula = i < row_values.size() ? row_values[i] : "";
        std::string value;
        // If the name replacement fails, the raw formula goes on to the value replacement.
        if (zb_replace_exp_name(formula, value) != 0) value = formula;
        value = zb_replace_exp_val(value, list_names.list, list_values.list);
        // A row whose value names a part that is not there would silently keep the part's old
        // size: the update fails and says so.
        if (std::string node = unresolved_node(value); !node.empty()) {
            ORTZSHARE_printf("No part for <%s> in %s=%s\n", node.c_str(), row_names[i].c_str(),
                             formula.c_str());
            // Every unresolved row is printed, but only the first is kept for the message box.
            if (!unresolved) unresolved_row = row_names[i] + "=" + formula + ": no part for <" + node + ">";
            unresolved = true;
        }
        std::string name;
        // Row names go through the same two replacements as the formulas, falling back to the raw
        // name.
        if (zb_replace_exp_name(row_names[i], !die_names, name) != 0) name = row_names[i];
        name = zb_replace_exp_val(name, list_names.list, list_values.list);
        batch_names.push_back(name);
        batch_values.push_back(value);
    }
    // The batch is sent even when a row is unresolved, and that success is turned into failure
    // below.
    int rc = die_names ? ::zb_update_expression_include_interpart(batch_names, batch_values)
                       : zb_update_expression(batch_names, batch_values);
    if (rc == 0 && unresolved) rc = -1;
    if (rc != 0) {
        char text[512];
        // The part name is cut to 256 characters so the translated message fits in 512 bytes, and
        // snprintf truncates anything beyond that.
        std::snprintf(text, sizeof text, QX_MSG_translate("Failed to update %s expressions"),
                      cut(ortz::one_separator(shown_part_name(part_name)), 256).c_str());
        std::string told = text;
        // A row the host blames is shown in preference to the unresolved row.
        std::string row = failed_row(row_names, row_values, batch_names, batch_values);
        if (row.empty()) row = unresolved_row;
        if (!row.empty()) told += "\n" + row;
        message_box(told);
        // The whole update is undone only when auto_undo allows it and the mark exists. Otherwise
        // the mark stays, so the user can undo it.
        if (auto_undo() && marked) {
            UNDO_TQ_undo_to_mark(mark, nullptr);
            UNDO_TQ_delete_mark(mark, nullptr);
        }
        return -1;
    }
    // On success only the mark is removed, and the edits stay.
    if (marked) UNDO_TQ_delete_mark(mark, nullptr);
    return 0;
}

// The conditions searched from the longest down; true when one found a record (now current).
bool search_longest_first(sheet_table* table, const std::vector<std::string>& remembered) {
    // Counting down from the last entry tries the longest condition first. With three remembered
    // conditions, indices 2, 1 and 0 are tried in that order.
    for (std::size_t i = remembered.size(); i-- > 0;)
        if (sheet_search_record(table, remembered[i].c_str(), nullptr, nullptr) > 0) return true;
    return false;
}

} // namespace

// Uses plain name replacement and the ordinary batch update.
int zb_expression_update(const std::string& part_name, const sheet_table* sheet,
                         const std::vector<std::string>& names, const std::vector<std::string>& values) {
    return formula_rows(part_name, sheet, names, values, false);
}

// Uses the inter-part batch update.
int zb_expression_update1(const std::string& part_name, const sheet_table* sheet,
                          const std::vector<std::string>& names, const std::vector<std::string>& values) {
    return formula_rows(part_name, sheet, names, values, true);
}

// A null part name is treated as empty.
int zb_expression_update(const char* part_name, const sheet_table* sheet, char** names, char** values) {
    return zb_expression_update(part_name ? part_name : "", sheet, to_vector(names), to_vector(values));
}

int zb_expression_update1(const char* part_name, const sheet_table* sheet, char** names, char** values) {
    return zb_expression_update1(part_name ? part_name : "", sheet, to_vector(names), to_vector(values));
}

// Reads each row below the inter-table keyword, up to the next keyword. Cell 0 names the target
// expression and column, and cell 1 names the second sheet. The field from the record found is
// written into the matching entry of values and into the work part's expression.
int zb_std_inter_table_value(const sheet_table* sheet, const std::vector<std::string>& names,
                             std::vector<std::string>& values) {
    // Having no sheet or no inter-table section is not an error, so the function returns 0.
    if (sheet == nullptr) return 0;
    int key_row = sheet_ask_keyword_row(sheet, SHEET_KEY_INTER_TABLE);
    if (key_row < 0) return 0;
    tag_t work = CONTEXT_ask_work_part();
    for (int r = key_row + 1; r < sheet->row_count; ++r) {
        if (sheet->rows[r] == nullptr) continue; // a row without cells is passed over
        const char* first = sheet->rows[r][0];
        if (first == nullptr) continue;
        // The next keyword ends the section.
        if (sheet_str_is_keyword(first)) break;
        std::vector<std::string> cells = condition_row_cells(sheet, r);
        // A row needs at least three cells: target, sheet and one or more further cells.
        if (cells.size() < 3) continue;
        ConditionRules rules;
        rules.bare_names = rules.mark_locked = rules.refuse_overflow = true;
        Conditions conditions = build_conditions(cells, work, names, values, rules);
        // Locked or refused conditions, or none remembered, skip the row.
        if (conditions.locked || conditions.refused || conditions.remembered.empty()) continue;
        sheet_table table{};
        // The second sheet is read again for each row and released after it.
        if (!read_named_sheet(sheet, cells[1], &table)) continue;
        if (search_longest_first(&table, conditions.remembered)) {
            char* exp_name = nullptr;
            char* column = nullptr;
            // Both the expression name and the column must come back from the dissection.
            if (QX_EXP_dissect_string(cells[0].c_str(), &exp_name, &column) == 0 && exp_name && column) {
                std::string target = trim(exp_name), field = trim(column);
                // The buffer holds kConditionCellMax characters plus the terminator.
                char cell[kConditionCellMax + 1] = "";
                if (sheet_get_field_value(&table, field.c_str(), cell, sizeof cell) == 0) {
                    std::string value = cell;
                    for (const std::string& condition : conditions.cells)
                        ::zb_get_enum_val(field, value, condition);
                    // Only the first matching name is updated. A target absent from names leaves
                    // values unchanged but may still set the expression.
                    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
                        if (names[i] == target) {
                            values[i] = value;
                            break;
                        }
                    // A host error is printed and the remaining rows are still processed.
                    if (expression_of(work, target) != NULL_TAG) {
                        try {
                            qx::ExpressionCollection(work).find(target).set_right_side(value);
                        } catch (const qx::HostError& e) {
                            ORTZSHARE_printf("Inter-table value %s=%s: error %d\n", target.c_str(),
                                             value.c_str(), e.Code());
                        }
                    }
                }
            }
            QX_free(exp_name);
            QX_free(column);
        }
        sheet_release_memo(&table);
    }
    // One model update runs after all rows, even when no row matched.
    ZB_MODL_update(0, "");
    return 0;
}

int zb_std_inter_table_value(const sheet_table* sheet, char** names, char** values) {
    std::vector<std::string> v = to_vector(values);
    std::size_t count = v.size();
    int rc = zb_std_inter_table_value(sheet, to_vector(names), v);
    // Values are copied back into the C array only on success and when the vector kept its length,
    // so exactly as many entries are written as were read.
    if (rc == 0 && v.size() == count) copy_back(v, values, count);
    return rc;
}
