// Folders of their own in the temporary folder, for files a step writes only while it runs (the
// copies an install edits, the parts a workbook writer keeps before it packs them). A folder is
// removed with its object; its run holds a lock on it while it lives, so that the folders a killed
// run left are removed by the next run that makes one of the same kind, and by the first look at
// the project in a run (as the project's own working files are settled when it opens).
#pragma once

#include <string>

namespace ortzshare {

class ScratchFolder {
public:
    // `kind` names the folders: "ortzshare-<kind>-<process id>-<random>". The path is empty when
    // no folder could be made.
    explicit ScratchFolder(const char* kind);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int lock_ = -1;
};

// Removes the folders of `kind` whose run is gone, of this user only; the number removed.
int remove_stale_scratch_folders(const char* kind);
// The same for every kind, once in a run (later calls remove nothing).
int remove_stale_scratch_folders_once();

} // namespace ortzshare
