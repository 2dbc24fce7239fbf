// Default drawing parameters and the electrode services of the bill-of-materials command.
#include "qx/libneeds_bom_host.h"

#include "draft/draft_api.h"
#include "model/faults.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/draw.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads a string attribute into a fixed buffer. found tells whether the attribute exists, and the
// result is empty when it does not.
std::string string_attribute(tag_t object, const char* title, bool* found) {
    char value[QX_NAME_BUFSIZE] = "";
    int has = 0;
    QX_ATTR_ask_string(object, title, value, &has);
    *found = has != 0;
    return value;
}

} // namespace

// name holds up to 30 characters plus the terminator.
extern "C" int QX_KQ_ask_default_drawing_params(char name[31], double size[2], double scales[2], int* units,
                                                int* projection) {
    QX_CHECK_FAIL("QX_KQ_ask_default_drawing_params");
    if (name == nullptr || size == nullptr || scales == nullptr || units == nullptr ||
        projection == nullptr) {
        return QX_ERR_bad_argument;
    }
    // Millimetres are assumed when there is no work part.
    int part_units = QX_PART_UNITS_MM;
    tag_t work = CONTEXT_ask_work_part();
    if (work != NULL_TAG) QX_PART_ask_units(work, &part_units);
    qx::draft::DrawingDefaults preset;
    preset.name = "SH1";
    // Any unit other than inch counts as millimetres. The preset sheet is 8.5 by 11 in inches or
    // 210 by 297 in millimetres.
    preset.units = part_units == QX_PART_UNITS_INCH ? QX_PART_UNITS_INCH : QX_PART_UNITS_MM;
    preset.size[0] = preset.units == QX_PART_UNITS_INCH ? 8.5 : 210.0;
    preset.size[1] = preset.units == QX_PART_UNITS_INCH ? 11.0 : 297.0;
    preset.scale[1] = 1.0;
    preset.projection = 3;
    // The preset goes through drawing_defaults, and the caller gets its result rather than the
    // preset.
    qx::draft::DrawingDefaults d = qx::draft::drawing_defaults(preset);
    // The name is cut short if needed to fit the 31-character buffer.
    qx::copy_to_buffer(name, 31, d.name);
    std::copy(d.size, d.size + 2, size);
    std::copy(d.scale, d.scale + 2, scales);
    *units = d.units;
    *projection = d.projection;
    return 0;
}

extern "C" int QX_KQ_create_drawing_with_params(const char* name, const double size[2],
                                                const double scales[2], int units, int projection,
                                                tag_t* drawing) {
    QX_CHECK_FAIL("QX_KQ_create_drawing_with_params");
    if (name == nullptr || size == nullptr || scales == nullptr || drawing == nullptr)
        return QX_ERR_bad_argument;
    QX_DRAW_info_t info{};
    info.size_state = 2;
    info.custom_size[0] = size[0];
    info.custom_size[1] = size[1];
    // Only scales[0] reaches the drawing; scales[1] is not used.
    info.drawing_scale = scales[0];
    info.units = units;
    info.projection_angle = projection;
    return QX_DRAW_create_drawing(name, &info, drawing);
}

extern "C" int QX_JQ_ask_created_by_move_component(tag_t part, int* created) {
    QX_CHECK_FAIL("QX_JQ_ask_created_by_move_component");
    if (created == nullptr) return QX_ERR_bad_argument;
    *created = 0;
    bool found = false;
    // The part counts as created by move component only if JQ_COPY_TYPE exists and equals
    // MOVE_COMPONENT exactly.
    std::string type = string_attribute(part, "JQ_COPY_TYPE", &found);
    *created = found && type == "MOVE_COMPONENT" ? 1 : 0;
    return 0;
}

extern "C" int QX_JQ_repair_position_attributes(tag_t part) {
    QX_CHECK_FAIL("QX_JQ_repair_position_attributes");
    double origin[3] = {0.0, 0.0, 0.0};
    // Uses the part's first occurrence. With no occurrence, or a failed transform query, the
    // origin stays 0,0,0.
    tag_t occurrence = QX_ASSEM_ask_first_occ_of_part(NULL_TAG, part);
    if (occurrence != NULL_TAG) {
        double transform[4][4];
        if (QX_ASSEM_ask_transform_of_occ(occurrence, transform) == 0) {
            // The translation is read from the last column of the 4x4 transform.
            origin[0] = transform[0][3];
            origin[1] = transform[1][3];
            origin[2] = transform[2][3];
        }
    }
    char text[QX_NAME_BUFSIZE];
    // Written as comma-separated %g values, for example "10,0,-2.5".
    std::snprintf(text, sizeof text, "%g,%g,%g", origin[0], origin[1], origin[2]);
    return QX_ATTR_assign_string(part, "JQ_ELE_POSITION", text);
}

extern "C" int QX_JQ_validate_moved_electrode(tag_t part, int* moved, int* reason) {
    QX_CHECK_FAIL("QX_JQ_validate_moved_electrode");
    if (moved == nullptr || reason == nullptr) return QX_ERR_bad_argument;
    bool found = false;
    std::string value = string_attribute(part, "JQ_MOVED", &found);
    *moved = found && value == "1" ? 1 : 0;
    *reason = *moved;
    return 0;
}

extern "C" int QX_JQ_update_moved_electrodes(int count, const tag_t* electrodes, const int* reasons) {
    QX_CHECK_FAIL("QX_JQ_update_moved_electrodes");
    // A count of zero accepts null arrays. reasons is checked for null but not otherwise read.
    if (count < 0 || (count > 0 && (electrodes == nullptr || reasons == nullptr))) return QX_ERR_bad_argument;
    for (int i = 0; i < count; ++i) {
        // Stops at the first electrode whose attribute call fails, and electrodes before it stay
        // updated.
        if (int rc = QX_ATTR_delete(electrodes[i], QX_ATTR_any, "JQ_MOVED")) return rc;
        if (int rc = QX_ATTR_assign_string(electrodes[i], "JQ_COPY_TYPE", "ELE_MOVE")) return rc;
    }
    return 0;
}
