// Part-file reader: any bytes either load as a part or give a host code; never a crash or leak. A
// part that loads is built and its bodies measured, so that what the file asks of the modeling
// kernel (sizes, profiles, frozen bodies, placements) is asked of it here too.
#include "core_model/core.h"
#include "model/state.h"
#include "qx/core_types.h"
#include "qx/memory.h"
#include "qx/modeling.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int code = 0;
    qx::Tag part = qx::load_part_text(text, "C:\\fuzz\\part.prt", &code);
    if ((part == qx::kNullTag) == (code == 0)) std::abort(); // a failure must carry a code
    if (part != qx::kNullTag) {
        if (code != 0 || qx::find_part(part) == nullptr) std::abort();
        int n = 0;
        tag_t* bodies = nullptr;
        if (QX_MODL_ask_bodies_of_part(part, &n, &bodies) == 0) {
            const double point[3] = {0, 0, 0};
            for (int i = 0; i < n; ++i) {
                double box[6], volume = 0;
                int where = 0;
                QX_MODL_ask_bounding_box(bodies[i], box);
                QX_MODL_ask_body_volume(bodies[i], &volume);
                QX_MODL_ask_point_containment(point, bodies[i], &where);
            }
            QX_free(bodies);
        }
        qx::unload_part(part);
        if (!qx::objects_of_part(part).empty()) std::abort();
    }
    qx::reset_all_stores();
    return 0;
}
