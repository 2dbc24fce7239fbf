// Splitting a text at a separator character.
#pragma once

#include <string>
#include <vector>

namespace ortz {

// The pieces of `text` between the separators, empty pieces left out.
inline std::vector<std::string> split_nonempty(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t at = text.find(separator, start);
        std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!piece.empty()) out.push_back(piece);
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

} // namespace ortz
