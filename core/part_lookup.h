// Part lookups shared by the engine's expression texts, the die variants and the placement
// commands: the managed (data management) mode, the part that receives new expressions, a part's
// name as one of the host's name calls gives it, the loaded part of a file name, the prototype of
// an occurrence and a part's expression by name.
#pragma once

#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/parts.h"

#include <string>

namespace ortz {

// True while the host runs under data management.
inline bool managed_mode() {
    int active = 0;
    return QX_PDM_is_active(&active) == 0 && active != 0;
}

// The work part, else the displayed part.
inline tag_t receiving_part() {
    tag_t work = CONTEXT_ask_work_part();
    return work != NULL_TAG ? work : QX_PART_ask_display_part();
}

// A part's name as `ask` (QX_PART_ask_part_name, _simple_name, ...) gives it; "" for no part or a
// failed call.
inline std::string part_name_by(tag_t part, int (*ask)(tag_t, char*)) {
    char name[QX_FSPEC_BUFSIZE] = "";
    if (part == NULL_TAG || ask(part, name) != 0) return "";
    return name;
}

// The loaded part of a file name; NULL_TAG for an empty name or none loaded.
inline tag_t part_of_file_name(const std::string& name) {
    tag_t part = NULL_TAG;
    if (name.empty() || PART_ask_part_of_filename(name.c_str(), &part) != 0) return NULL_TAG;
    return part;
}

// The part (prototype) object of an occurrence; any other object as it is.
inline tag_t prototype_of(tag_t object) {
    if (object != NULL_TAG && QX_ASSEM_is_occurrence(object)) return QX_ASSEM_ask_prototype_of_occ(object);
    return object;
}

// A part's expression of a name; NULL_TAG for no part, an empty name or none of that name.
inline tag_t expression_of(tag_t part, const std::string& name) {
    tag_t exp = NULL_TAG;
    if (part == NULL_TAG || name.empty() || QX_EXP_ask_tag_of_name(part, name.c_str(), &exp) != 0)
        return NULL_TAG;
    return exp;
}

} // namespace ortz
