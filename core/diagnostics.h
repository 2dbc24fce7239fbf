// Diagnostic lines: the few texts that commands write to the host process's standard output or error
// stream besides what the user is shown (the host's console, read by whoever supports the site).
// Every such line goes through here, so that all of them are found in one place and none is taken
// for leftover debugging output.
#pragma once

#include <cstdio>
#include <string>

namespace ortz {

enum class DiagnosticStream { out, err };

// Writes `text` and a line break to the standard output (or error) stream.
inline void diagnostic_line(const std::string& text, DiagnosticStream to = DiagnosticStream::out) {
    std::FILE* stream = to == DiagnosticStream::err ? stderr : stdout;
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
}

} // namespace ortz
