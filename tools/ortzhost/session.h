// Session scripts of ortzhost: one command a line, '#' starts a comment.
//
//   call ENTRY        calls the library's command entry ENTRY (int ENTRY(void)) and prints its result
//   echo TEXT         prints TEXT
#pragma once

#include "library.h"
#include "options.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace ortzhost {

// Exit codes of ortzhost.
enum ExitCode {
    kExitOk = 0,
    kExitScriptFailed = 1,   // a command of the script failed (a check, an entry's failure)
    kExitUsage = 2,          // bad options, unreadable script, syntax error, unknown command
    kExitLibrary = 3,        // library not loaded or entry missing
};

struct Line {
    std::string file;
    int number = 0;
    std::string command;
    std::vector<std::string> args;   // words after the command
    std::string rest;                // the text after the command, as written
};

class Session {
public:
    Session(const Options& options, Library& library, std::ostream& out, std::ostream& err);

    // Reads and runs a script; returns an ExitCode.
    int run_file(const std::string& path);
    // Runs script text; `name` is used in messages.
    int run_text(const std::string& text, const std::string& name);

    using Handler = std::function<int(const Line&)>;
    void add_command(const std::string& name, Handler handler);

    // Reports a failure at a script line and returns the code given.
    int fail(const Line& line, const std::string& message, int code);

    std::ostream& out() { return out_; }
    Library& library() { return library_; }
    const Options& options() const { return options_; }

private:
    int cmd_call(const Line& line);
    int cmd_echo(const Line& line);

    const Options& options_;
    Library& library_;
    std::ostream& out_;
    std::ostream& err_;
    std::map<std::string, Handler> commands_;
};

// Splits a script line into its command and words; double quotes group words. Returns false
// with a reason on an unclosed quote.
bool split_line(const std::string& text, Line& line, std::string& error);

} // namespace ortzhost
