// The transcript of everything shown.
#include "qx/transcript.h"

#include "ui/ui_session.h"

namespace qx {

// Gives the bracketed label that transcript_text prints for each kind, and "?" for a value outside
// the enumeration.
const char* transcript_kind_name(TranscriptKind kind) {
    switch (kind) {
    case TranscriptKind::MessageBox:
        return "message";
    case TranscriptKind::Information:
        return "information";
    case TranscriptKind::Warning:
        return "warning";
    case TranscriptKind::Error:
        return "error";
    case TranscriptKind::Question:
        return "question";
    case TranscriptKind::Choice:
        return "choice";
    case TranscriptKind::DialogShown:
        return "dialog shown";
    case TranscriptKind::DialogClosed:
        return "dialog closed";
    case TranscriptKind::DialogEvent:
        return "dialog event";
    case TranscriptKind::StatusLine:
        return "status";
    case TranscriptKind::Prompt:
        return "prompt";
    case TranscriptKind::Cue:
        return "cue";
    case TranscriptKind::Listing:
        return "listing";
    case TranscriptKind::HelpPushed:
        return "help pushed";
    case TranscriptKind::HelpPopped:
        return "help popped";
    case TranscriptKind::Highlight:
        return "highlight";
    case TranscriptKind::TemporaryDisplay:
        return "temporary display";
    case TranscriptKind::FileBox:
        return "file box";
    case TranscriptKind::TextPrompt:
        return "text prompt";
    case TranscriptKind::Selection:
        return "selection";
    case TranscriptKind::Position:
        return "position";
    case TranscriptKind::Editor:
        return "editor";
    case TranscriptKind::CommandClass:
        return "command";
    case TranscriptKind::Default:
        return "default";
    case TranscriptKind::ScriptFault:
        return "script fault";
    }
    return "?";
}

void transcript_add(TranscriptKind kind, const std::string& title, const std::string& text) {
    ui::session().transcript.push_back({kind, title, text});
}

// Returns a reference to the session's vector itself, so a later transcript_add may invalidate it
// or iterators taken from it.
const std::vector<TranscriptEntry>& transcript() {
    return ui::session().transcript;
}

// Starts at index first, so a caller can record transcript().size() first and print only the
// entries added after it; a first at or past the end gives "". Each line looks like "[warning]
// Title: text", and the title part is left out when the title is empty.
std::string transcript_text(std::size_t first) {
    std::string out;
    const auto& all = transcript();
    for (std::size_t i = first; i < all.size(); ++i) {
        const TranscriptEntry& e = all[i];
        out += "[";
        out += transcript_kind_name(e.kind);
        out += "] ";
        if (!e.title.empty()) out += e.title + ": ";
        out += e.text;
        out += "\n";
    }
    return out;
}

// Matches a substring of the text or of the title, and the kind must be equal. An empty text
// matches any entry of that kind.
bool transcript_has(TranscriptKind kind, const std::string& text) {
    for (const TranscriptEntry& e : transcript())
        if (e.kind == kind &&
            (e.text.find(text) != std::string::npos || e.title.find(text) != std::string::npos))
            return true;
    return false;
}

// The same substring test as transcript_has, across entries of every kind.
bool transcript_has_text(const std::string& text) {
    for (const TranscriptEntry& e : transcript())
        if (e.text.find(text) != std::string::npos || e.title.find(text) != std::string::npos) return true;
    return false;
}

// Empties only the transcript; the queued answers and the faults stay.
void clear_transcript() {
    ui::session().transcript.clear();
}

} // namespace qx
