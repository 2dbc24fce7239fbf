// Where the sibling opens files: the library's Windows-style paths turned into files here.
//
// Every file the sibling opens, creates or removes goes through real_path(), so that the host's
// path layer can take its place in one spot.
#pragma once

#include <string>

namespace ortzshare {

// The real file for a path as the library writes it: either separator, an optional drive letter
// ("C:" is dropped), and components found case-insensitively when the exact name does not exist.
std::string real_path(const std::string& path);

} // namespace ortzshare
