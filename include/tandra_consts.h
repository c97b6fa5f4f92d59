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

/* 2^(i/16), i = 0..15, each the nearest double-double */
static const double _tandra_exp_table[16][2] TANDRA_ALIGN16 = {
    {0x1.0000000000000p+0, 0x0.0p+0},                /* 2^(0/16)  = 1 */
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},   /* 2^(1/16)  */
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},  /* 2^(2/16)  */
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},   /* 2^(3/16)  */
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},   /* 2^(4/16)  */
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},   /* 2^(5/16)  */
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},   /* 2^(6/16)  */
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},   /* 2^(7/16)  */
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},  /* 2^(8/16)  = sqrt(2) */
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},  /* 2^(9/16)  */
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},   /* 2^(10/16) */
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},   /* 2^(11/16) */
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},   /* 2^(12/16) */
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},   /* 2^(13/16) */
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},   /* 2^(14/16) */
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},  /* 2^(15/16) */
};

/* Row j multiplies r^(j+2) in the degree-12 polynomial for e^r on
 * |r| <= ln2/32: near 1/(j+2)!, tuned to the interval (minimax-like), so the
 * upper rows differ from the Taylor values in their high words. */
static const double _tandra_exp_coefs_n16[11][2] TANDRA_ALIGN16 = {
    {0x1.0000000000000p-1, -0x1.3025fde8531bbp-154}, /* ~1/2!  */
    {0x1.5555555555555p-3, 0x1.555555555b8c8p-57},   /* ~1/3!  */
    {0x1.5555555555555p-5, 0x1.55555555571bfp-59},   /* ~1/4!  */
    {0x1.1111111111111p-7, 0x1.11100e54660d6p-63},   /* ~1/5!  */
    {0x1.6c16c16c16c17p-10, -0x1.f49f93e15ec86p-65}, /* ~1/6!  */
    {0x1.a01a01a01a01bp-13, -0x1.078f863cf32adp-67}, /* ~1/7!  */
    {0x1.a01a01a01a01ap-16, 0x1.b552a706e35d4p-70},  /* ~1/8!  */
    {0x1.71de3a5534681p-19, -0x1.580dd82d70771p-74}, /* ~1/9!  */
    {0x1.27e4fb7769ef6p-22, 0x1.9c5f92374b32bp-76},  /* ~1/10! */
    {0x1.ae653fcac40f5p-26, 0x1.64c02932a35bfp-81},  /* ~1/11! */
    {0x1.1eee144f36d74p-29, 0x1.e8dfd5acbea8dp-83},  /* ~1/12! */
};


/* @@ sine and cosine tables @@ */

#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_CONSTS_H */
