// Session script command "comp-drawing": what the host's component drawing class does when the
// library's component drawing command starts it (see the README's "Session scripts").
#pragma once

#include "session.h"

namespace ortzhost {

// Adds the command to a session.
void add_comp_drawing_commands(Session& session);

// What the class does with the user's choices: the drawing NAME of the component's part (a loaded
// part occurring in the displayed assembly) made from the component drawing template TEMPLATE of
// the application's data tree, its views at SCALE (0: the template's scales); each step goes to the
// listing window. Host calls only. Answers 0 or a host code (-1 when a choice names nothing).
int run_component_drawing_class(const std::string& component, const std::string& template_file,
                                const std::string& name, double scale);

} // namespace ortzhost
