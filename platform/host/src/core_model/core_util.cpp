// Text helpers of the core model and its private stand-ins for the file layer and environment.
#include "core_model/core.h"
#include "qx/environment.h"
#include "qx/path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>

namespace qx {

// Goes through Path::From and then ToNative, so this file's only conversion from a specification
// to a native path follows the host's path rules.
std::filesystem::path core_real_path(const std::string& file_spec) {
    return Path::From(file_spec).ToNative();
}

std::string core_getenv(const std::string& name) {
    char* value = nullptr;
    // A failed translation and a null value both give "", so a caller cannot tell a lookup error
    // from an unset variable.
    if (QX_ENV_translate_variable(name.c_str(), &value) != 0 || value == nullptr) return "";
    return value;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string normalized_name(const std::string& spec) {
    std::string text = lower(spec);
    // Backslashes become '/', so "Sub\Pin.PRT" and "sub/pin.prt" give the same name.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string file_leaf(const std::string& spec) {
    // Either separator counts, so "a/b\c.prt" gives "c.prt"; with no separator the spec comes back
    // whole, and a trailing separator gives "".
    size_t cut = spec.find_last_of("/\\");
    return cut == std::string::npos ? spec : spec.substr(cut + 1);
}

std::string simple_name(const std::string& spec) {
    std::string leaf = file_leaf(spec);
    size_t dot = leaf.find_last_of('.');
    // A dot at index 0 is not an extension, so ".prt" stays ".prt"; only the last dot cuts, so
    // "pin.v2.prt" gives "pin.v2".
    return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

bool iequals(const std::string& a, const std::string& b) {
    return lower(a) == lower(b);
}

std::string new_part_uid() {
    static std::random_device device;
    // Two 32-bit draws fill the 64 bits; the session counter, incremented before use and
    // multiplied in, adds a different value on each call.
    std::uint64_t value = (std::uint64_t(device()) << 32) ^ device();
    value ^= ++core_settings().uid_counter * 0x9E3779B97F4A7C15ull;
    static const char* digits = "0123456789abcdef";
    std::string uid;
    for (int i = 0; i < 16; ++i)
        uid += digits[(value >> (60 - 4 * i)) & 15];
    return uid;
}

const char* core_error_text(int code) {
    static const std::pair<int, const char*> texts[] = {
        {1800001, "Invalid object tag"},
        {1800002, "Object is not a loaded part"},
        {1800003, "File not found"},
        {1800004, "The file is not a valid part file"},
        {1800005, "A part of that name is already loaded"},
        {1800006, "Invalid argument"},
        {1800007, "Object not found"},
        {1800008, "Object is of the wrong type"},
        {1800009, "Cannot write the file"},
        {1800010, "The product-data manager is not active"},
        {1800011, "Operation refused"},
        {1800012, "Unknown user-defined object class"},
        {1800013, "Index out of range"},
        {1800014, "The update does not come to an end"},
        {1800015, "Undo mark not found"},
        {1800016, "There is no work part"},
        {1800017, "Object is not an occurrence"},
        {1800018, "Reference set not found in the component part"},
        {1800019, "A part cannot be its own component"},
        {1800020, "Attribute is of another type"},
        {1800021, "A number in the part file is out of range"},
        {1800030, "The part file was changed on disk since it was read"},
        {1800031, "The part rests on a part that could not be saved"},
    };
    // Linear search; any code missing from the table, including those between 1800021 and 1800030,
    // gives nullptr.
    for (auto& [c, text] : texts)
        if (c == code) return text;
    return nullptr;
}

} // namespace qx
