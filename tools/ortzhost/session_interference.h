// Session script command interference: the host's clearance analysis over the solid bodies of the
// displayed assembly (see the README's "Session scripts").
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the command "interference [PART...]" to a session.
void add_interference_commands(Session& session);

} // namespace ortzhost
