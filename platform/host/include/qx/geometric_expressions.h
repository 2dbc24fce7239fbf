/* Geometric expressions: an expression of the work part whose value is measured on the model,
   the minimum distance between two objects or the length of a curve or edge. The expression is
   named with the first free name of the form "p0", "p1", ... of the work part and holds the value
   measured when it was made (a number in the part's length unit). */
#ifndef QX_GEOMETRIC_EXPRESSIONS_H
#define QX_GEOMETRIC_EXPRESSIONS_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Distance between two objects of the work part (bodies, faces, edges, curves, points). */
int QX_EXP_create_distance(tag_t object1, tag_t object2, tag_t* exp);
/* Length of a curve or an edge of the work part. */
int QX_EXP_create_length(tag_t object, tag_t* exp);

#ifdef __cplusplus
}
#endif

#endif
