// Small helpers shared by the bill-of-materials files: the host session bracket and the
// information dialogs of the command.
#pragma once

#include "core/host_session.h"
#include "qx/core_types.h"

#include <string>

namespace ortz::bom {

// Opens the host session; closes it again on every way out when the open worked.
using SessionGuard = ortz::HostSession;

// An information dialog: the text is translated, "\n" splits it into lines.
void information(const char* title, const std::string& text);

// A string attribute of an object; false when the object lacks it.
bool string_attribute(tag_t object, const std::string& title, std::string* value = nullptr);
bool has_attribute(tag_t object, const std::string& title);

// Full file name of a loaded part ("" when it cannot be asked).
std::string part_file_name(tag_t part);

inline constexpr const char* kBomTitle = "Bill of Material";

} // namespace ortz::bom
