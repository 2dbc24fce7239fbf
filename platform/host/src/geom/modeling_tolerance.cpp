// The modelling distance tolerance: how far apart two points may lie and still count as one. It is
// fixed for the session and given in the units of the work part (0.0254 mm, that is 0.001 inch).
#include "model/faults.h"
#include "model/parts.h"
#include "qx/modeling.h"

using namespace qx;

int QX_MODL_ask_distance_tolerance(double* tolerance) {
    QX_CHECK_FAIL("QX_MODL_ask_distance_tolerance");
    if (tolerance == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    const PartRecord* work = find_part(part_store().work_part);
    *tolerance = (work != nullptr && work->units == kUnitsInch) ? 0.001 : 0.0254;
    return 0;
}
