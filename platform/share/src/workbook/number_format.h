// Stored numbers as the general format shows them.
#pragma once

#include <string>

namespace ortzshare {

// Turns a stored number text written plainly into what the general format shows, in place;
// false (text unchanged) when it needs a real conversion.
bool plain_general_number(std::string& text);

} // namespace ortzshare
