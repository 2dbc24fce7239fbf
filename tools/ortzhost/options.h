// Command-line options of ortzhost.
#pragma once

#include <string>

namespace ortzhost {

struct Options {
    std::string app = "mold";    // mold, die, die3, electrode
    std::string data_dir;        // root of the built data trees (holds cavora/ and stamvex/)
    std::string project_dir;     // folder of the user's project parts; a temporary folder when empty
    std::string lib_path;        // libortzcomint to load
    bool lib_given = false;      // --lib named it (else a "build legacy" line of the script may choose)
    std::string script_path;     // session script
    std::string transcript_path; // where the transcript goes; the terminal then shows the story only
    bool help = false;
};

// Parses argv into options. On a usage fault returns false and sets error to one line.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);

// The build a script asks for with a line "build current|legacy" ("" when it names none).
std::string script_build(const std::string& script_path);

// The library file of a build when --lib names none: the built libortzcomint or libortzcomint_legacy.
std::string default_lib_of(const std::string& build);

// The text printed by --help.
std::string usage_text();

// Application code of an application name (1 mold, 2 die, 3 die with own file names, 4 electrode);
// 0 when the name is unknown.
int app_code_of(const std::string& app);

} // namespace ortzhost
