// Library paths named by the mold-base sheets (CAT_DAT, MODEL, MAP_FILE, BITMAP, data folders):
// they stay inside the application data tree, so a path that climbs with ".." is refused.
#pragma once

#include <string_view>

namespace ortz {

inline bool moldbase_spec_climbs(std::string_view spec) {
    std::size_t start = 0;
    while (start <= spec.size()) {
        std::size_t end = spec.find_first_of("/\\:", start);
        std::string_view part =
            spec.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

} // namespace ortz
