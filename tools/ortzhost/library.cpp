// The tooling library as the host loads it: by file, with its command entries found by name.
#include "library.h"

#include <dlfcn.h>

#include <filesystem>

namespace ortzhost {

// Closes the handle only when a load succeeded; a Library that never loaded, or whose load failed,
// holds nullptr and closes nothing.
Library::~Library() {
    if (handle_ != nullptr) dlclose(handle_);
}

bool Library::load(const std::string& path, std::string& error) {
    // RTLD_NOW resolves every symbol the library needs at load time, so a missing one fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols from resolving those of libraries
    // loaded after it.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error = "cannot load library " + path + ": " + (why ? why : "unknown reason");
        return false;
    }
    // The path is kept only on success, so build() of a failed load reads an empty path and
    // answers "current".
    path_ = path;
    return true;
}

std::string Library::build() const {
    // A build set by hand wins; otherwise it is read from the loaded file's name.
    return build_.empty() ? build_of_file(path_) : build_;
}

std::string build_of_file(const std::string& path) {
    // stem() drops only the last extension: "libortzcomint_legacy.so" gives "libortzcomint_legacy"
    // (ends in "_legacy", so "legacy"), while "x_legacy.so.1" gives "x_legacy.so" and so
    // "current".
    const std::string stem = std::filesystem::path(path).stem().string();
    const std::string mark = "_legacy";
    const bool legacy =
        stem.size() >= mark.size() && stem.compare(stem.size() - mark.size(), mark.size(), mark) == 0;
    return legacy ? "legacy" : "current";
}

void* Library::find(const std::string& name) const {
    // Entries added by hand shadow a library export of the same name, and are found even when no
    // library is loaded.
    if (auto it = entries_.find(name); it != entries_.end()) return it->second.address;
    if (handle_ == nullptr) return nullptr;
    // Clears any pending dlerror state before the lookup.
    dlerror();
    return dlsym(handle_, name.c_str());
}

const EntrySignature* Library::signature(const std::string& name) const {
    // An entry added by hand without a signature (the void* overload of add_entry) answers nullptr
    // here and does not fall back to the known library declaration.
    if (auto it = entries_.find(name); it != entries_.end())
        return it->second.signature ? &*it->second.signature : nullptr;
    return entry_signature(name);
}

} // namespace ortzhost
