// The geometry's place in the model update: after the expressions, every feature of the part is
// built again from its definition.
#include "geom/geom_store.h"

#include "model/hooks.h"

namespace qx {

int geom_update_part(Tag part) {
    geom::mark_dirty(part);
    return geom::rebuild_part(part);
}

namespace {
// Expressions are evaluated before (a lower order), drafting refreshed after (a higher one).
constexpr int kGeometryUpdateOrder = 200;
const Registrar update_step([] {
    register_update_step({"geometry", kGeometryUpdateOrder, [](Tag part) { return geom_update_part(part); }});
});
} // namespace

} // namespace qx
