// The die application's expression variants: token lister, node replacement, setting one
// expression, the batch updates and the expression section of a data sheet.
#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/part_lookup.h"
#include "core/text_edit.h"
#include "core/token_list.h"
#include "ortzcomint/die_variants.h"

#include "core/std_engine_internal.h"
#include "core/text_copy.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/custdef.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/journal.h"
#include "qx/journal_expr.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"
#ifdef ORTZ_LEGACY_BUILD
#include "ortzcomint/legacy.h"
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Both bounds are tested with <=, so a formula of exactly 1023 characters and a name of exactly
// 132 pass and one more is refused. The batch message box quotes the same two numbers, so they
// change together.
constexpr std::size_t kVariantTextMax = 1023;
constexpr std::size_t kVariantNameMax = 132;
// The host's circular-reference code. Neither single-expression update falls back on creating a
// value expression for it. The batch collects it and tries that edit again after the other pairs.
constexpr int kCircular = QX_EXP_ERR_CIRCULAR;
// When either token is still present after a value's node replacement, the value is sent on to
// project_value. replaced_value's retry turns every data token into the variable token.
constexpr const char* kDb = "<SVX_DB>";
constexpr const char* kVar = "<SVX_VAR>";

// A formula longer than the die texts hold is refused whole: a cut one would be another formula.
bool too_long(const std::string& text) {
    if (text.size() <= kVariantTextMax) return false;
    ORTZSHARE_printf("Expression text longer than %zu characters refused: %s\n", kVariantTextMax,
                     text.c_str());
    return true;
}

// An expression name longer than the host's names is refused: a cut one would name another
// expression.
bool name_too_long(const std::string& name) {
    if (name.size() <= kVariantNameMax) return false;
    ORTZSHARE_printf("Expression name longer than %zu characters refused: %s\n", kVariantNameMax,
                     name.c_str());
    return true;
}

using ortz::replace_all;

using ortz::upper;

// A part argument: 0 the work part, an occurrence its prototype.
tag_t resolve_part(tag_t part) {
    if (part == NULL_TAG) return CONTEXT_ask_work_part();
    if (QX_ASSEM_is_occurrence(part)) return QX_ASSEM_ask_prototype_of_occ(part);
    return part;
}

// The parent assembly of the work part's first occurrence; 0 when there is none.
tag_t parent_assembly() {
    tag_t work = CONTEXT_ask_work_part();
    tag_t display = QX_PART_ask_display_part();
    if (work == NULL_TAG) return NULL_TAG;
    tag_t occ = QX_ASSEM_ask_work_occurrence();
    // When there is no work occurrence, or it belongs to another part, the first occurrence of the
    // work part under the display part is used instead. A work part that is itself displayed has
    // none, so the result is 0.
    if (occ == NULL_TAG || QX_ASSEM_ask_prototype_of_occ(occ) != work)
        occ =
            display != NULL_TAG && display != work ? QX_ASSEM_ask_first_occ_of_part(display, work) : NULL_TAG;
    // The path is occurrence, then instance, then the instance's parent. A root occurrence has no
    // instance, so a top-level work part also yields 0.
    tag_t instance = occ != NULL_TAG ? QX_ASSEM_ask_inst_of_part_occ(occ) : NULL_TAG;
    return instance != NULL_TAG ? QX_ASSEM_ask_parent_of_instance(instance) : NULL_TAG;
}

// How a part is written in a formula: "number/revision" in managed mode, else its simple name;
// empty when a managed name cannot be decoded.
std::string written_name(tag_t part) {
    if (ortz::managed_mode()) {
        char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
        int decoded = 0;
        std::string file = ortz::part_name_by(part, QX_PART_ask_file_name);
        // The text after the last dot is cut off before decoding. For a name without a dot, rfind
        // gives npos and substr keeps the whole name. If the stem does not decode, the full file
        // name is tried once more.
        std::string stem = file.substr(0, file.rfind('.'));
        if (QX_PDM_decode_part_filename(stem.c_str(), number, revision, &decoded) != 0 || !decoded) {
            if (QX_PDM_decode_part_filename(file.c_str(), number, revision, &decoded) != 0 || !decoded)
                return "";
        }
        // A decoded number "1234" with revision "A" is written "1234/A".
        return std::string(number) + "/" + revision;
    }
    return ortz::part_name_by(part, QX_PART_ask_simple_name);
}

// The first element of a comma list. A comma inside parentheses or quotes separates the
// arguments of a function ("max(a,b)"), not list elements: such a formula stays whole.
std::string first_comma_element(const std::string& s) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // A quote toggles the quoted state, so commas between quotes never split. An unmatched
        // quote leaves everything after it unsplit. "max(a,b),c" gives "max(a,b)", and text
        // without a top-level comma is returned whole.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        // A closing parenthesis without an opener does not drive the depth below zero, so a later
        // comma still splits.
        if (c == ')' && depth > 0) --depth;
        if (c == ',' && depth == 0) return s.substr(0, i);
    }
    return s;
}

// Drops every leading '#', then one '*', and sets *locked when a pointer is given. "##*w" becomes
// "w" with locked true, and a name of only '#' becomes empty. The '#' marks go first, so "*#w"
// keeps its '#' and becomes "#w".
std::string strip_prefixes(std::string name, bool* locked) {
    std::size_t hashes = name.find_first_not_of('#');
    name.erase(0, hashes == std::string::npos ? name.size() : hashes);
    if (!name.empty() && name[0] == '*') {
        name.erase(0, 1);
        if (locked) *locked = true;
    }
    return name;
}

// True when the part carrying "SVX_VAR" is loaded and has other units than the part.
bool variable_part_units_differ(tag_t part) {
    // When either part is absent, or the units of either cannot be read, the units count as equal.
    tag_t var = SVX_ask_attr_part_01("SVX_VAR");
    if (var == NULL_TAG || part == NULL_TAG) return false;
    int a = 0, b = 0;
    if (QX_PART_ask_units(var, &a) != 0 || QX_PART_ask_units(part, &b) != 0) return false;
    return a != b;
}

// Starts from a copy of the text that zb_std_get_var_value may overwrite. Its return code is not
// looked at, so the caller may get its input back unchanged.
std::string project_value(const std::string& text) {
    std::string v = text;
    zb_std_get_var_value(text, v);
    return v;
}

bool holds_die_node(const std::string& s) {
    return s.find(kDb) != std::string::npos || s.find(kVar) != std::string::npos;
}

// Node replacement of a value; when the result does not evaluate it is done again with the data
// part's node read as the variable part's.
std::string replaced_value(const std::string& value) {
    std::string out = value;
    double v = 0;
    // Success needs both the replacement and an evaluation of its result by
    // kq_expression_calculate. The evaluated number itself is dropped.
    if (zb_replace_exp_name(value, out) == 0 && kq_expression_calculate(out.c_str(), &v) == 0) return out;
    std::string retry = value;
    // The retry swaps every data token for the variable token and replaces again. If that also
    // fails, the swapped but unreplaced text is returned, so the caller always gets some text.
    replace_all(retry, kDb, kVar);
    std::string second = retry;
    if (zb_replace_exp_name(retry, second) != 0) second = retry;
    ORTZSHARE_printf("Replaced - %s\n", second.c_str());
    return second;
}

// Evaluates a right side in the work part: 0 or the host's code.
int evaluate_in_work(const std::string& rhs, double& v) {
    // Only the return code matters to the callers here. v is written, but no caller reads it
    // before editing.
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) return QX_EXP_ERR_NO_PART;
    return QX_EXP_evaluate_text(work, rhs.c_str(), &v);
}

// Turns the wrapper's exception into the host's numeric code, so callers can compare it with
// kCircular. 0 means the right side was set.
int edit_right_side(tag_t exp, const std::string& rhs) {
    try {
        qx::Expression(exp).set_right_side(rhs);
        return 0;
    } catch (const qx::HostError& e) {
        return e.Code();
    }
}

// Edits "name=value"; the older build keeps a text longer than 132 characters in temporaries.
int edit_expression(tag_t exp, const std::string& name, const std::string& value) {
#ifdef ORTZ_LEGACY_BUILD
    // A failed edit takes back what the splitter did: the formula and its temporaries stay.
    int mark = 0;
    UNDO_TQ_set_mark(QX_UNDO_invisible, "", &mark);
    const std::string text = name + "=" + value;
    int rc = 0;
    // A non-null splitter result is released here with free. Only the part after its first '=' is
    // set as the right side. A null result sets the plain value.
    if (char* split = svx_split_long_expression(text.c_str())) {
        std::string left, right;
        svx_split_at_separator(split, "=", left, right);
        std::free(split);
        rc = edit_right_side(exp, right);
    } else {
        rc = edit_right_side(exp, value);
    }
    // A mark of 0 means none was set, and then nothing is undone or deleted. On success the mark
    // is deleted, so the edit stays.
    if (mark != 0) {
        if (rc != 0) UNDO_TQ_undo_to_mark(mark, "");
        UNDO_TQ_delete_mark(mark, "");
    }
    return rc;
#else
    (void)name;
    return edit_right_side(exp, value);
#endif
}

// Always returns 0. A value the host cannot give is written as 0. "%lf" prints six decimals, so
// 2.5 becomes "2.500000".
int current_value_text(tag_t exp, std::string& text) {
    double v = 0;
    if (QX_EXP_ask_value(exp, &v) != 0) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lf", v);
    text = buf;
    return 0;
}

// The last fall-back of a refused value: its text is created as an expression of the refused
// expression's current value, and the expression is edited to the value again.
int create_value_name_and_edit(tag_t exp, const std::string& name, const std::string& value,
                               bool plain_edit) {
    std::string current;
    // The value text becomes the name of a new expression. Value "w2", with the expression now at
    // 10, creates "w2=10.000000", and then the edit to "w2" is tried again. A failed creation
    // returns its code and no edit is tried.
    current_value_text(exp, current);
    int rc = SVX_MODL_create_exp((value + "=" + current).c_str());
    if (rc != 0) return rc;
    // plain_edit selects a whole "name=value" text edit instead of setting the right side of exp.
    if (plain_edit) return QX_EXP_edit_with_text((name + "=" + value).c_str());
    return edit_right_side(exp, value);
}

using ortz::expression_of;

// The node target's part: the assembly-node title first, then the node as a part name.
tag_t node_target_part(const std::string& node_in) {
    std::string node;
    // Quotes and '<' are dropped, and the text from the first '>' on is cut, so "<TOP>" gives
    // "TOP".
    SVX_remove_bracket(node_in, node);
    if (node.empty()) {
        // An empty node falls back on the application's default variable part, read under the die
        // or the mold key. Any other application has no key, so it gets 0.
        int app = KVLSHARE_get_wizard_type();
        const char* key = app == ortz::kDieApp    ? "SVX_DefaultVariablePart"
                          : app == ortz::kMoldApp ? "KQ_DefaultVariablePart"
                                                  : nullptr;
        char text[ORTZSHARE_CD_TEXT_SIZE] = "";
        if (key != nullptr) ORTZSHARE_get_customer_default(app, key, 0, ORTZSHARE_CD_TEXT, text);
        node = text;
    }
    if (node.empty()) return NULL_TAG;
    tag_t part = SVX_ask_attr_part_01(node.c_str());
    if (part != NULL_TAG) return part;
    std::string name = node;
    // In managed mode a "number<separator>revision" name is split at the last separator and
    // encoded into a file name before the lookup. Without a separator the whole name is the number
    // and the revision is empty. If encoding fails, the name is looked up as written.
    if (ortz::managed_mode()) {
        char sep[8] = "";
        QX_PDM_ask_revision_separator(sep);
        std::size_t at = *sep ? name.rfind(sep) : std::string::npos;
        std::string number = at == std::string::npos ? name : name.substr(0, at);
        std::string revision = at == std::string::npos ? "" : name.substr(at + std::string(sep).size());
        char encoded[QX_FSPEC_BUFSIZE] = "";
        if (QX_PDM_encode_part_filename(number.c_str(), revision.c_str(), encoded) == 0) name = encoded;
    }
    part = ortz::part_of_file_name(name);
    ORTZSHARE_printf("Update inter-part exp: %s--%d\n", name.c_str(), static_cast<int>(part));
    return part;
}

// The host's replacement of the node tokens of a text for the work occurrence. 0, or -1 when a
// node has no part.
int replace_expression_names(const std::string& text, std::string& out) {
    char* replaced = nullptr;
    // The replacement runs against the current work occurrence. The host's string is freed on
    // every path, and a zero code with a null string also counts as failure.
    int rc = TOOLING_EXP_replace_expression_name(QX_ASSEM_ask_work_occurrence(), text.c_str(), &replaced);
    if (rc != 0 || replaced == nullptr) {
        QX_free(replaced);
        return -1;
    }
    out = replaced;
    QX_free(replaced);
    return 0;
}

// Copies a null-terminated array of C strings; a null list gives an empty vector. The array itself
// is not freed here.
std::vector<std::string> from_list(char** list) {
    std::vector<std::string> v;
    for (char** p = list; p && *p; ++p)
        v.emplace_back(*p);
    return v;
}

} // namespace

// ---- Tokens and node replacement ----

int SVX_zb_ask_var_in_str(const char* text, char*** list) {
    // Null or empty text returns -1 without touching the list. Otherwise each token is appended to
    // *list and the token count is returned, which is 0 when there are none.
    if (text == nullptr || *text == '\0') return -1;
    std::vector<std::string> tokens = ortz::list_tokens(text);
    for (const std::string& t : tokens)
        zb_add_str_list(list, t.c_str());
    return static_cast<int>(tokens.size());
}

// The title is looked up through zb_attr_part_sequence, and the file name found there is turned
// into a part. Null, empty or not found gives 0.
extern "C" tag_t SVX_ask_attr_part_01(const char* title) {
    if (title == nullptr || *title == '\0') return NULL_TAG;
    char found[QX_FSPEC_BUFSIZE] = "";
    if (zb_attr_part_sequence(title, found) != 0) return NULL_TAG;
    return ortz::part_of_file_name(found);
}

// Every token must resolve. A token whose part is missing, or whose written name is empty, fails
// the whole call with result untouched. The PARENT node, in any case, maps to the parent assembly.
// Each token becomes the quoted written name, prefixed by "factor*" when unit_factor gives a
// factor between that part and the receiving part.
int SVX_zb_replace_exp_name(const std::string& text_in, std::string& result) {
    tag_t receiving = ortz::receiving_part();
    if (too_long(text_in)) return -1;
    const std::string& text = text_in;
    std::vector<std::string> tokens = ortz::list_tokens(text);
    std::string working = text;
    for (const std::string& token : tokens) {
        // The token's first character is dropped, and the name ends at the first '>' or '}'; a
        // token such as "<TOP>" is read as "TOP".
        std::string name = token.substr(1);
        name = name.substr(0, name.find_first_of(">}"));
        tag_t part = upper(name) == "PARENT" ? parent_assembly() : SVX_ask_attr_part_01(name.c_str());
        if (part == NULL_TAG) return -1;
        std::string written = written_name(part);
        if (written.empty()) return -1;
        std::string factor = ortz::unit_factor(part, receiving);
        std::string replacement = "\"" + written + "\"";
        if (!factor.empty()) replacement = factor + "*" + replacement;
        // replace_all swaps every occurrence of the token, so a repeated token is resolved once
        // for all of them.
        replace_all(working, token, replacement);
    }
    result = working;
    return 0;
}

// Unlike SVX_zb_replace_exp_name, unknown parts and undecodable names leave their token in place,
// no unit factor is added and the name ends only at '>'. It returns 0 unless the text is too long.
int SVX_zb_replace_exp_name1(const std::string& text_in, std::string& result) {
    if (too_long(text_in)) return -1;
    std::string working = text_in;
    for (const std::string& token : ortz::list_tokens(working)) {
        std::string name = token.substr(1);
        name = name.substr(0, name.find('>'));
        tag_t part = SVX_ask_attr_part_01(name.c_str());
        if (part == NULL_TAG) continue;
        std::string written = written_name(part);
        if (!written.empty()) replace_all(working, token, "\"" + written + "\"");
    }
    result = working;
    return 0;
}

int svx_split_at_separator(const std::string& text, const std::string& separator, std::string& left,
                           std::string& right) {
    // Splits at the first occurrence. Without the separator, or with an empty one, left gets the
    // whole text, right is left unchanged and 0 is returned; otherwise 1. "a=b=c" gives left "a"
    // and right "b=c".
    std::size_t at = separator.empty() ? std::string::npos : text.find(separator);
    if (at == std::string::npos) {
        left = text;
        return 0;
    }
    right = text.substr(at + separator.size());
    left = text.substr(0, at);
    return 1;
}

int SVX_remove_bracket(const std::string& text, std::string& name) {
    name.clear();
    // Keeps every character before the first '>' except '"' and '<', and always returns 0.
    // "\"<TOP>\"::x" gives "TOP".
    for (char c : text) {
        if (c == '>') break;
        if (c != '"' && c != '<') name.push_back(c);
    }
    return 0;
}

// ---- Suppression ----

namespace {
// -1 no instance, 1 suppressed, 0 not; `expression_above` is set when a suppression expression
// evaluates above 0.01 in absolute value, `expression_below` when below.
int occurrence_state(tag_t occ, bool& expression_above, bool& expression_below) {
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occ);
    if (instance == NULL_TAG) return -1;
    int suppressed = 0;
    QX_ASSEM_ask_suppress_state(instance, &suppressed);
    char* text = nullptr;
    expression_above = expression_below = false;
    if (QX_ASSEM_ask_suppress_exp(instance, &text) == 0 && text != nullptr && *text != '\0') {
        tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
        double v = 0;
        // The suppression expression is evaluated in the parent part. An absolute value of exactly
        // 0.01 sets neither flag, and an expression that fails to evaluate leaves both false.
        if (QX_EXP_evaluate_text(parent, text, &v) == 0) {
            expression_above = std::fabs(v) > 0.01;
            expression_below = std::fabs(v) < 0.01;
        }
    }
    QX_free(text);
    return suppressed ? 1 : 0;
}
} // namespace

// A null object counts as suppressed. An occurrence is suppressed when its instance is, or when
// its suppression expression is near zero. A part counts as suppressed only when at least one
// occurrence is suppressed and none is live. A part whose occurrences cannot be asked is not.
extern "C" int SVX_STD_is_part_suppressed(tag_t object) {
    if (object == NULL_TAG) return 1;
    bool above = false, below = false;
    if (QX_ASSEM_is_occurrence(object)) {
        int state = occurrence_state(object, above, below);
        return state == 1 || (state == 0 && below);
    }
    int n = 0;
    tag_t* occs = nullptr;
    if (QX_ASSEM_ask_occs_of_part(NULL_TAG, object, &n, &occs) != 0) return 0;
    bool any_suppressed = false, any_live = false;
    for (int i = 0; i < n; ++i) {
        int state = occurrence_state(occs[i], above, below);
        if (state == 1) any_suppressed = true;
        // An occurrence is live when its instance is not suppressed, or when its expression
        // evaluates away from zero even though the instance is suppressed.
        if (state == 0 || above) any_live = true;
    }
    QX_free(occs);
    return any_suppressed && !any_live;
}

// ---- One expression ----

extern "C" int SVX_update_exp(tag_t part_in, const char* name_in, const char* value_in) {
    // Null values, too-long values or names, and node-qualified ("::") names are refused with -1
    // before any work part switch.
    if (name_in == nullptr || value_in == nullptr || too_long(value_in)) return -1;
    if (name_too_long(name_in)) return -1;
    std::string name = name_in;
    if (name.find("::") != std::string::npos) return -1;
    tag_t part = resolve_part(part_in);
    if (part == NULL_TAG) return -1;
    ortz::PartGuard work{ortz::PartGuard::none, ortz::PartGuard::reset_work}; // set back once switched
    if (part != work.work_part()) {
        // A suppressed part is not edited, and the call reports success. The model is updated
        // before the work part is switched.
        if (SVX_STD_is_part_suppressed(part)) {
            ORTZSHARE_printf("part is suppressed\n");
            return 0;
        }
        ZB_MODL_update(0, "");
        int rc = work.set_work(part);
        if (rc != 0) {
            ORTZSHARE_printf("Set work part error: %s\n", ortz::fail_text(rc).c_str());
            return -1;
        }
    }
    bool locked = false;
    // The prefixes are stripped after the switch, so the lock is applied in the target part under
    // the stripped name, which is also the name looked up.
    name = strip_prefixes(name, &locked);
    if (locked) zb_lock_exp(part, name.c_str());
    bool units_differ = variable_part_units_differ(part);
    const std::string incoming = value_in;
    int result = 0;

    tag_t exp = expression_of(part, name);
    // For an existing expression, the value is node-replaced, projected when a node token remains,
    // evaluated in the work part and only then edited. If that fails, the projected incoming text
    // gets a second try. After that, except for circular references and the own-names application,
    // the value text is created as an expression and the plain edit is made.
    if (exp != NULL_TAG) {
        std::string value = replaced_value(incoming);
        if (holds_die_node(value)) value = project_value(incoming);
        double v = 0;
        int rc = evaluate_in_work(value, v);
        if (rc == 0) rc = edit_expression(exp, name, value);
        if (rc != 0) {
            std::string assignment = name + "=" + value;
            ORTZSHARE_printf("==========Please report this message==============\n");
            ORTZSHARE_printf("Failed to edit this expression: %s\n", assignment.c_str());
            ORTZSHARE_printf("Error Reason: %s\n", ortz::fail_text(rc).c_str());
            ORTZSHARE_printf("==================================================\n");
            value = project_value(incoming);
            rc = evaluate_in_work(value, v);
            if (rc == 0) rc = edit_expression(exp, name, value);
            if (rc != 0 && rc != kCircular && KVLSHARE_get_wizard_type() != ortz::kDieOwnNamesApp)
                rc = create_value_name_and_edit(exp, name, value, true);
        }
        result = rc;
    } else {
        // For a new expression, a value holding the variable token is projected first, but only
        // when the variable part's units differ. It is then node-replaced and created. If creation
        // fails, the assignment is stored with ZB_UDO_add_string, unless zb_std_ask_exp_from_udo
        // already finds an entry for the name.
        std::string value = incoming;
        if (value.find(kVar) != std::string::npos && units_differ) value = project_value(value);
        value = replaced_value(value);
        std::string assignment = name + "=" + value;
        int rc = SVX_MODL_create_exp(assignment.c_str());
        if (rc != 0) {
            ORTZSHARE_printf("Failed create expression: %s\n", assignment.c_str());
            char stored[1024];
            if (zb_std_ask_exp_from_udo(part, name.c_str(), stored) < 0)
                ZB_UDO_add_string(part, 2, -1, assignment.c_str());
        }
        result = rc;
    }
    // A failed restore replaces the edit's result with its own code.
    int rc = work.restore();
    if (rc != 0) {
        ORTZSHARE_printf("Error: \n Can't set work part!--(%s), Reason: %s",
                         ortz::part_name_by(work.work_part(), QX_PART_ask_part_name).c_str(),
                         ortz::fail_text(rc).c_str());
        result = rc;
    }
    return result;
}

// Splits at the first '=', so "a=b=c" sets a to "b=c". Text without '=' passes the whole text as
// the name and an empty value.
extern "C" int SVX_update_exp1(tag_t part, const char* assignment) {
    if (assignment == nullptr) return -1;
    std::string name, value;
    svx_split_at_separator(assignment, "=", name, value);
    return SVX_update_exp(part, name.c_str(), value.c_str());
}

// A target "node::name" takes its part from node_target_part, and a plain name uses the given part
// or the work part. Unlike SVX_update_exp, the work part is switched through the session and not
// set back here, and the value is not evaluated first. A failed creation is only printed.
extern "C" int SVX_update_exp_include_interpart(tag_t part_in, const char* target_in, const char* value_in) {
    if (target_in == nullptr || value_in == nullptr || too_long(value_in)) return -1;
    std::string target = target_in;
    std::string node, name;
    tag_t part = NULL_TAG;
    if (svx_split_at_separator(target, "::", node, name) == 1) {
        part = node_target_part(node);
    } else {
        name = target;
        part = resolve_part(part_in);
    }
    if (part == NULL_TAG || name_too_long(name)) return -1;
    if (part != CONTEXT_ask_work_part()) {
        if (SVX_STD_is_part_suppressed(part)) {
            ORTZSHARE_printf("part is suppressed\n");
            return 0;
        }
        ZB_MODL_update(0, "");
        try {
            qx::Session* session = qx::Session::GetSession();
            session->Collection<qx::PartCollection>("PartCollection")->SetWork(session->PartOf(part));
        } catch (const qx::HostError& e) {
            ORTZSHARE_printf("Set work part error: %s\n", e.what());
            return -1;
        }
    }
    ORTZSHARE_printf("Current Work Part = %s\n", ortz::part_name_by(part, QX_PART_ask_part_name).c_str());
    bool locked = false;
    name = strip_prefixes(name, &locked);
    if (locked) zb_lock_exp(part, name.c_str());
    const std::string incoming = value_in;

    tag_t exp = expression_of(part, name);
    if (exp != NULL_TAG) {
        std::string value = incoming;
        // A failed replacement keeps the incoming text. A text still holding a node token is
        // projected and replaced once more, keeping the projected text if that fails.
        if (zb_replace_exp_name(incoming, value) != 0) value = incoming;
        if (holds_die_node(value)) {
            std::string resolved = project_value(value);
            if (zb_replace_exp_name(resolved, value) != 0) value = resolved;
        }
        int rc = edit_expression(exp, name, value);
        // Any failure other than a circular reference falls back on creating the value text as an
        // expression and setting the right side again.
        if (rc != 0 && rc != kCircular) rc = create_value_name_and_edit(exp, name, value, false);
        return rc;
    }
    std::string assignment = name + "=" + incoming;
    int rc = SVX_MODL_create_exp(assignment.c_str());
    if (rc != 0) ORTZSHARE_printf("Failed create expression: %s\n", assignment.c_str());
    return rc;
}

// ---- Batches ----

namespace {

// The node flag makes run_batch use SVX_update_exp_include_interpart instead of SVX_update_exp. It
// also makes refuse_too_long measure only the name after "::".
struct BatchOptions {
    bool node_targets; // names may carry "node::"
};

// The pairs a batch refuses whole (a formula longer than the die texts hold, a name longer than
// the host's names) are told in one message box; their expressions keep their values.
void tell_refused(const std::vector<std::string>& refused) {
    // Nothing is shown for an empty list; otherwise one line per refused pair follows the
    // translated header.
    if (refused.empty()) return;
    std::string text =
        QX_MSG_translate("These expressions are not updated: their formulas or names are too long "
                         "(formulas up to 1023 characters, names up to 132):");
    for (const std::string& r : refused)
        text += "\n" + r;
    uc1601(text.c_str(), 1);
}

// True (and listed) for a pair that is refused whole: a value longer than the die texts hold or
// a name longer than the host's names.
bool refuse_too_long(const std::string& name, const std::string& value, const BatchOptions& o,
                     std::vector<std::string>& refused) {
    // With node targets only the part after "::" is measured, and its '#' and '*' marks do not
    // count: "TOP::#*w" is measured as "w".
    std::string node, short_name = name;
    if (o.node_targets) svx_split_at_separator(name, "::", node, short_name);
    if (value.size() <= kVariantTextMax && strip_prefixes(short_name, nullptr).size() <= kVariantNameMax)
        return false;
    // Names over 60 bytes are shown as their first 60 UTF-8 characters plus "...". The value is
    // shown only by its size().
    std::string shown = name.size() > 60 ? ortz::utf8_head(name, 60) + "..." : name;
    refused.push_back(shown + " (" + std::to_string(value.size()) + " characters)");
    ORTZSHARE_printf("Expression refused whole, too long: %s=%s\n", name.c_str(), value.c_str());
    return true;
}

// The plain edit of a retried assignment; the older build keeps a text longer than 132
// characters in temporaries, as its other edits do.
int retry_edit(const std::string& assignment) {
#ifdef ORTZ_LEGACY_BUILD
    // A refused edit takes back the temporaries the splitter made.
    int mark = 0;
    UNDO_TQ_set_mark(QX_UNDO_invisible, "", &mark);
    int rc = 0;
    // Unlike edit_expression, the whole split text goes to the text edit, not only its right side.
    if (char* split = svx_split_long_expression(assignment.c_str())) {
        rc = QX_EXP_edit_with_text(split);
        std::free(split);
    } else {
        rc = QX_EXP_edit_with_text(assignment.c_str());
    }
    if (mark != 0) {
        if (rc != 0) UNDO_TQ_undo_to_mark(mark, "");
        UNDO_TQ_delete_mark(mark, "");
    }
    return rc;
#else
    return QX_EXP_edit_with_text(assignment.c_str());
#endif
}

// Applies names[i] with values[i] pairwise up to the shorter list, inside one visible undo mark.
// The order is: hidden ('#') names, then every pair, then circular retries, then the refusal box
// and the model update. The result is that of the final switch back to the batch's work part, not
// of the edits. No work part or no values gives -1 before any mark is set.
int run_batch(const std::vector<std::string>& names, const std::vector<std::string>& values,
              const BatchOptions& o) {
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG || values.empty()) return -1;
    int mark = 0;
    UNDO_TQ_set_mark(QX_UNDO_visible, "Update expression", &mark);
    std::size_t n = names.size() < values.size() ? names.size() : values.size();

    std::vector<std::string> refused;
    // Hidden names first.
    for (std::size_t i = 0; i < n; ++i) {
        // Hidden names are applied here and again in the second pass, which skips no '#' names. A
        // number-list value is cut to its first element. A value for which zb_split_enum_value
        // returns 0 is skipped.
        if (names[i].empty() || names[i][0] != '#') continue;
        std::string value = values[i];
        if (!o.node_targets && sheet_field_type(value.c_str()) == SHEET_TYPE_NUMBER_LIST) {
            std::vector<std::string> elements;
            if (zb_split_enum_value(value, elements) == 0) continue;
            value = elements.front();
        }
        if (refuse_too_long(names[i], value, o, refused)) continue;
        SVX_update_exp(work, names[i].c_str(), value.c_str());
    }

    // A refused circular edit is tried again after the others, in the part it named.
    std::vector<std::pair<tag_t, std::string>> retries;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = names[i];
        std::string value = values[i];
        // Empty values and a bare "Hide" are skipped. "Hide" followed by text without '=' keeps
        // that text with blanks and tabs removed, so "Hide 1 0" gives "10". With '=', the right
        // side from zb_split_exp is used.
        if (value.empty() || value == "Hide") continue;
        if (value.compare(0, 4, "Hide") == 0) {
            if (value.find('=') == std::string::npos) {
                std::string rest;
                for (char c : value.substr(4))
                    if (c != ' ' && c != '\t') rest.push_back(c);
                if (rest.empty()) continue;
                value = rest;
            } else {
                std::string left, right;
                if (zb_split_exp(value, left, right) != 0) continue;
                value = right;
            }
        }
        if (refuse_too_long(name, value, o, refused)) continue;
        // A number list, or any value with a top-level comma, is cut to its first element, so
        // "3,4,5" gives "3". The length check above still measured the whole value.
        if (sheet_field_type(value.c_str()) == SHEET_TYPE_NUMBER_LIST || value.find(',') != std::string::npos)
            value = first_comma_element(value);
        ORTZSHARE_printf("%d %20s = %s\n", static_cast<int>(i), name.c_str(), values[i].c_str());
        int rc = 0;
        if (o.node_targets) {
            // Names without a node belong to the work part of the batch.
            rc = SVX_update_exp_include_interpart(work, name.c_str(), value.c_str());
        } else {
            rc = SVX_update_exp(work, name.c_str(), value.c_str());
        }
        // Only a circular-reference result is queued again. The name loses its node and its marks.
        // The part is the node's when nodes are allowed and the work part otherwise, and a node
        // without a part drops the retry.
        if (rc == kCircular) {
            std::string target = name;
            std::string node, bare;
            tag_t part = work;
            if (svx_split_at_separator(name, "::", node, bare) == 1) {
                target = bare;
                if (o.node_targets) part = node_target_part(node);
            }
            if (part != NULL_TAG) retries.emplace_back(part, strip_prefixes(target, nullptr) + "=" + value);
            QX_UI_close_listing_window();
        }
    }
    // The retries start from the batch's work part, since the node edits may have left another
    // part current.
    if (o.node_targets && CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
    for (const auto& [part, assignment] : retries) {
        if (part != CONTEXT_ask_work_part()) ASSY_set_work_part(part);
        // Each retry switches to its part when needed. A failed retry is shown in its own message
        // box.
        if (retry_edit(assignment) == 0) continue;
        // The assignment is shown whole, however long.
        std::string message = QX_MSG_translate("Cannot update expression: %s\n");
        std::size_t at = message.find("%s");
        if (at != std::string::npos) message.replace(at, 2, assignment);
        uc1601(message.c_str(), 1);
    }
    tell_refused(refused);
    ZB_MODL_update(mark, "Failed to update expressions");
    UNDO_TQ_delete_mark(mark, nullptr);
    return ASSY_set_work_part(work);
}

} // namespace

// The plain batch: every name is taken as an expression of the work part.
int SVX_zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    return run_batch(names, values, {false});
}

int zb_update_expression_include_interpart(const std::vector<std::string>& names,
                                           const std::vector<std::string>& values) {
    return run_batch(names, values, {true});
}

// The C entry points copy the null-terminated lists into vectors and leave the lists to the
// caller.
extern "C" int SVX_zb_update_expression(char** names, char** values) {
    return SVX_zb_update_expression(from_list(names), from_list(values));
}

extern "C" int zb_update_expression_include_interpart(char** names, char** values) {
    return zb_update_expression_include_interpart(from_list(names), from_list(values));
}

// ---- Expression section ----

extern "C" int SVX_DGN_apply_expression_section(sheet_table* sheet, tag_t part_in) {
    // An occurrence is read as its prototype. A null part or a failed work switch returns 0
    // without edits. The sheet's expression rows are collected with their node names replaced and
    // applied as one plain batch in that part. The result is 0 whatever the batch returns.
    tag_t part = part_in != NULL_TAG && QX_ASSEM_is_occurrence(part_in)
                     ? QX_ASSEM_ask_prototype_of_occ(part_in)
                     : part_in;
    if (part == NULL_TAG) return 0;
    ortz::PartGuard work{ortz::PartGuard::none, ortz::PartGuard::reset_work}; // set back once switched
    if (part != work.work_part() && work.set_work(part) != 0) return 0;
    char** firsts = nullptr;
    char** seconds = nullptr;
    std::vector<std::string> names, values;
    if (sheet != nullptr && sheet_get_keyword_list(sheet, SHEET_KEY_EXPRESSION, &firsts, &seconds) > 0) {
        for (int i = 0; firsts && firsts[i]; ++i) {
            std::string first = firsts[i];
            std::string second = seconds && seconds[i] ? seconds[i] : "";
            // Pick rows, rounding rows and rows whose names cannot be replaced are left out
            // whole, so every name keeps its own value.
            if (first.find("ZB_PICK") != std::string::npos || first.find(">=") != std::string::npos) continue;
            std::string replaced;
            if (replace_expression_names(second, replaced) != 0) continue;
            names.push_back(first);
            values.push_back(replaced);
        }
    }
    zb_free_str_list(&firsts);
    zb_free_str_list(&seconds);
    if (!values.empty()) SVX_zb_update_expression(names, values);
    return 0;
}
