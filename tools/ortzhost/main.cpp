// ortzhost: the headless host program.
#include "library.h"
#include "options.h"
#include "run_folder.h"
#include "session.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    ortzhost::Options options;
    std::string error;
    if (!ortzhost::parse_options(argc, argv, options, error)) {
        std::cerr << "ortzhost: " << error << "\n" << ortzhost::usage_text();
        return ortzhost::kExitUsage;
    }
    if (options.help) {
        std::cout << ortzhost::usage_text();
        return ortzhost::kExitOk;
    }
    // Without --lib, a script written for the older build ("build legacy") runs on that build.
    if (!options.lib_given)
        options.lib_path = ortzhost::default_lib_of(ortzhost::script_build(options.script_path));
    ortzhost::RunFolder run_folder(options);
    ortzhost::Library library;
    if (!library.load(options.lib_path, error)) {
        std::cerr << "ortzhost: " << error << "\n";
        return ortzhost::kExitLibrary;
    }
    // The host's own banner: which library file it loaded and which build of it that is.
    const std::string banner = "ortzhost: loaded " + options.lib_path + " (" + library.build() + " build)\n";
    if (!options.transcript_path.empty()) {
        std::ofstream transcript(options.transcript_path);
        if (!transcript) {
            std::cerr << "ortzhost: cannot write the transcript " << options.transcript_path << "\n";
            return ortzhost::kExitUsage;
        }
        transcript << banner;
        std::cout << banner;
        ortzhost::Session session(options, library, transcript, std::cerr);
        session.set_story(&std::cout);
        return session.run_file(options.script_path);
    }
    std::cout << banner;
    ortzhost::Session session(options, library, std::cout, std::cerr);
    return session.run_file(options.script_path);
}
