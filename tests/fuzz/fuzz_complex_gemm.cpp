// tandra_complex_gemm on arbitrary sizes, strides, levels, thread counts and
// entries against the written-out loop of its contract: the same bits
// (a NaN word matches any NaN), nothing written outside C, A and B never
// written.
//
// Input: level byte, threads byte (1 + b mod 3), m, n, k bytes (m = b mod 14,
// n = b mod 19, k = b mod 11: past one tile of every level and into the
// next), a layout byte (two bits each for A, B, C: row-major, column-major,
// padded strides, both strides negative; bit 6: C is A itself, k = n), an
// alpha and a beta byte (an index into the scales below, or entries read as
// the parts are), a flag byte (bit 0: normal form for the random pairs),
// then one byte per part of A, B and C in turn: an index into the special
// values below, or (from 18 on) a random pair with a binary exponent taken
// from the byte.  Past the input's end every byte reads zero: a random pair.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_util.hpp"
#include "tandra.h"
#include "tandra_array.h"
#include "tandra_complex.h"
#include "tandra_linalg.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

using fz::fail;

namespace {

bool same_word(double a, double b) { return (a != a && b != b) || fz::to_bits(a) == fz::to_bits(b); }
bool same(tandra a, tandra b)
{
    return same_word(fz::hi_of(a), fz::hi_of(b)) && same_word(fz::lo_of(a), fz::lo_of(b));
}
bool same(const tandra_complex &a, const tandra_complex &b) { return same(a.real, b.real) && same(a.imag, b.imag); }

tandra_complex cplx(tandra re, tandra im)
{
    tandra_complex z;
    z.real = re, z.imag = im;
    return z;
}

// Infinities, NaN (also in a low word), the largest double, factors whose
// products overflow below the exact product's split guard and above it,
// subnormals, a pair out of normal form, signed zeros.
const tandra specials[] = {
    tandra_from_hi_lo(0.0, 0.0), // 0: replaced by a random pair
    tandra_from_hi_lo(0.0, 0.0),
    tandra_from_hi_lo(-0.0, 0.0),
    tandra_from_hi_lo(1.0, 0.0),
    tandra_from_hi_lo(-1.0, -0x1p-60),
    tandra_from_hi_lo(INFINITY, 0.0),
    tandra_from_hi_lo(-INFINITY, 0.0),
    tandra_from_hi_lo(NAN, 0.0),
    tandra_from_hi_lo(0x1.fffffffffffffp+1023, 0x1p969),
    tandra_from_hi_lo(0x1p990, 0.0),
    tandra_from_hi_lo(-7e299, 0.0),
    tandra_from_hi_lo(1e300, 1e284),
    tandra_from_hi_lo(1e-310, 0.0),
    tandra_from_hi_lo(5e-324, 0.0),
    tandra_from_hi_lo(1.0, NAN),
    tandra_from_hi_lo(1.0, 1.0),
    tandra_from_hi_lo(0x1p-540, -0x1p-600),
    tandra_from_hi_lo(1e200, 0.0),
};
const int kSpecials = sizeof specials / sizeof specials[0];

uint64_t mix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

struct Parts {
    fz::Reader &in;
    bool normalise;
    uint64_t count = 0;

    // a pair with a random significand and sign, 2^(e - 20) in magnitude
    tandra random_pair(int e)
    {
        uint64_t r = mix(++count);
        double hi = std::ldexp(1.0 + (double)(r >> 12) * 0x1p-52, e - 20) * (r & 1 ? -1.0 : 1.0);
        double lo = hi * 0x1p-53 * ((double)((r >> 1) & 0x7ff) / 2048.0 - 0.5);
        if (normalise) {
            double s = hi + lo;
            lo = lo - (s - hi);
            hi = s;
        }
        return tandra_from_hi_lo(hi, lo);
    }
    tandra part()
    {
        int b = in.u8();
        if (b == 0)
            return random_pair(20);
        return b < kSpecials ? specials[b] : random_pair(b - kSpecials);
    }
    tandra_complex value()
    {
        tandra re = part();
        return cplx(re, part());
    }
};

// A strided matrix inside a buffer with two guard elements on each side.
struct Mat {
    std::vector<tandra_complex> store;
    ptrdiff_t off = 0, rs = 0, cs = 0;
    size_t rows = 0, cols = 0;
    tandra_complex *p() { return store.data() + off; }
    tandra_complex &at(size_t i, size_t j) { return p()[(ptrdiff_t)i * rs + (ptrdiff_t)j * cs]; }
};

const tandra_complex canary = {tandra_from_hi_lo(-7.0, 0x1p-60), tandra_from_hi_lo(-7.0, 0x1p-60)};

Mat make(size_t rows, size_t cols, int layout, Parts &parts)
{
    Mat m;
    m.rows = rows, m.cols = cols;
    size_t r = rows ? rows : 1, c = cols ? cols : 1, span = r * c;
    switch (layout) {
    case 0: m.rs = (ptrdiff_t)c, m.cs = 1; break;
    case 1: m.rs = 1, m.cs = (ptrdiff_t)r; break;
    case 2: m.rs = 3, m.cs = (ptrdiff_t)(3 * r + 2), span = 3 * (r - 1) + (3 * r + 2) * (c - 1) + 1; break;
    default: m.rs = -(ptrdiff_t)c, m.cs = -1; break;
    }
    m.store.assign(span + 4, canary);
    m.off = layout == 3 ? (ptrdiff_t)(span + 1) : 2;
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < cols; ++j)
            m.at(i, j) = parts.value();
    return m;
}

bool c_is_zero(const tandra_complex &x)
{
    return fz::hi_of(x.real) == 0.0 && fz::lo_of(x.real) == 0.0 && fz::hi_of(x.imag) == 0.0 &&
           fz::lo_of(x.imag) == 0.0;
}
bool c_is_one(const tandra_complex &x)
{
    return fz::hi_of(x.real) == 1.0 && fz::lo_of(x.real) == 0.0 && fz::hi_of(x.imag) == 0.0 &&
           fz::lo_of(x.imag) == 0.0;
}

// The contract's loop; c is written after a and b are read in full.
void reference(size_t m, size_t n, size_t k, tandra_complex alpha, Mat a, Mat b, tandra_complex beta, Mat &c)
{
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < n; ++j) {
            tandra_complex s = cplx(tandra_from_hi_lo(0.0, 0.0), tandra_from_hi_lo(0.0, 0.0));
            if (!c_is_zero(alpha))
                for (size_t p = 0; p < k; ++p)
                    s = tandra_complex_add(s, tandra_complex_mul(a.at(i, p), b.at(p, j)));
            tandra_complex r = c_is_one(alpha) ? s : tandra_complex_mul(alpha, s);
            if (!c_is_zero(beta))
                r = tandra_complex_add(r, c_is_one(beta) ? c.at(i, j) : tandra_complex_mul(beta, c.at(i, j)));
            c.at(i, j) = r;
        }
}

const tandra one = tandra_from_hi_lo(1.0, 0.0), zero = tandra_from_hi_lo(0.0, 0.0);
const tandra_complex scales[] = {cplx(one, zero),
                                 cplx(zero, zero),
                                 cplx(tandra_from_hi_lo(-0.0, 0.0), tandra_from_hi_lo(0.0, -0.0)),
                                 cplx(zero, one),
                                 cplx(tandra_from_hi_lo(NAN, 0.0), zero),
                                 cplx(zero, tandra_from_hi_lo(INFINITY, 0.0)),
                                 cplx(tandra_from_hi_lo(-1.0, 0.0), zero)};
const int kScales = sizeof scales / sizeof scales[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz::Reader in{data, size};
    int level = in.u8() % 3;
    int threads = 1 + in.u8() % 3;
    size_t m = in.u8() % 14, n = in.u8() % 19, k = in.u8() % 11;
    int layout = in.u8();
    int alpha_sel = in.u8(), beta_sel = in.u8();
    Parts parts{in, (in.u8() & 1) != 0};
    const bool c_is_a = (layout & 64) != 0;
    if (c_is_a)
        k = n;
    if (level > tandra_array_max_level())
        level = tandra_array_max_level();
    tandra_array_set_level(level);
    tandra_linalg_set_threads(threads);

    tandra_complex alpha = alpha_sel < kScales ? scales[alpha_sel] : parts.value();
    tandra_complex beta = beta_sel < kScales ? scales[beta_sel] : parts.value();
    Mat a = make(m, k, layout & 3, parts), b = make(k, n, (layout >> 2) & 3, parts);
    Mat c = c_is_a ? a : make(m, n, (layout >> 4) & 3, parts);
    Mat expect = c, a0 = a, b0 = b;
    reference(m, n, k, alpha, a, b, beta, expect);

    int status;
    if (c_is_a)
        status = tandra_complex_gemm(m, n, k, alpha, c.p(), c.rs, c.cs, b.p(), b.rs, b.cs, beta, c.p(), c.rs, c.cs);
    else
        status = tandra_complex_gemm(m, n, k, alpha, a.p(), a.rs, a.cs, b.p(), b.rs, b.cs, beta, c.p(), c.rs, c.cs);
    if (status != 0)
        fail("complex gemm %zux%zux%zu returned %d", m, n, k, status);
    for (size_t t = 0; t < c.store.size(); ++t)
        if (!same(c.store[t], expect.store[t]))
            fail("complex gemm %zux%zux%zu layout %d level %d threads %d: storage element %zu is "
                 "(%016llx %016llx, %016llx %016llx), the loop gives (%016llx %016llx, %016llx %016llx)",
                 m, n, k, layout, level, threads, t, FZ_PAIR(c.store[t].real), FZ_PAIR(c.store[t].imag),
                 FZ_PAIR(expect.store[t].real), FZ_PAIR(expect.store[t].imag));
    for (size_t t = 0; t < a.store.size() && !c_is_a; ++t)
        if (!fz::same_bits(a.store[t].real, a0.store[t].real) || !fz::same_bits(a.store[t].imag, a0.store[t].imag))
            fail("complex gemm wrote A's storage element %zu", t);
    for (size_t t = 0; t < b.store.size(); ++t)
        if (!fz::same_bits(b.store[t].real, b0.store[t].real) || !fz::same_bits(b.store[t].imag, b0.store[t].imag))
            fail("complex gemm wrote B's storage element %zu", t);
    return 0;
}
