// Command-line options of ortzhost.
#include "options.h"

#include <fstream>
#include <sstream>
#include <string_view>

#ifndef ORTZHOST_DEFAULT_LIB
// Each default can be overridden at build time by defining the macro, for instance with -D on the
// compiler command line.
#define ORTZHOST_DEFAULT_LIB "libortzcomint.so"
#endif
#ifndef ORTZHOST_DEFAULT_LEGACY_LIB
#define ORTZHOST_DEFAULT_LEGACY_LIB "libortzcomint_legacy.so"
#endif
#ifndef ORTZHOST_DEFAULT_DATA
#define ORTZHOST_DEFAULT_DATA "data"
#endif

namespace ortzhost {

// The codes run 1 to 4 in the order of the --app list; 0 is kept for unknown names, and
// parse_options and the app checker test against it.
int app_code_of(const std::string& app) {
    if (app == "mold") return 1;
    if (app == "die") return 2;
    if (app == "die3") return 3;
    if (app == "electrode") return 4;
    return 0;
}

// Only the text is returned; main decides whether it goes to stdout (for --help) or after an error
// on stderr.
std::string usage_text() {
    return "usage: ortzhost [--app mold|die|die3|electrode] [--data DIR] [--project DIR] [--lib PATH]\n"
           "                [--transcript FILE] SCRIPT\n"
           "\n"
           "Loads the tooling library, runs the session SCRIPT against the headless host and prints\n"
           "everything the user would have seen.\n"
           "\n"
           "  --app NAME     application to run as (default mold)\n"
           "  --data DIR     root of the application data trees (default: the built data tree)\n"
           "  --project DIR  folder of the project's part files: relative part paths of the script lie "
           "there\n"
           "                 (default: the run's own folder, removed at its end)\n"
           "  --lib PATH     library to load (default: the built libortzcomint.so, or "
           "libortzcomint_legacy.so\n"
           "                 for a script with a line \"build legacy\")\n"
           "  --transcript FILE  write the transcript to FILE; the terminal shows only the script's echo\n"
           "                 lines, failures and how many result checks passed\n"
           "  --help         print this text\n";
}

// out is reset first, so fields not named on the command line take the Options defaults and the
// built library and data paths.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error) {
    out = Options{};
    out.lib_path = ORTZHOST_DEFAULT_LIB;
    out.data_dir = ORTZHOST_DEFAULT_DATA;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argv word as the option's value and steps i past it; a value-taking
        // option in last place fails with "needs a value".
        auto value = [&](std::string& target) {
            if (i + 1 >= argc) {
                error = "option " + std::string(arg) + " needs a value";
                return false;
            }
            target = argv[++i];
            return true;
        };
        // --help sets a flag but parsing goes on, so a later bad option still fails; main prints
        // the usage only after a successful parse.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--app") {
            if (!value(out.app)) return false;
            if (app_code_of(out.app) == 0) {
                error = "unknown application '" + out.app + "' (mold, die, die3, electrode)";
                return false;
            }
        } else if (arg == "--data") {
            if (!value(out.data_dir)) return false;
        } else if (arg == "--project") {
            if (!value(out.project_dir)) return false;
        } else if (arg == "--lib") {
            if (!value(out.lib_path)) return false;
            out.lib_given = true;
        } else if (arg == "--transcript") {
            if (!value(out.transcript_path)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + std::string(arg);
            return false;
        } else if (out.script_path.empty()) {
            out.script_path = std::string(arg);
        } else {
            error = "only one session script may be given";
            return false;
        }
    }
    // With --help no script is required; without it, an empty script path is an error.
    if (!out.help && out.script_path.empty()) {
        error = "no session script given";
        return false;
    }
    return true;
}

// An unreadable file behaves like a file with no build line: the loop reads nothing and "" is
// returned.
std::string script_build(const std::string& script_path) {
    std::ifstream in(script_path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command, build, rest;
        // Only lines whose first word is "build" count; leading blanks are skipped by the stream
        // extraction.
        if (!(words >> command) || command != "build") continue;
        // The line must have exactly one word after "build"; "build legacy extra" is passed over
        // and the search goes on to later lines, so the first well-formed one decides.
        if (words >> build && !(words >> rest)) return build;
    }
    return "";
}

// Any build other than "legacy", including "" from a script with no build line, maps to the
// current library.
std::string default_lib_of(const std::string& build) {
    return build == "legacy" ? ORTZHOST_DEFAULT_LEGACY_LIB : ORTZHOST_DEFAULT_LIB;
}

} // namespace ortzhost
