// The master-model drawing part: a part of its own that holds the project's top assembly as a
// component and carries the assembly drawing. Opening it (checking that it holds the top part)
// and making it around the work part.
#include "core/part_lookup.h"
#include "drawing/draft_dialog_common.h"
#include "ortzcomint/drafting.h"

#include "core/host_helpers.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tooling.h"

#include <string>
#include <vector>

namespace {

// Layers 1 through this number have their status read from the session before the new part is
// made, and are set again afterwards. Index 0 of the status vector is never used.
constexpr int kLastCopiedLayer = 255;

using ortz::application_code;

// In managed mode the store is asked for the part, by the decoded number when decoding succeeds
// and by the path as given otherwise. In native mode a file check answering kind 1 counts. In
// either mode, a part already loaded under that file name also counts as existing.
bool part_exists(const char* path) {
    if (ortz::managed_mode()) {
        char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
        int decoded = 0, exists = 0;
        QX_PDM_decode_part_filename(path, number, revision, &decoded);
        if (QX_PDM_ask_part_exists(decoded != 0 ? number : path, "", &exists) == 0 && exists != 0)
            return true;
    } else {
        int kind = 0;
        if (QX_FILE_ask_exists(path, &kind) == 0 && kind == 1) return true;
    }
    return ortz::part_of_file_name(path) != NULL_TAG;
}

// The attributes of the work part that belong to the user rather than to the application.
bool copied_title(int application, const std::string& title) {
    // Only the mold and die applications copy attributes, each skipping titles that contain its
    // own prefix. Any other application copies none. Example: under the mold application "ZB_SIZE"
    // is skipped and "MATERIAL" is copied.
    switch (application) {
    case ortz::kMoldApp:
        return title.find("ZB_") == std::string::npos;
    case ortz::kDieApp:
        return title.find("SVX_") == std::string::npos;
    default:
        return false;
    }
}

// Reads all it needs from the work part first: units, file name, attributes and layer statuses.
// Then it makes the new part with the same units, adds the work part's file as a component at the
// origin with identity axes, copies the kept attributes and sets the layer statuses again. The
// first failing host call ends it with that status, and nothing made before the failure is undone.
int create_around_work_part(const char* path) {
    const tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) return KQ_DR_ERR_NO_ACTIVE_PART;
    int units = 0;
    if (int rc = QX_PART_ask_units(work, &units)) return rc;
    char file[QX_FSPEC_BUFSIZE] = "";
    if (int rc = QX_PART_ask_part_name(work, file)) return rc;
    int n_attributes = 0;
    QX_ATTR_info_t* attributes = nullptr;
    if (int rc = QX_ATTR_ask_attributes(work, &n_attributes, &attributes)) return rc;
    // The host array is copied into the vector so that it can be freed at once, before the new
    // part is made.
    std::vector<QX_ATTR_info_t> kept(attributes, attributes + n_attributes);
    QX_free(attributes);
    std::vector<int> layers(kLastCopiedLayer + 1, 0);
    for (int layer = 1; layer <= kLastCopiedLayer; ++layer) {
        if (int rc = QX_LAYER_ask_status(layer, &layers[static_cast<size_t>(layer)])) return rc;
    }

    tag_t part = NULL_TAG;
    if (int rc = QX_PART_new(path, units, &part)) return rc;
    const double origin[3] = {0, 0, 0};
    const double axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t instance = NULL_TAG;
    if (int rc = QX_ASSEM_add_part_to_assembly(part, file, nullptr, nullptr, origin, axes, -1, &instance,
                                               nullptr)) {
        return rc;
    }
    // The application is asked only after the component exists, and it decides which titles
    // copied_title lets through.
    const int application = application_code();
    for (const QX_ATTR_info_t& a : kept) {
        if (!copied_title(application, a.title)) continue;
        if (int rc = TOOLING_attr_assign(part, a.title, a.value)) return rc;
    }
    // The work layer first: a layer that is the work layer cannot be given another status.
    for (int layer = 1; layer <= kLastCopiedLayer; ++layer) {
        if (layers[static_cast<size_t>(layer)] != QX_LAYER_WORK) continue;
        if (int rc = QX_LAYER_set_status(layer, QX_LAYER_WORK)) return rc;
    }
    for (int layer = 1; layer <= kLastCopiedLayer; ++layer) {
        const int status = layers[static_cast<size_t>(layer)];
        if (status == QX_LAYER_WORK) continue;
        if (int rc = QX_LAYER_set_status(layer, status)) return rc;
    }
    return 0;
}

} // namespace

extern "C" {

// A null or empty name is rejected. A name with no existing part builds the drawing part around
// the work part. A part already loaded under that name becomes the displayed part. Otherwise the
// file is opened, and the load status is freed whatever the open returned.
int KQ_DR_create_master_model_drawing(const char* part_file) {
    if (part_file == nullptr || part_file[0] == '\0') return QX_ERR_bad_argument;
    if (!part_exists(part_file)) return create_around_work_part(part_file);
    if (tag_t part = ortz::part_of_file_name(part_file); part != NULL_TAG)
        return PART_set_displayed_part(part);
    tag_t part = NULL_TAG;
    QX_PART_load_status_t status{};
    int rc = QX_PART_open(part_file, &part, &status);
    QX_PART_free_load_status(&status);
    return rc;
}

// Uses the part loaded under that file name, or opens it quietly. A null top_part means the work
// part. When the open failed or part_lies_below(top_part, part) is false, the answer is
// KQ_DR_ERR_NOT_MASTER_MODEL, and a part opened here is closed again while one that was already
// loaded stays. Otherwise the part is displayed only with make_display.
int KQ_DR_verify_and_open_mm_part(bool make_display, const char* part_file, tag_t top_part) {
    if (part_file == nullptr) return QX_ERR_bad_argument;
    tag_t part = ortz::part_of_file_name(part_file);
    bool opened = false;
    int rc = 0;
    if (part == NULL_TAG) {
        QX_PART_load_status_t status{};
        rc = QX_PART_open_quiet(part_file, &part, &status);
        QX_PART_free_load_status(&status);
        opened = rc == 0;
    }
    if (top_part == NULL_TAG) top_part = CONTEXT_ask_work_part();
    if (rc != 0 || part == NULL_TAG || !ortz::draft::part_lies_below(top_part, part)) {
        if (opened) QX_PART_close(part, 0);
        return KQ_DR_ERR_NOT_MASTER_MODEL;
    }
    return make_display ? PART_set_displayed_part(part) : 0;
}

} // extern "C"
