/* tandra_math.h -- elementary functions of the function layer. */
#ifndef TANDRA_MATH_H
#define TANDRA_MATH_H

#include "tandra.h"
#include "tandra_consts.h"
#include "tandra_utils.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* @@ exponential, logarithm, power, hyperbolic, rounding @@ */

/* @@ sine, cosine, tangent, arctangent, arcsine, arccosine @@ */

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_MATH_H */
