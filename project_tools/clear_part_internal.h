// The library's own operations beside those of ortzcomint/clear_part.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/clear_part.h"

#include <string>
#include <vector>

/* The "DIR_NAME" label of a folder: ".\<last folder>", or ".\<folder>\Recycle Bin" for a recycle
   folder. */
std::string svx_clearpart_folder_label(const std::string& folder);
/* The used set of a top part: its name, the names of every part file below it (loaded or read
   from the files) and of the "DRAWING_PART" values of all of them. *complete (may be null) is
   false when part of the structure could not be read, so that the set may lack used parts. */
std::vector<std::string> svx_clearpart_used_set(unsigned int top_part, bool* complete = nullptr);
/* The unused names among the part files of a folder (see the settings above); with
   `check_references` a file whose own components reference a used part is kept off the list. */
std::vector<std::string> svx_clearpart_unused(const std::string& folder, const std::vector<std::string>& used,
                                              bool check_references);
