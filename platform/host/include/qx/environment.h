/* The host's environment: environment variables, customer defaults, the registry and the start
   of other programs. These are settings of the session: an undo does not change them; a host
   reset (QX_TEST_reset_host) brings them back to their seeds. */
#ifndef QX_ENVIRONMENT_H
#define QX_ENVIRONMENT_H

#include "qx/session.h" /* QX_ERR_BAD_ARGUMENT */

#ifdef __cplusplus
extern "C" {
#endif

/* Host codes of this area. */
enum QX_ENV_error_e {
    QX_ERR_DEFAULT_NOT_FOUND = 700301, /* no customer default of that name */
    QX_ERR_DEFAULT_BAD_VALUE = 700302, /* its text does not read as the type asked */
    QX_ERR_REG_NOT_FOUND = 700303,     /* no registry value of that key and name */
    QX_ERR_PROC_NOT_STARTED = 700304,  /* the program could not be started */
    QX_ERR_PROC_FAILED = 700305,       /* the program ended with a non-zero status */
    QX_ERR_PROC_BAD_NAME = 700306      /* empty or unusable program name */
};

/* ---- Environment variables -------------------------------------------------------------
   Seeded from the process's environment; names compare without regard to case. */

/* *value points to the variable's text, or is NULL when it is not defined (answer 0 in both
   cases). The text belongs to the host and stays valid until the host is reset. */
int QX_ENV_translate_variable(const char* name, char** value);
/* Sets a variable; a NULL value removes it. */
int QX_ENV_set_variable(const char* name, const char* value);

/* ---- Customer defaults -------------------------------------------------------------------
   A store of texts keyed by name (the case of a name matters). The typed reads leave the
   caller's preset in place when the key is missing (QX_ERR_DEFAULT_NOT_FOUND) or its text does
   not read as the type (QX_ERR_DEFAULT_BAD_VALUE). */
enum QX_DEFAULT_type_e {
    QX_DEFAULT_TEXT = 0,    /* char buffer, `size` bytes */
    QX_DEFAULT_INTEGER = 1, /* int */
    QX_DEFAULT_COLOUR = 3,  /* int */
    QX_DEFAULT_LOGICAL = 5, /* int 0/1: "1" "0" "true" "false" "yes" "no" "on" "off" (any case) */
    QX_DEFAULT_REAL = 6,    /* double */
    QX_DEFAULT_LIST = 7     /* comma list read as one text, like QX_DEFAULT_TEXT */
};

/* Reads a default as `type` into `value` (`size`: bytes of a text buffer, else ignored). A
   text longer than the buffer is cut. */
int QX_DEFAULTS_ask_value(const char* name, int type, void* value, int size);
int QX_DEFAULTS_ask_integer(const char* name, int* value);
int QX_DEFAULTS_ask_logical(const char* name, int* value);
int QX_DEFAULTS_ask_real(const char* name, double* value);
int QX_DEFAULTS_ask_text(const char* name, char* buffer, int size);
/* Sets a default's text; a NULL text removes it. */
int QX_DEFAULTS_set_value(const char* name, const char* text);
/* Reads "name=value" lines of a file into the store (blank lines and lines starting with "!" or
   "#" are skipped; blanks around name and value dropped). Only a plain file of at most 4 MB is
   read: QX_ERR_FILE_NOT_FOUND, QX_ERR_FILE_IS_FOLDER, QX_ERR_FILE_NOT_PLAIN (a pipe, a device),
   QX_ERR_FILE_TOO_LARGE or QX_ERR_FILE_ACCESS, and nothing of it is taken. */
int QX_DEFAULTS_load_file(const char* spec);

/* ---- Registry ------------------------------------------------------------------------------
   In memory. Key and value name compare without regard to case, and a value name may carry
   sub-keys ("Excel\InstallRoot\path"). Seeded so that the spreadsheet program's install folder
   (key "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Office", value "BinDirPath") and the system root
   ("HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT", "SystemRoot") are found. */
int QX_REG_ask_value(const char* key, const char* name, char* buffer, int size);
/* Sets a value; a NULL value removes it. */
int QX_REG_set_value(const char* key, const char* name, const char* value);

/* ---- Starting programs ---------------------------------------------------------------------
   Nothing is ever executed. Every start is recorded. The spreadsheet program ("excel.exe", in any
   folder) hands its workbook to the runner that the sibling library installs, which carries out
   the workbook's instruction block; every other program only gets recorded. The status of a
   start is the runner's answer, or the status a test scripted for it, else 0. */

/* Starts a command line (program, then arguments; a program or argument holding blanks is
   enclosed in double quotes). With `wait` the start returns when the program ended and *status
   is its exit status; otherwise *status is 0. */
int QX_PROC_spawn(const char* command_line, int wait, int* status);
/* Interprets a status of QX_PROC_spawn: 0 when the program ended well, QX_ERR_PROC_FAILED else. */
int QX_PROC_ask_spawn_status(int status);

typedef struct QX_PROC_spawn_options_s {
    int wait;     /* return when the program ended */
    int hidden;   /* start without a window */
    int detached; /* not bound to the host's session */
    int reserved;
} QX_PROC_spawn_options_t;

/* Options all 0. */
void QX_PROC_init_spawn_options(QX_PROC_spawn_options_t* options);
/* Starts a program with one file argument (NULL: none) under the options. */
int QX_PROC_spawn_program(const char* program, const QX_PROC_spawn_options_t* options,
                          const char* file_argument, int* status);
/* Formats a program name into `out` (QX_FILE_SPEC_BUFSIZE bytes): option 1 as given, 2 in double
   quotes, 3 in double quotes only when it holds a blank (a command-line word). An empty name, an
   unknown option or a result too long is QX_ERR_PROC_BAD_NAME. */
int QX_PROC_format_program_name(const char* name, int option, char* out);

/* Test side: the next start gets `status` instead of running (a queue, first in first out). */
void QX_TEST_push_process_status(int status);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <functional>
#include <string>
#include <vector>
namespace qx {

// The spreadsheet program's runner: given the workbook as the command line names it (the
// library's path form), answers the program's exit status. An empty function removes it.
using SpreadsheetRunner = std::function<int(const std::string& workbook)>;
void set_spreadsheet_program_runner(SpreadsheetRunner runner);

// One recorded start.
struct ProcessStart {
    std::string command_line;           // as given (QX_PROC_spawn) or composed (spawn_program)
    std::string program;                // the program's text, quotes removed
    std::vector<std::string> arguments; // quotes removed
    bool wait = false;
    bool ran = false; // the spreadsheet runner carried it out
    int status = 0;
};
std::vector<ProcessStart> process_starts();
void clear_process_starts();

// Customer defaults from C++ (ortzhost scripts and tests).
void set_customer_default(const std::string& name, const std::string& text);
void clear_customer_defaults();

// Environment variables and registry from C++.
void set_environment_variable(const std::string& name, const std::string& value);
void set_registry_value(const std::string& key, const std::string& name, const std::string& value);

} // namespace qx
#endif

#endif
