// Starting other programs: every start is recorded and nothing is executed. The spreadsheet
// program hands its workbook to the runner the sibling library installs.
#include "qx/environment.h"

#include "model/faults.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/path.h"
#include "qx/session.h"
#include "qx/transcript.h"

#include <deque>
#include <mutex>

namespace qx {
namespace {

// The spreadsheet program is recognised by comparing this name with the file name of the program
// word only, using same_file_name, so any folder in front of it is ignored.
constexpr std::string_view kSpreadsheetProgram = "excel.exe";

// One mutex guards all shared start state: the installed runner, the record of starts, and a queue
// of statuses that tests script. A scripted status takes precedence over the runner for the next
// start.
struct Processes {
    std::mutex lock;
    SpreadsheetRunner runner;
    std::vector<ProcessStart> starts;
    std::deque<int> scripted;
};
Processes& processes() {
    // The state is allocated once and never destroyed, so reset hooks and calls made during
    // program exit still find it.
    static Processes* p = new Processes();
    return *p;
}

struct ResetProcesses {
    ResetProcesses() {
        // The runner is the sibling library's and stays installed; the record starts over.
        register_reset_hook([] {
            Processes& p = processes();
            std::lock_guard<std::mutex> guard(p.lock);
            p.starts.clear();
            p.scripted.clear();
        });
    }
} reset_processes_at_host_reset;

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits a command line into words: double quotes group (and are removed). The program word
// may hold blanks without quotes when it ends in ".exe" ("C:\Program Files\x\excel.exe a").
std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    // An unquoted program word ends at the first ".exe" (in any case) that is followed by a blank
    // or by the end of the line. For "a.exefile.exe b", the ".exe" at offset 1 is followed by 'f',
    // so the search moves on and takes "a.exefile.exe" as the program. If no such ".exe" is found,
    // the loop below splits the whole line.
    if (i < line.size() && line[i] != '"') {
        std::string lower(line.substr(i));
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        for (size_t at = lower.find(".exe"); at != std::string::npos; at = lower.find(".exe", at + 1)) {
            size_t end = at + 4;
            if (end == lower.size() || blank(lower[end])) {
                // Here end is an offset into lower, which starts at i, so it serves as a length
                // for substr and as the step for i.
                words.emplace_back(line.substr(i, end));
                i += end;
                break;
            }
        }
    }
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        if (i >= line.size()) break;
        std::string word;
        bool quoted = false;
        // A quote toggles grouping anywhere in a word, so a"b c"d becomes the single word ab cd.
        // An unclosed quote runs to the end of the line.
        for (; i < line.size() && (quoted || !blank(line[i])); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                word += line[i];
        }
        // A word written as "" is pushed as an empty word. QX_PROC_spawn rejects it when it is the
        // program word.
        words.push_back(word);
    }
    return words;
}

// Records and "runs" one start; answers the status.
int start(std::string command_line, std::vector<std::string> words, bool wait) {
    ProcessStart record;
    record.command_line = std::move(command_line);
    if (!words.empty()) {
        record.program = words.front();
        record.arguments.assign(words.begin() + 1, words.end());
    }
    record.wait = wait;
    // A program the host starts is seen on the screen.
    transcript_add(TranscriptKind::CommandClass, "process", record.command_line);

    // The runner is copied under the lock so that it can be called after the lock is released.
    SpreadsheetRunner runner;
    bool scripted = false;
    {
        Processes& p = processes();
        std::lock_guard<std::mutex> guard(p.lock);
        // Scripted statuses are consumed in order, one per start, whatever the program is. A start
        // with a scripted status never reaches the runner.
        if (!p.scripted.empty()) {
            record.status = p.scripted.front();
            p.scripted.pop_front();
            scripted = true;
        }
        runner = p.runner;
    }
    bool spreadsheet = same_file_name(Path::From(record.program).FileName(), kSpreadsheetProgram);
    // A spreadsheet start with no arguments is only recorded; the runner gets only the first
    // argument.
    if (!scripted && spreadsheet && runner && !record.arguments.empty()) {
        record.status = runner(record.arguments.front()); // outside the lock: it may call the host
        record.ran = true;
    }
    // Without wait the caller always sees 0, while the record keeps whatever status was set.
    int status = wait ? record.status : 0;
    Processes& p = processes();
    std::lock_guard<std::mutex> guard(p.lock);
    // The start is recorded only after the runner returns, so process_starts never lists a start
    // whose runner is still at work.
    p.starts.push_back(std::move(record));
    return status;
}

} // namespace

// An empty runner makes spreadsheet starts record-only, because start tests the runner before
// calling it.
void set_spreadsheet_program_runner(SpreadsheetRunner runner) {
    Processes& p = processes();
    std::lock_guard<std::mutex> guard(p.lock);
    p.runner = std::move(runner);
}

std::vector<ProcessStart> process_starts() {
    Processes& p = processes();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.starts;
}

void clear_process_starts() {
    Processes& p = processes();
    std::lock_guard<std::mutex> guard(p.lock);
    p.starts.clear();
}

} // namespace qx

extern "C" int QX_PROC_spawn(const char* command_line, int wait, int* status) {
    // *status is cleared before the failure check, so it holds 0 whichever way the call returns.
    if (status != nullptr) *status = 0;
    QX_CHECK_FAIL("QX_PROC_spawn");
    std::string line = command_line != nullptr ? command_line : "";
    std::vector<std::string> words = qx::split_command_line(line);
    if (words.empty() || words.front().empty()) return QX_ERR_PROC_BAD_NAME;
    // A return of 0 only means the start was accepted; the program's status reaches the caller
    // solely through *status.
    int result = qx::start(line, std::move(words), wait != 0);
    if (status != nullptr) *status = result;
    return 0;
}

extern "C" int QX_PROC_ask_spawn_status(int status) {
    QX_CHECK_FAIL("QX_PROC_ask_spawn_status");
    return status == 0 ? 0 : QX_ERR_PROC_FAILED;
}

extern "C" void QX_PROC_init_spawn_options(QX_PROC_spawn_options_t* options) {
    if (options != nullptr) *options = QX_PROC_spawn_options_t{};
}

extern "C" int QX_PROC_spawn_program(const char* program, const QX_PROC_spawn_options_t* options,
                                     const char* file_argument, int* status) {
    if (status != nullptr) *status = 0;
    QX_CHECK_FAIL("QX_PROC_spawn_program");
    std::string name = program != nullptr ? program : "";
    // One pair of enclosing quotes is removed, so a program given as "" becomes empty and is
    // rejected.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return QX_ERR_PROC_BAD_NAME;
    // The words are built directly rather than by splitting line, so names with blanks need no
    // ".exe" rule here.
    std::vector<std::string> words{name};
    std::string line = "\"" + name + "\"";
    if (file_argument != nullptr) {
        words.emplace_back(file_argument);
        line += " \"" + std::string(file_argument) + "\"";
    }
    bool wait = options != nullptr && options->wait != 0;
    int result = qx::start(line, std::move(words), wait);
    if (status != nullptr) *status = result;
    return 0;
}

extern "C" int QX_PROC_format_program_name(const char* name, int option, char* out) {
    QX_CHECK_FAIL("QX_PROC_format_program_name");
    if (out == nullptr) return QX_ERR_BAD_ARGUMENT;
    out[0] = '\0';
    std::string text = name != nullptr ? name : "";
    if (text.empty()) return QX_ERR_PROC_BAD_NAME;
    // Option 1 keeps the name as it is, 2 always quotes it, and 3 quotes it only if it has a blank
    // or tab: with option 3, "a b" becomes "\"a b\"".
    switch (option) {
    case 1:
        break;
    case 2:
        text = "\"" + text + "\"";
        break;
    case 3:
        if (text.find_first_of(" \t") != std::string::npos) text = "\"" + text + "\"";
        break;
    default:
        return QX_ERR_PROC_BAD_NAME;
    }
    // The text plus its terminator must fit in the buffer; on refusal out is left as an empty
    // string.
    if (text.size() >= QX_FILE_SPEC_BUFSIZE) return QX_ERR_PROC_BAD_NAME;
    qx::copy_to_buffer(out, QX_FILE_SPEC_BUFSIZE, text);
    return 0;
}

// Each pushed status answers one later start, in push order, until a host reset clears the queue.
extern "C" void QX_TEST_push_process_status(int status) {
    qx::Processes& p = qx::processes();
    std::lock_guard<std::mutex> guard(p.lock);
    p.scripted.push_back(status);
}
