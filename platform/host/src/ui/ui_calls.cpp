// The host's interactive calls outside dialog files, answered by the scripted user.
#include "qx/memory.h"
#include "qx/ui.h"

#include "model/faults.h"
#include "ui/ui_session.h"

#include <algorithm>
#include <cstring>

using namespace qx;

namespace {

using ui::str;

// A null array gives an empty list even when n is positive, so the callers check n and the pointer
// together before they call this.
std::vector<std::string> lines_of(int n, const char* const* lines) {
    std::vector<std::string> out;
    if (lines == nullptr) return out;
    for (int i = 0; i < n; ++i)
        out.push_back(str(lines[i]));
    return out;
}

using ui::take;

// A null output is skipped, so the optional point arguments need no check at the call sites.
void set_point(double* out, const std::array<double, 3>& p) {
    if (out != nullptr) std::copy(p.begin(), p.end(), out);
}

} // namespace

// ---- Lines and windows ----

extern "C" int QX_UI_set_status(const char* text) {
    // Keeps only the latest status but records every call in the transcript, including a repeat of
    // the same text.
    QX_CHECK_FAIL("QX_UI_set_status");
    ui::session().status = str(text);
    transcript_add(TranscriptKind::StatusLine, "", str(text));
    return 0;
}

extern "C" int QX_UI_set_prompt(const char* text) {
    QX_CHECK_FAIL("QX_UI_set_prompt");
    ui::session().prompt = str(text);
    transcript_add(TranscriptKind::Prompt, "", str(text));
    return 0;
}

extern "C" int QX_UI_open_listing_window(void) {
    QX_CHECK_FAIL("QX_UI_open_listing_window");
    // "(opened)" is recorded only when the window changes from closed to open, so a repeated open
    // adds nothing.
    if (!ui::session().listing_open) transcript_add(TranscriptKind::Listing, "", "(opened)");
    ui::session().listing_open = true;
    return 0;
}

extern "C" int QX_UI_write_listing_window(const char* text) {
    QX_CHECK_FAIL("QX_UI_write_listing_window");
    // Writing to a closed window opens it first, so the "(opened)" entry always comes before the
    // first line of text.
    if (!ui::session().listing_open) QX_UI_open_listing_window();
    transcript_add(TranscriptKind::Listing, "", str(text));
    return 0;
}

extern "C" int QX_UI_close_listing_window(void) {
    QX_CHECK_FAIL("QX_UI_close_listing_window");
    if (ui::session().listing_open) transcript_add(TranscriptKind::Listing, "", "(closed)");
    ui::session().listing_open = false;
    return 0;
}

extern "C" int QX_UI_is_listing_window_open(int* is_open) {
    QX_CHECK_FAIL("QX_UI_is_listing_window_open");
    if (is_open == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *is_open = ui::session().listing_open ? 1 : 0;
    return 0;
}

extern "C" int HELP_push_context(const char* context) {
    QX_CHECK_FAIL("HELP_push_context");
    ui::session().help_contexts.push_back(str(context));
    transcript_add(TranscriptKind::HelpPushed, "", str(context));
    return 0;
}

extern "C" int HELP_pop_context(void) {
    QX_CHECK_FAIL("HELP_pop_context");
    auto& stack = ui::session().help_contexts;
    // Popping an empty stack returns an error and records nothing.
    if (stack.empty()) return QX_UI_ERR_NO_HELP_CONTEXT;
    transcript_add(TranscriptKind::HelpPopped, "", stack.back());
    stack.pop_back();
    return 0;
}

extern "C" int QX_UI_show_help_browser(const char* location) {
    QX_CHECK_FAIL("QX_UI_show_help_browser");
    // Recorded under the HelpPushed kind with the title "browser", but the help context stack does
    // not change.
    transcript_add(TranscriptKind::HelpPushed, "browser", str(location));
    return 0;
}

extern "C" int QX_UI_activate_menu_button(const char* button_name) {
    QX_CHECK_FAIL("QX_UI_activate_menu_button");
    transcript_add(TranscriptKind::CommandClass, "menu button", str(button_name));
    return 0;
}

extern "C" int QX_UI_clear_preselection(void) {
    QX_CHECK_FAIL("QX_UI_clear_preselection");
    return 0;
}

// ---- Messages and questions ----

extern "C" int uc1601(const char* message, int option) {
    // Takes no queued answer and does no fail check: it records the message and returns 1 only
    // when option is 1, and 0 otherwise.
    transcript_add(TranscriptKind::MessageBox, "", str(message));
    return option == 1 ? 1 : 0;
}

extern "C" int QX_UI_error_box(const char* text) {
    QX_CHECK_FAIL("QX_UI_error_box");
    transcript_add(TranscriptKind::Error, "", str(text));
    return 0;
}

extern "C" int QX_UI_information_dialog(const char* title, int n_lines, const char* const* lines) {
    QX_CHECK_FAIL("QX_UI_information_dialog");
    if (n_lines < 0 || (n_lines > 0 && lines == nullptr)) return QX_UI_ERR_BAD_ARGUMENT;
    transcript_add(TranscriptKind::Information, str(title), ui::join(lines_of(n_lines, lines), "\n"));
    return 0;
}

extern "C" int QX_UI_warning_dialog(const char* title, int n_lines, const char* const* lines) {
    QX_CHECK_FAIL("QX_UI_warning_dialog");
    if (n_lines < 0 || (n_lines > 0 && lines == nullptr)) return QX_UI_ERR_BAD_ARGUMENT;
    transcript_add(TranscriptKind::Warning, str(title), ui::join(lines_of(n_lines, lines), "\n"));
    return 0;
}

extern "C" int QX_UI_message_dialog(const char* title, int type, int n_lines, const char* const* lines,
                                    const QX_UI_message_buttons_t* buttons, int* response) {
    QX_CHECK_FAIL("QX_UI_message_dialog");
    if (response == nullptr || n_lines < 0 || (n_lines > 0 && lines == nullptr))
        return QX_UI_ERR_BAD_ARGUMENT;
    std::vector<int> responses;
    std::vector<std::string> labels;
    // Up to three buttons are collected, skipping any slot whose label is null, and their
    // responses are kept in step with the labels. For example, with labels Yes, null and No,
    // answer 2 picks No and returns the response of the third slot.
    if (buttons != nullptr) {
        for (int i = 0; i < 3; ++i) {
            if (buttons->label[i] == nullptr) continue;
            labels.push_back(buttons->label[i]);
            responses.push_back(buttons->response[i]);
        }
    }
    // Any type other than error, warning or information is recorded as a question.
    TranscriptKind kind = type == QX_UI_MESSAGE_ERROR         ? TranscriptKind::Error
                          : type == QX_UI_MESSAGE_WARNING     ? TranscriptKind::Warning
                          : type == QX_UI_MESSAGE_INFORMATION ? TranscriptKind::Information
                                                              : TranscriptKind::Question;
    std::string text = ui::join(lines_of(n_lines, lines), "\n");
    if (!labels.empty()) text += " [" + ui::join(labels, "|") + "]";
    *response = 0;
    // With no button or one button, no answer is taken from the queue. A single button returns its
    // own response, and no button returns 0.
    if (labels.size() <= 1) {
        transcript_add(kind, str(title), text);
        if (!labels.empty()) *response = responses.front();
        return 0;
    }
    // An answer number outside 1 to the label count, or no answer at all, counts as dismissed and
    // leaves the response at 0.
    std::optional<Answer> a = take({Answer::Question}, "QX_UI_message_dialog", str(title) + ": dismissed");
    if (a && a->number >= 1 && a->number <= int(labels.size())) {
        *response = responses[a->number - 1];
        text += " -> " + labels[a->number - 1];
    } else {
        text += " -> dismissed";
    }
    transcript_add(kind, str(title), text);
    return 0;
}

extern "C" int QX_UI_keyed_message_box(const char* key, int type, const char* title, const char* text) {
    QX_CHECK_FAIL("QX_UI_keyed_message_box");
    // The key is added in parentheses after the text. Any type other than error or warning is
    // recorded as information.
    TranscriptKind kind = type == QX_UI_MESSAGE_ERROR     ? TranscriptKind::Error
                          : type == QX_UI_MESSAGE_WARNING ? TranscriptKind::Warning
                                                          : TranscriptKind::Information;
    transcript_add(kind, str(title), str(text) + " (" + str(key) + ")");
    return 0;
}

extern "C" int QX_UI_question_dialog(const char* title, int type, int n_lines, const char* const* lines,
                                     int n_buttons, const char* const* labels, int* pressed) {
    QX_CHECK_FAIL("QX_UI_question_dialog");
    if (pressed == nullptr || n_lines < 0 || (n_lines > 0 && lines == nullptr) || n_buttons < 0 ||
        (n_buttons > 0 && labels == nullptr))
        return QX_UI_ERR_BAD_ARGUMENT;
    // The type is ignored. pressed gets the button number from 1 to n_buttons, or 0 when
    // dismissed, so with no buttons every answer counts as dismissed.
    std::vector<std::string> buttons = lines_of(n_buttons, labels);
    std::string text = ui::join(lines_of(n_lines, lines), "\n") + " [" + ui::join(buttons, "|") + "]";
    (void)type;
    *pressed = 0;
    std::optional<Answer> a = take({Answer::Question}, "QX_UI_question_dialog", str(title) + ": dismissed");
    if (a && a->number >= 1 && a->number <= n_buttons) {
        *pressed = a->number;
        text += " -> " + buttons[a->number - 1];
    } else {
        text += " -> dismissed";
    }
    transcript_add(TranscriptKind::Question, str(title), text);
    return 0;
}

extern "C" int QX_UI_choice_box(const char* cue, int n_options, const char* const* options, int preselected,
                                int* choice) {
    QX_CHECK_FAIL("QX_UI_choice_box");
    if (choice == nullptr || n_options < 0 || (n_options > 0 && options == nullptr))
        return QX_UI_ERR_BAD_ARGUMENT;
    std::vector<std::string> texts = lines_of(n_options, options);
    std::string text = str(cue) + " [" + ui::join(texts, "|") + "]";
    // The preselected option shows up only in the transcript; a call with no answer returns -1,
    // not the preselected option.
    if (preselected >= 1 && preselected <= n_options) text += " preselected " + std::to_string(preselected);
    *choice = -1;
    std::optional<Answer> a =
        take({Answer::Choice, Answer::Response}, "QX_UI_choice_box", str(cue) + ": left");
    // A Response answer is taken from the queue but counts as leaving the box, just like an
    // out-of-range choice.
    if (a && a->kind == Answer::Choice && a->number >= 1 && a->number <= n_options) {
        *choice = a->number;
        text += " -> " + texts[a->number - 1];
    } else {
        text += " -> left";
    }
    transcript_add(TranscriptKind::Choice, "", text);
    return 0;
}

// ---- Text and files ----

extern "C" int QX_UI_ask_text(const char* cue, const char* label, char* text, int text_size, int* response) {
    QX_CHECK_FAIL("QX_UI_ask_text");
    if (text == nullptr || text_size < 1 || response == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    // The current contents are read with strnlen bounded by text_size, so a buffer without a
    // terminator is read only up to its end.
    std::string shown =
        str(cue) + " " + str(label) + " = \"" + std::string(text, strnlen(text, size_t(text_size))) + "\"";
    *response = QX_UI_CANCEL;
    std::optional<Answer> a =
        take({Answer::Text, Answer::Response}, "QX_UI_ask_text", str(label) + ": cancelled");
    if (a) {
        *response = a->kind == Answer::Text ? a->response : a->number;
        if (*response == QX_UI_OK && a->kind == Answer::Text) {
            ui::copy_bounded(text, size_t(text_size), a->text);
            shown += " -> \"" + std::string(text) + "\"";
        } else {
            shown += " -> response " + std::to_string(*response);
        }
    }
    transcript_add(TranscriptKind::TextPrompt, str(label), shown);
    return 0;
}

namespace {
// Shared by the three file boxes. file is taken to hold 257 bytes, so at most 256 characters plus
// the terminator, and the response stays QX_UI_FILE_CANCEL when no answer is queued.
int file_box(const char* call, const std::string& kind, const char* title, const char* subtitle,
             const char* filter, const char* default_name, char* file, int* response) {
    if (file == nullptr || response == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    std::string shown = kind + " filter \"" + str(filter) + "\" default \"" + str(default_name) + "\"";
    if (subtitle != nullptr && *subtitle) shown = str(subtitle) + ": " + shown;
    *response = QX_UI_FILE_CANCEL;
    std::optional<Answer> a = take({Answer::File, Answer::Response}, call, str(title) + ": cancelled");
    if (a) {
        *response = a->kind == Answer::File ? a->response : a->number;
        // A path of 257 bytes needs 258 with its terminator, so it is refused outright: the caller
        // gets a cancel response and an emptied buffer.
        if (*response == QX_UI_FILE_OK && a->kind == Answer::File && a->text.size() >= 257) {
            // The box takes no path longer than the caller's buffer: it says so and hands back
            // nothing, never a path cut short (another file's name).
            transcript_add(TranscriptKind::MessageBox, str(title),
                           "The path is too long (" + std::to_string(a->text.size()) +
                               " bytes; at most 256): " + a->text);
            *response = QX_UI_FILE_CANCEL;
            file[0] = '\0';
            shown += " -> path too long: response " + std::to_string(*response);
        } else if (*response == QX_UI_FILE_OK && a->kind == Answer::File) {
            // Only this branch and the too-long branch write to file, so any other response leaves
            // the caller's buffer untouched.
            ui::copy_bounded(file, 257, a->text);
            shown += " -> " + std::string(file);
        } else {
            shown += " -> response " + std::to_string(*response);
        }
    }
    transcript_add(TranscriptKind::FileBox, str(title), shown);
    return 0;
}
} // namespace

extern "C" int QX_UI_file_box(const char* title, const char* subtitle, const char* filter,
                              const char* default_name, char file[257], int* response) {
    QX_CHECK_FAIL("QX_UI_file_box");
    return file_box("QX_UI_file_box", "file", title, subtitle, filter, default_name, file, response);
}

extern "C" int QX_UI_open_part_box(const char* title, const char* filter, const char* default_name,
                                   char file[257], int* response) {
    QX_CHECK_FAIL("QX_UI_open_part_box");
    return file_box("QX_UI_open_part_box", "open part", title, nullptr, filter, default_name, file, response);
}

extern "C" int QX_UI_create_part_box(const char* title, const char* filter, const char* default_name,
                                     char file[257], int* response) {
    QX_CHECK_FAIL("QX_UI_create_part_box");
    return file_box("QX_UI_create_part_box", "new part", title, nullptr, filter, default_name, file,
                    response);
}

// ---- Points, positions, rectangles ----

namespace {
// Shared by the specify and drag calls. The response starts as QX_UI_POS_CANCEL, and a Response
// answer ends the call without running the motion callback.
int screen_position(const char* call, const char* cue, const double* start, QX_UI_motion_f motion,
                    void* motion_data, double* screen_pos, unsigned int* view, int* response) {
    if (response == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    transcript_add(TranscriptKind::Cue, "", str(cue));
    *response = QX_UI_POS_CANCEL;
    std::optional<Answer> a = take({Answer::Position, Answer::Response}, call, str(cue) + ": cancelled");
    if (!a) return 0;
    if (a->kind == Answer::Response) {
        *response = a->number;
        transcript_add(TranscriptKind::Position, "", "response " + std::to_string(*response));
        return 0;
    }
    if (motion != nullptr) {
        std::vector<std::array<double, 3>> moves = a->motion;
        // An answer with no motion points still runs the callback once at start when a start is
        // given (the drag call). The specify call passes no start, so with no motion points its
        // callback never runs.
        if (moves.empty() && start != nullptr) moves.push_back({start[0], start[1], start[2]});
        for (auto& p : moves)
            motion(p.data(), a->view, motion_data);
    }
    *response = a->response;
    // The position and the view are written only for a picked or entered response, but the
    // transcript records the answer's point whatever the response is.
    if (*response == QX_UI_POS_PICKED || *response == QX_UI_POS_ENTERED) {
        set_point(screen_pos, a->point);
        if (view != nullptr) *view = a->view;
    }
    transcript_add(TranscriptKind::Position, "",
                   ui::format_point(a->point) + " in view " + std::to_string(a->view) + ", response " +
                       std::to_string(*response));
    return 0;
}
} // namespace

extern "C" int QX_UI_specify_screen_position(const char* cue, QX_UI_motion_f motion, void* motion_data,
                                             double screen_pos[3], unsigned int* view, int* response) {
    QX_CHECK_FAIL("QX_UI_specify_screen_position");
    return screen_position("QX_UI_specify_screen_position", cue, nullptr, motion, motion_data, screen_pos,
                           view, response);
}

extern "C" int QX_UI_drag_screen_position(const char* cue, const double start[3], QX_UI_motion_f motion,
                                          void* motion_data, double screen_pos[3], unsigned int* view,
                                          int* response) {
    QX_CHECK_FAIL("QX_UI_drag_screen_position");
    return screen_position("QX_UI_drag_screen_position", cue, start, motion, motion_data, screen_pos, view,
                           response);
}

extern "C" int QX_UI_specify_rectangle(const char* cue, double corner1[3], double corner2[3],
                                       unsigned int* view, int* response) {
    QX_CHECK_FAIL("QX_UI_specify_rectangle");
    if (response == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    transcript_add(TranscriptKind::Cue, "", str(cue));
    *response = QX_UI_POS_CANCEL;
    std::optional<Answer> a =
        take({Answer::Rectangle, Answer::Response}, "QX_UI_specify_rectangle", str(cue) + ": cancelled");
    if (!a) return 0;
    *response = a->kind == Answer::Rectangle ? a->response : a->number;
    // A Response answer and any other response skip the corners and the view, which keep whatever
    // the caller passed in.
    if (a->kind == Answer::Rectangle && (*response == QX_UI_POS_PICKED || *response == QX_UI_POS_ENTERED)) {
        set_point(corner1, a->point);
        set_point(corner2, a->point2);
        if (view != nullptr) *view = a->view;
        transcript_add(TranscriptKind::Position, "",
                       "rectangle " + ui::format_point(a->point) + " " + ui::format_point(a->point2));
    } else {
        transcript_add(TranscriptKind::Position, "", "rectangle: response " + std::to_string(*response));
    }
    return 0;
}

extern "C" int QX_UI_point_construct(const char* cue, int* method, unsigned int* point_object,
                                     double point[3], int* response) {
    QX_CHECK_FAIL("QX_UI_point_construct");
    // point is required here, unlike method and point_object. point_object is set to 0 before the
    // answer is taken, so a cancel still leaves it defined.
    if (response == nullptr || point == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    transcript_add(TranscriptKind::Cue, "", str(cue));
    if (point_object != nullptr) *point_object = 0;
    *response = QX_UI_POINT_CANCEL;
    std::optional<Answer> a =
        take({Answer::Point, Answer::Response}, "QX_UI_point_construct", str(cue) + ": cancelled");
    if (!a) return 0;
    *response = a->kind == Answer::Point ? a->response : a->number;
    if (a->kind == Answer::Point && *response == QX_UI_POINT_OK) {
        set_point(point, a->point);
        if (method != nullptr && a->method >= 0) *method = a->method;
        if (point_object != nullptr) *point_object = a->point_object;
        transcript_add(TranscriptKind::Position, "", "point " + ui::format_point(a->point));
    } else {
        transcript_add(TranscriptKind::Position, "", "point: response " + std::to_string(*response));
    }
    return 0;
}

extern "C" int QX_UI_point_subfunction(const char* cue, int* method, double point[3]) {
    // Takes no fail check and gives its result as a legacy return code rather than through a
    // response argument: QX_UI_POINT_BACK becomes the legacy back code, and every other non-OK
    // outcome becomes cancel.
    transcript_add(TranscriptKind::Cue, "", str(cue));
    std::optional<Answer> a =
        take({Answer::Point, Answer::Response}, "QX_UI_point_subfunction", str(cue) + ": cancelled");
    if (!a) return QX_UI_LEGACY_CANCEL;
    int response = a->kind == Answer::Point ? a->response : a->number;
    if (a->kind == Answer::Point && response == QX_UI_POINT_OK) {
        set_point(point, a->point);
        if (method != nullptr && a->method >= 0) *method = a->method;
        transcript_add(TranscriptKind::Position, "", "point " + ui::format_point(a->point));
        return QX_UI_LEGACY_GIVEN;
    }
    transcript_add(TranscriptKind::Position, "", "point: response " + std::to_string(response));
    return response == QX_UI_POINT_BACK ? QX_UI_LEGACY_BACK : QX_UI_LEGACY_CANCEL;
}

extern "C" int uc1616(const char* cue, double position[3]) {
    transcript_add(TranscriptKind::Cue, "", str(cue));
    std::optional<Answer> a = take({Answer::Position, Answer::Response}, "uc1616", str(cue) + ": cancelled");
    if (!a) return QX_UI_LEGACY_CANCEL;
    // Works like QX_UI_point_subfunction but with the position response codes: picked or entered
    // gives the legacy given code, back gives the legacy back code, and anything else gives
    // cancel.
    int response = a->kind == Answer::Position ? a->response : a->number;
    if (a->kind == Answer::Position && (response == QX_UI_POS_PICKED || response == QX_UI_POS_ENTERED)) {
        set_point(position, a->point);
        transcript_add(TranscriptKind::Position, "", ui::format_point(a->point));
        return QX_UI_LEGACY_GIVEN;
    }
    transcript_add(TranscriptKind::Position, "", "response " + std::to_string(response));
    return response == QX_UI_POS_BACK ? QX_UI_LEGACY_BACK : QX_UI_LEGACY_CANCEL;
}

// ---- Dialogs of the host's own ----

extern "C" int QX_KQ_ui_create_annotation_editor(const char* title, int mode, int n_lines,
                                                 const char* const* lines, int* n_lines_out,
                                                 char*** lines_out) {
    QX_CHECK_FAIL("QX_KQ_ui_create_annotation_editor");
    if (n_lines_out == nullptr || lines_out == nullptr || n_lines < 0 || (n_lines > 0 && lines == nullptr))
        return QX_UI_ERR_BAD_ARGUMENT;
    *n_lines_out = 0;
    *lines_out = nullptr;
    std::string shown = "mode " + std::to_string(mode) + " [" + ui::join(lines_of(n_lines, lines), "|") + "]";
    std::optional<Answer> a = take({Answer::Lines, Answer::Response}, "QX_KQ_ui_create_annotation_editor",
                                   str(title) + ": cancelled");
    // Only a Lines answer returns lines; a Response answer counts as cancelled. An empty list
    // returns 0 lines and a null pointer, and no array is allocated.
    if (a && a->kind == Answer::Lines) {
        std::vector<const char*> ptrs;
        for (const auto& l : a->lines)
            ptrs.push_back(l.c_str());
        *n_lines_out = int(ptrs.size());
        *lines_out = ptrs.empty() ? nullptr : host_string_array(ptrs.data(), int(ptrs.size()));
        shown += " -> [" + ui::join(a->lines, "|") + "]";
    } else {
        shown += " -> cancelled";
    }
    transcript_add(TranscriptKind::Editor, str(title), shown);
    return 0;
}

extern "C" int QX_KQ_ui_create_properties_dialog(int count, const unsigned int* objects, int* response) {
    QX_CHECK_FAIL("QX_KQ_ui_create_properties_dialog");
    if (count < 0 || (count > 0 && objects == nullptr)) return QX_UI_ERR_BAD_ARGUMENT;
    std::vector<unsigned int> tags(objects, objects + count);
    std::optional<Answer> a =
        take({Answer::Response}, "QX_KQ_ui_create_properties_dialog", "properties: cancelled");
    // With nothing queued, 3 is reported as the response. The response output is optional here,
    // unlike in the reposition dialog.
    int r = a ? a->number : 3;
    if (response != nullptr) *response = r;
    transcript_add(TranscriptKind::Editor, "Properties",
                   ui::tags_text(tags) + " response " + std::to_string(r));
    return 0;
}

extern "C" int QX_KQ_create_reposition_dialog(int* response, int count, const unsigned int* occurrences) {
    QX_CHECK_FAIL("QX_KQ_create_reposition_dialog");
    if (response == nullptr || count < 0 || (count > 0 && occurrences == nullptr))
        return QX_UI_ERR_BAD_ARGUMENT;
    std::vector<unsigned int> tags(occurrences, occurrences + count);
    std::optional<Answer> a =
        take({Answer::Response}, "QX_KQ_create_reposition_dialog", "reposition: cancelled");
    *response = a ? a->number : 3;
    transcript_add(TranscriptKind::Editor, "Reposition Component",
                   ui::tags_text(tags) + " response " + std::to_string(*response));
    return 0;
}

extern "C" int QX_zb_assem_mate(int option) {
    QX_CHECK_FAIL("QX_zb_assem_mate");
    // Only records the option. No queued answer is taken, so a Mating answer is not consumed by
    // this call.
    transcript_add(TranscriptKind::CommandClass, "mating", "option " + std::to_string(option));
    return 0;
}
