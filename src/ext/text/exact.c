/* exact.c -- exact decimal text of a pair: the exact writer, the correctly
 * rounded reader and the shortest round-trip writer of tandra_text.h.
 *
 * A finite pair (hi, lo) is the binary fraction hi + lo exactly: an integer
 * of at most about 2,100 bits times a power of two no smaller than 2^-1074.
 * Its decimal expansion therefore ends, after at most 1,383 significant
 * digits.  All three functions work on such exact values with the integer
 * arithmetic of big.h, so every digit written and every pair read is exact,
 * not a floating-point approximation; no double-double operation touches
 * the value on its way.
 *
 * The pairs a text reads to.  The reader returns the pair in normal form
 * (hi is the double nearest hi + lo, ties to even) nearest to the text's
 * value: hi is the double nearest the value, lo the double nearest the
 * remainder value - hi, both ties to even, and the pair is then put in
 * normal form.  Around a high word the pairs in normal form are spaced by
 * the low word's unit in the last place, which gets finer as the low word
 * gets smaller, and this choice is the nearest of them.  Ties: a value
 * exactly halfway between two neighbouring pairs reads as the one whose
 * low word's last significand bit is even (zero counts as even); where that
 * low word is half a unit of an odd high word, the same value is returned
 * with the even high word next to it, as normal form requires.  Values at
 * or above DBL_MAX + 2^970 - 2^916 (halfway to the first pair past the
 * largest one) read as infinity, values at or below 2^-1075 as zero, both
 * signed.  A zero low word is +0.0. */
#include "tandra_text.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "text/big.h"
#include "text/scan.h"

/* ---- words ---------------------------------------------------------------- */

static uint64_t bits_of(double d)
{
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
}

/* A finite nonzero |d| as m * 2^e, m < 2^53 (a subnormal has e = -1074). */
static void decompose(double d, uint64_t *m, int *e)
{
    uint64_t b = bits_of(d) & 0x7fffffffffffffffull;
    int biased = (int)(b >> 52);
    uint64_t frac = b & 0x000fffffffffffffull;
    if (biased == 0) {
        *m = frac;
        *e = -1074;
    } else {
        *m = frac | 0x0010000000000000ull;
        *e = biased - 1075;
    }
}

/* The exponent of the lowest place a nonzero finite d can have (its unit in
 * the last place), for choosing a common scale. */
static int low_exponent(double d)
{
    uint64_t m;
    int e;
    decompose(d, &m, &e);
    return e;
}

/* |d| * 2^-q as an integer, for q at most d's low exponent. */
static void word_scaled(double d, int q, _tandra_big *out)
{
    uint64_t m;
    int e;
    out->n = 0;
    if (d == 0.0)
        return;
    decompose(d, &m, &e);
    _tandra_big_set_u64(out, m);
    _tandra_big_shl(out, e - q);
}

/* |hi + lo| * 2^-q as an integer (q at most the low exponent of both
 * nonzero words); returns 1 when hi + lo < 0. */
static int pair_scaled(double hi, double lo, int q, _tandra_big *out)
{
    _tandra_big a, b;
    int neg_a = signbit(hi) != 0, neg_b = signbit(lo) != 0;
    word_scaled(hi, q, &a);
    word_scaled(lo, q, &b);
    if (b.n == 0) {
        _tandra_big_copy(out, &a);
        return a.n ? neg_a : 0;
    }
    if (a.n == 0) {
        _tandra_big_copy(out, &b);
        return neg_b;
    }
    if (neg_a == neg_b) {
        _tandra_big_add(out, &a, &b);
        return neg_a;
    }
    if (_tandra_big_cmp(&a, &b) >= 0) {
        _tandra_big_sub(out, &a, &b);
        return out->n ? neg_a : 0;
    }
    _tandra_big_sub(out, &b, &a);
    return neg_b;
}

/* The lowest place of the nonzero words among the n given, or 0. */
static int common_scale(const double *w, int n)
{
    int q = 0, any = 0;
    for (int i = 0; i < n; i++) {
        if (w[i] == 0.0)
            continue;
        int e = low_exponent(w[i]);
        if (!any || e < q)
            q = e;
        any = 1;
    }
    return q;
}

/* ---- rounding an exact binary value ---------------------------------------- */

/* The double nearest X * 2^-S (plus something below 2^-S when sticky: the
 * true value lies strictly between X and X + 1 units), ties to even, with
 * the exponent range of doubles (subnormals included; too large gives
 * +infinity).  Returns 0, or -1 when X and sticky do not decide it (the
 * rounding place lies below 2^-S and sticky is set): the caller then asks
 * again with more bits. */
static int round_to_double(const _tandra_big *X, int S, int sticky, double *out)
{
    int len = _tandra_big_bitlen(X);
    if (len == 0) {
        /* Below 2^-S: zero if that is at most a quarter of the smallest
         * subnormal, otherwise unknown. */
        *out = 0.0;
        return (!sticky || S >= 1076) ? 0 : -1;
    }
    int e = len - 1 - S;         /* floor(log2 value) */
    int place = e - 52;          /* the result's unit in the last place */
    if (place < -1074)
        place = -1074;
    int half = place - 1 + S;    /* index in X of the half-unit bit */
    uint64_t m;
    if (half >= 0) {
        uint64_t t = _tandra_big_bits_u64(X, half); /* at most 54 bits */
        int inexact = sticky || _tandra_big_low_nonzero(X, half);
        m = t >> 1;
        if ((t & 1u) && (inexact || (m & 1u)))
            m++;
    } else {
        if (sticky)
            return -1;
        m = _tandra_big_low_u64(X) << (-half - 1); /* exact: X has at most 53 bits */
    }
    *out = ldexp((double)m, place);
    return 0;
}

/* |d| * 2^S as an integer, for a double d whose low place is at least 2^-S
 * or whose bits below 2^-S are zero. */
static void double_at_scale(double d, int S, _tandra_big *out)
{
    uint64_t m;
    int e;
    out->n = 0;
    if (d == 0.0)
        return;
    decompose(d, &m, &e);
    _tandra_big_set_u64(out, m);
    if (e + S >= 0)
        _tandra_big_shl(out, e + S);
    else
        _tandra_big_shr(out, -(e + S));
}

/* The pair in normal form nearest to X * 2^-S (>= 0, sticky as above): hi
 * the double nearest the value, lo the double nearest value - hi, then
 * normal form.  Returns 0 and the words, or -1 when more bits are needed;
 * an overflow gives (+inf, 0). */
static int round_to_pair(const _tandra_big *X, int S, int sticky, double *hi_out, double *lo_out)
{
    double hi, lo;
    if (round_to_double(X, S, sticky, &hi) != 0)
        return -1;
    if (isinf(hi)) {
        *hi_out = hi;
        *lo_out = 0.0;
        return 0;
    }

    /* The remainder R = value - hi, as a magnitude floor and a sign: when
     * hi is above X, |R| lies in (H - X - 1, H - X) if sticky. */
    _tandra_big H, R;
    double_at_scale(hi, S, &H);
    int r_negative = 0, r_sticky = sticky;
    if (_tandra_big_cmp(X, &H) >= 0) {
        _tandra_big_sub(&R, X, &H);
    } else {
        _tandra_big_sub(&R, &H, X);
        r_negative = 1;
        if (sticky) {
            _tandra_big one;
            _tandra_big_set_u64(&one, 1);
            _tandra_big_sub(&R, &R, &one);
        }
    }
    if (round_to_double(&R, S, r_sticky, &lo) != 0)
        return -1;
    if (r_negative)
        lo = -lo;

    /* Normal form (exact: |lo| <= half a unit of hi).  Only a low word of
     * exactly half a unit next to an odd high word moves, and only DBL_MAX
     * with a low word of 2^970 overflows. */
    double s = hi + lo;
    if (isinf(s)) {
        *hi_out = s;
        *lo_out = 0.0;
        return 0;
    }
    double err = lo - (s - hi);
    *hi_out = s;
    *lo_out = (err == 0.0) ? 0.0 : err;
    return 0;
}

/* ---- the writer's output ------------------------------------------------- */

/* snprintf-style output: characters past size - 1 are counted, not
 * written. */
struct text_out {
    char *buf;
    size_t size;
    size_t len;
};

static void put_chars(struct text_out *o, const char *s, size_t n)
{
    if (o->buf && o->size > 0 && o->len < o->size - 1) {
        size_t room = o->size - 1 - o->len;
        memcpy(o->buf + o->len, s, n < room ? n : room);
    }
    o->len += n;
}

static void put_repeat(struct text_out *o, char c, size_t n)
{
    if (o->buf && o->size > 0 && o->len < o->size - 1) {
        size_t room = o->size - 1 - o->len;
        memset(o->buf + o->len, c, n < room ? n : room);
    }
    o->len += n;
}

static size_t finish(struct text_out *o)
{
    if (o->buf && o->size > 0)
        o->buf[o->len < o->size - 1 ? o->len : o->size - 1] = '\0';
    return o->len;
}

static void put_exponent(struct text_out *o, long exp10)
{
    char t[24];
    int n = 0;
    unsigned long mag = exp10 < 0 ? (unsigned long)(-exp10) : (unsigned long)exp10;
    do {
        t[n++] = (char)('0' + mag % 10);
        mag /= 10;
    } while (mag);
    char s[26];
    s[0] = 'e';
    s[1] = exp10 < 0 ? '-' : '+';
    for (int i = 0; i < n; i++)
        s[2 + i] = t[n - 1 - i];
    put_chars(o, s, (size_t)n + 2);
}

/* Scientific form: [-]d[.ddd]e(+|-)N, with `pad` zeros after the given
 * digits. */
static void put_scientific(struct text_out *o, int negative, const char *digits, size_t ndigits,
                           size_t pad, long exp10)
{
    if (negative)
        put_chars(o, "-", 1);
    put_chars(o, digits, 1);
    if (ndigits + pad > 1) {
        put_chars(o, ".", 1);
        put_chars(o, digits + 1, ndigits - 1);
        put_repeat(o, '0', pad);
    }
    put_exponent(o, exp10);
}

/* "nan", "inf", "-inf" for a pair that is not finite: classified by the
 * high word as the library does, then by the low word (whose value hi + lo
 * then has). Returns 1 when it wrote one. */
static int put_special(struct text_out *o, double hi, double lo)
{
    double w = !isfinite(hi) ? hi : lo;
    if (isfinite(w))
        return 0;
    if (isnan(w))
        put_chars(o, "nan", 3);
    else if (w < 0)
        put_chars(o, "-inf", 4);
    else
        put_chars(o, "inf", 3);
    return 1;
}

/* ---- the exact writer ------------------------------------------------------ */

/* The exact value of a pair has at most 1,383 significant digits (an integer
 * below 2^2100 times 2^-1074: 2100 log10 2 + 1074 log10 5 < 1383); past this
 * many every digit is zero. */
#define EXACT_DIGITS_MAX 1400

/* Where the rest of the value lies after the digits kept: nothing, below
 * half a unit of the last digit, exactly half, above half. */
enum { REST_ZERO, REST_BELOW_HALF, REST_HALF, REST_ABOVE_HALF };

/* floor(log10(M * 2^p)) for M > 0, or one less near a power of ten. */
static long estimate_log10(const _tandra_big *M, int p)
{
    int len = _tandra_big_bitlen(M);
    int shift = len > 64 ? len - 64 : 0;
    double top = (double)_tandra_big_bits_u64(M, shift);
    return (long)floor(log10(top) + (double)(shift + p) * 0.30102999566398120 - 1e-9);
}

/* The first D (1..EXACT_DIGITS_MAX) significant digits of M * 2^p (M > 0),
 * cut toward zero, into digits[0..D), with what the rest of the value is
 * worth; returns the decimal exponent of the first digit.
 *
 * Algorithm: with k = floor(log10 v), q = floor(v * 10^(D-1-k)) has D
 * digits.  v * 10^s = M * 5^s * 2^(p+s): for s >= 0 a product and a shift,
 * for s < 0 one division by 5^-s; the remainder says where the rest lies.
 * An estimate of k one too small gives D + 1 digits, of which the last
 * joins the rest; one too large gives D - 1 and a second pass. */
static long exact_digits(const _tandra_big *M, int p, int D, char *digits, int *rest)
{
    long k = estimate_log10(M, p);
    char text[EXACT_DIGITS_MAX + 16];
    for (;;) {
        long s = D - 1 - k;
        _tandra_big num, q;
        _tandra_big_copy(&num, M);
        if (s > 0)
            _tandra_big_mul_pow5(&num, (int)s);
        long twos = p + s;
        if (twos > 0)
            _tandra_big_shl(&num, (int)twos);
        int drop = twos < 0 ? (int)-twos : 0; /* binary places still to divide out */

        int r;
        if (s < 0) {
            _tandra_big den, rem;
            _tandra_big_set_u64(&den, 1);
            _tandra_big_mul_pow5(&den, (int)-s);
            _tandra_big_divmod(&num, &den, &q, &rem);
            /* rest = (q mod 2^drop + rem / den) / 2^drop */
            if (drop == 0) {
                _tandra_big twice;
                _tandra_big_copy(&twice, &rem);
                _tandra_big_shl(&twice, 1);
                int c = _tandra_big_cmp(&twice, &den);
                r = rem.n == 0 ? REST_ZERO : c < 0 ? REST_BELOW_HALF : c == 0 ? REST_HALF : REST_ABOVE_HALF;
            } else {
                int half_bit = _tandra_big_bit(&q, drop - 1);
                int below = _tandra_big_low_nonzero(&q, drop - 1) || rem.n != 0;
                r = half_bit ? (below ? REST_ABOVE_HALF : REST_HALF) : (below ? REST_BELOW_HALF : REST_ZERO);
                _tandra_big_shr(&q, drop);
            }
        } else {
            _tandra_big_copy(&q, &num);
            if (drop == 0) {
                r = REST_ZERO;
            } else {
                int half_bit = _tandra_big_bit(&q, drop - 1);
                int below = _tandra_big_low_nonzero(&q, drop - 1);
                r = half_bit ? (below ? REST_ABOVE_HALF : REST_HALF) : (below ? REST_BELOW_HALF : REST_ZERO);
                _tandra_big_shr(&q, drop);
            }
        }

        size_t len = _tandra_big_to_decimal(&q, text);
        if (len < (size_t)D) { /* k was one too large */
            k--;
            continue;
        }
        if (len > (size_t)D + 1) { /* cold: an estimate off by more than one */
            k++;
            continue;
        }
        if (len == (size_t)D + 1) { /* k was one too small: the last digit joins the rest */
            int last = text[D] - '0';
            if (last > 5 || (last == 5 && r != REST_ZERO))
                r = REST_ABOVE_HALF;
            else if (last == 5)
                r = REST_HALF;
            else if (last != 0 || r != REST_ZERO)
                r = REST_BELOW_HALF;
            k++;
        }
        memcpy(digits, text, (size_t)D);
        *rest = r;
        return k;
    }
}

size_t tandra_to_string_exact(char *buf, size_t size, tandra x, int digits, int mode)
{
    struct text_out o = {buf, size, 0};
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    if (put_special(&o, hi, lo))
        return finish(&o);
    if (digits < 1)
        digits = 1;

    double words[2] = {hi, lo};
    int p = common_scale(words, 2);
    _tandra_big M;
    int negative = pair_scaled(hi, lo, p, &M);
    int D = digits < EXACT_DIGITS_MAX ? digits : EXACT_DIGITS_MAX;
    size_t pad = (size_t)digits - (size_t)D;
    char d[EXACT_DIGITS_MAX + 1];

    if (M.n == 0) { /* zero: the sign of the high word */
        memset(d, '0', (size_t)D);
        put_scientific(&o, signbit(hi) != 0, d, (size_t)D, pad, 0);
        return finish(&o);
    }

    int rest;
    long k = exact_digits(&M, p, D, d, &rest);
    int round_up = mode != TANDRA_TEXT_TRUNCATE &&
                   (rest == REST_ABOVE_HALF || (rest == REST_HALF && ((d[D - 1] - '0') & 1)));
    if (round_up) {
        int i = D - 1;
        while (i >= 0 && d[i] == '9')
            d[i--] = '0';
        if (i >= 0) {
            d[i]++;
        } else { /* 99...9 became 100...0 */
            d[0] = '1';
            k++;
        }
    }
    put_scientific(&o, negative, d, (size_t)D, pad, k);
    return finish(&o);
}

/* ---- the correctly rounded reader ------------------------------------------ */

/* Significant digits kept from a long text; the rest only says whether it
 * is zero.  Enough that no rounding boundary can lie between the kept
 * digits and the full text: every boundary the reader tests is a multiple
 * of 2^-1077 below 2^1025 (at most 1,386 significant digits), and so is
 * every integer multiple of 2^-S the first pass looks at. */
#define READ_DIGITS_MAX 1440

struct digit_span {
    const struct _tandra_scan *sc;
    size_t total;
};

static char digit_at(const struct digit_span *ds, size_t i)
{
    const struct _tandra_scan *sc = ds->sc;
    return i < sc->int_len ? sc->int_digits[i] : sc->frac_digits[i - sc->int_len];
}

/* floor(N * 10^e * 2^S) and whether that floor is inexact. */
static void scale_decimal(const _tandra_big *N, long e, int S, _tandra_big *Q, int *inexact)
{
    _tandra_big num;
    _tandra_big_copy(&num, N);
    long twos = e + S;
    *inexact = 0;
    if (e >= 0)
        _tandra_big_mul_pow5(&num, (int)e);
    if (twos > 0)
        _tandra_big_shl(&num, (int)twos);
    if (e < 0) {
        _tandra_big den, rem;
        _tandra_big_set_u64(&den, 1);
        _tandra_big_mul_pow5(&den, (int)-e);
        _tandra_big_divmod(&num, &den, Q, &rem);
        *inexact = rem.n != 0;
    } else {
        _tandra_big_copy(Q, &num);
    }
    if (twos < 0) {
        *inexact |= _tandra_big_low_nonzero(Q, (int)-twos);
        _tandra_big_shr(Q, (int)-twos);
    }
}

static tandra signed_pair(int negative, double hi, double lo)
{
    if (negative) {
        hi = -hi;
        lo = (lo == 0.0) ? 0.0 : -lo;
    }
    return tandra_from_hi_lo(hi, lo);
}

/* The pair nearest N * 10^e (N > 0 with at most READ_DIGITS_MAX digits,
 * the leading one at 10^lead), plus something smaller than the last digit
 * when digits_sticky.  A first pass keeps about 120 bits; when the low
 * word's rounding needs bits it did not keep (a long run of zeros or ones
 * after the high word, about one text in a million), a second pass keeps
 * every bit down to 2^-1077, which decides all cases. */
static tandra read_decimal(const _tandra_big *N, long e, long lead, int digits_sticky, int negative)
{
    /* 10^lead <= value, so floor(log2 value) >= lead * log2(10) - 1. */
    int S = 120 - ((int)floor((double)lead * 3.3219280948873623) - 1);
    double hi, lo;
    for (int pass = 0; pass < 2; pass++) {
        _tandra_big Q;
        int inexact;
        scale_decimal(N, e, S, &Q, &inexact);
        if (round_to_pair(&Q, S, inexact || digits_sticky, &hi, &lo) == 0)
            return signed_pair(negative, hi, lo);
        S = 1077;
    }
    /* Not reached: at 2^-1077 the rounding is always decided. */
    return signed_pair(negative, hi, lo);
}

tandra tandra_from_string_exact(const char *s, const char **end)
{
    if (s == NULL) {
        if (end)
            *end = s;
        return tandra_from_hi_lo(0.0, 0.0);
    }
    struct _tandra_scan sc;
    _tandra_scan_number(s, &sc);
    if (end)
        *end = sc.end;
    switch (sc.kind) {
    case _TANDRA_SCAN_NAN:
        return tandra_from_hi_lo(NAN, 0.0);
    case _TANDRA_SCAN_INF:
        return tandra_from_hi_lo(sc.negative ? -INFINITY : INFINITY, 0.0);
    case _TANDRA_SCAN_FINITE:
        break;
    default:
        return tandra_from_hi_lo(0.0, 0.0);
    }

    struct digit_span ds = {&sc, sc.int_len + sc.frac_len};
    size_t first = 0, last = ds.total;
    while (first < ds.total && digit_at(&ds, first) == '0')
        first++;
    if (first == ds.total)
        return signed_pair(sc.negative, 0.0, 0.0);
    while (digit_at(&ds, last - 1) == '0')
        last--;

    /* The leading digit's place: value in [10^lead, 10^(lead+1)).  Texts
     * are shorter than 2^62 characters and the exponent is capped at 10^18,
     * so this cannot overflow. */
    int64_t lead = sc.exp10 + (first < sc.int_len ? (int64_t)(sc.int_len - 1 - first)
                                                    : -(int64_t)(first - sc.int_len + 1));
    if (lead > 308) /* >= 10^309 */
        return signed_pair(sc.negative, INFINITY, 0.0);
    if (lead < -324) /* < 10^-324, below half the smallest subnormal */
        return signed_pair(sc.negative, 0.0, 0.0);

    size_t count = last - first;
    int sticky = 0;
    if (count > READ_DIGITS_MAX) {
        count = READ_DIGITS_MAX;
        sticky = 1; /* digit last - 1 is nonzero and beyond the kept ones */
    }
    _tandra_big N;
    N.n = 0;
    size_t i = first;
    while (i < first + count) {
        uint32_t chunk = 0, scale = 1;
        for (int j = 0; j < 9 && i < first + count; j++, i++) {
            chunk = chunk * 10 + (uint32_t)(digit_at(&ds, i) - '0');
            scale *= 10;
        }
        _tandra_big_mul_small(&N, scale);
        _tandra_big_add_small(&N, chunk);
    }
    long e = (long)lead - (long)(count - 1);
    return read_decimal(&N, e, (long)lead, sticky, sc.negative);
}

/* ---- the shortest writer ---------------------------------------------------- */

/* Whether (h, l) is in normal form: h is the double nearest h + l. */
static int is_normal_pair(double h, double l) { return h + l == h; }

/* The neighbours of a positive pair in normal form among the pairs in
 * normal form: the next one up and the next one down.  Usually the low word
 * steps by one unit; at the edge of the low word's range the next pair has
 * the neighbouring high word and the low word nearest the other edge.  Past
 * the largest pair, the "next one up" is (DBL_MAX, 2^970), which reads as
 * infinity: the upper limit is then the point halfway to it. */
static void next_pair_up(double hi, double lo, double *h, double *l)
{
    double up = nextafter(lo, INFINITY);
    double hp = nextafter(hi, INFINITY);
    if (is_normal_pair(hi, up) || isinf(hp)) {
        *h = hi;
        *l = up;
        return;
    }
    double low = -((hp - hi) * 0.5); /* exact, or 0 below 2^-1021 */
    if (!is_normal_pair(hp, low))
        low = nextafter(low, INFINITY);
    *h = hp;
    *l = low;
}

static void next_pair_down(double hi, double lo, double *h, double *l)
{
    double down = nextafter(lo, -INFINITY);
    if (is_normal_pair(hi, down)) {
        *h = hi;
        *l = down;
        return;
    }
    double hm = nextafter(hi, -INFINITY);
    double high = (hi - hm) * 0.5;
    if (!is_normal_pair(hm, high))
        high = nextafter(high, -INFINITY);
    *h = hm;
    *l = high;
}

/* Whether the point halfway between two pairs (values A and B at scale
 * 2^q) reads as (hi, lo). */
static int midpoint_reads_as(const _tandra_big *A, const _tandra_big *B, int q, double hi, double lo)
{
    _tandra_big sum;
    _tandra_big_add(&sum, A, B);
    int S = 1 - q;
    if (S < 0) {
        _tandra_big_shl(&sum, -S);
        S = 0;
    }
    double h, l;
    round_to_pair(&sum, S, 0, &h, &l);
    return bits_of(h) == bits_of(hi) && bits_of(l) == bits_of(lo == 0.0 ? 0.0 : lo);
}

/* Digits of the shortest text of v = r / s within the interval
 * (v - mM/s, v + mP/s), the ends included when low_ok / high_ok.
 * Free-format digit generation (Steele and White; Burger and Dybvig): the
 * scale makes v + mP/s < 1 <= 10 (v + mP/s) so the digits are those of
 * 0.d1d2...; each step takes the next digit of v and stops as soon as the
 * digits so far, or the same with the last digit one higher, lie in the
 * interval; of two candidates the one nearer v wins, ties to the even
 * digit.  Returns the number of digits; *k10 gets the place of the first
 * digit. */
static size_t shortest_digits(_tandra_big *r, _tandra_big *s, _tandra_big *mP, _tandra_big *mM, int low_ok,
                              int high_ok, long k, char *out, size_t out_max, long *k10)
{
    _tandra_big t;
    /* Scale by 10^k, k from an estimate, then fix it on both sides. */
    if (k >= 0) {
        _tandra_big_mul_pow5(s, (int)k);
        _tandra_big_shl(s, (int)k);
    } else {
        _tandra_big_mul_pow5(r, (int)-k);
        _tandra_big_shl(r, (int)-k);
        _tandra_big_mul_pow5(mP, (int)-k);
        _tandra_big_shl(mP, (int)-k);
        _tandra_big_mul_pow5(mM, (int)-k);
        _tandra_big_shl(mM, (int)-k);
    }
    for (;;) { /* upper end at or past 1: one place more */
        _tandra_big_add(&t, r, mP);
        int c = _tandra_big_cmp(&t, s);
        if (high_ok ? c < 0 : c <= 0)
            break;
        _tandra_big_mul_small(s, 10);
        k++;
    }
    for (;;) { /* upper end below 1/10: one place less */
        _tandra_big_add(&t, r, mP);
        _tandra_big_mul_small(&t, 10);
        int c = _tandra_big_cmp(&t, s);
        if (high_ok ? c >= 0 : c > 0)
            break;
        _tandra_big_mul_small(r, 10);
        _tandra_big_mul_small(mP, 10);
        _tandra_big_mul_small(mM, 10);
        k--;
    }
    *k10 = k - 1;

    /* Most pairs have equal gaps on both sides: one number serves both. */
    int same_gaps = _tandra_big_cmp(mP, mM) == 0;
    size_t n = 0;

    /* Nine digits at a time while the gaps are small.  With both gaps
     * times 10^9 below s, the digits can stop at none of the next eight
     * places unless the ninth digit is 0 or 9 (the remainder there is that
     * digit's block over s, which must lie within a gap of 0 or of 1); the
     * ninth place itself is tested exactly.  Any doubt falls back to single
     * digits from the same state. */
    for (;;) {
        _tandra_big R, P9, M9;
        const _tandra_big *gap = (same_gaps || _tandra_big_cmp(mP, mM) >= 0) ? mP : mM;
        _tandra_big_copy(&P9, gap);
        _tandra_big_mul_small(&P9, 1000000000u);
        if (_tandra_big_cmp(&P9, s) >= 0 || n + 9 >= out_max)
            break;
        _tandra_big_copy(&R, r);
        _tandra_big_mul_small(&R, 1000000000u);
        uint32_t block = _tandra_big_quotient_digit(&R, s);
        uint32_t last = block % 10;
        if (last == 0 || last == 9)
            break;
        _tandra_big_copy(&P9, mP);
        _tandra_big_mul_small(&P9, 1000000000u);
        _tandra_big_copy(&M9, same_gaps ? mP : mM);
        _tandra_big_mul_small(&M9, 1000000000u);
        int c_low = _tandra_big_cmp(&R, &M9);
        _tandra_big_add(&t, &R, &P9);
        int c_high = _tandra_big_cmp(&t, s);
        if ((low_ok ? c_low <= 0 : c_low < 0) || (high_ok ? c_high >= 0 : c_high > 0))
            break;
        for (int j = 8; j >= 0; j--) {
            out[n + (size_t)j] = (char)('0' + block % 10);
            block /= 10;
        }
        n += 9;
        _tandra_big_copy(r, &R);
        _tandra_big_copy(mP, &P9);
        if (!same_gaps)
            _tandra_big_copy(mM, &M9);
    }
    if (same_gaps)
        mM = mP;

    for (;;) {
        _tandra_big_mul_small(r, 10);
        _tandra_big_mul_small(mP, 10);
        if (same_gaps)
            mM = mP;
        else
            _tandra_big_mul_small(mM, 10);
        int d = (int)_tandra_big_quotient_digit(r, s);
        int c_low = _tandra_big_cmp(r, mM);
        int low = low_ok ? c_low <= 0 : c_low < 0;
        _tandra_big_add(&t, r, mP);
        int c_high = _tandra_big_cmp(&t, s);
        int high = high_ok ? c_high >= 0 : c_high > 0;
        if ((!low && !high) && n + 1 < out_max) {
            out[n++] = (char)('0' + d);
            continue;
        }
        if (low && high) {
            _tandra_big_copy(&t, r);
            _tandra_big_shl(&t, 1);
            int c = _tandra_big_cmp(&t, s);
            if (c > 0 || (c == 0 && (d & 1)))
                d++;
        } else if (high) {
            d++;
        }
        out[n++] = (char)('0' + d);
        return n;
    }
}

/* Room for the longest shortest text's digits (639, for DBL_MAX with a low
 * word of 2^-1074). */
#define SHORTEST_DIGITS_MAX 800

size_t tandra_to_string_shortest(char *buf, size_t size, tandra x)
{
    struct text_out o = {buf, size, 0};
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    if (put_special(&o, hi, lo))
        return finish(&o);

    /* Pairs out of normal form: the normal form of the same value. */
    if (!is_normal_pair(hi, lo)) {
        double sum = hi + lo;
        double bb = sum - hi;
        double err = (hi - (sum - bb)) + (lo - bb);
        if (isinf(sum)) {
            put_chars(&o, sum < 0 ? "-inf" : "inf", sum < 0 ? 4 : 3);
            return finish(&o);
        }
        hi = sum;
        lo = err;
    }
    int negative = signbit(hi) != 0;
    if (hi == 0.0) {
        put_scientific(&o, negative, "0", 1, 0, 0);
        return finish(&o);
    }
    hi = fabs(hi);
    if (negative)
        lo = -lo;

    double hP, lP, hM, lM;
    next_pair_up(hi, lo, &hP, &lP);
    next_pair_down(hi, lo, &hM, &lM);
    double words[6] = {hi, lo, hP, lP, hM, lM};
    int q = common_scale(words, 6);
    _tandra_big X, XP, XM;
    pair_scaled(hi, lo, q, &X);
    pair_scaled(hP, lP, q, &XP);
    pair_scaled(hM, lM, q, &XM);
    int high_ok = midpoint_reads_as(&X, &XP, q, hi, lo);
    int low_ok = midpoint_reads_as(&X, &XM, q, hi, lo);

    /* v = r / s, half-gaps mP / s and mM / s. */
    _tandra_big r, s, mP, mM;
    _tandra_big_sub(&mP, &XP, &X);
    _tandra_big_sub(&mM, &X, &XM);
    _tandra_big_copy(&r, &X);
    _tandra_big_shl(&r, 1);
    _tandra_big_set_u64(&s, 2);
    if (q < 0) {
        _tandra_big_shl(&s, -q);
    } else {
        _tandra_big_shl(&r, q);
        _tandra_big_shl(&mP, q);
        _tandra_big_shl(&mM, q);
    }

    char d[SHORTEST_DIGITS_MAX];
    long k10;
    long k = (long)ceil(log10(hi));
    size_t n = shortest_digits(&r, &s, &mP, &mM, low_ok, high_ok, k, d, sizeof d, &k10);
    while (n > 1 && d[n - 1] == '0')
        n--;
    put_scientific(&o, negative, d, n, 0, k10);
    return finish(&o);
}
