// Windows-style library paths to real files (until the host's path layer takes over).
#include "util/real_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace ortzshare {

namespace fs = std::filesystem;

namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string real_path(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') p.erase(0, 2);
    if (p.empty()) return p;
    std::error_code ec;
    if (fs::exists(p, ec)) return p;

    // Walk the components; where one is missing, look for a differently cased twin.
    bool absolute = p[0] == '/';
    fs::path built = absolute ? fs::path("/") : fs::path();
    size_t pos = absolute ? 1 : 0;
    while (pos <= p.size()) {
        size_t next = p.find('/', pos);
        if (next == std::string::npos) next = p.size();
        std::string part = p.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty()) continue;
        fs::path candidate = built / part;
        if (!fs::exists(candidate, ec) && part != "." && part != "..") {
            fs::path dir = built.empty() ? fs::path(".") : built;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (same_ignoring_case(name, part)) {
                    candidate = built / name;
                    break;
                }
            }
        }
        built = candidate;
    }
    return built.string();
}

} // namespace ortzshare
