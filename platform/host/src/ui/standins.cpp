// Services of other areas of the host that the user side uses (see standins.h).
#include "ui/standins.h"

#include "qx/environment.h"
#include "qx/layers.h"
#include "qx/session.h"
#include "qx/transcript.h"

#include "model/objects.h"

namespace qx {

void ui_log_error(const std::string& text) { QX_LOG_write_line(text.c_str()); }

void ui_set_env(const std::string& name, const std::string& value) { set_environment_variable(name, value); }

std::string ui_get_env(const std::string& name) {
    char* value = nullptr;
    if (QX_ENV_translate_variable(name.c_str(), &value) != 0 || value == nullptr) return "";
    return value;
}

void ui_set_customer_default(const std::string& name, const std::string& value) { set_customer_default(name, value); }

bool ui_object_types(std::uint32_t tag, int& type, int& subtype, int& detail) {
    const ObjectHeader* h = alive_object(tag);
    if (h == nullptr) return false;
    type = h->type;
    subtype = h->subtype;
    detail = 0;
    return true;
}

void ui_set_highlight(std::uint32_t tag, bool on) {
    if (ui_is_highlighted(tag) == on) return;
    if (QX_DISP_set_highlight(tag, on ? 1 : 0) != 0) return;
    transcript_add(TranscriptKind::Highlight, "", (on ? "on " : "off ") + std::to_string(tag));
}

bool ui_is_highlighted(std::uint32_t tag) {
    int on = 0;
    return QX_DISP_ask_highlight(tag, &on) == 0 && on != 0;
}

} // namespace qx
