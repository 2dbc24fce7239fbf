// New parts made from template part files.
#include "core_model/core.h"
#include "model/faults.h"
#include "qx/files.h"
#include "qx/parts.h"
#include "qx/whole_files.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>

namespace qx {

int copy_part_file_as_new_part(const std::string& from, const std::string& to) {
    std::ifstream in(core_real_path(part_file_location(from)), std::ios::binary);
    if (!in) return QX_ERR_file_not_found;
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    nlohmann::json file = nlohmann::json::parse(text.str(), nullptr, false);
    if (file.is_discarded() || !file.is_object() || !file.contains("uid") || !file["uid"].is_string())
        return QX_ERR_bad_part_file;
    // Every handle of the copy's objects (wherever a section keeps one) moves under the new
    // identity, so that the copy and its source can be loaded together.
    const std::string old_prefix = file["uid"].get<std::string>() + ":";
    const std::string uid = new_part_uid();
    std::function<void(nlohmann::json&)> rehandle = [&](nlohmann::json& value) {
        if (value.is_string()) {
            const std::string& s = value.get_ref<const std::string&>();
            if (old_prefix.size() > 1 && s.rfind(old_prefix, 0) == 0)
                value = uid + ":" + s.substr(old_prefix.size());
        } else if (value.is_structured()) {
            for (auto& item : value)
                rehandle(item);
        }
    };
    rehandle(file);
    file["uid"] = uid;
    file["part_status"] = 0;
    const int rc = write_whole_file(core_real_path(part_file_location(to)), file.dump(1) + '\n');
    return rc == 0 || rc == QX_ERR_FILE_DISK_FULL ? rc : QX_ERR_write_failed;
}

} // namespace qx

using namespace qx;

extern "C" int QX_PART_new_from_template(const char* template_spec, const char* file_spec, tag_t* part) {
    QX_CHECK_FAIL("QX_PART_new_from_template");
    if (template_spec == nullptr || file_spec == nullptr || part == nullptr || *file_spec == '\0')
        return QX_ERR_bad_argument;
    *part = NULL_TAG;
    if (find_part_by_name(file_spec) != kNullTag) return QX_ERR_part_already_loaded;
    // From the check that no file is there to the copy in its place, no other session writes into
    // the folder: two sessions never make one file for two new parts.
    FolderWriteLock lock(core_real_path(part_file_location(file_spec)).parent_path());
    if (int rc = lock.status()) return rc;
    std::error_code ec;
    if (std::filesystem::exists(core_real_path(part_file_location(file_spec)), ec)) return QX_ERR_refused;
    // A loaded template is taken as it is now.
    std::string source = template_spec;
    if (Tag loaded = find_part_by_name(template_spec)) {
        if (int rc = save_part_file(loaded, part_file_location(file_spec))) return rc;
        source = file_spec;
    }
    if (int rc = copy_part_file_as_new_part(source, file_spec)) {
        std::filesystem::remove(core_real_path(part_file_location(file_spec)), ec);
        return rc;
    }
    QX_PART_load_status_t status;
    int rc = QX_PART_open(file_spec, part, &status);
    QX_PART_free_load_status(&status);
    if (rc != 0) std::filesystem::remove(core_real_path(part_file_location(file_spec)), ec);
    return rc;
}
