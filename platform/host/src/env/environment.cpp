// Environment variables, customer defaults and the registry of the host: settings kept outside
// the model stores (an undo leaves them alone), brought back to their seeds by a host reset.
#include "qx/environment.h"

#include "model/faults.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/path.h"
#include "qx/session.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Keeps the host's environment variables, customer defaults and registry values in one
// process-wide Environment behind a single mutex, and exposes them through C entry points. Every
// accessor but clear_customer_defaults locks, then calls seed, so the first use (and the first
// after a host reset) copies environ and two registry entries in before anything is read or
// written. Variables are found by case-folded name, registry values by a folded path, and defaults
// by their exact name. Defaults come from set calls or from QX_DEFAULTS_load_file, and typed
// readers parse them on each ask.
extern char** environ;

namespace qx {
namespace {

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Cuts spaces, tabs, CR and LF from both ends; text of only those characters gives an empty
// string.
std::string trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

// "KEY\Sub", "Value\Name" -> "key\sub\value\name" (case folded, no doubled separators).
std::string registry_path(std::string_view key, std::string_view name) {
    std::string joined = std::string(key) + "\\" + std::string(name);
    std::string out;
    for (char c : joined) {
        if (c == '/') c = '\\';
        // Drops a separator at the start or one that follows another, so "A//B\" with "\C" gives
        // "a\b\c"; with an empty name the path is just the folded key.
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return folded(out);
}

struct Variable {
    std::string name;
    std::unique_ptr<std::string> value;
};

// Guarded as a whole by lock; members are only touched with it held.
struct Environment {
    std::mutex lock;
    bool seeded = false;
    std::map<std::string, Variable> variables;         // by folded name
    // A replaced or removed value is kept here rather than freed, so a pointer that
    // QX_ENV_translate_variable handed out stays readable until reset clears it.
    std::vector<std::unique_ptr<std::string>> retired; // texts handed out before a change
    std::map<std::string, std::string> defaults;
    std::map<std::string, std::string> registry; // by registry_path

    // Runs once per seeded cycle; entries with no '=' or an empty name are skipped, and a later
    // duplicate name replaces an earlier one.
    void seed() {
        if (seeded) return;
        seeded = true;
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            std::string text = *entry;
            size_t eq = text.find('=');
            if (eq == std::string::npos || eq == 0) continue;
            set_variable(text.substr(0, eq), text.substr(eq + 1));
        }
        registry[registry_path("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath")] =
            "C:\\Program Files\\Office\\";
        registry[registry_path("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT", "SystemRoot")] =
            "C:\\Windows";
    }

    // The key is folded but the stored name keeps the caller's case, so "Path" and "PATH" are one
    // variable. A null value only removes it.
    void set_variable(const std::string& name, const char* value) {
        std::string key = folded(name);
        auto it = variables.find(key);
        if (it != variables.end()) {
            retired.push_back(std::move(it->second.value));
            variables.erase(it);
        }
        if (value != nullptr) variables[key] = {name, std::make_unique<std::string>(value)};
    }
    void set_variable(const std::string& name, const std::string& value) {
        set_variable(name, value.c_str());
    }

    // Clearing seeded makes the next accessor copy environ and the registry seeds in again.
    void reset() {
        seeded = false;
        variables.clear();
        retired.clear();
        defaults.clear();
        registry.clear();
    }
};

Environment& environment() {
    // Allocated and never deleted, so calls made while statics are being destroyed still find it.
    static Environment* e = new Environment();
    return *e;
}

// Its static instance registers the reset hook while the program's statics are initialised, before
// main runs.
struct ResetEnvironment {
    ResetEnvironment() {
        register_reset_hook([] {
            Environment& e = environment();
            std::lock_guard<std::mutex> guard(e.lock);
            e.reset();
        });
    }
} reset_environment_at_host_reset;

// The text of a customer default, or false when there is none.
bool default_text(const char* name, std::string& text) {
    if (name == nullptr) return false;
    Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    // Names match exactly here, with no folding or trimming.
    auto it = e.defaults.find(name);
    if (it == e.defaults.end()) return false;
    text = it->second;
    return true;
}

bool read_integer(const std::string& text, int& value) {
    std::string t = trimmed(text);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    // Rejects trailing text, overflow and values outside 32 bits: " 42 " gives 42, "4x" fails.
    if (errno != 0 || end == nullptr || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    value = int(v);
    return true;
}

bool read_real(const std::string& text, double& value) {
    std::string t = trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // No errno check, so an out-of-range number is still taken as strtod returns it.
    if (end == nullptr || *end != '\0') return false;
    value = v;
    return true;
}

bool read_logical(const std::string& text, int& value) {
    std::string t = folded(trimmed(text));
    // Words match in any case: "Yes" gives 1; otherwise any integer counts, so "2" gives 1 and "0"
    // gives 0.
    if (t == "true" || t == "yes" || t == "on") return value = 1, true;
    if (t == "false" || t == "no" || t == "off") return value = 0, true;
    int number = 0;
    if (!read_integer(t, number)) return false;
    value = number != 0 ? 1 : 0;
    return true;
}

} // namespace

void set_customer_default(const std::string& name, const std::string& text) {
    Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    e.defaults[name] = text;
}

void clear_customer_defaults() {
    Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.defaults.clear();
}

void set_environment_variable(const std::string& name, const std::string& value) {
    Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    e.set_variable(name, value);
}

void set_registry_value(const std::string& key, const std::string& name, const std::string& value) {
    Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    e.registry[registry_path(key, name)] = value;
}

} // namespace qx

using qx::environment;

extern "C" int QX_ENV_translate_variable(const char* name, char** value) {
    QX_CHECK_FAIL("QX_ENV_translate_variable");
    if (value == nullptr) return QX_ERR_BAD_ARGUMENT;
    *value = nullptr;
    if (name == nullptr) return QX_ERR_BAD_ARGUMENT;
    qx::Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    // A missing variable still returns 0, with *value left null.
    auto it = e.variables.find(qx::folded(name));
    // Points into storage the Environment keeps, so callers must not free or change it.
    if (it != e.variables.end()) *value = it->second.value->data();
    return 0;
}

extern "C" int QX_ENV_set_variable(const char* name, const char* value) {
    QX_CHECK_FAIL("QX_ENV_set_variable");
    if (name == nullptr || *name == '\0') return QX_ERR_BAD_ARGUMENT;
    qx::Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    // A null value removes the variable.
    e.set_variable(name, value);
    return 0;
}

namespace qx {
namespace {
// Size counts only for text and list types, which must have a positive buffer; numeric types write
// through value as int or double.
int ask_default(const char* name, int type, void* value, int size) {
    if (value == nullptr) return QX_ERR_BAD_ARGUMENT;
    bool text_type = type == QX_DEFAULT_TEXT || type == QX_DEFAULT_LIST;
    if (text_type && size <= 0) return QX_ERR_BAD_ARGUMENT;
    std::string text;
    // The lookup comes before the type check, so a missing name reports not found even for an
    // unknown type.
    if (!default_text(name, text)) return QX_ERR_DEFAULT_NOT_FOUND;
    switch (type) {
    case QX_DEFAULT_TEXT:
    case QX_DEFAULT_LIST:
        copy_to_buffer(static_cast<char*>(value), size_t(size), text);
        return 0;
    case QX_DEFAULT_INTEGER:
    case QX_DEFAULT_COLOUR:
        // Colour values are parsed like integers.
        return read_integer(text, *static_cast<int*>(value)) ? 0 : QX_ERR_DEFAULT_BAD_VALUE;
    case QX_DEFAULT_LOGICAL:
        return read_logical(text, *static_cast<int*>(value)) ? 0 : QX_ERR_DEFAULT_BAD_VALUE;
    case QX_DEFAULT_REAL:
        return read_real(text, *static_cast<double*>(value)) ? 0 : QX_ERR_DEFAULT_BAD_VALUE;
    default:
        return QX_ERR_BAD_ARGUMENT;
    }
}
} // namespace
} // namespace qx

extern "C" int QX_DEFAULTS_ask_value(const char* name, int type, void* value, int size) {
    QX_CHECK_FAIL("QX_DEFAULTS_ask_value");
    return qx::ask_default(name, type, value, size);
}
extern "C" int QX_DEFAULTS_ask_integer(const char* name, int* value) {
    QX_CHECK_FAIL("QX_DEFAULTS_ask_integer");
    return qx::ask_default(name, QX_DEFAULT_INTEGER, value, 0);
}
extern "C" int QX_DEFAULTS_ask_logical(const char* name, int* value) {
    QX_CHECK_FAIL("QX_DEFAULTS_ask_logical");
    return qx::ask_default(name, QX_DEFAULT_LOGICAL, value, 0);
}
extern "C" int QX_DEFAULTS_ask_real(const char* name, double* value) {
    QX_CHECK_FAIL("QX_DEFAULTS_ask_real");
    return qx::ask_default(name, QX_DEFAULT_REAL, value, 0);
}
extern "C" int QX_DEFAULTS_ask_text(const char* name, char* buffer, int size) {
    QX_CHECK_FAIL("QX_DEFAULTS_ask_text");
    return qx::ask_default(name, QX_DEFAULT_TEXT, buffer, size);
}

extern "C" int QX_DEFAULTS_set_value(const char* name, const char* text) {
    QX_CHECK_FAIL("QX_DEFAULTS_set_value");
    if (name == nullptr || *name == '\0') return QX_ERR_BAD_ARGUMENT;
    qx::Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    // A null text removes the default.
    if (text == nullptr)
        e.defaults.erase(name);
    else
        e.defaults[name] = text;
    return 0;
}

// Far above any site's defaults (a few hundred lines).
constexpr off_t kMaxDefaultsFileBytes = off_t(4) << 20;

// Reads lines of name=value into defaults. Lines that are blank, start with '!' or '#', or have no
// name before '=' are skipped, and both sides are trimmed.
extern "C" int QX_DEFAULTS_load_file(const char* spec) {
    QX_CHECK_FAIL("QX_DEFAULTS_load_file");
    // Guarded as every configuration file is: a plain file of a size a person writes, opened
    // without waiting on a pipe.
    const std::filesystem::path native =
        spec != nullptr && *spec != '\0' ? qx::Path::From(spec).ToNative() : std::filesystem::path();
    if (native.empty()) return QX_ERR_FILE_NOT_FOUND;
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps it from taking a
    // terminal.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? QX_ERR_FILE_NOT_FOUND : QX_ERR_FILE_ACCESS;
    struct stat st {};
    int refused = ::fstat(fd, &st) != 0 ? QX_ERR_FILE_ACCESS : 0;
    if (refused == 0 && S_ISDIR(st.st_mode))
        refused = QX_ERR_FILE_IS_FOLDER;
    else if (refused == 0 && !S_ISREG(st.st_mode))
        refused = QX_ERR_FILE_NOT_PLAIN;
    else if (refused == 0 && st.st_size > kMaxDefaultsFileBytes)
        refused = QX_ERR_FILE_TOO_LARGE;
    FILE* in = refused == 0 ? ::fdopen(fd, "r") : nullptr;
    // When fdopen is not reached or fails, the descriptor is still open and is closed here; a
    // successful fdopen hands it to fclose.
    if (in == nullptr) {
        ::close(fd);
        return refused != 0 ? refused : QX_ERR_FILE_ACCESS;
    }
    std::string line;
    size_t taken = 0;
    std::vector<std::pair<std::string, std::string>> read;
    for (int c = std::fgetc(in);; c = std::fgetc(in)) {
        // Counts bytes as they are read, since the file may have grown after fstat. Past 4 MiB
        // nothing is applied, and defaults already held stay as they were.
        if (c != EOF && ++taken > size_t(kMaxDefaultsFileBytes)) { // grew since it was measured
            std::fclose(in);
            return QX_ERR_FILE_TOO_LARGE;
        }
        if (c != EOF && c != '\n') {
            line += char(c);
            continue;
        }
        std::string t = qx::trimmed(line);
        line.clear();
        size_t eq = t.find('=');
        if (!t.empty() && t[0] != '!' && t[0] != '#' && eq != std::string::npos && eq > 0)
            read.emplace_back(qx::trimmed(t.substr(0, eq)), qx::trimmed(t.substr(eq + 1)));
        // The last line is handled even without a closing newline.
        if (c == EOF) break;
    }
    std::fclose(in);
    // Applied only after the whole file is read; a name given twice ends with its later text.
    for (auto& [name, text] : read)
        qx::set_customer_default(name, text);
    return 0;
}

extern "C" int QX_REG_ask_value(const char* key, const char* name, char* buffer, int size) {
    QX_CHECK_FAIL("QX_REG_ask_value");
    if (key == nullptr || buffer == nullptr || size <= 0) return QX_ERR_BAD_ARGUMENT;
    // Cleared first so a miss leaves an empty string in the buffer.
    buffer[0] = '\0';
    qx::Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    // A null name is treated as empty, so the value is stored under the key path itself.
    auto it = e.registry.find(qx::registry_path(key, name != nullptr ? name : ""));
    if (it == e.registry.end()) return QX_ERR_REG_NOT_FOUND;
    qx::copy_to_buffer(buffer, size_t(size), it->second);
    return 0;
}

extern "C" int QX_REG_set_value(const char* key, const char* name, const char* value) {
    QX_CHECK_FAIL("QX_REG_set_value");
    if (key == nullptr) return QX_ERR_BAD_ARGUMENT;
    qx::Environment& e = environment();
    std::lock_guard<std::mutex> guard(e.lock);
    e.seed();
    std::string path = qx::registry_path(key, name != nullptr ? name : "");
    // A null value removes the entry.
    if (value == nullptr)
        e.registry.erase(path);
    else
        e.registry[path] = value;
    return 0;
}
