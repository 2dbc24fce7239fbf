// The number of loops of a face, from the loops the build keeps with every face: a count without
// handing out every loop's edges (a plate face with many holes has many loops).
#include "geom/api_util.h"
#include "geom/geom_api.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"

using namespace qx;
using namespace qx::geom;

int QX_MODL_ask_face_loop_count(tag_t face, int* count) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_loop_count");
    if (count == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *count = 0;
    Tag prototype = kNullTag, occurrence = kNullTag;
    Tag tag = face;
    if (geom_object_occurrence(face, &prototype, &occurrence)) tag = prototype;
    if (alive_object(tag) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    ensure_built(owning_part(tag));
    if (alive_object(tag) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    if (store().faces.count(tag) == 0) return QX_MODL_ERR_NOT_A_FACE;
    const FaceRec* f = find_face(tag);
    if (f == nullptr || f->face.IsNull()) return QX_MODL_ERR_NO_GEOMETRY;
    *count = static_cast<int>(f->loops.size());
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}
