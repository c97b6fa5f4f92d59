// Complex Hermitian eigenvalues and the complex singular value decomposition:
// residuals and unitarity (in MPFR) within the bounds tandra_linalg.h states
// on random, Hilbert-like, graded and rank-deficient matrices; values of
// matrices unitarily similar to real ones with mpmath references; the same
// bits at every level and thread count; zero sizes, NaN and infinite input,
// unknown codes; the triangle heev must not read, and nothing written outside
// the outputs.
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

// Unit of the error bounds: residuals and unitarity defects are divided by it, so a limit such as
// 8 n counts multiples of 2^-104.
const double u2 = std::ldexp(1.0, -104);

tandra_complex cx(tandra re, tandra im)
{
    tandra_complex z;
    z.real = re, z.imag = im;
    return z;
}
tandra_complex cx(double re, double im = 0.0) { return cx(d(re), d(im)); }
tandra_complex conj(tandra_complex z) { return cx(z.real, tandra_neg(z.imag)); }

using CGen = std::function<tandra_complex(size_t, size_t)>;

// The engine sits behind a shared_ptr because std::function copies its target: copies of one
// generator continue a single stream instead of restarting it. The indices are ignored, so a value
// depends on the order of calls, and asking twice for one element gives two different numbers.
CGen random_cgen(uint64_t seed)
{
    auto rng = std::make_shared<std::mt19937_64>(seed);
    return [rng](size_t, size_t) {
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // Separate initialisers fix the order of the draws, which function arguments would leave
        // unspecified. Scaling b and e by 2^-53 gives each part random bits beyond those of a
        // single double.
        double a = u(*rng), b = u(*rng), c = u(*rng), e = u(*rng);
        return cx(tandra_add(d(a), d(b * 0x1p-53)), tandra_add(d(c), d(e * 0x1p-53)));
    };
}

// 27720 is the least common multiple of 1 to 12, so the 6x6 matrices are exact: (5, 5) gives 27720
// / 11 = 2520. That is needed for comparing with reference values. The 10x10 ones reach a divisor
// of 19 and hold rounded entries, which is no matter to a residual taken against the stored
// matrix.
tandra hilbert_scaled(size_t i, size_t j) { return tandra_div(d(27720.0), d((double)(i + j + 1))); }

// i^k exactly
tandra_complex i_power(long k)
{
    // In C++ k % 4 keeps the sign of k, so 4 is added before reducing again: k = -5 gives -1, then
    // 3, hence -i. Negative exponents occur above the diagonal of the Hermitian example.
    switch (((k % 4) + 4) % 4) {
    case 0: return cx(1.0);
    case 1: return cx(0.0, 1.0);
    case 2: return cx(-1.0);
    default: return cx(0.0, -1.0);
    }
}

// e += sign * x * y, part by part in MPFR
void add_cproduct(Mp &re, Mp &im, tandra_complex x, tandra_complex y, int sign)
{
    // The real part of a product is ac - bd, hence -sign on the product of the two imaginary parts
    // alone. The factors go in unmultiplied, so this function rounds no product to a tandra before
    // it is summed.
    re.add_product(x.real, y.real, sign), re.add_product(x.imag, y.imag, -sign);
    im.add_product(x.real, y.imag, sign), im.add_product(x.imag, y.real, sign);
}

double abs2(const Mp &re, const Mp &im) { return re.abs() * re.abs() + im.abs() * im.abs(); }

double frobenius(CView &a)
{
    double s = 0;
    for (size_t i = 0; i < a.rows; ++i)
        for (size_t j = 0; j < a.cols; ++j) {
            double r = tt::hi_of(a.at(i, j).real), m = tt::hi_of(a.at(i, j).imag);
            s += r * r + m * m;
        }
    return std::sqrt(s);
}

// max |Q^H Q - I| over the columns of Q (columns = true) or its rows.
double unitarity(CView &q, bool columns)
{
    size_t count = columns ? q.cols : q.rows, len = columns ? q.rows : q.cols;
    double r = 0;
    // b starts at a because the matrix of inner products is Hermitian: entry (b, a) has the same
    // modulus as (a, b).
    for (size_t a = 0; a < count; ++a)
        for (size_t b = a; b < count; ++b) {
            // Starting at -1 on the diagonal makes the sum itself the deviation from the identity;
            // subtracting 1 later in double would cancel the digits being measured.
            Mp re(d(a == b ? -1.0 : 0.0)), im;
            for (size_t k = 0; k < len; ++k) {
                tandra_complex x = columns ? q.at(k, a) : q.at(a, k), y = columns ? q.at(k, b) : q.at(b, k);
                // columns: conj(x) y; rows: x conj(y)
                add_cproduct(re, im, columns ? conj(x) : x, columns ? y : conj(y), 1);
            }
            r = std::max(r, std::sqrt(abs2(re, im)));
        }
    return r;
}

// ---- heev ---------------------------------------------------------------------------

struct HermCase {
    const char *name;
    size_t n;
    CGen gen; // read at i > j; the diagonal's real part at i == j
};

// The generators are seeded anew on each call, so the matrices repeat from run to run. The case
// "ties" has the diagonal 0, 1, 0, 1, 0, 1 and so the eigenvalues 0 and 1 three times each.
std::vector<HermCase> herm_cases()
{
    return {{"1x1", 1, random_cgen(1)},
            {"random 5", 5, random_cgen(2)},
            {"random 24", 24, random_cgen(3)},
            // H + i H / 2 below the diagonal: Hilbert's condition, complex
            {"hilbert-like 10", 10, [](size_t i, size_t j) {
                 return cx(hilbert_scaled(i, j), i == j ? d(0.0) : tandra_mul(hilbert_scaled(i, j), d(0.5)));
             }},
            {"graded 12", 12, [g = random_cgen(4)](size_t i, size_t j) {
                 // The scale depends on i + j and is therefore symmetric: 1 at (0, 0), 2^-44 at
                 // (11, 0), 2^-88 at (11, 11).
                 tandra scale = d(std::ldexp(1.0, -4 * (int)(i + j)));
                 tandra_complex x = g(i, j);
                 return cx(tandra_mul(x.real, scale), tandra_mul(x.imag, scale));
             }},
            {"ties", 6, [](size_t i, size_t j) { return cx(i == j ? (double)(i % 2) : 0.0); }},
            {"zero", 3, [](size_t, size_t) { return cx(0.0); }}};
}

TEST(ComplexHeev, ResidualUnitarityAndOrderWithinTheBound)
{
    for (const HermCase &c : herm_cases())
        for (int uplo : {TANDRA_LOWER, TANDRA_UPPER}) {
            size_t n = c.n;
            // full is the complete Hermitian matrix the residual is computed from. The view a,
            // which the routine gets, cannot serve there because one of its triangles is NaN.
            CView full = make_view(n, n, ROW, [](size_t, size_t) { return cx(0.0); });
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j <= i; ++j) {
                    // gen is called once per element and the mirror image comes from the stored
                    // value; a second call would draw another random number.
                    tandra_complex x = c.gen(i, j);
                    if (i == j)
                        x.imag = d(0.0);
                    full.at(i, j) = x, full.at(j, i) = conj(x);
                }
            // the triangle not read is NaN, the diagonal's imaginary parts 3 (ignored)
            CView a = make_view(n, n, GENERAL, [&](size_t i, size_t j) {
                if (i == j)
                    return cx(full.at(i, j).real, d(3.0));
                bool in = uplo == TANDRA_LOWER ? i > j : i < j;
                return in ? full.at(i, j) : cx(qnan, qnan);
            });
            CView a0 = a;
            // Outputs start at -7, so an element the routine failed to write would keep a wrong
            // value and spoil the checks below.
            View w = make_view(n, 1, COL, [](size_t, size_t) { return d(-7.0); });
            CView z = make_view(n, n, REVERSED, [](size_t, size_t) { return cx(-7.0, -7.0); });
            ASSERT_EQ(tandra_complex_heev(uplo, n, a.p(), a.rs, a.cs, w.p(), z.p(), z.rs, z.cs), 0) << c.name;
            EXPECT_TRUE(same_storage(a, a0)) << c.name;
            EXPECT_TRUE(padding_intact(w) && padding_intact(z)) << c.name;
            for (size_t i = 1; i < n; ++i)
                EXPECT_TRUE(tandra_le(w.at(i - 1, 0), w.at(i, 0))) << c.name << " " << i;
            // ||A Z - Z diag(w)||_F
            double r2 = 0;
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j) {
                    Mp re, im;
                    for (size_t k = 0; k < n; ++k)
                        add_cproduct(re, im, full.at(i, k), z.at(k, j), 1);
                    // Column j of Z belongs to w(j), so z_ij w_j is subtracted, with the real
                    // eigenvalue passed as a complex number. What is left in re and im is entry
                    // (i, j) of the residual.
                    add_cproduct(re, im, z.at(i, j), cx(w.at(j, 0), d(0.0)), -1);
                    r2 += abs2(re, im);
                }
            // The floor keeps the zero matrix from giving 0 / 0: its residual 0 over 1e-300 is 0,
            // within the limit of 24 for n = 3.
            double nf = (double)n, norm = std::max(frobenius(full), 1e-300);
            EXPECT_LE(std::sqrt(r2) / norm / u2, 8 * nf) << c.name;
            EXPECT_LE(unitarity(z, true) / u2, 8 * nf) << c.name;
            // values only: the same bits
            View w2 = make_view(n, 1, COL, [](size_t, size_t) { return d(-7.0); });
            ASSERT_EQ(tandra_complex_heev(uplo, n, a.p(), a.rs, a.cs, w2.p(), nullptr, 0, 0), 0);
            EXPECT_TRUE(same_storage(w, w2)) << c.name;
        }
}

// 27720 H_6 (mpmath at 80 digits, ascending) made complex by the exact unitary
// similarity P H P^H, P = diag(i^k): entries (i^(j-k)) h_jk, the same eigenvalues;
// and P H Q (Q = diag(i^(2k+1))) has H's singular values.
const double hilbert6[6][2] = {{0x1.896a4df283025p-9, -0x1.2813ee12e7affp-63},
                               {0x1.64d30fdbe14d7p-2, 0x1.d109bde0d41d1p-56},
                               {0x1.1118c1fd5974dp+4, -0x1.24b05ee6f258ep-50},
                               {0x1.c46ebcf8e22eap+8, 0x1.384721f7a16f4p-48},
                               {0x1.a3e3e4b074f03p+12, 0x1.08856421e6e6ap-42},
                               {0x1.5e97cee4cdb69p+15, -0x1.6277b56626d19p-39}};

TEST(ComplexHeev, Hilbert6SimilarAgainstMpmath)
{
    CView a = make_view(6, 6, COL, [](size_t i, size_t j) {
        // The factors give conjugate pairs: (1, 0) is 13860i and (0, 1) is -13860i, while the
        // diagonal stays real. Multiplying whole numbers by 1, -1, i or -i is exact, so the
        // references hold for the stored matrix.
        return tandra_complex_mul(i_power((long)i - (long)j), cx(hilbert_scaled(i, j), d(0.0)));
    });
    std::vector<tandra> w(6);
    ASSERT_EQ(tandra_complex_heev(TANDRA_LOWER, 6, a.p(), a.rs, a.cs, w.data(), nullptr, 0, 0), 0);
    double norm = frobenius(a);
    for (size_t i = 0; i < 6; ++i) {
        // The difference is formed in tandra before its high word is taken; subtracting high words
        // would hide errors below double precision. The error is measured against the norm, not
        // the eigenvalue: they run from about 0.003 to about 44876, so the small ones are held to
        // far fewer relative digits.
        double err = std::fabs(tt::hi_of(tandra_sub(w[i], d(hilbert6[i][0], hilbert6[i][1]))));
        EXPECT_LE(err / norm / u2, 8 * 6.0) << i;
    }
}

// ---- gesvd --------------------------------------------------------------------------

struct CSvdCase {
    const char *name;
    size_t m, n;
    CGen gen;
};

std::vector<CSvdCase> csvd_cases()
{
    auto rank_two = [](size_t i, size_t j) {
        // x y^H + z w^H with integer vectors: rank two
        double x = (double)(i + 1), y = (double)(j + 2), zr = (double)(i % 3), wr = (double)(j % 2);
        return cx(x * y - 3.0 * zr * wr, x * (double)j - zr * y);
    };
    return {{"1x1", 1, 1, random_cgen(11)},
            {"random 5x3", 5, 3, random_cgen(12)},
            {"random 3x5", 3, 5, random_cgen(13)},
            {"random 20", 20, 20, random_cgen(14)},
            {"tall 30x11", 30, 11, random_cgen(15)},
            {"wide 9x25", 9, 25, random_cgen(16)},
            {"hilbert-like 10", 10, 10, [](size_t i, size_t j) {
                 return cx(hilbert_scaled(i, j), tandra_mul(hilbert_scaled(i, j), d(0.5)));
             }},
            {"graded 8x6", 8, 6, [g = random_cgen(17)](size_t i, size_t j) {
                 // Only the column sets the scale, from 1 at j = 0 down to 2^-60 at j = 5.
                 tandra scale = d(std::ldexp(1.0, -12 * (int)j));
                 tandra_complex x = g(i, j);
                 return cx(tandra_mul(x.real, scale), tandra_mul(x.imag, scale));
             }},
            {"rank two 7x5", 7, 5, rank_two},
            {"rank two 5x7", 5, 7, rank_two},
            {"zero 3x2", 3, 2, [](size_t, size_t) { return cx(0.0); }}};
}

TEST(ComplexGesvd, ResidualUnitarityAndOrderWithinTheBound)
{
    for (const CSvdCase &c : csvd_cases())
        for (int job : {TANDRA_SVD_THIN, TANDRA_SVD_FULL}) {
            size_t m = c.m, n = c.n, k = std::min(m, n);
            // Thin keeps k columns of U and k rows of V^H; full makes both square. For 5x3, U is
            // 5x3 or 5x5 and V^H is 3x3 either way; for 3x5, V^H is 3x5 or 5x5 and U is 3x3.
            size_t uc = job == TANDRA_SVD_FULL ? m : k, vr = job == TANDRA_SVD_FULL ? n : k;
            CView a = make_view(m, n, GENERAL, c.gen);
            CView a0 = a;
            auto cfill = [](size_t, size_t) { return cx(-7.0, -7.0); };
            View s = make_view(k, 1, COL, [](size_t, size_t) { return d(-7.0); });
            CView u = make_view(m, uc, job == TANDRA_SVD_FULL ? REVERSED : ROW, cfill);
            CView vt = make_view(vr, n, GENERAL, cfill);
            ASSERT_EQ(tandra_complex_gesvd(job, m, n, a.p(), a.rs, a.cs, s.p(), u.p(), u.rs, u.cs,
                                           vt.p(), vt.rs, vt.cs), 0) << c.name;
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
                    // Starts from A and subtracts the products up to k, so the extra columns of a
                    // full U or rows of a full V^H are covered by the unitarity check alone. The
                    // product of u and s is rounded to a tandra before it enters the sum, and that
                    // rounding counts in the measured residual.
                    Mp re(a.at(i, j).real), im(a.at(i, j).imag);
                    for (size_t p = 0; p < k; ++p)
                        add_cproduct(re, im, tandra_complex_mul(u.at(i, p), cx(s.at(p, 0), d(0.0))),
                                     vt.at(p, j), -1);
                    r2 += abs2(re, im);
                }
            // The residual is held to 8 min(m, n) and the unitarity of both factors to 8 max(m,
            // n): 88 and 240 units for 30x11.
            double lo = (double)k, hi = (double)std::max(m, n);
            double norm = std::max(frobenius(a), 1e-300);
            EXPECT_LE(std::sqrt(r2) / norm / u2, 8 * lo) << c.name << " job " << job;
            EXPECT_LE(unitarity(u, true) / u2, 8 * hi) << c.name << " job " << job;
            EXPECT_LE(unitarity(vt, false) / u2, 8 * hi) << c.name << " job " << job;
            // values only: the same bits
            View s2 = make_view(k, 1, COL, [](size_t, size_t) { return d(-7.0); });
            ASSERT_EQ(tandra_complex_gesvd(TANDRA_SVD_VALUES, m, n, a.p(), a.rs, a.cs, s2.p(), nullptr,
                                           0, 0, nullptr, 0, 0), 0);
            EXPECT_TRUE(same_storage(s, s2)) << c.name;
        }
}

TEST(ComplexGesvd, Hilbert6TimesPhasesAgainstMpmath)
{
    // P H Q: H's singular values (its eigenvalues, descending)
    CView a = make_view(6, 6, ROW, [&](size_t i, size_t j) {
        // Each row and each column is multiplied by a power of the imaginary unit. Factors of
        // modulus 1 leave the singular values alone, but the matrix is no longer Hermitian: entry
        // (0, 0) is 27720i.
        tandra_complex x = tandra_complex_mul(i_power((long)i), i_power(2 * (long)j + 1));
        return tandra_complex_mul(x, cx(hilbert_scaled(i, j), d(0.0)));
    });
    std::vector<tandra> s(6);
    ASSERT_EQ(tandra_complex_gesvd(TANDRA_SVD_VALUES, 6, 6, a.p(), a.rs, a.cs, s.data(), nullptr, 0, 0,
                                   nullptr, 0, 0), 0);
    double norm = frobenius(a);
    for (size_t i = 0; i < 6; ++i) {
        // The table ascends while s descends, hence 5 - i: s[0] is compared with the last row. H
        // is positive definite, so its eigenvalues serve as singular values without a change of
        // sign.
        double err = std::fabs(tt::hi_of(tandra_sub(s[i], d(hilbert6[5 - i][0], hilbert6[5 - i][1]))));
        EXPECT_LE(err / norm / u2, 8 * 6.0) << i;
    }
}

// ---- both -----------------------------------------------------------------------------

TEST(ComplexJacobi, SameBitsAtEveryLevelAndThreadCount)
{
    const size_t m = 48, n = 40; // rounds on three threads from 3 2^10 words
    CView a = make_view(m, n, ROW, random_cgen(21));
    // These stay empty until the first pair of level and thread count fills them. Later passes are
    // compared with that one, so the test demands agreement between settings and not a known
    // answer.
    CView first_u, first_vt, first_z, first_u2, first_vt2;
    View first_s, first_w, first_s2;
    for (int level : levels())
        for (int threads : {1, 2, 3}) {
            Setting set(level, threads);
            auto cfill = [](size_t, size_t) { return cx(-7.0, -7.0); };
            auto rfill = [](size_t, size_t) { return d(-7.0); };
            View s = make_view(n, 1, COL, rfill), w = make_view(n, 1, COL, rfill), s2 = make_view(n, 1, COL, rfill);
            // The wide call has min(40, 48) = 40 singular values, hence u2 is 40x40 and vt2 40x48.
            CView u = make_view(m, m, COL, cfill), vt = make_view(n, n, COL, cfill),
                  z = make_view(n, n, COL, cfill), u2 = make_view(n, n, COL, cfill),
                  vt2 = make_view(n, m, COL, cfill);
            // Both gesvd calls read the same memory: exchanging a.rs and a.cs in the second one
            // turns the 48x40 view into its 40x48 transpose, without conjugation.
            ASSERT_EQ(tandra_complex_gesvd(TANDRA_SVD_FULL, m, n, a.p(), a.rs, a.cs, s.p(), u.p(), u.rs,
                                           u.cs, vt.p(), vt.rs, vt.cs), 0);
            // the wide form: A^T (n x m)
            ASSERT_EQ(tandra_complex_gesvd(TANDRA_SVD_THIN, n, m, a.p(), a.cs, a.rs, s2.p(), u2.p(), u2.rs,
                                           u2.cs, vt2.p(), vt2.rs, vt2.cs), 0);
            // a is neither square nor Hermitian, but n = 40 selects its leading square block.
            // Reading only the lower triangle and ignoring the diagonal's imaginary parts defines
            // a Hermitian matrix from it.
            ASSERT_EQ(tandra_complex_heev(TANDRA_LOWER, n, a.p(), a.rs, a.cs, w.p(), z.p(), z.rs, z.cs), 0);
            if (first_s.store.empty()) {
                first_s = s, first_u = u, first_vt = vt, first_w = w, first_z = z;
                first_s2 = s2, first_u2 = u2, first_vt2 = vt2;
                continue;
            }
            EXPECT_TRUE(same_storage(s, first_s) && same_storage(u, first_u) &&
                        same_storage(vt, first_vt) && same_storage(w, first_w) &&
                        same_storage(z, first_z) && same_storage(s2, first_s2) &&
                        same_storage(u2, first_u2) && same_storage(vt2, first_vt2))
                << "level " << level << " threads " << threads;
        }
}

// Zero sizes: nothing to compute, a full U of an empty side is the identity;
// NaN or infinity in either part: status min(m, n) and NaN outputs; unknown
// codes refused with nothing written.
TEST(ComplexJacobi, ZeroSizesNonFiniteInputAndUnknownCodes)
{
    auto cfill = [](size_t, size_t) { return cx(-7.0, -7.0); };
    auto rfill = [](size_t, size_t) { return d(-7.0); };
    {
        // With no columns there are no singular values and V^H is 0x0, so s and vt must keep their
        // -7, while the full U is still 3x3.
        CView a = make_view(3, 0, ROW, cfill), u = make_view(3, 3, GENERAL, cfill);
        tandra s = d(-7.0);
        tandra_complex vt = cx(-7.0, -7.0);
        ASSERT_EQ(tandra_complex_gesvd(TANDRA_SVD_FULL, 3, 0, a.p(), a.rs, a.cs, &s, u.p(), u.rs, u.cs,
                                       &vt, 1, 1), 0);
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j)
                EXPECT_TRUE(same_bits(u.at(i, j), cx(i == j ? 1.0 : 0.0)));
        EXPECT_TRUE(same_bits(s, d(-7.0)) && same_bits(vt, cx(-7.0, -7.0)));
        EXPECT_TRUE(padding_intact(u));
        ASSERT_EQ(tandra_complex_heev(TANDRA_UPPER, 0, a.p(), 1, 1, &s, &vt, 1, 1), 0);
        EXPECT_TRUE(same_bits(s, d(-7.0)) && same_bits(vt, cx(-7.0, -7.0)));
    }
    for (double bad : {qnan, HUGE_VAL, -HUGE_VAL})
        for (bool imag : {false, true}) {
            CView a = make_view(4, 3, COL, random_cgen(31));
            (imag ? a.at(2, 1).imag : a.at(2, 1).real) = d(bad);
            View s = make_view(3, 1, COL, rfill);
            CView u = make_view(4, 3, ROW, cfill), vt = make_view(3, 3, GENERAL, cfill);
            EXPECT_EQ(tandra_complex_gesvd(TANDRA_SVD_THIN, 4, 3, a.p(), a.rs, a.cs, s.p(), u.p(), u.rs,
                                           u.cs, vt.p(), vt.rs, vt.cs), 3);
            EXPECT_TRUE(std::isnan(tt::hi_of(s.at(2, 0))) && std::isnan(tt::hi_of(u.at(3, 2).imag)) &&
                        std::isnan(tt::hi_of(vt.at(0, 0).real)));
            EXPECT_TRUE(padding_intact(s) && padding_intact(u) && padding_intact(vt));
            View w = make_view(3, 1, COL, rfill);
            CView z = make_view(3, 3, GENERAL, cfill);
            // The bad element sits at (2, 0), below the diagonal, so the call with TANDRA_LOWER
            // meets it and the one with TANDRA_UPPER does not. Both triangles hold 1 + 0.5i
            // elsewhere, which does not conflict because a call reads only one of them.
            CView herm = make_view(3, 3, COL, [&](size_t i, size_t j) {
                tandra_complex x = cx(1.0, i == j ? 0.0 : 0.5);
                if (i == 2 && j == 0)
                    (imag ? x.imag : x.real) = d(bad);
                return x;
            });
            EXPECT_EQ(tandra_complex_heev(TANDRA_LOWER, 3, herm.p(), herm.rs, herm.cs, w.p(), z.p(), z.rs,
                                          z.cs), 3);
            EXPECT_TRUE(std::isnan(tt::hi_of(w.at(0, 0))) && std::isnan(tt::hi_of(z.at(2, 2).real)));
            EXPECT_TRUE(padding_intact(w) && padding_intact(z));
            // the NaN in the triangle not read is ignored
            EXPECT_EQ(tandra_complex_heev(TANDRA_UPPER, 3, herm.p(), herm.rs, herm.cs, w.p(), z.p(), z.rs,
                                          z.cs), 0);
        }
    tandra_complex x = cx(2.0, 1.0), out = cx(-7.0, -7.0);
    tandra rout = d(-7.0);
    // A refused call writes nothing, so the one variable out can stand for both U and V^H here.
    EXPECT_EQ(tandra_complex_gesvd(3, 1, 1, &x, 1, 1, &rout, &out, 1, 1, &out, 1, 1), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_complex_heev(5, 1, &x, 1, 1, &rout, &out, 1, 1), TANDRA_LINALG_EINVAL);
    EXPECT_TRUE(same_bits(out, cx(-7.0, -7.0)) && same_bits(rout, d(-7.0)));
}

} // namespace
