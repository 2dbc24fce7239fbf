// The sheet-driven update of a standard part: the fixed chain of update steps, the layers of
// point-pattern points and the catalog attribute joined from the catalog text table.
#include "ortzcomint/std_change_dimension.h"
#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/std_change_dimension_internal.h"
#include "core/text_edit.h"
#include "engine_update_common.h"

#include "core/std_attributes_internal.h"
#include "ortzcomint/die_refsets.h"
#include "ortzcomint/std_attributes.h"
#include "ortzcomint/std_batch_update.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_formulas.h"
#include "ortzcomint/std_interpart_update.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_rounding.h"
#include "ortzcomint/std_rules.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/assembly.h"
#include "ortzshare/custdef.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Name of both undo marks that bracket the expression update and the rounding step.
constexpr const char* kMarkName = "Update expressions";
// A part name longer than 250 characters is cut to 250 before it goes into the work-part failure
// message.
constexpr std::size_t kPartNameMax = 250;
// The CATALOG attribute is cut to 132 characters before it is written.
constexpr std::size_t kAttrMax = 132;

using ortz::to_vector;

using ortz::upper;

using ortz::engine::auto_undo;
using ortz::engine::copy_back;

// Parts whose update is running; a related part that leads back to one of them is refused.
std::vector<tag_t>& parts_in_progress() {
    // Used as a stack: InProgress pushes the part on entry and pops it on exit, so nested updates
    // unwind in reverse order.
    static std::vector<tag_t> parts;
    return parts;
}

// Marks a part as updating for its own lifetime; copying is deleted so that each push is matched
// by exactly one pop.
struct InProgress {
    explicit InProgress(tag_t part) { parts_in_progress().push_back(part); }
    ~InProgress() { parts_in_progress().pop_back(); }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;
};

// Tries the name as given, then its encoded file name (only when encoding succeeds and gives a
// non-empty result), then the name with ".prt" added; NULL_TAG when none matches.
tag_t find_part(const std::string& name) {
    tag_t part = NULL_TAG;
    PART_ask_part_of_filename(name.c_str(), &part);
    if (part != NULL_TAG) return part;
#ifdef ORTZ_LEGACY_BUILD
    // The older build looks the part up by its name only.
    return part;
#endif
    // The part file name form, encoded when the session is managed.
    char encoded[QX_FSPEC_BUFSIZE] = "";
    if (zb_encode_part_file_name(name.c_str(), encoded) == 0 && *encoded) {
        PART_ask_part_of_filename(encoded, &part);
        if (part != NULL_TAG) return part;
    }
    std::string file = name + ".prt";
    PART_ask_part_of_filename(file.c_str(), &part);
    return part;
}

// Reads one slot of the catalog text table; slots 0 to 14 are read by zb_std_put_cat_attr.
std::string catalog_text(int slot) {
    char text[ZB_CATALOG_TEXT_SIZE] = "";
    kq_get_CAT_val(slot, text);
    return text;
}

// Gives 0 for a null part or a failed query, so two parts whose units cannot be asked compare as
// equal.
int units_of(tag_t part) {
    int units = 0;
    if (part == NULL_TAG || QX_PART_ask_units(part, &units) != 0) return 0;
    return units;
}

} // namespace

namespace ortz {
// True only for a non-null part that is somewhere in the running stack, not just at its top.
bool std_update_in_progress(tag_t part) {
    const std::vector<tag_t>& parts = parts_in_progress();
    return part != NULL_TAG && std::find(parts.begin(), parts.end(), part) != parts.end();
}
} // namespace ortz

// For points V1 to V16 of the work part, looks for the switch POINTPATTERN_n_ON_OFF among the
// names and moves Vn to layer 1 on "ON", otherwise to layer 60. Example: names {"PATTERN",
// "POINTPATTERN_3_ON_OFF"} with values {"x", "OFF"} puts V3 on layer 60. Returns -1 unless the
// first name is "PATTERN".
int zb_update_point_pattern_layer(const std::vector<std::string>& names,
                                  const std::vector<std::string>& values) {
    if (names.empty() || values.empty() || names[0] != "PATTERN") return -1;
    // Only indices held by both lists are searched, so a name without a value is ignored.
    std::size_t pairs = std::min(names.size(), values.size());
    tag_t work = CONTEXT_ask_work_part();
    for (int n = 1; n <= 16; ++n) {
        char point_name[16];
        char switch_name[64];
        std::snprintf(point_name, sizeof point_name, "%s%d", "V", n);
        std::snprintf(switch_name, sizeof switch_name, "%s%d%s", "POINTPATTERN_", n, "_ON_OFF");
        std::size_t i = 0;
        while (i < pairs && names[i] != switch_name)
            ++i;
        // A point without a switch, or a switch without a point, keeps its layer.
        if (i == pairs) continue;
        tag_t point = NULL_TAG;
        if (QX_OBJ_cycle_by_name_and_type(work, point_name, QX_MODL_POINT_TYPE, &point) != 0 ||
            point == NULL_TAG)
            continue;
        // The match is exact, so "on" or "On" also sends the point to layer 60.
        QX_OBJ_set_layer(point, values[i] == "ON" ? 1 : 60);
    }
    return 0;
}

extern "C" int zb_update_point_pattern_layer(char** names, char** values) {
    // Pairs count while both sides are present.
    std::vector<std::string> n, v;
    // Stops at the first null in either list; later pairs are dropped.
    for (std::size_t i = 0; names && values && names[i] && values[i]; ++i) {
        n.emplace_back(names[i]);
        v.emplace_back(values[i]);
    }
    return zb_update_point_pattern_layer(n, v);
}

// Puts the sheet's CATALOG attribute text into slot 0. When the sheet has extra sheets, joins the
// slots, replaces their variables and writes the result to the work part's CATALOG attribute.
extern "C" int zb_std_put_cat_attr(int dialog, sheet_table* sheet) {
    char** titles = nullptr;
    char** texts = nullptr;
    int rows = sheet ? sheet_get_keyword_list(sheet, SHEET_KEY_ATTRIBUTE, &titles, &texts) : -1;
    int catalog = -1;
    // The first title matching "CATALOG" in any letter case is taken.
    for (int i = 0; i < rows && catalog < 0; ++i)
        if (upper(titles[i]) == "CATALOG") catalog = i;
    if (catalog >= 0) kq_put_CAT_val(0, texts && texts[catalog] ? texts[catalog] : "");
    zb_free_str_list(&titles);
    zb_free_str_list(&texts);
    // Without a CATALOG row nothing is set or written.
    if (catalog < 0) return 0;
    // With no extra sheets, slot 0 is set but no attribute is written.
    if (sheet_get_keyword_list(sheet, SHEET_KEY_EXTRA_SHEET, nullptr, nullptr) < 1) return 0;

    std::string joined;
    auto join = [&joined](const std::string& piece) { joined += joined.empty() ? piece : "-" + piece; };
    std::string slot0 = catalog_text(0);
    // Example: slot 0 "ABC", slot 1 "10", slot 2 "none" join to "ABC-10"; slot 0 is skipped when
    // it is "Empty" or two quote marks.
    if (slot0 != "Empty" && slot0 != "\"\"") join(slot0);
    for (int slot = 1; slot < 15; ++slot) {
        std::string text = catalog_text(slot);
        if (!text.empty() && upper(text) != "NONE") join(text);
    }
    // When every slot is skipped, "Empty" is still passed through the replacement and written.
    if (joined.empty()) joined = "Empty";
    char replaced[KQ_RANGE_TEXT_SIZE] = "";
    int rc = kq_replace_var_01(dialog, 1, joined.c_str(), sheet, replaced);
    // On -1 nothing is written; any other code is returned after writing.
    if (rc == -1) return -1;
    std::string result = replaced;
    if (result.size() > kAttrMax) result.resize(kAttrMax);
    zb_attr_assign(CONTEXT_ask_work_part(), "CATALOG", result.c_str());
    return rc;
}

// Runs the fixed update chain on a part. Returns 0 when the sheet is null, and -1 when the part is
// not found, is already being updated, or its rounding fails. Returns -2 when it cannot become the
// work part, else the expression update's non-zero code or 0.
int zb_std_change_dimension(int dialog, const std::string& part_name, sheet_table* sheet,
                            const std::vector<std::string>& names, std::vector<std::string>& values) {
    if (sheet == nullptr) return 0;
    ortz::PartGuard restore; // the work and displayed part of the start, put back on a failure
    tag_t part = find_part(part_name);
    if (part == NULL_TAG) return -1;
    // A chain of related parts that reaches a part already on the stack stops here instead of
    // recursing.
    if (ortz::std_update_in_progress(part)) {
        std::string text = "Related parts lead back to <%s.prt>; it is not updated again";
        std::vector<char> shown(text.size() + part_name.size() + 8);
        std::snprintf(shown.data(), shown.size(), QX_MSG_translate(text.c_str()), part_name.c_str());
        uc1601(shown.data(), 1);
        return -1;
    }
    InProgress in_progress(part);

    // With differing units the part is displayed instead of being made the work part, and the
    // display is restored at the end.
    bool other_units = units_of(restore.work_part()) != units_of(part);
    if (other_units) {
        PART_set_displayed_part(part);
    } else if (ASSY_set_work_part(part) != 0) {
        std::string name = part_name.substr(0, kPartNameMax);
        const char* format = "Cannot set <%s.prt> as a work part.\nTry it in Assembly Parts List.\nPlease "
                             "change it to Modeling";
#ifndef ORTZ_LEGACY_BUILD
        format = QX_MSG_translate(format); // the older build shows it untranslated
#endif
        std::vector<char> text(std::strlen(format) + name.size() + 8);
        std::snprintf(text.data(), text.size(), format, name.c_str());
        uc1601(text.data(), 1);
        return -2;
    }
#ifndef ORTZ_LEGACY_BUILD
    TOOLING_load_interpart_data(part); // the older build does not load inter-part data
#endif
    // Point layers follow the switches before any expression changes.
    zb_update_point_pattern_layer(names, values);
    int app = KVLSHARE_get_wizard_type();
    if (app == ortz::kDieApp) SVX_INSERT_apply_flase_attr_section(sheet, part, "FALSE_ATTRIBUTES");
    zb_std_qn_create_child_rule(sheet, 0);

    int mark = 0;
    // This mark is only deleted, never undone to; a failed mark just skips the deletion.
    bool marked = UNDO_TQ_set_mark(QX_UNDO_visible, kMarkName, &mark) == 0;
    zb_update_expression(names, values);
    if (marked) UNDO_TQ_delete_mark(mark, kMarkName);

    // An early return leaves the guard active, so it puts back the start parts.
    if (int rc = zb_expression_update(part_name, sheet, names, values); rc != 0) return rc;

    int round_mark = 0;
    bool round_marked = UNDO_TQ_set_mark(QX_UNDO_visible, kMarkName, &round_mark) == 0;
    if (zb_exp_round(sheet, names, values) != 0) {
        uc1601(QX_MSG_translate("Failed to update round expressions\n"), 1);
        // The rounding changes are rolled back only when auto_undo allows it.
        if (round_marked && auto_undo()) {
            UNDO_TQ_undo_to_mark(round_mark, kMarkName);
            UNDO_TQ_delete_mark(round_mark, kMarkName);
        }
        return -1;
    }
    if (round_marked) UNDO_TQ_delete_mark(round_mark, kMarkName);

    // This step may replace entries in values; the C entry copies them back to the caller.
    zb_std_inter_table_value(sheet, names, values);
    zb_std_qn_attributes(sheet);
    zb_std_qn_create_child_rule(sheet, 1);
    zb_std_inter_part(dialog, sheet, names, values);
    if (app == ortz::kDieApp) zb_expression_update1(part_name, sheet, names, values);
    // Sets the work part again because the preceding steps may have changed it.
    ASSY_set_work_part(part);
    zb_add_attributes(sheet, names, values);
    // The CATALOG attribute must exist before mark_off_catalog adds its "not standard" note.
    zb_std_put_cat_attr(dialog, sheet);
    ortz::mark_off_catalog(sheet, names, values);

    // From here the start parts are restored by hand rather than by the guard.
    restore.dismiss();
    if (other_units) {
        zb_save_standard_ui(dialog, part);
        // When no part was displayed at the start, the work part is not restored either.
        if (restore.displayed_part() == NULL_TAG) return 0;
        PART_set_displayed_part(restore.displayed_part());
    }
    if (restore.work_part() != NULL_TAG) ASSY_set_work_part(restore.work_part());
    return 0;
}

extern "C" int zb_std_change_dimension(int dialog, const char* part_name, sheet_table* sheet, char** names,
                                       char** values) {
    // Any null list or sheet does nothing and returns 0; a null part name becomes "".
    if (sheet == nullptr || names == nullptr || values == nullptr) return 0;
    std::vector<std::string> v = to_vector(values);
    // The original count caps how many entries copy_back writes into the caller's array.
    std::size_t count = v.size();
    int rc =
        zb_std_change_dimension(dialog, std::string(part_name ? part_name : ""), sheet, to_vector(names), v);
    // The inter-table step's replacements go back into the caller's list.
    copy_back(v, values, count);
    return rc;
}
