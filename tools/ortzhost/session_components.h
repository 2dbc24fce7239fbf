// Session script command component: where the occurrences of a loaded part stand in the displayed
// assembly and what its expressions are.
#ifndef ORTZHOST_SESSION_COMPONENTS_H
#define ORTZHOST_SESSION_COMPONENTS_H

#include "session.h"

namespace ortzhost {

// Adds the command "component PART" to a session.
void add_component_commands(Session& session);

} // namespace ortzhost

#endif
