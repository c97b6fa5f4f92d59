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

/* Sine polynomial on |r| <= pi/4: sin r = r * (1 + r^2 * S(r^2)), S(z) = sum of
 * row j * z^j.  Fitted rows (not the Taylor terms from row 2 on). */
static const double _tandra_sin_coefs_n4[12][2] TANDRA_ALIGN16 = {
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},  /* -1/3! */
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},    /* +1/5! */
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a1256f5p-73}, /* -1/7! */
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc66bbp-73},  /* +1/9! */
    {-0x1.ae64567f544e4p-26, 0x1.c062f070f1107p-80},  /* -1/11! */
    {0x1.6124613a86d09p-33, 0x1.f28e0a41020d3p-87},   /* +1/13! */
    {-0x1.ae7f3e733b81fp-41, -0x1.42573a6729a63p-96}, /* -1/15! */
    {0x1.952c77030ad4ap-49, 0x1.c8e6e78398bbdp-103},  /* +1/17! */
    {-0x1.2f49b4680cf91p-57, -0x1.8ba1cd5ebc90dp-112}, /* -1/19! */
    {0x1.71b8ef6dcadb4p-66, 0x1.aea5cbe47d097p-120},  /* +1/21! */
    {-0x1.761b83a387d2bp-75, 0x1.8b60801d6bda3p-129}, /* -1/23! (fitted) */
    {0x1.3f3cf7b700b13p-84, 0x1.e2ebcdbb8447fp-138},  /* +1/25! (fitted) */
};

/* Cosine polynomial on |r| <= pi/4: cos r = 1 + r^2 * C(r^2). */
static const double _tandra_cos_coefs_n4[12][2] TANDRA_ALIGN16 = {
    {-0x1.0000000000000p-1, 0x1.3145e4b37aeb8p-108},  /* -1/2! + 3.67e-33 */
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},    /* +1/4! */
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f483156p-65}, /* -1/6! */
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a0666a2p-76},   /* +1/8! */
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbbeaae87f23p-76}, /* -1/10! */
    {0x1.1eed8eff8d898p-29, -0x1.2aec9a31753ffp-83},  /* +1/12! */
    {-0x1.93974a8c07c9dp-37, -0x1.1a706b12ac61bp-91}, /* -1/14! */
    {0x1.ae7f3e733b81fp-45, 0x1.eac1d34560c24p-101},  /* +1/16! */
    {-0x1.6827863b8bd99p-53, -0x1.bae99d6d02b58p-107}, /* -1/18! */
    {0x1.e542ba401801ep-62, 0x1.e05259ca5f76fp-117},  /* +1/20! */
    {-0x1.0ce3ceebcead3p-70, -0x1.e5a5c51979477p-126}, /* -1/22! (fitted) */
    {0x1.f2cf4d8758424p-80, -0x1.681588a0c67cbp-134}, /* +1/24! (fitted) */
};

/* 2/pi as a binary fraction in 32-bit chunks: chunk j is bits 32j+1 .. 32j+32
 * after the point (truncated), for the Payne-Hanek reduction of huge
 * arguments.  Generated by tools/gen_two_over_pi.py. */
static const unsigned int _tandra_two_over_pi_bits[44] TANDRA_ALIGN16 = {
    0xa2f9836eu, 0x4e441529u, 0xfc2757d1u, 0xf534ddc0u, /* bits 1-128 of 2/pi */
    0xdb629599u, 0x3c439041u, 0xfe5163abu, 0xdebbc561u, /* bits 129-256 of 2/pi */
    0xb7246e3au, 0x424dd2e0u, 0x06492eeau, 0x09d1921cu, /* bits 257-384 of 2/pi */
    0xfe1deb1cu, 0xb129a73eu, 0xe88235f5u, 0x2ebb4484u, /* bits 385-512 of 2/pi */
    0xe99c7026u, 0xb45f7e41u, 0x3991d639u, 0x835339f4u, /* bits 513-640 of 2/pi */
    0x9c845f8bu, 0xbdf9283bu, 0x1ff897ffu, 0xde05980fu, /* bits 641-768 of 2/pi */
    0xef2f118bu, 0x5a0a6d1fu, 0x6d367ecfu, 0x27cb09b7u, /* bits 769-896 of 2/pi */
    0x4f463f66u, 0x9e5fea2du, 0x7527bac7u, 0xebe5f17bu, /* bits 897-1024 of 2/pi */
    0x3d0739f7u, 0x8a5292eau, 0x6bfb5fb1u, 0x1f8d5d08u, /* bits 1025-1152 of 2/pi */
    0x56033046u, 0xfc7b6babu, 0xf0cfbc20u, 0x9af4361du, /* bits 1153-1280 of 2/pi */
    0xa9e39161u, 0x5ee61b08u, 0x6599855fu, 0x14a06840u /* bits 1281-1408 of 2/pi */
};


#ifdef __cplusplus
}
#endif

#include "tandra_fp_end.h"

#endif /* TANDRA_CONSTS_H */
