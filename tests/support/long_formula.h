// A formula of an exact length made of the terms "a*1.0001" and a last number, so that tests can
// reach the expression texts' limits with a value they can work out.
#pragma once

#include <string>

namespace ortz::test {

inline std::string formula_of_length(std::size_t length) {
    std::string f = "a*1.0001";
    while (f.size() + 9 + 2 <= length)
        f += "+a*1.0001";
    f += "+";
    f += std::string(length - f.size(), '1');
    return f;
}

} // namespace ortz::test
