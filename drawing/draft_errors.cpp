// Drafting error codes: their fixed texts, the pending extra line and the message box.
#include "ortzcomint/drafting.h"

#include "core/host_helpers.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cstring>
#include <string>

namespace {

// One row of the drafting code table: a code and its fixed English text.
struct ErrorText {
    int code;
    const char* text;
};

// The table is searched row by row by exact code, and it covers 3140001 to 3140018.
constexpr ErrorText kErrorTable[] = {
    {3140001, "No active part"},
    {3140002, "Cannot set mold assembly top part"},
    {3140003, "Template does not exist for the specified drawing size and units"},
    {3140004, "Parts list does not exist"},
    {3140005, "Parts list is not created"},
    {3140006, "Core View does not exist"},
    {3140007, "Part In Checkpoint Format"},
    {3140008, "Part Failed Revision Check"},
    {3140009, "No Pattern Data In Part"},
    {3140010, "Invalid Pattern Name"},
    {3140011, "Part File exists"},
    {3140012, "Part File does not exist"},
    {3140013, "Part File is not master model"},
    {3140014, "No visible objects in core view.  Section View cannot be created"},
    {3140015, "Selected Objects are not supported for this operation"},
    {3140016, "To use this command, change application to Drafting."},
    {3140017, "Hole Report functionality could not identify holes in the part"},
    {3140018, "Cannot set Progressive Die assembly top part"},
};
constexpr const char* kUnknownError = "Unknown Error in Cavora Drafting";
// Codes below this go to the shared failure texts. Codes from it up that have no row, such as
// 3140000 or 3140019, get kUnknownError.
constexpr int kFirstDraftingCode = 3140000;

// The extra line shown under the next message (132 characters and the terminator).
char s_pending_line[QX_NAME_BUFSIZE] = "";

std::string text_of(int code) {
    if (code < kFirstDraftingCode) {
        const std::string message = ortz::fail_text(code);
        return message;
    }
    for (const ErrorText& row : kErrorTable) {
        if (row.code == code) return row.text;
    }
    return kUnknownError;
}

} // namespace

// A null buffer is ignored. The text is cut to KQ_DR_ERROR_TEXT_BUFSIZE.
extern "C" void KQ_DR_ERROR_get_message(int code, char* text) {
    if (text == nullptr) return;
    qx::copy_to_buffer(text, KQ_DR_ERROR_TEXT_BUFSIZE, text_of(code));
}

extern "C" void KQ_DR_ERROR_set_string(int code, char* text) {
    std::string message = text_of(code);
    // The pending line is appended after a newline. It is then cleared even when text is null, so
    // it goes with one message only.
    if (s_pending_line[0] != '\0') {
        message += '\n';
        message += s_pending_line;
    }
    s_pending_line[0] = '\0';
    if (text != nullptr) qx::copy_to_buffer(text, KQ_DR_ERROR_MESSAGE_BUFSIZE, message);
}

// Stores the line for the next message, cut to the buffer and replacing any line already pending.
// Null leaves the pending line as it is.
extern "C" void KQ_DR_ERROR_set_buf(const char* text) {
    if (text == nullptr) return;
    qx::copy_to_buffer(s_pending_line, sizeof s_pending_line, text);
}

// The buffer is zeroed, filled through KQ_DR_ERROR_set_string, which consumes the pending line,
// and then shown with uc1601.
extern "C" void KQ_DR_ERROR_note(int code) {
    char message[KQ_DR_ERROR_MESSAGE_BUFSIZE];
    std::memset(message, 0, sizeof message);
    KQ_DR_ERROR_set_string(code, message);
    uc1601(message, 1);
}
