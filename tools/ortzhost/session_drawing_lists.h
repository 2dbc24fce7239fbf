// Session script commands that list views and table rows ("views", "table-rows"; see the README's
// "Session scripts").
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the commands to a session.
void add_drawing_list_commands(Session& session);

} // namespace ortzhost
