// Helpers shared by the fuzz targets: reading doubles and pairs out of the
// fuzzer's bytes, the invariant checks, and an MPFR reference (over the
// pair words and the MPFR number of the unit tests' shared headers).
//
// A failed invariant prints what it saw (bit patterns) and aborts, which
// libFuzzer reports as a crash and saves the input.
#ifndef TANDRA_FUZZ_UTIL_HPP
#define TANDRA_FUZZ_UTIL_HPP

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <mpfr.h>

#include "../error_meter.hpp"
#include "../pair_util.hpp"
#include "tandra.h"
#include "tandra_utils.h"

namespace fz {

using tt::hi_of;
using tt::lo_of;
using tt::to_bits;

[[noreturn]] inline void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::fputs("INVARIANT BROKEN: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    std::abort();
}

#define FZ_PAIR(x) (unsigned long long)tt::to_bits(tt::hi_of(x)), (unsigned long long)tt::to_bits(tt::lo_of(x))

// Consumes bytes from the front of the input; past its end every read gives
// zeros, so any input length is usable.
struct Reader {
    const uint8_t *p;
    size_t n;

    uint64_t u64()
    {
        uint8_t b[8] = {0};
        size_t k = n < 8 ? n : 8;
        std::memcpy(b, p, k);
        p += k;
        n -= k;
        uint64_t v;
        std::memcpy(&v, b, 8);
        return v;
    }
    uint32_t u32() { return (uint32_t)u64(); }
    uint8_t u8()
    {
        if (n == 0)
            return 0;
        n--;
        return *p++;
    }
    double dbl()
    {
        uint64_t b = u64();
        double d;
        std::memcpy(&d, &b, 8);
        return d;
    }
    // An arbitrary pair; when `normalise` is set, turned into normal form by
    // a two-sum (an input the library's own results could be).
    tandra pair(bool normalise)
    {
        double hi = dbl(), lo = dbl();
        if (normalise && std::isfinite(hi) && std::isfinite(lo)) {
            double s = hi + lo;
            if (std::isfinite(s)) {
                double v = s - hi;
                lo = (hi - (s - v)) + (lo - v);
                hi = s;
            }
        }
        return tandra_from_hi_lo(hi, lo);
    }
};

inline bool is_nan_hi(tandra x) { return std::isnan(hi_of(x)); }

// hi == fl(hi + lo): the pair is in normal form.  Only meaningful for a
// finite hi.
inline bool normal_form(tandra x)
{
    double h = hi_of(x), l = lo_of(x);
    return h + l == h;
}

inline bool finite_pair(tandra x) { return std::isfinite(hi_of(x)) && std::isfinite(lo_of(x)); }

// An MPFR number at 2200 bits: enough to hold hi + lo exactly for any pair
// of finite doubles.
struct Big : tt::Mp {
    Big() : tt::Mp(2200) {}
    explicit Big(tandra x) : tt::Mp(2200) { tt::set_dd(v, x); }
};

// The pair in normal form nearest to v (read at a precision far past any
// pair's, so that a value that is not itself a rounding boundary stays on
// its side of each one): the double nearest v, then the double nearest the
// remainder, then normal form.  Zero gives (+-0, +0).
inline tandra nearest_pair(const mpfr_t v)
{
    if (mpfr_zero_p(v))
        return tandra_from_hi_lo(mpfr_signbit(v) ? -0.0 : 0.0, 0.0);
    double hi = mpfr_get_d(v, MPFR_RNDN);
    if (std::isinf(hi))
        return tandra_from_hi_lo(hi, 0.0);
    mpfr_t r;
    mpfr_init2(r, mpfr_get_prec(v) + 1100);
    mpfr_sub_d(r, v, hi, MPFR_RNDN); // exact
    double lo = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clear(r);
    double s = hi + lo;
    if (std::isinf(s))
        return tandra_from_hi_lo(s, 0.0);
    double e = lo - (s - hi);
    return tandra_from_hi_lo(s, e == 0.0 ? 0.0 : e);
}

inline bool same_bits(tandra a, tandra b)
{
    return to_bits(hi_of(a)) == to_bits(hi_of(b)) && to_bits(lo_of(a)) == to_bits(lo_of(b));
}

// The same bits word for word, where a NaN word matches any NaN (its sign
// and payload follow the operand order an instruction happens to use).
inline bool same_word_or_nan(double a, double b) { return (a != a && b != b) || to_bits(a) == to_bits(b); }
inline bool same_or_nan(tandra a, tandra b)
{
    return same_word_or_nan(hi_of(a), hi_of(b)) && same_word_or_nan(lo_of(a), lo_of(b));
}

// sign of |x| - 2^e (0 for x == 0 counts as below)
inline int cmpabs_2exp(const mpfr_t x, long e)
{
    if (mpfr_zero_p(x))
        return -1;
    Big t;
    mpfr_abs(t.v, x, MPFR_RNDN);
    return mpfr_cmp_ui_2exp(t.v, 1, e);
}

// |got - ref| in units of 2^scale, as a double (inf when huge).
inline double diff_in(const mpfr_t got, const mpfr_t ref, long scale)
{
    Big d;
    mpfr_sub(d.v, got, ref, MPFR_RNDN);
    mpfr_abs(d.v, d.v, MPFR_RNDN);
    mpfr_mul_2si(d.v, d.v, -scale, MPFR_RNDN);
    return mpfr_get_d(d.v, MPFR_RNDU);
}

} // namespace fz

#endif
