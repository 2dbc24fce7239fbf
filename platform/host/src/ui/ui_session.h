// State of the user side that lives outside the model stores: the transcript, the scripted
// user's queue, open dialogs and selections, help contexts, the listing window, command classes.
// None of it is undone by an undo; QX_TEST_reset_host() starts it afresh.
#pragma once

#include "qx/command_class.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "qx/ui.h"
#include "ui/dialog_state.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qx::ui {

struct Selection {
    int handle = 0;
    int dialog_id = 0;       // 0: a selection call's own
    bool all_enabled = true; // no mask set: everything selectable
    std::vector<QX_UI_mask_t> mask;
    int type = 0;
    QX_UI_sel_filter_f filter = nullptr;
    QX_UI_sel_cb_f callback = nullptr;
    void* user_data = nullptr;
    std::vector<std::uint32_t> objects; // in the order picked
    std::uint32_t cursor_view = 0;
    std::array<double, 3> cursor{};
};

struct Session {
    std::vector<TranscriptEntry> transcript;
    std::deque<Answer> queue;
    std::vector<std::string> faults;

    std::vector<std::unique_ptr<DialogState>> dialogs; // open dialogs, innermost last
    int next_dialog_id = 1;
    std::map<int, Selection> selections;
    int next_selection = 1;
    std::vector<std::string> dialog_folders;

    std::vector<std::string> help_contexts;
    bool listing_open = false;
    std::string status;
    std::string prompt;

    int environment = 0;
    std::string named_class;
    std::vector<std::string> running_classes;
    int special_bracket_depth = 0;
    std::map<std::string, CommandBehaviour> behaviours;
};

Session& session();

// The front of the queue when it is of one of the kinds given, else nullptr.
Answer* front_of(std::initializer_list<Answer::Kind> kinds);
// Removes the front answer.
void pop_front();
// Records that a call took its default.
void note_default(const std::string& call, const std::string& what);
// Takes the front answer when it is of one of the kinds; else nullopt and the default recorded.
std::optional<Answer> take(std::initializer_list<Answer::Kind> kinds, const char* call,
                           const std::string& what_default);
// A text handed in by the library, "" for NULL.
inline std::string str(const char* s) {
    return s ? s : "";
}
// Records a fault of the script (an event that could not be done).
void note_fault(const std::string& text);

// Selections.
int new_selection(int dialog_id);
Selection* find_selection(int handle);
// Whether an object passes the selection's mask.
bool mask_accepts(const Selection& sel, std::uint32_t object);
// A scripted pick on a selection: mask and filter per object, then the list and the callback.
// Answers the selection callback's result (0 when none ran).
int apply_pick(Selection& sel, const Answer& pick);

// Text helpers.
std::string join(const std::vector<std::string>& parts, const std::string& sep);
std::string format_point(const std::array<double, 3>& p);
std::string format_number(double value);
std::string tags_text(const std::vector<std::uint32_t>& tags);
// Copies text into a fixed buffer of `size` bytes, cut to fit and terminated.
void copy_bounded(char* out, std::size_t size, const std::string& text);

} // namespace qx::ui
