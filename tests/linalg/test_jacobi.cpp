// Symmetric eigenvalues and the singular value decomposition: residuals and
// orthogonality (in MPFR) within the bounds tandra_linalg.h states on
// random, Hilbert, graded and rank-deficient matrices; values against
// mpmath references; the same bits at every level and thread count; sizes
// zero, NaN and infinite input, unknown codes; the triangle syev must not
// read, and nothing written outside the outputs.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "linalg/linalg_util.hpp"
#include "tandra_utils.h"

namespace {

using namespace lt;

// Unit for the error checks: each measured error is divided by 2^-104, so a bound of 4 n with n =
// 40 allows 160 * 2^-104.
const double u2 = std::ldexp(1.0, -104);

using Gen = std::function<tandra(size_t, size_t)>;

// The values depend on the order of the calls, not on i and j: a second read of the same element
// gives another number. A caller that needs an element twice has to store it.
Gen random_gen(uint64_t seed)
{
    // std::function copies its callable, so the generator sits behind a shared_ptr: copies of the
    // Gen continue one stream instead of restarting it. The lambda can stay const because it
    // changes only what the pointer refers to.
    auto rng = std::make_shared<std::mt19937_64>(seed);
    return [rng](size_t, size_t) {
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // The second draw, scaled by 2^-53, gives the entry bits below the last place of a double,
        // so the low words take part in the computation.
        return tandra_add(d(u(*rng)), d(u(*rng) * 0x1p-53));
    };
}

// 27720 / (i + j + 1): the Hilbert matrix times lcm(1..11), exact in
// doubles up to order 6 (and close to it beyond).
tandra hilbert_scaled(size_t i, size_t j) { return tandra_div(d(27720.0), d((double)(i + j + 1))); }

// Small integers times 2^-20j: column j scaled by 2^-20j.
const int graded_b[6][5] = {{3, -1, 4, 1, -5}, {9, 2, -6, 5, 3}, {5, -8, 9, 7, -9},
                            {3, 2, -3, 8, 4},  {-6, 2, 6, 4, 3}, {1, 1, -2, 3, 7}};
// ldexp changes the exponent alone, so the entry is exact: graded(1, 3) is 5 * 2^-60. The cast to
// int comes before the product because -20 times a size_t would wrap.
tandra graded(size_t i, size_t j) { return d(std::ldexp((double)graded_b[i][j], -20 * (int)j)); }

// Rank 2: x y^T + y x^T-like rows from two fixed vectors.
tandra rank_two(size_t i, size_t j)
{
    // Each of the two terms is a function of i times a function of j, so their difference has rank
    // at most 2 for any size. For i = j = 1 it is 2 * 3 - 3 * 1 * 1 = 3.
    return d((double)((i + 1) * (j + 2)) - 3.0 * (double)((i % 3) * (j % 2)));
}

// H_1 D H_2 for the reflectors H_k = I - 2 v_k v_k^T / (v_k^T v_k), v_1 = (1, 2, ..., n),
// v_2 = (1, -1, 1, ...), and D = diag(values): singular values repeated (clusters)
// within rounding.
Gen reflected(std::vector<double> values)
{
    // The product is formed once, into a table. Unlike random_gen, the returned Gen gives the same
    // value for the same i and j however often it is read.
    size_t n = values.size();
    auto a = std::make_shared<std::vector<tandra>>(n * n);
    // The entries of v_2 are 1 or -1, so its squared length is n without a loop; that of v_1 is
    // summed below, 55 for n = 5.
    double v1v1 = 0, v2v2 = (double)n;
    for (size_t i = 0; i < n; ++i)
        v1v1 += (double)((i + 1) * (i + 1));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            // Element (i, j) is the sum over k of H_1(i, k) values[k] H_2(k, j); D being diagonal,
            // one index is enough.
            tandra sum = d(0.0);
            for (size_t k = 0; k < n; ++k) {
                // The numerator is a small integer, exact in a double. The quotient is formed in
                // tandra, since a double quotient would leave H_1 orthogonal to about 2^-53 only
                // and spread the repeated values. For n = 5 and i = k = 0 the element is 1 - 2/55.
                tandra h1 = tandra_sub(d(i == k ? 1.0 : 0.0),
                                       tandra_div(d(2.0 * (double)((i + 1) * (k + 1))), d(v1v1)));
                double sk = k % 2 ? -1.0 : 1.0, sj = j % 2 ? -1.0 : 1.0;
                tandra h2 = tandra_sub(d(k == j ? 1.0 : 0.0), tandra_div(d(2.0 * sk * sj), d(v2v2)));
                sum = tandra_add(sum, tandra_mul(tandra_mul(h1, d(values[k])), h2));
            }
            (*a)[i * n + j] = sum;
        }
    // The closure holds the shared_ptr and its own n, so the table outlives this function and
    // copies of the Gen share it.
    return [a, n](size_t i, size_t j) { return (*a)[i * n + j]; };
}

double frobenius(View &a)
{
    // The high words suffice here: the result only scales error bounds, and the low words would
    // change it far below what those bounds resolve.
    double s = 0;
    for (size_t i = 0; i < a.rows; ++i)
        for (size_t j = 0; j < a.cols; ++j)
            s += tt::hi_of(a.at(i, j)) * tt::hi_of(a.at(i, j));
    return std::sqrt(s);
}

// max |Q^T Q - I| over the columns of Q (columns = true) or its rows.
double orthogonality(View &q, bool columns)
{
    size_t count = columns ? q.cols : q.rows, len = columns ? q.rows : q.cols;
    double r = 0;
    // Q^T Q is symmetric, so the pairs with b >= a cover it.
    for (size_t a = 0; a < count; ++a)
        for (size_t b = a; b < count; ++b) {
            // Starting at -1 on the diagonal makes the finished sum the deviation from the
            // identity itself. Subtracting 1 after rounding to a double would hide errors near
            // 2^-104.
            Mp s(d(a == b ? -1.0 : 0.0));
            for (size_t k = 0; k < len; ++k)
                s.add_product(columns ? q.at(k, a) : q.at(a, k), columns ? q.at(k, b) : q.at(b, k), 1);
            r = std::max(r, s.abs());
        }
    return r;
}

// ---- syev --------------------------------------------------------------------------

struct SymCase {
    const char *name;
    size_t n;
    Gen gen; // read at i >= j
};

std::vector<SymCase> sym_cases()
{
    // "ties" is diag(0, 1, 0, 1, 0, 1), two eigenvalues three times each, out of order on the
    // diagonal. "swap" has a zero diagonal and eigenvalues -1 and 1, so the diagonal alone says
    // nothing about them.
    return {{"1x1", 1, random_gen(1)},
            {"random 5", 5, random_gen(2)},
            {"random 40", 40, random_gen(3)},
            {"hilbert 12", 12, hilbert_scaled},
            {"graded 20", 20, [g = random_gen(4)](size_t i, size_t j) {
                 // The factor 2^-4(i + j) scales row i and column j alike, which keeps the matrix
                 // symmetric; at (19, 19) it is 2^-152.
                 return tandra_mul(g(i, j), d(std::ldexp(1.0, -4 * (int)(i + j))));
             }},
            {"ties", 6, [](size_t i, size_t j) { return d(i == j ? (double)(i % 2) : 0.0); }},
            {"swap", 2, [](size_t i, size_t j) { return d(i == j ? 0.0 : 1.0); }},
            {"zero", 3, [](size_t, size_t) { return d(0.0); }}};
}

TEST(Syev, ResidualOrthogonalityAndOrderWithinTheBound)
{
    for (const SymCase &c : sym_cases())
        for (int uplo : {TANDRA_LOWER, TANDRA_UPPER}) {
            size_t n = c.n;
            View full = make_view(n, n, ROW, [&](size_t i, size_t j) { return d(0.0); });
            // One call of gen serves both mirrored elements. Calling it for (j, i) as well would
            // draw a new random number and make the matrix unsymmetric.
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j <= i; ++j)
                    full.at(i, j) = full.at(j, i) = c.gen(i, j);
            // the triangle not read is NaN
            View a = make_view(n, n, GENERAL, [&](size_t i, size_t j) {
                // The diagonal belongs to both triangles, hence >= and <=.
                bool in = uplo == TANDRA_LOWER ? i >= j : i <= j;
                return in ? full.at(i, j) : d(qnan);
            });
            View a0 = a;
            // syev takes no stride for w, so the values must lie one after the other. The -7 is a
            // filler: an output element left unwritten keeps it and spoils the residual or the
            // orthogonality.
            View w = make_view(n, 1, COL, [](size_t, size_t) { return d(-7.0); });
            View z = make_view(n, n, REVERSED, [](size_t, size_t) { return d(-7.0); });
            ASSERT_EQ(tandra_syev(uplo, n, a.p(), a.rs, a.cs, w.p(), z.p(), z.rs, z.cs), 0) << c.name;
            EXPECT_TRUE(same_storage(a, a0)) << c.name;
            EXPECT_TRUE(padding_intact(w) && padding_intact(z)) << c.name;
            // Ascending order, with equal neighbours allowed for the repeated eigenvalues; n = 1
            // has no pair to compare.
            for (size_t i = 1; i < n; ++i)
                EXPECT_TRUE(tandra_le(w.at(i - 1, 0), w.at(i, 0))) << c.name << " " << i;
            // ||A Z - Z diag(w)||_F
            double r2 = 0;
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j) {
                    // The sum runs in MPFR so that the check's own rounding does not count as
                    // error of syev. It multiplies by full, because half of a is NaN.
                    Mp s;
                    for (size_t k = 0; k < n; ++k)
                        s.add_product(full.at(i, k), z.at(k, j), 1);
                    s.add_product(z.at(i, j), w.at(j, 0), -1);
                    r2 += s.abs() * s.abs();
                }
            // The zero matrix has norm 0, and 0 / 0 would be NaN and fail the comparison; with the
            // floor its residual of 0 gives 0.
            double nf = (double)n, norm = std::max(frobenius(full), 1e-300);
            EXPECT_LE(std::sqrt(r2) / norm / u2, 4 * nf) << c.name;
            EXPECT_LE(orthogonality(z, true) / u2, 4 * nf) << c.name;
            // values only: the same bits
            View w2 = make_view(n, 1, COL, [](size_t, size_t) { return d(-7.0); });
            // A null z asks for the eigenvalues alone. The bits must agree, so the eigenvalues may
            // not depend on whether vectors are formed.
            ASSERT_EQ(tandra_syev(uplo, n, a.p(), a.rs, a.cs, w2.p(), nullptr, 0, 0), 0);
            EXPECT_TRUE(same_storage(w, w2)) << c.name;
        }
}

// Eigenvalues of 27720 H_6 (exact input), mpmath at 80 digits, ascending.
TEST(Syev, Hilbert6AgainstMpmath)
{
    // Each row is a high and a low word whose sum is the reference value.
    const double ref[6][2] = {{0x1.896a4df283025p-9, -0x1.2813ee12e7affp-63},
                              {0x1.64d30fdbe14d7p-2, 0x1.d109bde0d41d1p-56},
                              {0x1.1118c1fd5974dp+4, -0x1.24b05ee6f258ep-50},
                              {0x1.c46ebcf8e22eap+8, 0x1.384721f7a16f4p-48},
                              {0x1.a3e3e4b074f03p+12, 0x1.08856421e6e6ap-42},
                              {0x1.5e97cee4cdb69p+15, -0x1.6277b56626d19p-39}};
    // The largest i + j + 1 is 11 and 27720 is divisible by 1 to 11, so no element is rounded; the
    // last one is 27720 / 11 = 2520.
    View a = make_view(6, 6, COL, hilbert_scaled);
    std::vector<tandra> w(6);
    ASSERT_EQ(tandra_syev(TANDRA_LOWER, 6, a.p(), a.rs, a.cs, w.data(), nullptr, 0, 0), 0);
    double norm = frobenius(a);
    for (size_t i = 0; i < 6; ++i) {
        // The difference is taken in tandra and only then cut to a double. Subtracting the high
        // words alone would miss errors below their last place.
        double err = std::fabs(tt::hi_of(tandra_sub(w[i], d(ref[i][0], ref[i][1]))));
        // The bound is relative to the norm, not to the eigenvalue: the smallest is about 2^24
        // times below the largest, so its relative error may be that much larger.
        EXPECT_LE(err / norm / u2, 4 * 6.0) << i;
    }
}

// ---- gesvd -------------------------------------------------------------------------

struct SvdCase {
    const char *name;
    size_t m, n;
    Gen gen;
};

std::vector<SvdCase> svd_cases()
{
    return {{"1x1", 1, 1, random_gen(11)},        {"random 5x3", 5, 3, random_gen(12)},
            {"random 3x5", 3, 5, random_gen(13)}, {"random 40", 40, 40, random_gen(14)},
            {"tall 50x20", 50, 20, random_gen(15)}, {"wide 15x35", 15, 35, random_gen(16)},
            {"hilbert 12", 12, 12, hilbert_scaled}, {"graded 6x5", 6, 5, graded},
            {"rank two 7x5", 7, 5, rank_two},     {"rank two 5x7", 5, 7, rank_two},
            {"zero 3x2", 3, 2, [](size_t, size_t) { return d(0.0); }},
            {"orthogonal 9 (one cluster)", 9, 9, reflected(std::vector<double>(9, 1.0))},
            {"clusters 3, 3, 3, 1, 1, 1e-3", 6, 6, reflected({3, 3, 3, 1, 1, 1e-3})},
            {"close pair 1 + 2^-40", 5, 5, reflected({2, 1 + 0x1p-40, 1, 0.5, 0.25})},
            // exact rank 2: the null columns of W are rounding only, and a rotation
            // that cancels one leaves rounding again (the sweeps must still end)
            {"rank two 4x4 integers", 4, 4, [](size_t i, size_t j) {
                 // Row 1 is twice row 0, and row 3 is twice row 0 plus row 2, which leaves two
                 // independent rows.
                 static const double rows[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {1, 0, 1, 0}, {3, 4, 7, 8}};
                 return d(rows[i][j]);
             }}};
}

TEST(Gesvd, ResidualOrthogonalityAndOrderWithinTheBound)
{
    for (const SvdCase &c : svd_cases())
        for (int job : {TANDRA_SVD_THIN, TANDRA_SVD_FULL}) {
            size_t m = c.m, n = c.n, k = std::min(m, n);
            // For 50 x 20, thin gives U 50 x 20 and V^T 20 x 20; full extends U to 50 x 50. For
            // wide matrices it is V^T that grows.
            size_t uc = job == TANDRA_SVD_FULL ? m : k, vr = job == TANDRA_SVD_FULL ? n : k;
            // A random case draws on from its stream here, so its thin and full runs decompose
            // different matrices.
            View a = make_view(m, n, GENERAL, c.gen);
            View a0 = a;
            auto filler = [](size_t, size_t) { return d(-7.0); };
            View s = make_view(k, 1, COL, filler);
            // The layout of U changes with the job, so negative strides and row-major output are
            // both exercised.
            View u = make_view(m, uc, job == TANDRA_SVD_FULL ? REVERSED : ROW, filler);
            View vt = make_view(vr, n, GENERAL, filler);
            ASSERT_EQ(tandra_gesvd(job, m, n, a.p(), a.rs, a.cs, s.p(), u.p(), u.rs, u.cs, vt.p(),
                                   vt.rs, vt.cs), 0) << c.name;
            EXPECT_TRUE(same_storage(a, a0)) << c.name;
            EXPECT_TRUE(padding_intact(s) && padding_intact(u) && padding_intact(vt)) << c.name;
            for (size_t i = 0; i < k; ++i) {
                EXPECT_TRUE(tandra_ge(s.at(i, 0), d(0.0))) << c.name;
                if (i > 0)
                    EXPECT_TRUE(tandra_ge(s.at(i - 1, 0), s.at(i, 0))) << c.name << " " << i;
            }
            double r2 = 0;
            for (size_t i = 0; i < m; ++i)
                for (size_t j = 0; j < n; ++j) {
                    // Starts from a(i, j) and subtracts the k terms of U S V^T. The further
                    // columns of a full U, or rows of a full V^T, have no singular value and enter
                    // only the orthogonality checks.
                    Mp e(a.at(i, j));
                    for (size_t p = 0; p < k; ++p)
                        e.add_product3(u.at(i, p), s.at(p, 0), vt.at(p, j), -1);
                    r2 += e.abs() * e.abs();
                }
            // The residual bound grows with the smaller dimension, the orthogonality bound with
            // the larger: 80 and 200 units for 50 x 20.
            double lo = (double)k, hi = (double)std::max(m, n);
            double norm = std::max(frobenius(a), 1e-300);
            EXPECT_LE(std::sqrt(r2) / norm / u2, 4 * lo) << c.name << " job " << job;
            EXPECT_LE(orthogonality(u, true) / u2, 4 * hi) << c.name << " job " << job;
            // The right singular vectors are the rows of V^T, hence false.
            EXPECT_LE(orthogonality(vt, false) / u2, 4 * hi) << c.name << " job " << job;
            // values only: the same bits, u and vt not touched
            View s2 = make_view(k, 1, COL, filler);
            ASSERT_EQ(tandra_gesvd(TANDRA_SVD_VALUES, m, n, a.p(), a.rs, a.cs, s2.p(), nullptr, 0,
                                   0, nullptr, 0, 0), 0);
            EXPECT_TRUE(same_storage(s, s2)) << c.name;
        }
}

// Singular values against mpmath (80 digits): 27720 H_6 (its eigenvalues,
// descending) within the normwise bound, and the graded 6 x 5, whose
// columns span 2^-80, each value within the relative bound, where the
// normwise one would leave the smallest with no correct digit.
TEST(Gesvd, HilbertAndGradedAgainstMpmath)
{
    const double hilbert[6][2] = {{0x1.5e97cee4cdb69p+15, -0x1.6277b56626d19p-39},
                                  {0x1.a3e3e4b074f03p+12, 0x1.08856421e6e6ap-42},
                                  {0x1.c46ebcf8e22eap+8, 0x1.384721f7a16f4p-48},
                                  {0x1.1118c1fd5974dp+4, -0x1.24b05ee6f258ep-50},
                                  {0x1.64d30fdbe14d7p-2, 0x1.d109bde0d41d1p-56},
                                  {0x1.896a4df283025p-9, -0x1.2813ee12e7affp-63}};
    const double graded_ref[5][2] = {{0x1.9608d3c41fbbcp+3, -0x1.1d6e6e3e02ee8p-52},
                                     {0x1.104d0754faf50p-17, 0x1.f7061bb8c8d95p-71},
                                     {0x1.d01339c047135p-38, -0x1.8ee41f0c4dffap-93},
                                     {0x1.0e4e61b3f2c73p-57, 0x1.878c4ba459ceep-112},
                                     {0x1.1b3e9bc1e1587p-78, 0x1.2780c6c46b063p-133}};
    struct Case {
        const char *name;
        size_t m, n;
        Gen gen;
        const double (*ref)[2];
        double units; // error allowed, in u2, relative to the value (or to ||A||_F if 0)
    };
    // graded: 4 n kappa(B') u2 with kappa(B') = 8.68 (B with unit columns)
    const Case cases[] = {{"hilbert 6", 6, 6, hilbert_scaled, hilbert, 0},
                          {"graded 6x5", 6, 5, graded, graded_ref, 4 * 5 * 8.68},
                          {"graded 5x6 (transposed)", 5, 6, nullptr, graded_ref, 4 * 5 * 8.68}};
    for (const Case &c : cases) {
        // An empty gen marks the transposed case. A matrix and its transpose have the same
        // singular values, so graded_ref serves both.
        View a = c.gen ? make_view(c.m, c.n, ROW, c.gen)
                       : make_view(c.m, c.n, ROW, [](size_t i, size_t j) { return graded(j, i); });
        size_t k = std::min(c.m, c.n);
        std::vector<tandra> s(k);
        ASSERT_EQ(tandra_gesvd(TANDRA_SVD_VALUES, c.m, c.n, a.p(), a.rs, a.cs, s.data(), nullptr,
                               0, 0, nullptr, 0, 0), 0);
        for (size_t i = 0; i < k; ++i) {
            // As the values span some 80 binary orders, the graded cases divide by the value
            // itself: the smallest, near 2^-78, may be off by about 2^-174 (173.6 units).
            double err = std::fabs(tt::hi_of(tandra_sub(s[i], d(c.ref[i][0], c.ref[i][1]))));
            if (c.units == 0)
                EXPECT_LE(err / frobenius(a) / u2, 4.0 * (double)k) << c.name << " " << i;
            else
                EXPECT_LE(err / c.ref[i][0] / u2, c.units) << c.name << " " << i;
        }
    }
}

// ---- both ------------------------------------------------------------------------

TEST(Jacobi, SameBitsAtEveryLevelAndThreadCount)
{
    const size_t m = 70, n = 60; // rounds on three threads from 3 2^10 words
    // Drawn once, before the loops, so that all runs decompose the same matrix.
    View a = make_view(m, n, ROW, random_gen(21));
    View first_s, first_u, first_vt, first_w, first_z;
    for (int level : levels())
        for (int threads : {1, 2, 3}) {
            Setting set(level, threads);
            auto filler = [](size_t, size_t) { return d(-7.0); };
            View s = make_view(n, 1, COL, filler), u = make_view(m, m, COL, filler),
                 vt = make_view(n, n, COL, filler), w = make_view(n, 1, COL, filler),
                 z = make_view(n, n, COL, filler);
            ASSERT_EQ(tandra_gesvd(TANDRA_SVD_FULL, m, n, a.p(), a.rs, a.cs, s.p(), u.p(), u.rs,
                                   u.cs, vt.p(), vt.rs, vt.cs), 0);
            // The matrix is neither square nor symmetric, but with TANDRA_LOWER and order n only
            // the lower triangle of its leading 60 x 60 block counts, and that defines a symmetric
            // matrix.
            ASSERT_EQ(tandra_syev(TANDRA_LOWER, n, a.p(), a.rs, a.cs, w.p(), z.p(), z.rs, z.cs), 0);
            // The first combination of level and thread count becomes the baseline for the later
            // ones. An empty store can mark "not set yet" because n is not zero.
            if (first_s.store.empty()) {
                first_s = s, first_u = u, first_vt = vt, first_w = w, first_z = z;
                continue;
            }
            EXPECT_TRUE(same_storage(s, first_s) && same_storage(u, first_u) &&
                        same_storage(vt, first_vt) && same_storage(w, first_w) &&
                        same_storage(z, first_z))
                << "level " << level << " threads " << threads;
        }
}

// Zero sizes: nothing to compute, a full U or V^T of an empty side is the
// identity; NaN or infinity: status min(m, n) and NaN outputs; unknown
// codes refused with nothing written.
TEST(Jacobi, ZeroSizesNonFiniteInputAndUnknownCodes)
{
    auto filler = [](size_t, size_t) { return d(-7.0); };
    {
        // With n = 0 there are no singular values and V^T has no elements, so single variables
        // stand for both outputs, and a stray write would replace their -7.
        View a = make_view(3, 0, ROW, filler), u = make_view(3, 3, GENERAL, filler);
        tandra s = d(-7.0), vt = d(-7.0);
        ASSERT_EQ(tandra_gesvd(TANDRA_SVD_FULL, 3, 0, a.p(), a.rs, a.cs, &s, u.p(), u.rs, u.cs, &vt,
                               1, 1), 0);
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j)
                EXPECT_TRUE(same_bits(u.at(i, j), d(i == j ? 1.0 : 0.0)));
        EXPECT_TRUE(same_bits(s, d(-7.0)) && same_bits(vt, d(-7.0)));
        EXPECT_TRUE(padding_intact(u));
        // Here U and V^T have no elements either, so one variable can be passed for both.
        ASSERT_EQ(tandra_gesvd(TANDRA_SVD_THIN, 0, 4, a.p(), 1, 1, &s, &vt, 1, 1, &vt, 1, 1), 0);
        EXPECT_TRUE(same_bits(s, d(-7.0)) && same_bits(vt, d(-7.0)));
        ASSERT_EQ(tandra_syev(TANDRA_UPPER, 0, a.p(), 1, 1, &s, &vt, 1, 1), 0);
        EXPECT_TRUE(same_bits(s, d(-7.0)) && same_bits(vt, d(-7.0)));
    }
    for (double bad : {qnan, HUGE_VAL, -HUGE_VAL}) {
        View a = make_view(4, 3, COL, random_gen(31));
        a.at(2, 1) = d(bad);
        View s = make_view(3, 1, COL, filler), u = make_view(4, 3, ROW, filler),
             vt = make_view(3, 3, GENERAL, filler);
        // The expected status is min(4, 3) = 3, though a single element is bad.
        EXPECT_EQ(tandra_gesvd(TANDRA_SVD_THIN, 4, 3, a.p(), a.rs, a.cs, s.p(), u.p(), u.rs, u.cs,
                               vt.p(), vt.rs, vt.cs), 3);
        // One element of each output is sampled, at a first or last corner.
        EXPECT_TRUE(std::isnan(tt::hi_of(s.at(2, 0))) && std::isnan(tt::hi_of(u.at(3, 2))) &&
                    std::isnan(tt::hi_of(vt.at(0, 0))));
        EXPECT_TRUE(padding_intact(s) && padding_intact(u) && padding_intact(vt));
        View w = make_view(3, 1, COL, filler), z = make_view(3, 3, GENERAL, filler);
        // The bad element is at (2, 0), strictly below the diagonal: the lower call must report
        // it, while the upper call sees a matrix of ones and succeeds.
        View sym = make_view(3, 3, COL, [&](size_t i, size_t j) { return d(i == 2 && j == 0 ? bad : 1.0); });
        EXPECT_EQ(tandra_syev(TANDRA_LOWER, 3, sym.p(), sym.rs, sym.cs, w.p(), z.p(), z.rs, z.cs), 3);
        EXPECT_TRUE(std::isnan(tt::hi_of(w.at(0, 0))) && std::isnan(tt::hi_of(z.at(2, 2))));
        EXPECT_TRUE(padding_intact(w) && padding_intact(z));
        // the NaN in the triangle not read is ignored
        EXPECT_EQ(tandra_syev(TANDRA_UPPER, 3, sym.p(), sym.rs, sym.cs, w.p(), z.p(), z.rs, z.cs), 0);
    }
    // One variable serves as all the outputs of both refused calls, so a single comparison at the
    // end shows that neither wrote anything.
    tandra x = d(2.0), out = d(-7.0);
    EXPECT_EQ(tandra_gesvd(3, 1, 1, &x, 1, 1, &out, &out, 1, 1, &out, 1, 1), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_syev(5, 1, &x, 1, 1, &out, &out, 1, 1), TANDRA_LINALG_EINVAL);
    EXPECT_TRUE(same_bits(out, d(-7.0)));
}

} // namespace
