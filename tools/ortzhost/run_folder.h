// The folder each ortzhost run works in (see run_folder.cpp).
#pragma once

#include "options.h"

#include <filesystem>
#include <string>

namespace ortzhost {

// Each run works in a folder of its own, "ortzhost-<process id>-XXXXXX" in the temporary folder,
// removed at the end: files a session writes to relative places (the dialogs' last-settings file
// in ".", parts without --project) neither meet another run's nor land in the folder ortzhost was
// started from. A run that crashed or was killed cannot remove its folder: the next run does.
class RunFolder {
public:
    explicit RunFolder(Options& options);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path previous_, folder_;
};

// Removes the run folders in `temp` whose run has ended (its process is gone); answers how many.
int remove_stale_run_folders(const std::filesystem::path& temp);

} // namespace ortzhost
