// The record conditions of a data-sheet row (see engine_conditions.h).
#include "core/engine_conditions.h"

#include "core/std_engine_internal.h"
#include "engine_update_common.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_formulas.h"
#include "ortzshare/libneeds_engine.h"
#include "qx/expressions.h"

#include <algorithm>

namespace ortz::engine {

namespace {

// Name of the temporary expression. evaluate_condition_variable creates it only when the work part
// has no expression of this name, so an existing expression called this is never overwritten or
// deleted.
constexpr const char* kConditionTempVariable = "QZP_QZP";

// The variable of a condition cell: the text after the column name with its leading blanks and
// comparison characters removed; a "<" followed somewhere by ">" opens a name token and stays.
std::string condition_variable(const std::string& cell, std::size_t op) {
    // Scanning starts at the first comparison character. For "D>= 12" with op at 1 it skips '>',
    // '=' and ' ' and returns "12". For "D=<L>" the '<' has a later '>', so scanning stops there
    // and "<L>" is kept as a token.
    std::size_t i = op;
    while (i < cell.size()) {
        const char c = cell[i];
        if (c == ' ' || c == '\t' || c == '=' || c == '>' ||
            (c == '<' && cell.find('>', i + 1) == std::string::npos))
            ++i;
        else
            break;
    }
    return cell.substr(i);
}

// A name written plain or as a token: the name without its token brackets.
std::string bare_name(const std::string& variable) {
    std::string v = trim(variable);
    // Brackets are stripped only when both ends are bracket characters, in any pairing: "{L}" and
    // "<L}" both give "L". A lone "<" stays as it is.
    if (v.size() >= 2 && (v.front() == '<' || v.front() == '{') && (v.back() == '>' || v.back() == '}'))
        return v.substr(1, v.size() - 2);
    return v;
}

// The first matching name wins, and its value at the same index is written. Names beyond the
// shorter of the two lists are ignored. On false, value is left untouched.
bool listed_value(const std::string& name, bool bare_names, const std::vector<std::string>& names,
                  const std::vector<std::string>& values, std::string& value) {
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        std::string n = names[i];
        // "##L" compares as "L". A name made only of '#' becomes empty, because npos is clamped to
        // the size and the whole name is erased.
        if (bare_names) n.erase(0, std::min(n.find_first_not_of('#'), n.size()));
        if (n != name) continue;
        value = values[i];
        return true;
    }
    return false;
}

} // namespace

std::vector<std::string> condition_row_cells(const sheet_table* sheet, int row) {
    std::vector<std::string> cells;
    // Null cells are skipped, so an index into the result counts present cells, not sheet columns.
    // The row must exist in the sheet.
    for (int c = 0; c < sheet->col_count && cells.size() < kConditionMaxCells; ++c)
        if (const char* cell = sheet->rows[row][c]) cells.emplace_back(cut(cell, kConditionCellMax));
    return cells;
}

std::string evaluate_condition_variable(tag_t work, const std::string& variable) {
    std::string text;
    // If the name tokens cannot be replaced, the raw text is evaluated instead.
    if (zb_replace_exp_name(variable, text) != 0) text = variable;
    // The temporary route is taken only when the work part has no "QZP_QZP" and creating
    // "QZP_QZP=text" succeeds. The expression is deleted whether or not its value could be read.
    // An unreadable value falls through to plain text evaluation.
    if (expression_of(work, kConditionTempVariable) == NULL_TAG &&
        SVX_MODL_create_exp((std::string(kConditionTempVariable) + "=" + text).c_str()) == 0) {
        const tag_t temp = expression_of(CONTEXT_ask_work_part(), kConditionTempVariable);
        double v = 0;
        const bool ok = temp != NULL_TAG && QX_EXP_ask_value(temp, &v) == 0;
        if (temp != NULL_TAG) QX_EXP_delete(temp);
        if (ok) return format_g(v);
    }
    double v = 0;
    if (QX_EXP_evaluate_text(work, text.c_str(), &v) == 0) return format_g(v);
    // Neither evaluation worked, so the text comes back unevaluated.
    return text;
}

Conditions build_conditions(const std::vector<std::string>& cells, tag_t work,
                            const std::vector<std::string>& names, const std::vector<std::string>& values,
                            const ConditionRules& rules) {
    Conditions out;
    std::string cumulative;
    // The first two cells are not conditions. A cell without '=', '>' or '<', or with an empty
    // variable, adds nothing.
    for (std::size_t k = 2; k < cells.size(); ++k) {
        std::string cell = cells[k];
        const std::size_t op = cell.find_first_of("=><");
        if (op == std::string::npos) continue;
        const std::string variable = condition_variable(cell, op);
        if (variable.empty()) continue;
        const std::string name = rules.bare_names ? bare_name(variable) : variable;
        if (rules.mark_locked && zb_is_exp_locked(work, name.c_str())) out.locked = true;
        std::string value;
        // Values are looked up in this order: the lists, then the stored value (when allowed),
        // then evaluation.
        if (listed_value(name, rules.bare_names, names, values, value)) {
            // Only the first element of a comma list is used.
            value = first_comma_element(value);
            if (value.find('<') != std::string::npos) {
                std::string replaced;
                if (zb_replace_exp_name(value, replaced) == 0) value = replaced;
            }
        } else if (!(rules.stored_values && stored_expression_value(work, variable, value))) {
            // A variable written as a single name token is evaluated by its name.
            value = evaluate_condition_variable(work, name != trim(variable) ? name : variable);
        }
        if (!rules.keep_text_values || sheet_field_type(value.c_str()) != SHEET_TYPE_TEXT) {
            double v = 0;
            if (kq_expression_calculate(value.c_str(), &v) == 0) value = format_g(v);
        }
        // Conditions built before this cell stay in out.
        if (value.find("&&") != std::string::npos) {
            out.refused = true;
            break;
        }
        // Each operator followed by the variable becomes that operator followed by the value: with
        // value 12, "D>=L" becomes "D>=12". ">=" is tried before ">", and once replaced, ">L" no
        // longer occurs in the cell.
        for (const char* format : {">=", ">", "=", "<=", "<"})
            replace_all(cell, cut(format + variable, kConditionCellMax),
                        cut(format + value, kConditionCellMax));
        const std::string joined = cumulative.empty() ? cell : cumulative + "&&" + cell;
        // The cell that would overflow, and every later cell, are dropped. Without refuse_overflow
        // the conditions built so far stand.
        if (joined.size() > kConditionMax) {
            out.refused = rules.refuse_overflow;
            break;
        }
        cumulative = joined;
        out.cells.push_back(cell);
        // cells keeps every accepted cell, but only the first kMaxConditions cumulative prefixes
        // are remembered.
        if (out.remembered.size() < kMaxConditions) out.remembered.push_back(cumulative);
    }
    return out;
}

} // namespace ortz::engine
