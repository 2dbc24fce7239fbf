// The data-sheet stepper: walks the records of a data sheet, prints each record's names and values
// to the diagnostic output, expands it into every combination of its list elements and range ends
// (the rightmost position varying fastest) and places the part once per combination, pausing in
// "kq_std_debug.dlg" after every placement or every record as the user chooses.
#include "core/diagnostics.h"
#include "core/host_helpers.h"
#include "core/host_session.h"
#include "core/std_data_layer_internal.h"
#include "ortzcomint/drafting.h" // the shared back callback
#include "ortzcomint/moldbase.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_debug.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/files.h"
#include "ortzshare/module.h"
#include "ortzshare/services.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/parts.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "std_dialogs/std_debug_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace stepper {

// kStop ends the walk and every pending expansion. Only modes 1 to 9 place parts, so kJump (10)
// passes through expand without placing. kReopen is negative, which keeps pause() making its
// dialog again.
enum Mode { kStop = 0, kEachPlacement = 1, kEachRecord = 2, kRunOn = 3, kJump = 10, kReopen = -1 };

// One shared State is filled by the two entry functions, changed by the dialog callbacks and read
// by the walk, so its fields carry the user's choices across the modal dialog.
struct State {
    int dialog = 0;
    kq_std_client_data* client = nullptr;
    sheet_table* sheet = nullptr;
    std::string part_name;
    qx_list_p_t list = nullptr;
    bool mold_base = false; // the walk places mold bases
    int mode = kStop;
    int steps = 0;
    int current_record = 0;
    int chosen_record = 0;
    // Used only for standard parts. When it is empty, place() falls through to
    // zb_add_std_part_debug.
    ortz::DebugPlacement placement;
};

// A function-local static, so there is a single State per process. An entry call overwrites only
// the fields it sets; the mold-base entry leaves client and list as an earlier call left them.
State& state() {
    static State s;
    return s;
}

// The record rows: from the first record to the first row whose first cell is missing or "END".
std::vector<int> record_rows(const sheet_table* sheet) {
    std::vector<int> rows;
    if (sheet == nullptr || sheet->rows == nullptr) return rows;
    // A negative start fails the loop condition at once and yields no rows. The indexes returned
    // are sheet rows, while walk() and the dialog list count positions in this vector.
    int start = sheet_ask_field_start_no(sheet);
    for (int r = start; r >= 0 && r < sheet->row_count; ++r) {
        ortz::RecordRow kind = ortz::record_row_kind(sheet, r);
        // An end row stops the scan, but a blank row is skipped, so records after a blank row
        // still count.
        if (kind == ortz::RecordRow::end) break;
        if (kind == ortz::RecordRow::blank) continue;
        rows.push_back(r);
    }
    return rows;
}

std::vector<std::string> field_names(const sheet_table* sheet) {
    char** list = nullptr;
    // The list is copied into strings and then freed, so the names outlive the sheet's list. A
    // null list gives no names.
    sheet_get_field_name_list(sheet, &list);
    std::vector<std::string> names;
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i)
        names.emplace_back(list[i]);
    zb_free_str_list(&list);
    return names;
}

// A record's values in column order, up to the number of columns; a missing cell ends them.
std::vector<std::string> record_values(const sheet_table* sheet, int row, std::size_t columns) {
    std::vector<std::string> values;
    char** cells = sheet->rows[row];
    // Both the field-name count and the sheet's column count bound the loop. The result can
    // therefore be shorter than the names, which walk() relies on when it trims the names to
    // match.
    for (std::size_t c = 0; c < columns && static_cast<int>(c) < sheet->col_count; ++c) {
        // Cells after a missing one are dropped even if present, so values always form an unbroken
        // prefix of the row.
        if (cells[c] == nullptr) break;
        values.emplace_back(cells[c]);
    }
    return values;
}

// Each column is padded to the wider of its name and its value, with two spaces after it. For name
// "D" and value "10.5" the column is 4 wide: "D   " and "10.5". The name line lists every name,
// while the value line stops at the last value.
void print_record(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    std::string name_line = "Name  ", value_line = "Value ";
    for (std::size_t c = 0; c < names.size(); ++c) {
        const std::string value = c < values.size() ? values[c] : "";
        std::size_t width = std::max(names[c].size(), value.size());
        name_line += names[c] + std::string(width - names[c].size(), ' ') + "  ";
        if (c < values.size()) value_line += value + std::string(width - value.size(), ' ') + "  ";
    }
    // An empty line first separates this record from the previous output.
    ORTZSHARE_printf("%s", "");
    ORTZSHARE_printf("%s", name_line.c_str());
    ORTZSHARE_printf("%s", value_line.c_str());
}

std::string fixed(double value) {
    char text[64];
    // Two decimals, right-aligned in at least 5 characters: 12.5 gives "12.50" and 3 gives "
    // 3.00".
    std::snprintf(text, sizeof text, "%5.2f", value);
    return text;
}

// The pointers point into the given strings, so the array is valid only while those strings live
// unchanged. The trailing null marks its end for the C calls.
std::vector<char*> c_list(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (const std::string& t : texts)
        out.push_back(const_cast<char*>(t.c_str()));
    out.push_back(nullptr);
    return out;
}

void place(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    State& s = state();
    // A mold-base walk always goes to zb_add_moldbase_part_debug, even when a placement hook is
    // set.
    if (!s.mold_base && s.placement) {
        s.placement(names, values);
        return;
    }
    std::vector<char*> n = c_list(names), v = c_list(values);
    if (s.mold_base)
        zb_add_moldbase_part_debug(s.dialog, s.part_name.c_str(), n.data(), v.data());
    else
        zb_add_std_part_debug(s.dialog, s.client, s.sheet, s.part_name.c_str(), s.list, n.data(), v.data());
}

void pause();

// Combinations come out by recursion. At each list or range position, every alternative but the
// last is recursed with copy[i] set to it. The last alternative stays in copy, so this frame goes
// on to later positions with it and places it itself. For A={1,2}, B={x,y} the order is (1,x),
// (1,y), (2,x), (2,y), so the rightmost position varies fastest.
void expand(const std::vector<std::string>& names, const std::vector<std::string>& given) {
    State& s = state();
    // Once a pause turns the mode to stop or jump, every pending recursive call returns here. The
    // rest of the record's combinations are then dropped without placement.
    if (s.mode == kStop || s.mode == kJump) return;
    // copy receives the chosen alternatives, while given keeps the original cells whose types
    // decide what to expand.
    std::vector<std::string> copy = given;
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i].empty()) continue;
        int type = sheet_field_type(given[i].c_str());
        if (type == SHEET_TYPE_NUMBER_LIST || type == SHEET_TYPE_TEXT_LIST) {
            std::vector<std::string> elements;
            zb_split_enum_value(given[i], elements);
            // A list that splits into nothing is placed as its original text.
            if (elements.empty()) continue;
            for (std::size_t e = 0; e + 1 < elements.size(); ++e) {
                copy[i] = elements[e];
                expand(names, copy);
            }
            copy[i] = elements.back();
        } else if (type == SHEET_TYPE_RANGE) {
            double minimum = 0, maximum = 0, step = 0;
            // A range that cannot be evaluated is placed as it stands, not as a made-up 0..0.
            if (kq_range_sperate(given[i].c_str(), &minimum, &maximum, &step) != 0) {
                ORTZSHARE_printf("Range %s cannot be evaluated", given[i].c_str());
                continue;
            }
            // A range contributes exactly two alternatives, its minimum and maximum; the step is
            // read but not used. The maximum stays in copy for this frame.
            copy[i] = fixed(minimum);
            expand(names, copy);
            copy[i] = fixed(maximum);
        }
    }
    // Steps count placements only, and each placement is preceded on the output by a line of 62
    // dashes.
    if (s.mode >= 1 && s.mode <= 9) {
        ++s.steps;
        ORTZSHARE_printf("%s", std::string(62, '-').c_str());
        place(names, copy);
    }
    // In step mode a pause follows each single placement. In record mode the pause comes from
    // walk() after the whole record.
    if (s.mode == kEachPlacement) pause();
}

void walk() {
    State& s = state();
    std::vector<int> rows = record_rows(s.sheet);
    std::vector<std::string> names = field_names(s.sheet);
    // current_record is a position in rows, not a sheet row. It starts where the previous pause or
    // jump left it.
    int r = s.current_record;
    while (r >= 0 && r < static_cast<int>(rows.size()) && s.mode != kStop) {
        s.current_record = r;
        std::vector<std::string> values = record_values(s.sheet, rows[r], names.size());
        // Names are trimmed to the values read, so each name passed on pairs with a value of the
        // same index.
        std::vector<std::string> record_names(names.begin(),
                                              names.begin() + static_cast<std::ptrdiff_t>(values.size()));
        print_record(names, values);
        expand(record_names, values);
        if (s.mode == kEachRecord) pause();
        // A jump goes to chosen_record, the list index taken by CHANGE_deconst_cb. That list is
        // filled from record_rows, so the index matches a position in rows. A chosen index outside
        // rows ends the loop. Stepping resumes in step mode.
        if (s.mode == kJump) {
            s.mode = kEachPlacement;
            r = s.chosen_record;
        } else {
            ++r;
        }
    }
}

// The pause: the dialog, made again after DATA or TEXT. A dialog that cannot be made stops the
// run: going on "with the current mode" would pause again at once and never end.
void pause() {
    State& s = state();
    // Nine entries, counted with the end-of-table entry, which is the count passed to
    // QX_STYLER_create_dialog below.
    static QX_STYLER_callback_info_t table[] = {
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, 0, CHANGE_const_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, 0, CHANGE_deconst_cb},
        {QX_STYLER_DIALOG_INDEX, QX_STYLER_BACK_REASON, 0, CHANGE_back_cb},
        {"STEP", QX_STYLER_ACTIVATE_REASON, 1, CHANGE_step_cb},
        {"RECORD", QX_STYLER_ACTIVATE_REASON, 1, CHANGE_step_cb},
        {"END", QX_STYLER_ACTIVATE_REASON, 1, CHANGE_step_cb},
        {"DATA", QX_STYLER_ACTIVATE_REASON, 1, CHANGE_step_cb},
        {"TEXT", QX_STYLER_ACTIVATE_REASON, 1, CHANGE_step_cb},
        {QX_STYLER_NULL_OBJECT, QX_STYLER_END_OF_TABLE, 0, nullptr}};
    // STEP, RECORD and END set a positive mode and end the loop. DATA and TEXT set kReopen, so the
    // dialog is made again after the edit or the listing window. The destructor callback may
    // replace a positive mode with kJump before the loop checks it.
    do {
        int response = 0;
        int rc = QX_STYLER_create_dialog("kq_std_debug.dlg", table, 9, nullptr, &response);
        if (rc != 0) {
            const std::string text = ortz::fail_text(rc);
            QX_UI_set_status(text.c_str());
            ortz::diagnostic_line(text); // a dialog that cannot open is also told on the console
            s.mode = kStop;
            return;
        }
        if (response == QX_STYLER_RESPONSE_CANCEL) {
            s.mode = kStop;
            return;
        }
    } while (s.mode < 0);
}

// Every run starts from the first record, in step mode, with no steps counted.
void reset_counters() {
    State& s = state();
    s.steps = 0;
    s.current_record = 0;
    s.chosen_record = 0;
    s.mode = kEachPlacement;
}

// The callbacks' own session: opened at their start, closed on every way out.
using CallbackSession =
    ortz::ScopedSession<ORTZSHARE_callback_session_open, ORTZSHARE_callback_session_close>;

} // namespace stepper
} // namespace

// Fills the pause dialog. The catalog label comes from the part loaded under the part name, or
// else from the part of that file name. The list holds the first cell of each record row, with the
// current record selected.
extern "C" int CHANGE_const_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    stepper::CallbackSession session;
    stepper::State& s = stepper::state();
    char text[64];
    std::snprintf(text, sizeof text, "Steps: %d", s.steps);
    ORTZSHARE_UI_set_item_label(dialog, "RESULT", text);
    tag_t part = ortz::loaded_part_of_name(s.part_name);
    if (part == NULL_TAG) PART_ask_part_of_filename(s.part_name.c_str(), &part);
    if (part != NULL_TAG) {
        char catalog[QX_NAME_BUFSIZE] = "";
        int found = 0;
        // The CATALOG label is changed only when the attribute exists, so a part without it leaves
        // the label as the dialog file has it.
        QX_ATTR_ask_string(part, "CATALOG", catalog, &found);
        if (found) ORTZSHARE_UI_set_item_label(dialog, "CATALOG", catalog);
    }
    std::vector<std::string> names = stepper::field_names(s.sheet);
    if (!names.empty()) ORTZSHARE_UI_set_item_label(dialog, "DIM_NAME", (names[0] + " = ").c_str());
    char** entries = nullptr;
    for (int row : stepper::record_rows(s.sheet))
        zb_add_str_list(&entries, s.sheet->rows[row][0]);
    if (entries != nullptr) {
        ORTZSHARE_UI_put_item_entries(dialog, "LIST", entries);
        ORTZSHARE_UI_select_item_index(dialog, "LIST", s.current_record);
    }
    zb_free_str_list(&entries);
    return 0;
}

// Runs as the dialog closes. It reads the LIST selection so that walk() can jump to another
// record.
extern "C" int CHANGE_deconst_cb(int dialog, void*, QX_STYLER_item_value_type_p_t) {
    stepper::CallbackSession session;
    stepper::State& s = stepper::state();
    QX_STYLER_item_value_type_t v{};
    v.item_id = "LIST";
    v.item_attr = QX_STYLER_VALUE;
    v.indicator = QX_STYLER_SELECTED_INDEX;
    if (QX_STYLER_ask_value(dialog, &v) == 0) {
        // If the selection cannot be read or is negative, the previous chosen_record is kept.
        if (v.value_type == QX_STYLER_INTEGER_VALUE && v.value.integer >= 0)
            s.chosen_record = v.value.integer;
        QX_STYLER_free_value(&v);
    }
    // Only a placing mode turns into a jump. Stop and reopen keep their meaning.
    if (s.chosen_record != s.current_record && s.mode >= 1) s.mode = stepper::kJump;
    return 1;
}

extern "C" int CHANGE_step_cb(int, void*, QX_STYLER_item_value_type_p_t value) {
    stepper::CallbackSession session;
    stepper::State& s = stepper::state();
    std::string item = value != nullptr && value->item_id != nullptr ? value->item_id : "";
    if (item == "STEP") {
        s.mode = stepper::kEachPlacement;
    } else if (item == "RECORD") {
        s.mode = stepper::kEachRecord;
    } else if (item == "END") {
        s.mode = stepper::kRunOn;
    } else if (item == "DATA") {
        // The walk of a mold base has no client data: its own data sheet is opened.
        const char* path = s.client != nullptr && !s.mold_base ? s.client->data_sheet_path
                           : s.sheet != nullptr                ? s.sheet->path
                                                               : "";
        ORTZSHARE_sheet_edit(KVLSHARE_get_wizard_type(), path);
        s.mode = stepper::kReopen;
    } else if (item == "TEXT") {
        QX_UI_close_listing_window();
        QX_UI_open_listing_window();
        s.mode = stepper::kReopen;
    }
    return 1;
}

// Walks the whole sheet, then pauses once at its end. Any answer but stop starts another full run
// from the first record, so the user can repeat the walk until they cancel.
extern "C" int zb_add_std_part_debug_ui(int dialog, kq_std_client_data* client, sheet_table* sheet,
                                        const char* file, qx_list_p_t list) {
    stepper::State& s = stepper::state();
    s.dialog = dialog;
    s.client = client;
    s.sheet = sheet;
    s.part_name = file != nullptr ? file : "";
    s.list = list;
    s.mold_base = false;
    do {
        stepper::reset_counters();
        stepper::walk();
        if (s.mode == stepper::kStop) break;
        // Current and chosen are zeroed so that the end-of-run dialog selects the first record.
        s.current_record = 0;
        s.chosen_record = 0;
        stepper::pause();
    } while (s.mode != stepper::kStop);
    return 0;
}

// Works like the standard-part entry but sets no client or list. With mold_base set, place() and
// the DATA button take the mold-base paths instead.
extern "C" int zb_add_moldbase_part_debug_ui(int dialog, const char* file, sheet_table* sheet) {
    stepper::State& s = stepper::state();
    s.dialog = dialog;
    s.part_name = file != nullptr ? file : "";
    s.sheet = sheet;
    s.mold_base = true;
    stepper::reset_counters();
    stepper::walk();
    while (s.mode != stepper::kStop) {
        s.current_record = 0;
        s.chosen_record = 0;
        stepper::pause();
        if (s.mode == stepper::kStop) break;
        stepper::reset_counters();
        stepper::walk();
    }
    return 0;
}

namespace ortz {
DebugPlacement set_debug_placement(DebugPlacement placement) {
    // The current hook is moved out and returned, so a caller can put it back later. Passing an
    // empty function restores the default placement.
    DebugPlacement previous = std::move(stepper::state().placement);
    stepper::state().placement = std::move(placement);
    return previous;
}
DebugStepperState debug_stepper_state() {
    const stepper::State& s = stepper::state();
    // A copy of the counters, taken at the time of the call.
    return {s.mode, s.steps, s.current_record, s.chosen_record};
}
} // namespace ortz
