// Callbacks of the standard-part dialog: catalog, classification, part, parent, position, name,
// options, scales, dimension list, locks, images, unit toggle and the die dialog's expression and
// bitmap pages.
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/tolerances.h"
#include "ortzcomint/std_concept_design.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_expression_picks.h"
#include "std_dialogs/std_dialog_internal.h"

#include "core/std_data_layer_internal.h"
#include "core/std_dimension_list_internal.h"
#include "core/std_engine_internal.h"
#include "core/text_copy.h"
#include "ortzcomint/die_refsets.h"
#include "ortzcomint/smart_position.h"
#include "ortzcomint/std_add.h"
#include "ortzcomint/std_added_parts.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_clearance_page.h"
#include "ortzcomint/std_client_data.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_edit_part.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_extra_sheets.h"
#include "ortzcomint/std_operations.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/concept.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/taglist.h"
#include "qx/ui.h"
#include "std_dialogs/std_dialog_tables.h"
#include "std_dialogs/std_operations_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// EXP_SYMBOL's selected index picks one character of this text: index 0 gives '+', index 4 gives
// '(' and index 6 gives '1'. There are 17 characters, which is the bound STD_exp_symbol_cb checks.
constexpr const char* kSymbols = "+-*/()1234567890.";
// Highlighting is changed only on occurrences whose status equals this value.
constexpr int kObjectAlive = 3;

using Session = ortz::HostSession;

using ortz::StringList;

// A plain cast without checks: callers test the result for null where they need to.
kq_std_client_data* client_of(void* data) {
    return static_cast<kq_std_client_data*>(data);
}

std::string ask_text(int dialog, const char* item) {
    // The buffer starts empty and holds at most 1023 characters plus the terminator.
    char text[1024] = "";
    ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text);
    return text;
}

using ortz::set_item_int;
using ortz::set_item_string;

// The number after the last "_" of an item identifier; -1 when there is none.
int item_number(const char* item) {
    // "OPT_12" gives 12, while "OPT_", "OPT_1a" and "SCALE" give -1. strtol also accepts a sign,
    // so "OPT_-3" gives -3, which callers treat as no number.
    if (item == nullptr) return -1;
    const char* us = std::strrchr(item, '_');
    if (us == nullptr || us[1] == '\0') return -1;
    char* end = nullptr;
    long n = std::strtol(us + 1, &end, 10);
    return *end == '\0' ? static_cast<int>(n) : -1;
}

void show_dump_page(int dialog, const kq_std_client_data* client) {
    // In dump mode (dump_part_mode 1) the page PAGE_BEG_64 is hidden and REFSET is made
    // insensitive. Otherwise both are shown and enabled.
    bool dump = client != nullptr && client->dump_part_mode == 1;
    KQ_UI_set_item_visible(dialog, "PAGE_BEG_64", dump ? 0 : 1);
    KQ_UI_set_item_sensitive(dialog, "REFSET", -1, dump ? 0 : 1);
}

void finish_choice(int dialog, void* client) {
    // Run after each catalog, class or part choice: STD_OPT is hidden, then the concept-design
    // controls and the operation menu are brought in line with the new part.
    KQ_UI_set_item_visible(dialog, "STD_OPT", 0);
    zb_std_concept_design_controls(dialog);
    zb_std_operation_sensitivity(dialog, client);
}

// Resolves an image name of the record list: "." names against the data sheet's folder, else the
// text from "standard", "moldbase" or "insertgroup" on under the application data tree.
std::string image_path(const kq_std_client_data* client, const std::string& name) {
    char path[ORTZSHARE_PATH_SIZE] = "";
    // rfind at position 0 tests whether the name starts with '.'. For example, "./img/a.bmp" is
    // resolved against the data sheet's folder.
    if (name.rfind('.', 0) == 0) {
        if (zb_get_path_from_relative_path(client->data_sheet_path, name.c_str(), path) != 0) return "";
        return path;
    }
    std::string below = name;
    // The first root in this order that occurs anywhere in the name wins. Its first occurrence
    // starts the kept text, so "C:/lib/standard/dme/a.bmp" becomes "/standard/dme/a.bmp". A name
    // with no root is passed on unchanged. Any failed lookup gives "".
    for (const char* root : {"standard", "moldbase", "insertgroup"}) {
        std::size_t at = name.find(root);
        if (at != std::string::npos) {
            below.assign(1, '/');
            below.append(name, at, std::string::npos);
            break;
        }
    }
    if (ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), below.c_str(), path) != 0) return "";
    return path;
}

int step_image(int dialog, kq_std_client_data* client, int step) {
    int count = zb_str_list_count(client ? client->bitmaps : nullptr);
    if (count == 0) return 0;
    // Stepping wraps around. With 3 images, index 2 plus 1 goes to 0, and index 0 minus 1 goes to
    // 2.
    int index = client->bitmap_index + step;
    if (index < 0) index = count - 1;
    if (index >= count) index = 0;
    std::string path = image_path(client, client->bitmaps[index]);
    int kind = 0;
    // A missing file, an empty path or a file whose kind is not 1 shows "kq_nobitmap.ubm". The
    // index still advances, so the next arrow press moves past the missing image.
    if (path.empty() || QX_FILE_ask_exists(path.c_str(), &kind) != 0 || kind != 1)
        ORTZSHARE_UI_set_item_image(dialog, "PARTICON", "kq_nobitmap.ubm");
    else
        zb_put_bitmap(dialog, path.c_str());
    client->bitmap_index = index;
    return 0;
}

// The register of the current catalog through the part choice.
int choose_from_register(int dialog, kq_std_client_data* client, bool class_list) {
    // The register is released on both the failure and the success path.
    sheet_table reg{nullptr, 0, 0, -1, ""};
    if (zb_std_open_cat_data(client, &reg) != 0) {
        sheet_release_memo(&reg);
        return -1;
    }
    if (class_list) {
        // A class choice refills the class list. A part choice instead hides the component and
        // sub-component labels.
        zb_class_set_list(dialog, &reg, client->dump_part_mode);
    } else {
        KQ_UI_set_item_visible(dialog, "COMPONENT_LAB", 0);
        KQ_UI_set_item_visible(dialog, "SUBCOMPONENT", 0);
    }
    zb_ask_current_std_part(dialog, &reg, client);
    sheet_release_memo(&reg);
    // The parent entries are taken before zb_put_data refills the dialog, so entries the refill
    // drops can be put back afterwards.
    ortz::ParentEntries parents(dialog);
    // The main parameters and the extra option, extra scale, parameter and range counts are all
    // zeroed before zb_put_data fills the dialog for the new part.
    zb_init_main_para();
    kq_set_OPT_extra_count(0);
    kq_set_SCALE_extra_count(0);
    kq_set_PAR_var_count(0);
    kq_set_Range_var_count(0);
    zb_put_data(dialog, client);
    // A class choice lets go of the part being edited. A part choice keeps it and may then apply
    // the preset.
    if (class_list) ortz::forget_edited_part(client);
    parents.restore();
    zb_set_comment_and_catalog(dialog);
    if (!class_list) ortz::apply_preset(dialog, client);
    finish_choice(dialog, client);
    return 0;
}

// Locks or unlocks one name on the remembered occurrence and rewrites its row.
int lock_name(int dialog, const std::string& name, const std::string& value, bool lock) {
    // Locking fails on a negative result, unlocking on any nonzero one. The row gets a leading "*"
    // while its name is locked. The button then offers the opposite action, and the name's option
    // or scale is greyed (0) or enabled again (1).
    tag_t occ = kq_ask_std_occ_save();
    if (lock) {
        if (zb_lock_exp(occ, name.c_str()) < 0) return -1;
        zb_change_dim1(dialog, ("*" + name).c_str(), value.c_str());
        ORTZSHARE_UI_set_item_label(dialog, "LOCK_EXP", "Unlock");
        ORTZSHARE_UI_set_item_image(dialog, "LOCK_EXP", "unlocked");
        zb_std_grey_option_scale(dialog, name.c_str(), 0);
    } else {
        if (zb_unlock_exp(occ, name.c_str()) != 0) return -1;
        zb_change_dim1(dialog, name.c_str(), value.c_str());
        ORTZSHARE_UI_set_item_label(dialog, "LOCK_EXP", "Lock");
        ORTZSHARE_UI_set_item_image(dialog, "LOCK_EXP", "lock");
        zb_std_grey_option_scale(dialog, name.c_str(), 1);
    }
    return 0;
}

bool selected_row(int dialog, std::string& name, std::string& value) {
    // False when no row is chosen, the row does not split into name and value, or the name is
    // empty once the lock symbol is removed.
    std::string row = ask_text(dialog, "LIST_DIM");
    if (row.empty() || zb_split_exp(row, name, value) != 0) return false;
    zb_remove_exp_lock_symbol(name);
    return !name.empty();
}

} // namespace

namespace ortz {

ParentEntries::ParentEntries(int dialog)
    : dialog_(dialog), entries_(ortz::dialog_entries(dialog, "PARENT")) {}

void ParentEntries::restore() const {
    // Each remembered entry missing from the refilled list is passed back with flag 1. Then the
    // selection made before the refill, if any, is passed again with flag 0, so it is the last
    // selection made.
    std::vector<std::string> now = ortz::dialog_entries(dialog_, "PARENT");
    std::string selected = ask_text(dialog_, "PARENT");
    for (const std::string& e : entries_) {
        if (std::find(now.begin(), now.end(), e) != now.end()) continue;
        ORTZSHARE_UI_select_item_text(dialog_, "PARENT", e.c_str(), 1);
        if (!selected.empty()) ORTZSHARE_UI_select_item_text(dialog_, "PARENT", selected.c_str(), 0);
    }
}

void forget_edited_part(void* client_data) {
    auto* client = client_of(client_data);
    if (client != nullptr) {
        // The edited occurrence is unhighlighted only while its status shows it alive, but it is
        // forgotten either way. With a null client the shared occurrence, relative path and part
        // list are still cleared.
        if (client->edited_occurrence != NULL_TAG &&
            QX_OBJ_ask_status(client->edited_occurrence) == kObjectAlive)
            QX_DISP_set_highlight(client->edited_occurrence, 0);
        client->edited_occurrence = NULL_TAG;
    }
    kq_set_std_occ_save(NULL_TAG);
    kq_set_data_file_rel_path("");
    kq_set_part_list(nullptr);
}

void apply_preset(int dialog, void* client_data) {
    auto* client = client_of(client_data);
    // Runs only in preset mode 1 with both component info and preset value present, and only when
    // the first int of component_info is 47.
    if (client == nullptr || client->preset_mode != 1 || client->component_info == nullptr ||
        client->preset_value == nullptr)
        return;
    if (static_cast<const int*>(client->component_info)[0] != 47) return;
    const double preset = *client->preset_value;
    sheet_table sheet{nullptr, 0, 0, -1, ""};
    if (ORTZSHARE_read_spreadsheet(KVLSHARE_get_wizard_type(), client->data_sheet_path, &sheet) != 0) {
        sheet_release_memo(&sheet);
        return;
    }
    StringList fields;
    sheet_get_field_name_list(&sheet, &fields.list);
    std::vector<std::string> names = fields.vec();
    auto p = std::find(names.begin(), names.end(), "P");
    int start = sheet_ask_field_start_no(&sheet);
    // A sheet without a "P" column or without a record start leaves the dialog unchanged, and P is
    // not set either.
    if (p == names.end() || start < 0) {
        sheet_release_memo(&sheet);
        return;
    }
    const int p_col = static_cast<int>(p - names.begin());
    int chosen = -1;
    for (int r = start; r < sheet.row_count; ++r) {
        ortz::RecordRow kind = ortz::record_row_kind(&sheet, r);
        if (kind == ortz::RecordRow::end) break;
        if (kind == ortz::RecordRow::blank) continue;
        char** row = sheet.rows[r];
        const char* range = p_col < sheet.col_count ? row[p_col] : nullptr;
        double minimum = 0, deflt = 0, maximum = 0, step = 0;
        // A record whose P cell is missing or cannot be evaluated aborts the whole preset, and P
        // is not set. Records are examined only up to the first record that contains the preset.
        if (range == nullptr ||
            kq_range_sperate_01(dialog, range, 0, &sheet, &minimum, &deflt, &maximum, &step) != 0) {
            sheet_release_memo(&sheet);
            return;
        }
        // The bounds are widened by the tolerance on both sides. For a range 10 to 20, a preset of
        // exactly 20 is accepted.
        if (minimum - ortz::tol::kValue < preset && preset < maximum + ortz::tol::kValue) {
            chosen = r;
            break;
        }
    }
    if (chosen >= 0) {
        std::vector<std::string> values;
        char** row = sheet.rows[chosen];
        bool stop = false;
        for (std::size_t c = 0; c < names.size(); ++c) {
            // Plain cells are copied from the record. List cells take the option the dialog shows,
            // and range cells take the scale's catalog text when it can be read.
            std::string value = static_cast<int>(c) < sheet.col_count && row[c] ? row[c] : "";
            int type = sheet_field_type(value.c_str());
            if (!stop && (type == SHEET_TYPE_NUMBER_LIST || type == SHEET_TYPE_TEXT_LIST ||
                          type == SHEET_TYPE_FORMULA_LIST)) {
                int n = zb_ask_label_id(0, names[c].c_str());
                char text[QX_NAME_BUFSIZE] = "";
                if (n < 0 || ORTZSHARE_UI_ask_item_text(dialog, ("OPT_" + std::to_string(n)).c_str(), text,
                                                        sizeof text) != 0) {
                    // An option that cannot be read keeps the dimension list and DIM_CHANGE as
                    // they are, but P is still set below.
                    stop = true;
                } else {
                    value = text;
                }
            } else if (!stop && type == SHEET_TYPE_RANGE) {
                int n = zb_ask_label_id(1, names[c].c_str());
                char text[QX_NAME_BUFSIZE] = "";
                if (n >= 0 &&
                    ortz::scale_catalog_text(dialog, ("SCALE_" + std::to_string(n)).c_str(), text) == 0)
                    value = text;
            }
            values.push_back(value);
        }
        if (!stop) {
            zb_put_dim_list(dialog, names, values);
            set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, row[0] ? row[0] : "", 0);
        }
    }
    sheet_release_memo(&sheet);
    char text[64];
    // "%f" writes six decimals, so 12.5 is passed as "12.500000".
    std::snprintf(text, sizeof text, "%f", preset);
    zb_change_dim2(dialog, "P", text);
}

} // namespace ortz

// ---- operations ----

extern "C" int zb_std_concept_design_controls(int dialog) {
    // CONCEPT_DESIGN is shown for the standard-part and slider entries only with a point-like or
    // plane position. When the concept-design environment is active, outside the die app with its
    // own names, it is also forced on and locked, together with the catalog, class and part lists.
    TOOLING_CD_entry_record_t record{};
    int present = 0;
    TOOLING_CD_ask_entry_record(&present, &record);
    std::string entry = present ? record.entry : "";
    if (entry == "TQMOLD_STANDARD_PART" || entry == "TQMOLD_SLIDER") {
        std::string p = ask_text(dialog, "POSITION");
        bool show = p == "PLANE" || p == "POINT" || p == "NULL" || p == "WCS" || p == "WCS_XY";
        KQ_UI_set_item_visible(dialog, "CONCEPT_DESIGN", show ? 1 : 0);
    } else {
        KQ_UI_set_item_visible(dialog, "CONCEPT_DESIGN", 0);
    }
    int active = 0;
    TOOLING_CD_is_environment_active(&active);
    if (!active || KVLSHARE_get_wizard_type() == ortz::kDieOwnNamesApp) return 0;
    int selection = 0;
    ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
    QX_UI_set_sel_type(selection, 0);
    KQ_UI_set_item_visible(dialog, "TOG_INT_NEW", 0);
    KQ_UI_set_item_visible(dialog, "CONCEPT_DESIGN", 1);
    set_item_int(dialog, "CONCEPT_DESIGN", QX_STYLER_VALUE, 1);
    KQ_UI_set_item_sensitive(dialog, "CONCEPT_DESIGN", -1, 0);
    for (const char* item : {"CAT", "CLASS", "PARTLIST"})
        KQ_UI_set_item_sensitive(dialog, item, -1, 0);
    int n = 0;
    tag_t* points = nullptr;
    // Only the first concept-design point is read. An attribute it carries selects that text in
    // PARENT or POSITION and locks the item.
    if (TOOLING_CD_ask_points(&n, &points) == 0 && n > 0 && points != nullptr) {
        const char* pairs[][2] = {{"STANDARD_PARENT", "PARENT"}, {"STANDARD_POSITION", "POSITION"}};
        for (auto& pair : pairs) {
            char value[QX_NAME_BUFSIZE] = "";
            int found = 0;
            if (QX_ATTR_ask_string(points[0], pair[0], value, &found) == 0 && found) {
                ORTZSHARE_UI_select_item_text(dialog, pair[1], value, 1);
                KQ_UI_set_item_sensitive(dialog, pair[1], -1, 0);
            }
        }
    }
    QX_free(points);
    return 0;
}

extern "C" int zb_std_operation_sensitivity(int dialog, void* client_data) {
    auto* client = client_of(client_data);
    if (client == nullptr) return 0;
    sheet_table sheet{nullptr, 0, 0, -1, ""};
    char value[1024] = "";
    // OPERATION entry 6 is enabled only if the data sheet reads and its design-document keyword is
    // not empty. The sheet is read again on every call and released at once.
    bool has = ORTZSHARE_read_spreadsheet(KVLSHARE_get_wizard_type(), client->data_sheet_path, &sheet) == 0 &&
               sheet_ask_keyword_value(&sheet, SHEET_KEY_DESIGN_DOC, value, sizeof value) == 0 &&
               value[0] != '\0';
    sheet_release_memo(&sheet);
    KQ_UI_set_item_sensitive(dialog, "OPERATION", 6, has ? 1 : 0);
    return 0;
}

extern "C" int zb_std_show_expression_page(int dialog, int show) {
    for (const char* item : {"SW_EXP_BEG", "EXP_PART", "EXP_FILTER", "EXP_LIST", "SW_EXP_END", "SW_SYM_BEG",
                             "OVERWRITE", "EXP_SYMBOL", "SW_SYM_END"})
        KQ_UI_set_item_visible(dialog, item, show ? 1 : 0);
    // EXP_PART_SEL stays hidden whether the page is shown or not.
    KQ_UI_set_item_visible(dialog, "EXP_PART_SEL", 0);
    return 0;
}

extern "C" int zb_std_fill_expression_list(int dialog) {
    // The list is cleared first, so an unloaded part or an empty filter leaves it empty.
    ORTZSHARE_UI_put_item_entries(dialog, "EXP_LIST", nullptr);
    tag_t part = ortz::loaded_part_of_name(ask_text(dialog, "EXP_PART"));
    if (part == NULL_TAG) return -1;
    std::string filter = ask_text(dialog, "EXP_FILTER");
    // The filter is cut to 132 characters and split at commas. A piece "*" matches every
    // expression, and any other piece matches names that contain it, so "D,L" lists both "D1" and
    // "LEN".
    if (filter.size() > 132) filter.resize(132);
    StringList pieces;
    zb_decompose_str_2(filter.c_str(), ",", &pieces.list);
    if (pieces.list == nullptr) return -1;
    int n = 0;
    tag_t* exps = nullptr;
    QX_EXP_ask_part_expressions(part, &n, &exps);
    StringList names;
    for (int i = 0; i < n; ++i) {
        char* name = nullptr;
        if (QX_EXP_ask_name(exps[i], &name) != 0 || name == nullptr) continue;
        for (const std::string& piece : pieces.vec())
            if (piece == "*" || std::strstr(name, piece.c_str()) != nullptr)
                zb_add_str_list(&names.list, name);
        QX_free(name);
    }
    QX_free(exps);
    if (names.list != nullptr) ORTZSHARE_UI_put_item_entries(dialog, "EXP_LIST", names.list);
    return 0;
}

extern "C" int zb_std_lock_selected_dim(int dialog) {
    std::string name, value;
    if (!selected_row(dialog, name, value)) return -1;
    // This performs the same locking steps as lock_name for a chosen row. It fails without a
    // change when the row or the lock cannot be had.
    tag_t occ = kq_ask_std_occ_save();
    if (zb_lock_exp(occ, name.c_str()) < 0) return -1;
    zb_change_dim1(dialog, ("*" + name).c_str(), value.c_str());
    zb_std_grey_option_scale(dialog, name.c_str(), 0);
    ORTZSHARE_UI_set_item_label(dialog, "LOCK_EXP", "Unlock");
    return 0;
}

extern "C" int zb_std_link_expression(int dialog, tag_t expression, int append) {
    std::string current = ask_text(dialog, "DIM_CHANGE");
    tag_t part = NULL_TAG;
    char part_name[QX_FSPEC_BUFSIZE] = "";
    if (QX_EXP_ask_owning_part(expression, &part) != 0 || part == NULL_TAG ||
        QX_PART_ask_display_name(part, part_name) != 0)
        return -1;
    char* definition = nullptr;
    if (int rc = QX_EXP_ask_definition(expression, &definition)) return rc;
    std::string text = definition != nullptr ? definition : "";
    QX_free(definition);
    std::string linked;
    // With append, the current DIM_CHANGE text is kept before a "+". For current "10", part
    // "base.prt" and definition "p1" the result is `10+"base.prt"::p1`.
    if (append) linked.append(current).append("+");
    linked.append("\"").append(part_name).append("\"::").append(text);
    if (linked.size() > 1024) linked.resize(1024);
    // Everything from the first '=' on is dropped, in the appended prefix as well.
    linked = linked.substr(0, linked.find('='));
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, linked, 0);
    zb_change_dim(dialog);
    // The row the link went into keeps its linked value: its name is locked.
    std::string row = ask_text(dialog, "LIST_DIM");
    // The row's name is the text before the first '=' or space. Locking it keeps the linked value
    // from being replaced.
    std::string name = row.substr(0, row.find_first_of("= "));
    if (!name.empty() && !zb_is_exp_locked(kq_ask_std_occ_save(), name.c_str()))
        zb_std_lock_selected_dim(dialog);
    return 0;
}

// ---- callbacks ----

extern "C" int STD_cancel_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    // Returns 1, and only the standard-part highlight is removed.
    zb_remove_std_highlight();
    return 1;
}

extern "C" int STD_switch_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    // Pages 0 and 1 enable both navigation buttons. In the die app they also re-select and
    // highlight the remembered occurrence. Page 2 disables navigation outside the die app, and in
    // the die app clears its constraints and removes the highlight. Page 3 disables navigation
    // only in the die app.
    int page = value != nullptr ? value->value.integer : 0;
    bool die = KVLSHARE_get_wizard_type() == ortz::kDieApp;
    int selection = 0;
    ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
    if (die) QX_UI_set_sel_type(selection, 4);
    tag_t occ = kq_ask_std_occ_save();
    bool alive = occ != NULL_TAG && QX_OBJ_ask_status(occ) == kObjectAlive;
    if (page == 0 || page == 1) {
        set_item_int(dialog, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 1, 0);
        set_item_int(dialog, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 1, 1);
        if (die) zb_set_sel(dialog, client_of(client_data));
        if (die && alive) QX_DISP_set_highlight(occ, 1);
    } else if (page == 2) {
        if (!die) {
            set_item_int(dialog, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 0, 0);
            set_item_int(dialog, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 0, 1);
        } else {
            SVX_CLEAR_constr(dialog);
            if (alive) QX_DISP_set_highlight(occ, 0);
        }
    } else if (page == 3 && die) {
        set_item_int(dialog, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 0, 0);
        set_item_int(dialog, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 0, 1);
    }
    return 0;
}

extern "C" int STD_catalog(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    auto* client = client_of(client_data);
    if (client == nullptr) return 0;
    ortz::ParentEntries parents(dialog);
    ortz::forget_edited_part(client);
    QX_STYLER_item_value_type_t v{};
    v.item_id = "CAT";
    v.item_attr = QX_STYLER_VALUE;
    // A failed read or a negative index selects catalog 0.
    client->current_catalog =
        QX_STYLER_ask_value(dialog, &v) == 0 && v.value.integer >= 0 ? v.value.integer : 0;
    QX_STYLER_free_value(&v);
    zb_put_part_list(dialog, 0, client);
    zb_set_comment_and_catalog(dialog);
    show_dump_page(dialog, client);
    parents.restore();
    finish_choice(dialog, client);
    return 0;
}

namespace ortz {

void load_unit_catalogs(kq_std_client_data* client, int unit) {
    // The unit's catalogs are opened into a scratch record. They replace the client's names and
    // specs, and every list the open made is freed. The first catalog becomes current.
    kq_std_client_data temp{};
    temp.current_catalog = -1;
    ZB_STD_open_unit_catalog(unit, &temp);
    zb_free_str_list(&client->catalog_names);
    zb_free_str_list(&client->catalog_specs);
    zb_copy_str_list(temp.catalog_names, &client->catalog_names);
    zb_copy_str_list(temp.catalog_specs, &client->catalog_specs);
    zb_free_str_list(&temp.catalog_names);
    zb_free_str_list(&temp.catalog_specs);
    zb_free_str_list(&temp.bitmaps);
    client->current_catalog = 0;
}

} // namespace ortz

extern "C" int STD_change_catalog_unit_cb(int dialog, void* client_data,
                                          QX_STYLER_item_value_type_p_t value) {
    Session session;
    auto* client = client_of(client_data);
    if (client == nullptr) return 0;
    // The toggle on chooses the other unit: project unit 2 gives 1, and any other project unit
    // gives 2. Off returns to the project unit.
    int on = value != nullptr ? value->value.integer : 0;
    int project = zb_ask_proj_unit();
    // The catalog, class and part chosen stay chosen in the other unit's catalogs when they are
    // there too.
    std::string catalog = ask_text(dialog, "CAT"), part_class = ask_text(dialog, "CLASS"),
                part = ask_text(dialog, "PARTLIST");
    ortz::load_unit_catalogs(client, on ? (project == 2 ? 1 : 2) : project);
    // The same catalog in the other unit: of the same name, or of the same name but for its
    // unit ending ("ORTZ_EJECTOR" and "ORTZ_EJECTOR_IN").
    auto without_unit = [](std::string name) {
        for (const char* end : {"_IN", "_MM", "_INCH"}) {
            std::size_t n = std::strlen(end);
            if (name.size() > n && name.compare(name.size() - n, n, end) == 0)
                return name.substr(0, name.size() - n);
        }
        return name;
    };
    // An exact name match is preferred over one that matches without the unit ending. With no
    // match, catalog 0 from the load stays current and the earlier class and part are not chosen
    // again.
    int at = zb_str_list_find(client->catalog_names, catalog.c_str());
    for (int i = 0; at < 0 && i < zb_str_list_count(client->catalog_names); ++i)
        if (without_unit(client->catalog_names[i]) == without_unit(catalog)) at = i;
    if (at >= 0) catalog = client->catalog_names[at];
    if (at >= 0) {
        client->current_catalog = at;
        ortz::copy_text(client->last_catalog, catalog.c_str());
    }
    zb_standard_init(dialog, 0, client);
    // The class and part are chosen again only when they differ from what zb_standard_init
    // selected and the select succeeds, so an unchanged selection is not refilled.
    if (at >= 0 && !part_class.empty() && ask_text(dialog, "CLASS") != part_class &&
        ORTZSHARE_UI_select_item_text(dialog, "CLASS", part_class.c_str(), 0) == 0)
        choose_from_register(dialog, client, true);
    if (at >= 0 && !part.empty() && ask_text(dialog, "PARTLIST") != part &&
        ORTZSHARE_UI_select_item_text(dialog, "PARTLIST", part.c_str(), 0) == 0)
        choose_from_register(dialog, client, false);
    return 0;
}

extern "C" int STD_class_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    auto* client = client_of(client_data);
    if (client == nullptr) return 0;
    // A register that cannot be opened gives -1.
    return choose_from_register(dialog, client, true) == 0 ? 0 : -1;
}

extern "C" int STD_partlist_act_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    auto* client = client_of(client_data);
    if (client == nullptr) return 0;
    return choose_from_register(dialog, client, false) == 0 ? 0 : -1;
}

extern "C" int STD_parent_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    zb_set_parent_part(dialog);
    return 0;
}

extern "C" int STD_position_method_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    std::string p = ask_text(dialog, "POSITION");
    // PLANE shows the associative toggle and concept design. The point-like positions show concept
    // design only. Any other position hides both and turns concept design off, and the controls
    // call below may hide it again for the entry in use.
    if (p == "PLANE") {
        KQ_UI_set_item_visible(dialog, "PLANE_POSITION_ASSOCIATIVE", 1);
        KQ_UI_set_item_visible(dialog, "CONCEPT_DESIGN", 1);
    } else if (p == "POINT" || p == "NULL" || p == "WCS" || p == "WCS_XY") {
        KQ_UI_set_item_visible(dialog, "CONCEPT_DESIGN", 1);
        KQ_UI_set_item_visible(dialog, "PLANE_POSITION_ASSOCIATIVE", 0);
    } else {
        KQ_UI_set_item_visible(dialog, "PLANE_POSITION_ASSOCIATIVE", 0);
        set_item_int(dialog, "CONCEPT_DESIGN", QX_STYLER_VALUE, 0);
        KQ_UI_set_item_visible(dialog, "CONCEPT_DESIGN", 0);
    }
    zb_std_concept_design_controls(dialog);
    return 0;
}

extern "C" int STD_name(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    char name[QX_FSPEC_BUFSIZE] = "";
    // An invalid name gives a message and leaves the dialog unchanged.
    if (zb_std_askname(dialog, name) < 0) {
        uc1601(QX_MSG_translate("Invalid standard part name"), 1);
        return 0;
    }
    zb_std_putname1(dialog, name);
    if (ortz::loaded_part_of_name(name) != NULL_TAG) {
        // The named part's own choices fill the dialog, as when it is picked: Edit Existing then
        // starts from the sizes the part has, not from the first record.
        zb_ask_standard_cache(name, nullptr, nullptr);
        kq_set_mod_std_name(1);
        zb_standard_init(dialog, 1, client_of(client_data));
    } else {
        zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
    }
    return 0;
}

// A main option changed: its parameter, the cascade from its level, the record's rows in the
// dimension list, parameters and ranges, image, extra sheets and ranges, and the locked options.
static void apply_main_option(int dialog, kq_std_client_data* client, sheet_table* sheet, int n,
                              const std::string& chosen) {
    char label[ZB_CACHE_TEXT_SIZE] = "";
    kq_get_OPT_main_lab(n, label);
    zb_put_main_para(label, chosen.c_str());
    zb_set_option(dialog, sheet, n);
    StringList names, values;
    zb_read_value_list(dialog, sheet, &names.list, &values.list);
    std::vector<std::string> nv = names.vec(), vv = values.vec();
    for (std::size_t i = 0; i < nv.size() && i < vv.size(); ++i) {
        const std::string& v = vv[i];
        // Image values are not listed. A value starting with "Hide" removes the name's row, names
        // starting with '#' are not listed, and each row is cut to 1023 characters.
        if (v.find(".xbm") != std::string::npos || v.find(".bmp") != std::string::npos) continue;
        if (v.rfind("Hide", 0) == 0) {
            zb_delete_dim_list(dialog, nv[i].c_str());
            continue;
        }
        if (!nv[i].empty() && nv[i][0] == '#') continue;
        std::string row = nv[i] + "=" + v;
        if (row.size() > 1023) row.resize(1023);
        zb_add_dim_list(dialog, row.c_str());
    }
    zb_cal_par_var(dialog);
    zb_cal_range_var(dialog);
    zb_put_image(dialog, client, names.list, values.list);
    zb_std_extra_data_sheet(dialog, sheet, 1);
    kq_refresh_extra_range(dialog, sheet, kq_ask_SCALE_main_count());
    tag_t occ = kq_ask_std_occ_save();
    // The refill re-enables the options, so every main option whose name is locked on the
    // remembered occurrence is greyed again.
    for (int i = 0; i < kq_ask_OPT_main_count(); ++i) {
        char name[ZB_CACHE_TEXT_SIZE] = "";
        kq_get_OPT_main_lab(i, name);
        if (name[0] != '\0' && zb_is_exp_locked(occ, name)) zb_std_grey_option_scale(dialog, name, 0);
    }
}

extern "C" int zb_std_change_option(int dialog, kq_std_client_data* client, const char* item) {
    // Unlike item_number, the number is read after the first '_' with atoi. -999 is refused. A
    // number outside the main options only refreshes the comment and catalog.
    const char* under = item != nullptr ? std::strchr(item, '_') : nullptr;
    if (under == nullptr || under[1] == '\0') return -1;
    int n = std::atoi(under + 1);
    if (n == -999) return -1;
    std::string chosen = ask_text(dialog, item);
    if (n >= 0 && n < kq_ask_OPT_main_count())
        apply_main_option(dialog, client, ortz::current_data_sheet(), n, chosen);
    zb_set_comment_and_catalog(dialog);
    return 0;
}

extern "C" int STD_data_opt0_act_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    auto* client = client_of(client_data);
    int n = item_number(value != nullptr ? value->item_id : nullptr);
    if (n < 0) return 0;
    std::string item = "OPT_" + std::to_string(n);
    std::string chosen = ask_text(dialog, item.c_str());
    sheet_table* sheet = ortz::current_data_sheet();
    // Extra options follow the main ones: with 3 main options, item OPT_4 is extra option 1. Its
    // row is cut to 247 characters and its choice is kept in the option cache.
    if (n < kq_ask_OPT_main_count()) {
        apply_main_option(dialog, client, sheet, n, chosen);
    } else {
        char label[ZB_CACHE_TEXT_SIZE] = "";
        kq_get_OPT_extra_lab(n - kq_ask_OPT_main_count(), label);
        std::string row = std::string(label) + "=" + chosen;
        if (row.size() > 247) row.resize(247);
        zb_add_dim_list(dialog, row.c_str());
        zb_put_option_cache(label, chosen.c_str());
        zb_cal_par_var(dialog);
        zb_cal_range_var(dialog);
        zb_std_extra_opt_cb(dialog, sheet, label, chosen.c_str());
    }
    zb_put_main_sub_bitmap(dialog, 1, client);
    zb_set_comment_and_catalog(dialog);
    // In dump mode the model path keeps its folder and takes the data sheet's DUMP_PART_NAME as
    // its file. "/a/b/p.prt" with "q.prt" gives "/a/b/q.prt", and a path without a separator gives
    // just "q.prt".
    if (client != nullptr && client->dump_part_mode == 1) {
        char dump[QX_FSPEC_BUFSIZE] = "";
        if (sheet_get_field_value(sheet, "DUMP_PART_NAME", dump, sizeof dump) == 0) {
            std::string model = client->model_path;
            std::size_t cut = model.find_last_of("/\\");
            model = (cut == std::string::npos ? std::string() : model.substr(0, cut + 1)) + dump;
            // A model path longer than the client data holds is refused with a message (the path
            // left empty, so that no other part is placed), never cut into another file's name.
            if (!ortz::copy_whole_path(client->model_path, sizeof client->model_path, model))
                return QX_ERR_FILE_SPEC_TOO_LONG;
        }
    }
    return 0;
}

static int scale_moved(int dialog, QX_STYLER_item_value_type_p_t value, bool drag) {
    Session session;
    const char* item = value != nullptr ? value->item_id : nullptr;
    int n = item_number(item);
    if (n < 0) return 0;
    // A drag and a release round the scale differently. Both recompute parameters and ranges
    // before the value is read back.
    if (drag)
        kq_scale_round_draged(dialog, item);
    else
        kq_scale_round_changed(dialog, item);
    zb_cal_par_var(dialog);
    zb_cal_range_var(dialog);
    sheet_table* sheet = ortz::current_data_sheet();
    int main_count = kq_ask_SCALE_main_count(), extra_count = kq_ask_SCALE_extra_count();
    // A main scale writes its value with six decimals into the main parameters. A drag also
    // refreshes the range of the next scale, and the extra ranges are refreshed from the first
    // extra scale on.
    if (n < main_count) {
        char label[ZB_CACHE_TEXT_SIZE] = "";
        double v = 0;
        kq_get_SCALE_main_lab(n, label);
        kq_get_SCALE_main_val(n, &v);
        char text[64];
        std::snprintf(text, sizeof text, "%f", v);
        zb_put_main_para(label, text);
        if (drag) kq_refresh_range(dialog, sheet, n + 1);
        kq_refresh_extra_range(dialog, sheet, main_count);
    } else {
        // With 3 main and 2 extra scales, scale 3 refreshes the extra ranges from itself, while
        // scale 4, the last, returns before the comment is refreshed.
        if (n >= main_count + extra_count - 1) return 0;
        kq_refresh_extra_range(dialog, sheet, n);
    }
    zb_set_comment_and_catalog(dialog);
    return 0;
}

extern "C" int STD_scale_changed(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    return scale_moved(dialog, value, false);
}
extern "C" int STD_scale_draged(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    return scale_moved(dialog, value, true);
}

extern "C" int STD_leftarrow(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    return step_image(dialog, client_of(client_data), -1);
}
extern "C" int STD_rightarrow(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    return step_image(dialog, client_of(client_data), 1);
}

extern "C" int STD_set_dim(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    zb_select_dim(dialog);
    return 0;
}

extern "C" int STD_dim_change(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    // A typed value that fails the check changes nothing.
    if (zb_std_check_typed_dim(dialog) != 0) return 0;
    zb_change_dim(dialog);
    zb_set_comment_and_catalog(dialog);
    return 0;
}

extern "C" int STD_lockexp(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    std::string name, value;
    if (!selected_row(dialog, name, value)) return 0;
    // Toggles the chosen name: a locked name is unlocked and an unlocked one is locked.
    lock_name(dialog, name, value, !zb_is_exp_locked(kq_ask_std_occ_save(), name.c_str()));
    return 0;
}

extern "C" int STD_unlockexp(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    // "*" unlocks every name on the remembered occurrence. The list is then rebuilt, so no row
    // keeps its lock mark.
    zb_unlock_exp(kq_ask_std_occ_save(), "*");
    std::vector<std::string> names, values;
    zb_ask_dim(dialog, names, values);
    zb_put_dim_list(dialog, names, values);
    return 0;
}

extern "C" int STD_butt_grp_act_cb(int, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    // Only value 0, or no value, flips the direction.
    if (value != nullptr && value->value.integer != 0) return 0;
    tag_t occ = kq_ask_std_occ_save();
    if (occ == NULL_TAG) {
        uc1601(QX_MSG_translate("No standard part has been selected"), 1);
        return 0;
    }
    zb_flip_std_direction(occ);
    return 0;
}

extern "C" int STD_refset_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    tag_t occ = kq_ask_std_occ_save();
    char name[QX_NAME_BUFSIZE] = "";
    if (occ == NULL_TAG || zb_ask_std_refset(dialog, name) != 0) return 0;
    // The highlight is turned off before the reference set changes and on again after it.
    QX_DISP_set_highlight(occ, 0);
    SVX_STD_change_refset(occ, name);
    QX_DISP_set_highlight(occ, 1);
    return 0;
}

// A sub-component chosen: the current OPT_0 choice is applied again, then the dialog switches to it.
extern "C" int STD_edit_subcomp_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    Session session;
    QX_STYLER_item_value_type_t opt0{};
    opt0.item_id = "OPT_0";
    // Only the item identifier of this value is set, which is all STD_data_opt0_act_cb reads from
    // it.
    STD_data_opt0_act_cb(dialog, client_data, &opt0);
    zb_std_change_subcomp(dialog, client_of(client_data));
    return 0;
}
// An expression picked in the geometric or inter-part pick dialog is linked into DIM_CHANGE.
static void link_picked(int dialog, int (*pick)(int*, tag_t*, int*)) {
    Session session;
    int response = 0, append = 0;
    tag_t expression = NULL_TAG;
    // Only response 2 with an expression picked links it; append comes from the pick dialog.
    if (pick(&response, &expression, &append) == 0 && response == 2 && expression != NULL_TAG)
        zb_std_link_expression(dialog, expression, append);
}
extern "C" int STD_geolink_act_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    link_picked(dialog, kq_geo_expression);
    return 0;
}
extern "C" int STD_interlink_act_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    link_picked(dialog, kq_interpart_exp);
    return 0;
}
extern "C" int STD_operation(int dialog, void* client_data, QX_STYLER_item_value_type_p_t value) {
    Session session;
    // Without a value the operation index is -1.
    zb_std_run_operation(dialog, client_of(client_data), value != nullptr ? value->value.integer : -1);
    return 0;
}

// An integer attribute of an item; `fallback` when it cannot be read.
static int ask_item_attr(int dialog, const char* item, int attr, int fallback) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = attr;
    int value = fallback;
    if (QX_STYLER_ask_value(dialog, &v) == 0) value = v.value.integer;
    QX_STYLER_free_value(&v);
    return value;
}

// Apply and OK: the parts are added or edited on the first two pages, the die dialog's clearance
// page writes its clearances. OK also lets go of the remembered occurrence.
static bool commit(int dialog, void* client_data, bool ok) {
    Session session;
    auto* client = client_of(client_data);
#ifndef ORTZ_LEGACY_BUILD
    // When concept design is on, the part is added through concept design and nothing below runs,
    // unless STD_OPT is visible with choice 1.
    int concept_design = 0;
    ORTZSHARE_UI_ask_item_int(dialog, "CONCEPT_DESIGN", &concept_design);
    int opt_visible = ask_item_attr(dialog, "STD_OPT", QX_STYLER_VISIBILITY, 0);
    int opt_choice = ask_item_attr(dialog, "STD_OPT", QX_STYLER_VALUE, 0);
    if (concept_design && !(opt_visible && opt_choice == 1)) {
        zb_std_concept_design_add(dialog, client);
        return true;
    }
#endif
    // A part whose data sheet could not be read adds nothing: said again, and OK keeps the dialog.
    if (!ortz::unusable_data_sheet().empty()) {
        uc1601(ortz::unusable_data_sheet().c_str(), 1);
        return false;
    }
    if (std::string why = ortz::chosen_record_fault(ortz::current_data_sheet()); !why.empty()) {
        uc1601(why.c_str(), 1);
        return false;
    }
    // Around the add, the punch choice sets the need to reposition and clears it afterwards. The
    // early returns above this point leave it untouched.
    bool punch = ask_text(dialog, "PARTLIST") == "User Defined Punch";
    if (punch) SVX_STD_set_need_to_repos();
    // The dialog's ITEM_TYPE attribute is read as the current page. When it cannot be read, -1 is
    // taken, which matches no page.
    int page = ask_item_attr(dialog, QX_STYLER_DIALOG_INDEX, QX_STYLER_ITEM_TYPE, -1);
    if (page == 0 || page == 1) {
        zb_standard(dialog, client);
        if (ok) {
            tag_t occ = kq_ask_std_occ_save();
            if (occ != NULL_TAG) QX_DISP_set_highlight(occ, 0);
            // OK removes the highlight. Only the mold app also forgets the remembered occurrence,
            // so other apps keep it for the next edit.
            if (KVLSHARE_get_wizard_type() == ortz::kMoldApp) kq_set_std_occ_save(NULL_TAG);
        }
    } else if (!ok && KVLSHARE_get_wizard_type() == ortz::kDieApp && page == 2) {
        SVX_CLEAR_apply(dialog);
    }
    if (KVLSHARE_get_wizard_type() == ortz::kElectrodeApp && client != nullptr) {
        tag_t occ = kq_ask_std_occ_save();
        bool known = false;
        // In the electrode app the remembered occurrence is appended once to added_occurrences,
        // stored as an int. If the array cannot grow, the list and its count stay as they were.
        for (int i = 0; i < client->added_count && client->added_occurrences != nullptr; ++i)
            known = known || static_cast<tag_t>(client->added_occurrences[i]) == occ;
        if (occ != NULL_TAG && !known) {
            int error = 0;
            auto* grown = static_cast<int*>(QX_reallocate_memory(
                client->added_occurrences, static_cast<unsigned int>((client->added_count + 1) * sizeof(int)),
                &error));
            if (grown != nullptr) {
                grown[client->added_count++] = static_cast<int>(occ);
                client->added_occurrences = grown;
            }
        }
    }
    if (punch) SVX_STD_set_need_to_repos_2_zero();
    return true;
}

extern "C" int STD_apply_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    commit(dialog, client_data, false);
    return 0;
}
extern "C" int STD_ok_cb(int dialog, void* client_data, QX_STYLER_item_value_type_p_t) {
    // Returns 1 on success. A refusal returns 0, so the dialog stays open with its message shown.
    return commit(dialog, client_data, true) ? 1 : 0;
}

extern "C" int STD_enable_exp_edit_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    int show = value != nullptr ? value->value.integer : 0;
    zb_std_show_expression_page(dialog, show);
    // The list is filled only when the page is shown.
    if (show) zb_std_fill_expression_list(dialog);
    return 0;
}

extern "C" int STD_filter_changed_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    zb_std_fill_expression_list(dialog);
    return 0;
}

extern "C" int STD_exp_list_double_click_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    int overwrite = 0;
    ORTZSHARE_UI_ask_item_int(dialog, "OVERWRITE", &overwrite);
    // Without overwrite, the picked name is appended to the current text, which is first cut to
    // 511 characters. With a part it is written as "part"::name, and focus goes back to
    // DIM_CHANGE.
    std::string prefix = overwrite ? "" : ask_text(dialog, "DIM_CHANGE");
    if (prefix.size() > 511) prefix.resize(511);
    std::string part = ask_text(dialog, "EXP_PART");
    std::string name = ask_text(dialog, "EXP_LIST");
    std::string text = part.empty() ? prefix + name : prefix + "\"" + part + "\"::" + name;
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, text, 0);
    set_item_int(dialog, "DIM_CHANGE", QX_STYLER_FOCUS, 1);
    return 0;
}

extern "C" int STD_exp_symbol_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    int index = value != nullptr ? value->value.integer : -1;
    // Any index outside the 17 symbols is ignored.
    if (index < 0 || index >= static_cast<int>(std::strlen(kSymbols))) return 0;
    set_item_string(dialog, "DIM_CHANGE", QX_STYLER_VALUE, ask_text(dialog, "DIM_CHANGE") + kSymbols[index],
                    0);
    return 0;
}

extern "C" int STD_bmp_dir_change(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    std::string folder_name = ask_text(dialog, "BMP_DIR");
    char folder[ORTZSHARE_PATH_SIZE] = "";
    // The folder is found as "/" plus the chosen folder name under the application data tree. An
    // empty name or a failed lookup leaves the list unchanged.
    if (folder_name.empty() ||
        ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), ("/" + folder_name).c_str(), folder) != 0)
        return 0;
    StringList files;
    int scan = QX_FILE_scan_begin(folder, "*", 0);
    if (scan > 0) {
        char name[QX_FILE_SPEC_BUFSIZE];
        int type = 0;
        while (QX_FILE_scan_next(scan, name, &type) == 0 && name[0] != '\0')
            if (!(type >= 100 && type <= 112)) zb_add_str_list(&files.list, name);
        QX_FILE_scan_end(scan);
    }
    ORTZSHARE_UI_put_item_entries(dialog, "BMP_LIST", files.list);
    // The first file is selected and shown, so the preview matches the list at once.
    if (files.list != nullptr) {
        ORTZSHARE_UI_select_item_index(dialog, "BMP_LIST", 0);
        char path[QX_FILE_SPEC_BUFSIZE] = "";
        QX_FILE_join_spec(folder, files.list[0], QX_FILE_TYPE_OTHER, path);
        zb_put_bitmap1(dialog, "BMP_INFO", path);
    }
    return 0;
}

extern "C" int STD_bmp_change(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    char folder[ORTZSHARE_PATH_SIZE] = "";
    std::string below = "/";
    below += ask_text(dialog, "BMP_DIR");
    if (ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), below.c_str(), folder) != 0) return 0;
    char path[QX_FILE_SPEC_BUFSIZE] = "";
    // The listed file name is joined to the folder resolved the same way as in STD_bmp_dir_change.
    QX_FILE_join_spec(folder, ask_text(dialog, "BMP_LIST").c_str(), QX_FILE_TYPE_OTHER, path);
    zb_put_bitmap1(dialog, "BMP_INFO", path);
    return 0;
}
