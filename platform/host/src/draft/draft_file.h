// Writing and reading the drafting of a part (the part file's "drafting" section).
#pragma once

#include "model/objects.h"

#include <nlohmann/json_fwd.hpp>

namespace qx::draft {

constexpr int QX_DRAFT_FILE_ERROR = 960008; // same code as QX_DRAFT_ERR_FILE

void save_drafting(Tag part, nlohmann::json& out);
// Reads a part's drafting; 0, or the file error for a section that does not read.
int load_drafting(Tag part, const nlohmann::json& in);

} // namespace qx::draft
