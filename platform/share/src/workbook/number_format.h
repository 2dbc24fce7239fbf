// Number formats of cells: how a stored number is shown.
#pragma once

#include <string>

namespace ortzshare {

struct NumberFormat {
    bool general = true;   // shortest form
    int decimals = 0;      // fixed places when not general
    bool grouping = false; // thousands separated by ","
    bool percent = false;
};

NumberFormat builtin_number_format(unsigned id);
// A format code such as "0.000", "#,##0.00" or "0%"; anything else shows as general.
NumberFormat parse_number_format(const std::string& code);
std::string format_number(double value, const NumberFormat& format);
// Turns a stored number text written plainly into what the general format shows, in place;
// false (text unchanged) when it needs a real conversion.
bool plain_general_number(std::string& text);

} // namespace ortzshare
