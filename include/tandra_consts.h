/* tandra_consts.h -- constant pairs and tables of the function layer.
 *
 * Every entry is stored as {hi, lo}, 16-byte aligned, and read with one
 * aligned load by _tandra_from_raw.  Each named pair is the double-double
 * nearest to its value: hi = RN(v), lo = RN(v - hi). */
#ifndef TANDRA_CONSTS_H
#define TANDRA_CONSTS_H

#include "tandra.h"

#include "tandra_fp_begin.h"

#ifdef __cplusplus
extern "C" {
#endif

TANDRA_INLINE tandra _tandra_from_raw(const double *raw)
{
    return _mm_load_pd(raw);
}

/* pi */
static const double _tandra_pi_raw[2] TANDRA_ALIGN16 = {
    0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
/* pi/2 */
static const double _tandra_pi_over_2_raw[2] TANDRA_ALIGN16 = {
    0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
/* 2/pi */
static const double _tandra_two_over_pi_raw[2] TANDRA_ALIGN16 = {
    0x1.45f306dc9c883p-1, -0x1.6b01ec5417056p-55};
/* e */
static const double _tandra_e_raw[2] TANDRA_ALIGN16 = {
    0x1.5bf0a8b145769p+1, 0x1.4d57ee2b1013ap-53};
/* sqrt(2) */
static const double _tandra_sqrt2_raw[2] TANDRA_ALIGN16 = {
    0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54};
/* ln 2 */
static const double _tandra_ln2_raw[2] TANDRA_ALIGN16 = {
    0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
/* ln 2 / 16, both words exactly 1/16 of those of ln 2 */
static const double _tandra_ln2_16_raw[2] TANDRA_ALIGN16 = {
    0x1.62e42fefa39efp-5, 0x1.abc9e3b39803fp-60};

/* @@ power-of-ten tables (text conversion) @@ */

/* @@ exponential tables @@ */

/* @@ sine and cosine tables @@ */

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_CONSTS_H */
