// ortzhost: the headless host program.
#include "library.h"
#include "options.h"
#include "session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace {

// Each run works in a folder of its own, removed at the end: files a session writes to relative
// places (the dialogs' last-settings file in ".", parts without --project) neither meet another
// run's nor land in the folder ortzhost was started from.
class RunFolder {
public:
    explicit RunFolder(ortzhost::Options& options) {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (std::string* path : {&options.script_path, &options.project_dir, &options.data_dir, &options.lib_path,
                                  &options.transcript_path})
            if (!path->empty()) *path = fs::absolute(*path, ec).string();
        previous_ = fs::current_path(ec);
        std::string pattern = (fs::temp_directory_path(ec) / "ortzhost-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        fs::current_path(folder_, ec);
    }
    ~RunFolder() {
        std::error_code ec;
        if (folder_.empty()) return;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(folder_, ec);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

private:
    std::filesystem::path previous_, folder_;
};

} // namespace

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
    RunFolder run_folder(options);
    ortzhost::Library library;
    if (!library.load(options.lib_path, error)) {
        std::cerr << "ortzhost: " << error << "\n";
        return ortzhost::kExitLibrary;
    }
    if (!options.transcript_path.empty()) {
        std::ofstream transcript(options.transcript_path);
        if (!transcript) {
            std::cerr << "ortzhost: cannot write the transcript " << options.transcript_path << "\n";
            return ortzhost::kExitUsage;
        }
        ortzhost::Session session(options, library, transcript, std::cerr);
        session.set_story(&std::cout);
        return session.run_file(options.script_path);
    }
    ortzhost::Session session(options, library, std::cout, std::cerr);
    return session.run_file(options.script_path);
}
