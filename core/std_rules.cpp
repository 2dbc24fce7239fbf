// Rule-language rules and the child rule of a data sheet.
#include "ortzcomint/std_rules.h"
#include "core/std_rules_internal.h"
#include "core/text_edit.h"

#include "ortzcomint/std_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/rules.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <string>
#include <vector>

namespace {

// Only the first ten non-empty cells of a row are gathered, and a row needs three of them (name,
// type, formula) to count.
constexpr int kRuleMaxCells = 10;
constexpr std::size_t kRuleCellMax = 249;
constexpr std::size_t kRuleFormulaMax = 1024;
// The limit, quotes included, for STRING values of attribute rules; STRING values of the child
// rule are quoted with no limit.
constexpr std::size_t kStringMax = 511;
// The size of the buffer a field value is read into, terminator included.
constexpr std::size_t kFieldValueMax = 1024;
constexpr const char* kMissingVariable = "Cannot find variable in QN_CHILD_RULE";

using ortz::cut;

using ortz::upper;

// One usable row of a rule section. The type is upper-cased on reading, so the comparisons with
// "LIST" or "STRING" ignore case.
struct RuleRow {
    std::string name, type, formula;
};

// The rule rows of a section (rows with fewer than three non-empty cells passed over). False
// when the sheet has no such section.
bool rule_rows(const sheet_table* sheet, int id, std::vector<RuleRow>& rows) {
    // A null sheet is treated like one without the section. The section runs from the row after
    // its keyword row to the next keyword row or the table's end; rows whose first cell is null
    // are passed over and do not end it.
    int start = sheet != nullptr ? sheet_ask_keyword_row(sheet, id) : -1;
    if (start < 0) return false;
    for (int r = start + 1; r < sheet->row_count; ++r) {
        char** row = sheet->rows[r];
        if (row == nullptr || row[0] == nullptr) continue;
        if (sheet_str_is_keyword(row[0]) != 0) break;
        std::vector<std::string> cells;
        // Empty cells are dropped rather than kept, so the three values are the first three
        // non-empty cells wherever they stand: cells "A", "", "STRING", "x" give name A, type
        // STRING and formula x.
        for (int c = 0; c < sheet->col_count && static_cast<int>(cells.size()) < kRuleMaxCells; ++c)
            if (row[c] != nullptr && row[c][0] != '\0') cells.push_back(cut(row[c], kRuleCellMax));
        if (cells.size() < 3) continue;
        rows.push_back({cells[0], upper(cells[1]), cut(cells[2], kRuleFormulaMax)});
    }
    return true;
}

// ok keeps the row (its formula possibly unchanged), skip drops just this row, and missing makes
// the caller stop all later rows.
enum class Resolve { ok, skip, missing };

// Replaces the formula's first token by the current record's field value. `status` receives the
// failed lookup's status when a field is missing.
Resolve resolve_first_token(const sheet_table* sheet, std::string& formula, int& status) {
    // A formula with no '<' holds no variable token and is used as it stands.
    if (formula.find('<') == std::string::npos) return Resolve::ok;
    char** tokens = nullptr;
    // The token list is copied and freed at once. Only the first token is replaced; any later
    // tokens stay in the formula.
    int n = zb_ask_var_in_str(formula.c_str(), &tokens);
    std::string token = n > 0 && tokens && tokens[0] ? tokens[0] : "";
    zb_free_str_list(&tokens);
    if (token.empty()) return Resolve::skip;
    // The token is read as '<', a name, then '>': the first character is dropped, along with
    // everything from the first '>' on, so "<LEN>" gives LEN.
    std::string name = token.substr(1);
    name = name.substr(0, name.find('>'));
    char value[kFieldValueMax] = "";
    // The plain name is looked up first, then the name with a '#' in front. When both fail, status
    // holds the second lookup's result.
    status = sheet_get_field_value(sheet, name.c_str(), value, sizeof value);
    if (status != 0) status = sheet_get_field_value(sheet, ("#" + name).c_str(), value, sizeof value);
    if (status != 0) {
        uc1601(kMissingVariable, 1);
        return Resolve::missing;
    }
    std::string replaced = value;
    // A value that itself holds a '<' expression goes once through zb_replace_exp_name. If that
    // call fails, the raw value is kept.
    if (replaced.find('<') != std::string::npos) {
        std::string out;
        if (zb_replace_exp_name(replaced, out) == 0) replaced = out;
    }
    // Only the first occurrence of the token text is replaced.
    std::size_t at = formula.find(token);
    if (at != std::string::npos) formula.replace(at, token.size(), replaced);
    return Resolve::ok;
}

// A comma-separated formula becomes a braced list of quoted texts, so a,b gives {"a","b"}. Each
// element is quoted with no limit.
std::string quoted_list(const std::string& formula) {
    std::string out = "{";
    char** elements = nullptr;
    zb_decompose_str_2(formula.c_str(), ",", &elements);
    for (int i = 0; elements && elements[i]; ++i) {
        if (i > 0) out += ",";
        out += ortz::rule_quoted_text(elements[i]);
    }
    zb_free_str_list(&elements);
    return out + "}";
}

} // namespace

namespace ortz {
// The text is built one character at a time so it can stop before the limit. With limit 5 and text
// ab"c: after "ab the size is 3, and the escaped quote needs 2 plus 1 for the closing quote, which
// makes 6 > 5. The result is "ab".
std::string rule_quoted_text(const std::string& text, std::size_t limit) {
    std::string out = "\"";
    for (char c : text) {
        bool escape = c == '"' || c == '\\';
        // An escape is never split from its character, and the closing quote always fits.
        if (out.size() + (escape ? 2 : 1) + 1 > limit) break;
        if (escape) out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}
} // namespace ortz

// One rule under root: is created per attribute row. The function returns 0 in every case. A
// missing field abandons the later rows and also skips the model update. A rule that fails to be
// created is only printed.
extern "C" int zb_std_qn_attributes(sheet_table* sheet) {
    std::vector<RuleRow> rows;
    if (!rule_rows(sheet, SHEET_KEY_RULE_ATTR, rows)) return 0;
    for (RuleRow& row : rows) {
        int status = 0;
        Resolve r = resolve_first_token(sheet, row.formula, status);
        if (r == Resolve::missing) return 0;
        if (r == Resolve::skip) continue;
        std::string value = row.formula;
        // LIST values without a brace are wrapped in braces, STRING values are quoted and cut to
        // kStringMax, and other types go in as written.
        if (row.type == "LIST" && value.find('{') == std::string::npos)
            value = "{" + value + "}";
        else if (row.type == "STRING")
            value = ortz::rule_quoted_text(value, kStringMax);
        int rc = QX_QN_create_rule("root:", row.name.c_str(), row.type.c_str(), value.c_str());
        if (rc != 0) ORTZSHARE_printf("Failed to create rule %s: %d\n", row.name.c_str(), rc);
    }
    ZB_MODL_update(0, "");
    return 0;
}

// The CHILD_RULE row supplies the rule's name and its class (that row's formula); every other row
// becomes a name/value parameter. The function returns the lookup status when a field is missing,
// 0 when there is no section, and otherwise the init, create or update result.
extern "C" int zb_std_qn_create_child_rule(sheet_table* sheet, int update) {
    std::vector<RuleRow> rows;
    if (!rule_rows(sheet, SHEET_KEY_CHILD_RULE, rows)) return 0;
    std::string rule_name, rule_class;
    std::vector<std::string> names, values;
    for (RuleRow& row : rows) {
        int status = 0;
        Resolve r = resolve_first_token(sheet, row.formula, status);
        if (r == Resolve::missing) return status;
        if (r == Resolve::skip) continue;
        const std::string& f = row.formula;
        // Each CHILD_RULE row adds its own KQ_UPDATE parameter taken from `update`. When there are
        // several such rows, the last one names the rule.
        if (row.type == "CHILD_RULE") {
            rule_name = row.name;
            rule_class = f;
            names.emplace_back("KQ_UPDATE");
            values.emplace_back(update ? "\"YES\"" : "\"NO\"");
            continue;
        }
        names.push_back(row.name);
        // A value that already holds a brace is taken as a finished list.
        if (row.type == "LIST")
            values.push_back(f.find('{') == std::string::npos ? "{" + f + "}" : f);
        else if (row.type == "STRING LIST")
            values.push_back(f.find('{') == std::string::npos ? quoted_list(f) : f);
        else if (row.type == "STRING")
            values.push_back(ortz::rule_quoted_text(f));
        else
            values.push_back(f);
    }
    tag_t work = CONTEXT_ask_work_part();
    // The work part must be initialized before the child rule can be created on it.
    int rc = TOOLING_QN_kbl_init_part(work);
    if (rc != 0) return rc;
    // The pointer arrays are built only once names and values are complete, because growing those
    // vectors could move the strings the pointers refer to.
    std::vector<const char*> name_ptrs, value_ptrs;
    for (const std::string& s : names)
        name_ptrs.push_back(s.c_str());
    for (const std::string& s : values)
        value_ptrs.push_back(s.c_str());
    // This call is made even when no CHILD_RULE row was seen, with an empty name and class.
    rc = QX_QN_create_child_rule(work, "root:", rule_name.c_str(), rule_class.c_str(),
                                 static_cast<int>(names.size()), name_ptrs.data(), value_ptrs.data());
    if (rc != 0) {
        uc1601("Fail to create QN child rule", 1);
        return rc;
    }
    return ZB_MODL_update(0, "");
}
