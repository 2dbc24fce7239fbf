// The dialog engine: modal dialogs from dialog files, their callback tables and item values, run
// by the scripted user.
#include "qx/memory.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/styler.h"

#include "model/faults.h"
#include "ui/number_text.h"
#include "ui/standins.h"
#include "ui/ui_session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qx {

namespace ui {

// Linear search of the session's dialogs by id. The pointer belongs to the session's unique_ptr
// and stays valid until QX_STYLER_create_dialog erases that dialog on return. An id that no open
// dialog has, such as one whose dialog already closed, gives nullptr.
DialogState* find_dialog(int dialog_id) {
    for (auto& d : session().dialogs)
        if (d->id == dialog_id) return d.get();
    return nullptr;
}

// Renders an item's current value as one string, the form the view and string-valued callbacks
// see. Text, label and bitmap items give their stored string. Integer-like kinds give the decimal
// integer and real kinds go through format_number. Multiline text is joined with "|", so lines "a"
// and "b" give "a|b".
std::string item_text(const DialogItem& item) {
    switch (item.kind) {
    case QX_STYLER_TEXT_ITEM:
        return item.text;
    case QX_STYLER_LABEL_ITEM:
        return item.label;
    case QX_STYLER_BITMAP_ITEM:
        return item.bitmap;
    case QX_STYLER_INTEGER_ITEM:
    case QX_STYLER_TOGGLE_ITEM:
    case QX_STYLER_SCALE_INTEGER_ITEM:
        return std::to_string(item.integer);
    case QX_STYLER_REAL_ITEM:
    case QX_STYLER_SCALE_REAL_ITEM:
        return format_number(item.real);
    case QX_STYLER_MULTILINE_TEXT_ITEM:
        return join(item.lines, "|");
    default:
        break;
    }
    // Kinds with entries give the texts of their selected entries, joined with "|" in selection
    // order. Indices outside the entry list are skipped rather than read. An empty selection gives
    // "", and so does any kind not handled above.
    if (kind_has_entries(item.kind)) {
        std::vector<std::string> texts;
        for (int i : item.selected)
            if (i >= 0 && i < int(item.entries.size())) texts.push_back(item.entries[i]);
        return join(texts, "|");
    }
    return "";
}

} // namespace ui

// ---- DialogView ----

namespace {
// Every DialogView accessor goes through this, so a view over no dialog answers a neutral value
// (0, "", false or an empty list) instead of dereferencing null.
const ui::DialogItem* view_item(const DialogState* d, const std::string& id) {
    return d ? d->item(id) : nullptr;
}
} // namespace

// The accessors read the live DialogState the view points at, so a view taken before a callback
// runs shows the values as that callback left them.
int DialogView::id() const {
    return dialog_ ? dialog_->id : 0;
}
std::string DialogView::file() const {
    return dialog_ ? dialog_->file : "";
}
std::string DialogView::title() const {
    return dialog_ ? dialog_->title : "";
}
int DialogView::page() const {
    return dialog_ ? dialog_->page : 0;
}
bool DialogView::has_item(const std::string& item) const {
    return view_item(dialog_, item) != nullptr;
}
std::string DialogView::text(const std::string& item) const {
    auto* i = view_item(dialog_, item);
    return i ? ui::item_text(*i) : "";
}
int DialogView::integer(const std::string& item) const {
    auto* i = view_item(dialog_, item);
    if (i == nullptr) return 0;
    // For kinds with entries the integer is the first selected index, or -1 when nothing is
    // selected. Other kinds give the item's integer field.
    if (ui::kind_has_entries(i->kind)) return i->selected.empty() ? -1 : i->selected.front();
    return i->integer;
}
double DialogView::real(const std::string& item) const {
    auto* i = view_item(dialog_, item);
    return i ? i->real : 0.0;
}
std::string DialogView::label(const std::string& item) const {
    auto* i = view_item(dialog_, item);
    return i ? i->label : "";
}
std::string DialogView::bitmap(const std::string& item) const {
    auto* i = view_item(dialog_, item);
    return i ? i->bitmap : "";
}
std::vector<std::string> DialogView::entries(const std::string& item) const {
    auto* i = view_item(dialog_, item);
    return i ? i->entries : std::vector<std::string>{};
}
std::vector<int> DialogView::selected(const std::string& item) const {
    auto* i = view_item(dialog_, item);
    return i ? i->selected : std::vector<int>{};
}
bool DialogView::sensitive(const std::string& item, int subitem) const {
    // The navigation index stands for the four buttons, subitem 0 to 3 in the order of
    // kButtonNames; any other subitem on it answers true. For items, a subitem within the
    // per-entry flags answers that entry's flag, otherwise the item's own flag. An unknown item
    // answers false.
    if (dialog_ && item == QX_STYLER_NAV_INDEX)
        return subitem >= 0 && subitem < 4 ? dialog_->nav_sensitive[subitem] : true;
    auto* i = view_item(dialog_, item);
    if (i == nullptr) return false;
    if (subitem >= 0 && subitem < int(i->entry_sensitive.size())) return i->entry_sensitive[subitem];
    return i->sensitive;
}
bool DialogView::visible(const std::string& item, int subitem) const {
    if (dialog_ && item == QX_STYLER_NAV_INDEX)
        return subitem >= 0 && subitem < 4 ? dialog_->nav_visible[subitem] : true;
    auto* i = view_item(dialog_, item);
    if (i == nullptr) return false;
    if (subitem >= 0 && subitem < int(i->entry_visible.size())) return i->entry_visible[subitem];
    return i->visible;
}
std::vector<unsigned int> DialogView::selection() const {
    if (dialog_ == nullptr) return {};
    // The dialog's selection id is looked up on each call, so once the selection is erased the
    // view gives an empty list.
    auto* sel = ui::find_selection(dialog_->selection);
    return sel ? sel->objects : std::vector<unsigned int>{};
}

std::optional<DialogView> open_dialog() {
    // The innermost open dialog is the last in the session list. QX_STYLER_create_dialog pushes
    // before running its event loop and erases on return, so a dialog created from a callback sits
    // after its parent.
    auto& d = ui::session().dialogs;
    if (d.empty()) return std::nullopt;
    return DialogView(d.back().get());
}

namespace {

using ui::DialogItem;
using ui::kind_has_entries;
using ui::kind_is_choice;

// The button name, callback reason and response tables are indexed alike by the button number
// ev.kind - Answer::Ok. Their order must therefore match Answer::Ok, Apply, Back, Cancel and the
// four nav flag arrays.
const char* const kButtonNames[4] = {"OK", "Apply", "Back", "Cancel"};
const int kButtonReasons[4] = {QX_STYLER_OK_REASON, QX_STYLER_APPLY_REASON, QX_STYLER_BACK_REASON,
                               QX_STYLER_CANCEL_REASON};
const int kButtonResponses[4] = {QX_STYLER_RESPONSE_OK, QX_STYLER_RESPONSE_APPLY, QX_STYLER_RESPONSE_BACK,
                                 QX_STYLER_RESPONSE_CANCEL};

// A callback table may end before count at an entry with no item id, an end-of-table reason or the
// null-object name. create_dialog copies entries only up to the first such marker.
bool is_end_marker(const QX_STYLER_callback_info_t& e) {
    return e.item_id == nullptr || e.reason == QX_STYLER_END_OF_TABLE ||
           std::strcmp(e.item_id, "QX_STYLER_NULL_OBJECT") == 0;
}

// ---- finding dialog files ----

std::string lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127, which as plain char may
    // be negative.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A file of that name in the folder, the name's case ignored when no exact match exists.
std::string find_in_folder(const std::filesystem::path& folder, const std::string& name) {
    // Filesystem errors land in ec instead of throwing, so a missing or unreadable folder just
    // yields "". When no exact name matches, the first directory entry whose lowercased name
    // matches is taken, in iteration order. Two files differing only in case may therefore give
    // either.
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return "";
    std::filesystem::path exact = folder / name;
    if (std::filesystem::is_regular_file(exact, ec)) return exact.string();
    const std::string wanted = lower(name);
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (lower(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            return it->path().string();
    }
    return "";
}

std::string resolve_dialog_file(const std::string& name) {
    // A name with any slash or backslash is taken as a path. Backslashes become slashes, and the
    // file is looked up only in its own folder, or the current folder when it has none; the dialog
    // folders are not consulted then.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        std::string p = name;
        std::replace(p.begin(), p.end(), '\\', '/');
        std::filesystem::path path(p);
        return find_in_folder(path.parent_path().empty() ? "." : path.parent_path(),
                              path.filename().string());
    }
    // A bare name is searched in the folders added by QX_STYLER_add_dialog_folder, in the order
    // added, then in the roots below. The first match wins, and "" means none.
    std::vector<std::filesystem::path> folders;
    for (const std::string& f : ui::session().dialog_folders)
        folders.emplace_back(f);
    // The running application's own tree first (the die application's is STAMVEX_DIR, as the
    // tooling data files are looked up), then the other one.
    const bool die = qx::application_code() == 2;
    for (const char* var : {die ? "STAMVEX_DIR" : "CAVORA_DIR", die ? "CAVORA_DIR" : "STAMVEX_DIR"}) {
        std::string root = ui_get_env(var);
        // An unset or empty variable adds no folder; a set one adds its "application" subfolder.
        if (!root.empty()) folders.push_back(std::filesystem::path(root) / "application");
    }
    for (const auto& folder : folders) {
        std::string found = find_in_folder(folder, name);
        if (!found.empty()) return found;
    }
    return "";
}

// ---- events ----

// Temporary storage behind the record a callback gets.
struct EventRecord {
    // rec is what the callback receives. Its string pointers point into text, lines and line_ptrs,
    // so the record is only meaningful while this EventRecord lives, which is the one callback
    // call in fire.
    QX_STYLER_item_value_type_t rec{};
    std::string text;
    std::vector<std::string> lines;
    std::vector<char*> line_ptrs;
};

// Fills the value part of a callback record from the item's current state. Events on the dialog or
// navigation index carry the current page as an integer. An unknown item id leaves NO_VALUE.
void fill_event_value(const DialogState& d, const char* item_id, int subitem, EventRecord& ev) {
    ev.rec.subitem_index = subitem;
    ev.rec.item_attr = QX_STYLER_VALUE;
    ev.rec.value_type = QX_STYLER_NO_VALUE;
    if (std::strcmp(item_id, QX_STYLER_DIALOG_INDEX) == 0 || std::strcmp(item_id, QX_STYLER_NAV_INDEX) == 0) {
        ev.rec.value_type = QX_STYLER_INTEGER_VALUE;
        ev.rec.value.integer = d.page;
        return;
    }
    const DialogItem* item = d.item(item_id);
    if (item == nullptr) return;
    switch (item->kind) {
    case QX_STYLER_INTEGER_ITEM:
    case QX_STYLER_TOGGLE_ITEM:
    case QX_STYLER_SCALE_INTEGER_ITEM:
        ev.rec.value_type = QX_STYLER_INTEGER_VALUE;
        ev.rec.value.integer = item->integer;
        return;
    case QX_STYLER_REAL_ITEM:
    case QX_STYLER_SCALE_REAL_ITEM:
        ev.rec.value_type = QX_STYLER_REAL_VALUE;
        ev.rec.value.real = item->real;
        return;
    case QX_STYLER_TEXT_ITEM:
    case QX_STYLER_LABEL_ITEM:
    case QX_STYLER_BITMAP_ITEM:
        // The string is copied into ev.text, so the record's pointer does not rest on the item's
        // own storage, which a callback's set_value may replace.
        ev.text = ui::item_text(*item);
        ev.rec.value_type = QX_STYLER_STRING_VALUE;
        ev.rec.value.string = ev.text.data();
        return;
    case QX_STYLER_MULTILINE_TEXT_ITEM:
        // The lines are copied first and line_ptrs filled afterwards, since pointers into ev.lines
        // are only stable once that vector stops growing. An item with no lines gives count 0 and
        // a null array.
        ev.lines = item->lines;
        for (auto& l : ev.lines)
            ev.line_ptrs.push_back(l.data());
        ev.rec.value_type = QX_STYLER_STRINGS_VALUE;
        ev.rec.count = int(ev.lines.size());
        ev.rec.value.strings = ev.line_ptrs.empty() ? nullptr : ev.line_ptrs.data();
        return;
    default:
        break;
    }
    if (kind_has_entries(item->kind)) {
        // Entry kinds report the entry the event concerns when one is given, else the first
        // selected index or -1. count is the number of selected entries, e.g. 2 for a multi list
        // with {1,4} selected.
        ev.rec.value_type = QX_STYLER_INTEGER_VALUE;
        ev.rec.value.integer =
            subitem >= 0 ? subitem : (item->selected.empty() ? -1 : item->selected.front());
        ev.rec.count = int(item->selected.size());
    }
}

// Only entries with a non-null callback count, and both the item id and the reason must match
// exactly.
bool has_callback(const DialogState& d, const std::string& item, int reason) {
    for (const auto& e : d.table)
        if (e.cb != nullptr && e.reason == reason && item == e.item_id) return true;
    return false;
}

// Runs the callbacks of (item, reason) in table order; answers 1 as soon as one answers 1.
int fire(DialogState& d, const std::string& item, int reason, int subitem) {
    const std::vector<QX_STYLER_callback_info_t> table = d.table; // a callback cannot change it
    for (const auto& e : table) {
        if (e.cb == nullptr || e.reason != reason || item != e.item_id) continue;
        // Each callback gets a fresh record filled at its turn, so it sees the item's value as
        // earlier callbacks for the same event left it.
        EventRecord ev;
        ev.rec.item_id = e.item_id;
        ev.rec.reason = reason;
        fill_event_value(d, e.item_id, subitem, ev);
        // Only a return of exactly 1 stops the loop. Any other value lets the remaining callbacks
        // for this item and reason run.
        if (e.cb(d.id, d.client_data, &ev.rec) == 1) return 1;
    }
    return 0;
}

// The first close wins. Once closing is set, later calls keep the response already recorded; for
// example, a Cancel fired after a callback closed the dialog still leaves RESPONSE_CLOSED. The
// loop in create_dialog stops on closing.
void close_dialog(DialogState& d, int response) {
    if (d.closing) return;
    d.closing = true;
    d.response = response;
}

// Toggles, scales and radio boxes fire VALUE_CHANGED for a scripted set; everything else fires
// ACTIVATE. run_event falls back to the other reason when only that one has a callback.
int preferred_reason(int kind) {
    switch (kind) {
    case QX_STYLER_TOGGLE_ITEM:
    case QX_STYLER_SCALE_REAL_ITEM:
    case QX_STYLER_SCALE_INTEGER_ITEM:
    case QX_STYLER_RADIO_BOX_ITEM:
        return QX_STYLER_VALUE_CHANGED_REASON;
    default:
        return QX_STYLER_ACTIVATE_REASON;
    }
}

// Splits on every "|" and keeps empty parts: "a||b" gives "a", "", "b", and "a|" gives "a", "". An
// empty string gives no parts at all, not one empty part.
std::vector<std::string> split_bar(const std::string& s) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = s.find('|', start);
        out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

// Index of an entry given as "#N" or by its text; -1 when there is none.
int entry_index(const DialogItem& item, const std::string& text) {
    // "#N" is read as an index only when parse_int accepts what follows the "#". With three
    // entries "#2" gives 2 and "#5" gives -1. Otherwise the first entry with exactly that text is
    // taken, so "#x" is looked up as text.
    int n = 0;
    if (text.size() > 1 && text[0] == '#' && parse_int(text.substr(1), n))
        return n >= 0 && n < int(item.entries.size()) ? n : -1;
    for (std::size_t i = 0; i < item.entries.size(); ++i)
        if (item.entries[i] == text) return int(i);
    return -1;
}

bool within_limits(const DialogItem& item, double v) {
    // An item without limits accepts any value, and the bounds are inclusive: with limits 0 and
    // 10, both 0 and 10 pass.
    return !item.has_limits || (v >= item.minimum && v <= item.maximum);
}

// Applies a scripted value to an item as a person would enter it; "" or the fault.
std::string apply_scripted_value(DialogItem& item, const ScriptedValue& v, int& subitem) {
    // subitem is reset to -1 and set only when an entry is chosen. It tells the caller which entry
    // the callback record should name.
    const int k = item.kind;
    subitem = -1;
    using F = ScriptedValue::Form;
    // Limits are checked first. For integer-valued kinds, fractions and magnitudes beyond int
    // range are rejected before the cast, and a toggle takes only 0 or 1. So 2.5 into an integer
    // item fails with "is not an integer", and 3 into a toggle fails as well. Nothing is written
    // when a check fails.
    auto number = [&](double x) -> std::string {
        if (!within_limits(item, x))
            return "value " + ui::format_number(x) + " lies outside the item's limits";
        if (k == QX_STYLER_INTEGER_ITEM || k == QX_STYLER_SCALE_INTEGER_ITEM || k == QX_STYLER_TOGGLE_ITEM) {
            if (x != std::floor(x) || std::fabs(x) > 2147483647.0)
                return "value " + ui::format_number(x) + " is not an integer";
            if (k == QX_STYLER_TOGGLE_ITEM && x != 0 && x != 1) return "a toggle takes 0 or 1";
            item.integer = int(x);
        } else {
            item.real = x;
        }
        return "";
    };
    // Checks the index against the entries and the entry's sensitivity; entries beyond the flag
    // list count as sensitive. Choice kinds then have their selection replaced, while other kinds
    // add the index once. Choosing 2 on a multi list with {0} selected gives {0,2}.
    auto choose = [&](int index) -> std::string {
        if (index < 0 || index >= int(item.entries.size())) return "no entry " + std::to_string(index);
        if (index < int(item.entry_sensitive.size()) && !item.entry_sensitive[index])
            return "entry " + std::to_string(index) + " is insensitive";
        if (kind_is_choice(k)) {
            item.selected = {index};
        } else if (std::find(item.selected.begin(), item.selected.end(), index) == item.selected.end()) {
            item.selected.push_back(index);
        }
        subitem = index;
        return "";
    };
    switch (k) {
    // A text item takes text directly and numbers as their formatted text, so Integer 7 stores
    // "7".
    case QX_STYLER_TEXT_ITEM:
        if (v.form == F::Text || v.form == F::FromText) {
            item.text = v.text;
            return "";
        }
        if (v.form == F::Integer) {
            item.text = std::to_string(v.integer);
            return "";
        }
        if (v.form == F::Real) {
            item.text = ui::format_number(v.real);
            return "";
        }
        break;
    case QX_STYLER_INTEGER_ITEM:
    case QX_STYLER_SCALE_INTEGER_ITEM:
    case QX_STYLER_TOGGLE_ITEM:
    case QX_STYLER_REAL_ITEM:
    case QX_STYLER_SCALE_REAL_ITEM: {
        if (v.form == F::Integer) return number(v.integer);
        if (v.form == F::Real) return number(v.real);
        // FromText is parsed as a real and then checked like any number. A toggle also takes on,
        // true, off and false, so "on" stores 1.
        if (v.form == F::FromText) {
            double x = 0;
            std::string t = v.text;
            if (k == QX_STYLER_TOGGLE_ITEM) {
                if (t == "on" || t == "true") t = "1";
                if (t == "off" || t == "false") t = "0";
            }
            if (!parse_real(t, x)) return "\"" + v.text + "\" is not a number";
            return number(x);
        }
        break;
    }
    case QX_STYLER_MULTILINE_TEXT_ITEM:
        // A multiline item takes lines as given, or a single text split on "|", so "x|y" stores
        // two lines.
        if (v.form == F::Lines) {
            item.lines = v.lines;
            return "";
        }
        if (v.form == F::FromText || v.form == F::Text) {
            item.lines = split_bar(v.text);
            return "";
        }
        break;
    default:
        break;
    }
    if (kind_has_entries(k)) {
        // Entry kinds take an index, as EntryIndex or Integer, or an entry's text or "#N", as
        // EntryText or Text.
        if (v.form == F::EntryIndex || v.form == F::Integer)
            return choose(v.form == F::Integer ? v.integer : v.integer);
        if (v.form == F::EntryText || v.form == F::Text) {
            int i = entry_index(item, v.text);
            return i < 0 ? "no entry \"" + v.text + "\"" : choose(i);
        }
        // For several entries, every FromText part is resolved by entry_index before the selection
        // changes. The selection is then cleared and each wanted entry chosen in turn. A failing
        // choice stops there and returns its fault, with the entries chosen before it still
        // selected.
        if (v.form == F::Indices || (v.form == F::FromText && k == QX_STYLER_MULTI_LIST_ITEM)) {
            if (k != QX_STYLER_MULTI_LIST_ITEM) return "only a multi list takes several entries";
            std::vector<int> wanted = v.indices;
            if (v.form == F::FromText) {
                for (const std::string& part : split_bar(v.text)) {
                    int i = entry_index(item, part);
                    if (i < 0) return "no entry \"" + part + "\"";
                    wanted.push_back(i);
                }
            }
            item.selected.clear();
            for (int i : wanted) {
                std::string f = choose(i);
                if (!f.empty()) return f;
            }
            return "";
        }
        // For the other entry kinds, FromText names one entry by its text or "#N".
        if (v.form == F::FromText) {
            int i = entry_index(item, v.text);
            return i < 0 ? "no entry \"" + v.text + "\"" : choose(i);
        }
    }
    // Any form a kind does not handle above ends here, e.g. Lines given to an integer item.
    return std::string("a ") + ui::name_of_kind(k) + " cannot take that value";
}

// Renders a scripted value for the transcript: numbers as numbers, lists joined with "|", and
// texts in quotes.
std::string value_description(const ScriptedValue& v) {
    switch (v.form) {
    case ScriptedValue::Integer:
    case ScriptedValue::EntryIndex:
        return std::to_string(v.integer);
    case ScriptedValue::Real:
        return ui::format_number(v.real);
    case ScriptedValue::Lines:
        return ui::join(v.lines, "|");
    case ScriptedValue::Indices: {
        std::vector<std::string> parts;
        for (int i : v.indices)
            parts.push_back(std::to_string(i));
        return ui::join(parts, "|");
    }
    default:
        return "\"" + v.text + "\"";
    }
}

// An item a person can reach: present, visible and sensitive.
DialogItem* reachable(DialogState& d, const std::string& id, std::string& fault) {
    // The checks run in order, so an item that is both hidden and insensitive is reported as
    // hidden. On failure the result is nullptr with fault set; otherwise the item is returned and
    // fault is left as the caller passed it.
    DialogItem* item = d.item(id);
    if (item == nullptr) {
        fault = "dialog " + d.file + " has no item \"" + id + "\"";
    } else if (!item->visible) {
        fault = "item \"" + id + "\" of dialog " + d.file + " is hidden";
    } else if (!item->sensitive) {
        fault = "item \"" + id + "\" of dialog " + d.file + " is insensitive";
    }
    return fault.empty() ? item : nullptr;
}

// Carries out one scripted event on the dialog. Each kind first checks that a person could do it,
// and reports a fault with the script line when not. It then writes a transcript line and fires
// the matching callbacks, closing the dialog when one answers 1. A fault leaves the dialog open,
// and create_dialog goes on to the next event.
void run_event(DialogState& d, const Answer& ev) {
    auto event = [&](const std::string& text) { transcript_add(TranscriptKind::DialogEvent, d.file, text); };
    auto fault = [&](const std::string& text) {
        ui::note_fault((ev.line > 0 ? "line " + std::to_string(ev.line) + ": " : std::string()) + text);
    };
    std::string why;
    switch (ev.kind) {
    case Answer::SetValue: {
        DialogItem* item = reachable(d, ev.item, why);
        if (item == nullptr) return fault(why);
        int subitem = -1;
        // The value is stored before any callback runs, so the callback's record carries the new
        // value. A rejected value fires nothing and writes no transcript line.
        why = apply_scripted_value(*item, ev.value, subitem);
        if (!why.empty()) return fault("item \"" + ev.item + "\": " + why);
        event("set " + ev.item + " = " + value_description(ev.value));
        int reason = ev.reason;
        // With the automatic reason, setting a toggle fires VALUE_CHANGED, unless only an ACTIVATE
        // callback exists for that item, in which case ACTIVATE fires.
        if (reason == kAutoReason) {
            reason = preferred_reason(item->kind);
            int other = reason == QX_STYLER_ACTIVATE_REASON ? QX_STYLER_VALUE_CHANGED_REASON
                                                            : QX_STYLER_ACTIVATE_REASON;
            if (!has_callback(d, ev.item, reason) && has_callback(d, ev.item, other)) reason = other;
        }
        if (fire(d, ev.item, reason, subitem) == 1) close_dialog(d, QX_STYLER_RESPONSE_CLOSED);
        return;
    }
    case Answer::Activate:
    case Answer::DoubleClick: {
        DialogItem* item = reachable(d, ev.item, why);
        if (item == nullptr) return fault(why);
        // With an entry given, the entry is selected before any callback runs, as choose does for
        // a scripted value. Without one, a plain activate fires on the item itself, while a double
        // click is refused.
        if (ev.subitem >= 0) {
            if (!kind_has_entries(item->kind) || ev.subitem >= int(item->entries.size()))
                return fault("item \"" + ev.item + "\" has no entry " + std::to_string(ev.subitem));
            if (!item->entry_sensitive[ev.subitem])
                return fault("entry " + std::to_string(ev.subitem) + " of \"" + ev.item +
                             "\" is insensitive");
            if (kind_is_choice(item->kind)) {
                item->selected = {ev.subitem};
            } else if (std::find(item->selected.begin(), item->selected.end(), ev.subitem) ==
                       item->selected.end()) {
                item->selected.push_back(ev.subitem);
            }
        } else if (ev.kind == Answer::DoubleClick) {
            return fault("a double click needs an entry of \"" + ev.item + "\"");
        }
        bool dbl = ev.kind == Answer::DoubleClick;
        // The first click of a double click on a list selects the entry, as a single click does:
        // the list's selection callback runs before the double click's.
        if (dbl && (item->kind == QX_STYLER_SINGLE_LIST_ITEM || item->kind == QX_STYLER_MULTI_LIST_ITEM) &&
            (has_callback(d, ev.item, QX_STYLER_ACTIVATE_REASON) ||
             has_callback(d, ev.item, QX_STYLER_VALUE_CHANGED_REASON))) {
            // ACTIVATE is preferred when both reasons have callbacks; the record names the clicked
            // entry as its subitem.
            const int reason = has_callback(d, ev.item, QX_STYLER_ACTIVATE_REASON)
                                   ? QX_STYLER_ACTIVATE_REASON
                                   : QX_STYLER_VALUE_CHANGED_REASON;
            event("select " + ev.item + " entry " + std::to_string(ev.subitem));
            if (fire(d, ev.item, reason, ev.subitem) == 1) {
                close_dialog(d, QX_STYLER_RESPONSE_CLOSED);
                return;
            }
        }
        event(std::string(dbl ? "double click " : "activate ") + ev.item +
              (ev.subitem >= 0 ? " entry " + std::to_string(ev.subitem) : std::string()));
        // Double clicks fire the double-click reason and activations the activate reason, each
        // with the entry or -1.
        if (fire(d, ev.item, dbl ? QX_STYLER_DOUBLE_CLICK_REASON : QX_STYLER_ACTIVATE_REASON, ev.subitem) ==
            1)
            close_dialog(d, QX_STYLER_RESPONSE_CLOSED);
        return;
    }
    case Answer::Ok:
    case Answer::Apply:
    case Answer::Back:
    case Answer::Cancel: {
        // b relies on Ok, Apply, Back and Cancel being consecutive Answer kinds in that order,
        // matching the button tables.
        int b = ev.kind - Answer::Ok;
        if (!d.nav_present[b] || !d.nav_visible[b])
            return fault("dialog " + d.file + " shows no " + kButtonNames[b] + " button");
        if (!d.nav_sensitive[b])
            return fault("the " + std::string(kButtonNames[b]) + " button of dialog " + d.file +
                         " is insensitive");
        event(std::string("press ") + kButtonNames[b]);
        // A button with a callback closes the dialog only if the callback answers 1, and then with
        // that button's response. Without a callback, OK, Back and Cancel close at once with their
        // response, while Apply leaves the dialog open.
        if (has_callback(d, QX_STYLER_DIALOG_INDEX, kButtonReasons[b])) {
            if (fire(d, QX_STYLER_DIALOG_INDEX, kButtonReasons[b], -1) == 1)
                close_dialog(d, kButtonResponses[b]);
        } else if (ev.kind != Answer::Apply) {
            close_dialog(d, kButtonResponses[b]);
        }
        return;
    }
    case Answer::SwitchPage: {
        int pages = 0;
        for (const auto& i : d.items)
            pages += i.kind == QX_STYLER_PAGE_GROUP_ITEM;
        // A dialog without page groups still has page 0, so max(pages, 1) lets a switch to 0 pass.
        // With three page groups, pages 0 to 2 are valid.
        if (ev.number < 0 || ev.number >= std::max(pages, 1))
            return fault("dialog " + d.file + " has no page " + std::to_string(ev.number));
        // The page is set before the switch callback runs, so its record, filled by
        // fill_event_value, carries the new page.
        d.page = ev.number;
        // A page the dialog hides from its user is still reached by a script (a tester's reach);
        // the transcript says so, that no reader takes it for a user's step.
        const DialogItem* page_item = nullptr;
        // seen starts at -1 so that the first page group found matches page 0.
        for (int seen = -1; const auto& i : d.items) {
            if (i.kind == QX_STYLER_PAGE_GROUP_ITEM && ++seen == ev.number) {
                page_item = &i;
                break;
            }
        }
        if (page_item != nullptr && !page_item->visible)
            event("switch to page " + std::to_string(ev.number) + " (\"" + page_item->label +
                  "\", a page the dialog hides from its user: reached by the script only)");
        else
            event("switch to page " + std::to_string(ev.number));
        if (fire(d, QX_STYLER_DIALOG_INDEX, QX_STYLER_SWITCH_REASON, -1) == 1)
            close_dialog(d, QX_STYLER_RESPONSE_CLOSED);
        return;
    }
    case Answer::Check:
        // The script's check receives a view of this dialog. Nothing here fires a callback or
        // closes the dialog.
        if (ev.check) ev.check(DialogView(&d));
        return;
    case Answer::Pick: {
        ui::Selection* sel = ui::find_selection(d.selection);
        if (sel == nullptr) return fault("dialog " + d.file + " has no selection to pick into");
        // The pick goes into the dialog's own selection, and an answer of 1 closes the dialog.
        if (ui::apply_pick(*sel, ev) == 1) close_dialog(d, QX_STYLER_RESPONSE_CLOSED);
        return;
    }
    default:
        return;
    }
}

// ---- item values ----

int to_host_strings(const std::vector<std::string>& texts, QX_STYLER_item_value_type_t& v) {
    // Each to_host helper sets value_type to match what it stored, which QX_STYLER_free_value uses
    // to decide how to free the value, and returns 0. The pointers in ptrs point into texts, so
    // they are used only during the host_string_array call.
    std::vector<const char*> ptrs;
    for (const auto& t : texts)
        ptrs.push_back(t.c_str());
    v.count = int(texts.size());
    v.value.strings = host_string_array(ptrs.data(), int(ptrs.size()));
    v.value_type = QX_STYLER_STRINGS_VALUE;
    return 0;
}

int to_host_string(const std::string& text, QX_STYLER_item_value_type_t& v) {
    v.value.string = host_strdup(text.c_str());
    v.value_type = QX_STYLER_STRING_VALUE;
    return 0;
}

int to_host_integer(int n, QX_STYLER_item_value_type_t& v) {
    v.value.integer = n;
    v.value_type = QX_STYLER_INTEGER_VALUE;
    return 0;
}

// An empty list gives count 0 and a null pointer without allocating. Otherwise the integers are
// copied into a block from host_alloc, which free_value releases with QX_free.
int to_host_integers(const std::vector<int>& ints, QX_STYLER_item_value_type_t& v) {
    v.count = int(ints.size());
    v.value_type = QX_STYLER_INTEGERS_VALUE;
    v.value.integers = nullptr;
    if (ints.empty()) return 0;
    v.value.integers = static_cast<int*>(host_alloc(sizeof(int) * ints.size(), QX_MEM_BLOCK));
    std::copy(ints.begin(), ints.end(), v.value.integers);
    return 0;
}

int to_host_real(double x, QX_STYLER_item_value_type_t& v) {
    v.value.real = x;
    v.value_type = QX_STYLER_REAL_VALUE;
    return 0;
}

// Counts the page group items, the same count run_event uses to bound page switches.
int page_count(const DialogState& d) {
    int pages = 0;
    for (const auto& i : d.items)
        pages += i.kind == QX_STYLER_PAGE_GROUP_ITEM;
    return pages;
}

// Attributes of the dialog itself. LABEL is the title and PROMPT the prompt. ITEM_TYPE answers the
// current page. SELECTION answers the selection id, refused when the id is 0. Sensitivity and
// visibility answer 1.
int ask_dialog_item(const DialogState& d, QX_STYLER_item_value_type_t& v) {
    switch (v.item_attr) {
    case QX_STYLER_LABEL:
        return to_host_string(d.title, v);
    case QX_STYLER_SELECTION:
        if (d.selection == 0) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        return to_host_integer(d.selection, v);
    case QX_STYLER_ITEM_TYPE:
        return to_host_integer(d.page, v);
    case QX_STYLER_PROMPT:
        return to_host_string(d.prompt, v);
    case QX_STYLER_SENSITIVITY:
    case QX_STYLER_VISIBILITY:
        return to_host_integer(1, v);
    default:
        return QX_STYLER_ERR_BAD_ATTRIBUTE;
    }
}

// Title and prompt changes go to the transcript, the prompt as a cue, and a null string stores "".
// A page must lie within 0 to page count - 1, with page 0 allowed when there are no page groups.
int set_dialog_item(DialogState& d, const QX_STYLER_item_value_type_t& v) {
    switch (v.item_attr) {
    case QX_STYLER_LABEL:
        d.title = v.value.string ? v.value.string : "";
        transcript_add(TranscriptKind::DialogEvent, d.file, "title \"" + d.title + "\"");
        return 0;
    case QX_STYLER_ITEM_TYPE:
        if (v.value.integer < 0 || v.value.integer >= std::max(page_count(d), 1))
            return QX_STYLER_ERR_BAD_VALUE;
        d.page = v.value.integer;
        return 0;
    case QX_STYLER_PROMPT:
        d.prompt = v.value.string ? v.value.string : "";
        transcript_add(TranscriptKind::Cue, d.file, d.prompt);
        return 0;
    default:
        return QX_STYLER_ERR_BAD_ATTRIBUTE;
    }
}

// Handles the navigation buttons' flags. Subitem 0 to 3 names one button in kButtonNames order,
// and -1 names all four. Asking with -1 answers button 0's flag. Setting with -1 writes all four,
// with any nonzero value counting as true.
int nav_flags(DialogState& d, QX_STYLER_item_value_type_t& v, bool set) {
    if (v.item_attr != QX_STYLER_SENSITIVITY && v.item_attr != QX_STYLER_VISIBILITY)
        return QX_STYLER_ERR_BAD_ATTRIBUTE;
    if (v.subitem_index < -1 || v.subitem_index > 3) return QX_STYLER_ERR_BAD_SUBITEM;
    bool* flags = v.item_attr == QX_STYLER_SENSITIVITY ? d.nav_sensitive : d.nav_visible;
    if (!set) return to_host_integer(flags[v.subitem_index < 0 ? 0 : v.subitem_index] ? 1 : 0, v);
    for (int i = 0; i < 4; ++i)
        if (v.subitem_index < 0 || v.subitem_index == i) flags[i] = v.value.integer != 0;
    return 0;
}

// These are the kinds that carry minimum, maximum, increment and precision; toggles do not.
bool has_limits_attr(int kind) {
    return kind == QX_STYLER_INTEGER_ITEM || kind == QX_STYLER_REAL_ITEM ||
           kind == QX_STYLER_SCALE_REAL_ITEM || kind == QX_STYLER_SCALE_INTEGER_ITEM;
}
// Decides whether limits travel as integer or real values in a record.
bool integer_valued(int kind) {
    return kind == QX_STYLER_INTEGER_ITEM || kind == QX_STYLER_SCALE_INTEGER_ITEM;
}

// Answers one attribute of an item. Per-entry flags use the subitem only for entry kinds; other
// kinds, or subitem -1, answer the item's own flag. Limits and increment are truncated to int for
// integer kinds, so a maximum of 9.7 answers 9. VALUE falls through to the kind switch below.
int ask_item(const DialogState& d, const DialogItem& item, QX_STYLER_item_value_type_t& v) {
    const int k = item.kind;
    const int sub = v.subitem_index;
    const bool entries = kind_has_entries(k);
    switch (v.item_attr) {
    case QX_STYLER_SENSITIVITY:
    case QX_STYLER_VISIBILITY: {
        const bool sens = v.item_attr == QX_STYLER_SENSITIVITY;
        if (entries && sub >= 0) {
            if (sub >= int(item.entries.size())) return QX_STYLER_ERR_BAD_SUBITEM;
            return to_host_integer((sens ? item.entry_sensitive[sub] : item.entry_visible[sub]) ? 1 : 0, v);
        }
        return to_host_integer((sens ? item.sensitive : item.visible) ? 1 : 0, v);
    }
    case QX_STYLER_LABEL:
        return to_host_string(item.label, v);
    case QX_STYLER_BITMAP:
        return to_host_string(item.bitmap, v);
    case QX_STYLER_FOCUS:
        return to_host_integer(d.focus == item.id ? 1 : 0, v);
    case QX_STYLER_SUBITEM_VALUES:
        if (!entries) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        return to_host_strings(item.entries, v);
    case QX_STYLER_MINIMUM:
    case QX_STYLER_MAXIMUM:
    case QX_STYLER_INCREMENT: {
        if (!has_limits_attr(k)) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        double x = v.item_attr == QX_STYLER_MINIMUM   ? item.minimum
                   : v.item_attr == QX_STYLER_MAXIMUM ? item.maximum
                                                      : item.step;
        return integer_valued(k) ? to_host_integer(int(x), v) : to_host_real(x, v);
    }
    case QX_STYLER_PRECISION:
        if (!has_limits_attr(k)) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        return to_host_integer(item.precision, v);
    case QX_STYLER_TOP_ROW:
        if (!entries) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        return to_host_integer(item.top_row, v);
    case QX_STYLER_ITEM_TYPE:
        return to_host_integer(k, v);
    case QX_STYLER_VALUE:
        break;
    default:
        return QX_STYLER_ERR_BAD_ATTRIBUTE;
    }
    // The item's value by kind: text-like kinds as a string, numbers as they are, and option
    // menus, radio boxes and button rows as the selected index or -1.
    switch (k) {
    case QX_STYLER_TEXT_ITEM:
    case QX_STYLER_LABEL_ITEM:
    case QX_STYLER_BITMAP_ITEM:
        return to_host_string(ui::item_text(item), v);
    case QX_STYLER_INTEGER_ITEM:
    case QX_STYLER_TOGGLE_ITEM:
    case QX_STYLER_SCALE_INTEGER_ITEM:
        return to_host_integer(item.integer, v);
    case QX_STYLER_REAL_ITEM:
    case QX_STYLER_SCALE_REAL_ITEM:
        return to_host_real(item.real, v);
    case QX_STYLER_MULTILINE_TEXT_ITEM:
        return to_host_strings(item.lines, v);
    case QX_STYLER_OPTION_MENU_ITEM:
    case QX_STYLER_RADIO_BOX_ITEM:
    case QX_STYLER_BUTTON_ROW_ITEM:
        return to_host_integer(item.selected.empty() ? -1 : item.selected.front(), v);
    case QX_STYLER_SINGLE_LIST_ITEM:
    case QX_STYLER_MULTI_LIST_ITEM: {
        // Lists answer according to v.indicator. They give the first selected text (NO_VALUE with
        // a null string when nothing is selected), all selected texts, the first selected index or
        // -1, or all selected indices. Texts follow selection order, not entry order. Any other
        // indicator gives BAD_VALUE.
        std::vector<std::string> texts;
        for (int i : item.selected)
            texts.push_back(item.entries[i]);
        switch (v.indicator) {
        case QX_STYLER_SELECTED_TEXT:
            if (texts.empty()) {
                v.value.string = nullptr;
                v.value_type = QX_STYLER_NO_VALUE;
                return 0;
            }
            return to_host_string(texts.front(), v);
        case QX_STYLER_SELECTED_TEXTS:
            return to_host_strings(texts, v);
        case QX_STYLER_SELECTED_INDEX:
            return to_host_integer(item.selected.empty() ? -1 : item.selected.front(), v);
        case QX_STYLER_SELECTED_INDICES:
            return to_host_integers(item.selected, v);
        default:
            return QX_STYLER_ERR_BAD_VALUE;
        }
    }
    default:
        return QX_STYLER_ERR_BAD_ATTRIBUTE;
    }
}

// Reads count strings from a record. A negative count, or a null array with a positive count, sets
// BAD_VALUE and gives no strings. Null elements become "".
std::vector<std::string> strings_of(const QX_STYLER_item_value_type_t& v, int& error) {
    std::vector<std::string> out;
    error = 0;
    if (v.count < 0 || (v.count > 0 && v.value.strings == nullptr)) {
        error = QX_STYLER_ERR_BAD_VALUE;
        return out;
    }
    for (int i = 0; i < v.count; ++i)
        out.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    return out;
}

// Removes the entry, its two flags and its bitmap, if it has one, together, keeping the per-entry
// vectors in step. Selected indices above the removed one move down by one so they still name the
// same entries: removing 1 from {0,1,3} gives {0,2}. index must name an existing entry.
void remove_entry(DialogItem& item, int index) {
    item.entries.erase(item.entries.begin() + index);
    item.entry_sensitive.erase(item.entry_sensitive.begin() + index);
    item.entry_visible.erase(item.entry_visible.begin() + index);
    if (index < int(item.entry_bitmaps.size())) item.entry_bitmaps.erase(item.entry_bitmaps.begin() + index);
    std::vector<int> kept;
    for (int s : item.selected) {
        if (s == index) continue;
        kept.push_back(s > index ? s - 1 : s);
    }
    item.selected = kept;
}

// Sets one item attribute and returns 0 or an error code; the checks come before the writes, so a
// refused value leaves the item unchanged. entries, entry_sensitive and entry_visible are kept the
// same length, which the per-entry reads rely on.
int set_item(DialogState& d, DialogItem& item, const QX_STYLER_item_value_type_t& v) {
    const int k = item.kind;
    const int sub = v.subitem_index;
    const bool entries = kind_has_entries(k);
    const int n = int(item.entries.size());
    int error = 0;
    switch (v.item_attr) {
    case QX_STYLER_SENSITIVITY:
    case QX_STYLER_VISIBILITY: {
        const bool on = v.value.integer != 0;
        const bool sens = v.item_attr == QX_STYLER_SENSITIVITY;
        std::vector<bool>& per_entry = sens ? item.entry_sensitive : item.entry_visible;
        // For an entry kind with a subitem of 0 or more, only that entry's flag changes. With -1,
        // the item flag and every entry flag are set alike. Other negative subitems, or non-entry
        // kinds, change only the item flag.
        if (entries && sub >= 0) {
            if (sub >= n) return QX_STYLER_ERR_BAD_SUBITEM;
            per_entry[sub] = on;
            return 0;
        }
        (sens ? item.sensitive : item.visible) = on;
        if (entries && sub == -1) per_entry.assign(n, on);
        return 0;
    }
    case QX_STYLER_LABEL:
        item.label = v.value.string ? v.value.string : "";
        return 0;
    case QX_STYLER_BITMAP:
        // An option menu given more than one string takes them as per-entry bitmap files; a single
        // string sets the item's own bitmap.
        if (k == QX_STYLER_OPTION_MENU_ITEM && v.count > 1) {
            auto files = strings_of(v, error);
            if (error) return error;
            item.entry_bitmaps = files;
            return 0;
        }
        item.bitmap = v.value.string ? v.value.string : "";
        return 0;
    case QX_STYLER_FOCUS:
        d.focus = item.id;
        return 0;
    case QX_STYLER_SUBITEM_VALUES: {
        // New entries reset the per-entry flags to sensitive and visible, drop entry bitmaps,
        // scroll to the top and clear the selection. A non-empty option menu or radio box then
        // selects entry 0.
        if (!entries) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        auto texts = strings_of(v, error);
        if (error) return error;
        item.entries = texts;
        item.entry_sensitive.assign(texts.size(), true);
        item.entry_visible.assign(texts.size(), true);
        item.entry_bitmaps.clear();
        item.top_row = 0;
        item.selected.clear();
        if ((k == QX_STYLER_OPTION_MENU_ITEM || k == QX_STYLER_RADIO_BOX_ITEM) && !texts.empty())
            item.selected = {0};
        return 0;
    }
    case QX_STYLER_MINIMUM:
    case QX_STYLER_MAXIMUM:
    case QX_STYLER_INCREMENT: {
        if (!has_limits_attr(k)) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        // Integer kinds read value.integer and real kinds value.real; infinities and NaN are
        // refused.
        double x = integer_valued(k) ? double(v.value.integer) : v.value.real;
        if (!std::isfinite(x)) return QX_STYLER_ERR_BAD_VALUE;
        if (v.item_attr == QX_STYLER_INCREMENT) {
            item.step = x;
            return 0;
        }
        // The first limit set on an item without limits opens the other end to ±1e300. Setting
        // only a minimum of 0 therefore leaves the maximum at 1e300, so within_limits accepts 5
        // and refuses -1.
        if (!item.has_limits) {
            item.minimum = -1e300;
            item.maximum = 1e300;
            item.has_limits = true;
        }
        (v.item_attr == QX_STYLER_MINIMUM ? item.minimum : item.maximum) = x;
        return 0;
    }
    case QX_STYLER_PRECISION:
        if (!has_limits_attr(k)) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        if (v.value.integer < 0 || v.value.integer > 15) return QX_STYLER_ERR_BAD_VALUE;
        item.precision = v.value.integer;
        return 0;
    case QX_STYLER_TOP_ROW:
        if (!entries) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        // The subitem gives the top row. An empty list still allows row 0.
        if (sub < 0 || sub >= std::max(n, 1)) return QX_STYLER_ERR_BAD_SUBITEM;
        item.top_row = sub;
        return 0;
    case QX_STYLER_DESELECT:
        if (!entries) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        // With -1 the whole selection is cleared. Otherwise that index is removed from the
        // selection if it is there, and an unselected index is accepted without change.
        if (sub == -1) {
            item.selected.clear();
            return 0;
        }
        if (sub < 0 || sub >= n) return QX_STYLER_ERR_BAD_SUBITEM;
        item.selected.erase(std::remove(item.selected.begin(), item.selected.end(), sub),
                            item.selected.end());
        return 0;
    case QX_STYLER_INSERT: {
        if (!entries) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        // With -1 the entry is appended; otherwise it goes before index sub, and sub may equal n.
        // Selected indices at or after the insertion point move up by one so they keep naming the
        // same entries: inserting at 1 turns {0,2} into {0,3}. Entry bitmaps grow only when the
        // item has some.
        if (sub < -1 || sub > n) return QX_STYLER_ERR_BAD_SUBITEM;
        int at = sub == -1 ? n : sub;
        item.entries.insert(item.entries.begin() + at, v.value.string ? v.value.string : "");
        item.entry_sensitive.insert(item.entry_sensitive.begin() + at, true);
        item.entry_visible.insert(item.entry_visible.begin() + at, true);
        if (!item.entry_bitmaps.empty())
            item.entry_bitmaps.insert(
                item.entry_bitmaps.begin() + std::min(at, int(item.entry_bitmaps.size())), "");
        for (int& s : item.selected)
            if (s >= at) ++s;
        return 0;
    }
    case QX_STYLER_DELETE:
        if (!entries) return QX_STYLER_ERR_BAD_ATTRIBUTE;
        // With -1, entries are removed from the last down, each through remove_entry, which ends
        // with no entries and an empty selection.
        if (sub == -1) {
            while (!item.entries.empty())
                remove_entry(item, int(item.entries.size()) - 1);
            return 0;
        }
        if (sub < 0 || sub >= n) return QX_STYLER_ERR_BAD_SUBITEM;
        remove_entry(item, sub);
        return 0;
    case QX_STYLER_VALUE:
        break;
    default:
        return QX_STYLER_ERR_BAD_ATTRIBUTE;
    }
    // The value by kind. A toggle stores 1 for any nonzero value, reals must be finite, and
    // multiline text takes the record's strings.
    switch (k) {
    case QX_STYLER_TEXT_ITEM:
        item.text = v.value.string ? v.value.string : "";
        return 0;
    case QX_STYLER_LABEL_ITEM:
        item.label = v.value.string ? v.value.string : "";
        return 0;
    case QX_STYLER_BITMAP_ITEM:
        item.bitmap = v.value.string ? v.value.string : "";
        return 0;
    case QX_STYLER_INTEGER_ITEM:
    case QX_STYLER_SCALE_INTEGER_ITEM:
        item.integer = v.value.integer;
        return 0;
    case QX_STYLER_TOGGLE_ITEM:
        item.integer = v.value.integer != 0 ? 1 : 0;
        return 0;
    case QX_STYLER_REAL_ITEM:
    case QX_STYLER_SCALE_REAL_ITEM:
        if (!std::isfinite(v.value.real)) return QX_STYLER_ERR_BAD_VALUE;
        item.real = v.value.real;
        return 0;
    case QX_STYLER_MULTILINE_TEXT_ITEM: {
        auto lines = strings_of(v, error);
        if (error) return error;
        item.lines = lines;
        return 0;
    }
    default:
        break;
    }
    if (!entries) return QX_STYLER_ERR_BAD_ATTRIBUTE;
    // A multi list given SELECTED_INDICES takes the whole selection at once. Every index must name
    // an entry, and duplicates are kept once in first-seen order, so {2,0,2} gives {2,0}.
    if (k == QX_STYLER_MULTI_LIST_ITEM && v.indicator == QX_STYLER_SELECTED_INDICES) {
        if (v.count < 0 || (v.count > 0 && v.value.integers == nullptr)) return QX_STYLER_ERR_BAD_VALUE;
        std::vector<int> wanted;
        for (int i = 0; i < v.count; ++i) {
            int e = v.value.integers[i];
            if (e < 0 || e >= n) return QX_STYLER_ERR_BAD_SUBITEM;
            if (std::find(wanted.begin(), wanted.end(), e) == wanted.end()) wanted.push_back(e);
        }
        item.selected = wanted;
        return 0;
    }
    if (sub == -1) {
        // Index -1: every entry of a multiple-selection list; no entry of a single-selection one.
        item.selected.clear();
        if (k == QX_STYLER_MULTI_LIST_ITEM)
            for (int i = 0; i < n; ++i)
                item.selected.push_back(i);
        return 0;
    }
    // Any other index selects that entry: choice kinds replace the selection, and other entry
    // kinds add it once.
    if (sub < 0 || sub >= n) return QX_STYLER_ERR_BAD_SUBITEM;
    if (kind_is_choice(k)) {
        item.selected = {sub};
    } else if (std::find(item.selected.begin(), item.selected.end(), sub) == item.selected.end()) {
        item.selected.push_back(sub);
    }
    return 0;
}

// Dispatches an ask by item id, trying the dialog and navigation index names before the item
// table. value_type is reset to NO_VALUE first, so a refused ask leaves nothing for free_value to
// release.
int ask_one(int dialog_id, QX_STYLER_item_value_type_t* v) {
    if (v == nullptr) return QX_STYLER_ERR_BAD_VALUE;
    v->value_type = QX_STYLER_NO_VALUE;
    DialogState* d = ui::find_dialog(dialog_id);
    if (d == nullptr) return QX_STYLER_ERR_NO_DIALOG;
    if (v->item_id == nullptr) return QX_STYLER_ERR_NO_ITEM;
    if (std::strcmp(v->item_id, QX_STYLER_DIALOG_INDEX) == 0) return ask_dialog_item(*d, *v);
    if (std::strcmp(v->item_id, QX_STYLER_NAV_INDEX) == 0) return nav_flags(*d, *v, false);
    const DialogItem* item = d->item(v->item_id);
    if (item == nullptr) return QX_STYLER_ERR_NO_ITEM;
    return ask_item(*d, *item, *v);
}

// Dispatches a set the same way as ask_one; here the record is only read.
int set_one(int dialog_id, QX_STYLER_item_value_type_t* v) {
    if (v == nullptr) return QX_STYLER_ERR_BAD_VALUE;
    DialogState* d = ui::find_dialog(dialog_id);
    if (d == nullptr) return QX_STYLER_ERR_NO_DIALOG;
    if (v->item_id == nullptr) return QX_STYLER_ERR_NO_ITEM;
    if (std::strcmp(v->item_id, QX_STYLER_DIALOG_INDEX) == 0) return set_dialog_item(*d, *v);
    if (std::strcmp(v->item_id, QX_STYLER_NAV_INDEX) == 0) return nav_flags(*d, *v, true);
    DialogItem* item = d->item(v->item_id);
    if (item == nullptr) return QX_STYLER_ERR_NO_ITEM;
    return set_item(*d, *item, *v);
}

} // namespace

} // namespace qx

using namespace qx;

// Folders are searched in the order they are added, and the same folder may be added more than
// once. A null or empty name is refused.
extern "C" int QX_STYLER_add_dialog_folder(const char* folder) {
    QX_CHECK_FAIL("QX_STYLER_add_dialog_folder");
    if (folder == nullptr || *folder == '\0') return QX_STYLER_ERR_BAD_VALUE;
    ui::session().dialog_folders.emplace_back(folder);
    return 0;
}

// Creates a dialog from its file and runs it modally before returning. The file is found, read and
// parsed, and a DialogState is built and pushed on the session. The constructor callback fires,
// then scripted events are taken from the front of the answer queue until the dialog closes.
// Finally the destructor callback fires and the state is erased. The return is 0 once the dialog
// has run, with *response set, or an error code with no callback run.
extern "C" int QX_STYLER_create_dialog(const char* dialog_file, QX_STYLER_callback_info_p_t callbacks,
                                       int count, void* client_data, int* response) {
    QX_CHECK_FAIL("QX_STYLER_create_dialog");
    const std::string name = dialog_file ? dialog_file : "";
    if (count < 0 || (count > 0 && callbacks == nullptr)) return QX_STYLER_ERR_BAD_TABLE;
    const std::string path = name.empty() ? "" : resolve_dialog_file(name);
    if (path.empty()) {
        ui_log_error("dialog file \"" + name + "\": not found in the dialog folders");
        return QX_STYLER_ERR_NO_FILE;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that fails to open leaves in failed without end of file, and is reported as
    // unreadable.
    if (!in && !in.eof()) {
        ui_log_error("dialog file " + path + ": cannot be read");
        return QX_STYLER_ERR_NO_FILE;
    }
    ui::DialogSpec spec;
    ui::ReadResult read = ui::read_dialog_text(text.str(), spec);
    // A parse fault is logged with the path, and the reader's own code is returned.
    if (read.code != 0) {
        ui_log_error("dialog file " + path + ": " + read.fault);
        return read.code;
    }

    ui::Session& s = ui::session();
    auto owned = std::make_unique<DialogState>();
    DialogState* d = owned.get();
    // Ids come from a session counter, so each dialog gets its own. d->file keeps the name as
    // given, which the transcript and faults use, and d->path keeps the resolved file.
    d->id = s.next_dialog_id++;
    d->file = name;
    d->path = path;
    d->title = spec.title;
    d->page = spec.page;
    d->items = std::move(spec.items);
    // index maps each item id to its position in items. It is built after the move and must be
    // rebuilt if items is reordered.
    for (std::size_t i = 0; i < d->items.size(); ++i)
        d->index[d->items[i].id] = i;
    for (int i = 0; i < 4; ++i) {
        d->nav_present[i] = spec.nav[i];
        d->nav_sensitive[i] = spec.nav_sensitive[i];
        d->nav_visible[i] = spec.nav_visible[i];
    }
    // Only the entries up to the first end marker are copied, so callbacks cannot reach the
    // caller's table after this point.
    for (int i = 0; i < count; ++i) {
        if (is_end_marker(callbacks[i])) break;
        d->table.push_back(callbacks[i]);
    }
    // client_data is handed unchanged to every callback of this dialog.
    d->client_data = client_data;
    if (spec.has_selection) d->selection = ui::new_selection(d->id);
    // The dialog is pushed before the constructor fires, so find_dialog finds it when a callback
    // asks or sets values with d->id. d stays valid while nested dialogs are pushed, since the
    // vector holds unique_ptrs and only those move.
    s.dialogs.push_back(std::move(owned));

    // A constructor answering 1 closes the dialog at once. The loop does not run and no shown line
    // is written, but the destructor still fires.
    if (fire(*d, QX_STYLER_DIALOG_INDEX, QX_STYLER_CONSTRUCTOR_REASON, -1) == 1) {
        close_dialog(*d, QX_STYLER_RESPONSE_CLOSED);
    } else {
        transcript_add(TranscriptKind::DialogShown, d->file, d->title);
    }
    // Each pass takes the front answer of the kinds a dialog handles. When none is left, the
    // dialog is cancelled as by its close box: the cancel callback fires with its answer ignored,
    // and the response is RESPONSE_CANCEL.
    while (!d->closing) {
        Answer* front =
            ui::front_of({Answer::SetValue, Answer::Activate, Answer::DoubleClick, Answer::Ok, Answer::Apply,
                          Answer::Back, Answer::Cancel, Answer::SwitchPage, Answer::Check, Answer::Pick});
        if (front == nullptr) {
            ui::note_default(d->file, "no scripted event: closed with the close box");
            fire(*d, QX_STYLER_DIALOG_INDEX, QX_STYLER_CANCEL_REASON, -1);
            close_dialog(*d, QX_STYLER_RESPONSE_CANCEL);
            break;
        }
        // The event is copied and popped before it runs, so a dialog created by one of its
        // callbacks consumes the answers that follow.
        Answer event = *front;
        ui::pop_front();
        run_event(*d, event);
    }
    // The destructor fires on every path out of the loop, with its answer ignored. close_dialog
    // keeps the first response, so the response read next cannot change here.
    fire(*d, QX_STYLER_DIALOG_INDEX, QX_STYLER_DESTRUCTOR_REASON, -1);
    const int result = d->response;
    transcript_add(TranscriptKind::DialogClosed, d->file, "response " + std::to_string(result));
    // result is read before the erase because d points into the erased unique_ptr. The dialog's
    // selection is removed along with it.
    if (d->selection != 0) s.selections.erase(d->selection);
    for (auto it = s.dialogs.begin(); it != s.dialogs.end(); ++it) {
        if (it->get() == d) {
            s.dialogs.erase(it);
            break;
        }
    }
    // response may be null, in which case the result is only in the transcript.
    if (response != nullptr) *response = result;
    return 0;
}

extern "C" int QX_STYLER_ask_value(int dialog_id, QX_STYLER_item_value_type_p_t value) {
    QX_CHECK_FAIL("QX_STYLER_ask_value");
    return ask_one(dialog_id, value);
}

extern "C" int QX_STYLER_ask_values(int dialog_id, int count, QX_STYLER_item_value_type_p_t values) {
    QX_CHECK_FAIL("QX_STYLER_ask_values");
    // Records are answered in order. The first failure returns its code, leaving earlier records
    // filled, which the caller still frees, and later ones untouched.
    if (count < 0 || (count > 0 && values == nullptr)) return QX_STYLER_ERR_BAD_VALUE;
    for (int i = 0; i < count; ++i)
        if (int rc = ask_one(dialog_id, &values[i])) return rc;
    return 0;
}

extern "C" int QX_STYLER_set_value(int dialog_id, QX_STYLER_item_value_type_p_t value) {
    QX_CHECK_FAIL("QX_STYLER_set_value");
    return set_one(dialog_id, value);
}

extern "C" int QX_STYLER_set_values(int dialog_id, int count, QX_STYLER_item_value_type_p_t values) {
    QX_CHECK_FAIL("QX_STYLER_set_values");
    // Records are applied in order. The first failure returns its code, and the sets before it
    // stay applied.
    if (count < 0 || (count > 0 && values == nullptr)) return QX_STYLER_ERR_BAD_VALUE;
    for (int i = 0; i < count; ++i)
        if (int rc = set_one(dialog_id, &values[i])) return rc;
    return 0;
}

extern "C" int QX_STYLER_free_value(QX_STYLER_item_value_type_p_t value) {
    if (value == nullptr) return 0;
    // Frees by value_type and then resets it to NO_VALUE, so a second call on the same record
    // frees nothing. Integer, real and no-value records hold nothing to free.
    switch (value->value_type) {
    case QX_STYLER_STRING_VALUE:
        QX_free(value->value.string);
        value->value.string = nullptr;
        break;
    case QX_STYLER_STRINGS_VALUE:
        QX_free_string_array(value->count, value->value.strings);
        value->value.strings = nullptr;
        break;
    case QX_STYLER_INTEGERS_VALUE:
        QX_free(value->value.integers);
        value->value.integers = nullptr;
        break;
    default:
        break;
    }
    value->value_type = QX_STYLER_NO_VALUE;
    return 0;
}

extern "C" int QX_STYLER_is_dialog_active(int dialog_id, int* active) {
    QX_CHECK_FAIL("QX_STYLER_is_dialog_active");
    if (active == nullptr) return QX_STYLER_ERR_BAD_VALUE;
    *active = ui::find_dialog(dialog_id) != nullptr ? 1 : 0;
    return 0;
}
