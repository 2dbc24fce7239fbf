// Conditions on sheet records: the operator table, splitting, comparing, searching; field types.
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "sheet/sheet_block.h"
#include "sheet/sheet_text.h"
#include "util/bounded.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ortzshare {
// Defined with the table reader: the record rows as [first, end), whether a row holds a record (a
// non-blank first cell), and a cell read that gives null outside the table.
void sheet_record_rows(const sheet_table* table, int& first, int& end);
bool sheet_record_row(const sheet_table* table, int row);
const char* sheet_cell(const sheet_table* table, int row, int col);
} // namespace ortzshare

using namespace ortzshare;

namespace {

struct Operator {
    const char* text;
    int code;
};

// The comparison operators: the one table of their texts and codes. Two-character forms first.
constexpr Operator kOperators[] = {
    {">=", SHEET_OP_GE}, {"<=", SHEET_OP_LE}, {"==", SHEET_OP_EQ}, {"!=", SHEET_OP_NE},
    {"<>", SHEET_OP_NE}, {">", SHEET_OP_GT},  {"<", SHEET_OP_LT},  {"=", SHEET_OP_EQ},
};

// When the whole trimmed condition equals this text, every record row matches: no terms are
// parsed, cells are listed from column 0 and nothing is cached.
constexpr const char* kAllRecords = "FIND>=ZB_ALL_RECORD";

// One "field op value" piece of a condition; field and value are trimmed, and code stays -1 until
// an operator is found.
struct Term {
    std::string field;
    int code = -1;
    std::string value;
    bool numeric = false; // the value reads as a number (worked out once per search)
    double number = 0;
};

// The first operator of a term: its position, length and code; code -1 when there is none.
int find_operator(std::string_view text, size_t& at, size_t& length) {
    // At the first operator character the table is tried in order, so "a>=5" yields ">=" of length
    // 2, not ">"; a lone "!" matches nothing and the scan moves on.
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch != '=' && ch != '<' && ch != '>' && ch != '!') continue;
        for (const Operator& op : kOperators) {
            size_t n = std::strlen(op.text);
            if (text.substr(i, n) == op.text) {
                at = i;
                length = n;
                return op.code;
            }
        }
    }
    return -1;
}

// Field is the text before the operator and value everything after it, so "x<=a=b" gives x and
// "a=b"; an empty field is still accepted here.
bool split_term(std::string_view text, Term& term) {
    size_t at = 0, length = 0;
    term.code = find_operator(text, at, length);
    if (term.code < 0) return false;
    term.field = std::string(trim_blanks(text.substr(0, at)));
    term.value = std::string(trim_blanks(text.substr(at + length)));
    return true;
}

// Splits at every "&&", so values cannot contain it; a piece without an operator or field, such as
// the empty one after a trailing "&&", fails the whole condition.
bool parse_condition(std::string_view condition, std::vector<Term>& terms) {
    size_t pos = 0;
    for (;;) {
        size_t amp = condition.find("&&", pos);
        std::string_view piece =
            condition.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
        Term term;
        if (!split_term(piece, term) || term.field.empty()) return false;
        terms.push_back(std::move(term));
        if (amp == std::string_view::npos) return true;
        pos = amp + 2;
    }
}

bool outcome(int code, int cmp) {
    switch (code) {
    case SHEET_OP_GE:
        return cmp >= 0;
    case SHEET_OP_GT:
        return cmp > 0;
    case SHEET_OP_EQ:
        return cmp == 0;
    case SHEET_OP_LE:
        return cmp <= 0;
    case SHEET_OP_LT:
        return cmp < 0;
    case SHEET_OP_NE:
        return cmp != 0;
    default:
        return false;
    }
}

// Numbers compare as numbers when both sides read as one, anything else as trimmed text.
bool holds(std::string_view value, int code, std::string_view right) {
    double a = 0, b = 0;
    int cmp;
    // Only when both sides parse does "10" > "9" hold; as text "10" sorts before "9", byte by byte
    // and case-sensitively.
    if (parse_number(value, &a) && parse_number(right, &b)) {
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        std::string_view l = trim_blanks(value), r = trim_blanks(right);
        int c = l.compare(r);
        cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return outcome(code, cmp);
}

// The same for a term whose right side was read once (its value is already trimmed).
bool term_holds(const char* cell, const Term& term) {
    // A missing cell reads as empty text, so it never compares as a number and the term "x="
    // matches it.
    std::string_view value = cell ? cell : "";
    double a = 0;
    int cmp;
    // A term whose value is a number still compares as text against a cell that is not one: "abc"
    // against 5 compares "abc" with "5".
    if (term.numeric && parse_number(value, &a)) {
        cmp = a < term.number ? -1 : (a > term.number ? 1 : 0);
    } else {
        int c = trim_blanks(value).compare(term.value);
        cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return outcome(term.code, cmp);
}

// Commas or tildes outside brackets, parentheses and quotes.
std::vector<std::string_view> split_top_level(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    // Depth counts '<' and '>' as brackets too, unmatched closers are ignored and a quote toggles
    // quoting, so `a,(b,c),"d,e"` gives three parts.
    int depth = 0;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '"') quoted = !quoted;
        if (quoted) continue;
        if (ch == '(' || ch == '<' || ch == '{' || ch == '[')
            ++depth;
        else if ((ch == ')' || ch == '>' || ch == '}' || ch == ']') && depth > 0)
            --depth;
        else if (ch == sep && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool looks_like_formula(std::string_view text) {
    // Numbers are ruled out first, so "-1.5" is not a formula despite its '-', while "a+b" is one.
    if (text.empty() || parse_number(text, nullptr)) return false;
    return text.find_first_of("<{\"+-*/^()") != std::string_view::npos;
}

} // namespace

extern "C" int sheet_cond_split(const char* condition, char* left, int left_size, char* right,
                                int right_size) {
    // Both buffers are emptied first so that any failure leaves them empty; unlike a search
    // condition, "&&" is not split and an empty field is allowed.
    if (left && left_size > 0) left[0] = '\0';
    if (right && right_size > 0) right[0] = '\0';
    if (!condition) return -1;
    Term term;
    if (!split_term(condition, term)) return -1;
    if (left && left_size > 0) copy_bounded(left, static_cast<size_t>(left_size), term.field);
    if (right && right_size > 0) copy_bounded(right, static_cast<size_t>(right_size), term.value);
    return term.code;
}

extern "C" int sheet_value_compare(const char* value, int code, const char* right) {
    if (code < SHEET_OP_GE || code > SHEET_OP_NE) return -1;
    // Returns 0 when the comparison holds and 1 when it does not; codes outside
    // SHEET_OP_GE..SHEET_OP_NE give -1.
    return holds(value ? value : "", code, right ? right : "") ? 0 : 1;
}

extern "C" int sheet_search_record(sheet_table* table, const char* condition, char*** list, int* count) {
    // Returns the match count (also in *count): 0 when no field row exists or a field is unknown,
    // -1 for a null table or condition or a bad condition.
    if (count) *count = 0;
    if (!table || !condition) return -1;
    std::string_view cond = trim_blanks(condition);
    int first = 0, end = 0;
    sheet_record_rows(table, first, end);

    bool all = cond == kAllRecords;
    std::vector<Term> terms;
    std::vector<int> columns;
    int out_col = 0;
    if (!all) {
        if (!parse_condition(cond, terms)) return -1;
        for (Term& t : terms)
            t.numeric = parse_number(t.value, &t.number);
        if (first < 0) return 0;
        // The field names are on the row before the first record.
        for (const Term& t : terms) {
            int col = -1;
            // The leftmost column whose trimmed name equals the field wins when names repeat.
            for (int c = 0; c < table->col_count && col < 0; ++c) {
                const char* name = sheet_cell(table, first - 1, c);
                if (name && trim_blanks(name) == t.field) col = c;
            }
            if (col < 0) return 0;
            columns.push_back(col);
        }
        // Listed cells come from the column after the last term's field: for "A=1&&B>2" with B in
        // column 3, column 4.
        out_col = columns.back() + 1;
    }
    if (first < 0) return 0;

    int matches = 0;
    std::vector<const char*> cells;
    auto take = [&](int r) {
        // current_record becomes the first matching row only, and stays as it was when nothing
        // matches.
        if (matches == 0) table->current_record = r;
        ++matches;
        if (list) {
            const char* cell = sheet_cell(table, r, out_col);
            cells.push_back(cell ? cell : "");
        }
    };
    // A read table does not change: a condition searched before gives the rows it gave then.
    std::shared_ptr<const std::vector<int>> known = all ? nullptr : cached_matches(table, cond);
    // The cache is keyed by the trimmed condition text, so "a=1" and "a = 1" are searched and
    // stored apart.
    if (known) {
        for (int r : *known)
            take(r);
    } else {
        std::vector<int> rows;
        for (int r = first; r < end; ++r) {
            if (!sheet_record_row(table, r)) continue;
            bool ok = true;
            for (size_t i = 0; ok && i < terms.size(); ++i) {
                ok = term_holds(sheet_cell(table, r, columns[i]), terms[i]);
            }
            if (!ok) continue;
            take(r);
            if (!all) rows.push_back(r);
        }
        if (!all) remember_matches(table, cond, std::move(rows));
    }
    // The listed cells join the list in one growth, so that long lists cost linear time.
    if (list && !cells.empty()) {
        size_t n = static_cast<size_t>(zb_str_list_count(*list));
        char** grown = static_cast<char**>(std::realloc(*list, sizeof(char*) * (n + cells.size() + 1)));
        if (grown) {
            size_t k = n;
            for (const char* cell : cells)
                if (char* copy = strdup(cell)) grown[k++] = copy;
            grown[k] = nullptr;
            *list = grown;
        }
    }
    if (count) *count = matches;
    return matches;
}

extern "C" int sheet_field_type(const char* text) {
    if (!text) return SHEET_TYPE_TEXT;
    std::string_view t = trim_blanks(text);
    if (t.empty()) return SHEET_TYPE_TEXT;
    // A top-level '~' makes a range before commas are looked at, so "1,2~5" is a range.
    if (split_top_level(t, '~').size() > 1) return SHEET_TYPE_RANGE;
    std::vector<std::string_view> parts = split_top_level(t, ',');
    if (parts.size() > 1) {
        bool numbers = true, formulas = false;
        // Empty elements are passed over: "1,,2" is a number list, and "," alone counts as one
        // too.
        for (std::string_view p : parts) {
            std::string_view e = trim_blanks(p);
            if (e.empty()) continue;
            if (!parse_number(e, nullptr)) numbers = false;
            // One element with '<', '{' or a quote makes the whole list a formula list, ahead of
            // the number test.
            if (e.find_first_of("<{\"") != std::string_view::npos) formulas = true;
        }
        if (formulas) return SHEET_TYPE_FORMULA_LIST;
        return numbers ? SHEET_TYPE_NUMBER_LIST : SHEET_TYPE_TEXT_LIST;
    }
    return looks_like_formula(t) ? SHEET_TYPE_FORMULA : SHEET_TYPE_TEXT;
}
