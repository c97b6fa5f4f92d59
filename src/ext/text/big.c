/* big.c -- the small exact integer arithmetic of big.h.
 *
 * Schoolbook algorithms throughout: the numbers are a few hundred limbs at
 * most and usually three or four, where nothing cleverer pays.  Division is
 * Knuth's algorithm D (TAOCP vol. 2, 4.3.1) on 32-bit limbs.  Callers keep
 * every result under _TANDRA_BIG_LIMBS limbs; the operations check it
 * anyway and cut a result that would not fit rather than write past the
 * array. */
#include "big.h"

#include <math.h>
#include <string.h>

static void trim(_tandra_big *a)
{
    while (a->n > 0 && a->w[a->n - 1] == 0)
        a->n--;
}

/* Cold: a result past the capacity means a caller broke its size bound.
 * Keep memory safe; the value is then wrong, never the stack. */
static int clamp_limbs(int n) { return n > _TANDRA_BIG_LIMBS ? _TANDRA_BIG_LIMBS : n; }

void _tandra_big_set_u64(_tandra_big *a, uint64_t v)
{
    a->w[0] = (uint32_t)v;
    a->w[1] = (uint32_t)(v >> 32);
    a->n = 2;
    trim(a);
}

void _tandra_big_copy(_tandra_big *dst, const _tandra_big *src)
{
    dst->n = src->n;
    memcpy(dst->w, src->w, (size_t)src->n * sizeof src->w[0]);
}

uint64_t _tandra_big_bits_u64(const _tandra_big *a, int b)
{
    /* The limb holding bit b and the two above it. */
    int limb = b / 32, bit = b % 32;
    uint64_t w0 = limb < a->n ? a->w[limb] : 0u;
    uint64_t w1 = limb + 1 < a->n ? a->w[limb + 1] : 0u;
    uint64_t w2 = limb + 2 < a->n ? a->w[limb + 2] : 0u;
    uint64_t low = w0 | (w1 << 32);
    return bit ? (low >> bit) | (w2 << (64 - bit)) : low;
}

int _tandra_big_bitlen(const _tandra_big *a)
{
    if (a->n == 0)
        return 0;
    return 32 * (a->n - 1) + (32 - __builtin_clz(a->w[a->n - 1]));
}

int _tandra_big_cmp(const _tandra_big *a, const _tandra_big *b)
{
    if (a->n != b->n)
        return a->n < b->n ? -1 : 1;
    for (int i = a->n - 1; i >= 0; i--)
        if (a->w[i] != b->w[i])
            return a->w[i] < b->w[i] ? -1 : 1;
    return 0;
}

int _tandra_big_bit(const _tandra_big *a, int i)
{
    if (i < 0 || i / 32 >= a->n)
        return 0;
    return (int)((a->w[i / 32] >> (i % 32)) & 1u);
}

int _tandra_big_low_nonzero(const _tandra_big *a, int nbits)
{
    int full = nbits / 32, part = nbits % 32;
    for (int i = 0; i < full && i < a->n; i++)
        if (a->w[i])
            return 1;
    if (part && full < a->n && (a->w[full] & ((1u << part) - 1u)))
        return 1;
    return 0;
}

uint64_t _tandra_big_low_u64(const _tandra_big *a)
{
    uint64_t v = 0;
    if (a->n > 0)
        v = a->w[0];
    if (a->n > 1)
        v |= (uint64_t)a->w[1] << 32;
    return v;
}

void _tandra_big_shl(_tandra_big *a, int nbits)
{
    if (a->n == 0 || nbits <= 0)
        return;
    int limbs = nbits / 32, bits = nbits % 32;
    int n = clamp_limbs(a->n + limbs + 1);
    for (int i = n - 1; i >= 0; i--) {
        int src = i - limbs;
        uint32_t hi = (src >= 0 && src < a->n) ? a->w[src] : 0;
        uint32_t lo = (src - 1 >= 0 && src - 1 < a->n) ? a->w[src - 1] : 0;
        a->w[i] = bits ? (hi << bits) | (lo >> (32 - bits)) : hi;
    }
    a->n = n;
    trim(a);
}

void _tandra_big_shr(_tandra_big *a, int nbits)
{
    if (nbits <= 0)
        return;
    int limbs = nbits / 32, bits = nbits % 32;
    if (limbs >= a->n) {
        a->n = 0;
        return;
    }
    int n = a->n - limbs;
    for (int i = 0; i < n; i++) {
        uint32_t lo = a->w[i + limbs];
        uint32_t hi = (i + limbs + 1 < a->n) ? a->w[i + limbs + 1] : 0;
        a->w[i] = bits ? (lo >> bits) | (hi << (32 - bits)) : lo;
    }
    a->n = n;
    trim(a);
}

void _tandra_big_mul_small(_tandra_big *a, uint32_t m)
{
    uint64_t carry = 0;
    for (int i = 0; i < a->n; i++) {
        uint64_t t = (uint64_t)a->w[i] * m + carry;
        a->w[i] = (uint32_t)t;
        carry = t >> 32;
    }
    if (carry && a->n < _TANDRA_BIG_LIMBS)
        a->w[a->n++] = (uint32_t)carry;
    trim(a);
}

void _tandra_big_add_small(_tandra_big *a, uint32_t m)
{
    uint64_t carry = m;
    for (int i = 0; i < a->n && carry; i++) {
        uint64_t t = (uint64_t)a->w[i] + carry;
        a->w[i] = (uint32_t)t;
        carry = t >> 32;
    }
    if (carry && a->n < _TANDRA_BIG_LIMBS)
        a->w[a->n++] = (uint32_t)carry;
}

/* 5^13 is the largest power of five below 2^32. */
static const uint32_t pow5_small[14] = {1u,        5u,         25u,        125u,      625u,
                                        3125u,     15625u,     78125u,     390625u,   1953125u,
                                        9765625u,  48828125u,  244140625u, 1220703125u};

void _tandra_big_mul_pow5(_tandra_big *a, int k)
{
    while (k >= 13) {
        _tandra_big_mul_small(a, pow5_small[13]);
        k -= 13;
    }
    if (k > 0)
        _tandra_big_mul_small(a, pow5_small[k]);
}

void _tandra_big_add(_tandra_big *r, const _tandra_big *a, const _tandra_big *b)
{
    const _tandra_big *x = a->n >= b->n ? a : b, *y = a->n >= b->n ? b : a;
    int xn = x->n, yn = y->n;
    uint64_t carry = 0;
    for (int i = 0; i < xn; i++) {
        uint64_t t = (uint64_t)x->w[i] + (i < yn ? y->w[i] : 0) + carry;
        r->w[i] = (uint32_t)t;
        carry = t >> 32;
    }
    r->n = xn;
    if (carry && xn < _TANDRA_BIG_LIMBS)
        r->w[r->n++] = (uint32_t)carry;
}

void _tandra_big_sub(_tandra_big *r, const _tandra_big *a, const _tandra_big *b)
{
    int an = a->n, bn = b->n;
    int64_t borrow = 0;
    for (int i = 0; i < an; i++) {
        int64_t t = (int64_t)a->w[i] - (i < bn ? (int64_t)b->w[i] : 0) - borrow;
        borrow = t < 0;
        r->w[i] = (uint32_t)(t + (borrow ? ((int64_t)1 << 32) : 0));
    }
    r->n = an;
    trim(r);
}

void _tandra_big_submul_small(_tandra_big *a, const _tandra_big *b, uint32_t m)
{
    uint64_t carry = 0;
    int64_t borrow = 0;
    for (int i = 0; i < a->n; i++) {
        uint64_t p = (i < b->n ? (uint64_t)b->w[i] * m : 0) + carry;
        carry = p >> 32;
        int64_t t = (int64_t)a->w[i] - (int64_t)(uint32_t)p - borrow;
        borrow = t < 0;
        a->w[i] = (uint32_t)t;
    }
    trim(a);
}

uint32_t _tandra_big_quotient_digit(_tandra_big *r, const _tandra_big *s)
{
    /* An estimate from the top 64 bits of r and the bits of s at the same
     * place (at least 32 of them, as r < 2^32 s), taken one low so that it
     * is never too large, then at most a few subtractions. */
    if (_tandra_big_cmp(r, s) < 0)
        return 0;
    int len_r = _tandra_big_bitlen(r); /* >= s's, so s lies within the window */
    int off = len_r > 64 ? len_r - 64 : 0;
    double r_top = (double)_tandra_big_bits_u64(r, off);
    double s_top = (double)_tandra_big_bits_u64(s, off) + 1.0;
    double est = floor(r_top / s_top) - 1.0;
    uint32_t d = 0;
    if (est >= 1.0) {
        d = (uint32_t)est;
        _tandra_big_submul_small(r, s, d);
    }
    while (_tandra_big_cmp(r, s) >= 0) {
        _tandra_big_sub(r, r, s);
        d++;
    }
    return d;
}

uint32_t _tandra_big_divmod_small(_tandra_big *a, uint32_t d)
{
    uint64_t rem = 0;
    for (int i = a->n - 1; i >= 0; i--) {
        uint64_t cur = (rem << 32) | a->w[i];
        a->w[i] = (uint32_t)(cur / d);
        rem = cur % d;
    }
    trim(a);
    return (uint32_t)rem;
}

void _tandra_big_divmod(const _tandra_big *a, const _tandra_big *b, _tandra_big *q, _tandra_big *r)
{
    if (_tandra_big_cmp(a, b) < 0) {
        q->n = 0;
        _tandra_big_copy(r, a);
        return;
    }
    if (b->n == 1) {
        _tandra_big_copy(q, a);
        _tandra_big_set_u64(r, _tandra_big_divmod_small(q, b->w[0]));
        return;
    }

    /* D1: normalise so that the divisor's top limb has its top bit set;
     * the quotient digit estimate is then at most 2 too large. */
    int n = b->n, m = a->n - b->n;
    int s = __builtin_clz(b->w[n - 1]);
    _tandra_big vn, un;
    _tandra_big_copy(&vn, b);
    _tandra_big_copy(&un, a);
    _tandra_big_shl(&vn, s);
    _tandra_big_shl(&un, s);
    if (un.n == a->n) /* the dividend gets its extra top limb */
        un.w[un.n] = 0;
    const uint64_t base = (uint64_t)1 << 32;

    q->n = m + 1;
    for (int j = m; j >= 0; j--) {
        /* D3: estimate from the top two limbs, then correct with the next. */
        uint64_t num = ((uint64_t)un.w[j + n] << 32) | un.w[j + n - 1];
        uint64_t qhat = num / vn.w[n - 1];
        uint64_t rhat = num % vn.w[n - 1];
        while (qhat >= base || qhat * vn.w[n - 2] > ((rhat << 32) | un.w[j + n - 2])) {
            qhat--;
            rhat += vn.w[n - 1];
            if (rhat >= base)
                break;
        }
        /* D4: multiply and subtract. */
        int64_t borrow = 0;
        uint64_t carry = 0;
        for (int i = 0; i < n; i++) {
            uint64_t p = qhat * vn.w[i] + carry;
            carry = p >> 32;
            int64_t t = (int64_t)un.w[i + j] - (int64_t)(uint32_t)p - borrow;
            un.w[i + j] = (uint32_t)t;
            borrow = t < 0;
        }
        int64_t t = (int64_t)un.w[j + n] - (int64_t)carry - borrow;
        un.w[j + n] = (uint32_t)t;
        /* D5, D6: the rare estimate one too large; add the divisor back. */
        if (t < 0) {
            qhat--;
            uint64_t c = 0;
            for (int i = 0; i < n; i++) {
                uint64_t sum = (uint64_t)un.w[i + j] + vn.w[i] + c;
                un.w[i + j] = (uint32_t)sum;
                c = sum >> 32;
            }
            un.w[j + n] += (uint32_t)c;
        }
        q->w[j] = (uint32_t)qhat;
    }
    trim(q);
    /* D8: the remainder is the low n limbs, shifted back. */
    un.n = n;
    trim(&un);
    _tandra_big_shr(&un, s);
    _tandra_big_copy(r, &un);
}

size_t _tandra_big_to_decimal(_tandra_big *a, char *out)
{
    /* Nine digits at a time from the bottom, then reversed. */
    size_t len = 0;
    if (a->n == 0) {
        out[0] = '0';
        return 1;
    }
    while (a->n > 0) {
        uint32_t chunk = _tandra_big_divmod_small(a, 1000000000u);
        for (int i = 0; i < 9; i++) {
            out[len++] = (char)('0' + chunk % 10);
            chunk /= 10;
            if (a->n == 0 && chunk == 0)
                break;
        }
    }
    for (size_t i = 0, j = len - 1; i < j; i++, j--) {
        char t = out[i];
        out[i] = out[j];
        out[j] = t;
    }
    return len;
}
