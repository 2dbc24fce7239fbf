// Reading numbers that a person typed: a dialog value entered as text, a word of a session script.
// The whole text must be the number (no blanks, no trailing characters); an integer must fit an int
// and a real must be finite. On a refusal the output is left alone.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qx {

inline bool parse_int(const std::string& s, int& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
    out = int(v);
    return true;
}

inline bool parse_real(const std::string& s, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace qx
