// The scripted user's queue.
#include "qx/scripted_user.h"

#include "ui/ui_session.h"

namespace qx {

namespace {
// Starts from a value-initialized Answer and sets only the kind, so every field a builder leaves
// alone keeps its default; describe() and the consumers then see empty item, text and lists and
// zero numbers, unless Answer declares other defaults.
Answer make(Answer::Kind kind) {
    Answer a{};
    a.kind = kind;
    return a;
}

// Every builder ends here, so each one appends through ScriptedUser::queue and returns the same
// user for chaining, for example press_ok().press_cancel().
ScriptedUser& push(ScriptedUser& user, Answer a) {
    return user.queue(std::move(a));
}

// Shared by all the set, choose, select and set_from_text builders: each makes one SetValue answer
// for the named item and differs only in the value form and the payload field it fills in.
ScriptedUser& set_with(ScriptedUser& user, const std::string& item, ScriptedValue v, int reason) {
    Answer a = make(Answer::SetValue);
    a.item = item;
    a.value = std::move(v);
    a.reason = reason;
    return push(user, std::move(a));
}
} // namespace

std::string Answer::describe() const {
    std::string where = line > 0 ? " (line " + std::to_string(line) + ")" : "";
    switch (kind) {
    case SetValue:
        return "dialog set " + item + where;
    case Activate:
        return "dialog activate " + item + where;
    case DoubleClick:
        return "dialog double click " + item + " entry " + std::to_string(subitem) + where;
    case Ok:
        return "dialog OK" + where;
    case Apply:
        return "dialog Apply" + where;
    case Back:
        return "dialog Back" + where;
    case Cancel:
        return "dialog Cancel" + where;
    case SwitchPage:
        return "dialog page " + std::to_string(number) + where;
    case Check:
        return "dialog " + check_name + where;
    case Pick: {
        std::string what = ui::tags_text(objects);
        // Object tags come first, then each occurrence name with an "occ:" prefix, so a
        // pick_occurrences answer shows only its names.
        for (const std::string& name : occurrence_names)
            what += " occ:" + name;
        return std::string(deselect ? "deselect " : "pick ") + what + where;
    }
    case Question:
        return "answer question " + std::to_string(number) + where;
    case File:
        return "answer file " + text + where;
    case Text:
        return "answer text \"" + text + "\"" + where;
    case Choice:
        return "answer choice " + std::to_string(number) + where;
    case Position:
        return "answer position " + ui::format_point(point) + where;
    case Rectangle:
        return "answer rectangle " + ui::format_point(point) + " " + ui::format_point(point2) + where;
    case Point:
        return "answer point " + ui::format_point(point) + where;
    case Lines:
        return "answer lines " + ui::join(lines, "|") + where;
    case Response:
        return "answer response " + std::to_string(number) + where;
    case Mating:
        return "answer mating " + std::to_string(number) + (flag ? " flag" : "") + where;
    }
    // Reached only for a kind value that matches none of the cases above.
    return "answer" + where;
}

ScriptedUser& ScriptedUser::set_value(const std::string& item, int value, int reason) {
    ScriptedValue v;
    v.form = ScriptedValue::Integer;
    v.integer = value;
    return set_with(*this, item, v, reason);
}
ScriptedUser& ScriptedUser::set_value(const std::string& item, double value, int reason) {
    ScriptedValue v;
    v.form = ScriptedValue::Real;
    v.real = value;
    return set_with(*this, item, v, reason);
}
ScriptedUser& ScriptedUser::set_text(const std::string& item, const std::string& text, int reason) {
    ScriptedValue v;
    v.form = ScriptedValue::Text;
    v.text = text;
    return set_with(*this, item, v, reason);
}
ScriptedUser& ScriptedUser::set_lines(const std::string& item, const std::vector<std::string>& lines,
                                      int reason) {
    ScriptedValue v;
    v.form = ScriptedValue::Lines;
    v.lines = lines;
    return set_with(*this, item, v, reason);
}
// The entry index is stored in the integer field, as with set_value, but under the EntryIndex
// form, so the consumer can tell a list entry apart from a plain integer value.
ScriptedUser& ScriptedUser::choose(const std::string& item, int entry, int reason) {
    ScriptedValue v;
    v.form = ScriptedValue::EntryIndex;
    v.integer = entry;
    return set_with(*this, item, v, reason);
}
ScriptedUser& ScriptedUser::choose_text(const std::string& item, const std::string& entry, int reason) {
    ScriptedValue v;
    v.form = ScriptedValue::EntryText;
    v.text = entry;
    return set_with(*this, item, v, reason);
}
ScriptedUser& ScriptedUser::select_entries(const std::string& item, const std::vector<int>& entries,
                                           int reason) {
    ScriptedValue v;
    v.form = ScriptedValue::Indices;
    v.indices = entries;
    return set_with(*this, item, v, reason);
}
// The text is queued unparsed under the FromText form; the consumer of the answer decides how to
// read it.
ScriptedUser& ScriptedUser::set_from_text(const std::string& item, const std::string& text, int reason) {
    ScriptedValue v;
    v.form = ScriptedValue::FromText;
    v.text = text;
    return set_with(*this, item, v, reason);
}
ScriptedUser& ScriptedUser::activate(const std::string& item, int subitem) {
    Answer a = make(Answer::Activate);
    a.item = item;
    a.subitem = subitem;
    return push(*this, std::move(a));
}
// The entry number goes into subitem, the same field that activate fills in and that describe()
// prints as "entry".
ScriptedUser& ScriptedUser::double_click(const std::string& item, int entry) {
    Answer a = make(Answer::DoubleClick);
    a.item = item;
    a.subitem = entry;
    return push(*this, std::move(a));
}
ScriptedUser& ScriptedUser::press_ok() {
    return push(*this, make(Answer::Ok));
}
ScriptedUser& ScriptedUser::press_apply() {
    return push(*this, make(Answer::Apply));
}
ScriptedUser& ScriptedUser::press_back() {
    return push(*this, make(Answer::Back));
}
ScriptedUser& ScriptedUser::press_cancel() {
    return push(*this, make(Answer::Cancel));
}
ScriptedUser& ScriptedUser::switch_page(int page) {
    Answer a = make(Answer::SwitchPage);
    a.number = page;
    return push(*this, std::move(a));
}
// Only the name shows up in describe(), so choose a name that identifies the check in a report of
// unused answers.
ScriptedUser& ScriptedUser::check(std::function<void(const DialogView&)> fn, const std::string& name) {
    Answer a = make(Answer::Check);
    a.check = std::move(fn);
    a.check_name = name;
    return push(*this, std::move(a));
}
// The response is fixed at 3 here and in pick_occurrences; run_selection_call replaces a QX_UI_OK
// response with the call's own OK value and passes any other value through.
ScriptedUser& ScriptedUser::pick(const std::vector<unsigned int>& objects, unsigned int view,
                                 std::array<double, 3> cursor, bool deselect) {
    Answer a = make(Answer::Pick);
    a.objects = objects;
    a.view = view;
    a.point = cursor;
    a.deselect = deselect;
    a.response = 3;
    return push(*this, std::move(a));
}
// Occurrences are given by component name rather than by tag, so the objects list stays empty and
// the pick is resolved by name when it is applied.
ScriptedUser& ScriptedUser::pick_occurrences(const std::vector<std::string>& names, unsigned int view,
                                             std::array<double, 3> cursor, bool deselect) {
    Answer a = make(Answer::Pick);
    a.occurrence_names = names;
    a.view = view;
    a.point = cursor;
    a.deselect = deselect;
    a.response = 3;
    return push(*this, std::move(a));
}
// QX_UI_message_dialog and QX_UI_question_dialog accept only a button number from 1 to their
// button count; any other number counts as dismissed.
ScriptedUser& ScriptedUser::answer_question(int button) {
    Answer a = make(Answer::Question);
    a.number = button;
    return push(*this, std::move(a));
}
// The path is stored in text. file_box refuses a path of 257 bytes or more with a cancel response,
// so a longer path never reaches the caller.
ScriptedUser& ScriptedUser::choose_file(const std::string& path, int response) {
    Answer a = make(Answer::File);
    a.text = path;
    a.response = response;
    return push(*this, std::move(a));
}
ScriptedUser& ScriptedUser::answer_text(const std::string& text, int response) {
    Answer a = make(Answer::Text);
    a.text = text;
    a.response = response;
    return push(*this, std::move(a));
}
ScriptedUser& ScriptedUser::answer_choice(int option) {
    Answer a = make(Answer::Choice);
    a.number = option;
    return push(*this, std::move(a));
}
// screen_position calls the caller's motion callback once for each point in motion, in order, with
// this answer's view.
ScriptedUser& ScriptedUser::answer_position(std::array<double, 3> position, unsigned int view, int response,
                                            std::vector<std::array<double, 3>> motion) {
    Answer a = make(Answer::Position);
    a.point = position;
    a.view = view;
    a.response = response;
    a.motion = std::move(motion);
    return push(*this, std::move(a));
}
ScriptedUser& ScriptedUser::answer_rectangle(std::array<double, 3> corner1, std::array<double, 3> corner2,
                                             unsigned int view, int response) {
    Answer a = make(Answer::Rectangle);
    a.point = corner1;
    a.point2 = corner2;
    a.view = view;
    a.response = response;
    return push(*this, std::move(a));
}
// A negative method leaves the caller's method untouched in the point calls, so queue one only
// when the method should not change.
ScriptedUser& ScriptedUser::answer_point(std::array<double, 3> point, int method, unsigned int point_object,
                                         int response) {
    Answer a = make(Answer::Point);
    a.point = point;
    a.method = method;
    a.point_object = point_object;
    a.response = response;
    return push(*this, std::move(a));
}
ScriptedUser& ScriptedUser::answer_lines(const std::vector<std::string>& lines) {
    Answer a = make(Answer::Lines);
    a.lines = lines;
    return push(*this, std::move(a));
}
ScriptedUser& ScriptedUser::answer_response(int response) {
    Answer a = make(Answer::Response);
    a.number = response;
    return push(*this, std::move(a));
}

ScriptedUser& ScriptedUser::answer_mating(int answer, bool flag) {
    Answer a = make(Answer::Mating);
    a.number = answer;
    a.flag = flag;
    return push(*this, std::move(a));
}

ScriptedUser& ScriptedUser::queue(Answer answer) {
    ui::session().queue.push_back(std::move(answer));
    return *this;
}

std::size_t ScriptedUser::pending() const {
    return ui::session().queue.size();
}

// Lists the answers still waiting, front first, each as describe() gives it.
std::vector<std::string> ScriptedUser::unconsumed() const {
    std::vector<std::string> out;
    for (const Answer& a : ui::session().queue)
        out.push_back(a.describe());
    return out;
}

std::vector<std::string> ScriptedUser::faults() const {
    return ui::session().faults;
}

// Gives every "never used" line first and then every "not done" line. The result is an empty
// string when the queue and the fault list are both empty.
std::string ScriptedUser::report() const {
    std::string out;
    for (const std::string& a : unconsumed())
        out += "never used: " + a + "\n";
    for (const std::string& f : faults())
        out += "not done: " + f + "\n";
    return out;
}

// Empties both the queue and the fault list. The transcript is kept; clear_transcript empties it.
void ScriptedUser::clear() {
    ui::session().queue.clear();
    ui::session().faults.clear();
}

// A function-local static, created on the first call and the same object on every call after that.
ScriptedUser& scripted_user() {
    static ScriptedUser user;
    return user;
}

} // namespace qx
