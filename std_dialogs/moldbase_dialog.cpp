// The mold-base command: its entry, the catalogs of the mold-base register in the configured order,
// the layout size text, turning the mold base, and the callbacks of "zb_moldbase_ui.dlg".
#include "ortzcomint/moldbase.h"
#include "std_dialogs/moldbase_internal.h"

#include "catalog_order.h"
#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/std_catalog_internal.h"
#include "moldbase_lookup.h"
#include "moldbase_paths.h"

#include "core/host_session.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_entry.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/files.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/concept.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/journal.h"
#include "qx/layers.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The longest layout size line in TEXTWIN: each of the two lines is cut to this many characters
// after its Z part is appended.
constexpr std::size_t kLayoutLineMax = 249;
using MbSession = ortz::HostSession;

// "%.3f" without trailing zeros, and without a point left at the end.
std::string layout_number(const char* format, double value) {
    // snprintf truncates to this buffer, so a very large value yields a cut number and not an
    // overflow.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string s = text;
    // Zeros are stripped from the end only, and the loop stops at the point that "%.3f" always
    // writes, so integer digits are kept: 12.5 gives "W = 12.500", then "W = 12.5"; 100 gives "W =
    // 100.", then "W = 100".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// A one-line information dialog with the given title.
void mb_information(const char* title, const char* line) {
    const char* lines[] = {line};
    QX_UI_information_dialog(title, 1, lines);
}

// True when kq_moldbase_ask_map_file returns non-empty text; the CONCEPT_DESIGN toggle is shown
// only then.
bool has_map_file() {
    return *kq_moldbase_ask_map_file() != '\0';
}

int ask_toggle(int dialog, const char* item, int* on) {
    return ORTZSHARE_UI_ask_item_int(dialog, item, on);
}

// After a catalog change, the toggle is hidden without a map file. Otherwise it is shown while no
// ZB_MOLDBASE part exists or a CONCEPT_MOLDBASE part does, and it is set on exactly when the
// concept part exists.
void concept_after_catalog(int dialog) {
    if (!has_map_file()) {
        ORTZSHARE_UI_set_item_visible(dialog, "CONCEPT_DESIGN", 0);
        return;
    }
    bool moldbase = ortz::moldbase_attribute_part("ZB_MOLDBASE") != NULL_TAG;
    bool concept_part = ortz::moldbase_attribute_part("CONCEPT_MOLDBASE") != NULL_TAG;
    ORTZSHARE_UI_set_item_visible(dialog, "CONCEPT_DESIGN", !moldbase || concept_part);
    ortz::set_item_int(dialog, "CONCEPT_DESIGN", QX_STYLER_VALUE, concept_part ? 1 : 0, 0);
}

// Three cases. With no mold base, the value follows the concept part and visibility follows the
// map file. A mold base with a concept part is set on, with the same visibility. A mold base
// without one hides the toggle.
void concept_in_constructor(int dialog) {
    bool moldbase = ortz::moldbase_attribute_part("ZB_MOLDBASE") != NULL_TAG;
    bool concept_part = ortz::moldbase_attribute_part("CONCEPT_MOLDBASE") != NULL_TAG;
    if (!moldbase) {
        ortz::set_item_int(dialog, "CONCEPT_DESIGN", QX_STYLER_VALUE, concept_part ? 1 : 0, 0);
        ORTZSHARE_UI_set_item_visible(dialog, "CONCEPT_DESIGN", has_map_file());
    } else if (concept_part) {
        ortz::set_item_int(dialog, "CONCEPT_DESIGN", QX_STYLER_VALUE, 1, 0);
        ORTZSHARE_UI_set_item_visible(dialog, "CONCEPT_DESIGN", has_map_file());
    } else {
        ORTZSHARE_UI_set_item_visible(dialog, "CONCEPT_DESIGN", 0);
    }
    int active = 0;
    TOOLING_CD_is_environment_active(&active);
    // An active concept-design environment overrides the cases above: the toggle is forced on and
    // made insensitive, even in the branch that hid it.
    if (active) {
        ortz::set_item_int(dialog, "CONCEPT_DESIGN", QX_STYLER_VALUE, 1, 0);
        ORTZSHARE_UI_set_item_sensitive(dialog, "CONCEPT_DESIGN", -1, 0);
    }
}

// Nothing opens when moldbase_spec_climbs accepts the spec or the spec does not resolve to a path;
// the sheet is edited through the path resolved for the current application.
void edit_sheet(const char* spec) {
    char path[ORTZSHARE_PATH_SIZE] = "";
    int app = KVLSHARE_get_wizard_type();
    if (!ortz::moldbase_spec_climbs(spec) && ORTZSHARE_ask_mold_fspec0(app, "", spec, path) == 0)
        ORTZSHARE_sheet_edit(app, path);
}

// The Apply action. The visible mark it sets before is the user's undo step of an Apply that
// went on to change the model, also in part (Undo brings back the earlier stack, pockets and
// parts); an Apply that changed nothing leaves no step behind.
int apply_action(int dialog) {
    int mark = 0;
    bool marked = UNDO_TQ_set_mark(QX_UNDO_visible, "Mold Base Design", &mark) == 0;
    int changes = ortz::moldbase_changes_made();
    int visible = 0, on = 0;
    QX_STYLER_item_value_type_t v{};
    v.item_id = "CONCEPT_DESIGN";
    v.item_attr = QX_STYLER_VISIBILITY;
    // Visibility is read as well as the value, because a toggle left on while hidden must still
    // take the install road.
    if (QX_STYLER_ask_value(dialog, &v) == 0) visible = v.value.integer;
    ask_toggle(dialog, "CONCEPT_DESIGN", &on);
    // Concept road only when the toggle is both visible and on; otherwise a real mold base is
    // added, replaced or changed.
    int rc = visible && on ? kq_moldbase_add_concept(dialog) : kq_moldbase_add_or_replace(dialog);
    // The concept road: what is linked from the concept plates follows them (the install road
    // follows before it checks pockets and placed parts).
    if (visible && on) ortz::moldbase_links_follow();
    // Only a mark this function set is deleted, and only when no step raised the change count.
    if (marked && ortz::moldbase_changes_made() == changes) UNDO_TQ_delete_mark(mark, "Mold Base Design");
    return rc;
}

} // namespace

// Fills the record with the mold-base catalogs. There is one per record row of the unit's sheet in
// "moldbase_reg.xs4", named from column 0, with a spec naming the sheet in column 1. Subdirectory
// catalogs of the unit folder follow, or of "/moldbase" when no register is found. Returns 0 even
// when nothing was added.
extern "C" int kq_moldbase_read_catalogs(kq_std_client_data* record) {
    if (record == nullptr) return -1;
    int app = KVLSHARE_get_wizard_type();
    char workbook[ORTZSHARE_PATH_SIZE] = "";
    bool have_register = ORTZSHARE_ask_mold_fspec0(app, "/moldbase", "moldbase_reg.xs4", workbook) == 0;
    std::string unit_folder;
    if (have_register) {
        int unit = zb_ask_proj_unit();
        // The unit is checked only when the register exists: 2 selects ENGLISH/english, 1 selects
        // METRIC/metric, and any other value fails with -1 before any catalog is added.
        if (unit != 1 && unit != 2) return -1;
        const char* sheet = unit == 2 ? "ENGLISH" : "METRIC";
        unit_folder = unit == 2 ? "english" : "metric";
        int kind = 0;
        sheet_table table{};
        // Kind 1 is what the code takes for a file and 2 for a directory; a missing or unreadable
        // workbook adds no register catalogs but still leaves the folder search.
        if (QX_FILE_ask_exists(workbook, &kind) == 0 && kind == 1 &&
            ORTZSHARE_read_spreadsheet(app, (std::string(workbook) + "::" + sheet).c_str(), &table) == 0) {
            // Records are walked in sheet order by row: a catalog name is never read as search language.
            for (int r : ortz::moldbase_record_rows(&table)) {
                char** row = table.rows[r];
                // A row with no column 1, or a null cell, gives an empty sheet name.
                std::string sheet_name = table.col_count > 1 && row[1] ? row[1] : "";
                // Name and spec are added together or not at all, so catalog_names and
                // catalog_specs keep the same length and index.
                if (ortz::moldbase_spec_climbs(sheet_name)) continue;
                std::string spec = std::string("/moldbase/") + "moldbase_reg.xs4" + "::" + sheet_name;
                zb_add_str_list(&record->catalog_names, row[0]);
                zb_add_str_list(&record->catalog_specs, spec.c_str());
            }
        }
        // Released on every path through the register branch; the table starts zero-initialized,
        // so a failed read is released too.
        sheet_release_memo(&table);
    }
    char folder[ORTZSHARE_PATH_SIZE] = "";
    // For example, unit 1 gives "/moldbase/metric", and no register gives "/moldbase".
    std::string spec = unit_folder.empty() ? std::string("/moldbase") : "/moldbase/" + unit_folder;
    if (ORTZSHARE_ask_mold_fspec(app, spec.c_str(), folder) == 0)
        zb_search_subdirectory_catalog(folder, record);
    return 0;
}

// Reorders the record's catalogs by the comma-separated KQ_MoldbaseCatalogOrder default: listed
// catalogs come first in that order, then the rest as ordered_catalogs sorts them.
extern "C" void kq_moldbase_order_catalogs(kq_std_client_data* record) {
    if (record == nullptr) return;
    char order_text[800] = "";
    QX_DEFAULTS_ask_value("KQ_MoldbaseCatalogOrder", QX_DEFAULT_LIST, order_text, sizeof order_text);
    std::vector<std::string> entries;
    std::string order = order_text;
    // A blank or whitespace-only default leaves entries empty, so every catalog comes out sorted.
    if (!ortz::trim(order).empty()) {
        std::size_t pos = 0;
        while (true) {
            std::size_t comma = order.find(',', pos);
            // Each piece is trimmed and empty pieces are dropped: " A , ,B" gives {"A", "B"}.
            std::string e =
                ortz::trim(order.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
            if (!e.empty()) entries.push_back(e);
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }
    ortz::CatalogLists ordered = ortz::ordered_catalogs(record, entries);
    ortz::set_catalog_lists(record, ordered.names, ordered.specs);
}

extern "C" int kq_moldbase_show_layout_size(int dialog) {
    // The guard is built on the work part and screen updates are turned off, since the mold base
    // and the layout are each made the work part below.
    ortz::PartGuard back{ortz::PartGuard::work};
    back.display_off();
    tag_t moldbase = ortz::moldbase_attribute_part("ZB_MOLDBASE");
    // The mold base, when there is one, must become the work part before the layout; a failure
    // tells the user and returns -1.
    if (moldbase != NULL_TAG && ASSY_set_work_part(moldbase) != 0) {
        mb_information("Mold Base", "Cannot set ZB_MOLDBASE as a work part.\nTry it in the Assembly Parts "
                                    "List.\nPlease change it to Modeling");
        return -1;
    }
    tag_t layout = ortz::moldbase_attribute_part("ZB_LAYOUT");
    // Without a layout part nothing is shown, and TEXTWIN keeps its text; this is not an error.
    if (layout == NULL_TAG) return 0;
    if (ASSY_set_work_part(layout) != 0) {
        mb_information("Mold Base", "Cannot set ZB_LAYOUT as a work part.\nTry it in the Assembly Parts "
                                    "List.\nPlease change to Modeling");
        return -1;
    }
    try {
        double v[6];
        const char* names[] = {"zb_layout_x1", "zb_layout_x0", "zb_layout_y1",
                               "zb_layout_y0", "zb_layout_z1", "zb_layout_z0"};
        for (int i = 0; i < 6; ++i) {
            tag_t exp = NULL_TAG;
            // A missing layout expression returns 0 without a message; a failed value read returns
            // that call's code.
            if (QX_EXP_ask_tag_of_name(layout, names[i], &exp) != 0 || exp == NULL_TAG) return 0;
            if (int rc = QX_EXP_ask_value(exp, &v[i]); rc != 0) return rc;
        }
        // Width and length are absolute spans; Z_up is z1 as read, and Z_down is -z0 only when z0
        // is at most 0, else 0. For example, x1 150 and x0 -150 give W = 300, and z0 -80 gives
        // Z_down = 80.
        double width = std::fabs(v[0] - v[1]), length = std::fabs(v[2] - v[3]);
        double up = v[4], down = v[5] <= 0 ? -v[5] : 0;
        std::string w = layout_number("W = %.3f", width) + "  ";
        std::string l = layout_number("L = %.3f", length) + "  ";
        // Both first parts are padded to the same width so the Z columns line up: "W = 300  " is
        // padded to the 11 characters of "L = 250.5  ".
        std::size_t longest = std::max(w.size(), l.size());
        w.resize(longest, ' ');
        l.resize(longest, ' ');
        w = ortz::cut(w + layout_number("Z_up   = %.3f", up), kLayoutLineMax);
        l = ortz::cut(l + layout_number("Z_down = %.3f", down), kLayoutLineMax);
        const char* lines[] = {w.c_str(), l.c_str()};
        QX_STYLER_item_value_type_t item{};
        item.item_id = "TEXTWIN";
        item.item_attr = QX_STYLER_VALUE;
        item.count = 2;
        item.value.strings = const_cast<char**>(lines);
        QX_STYLER_set_value(dialog, &item);
    } catch (const qx::HostError& e) {
        ORTZSHARE_printf("Layout size: host error %d\n", e.Code());
        return e.Code();
    }
    return 0;
}

// Turns the mold base's first occurrence under ZB_TOP about the Z axis of its own placement, by
// angle degrees.
extern "C" int kq_moldbase_rotate(double angle) {
    tag_t moldbase = ortz::moldbase_attribute_part("ZB_MOLDBASE");
    tag_t top = ortz::moldbase_attribute_part("ZB_TOP");
    // -1 when either attribute part, the occurrence, the instance or the transform is missing.
    if (moldbase == NULL_TAG || top == NULL_TAG) return -1;
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, moldbase);
    if (occ == NULL_TAG) return -1;
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occ);
    double t[4][4];
    if (instance == NULL_TAG || QX_ASSEM_ask_transform_of_occ(occ, t) != 0) return -1;
    double a = angle * M_PI / 180.0;
    double r[4][4] = {
        {std::cos(a), -std::sin(a), 0, 0}, {std::sin(a), std::cos(a), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double p[4][4] = {};
    // p = t·r. The translation column of r is zero, so the origin column of p equals that of t:
    // the mold base turns about its own origin.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                p[i][j] += t[i][k] * r[k][j];
    double origin[3] = {p[0][3], p[1][3], p[2][3]};
    // The new X and Y directions are the first two columns of p, which is the reposition call's
    // origin-and-axes form.
    double axes[6] = {p[0][0], p[1][0], p[2][0], p[0][1], p[1][1], p[2][1]};
    return QX_ASSEM_reposition_instance(instance, origin, axes);
}

// ---- callbacks ----

extern "C" int MOLDBASEUI_constr_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    // Every callback except cancel opens a host session first and returns 0 without acting when
    // the session fails.
    MbSession session;
    if (!session.ok()) return 0;
    // The state is reset from the dialog's client record before the layout size and the catalog
    // (index -1) are filled in.
    kq_moldbase_reset_state(static_cast<kq_std_client_data*>(client_data));
    kq_moldbase_show_layout_size(dialog);
    kq_moldbase_choose_catalog(dialog, -1);
    QX_STYLER_item_value_type_t title{};
    title.item_id = QX_STYLER_DIALOG_INDEX;
    title.item_attr = QX_STYLER_LABEL;
    title.value.string = const_cast<char*>(QX_MSG_translate("Mold Base Design"));
    QX_STYLER_set_value(dialog, &title);
    int rename = 0;
    // The RENAME toggle starts from KQ_DISPLAY_RENAME_DIALOG, and stays off when the default is
    // not set.
    ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "KQ_DISPLAY_RENAME_DIALOG", 0,
                                   ORTZSHARE_CD_LOGICAL, &rename);
    ortz::set_item_int(dialog, "RENAME", QX_STYLER_VALUE, rename ? 1 : 0, 0);
    // The concept toggle is set after the catalog, whose choice it follows.
    concept_in_constructor(dialog);
    ortz::set_dialog_prompt(dialog, "Choose mold base, specify dimensions");
    return 0;
}

extern "C" int MOLDBASEUI_dest_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    MbSession session;
    if (!session.ok()) return 0;
    kq_moldbase_release_state();
    return 0;
}

extern "C" int MOLDBASEUI_ok_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    MbSession session;
    if (!session.ok()) return 0;
    const int rc = apply_action(dialog);
    // A missing model and a refused size return 0; every other result of Apply, failure included,
    // returns 1.
    return rc == KQ_MB_MODEL_MISSING || rc == KQ_MB_SIZE_REFUSED ? 0 : 1;
}

extern "C" int MOLDBASEUI_apply_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    MbSession session;
    if (!session.ok()) return 0;
    // The Apply result is ignored; the callback returns 0 either way.
    apply_action(dialog);
    return 0;
}

extern "C" int MOLDBASEUI_cancel_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    return 1;
}

extern "C" int MOLDBASEUI_catalog_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    MbSession session;
    if (!session.ok()) return 0;
    // A callback with no value passes index 0.
    kq_moldbase_choose_catalog(dialog, value ? value->value.integer : 0);
    concept_after_catalog(dialog);
    return 0;
}

extern "C" int MOLDBASEUI_type_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    MbSession session;
    if (!session.ok()) return 0;
    kq_moldbase_choose_type(dialog, value ? value->value.integer : 0);
    return 0;
}

extern "C" int MOLDBASEUI_partlist_act_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    MbSession session;
    if (!session.ok()) return 0;
    kq_moldbase_choose_size(dialog, value ? value->value.integer : 0);
    return 0;
}

extern "C" int MOLDBASEUI_butt_grp_act_cb(int dialog, void* client_data,
                                          QX_STYLER_item_value_type_p_t value) {
    MbSession session;
    if (!session.ok()) return 0;
    // No value gives -1, which reaches the default branch and does nothing.
    int button = value ? value->value.integer : -1;
    auto* client = static_cast<kq_std_client_data*>(client_data);
    int close = 0;
    switch (button) {
    case 0:
        // The current catalog's sheet opens only when current_catalog indexes a spec in the list;
        // otherwise the user is told.
        if (client != nullptr && zb_str_list_count(client->catalog_specs) > 0 &&
            client->current_catalog >= 0 &&
            client->current_catalog < zb_str_list_count(client->catalog_specs))
            edit_sheet(client->catalog_specs[client->current_catalog]);
        else
            uc1601("Register file not found", 1);
        break;
    case 1:
        edit_sheet(kq_moldbase_ask_type_data_sheet());
        break;
    case 2:
        kq_moldbase_rotate(90.0);
        break;
    case 3:
        // Opens the mold-base components dialog on the catalog table; this dialog is asked to
        // close only when that one ends with a cancel response.
        close = kq_mb_std(kq_moldbase_ask_catalog_table()) == QX_STYLER_RESPONSE_CANCEL ? 1 : 0;
        break;
    default:
        break;
    }
    // After every press the group is left with no item selected.
    ORTZSHARE_UI_select_item_index(dialog, "BUTT_GRP", -1);
    return close;
}

extern "C" int MOLDBASEUI_set_dim(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    MbSession session;
    if (!session.ok()) return 0;
    zb_select_dim(dialog);
    return 0;
}

extern "C" int MOLDBASEUI_dim_change(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    MbSession session;
    if (!session.ok()) return 0;
    zb_change_dim(dialog);
    return 0;
}

extern "C" int MOLDBASEUI_data_opt0_act_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    MbSession session;
    if (!session.ok()) return 0;
    // All ten OPT_n items share this callback; the item id tells the handler which option changed.
    kq_moldbase_option_changed(dialog, value ? value->item_id : nullptr);
    return 0;
}

namespace {

#ifndef ORTZ_LEGACY_BUILD
// OK, Apply and BUTT_GRP are the only entries with 1 in the third field; the table ends with the
// end-of-table marker.
QX_STYLER_callback_info_t kMoldbaseTable[] = {
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, MOLDBASEUI_constr_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, MOLDBASEUI_dest_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_OK_REASON, 1, MOLDBASEUI_ok_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_APPLY_REASON, 1, MOLDBASEUI_apply_cb},
    {QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, 0, MOLDBASEUI_cancel_cb},
    {"CATALOG", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_catalog_cb},
    {"TYPE", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_type_cb},
    {"PARTLIST", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_partlist_act_cb},
    {"BUTT_GRP", QX_STYLER_ACTIVATE_REASON, 1, MOLDBASEUI_butt_grp_act_cb},
    {"LIST_DIM", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_set_dim},
    {"DIM_CHANGE", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_dim_change},
    {"OPT_0", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_1", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_2", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_3", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_4", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_5", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_6", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_7", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_8", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {"OPT_9", QX_STYLER_ACTIVATE_REASON, 0, MOLDBASEUI_data_opt0_act_cb},
    {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
#endif

} // namespace

#ifndef ORTZ_LEGACY_BUILD
// The older build has no mold-base command: it exports no entry for one.
extern "C" void KQ_MOLDBASE_entry(void) {
    int app = KVLSHARE_get_wizard_type();
    // A failed module start returns before the help context is pushed; from here on, End pops the
    // help context and ends the module on every return.
    if (ORTZSHARE_module_start(app) != 0) return;
    HELP_push_context("MOLD_moldbase");
    struct End {
        ~End() {
            HELP_pop_context();
            ORTZSHARE_module_end();
        }
    } end;
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) {
        uc1601("There is no work part", 1);
        return;
    }
    // The mold application requires an existing "/moldbase" directory, then shows ZB_TOP and makes
    // it the work part when that part exists.
    if (app == ortz::kMoldApp) {
        char folder[ORTZSHARE_PATH_SIZE] = "";
        int kind = 0;
        if (ORTZSHARE_ask_mold_fspec(app, "/moldbase", folder) != 0 ||
            QX_FILE_ask_exists(folder, &kind) != 0 || kind != 2) {
            uc1601("No mold base directory", 1);
            return;
        }
        tag_t top = ortz::moldbase_attribute_part("ZB_TOP");
        if (top != NULL_TAG) {
            PART_set_displayed_part(top);
            ASSY_set_work_part(top);
        }
        zb_set_proj_as_default();
    }
    kq_std_client_data record;
    if (kq_client_data_init(&record) != 0) return;
    // Only the mold application reads the register; other applications order whatever catalogs
    // kq_client_data_init left in the record.
    if (app == ortz::kMoldApp) kq_moldbase_read_catalogs(&record);
    kq_moldbase_order_catalogs(&record);
    if (zb_str_list_count(record.catalog_names) > 0) {
        record.title[0] = '\0';
        int response = 0;
        // 22 is the number of kMoldbaseTable entries with its end marker; it is written by hand
        // and does not follow the table when entries are added.
        int status = QX_STYLER_create_dialog("zb_moldbase_ui.dlg", kMoldbaseTable, 22, &record, &response);
        if (status != 0) {
            const std::string message = ortz::fail_text(status);
            QX_UI_set_status(message.c_str());
        }
    } else {
        // With no catalog at all, no dialog is created.
        mb_information("Information", "No mold base directory.");
    }
    zb_free_str_list(&record.catalog_names);
    zb_free_str_list(&record.catalog_specs);
    // The work part from before is restored only while it still has status 3, the value the
    // install code names kMbObjectAlive.
    if (QX_OBJ_ask_status(work) == 3) ASSY_set_work_part(work);
}
#endif
