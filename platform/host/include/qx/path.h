// The host's one path type. The library names files the Windows way ("C:\a\b.xls", either
// separator, any case); a Path takes such a text and answers with the real file here:
//
//   - "\" and "/" both separate; "." is dropped and ".." goes up (never above the root);
//   - a drive letter ("C:") is mapped to a folder through the drive table (tests map "C:" to a
//     temporary folder); a path on an unmapped drive has no file here;
//   - a path that starts with a separator and has no drive is a path of this machine ("/tmp/x");
//   - a relative path is relative to the base folder (the process's folder unless set);
//   - each name is looked up case-insensitively, keeping the case found on disk; names that do
//     not exist (yet) keep the case they were given.
//
// Every file access of the host goes through this type; nothing else splits paths by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class Path {
public:
    Path() = default;

    // A path in the library's form (see above).
    static Path From(std::string_view text);
    // A path of this machine. When it lies below a mapped drive's folder it is given that drive.
    static Path FromNative(const std::filesystem::path& native);

    bool IsEmpty() const { return drive_.empty() && !rooted_ && names_.empty(); }
    // Has a drive or starts at a root.
    bool IsAbsolute() const { return !drive_.empty() || rooted_; }
    // "C:" (letter upper-cased), or "" without a drive.
    const std::string& Drive() const { return drive_; }
    const std::vector<std::string>& Names() const { return names_; }

    // The library's form: "C:\a\b.xls", "\tmp\x" (no drive), "a\b" (relative).
    std::string ToPortable() const;
    // The real file here, resolved case-insensitively; empty when the drive is not mapped.
    std::filesystem::path ToNative() const;

    // This path followed by a relative text (several names allowed); an absolute text replaces it.
    Path Join(std::string_view relative) const;
    // The folder holding this path (the root stays the root).
    Path Parent() const;
    // Last name ("b.xls"), its stem ("b") and its extension with the dot (".xls", "" for none).
    std::string FileName() const;
    std::string FileStem() const;
    std::string Extension() const;
    // The same path with the extension replaced (ext with or without its dot; "" removes it).
    Path WithExtension(std::string_view ext) const;

    bool operator==(const Path& other) const = default;

private:
    std::string drive_;
    bool rooted_ = false;
    std::vector<std::string> names_;
};

// Names compared the way the host's file layer compares them (ASCII case ignored).
bool same_file_name(std::string_view a, std::string_view b);
// Ordering of directory listings: case-insensitive, then bytewise for names equal but for case.
bool file_name_less(std::string_view a, std::string_view b);

// The drive table. `drive` is "C", "C:" or "c:"; `root` an existing folder of this machine.
void map_drive(std::string_view drive, const std::filesystem::path& root);
void unmap_drive(std::string_view drive);
void clear_drive_map();
// The folder a drive letter is mapped to.
std::optional<std::filesystem::path> drive_root(std::string_view drive);

// The folder relative paths start from (the process's current folder until set; cleared by an
// empty path).
void set_base_folder(const std::filesystem::path& folder);
std::filesystem::path base_folder();
// A number that changes whenever a drive is mapped or unmapped or the base folder is set: what
// a path names may have changed.
std::uint64_t path_layout_version();

// Resets the drive table and the base folder (a fresh host session).
void reset_path_layer();

} // namespace qx
