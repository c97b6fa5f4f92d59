/* big.h -- a small exact unsigned integer arithmetic for the exact decimal
 * text functions (internal to libtandra_ext).
 *
 * Every value these functions meet is a binary fraction of a pair (at most
 * about 2,100 significant bits), a power of five or ten of at most about
 * 1,900 decimal places, or a product of the two; _TANDRA_BIG_LIMBS bounds
 * them all with room to spare (the callers state their own bounds).  A
 * number lives on the stack: no allocation, no global state.  Limbs are
 * 32 bits, least significant first, so that every product and every
 * two-limb quotient fits the 64-bit integer type. */
#ifndef TANDRA_TEXT_BIG_H
#define TANDRA_TEXT_BIG_H

#include <stddef.h>
#include <stdint.h>

#define _TANDRA_BIG_LIMBS 320 /* 10,240 bits */

typedef struct {
    int n;                          /* limbs in use; w[n-1] != 0 unless n == 0 */
    uint32_t w[_TANDRA_BIG_LIMBS];
} _tandra_big;

void _tandra_big_copy(_tandra_big *dst, const _tandra_big *src);
void _tandra_big_set_u64(_tandra_big *a, uint64_t v);
int _tandra_big_bitlen(const _tandra_big *a);          /* 0 for zero */
int _tandra_big_cmp(const _tandra_big *a, const _tandra_big *b);
int _tandra_big_bit(const _tandra_big *a, int i);      /* bit i (0 = lowest) */
int _tandra_big_low_nonzero(const _tandra_big *a, int nbits); /* any of the nbits lowest bits set */
uint64_t _tandra_big_low_u64(const _tandra_big *a);    /* a mod 2^64 */
uint64_t _tandra_big_bits_u64(const _tandra_big *a, int b); /* floor(a / 2^b) mod 2^64, b >= 0 */
void _tandra_big_shl(_tandra_big *a, int nbits);
void _tandra_big_shr(_tandra_big *a, int nbits);       /* floor(a / 2^nbits) */
void _tandra_big_mul_small(_tandra_big *a, uint32_t m);
void _tandra_big_add_small(_tandra_big *a, uint32_t m);
void _tandra_big_mul_pow5(_tandra_big *a, int k);      /* a * 5^k, k >= 0 */
void _tandra_big_add(_tandra_big *r, const _tandra_big *a, const _tandra_big *b);
void _tandra_big_sub(_tandra_big *r, const _tandra_big *a, const _tandra_big *b); /* a >= b */
uint32_t _tandra_big_divmod_small(_tandra_big *a, uint32_t d); /* a = floor(a / d), returns a mod d */
void _tandra_big_submul_small(_tandra_big *a, const _tandra_big *b, uint32_t m); /* a -= b * m, >= 0 */
/* floor(r / s) for r < 2^32 s, and r = r mod s. */
uint32_t _tandra_big_quotient_digit(_tandra_big *r, const _tandra_big *s);
/* q = floor(a / b), r = a mod b; b != 0; q and r distinct from a, b and each other. */
void _tandra_big_divmod(const _tandra_big *a, const _tandra_big *b, _tandra_big *q, _tandra_big *r);
/* Decimal digits of a (a is consumed), most significant first, no NUL;
 * returns their count ("0" for zero).  out holds at least 10 * a->n + 1. */
size_t _tandra_big_to_decimal(_tandra_big *a, char *out);

#endif /* TANDRA_TEXT_BIG_H */
