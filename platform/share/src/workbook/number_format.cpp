// Stored numbers in their general form: the shortest text of the number, as stored.
#include "workbook/number_format.h"
#include "workbook/workbook.h"

#include <cmath>
#include <cstdio>

namespace ortzshare {

bool plain_general_number(std::string& text) {
    // A stored number written plainly ("10", "-0.25", "20.50") with at most 15 significant digits
    // shows as written, less trailing zeros after the point: no need to convert it.
    size_t i = 0, n = text.size();
    if (n == 0 || n > 17) return false;
    if (text[0] == '-') i = 1;
    size_t int_start = i;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i;
    size_t int_digits = i - int_start;
    if (int_digits == 0 || (int_digits > 1 && text[int_start] == '0')) return false;
    size_t frac_digits = 0;
    if (i < n) {
        if (text[i] != '.') return false;
        ++i;
        size_t frac_start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i != n) return false;
        frac_digits = i - frac_start;
        size_t significant = int_digits + frac_digits;
        if (text[int_start] == '0') {
            // 0.000123: leading zeros of the fraction do not count.
            size_t z = frac_start;
            while (z < n && text[z] == '0')
                ++z;
            significant = n - z;
        }
        if (significant > 15) return false;
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    } else if (int_digits > 15) {
        return false;
    }
    if (text == "-0") text = "0";
    return true;
}

std::string format_general_number(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "#NUM!" : "#DIV/0!";
    char buf[64];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", value == 0 ? 0.0 : value);
    } else {
        std::snprintf(buf, sizeof buf, "%.15g", value);
    }
    return buf;
}

} // namespace ortzshare
