// Inter-part update: each related part of the data sheet's inter-part section is updated from the
// record of its own sheet that the current part's values choose, then runs the whole sheet-driven
// update itself.
#include "ortzcomint/std_interpart_update.h"
#include "core/engine_conditions.h"
#include "core/host_helpers.h"
#include "core/std_engine_internal.h"
#include "core/std_names.h"
#include "core/text_edit.h"
#include "engine_update_common.h"

#include "core/std_change_dimension_internal.h"
#include "core/text_copy.h"
#include "ortzcomint/std_attributes.h"
#include "ortzcomint/std_batch_update.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_change_dimension.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_formulas.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/assembly.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Length limits for the saved option choices: each '*'-joined text goes to the ZB_STD_OPT_LAB /
// ZB_STD_OPT_DIM attributes only up to 132 characters, a label longer than 79 is dropped, and at
// most 16 labels are read back.
constexpr std::size_t kAttrMax = 132;
constexpr std::size_t kLabelMax = 79;
constexpr int kMaxLabels = 16;

using ortz::to_vector;

using ortz::cut;

using ortz::format_g;

using ortz::replace_all;

using ortz::engine::auto_undo;
using ortz::engine::expression_of;
using ortz::engine::read_named_sheet;

// Shows a translated message with up to two %s arguments through uc1601; `b` defaults to empty so
// one-argument formats work. The buffer is sized from the untranslated format plus both arguments
// plus 16, and snprintf cuts the text to that size.
void message(const char* format, const std::string& a, const std::string& b = {}) {
    std::vector<char> text(std::strlen(format) + a.size() + b.size() + 16);
    std::snprintf(text.data(), text.size(), QX_MSG_translate(format), a.c_str(), b.c_str());
    uc1601(text.data(), 1);
}

// The related part of a node attribute: in the work occurrence's tree, else the project's part
// when its occurrence lies under the root, has an instance and is not suppressed. NULL_TAG and
// an empty name when there is none; a name with NULL_TAG when it is not loaded.
tag_t find_related(const std::string& title, std::string& name) {
    // Cleared first because update_row reads an empty name as "no related part" and skips the row.
    name.clear();
    char found[QX_FSPEC_BUFSIZE] = "";
    tag_t start = QX_ASSEM_ask_work_occurrence();
    // Without a work occurrence, the tree searched is that of the work part's root occurrence.
    if (start == NULL_TAG) start = QX_ASSEM_ask_root_part_occ(CONTEXT_ask_work_part());
    if (start != NULL_TAG && zb_attr_part_in_tree_comp(start, title.c_str(), found) == 0) {
        name = found;
    } else if (zb_ask_attr_part(title.c_str(), found, nullptr) == 0) {
        tag_t part = NULL_TAG;
        PART_ask_part_of_filename(found, &part);
        tag_t root = CONTEXT_ask_root_part();
        tag_t root_occ = QX_ASSEM_ask_root_part_occ(root);
        tag_t occ = part != NULL_TAG ? QX_ASSEM_ask_first_occ_of_part(root, part) : NULL_TAG;
        if (occ == NULL_TAG || root_occ == NULL_TAG || !QX_ASSEM_is_under(occ, root_occ) ||
            !QX_ASSEM_is_part_occurrence(occ))
            return NULL_TAG;
        tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occ);
        int suppressed = 0;
        if (instance == NULL_TAG || QX_ASSEM_ask_suppress_state(instance, &suppressed) != 0 || suppressed)
            return NULL_TAG;
        name = found;
    } else {
        return NULL_TAG;
    }
    // A name whose part is not loaded yields NULL_TAG with the name kept. update_row then still
    // reads the row's sheet, but changes nothing in the part.
    tag_t part = NULL_TAG;
    PART_ask_part_of_filename(name.c_str(), &part);
    return part;
}

std::string field_value(const sheet_table& table, const std::string& field) {
    // The buffer starts empty and holds at most kConditionCellMax characters of the current
    // record's cell.
    char value[ortz::engine::kConditionCellMax + 1] = "";
    sheet_get_field_value(&table, field.c_str(), value, sizeof value);
    return value;
}

// The value a related part keeps for a locked name: its own expression, else its stored value.
bool locked_value(tag_t related, const std::string& name, bool as_number, std::string& value) {
    // A numeric request formats the evaluated value with format_g. A text request copies the
    // expression's right side and frees the host string. When neither can be read, the value
    // stored in the part's user object is tried.
    if (tag_t exp = expression_of(related, name); exp != NULL_TAG) {
        if (as_number) {
            double v = 0;
            if (QX_EXP_ask_value(exp, &v) == 0) {
                value = format_g(v);
                return true;
            }
        } else {
            char* rhs = nullptr;
            if (QX_EXP_ask_right_side(exp, &rhs) == 0 && rhs) {
                value = rhs;
                QX_free(rhs);
                return true;
            }
            QX_free(rhs);
        }
    }
    return ortz::stored_expression_value(related, name, value);
}

// The saved option choices of the related part rebuilt from its current record.
void rebuild_saved_choices(tag_t related, const sheet_table& table, const std::vector<std::string>& columns,
                           bool chain_ok) {
    std::string saved;
    char* labels = nullptr;
    char* dims = nullptr;
    // The user object's labels are trusted only when the dimension change succeeded (chain_ok).
    // Otherwise, or when it holds none, the ZB_STD_OPT_LAB attribute is read.
    if (chain_ok && ZB_STD_ask_opt_label_dim_from_udo(related, &labels, &dims) == 0 && labels && *labels)
        saved = labels;
    QX_free(labels);
    QX_free(dims);
    if (saved.empty()) {
        char text[QX_NAME_BUFSIZE] = "";
        int found = 0;
        if (QX_ATTR_ask_string(related, "ZB_STD_OPT_LAB", text, &found) == 0 && found) saved = text;
    }
    if (saved.empty()) return;
    std::vector<std::string> pieces;
    std::size_t at = 0;
    // Splits on '*', keeping at most 16 pieces. An empty piece after the last '*' is dropped:
    // "A*B*" gives "A","B". Inner empties ("A**B") are kept here and skipped below.
    while (at <= saved.size() && static_cast<int>(pieces.size()) < kMaxLabels) {
        std::size_t star = saved.find('*', at);
        std::string piece = saved.substr(at, star == std::string::npos ? std::string::npos : star - at);
        if (!(star == std::string::npos && piece.empty())) pieces.push_back(piece);
        if (star == std::string::npos) break;
        at = star + 1;
    }
    std::string new_labels, new_values;
    for (const std::string& label : pieces) {
        // Only labels that are columns of the related sheet are rebuilt; the others vanish from
        // the saved choices.
        if (label.empty() || label.size() > kLabelMax) continue;
        bool column = false;
        for (const std::string& c : columns)
            column = column || c == label;
        if (!column) continue;
        std::string value;
        // A locked name keeps the part's own numeric value. Any other name takes the record's
        // cell.
        if (!(zb_is_exp_locked(related, label.c_str()) && locked_value(related, label, true, value)))
            value = field_value(table, label);
        int type = sheet_field_type(value.c_str());
        // A list cell keeps its first element: "10,12,16" is saved as "10".
        if (type == SHEET_TYPE_NUMBER_LIST || type == SHEET_TYPE_TEXT_LIST || type == SHEET_TYPE_FORMULA_LIST)
            value = value.substr(0, value.find(','));
        // Each kept label and value ends with '*', so label D with value 10 adds "D*" and "10*".
        new_labels += label + "*";
        new_values += value + "*";
    }
    // Both texts must fit 132 characters for the attributes; otherwise both go to the user object.
    if (new_labels.size() <= kAttrMax && new_values.size() <= kAttrMax) {
        QX_ATTR_assign_string(related, "ZB_STD_OPT_LAB", new_labels.c_str());
        QX_ATTR_assign_string(related, "ZB_STD_OPT_DIM", new_values.c_str());
    } else {
        ZB_STD_set_opt_label_dim_to_udo(related, new_labels.c_str(), new_values.c_str());
    }
}

// Display mode for a related part: no occurrences to tell, or (mold application) its first
// occurrence shows nothing of it.
bool needs_display_mode(tag_t related) {
    int n = 0;
    tag_t* occs = nullptr;
    // When the occurrences cannot be asked, display mode is chosen.
    if (QX_ASSEM_ask_occs_of_part(NULL_TAG, related, &n, &occs) != 0) {
        QX_free(occs);
        return true;
    }
    bool display = false;
    // Outside the mold application a readable occurrence list never asks for display mode. Inside
    // it, display mode is chosen for no occurrence, an unreadable reference set, or the "Empty"
    // reference set.
    if (KVLSHARE_get_wizard_type() == ortz::kMoldApp) {
        char refset[QX_NAME_BUFSIZE] = "";
        display =
            n < 1 || ORTZSHARE_ask_current_refset(occs[0], refset) != 0 || std::strcmp(refset, "Empty") == 0;
    }
    QX_free(occs);
    return display;
}

void update_row(int dialog, sheet_table* sheet, int row, const std::vector<std::string>& names,
                const std::vector<std::string>& values) {
    // The work occurrence and work part are saved here and restored at the end, since the update
    // switches the work (and possibly displayed) part.
    tag_t work_occ = QX_ASSEM_ask_work_occurrence();
    tag_t work_before = CONTEXT_ask_work_part();
    std::vector<std::string> cells = ortz::engine::condition_row_cells(sheet, row);
    if (cells.empty()) return;
    std::string related_name;
    tag_t related = find_related(cells[0], related_name);
    // A row needs at least three cells. The first names the related part and the second names the
    // sheet read for it.
    if (related_name.empty() || cells.size() < 3) return;
    // A related part whose update is already in progress is reported and skipped, so related parts
    // that point back to one another do not update in an endless loop.
    if (related != NULL_TAG && ortz::std_update_in_progress(related)) {
        message("Related parts lead back to <%s.prt>; it is not updated again",
                ortz::part_simple_name(related));
        return;
    }
    ortz::engine::ConditionRules rules;
    rules.stored_values = rules.keep_text_values = true;
    ortz::engine::Conditions conditions =
        ortz::engine::build_conditions(cells, CONTEXT_ask_work_part(), names, values, rules);
    // Refused conditions end the row before any sheet is read or any part is switched.
    if (conditions.refused) return;
    sheet_table table{};
    if (!read_named_sheet(sheet, cells[1], &table)) return;

    tag_t display_before = QX_PART_ask_display_part();
    bool display_mode = false;
    if (related != NULL_TAG) {
        // Display mode is used when needs_display_mode asks for it or the part cannot become the
        // work part; the part is then displayed, and the earlier display part comes back after the
        // update.
        display_mode = needs_display_mode(related) || ASSY_set_work_part(related) != 0;
        if (display_mode) PART_set_displayed_part(related);
    }
    std::string shown_name = related != NULL_TAG ? ortz::part_simple_name(related) : related_name;

    bool found = false;
    // Remembered conditions are tried from last to first, and the first that finds a record wins.
    // Only the failure of the last one, which is tried first, is reported. With [c0,c1,c2]: c2
    // fails and is reported, then c1 is found and the search stops.
    for (std::size_t i = conditions.remembered.size(); i-- > 0 && !found;) {
        found = sheet_search_record(&table, conditions.remembered[i].c_str(), nullptr, nullptr) > 0;
        if (!found && i + 1 == conditions.remembered.size())
            message("Cannot find record %s \nfor <%s.prt>", conditions.remembered[i], shown_name);
    }
    if (found && related != NULL_TAG) {
        char** fields = nullptr;
        sheet_get_field_name_list(&table, &fields);
        std::vector<std::string> columns = to_vector(fields);
        zb_free_str_list(&fields);
        std::vector<std::string> related_values;
        for (const std::string& column : columns) {
            std::string value;
            // A locked column keeps the related part's expression text. Other columns take the
            // record's cell, each list narrowed by every condition naming that column through
            // zb_get_enum_val.
            if (!(zb_is_exp_locked(related, column.c_str()) && locked_value(related, column, false, value))) {
                value = field_value(table, column);
                for (const std::string& condition : conditions.cells)
                    zb_get_enum_val(column, value, condition);
            }
            related_values.push_back(value);
        }

        int mark = 0;
        // The undo mark lets a failed expression update be rolled back when auto_undo allows it.
        // The mark is deleted in either case.
        bool marked = UNDO_TQ_set_mark(QX_UNDO_visible, "Update expressions", &mark) == 0;
        if (zb_update_expression(columns, related_values) != 0) {
            message("Cannot update expressions in <%s>", shown_name);
            if (marked && auto_undo()) UNDO_TQ_undo_to_mark(mark, nullptr);
        }
        if (marked) UNDO_TQ_delete_mark(mark, nullptr);
        // The remaining steps of the sheet-driven update run even when the expression update
        // failed. The dimension change's result decides where the saved choices are read from.
        zb_expression_update(shown_name, &table, columns, related_values);
        zb_add_attributes(&table, columns, related_values);
        int chain =
            zb_std_change_dimension(dialog, ortz::part_simple_name(related), &table, columns, related_values);
        rebuild_saved_choices(related, table, columns, chain == 0);
    }

    // Restores the displayed part only if display mode changed it. Then restores the work
    // occurrence, or without one the earlier work part when it changed.
    if (display_mode && display_before != NULL_TAG) PART_set_displayed_part(display_before);
    sheet_release_memo(&table);
    if (work_occ != NULL_TAG)
        QX_ASSEM_set_work_occurrence(work_occ);
    else if (work_before != NULL_TAG && CONTEXT_ask_work_part() != work_before)
        ASSY_set_work_part(work_before);
}

} // namespace

int zb_std_inter_part(int dialog, sheet_table* sheet, const std::vector<std::string>& names,
                      const std::vector<std::string>& values) {
    // No sheet or no inter-part section means nothing to do. The result is 0 in every case.
    if (sheet == nullptr) return 0;
    int key_row = sheet_ask_keyword_row(sheet, SHEET_KEY_INTER_PART);
    if (key_row < 0) return 0;
    // Rows after the keyword row are updated one by one until the next keyword row. Rows without
    // cells or without a first cell are passed over.
    for (int r = key_row + 1; r < sheet->row_count; ++r) {
        if (sheet->rows[r] == nullptr) continue; // a row without cells is passed over
        const char* first = sheet->rows[r][0];
        if (first == nullptr) continue;
        if (sheet_str_is_keyword(first) != 0) break;
        update_row(dialog, sheet, r, names, values);
    }
    return 0;
}

// C entry: the null-terminated name and value lists become vectors.
extern "C" int zb_std_inter_part(int dialog, sheet_table* sheet, char** names, char** values) {
    return zb_std_inter_part(dialog, sheet, to_vector(names), to_vector(values));
}
