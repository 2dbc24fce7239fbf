// The transcript: everything a person in front of the host would have seen, in order.
//
// Message boxes, dialogs shown and closed (with their response), status line, prompts and cue
// lines, the listing window, help contexts pushed and popped, highlight changes, temporary display
// objects, and every interactive call that got no scripted answer. Tests assert on it; ortzhost
// prints it. The transcript is not part of the model: an undo leaves it alone, and
// QX_TEST_reset_host() empties it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qx {

enum class TranscriptKind {
    MessageBox,   // plain message box
    Information,  // information dialog (title, lines)
    Warning,      // warning dialog (title, lines)
    Error,        // error box
    Question,     // question dialog; text holds the lines, then the buttons and the answer
    Choice,       // choice box
    DialogShown,  // title = dialog file; text = the dialog's title
    DialogClosed, // title = dialog file; text = "response N"
    DialogEvent,  // a scripted event done in an open dialog (title = dialog file)
    StatusLine,
    Prompt,  // prompt line
    Cue,     // cue of a selection, position or point request
    Listing, // a line written to the listing window (also its opening and closing)
    HelpPushed,
    HelpPopped,
    Highlight, // text = "on <tag>" or "off <tag>"
    TemporaryDisplay,
    FileBox,
    TextPrompt,
    Selection,    // a pick or selection answered (objects, view, cursor)
    Position,     // a screen position, point or rectangle answered
    Editor,       // annotation editor, properties and reposition dialogs
    CommandClass, // environment switches, event loop, command classes started and ended
    Default,      // an interactive call got no scripted answer: text tells the default taken
    ScriptFault,  // a scripted event that could not be done (unknown item, insensitive button ...)
};

struct TranscriptEntry {
    TranscriptKind kind;
    std::string title;
    std::string text;
};

// Short lower-case name of a kind ("message", "dialog shown", "status" ...), as printed.
const char* transcript_kind_name(TranscriptKind kind);

// Appends an entry. Other areas of the host record what they show (temporary display objects,
// highlight changes) through this call.
void transcript_add(TranscriptKind kind, const std::string& title, const std::string& text);

// All entries since the last reset, in order.
const std::vector<TranscriptEntry>& transcript();

// One line per entry from `first` on: "[kind] title: text" (without "title: " when untitled).
std::string transcript_text(std::size_t first = 0);

// Whether an entry of this kind contains `text` (any kind when kind_matters is false).
bool transcript_has(TranscriptKind kind, const std::string& text);
bool transcript_has_text(const std::string& text);

void clear_transcript();

} // namespace qx
