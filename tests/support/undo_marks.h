// The names of the host's undo marks, oldest first, as a test reads them after a command.
#pragma once

#include "qx/undo.h"

#include <string>
#include <vector>

namespace ortz::test {

inline std::vector<std::string> undo_mark_names() {
    std::vector<std::string> names;
    for (int i = 0; i < QX_UNDO_ask_num_marks(); ++i) {
        int id = 0, visibility = 0;
        char name[QX_NAME_BUFSIZE] = "";
        QX_UNDO_ask_mark(i, &id, &visibility, name);
        names.emplace_back(name);
    }
    return names;
}

} // namespace ortz::test
