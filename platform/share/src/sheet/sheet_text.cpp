// Text helpers of the sheet services.
#include "sheet/sheet_text.h"

#include "util/real_path.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

namespace ortzshare {

std::string_view trim_blanks(std::string_view text) {
    size_t b = 0, e = text.size();
    // Only spaces, tabs, CR and LF are trimmed; the result views the same characters, so it must
    // not outlive text.
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n'))
        --e;
    return text.substr(b, e - b);
}

bool parse_number(std::string_view text, double* value) {
    std::string t(trim_blanks(text));
    if (t.empty() || t.size() > 64) return false;
    // Only the plain decimal forms: no hexadecimal, "inf" or "nan".
    for (char ch : t)
        if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E'))
            return false;
    char* end = nullptr;
    errno = 0;
    // The character filter lets "1-2" through, but strtod stops at '-', so it fails here; "1e999"
    // fails as not finite.
    double v = std::strtod(t.c_str(), &end);
    if (!end || *end != '\0' || end == t.c_str() || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

void split_sheet_spec(const std::string& spec, std::string& file, std::string& sheet) {
    // Only the first "::" splits: "a::b::c" gives file "a" and sheet "b::c"; without one the sheet
    // is empty.
    size_t sep = spec.find("::");
    if (sep == std::string::npos) {
        file = spec;
        sheet.clear();
    } else {
        file = spec.substr(0, sep);
        sheet = spec.substr(sep + 2);
    }
}

std::string workbook_file(const std::string& path) {
    std::string real = real_path(path);
    std::error_code ec;
    // The error_code form throws nothing; an error counts as absent.
    if (std::filesystem::exists(real, ec)) return real;
    // The ".xs4" test ignores case, and the ".xls" path is returned whether or not that file
    // exists.
    if (path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".xs4") == 0) {
        std::string xls = path.substr(0, path.size() - 4) + ".xls";
        return real_path(xls);
    }
    return real;
}

} // namespace ortzshare
