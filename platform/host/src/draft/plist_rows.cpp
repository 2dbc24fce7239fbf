// The parts of a parts-list row, from the row's members.
#include "qx/plist_rows.h"

#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "qx/drafting.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace qx;
using namespace qx::draft;

// Collects the distinct part names behind one row's members, in the order first met, so two
// members of the same part give one name. The caller gets a host-allocated string array, or null
// when no member resolves to a part.
extern "C" int QX_PLIST_ask_row_part_names(tag_t plist, int row, int* count, char*** part_names) {
    QX_CHECK_FAIL("QX_PLIST_ask_row_part_names");
    DRAFT_REQUIRE(count != nullptr && part_names != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *count = 0;
    *part_names = nullptr;
    // Outputs are cleared before the tag and row checks, so a failing call still leaves count 0
    // and a null array.
    const PartsList* list = find_parts_list(plist);
    DRAFT_REQUIRE(list != nullptr, QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(row >= 0 && static_cast<size_t>(row) < list->rows.size(), QX_DRAFT_ERR_INDEX);
    std::vector<std::string> names;
    for (Tag member : list->rows[static_cast<size_t>(row)].members) {
        const Tag part = adapter_prototype(member);
        if (part == kNullTag) continue;
        const std::string name = adapter_part_name(part);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    *count = static_cast<int>(names.size());
    *part_names = names.empty() ? nullptr : host_strings(names);
    return 0;
}
