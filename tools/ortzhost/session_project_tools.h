// Session script commands for the project tools ("stock-size", "bom-export", "unused-parts"; see
// the README's "Session scripts").
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the commands to a session.
void add_project_tools_commands(Session& session);

} // namespace ortzhost
