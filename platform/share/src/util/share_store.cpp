// The sibling stand-in's session state.
#include "util/share_store.h"

#include "model/state.h"
#include "qx/ui.h"

namespace ortzshare {

ShareStore& share_store() {
    return qx::state<ShareStore>();
}

void show_information(const std::string& text) {
    share_store().shown.push_back(text);
    // The dialog takes an array of lines: here a single line, pointing into `text`, which outlives
    // the call.
    const char* line = text.c_str();
    QX_UI_information_dialog("", 1, &line);
}

} // namespace ortzshare
