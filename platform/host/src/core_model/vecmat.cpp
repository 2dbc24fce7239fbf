// Vector and matrix helpers.
#include "qx/vecmat.h"
#include "qx/core_types.h"

#include <cmath>
#include <cstring>
#include <numbers>

// Each component reads only a[i] and b[i] before writing out[i], so out may be the same array as a
// or b.
extern "C" void QX_VEC3_add(const double a[3], const double b[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + b[i];
}
extern "C" void QX_VEC3_sub(const double a[3], const double b[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}
extern "C" void QX_VEC3_scale(double s, const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = s * v[i];
}
// The result is built in a temporary first because every output component reads two components of
// each input. Writing straight into out would spoil later terms when out is the same array as a or
// b.
extern "C" void QX_VEC3_cross(const double a[3], const double b[3], double out[3]) {
    double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}
// xy holds n points as x,y pairs, and pass i measures the segment from point i-1 to point i. At i
// = 0 both ends are the first point, so a one-point polyline still gets a distance. With n <= 0
// the loop never runs and *out is HUGE_VAL.
extern "C" void QX_VEC2_distance_to_polyline(const double point[2], int n, const double* xy, double* out) {
    double best = HUGE_VAL;
    for (int i = 0; i < n; ++i) {
        const double* a = xy + 2 * (i > 0 ? i - 1 : 0);
        const double* b = xy + 2 * i;
        const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
        // t is where point projects onto the segment's line, clamped to [0,1] so the nearest point
        // stays on the segment. A zero-length segment uses t = 0, its start. Example: segment
        // (0,0)-(2,0) and point (3,1) give t = 1.5, clamped to 1, and a distance of hypot(1,1) ≈
        // 1.414.
        double t = len2 > 0 ? ((point[0] - a[0]) * dx + (point[1] - a[1]) * dy) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        best = std::fmin(best, std::hypot(point[0] - (a[0] + t * dx), point[1] - (a[1] + t * dy)));
    }
    *out = best;
}
extern "C" void QX_VEC3_dot(const double a[3], const double b[3], double* out) {
    *out = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
extern "C" void QX_VEC3_distance(const double a[3], const double b[3], double* out) {
    *out = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}
// The magnitude is reported before the test, so a caller sees how short the vector was even when
// the call fails.
extern "C" int QX_VEC3_unitize(const double v[3], double tol, double* magnitude, double out[3]) {
    double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (magnitude != nullptr) *magnitude = m;
    // Written as !(m > tol) so that a NaN magnitude fails too. The m == 0 test refuses a zero
    // vector even when tol is negative, which avoids dividing by zero. On failure out is left
    // untouched.
    if (!(m > tol) || m == 0.0) return QX_ERR_bad_argument;
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] / m;
    return 0;
}
extern "C" void QX_VEC3_is_equal(const double a[3], const double b[3], double tol, int* equal) {
    *equal = std::fabs(a[0] - b[0]) <= tol && std::fabs(a[1] - b[1]) <= tol && std::fabs(a[2] - b[2]) <= tol
                 ? 1
                 : 0;
}

extern "C" void QX_MTX3_identity(double matrix[9]) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(matrix, id, sizeof id);
}

// Returns a rotation whose rows are the unit axes: x normalised, y with its x component removed
// and then normalised, and z = x cross y. It fails if x is shorter than 1e-10 or if y is parallel
// or nearly parallel to x. Example: x = (2,0,0) and y = (1,1,0) give ux = (1,0,0), d = 1, py =
// (0,1,0) and uz = (0,0,1).
extern "C" int QX_MTX3_initialize(const double x[3], const double y[3], double matrix[9]) {
    double ux[3], uy[3], uz[3], d;
    if (QX_VEC3_unitize(x, 1e-10, nullptr, ux) != 0) return QX_ERR_bad_argument;
    QX_VEC3_dot(ux, y, &d);
    double py[3] = {y[0] - d * ux[0], y[1] - d * ux[1], y[2] - d * ux[2]};
    if (QX_VEC3_unitize(py, 1e-10, nullptr, uy) != 0) return QX_ERR_bad_argument;
    QX_VEC3_cross(ux, uy, uz);
    double m[9] = {ux[0], ux[1], ux[2], uy[0], uy[1], uy[2], uz[0], uz[1], uz[2]};
    std::memcpy(matrix, m, sizeof m);
    return 0;
}

extern "C" int QX_MTX3_initialize_z(const double z[3], double matrix[9]) {
    double uz[3];
    if (QX_VEC3_unitize(z, 1e-10, nullptr, uz) != 0) return QX_ERR_bad_argument;
    double helper[3] = {1, 0, 0};
    // The helper is the X axis unless uz lies within about 26 degrees of X (|uz.x| > 0.9), in
    // which case it is Y. This keeps helper cross uz far from zero length, so the result is a
    // stable x axis perpendicular to z.
    if (std::fabs(uz[0]) > 0.9) helper[0] = 0, helper[1] = 1;
    double x[3], y[3];
    QX_VEC3_cross(helper, uz, x);
    if (QX_VEC3_unitize(x, 1e-10, nullptr, x) != 0) return QX_ERR_bad_argument;
    QX_VEC3_cross(uz, x, y);
    double m[9] = {x[0], x[1], x[2], y[0], y[1], y[2], uz[0], uz[1], uz[2]};
    std::memcpy(matrix, m, sizeof m);
    return 0;
}

// Rows 1 and 2 are read as the x and y inputs, and row 3 is discarded and rebuilt from them.
// Passing the same array as input and output works because QX_MTX3_initialize works in locals and
// copies the result only at the end.
extern "C" int QX_MTX3_ortho_normalize(double matrix[9]) {
    return QX_MTX3_initialize(matrix, matrix + 3, matrix);
}

// Row-major product out = a·b. The temporary lets out be the same array as a or b.
extern "C" void QX_MTX3_multiply(const double a[9], const double b[9], double out[9]) {
    double r[9] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    std::memcpy(out, r, sizeof r);
}

extern "C" void QX_MTX3_transpose(const double m[9], double out[9]) {
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[j * 3 + i] = m[i * 3 + j];
    std::memcpy(out, r, sizeof r);
}

// Computes out = m·v with v as a column, so each output is one row of m dotted with v. For a
// matrix from QX_MTX3_initialize this gives v's coordinates along the three axes.
extern "C" void QX_MTX3_vec_multiply(const double v[3], const double m[9], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
    std::memcpy(out, r, sizeof r);
}

// Computes out = transpose(m)·v, weighting each row of m by one component of v. For an orthonormal
// m this undoes QX_MTX3_vec_multiply and maps axis coordinates back.
extern "C" void QX_MTX3_vec_multiply_t(const double v[3], const double m[9], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
    std::memcpy(out, r, sizeof r);
}

extern "C" void QX_MTX4_identity(double m[16]) {
    std::memset(m, 0, sizeof(double) * 16);
    m[0] = m[5] = m[10] = m[15] = 1;
}

extern "C" void QX_MTX4_multiply(const double a[16], const double b[16], double out[16]) {
    double r[16] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    std::memcpy(out, r, sizeof r);
}

// Rotation by degrees about the unit axis through point, built with Rodrigues' formula. The fourth
// column is chosen so that m·point = point. The call fails only when the axis is shorter than
// 1e-10.
extern "C" int QX_MTX4_rotation(const double point[3], const double axis[3], double degrees, double m[16]) {
    double u[3];
    if (QX_VEC3_unitize(axis, 1e-10, nullptr, u) != 0) return QX_ERR_bad_argument;
    double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
    double r[9] = {t * u[0] * u[0] + c,        t * u[0] * u[1] - s * u[2], t * u[0] * u[2] + s * u[1],
                   t * u[0] * u[1] + s * u[2], t * u[1] * u[1] + c,        t * u[1] * u[2] - s * u[0],
                   t * u[0] * u[2] - s * u[1], t * u[1] * u[2] + s * u[0], t * u[2] * u[2] + c};
    QX_MTX4_identity(m);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i * 4 + j] = r[i * 3 + j];
        // p' = R (p - point) + point
        m[i * 4 + 3] = point[i] - (r[i * 3] * point[0] + r[i * 3 + 1] * point[1] + r[i * 3 + 2] * point[2]);
    }
    return 0;
}

// The 4x4 is row-major, so the translation sits in the fourth column (indices 3, 7 and 11), where
// QX_MTX4_vec3_multiply adds it.
extern "C" void QX_MTX4_translation(const double delta[3], double m[16]) {
    QX_MTX4_identity(m);
    m[3] = delta[0];
    m[7] = delta[1];
    m[11] = delta[2];
}

// The rows of matrix are the axes. Copying it transposed makes them the columns, so m maps
// coordinates in the axis frame to absolute ones and then adds origin.
extern "C" void QX_MTX4_initialize(const double origin[3], const double matrix[9], double m[16]) {
    QX_MTX4_identity(m);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i * 4 + j] = matrix[j * 3 + i]; // columns = axes
        m[i * 4 + 3] = origin[i];
    }
}

// The point is taken with w = 1 and the bottom row of m is never read.
extern "C" void QX_MTX4_vec3_multiply(const double point[3], const double m[16], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i * 4] * point[0] + m[i * 4 + 1] * point[1] + m[i * 4 + 2] * point[2] + m[i * 4 + 3];
    std::memcpy(out, r, sizeof r);
}

extern "C" int QX_MTX4_invert(const double m[16], double out[16]) {
    // Rigid and general affine transforms: invert the 3x3 part, then the translation.
    const double* a = m;
    // Only the upper 3x4 of m is read, so the bottom row is taken to be (0,0,0,1). The determinant
    // of the 3x3 part is expanded along its first row.
    double det = a[0] * (a[5] * a[10] - a[6] * a[9]) - a[1] * (a[4] * a[10] - a[6] * a[8]) +
                 a[2] * (a[4] * a[9] - a[5] * a[8]);
    // A singular or near-singular 3x3 (|det| < 1e-15) fails and leaves out untouched.
    if (std::fabs(det) < 1e-15) return QX_ERR_bad_argument;
    double inv[9] = {(a[5] * a[10] - a[6] * a[9]) / det, (a[2] * a[9] - a[1] * a[10]) / det,
                     (a[1] * a[6] - a[2] * a[5]) / det,  (a[6] * a[8] - a[4] * a[10]) / det,
                     (a[0] * a[10] - a[2] * a[8]) / det, (a[2] * a[4] - a[0] * a[6]) / det,
                     (a[4] * a[9] - a[5] * a[8]) / det,  (a[1] * a[8] - a[0] * a[9]) / det,
                     (a[0] * a[5] - a[1] * a[4]) / det};
    double r[16];
    QX_MTX4_identity(r);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i * 4 + j] = inv[i * 3 + j];
        // The inverse translation is -inv·t. Example: an identity 3x3 with translation (1,2,3)
        // gives a translation of (-1,-2,-3).
        r[i * 4 + 3] = -(inv[i * 3] * a[3] + inv[i * 3 + 1] * a[7] + inv[i * 3 + 2] * a[11]);
    }
    std::memcpy(out, r, sizeof r);
    return 0;
}
