// The catalog texts of placed standard parts made again from their data sheets and the sizes the
// parts have now: after a command that moved their sizes, and before the parts are listed.
#pragma once

#include "qx/core_types.h"

#include <string>
#include <vector>

namespace ortz {
/* The catalog texts of placed standard parts made again from their data sheets and present sizes
   (follow_catalog_text), each part once: its sheet found through the catalog and part saved on it
   (ZB_STD_DIM). One "NAME: why" line for each part whose text could not follow. */
std::vector<std::string> catalog_texts_follow(const std::vector<tag_t>& parts);
/* The same for every loaded standard part placed from a catalog (it keeps its choices) with a size
   that reads another part ("NODE::NAME": the mold base, the die's plates), which the host may have
   moved since the part was placed or edited. */
std::vector<std::string> driven_catalog_texts_follow();
} // namespace ortz
