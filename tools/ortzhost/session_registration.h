// Session script command for what the concept-design command hands the standard-part command it
// starts ("concept-entry"; see the README's "Session scripts").
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the command to a session.
void add_registration_commands(Session& session);

} // namespace ortzhost
