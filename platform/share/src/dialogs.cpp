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

extern "C" const char* ORTZSHARE_button_label(const char* label) {
    if (!label) return "";
    if (label[0] == '#' && label[1] == '#' && label[2] >= '0' && label[2] <= '9' && label[3] >= '0' && label[3] <= '9')
        return label + 4;
    return label;
}

extern "C" int ORTZSHARE_question_dialog(const char* title, int type, int n_lines, const char* const* lines, int n_buttons,
                                         const char* const* labels) {
    if (n_buttons < 1 || n_buttons > 3 || !labels || n_lines < 0 || (n_lines > 0 && !lines)) return 0;
    std::vector<const char*> shown;
    for (int i = 0; i < n_buttons; ++i) shown.push_back(ORTZSHARE_button_label(labels[i]));
    int pressed = 0;
    if (QX_UI_question_dialog(title ? title : "", type, n_lines, lines, n_buttons, shown.data(), &pressed) != 0) return 0;
    return pressed;
}

extern "C" int zb_ask_attr_part(const char* title, char* part, char* value) {
    if (part) part[0] = '\0';
    if (value) value[0] = '\0';
    if (!title) return -1;
    tag_t found = 0;
    if (TOOLING_ask_attribute_part(title, &found) != 0 || found == 0) return -1;
    if (part) {
        char name[QX_FSPEC_BUFSIZE] = "";
        if (QX_PART_ask_file_name(found, name) != 0) return -1;
        ortzshare::copy_bounded(part, QX_FSPEC_BUFSIZE, name);
    }
    if (value) {
        QX_ATTR_value_t v{};
        if (QX_ATTR_read_value(found, title, QX_ATTR_any, &v) == 0) {
            std::string text;
            if (v.string) text = v.string;
            else if (v.type == QX_ATTR_real) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%g", v.real);
                text = buf;
            } else if (v.type != 0) {
                text = std::to_string(v.integer);
            }
            ortzshare::copy_bounded(value, QX_FSPEC_BUFSIZE, text);
            QX_free(v.string);
        }
    }
    return 0;
}
