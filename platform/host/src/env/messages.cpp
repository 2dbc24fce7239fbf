// The host's messages: the fail-message table (host code -> text), message translation and the
// error log.
#include "qx/session.h"

#include "core_model/core.h"
#include "model/faults.h"
#include "qx/memory.h"

#include <map>
#include <mutex>

namespace qx {
namespace {

// Texts of the host codes the library meets. The other areas of the host add theirs through
// register_fail_message.
const std::map<int, std::string>& built_in_messages() {
    // Built once on first use. known_message consults registered texts and core_error_text before
    // this table, so both can cover or override its codes.
    static const std::map<int, std::string> table = {
        {0, "No error"},
        {QX_ERR_NO_MEMORY, "Not enough memory"},
        {QX_ERR_SESSION_NOT_OPEN, "No programming session is open"},
        {QX_ERR_BAD_ARGUMENT, "Invalid argument"},
        // Files (qx/files.h).
        {700201, "File not found"},
        {700202, "File already exists"},
        {700203, "Directory not found"},
        {700204, "File access denied"},
        {700205, "Invalid file specification"},
        {700206, "Drive not available"},
        {700207, "Not a directory"},
        {700208, "Is a directory"},
        {700209, "File is read-only"},
        {700210, "File specification too long"},
        {700211, "Invalid directory scan"},
        {700212, "File is in use by another program"},
        {700213, "Directory is not empty"},
        {700214, "Not a plain file"},
        {700215, "The disk is full"},
        {700216, "File is too large"},
        {700217, "The disk did not confirm the write of the folder"},
        {700218, "Another session is writing into the folder"},
        {700219, "The folder's lock file .~lock~ is not one a session made: remove it"},
        // Environment, customer defaults, registry, processes (qx/environment.h).
        {700301, "Customer default not found"},
        {700302, "Customer default has an invalid value"},
        {700303, "Registry entry not found"},
        {700304, "Program could not be started"},
        {700305, "Program ended with an error"},
        {700306, "Invalid program name"},
        // Tag lists (qx/taglist.h).
        {700401, "Invalid list"},
        {700402, "List index out of range"},
        {700403, "Item is not in the list"},
        // Expressions (qx/expressions.h).
        {1050001, "Syntax error in expression"},
        {1050002, "Object is not an expression"},
        {1050003, "Expression refers to an undefined name"},
        {1050004, "Part referenced by the expression is not loaded"},
        {1050005, "Expression holds an unresolved token"},
        {1050006, "Text expression has no number value"},
        {1050007, "Arithmetic error in expression"},
        {1050008, "Invalid expression name"},
        {1050009, "Expression name already exists"},
        {1050010, "Expression is still in use"},
        {1050011, "No such part"},
        {1050012, "Invalid argument"},
        {1050013, "Model update is locked"},
        {1050014, "Expression refers back to itself"},
        // Modeling codes the library tells apart.
        {660018, "Tool body does not intersect the target body"},
        {670028, "Operation would consume the target body"},
        {670030, "Offset of the face is not possible"},
        // Drafting (qx/drafting.h).
        {960001, "Invalid drafting object"},
        {960002, "Invalid argument to a drafting call"},
        {960003, "A drawing or view of that name already exists"},
        {960004, "No drawing or view of that name"},
        {960005, "There is no displayed or work part"},
        {960006, "Index out of range"},
        {960007, "There is no current drawing"},
        {960008, "Cannot read the part file"},
        {960009, "The part has no parts list"},
        {960010, "A run-time library could not be loaded"},
        // Positioning (qx/positioning.h).
        {640001, "The moving component is missing"},
        {640002, "The object cannot be positioned on"},
        {640003, "Object is not an occurrence"},
        {640008, "The offset of the constraint does not evaluate"},
        {640010, "Object is not a constraint"},
        {640011, "Invalid constraint type"},
        {1185027, "Clearance analysis has no results"},
        {875027, "Invalid object"},
        {875028, "Object is not a face"},
        {875029, "Not enough memory for the face loops"},
        {875288, "Face has no geometry"},
        {1105024, "Part of the occurrence is not loaded"},
    };
    return table;
}

// Run-time message state, shared by every entry point below under one lock.
struct Messages {
    std::mutex lock;
    // Texts added by register_fail_message. They take precedence over the core's texts and the
    // built-in ones.
    std::map<int, std::string> registered;
    // Entries from log_error and the QX_LOG_write_* calls, kept in call order.
    std::vector<ErrorLogEntry> log;
    // Each text passed to QX_MSG_translate, read back through translated_texts.
    std::vector<std::string> translated;
};
Messages& messages() {
    // Allocated once and never destroyed, so it stays reachable during static teardown.
    static Messages* m = new Messages();
    return *m;
}

struct ResetMessages {
    ResetMessages() {
        // Registered texts belong to the host's areas and stay; the logs start over.
        register_reset_hook([] {
            Messages& m = messages();
            std::lock_guard<std::mutex> guard(m.lock);
            m.log.clear();
            m.translated.clear();
        });
    }
} reset_messages_at_host_reset;

// Lookup order is the registered texts, then core_error_text, then the built-in table. When none
// knows the code, the result is false and the text is "Unknown error code N", so 42 gives "Unknown
// error code 42".
bool known_message(int code, std::string& text) {
    {
        // The lock covers only the registered map, so core_error_text and the table lookup run
        // without it.
        Messages& m = messages();
        std::lock_guard<std::mutex> guard(m.lock);
        auto it = m.registered.find(code);
        if (it != m.registered.end()) {
            text = it->second;
            return true;
        }
    }
    if (const char* core = core_error_text(code)) {
        text = core;
        return true;
    }
    auto it = built_in_messages().find(code);
    if (it == built_in_messages().end()) {
        text = "Unknown error code " + std::to_string(code);
        return false;
    }
    text = it->second;
    return true;
}

} // namespace

// A later call for the same code replaces the earlier text, and a code from the built-in table can
// be overridden this way.
void register_fail_message(int code, std::string text) {
    Messages& m = messages();
    std::lock_guard<std::mutex> guard(m.lock);
    m.registered[code] = std::move(text);
}

// Whether the code is known is discarded, so an unknown code still yields its "Unknown error code"
// text.
std::string fail_message(int code) {
    std::string text;
    known_message(code, text);
    return text;
}

// Returns a copy, taken under the lock.
std::vector<ErrorLogEntry> error_log() {
    Messages& m = messages();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.log;
}

void log_error(int code, const std::string& source, const std::string& text) {
    Messages& m = messages();
    std::lock_guard<std::mutex> guard(m.lock);
    m.log.push_back({code, source, text});
}

// Clears only the log; the translated texts stay.
void clear_error_log() {
    Messages& m = messages();
    std::lock_guard<std::mutex> guard(m.lock);
    m.log.clear();
}

std::vector<std::string> translated_texts() {
    Messages& m = messages();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.translated;
}

} // namespace qx

// Returns 1 for an unknown code and still writes the fallback text. A null buffer gives
// QX_ERR_BAD_ARGUMENT.
extern "C" int QX_get_fail_message(int code, char* message) {
    if (message == nullptr) return QX_ERR_BAD_ARGUMENT;
    std::string text;
    bool known = qx::known_message(code, text);
    qx::copy_to_buffer(message, QX_FAIL_MESSAGE_BUFSIZE, text);
    return known ? 0 : 1;
}

// No translation takes place: the same pointer is returned and a copy of the text is recorded. A
// null text gives a literal empty string and is not recorded.
extern "C" const char* QX_MSG_translate(const char* text) {
    if (text == nullptr) return "";
    qx::Messages& m = qx::messages();
    std::lock_guard<std::mutex> guard(m.lock);
    m.translated.emplace_back(text);
    return text;
}

extern "C" int QX_LOG_write_line(const char* text) {
    QX_CHECK_FAIL("QX_LOG_write_line");
    qx::Messages& m = qx::messages();
    std::lock_guard<std::mutex> guard(m.lock);
    // A plain line is logged with code 0 and an empty source.
    m.log.push_back({0, "", text != nullptr ? text : ""});
    return 0;
}

extern "C" int QX_LOG_write_error(int code, const char* source, const char* text) {
    QX_CHECK_FAIL("QX_LOG_write_error");
    qx::Messages& m = qx::messages();
    std::lock_guard<std::mutex> guard(m.lock);
    // A null source or text is logged as empty text.
    m.log.push_back({code, source != nullptr ? source : "", text != nullptr ? text : ""});
    return 0;
}
