// Small vector arithmetic on the host's three-double points and directions, shared by every
// subsystem (the host's own vector calls answer through out-parameters only).
#pragma once

#include "core/tolerances.h"
#include <cmath>

namespace ortz {

inline double dot3(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out = a x b; out may be a or b.
inline void cross3(const double a[3], const double b[3], double out[3]) {
    const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

inline double norm3(const double a[3]) {
    return std::sqrt(dot3(a, a));
}

// The unit vector of a into out (which may be a); false, out untouched, when a is shorter than
// `tolerance`.
inline bool unit3(const double a[3], double out[3], double tolerance) {
    const double n = norm3(a);
    if (n < tolerance) return false;
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] / n;
    return true;
}

// Parallel in either sense: the sine of the angle between a and b at most `tolerance`. A zero
// vector is parallel to everything when `zero_is_parallel`, else to nothing.
inline bool parallel3(const double a[3], const double b[3], double tolerance, bool zero_is_parallel) {
    const double la = norm3(a), lb = norm3(b);
    if (la == 0 || lb == 0) return zero_is_parallel;
    double c[3];
    cross3(a, b, c);
    return norm3(c) / (la * lb) <= tolerance;
}

// A right-handed frame whose third axis is the direction z (made a unit vector): rows X, Y, Z of m;
// X lies across z and the absolute X (the absolute Y when z is near X). False for a zero z.
inline bool frame_about3(const double z_in[3], double m[9]) {
    double z[3];
    if (!unit3(z_in, z, ortz::tol::kNonZero)) return false;
    double helper[3] = {1, 0, 0};
    if (std::fabs(z[0]) > 0.9) helper[0] = 0, helper[1] = 1;
    double x[3], y[3];
    cross3(helper, z, x);
    unit3(x, x, 0);
    cross3(z, x, y);
    for (int i = 0; i < 3; ++i) {
        m[i] = x[i];
        m[3 + i] = y[i];
        m[6 + i] = z[i];
    }
    return true;
}

} // namespace ortz
