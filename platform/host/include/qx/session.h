/* The host programming session, the application, the host's messages (fail-message lookup and
   translation), its error log and its debug switches. */
#ifndef QX_SESSION_H
#define QX_SESSION_H

#ifdef __cplusplus
extern "C" {
#endif

/* Host codes of this area. */
enum QX_SESSION_error_e {
    QX_ERR_NO_MEMORY = 700001,        /* memory could not be had */
    QX_ERR_SESSION_NOT_OPEN = 700101, /* closing a session that is not open */
    QX_ERR_BAD_ARGUMENT = 700102      /* a required argument is missing or out of range */
};

/* Programming sessions nest: every open must be matched by a close. Open may be made to fail by a
   test (the session then stays as it was). Closing with none open answers
   QX_ERR_SESSION_NOT_OPEN and is counted as an unbalanced close. */
int QX_SESSION_open(void);
int QX_SESSION_close(void);
/* 1 when at least one session is open, else 0. */
int QX_SESSION_is_open(void);

/* Test side: the nesting depth now (0 when every open was closed), and the number of closes
   that had no open session since the last reset. */
int QX_TEST_ask_session_depth(void);
int QX_TEST_ask_unbalanced_closes(void);

/* The host's user function: a bracket the host may grant (enter fails when it does not; tests
   refuse it through failure injection). Enter and leave nest and must balance like sessions;
   leaving with none entered answers QX_ERR_SESSION_NOT_OPEN. */
int QX_SESSION_enter_user_function(void);
int QX_SESSION_leave_user_function(void);
int QX_TEST_ask_user_function_depth(void);

/* The host's part-modification messages (on in a fresh session). */
int QX_SESSION_ask_part_messages(int* on);
int QX_SESSION_set_part_messages(int on);

/* The application module the user is in. Drafting is 1; 48 is the second drafting module;
   modeling is the default. */
enum QX_APP_module_e { QX_APP_DRAFTING = 1, QX_APP_MODELING = 2, QX_APP_DRAFTING_SHEETS = 48 };
/* 1 when `application` is the current module, else 0. */
int APP_is_current_application(int application);
int QX_APP_ask_current_module(int* module);
int QX_APP_set_current_module(int module);

/* The tooling application code (1 mold, 2 die, 3, 4 electrode, 5 ...); 1 in a fresh session. */
int QX_APP_ask_application_code(int* code);
int QX_APP_set_application_code(int code);

/* Fail messages: the text of a host code in a buffer of QX_FAIL_MESSAGE_BUFSIZE bytes (132
   characters and the terminator; longer texts are cut). Any code gets a text: a code the host
   does not know gives "Unknown error code <n>" and the answer 1; a known one answers 0. */
#define QX_FAIL_MESSAGE_BUFSIZE 133
int QX_get_fail_message(int code, char* message);

/* Message translation: the one place every shown text passes. This host shows the texts as
   given: the answer is `text` itself (NULL gives ""). */
const char* QX_MSG_translate(const char* text);

/* The host's error log: a plain line, or an error with its code and the module it came from. */
int QX_LOG_write_line(const char* text);
int QX_LOG_write_error(int code, const char* source, const char* text);

/* Debug switches: the debug system (off by default) and named debug flags (e.g. "TQMOLD"). */
int QX_DEBUG_is_system_on(void);
int QX_DEBUG_ask_flag(const char* name);
void QX_DEBUG_set_system(int on);
void QX_DEBUG_set_flag(const char* name, int on);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>
#include <vector>
namespace qx {

struct SessionCounts {
    int depth = 0;             // open sessions now
    int opens = 0;             // successful opens
    int closes = 0;            // matched closes
    int unbalanced_closes = 0; // closes with no open session
    int failed_opens = 0;      // opens refused (failure injection)
};
SessionCounts session_counts();

// Adds (or replaces) the text of a host code; the areas of the host register their codes.
void register_fail_message(int code, std::string text);
// The text of a code as QX_get_fail_message gives it, uncut.
std::string fail_message(int code);

// The tooling application code and the current module, for the other areas of the host.
int application_code();
int current_module();

// The error log, oldest first; code 0 and an empty source for plain lines.
struct ErrorLogEntry {
    int code = 0;
    std::string source;
    std::string text;
};
std::vector<ErrorLogEntry> error_log();
// Adds an entry to the error log, as QX_LOG_write_error does for the library.
void log_error(int code, const std::string& source, const std::string& text);
void clear_error_log();

// Every text that went through QX_MSG_translate, in order (tests check what was translated).
std::vector<std::string> translated_texts();

} // namespace qx
#endif

#endif
