// The part store.
#include "model/parts.h"

#include "qx/path.h"

#include <filesystem>

namespace qx {

PartRecord* find_part(Tag part) {
    auto& parts = part_store().parts;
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

std::string part_file_identity(const std::string& file_spec) {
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
        for (const std::string& name : path.Names()) native /= name;
        path = Path::FromNative(native);
    }
    return folded(path.ToPortable());
}

bool same_part_file(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && part_file_identity(a) == part_file_identity(b);
}

} // namespace qx
