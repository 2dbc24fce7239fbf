// Services of other areas of the host that the user side uses (see standins.h).
#include "ui/standins.h"

#include "qx/assemblies.h"
#include "qx/environment.h"
#include "qx/layers.h"
#include "qx/modeling.h"
#include "qx/session.h"
#include "qx/transcript.h"
#include "qx/ui.h"

#include "model/objects.h"

#include <algorithm>
#include <limits>

namespace qx {

void ui_log_error(const std::string& text) {
    QX_LOG_write_line(text.c_str());
}

void ui_set_env(const std::string& name, const std::string& value) {
    set_environment_variable(name, value);
}

std::string ui_get_env(const std::string& name) {
    char* value = nullptr;
    // Returns "" when the translation fails or gives a null value, so an unset variable and an
    // empty one cannot be told apart.
    if (QX_ENV_translate_variable(name.c_str(), &value) != 0 || value == nullptr) return "";
    return value;
}

void ui_set_customer_default(const std::string& name, const std::string& value) {
    set_customer_default(name, value);
}

bool ui_object_types(std::uint32_t tag, int& type, int& subtype, int& detail) {
    const ObjectHeader* h = alive_object(tag);
    if (h == nullptr) return false;
    type = h->type;
    subtype = h->subtype;
    // Everything keeps QX_UI_DETAIL_ANY except two body-type subtypes: one always gets the edge
    // detail, and the other gets the solid-face detail only when its body is a solid body.
    detail = QX_UI_DETAIL_ANY;
    if (type == QX_MODL_BODY_TYPE && subtype == 3) {
        detail = QX_UI_DETAIL_EDGE;
    } else if (type == QX_MODL_BODY_TYPE && subtype == 2) {
        int body_type = 0;
        if (ui_face_body_type(tag, body_type) && body_type == QX_MODL_SOLID_BODY)
            detail = QX_UI_DETAIL_SOLID_FACE;
    }
    return true;
}

bool ui_face_body_type(std::uint32_t face, int& body_type) {
    tag_t body = NULL_TAG;
    // body_type is reset to 0 first, so a false return never leaves a value from an earlier call.
    body_type = 0;
    if (QX_MODL_ask_face_body(face, &body) != 0 || body == NULL_TAG) return false;
    return QX_MODL_ask_body_type(body, &body_type) == 0;
}

// Without a cursor, the first match in the object table's iteration order is returned. With a
// cursor, the score is the squared distance from the cursor to the component box, with the minimum
// corner at indices 0 to 2 and the maximum at 3 to 5; a cursor inside the box scores 0. For
// example, a box spanning x from 0 to 10 and a cursor at x = 12 add 2 squared = 4.
std::uint32_t ui_occurrence_named(const std::string& name, const double* cursor) {
    std::uint32_t found = 0;
    double nearest = 0;
    for (const auto& [tag, header] : object_table().objects) {
        if (header.status != kStatusAlive || header.name != name || QX_ASSEM_is_part_occurrence(tag) != 1)
            continue;
        if (cursor == nullptr) return tag;
        double box[6] = {};
        double gap = std::numeric_limits<double>::max();
        // An occurrence whose box cannot be read keeps the largest double as its gap, so it wins
        // only when no other match has a box.
        if (QX_MODL_ask_component_box(tag, box) == 0) {
            gap = 0;
            for (int k = 0; k < 3; ++k) {
                const double out = std::max({box[k] - cursor[k], cursor[k] - box[k + 3], 0.0});
                gap += out * out;
            }
        }
        // Tag 0 serves as "none found yet". A tie keeps the earlier match, because only a strictly
        // smaller gap replaces it.
        if (found == 0 || gap < nearest) found = tag, nearest = gap;
    }
    return found;
}

void ui_set_highlight(std::uint32_t tag, bool on) {
    // A request for the state the object already has does nothing. The transcript gets an entry
    // only when the display call succeeds.
    if (ui_is_highlighted(tag) == on) return;
    if (QX_DISP_set_highlight(tag, on ? 1 : 0) != 0) return;
    transcript_add(TranscriptKind::Highlight, "", (on ? "on " : "off ") + std::to_string(tag));
}

bool ui_is_highlighted(std::uint32_t tag) {
    int on = 0;
    // A failed query counts as not highlighted.
    return QX_DISP_ask_highlight(tag, &on) == 0 && on != 0;
}

} // namespace qx
