// Helpers the hole report files share for the host's hole descriptions and header texts.
#pragma once

#include "qx/core_types.h"

#include <string>
#include <vector>

namespace ortz::hr {

// Positions of "Hole ID" and "Main Diameter" among the host's hole descriptions (0 when absent;
// a later equal name wins); the status of the description queries.
int description_positions(int& id_position, int& diameter_position);
// A text split at blanks.
std::vector<std::string> blank_tokens(const std::string& text);
// The number from the first digit of a token on; false when the token holds no digit.
bool number_from_first_digit(const std::string& token, double& value);

} // namespace ortz::hr
