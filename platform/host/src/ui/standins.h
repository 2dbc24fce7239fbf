// Stand-ins for services of other areas of the host that the user side needs before they are
// joined: the error log, environment variables, customer defaults, object type details and the
// highlight set. Each is one small function so that the join replaces its body only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qx {

// Error log of the host (a line naming the file and the fault of a bad dialog file).
void ui_log_error(const std::string& text);
const std::vector<std::string>& ui_error_log();

// Environment variables: the value set here, else the process environment; "" when unset.
void ui_set_env(const std::string& name, const std::string& value);
std::string ui_get_env(const std::string& name);

// Customer defaults (text values keyed by name).
void ui_set_customer_default(const std::string& name, const std::string& value);
bool ui_ask_customer_default(const std::string& name, std::string& value);

// Type, subtype and detail of an object for selection masks (detail 0: not known).
bool ui_object_types(std::uint32_t tag, int& type, int& subtype, int& detail);

// Highlight of an object (recorded in the transcript).
void ui_set_highlight(std::uint32_t tag, bool on);
bool ui_is_highlighted(std::uint32_t tag);

} // namespace qx
