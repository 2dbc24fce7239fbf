// The clearance page of the die standard-part dialog (see ortzcomint/std_clearance_page.h).
#include "ortzcomint/std_clearance_page.h"
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/std_names.h"
#include "core/text_edit.h"
#include "core/tolerances.h"

#include "core/text_copy.h"
#include "ortzcomint/die_clearance.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/assembly.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/files.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/taglist.h"
#include "qx/ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Name of the string attribute, on a face's prototype, that holds the face's clearance text; every
// read and write on this page goes through it.
constexpr const char* kAttr = "SVX_POCKET_CLEARANCE";
// Found with ORTZSHARE_ask_mold_fspec under the data tree; each row of this sheet gives a plate's
// item id, its label and its key.
constexpr const char* kConfig = "/configuration/clearance_dialog_configure.xls";
constexpr const char* kDataFolder = "/configuration/clearance_data";
// Passed as it stands to QX_UI_set_sel_type in SVX_CLEAR_constr.
constexpr int kFaceSelectionType = 32;

// Configuration rows in sheet order; row i shows in the items CLEARANCE_PLATE(i+1) and
// CLEARANCE_VALUE(i+1), and there are never more than SVX_CLEAR_MAX_ROWS of them.
std::vector<svx_clear_config_row> g_rows;
// Dialog id kept by SVX_CLEAR_constr so the selection callback, which gets no dialog, can reach
// the page; 0 again after SVX_CLEAR_destr.
int g_dialog = 0;
// Faces found to carry the same clearance keys as a picked face. face_pick_cb creates it when
// first needed and adds to it on every pick, until Apply or SVX_CLEAR_destr deletes it.
qx_list_p_t g_same_faces = nullptr;
// The units the value items are shown in: those of the part of the face last shown (of the work
// part before a pick). Apply converts them into the units of each selected face's part.
int g_units = QX_PART_UNITS_MM;

// Opens a host session for a callback and closes it on every way out.
using Session = ortz::HostSession;

using ortz::upper;

// Builds an item id from a printf pattern and a one-based row, e.g. ("CLEARANCE_VALUE%d", 3) gives
// "CLEARANCE_VALUE3"; the 40-byte buffer truncates longer results.
std::string item(const char* format, int i) {
    char text[40];
    std::snprintf(text, sizeof text, format, i);
    return text;
}

// The dialog's selection handle, or 0 when the ask fails.
int selection_of(int dialog) {
    int selection = 0;
    ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
    return selection;
}

// Every row's toggle off, its value 0 and insensitive.
void reset_rows(int dialog, int count) {
    for (int i = 1; i <= count; ++i) {
        ortz::set_item_int(dialog, item("CLEARANCE_PLATE%d", i).c_str(), QX_STYLER_VALUE, 0, 0);
        ortz::set_item_real(dialog, item("CLEARANCE_VALUE%d", i).c_str(), QX_STYLER_VALUE, 0.0, 0);
        KQ_UI_set_item_sensitive(dialog, item("CLEARANCE_VALUE%d", i).c_str(), -1, 0);
    }
}

// Occurrences are mapped to the object in their part, so attributes are read and written on the
// part's own face, which every occurrence of that part shares.
tag_t prototype(tag_t object) {
    return QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
}

// The units of a part; millimetres when it cannot tell.
int units_of_part(tag_t part) {
    int units = 0;
    // Anything other than inches, including a failed ask or a null part, counts as millimetres.
    if (part == NULL_TAG || QX_PART_ask_units(part, &units) != 0 || units != QX_PART_UNITS_INCH)
        return QX_PART_UNITS_MM;
    return units;
}

// Units of the part that owns the face's prototype; Apply uses them to convert the clearances
// written to that face.
int units_of_face(tag_t face) {
    tag_t part = NULL_TAG;
    QX_OBJ_ask_owning_part(prototype(face), &part);
    return units_of_part(part);
}

// Factor that turns a length in units `from` into units `to`.
double length_factor(int from, int to) {
    // Only two units exist here: from inches the factor is 25.4 (0.1 inch gives 2.54 mm),
    // otherwise 1/25.4 (2.54 mm gives 0.1 inch).
    if (from == to) return 1.0;
    return from == QX_PART_UNITS_INCH ? 25.4 : 1.0 / 25.4;
}

const char* units_name(int units) {
    return units == QX_PART_UNITS_INCH ? "inch" : "mm";
}

// False when the face has no clearance attribute or the ask fails; text is left untouched then.
bool face_clearance(tag_t face, std::string& text) {
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (QX_ATTR_ask_string(prototype(face), kAttr, value, &found) != 0 || !found) return false;
    text = value;
    return true;
}

// "key:exp;" per entry: two faces match when these texts are equal (values not compared).
bool clearance_shape(tag_t face, std::string& shape) {
    std::string text;
    if (!face_clearance(face, text)) return false;
    char** keys = nullptr;
    char** exps = nullptr;
    char** values = nullptr;
    // svx_clear_parse fills three parallel null-terminated lists; all three are freed below,
    // however many entries they hold.
    svx_clear_parse(text.c_str(), &keys, &exps, &values);
    shape.clear();
    // Values are left out, so two faces whose entries differ only in their values give equal
    // shapes.
    for (int i = 0; keys && keys[i]; ++i)
        shape += std::string(keys[i]) + ":" + (exps[i] ? exps[i] : "") + ";";
    zb_free_str_list(&keys);
    zb_free_str_list(&exps);
    zb_free_str_list(&values);
    return true;
}

// Faces of a body in the "FALSE" reference set of the body's part only.
int face_filter(unsigned int object, int type[3], void*, int) {
    // Anything that is not a face is refused outright.
    if (type[0] != QX_MODL_BODY_TYPE || type[1] != QX_MODL_FACE_SUBTYPE) return 0;
    tag_t face = prototype(object);
    tag_t body = NULL_TAG;
    if (QX_MODL_ask_face_body(face, &body) != 0 || body == NULL_TAG) return 0;
    // Faces of bodies in any other reference set are filtered out of the pick.
    return ORTZSHARE_is_object_in_refset(body, "FALSE") == 1 ? 1 : 0;
}

// Only the first selected face drives the page; the rest of the selection only keeps its own faces
// out of the same-face search.
int face_pick_cb(int n_selected, unsigned int* selected, int, unsigned int*, void*, int selection) {
    if (selected == nullptr || n_selected <= 0) return 0;
    int dialog = g_dialog;
    // Read before the search, so matches join the selection only while the highlight toggle is on
    // (taken as 1 when it cannot be read).
    int highlight = ortz::dialog_item_int(dialog, "CLEARANCE_HIGHLIGHT_SAME", 1);
    if (g_same_faces == nullptr) QX_LIST_create(&g_same_faces);
    // Once a face is picked the navigation item becomes sensitive; Apply turns it off again.
    ortz::set_item_int(dialog, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 1, 1);

    tag_t face = selected[0];
    tag_t face_proto = prototype(face);
    // For a pick inside a component, matches found in the prototype part are mapped back into that
    // same component so they can be selected alongside the pick.
    tag_t component = QX_ASSEM_is_occurrence(face) ? QX_ASSEM_ask_part_occurrence(face) : NULL_TAG;
    tag_t part = NULL_TAG;
    QX_OBJ_ask_owning_part(face_proto, &part);
    std::string shape;
    bool has = clearance_shape(face, shape);

    int n_true = 0, n_false = 0;
    tag_t* true_bodies = nullptr;
    tag_t* false_bodies = nullptr;
    ORTZSHARE_ask_true_false_bodies(part, &n_true, &true_bodies, &n_false, &false_bodies);
    std::vector<tag_t> picked;
    for (int i = 0; i < n_selected; ++i)
        picked.push_back(prototype(selected[i]));
    // The search runs only when the picked face has a clearance attribute; without one no body is
    // scanned.
    for (int b = 0; b < n_false && has; ++b) {
        int n = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_body_faces(false_bodies[b], &n, &faces);
        for (int k = 0; k < n; ++k) {
            // Picked faces are compared as prototypes, because the body faces come from the
            // prototype part.
            if (std::find(picked.begin(), picked.end(), faces[k]) != picked.end()) continue;
            std::string other;
            if (!clearance_shape(faces[k], other) || other != shape) continue;
            tag_t candidate =
                component != NULL_TAG ? QX_ASSEM_find_occurrence(component, faces[k]) : faces[k];
            // Skips faces with no occurrence in the component, the picked face itself, and faces
            // gathered by an earlier pick, so the list never holds a face twice.
            if (candidate == NULL_TAG || candidate == face || ortz::list_has(g_same_faces, candidate))
                continue;
            QX_LIST_put_item(g_same_faces, candidate);
            if (highlight == 1) QX_UI_add_to_sel_list(selection, 1, &candidate, 1);
        }
        QX_free(faces);
    }
    QX_free(true_bodies);
    QX_free(false_bodies);

    // Called before the label is built because it sets g_units to the picked face's part units,
    // which the label then names.
    svx_clear_show_face(dialog, face);
    char name[QX_FSPEC_BUFSIZE] = "";
    if (part != NULL_TAG) QX_PART_ask_simple_name(part, name);
    char label[QX_FSPEC_BUFSIZE + 24];
    std::snprintf(label, sizeof label, "Part: %s (%s)", name, units_name(g_units));
    ORTZSHARE_UI_set_item_label(dialog, "CLEARANCE_STD_PART_NAME", label);
    return 0;
}

} // namespace

// Rebuilds g_rows from the configuration sheet and returns how many rows were kept; 0 when the
// file cannot be found or read.
extern "C" int svx_clear_read_config(void) {
    g_rows.clear();
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(2, kConfig, path) != 0) return 0;
    sheet_table table{nullptr, 0, 0, -1, ""};
    if (ORTZSHARE_read_spreadsheet(KVLSHARE_get_wizard_type(), path, &table) != 0) {
        sheet_release_memo(&table);
        return 0;
    }
    // Rows past SVX_CLEAR_MAX_ROWS are dropped, matching the number of plate items on the page.
    for (int r = 0; r < table.row_count && static_cast<int>(g_rows.size()) < SVX_CLEAR_MAX_ROWS; ++r) {
        char** row = table.rows[r];
        // Rows with no id are skipped; missing label or key cells read as empty.
        if (row == nullptr || row[0] == nullptr) continue;
        std::string id = row[0];
        std::string label = table.col_count > 1 && row[1] ? row[1] : "";
        std::string key = table.col_count > 2 && row[2] ? row[2] : "";
        // A key that does not fit its field would match another plate: such a row is left out.
        if (id.size() >= sizeof(svx_clear_config_row::item_id) ||
            key.size() >= sizeof(svx_clear_config_row::plate_key))
            continue;
        svx_clear_config_row out{};
        ortz::copy_text(out.item_id, id);
        ortz::copy_text(out.label, label);
        ortz::copy_text(out.plate_key, key);
        g_rows.push_back(out);
    }
    sheet_release_memo(&table);
    return static_cast<int>(g_rows.size());
}

// Case-insensitive match against the plate keys; returns the first matching row index, or -1 for a
// null or unknown key.
extern "C" int svx_clear_find_key(const char* key) {
    if (key == nullptr) return -1;
    std::string k = upper(key);
    for (std::size_t i = 0; i < g_rows.size(); ++i)
        if (upper(g_rows[i].plate_key) == k) return static_cast<int>(i);
    return -1;
}

extern "C" int svx_clear_show_face(int dialog, tag_t face) {
    // Every row, shown or not, is cleared so no value of an earlier face stays on the page.
    reset_rows(dialog, SVX_CLEAR_MAX_ROWS);
    // A face's clearances are lengths of its own part: the page shows them in that part's units.
    g_units = units_of_face(face);
    std::string text;
    if (!face_clearance(face, text)) return 0;
    char** keys = nullptr;
    char** exps = nullptr;
    char** values = nullptr;
    svx_clear_parse(text.c_str(), &keys, &exps, &values);
    // Entries whose key no row shows are left off the page; Apply keeps them through
    // unshown_entries.
    for (int i = 0; keys && keys[i]; ++i) {
        int row = svx_clear_find_key(keys[i]);
        if (row < 0) continue;
        ortz::set_item_int(dialog, item("CLEARANCE_PLATE%d", row + 1).c_str(), QX_STYLER_VALUE, 1, 0);
        std::string value_item = item("CLEARANCE_VALUE%d", row + 1);
        KQ_UI_set_item_sensitive(dialog, value_item.c_str(), -1, 1);
        // Empty or missing values show as 0, and values within the same-point tolerance of zero
        // are shown as exactly 0.
        double value = values[i] && values[i][0] != '\0' ? std::atof(values[i]) : 0.0;
        ortz::set_item_real(dialog, value_item.c_str(), QX_STYLER_VALUE,
                            std::fabs(value) > ortz::tol::kSamePoint ? value : 0.0, 0);
    }
    zb_free_str_list(&keys);
    zb_free_str_list(&exps);
    zb_free_str_list(&values);
    return 0;
}

namespace {

// Reads a clearance data sheet and tells the units of its values. A workbook may hold a sheet
// "MM" and a sheet "INCH" of the same plates: the one of the units shown is taken, else the
// other; without either the first sheet is read, in millimetres as the shipped sheets are.
int read_data_sheet(const char* path, sheet_table* table, int* units) {
    const int app = KVLSHARE_get_wizard_type();
    const std::string given = path;
    std::size_t named = given.find("::");
    if (named != std::string::npos) { // a sheet named by the caller: "INCH" holds inches
        *units = upper(given.substr(named + 2)) == "INCH" ? QX_PART_UNITS_INCH : QX_PART_UNITS_MM;
        return ORTZSHARE_read_spreadsheet(app, path, table);
    }
    // The shown units are tried first: with g_units in inches the order is "path::INCH", then
    // "path::MM", and only after both the unnamed first sheet.
    const int order[2] = {g_units, g_units == QX_PART_UNITS_INCH ? QX_PART_UNITS_MM : QX_PART_UNITS_INCH};
    for (int u : order) {
        std::string spec = std::string(path) + "::" + (u == QX_PART_UNITS_INCH ? "INCH" : "MM");
        int rc = ORTZSHARE_read_spreadsheet(app, spec.c_str(), table);
        if (rc == 0) {
            *units = u;
            return 0;
        }
        // The table is released after each failed try so the next read starts empty.
        sheet_release_memo(table);
        // Only a missing sheet moves on to the next name; any other read error is returned as it
        // stands.
        if (rc != SHEET_ERR_NO_SHEET) return rc;
    }
    *units = QX_PART_UNITS_MM;
    return ORTZSHARE_read_spreadsheet(app, path, table);
}

} // namespace

// Reads a data sheet whose first row holds plate keys and whose second row holds their values,
// then ticks and fills the matching rows; -1 when the path is null or the sheet cannot be read or
// has fewer than two rows.
extern "C" int svx_clear_load_data_file(int dialog, const char* path) {
    if (path == nullptr) return -1;
    sheet_table table{nullptr, 0, 0, -1, ""};
    int sheet_units = QX_PART_UNITS_MM;
    if (read_data_sheet(path, &table, &sheet_units) != 0 || table.row_count < 2 || table.rows[0] == nullptr ||
        table.rows[1] == nullptr) {
        sheet_release_memo(&table);
        return -1;
    }
    // The values are shown in the units of the part on the page.
    const double factor = length_factor(sheet_units, g_units);
    // Rows the sheet has no column for stay unticked and at 0.
    reset_rows(dialog, static_cast<int>(g_rows.size()));
    for (std::size_t i = 0; i < g_rows.size(); ++i) {
        for (int k = 0; k < table.col_count; ++k) {
            const char* key = table.rows[0][k];
            // Keys are compared case-insensitively; if several columns hold one plate's key, the
            // value of the last of them is the one that stays.
            if (key == nullptr || upper(key) != upper(g_rows[i].plate_key)) continue;
            const char* cell = table.rows[1][k] ? table.rows[1][k] : "";
            ortz::set_item_int(dialog, item("CLEARANCE_PLATE%d", static_cast<int>(i) + 1).c_str(),
                               QX_STYLER_VALUE, 1, 0);
            std::string value_item = item("CLEARANCE_VALUE%d", static_cast<int>(i) + 1);
            KQ_UI_set_item_sensitive(dialog, value_item.c_str(), -1, 1);
            ortz::set_item_real(dialog, value_item.c_str(), QX_STYLER_VALUE, std::atof(cell) * factor, 0);
            ORTZSHARE_printf("Clear = %s\n", cell);
        }
    }
    sheet_release_memo(&table);
    return 0;
}

// Sets up the page: reads the configuration, labels one row per configured plate, hides the rest,
// and arms face selection with face_filter and face_pick_cb.
extern "C" int SVX_CLEAR_constr(int dialog) {
    svx_clear_read_config();
    for (int i = 1; i <= SVX_CLEAR_MAX_ROWS; ++i) {
        std::string plate = item("CLEARANCE_PLATE%d", i), value = item("CLEARANCE_VALUE%d", i);
        if (i <= static_cast<int>(g_rows.size())) {
            ORTZSHARE_UI_set_item_label(dialog, plate.c_str(), g_rows[i - 1].label);
            ortz::set_item_int(dialog, plate.c_str(), QX_STYLER_VALUE, 0, 0);
            KQ_UI_set_item_sensitive(dialog, value.c_str(), -1, 0);
        } else {
            KQ_UI_set_item_visible(dialog, plate.c_str(), 0);
            KQ_UI_set_item_visible(dialog, value.c_str(), 0);
        }
    }
    int selection = selection_of(dialog);
    QX_UI_mask_t face_mask{QX_MODL_BODY_TYPE, QX_MODL_FACE_SUBTYPE, 0};
    // Selection is limited to faces of bodies, and any earlier selection is cleared.
    QX_UI_set_sel_mask(selection, QX_UI_MASK_CLEAR_AND_ENABLE, 1, &face_mask);
    QX_UI_clear_sel_list(selection, 1);
    QX_UI_set_sel_type(selection, kFaceSelectionType);
    QX_UI_set_sel_procs(selection, face_filter, face_pick_cb, nullptr);
    ortz::set_dialog_prompt(dialog, "Select face");
    // Both globals must be set before a pick arrives: face_pick_cb reads g_dialog, and these units
    // stand until the first face is shown.
    g_dialog = dialog;
    g_units = units_of_part(CONTEXT_ask_work_part());
    return 0;
}

namespace {

// The entries of a face's clearance whose plates no configuration row shows, as they stand.
std::string unshown_entries(tag_t face) {
    std::string text, kept;
    if (!face_clearance(face, text)) return kept;
    char** keys = nullptr;
    char** exps = nullptr;
    char** values = nullptr;
    svx_clear_parse(text.c_str(), &keys, &exps, &values);
    // Stops at the first entry that lacks an expression or a value list.
    for (int i = 0; keys && keys[i] && exps && exps[i] && values && values[i]; ++i) {
        if (svx_clear_find_key(keys[i]) >= 0) continue;
        if (!kept.empty()) kept += ";";
        // Rebuilt as "key:exp:value" joined by ";", the same form Apply writes.
        kept += std::string(keys[i]) + ":" + exps[i] + ":" + values[i];
    }
    zb_free_str_list(&keys);
    zb_free_str_list(&exps);
    zb_free_str_list(&values);
    return kept;
}

} // namespace

// Writes the ticked rows' values as the clearance text of every selected face, then clears the
// selection and the page.
extern "C" int SVX_CLEAR_apply(int dialog) {
    int selection = selection_of(dialog);
    int count = 0;
    unsigned int* objects = nullptr;
    // With nothing selected, or a failed ask, no attribute changes, but the page is still reset
    // below.
    if (QX_UI_ask_sel_object_list(selection, &count, &objects) == 0 && count > 0) {
        std::vector<std::pair<std::size_t, double>> ticked; // row, value in the units shown
        for (std::size_t i = 0; i < g_rows.size(); ++i) {
            if (ortz::dialog_item_int(dialog, item("CLEARANCE_PLATE%d", static_cast<int>(i) + 1).c_str(),
                                      0) != 1)
                continue;
            // Stays 0 if the item cannot be read.
            double value = 0;
            ORTZSHARE_UI_ask_item_double(dialog, item("CLEARANCE_VALUE%d", static_cast<int>(i) + 1).c_str(),
                                         &value);
            ticked.emplace_back(i, value);
        }
        // A clearance is a length of the part whose face carries it: each face gets the values in
        // its own part's units. Each face keeps the entries of plates the page does not show: the
        // page changes only what it lists.
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            // Example: 2.54 shown in mm, for a face of an inch part, is written as 0.1; "%g" drops
            // trailing zeros.
            const double factor = length_factor(g_units, units_of_face(objects[i]));
            std::string text;
            for (const auto& [row, value] : ticked) {
                char entry[80];
                // Each entry has the form "key::value", with an empty expression.
                std::snprintf(entry, sizeof entry, "%s:%s:%g", g_rows[row].plate_key, "", value * factor);
                if (!text.empty()) text += ";";
                text += entry;
            }
            std::string kept = unshown_entries(objects[i]), face_text = text;
            if (!kept.empty()) face_text += (face_text.empty() ? "" : ";") + kept;
            // All texts are built before any is written, so one text that is too long stops Apply
            // with no face changed; the selection and the rows are then left as they are.
            if (face_text.size() > SVX_CLEARANCE_TEXT_MAX) {
                // Every reader of the attribute takes at most 132 characters.
                uc1601(QX_MSG_translate(
                           "The clearance text is longer than 132 characters; choose fewer plates."),
                       1);
                QX_free(objects);
                return 0;
            }
            texts.push_back(face_text);
        }
        for (int i = 0; i < count; ++i)
            QX_ATTR_assign_string(prototype(objects[i]), kAttr, texts[i].c_str());
        QX_UI_clear_sel_list(selection, 1);
        // The gathered same faces are dropped once applied.
        if (g_same_faces != nullptr) QX_LIST_delete(&g_same_faces);
        g_same_faces = nullptr;
    }
    QX_free(objects);
    ortz::set_item_int(dialog, QX_STYLER_NAV_INDEX, QX_STYLER_SENSITIVITY, 0, 1);
    reset_rows(dialog, static_cast<int>(g_rows.size()));
    return 0;
}

// Empties all page state; the next SVX_CLEAR_constr builds it again.
extern "C" int SVX_CLEAR_destr(void) {
    g_rows.clear();
    g_dialog = 0;
    if (g_same_faces != nullptr) QX_LIST_delete(&g_same_faces);
    g_same_faces = nullptr;
    return 0;
}

// Makes each row's value sensitive only while its plate toggle is on.
extern "C" int STD_CLEAR_checked_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    for (std::size_t i = 0; i < g_rows.size(); ++i) {
        int on = ortz::dialog_item_int(dialog, item("CLEARANCE_PLATE%d", static_cast<int>(i) + 1).c_str(), 0);
        KQ_UI_set_item_sensitive(dialog, item("CLEARANCE_VALUE%d", static_cast<int>(i) + 1).c_str(), -1,
                                 on == 1 ? 1 : 0);
    }
    return 0;
}

// Adds the gathered same faces to the selection or takes them out, following the toggle's new
// value when the callback passes one, else the item's current value.
extern "C" int STD_CLEAR_highlight_same_faces_cb(int dialog, void*, QX_STYLER_item_value_type_p_t value) {
    Session session;
    int selection = selection_of(dialog);
    std::vector<tag_t> faces = ortz::list_tags(g_same_faces);
    if (faces.empty()) return 0;
    int on = value != nullptr ? value->value.integer
                              : ortz::dialog_item_int(dialog, "CLEARANCE_HIGHLIGHT_SAME", 0);
    if (on != 0)
        QX_UI_add_to_sel_list(selection, static_cast<int>(faces.size()), faces.data(), 1);
    else
        QX_UI_remove_from_sel_list(selection, static_cast<int>(faces.size()), faces.data(), 1);
    return 0;
}

// Lets the user pick a data sheet, starting in the folder of the current one or else in the
// configured data folder, and loads it into the page.
extern "C" int STD_CLEAR_select_clearance_data_file_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    char current[ORTZSHARE_PATH_SIZE] = "";
    ORTZSHARE_UI_ask_item_text(dialog, "CLEARANCE_DATA_FILE", current, sizeof current);
    std::string filter;
    if (current[0] != '\0') {
        filter = ortz::path_folder(current) + "\\*.xls";
    } else {
        char folder[ORTZSHARE_PATH_SIZE] = "";
        ORTZSHARE_ask_mold_fspec(2, kDataFolder, folder);
        filter = std::string(folder) + "\\*.xls";
    }
    char file[257] = "";
    int response = 0;
    // Nothing changes unless the box succeeds, answers 2 and returns a name.
    if (QX_UI_file_box(QX_MSG_translate("Select clearance data file"), QX_MSG_translate("Select"),
                       filter.c_str(), "", file, &response) != 0 ||
        response != 2 || file[0] == '\0')
        return 0;
    ortz::set_item_string(dialog, "CLEARANCE_DATA_FILE", QX_STYLER_VALUE, file, 0);
    svx_clear_load_data_file(dialog, file);
    return 0;
}

// Opens the configuration sheet for editing; this page reads it again in SVX_CLEAR_constr.
extern "C" int STD_CLEAR_edit_dialog_config_file_cb(int, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(2, kConfig, path) == 0)
        ORTZSHARE_sheet_edit(KVLSHARE_get_wizard_type(), path);
    return 0;
}

// Opens the sheet named in the data file item, if any; edits are not loaded into the page here.
extern "C" int STD_CLEAR_edit_clearance_data_file_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    Session session;
    char path[ORTZSHARE_PATH_SIZE] = "";
    ORTZSHARE_UI_ask_item_text(dialog, "CLEARANCE_DATA_FILE", path, sizeof path);
    if (path[0] != '\0') ORTZSHARE_sheet_edit(KVLSHARE_get_wizard_type(), path);
    return 0;
}

// Every clearance text read on this page is split by this one function.
extern "C" int svx_clear_parse(const char* text, char*** keys, char*** exps, char*** values) {
    return svx_pocket_parse_clearance(text, keys, exps, values);
}
