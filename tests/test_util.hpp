// Shared helpers for the C++ tests: bit patterns, and an MPFR reference for
// measuring errors in units of 2^-106.
#ifndef TANDRA_TEST_UTIL_HPP
#define TANDRA_TEST_UTIL_HPP

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <mpfr.h>

#include "tandra.h"

// Special values and signed zeros used across the tables, and a pair from
// its two words.
inline const double inf = std::numeric_limits<double>::infinity();
inline const double qnan = std::numeric_limits<double>::quiet_NaN();
inline constexpr uint64_t NAN_BITS = 0x7ff8000000000000ull;
inline constexpr uint64_t INF_BITS = 0x7ff0000000000000ull;
inline constexpr uint64_t NINF_BITS = 0xfff0000000000000ull;
inline constexpr uint64_t PZ = 0x0000000000000000ull, NZ = 0x8000000000000000ull;

inline tandra d(double hi, double lo = 0.0) { return tandra_from_hi_lo(hi, lo); }

namespace tt {

inline double from_bits(uint64_t b)
{
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

inline uint64_t to_bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// A pair given as the bit patterns of its two words.
inline tandra dd_bits(uint64_t hi, uint64_t lo) { return tandra_from_hi_lo(from_bits(hi), from_bits(lo)); }

inline double hi_of(tandra x)
{
    double h, l;
    tandra_extract(x, &h, &l);
    return h;
}
inline double lo_of(tandra x)
{
    double h, l;
    tandra_extract(x, &h, &l);
    return l;
}

inline std::string bits_str(tandra x)
{
    char s[64];
    std::snprintf(s, sizeof s, "%016llx %016llx", (unsigned long long)to_bits(hi_of(x)),
                  (unsigned long long)to_bits(lo_of(x)));
    return s;
}

inline std::string bits_str(uint64_t hi, uint64_t lo)
{
    char s[64];
    std::snprintf(s, sizeof s, "%016llx %016llx", (unsigned long long)hi, (unsigned long long)lo);
    return s;
}

// Bit-exact comparison of a result with expected word patterns; NaNs compare
// by their bits too.
#define EXPECT_BITS(x, hi, lo) EXPECT_EQ(tt::bits_str(x), tt::bits_str((hi), (lo)))

// ---- MPFR reference --------------------------------------------------------

struct Mp {
    mpfr_t v;
    explicit Mp(mpfr_prec_t prec = 256) { mpfr_init2(v, prec); }
    ~Mp() { mpfr_clear(v); }
    Mp(const Mp &) = delete;
    Mp &operator=(const Mp &) = delete;
};

// v = hi + lo
inline void set_dd(mpfr_t v, tandra x)
{
    // exact when v has at least 2200 bits; otherwise rounded once
    mpfr_set_d(v, hi_of(x), MPFR_RNDN);
    mpfr_add_d(v, v, lo_of(x), MPFR_RNDN);
}

// |got - ref| / |ref| in units of 2^-106; got is the pair hi + lo (summed
// exactly at the precision of ref, which must be >= 256 bits for normal
// pairs of nearby exponents).
inline double rel_err_ulps106(tandra got, const mpfr_t ref)
{
    mpfr_t g, d;
    mpfr_init2(g, 2200);
    mpfr_init2(d, 2200);
    mpfr_set_d(g, hi_of(got), MPFR_RNDN);
    mpfr_add_d(g, g, lo_of(got), MPFR_RNDN);
    mpfr_sub(d, g, ref, MPFR_RNDN);
    double r;
    if (mpfr_zero_p(ref))
        r = mpfr_zero_p(d) ? 0.0 : INFINITY;
    else {
        mpfr_div(d, d, ref, MPFR_RNDN);
        mpfr_abs(d, d, MPFR_RNDN);
        mpfr_mul_2si(d, d, 106, MPFR_RNDN);
        r = mpfr_get_d(d, MPFR_RNDN);
    }
    mpfr_clear(g);
    mpfr_clear(d);
    return r;
}

// A random normal pair in normal form with hi in [2^emin, 2^emax) and either
// sign.
inline tandra random_dd(std::mt19937_64 &rng, int emin, int emax)
{
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    std::uniform_int_distribution<int> ex(emin, emax - 1);
    double hi = std::ldexp(mant(rng), ex(rng));
    if (rng() & 1)
        hi = -hi;
    double lo = std::ldexp(mant(rng), std::ilogb(hi) - 53 - (int)(rng() % 2)) * ((rng() & 1) ? 1 : -1);
    double s = hi + lo;
    double l = lo - (s - hi);
    return tandra_from_hi_lo(s, l);
}

// A NUL-terminated copy of s whose terminator is the last readable byte
// before an inaccessible page: any read past it faults.
class GuardedText {
public:
    GuardedText()
    {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        void *m = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = m == MAP_FAILED ? nullptr : (char *)m;
        if (base_)
            mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardedText()
    {
        if (base_)
            munmap(base_, 2 * page_);
    }
    bool ok() const { return base_ != nullptr; }
    const char *put(const std::string &s)
    {
        char *p = base_ + page_ - (s.size() + 1);
        std::memcpy(p, s.data(), s.size());
        p[s.size()] = '\0';
        return p;
    }

private:
    size_t page_ = 0;
    char *base_ = nullptr;
};

} // namespace tt

#endif
