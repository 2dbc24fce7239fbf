/* Vector and matrix helpers. 3x3 matrices are 9 doubles, row-major, rows = X, Y, Z axes; 4x4
   transforms are 16 doubles, row-major, x' = m[0]x + m[1]y + m[2]z + m[3]. Calls that cannot fail
   return nothing; calls that can return 0 or a host code. */
#ifndef QX_VECMAT_H
#define QX_VECMAT_H

#ifdef __cplusplus
extern "C" {
#endif

void QX_VEC3_add(const double a[3], const double b[3], double out[3]);
void QX_VEC3_sub(const double a[3], const double b[3], double out[3]);
void QX_VEC3_scale(double s, const double v[3], double out[3]);
void QX_VEC3_cross(const double a[3], const double b[3], double out[3]);
void QX_VEC3_dot(const double a[3], const double b[3], double* out);
void QX_VEC3_distance(const double a[3], const double b[3], double* out);
/* Unit vector of v and its length; fails (QX_ERR_bad_argument) when the length is below tol. */
int QX_VEC3_unitize(const double v[3], double tol, double* magnitude, double out[3]);
/* *equal is 1 when every component differs by at most tol. */
void QX_VEC3_is_equal(const double a[3], const double b[3], double tol, int* equal);
/* The distance of a point of a plane (x, y) from the polyline of n points xy[0..2n-1] of the same
   plane; one point is a polyline too. With no points (n < 1) the distance is HUGE_VAL. */
void QX_VEC2_distance_to_polyline(const double point[2], int n, const double* xy, double* out);

/* Orthonormal matrix from an X and a Y direction (Y made perpendicular); fails when parallel. */
int QX_MTX3_initialize(const double x[3], const double y[3], double matrix[9]);
/* An orthonormal matrix whose Z row is the given direction. */
int QX_MTX3_initialize_z(const double z[3], double matrix[9]);
int QX_MTX3_ortho_normalize(double matrix[9]);
void QX_MTX3_identity(double matrix[9]);
void QX_MTX3_multiply(const double a[9], const double b[9], double out[9]);
void QX_MTX3_transpose(const double m[9], double out[9]);
/* m * v (a vector in absolute coordinates into the matrix's axes). */
void QX_MTX3_vec_multiply(const double v[3], const double m[9], double out[3]);
/* transpose(m) * v (back from the matrix's axes to absolute). */
void QX_MTX3_vec_multiply_t(const double v[3], const double m[9], double out[3]);

void QX_MTX4_identity(double m[16]);
void QX_MTX4_multiply(const double a[16], const double b[16], double out[16]);
/* Rotation by `degrees` about an axis through a point. */
int QX_MTX4_rotation(const double point[3], const double axis[3], double degrees, double m[16]);
void QX_MTX4_translation(const double delta[3], double m[16]);
/* A transform from an origin and a 3x3 orientation (rows = axes of the placed system). */
void QX_MTX4_initialize(const double origin[3], const double matrix[9], double m[16]);
void QX_MTX4_vec3_multiply(const double point[3], const double m[16], double out[3]);
int QX_MTX4_invert(const double m[16], double out[16]);

#ifdef __cplusplus
}
#endif

#endif
