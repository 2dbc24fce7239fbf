// Long expressions of the die application's expression updates: a text longer than 132
// characters is stored as temporary expressions "z<n>''tmp" that each hold a group of the
// formula's terms, and the expression adds and subtracts them. The temporaries carry a mark with
// the name of the expression they were made for, so that only those are ever deleted again.
#include "legacy/legacy_internal.h"
#include "ortzcomint/legacy.h"

#include "core/diagnostics.h"
#include "core/host_helpers.h"
#include "ortzcomint/die_variants.h"
#include "qx/expressions.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kTextLimit = 132;
constexpr const char* kMarkPrefix = "split of ";

std::string host_text(char* text) {
    std::string out = text != nullptr ? text : "";
    QX_free(text);
    return out;
}

tag_t expression_named(tag_t part, const std::string& name) {
    tag_t exp = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(part, name.c_str(), &exp) != 0) return NULL_TAG;
    return exp;
}

std::string temp_name(int n) {
    return "z" + std::to_string(n) + "''tmp";
}

// Whether the "+" or "-" at `at` joins two terms: not a sign at the start, after an operator or
// an opening parenthesis, nor the sign of a number's exponent ("1e-5").
bool joins_terms(const std::string& f, size_t at) {
    size_t p = at;
    while (p > 0 && f[p - 1] == ' ')
        --p;
    if (p == 0) return false;
    const char before = f[p - 1];
    if (std::strchr("+-*/^(,=<>!&|", before) != nullptr) return false;
    if ((before == 'e' || before == 'E') && p >= 2 &&
        (std::isdigit(static_cast<unsigned char>(f[p - 2])) || f[p - 2] == '.')) {
        // Only an exponent when the letter belongs to a number, not to a name such as "side".
        size_t q = p - 1;
        while (q > 0 && (std::isdigit(static_cast<unsigned char>(f[q - 1])) || f[q - 1] == '.'))
            --q;
        if (q == 0 ||
            !(std::isalnum(static_cast<unsigned char>(f[q - 1])) || f[q - 1] == '_' || f[q - 1] == '\''))
            return false;
    }
    return true;
}

// The cut points of a formula: its "+" and "-" that join terms outside parentheses and quotes.
std::vector<size_t> cut_points(const std::string& f) {
    std::vector<size_t> cuts;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if ((c == '+' || c == '-') && depth == 0 && joins_terms(f, i)) cuts.push_back(i);
    }
    return cuts;
}

// Swaps "+" and "-" at the cut points of a group, so that its value keeps its sign after a "-".
std::string swapped(const std::string& group) {
    std::string out = group;
    for (size_t at : cut_points(group))
        out[at] = out[at] == '+' ? '-' : '+';
    return out;
}

std::string mark_of(const std::string& name) {
    return kMarkPrefix + name;
}

bool is_temp_of(tag_t exp, const std::string& name) {
    char* descriptor = nullptr;
    if (QX_EXP_ask_descriptor(exp, &descriptor) != 0) return false;
    return host_text(descriptor) == mark_of(name);
}

void delete_created(tag_t part, const std::vector<std::pair<std::string, std::string>>& groups) {
    for (const auto& group : groups) {
        tag_t exp = expression_named(part, group.first);
        if (exp != NULL_TAG) QX_EXP_delete(exp);
    }
}

// The name the groups are being made for (marks the temporaries).
std::string s_owner;

} // namespace

namespace ortz::legacy {

std::vector<std::string> split_formula_terms(const std::string& formula) {
    std::vector<std::string> terms;
    size_t start = 0;
    for (size_t at : cut_points(formula)) {
        terms.push_back(formula.substr(start, at + 1 - start));
        start = at + 1;
    }
    terms.push_back(formula.substr(start));
    return terms;
}

int svx_make_temp_exp_group(std::vector<std::string>& terms,
                            std::vector<std::pair<std::string, std::string>>& groups) {
    if (terms.empty()) return 0;
    char name[32] = "";
    if (svx_next_temp_exp_name(name) != 0) return -1;
    std::string group = terms.front();
    size_t taken = 1;
    while (taken < terms.size() && std::strlen(name) + 1 + group.size() + terms[taken].size() <= kTextLimit)
        group += terms[taken++];
    std::string op;
    if (!group.empty() && (group.back() == '+' || group.back() == '-')) {
        op = group.substr(group.size() - 1);
        group.pop_back();
    }
    if (!groups.empty() && groups.back().second == "-") group = swapped(group);
    tag_t exp = NULL_TAG;
    const std::string assignment = std::string(name) + "=" + group;
    // A term that alone is longer than an expression text holds cannot be kept in a temporary.
    if (assignment.size() > kTextLimit) return -1;
    if (QX_EXP_create_in_part(CONTEXT_ask_work_part(), assignment.c_str(), &exp) != 0 || exp == NULL_TAG)
        return -1;
    QX_EXP_set_descriptor(exp, mark_of(s_owner).c_str());
    groups.emplace_back(name, op);
    terms.erase(terms.begin(), terms.begin() + static_cast<long>(taken));
    return static_cast<int>(terms.size());
}

} // namespace ortz::legacy

extern "C" int svx_next_temp_exp_name(char* name) {
    if (name == nullptr) return -1;
    const tag_t part = CONTEXT_ask_work_part();
    if (part == NULL_TAG) return -1;
    int n = 0;
    for (;; ++n) {
        tag_t exp = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(part, temp_name(n).c_str(), &exp) != 0 || exp == NULL_TAG) break;
    }
    std::snprintf(name, 32, "%s", temp_name(n).c_str());
    return 0;
}

extern "C" int svx_delete_temp_exps(const char* name) {
    if (name == nullptr) return 0;
    const tag_t part = CONTEXT_ask_work_part();
    const tag_t exp = expression_named(part, name);
    double value = 0;
    if (exp == NULL_TAG || QX_EXP_ask_value(exp, &value) != 0) return 0;
    char* rhs = nullptr;
    const std::string old_text = QX_EXP_ask_right_side(exp, &rhs) == 0 ? host_text(rhs) : std::string();
    std::vector<tag_t> temps;
    size_t at = 0;
    while ((at = old_text.find('z', at)) != std::string::npos) {
        size_t end = at + 1;
        while (end < old_text.size() && old_text[end] != 'p' && old_text[end] != 'z')
            ++end;
        if (end < old_text.size() && old_text[end] == 'p') {
            const std::string stretch = old_text.substr(at, end + 1 - at);
            if (stretch.size() > 5 && stretch.compare(stretch.size() - 5, 5, "''tmp") == 0) {
                tag_t temp = expression_named(part, stretch);
                if (temp != NULL_TAG && is_temp_of(temp, name)) temps.push_back(temp);
            }
            at = end + 1;
        } else {
            at = end;
        }
    }
    if (temps.empty()) return 0;
    // The expression keeps its value at full precision while its temporaries go.
    char frozen[64];
    std::snprintf(frozen, sizeof frozen, "%.17g", value);
    if (QX_EXP_edit_right_side(exp, frozen) != 0) return 0;
    for (tag_t temp : temps)
        QX_EXP_delete(temp);
    return 0;
}

extern "C" char* svx_split_long_expression(const char* expression_text) {
    if (expression_text == nullptr) return nullptr;
    std::string name, formula;
    if (svx_split_at_separator(expression_text, "=", name, formula) != 1) return nullptr;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // Temporaries of an earlier split go also when the new text is short enough to stand alone.
    svx_delete_temp_exps(name.c_str());
    if (std::strlen(expression_text) <= kTextLimit) return nullptr;
    std::vector<std::string> terms = ortz::legacy::split_formula_terms(formula);
    std::vector<std::pair<std::string, std::string>> groups;
    s_owner = name;
    while (!terms.empty()) {
        if (ortz::legacy::svx_make_temp_exp_group(terms, groups) < 0) {
            // A temporary that cannot be made: none is kept, and the caller edits with its own text.
            delete_created(CONTEXT_ask_work_part(), groups);
            return nullptr;
        }
    }
    std::string text = name + "=";
    for (size_t i = 0; i < groups.size(); ++i) {
        text += groups[i].first;
        if (i + 1 < groups.size()) text += groups[i].second;
    }
    if (text.size() > kTextLimit) {
        // The temporaries alone make too long a text (a long name, many groups): none is kept.
        delete_created(CONTEXT_ask_work_part(), groups);
        return nullptr;
    }
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// ---- small entries ----

extern "C" void pm(int status) {
    if (status == 0) return;
    const std::string message = ortz::fail_text(status);
    QX_UI_set_status(message.c_str());
    ortz::diagnostic_line(message, ortz::DiagnosticStream::err); // the diagnostic entry's own purpose
}

namespace {
int pf_mask(int selection, void*) {
    const QX_UI_mask_t mask = {70, 2, 3};
    return QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, &mask) == 0 ? 1 : 0;
}
} // namespace

extern "C" int pf(void) {
    int response = 0;
    unsigned int object = 0, view = 0;
    double cursor[3] = {0, 0, 0};
    const int rc = QX_UI_select_with_single_dialog("sdsd", "sdsd", 3, pf_mask, nullptr, &response, &object,
                                                   cursor, &view);
    if (object != 0) QX_DISP_set_highlight(object, 0);
    return rc;
}

extern "C" void ORTZCOM_int_entry_test(void) {}
