// Session scripts of ortzhost: one command a line, '#' starts a comment, double quotes group words.
// The language is described in the README ("Session scripts"). Every line is read and checked
// before the first one runs, so a syntax error anywhere names its line and runs nothing.
#pragma once

#include "library.h"
#include "options.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ortzhost {

// Exit codes of ortzhost.
enum ExitCode {
    kExitOk = 0,
    kExitScriptFailed = 1, // a command of the script failed (a check, an entry's failure)
    kExitUsage = 2,        // bad options, unreadable script, syntax error, unknown command
    kExitLibrary = 3,      // library not loaded or entry missing
};

struct Line {
    std::string file;
    int number = 0;
    std::string command;
    std::vector<std::string> args; // words after the command
    std::string rest;              // the text after the command, as written
};

// Services of the host that the script reaches and that other areas of the host provide. Each
// defaults to the host's present form; a missing one makes its commands fail with a message.
struct HostHooks {
    std::function<int(int code)> set_application;
    std::function<int(const std::string& name, const std::string& value)> set_env;
    std::function<int(const std::string& name, const std::string& value)> set_default;
    std::function<int(const std::string& path, int units)> new_part; // units 1 mm, 2 inch
    std::function<int(const std::string& path)> open_part;
    std::function<int(const std::string& path)> save_part; // "" saves the work part
};

class Session {
public:
    Session(const Options& options, Library& library, std::ostream& out, std::ostream& err);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads and runs a script; returns an ExitCode.
    int run_file(const std::string& path);
    // Runs script text; `name` is used in messages.
    int run_text(const std::string& text, const std::string& name);
    // Reads and checks script text without running it: kExitOk or kExitUsage (reported on err).
    int check_text(const std::string& text, const std::string& name);

    using Handler = std::function<int(const Line&)>;
    // Checks a line before anything runs: "" when it is well formed, else the reason.
    using Checker = std::function<std::string(const Line&)>;
    void add_command(const std::string& name, Handler handler, Checker checker = nullptr);

    // Reports a failure at a script line and returns the code given.
    int fail(const Line& line, const std::string& message, int code);
    // Reports a host call that answered `host_code` at a script line, in words: "WHAT: <the host's
    // text of the code> (host code N)"; returns kExitScriptFailed.
    int host_failure(const Line& line, const std::string& what, int host_code);

    // The terminal of a run whose transcript goes to a file: it gets the script's echo lines and,
    // at the end, how many result checks passed.
    void set_story(std::ostream* story) { story_ = story; }

    std::ostream& out() { return out_; }
    Library& library() { return library_; }
    const Options& options() const { return options_; }
    HostHooks& hooks() { return hooks_; }
    int last_result() const { return last_result_; }
    // What "check result" compares with; commands that stand for a library call set it.
    void set_last_result(int result) {
        last_result_ = result;
        last_call_returned_nothing_.clear();
    }

private:
    int parse(const std::string& text, const std::string& name, std::vector<Line>& lines);
    int after_command(const Line& line);
    void print_transcript(bool all);
    int call_entry(const Line& line, const std::string& name, const std::vector<std::string>& args,
                   int& result);

    int cmd_call(const Line& line);
    int cmd_echo(const Line& line);
    int cmd_app(const Line& line);
    int cmd_setenv(const Line& line);
    int cmd_default(const Line& line);
    int cmd_drive(const Line& line);
    int cmd_dialogs(const Line& line);
    int cmd_part(const Line& line);
    int save_all(const Line& line);
    std::string library_build();
    int cmd_build(const Line& line);
    int cmd_class(const Line& line);
    int cmd_dialog(const Line& line);
    int cmd_pick(const Line& line);
    int cmd_answer(const Line& line);
    int cmd_check(const Line& line);
    int cmd_transcript(const Line& line);
    int cmd_remember(const Line& line);
    int cmd_expression(const Line& line);
    int cmd_remembered(const Line& line);

    const Options& options_;
    Library& library_;
    std::ostream& out_;
    std::ostream& err_;
    HostHooks hooks_;
    std::map<std::string, std::pair<Handler, Checker>> commands_;
    std::string script_dir_;
    int last_result_ = 0;
    int class_step_exit_ = 0;                // a class step that could not call its entry
    std::string last_call_returned_nothing_; // the entry last called, when it returns nothing
    // Values kept by "remember": the text and the transcript entry it was read from.
    // Each value kept, with the first transcript entry that is newer than the one it came from.
    std::map<std::string, std::pair<std::string, std::size_t>> remembered_;
    std::size_t printed_ = 0; // transcript entries printed so far
    // What a "check transcript|no-transcript" reads: the entries from check_from_ on, set when a
    // group of checks (consecutive check lines) begins to where the previous group ended, so that a
    // check written after a change is never met by a line printed before it.
    std::size_t check_from_ = 0;
    std::size_t group_end_ = 0; // the transcript's size when the newest group of checks ended
    bool in_check_group_ = false;
    std::size_t faults_seen_ = 0;     // scripted-user faults reported so far
    std::size_t faults_accepted_ = 0; // scripted-user faults a "check faults" expected
    std::vector<std::string> check_failures_;
    struct ClassStep {
        std::string entry;
        std::vector<std::string> words;
        Line line;
    };
    std::map<std::string, std::shared_ptr<std::vector<ClassStep>>> class_steps_;
    std::size_t check_failures_seen_ = 0;
    std::ostream* story_ = nullptr;
    int checks_passed_ = 0;
};

// Splits a script line into its command and words; double quotes group words. Returns false
// with a reason on an unclosed quote.
bool split_line(const std::string& text, Line& line, std::string& error);

} // namespace ortzhost
