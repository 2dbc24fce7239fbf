// Readers of the standard-part dialog's last-settings file.
#include "ortzcomint/std_last_settings.h"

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

constexpr std::size_t kLineMax = 249;

// Calls fn(line) for each line of the file, each cut at its line end and to 249 characters.
int for_each_line(const std::function<void(const std::string&)>& fn, const char* fallback_folder = "") {
    FILE* file = QX_FILE_open_stream(last_settings_path(fallback_folder).c_str(), "r");
    if (file == nullptr) return -1;
    std::string line;
    int c;
    bool any = false;
    auto flush = [&] {
        std::size_t end = line.find_first_of("\r\n");
        if (end != std::string::npos) line.resize(end);
        if (line.size() > kLineMax) line.resize(kLineMax);
        fn(line);
        line.clear();
    };
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') {
            flush();
            any = false;
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (any) flush();
    std::fclose(file);
    return 0;
}

// The value of a line: between the first "=" and the next one (or the end). False without "=".
bool line_value(const std::string& line, std::string& value) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::size_t next = line.find('=', eq + 1);
    value = line.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
    return true;
}

} // namespace

std::string last_settings_path(const char* fallback_folder) {
    char* folder = nullptr;
    QX_ENV_translate_variable("TQII_TMP_DIR", &folder);
    std::string dir = (folder != nullptr && *folder != '\0') ? folder : (fallback_folder ? fallback_folder : "");
    char spec[QX_FILE_SPEC_BUFSIZE];
    if (QX_FILE_join_spec(dir.c_str(), "kq_std_ui_temp.txt", QX_FILE_TYPE_OTHER, spec) != 0) return "kq_std_ui_temp.txt";
    return spec;
}

int read_last_items(LastItems& items) {
    return for_each_line([&](const std::string& line) {
        if (line.rfind("!!!!!!", 0) == 0) return;
        std::string value;
        if (!line_value(line, value)) return;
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
            if (!has_catalog) catalog = value, has_catalog = true;
        } else if (line.find("StdCatalogSequence") != std::string::npos) {
            if (!has_sequence) sequence = value, has_sequence = true;
        }
    });
}

int read_last_toggles(std::vector<std::pair<std::string, int>>& values) {
    static const char* const keys[] = {"StdInstanceNewComponent", "StdRenameDlg", "StdPlanePositionAsscociative",
                                       "StdReferenceSet", "StandardCatalogUnit"};
    return for_each_line(
        [&](const std::string& line) {
            if (line.rfind("!!!!!!", 0) == 0) return;
            std::string value;
            if (!line_value(line, value) || value.empty()) return;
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
            if (found || line.rfind("!!!!!!", 0) == 0 || line.find("StdPlaneView") == std::string::npos) return;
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
    FILE* old = QX_FILE_open_stream(path.c_str(), "a+");
    if (old != nullptr) {
        std::fclose(old);
        for_each_line([&](const std::string& line) {
            if (line.find("StdPlaneView") != std::string::npos) plane_view = line;
            if (line.find("StdCatItem") != std::string::npos) has_catalog = true;
        });
    }
    FILE* file = QX_FILE_open_stream(path.c_str(), "w");
    if (file == nullptr) return -1;
    if (!plane_view.empty() && !has_catalog)
        std::fprintf(file, "%s\n%s\n", "!!!!!!Set Plane View value of Position UI!!!!!!", plane_view.c_str());
    for (const std::string& line : lines) std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
    return 0;
}

} // namespace ortz
