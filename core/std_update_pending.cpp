// The least of each operation of std_update_pending.h that the update chain needs, until the
// real operations are joined in (see the header).
#include "std_update_pending.h"

#include "ortzcomint/std_engine.h"
#include "ortzshare/custdef.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <array>
#include <cstdio>

namespace {

// The table is a function-local static, so it exists on first use whatever the order of static
// initialization. It lives for the whole process and every caller shares it.
std::array<std::string, 15>& catalog_texts() {
    static std::array<std::string, 15> texts;
    return texts;
}

// The caller owns the returned list and frees it with zb_free_str_list.
char** to_list(const std::vector<std::string>& v) {
    char** list = nullptr;
    for (const std::string& s : v) zb_add_str_list(&list, s.c_str());
    return list;
}

// Leading '#' and '*' marks are stripped before the lookup, so "#*LEN" edits LEN. A name with no
// matching expression in the part counts as success and is passed over silently.
int set_expression(tag_t part, std::string name, const std::string& value) {
    while (!name.empty() && (name[0] == '#' || name[0] == '*')) name.erase(0, 1);
    tag_t exp = NULL_TAG;
    if (QX_EXP_ask_tag_of_name(part, name.c_str(), &exp) != 0 || exp == NULL_TAG) return 0;
    return QX_EXP_edit_right_side(exp, value.c_str());
}

} // namespace

// Names and values are edited pairwise, stopping at the first failed edit, and pairs past the
// shorter vector are ignored. The model is updated even after a failure, and the edit's error
// takes precedence over the update's result.
int zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) return -1;
    int failed = 0;
    for (std::size_t i = 0; i < names.size() && i < values.size() && failed == 0; ++i) {
        std::string value = values[i];
        // Values starting with "Hide" are left alone. Otherwise only the text before the first
        // comma is used, so "12,mm" sets 12.
        if (value.rfind("Hide", 0) == 0) continue;
        value = value.substr(0, value.find(','));
        failed = set_expression(work, names[i], value);
    }
    int rc = ZB_MODL_update(0, "");
    return failed != 0 ? failed : rc;
}

int zb_expression_update(const std::string& part_name, const sheet_table* sheet, const std::vector<std::string>& names,
                         const std::vector<std::string>& values) {
    char** firsts = nullptr;
    char** seconds = nullptr;
    // A null sheet yields -1 rows, so nothing is edited and the function returns 0.
    int rows = sheet ? sheet_get_keyword_list(sheet, SHEET_KEY_EXPRESSION, &firsts, &seconds) : -1;
    std::vector<std::string> row_names, row_values;
    for (int i = 0; i < rows; ++i) {
        std::string formula = seconds && seconds[i] ? seconds[i] : "";
        // Rows whose name contains ">=" belong to rounding and are left out of this update.
        if (std::string(firsts[i]).find(">=") != std::string::npos) continue; // rounding rows
        char** n = to_list(names);
        char** v = to_list(values);
        row_names.emplace_back(firsts[i]);
        // The tokens of the caller's names in each row's formula are replaced by their values.
        row_values.push_back(zb_replace_exp_val(formula, n, v));
        zb_free_str_list(&n);
        zb_free_str_list(&v);
    }
    zb_free_str_list(&firsts);
    zb_free_str_list(&seconds);
    if (row_names.empty()) return 0;
    int mark = 0;
    // The undo mark lets a failed batch be rolled back as a single step.
    UNDO_TQ_set_mark(QX_UNDO_visible, "Update expressions", &mark);
    int rc = zb_update_expression(row_names, row_values);
    if (rc != 0) {
        char text[512];
        std::snprintf(text, sizeof text, QX_MSG_translate("Failed to update %s expressions"), part_name.c_str());
        uc1601(text, 1);
        int undo = 1;
        // Rolling back is on by default, and the customer default KQ_StandardAutoUndo can turn it
        // off. The mark is deleted either way.
        ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "KQ_StandardAutoUndo", 0, ORTZSHARE_CD_LOGICAL,
                                       &undo);
        if (undo) UNDO_TQ_undo_to_mark(mark, nullptr);
        UNDO_TQ_delete_mark(mark, nullptr);
        return -1;
    }
    UNDO_TQ_delete_mark(mark, nullptr);
    return 0;
}

int zb_expression_update1(const std::string& part_name, const sheet_table* sheet, const std::vector<std::string>& names,
                          const std::vector<std::string>& values) {
    return zb_expression_update(part_name, sheet, names, values);
}

// The output is left untouched and success is reported.
int zb_std_inter_table_value(const sheet_table*, const std::vector<std::string>&, std::vector<std::string>&) {
    return 0;
}

int zb_add_attributes(const sheet_table* sheet, const std::vector<std::string>& names,
                      const std::vector<std::string>& values) {
    char** firsts = nullptr;
    char** seconds = nullptr;
    int rows = sheet ? sheet_get_keyword_list(sheet, SHEET_KEY_ATTRIBUTE, &firsts, &seconds) : -1;
    char** n = to_list(names);
    char** v = to_list(values);
    tag_t work = CONTEXT_ask_work_part();
    for (int i = 0; i < rows; ++i) {
        std::string value = zb_replace_exp_val(seconds && seconds[i] ? seconds[i] : "", n, v);
        // Empty results are not assigned, and values are cut to 132 characters.
        if (!value.empty() && work != NULL_TAG) QX_ATTR_assign_string(work, firsts[i], value.substr(0, 132).c_str());
    }
    zb_free_str_list(&n);
    zb_free_str_list(&v);
    zb_free_str_list(&firsts);
    zb_free_str_list(&seconds);
    return 0;
}

// No rounding is done; only the model update runs.
int zb_exp_round(sheet_table*, const std::vector<std::string>&, const std::vector<std::string>&) {
    return ZB_MODL_update(0, "");
}

int zb_get_enum_val(const std::string&, std::string&, const std::string&) { return 0; }

extern "C" int zb_std_qn_attributes(sheet_table*) { return 0; }
extern "C" int zb_std_qn_create_child_rule(sheet_table*, int) { return 0; }
// Only a null object is rejected.
extern "C" int zb_save_standard_ui(int, tag_t object) { return object == NULL_TAG ? -1 : 0; }

// Text without '<' or '{' comes back unchanged with status 1. Any text that would need replacing
// is refused with a message and -1.
int kq_replace_var_01(int, int, const std::string& text, const sheet_table*, std::string& result) {
    if (text.find_first_of("<{") == std::string::npos) {
        result = text;
        return 1;
    }
    uc1601(QX_MSG_translate("Variable cannot be replaced"), 1);
    return -1;
}

namespace ortz::pending {
void set_catalog_text(int slot, const std::string& text) {
    // Slots outside 0 to 14 are ignored, and texts are cut to 149 characters.
    if (slot >= 0 && slot < 15) catalog_texts()[static_cast<std::size_t>(slot)] = text.substr(0, 149);
}
std::string catalog_text(int slot) {
    // Slots outside the table read as empty text.
    return slot >= 0 && slot < 15 ? catalog_texts()[static_cast<std::size_t>(slot)] : std::string();
}
} // namespace ortz::pending
