// The strided product tandra_gemm and the LU factorization tandra_getrf on
// fuzzer-chosen shapes, strides, scalars and values.
//
// Input (every read past the end gives zeros):
//   byte 0     bit 0: the routine (0 tandra_gemm, 1 tandra_getrf); bits 1-2:
//              the values' distribution (`fill`); bit 3: pairs read raw are
//              brought into normal form
//   bytes 1-3  m, n, k (mod 21)
//   bytes 4-6  the layouts of A, B and C (getrf: A's alone), `layout_of`
//   bytes 7-8  alpha and beta (`special`, or a pair drawn from the seed)
//   byte 9     gemm: C also serves as A (k = n) or as B (k = m), or neither
//   bytes 10-17  the seed of the values
//   then pokes of 4 bytes: matrix, element index (2 bytes), value (`special`;
//              0xff: a raw pair of 16 bytes follows)
// Sizes stay small so that an input costs well under a millisecond: the
// product then runs on one thread whatever the setting (below 48^3 terms)
// and getrf in few levels of its recursion; the unit tests (tests/linalg)
// cover the deeper and threaded paths with their own matrices.
//
// Checked, at every instruction-set level the CPU has with 1 thread, and
// at the best level with 2 (no crash or sanitizer report):
//   gemm: each element of C has the bits of the header's written-out loop
//         (tandra_mul, tandra_add in increasing k from zero, then alpha and
//         beta with their special values; beta zero: C not read, so its
//         NaN garbage must not show), read from A and B as they were
//         before the call (C overlapping A or B);
//   getrf: the status, the pivots and the bits of L and U are those of the
//         header's unblocked algorithm written out plainly (pivot the
//         first largest magnitude with NaN largest, a zero pivot's column
//         not divided, each later element plus (-l) u, column by column);
// and no element outside a matrix (gaps of a strided layout, guard
// elements before and after, the pivot array's guards) or of a read-only
// operand changes.  A NaN word matches any NaN (its payload is the
// instruction's operand order).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fuzz_util.hpp"
#include "tandra.h"
#include "tandra_array.h"
#include "tandra_linalg.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

using fz::fail;

namespace {

using fz::same_or_nan;

tandra pair(double hi, double lo) { return tandra_from_hi_lo(hi, lo); }
bool is_zero(tandra x) { return fz::hi_of(x) == 0.0 && fz::lo_of(x) == 0.0; }
bool is_one(tandra x) { return fz::hi_of(x) == 1.0 && fz::lo_of(x) == 0.0; }

// Special values for scalars and pokes: zeros, ones, infinities, NaN,
// factors above the exact product's split guard (6.7e299), products that
// overflow or underflow, subnormals, pairs out of normal form.
const tandra *special_table()
{
    static const tandra table[] = {
        pair(0.0, 0.0), pair(-0.0, -0.0), pair(1.0, 0.0), pair(-1.0, 0.0), pair(1.0, -0.0),
        pair(1.0, 0x1p-60), pair(2.0, 0.0), pair(0.5, -0x1p-80), pair(0.0, 0x1p-1074),
        pair(INFINITY, 0.0), pair(-INFINITY, 0.0), pair(NAN, 0.0), pair(1.0, NAN),
        pair(-NAN, -NAN), pair(1e300, 1e283), pair(-6.8e299, 0.0), pair(0x1p1000, 0.0),
        pair(0x1p-1000, 0.0), pair(1e-300, -1e-317), pair(0x1p-1074, 0.0),
        pair(1.7976931348623157e308, 9.9792015476735972e291), pair(0.0, 1.0),
        pair(1.0, 1.0), pair(INFINITY, -INFINITY), pair(3.0, 0.0), pair(-3.0, 0.0),
    };
    return table;
}
const unsigned kSpecial = 26;

// Elements (i, j) at base + i rs + j cs of a buffer with guard elements
// around the span; everything in the buffer that is not an element is the
// guard pattern.
struct Matrix {
    std::vector<tandra> buf;
    std::vector<char> element;
    ptrdiff_t base = 0, rs = 0, cs = 0;
    size_t rows = 0, cols = 0;
    tandra *p() { return buf.data() + base; }
    tandra &at(size_t i, size_t j) { return p()[(ptrdiff_t)i * rs + (ptrdiff_t)j * cs]; }
};

const tandra guard_pattern = pair(-0x1.deadp-3, 0x1.beefp-60);
const ptrdiff_t kGuard = 3;

// The layout `sel` of an r x c matrix: row-major, column-major, padded rows,
// every other column, both directions reversed, rows reversed in a padded
// column-major array, a negative column stride with gaps, and for an input
// a zero row stride (every row the same, as a broadcast NumPy view).
Matrix make_matrix(size_t r, size_t c, uint8_t sel, bool input)
{
    Matrix m;
    m.rows = r, m.cols = c;
    const ptrdiff_t r1 = (ptrdiff_t)(r ? r : 1), c1 = (ptrdiff_t)(c ? c : 1), gap = 1 + (sel >> 3) % 4;
    switch ((sel & 7) % (input ? 8 : 7)) {
    case 0: m.rs = c1, m.cs = 1; break;
    case 1: m.rs = 1, m.cs = r1; break;
    case 2: m.rs = c1 + gap, m.cs = 1; break;
    case 3: m.rs = 2 * c1 + gap, m.cs = 2; break;
    case 4: m.rs = -c1, m.cs = -1; break;
    case 5: m.rs = -1, m.cs = r1 + gap; break;
    case 6: m.rs = 3, m.cs = -(3 * r1 + gap); break;
    default: m.rs = 0, m.cs = 1; break;
    }
    ptrdiff_t lo = 0, hi = 0;
    if (r && c) {
        ptrdiff_t dr = (ptrdiff_t)(r - 1) * m.rs, dc = (ptrdiff_t)(c - 1) * m.cs;
        lo = (dr < 0 ? dr : 0) + (dc < 0 ? dc : 0);
        hi = (dr > 0 ? dr : 0) + (dc > 0 ? dc : 0);
    }
    m.buf.assign((size_t)(hi - lo + 1 + 2 * kGuard), guard_pattern);
    m.element.assign(m.buf.size(), 0);
    m.base = kGuard - lo;
    for (size_t i = 0; i < r; ++i)
        for (size_t j = 0; j < c; ++j)
            m.element[(size_t)(m.base + (ptrdiff_t)i * m.rs + (ptrdiff_t)j * m.cs)] = 1;
    return m;
}

// The values before the pokes: distribution 0 pairs of magnitude 2^-30 ..
// 2^30, 1 integers -3 .. 3, 2 zeros and ones (singular matrices), 3 pairs of
// magnitude 2^-700 .. 2^700 (products overflow and underflow).
tandra draw(std::mt19937_64 &rng, int dist)
{
    if (dist == 1)
        return pair((double)((int)(rng() % 7) - 3), 0.0);
    if (dist == 2)
        return pair((double)(rng() % 2), 0.0);
    int e = dist == 0 ? 30 : 700;
    double hi = std::ldexp(1.0 + (double)(rng() >> 11) * 0x1p-53, (int)(rng() % (2 * e)) - e);
    if (rng() & 1)
        hi = -hi;
    double lo = std::ldexp(hi, -53 - (int)(rng() % 2)) * (double)((int)(rng() % 3) - 1) * 0.75;
    double s = hi + lo;
    return pair(s, lo - (s - hi));
}

void fill(Matrix &m, std::mt19937_64 &rng, int dist)
{
    for (size_t i = 0; i < m.rows; ++i)
        for (size_t j = 0; j < m.cols; ++j)
            m.at(i, j) = draw(rng, dist);
}

tandra read_value(fz::Reader &in, bool normalise, std::mt19937_64 &rng, int dist)
{
    uint8_t v = in.u8();
    if (v == 0xff)
        return in.pair(normalise);
    if (v % 32 >= kSpecial)
        return draw(rng, dist);
    return special_table()[v % 32];
}

void check_unchanged(const Matrix &now, const Matrix &before, bool elements_too, const char *what)
{
    for (size_t e = 0; e < now.buf.size(); ++e)
        if ((elements_too || !now.element[e]) && !fz::same_bits(now.buf[e], before.buf[e]))
            fail("%s: element %zu of the buffer changed (%016llx %016llx -> %016llx %016llx)", what,
                 e, FZ_PAIR(before.buf[e]), FZ_PAIR(now.buf[e]));
}

// Each instruction-set level the CPU has with one thread, then the best
// with two.
struct Setting {
    int level, threads;
};
std::vector<Setting> settings()
{
    std::vector<Setting> all;
    for (int level = TANDRA_LEVEL_SSE2; level <= tandra_array_max_level(); ++level)
        all.push_back({level, 1});
    all.push_back({tandra_array_max_level(), 2});
    return all;
}

// ---- gemm -----------------------------------------------------------------

// The header's loop for element (i, j).
tandra gemm_element(size_t k, tandra alpha, Matrix &a, Matrix &b, tandra beta, tandra c,
                    size_t i, size_t j)
{
    tandra s = pair(0.0, 0.0);
    if (!is_zero(alpha))
        for (size_t p = 0; p < k; ++p)
            s = tandra_add(s, tandra_mul(a.at(i, p), b.at(p, j)));
    tandra r = is_one(alpha) ? s : tandra_mul(alpha, s);
    if (is_zero(beta))
        return r;
    return tandra_add(r, is_one(beta) ? c : tandra_mul(beta, c));
}

void check_gemm(size_t m, size_t n, size_t k, const uint8_t *layouts, tandra alpha, tandra beta,
                int alias, Matrix a, Matrix b, Matrix c)
{
    // the expected C from the operands as they are now
    Matrix a0 = alias == 1 ? c : a, b0 = alias == 2 ? c : b;
    std::vector<tandra> want(m * n);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < n; ++j)
            want[i * n + j] = gemm_element(k, alpha, a0, b0, beta, c.at(i, j), i, j);
    for (const Setting &setting : settings()) {
        const int level = setting.level, threads = setting.threads;
        tandra_array_set_level(level);
        tandra_linalg_set_threads(threads);
        Matrix ra = a, rb = b, rc = c;
        Matrix &ua = alias == 1 ? rc : ra, &ub = alias == 2 ? rc : rb;
        int status = tandra_gemm(m, n, k, alpha, ua.p(), ua.rs, ua.cs, ub.p(), ub.rs, ub.cs,
                                 beta, rc.p(), rc.rs, rc.cs);
        if (status != 0)
            fail("gemm %zux%zux%zu: status %d", m, n, k, status);
        for (size_t i = 0; i < m; ++i)
            for (size_t j = 0; j < n; ++j)
                if (!same_or_nan(rc.at(i, j), want[i * n + j]))
                    fail("gemm %zux%zux%zu layouts %u %u %u alias %d level %d threads %d: "
                         "c(%zu, %zu) %016llx %016llx != %016llx %016llx",
                         m, n, k, layouts[0], layouts[1], layouts[2], alias, level, threads, i,
                         j, FZ_PAIR(rc.at(i, j)), FZ_PAIR(want[i * n + j]));
        check_unchanged(rc, c, false, "gemm C");
        if (alias != 1)
            check_unchanged(ra, a, true, "gemm A");
        if (alias != 2)
            check_unchanged(rb, b, true, "gemm B");
    }
}

// ---- getrf ----------------------------------------------------------------

bool better_pivot(tandra x, tandra best)
{
    if (tandra_isnan(x))
        return !tandra_isnan(best);
    return !tandra_isnan(best) && tandra_gt(tandra_abs(x), tandra_abs(best));
}

// The header's LU, on a copy: unblocked, column by column (the first
// largest pivot, the rows exchanged, l_ij = a_ij / u_jj, then
// a_ik <- a_ik + (-l_ij) u_jk for every later column).
int lu_reference(Matrix &a, std::vector<size_t> &piv)
{
    const size_t m = a.rows, n = a.cols, kmax = m < n ? m : n;
    int info = 0;
    for (size_t j = 0; j < kmax; ++j) {
        size_t p = j;
        for (size_t i = j + 1; i < m; ++i)
            if (better_pivot(a.at(i, j), a.at(p, j)))
                p = i;
        piv[j] = p;
        for (size_t c = 0; c < n && p != j; ++c) {
            tandra t = a.at(j, c);
            a.at(j, c) = a.at(p, c);
            a.at(p, c) = t;
        }
        tandra u = a.at(j, j);
        if ((is_zero(u) || tandra_isnan(u)) && info == 0)
            info = (int)(j + 1);
        if (!is_zero(u))
            for (size_t i = j + 1; i < m; ++i)
                a.at(i, j) = tandra_div(a.at(i, j), u);
        for (size_t c = j + 1; c < n; ++c)
            for (size_t i = j + 1; i < m; ++i)
                a.at(i, c) = tandra_add(a.at(i, c), tandra_mul(tandra_neg(a.at(i, j)), a.at(j, c)));
    }
    return info;
}

void check_getrf(const Matrix &a, uint8_t layout)
{
    const size_t m = a.rows, n = a.cols, kmax = m < n ? m : n;
    const size_t piv_guard = 0x5eed;
    Matrix want = a;
    std::vector<size_t> want_piv(kmax + 2, piv_guard);
    int want_info = lu_reference(want, want_piv);
    for (const Setting &setting : settings()) {
        const int level = setting.level, threads = setting.threads;
        tandra_array_set_level(level);
        tandra_linalg_set_threads(threads);
        Matrix got = a;
        std::vector<size_t> piv(kmax + 2, piv_guard);
        int info = tandra_getrf(m, n, got.p(), got.rs, got.cs, piv.data() + 1);
        if (info != want_info)
            fail("getrf %zux%zu layout %u level %d threads %d: status %d, expected %d", m, n,
                 layout, level, threads, info, want_info);
        if (piv[0] != piv_guard || piv[kmax + 1] != piv_guard)
            fail("getrf %zux%zu: a pivot written outside ipiv", m, n);
        for (size_t j = 0; j < kmax; ++j)
            if (piv[j + 1] != want_piv[j])
                fail("getrf %zux%zu level %d threads %d: ipiv[%zu] %zu, expected %zu", m, n,
                     level, threads, j, piv[j + 1], want_piv[j]);
        for (size_t i = 0; i < m; ++i)
            for (size_t j = 0; j < n; ++j)
                if (!same_or_nan(got.at(i, j), want.at(i, j)))
                    fail("getrf %zux%zu layout %u level %d threads %d: (%zu, %zu) %016llx "
                         "%016llx != %016llx %016llx",
                         m, n, layout, level, threads, i, j, FZ_PAIR(got.at(i, j)),
                         FZ_PAIR(want.at(i, j)));
        check_unchanged(got, a, false, "getrf A");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz::Reader in{data, size};
    const uint8_t op = in.u8();
    const bool lu = op & 1, normalise = op & 8;
    const int dist = (op >> 1) & 3;
    size_t m = in.u8() % 21, n = in.u8() % 21, k = in.u8() % 21;
    uint8_t layouts[3] = {in.u8(), in.u8(), in.u8()};
    const uint8_t alpha_sel = in.u8(), beta_sel = in.u8();
    int alias = lu ? 0 : in.u8() % 3;
    std::mt19937_64 rng(in.u64());
    if (alias == 1)
        k = n; // C (m x n) read as A (m x k)
    if (alias == 2)
        k = m; // C read as B (k x n)

    if (lu) {
        Matrix a = make_matrix(m, n, layouts[0], false);
        fill(a, rng, dist);
        while (in.n >= 4) {
            in.u8();
            size_t e = (size_t)in.u8() | (size_t)in.u8() << 8;
            if (m * n)
                a.at(e % (m * n) / n, e % n) = read_value(in, normalise, rng, dist);
        }
        check_getrf(a, layouts[0]);
    } else {
        Matrix mats[3] = {make_matrix(m, k, layouts[0], true), make_matrix(k, n, layouts[1], true),
                          make_matrix(m, n, layouts[2], false)};
        for (Matrix &x : mats)
            fill(x, rng, dist);
        tandra alpha = alpha_sel % 32 < kSpecial ? special_table()[alpha_sel % 32] : draw(rng, dist);
        tandra beta = beta_sel % 32 < kSpecial ? special_table()[beta_sel % 32] : draw(rng, dist);
        if (is_zero(beta) && alias == 0) // C is not read: garbage there must not show
            for (size_t i = 0; i < m; ++i)
                for (size_t j = 0; j < n; ++j)
                    mats[2].at(i, j) = pair(NAN, NAN);
        while (in.n >= 4) {
            Matrix &x = mats[in.u8() % 3];
            size_t e = (size_t)in.u8() | (size_t)in.u8() << 8;
            tandra v = read_value(in, normalise, rng, dist);
            if (x.rows * x.cols)
                x.at(e % (x.rows * x.cols) / x.cols, e % x.cols) = v;
        }
        check_gemm(m, n, k, layouts, alpha, beta, alias, mats[0], mats[1], mats[2]);
    }
    tandra_array_set_level(tandra_array_max_level());
    tandra_linalg_set_threads(0);
    return 0;
}
