// The part store.
#include "model/parts.h"

#include "qx/path.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace qx {

PartRecord* find_part(Tag part) {
    auto& parts = part_store().parts;
    auto it = parts.find(part);
    if (it == parts.end() || alive_object(part) == nullptr) return nullptr;
    return &it->second;
}

const PartRecord* loaded_part(Tag part) {
    const auto& parts = peek_state<PartStore>().parts;
    auto it = parts.find(part);
    if (it == parts.end() || alive_object(part) == nullptr) return nullptr;
    return &it->second;
}

namespace {
std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}
} // namespace

namespace {
std::string computed_identity(const std::string& file_spec);
} // namespace

namespace {
bool rooted_spec(const std::string& file_spec) {
    return (!file_spec.empty() && (file_spec[0] == '/' || file_spec[0] == '\\')) ||
           (file_spec.size() >= 2 && file_spec[1] == ':') || file_spec.rfind("@DB/", 0) == 0;
}
} // namespace

// The identity of a path from the root (or a drive) depends only on the text and the drive map:
// it is kept, so that finding the loaded part of a file costs a lookup, not a parse per part.
std::string part_file_identity(const std::string& file_spec) {
    if (!rooted_spec(file_spec)) return computed_identity(file_spec);
    static std::mutex lock;
    static std::unordered_map<std::string, std::string> kept;
    static std::uint64_t kept_version = 0;
    std::lock_guard<std::mutex> guard(lock);
    const std::uint64_t version = path_layout_version();
    if (version != kept_version || kept.size() > 100000) {
        kept.clear();
        kept_version = version;
    }
    auto it = kept.find(file_spec);
    if (it == kept.end()) it = kept.emplace(file_spec, computed_identity(file_spec)).first;
    return it->second;
}

namespace {
std::string computed_identity(const std::string& file_spec) {
    if (file_spec.rfind("@DB/", 0) == 0) {
        std::string text = folded(file_spec);
        for (char& c : text)
            if (c == '\\') c = '/';
        return text;
    }
    Path path = Path::From(file_spec);
    if (path.Drive().empty()) {
        // A folder of this machine, or one relative to the base folder: under its drive when a
        // mapped drive holds it, so that both spellings of one file meet.
        std::filesystem::path native = path.IsAbsolute() ? std::filesystem::path("/") : base_folder();
        for (const std::string& name : path.Names())
            native /= name;
        path = Path::FromNative(native);
    }
    return folded(path.ToPortable());
}
} // namespace

std::string relative_identity_leaf(const std::string& file_spec) {
    if (rooted_spec(file_spec)) return {};
    const Path path = Path::From(file_spec);
    if (path.Names().empty() || path.Names().back() == "..") return {};
    return folded(path.Names().back());
}

bool same_part_file(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && part_file_identity(a) == part_file_identity(b);
}

} // namespace qx
