// The sibling's question dialog and attribute-part lookup, over the host's user side and model.
#include "ortzshare/dialogs.h"

#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "util/bounded.h"

#include <cstdio>
#include <string>
#include <vector>

// Strips a leading "##" plus two digits, so "##01Cancel" shows as "Cancel". The && chain stops at
// the first mismatch, so a label shorter than four characters is never read past its terminator. A
// null label gives "".
extern "C" const char* ORTZSHARE_button_label(const char* label) {
    if (!label) return "";
    if (label[0] == '#' && label[1] == '#' && label[2] >= '0' && label[2] <= '9' && label[3] >= '0' &&
        label[3] <= '9')
        return label + 4;
    return label;
}

extern "C" int ORTZSHARE_question_dialog(const char* title, int type, int n_lines, const char* const* lines,
                                         int n_buttons, const char* const* labels) {
    // Returns 0, meaning no button, when the button count is outside 1..3, labels are missing, or
    // the line count is negative or has no lines behind it. A failing host dialog also returns 0.
    // Otherwise the host's pressed value is returned.
    if (n_buttons < 1 || n_buttons > 3 || !labels || n_lines < 0 || (n_lines > 0 && !lines)) return 0;
    std::vector<const char*> shown;
    for (int i = 0; i < n_buttons; ++i)
        shown.push_back(ORTZSHARE_button_label(labels[i]));
    int pressed = 0;
    if (QX_UI_question_dialog(title ? title : "", type, n_lines, lines, n_buttons, shown.data(), &pressed) !=
        0)
        return 0;
    return pressed;
}
