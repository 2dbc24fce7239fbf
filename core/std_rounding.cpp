// Rounding of dimensions to catalog values, the catalog description, object attributes from the
// data sheet, option-button marks and comma lists.
#include "ortzcomint/std_rounding.h"
#include "core/host_helpers.h"
#include "core/std_rounding_internal.h"
#include "core/text_edit.h"

#include "core/text_split.h"

#include "core/std_catalog_internal.h"
#include "core/text_copy.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/assembly.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/journal_expr.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Length limits for the texts this file cuts: split conditions, rounding candidates, each part of
// an object-attribute key, attribute values, option-button expressions and the catalog text (one
// byte kept for the terminator).
constexpr std::size_t kConditionMax = 132;
constexpr std::size_t kCandidateMax = 249;
constexpr std::size_t kKeyPartMax = 50;
constexpr std::size_t kAttrValueMax = 132;
constexpr std::size_t kButtonExpMax = 100;
constexpr std::size_t kCatalogMax = ZB_CATALOG_ATTR_SIZE - 1;

using ortz::cut;

using ortz::trim;

using ortz::replace_all;

using ortz::upper;

// A null-terminated array over strings for the calls that take string lists.
class ListView {
public:
    // Holds pointers into the strings of `v`, so `v` must outlive the view and stay unchanged. The
    // pointers are cast to char* only because the list-taking calls want char**. A trailing
    // nullptr ends the list.
    explicit ListView(const std::vector<std::string>& v) {
        for (const std::string& s : v)
            ptrs_.push_back(const_cast<char*>(s.c_str()));
        ptrs_.push_back(nullptr);
    }
    char** get() { return ptrs_.data(); }

private:
    std::vector<char*> ptrs_;
};

struct Row {
    std::string first, second;
};

// First and second cells of a section's rows; empty when the sheet has no such section.
std::vector<Row> section_rows(const sheet_table* sheet, int id) {
    // The section's name and value lists are freed in every case. A row without a second cell gets
    // "".
    std::vector<Row> rows;
    char** names = nullptr;
    char** values = nullptr;
    if (sheet != nullptr && sheet_get_keyword_list(sheet, id, &names, &values) > 0) {
        for (int i = 0; names && names[i]; ++i)
            rows.push_back({names[i], values && values[i] ? values[i] : ""});
    }
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    return rows;
}

// A listed name is read as the expression it sets: its leading "#" (a field hidden from the
// dialog, which is how a catalog list reaches the update whole) does not count.
int find_name(const std::vector<std::string>& names, const std::string& name) {
    // Leading '#' characters are skipped, so "##D" matches D. A name made only of '#' never
    // matches. The first match's index is returned, or -1.
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t start = names[i].find_first_not_of('#');
        if (start != std::string::npos && names[i].compare(start, std::string::npos, name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string number_text(double v) {
    char buf[64];
    // "%f" always writes six decimals: 12.5 becomes "12.500000", the form used to build ">="
    // conditions.
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// The part of a name that the host has loaded; 0 when none.
tag_t rounding_loaded_part(const std::string& name) {
    tag_t part = NULL_TAG;
    if (name.empty() || PART_ask_part_of_filename(name.c_str(), &part) != 0) return NULL_TAG;
    return part;
}

// Objects of a part by exact name, through the sibling's cycling by name, which looks in the work
// part: the part is made the work part for it and the previous one comes back.
std::vector<tag_t> objects_named(tag_t part, const std::string& name) {
    std::vector<tag_t> found;
    tag_t previous = NULL_TAG;
    // When the part cannot be made the work part nothing is searched. Otherwise objects are
    // collected until the cycle fails or returns NULL_TAG, and the earlier work part is set back.
    if (QX_ASSEM_set_work_part_quietly(part, &previous) != 0) return found;
    tag_t object = NULL_TAG;
    while (ORTZSHARE_cycle_object_by_name(name.c_str(), &object) == 0 && object != NULL_TAG)
        found.push_back(object);
    tag_t ignored = NULL_TAG;
    QX_ASSEM_set_work_part_quietly(previous, &ignored);
    return found;
}

// The node part lookup of an object-attribute row: the work occurrence's tree first, then the
// project. 0 and the part's name when found.
int node_part_name(const std::string& node, std::string& name) {
    // Unlike find_related, the project lookup here makes no occurrence or suppression checks. Its
    // return code is passed on as the row's status.
    char found[QX_FSPEC_BUFSIZE] = "";
    tag_t occ = QX_ASSEM_ask_work_occurrence();
    if (occ == NULL_TAG) occ = QX_ASSEM_ask_root_part_occ(CONTEXT_ask_work_part());
    if (occ != NULL_TAG && zb_attr_part_in_tree_comp(occ, node.c_str(), found) == 0) {
        name = found;
        return 0;
    }
    char value[QX_NAME_BUFSIZE] = "";
    int rc = zb_ask_attr_part(node.c_str(), found, value);
    if (rc == 0) name = found;
    return rc;
}

} // namespace

// ---- Comma lists ----

int zb_split_enum_value(const std::string& text, std::vector<std::string>& list) {
    // Appends only the non-empty comma elements to `list` and returns how many were added.
    std::vector<std::string> elements = ortz::split_nonempty(text, ',');
    list.insert(list.end(), elements.begin(), elements.end());
    return static_cast<int>(elements.size());
}

// Null arguments add nothing. The C form returns 0 whatever it added.
extern "C" int zb_split_enum_value(const char* text, char*** list) {
    if (text == nullptr || list == nullptr) return 0;
    for (const std::string& e : ortz::split_nonempty(text, ','))
        zb_add_str_list(list, e.c_str());
    return 0;
}

int zb_get_enum_val(const std::string& name, std::string& value, const std::string& condition) {
    // Only a number list is narrowed. A condition on another name leaves the value alone and
    // returns 0.
    if (sheet_field_type(value.c_str()) != SHEET_TYPE_NUMBER_LIST) return 0;
    char left[kConditionMax + 1] = "";
    char right[kConditionMax + 1] = "";
    std::string cond = cut(condition, kConditionMax);
    int code = sheet_cond_split(cond.c_str(), left, sizeof left, right, sizeof right);
    if (code < 0) return -1;
    if (name != left) return 0;
    std::vector<std::string> elements = ortz::split_nonempty(value, ',');
    if (elements.empty()) return -1;
    // For >=, > and = the first element that meets the condition wins; for other operators the
    // last one does. For "10,12,16", D>=11 gives 12 and D<=15 gives 12. If none meets it, as with
    // D>=20, the last element (16) is taken and -1 returned. Elements are trimmed only for the
    // comparison.
    bool first_wins = code == SHEET_OP_GE || code == SHEET_OP_GT || code == SHEET_OP_EQ;
    const std::string* chosen = nullptr;
    for (const std::string& e : elements) {
        if (sheet_value_compare(trim(e).c_str(), code, right) != 0) continue;
        chosen = &e;
        if (first_wins) break;
    }
    if (chosen == nullptr) {
        value = elements.back();
        return -1;
    }
    value = *chosen;
    return 0;
}

extern "C" int zb_get_enum_val(const char* name, char* value, const char* condition) {
    if (name == nullptr || value == nullptr || condition == nullptr) return -1;
    std::string v = value;
    int rc = zb_get_enum_val(std::string(name), v, std::string(condition));
    // The narrowed value is copied back, cut to ZB_ENUM_VALUE_SIZE.
    ortz::copy_text(value, ZB_ENUM_VALUE_SIZE, v);
    return rc;
}

// ---- Option-button marks ----

namespace ortz {
std::string apply_option_button_marks(const std::string& text) {
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) return text;
    char marks[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // ZB_OPTION_BUTTON of the work part holds "expression:label" marks, as a list or a single
    // mark.
    if (QX_ATTR_ask_string(work, "ZB_OPTION_BUTTON", marks, &found) != 0 || !found) return text;
    int type = sheet_field_type(marks);
    std::vector<std::string> elements;
    if (type == SHEET_TYPE_TEXT_LIST || type == SHEET_TYPE_FORMULA_LIST)
        elements = ortz::split_nonempty(marks, ',');
    else
        elements.emplace_back(marks);
    std::string result = text;
    for (const std::string& element : elements) {
        // Splits at the last ':', so the expression may itself hold colons. A mark without ':' is
        // ignored.
        std::size_t colon = element.rfind(':');
        if (colon == std::string::npos) continue;
        std::string expression = cut(element.substr(0, colon), kButtonExpMax);
        std::string token(1, '<');
        token.append(trim(element.substr(colon + 1))).push_back('>');
        double v = 0;
        // An expression that evaluates below 0.0001 counts as off, and every "<label>" in the text
        // becomes "-". For example, "SW1:Hole" with SW1 = 0 turns "<Hole>" into "-". An expression
        // that cannot be evaluated leaves the text as it is.
        if (kq_expression_calculate(expression.c_str(), &v) == 0 && v < 0.0001)
            replace_all(result, token, "-");
    }
    return result;
}
} // namespace ortz

// ---- Rounding ----

int zb_exp_round(sheet_table* sheet, const std::vector<std::string>& names,
                 const std::vector<std::string>& values) {
    std::vector<Row> rows = section_rows(sheet, SHEET_KEY_EXPRESSION);
    if (rows.empty()) return 0;
    tag_t work = CONTEXT_ask_work_part();
    std::string unmet;   // rows no catalog value meets, one line each
    std::string refused; // rows whose rounded value the part does not take, with the host's reason
    for (const Row& row : rows) {
        // Only expression rows holding ">=" round. The left name is looked up among the listed
        // names, ignoring '#', and its value is the candidate.
        if (row.first.find(">=") == std::string::npos) continue;
        char left[kConditionMax + 1] = "";
        char right[kConditionMax + 1] = "";
        std::string cond = cut(row.first, kConditionMax);
        if (sheet_cond_split(cond.c_str(), left, sizeof left, right, sizeof right) < 0) continue;
        int i = find_name(names, left);
        if (i < 0) continue;
        std::string candidate =
            cut(static_cast<std::size_t>(i) < values.size() ? values[i] : "", kCandidateMax);
        double bound = 0;
        if (kq_expression_calculate(right, &bound) != 0) continue;
        // When no catalog value meets the bound the list's last value is taken, as the row asks,
        // and the user is told which row is not met and what was used.
        const bool listed = sheet_field_type(candidate.c_str()) == SHEET_TYPE_NUMBER_LIST;
        const bool met =
            zb_get_enum_val(std::string(left), candidate, std::string(left) + ">=" + number_text(bound)) == 0;
        tag_t exp = NULL_TAG;
        // Rows whose name is no expression of the work part are passed over, and an unmet bound on
        // them is not reported.
        if (work == NULL_TAG || QX_EXP_ask_tag_of_name(work, left, &exp) != 0 || exp == NULL_TAG) continue;
        if (listed && !met) {
            char bound_text[64];
            std::snprintf(bound_text, sizeof bound_text, "%.10g", bound);
            const std::string line = row.first + ": no catalog value of " + left + " is " + bound_text +
                                     " or more; " + trim(candidate) + " is used";
            unmet += (unmet.empty() ? "" : "\n") + line;
        }
        // A host refusal does not stop the loop; each refused row is collected with the host's
        // reason.
        try {
            qx::Expression(exp).set_right_side(candidate);
        } catch (const qx::HostError& e) {
            ORTZSHARE_printf("Failed to round %s to %s: %d\n", left, candidate.c_str(), e.Code());
            const std::string reason = ortz::fail_text(e.Code());
            refused += (refused.empty() ? "" : "\n") + row.first + ": " + left + "=" + trim(candidate) +
                       ": " + reason;
        }
    }
    // Unmet rows are shown together in one message, one line each, and the update still runs.
    if (!unmet.empty()) {
        ORTZSHARE_printf("%s\n", unmet.c_str());
        uc1601(unmet.c_str(), 1);
    }
    // The model update runs even when rows were refused. Then -1 is returned if the update itself
    // reported success, so a refusal always reads as failure.
    const int rc = ZB_MODL_update(0, "");
    if (!refused.empty()) {
        // A row the part does not take is a failed rounding, told with the row to blame.
        uc1601(refused.c_str(), 1);
        return rc != 0 ? rc : -1;
    }
    return rc;
}

extern "C" int zb_exp_round(sheet_table* sheet, char** names, char** values) {
    return zb_exp_round(sheet, ortz::to_vector(names), ortz::to_vector(values));
}

// ---- Catalog description ----

int zb_get_catalog_attribute(sheet_table* sheet, const std::vector<std::string>& names,
                             const std::vector<std::string>& values, std::string& text) {
    text.clear();
    ListView name_list(names), value_list(values);
    bool first = true;
    for (const Row& row : section_rows(sheet, SHEET_KEY_ATTRIBUTE)) {
        // Only attribute rows whose name contains CATALOG, in any case, make up the description.
        if (upper(row.first).find("CATALOG") == std::string::npos) continue;
        std::string line = ortz::apply_option_button_marks(row.second);
        // Variables are filled in from the occurrence the dialog remembers.
        line = zb_std_replace_var_values(kq_ask_std_occ_save(), line, name_list.get(), value_list.get());
#ifndef ORTZ_LEGACY_BUILD
        replace_all(line, "None", ""); // the older build keeps "None"
#endif
        // Angle brackets become square brackets after the marks are applied, so unresolved "<...>"
        // tokens show as "[...]".
        replace_all(line, "<", "[");
        replace_all(line, ">", "]");
        // A row with "Hide=", or left empty after trimming, is left out. The others become "name =
        // value" lines joined by newlines.
        if (line.find("Hide=") != std::string::npos) continue;
        line = trim(line);
        if (line.empty()) continue;
        if (!first) text += "\n";
        text += row.first + " = " + line;
        first = false;
    }
    return 0;
}

extern "C" int zb_ask_catalog_attribute(sheet_table* sheet, char** names, char** values, char* text) {
    if (text == nullptr) return -1;
    // The text is emptied before anything else, so a refusal (-1 for no names or no values) leaves
    // "".
    text[0] = '\0';
    if (zb_str_list_count(names) == 0 || zb_str_list_count(values) == 0) return -1;
    std::string description;
    int rc = zb_get_catalog_attribute(sheet, ortz::to_vector(names), ortz::to_vector(values), description);
    // The description is cut to kCatalogMax characters to fit the caller's buffer.
    ortz::copy_text(text, kCatalogMax + 1, description);
    return rc;
}

// ---- Object attributes ----

int ORTZCOM_assign_object_attributes(sheet_table* sheet, const std::vector<std::string>& names,
                                     const std::vector<std::string>& values) {
    ListView name_list(names), value_list(values);
    int status = 0;
    for (const Row& row : section_rows(sheet, SHEET_KEY_OBJECT_ATTR)) {
        std::string value_template = ortz::apply_option_button_marks(row.second);
        // The key reads "node::object::title" or "object::title", split from the right.
        // "A::B::C::T" gives node "A::B", object C and title T. A key without "::" is skipped.
        std::size_t last = row.first.rfind("::");
        if (last == std::string::npos) continue;
        std::string title = row.first.substr(last + 2);
        std::string rest = row.first.substr(0, last);
        std::string node, object;
        std::size_t before = rest.rfind("::");
        if (before == std::string::npos) {
            object = rest;
        } else {
            node = cut(rest.substr(0, before), kKeyPartMax);
            object = rest.substr(before + 2);
        }
        object = cut(object, kKeyPartMax);
        title = cut(title, kKeyPartMax);

        // Without a node the work part is the target. A failed node lookup skips the row, and its
        // code stays in `status` until a later node row sets it. The result is the last node
        // lookup's code, or 0 when no row names a node.
        tag_t target = CONTEXT_ask_work_part();
        if (!node.empty()) {
            std::string found;
            status = node_part_name(node, found);
            if (status != 0) continue;
            target = rounding_loaded_part(found);
        }
        if (target == NULL_TAG) continue;

        // Variables are replaced in the target part, and the value is trimmed and cut to 132
        // characters.
        std::string value =
            zb_std_replace_var_values(target, value_template, name_list.get(), value_list.get());
        replace_all(value, "<", "[");
        replace_all(value, ">", "]");
        value = cut(trim(value), kAttrValueMax);
        std::string bare_title;
        // Spaces and tabs are removed from the title, so "Part No" becomes "PartNo". An empty
        // value or title skips the row.
        for (char c : title)
            if (c != ' ' && c != '\t') bare_title.push_back(c);
        if (value.empty() || bare_title.empty()) continue;
        // The attribute is set on every object of that exact name in the target part.
        for (tag_t obj : objects_named(target, object))
            TOOLING_attr_assign(obj, bare_title.c_str(), value.c_str());
    }
    return status;
}

extern "C" int ORTZCOM_assign_object_attributes(sheet_table* sheet, char** names, char** values) {
    return ORTZCOM_assign_object_attributes(sheet, ortz::to_vector(names), ortz::to_vector(values));
}
