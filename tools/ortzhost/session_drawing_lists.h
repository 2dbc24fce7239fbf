// Session script commands that list views, table rows and the drawings of a part ("views",
// "table-rows", "drawings"; see the README's "Session scripts").
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the commands to a session.
void add_drawing_list_commands(Session& session);

} // namespace ortzhost
