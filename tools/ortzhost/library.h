// The tooling library as the host loads it: by file, with its command entries found by name.
#pragma once

#include <map>
#include <string>

namespace ortzhost {

// "legacy" for the older build's library file (libortzcomint_legacy.so), "current" for any other.
std::string build_of_file(const std::string& path);

class Library {
public:
    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads the shared library; on failure returns false with a one-line reason.
    bool load(const std::string& path, std::string& error);
    bool loaded() const { return handle_ != nullptr; }

    // Which build of the library was loaded: "legacy" for the older build's file
    // (libortzcomint_legacy.so), "current" for any other, unless set by hand.
    std::string build() const;
    void set_build(const std::string& build) { build_ = build; }
    const std::string& path() const { return path_; }

    // Address of an exported name, nullptr when the library has none.
    void* find(const std::string& name) const;

    // Adds an entry by hand, found before the loaded library's (tests drive the session with
    // entries of their own this way).
    void add_entry(const std::string& name, void* address) { entries_[name] = address; }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string build_;
    std::map<std::string, void*> entries_;
};

} // namespace ortzhost
