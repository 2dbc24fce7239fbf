// The scripted user: the answers and dialog events that a person would have given, queued by a
// test (or by ortzhost from its session script) before the library asks for them.
//
// One queue, in the order of the script. An interactive host call looks at the front of the queue:
// when the front answers a call of its kind the call takes it, otherwise the call takes its default
// (see qx/ui.h and qx/styler.h), leaves the queue alone and records the default in the transcript.
// An open dialog takes dialog events, picks and checks from the front, one after the other, until
// one closes it; when the front holds none of these the dialog is closed as by its close box.
// A callback that asks something while the dialog is open takes its answer from the front as well,
// so a script reads in the order things happen:
//
//     user.activate("ACT_BROWSE").choose_file("C:\\lib\\a.xls").press_ok();
//
// Answers never consumed are listed by unconsumed(); faults (an event the open dialog could not
// take: an unknown item, an insensitive button ...) by faults(). Both are kept until clear() or
// QX_TEST_reset_host(). The queue is not part of the model: an undo leaves it alone.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

struct DialogState;

// Read access to an open dialog, for checks at a point of the script.
class DialogView {
public:
    explicit DialogView(const DialogState* dialog) : dialog_(dialog) {}
    int id() const;
    std::string file() const;
    std::string title() const;
    int page() const;
    bool has_item(const std::string& item) const;
    // The item's value in text form: a text, "%d" of an integer or toggle, "%g" of a real, the
    // selected entry's text of an option menu, radio box, button row or single list ("" none),
    // the selected entries of a multi list and the lines of a multi-line text joined by "|".
    std::string text(const std::string& item) const;
    int integer(const std::string& item) const; // integers, toggles, selected index of a choice
    double real(const std::string& item) const;
    std::string label(const std::string& item) const;
    std::string bitmap(const std::string& item) const;
    std::vector<std::string> entries(const std::string& item) const;
    std::vector<int> selected(const std::string& item) const;
    bool sensitive(const std::string& item, int subitem = -1) const;
    bool visible(const std::string& item, int subitem = -1) const;
    // Objects of the dialog's selection, in the order picked.
    std::vector<unsigned int> selection() const;

private:
    const DialogState* dialog_;
};

// The innermost open dialog, if any.
std::optional<DialogView> open_dialog();

// Reason "whatever suits the item": value changed for toggles, scales and radio boxes, activate
// for the other kinds (when only the other reason has a callback, that one).
constexpr int kAutoReason = -2;

struct ScriptedValue {
    enum Form { Integer, Real, Text, Lines, Indices, EntryIndex, EntryText, FromText } form = FromText;
    int integer = 0;
    double real = 0.0;
    std::string text;               // Text, EntryText, FromText
    std::vector<std::string> lines; // Lines
    std::vector<int> indices;       // Indices
};

struct Answer {
    enum Kind {
        // dialog events
        SetValue,
        Activate,
        DoubleClick,
        Ok,
        Apply,
        Back,
        Cancel,
        SwitchPage,
        Check,
        // answers of the interactive calls
        Pick,
        Question,
        File,
        Text,
        Choice,
        Position,
        Rectangle,
        Point,
        Lines,
        Response,
        Mating
    } kind;
    std::string item;                  // SetValue, Activate, DoubleClick
    int subitem = -1;                  // Activate, DoubleClick: the entry
    ScriptedValue value;               // SetValue
    int reason = kAutoReason;          // SetValue
    int number = 0;                    // SwitchPage: page; Question: button; Choice: option; Response; Mating
    bool flag = false;                 // Mating: the dialog's switch
    int response = 0;                  // the response given with File, Text, Pick, Position, Point ...
    std::string text;                  // File: path; Text: text
    std::vector<unsigned int> objects; // Pick
    std::vector<std::string> occurrence_names;    // Pick: looked up when the pick is taken
    bool deselect = false;                        // Pick: the objects are deselected
    unsigned int view = 0;                        // Pick, Position, Point: view under the cursor
    std::array<double, 3> point{};                // Pick: cursor; Position, Point: position
    bool cursor_given = false;                    // Pick: the cursor stands at `point`
    std::array<double, 3> point2{};               // Rectangle: second corner
    std::vector<std::array<double, 3>> motion;    // Position: cursor positions before the last
    int method = -1;                              // Point: construction method (-1: kept)
    unsigned int point_object = 0;                // Point: point object picked
    std::vector<std::string> lines;               // Lines
    std::function<void(const DialogView&)> check; // Check
    std::string check_name;                       // Check: how it is described
    int line = 0;                                 // script line, for messages (0: none)

    bool is_dialog_event() const { return kind <= Check || kind == Pick; }
    std::string describe() const;
};

class ScriptedUser {
public:
    // ---- dialog events (the innermost open dialog takes them) ----
    // Sets an item's value as a person would, then fires its callback (reason: see kAutoReason).
    ScriptedUser& set_value(const std::string& item, int value, int reason = kAutoReason);
    ScriptedUser& set_value(const std::string& item, double value, int reason = kAutoReason);
    ScriptedUser& set_text(const std::string& item, const std::string& text, int reason = kAutoReason);
    ScriptedUser& set_lines(const std::string& item, const std::vector<std::string>& lines,
                            int reason = kAutoReason);
    // Chooses an entry of an option menu, radio box, button row or list (by index or by its text).
    ScriptedUser& choose(const std::string& item, int entry, int reason = kAutoReason);
    ScriptedUser& choose_text(const std::string& item, const std::string& entry, int reason = kAutoReason);
    // A multi list's selection becomes these entries.
    ScriptedUser& select_entries(const std::string& item, const std::vector<int>& entries,
                                 int reason = kAutoReason);
    // The value given as text and read by the item's kind (ortzhost's "dialog set").
    ScriptedUser& set_from_text(const std::string& item, const std::string& text, int reason = kAutoReason);
    ScriptedUser& activate(const std::string& item, int subitem = -1);
    ScriptedUser& double_click(const std::string& item, int entry);
    ScriptedUser& press_ok();
    ScriptedUser& press_apply();
    ScriptedUser& press_back();
    ScriptedUser& press_cancel();
    ScriptedUser& switch_page(int page);
    // Runs `fn` on the innermost open dialog when the script gets here.
    ScriptedUser& check(std::function<void(const DialogView&)> fn, const std::string& name = "check");

    // ---- answers of the interactive calls ----
    // Picks objects: in an open dialog they go to its selection (filter first, then the selection
    // callback); otherwise they answer the next class or single selection (response 3 OK / 7).
    ScriptedUser& pick(const std::vector<unsigned int>& objects, unsigned int view = 0,
                       std::array<double, 3> cursor = {}, bool deselect = false);
    // Picks component occurrences by their component names, looked up when the pick is taken
    // (the first alive part occurrence of each name), so a script can pick a component that an
    // earlier step of the same command places. A name with no occurrence then is a fault.
    ScriptedUser& pick_occurrences(const std::vector<std::string>& names, unsigned int view = 0,
                                   std::array<double, 3> cursor = {}, bool deselect = false);
    ScriptedUser& answer_question(int button);
    ScriptedUser& choose_file(const std::string& path, int response = 2);
    ScriptedUser& answer_text(const std::string& text, int response = 3);
    ScriptedUser& answer_choice(int option);
    ScriptedUser& answer_position(std::array<double, 3> position, unsigned int view = 0, int response = 1,
                                  std::vector<std::array<double, 3>> motion = {});
    ScriptedUser& answer_rectangle(std::array<double, 3> corner1, std::array<double, 3> corner2,
                                   unsigned int view = 0, int response = 1);
    ScriptedUser& answer_point(std::array<double, 3> point, int method = -1, unsigned int point_object = 0,
                               int response = 2);
    ScriptedUser& answer_lines(const std::vector<std::string>& lines);
    // A bare response: back or cancel of a selection, file box, prompt, position, point, or the
    // response of the host's own dialogs (properties, reposition).
    ScriptedUser& answer_response(int response);
    // The answer of the simple mating dialog (-2 OK, -3 Apply, -4 cancel) and its switch.
    ScriptedUser& answer_mating(int answer, bool flag = false);

    // Appends a prepared answer (ortzhost builds them from its script).
    ScriptedUser& queue(Answer answer);

    std::size_t pending() const;
    // Descriptions of the answers never consumed, in queue order.
    std::vector<std::string> unconsumed() const;
    std::vector<std::string> faults() const;
    // One line per unconsumed answer and per fault, "" when there are none: a test ends with
    // EXPECT_EQ(qx::scripted_user().report(), "").
    std::string report() const;
    // Empties the queue and forgets the faults.
    void clear();
};

ScriptedUser& scripted_user();

} // namespace qx
