// A fresh temporary folder for one test, removed again when the test ends.
// Tests write files only here: never into the source tree or the user's home.
#pragma once

#include <filesystem>
#include <string>

namespace ortz::test {

class TempDir {
public:
    // Creates a new, empty folder below the system's temporary folder; `tag` goes into its name.
    explicit TempDir(const std::string& tag = "ortz");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Path of a name inside the folder (not created).
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::string str() const { return path_.string(); }

    // Writes a text file below the folder (making its parent folders) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

// Folders of the build: the source root and the build root.
std::filesystem::path source_dir();
std::filesystem::path binary_dir();
// A path below the source or build tree: the tree's folder followed by `rest` ("/data/...").
std::string source_path(const char* rest);
std::string binary_path(const char* rest);

// Copies the tree `from` into `to` (made), as a user copies a library or a project: the lock and
// working files of sessions at work there (".~" names) are not copied, and a file such a session
// removes while the copy runs is passed over.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// The built shared libraries, as the host loads them: libortzcomint.so and libortzcomint_legacy.so.
std::string comint_library();
std::string comint_legacy_library();
// Whether the library file exports `name` (looked up by name, as the host finds an entry). The
// suites link the library's static copy, whose internal names say nothing about the file's exports.
bool library_exports(const std::string& library, const char* name);

} // namespace ortz::test
