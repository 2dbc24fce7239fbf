// The tooling library as the host loads it: by file, with its command entries found by name.
#pragma once

#include "entries.h"

#include <map>
#include <optional>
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
    void add_entry(const std::string& name, void* address) { entries_[name] = {address, std::nullopt}; }
    // ... with the parameters its declaration gives it.
    template <class R, class... A> void add_entry(const std::string& name, R (*function)(A...)) {
        entries_[name] = {reinterpret_cast<void*>(function), signature_of(function)};
    }

    // What the entry of that name takes and returns: the declaration of an entry added by hand,
    // else of a library entry ortzhost knows; nullptr when neither is known.
    const EntrySignature* signature(const std::string& name) const;

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string build_;
    struct Added {
        void* address = nullptr;
        std::optional<EntrySignature> signature;
    };
    std::map<std::string, Added> entries_;
};

} // namespace ortzhost
