// Session script commands for drafting and the bill of materials ("module", "project copy",
// "sheet-svg", "bom-dialog"; see the README's "Session scripts").
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the commands to a session.
void add_drafting_commands(Session& session);

} // namespace ortzhost
