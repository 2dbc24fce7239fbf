// Session script command that updates a standard part of the shipped library from its data sheet.
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the command "std-update SHEET CONDITION" to a session.
void add_std_update_commands(Session& session);

} // namespace ortzhost
