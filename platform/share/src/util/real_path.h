// Where the sibling opens files: the library's Windows-style paths turned into files here, and
// files here named the library's way.
//
// Every file the sibling opens, creates or removes goes through real_path(); both functions are
// thin wrappers over the host's path layer.
#pragma once

#include <string>

namespace ortzshare {

// The real file for a path as the library writes it (either separator, drive letters through
// the host's drive table, names found case-insensitively). Empty on an unmapped drive.
std::string real_path(const std::string& path);
// A file of this machine in the library's form ("C:\..." when it lies on a mapped drive).
std::string library_path(const std::string& native);

} // namespace ortzshare
