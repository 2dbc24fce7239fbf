// Session script command "pocket-dialog" (see the README's "Session scripts").
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the command to a session.
void add_pocket_commands(Session& session);

} // namespace ortzhost
