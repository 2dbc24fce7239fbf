// The part store.
#include "model/parts.h"

namespace qx {

PartRecord* find_part(Tag part) {
    auto& parts = part_store().parts;
    auto it = parts.find(part);
    if (it == parts.end() || alive_object(part) == nullptr) return nullptr;
    return &it->second;
}

} // namespace qx
