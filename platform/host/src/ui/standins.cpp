// Stand-ins for services of other host areas (see standins.h).
#include "ui/standins.h"

#include "model/objects.h"
#include "ui/ui_session.h"

#include <cstdlib>

namespace qx {

void ui_log_error(const std::string& text) { ui::session().error_log.push_back(text); }
const std::vector<std::string>& ui_error_log() { return ui::session().error_log; }

void ui_set_env(const std::string& name, const std::string& value) { ui::session().env[name] = value; }

std::string ui_get_env(const std::string& name) {
    auto& env = ui::session().env;
    if (auto it = env.find(name); it != env.end()) return it->second;
    const char* v = std::getenv(name.c_str());
    return v != nullptr ? v : "";
}

void ui_set_customer_default(const std::string& name, const std::string& value) {
    ui::session().customer_defaults[name] = value;
}

bool ui_ask_customer_default(const std::string& name, std::string& value) {
    auto& d = ui::session().customer_defaults;
    auto it = d.find(name);
    if (it == d.end()) return false;
    value = it->second;
    return true;
}

bool ui_object_types(std::uint32_t tag, int& type, int& subtype, int& detail) {
    const ObjectHeader* h = alive_object(tag);
    if (h == nullptr) return false;
    type = h->type;
    subtype = h->subtype;
    detail = 0;
    return true;
}

void ui_set_highlight(std::uint32_t tag, bool on) {
    auto& set = ui::session().highlighted;
    bool was = set.count(tag) != 0;
    if (was == on) return;
    if (on) {
        set.insert(tag);
    } else {
        set.erase(tag);
    }
    transcript_add(TranscriptKind::Highlight, "", (on ? "on " : "off ") + std::to_string(tag));
}

bool ui_is_highlighted(std::uint32_t tag) { return ui::session().highlighted.count(tag) != 0; }

} // namespace qx
