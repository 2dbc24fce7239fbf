// Showing stored numbers as a sheet shows them.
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

NumberFormat builtin_number_format(unsigned id) {
    NumberFormat f;
    switch (id) {
    case 1:
        f.general = false;
        break;
    case 2:
        f.general = false;
        f.decimals = 2;
        break;
    case 3:
        f.general = false;
        f.grouping = true;
        break;
    case 4:
        f.general = false;
        f.grouping = true;
        f.decimals = 2;
        break;
    case 9:
        f.general = false;
        f.percent = true;
        break;
    case 10:
        f.general = false;
        f.percent = true;
        f.decimals = 2;
        break;
    default:
        break;
    }
    return f;
}

NumberFormat parse_number_format(const std::string& code) {
    NumberFormat f;
    std::string first = code.substr(0, code.find(';'));
    if (first.empty()) return f;
    bool seen_point = false;
    int decimals = 0;
    bool digits = false;
    for (char ch : first) {
        switch (ch) {
        case '0':
        case '#':
            digits = true;
            if (seen_point) ++decimals;
            break;
        case '.':
            if (seen_point) return NumberFormat{};
            seen_point = true;
            break;
        case ',':
            f.grouping = true;
            break;
        case '%':
            f.percent = true;
            break;
        default:
            return NumberFormat{};
        }
    }
    if (!digits) return NumberFormat{};
    f.general = false;
    f.decimals = decimals > 15 ? 15 : decimals;
    return f;
}

std::string format_number(double value, const NumberFormat& format) {
    if (format.general || !std::isfinite(value) || std::fabs(value) >= 1e15)
        return format_general_number(value);
    if (format.percent) value *= 100;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", format.decimals, value);
    std::string text = buf;
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    if (format.grouping) {
        size_t start = text[0] == '-' ? 1 : 0;
        size_t end = text.find('.');
        if (end == std::string::npos) end = text.size();
        std::string grouped = text.substr(0, start);
        for (size_t i = start; i < end; ++i) {
            grouped += text[i];
            size_t left = end - i - 1;
            if (left > 0 && left % 3 == 0) grouped += ',';
        }
        grouped += text.substr(end);
        text = grouped;
    }
    if (format.percent) text += '%';
    return text;
}

} // namespace ortzshare
