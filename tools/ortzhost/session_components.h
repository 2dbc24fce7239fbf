// Session script command component: where the occurrences of a loaded part stand in the displayed
// assembly and what its expressions are.
#ifndef ORTZHOST_SESSION_COMPONENTS_H
#define ORTZHOST_SESSION_COMPONENTS_H

#include "qx/parts.h"
#include "session.h"

#include <string>

namespace ortzhost {

// A part's simple name without its file type, as the listings name parts.
std::string part_stem(tag_t part);

// Adds the command "component PART" to a session.
void add_component_commands(Session& session);

} // namespace ortzhost

#endif
