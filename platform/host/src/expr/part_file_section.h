// The "expressions" section of the part file (registered with the part-file sections).
#pragma once

#include "model/hooks.h"

#include <nlohmann/json_fwd.hpp>

namespace qx {

// Writes the expressions of a part as a JSON array.
void save_expression_section(Tag part, nlohmann::json& out);
// Makes the expressions of a part from the array; 0, or a host code (nothing is kept then).
int load_expression_section(Tag part, const nlohmann::json& in);

} // namespace qx
