// Expression tokens of data-sheet texts: listing, node-part lookup, unit factor, node and name
// replacement, evaluation through a temporary expression, the right-side check, project variables,
// ranges and the pocket switch "supp_pock".
#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/std_engine_internal.h"
#include "core/text_edit.h"
#include "engine_update_common.h"
#include "ortzcomint/std_engine.h"
#include "part_lookup.h"
#include "token_list.h"

#include "core/std_names.h"
#include "core/text_copy.h"
#include "ortzcomint/die_variants.h"
#include "ortzshare/datafile.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/journal_expr.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tooling.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Limit of the text that node replacement accepts; zb_std_replace_var_values also cuts its text to
// this length.
constexpr std::size_t kTextMax = 249;
constexpr std::size_t kTokenMax = 249; // a longer token is not a token: it is left as text
// Longest formula kq_expression_calculate evaluates; a longer one is refused rather than cut.
constexpr std::size_t kEvaluatedFormulaMax = 256;
// Token names are cut to this many characters before their node part is looked up.
constexpr std::size_t kNodeNameMax = 100;
// Size of the caller buffers filled here and the longest value put in place of a token; it equals
// kStoredValueSize, which zb_std_ask_exp_from_udo writes into.
constexpr std::size_t kTokenValueMax = 1024;
// Name of the scratch expression in the work part that kq_expression_calculate evaluates formulas
// through.
constexpr const char* kTempFormula = "kq_temperory_fomula";
// Name of the scratch expression that zb_std_get_var_value evaluates a variable formula through.
constexpr const char* kTempVariable = "temp_cal_var_qzp";

// A text longer than the node replacement works on is refused whole (and said on the diagnostic
// output): cut short it would be another formula.
bool too_long_for_nodes(const std::string& text) {
    // Exactly 249 characters still passes.
    if (text.size() <= kTextMax) return false;
    ORTZSHARE_printf("Expression text longer than %zu characters refused: %s\n", kTextMax, text.c_str());
    return true;
}

using ortz::cut;

using ortz::replace_all;

// Token name: after the opening bracket up to the first of `enders`.
std::string token_name(const std::string& token, const char* enders) {
    // The first character is dropped whatever it is: "<PUNCH>" with enders ">}" gives "PUNCH", and
    // "<A}" gives "A".
    std::string body = token.substr(1);
    std::size_t end = body.find_first_of(enders);
    return end == std::string::npos ? body : body.substr(0, end);
}

using ortz::trim;

using ortz::format_g;

// Trailing zeros and then a trailing point removed from a number text holding ".".
std::string drop_trailing_zeros(std::string s) {
    // The '.' check keeps whole numbers intact: "100" stays "100" rather than becoming "1".
    // "12.500" gives "12.5" and "3.000" gives "3".
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

using ortz::engine::first_comma_element;

// Walks a null-terminated list and returns the first index whose entry matches. With strip_hash,
// leading '#' characters are ignored, so "##L" matches "L". A null list gives -1.
int list_index(char** names, const std::string& name, bool strip_hash) {
    for (int i = 0; names && names[i]; ++i) {
        std::string n = names[i];
        if (strip_hash)
            n.erase(0, n.find_first_not_of('#') == std::string::npos ? n.size() : n.find_first_not_of('#'));
        if (n == name) return i;
    }
    return -1;
}

// Stops at the list's terminator, so an index past the end gives "" instead of reading beyond the
// list.
std::string list_entry(char** list, int i) {
    for (int k = 0; list && list[k]; ++k)
        if (k == i) return list[k];
    return "";
}

// An expression of a part by name; 0 when there is none.
tag_t token_expression_of(tag_t part, const std::string& name) {
    tag_t exp = NULL_TAG;
    if (part == NULL_TAG || QX_EXP_ask_tag_of_name(part, name.c_str(), &exp) != 0) return NULL_TAG;
    return exp;
}

// False for NULL_TAG and for any host failure; the value is then left unset.
bool evaluate(tag_t exp, double& value) {
    return exp != NULL_TAG && QX_EXP_ask_value(exp, &value) == 0;
}

// Deletes an expression of the work part through the journalled collection; false when refused.
bool remove_expression(tag_t part, const std::string& name) {
    // A missing name throws from find, so both a missing and an undeletable expression give false.
    try {
        qx::ExpressionCollection exps(part);
        exps.remove(exps.find(name));
        return true;
    } catch (const qx::HostError&) {
        return false;
    }
}

// The work part or displayed part switched for one operation, set back on every way out.
class PartSwitch {
public:
    // Makes the part current: the work part when its units equal the work part's, else the
    // displayed part (display off meanwhile).
    bool make_current(tag_t part) {
        // A part that is already the work part needs no switch and returns true. A null part
        // returns false without marking anything for restore.
        const tag_t work = restore_.work_part();
        if (part == NULL_TAG || part == work) return part != NULL_TAG;
        int units = 0, work_units = 0;
        QX_PART_ask_units(part, &units);
        if (work != NULL_TAG) QX_PART_ask_units(work, &work_units);
        // With no work part, or with matching units, only the work part changes and only it is
        // marked for restore. Otherwise the display is turned off and both the displayed and the
        // work part are marked and switched.
        if (work == NULL_TAG || units == work_units) {
            restore_.mark(ortz::PartGuard::work);
            return ASSY_set_work_part(part) == 0;
        }
        restore_.display_off();
        restore_.mark(ortz::PartGuard::both);
        if (PART_set_displayed_part(part) != 0) return false;
        return ASSY_set_work_part(part) == 0;
    }

private:
    ortz::PartGuard restore_{ortz::PartGuard::none,
                             ortz::PartGuard::reset_work | ortz::PartGuard::reset_displayed};
};

} // namespace

// ---- Tokens ----

extern "C" int zb_ask_var_in_str(const char* text, char*** list) {
    // In the die application, listing is handed to SVX_zb_ask_var_in_str. Otherwise null or empty
    // text gives -1, tokens longer than 249 characters are not listed, and the found tokens are
    // appended to the caller's list with their count returned.
    if (KVLSHARE_get_wizard_type() == ortz::kDieApp) return SVX_zb_ask_var_in_str(text, list);
    if (text == nullptr || *text == '\0') return -1;
    std::vector<std::string> tokens = ortz::list_tokens(text, kTokenMax);
    for (const std::string& t : tokens)
        zb_add_str_list(list, t.c_str());
    return static_cast<int>(tokens.size());
}

// ---- Unit factor and node parts ----

namespace ortz {
// Empty when either part is null, when units cannot be read, or when they are equal. A value from
// an inch part read into the other part is multiplied by "25.4"; in the other direction the factor
// is "(1/25.4)".
std::string unit_factor(tag_t referenced, tag_t receiving) {
    if (referenced == NULL_TAG || receiving == NULL_TAG) return "";
    int ref_units = 0, rec_units = 0;
    if (QX_PART_ask_units(referenced, &ref_units) != 0 || QX_PART_ask_units(receiving, &rec_units) != 0)
        return "";
    if (ref_units == rec_units) return "";
    return ref_units == QX_PART_UNITS_INCH ? "25.4" : "(1/25.4)";
}
} // namespace ortz

extern "C" int KQ_ask_unit_factor(tag_t referenced, tag_t receiving, char** factor) {
    if (factor == nullptr) return -1;
    std::string f = ortz::unit_factor(referenced, receiving);
    int error = 0;
    *factor = static_cast<char*>(QX_allocate_memory(static_cast<unsigned>(f.size() + 1), &error));
    if (*factor == nullptr) return error != 0 ? error : -1;
    std::memcpy(*factor, f.c_str(), f.size() + 1);
    return 0;
}

namespace {
// Carries the attribute title into the occurrence visitor and the found part name back out.
struct TreeSearch {
    const char* title;
    std::string found;
};

// Unloaded occurrences are skipped. The first part holding a string attribute with the title
// returns 1, which zb_attr_part_in_tree_comp reads as the walk's result. The name is the full part
// name in managed mode and the simple name otherwise.
int visit_for_title(tag_t occurrence, int, void* data) {
    TreeSearch* search = static_cast<TreeSearch*>(data);
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (part == NULL_TAG) return 0; // not loaded
    int type = 0;
    if (QX_ATTR_find_attribute(part, QX_ATTR_string, search->title, &type) != 0 || type == 0) return 0;
    search->found = ortz::managed_mode() ? ortz::part_name_by(part, QX_PART_ask_part_name)
                                         : ortz::part_name_by(part, QX_PART_ask_simple_name);
    return 1;
}
} // namespace

extern "C" int zb_attr_part_in_tree_comp(tag_t component, const char* title, char* part_name) {
    if (component == NULL_TAG) return -1;
    if (title == nullptr || part_name == nullptr) return -1;
    TreeSearch search{title, {}};
    int rc = QX_ASSEM_walk_occurrences(component, visit_for_title, &search);
    if (rc == 1 && !search.found.empty()) {
        ortz::copy_text(part_name, QX_FSPEC_BUFSIZE, search.found);
        return 0;
    }
    // A walk status other than 0 or 1 is passed on; otherwise "not found" is 1.
    return rc != 0 && rc != 1 ? rc : 1;
}

// The search order is: the work occurrence's tree (or the root occurrence of the receiving part);
// then, when neither exists, the receiving part itself; then the parent of the work occurrence's
// instance, by full name; and last zb_ask_attr_part. -1 when all of these fail.
extern "C" int zb_attr_part_sequence(const char* title, char* part_name) {
    if (title == nullptr || part_name == nullptr) return -1;
    tag_t occ = QX_ASSEM_ask_work_occurrence();
    tag_t start = occ;
    if (start == NULL_TAG) start = QX_ASSEM_ask_root_part_occ(ortz::receiving_part());
    if (start != NULL_TAG && zb_attr_part_in_tree_comp(start, title, part_name) == 0) return 0;
    if (start == NULL_TAG) {
        // A work part without components: the part itself.
        tag_t part = ortz::receiving_part();
        int type = 0;
        if (part != NULL_TAG && QX_ATTR_find_attribute(part, QX_ATTR_string, title, &type) == 0 &&
            type != 0) {
            std::string name = ortz::managed_mode() ? ortz::part_name_by(part, QX_PART_ask_part_name)
                                                    : ortz::part_name_by(part, QX_PART_ask_simple_name);
            ortz::copy_text(part_name, QX_FSPEC_BUFSIZE, name);
            return 0;
        }
    }
    if (occ != NULL_TAG) {
        tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occ);
        tag_t parent = instance != NULL_TAG ? QX_ASSEM_ask_parent_of_instance(instance) : NULL_TAG;
        int type = 0;
        if (parent != NULL_TAG && QX_ATTR_find_attribute(parent, QX_ATTR_string, title, &type) == 0 &&
            type != 0) {
            ortz::copy_text(part_name, QX_FSPEC_BUFSIZE, ortz::part_name_by(parent, QX_PART_ask_part_name));
            return 0;
        }
    }
    char value[QX_NAME_BUFSIZE];
    if (zb_ask_attr_part(title, part_name, value) == 0) return 0;
    return -1;
}

extern "C" int zb_ask_tqmgr_decode_name1(const char* encoded, char* number, char* revision) {
    // Decoding happens only in managed mode. The result is 1 when the host decoded the name and 0
    // otherwise, including null arguments and host failures.
    if (encoded == nullptr || number == nullptr || revision == nullptr || !ortz::managed_mode()) return 0;
    int decoded = 0;
    if (QX_PDM_decode_part_filename(encoded, number, revision, &decoded) != 0) return 0;
    return decoded != 0;
}

// ---- Node replacement ----

// The die applications' data sheets name the standard part a body belongs to by the token
// <PARENT>, which only the die node replacement knows: both die applications (2, and 3 with its own
// file names) hand their node tokens to it, so that a body takes the sizes of its own punch.
int zb_replace_exp_name(const std::string& text_in, bool simple_names, std::string& result) {
    int app = KVLSHARE_get_wizard_type();
    // Both die application types hand node replacement to SVX_zb_replace_exp_name, which resolves
    // <PARENT>.
    if (app == ortz::kDieApp || app == ortz::kDieOwnNamesApp) return SVX_zb_replace_exp_name(text_in, result);
    tag_t receiving = ortz::receiving_part();
    if (too_long_for_nodes(text_in)) return -1;
    const std::string& text = text_in;
    std::vector<std::string> tokens = ortz::list_tokens(text, kTokenMax);
    // A text without tokens comes back unchanged with 0.
    if (tokens.empty()) {
        result = text;
        return 0;
    }
    std::string working = text;
    int status = 0;
    for (const std::string& token : tokens) {
        std::string name = cut(token_name(token, ">}"), kNodeNameMax);
        char found[QX_FSPEC_BUFSIZE] = "";
        // Any token whose node part cannot be found ends the whole replacement with -1, and the
        // result is left unwritten.
        if (zb_attr_part_sequence(name.c_str(), found) != 0) return -1;
        tag_t part = ortz::part_of_file_name(found);
        std::string factor = ortz::unit_factor(part, receiving);
        std::string written;
        if (ortz::managed_mode()) {
            written = simple_names ? ortz::part_name_by(part, QX_PART_ask_simple_name)
                                   : ortz::part_name_by(part, QX_PART_ask_display_name);
            // In managed mode, a token whose part name cannot be had is left in the text.
            if (written.empty()) {
                status = -1;
                continue;
            }
        } else {
            written =
                part != NULL_TAG ? ortz::part_name_by(part, QX_PART_ask_simple_name) : std::string(found);
        }
        // The name is quoted and prefixed with the unit factor when units differ: an inch node
        // part read into a mm part writes 25.4*"name". The replacement is cut to 256 characters.
        std::string replacement = "\"" + written + "\"";
        if (!factor.empty()) replacement = factor + "*" + replacement;
        replace_all(working, token, cut(replacement, 256));
        status = 0;
    }
    result = working;
    return status;
}

// Uses display names in managed mode rather than simple names.
int zb_replace_exp_name(const std::string& text, std::string& result) {
    return zb_replace_exp_name(text, false, result);
}

// The buffer must hold kTokenValueMax bytes and is written only on success.
extern "C" int zb_replace_exp_name_buf(const char* text, char* result) {
    if (text == nullptr || result == nullptr) return -1;
    std::string out;
    int rc = zb_replace_exp_name(std::string(text), out);
    if (rc == 0) ortz::copy_text(result, kTokenValueMax, out);
    return rc;
}

// Only the type-2 die application is delegated here. Node parts come straight from
// zb_ask_attr_part, and tokens become bare simple names with no quotes and no unit factor.
int zb_replace_exp_name1(const std::string& text_in, std::string& result) {
    if (KVLSHARE_get_wizard_type() == ortz::kDieApp) return SVX_zb_replace_exp_name1(text_in, result);
    if (too_long_for_nodes(text_in)) return -1;
    std::string working = text_in;
    for (const std::string& token : ortz::list_tokens(working, kTokenMax)) {
        std::string name = token_name(token, ">");
        char found[QX_FSPEC_BUFSIZE] = "", value[QX_NAME_BUFSIZE];
        if (zb_ask_attr_part(name.c_str(), found, value) != 0) return -1;
        tag_t part = ortz::part_of_file_name(found);
        std::string bare =
            part != NULL_TAG ? ortz::part_name_by(part, QX_PART_ask_simple_name) : std::string(found);
        replace_all(working, token, bare);
    }
    result = working;
    return 0;
}

// ---- Name replacement ----

// The whole text is worked on: a formula cut short would be another formula.
std::string zb_replace_exp_val(const std::string& text_in, char** names, char** values) {
    std::string working = text_in;
    tag_t work = CONTEXT_ask_work_part();
    for (const std::string& token : ortz::list_tokens(working, kTokenMax)) {
        std::string name = token_name(token, ">");
        std::string value;
        int i = list_index(names, name, false);
        // A listed name takes its value from the parallel values list. For "Round:5:" the part
        // between the first two colons, "5", is used, while a linked value containing "::" is kept
        // whole.
        if (i >= 0) {
            value = list_entry(values, i);
            // A linked value ("part"::NAME) is kept whole; an option's "label:value:" gives its value.
            std::size_t colon = value.find("::") == std::string::npos ? value.find(':') : std::string::npos;
            if (colon != std::string::npos) {
                std::size_t next = value.find(':', colon + 1);
                value =
                    value.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
            }
        } else {
            // An unlisted name falls back to a work-part expression; a token that matches neither
            // is left in the text.
            tag_t exp = token_expression_of(work, name);
            if (exp == NULL_TAG) continue;
            char* def = nullptr;
            if (QX_EXP_ask_definition(exp, &def) != 0 || def == nullptr) continue;
            std::string d = def;
            QX_free(def);
            std::size_t eq = d.find('=');
            std::size_t next = eq == std::string::npos ? eq : d.find('=', eq + 1);
            // The right side of the definition is the text between its first and second '='.
            value = eq == std::string::npos
                        ? ""
                        : d.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
            // A non-text right side is replaced by the evaluated value printed with three decimals
            // and trimmed: 12.5 gives "12.500" and then "12.5".
            if (sheet_field_type(value.c_str()) != SHEET_TYPE_TEXT) {
                double v = 0;
                if (!evaluate(exp, v)) continue;
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.3f", v);
                value = drop_trailing_zeros(buf);
            }
        }
        // A number list is reduced to its first element before it is put in place.
        if (sheet_field_type(value.c_str()) == SHEET_TYPE_NUMBER_LIST) value = first_comma_element(value);
        replace_all(working, token, cut(value, kTokenValueMax));
    }
    return working;
}

std::string zb_std_replace_var_values(tag_t part, const std::string& text_in, char** names, char** values) {
    // Values are read from the prototype when an occurrence is passed; with no part, the work part
    // is used.
    if (part == NULL_TAG) part = CONTEXT_ask_work_part();
    if (part != NULL_TAG && QX_ASSEM_is_occurrence(part)) part = QX_ASSEM_ask_prototype_of_occ(part);
    std::string working = cut(text_in, kTextMax);
    std::vector<std::string> tokens = ortz::list_tokens(working, kTokenMax);
    for (const std::string& token : tokens) {
        std::string name = token_name(token, ">");
        bool forced = false;
        // Each leading '&' is removed, and any '&' forces the value to be evaluated further down,
        // so "<&H>" looks up H.
        while (!name.empty() && name[0] == '&') {
            name.erase(0, 1);
            forced = true;
        }
        std::string candidate;
        bool hit = false;
        int i = list_index(names, name, true);
        if (i >= 0) {
            candidate = cut(list_entry(values, i), kTokenValueMax);
            // A linked value containing "::" is not taken directly; such a token, or an unlisted
            // one, goes to the part lookup below.
            hit = candidate.find("::") == std::string::npos;
            // A list (a field hidden from the dialog, whose value a rounding row picks from the
            // catalog) names the value the part got: the part's expression of that name when it
            // has one, else the list's first element below.
            const int listed = sheet_field_type(candidate.c_str());
            double got = 0;
            // For a listed name whose value is a list, the part's own expression value replaces
            // the list when the part has that expression.
            if ((listed == SHEET_TYPE_NUMBER_LIST || listed == SHEET_TYPE_TEXT_LIST ||
                 listed == SHEET_TYPE_FORMULA_LIST) &&
                evaluate(token_expression_of(part, name), got)) {
                candidate = format_g(got);
                if (candidate.find('.') != std::string::npos) candidate = drop_trailing_zeros(candidate);
            }
            std::size_t colon = candidate.find(':');
            // A usable option value "label:value:" keeps only the text between its first two
            // colons.
            if (hit && colon != std::string::npos) {
                std::size_t next = candidate.find(':', colon + 1);
                candidate = candidate.substr(colon + 1, next == std::string::npos ? std::string::npos
                                                                                  : next - colon - 1);
            }
        }
        std::string value = candidate;
        // A locked expression keeps the part's current value even when the name is listed. The
        // work part's expression is tried first, then the value stored in the part's object 2.
        if (!hit || zb_is_exp_locked(part, name.c_str())) {
            tag_t exp = token_expression_of(CONTEXT_ask_work_part(), name);
            double v = 0;
            bool found = false;
            if (exp != NULL_TAG) {
                if (evaluate(exp, v)) value = format_g(v), found = true;
            } else {
                // The buffer size matches kStoredValueSize, which zb_std_ask_exp_from_udo writes
                // into.
                char stored[kTokenValueMax];
                if (zb_std_ask_exp_from_udo(part, name.c_str(), stored) >= 0) value = stored, found = true;
            }
            if (found && value.find('.') != std::string::npos) value = drop_trailing_zeros(value);
        }
        int type = sheet_field_type(value.c_str());
        if (type == SHEET_TYPE_NUMBER_LIST || type == SHEET_TYPE_TEXT_LIST ||
            type == SHEET_TYPE_FORMULA_LIST) {
            value = first_comma_element(value);
            type = sheet_field_type(value.c_str());
        }
        // Non-text values that are forced, or that hold '<' or '"', are evaluated with the saved
        // standard occurrence's prototype current. The guard restores the previous parts when this
        // block ends. For example, "<&H>" with H listed as "10+5" is evaluated to 15.
        if (type != SHEET_TYPE_TEXT &&
            (forced || value.find('<') != std::string::npos || value.find('"') != std::string::npos)) {
            PartSwitch guard;
            tag_t occ = kq_ask_std_occ_save();
            tag_t proto = occ != NULL_TAG ? QX_ASSEM_ask_prototype_of_occ(occ) : NULL_TAG;
            if (proto != NULL_TAG) guard.make_current(proto);
            double v = 0;
            if (kq_expression_calculate(value.c_str(), &v) == 0) value = format_g(v);
        }
        // A "Hide" value removes its token from the text.
        if (value == "Hide") value.clear();
        replace_all(working, token, value);
    }
    return working;
}

// The name is the first blank-free word left of the first '='. The value runs from the first to
// the second '=', with leading blanks dropped but trailing ones kept: "  L  = 20 " gives "L" and
// "20 ", and "A=B=C" gives "B". An empty name or value returns -1.
int zb_split_exp(const std::string& text, std::string& name, std::string& value) {
    std::size_t eq = text.find('=');
    if (eq == std::string::npos) return -1;
    std::string left = text.substr(0, eq);
    std::size_t start = left.find_first_not_of(" \t");
    left = start == std::string::npos ? "" : left.substr(start);
    left = left.substr(0, left.find_first_of(" \t"));
    std::size_t next = text.find('=', eq + 1);
    std::string right = text.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
    std::size_t vstart = right.find_first_not_of(" \t");
    right = vstart == std::string::npos ? "" : right.substr(vstart);
    if (left.empty() || right.empty()) return -1;
    name = left;
    value = right;
    return 0;
}

// ---- Evaluation and creation ----

extern "C" int SVX_MODL_create_exp(const char* assignment) {
    if (assignment == nullptr) return -1;
    char* left = nullptr;
    char* right = nullptr;
    // Both sides are freed before the status is checked, since the host may have filled either
    // one.
    int rc = QX_EXP_dissect_string(assignment, &left, &right);
    std::string name = left ? left : "", rhs = right ? right : "";
    QX_free(left);
    QX_free(right);
    if (rc != 0) return rc;
    // A name with ':' and a right side containing " x " or " X " are refused before the host sees
    // them.
    if (name.find(':') != std::string::npos) return -1;
    if (rhs.find(" x ") != std::string::npos || rhs.find(" X ") != std::string::npos) return -1;
    if (TOOLING_get_wizard_type() != ortz::kDieApp) {
        // Outside the die application, a digit followed by a letter is refused unless that letter
        // is the last character: "3x" passes, while "10mm" and "2a+1" are refused and printed.
        for (std::size_t i = 0; i + 1 < rhs.size(); ++i) {
            char c = rhs[i], d = rhs[i + 1];
            bool letter = (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z');
            if (c >= '0' && c <= '9' && letter && i + 1 != rhs.size() - 1) {
                ORTZSHARE_printf("check fail: %s\n", assignment);
                return -1;
            }
        }
    }
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) return QX_EXP_ERR_NO_PART;
    // Host errors come back as their codes, and QX_EXP_ERR_NO_PART is returned when there is no
    // work part.
    try {
        qx::ExpressionCollection(work).create(assignment);
        return 0;
    } catch (const qx::HostError& e) {
        return e.Code();
    }
}

extern "C" int kq_expression_calculate(const char* formula_in, double* value) {
    if (formula_in == nullptr || value == nullptr) return -1;
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) return -1;
    // A formula longer than the evaluation takes is not evaluated cut short (another value).
    std::string formula = formula_in;
    if (formula.size() > kEvaluatedFormulaMax) {
        ORTZSHARE_printf("Formula longer than %zu characters not evaluated: %s\n", kEvaluatedFormulaMax,
                         formula_in);
        return -1;
    }
    // In each token, quotes and '<' are dropped and the name ends at '>'. It is replaced by the
    // simple name of the part the node names. A node that cannot be found removes the token from
    // the formula.
    for (const std::string& token : ortz::list_tokens(formula, kTokenMax)) {
        std::string name;
        for (char c : token)
            if (c != '"' && c != '<') name.push_back(c);
        name = name.substr(0, name.find('>'));
        char found[QX_FSPEC_BUFSIZE] = "";
        std::string written;
        if (zb_attr_part_sequence(name.c_str(), found) == 0) {
            tag_t part = ortz::part_of_file_name(found);
            written =
                part != NULL_TAG ? ortz::part_name_by(part, QX_PART_ask_simple_name) : std::string(found);
        }
        replace_all(formula, token, written);
    }
    tag_t temp = token_expression_of(work, kTempFormula);
    double ignored = 0;
    // An existing scratch expression is reused only when it still evaluates; otherwise a new one
    // is created from "name=formula".
    if (temp != NULL_TAG && evaluate(temp, ignored)) {
        try {
            qx::Expression(temp).set_right_side(formula);
        } catch (const qx::HostError&) {
            return -1;
        }
    } else {
        if (SVX_MODL_create_exp((std::string(kTempFormula) + "=" + formula).c_str()) != 0) return -1;
        temp = token_expression_of(work, kTempFormula);
    }
    double v = 0;
    bool ok = evaluate(temp, v);
    // The scratch expression is deleted after every evaluation, whatever the result.
    remove_expression(work, kTempFormula);
    if (!ok) return -1;
    *value = v;
    return 0;
}

// ---- Project variables ----

int zb_std_get_var_value(const std::string& text, std::string& value) {
    int app = KVLSHARE_get_wizard_type();
    // The own-names die application returns 0 with the value unchanged. Apart from it, only the
    // mold and die applications have a variables sheet; any other type returns -1.
    if (app == ortz::kDieOwnNamesApp) return 0;
    bool die = app == ortz::kDieApp;
    char path[ORTZSHARE_PATH_SIZE];
    // The sheet name carries a unit suffix: project unit 2 reads the "::INCH" table, and any other
    // unit reads "::MM".
    std::string file =
        std::string(die ? "svx_var.xs4" : "kq_var.xs4") + (zb_ask_proj_unit() == 2 ? "::INCH" : "::MM");
    if (app != ortz::kMoldApp && app != ortz::kDieApp) return -1;
    if (ORTZSHARE_ask_mold_fspec1(app, die ? "/proj_temp" : "/pre_part", file.c_str(), path) != 0) return -1;
    sheet_table table{};
    if (ORTZSHARE_read_spreadsheet(app, path, &table) != 0) {
        sheet_release_memo(&table);
        return -1;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    // Rows need at least two columns. The first cell is the trimmed variable name and the second
    // its value; rows with no name cell are dropped.
    if (table.col_count >= 2)
        for (int r = 0; r < table.row_count; ++r)
            if (table.rows[r] && table.rows[r][0])
                rows.emplace_back(trim(table.rows[r][0]), table.rows[r][1] ? table.rows[r][1] : "");
    sheet_release_memo(&table);

    const std::string prefix = die ? "<SVX_VAR>::" : "<ZB_VAR>::";
    // A variable is named by its exact token: the name is not followed by more of a name.
    auto token_in = [&](const std::string& in, const std::string& name, std::size_t from) -> std::size_t {
        // A match counts only when no name character, digit, '_' or '\'' follows, so "<ZB_VAR>::H"
        // is not found inside "<ZB_VAR>::HT".
        std::string token = prefix + name;
        for (std::size_t at = in.find(token, from); at != std::string::npos; at = in.find(token, at + 1)) {
            std::size_t end = at + token.size();
            char next = end < in.size() ? in[end] : '\0';
            bool ident = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') ||
                         (next >= '0' && next <= '9') || next == '_' || next == '\'';
            if (!ident) return at;
        }
        return std::string::npos;
    };
    bool has_operator = text.find_first_of("+-*/") != std::string::npos;
    // Without +, -, * or /, the text must equal the prefixed or bare name of a row, and that row's
    // cell is returned as is. No match returns 0 with the value unchanged.
    if (!has_operator) {
        std::string t = trim(text);
        for (const auto& [name, cell] : rows)
            if (!name.empty() && (t == prefix + name || t == name)) {
                value = cell;
                return 0;
            }
        return 0;
    }
    std::string formula = text;
    std::vector<std::string> created;
    bool any = false;
    // Each variable present in the text becomes a scratch expression "name'tmp" holding its cell,
    // and every prefixed occurrence is rewritten to that name. For example, "<ZB_VAR>::H+5" with H
    // = 20 creates H'tmp=20 and evaluates "H'tmp+5" to 25.
    for (const auto& [name, cell] : rows) {
        if (name.empty() || token_in(text, name, 0) == std::string::npos) continue;
        any = true;
        std::string temp = cut(name + "'tmp", kNodeNameMax);
        // Searching resumes at the rewritten spot; the shorter scratch name no longer holds the
        // prefix, so it is not matched again.
        for (std::size_t at = token_in(formula, name, 0); at != std::string::npos;
             at = token_in(formula, name, at))
            formula.replace(at, prefix.size() + name.size(), temp);
        // The first scratch expression that cannot be created stops the loop, and later variables
        // stay in the formula as text.
        if (SVX_MODL_create_exp((temp + "=" + cell).c_str()) != 0) break;
        created.push_back(temp);
    }
    // A formula that names no variable leaves the value unchanged.
    if (!any) return 0;
    tag_t work = CONTEXT_ask_work_part();
    // A formula that cannot be evaluated gives the value 0; only an unreadable sheet is a failure.
    double v = 0;
    if (SVX_MODL_create_exp((std::string(kTempVariable) + "=" + formula).c_str()) == 0) {
        if (!evaluate(token_expression_of(work, kTempVariable), v)) v = 0;
        remove_expression(work, kTempVariable);
    }
    value = format_g(v);
    const int result = 0;
    // Only the temporary expressions this call made are deleted.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        remove_expression(work, *it);
    // The model is updated after the scratch expressions are deleted.
    ZB_MODL_update(0, "");
    return result;
}

extern "C" int zb_std_get_var_value_buf(const char* text, char* value) {
    if (text == nullptr || value == nullptr) return -1;
    // The caller's current text is passed in, so an unchanged result writes the same text back.
    // The buffer must hold kTokenValueMax bytes.
    std::string v = value;
    int rc = zb_std_get_var_value(text, v);
    if (rc == 0) ortz::copy_text(value, kTokenValueMax, v);
    return rc;
}

// ---- Ranges and the pocket switch ----

extern "C" int kq_range_sperate(const char* text_in, double* minimum, double* maximum, double* step) {
    // All three outputs are zeroed first, so every failure leaves them at 0.
    if (minimum) *minimum = 0;
    if (maximum) *maximum = 0;
    if (step) *step = 0;
    if (text_in == nullptr || *text_in == '\0' || minimum == nullptr || maximum == nullptr || step == nullptr)
        return -1;
    std::string text = cut(text_in, 132);
    // A range's trailing "*" (the range grammar's mark, "5~20*") is read past, as the dialog's
    // range reader reads it.
    if (text.back() == '*') text.pop_back();
    // Scanning back from the end, a '+' met before any ')' or '~' starts the step: "5~20+0.5"
    // gives 0.5, while "5~(a+1)" keeps 0.01.
    double s = 0.01;
    for (std::size_t i = text.size(); i-- > 0;) {
        char c = text[i];
        if (c == ')' || c == '~') break;
        if (c == '+') {
            s = std::atof(text.c_str() + i + 1);
            text.resize(i);
            break;
        }
    }
    // A step of zero or less would make every use of the range divide by it.
    if (!(s > 0) || !std::isfinite(s)) return -1;
    // Without a '~' there is no range; any fourth part is ignored.
    std::size_t tilde = text.find('~');
    if (tilde == std::string::npos) return -1;
    std::string first = text.substr(0, tilde);
    std::string rest = text.substr(tilde + 1);
    std::string second = rest.substr(0, rest.find('~'));
    // A range of three parts is "MIN~DEFAULT~MAX", as the dialog's scales read it: its maximum is
    // the third part, never the default.
    if (std::size_t more = rest.find('~'); more != std::string::npos) {
        std::string third = rest.substr(more + 1);
        second = third.substr(0, third.find('~'));
    }
    // Each bound is evaluated through the work part. For example, "1~3~10*" gives minimum 1,
    // maximum 10 and step 0.01.
    if (trim(first).empty() || trim(second).empty()) return -1;
    double lo = 0, hi = 0;
    if (kq_expression_calculate(first.c_str(), &lo) != 0 || kq_expression_calculate(second.c_str(), &hi) != 0)
        return -1;
    *minimum = lo;
    *maximum = hi;
    *step = s;
    return 0;
}

extern "C" int kq_supp_pocket(const char* part_name, int flag) {
    PartSwitch guard;
    // The named part is made current for this call only; the guard restores the previous parts on
    // every return.
    if (part_name != nullptr) {
        tag_t part = ortz::part_of_file_name(part_name);
        if (part != NULL_TAG && part != CONTEXT_ask_work_part()) guard.make_current(part);
    }
    tag_t work = CONTEXT_ask_work_part();
    tag_t exp = token_expression_of(work, "supp_pock");
    if (exp == NULL_TAG) return 0;
    // Any nonzero flag writes 1. A part without "supp_pock" returns 0 and runs no update.
    try {
        qx::Expression(exp).set_right_side(std::to_string(flag ? 1 : 0));
    } catch (const qx::HostError& e) {
        return e.Code();
    }
    // The part by its name as the user knows it (its file name without folder and extension).
    const std::string name = ortz::part_simple_stem(work);
    // The translated message names the part and is handed to ZB_MODL_update; snprintf cuts it at
    // 600 bytes for very long names.
    char message[600];
    std::snprintf(message, sizeof message,
                  QX_MSG_translate(flag ? "Failed to update <supp_pock=1> in <%s>\n"
                                        : "Failed to update <supp_pock=0> in <%s>\n"),
                  name.c_str());
    return ZB_MODL_update(0, message);
}
