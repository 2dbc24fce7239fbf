// State of the user side outside the model stores, and small helpers of the user-side calls.
#include "ui/ui_session.h"

#include "qx/modeling.h"

#include "model/reset_hooks.h"
#include "ui/standins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qx::ui {

namespace {
// The pointer lives in a function-local static, so the session is only created on first use.
Session*& session_slot() {
    static Session* s = nullptr;
    return s;
}
} // namespace

Session& session() {
    Session*& s = session_slot();
    if (s == nullptr) {
        // The reset hook assigns a fresh Session in place rather than replacing the object, so
        // references to the session taken earlier stay valid across a reset.
        s = new Session(); // kept for the life of the process
        // The hook is registered only once, on the call that creates the session.
        register_reset_hook([] { *session_slot() = Session{}; });
    }
    return *s;
}

// Only the front of the queue is looked at, so a matching answer further back is never found. The
// returned pointer is valid until the front is popped.
Answer* front_of(std::initializer_list<Answer::Kind> kinds) {
    auto& q = session().queue;
    if (q.empty()) return nullptr;
    for (Answer::Kind k : kinds)
        if (q.front().kind == k) return &q.front();
    return nullptr;
}

void pop_front() {
    auto& q = session().queue;
    if (!q.empty()) q.pop_front();
}

void note_default(const std::string& call, const std::string& what) {
    transcript_add(TranscriptKind::Default, call, what);
}

// Faults are both kept in the session list and written to the transcript.
void note_fault(const std::string& text) {
    session().faults.push_back(text);
    transcript_add(TranscriptKind::ScriptFault, "", text);
}

int new_selection(int dialog_id) {
    Session& s = session();
    Selection sel;
    // Handles come from a counter that only grows, so a handle is never reused until a reset.
    sel.handle = s.next_selection++;
    sel.dialog_id = dialog_id;
    s.selections[sel.handle] = sel;
    return sel.handle;
}

Selection* find_selection(int handle) {
    auto& all = session().selections;
    auto it = all.find(handle);
    // The pointer refers to the element inside the map, so it stays valid until that entry is
    // erased.
    return it == all.end() ? nullptr : &it->second;
}

bool mask_accepts(const Selection& sel, std::uint32_t object) {
    int type = 0, subtype = 0, detail = 0;
    // An object whose types cannot be found is rejected, even when every type is enabled.
    if (!ui_object_types(object, type, subtype, detail)) return false;
    if (sel.all_enabled) return true;
    for (const QX_UI_mask_t& m : sel.mask) {
        if (m.object_type != type) continue;
        // Bodies, faces and edges share type 70: their subtype always counts (0 is the body).
        const bool any_subtype =
            m.object_subtype == -1 || (m.object_subtype == 0 && type != QX_MODL_BODY_TYPE);
        if (!any_subtype && m.object_subtype != subtype) continue;
        // A face picked under a solid-face detail is skipped only when its body type is known and
        // is not solid. If the body type cannot be found, the face is accepted.
        if (type == QX_MODL_BODY_TYPE && subtype == 2 &&
            (m.detail == QX_UI_DETAIL_SOLID_FACE || m.detail == QX_UI_DETAIL_SOLID_FACE_2)) {
            int body_type = 0;
            if (ui_face_body_type(object, body_type) && body_type != QX_MODL_SOLID_BODY) continue;
        }
        return true;
    }
    return false;
}

int apply_pick(Selection& sel, const Answer& pick) {
    std::vector<std::uint32_t> selected, deselected;
    sel.cursor_view = pick.view;
    sel.cursor = pick.point;
    std::vector<std::uint32_t> objects = pick.objects;
    for (const std::string& name : pick.occurrence_names) {
        // The cursor point is passed for the lookup only when the pick supplied one.
        std::uint32_t tag = ui_occurrence_named(name, pick.cursor_given ? pick.point.data() : nullptr);
        if (tag == 0) {
            note_fault("no component occurrence named " + name + " to pick");
            continue;
        }
        objects.push_back(tag);
    }
    for (std::uint32_t tag : objects) {
        auto at = std::find(sel.objects.begin(), sel.objects.end(), tag);
        if (pick.deselect) {
            // Deselecting a tag that is not selected does nothing and is not reported.
            if (at == sel.objects.end()) continue;
            sel.objects.erase(at);
            ui_set_highlight(tag, false);
            deselected.push_back(tag);
            continue;
        }
        // The earlier push_back makes a tag that appears twice in one pick get added only once.
        if (at != sel.objects.end()) continue; // already selected
        if (!mask_accepts(sel, tag)) {
            transcript_add(TranscriptKind::Selection, "",
                           "object " + std::to_string(tag) + " not selectable (mask)");
            continue;
        }
        if (sel.filter != nullptr) {
            int type[3] = {0, 0, 0};
            ui_object_types(tag, type[0], type[1], type[2]);
            // The filter must return exactly 1 to accept an object. The three-entry array holds
            // the type, subtype and detail found for the tag.
            if (sel.filter(tag, type, sel.user_data, sel.handle) != 1) {
                transcript_add(TranscriptKind::Selection, "",
                               "object " + std::to_string(tag) + " rejected by the filter");
                continue;
            }
        }
        sel.objects.push_back(tag);
        ui_set_highlight(tag, true);
        selected.push_back(tag);
    }
    std::string what =
        pick.deselect ? "deselected " + tags_text(deselected) : "selected " + tags_text(selected);
    transcript_add(TranscriptKind::Selection, "",
                   what + " (view " + std::to_string(pick.view) + ", cursor " + format_point(pick.point) +
                       ")");
    // The callback runs only when something actually changed, and its return value becomes
    // apply_pick's return value.
    if (sel.callback == nullptr || (selected.empty() && deselected.empty())) return 0;
    return sel.callback(int(selected.size()), selected.empty() ? nullptr : selected.data(),
                        int(deselected.size()), deselected.empty() ? nullptr : deselected.data(),
                        sel.user_data, sel.handle);
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string format_number(double value) {
    char buf[64];
    // "%g" keeps six significant digits, so 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

std::string format_point(const std::array<double, 3>& p) {
    std::string out = "(";
    out += format_number(p[0]);
    out += ", ";
    out += format_number(p[1]);
    out += ", ";
    out += format_number(p[2]);
    out += ")";
    return out;
}

// For example, tags {3, 7} give "[3, 7]" and no tags give "[]".
std::string tags_text(const std::vector<std::uint32_t>& tags) {
    std::vector<std::string> parts;
    for (std::uint32_t t : tags)
        parts.push_back(std::to_string(t));
    std::string out = "[";
    out += join(parts, ", ");
    out += "]";
    return out;
}

void copy_bounded(char* out, std::size_t size, const std::string& text) {
    if (out == nullptr || size == 0) return;
    // Longer text is cut to fit, so a size of 1 always yields an empty string.
    std::size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::optional<Answer> take(std::initializer_list<Answer::Kind> kinds, const char* call,
                           const std::string& what_default) {
    Answer* a = front_of(kinds);
    if (a == nullptr) {
        note_default(call, what_default);
        return std::nullopt;
    }
    // The answer is copied before it is popped, because the pointer into the queue is no longer
    // valid after pop_front.
    Answer answer = *a;
    pop_front();
    return answer;
}

} // namespace qx::ui
