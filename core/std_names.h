/* Names the standard-part sources share: a file's name without folder and extension, a part's
   simple name, and the text a dialog item holds. */
#ifndef ORTZCOMINT_STD_NAMES_H
#define ORTZCOMINT_STD_NAMES_H

#ifdef __cplusplus
#include "ortzshare/dialog_items.h"
#include "qx/core_types.h"
#include "qx/parts.h"

#include <string>

namespace ortz {

/* The file name of a path (after the last '/' or '\') without its extension; a name that is all
   extension (".prt") is kept. */
inline std::string file_stem(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
    std::size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot > 0) file.resize(dot);
    return file;
}

/* The host's simple name of a part; "" for none. */
inline std::string part_simple_name(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    if (part == NULL_TAG || QX_PART_ask_simple_name(part, name) != 0) return "";
    return name;
}

/* The host's simple name of a part without its extension (after the last '.'); "" for none. */
inline std::string part_simple_stem(tag_t part) {
    std::string s = part_simple_name(part);
    std::size_t dot = s.rfind('.');
    if (dot != std::string::npos) s.resize(dot);
    return s;
}

/* The integer of a dialog item; `fallback` when it cannot be read. */
inline int dialog_item_int(int dialog, const char* item, int fallback) {
    int value = fallback;
    return ORTZSHARE_UI_ask_item_int(dialog, item, &value) == 0 ? value : fallback;
}

/* The text of a dialog item (up to 1023 characters); "" when it cannot be read, and *ok (when
   given) tells whether it could. */
inline std::string dialog_item_text(int dialog, const char* item, bool* ok = nullptr) {
    char text[1024] = "";
    int rc = ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text);
    if (ok != nullptr) *ok = rc == 0;
    return rc == 0 ? text : "";
}

} // namespace ortz
#endif

#endif
