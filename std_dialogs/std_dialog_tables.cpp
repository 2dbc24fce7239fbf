// Callback tables of the standard-part dialogs, the constructor, the destructor and the
// last-settings file.
#include "std_dialogs/std_dialog_tables.h"

#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/part_lookup.h"
#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_clearance_page.h"
#include "ortzcomint/std_client_data.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_edit_part.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_extra_sheets.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/custdef.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/concept.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/taglist.h"
#include "std_dialogs/std_dialog_internal.h"
#include "std_dialogs/std_last_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kLayer99 = 99;

// The shared callbacks that do nothing: close ends the dialog, stay keeps it open.
int STD_close_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    // Returning 1 lets the styler end the dialog, as the back reason does in the tables.
    return 1;
}
// Returning 0 keeps the dialog open; the tables give it to items whose activation needs no work of
// its own.
int STD_stay_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    return 0;
}

using Session = ortz::HostSession;

// value starts at preset, so the preset stands when the customer default call leaves it untouched;
// ORTZSHARE_CD_LOGICAL asks for a yes/no setting of the current wizard type.
int logical_default(const char* key, int preset) {
    int value = preset;
    ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), key, 0, ORTZSHARE_CD_LOGICAL, &value);
    return value;
}

using ortz::set_item_int;
using ortz::set_item_string;

// Gives -1 when the item's value cannot be read; otherwise the integer value, after the styler
// value is freed.
int ask_choice(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = QX_STYLER_VALUE;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return -1;
    int value = v.value.integer;
    QX_STYLER_free_value(&v);
    return value;
}

// The text is cut to the 1023 characters the buffer holds.
std::string ask_text(int dialog, const char* item) {
    char text[1024] = "";
    ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text);
    return text;
}

// Each wizard type 1, 2 and 3 has its own entry name that marks the dialog as opened from concept
// design; any other type, or a missing record, gives false.
bool concept_entry(const TOOLING_CD_entry_record_t& record, bool present) {
    if (!present) return false;
    std::string e = record.entry;
    int a = KVLSHARE_get_wizard_type();
    return (a == 1 && e == "TQMOLD_STANDARD_PART") || (a == 2 && e == "SVX_STD_PART") ||
           (a == 3 && e == "TQ_MODELING_DIE_STANDARD_PART");
}

// Kept as a separate step so the constructor can frame it between noting and restoring the PARENT
// entries.
void apply_last_toggles(int dialog) {
    zb_std_read_last_toggles(dialog);
}

} // namespace

// ---- last-settings file ----

extern "C" int zb_std_read_last_toggles(int dialog) {
    // Fails with -1 when the file cannot be read, leaving every dialog item as it was; keys not
    // listed below are ignored, and a key seen twice ends with its last value.
    std::vector<std::pair<std::string, int>> values;
    if (ortz::read_last_toggles(values) != 0) return -1;
    for (const auto& [key, value] : values) {
        if (key == "StdInstanceNewComponent")
            set_item_int(dialog, "TOG_INT_NEW", QX_STYLER_VALUE, value);
        else if (key == "StdRenameDlg")
            set_item_int(dialog, "DISP_RENAME_DLG", QX_STYLER_VALUE, value);
        else if (key == "StdPlanePositionAsscociative")
            set_item_int(dialog, "PLANE_POSITION_ASSOCIATIVE", QX_STYLER_VALUE, value);
        else if (key == "StdReferenceSet")
            set_item_int(dialog, "REFSET", QX_STYLER_VALUE, -1, value);
        else if (key == "StandardCatalogUnit")
            set_item_int(dialog, "MIXED_UNIT", QX_STYLER_VALUE, value);
    }
    // REFSET is the one item set with the extra -1 argument, as the constructor does with the
    // customer default.
    return 0;
}

// A null pointer gives -1 without reading the file.
extern "C" int zb_std_read_last_plane_view(int* value) {
    if (value == nullptr) return -1;
    return ortz::read_plane_view(*value);
}

// Every item is read before the empty-part check, but nothing is written unless PARTLIST has text.
extern "C" int zb_std_write_last_settings(int dialog) {
    int new_component = ortz::dialog_item_int(dialog, "TOG_INT_NEW", 0);
    int rename = ortz::dialog_item_int(dialog, "DISP_RENAME_DLG", 0);
    int plane = ortz::dialog_item_int(dialog, "PLANE_POSITION_ASSOCIATIVE", 0);
    int concept_design = ortz::dialog_item_int(dialog, "CONCEPT_DESIGN", 0);
    // When REFSET cannot be read, the file gets StdReferenceSet=-1.
    int refset = ask_choice(dialog, "REFSET");
    std::string part = ask_text(dialog, "PARTLIST");
    int unit = ortz::dialog_item_int(dialog, "MIXED_UNIT", 0);
    if (part.empty()) return -1;
    std::string sequence;
    // The CAT entries are joined with commas in list order; for entries A, B and C the line
    // becomes StdCatalogSequence=A,B,C.
    for (const std::string& e : ortz::dialog_entries(dialog, "CAT"))
        sequence += (sequence.empty() ? "" : ",") + e;
    // The marker lines are written unchanged between the key=value lines, and the keys are the
    // ones zb_std_read_last_toggles looks for.
    std::vector<std::string> lines = {
        "!!!!!!CurrentCatalogSequence!!!!!",
        "StdCatalogSequence=" + sequence,
        "!!!!!!Std Last Interface Data!!!!!!",
        "StdCatItem=" + ask_text(dialog, "CAT"),
        "StdClaItem=" + ask_text(dialog, "CLASS"),
        "StdPrtListItem=" + part,
        "StdInstanceNewComponent=" + std::to_string(new_component),
        "StdRenameDlg=" + std::to_string(rename),
        "StdPlanePositionAsscociative=" + std::to_string(plane),
        "ConceptDesign=" + std::to_string(concept_design),
        "StdReferenceSet=" + std::to_string(refset),
        "StandardCatalogUnit=" + std::to_string(unit),
    };
    return ortz::write_last_settings(lines);
}

// ---- constructor and destructor ----

extern "C" int STD_constr_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    // Without a host session the callback returns 1 before touching the dialog.
    Session session;
    if (!session.ok()) return 1;
    auto* client = static_cast<kq_std_client_data*>(client_data);
    int a = KVLSHARE_get_wizard_type();
    TOOLING_CD_entry_record_t record{};
    int present = 0;
    // The concept-design record decides, through concept_entry, whether the title and operation 4
    // are left alone further down and whether the last plane view is read.
    TOOLING_CD_ask_entry_record(&present, &record);
    const bool from_concept = concept_entry(record, present != 0);
    // The work part is noted before the root part is made work, so it can be made work again just
    // after.
    tag_t work = CONTEXT_ask_work_part();

    if (client != nullptr) {
        set_item_int(dialog, "DISP_RENAME_DLG", QX_STYLER_VALUE,
                     logical_default("KQ_DISPLAY_RENAME_DIALOG", 0));
        set_item_int(dialog, "TOG_INT_NEW", QX_STYLER_VALUE,
                     logical_default("KQ_StandardInstallPartContinuouse", 0));
        set_item_int(dialog, "PLANE_POSITION_ASSOCIATIVE", QX_STYLER_VALUE,
                     logical_default("KQ_StandardAssociationPosition", 0));
        // A site that names its parts by its own rule gives no name to type.
        KQ_UI_set_item_sensitive(dialog, "STD_NAME", -1, ORTZSHARE_is_customize_part_name_enabled(a) ? 0 : 1);
        kq_set_dialog_id(dialog);
        for (const char* item : {"COMPONENT_LAB", "SUBCOMPONENT", "PAGE_BEG_62", "PAGE_BEG_63", "BUTT_GRP",
                                 "PAGE_END_63", "STD_NAME"})
            KQ_UI_set_item_visible(dialog, item, 0);
        KQ_UI_set_item_sensitive(dialog, "LOCK_EXP", -1, 0);
        KQ_UI_set_item_sensitive(dialog, "UNLOCK_ALL", -1, 0);
        tag_t root = CONTEXT_ask_root_part();
        if (root != NULL_TAG) ASSY_set_work_part(root);
        if (work != NULL_TAG) ASSY_set_work_part(work);

        // Only the die application (type 2) gets the expression page, the expression part list and
        // the bitmap folders.
        if (a == 2) {
            int enable = 0;
            // The toggle and the page follow the customer default only when the call succeeds; the
            // expression list is filled only when editing is enabled.
            if (ORTZSHARE_get_customer_default(a, "KQ_ENABLE_EXP_EDIT", 0, ORTZSHARE_CD_INT, &enable) == 0) {
                set_item_int(dialog, "TOG_EXP", QX_STYLER_VALUE, enable ? 1 : 0);
                zb_std_show_expression_page(dialog, enable ? 1 : 0);
                if (enable) zb_std_fill_expression_list(dialog);
            }
            char filter[ORTZSHARE_CD_TEXT_SIZE] = "";
            if (ORTZSHARE_get_customer_default(2, "KQ_DEF_EXP_FILTER", 0, ORTZSHARE_CD_TEXT, filter) == 0)
                set_item_string(dialog, "EXP_FILTER", QX_STYLER_VALUE, filter, 0);
            char parts[ORTZSHARE_CD_TEXT_SIZE] = "";
            if (ORTZSHARE_get_customer_default(a, "KQ_DEF_EXP_PART", 0, ORTZSHARE_CD_TEXT, parts) == 0) {
                char** titles = nullptr;
                char** names = nullptr;
                // Each comma-separated title is turned into a part file name; titles without a
                // name are skipped, and a part not loaded falls back to the file stem.
                zb_decompose_str_2(parts, ",", &titles);
                for (char** t = titles; t && *t; ++t) {
                    char name[QX_FSPEC_BUFSIZE] = "";
                    if (zb_ask_attr_part(*t, name, nullptr) != 0 || name[0] == '\0') continue;
                    // The part as an expression names it ("part"::NAME): by its simple name.
                    std::string simple = ortz::part_simple_name(ortz::loaded_part_of_name(name));
                    zb_add_str_list(&names, simple.empty() ? ortz::file_stem(name).c_str() : simple.c_str());
                }
                if (names) ORTZSHARE_UI_put_item_entries(dialog, "EXP_PART", names);
                zb_free_str_list(&titles);
                zb_free_str_list(&names);
            }
            char bitmaps[ORTZSHARE_CD_TEXT_SIZE] = "";
            // An empty folder list is skipped; otherwise the first folder is chosen and the bitmap
            // change callback is run at once to fill the bitmap list for it.
            if (ORTZSHARE_get_customer_default(a, "KQ_OTHER_BITMAP", 0, ORTZSHARE_CD_TEXT, bitmaps) == 0 &&
                bitmaps[0]) {
                char** folders = nullptr;
                zb_decompose_str_2(bitmaps, ",", &folders);
                ORTZSHARE_UI_put_item_entries(dialog, "BMP_DIR", folders);
                ORTZSHARE_UI_select_item_index(dialog, "BMP_DIR", 0);
                zb_free_str_list(&folders);
                STD_bmp_dir_change(dialog, client_data, nullptr);
            }
        }
        // Inside this block client is known not to be null.
        KQ_UI_set_item_sensitive(dialog, "OPERATION", -1, client->operation_enabled != 0 ? 1 : 0);
        kq_set_keep_list(client->data_sheet_path);
        // A dialog not opened from concept design shows the client's title, when it has one, and
        // disables entry 4 of OPERATION.
        if (!from_concept) {
            if (client->title[0] != '\0')
                set_item_string(dialog, QX_STYLER_DIALOG_INDEX, QX_STYLER_LABEL, client->title, 0);
            KQ_UI_set_item_sensitive(dialog, "OPERATION", 4, 0);
        }
        if (ortz::managed_mode()) KQ_UI_set_item_sensitive(dialog, "OPERATION", 4, 0);
        // The view option is set only while it is still -1, that is unset; the plane view is 1
        // only when the logical default is exactly 1.
        if (kq_ask_view_opt() == -1) {
            int view = logical_default("KQ_StandardPlaneView", 0) == 1 ? 1 : 0;
            // From concept design the last saved plane view may replace that value before it is
            // stored.
            if (from_concept) zb_std_read_last_plane_view(&view);
            kq_set_view_opt(view);
        }
        zb_set_sel(dialog, client);
        int environment = 0;
        // zb_standard_init gets 1 when the tooling environment is active, else 0.
        TOOLING_CD_is_environment_active(&environment);
        zb_standard_init(dialog, environment ? 1 : 0, client);
    }

    // The default reference set is applied even without client data; refset stays 0 when the
    // customer default is missing.
    int refset = 0;
    ORTZSHARE_get_customer_default(a, "KQ_StandardDefaultRefset", 0, ORTZSHARE_CD_INT, &refset);
    set_item_int(dialog, "REFSET", QX_STYLER_VALUE, -1, refset);
    // The die application may open the dialog on a placed part to edit.
    if (a == 2 && client != nullptr && client->edited_occurrence != NULL_TAG &&
        zb_std_restore_component(dialog, client) == 0)
        KQ_UI_set_item_visible(dialog, "STD_OPT", 1);
    zb_set_comment_and_catalog(dialog);

    if (client != nullptr) {
        if (client->remember_settings) {
            // Applying the saved toggles can change the PARENT entries; the noted entries are
            // selected back afterwards.
            ortz::ParentEntries parents(dialog);
            apply_last_toggles(dialog);
            parents.restore();
        }
        if (client->dump_part_mode == 1) {
            KQ_UI_set_item_visible(dialog, "PAGE_BEG_64", 0);
            KQ_UI_set_item_sensitive(dialog, "REFSET", -1, 0);
        }
        // The label names the unit that is not the project's: a project in unit 1 shows "in", any
        // other shows "mm".
        const char* other = zb_ask_proj_unit() == 1 ? "in" : "mm";
        ORTZSHARE_UI_set_item_label(dialog, "MIXED_UNIT", other);
        KQ_UI_set_item_sensitive(dialog, "MIXED_UNIT", -1, client->mixed_unit_enabled ? 1 : 0);
        // The toggle shows only where the catalogs of the other unit are loaded: the catalog
        // loader reads the key as 0 when it is missing, and so does this.
        if (logical_default("KQ_LOAD_MIXED_UNIT", 0) == 0) KQ_UI_set_item_visible(dialog, "MIXED_UNIT", 0);
        // The preset runs last among the client steps, after the toggles and the unit settings are
        // in place.
        ortz::apply_preset(dialog, client);
    }

    KQ_UI_set_item_visible(dialog, "STD_OPT", 0);
    zb_std_concept_design_controls(dialog);
    if (client != nullptr && client->operation_enabled != 0) zb_std_operation_sensitivity(dialog, client);
    // Layer 99 status is changed only in the mold application (type 1).
    if (a == 1) QX_LAYER_set_status(kLayer99, 2);
    ortz::set_dialog_prompt(dialog, "Choose a part and specify dimensions");
    return 0;
}

extern "C" int STD_dest_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    // The session object is created but, unlike in the constructor, its state is not checked.
    Session session;
    auto* client = static_cast<kq_std_client_data*>(client_data);
    // Highlight, saved occurrence, relative data path and picked part list are reset first, the
    // same four steps forget_edited_part describes.
    zb_remove_std_highlight();
    kq_set_std_occ_save(NULL_TAG);
    kq_set_data_file_rel_path("");
    kq_set_part_list(nullptr);
    if (client != nullptr) {
        // The edited occurrence is unhighlighted only when its object status is 3; it is set to
        // NULL_TAG either way.
        if (client->edited_occurrence != NULL_TAG && QX_OBJ_ask_status(client->edited_occurrence) == 3)
            QX_DISP_set_highlight(client->edited_occurrence, 0);
        client->edited_occurrence = NULL_TAG;
        zb_free_str_list(&client->bitmaps);
    }
    zb_std_free_cached_parent_list();
    KQ_STD_free_part_number_name_list();
    if (KVLSHARE_get_wizard_type() == ortz::kDieApp) SVX_CLEAR_destr();
    // The last settings are written while the dialog items can still be read, and before the sheet
    // data is freed.
    if (client != nullptr && client->remember_settings) zb_std_write_last_settings(dialog);
    kq_free_std_sheet_data();
    // The option and scale caches are the dialog's module state too; the next dialog starts clean.
    zb_init_main_cache();
    zb_init_extra_cache();
    zb_init_main_para();
    // The dialog id goes back to 0 last, after every step that might ask for it.
    kq_set_dialog_id(0);
    return 0;
}

// ---- the tables ----

namespace {

// NAV entries attach to the dialog itself rather than to an item; the reason is passed as a full
// name.
#define NAV(reason, flag, cb)                                                                                \
    { QX_STYLER_DIALOG_INDEX, reason, flag, cb }
// ITEM pastes its reason into QX_STYLER_<reason>_REASON, so ITEM("CAT", ACTIVATE, ...) uses
// QX_STYLER_ACTIVATE_REASON.
#define ITEM(item, reason, flag, cb)                                                                         \
    { item, QX_STYLER_##reason##_REASON, flag, cb }
// Each scale gives two entries, for value change and drag; SCALE(3) names item "SCALE_3".
#define SCALE(n)                                                                                             \
    ITEM("SCALE_" #n, VALUE_CHANGED, 0, STD_scale_changed), ITEM("SCALE_" #n, DRAG, 0, STD_scale_draged)
// OPT_n items all share one activate callback.
#define OPT(n) ITEM("OPT_" #n, ACTIVATE, 0, STD_data_opt0_act_cb)
// CLEAR(n) gives two entries: the plate check for "CLEARANCE_PLATEn" and a stay callback for
// "CLEARANCE_VALUEn".
#define CLEAR(n)                                                                                             \
    ITEM("CLEARANCE_PLATE" #n, VALUE_CHANGED, 0, STD_CLEAR_checked_cb),                                      \
        ITEM("CLEARANCE_VALUE" #n, ACTIVATE, 0, STD_stay_cb)

// Both tables begin with these entries; with 15 OPT and 10 SCALE items they make 68 entries: 7
// NAV, 11 single items, 15 OPT and 20 scale entries, then LEFTARROW to OPERATION.
#define COMMON_ENTRIES                                                                                       \
    NAV(QX_STYLER_CONSTRUCTOR_REASON, 1, STD_constr_cb), NAV(QX_STYLER_DESTRUCTOR_REASON, 0, STD_dest_cb),   \
        NAV(QX_STYLER_OK_REASON, 1, STD_ok_cb), NAV(QX_STYLER_APPLY_REASON, 1, STD_apply_cb),                \
        NAV(QX_STYLER_BACK_REASON, 0, STD_close_cb), NAV(QX_STYLER_CANCEL_REASON, 0, STD_cancel_cb),         \
        NAV(QX_STYLER_SWITCH_REASON, 0, STD_switch_cb), ITEM("CAT", ACTIVATE, 0, STD_catalog),               \
        ITEM("MIXED_UNIT", VALUE_CHANGED, 0, STD_change_catalog_unit_cb),                                    \
        ITEM("CLASS", ACTIVATE, 0, STD_class_cb), ITEM("PARTLIST", ACTIVATE, 0, STD_partlist_act_cb),        \
        ITEM("PARENT", ACTIVATE, 0, STD_parent_cb), ITEM("POSITION", ACTIVATE, 0, STD_position_method_cb),   \
        ITEM("SUBCOMPONENT", ACTIVATE, 1, STD_edit_subcomp_cb), ITEM("STD_NAME", ACTIVATE, 0, STD_name),     \
        ITEM("BUTT_GRP", ACTIVATE, 1, STD_butt_grp_act_cb), ITEM("REFSET", VALUE_CHANGED, 0, STD_refset_cb), \
        OPT(0), OPT(1), OPT(2), OPT(3), OPT(4), OPT(5), OPT(6), OPT(7), OPT(8), OPT(9), OPT(10), OPT(11),    \
        OPT(12), OPT(13), OPT(14), SCALE(0), SCALE(1), SCALE(2), SCALE(3), SCALE(4), SCALE(5), SCALE(6),     \
        SCALE(7), SCALE(8), SCALE(9), ITEM("LEFTARROW", ACTIVATE, 0, STD_leftarrow),                         \
        ITEM("RIGHTARROW", ACTIVATE, 0, STD_rightarrow), ITEM("LIST_DIM", ACTIVATE, 0, STD_set_dim),         \
        ITEM("DIM_CHANGE", ACTIVATE, 0, STD_dim_change), ITEM("LOCK_EXP", ACTIVATE, 0, STD_lockexp),         \
        ITEM("UNLOCK_ALL", ACTIVATE, 0, STD_unlockexp), ITEM("GEOLINK", ACTIVATE, 1, STD_geolink_act_cb),    \
        ITEM("INTLINK", ACTIVATE, 1, STD_interlink_act_cb), ITEM("OPERATION", ACTIVATE, 1, STD_operation)

// The mold table is only the common entries and the end marker.
QX_STYLER_callback_info_t mold_table[] = {
    COMMON_ENTRIES,
    {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
};

// The die table adds the expression, bitmap and clearance items to the common entries; the end
// marker must stay the last element.
QX_STYLER_callback_info_t die_table[] = {
    COMMON_ENTRIES,
    ITEM("TOG_EXP", VALUE_CHANGED, 0, STD_enable_exp_edit_cb),
    ITEM("EXP_PART", ACTIVATE, 0, STD_filter_changed_cb),
    ITEM("EXP_PART_SEL", ACTIVATE, 1, STD_filter_changed_cb),
    ITEM("EXP_FILTER", ACTIVATE, 0, STD_filter_changed_cb),
    ITEM("EXP_LIST", DOUBLE_CLICK, 0, STD_exp_list_double_click_cb),
    ITEM("EXP_SYMBOL", ACTIVATE, 1, STD_exp_symbol_cb),
    ITEM("BMP_DIR", ACTIVATE, 0, STD_bmp_dir_change),
    ITEM("BMP_LIST", ACTIVATE, 0, STD_bmp_change),
    ITEM("CLEARANCE_EDIT_CONFIG_FILE", ACTIVATE, 1, STD_CLEAR_edit_dialog_config_file_cb),
    ITEM("CLEARANCE_EDIT_DATA_FILE", ACTIVATE, 1, STD_CLEAR_edit_clearance_data_file_cb),
    ITEM("SELECT_CLEARANCE_FILE", ACTIVATE, 1, STD_CLEAR_select_clearance_data_file_cb),
    ITEM("CLEARANCE_DATA_FILE", ACTIVATE, 0, STD_stay_cb),
    CLEAR(1),
    CLEAR(2),
    CLEAR(3),
    CLEAR(4),
    CLEAR(5),
    CLEAR(6),
    CLEAR(7),
    CLEAR(8),
    CLEAR(9),
    CLEAR(10),
    ITEM("CLEARANCE_HIGHLIGHT_SAME", VALUE_CHANGED, 0, STD_CLEAR_highlight_same_faces_cb),
    {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr},
};

} // namespace

namespace ortz {

// Reading stops at the count or when the string array is absent; null entries become empty
// strings, so positions match the item's entries.
std::vector<std::string> dialog_entries(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    std::vector<std::string> out;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return out;
    for (int i = 0; i < v.count && v.value.strings; ++i)
        out.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return out;
}

// The count comes from the array's own size, so entries added to a table are counted without
// further change; a null count pointer is allowed.
QX_STYLER_callback_info_t* std_dialog_table(bool die, int* count) {
    if (die) {
        if (count) *count = static_cast<int>(sizeof die_table / sizeof die_table[0]);
        return die_table;
    }
    if (count) *count = static_cast<int>(sizeof mold_table / sizeof mold_table[0]);
    return mold_table;
}

} // namespace ortz
