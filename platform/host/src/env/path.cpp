// The host's path type: the library's Windows-style names mapped onto this machine's files.
#include "qx/path.h"

#include "model/faults.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace qx {

namespace fs = std::filesystem;

namespace {

// Folds only the ASCII capitals, as fold_ascii in the files layer does.
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
bool is_separator(char c) {
    return c == '\\' || c == '/';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "C", "C:", "c:" -> "C:"; "" for anything else.
std::string drive_key(std::string_view drive) {
    if (drive.empty() || !is_letter(drive[0])) return {};
    if (drive.size() == 1 || (drive.size() == 2 && drive[1] == ':'))
        return std::string(1, char(drive[0] & ~0x20)) + ":";
    return {};
}

struct PathLayer {
    std::mutex lock;
    // Keys are always in drive_key's form, so every lookup must pass its drive text through
    // drive_key.
    std::map<std::string, fs::path> drives; // "C:" -> folder here
    // Only set_base_folder changes this, and a host reset clears it.
    fs::path base;                          // empty: the process's current folder
};
PathLayer& layer() {
    static PathLayer* l = new PathLayer();
    return *l;
}
// Starts at 1 and is bumped by every change to the drive map or the base folder. A caller of
// path_layout_version can compare values to tell that earlier resolutions may be out of date.
std::atomic<std::uint64_t>& layout_version() {
    static std::atomic<std::uint64_t> version{1};
    return version;
}

// Adds the names of `text` to `names`, dropping "." and taking ".." back (never above the root of
// an absolute path; a relative path keeps its leading "..").
void append_names(std::vector<std::string>& names, std::string_view text, bool absolute) {
    // "a\\.\\b\\..\\c" gives [a, c]. A relative "..\\x" keeps [.., x], and an absolute "\\..\\x"
    // gives [x].
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !is_separator(text[i]))
            ++i;
        // i == start only when the rest of the text was separators, which ends the walk.
        if (i == start) break;
        std::string_view name = text.substr(start, i - start);
        if (name == ".") continue;
        if (name == "..") {
            if (!names.empty() && names.back() != "..")
                names.pop_back();
            else if (!absolute)
                names.emplace_back("..");
            continue;
        }
        names.emplace_back(name);
    }
}

// The entry of `folder` whose name equals `name` ignoring case: the exact name when it exists,
// else the first such entry in listing order. Empty when there is none.
std::string find_entry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // The exact name is tried first with symlink_status, so a dangling link of that name still
    // counts as found.
    if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found && !ec) return name;
    std::string best;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const auto& entry : it) {
        std::string candidate = entry.path().filename().string();
        // Among the case variants, the smallest by file_name_less wins, whatever the listing
        // order. For the same folded text the capitals come first, so "ABC" is chosen over "abc".
        if (same_file_name(candidate, name) && (best.empty() || file_name_less(candidate, best)))
            best = candidate;
    }
    return best;
}

} // namespace

// Only ASCII letters are compared ignoring case, and names of different lengths never match.
bool same_file_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Orders by case-folded bytes read as unsigned, then shorter names first, then plain bytes as a
// tie-break so the order is total. "b" comes before "C", "ab" before "abc", and "A" before "a".
bool file_name_less(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = fold(a[i]), y = fold(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

Path Path::From(std::string_view text) {
    Path path;
    // "c:\\x\\..\\y" gives drive "C:" and names [y]. "\\a" is rooted with no drive, and "a\\b" is
    // relative.
    if (text.size() >= 2 && is_letter(text[0]) && text[1] == ':') {
        path.drive_ = drive_key(text.substr(0, 2));
        text.remove_prefix(2);
    } else if (!text.empty() && is_separator(text[0])) {
        path.rooted_ = true;
    }
    append_names(path.names_, text, path.IsAbsolute());
    return path;
}

Path Path::FromNative(const fs::path& native) {
    // A relative path is made absolute against the process's current folder, not the base folder.
    fs::path absolute = native.lexically_normal();
    if (absolute.is_relative()) {
        std::error_code ec;
        absolute = fs::absolute(absolute, ec).lexically_normal();
    }
    std::string text = absolute.generic_string();
    // The longest mapped drive folder that holds the path gives it its drive.
    std::string best_drive;
    size_t best_length = 0;
    {
        PathLayer& l = layer();
        std::lock_guard<std::mutex> guard(l.lock);
        // With C: mapped to /home/u and D: to /home/u/data, "/home/u/data/x" takes D: because its
        // prefix is longer, and becomes "D:\\x". The check on the next character keeps
        // "/home/user" from falling under "/home/u".
        for (const auto& [drive, root] : l.drives) {
            std::string prefix = root.lexically_normal().generic_string();
            while (prefix.size() > 1 && prefix.back() == '/')
                prefix.pop_back();
            if (text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
                (text.size() == prefix.size() || text[prefix.size()] == '/' || prefix == "/") &&
                prefix.size() > best_length) {
                best_drive = drive;
                best_length = prefix.size();
            }
        }
    }
    if (!best_drive.empty()) return From(best_drive + "\\" + text.substr(best_length));
    // When no drive folder holds the path, the native text is read as a rooted path without a
    // drive.
    return From(text);
}

std::string Path::ToPortable() const {
    std::string text = drive_;
    if (IsAbsolute()) text += '\\';
    // A relative path whose first name reads like a drive keeps a ".\" so it reads back the same.
    else if (!names_.empty() && names_[0].size() >= 2 && is_letter(names_[0][0]) && names_[0][1] == ':')
        text = ".\\";
    // Names are always joined with '\\', whatever separator the input used.
    for (size_t i = 0; i < names_.size(); ++i) {
        if (i > 0) text += '\\';
        text += names_[i];
    }
    return text;
}

// Each name is matched to an existing entry ignoring case for as long as every earlier name was
// found. From the first missing name on, the rest are appended as written. With C: mapped to /d
// and /d/work existing, "C:\\Work\\NEW\\f" gives "/d/work/NEW/f". An unmapped drive gives an empty
// path, which resolve relies on.
fs::path Path::ToNative() const {
    fs::path current;
    if (!drive_.empty()) {
        auto root = drive_root(drive_);
        if (!root) return {};
        current = *root;
    } else if (rooted_) {
        current = "/";
    } else {
        current = base_folder();
    }
    bool existing = true;
    for (const std::string& name : names_) {
        if (name == "..") {
            // A ".." at the front of a relative path climbs from the base folder. The parent_path
            // of "/" is "/" itself.
            current = current.parent_path();
            continue;
        }
        if (existing) {
            std::string found = find_entry(current, name);
            if (!found.empty()) {
                current /= found;
                continue;
            }
            existing = false;
        }
        current /= name;
    }
    return current;
}

// An absolute argument replaces this path. Otherwise its names are added, and each ".." takes back
// one name the same way append_names does.
Path Path::Join(std::string_view relative) const {
    Path joined = From(relative);
    if (joined.IsAbsolute()) return joined;
    Path result = *this;
    for (const std::string& name : joined.names_) {
        if (name == "..") {
            if (!result.names_.empty() && result.names_.back() != "..")
                result.names_.pop_back();
            else if (!result.IsAbsolute())
                result.names_.emplace_back("..");
        } else {
            result.names_.push_back(name);
        }
    }
    return result;
}

// [a, b] gives [a]. A relative [] or [..] gains a "..", and an absolute path with no names stays
// as it is.
Path Path::Parent() const {
    Path parent = *this;
    if (!parent.names_.empty() && parent.names_.back() != "..")
        parent.names_.pop_back();
    else if (!parent.IsAbsolute())
        parent.names_.emplace_back("..");
    return parent;
}

std::string Path::FileName() const {
    return names_.empty() ? std::string() : names_.back();
}

std::string Path::Extension() const {
    std::string name = FileName();
    size_t dot = name.rfind('.');
    // A leading dot is no extension, so ".cfg" has none, while "a.b.c" gives ".c".
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot);
}

std::string Path::FileStem() const {
    std::string name = FileName();
    return name.substr(0, name.size() - Extension().size());
}

// "a.txt" with either "prt" or ".prt" gives "a.prt", and an empty ext removes the extension.
Path Path::WithExtension(std::string_view ext) const {
    Path result = *this;
    if (result.names_.empty()) return result;
    std::string name = FileStem();
    if (!ext.empty()) {
        if (ext[0] != '.') name += '.';
        name += ext;
    }
    result.names_.back() = name;
    return result;
}

void map_drive(std::string_view drive, const fs::path& root) {
    std::string key = drive_key(drive);
    if (key.empty()) return;
    PathLayer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    l.drives[key] = root;
    // The version is bumped on every call, even when the map ends up as it was.
    ++layout_version();
}

void unmap_drive(std::string_view drive) {
    PathLayer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    l.drives.erase(drive_key(drive));
    ++layout_version();
}

void clear_drive_map() {
    PathLayer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    l.drives.clear();
    ++layout_version();
}

std::optional<fs::path> drive_root(std::string_view drive) {
    PathLayer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    auto it = l.drives.find(drive_key(drive));
    if (it == l.drives.end()) return std::nullopt;
    return it->second;
}

void set_base_folder(const fs::path& folder) {
    PathLayer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    l.base = folder;
    ++layout_version();
}

// When no base is set, the current folder is read on each call, and an error gives an empty path.
fs::path base_folder() {
    {
        PathLayer& l = layer();
        std::lock_guard<std::mutex> guard(l.lock);
        if (!l.base.empty()) return l.base;
    }
    std::error_code ec;
    return fs::current_path(ec);
}

// Runs through the reset hook registered below, and also clears the base folder.
void reset_path_layer() {
    PathLayer& l = layer();
    std::lock_guard<std::mutex> guard(l.lock);
    l.drives.clear();
    l.base.clear();
    ++layout_version();
}

std::uint64_t path_layout_version() {
    return layout_version().load();
}

namespace {
struct ResetPathLayer {
    ResetPathLayer() { register_reset_hook(reset_path_layer); }
} reset_path_layer_at_host_reset;
} // namespace

} // namespace qx
