// Services of other areas of the host that the user side uses, reached in one place: the error
// log, environment variables, customer defaults, object types for selection masks and the
// highlight of objects.
#pragma once

#include <cstdint>
#include <string>

namespace qx {

// A line in the host's error log (a bad dialog file: the file and the fault).
void ui_log_error(const std::string& text);

// Environment variables ("" when unset) and customer defaults.
void ui_set_env(const std::string& name, const std::string& value);
std::string ui_get_env(const std::string& name);
void ui_set_customer_default(const std::string& name, const std::string& value);

// Type, subtype and detail of an alive object for selection masks (details: qx/ui.h).
bool ui_object_types(std::uint32_t tag, int& type, int& subtype, int& detail);
// The body type of a face's body; false when it cannot be told.
bool ui_face_body_type(std::uint32_t face, int& body_type);

// The alive part occurrence with this component name (0 when none): with a cursor position (in
// the displayed part's frame), of several copies the one whose bodies' box lies nearest the
// cursor, as a click on it picks it; without one, the first.
std::uint32_t ui_occurrence_named(const std::string& name, const double* cursor = nullptr);

// Highlight of an object; a change is recorded in the transcript.
void ui_set_highlight(std::uint32_t tag, bool on);
bool ui_is_highlighted(std::uint32_t tag);

} // namespace qx
