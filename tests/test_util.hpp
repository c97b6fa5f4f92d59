// Shared helpers for the C++ tests: the special values, random pairs and the
// bit-exact expectation, over the pair words (pair_util.hpp) and the MPFR
// error meter (error_meter.hpp) that the fuzz targets and the accuracy
// benchmark share.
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

#include "error_meter.hpp"
#include "pair_util.hpp"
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

// Bit-exact comparison of a result with expected word patterns; NaNs compare
// by their bits too.
#define EXPECT_BITS(x, hi, lo) EXPECT_EQ(tt::bits_str(x), tt::bits_str((hi), (lo)))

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
