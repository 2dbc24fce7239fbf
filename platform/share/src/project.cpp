// The project's folder and name, undo marks and the product-data manager.
#include "ortzshare/project.h"

#include "ortzshare/custdef.h"
#include "ortzshare/libneeds_engine.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/undo.h"
#include "util/bounded.h"
#include "util/scratch_folder.h"

#include <cstring>
#include <string>

namespace {

// True only when the query succeeds and reports active.
bool managed() {
    int active = 0;
    return QX_PDM_is_active(&active) == 0 && active != 0;
}

std::string separator() {
    char sep[8] = "";
    // Falls back to "/" when the host cannot give the separator. An empty separator passes through
    // as empty.
    if (QX_PDM_ask_revision_separator(sep) != 0) return "/";
    return sep;
}

} // namespace

extern "C" int zb_ask_project_path(char* folder, char* name) {
    if (folder) folder[0] = '\0';
    if (name) name[0] = '\0';
    tag_t part = NULL_TAG;
    // A failed project lookup falls back to the display part; with neither, -1 leaves both outputs
    // empty.
    if (zb_ask_project_part(&part) != 0 || part == NULL_TAG) part = QX_PART_ask_display_part();
    if (part == NULL_TAG) return -1;

    char spec[QX_FSPEC_BUFSIZE] = "", dir[QX_FILE_SPEC_BUFSIZE] = "", file[QX_FILE_SPEC_BUFSIZE] = "";
    if (QX_PART_ask_part_name(part, spec) != 0) return -1;
    // folder receives the directory of the part's file spec.
    if (QX_FILE_split_spec(spec, QX_FILE_TYPE_OTHER, dir, file) != 0) return -1;
    // The first look at the project in a run settles the scratch folders a killed run left, as the
    // opening of the project's parts settles the working files it left there.
    ortzshare::remove_stale_scratch_folders_once();
    if (folder) ortzshare::copy_bounded(folder, QX_FSPEC_BUFSIZE, dir);
    if (name) {
        // The project is named by the part that carries "ZB_PROJECT" (the name the standard-part
        // dialog proposes names with), else by the project part.
        char carrier[QX_FSPEC_BUFSIZE] = "", carrier_dir[QX_FILE_SPEC_BUFSIZE] = "",
             carrier_file[QX_FILE_SPEC_BUFSIZE] = "";
        std::string stem = file;
        // The carrier's file name replaces the project part's only when the attribute part is
        // found and its spec splits to a non-empty file name.
        if (zb_ask_attr_part("ZB_PROJECT", carrier, nullptr) == 0 && carrier[0] != '\0' &&
            QX_FILE_split_spec(carrier, QX_FILE_TYPE_OTHER, carrier_dir, carrier_file) == 0 &&
            carrier_file[0] != '\0')
            stem = carrier_file;
        std::size_t dot = stem.rfind('.');
        // Only the last extension goes, and only when the dot is not first: "top.prt" gives "top",
        // while ".prt" stays as it is.
        if (dot != std::string::npos && dot > 0) stem.erase(dot);
        ortzshare::copy_bounded(name, QX_FSPEC_BUFSIZE, stem);
    }
    return 0;
}

// Returns the mark, or 0 when setting it fails. ZB_MODL_update undoes only to marks above 0, so 0
// acts as "no mark" there.
extern "C" int zb_set_undo(const char* name) {
    int mark = 0;
    if (UNDO_TQ_set_mark(QX_UNDO_visible, name ? name : "", &mark) != 0) return 0;
    return mark;
}

extern "C" int zb_is_in_vork(void) {
    return managed() ? 1 : 0;
}

extern "C" int zb_get_vork_folder(char* folder) {
    if (!folder) return -1;
    folder[0] = '\0';
    // Outside the manager, or when the folder query fails, -1 is returned with folder left empty.
    if (!managed()) return -1;
    char f[QX_FSPEC_BUFSIZE] = "";
    if (QX_PDM_ask_folder(f) != 0) return -1;
    ortzshare::copy_bounded(folder, QX_FSPEC_BUFSIZE, f);
    return 0;
}

// An empty number gives -1. Outside the manager the part reports 0, not existing, and so does a
// failed query.
extern "C" int KQ_TQMGR_ask_part_exists(const char* number, const char* type) {
    if (!number || !*number) return -1;
    if (!managed()) return 0;
    int exists = 0;
    if (QX_PDM_ask_part_exists(number, type ? type : "", &exists) != 0) return 0;
    return exists ? 1 : 0;
}

extern "C" int zb_encode_part_file_name(const char* name, char* encoded) {
    if (!encoded) return -1;
    encoded[0] = '\0';
    if (!name || !*name) return -1;
    // Outside the manager the name is copied unchanged.
    if (!managed()) {
        ortzshare::copy_bounded(encoded, QX_FSPEC_BUFSIZE, name);
        return 0;
    }
    std::string number = name, revision;
    const std::string sep = separator();
    // The text after the last separator is the revision. With "/", "1234/B" gives number "1234"
    // and revision "B". "/B" leaves an empty number and fails.
    std::size_t at = sep.empty() ? std::string::npos : number.rfind(sep);
    if (at != std::string::npos) {
        revision = number.substr(at + sep.size());
        number.erase(at);
    }
    if (number.empty()) return -1;
    // Without a revision, the manager's last revision is used, or "A" when it gives none.
    if (revision.empty()) {
        char last[QX_NAME_BUFSIZE] = "A";
        if (QX_PDM_ask_last_revision(number.c_str(), last) != 0 || last[0] == '\0')
            last[0] = 'A', last[1] = '\0';
        revision.assign(last);
    }
    char out[QX_FSPEC_BUFSIZE] = "";
    if (QX_PDM_encode_part_filename(number.c_str(), revision.c_str(), out) != 0) return -1;
    ortzshare::copy_bounded(encoded, QX_FSPEC_BUFSIZE, out);
    return 0;
}

extern "C" int zb_ask_revision_prefix(char** prefix) {
    if (!prefix) return -1;
    *prefix = qx::host_strdup(managed() ? separator().c_str() : "");
    return 0;
}

extern "C" void zb_free_revision_prefix(char* prefix) {
    QX_free(prefix);
}

extern "C" int ORTZSHARE_is_customize_part_name_enabled(int application) {
    const char* key = nullptr;
    // Applications 1 and 4 read one key and 2 and 3 another. Any other application, or a failed
    // read, gives 0.
    if (application == 1 || application == 4)
        key = "KQ_CustomizePartName";
    else if (application == 2 || application == 3)
        key = "SVX_CUSTOMIZE_PART_NAME";
    if (key == nullptr) return 0;
    int on = 0;
    if (ORTZSHARE_get_customer_default(application, key, 0, ORTZSHARE_CD_LOGICAL, &on) != 0) return 0;
    return on != 0 ? 1 : 0;
}

extern "C" int zb_ask_project_name_from_str(const char* text, char* name) {
    if (text == nullptr || name == nullptr) return -1;
    // Keeps the text after the last colon: "a:b:proj" gives "proj". Without a colon, the whole
    // text is copied.
    const char* colon = std::strrchr(text, ':');
    ortzshare::copy_bounded(name, QX_FSPEC_BUFSIZE, colon != nullptr ? colon + 1 : text);
    return 0;
}
