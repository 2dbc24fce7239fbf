// A fresh temporary folder for one test.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace ortz::test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& tag) {
    fs::path base = fs::temp_directory_path();
    std::random_device rd;
    // Each attempt tries a new name such as "share-xlsbuild-4242-9f3a1c". `create_directory`
    // returns false when the name already exists, so a clash just leads to the next attempt; after
    // 100 failures the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << tag << "-" << ::getpid() << "-" << std::hex << rd();
        fs::path candidate = base / name.str();
        std::error_code ec;
        if (fs::create_directory(candidate, ec) && !ec) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& text) const {
    fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    // Binary mode writes the text byte for byte, so CRLF endings written by a test stay as they
    // are.
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    // When the file cannot be opened, the insertion fails and the result is empty.
    text << in.rdbuf();
    return text.str();
}

fs::path source_dir() {
    return ORTZ_SOURCE_DIR;
}
fs::path binary_dir() {
    return ORTZ_BINARY_DIR;
}
std::string source_path(const char* rest) {
    return std::string(ORTZ_SOURCE_DIR) + rest;
}
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        // Lock and working files of active sessions start with ".~", so they are skipped.
        if (name.rfind(".~", 0) == 0) continue;
        std::error_code ec;
        // `symlink_status` does not follow links; a symbolic link is neither a directory nor a
        // regular file here, so it is not copied.
        const fs::file_status status = entry.symlink_status(ec);
        if (ec) continue; // gone meanwhile
        if (fs::is_directory(status)) {
            copy_tree(entry.path(), to / name);
        } else if (fs::is_regular_file(status)) {
            // `copy_file` with default options also fails when the target exists. Failures are
            // reported only while the source still exists, so a file that another process removes
            // during the copy is passed over.
            fs::copy_file(entry.path(), to / name, ec);
            if (ec && fs::exists(entry.path()))
                throw fs::filesystem_error("cannot copy", entry.path(), to / name, ec);
        }
    }
}

std::string binary_path(const char* rest) {
    return std::string(ORTZ_BINARY_DIR) + rest;
}
std::string comint_library() {
    return ORTZ_COMINT_LIBRARY;
}
std::string comint_legacy_library() {
    return ORTZ_COMINT_LEGACY_LIBRARY;
}

bool library_exports(const std::string& library, const char* name) {
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so the lookup sees only
    // what this file exports.
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        // A load failure is recorded as a non-fatal test failure; the function still returns
        // false.
        ADD_FAILURE() << "cannot load " << library << ": " << (why ? why : "unknown reason");
        return false;
    }
    const bool found = dlsym(handle, name) != nullptr;
    dlclose(handle);
    return found;
}

} // namespace ortz::test
