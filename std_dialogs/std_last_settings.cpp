// Readers of the standard-part dialog's last-settings file.
#include "std_dialogs/std_last_settings.h"
#include "core/text_files.h"

#include "qx/environment.h"
#include "qx/files.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ortz {
namespace {

// Longest kept line, in characters; longer lines are cut rather than refused.
constexpr std::size_t kLineMax = 249;

// Calls fn(line) for each line of the file, each cut at its line end and to 249 characters.
// Only a plain file of bounded size is read: -1 for one that is missing or refused.
int for_each_line(const std::function<void(const std::string&)>& fn, const char* fallback_folder = "") {
    std::vector<std::string> lines;
    TextLimits limits;
    // Files over 1 MiB are refused.
    limits.max_bytes = std::size_t(1) << 20;
    limits.max_line = kLineMax;
    limits.cut_long_lines = true;
    if (read_text_lines(last_settings_path(fallback_folder), lines, nullptr, limits) != TextFileStatus::ok)
        return -1;
    for (std::string& line : lines) {
        // A carriage return inside a line ends it, as a line end does.
        std::size_t end = line.find('\r');
        // For example, "StdCatItem=Gears\r" becomes "StdCatItem=Gears".
        if (end != std::string::npos) line.resize(end);
        fn(line);
    }
    return 0;
}

// The value of a line: between the first "=" and the next one (or the end). False without "=".
bool line_value(const std::string& line, std::string& value) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::size_t next = line.find('=', eq + 1);
    // "StdCatItem=Gears=x" gives "Gears"; "Key=" gives an empty value.
    value = line.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
    return true;
}

} // namespace

std::string last_settings_path(const char* fallback_folder) {
    char* folder = nullptr;
    // TQII_TMP_DIR wins over the caller's folder when it is set and non-empty.
    QX_ENV_translate_variable("TQII_TMP_DIR", &folder);
    std::string dir =
        (folder != nullptr && *folder != '\0') ? folder : (fallback_folder ? fallback_folder : "");
    char spec[QX_FILE_SPEC_BUFSIZE];
    if (QX_FILE_join_spec(dir.c_str(), "kq_std_ui_temp.txt", QX_FILE_TYPE_OTHER, spec) != 0)
        return "kq_std_ui_temp.txt";
    return spec;
}

int read_last_items(LastItems& items) {
    return for_each_line([&](const std::string& line) {
        // Lines starting with six '!' are section headers, never settings.
        if (line.rfind("!!!!!!", 0) == 0) return;
        std::string value;
        if (!line_value(line, value)) return;
        // Keys are matched anywhere in the line, so the order of these tests decides which key a
        // line counts for. Later lines overwrite the catalog, class and part values.
        if (line.find("StdCatItem") != std::string::npos) {
            items.catalog = value, items.has_catalog = true;
        } else if (line.find("StdClaItem") != std::string::npos) {
            items.klass = value, items.has_class = true;
        } else if (line.find("StdPrtListItem") != std::string::npos) {
            items.part = value, items.has_part = true;
        } else if (line.find("StandardCatalogUnit") != std::string::npos && !items.has_unit) {
            items.unit = std::atoi(value.c_str()), items.has_unit = true;
        }
    });
}

int read_catalog_sequence(std::string& catalog, std::string& sequence, bool& has_catalog) {
    bool has_sequence = false;
    has_catalog = false;
    return for_each_line([&](const std::string& line) {
        if (line.rfind("!!!!!!", 0) == 0) return;
        std::string value;
        if (!line_value(line, value)) return;
        if (line.find("StdCatItem") != std::string::npos) {
            // The first catalog and sequence lines win; later ones are ignored.
            if (!has_catalog) catalog = value, has_catalog = true;
        } else if (line.find("StdCatalogSequence") != std::string::npos) {
            if (!has_sequence) sequence = value, has_sequence = true;
        }
    });
}

int read_last_toggles(std::vector<std::pair<std::string, int>>& values) {
    static const char* const keys[] = {"StdInstanceNewComponent", "StdRenameDlg",
                                       "StdPlanePositionAsscociative", "StdReferenceSet",
                                       "StandardCatalogUnit"};
    return for_each_line(
        [&](const std::string& line) {
            if (line.rfind("!!!!!!", 0) == 0) return;
            std::string value;
            // Lines with an empty value are skipped, not read as 0.
            if (!line_value(line, value) || value.empty()) return;
            // A line is counted once, for the first key in this list that it contains.
            for (const char* key : keys)
                if (line.find(key) != std::string::npos) {
                    values.emplace_back(key, std::atoi(value.c_str()));
                    return;
                }
        },
        ".");
}

int read_plane_view(int& value) {
    bool found = false;
    return for_each_line(
        [&](const std::string& line) {
            // After the first value is found, every later line is ignored.
            if (found || line.rfind("!!!!!!", 0) == 0 || line.find("StdPlaneView") == std::string::npos)
                return;
            std::string text;
            if (!line_value(line, text) || text.empty()) return;
            value = std::atoi(text.c_str());
            found = true;
        },
        ".");
}

int write_last_settings(const std::vector<std::string>& lines) {
    const std::string path = last_settings_path();
    std::string plane_view;
    bool has_catalog = false;
    // The old file is read first; when it is missing, nothing is carried over.
    for_each_line([&](const std::string& line) {
        if (line.find("StdPlaneView") != std::string::npos) plane_view = line;
        if (line.find("StdCatItem") != std::string::npos) has_catalog = true;
    });
    // The new settings replace the file whole: a failed write keeps the old one.
    std::string text;
    // The old StdPlaneView line survives only when the old file had no StdCatItem line, with its
    // header written again above it.
    if (!plane_view.empty() && !has_catalog)
        text += std::string("!!!!!!Set Plane View value of Position UI!!!!!!") + "\n" + plane_view + "\n";
    for (const std::string& line : lines)
        text += line + "\n";
    // Any write status other than ok gives -1.
    return write_text_file(path, text) == TextFileStatus::ok ? 0 : -1;
}

} // namespace ortz
