// Data files of the application data trees.
#include "ortzshare/datafile.h"

#include "qx/environment.h"
#include "qx/path.h"
#include "util/bounded.h"

#include <filesystem>
#include <string>
#include <strings.h>

namespace {

// Maps an application number to the environment variable that names its data tree. Applications 1
// and 4 share one tree and 2 and 3 share another; any other number gives null, which lookup
// reports as ORTZSHARE_ERR_NO_TREE.
const char* tree_variable(int application) {
    switch (application) {
    case 1:
    case 4:
        return "CAVORA_DIR";
    case 2:
    case 3:
        return "STAMVEX_DIR";
    default:
        return nullptr;
    }
}

// An empty native path counts as missing, and the error_code overload turns a filesystem failure
// into false instead of an exception.
bool exists(const qx::Path& p) {
    std::error_code ec;
    std::filesystem::path native = p.ToNative();
    return !native.empty() && std::filesystem::exists(native, ec);
}

// Whether a relative specification stays below the tree: ".." never climbs above it, and no
// name brings a drive or a root of its own.
bool stays_inside(const std::string& relative) {
    // depth counts the names descended so far, so a ".." at depth 0 would climb out. Example:
    // "a/../../b" goes 1, 0, -1 and is rejected at the second "..".
    int depth = 0;
    size_t start = 0;
    // The <= gives an empty spec, or one ending in a separator, one last pass over an empty name;
    // the break on the final name ends the loop.
    while (start <= relative.size()) {
        const size_t cut = relative.find_first_of("/\\", start);
        const std::string name =
            relative.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (name == "..") {
            if (--depth < 0) return false;
        } else if (!name.empty() && name != ".") {
            // A colon is refused in any name, which covers drive letters such as "C:".
            if (name.find(':') != std::string::npos) return false;
            ++depth;
        }
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    return true;
}

// Joins the tree and a '/'-separated relative file spec (an optional "::sheet" kept aside).
int lookup(int application, std::string relative, char* path) {
    if (!path) return ORTZSHARE_ERR_ARGUMENT;
    path[0] = '\0';
    const char* variable = tree_variable(application);
    char* root = nullptr;
    if (!variable || QX_ENV_translate_variable(variable, &root) != 0 || !root || !*root)
        return ORTZSHARE_ERR_NO_TREE;

    // The sheet suffix keeps its "::" and is appended unchanged after the file part is resolved,
    // so "book.xls::Data" comes back as "<tree>/book.xls::Data".
    std::string sheet;
    size_t sep = relative.find("::");
    if (sep != std::string::npos) {
        sheet = relative.substr(sep);
        relative.erase(sep);
    }
    // Leading separators are stripped so the spec is joined below the tree rather than read as
    // rooted.
    while (!relative.empty() && (relative[0] == '/' || relative[0] == '\\'))
        relative.erase(0, 1);
    if (!stays_inside(relative)) return ORTZSHARE_ERR_OUTSIDE;
    // A ".xs4" suffix in any letter case is rewritten before joining, so "parts/Mold.XS4" becomes
    // "parts/Mold.xls".
    if (relative.size() >= 4 && strcasecmp(relative.c_str() + relative.size() - 4, ".xs4") == 0)
        relative.replace(relative.size() - 4, 4, ".xls");

    qx::Path tree = qx::Path::From(root);
    qx::Path file = relative.empty() ? tree : tree.Join(relative);
    // For a missing file, only its last name is tried in the tree's "templates" folder, so any
    // subfolders in the spec are dropped there. If that is missing too, the unresolved path is
    // still returned with success.
    if (!relative.empty() && !exists(file)) {
        qx::Path fallback = tree.Join("templates").Join(file.FileName());
        if (exists(fallback)) file = fallback;
    }
    // The path is rebuilt from its native form when that form is non-empty, and the sheet is
    // appended last. The >= check keeps room for the terminator.
    std::string native = file.ToNative().string();
    std::string result = (native.empty() ? file : qx::Path::FromNative(native)).ToPortable() + sheet;
    if (result.size() >= ORTZSHARE_PATH_SIZE) return ORTZSHARE_ERR_TOO_LONG;
    ortzshare::copy_bounded(path, ORTZSHARE_PATH_SIZE, result);
    return 0;
}

// Adds one '/' only when the folder doesn't already end in a separator; a null folder or file
// counts as empty.
std::string folder_file(const char* folder, const char* file) {
    std::string f = folder ? folder : "";
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return f + (file ? file : "");
}

} // namespace

extern "C" int ORTZSHARE_ask_mold_fspec(int application, const char* spec, char* path) {
    if (!spec) return ORTZSHARE_ERR_ARGUMENT;
    return lookup(application, spec, path);
}

extern "C" int ORTZSHARE_ask_mold_fspec0(int application, const char* folder, const char* file, char* path) {
    if (!file) return ORTZSHARE_ERR_ARGUMENT;
    return lookup(application, folder_file(folder, file), path);
}

// Both this and the data variant forward unchanged to fspec0, so all three give the same result.
extern "C" int ORTZSHARE_ask_mold_fspec1(int application, const char* folder, const char* file, char* path) {
    return ORTZSHARE_ask_mold_fspec0(application, folder, file, path);
}

extern "C" int ORTZSHARE_ask_mold_data_fspec(int application, const char* folder, const char* file,
                                             char* path) {
    return ORTZSHARE_ask_mold_fspec0(application, folder, file, path);
}
