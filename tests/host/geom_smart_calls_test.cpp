// Update options, definition replacement and dependents of smart points; the work view along the
// WCS.
#include "geom_fixture.h"

#include "qx/csys.h"
#include "qx/smart_objects.h"
#include "qx/view.h"

using namespace geomtest;

namespace {

class GeomSmartCalls : public GeomTest {};

// The offset point starts at (1,2,3) plus 5 along X, giving (6,2,3). Its update option reads 1 at
// first, can be set to 2, and setting it to 3 is refused.
TEST_F(GeomSmartCalls, ReplacedPointMovesAndKeepsItsTag) {
    tag_t base = 0, offset = 0, other = 0;
    ASSERT_EQ(QX_SO_create_point_3_scalars("1", "2", "3", &base), 0);
    const double x[3] = {1, 0, 0};
    ASSERT_EQ(QX_SO_create_point_offset(base, x, "5", &offset), 0);
    int option = 0;
    ASSERT_EQ(QX_SO_ask_update_option(offset, &option), 0);
    EXPECT_EQ(option, 1);
    ASSERT_EQ(QX_SO_set_update_option(offset, 2), 0);
    ASSERT_EQ(QX_SO_ask_update_option(offset, &option), 0);
    EXPECT_EQ(option, 2);
    EXPECT_EQ(QX_SO_set_update_option(offset, 3), QX_MODL_ERR_BAD_ARGUMENT);

    int n = 0;
    tag_t* deps = nullptr;
    // Right after creation, the base has exactly one dependent, the offset point.
    ASSERT_EQ(QX_SO_ask_dependent_points(base, &n, &deps), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(deps[0], offset);
    QX_free(deps);

    // A point made later: the replaced point is built after it.
    tag_t later = 0;
    ASSERT_EQ(QX_SO_create_point_3_scalars("10", "0", "0", &later), 0);
    const double y[3] = {0, 1, 0};
    ASSERT_EQ(QX_SO_create_point_offset(later, y, "4", &other), 0);
    // The offset point takes the other point's definition, which is `later` (10,0,0) plus 4 along
    // Y. It keeps its own tag and now lies at (10,4,0).
    ASSERT_EQ(QX_SO_replace_point_with(offset, other), 0);
    double p[3];
    ASSERT_EQ(QX_CURVE_ask_point(offset, p), 0);
    EXPECT_NEAR(p[0], 10, 1e-12);
    EXPECT_NEAR(p[1], 4, 1e-12);
    // Once the definition is replaced, the offset point no longer hangs on `base`, so `base` has
    // no dependents.
    ASSERT_EQ(QX_SO_ask_dependent_points(base, &n, &deps), 0);
    EXPECT_EQ(n, 0);
    QX_free(deps);
    // It follows its new base.
    const char* parms[3] = {"20", "0", "0"};
    // Moving `later` to (20,0,0) moves the offset point with it, to X=20.
    ASSERT_EQ(QX_SO_replace_parms(later, 3, parms), 0);
    ASSERT_EQ(QX_CURVE_ask_point(offset, p), 0);
    EXPECT_NEAR(p[0], 20, 1e-12);
    // The offset point now depends on `later`, so giving `later` the offset point's definition
    // would make the point depend on itself, and the call is refused.
    EXPECT_EQ(QX_SO_replace_point_with(later, offset), QX_MODL_ERR_BAD_ARGUMENT); // built on itself
}

TEST_F(GeomSmartCalls, WorkViewTurnsToTheWcs) {
    // The rows of this matrix describe a quarter turn about Z. The WCS is set from a temporary
    // csys that uses it.
    const double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t matrix = 0, csys = 0;
    const double origin[3] = {0, 0, 0};
    ASSERT_EQ(QX_CSYS_create_matrix(m, &matrix), 0);
    ASSERT_EQ(QX_CSYS_create_temp_csys(origin, matrix, &csys), 0);
    ASSERT_EQ(QX_CSYS_set_wcs(csys), 0);
    // Option 1 is refused and option 2 is accepted. After option 2, the work view matrix equals
    // the WCS matrix element by element.
    EXPECT_EQ(QX_VIEW_orient_work_view(1), QX_MODL_ERR_BAD_ARGUMENT);
    ASSERT_EQ(QX_VIEW_orient_work_view(2), 0);
    tag_t view = 0;
    ASSERT_EQ(QX_VIEW_ask_work_view(&view), 0);
    double v[9];
    ASSERT_EQ(QX_VIEW_ask_matrix(view, v), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(v[i], m[i], 1e-9) << i;
}

} // namespace
