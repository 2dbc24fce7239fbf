// Attributes of a standard part from its data sheet's attribute section, and the project's
// customised attributes.
#include "core/std_attributes_internal.h"
#include "core/tolerances.h"
#include "ortzcomint/std_attributes.h"

#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/part_lookup.h"
#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "core/std_rounding_internal.h"
#include "core/std_saved_choices_internal.h"
#include "engine_update_common.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/datafile.h"
#include "ortzshare/libneeds_engine.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/tooling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

using namespace ortz::engine;

// Attribute titles are cut to 50 characters. A top-part name is cut to 50 before its "<ZB_TOP>::"
// marker is removed.
constexpr std::size_t kTitleMax = 50;
// Attribute values and the whole CATALOG text, with its mark, are cut to 132 characters.
constexpr std::size_t kValueMax = 132;
// Looked for under the data directory first, then under its "/templates".
constexpr const char* kTemplateFile = "custom_attr_template.xls";
// A template value holding this marker is replaced by the top part's attribute named by the rest
// of the value.
constexpr const char* kTopReference = "<ZB_TOP>::";

// The loaded part carrying the node attribute: the work occurrence's tree first, then the
// project lookup.
tag_t node_part(const std::string& node) {
    char name[QX_FSPEC_BUFSIZE] = "";
    tag_t occ = QX_ASSEM_ask_work_occurrence();
    // With no work occurrence, the search starts at the root occurrence of the work part.
    if (occ == NULL_TAG) occ = QX_ASSEM_ask_root_part_occ(CONTEXT_ask_work_part());
    if (occ == NULL_TAG || zb_attr_part_in_tree_comp(occ, node.c_str(), name) != 0) {
        char value[QX_NAME_BUFSIZE] = "";
        if (zb_ask_attr_part(node.c_str(), name, value) != 0) return NULL_TAG;
    }
    // The name filled by either lookup is turned into a loaded part. An empty name gives NULL_TAG.
    return ortz::part_of_file_name(name);
}

std::string without_blanks(const std::string& s) {
    // Removes every space and tab, not only those at the ends, so "DIA METER" gives "DIAMETER".
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t') out.push_back(c);
    return out;
}

bool has_string_attribute(tag_t object, const char* title) {
    int type = 0;
    return QX_ATTR_find_attribute(object, QX_ATTR_string, title, &type) == 0 && type != 0;
}

void warning(const char* text) {
    // A one-line dialog with an empty title.
    const char* lines[] = {text};
    QX_UI_warning_dialog("", 1, lines);
}
void information(const char* text) {
    const char* lines[] = {text};
    QX_UI_information_dialog("", 1, lines);
}

std::string format1(const char* format, const std::string& arg) {
    char text[600];
    // The format is translated first, and the argument is cut to 256 characters so the line fits
    // its 600-byte buffer.
    std::snprintf(text, sizeof text, QX_MSG_translate(format), cut(arg, 256).c_str());
    return text;
}

} // namespace

namespace {

// The sheet's attribute rows written to the parts they name (the work part, or a node's part for
// "NODE::TITLE"), their templates filled from names/values and the part's expressions; with
// `only` given, the rows of that title alone.
void assign_sheet_attributes(const sheet_table* sheet, char** names, char** values, const char* only) {
    StringList titles, templates;
    // No sheet, or no attribute rows, writes nothing.
    if (sheet == nullptr ||
        sheet_get_keyword_list(sheet, SHEET_KEY_ATTRIBUTE, &titles.list, &templates.list) <= 0)
        return;
    std::vector<std::string> t = to_vector(titles.list), v = to_vector(templates.list);
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A title with no template at the same index gets "".
        std::string text = ortz::apply_option_button_marks(i < v.size() ? v[i] : "");
        std::string title = t[i];
        tag_t target = CONTEXT_ask_work_part();
        // For "MOLD::MATERIAL" the node is "MOLD" and the title "MATERIAL". A row whose node has
        // no loaded part is skipped.
        std::size_t sep = title.find("::");
        if (sep != std::string::npos) {
            target = node_part(title.substr(0, title.find(':')));
            if (target == NULL_TAG) continue;
            title = title.substr(sep + 2);
        }
        if (target == NULL_TAG) continue;
        // `only` is compared with the title without blanks, before the title is cut to 50
        // characters.
        if (only != nullptr && without_blanks(title) != only) continue;
        std::string value = zb_std_replace_var_values(target, text, names, values);
        // Angle brackets left after the names and values are filled in become square ones.
        replace_all(value, "<", "[");
        replace_all(value, ">", "]");
#ifdef ORTZ_LEGACY_BUILD
        value = without_blanks(value); // the older build keeps no blank at all
#else
        value = trim(value);
#endif
        title = cut(without_blanks(title), kTitleMax);
        // An empty value or title writes nothing, so an earlier value of that attribute stays.
        if (value.empty() || title.empty()) continue;
        value = cut(value, kValueMax);
        if (title == "CATALOG") {
            // When the target has only "*CATALOG" as a string attribute, the text goes there.
            if (!has_string_attribute(target, "CATALOG") && has_string_attribute(target, "*CATALOG"))
                title = "*CATALOG";
#ifndef ORTZ_LEGACY_BUILD
            // Every "None" is removed after trimming, so "M6 None" gives "M6 " with its trailing
            // blank.
            replace_all(value, "None", "");
#endif
        }
        // The result of the assign is not checked.
        TOOLING_attr_assign(target, title.c_str(), value.c_str());
    }
}

} // namespace

int zb_add_attributes(const sheet_table* sheet, const std::vector<std::string>& names,
                      const std::vector<std::string>& values) {
    StringList list_names(names), list_values(values);
    ::ORTZCOM_assign_object_attributes(const_cast<sheet_table*>(sheet), list_names.list, list_values.list);
    assign_sheet_attributes(sheet, list_names.list, list_values.list, nullptr);
    return 0;
}

namespace {

bool plain_value(const std::string& text, double& value) {
    // Only a whole trimmed text that is a finite number counts: "12.5" is true; "12mm", "" and
    // "inf" are false.
    std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

bool same_number(double a, double b) {
    // The tolerance grows with the size of b, but never falls below the one used for 1.
    return std::fabs(a - b) <= ortz::tol::kRelative * std::max(1.0, std::fabs(b));
}

} // namespace

std::vector<std::string> ortz::off_catalog_rows(const sheet_table* sheet,
                                                const std::vector<std::string>& names,
                                                const std::vector<std::string>& values) {
    std::vector<std::string> off;
    // Gives no rows when there is no sheet or no current record.
    if (sheet == nullptr || sheet->current_record < 0) return off;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        std::string name = names[i];
        // A leading "*" is dropped, so "*L" is looked up as field "L" and reported as "L".
        if (!name.empty() && name[0] == '*') name.erase(0, 1);
        char cell[512] = "";
        double value = 0;
        // Fields the record cannot give, and values that are not plain numbers, are never
        // reported.
        if (name.empty() || sheet_get_field_value(sheet, name.c_str(), cell, sizeof cell) != 0 ||
            !plain_value(values[i], value))
            continue;
        const int type = sheet_field_type(cell);
        bool on = true;
        double number = 0;
        // A text cell that is not a number, and any cell that is neither text nor a number list,
        // leaves the value counted as held.
        if (type == SHEET_TYPE_TEXT && plain_value(cell, number)) {
            on = same_number(value, number);
        } else if (type == SHEET_TYPE_NUMBER_LIST) {
            on = false;
            std::string list = cell;
            // Holds when any entry of the list is within the tolerance. "60,70,80" with value 75
            // gives the row "L = 75". An empty piece from a trailing comma is not a number and
            // matches nothing.
            for (std::size_t at = 0; at <= list.size() && !on;) {
                std::size_t comma = list.find(',', at);
                if (comma == std::string::npos) comma = list.size();
                on = plain_value(list.substr(at, comma - at), number) && same_number(value, number);
                at = comma + 1;
            }
        }
        if (!on) off.push_back(name + " = " + trim(values[i]));
    }
    return off;
}

namespace {

// The names a text reads as "<NAME>" (a node's "<NODE>::" not among them).
std::vector<std::string> angle_names(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        std::size_t end = text.find('>', at + 1);
        // A "<" with no ">" after it ends the scan.
        if (end == std::string::npos) break;
        // A name followed by "::" names a node, so "<ZB_TOP>::X" adds nothing. "<SIZE>x<L>" gives
        // "SIZE" and "L".
        if (text.compare(end + 1, 2, "::") != 0) out.push_back(trim(text.substr(at + 1, end - at - 1)));
    }
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The plain numbers of a list ("60,70,80") or of one number; empty when any piece is no number.
std::vector<double> plain_numbers(const std::string& cell) {
    std::vector<double> out;
    for (std::size_t at = 0; at <= cell.size();) {
        std::size_t comma = cell.find(',', at);
        if (comma == std::string::npos) comma = cell.size();
        double v = 0;
        // One piece that is not a number empties the whole result, so "60,x" and "" both give
        // nothing.
        if (!plain_value(cell.substr(at, comma - at), v)) return {};
        out.push_back(v);
        at = comma + 1;
    }
    return out;
}

// A range cell's plain bounds: "MIN~MAX" or "MIN~DEFAULT~MAX", a "+STEP" after them left aside.
bool plain_range(const std::string& cell, double& low, double& high) {
    std::string text = trim(cell);
    std::size_t last = text.rfind('~');
    if (last == std::string::npos) return false;
    std::size_t plus = text.find('+', last);
    if (plus != std::string::npos) text.resize(plus);
    std::size_t first = text.find('~');
    // The low bound is the text before the first "~" and the high bound the text after the last
    // one. "10~50+5" gives 10 and 50, and "10~30~50" gives 10 and 50.
    return plain_value(text.substr(0, first), low) && plain_value(text.substr(text.rfind('~') + 1), high);
}

std::string short_number(double v) {
    char text[64];
    // %g drops trailing zeros, so 30.0 prints as "30" and 0.5 as "0.5".
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

std::vector<std::string> ortz::sizes_past_catalog(
    const std::string& catalog_template, const NamedTexts& fields, const NamedTexts& expressions,
    const std::function<bool(const std::string&, double&)>& part_value, const NamedTexts& lists) {
    std::vector<std::string> told;
    const std::vector<std::string> named = angle_names(catalog_template);
    // Looks for the first field whose trimmed name matches and gives its trimmed cell.
    auto field_cell = [&](const std::string& name, std::string& cell) {
        for (const auto& [field, value] : fields)
            if (trim(field) == name) {
                cell = trim(value);
                return true;
            }
        return false;
    };
    std::vector<std::string> read; // the fields the expressions read
    for (const auto& [name, formula] : expressions)
        for (const std::string& n : angle_names(formula))
            if (std::string cell; field_cell(n, cell) && !contains(read, n)) read.push_back(n);

    // The blank: the one numeric field the catalog text names and no expression reads.
    std::vector<std::string> blanks;
    // Candidates are fields named in the catalog text, read by no expression, whose cell is a
    // single number. Each is counted once.
    for (const std::string& n : named)
        if (std::string cell; field_cell(n, cell) && !contains(read, n) && plain_numbers(cell).size() == 1 &&
                              !contains(blanks, n))
            blanks.push_back(n);
    // The blank check runs only when exactly one candidate is found.
    if (blanks.size() == 1) {
        std::string blank_cell;
        field_cell(blanks[0], blank_cell);
        const double blank = plain_numbers(blank_cell)[0];
        for (const auto& [name, formula] : expressions) {
            bool reads_field = false;
            for (const std::string& n : angle_names(formula))
                if (std::string cell; field_cell(n, cell)) reads_field = true;
            double v = 0;
            const std::string size = trim(name);
            // Only expressions that read no record field but reach through a node ("<...>::"), and
            // whose part value can be read, are checked. For example, blank L = 100 and an
            // expression LEN valued 120 gives "LEN = 120 is longer than its blank L = 100".
            if (reads_field || formula.find(">::") == std::string::npos || !part_value(size, v)) continue;
            if (v <= blank + ortz::tol::kRelative * std::max(1.0, std::fabs(blank))) continue;
            std::string line = size + " = " + short_number(v) + " is longer than its blank " + blanks[0] +
                               " = " + short_number(blank);
            // The blank of the record's list that a maker would order instead, or that none would do.
            for (const auto& [field, list] : lists) {
                if (trim(field) != blanks[0]) continue;
                double fits = 0;
                bool found = false;
                for (double b : plain_numbers(trim(list)))
                    if (b >= v - ortz::tol::kRelative * std::max(1.0, std::fabs(b)) && (!found || b < fits)) {
                        fits = b;
                        found = true;
                    }
                line += found ? "; the blank " + blanks[0] + " = " + short_number(fits) + " holds it"
                              : "; no blank of the catalog holds it";
            }
            told.push_back(line);
        }
    }

    // A size the catalog text names itself, in the one range field the text does not name.
    std::vector<std::string> ranges;
    for (const auto& [field, cell] : fields) {
        double low = 0, high = 0;
        // Range fields the catalog text does not name. Only when exactly one exists is the range
        // check made.
        if (plain_range(cell, low, high) && !contains(named, trim(field))) ranges.push_back(trim(field));
    }
    if (ranges.size() == 1) {
        std::string cell;
        field_cell(ranges[0], cell);
        double low = 0, high = 0;
        plain_range(cell, low, high);
        std::vector<std::string> seen;
        for (const std::string& n : named) {
            double v = 0;
            // Checks names of the catalog text that are not record fields, each once, and only
            // when the part has a value for them. With the range R "10~50" and D = 55: "D = 55 is
            // outside its catalog range R 10 to 50".
            if (std::string c; field_cell(n, c) || contains(seen, n) || !part_value(n, v)) continue;
            seen.push_back(n);
            const double slack = ortz::tol::kRelative * std::max(1.0, std::fabs(high));
            if (v >= low - slack && v <= high + slack) continue;
            told.push_back(n + " = " + short_number(v) + " is outside its catalog range " + ranges[0] + " " +
                           short_number(low) + " to " + short_number(high));
        }
    }
    return told;
}

namespace {

// The sizes of the work part past its catalog: its sheet's catalog template, the current record's
// cells (a chosen value in place of its list) and expressions, the part's own expression values.
std::vector<std::string> sizes_past(const sheet_table* sheet, tag_t part,
                                    const std::vector<std::string>& names,
                                    const std::vector<std::string>& values) {
    if (sheet == nullptr || sheet->current_record < 0 || part == NULL_TAG) return {};
    StringList titles, templates, exp_names, exp_formulas, field_names;
    std::string catalog;
    if (sheet_get_keyword_list(sheet, SHEET_KEY_ATTRIBUTE, &titles.list, &templates.list) > 0) {
        std::vector<std::string> t = to_vector(titles.list), v = to_vector(templates.list);
        // The template of the first row titled CATALOG, ignoring blanks in the title, is used.
        for (std::size_t i = 0; i < t.size() && i < v.size() && catalog.empty(); ++i)
            if (without_blanks(t[i]) == "CATALOG") catalog = v[i];
    }
    if (catalog.empty()) return {};
    ortz::NamedTexts fields, expressions, lists;
    if (sheet_get_field_name_list(sheet, &field_names.list) > 0)
        for (const std::string& field : to_vector(field_names.list)) {
            // A list's chosen entry in place of the list; a range as the record holds it.
            char cell[512] = "";
            if (sheet_get_field_value(sheet, trim(field).c_str(), cell, sizeof cell) != 0) continue;
            std::string value = cell;
            // The full list is kept for the blank message. The field itself then takes the chosen
            // value from names/values when one is given.
            if (sheet_field_type(cell) == SHEET_TYPE_NUMBER_LIST) lists.emplace_back(field, cell);
            for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
                if (trim(names[i]) == trim(field) && sheet_field_type(cell) == SHEET_TYPE_NUMBER_LIST)
                    value = values[i];
            fields.emplace_back(field, value);
        }
    if (sheet_get_keyword_list(sheet, SHEET_KEY_EXPRESSION, &exp_names.list, &exp_formulas.list) > 0) {
        std::vector<std::string> n = to_vector(exp_names.list), f = to_vector(exp_formulas.list);
        for (std::size_t i = 0; i < n.size() && i < f.size(); ++i)
            expressions.emplace_back(n[i], f[i]);
    }
    return ortz::sizes_past_catalog(
        catalog, fields, expressions,
        [part](const std::string& name, double& v) {
            tag_t exp = ortz::expression_of(part, name);
            return exp != NULL_TAG && QX_EXP_ask_value(exp, &v) == 0;
        },
        lists);
}

} // namespace

namespace {

// The work part's CATALOG text marked as mark_off_catalog says; the warning naming its sizes past
// the catalog is handed back ("" when none) for the caller to show.
std::string mark_catalog(const sheet_table* sheet, const std::vector<std::string>& names,
                         const std::vector<std::string>& values) {
    std::vector<std::string> off = ortz::off_catalog_rows(sheet, names, values);
    tag_t part = CONTEXT_ask_work_part();
    std::vector<std::string> past = sizes_past(sheet, part, names, values);
    for (const std::string& p : past)
        off.push_back(p.substr(0, p.find(" is ")));
    if (off.empty()) return "";
    char text[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // A part with no CATALOG string gives "" even when sizes are past the catalog.
    if (QX_ATTR_ask_string(part, "CATALOG", text, &found) != 0 || found == 0) return "";
    std::string catalog = text, told;
    if (!past.empty()) {
        told = ortz::part_simple_stem(part) + " (" + catalog + "), a size past its catalog:";
        for (const std::string& p : past)
            told += "\n" + p;
    }
    // A text already marked is not marked again, but the message is still handed back.
    if (catalog.find(" (not standard: ") != std::string::npos) return told;
    std::string mark = " (not standard: ";
    for (std::size_t i = 0; i < off.size(); ++i)
        mark += (i == 0 ? "" : ", ") + off[i];
    // For example, "DIN 912" becomes "DIN 912 (not standard: L = 75)", and the whole text is cut
    // to 132 characters.
    catalog = cut(catalog + mark + ")", kValueMax);
    TOOLING_attr_assign(part, "CATALOG", catalog.c_str());
    return told;
}

std::string catalog_of(tag_t part) {
    char text[QX_NAME_BUFSIZE] = "";
    int found = 0;
    // "" when the part has no CATALOG string or the read fails.
    if (QX_ATTR_ask_string(part, "CATALOG", text, &found) != 0 || found == 0) return "";
    return text;
}

} // namespace

void ortz::mark_off_catalog(const sheet_table* sheet, const std::vector<std::string>& names,
                            const std::vector<std::string>& values) {
    const std::string told = mark_catalog(sheet, names, values);
    // The warning is shown only when there are sizes past the catalog. Rows off the catalog only
    // mark the text.
    if (!told.empty()) warning(told.c_str());
}

namespace {

// Whether a record's cell holds a saved choice: its number or text, or an entry of its number list;
// cells of other kinds (ranges, formulas, conditional lists) hold any.
bool cell_holds(const char* cell, const std::string& value) {
    const int type = sheet_field_type(cell);
    // A text cell is compared with the value, both trimmed, using the sheet's own comparison.
    if (type == SHEET_TYPE_TEXT) return sheet_value_compare(trim(cell).c_str(), 2, trim(value).c_str()) == 0;
    if (type != SHEET_TYPE_NUMBER_LIST) return true;
    std::vector<std::string> entries;
    // The list's entries are split out, and any one that compares equal holds the value.
    zb_split_enum_value(cell, entries);
    for (const std::string& e : entries)
        if (sheet_value_compare(trim(e).c_str(), 2, trim(value).c_str()) == 0) return true;
    return false;
}

} // namespace

std::string ortz::follow_catalog_text(sheet_table* sheet, tag_t part) {
    const std::vector<std::pair<std::string, std::string>> saved = saved_choices_of(part);
    // Gives "" on success and otherwise the reason it could not follow.
    if (sheet == nullptr || part == NULL_TAG || saved.empty()) return "it keeps no choices of its catalog";
    // A catalog text made of the catalog columns of extra sheets is the dialog's to make again.
    if (sheet_get_keyword_list(sheet, SHEET_KEY_EXTRA_SHEET, nullptr, nullptr) > 0)
        return "its catalog text is made from the extra sheets of " + std::string(sheet->path) +
               ", which only the part's dialog reads";
    StringList field_list;
    sheet_get_field_name_list(sheet, &field_list.list);
    const std::vector<std::string> fields = to_vector(field_list.list);
    // A field's saved value is found by trimmed label. A blank field name matches no label.
    auto choice_of = [&saved](const std::string& field) -> const std::string* {
        for (const auto& [label, value] : saved)
            if (trim(label) == trim(field) && !trim(field).empty()) return &value;
        return nullptr;
    };
    // The first record that holds every saved choice of its fields.
    int chosen = -1;
    // Rows are tried from the first field row. Blank rows are skipped and the end row stops the
    // scan. current_record is set on each row because the field reads below take their cells from
    // the current record.
    for (int row = sheet_ask_field_start_no(sheet); chosen < 0 && row >= 0; ++row) {
        const RecordRow kind = record_row_kind(sheet, row);
        if (kind == RecordRow::end) break;
        if (kind == RecordRow::blank) continue;
        sheet->current_record = row;
        bool holds = true;
        for (const std::string& field : fields) {
            const std::string* value = choice_of(field);
            char cell[512] = "";
            // Fields with no saved choice, or no readable cell, do not count against a record.
            if (value != nullptr && sheet_get_field_value(sheet, field.c_str(), cell, sizeof cell) == 0)
                holds = holds && cell_holds(cell, *value);
        }
        if (holds) chosen = row;
    }
    // No matching record leaves current_record at -1.
    sheet->current_record = chosen;
    if (chosen < 0) return "no record of " + std::string(sheet->path) + " holds the choices it was made with";
    // The values the dialog hands over: the record's cells with the saved choices in their place,
    // then the saved choices of fields of other sheets.
    std::vector<std::string> names, values;
    for (const std::string& field : fields) {
        if (field.empty()) continue;
        char cell[512] = "";
        sheet_get_field_value(sheet, field.c_str(), cell, sizeof cell);
        const std::string* value = choice_of(field);
        std::string text = value != nullptr ? *value : std::string(cell);
        // A range's saved value keeps one digit after the point (30.0); the texts take the catalog's
        // form (30), as the dialog hands it over.
        if (value != nullptr && sheet_field_type(cell) == SHEET_TYPE_RANGE && text.size() > 2 &&
            text.compare(text.size() - 2, 2, ".0") == 0)
            text.resize(text.size() - 2);
        names.push_back(field);
        values.push_back(text);
    }
    // Saved labels that are not fields of this sheet are added after the fields, with their saved
    // values.
    for (const auto& [label, value] : saved)
        if (std::find(names.begin(), names.end(), trim(label)) == names.end()) {
            names.push_back(trim(label));
            values.push_back(value);
        }
    PartGuard guard(PartGuard::work);
    // The guard restores the work part when this function returns.
    if (guard.set_work(part) != 0) return "it cannot be made the work part";
    const std::string before = catalog_of(part);
    StringList list_names(names), list_values(values);
    // Only the sheet's CATALOG rows are written here.
    assign_sheet_attributes(sheet, list_names.list, list_values.list, "CATALOG");
    // A size past the catalog is told when the text moves: a text that stays as it was was told
    // when it was written.
    const std::string told = mark_catalog(sheet, names, values);
    if (!told.empty() && catalog_of(part) != before) warning(told.c_str());
    return "";
}

int zb_add_attributes(const sheet_table* sheet, char** names, char** values) {
    // The char** lists are converted and passed to the vector overload.
    return zb_add_attributes(sheet, to_vector(names), to_vector(values));
}

int zb_get_customize_attrs(tag_t part, const std::vector<std::string>& excluded) {
    int app = KVLSHARE_get_wizard_type();
    // Only the mould and die applications have a top part title; any other gives -1.
    const char* top_title = app == ortz::kMoldApp ? "ZB_TOP" : app == ortz::kDieApp ? "SVX_PROJECT" : nullptr;
    if (top_title == nullptr) return -1;
    char top_name[QX_FSPEC_BUFSIZE] = "", top_value[QX_NAME_BUFSIZE] = "";
    if (zb_ask_attr_part(top_title, top_name, top_value) != 0) return -1;
    tag_t top = ortz::part_of_file_name(top_name);
    // An empty exclusion list returns -1 before the top attributes or the template are read.
    if (top == NULL_TAG || excluded.empty()) return -1;

    int n_top = 0;
    QX_ATTR_info_t* top_attrs = nullptr;
    if (QX_ATTR_ask_attributes(top, &n_top, &top_attrs) != 0) {
        warning("Attributes errors occured");
        return -1;
    }
    std::vector<std::pair<std::string, std::string>> top_list;
    for (int i = 0; i < n_top; ++i)
        top_list.emplace_back(top_attrs[i].title, top_attrs[i].value);
    QX_free(top_attrs);

    char path[ORTZSHARE_PATH_SIZE] = "";
    ORTZSHARE_ask_mold_data_fspec(app, nullptr, kTemplateFile, path);
    if (!ortz::file_exists(path)) {
        // The "/templates" folder is tried only when the first path does not exist.
        ORTZSHARE_ask_mold_data_fspec(app, "/templates", kTemplateFile, path);
        if (!ortz::file_exists(path)) return -1;
    }
    sheet_table table{};
    if (ORTZSHARE_read_spreadsheet(app, path, &table) != 0) {
        sheet_release_memo(&table);
        warning(format1("Read spreadsheet %s errors", path).c_str());
        return -1;
    }

    std::vector<std::pair<std::string, std::string>> entries;
    StringList listed, fields;
    std::string all = cut(std::string("FIND>=") + "ZB_ALL_RECORD", 119);
    if (sheet_search_record(&table, all.c_str(), &listed.list, nullptr) > 0 &&
        sheet_get_field_name_list(&table, &fields.list) > 0) {
        // The first field name is the key column that each listed title is searched by.
        std::string first_field = fields.list[0];
        std::set<std::string> warned;
        for (const std::string& title : to_vector(listed.list)) {
            StringList found;
            std::string condition = first_field + "==" + title;
            // Only the first value of the matching record is used.
            if (sheet_search_record(&table, condition.c_str(), &found.list, nullptr) <= 0) continue;
            std::string value = found.list[0];
            if (value.find(kTopReference) != std::string::npos) {
                // The name is upper-cased and cut to 50 characters before the 10-character marker
                // is removed, leaving at most 40. For example, "<ZB_TOP>::material" gives
                // "MATERIAL".
                std::string name = cut(upper(value), kTitleMax);
                replace_all(name, kTopReference, "");
                // With no top attributes, such rows are skipped without any warning.
                if (top_list.empty()) continue;
                auto it = top_list.begin();
                while (it != top_list.end() && it->first != name)
                    ++it;
                if (it == top_list.end()) {
                    // A missing top attribute is warned about once per name, and its row is
                    // skipped.
                    if (warned.insert(name).second)
                        warning(format1("Cannot find the attribute %s in TOP part", name).c_str());
                    continue;
                }
                value = it->second;
            }
            // Titles are upper-cased, and exclusions are matched against the upper-cased title.
            entries.emplace_back(upper(title), value);
        }
    }
    sheet_release_memo(&table);

    for (const auto& [title, value] : entries) {
        bool skip = false;
        for (const std::string& e : excluded) {
            std::string name = e;
            // A leading "#" is dropped from an exclusion before the exact comparison.
            if (!name.empty() && name[0] == '#') name.erase(0, 1);
            if (name == title) skip = true;
        }
        if (skip) continue;
        // A failed assign is reported and the remaining attributes are still assigned. The result
        // is 0 regardless.
        if (TOOLING_attr_assign(part, title.c_str(), value.c_str()) != 0)
            information(format1("Cannot assign the attribute %s to the added standard part", title).c_str());
    }
    return 0;
}

int zb_get_customize_attrs(tag_t part, char** excluded) {
    // A null exclusion list gives -1.
    if (excluded == nullptr) return -1;
    return zb_get_customize_attrs(part, to_vector(excluded));
}
