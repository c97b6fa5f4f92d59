// The triangular solves and the LU and Cholesky factorizations: backward
// errors (residuals in MPFR) within the bounds tandra_linalg.h states, on
// random, Hilbert, Vandermonde and graded matrices; the same bits at every
// level and thread count; the status for singular, indefinite and NaN
// input; the triangle a routine must not read or write left alone, and
// nothing written outside the matrices.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "linalg/linalg_util.hpp"

namespace {

using namespace lt;

// Residuals are divided by this unit before they meet a bound, so each bound reads as a small
// multiple of the matrix sizes. It equals 4 * (2^-53)^2, about 4.9e-32.
const double u2 = std::ldexp(1.0, -104);

// Reads the high word of each element only. The result serves as a scale for residuals, where a
// relative change of about 2^-53 from the low word does not matter. A view without elements gives
// 0.
double max_abs(View &a)
{
    double m = 0;
    for (size_t i = 0; i < a.rows; ++i)
        for (size_t j = 0; j < a.cols; ++j)
            m = std::max(m, std::fabs(tt::hi_of(a.at(i, j))));
    return m;
}

// max |B - op(A) X| for op(A) = A (m x m) from the left or X A from the right.
double solve_residual(bool left, View &a, View &x, View &b)
{
    double r = 0;
    // A is square and its size is not passed: it is the dimension that X shares with it, the rows
    // of X when A stands on the left and the columns when it stands on the right.
    size_t order = left ? x.rows : x.cols;
    for (size_t i = 0; i < b.rows; ++i)
        for (size_t j = 0; j < b.cols; ++j) {
            // The residual starts from b and the products are taken away in MPFR, so the
            // cancellation down to about 1e-32 of the data happens at a precision that keeps its
            // digits.
            Mp s(b.at(i, j));
            for (size_t k = 0; k < order; ++k)
                if (left)
                    s.add_product(a.at(i, k), x.at(k, j), -1);
                else
                    s.add_product(x.at(i, k), a.at(k, j), -1);
            r = std::max(r, s.abs());
        }
    return r;
}

// ---- matrices ---------------------------------------------------------------------

using Gen = std::function<tandra(size_t, size_t)>;

// The returned function ignores its indices: a value depends on how many draws came before it.
// Calling the same generator again gives another matrix, so a test that needs one matrix twice has
// to build it once and read it back from the view.
Gen random_gen(uint64_t seed)
{
    // The engine sits behind a shared pointer, because std::function copies its callable. Copies
    // of one generator thus continue a single stream instead of replaying the same numbers.
    auto rng = std::make_shared<std::mt19937_64>(seed);
    return [rng](size_t, size_t) {
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // The second draw is scaled by 2^-53 so that the low word carries random bits too. With a
        // plain double the low word would be zero, and errors in handling it could pass unseen.
        return tandra_add(d(u(*rng)), d(u(*rng) * 0x1p-53));
    };
}

// Indices start at 0, so element (0, 0) is 1 and (1, 1) is 1/3. The division is done on pairs;
// dividing doubles would leave an error near 1e-17 in the entries and the matrix would no longer
// be Hilbert's to the precision tested.
tandra hilbert(size_t i, size_t j) { return tandra_div(d(1.0), d((double)(i + j + 1))); }

// x_i^j, x_i = 1 + i / 8
tandra vandermonde(size_t i, size_t j)
{
    // i / 8 is exact in double, so x carries no error. The power is built by j multiplications: i
    // = 4, j = 2 gives x = 1.5 and p = 2.25, and j = 0 leaves p at 1.
    tandra x = tandra_add(d(1.0), d((double)i / 8.0)), p = d(1.0);
    for (size_t k = 0; k < j; ++k)
        p = tandra_mul(p, x);
    return p;
}

// rows scaled by 2^-3i: pivoting must still find the large entries
Gen graded(uint64_t seed)
{
    Gen r = random_gen(seed);
    // Multiplying by a power of two shifts the exponent and leaves the digits alone. Row 0 keeps
    // its size, row 2 is scaled by 2^-6 and row 39 by 2^-117. The captured r shares its engine
    // with the other copies of it.
    return [r](size_t i, size_t j) { return tandra_mul(r(i, j), d(std::ldexp(1.0, -3 * (int)i))); };
}

// ---- LU ------------------------------------------------------------------------------

struct LuCase {
    // One matrix to factor, with m rows and n columns. The QR tests use the same type. Since gen
    // may hold a running engine, the matrix should be drawn from it once per case.
    const char *name;
    size_t m, n;
    Gen gen;
};

std::vector<LuCase> lu_cases()
{
    // The generators are made anew on each call, with a seed of their own for the random and
    // graded cases, so the matrix of one case does not depend on which other cases ran before it.
    return {{"random 1", 1, 1, random_gen(1)},      {"random 5", 5, 5, random_gen(2)},
            {"random 65", 65, 65, random_gen(3)},   {"random 100", 100, 100, random_gen(4)},
            {"hilbert 12", 12, 12, hilbert},        {"vandermonde 20", 20, 20, vandermonde},
            {"graded 40", 40, 40, graded(5)},       {"tall 130x70", 130, 70, random_gen(6)},
            {"wide 70x130", 70, 130, random_gen(7)}};
}

// P A - L U, its max over max|A|, in units of u2 (with rho the growth)
struct LuCheck {
    // backward is already divided by max|A| and u2. rho is kept apart because the bounds are
    // proportional to it: large elements in U permit a larger residual.
    double backward, rho;
};

LuCheck lu_backward_error(View &a0, View &lu, const std::vector<size_t> &ipiv)
{
    // The interchanges are replayed on a copy in the order the factorization made them. ipiv[i] is
    // the row exchanged with row i at step i, not the final place of a row: ipiv = {2, 2, 2} turns
    // rows 0, 1, 2 into 2, 0, 1. Running the loop backwards would give another permutation.
    View pa = a0;
    for (size_t i = 0; i < ipiv.size(); ++i)
        for (size_t j = 0; j < pa.cols; ++j)
            std::swap(pa.at(i, j), pa.at(ipiv[i], j));
    size_t kmax = std::min(lu.rows, lu.cols);
    double r = 0, umax = 0;
    for (size_t i = 0; i < lu.rows; ++i)
        for (size_t j = 0; j < lu.cols; ++j) {
            Mp s(pa.at(i, j));
            // L has nothing to the right of its diagonal and U nothing below, so the product has
            // terms up to min(i, j) only: element (3, 1) needs k = 0 and 1. Reading further would
            // mix entries of U into L, as both share one array.
            for (size_t k = 0; k <= std::min(std::min(i, j), kmax - 1); ++k) {
                // The unit diagonal of L is not stored. The place (i, i) holds U's diagonal
                // element, so the 1 has to be supplied here.
                tandra l = k == i ? d(1.0) : lu.at(i, k);
                s.add_product(l, lu.at(k, j), -1);
            }
            r = std::max(r, s.abs());
            // On and above the diagonal the array holds U. The multipliers below it belong to L
            // and must not enter the growth.
            if (j >= i)
                umax = std::max(umax, std::fabs(tt::hi_of(lu.at(i, j))));
        }
    double amax = max_abs(a0);
    // The growth is held at 1 or more, so a U smaller than A does not tighten the bound below its
    // value without growth.
    return {r / amax / u2, std::max(1.0, umax / amax)};
}

TEST(Getrf, BackwardErrorWithinTheBoundAndSolveResidual)
{
    for (const LuCase &c : lu_cases()) {
        // a0 has to survive as the original matrix. The factorization overwrites lu, and both the
        // residual of P A - L U and that of the solve are measured against a0.
        View a0 = make_view(c.m, c.n, GENERAL, c.gen);
        View lu = a0;
        std::vector<size_t> ipiv(std::min(c.m, c.n));
        ASSERT_EQ(tandra_getrf(c.m, c.n, lu.p(), lu.rs, lu.cs, ipiv.data()), 0) << c.name;
        EXPECT_TRUE(padding_intact(lu)) << c.name;
        LuCheck e = lu_backward_error(a0, lu, ipiv);
        // The larger dimension enters the bound, so tall and wide matrices are measured as a
        // square one of that size. For the 5x5 case the limit is (5 + 3) * 5 = 40 times rho.
        double n = (double)std::max(c.m, c.n);
        EXPECT_LE(e.backward, (n + 3) * n * e.rho) << c.name;
        // The solve takes square factors, so the tall and the wide case end with the check of the
        // factors.
        if (c.m != c.n)
            continue;
        // A x = b for three right-hand sides, b in row-major with padding
        View b0 = make_view(c.n, 3, GENERAL, random_gen(99));
        View x = b0;
        ASSERT_EQ(tandra_getrs(c.n, 3, lu.p(), lu.rs, lu.cs, ipiv.data(), x.p(), x.rs, x.cs), 0);
        EXPECT_TRUE(padding_intact(x)) << c.name;
        // The columns are judged one at a time, because each residual is scaled by the 1-norm of
        // its own solution. A large column would otherwise hide a poor small one.
        for (size_t j = 0; j < 3; ++j) {
            View xj = make_view(c.n, 1, COL, [&](size_t i, size_t) { return x.at(i, j); });
            View bj = make_view(c.n, 1, COL, [&](size_t i, size_t) { return b0.at(i, j); });
            double x1 = 0;
            for (size_t i = 0; i < c.n; ++i)
                x1 += std::fabs(tt::hi_of(xj.at(i, 0)));
            // max|A| times the 1-norm of x bounds any component of |A| |x|, so the quotient is a
            // backward error that does not depend on the scale of A or b.
            double be = solve_residual(true, a0, xj, bj) / (max_abs(a0) * x1) / u2;
            // The factor 3 n + 5 replaces the n + 3 of the factorization, since the two triangular
            // solves add their own rounding errors. For n = 5 the limit is 20 * 5 = 100 times rho.
            EXPECT_LE(be, (3 * n + 5) * n * e.rho) << c.name << " column " << j;
        }
    }
}

// Hilbert 12 (condition 1.7e16, hopeless in double): the solution of
// H x = H 1 is 1 to about 32 - 16 digits.
TEST(Getrf, HilbertSolveIsAccurateBeyondDouble)
{
    const size_t n = 12;
    View h = make_view(n, n, COL, hilbert);
    // The right-hand side holds the row sums of H, added up in pair arithmetic. It has to be
    // formed before the factorization, which overwrites h with the factors.
    View b = make_view(n, 1, COL, [&](size_t i, size_t) {
        tandra s = d(0.0);
        for (size_t j = 0; j < n; ++j)
            s = tandra_add(s, h.at(i, j));
        return s;
    });
    std::vector<size_t> ipiv(n);
    ASSERT_EQ(tandra_getrf(n, n, h.p(), h.rs, h.cs, ipiv.data()), 0);
    ASSERT_EQ(tandra_getrs(n, 1, h.p(), h.rs, h.cs, ipiv.data(), b.p(), b.rs, b.cs), 0);
    // The unit 4.9e-32 times the condition 1.7e16 is about 8e-16, so 1e-13 leaves a factor of
    // roughly 100. In double the same estimate, 1.1e-16 * 1.7e16, exceeds 1 and no digit would be
    // left.
    for (size_t i = 0; i < n; ++i)
        EXPECT_LT(std::fabs(tt::hi_of(tandra_sub(b.at(i, 0), d(1.0)))), 1e-13) << i;
}

TEST(Getrf, SameBitsAtEveryLevelAndThreadCount)
{
    const size_t n = 150;
    View a0 = make_view(n, n, ROW, random_gen(11));
    // The results of the first combination become the reference and the later ones are compared
    // with them. Which level comes first does not matter, as equality with one reference makes all
    // of them equal.
    View first;
    std::vector<size_t> first_piv;
    for (int level : levels())
        for (int threads : {1, 2, 3}) {
            // Declared before the factorization and alive to the end of the loop body, so the
            // level and thread count cover the call and the comparison after it.
            Setting s(level, threads);
            View lu = a0;
            std::vector<size_t> ipiv(n);
            ASSERT_EQ(tandra_getrf(n, n, lu.p(), lu.rs, lu.cs, ipiv.data()), 0);
            // An empty store means that no reference has been kept yet. That run is stored and has
            // nothing to be compared with.
            if (first.store.empty()) {
                first = lu, first_piv = ipiv;
                continue;
            }
            EXPECT_EQ(ipiv, first_piv);
            EXPECT_TRUE(same_storage(lu, first)) << "level " << level << " threads " << threads;
        }
}

// The unblocked algorithm the header gives tandra_getrf's and
// tandra_complex_getrf's bits by: column by column, the first element of
// largest magnitude as the pivot (NaN largest), whole rows exchanged,
// a_ij / u_jj, and the rank-one update a_ik + (-l_ij) u_jk.  Row-major, no
// strides: a model to check against.  The element's operations:
// magnitude |x| (real) or |re| + |im| (complex), and the scalar layer's.
tandra lu_magnitude(tandra x) { return tandra_abs(x); }
// The sum of the parts instead of the modulus decides the pivot, and the choice can differ:
// between 5 and 3 + 3i the modulus prefers 5, while this measure gives 5 against 6 and takes 3 +
// 3i. The model must use the same measure as the routine or the pivots part ways.
tandra lu_magnitude(tandra_complex x) { return tandra_add(tandra_abs(x.real), tandra_abs(x.imag)); }
// The pairs of overloads from here on let one template serve as the model for real and complex
// elements.
bool lu_is_zero(tandra x) { return is_zero(x); }
bool lu_is_zero(tandra_complex x) { return is_zero(x.real) && is_zero(x.imag); }
tandra lu_div(tandra x, tandra y) { return tandra_div(x, y); }
tandra_complex lu_div(tandra_complex x, tandra_complex y) { return tandra_complex_div(x, y); }
// The product is formed with -l and then added, and it is not written as a subtraction. The tests
// compare bits, so the sequence of operations is part of the definition and must not be
// rearranged, even into something equal in exact arithmetic.
tandra lu_term(tandra s, tandra l, tandra u) { return tandra_add(s, tandra_mul(tandra_neg(l), u)); }
tandra_complex lu_term(tandra_complex s, tandra_complex l, tandra_complex u)
{
    tandra_complex minus_l;
    minus_l.real = tandra_neg(l.real), minus_l.imag = tandra_neg(l.imag);
    return tandra_complex_add(s, tandra_complex_mul(minus_l, u));
}

// The model's result. a holds L below the diagonal and U on and above it, row by row with n
// elements to a row; ipiv has min(m, n) entries.
template <class T>
struct UnblockedLu {
    std::vector<T> a;
    std::vector<size_t> ipiv;
    // 0, or the 1-based column of the first zero or NaN pivot. It does not stop the factorization,
    // so a and ipiv are complete either way.
    int info = 0;
};

// Works column by column and updates the whole remainder after each pivot. An element thus
// receives its updates with j increasing, and that order fixes its rounding. A blocked routine has
// to add the terms of an element in the same order to reach the same bits.
template <class T>
UnblockedLu<T> unblocked_lu(BasicView<T> &a0)
{
    const size_t m = a0.rows, n = a0.cols, kmax = std::min(m, n);
    UnblockedLu<T> r;
    r.a.resize(m * n);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < n; ++j)
            r.a[i * n + j] = a0.at(i, j);
    auto at = [&](size_t i, size_t j) -> T & { return r.a[i * n + j]; };
    // Says whether x replaces the pivot candidate. The comparison is strict, so the upper row wins
    // a tie. A NaN beats any number, and a NaN already chosen is not replaced, which makes the
    // first NaN of the column the pivot.
    auto larger = [](T x, T best) {
        tandra mx = lu_magnitude(x), mb = lu_magnitude(best);
        if (tandra_isnan(mx))
            return !tandra_isnan(mb);
        return !tandra_isnan(mb) && tandra_gt(mx, mb);
    };
    for (size_t j = 0; j < kmax; ++j) {
        size_t p = j;
        for (size_t i = j + 1; i < m; ++i)
            if (larger(at(i, j), at(p, j)))
                p = i;
        // Recorded also when p equals j and no rows move, so that ipiv has an entry for each step.
        r.ipiv.push_back(p);
        // The exchange runs over all columns, including the finished ones on the left, so the
        // multipliers in L stay with their rows.
        for (size_t k = 0; k < n; ++k)
            std::swap(at(j, k), at(p, k));
        T u = at(j, j);
        // Only the first bad pivot is kept, as info is still 0 at that moment. A zero pivot at j =
        // 21 gives 22.
        if ((lu_is_zero(u) || tandra_isnan(lu_magnitude(u))) && r.info == 0)
            r.info = (int)j + 1;
        // The pivot is the largest in its column, so if it is zero everything below it is zero as
        // well. Skipping the division keeps zeros as multipliers where 0 / 0 would put NaN. A NaN
        // pivot is not skipped and spreads through the division.
        if (!lu_is_zero(u))
            for (size_t i = j + 1; i < m; ++i)
                at(i, j) = lu_div(at(i, j), u);
        for (size_t k = j + 1; k < n; ++k)
            for (size_t i = j + 1; i < m; ++i)
                at(i, k) = lu_term(at(i, k), at(i, j), at(j, k));
    }
    return r;
}

// Two overloads that pick the real or the complex routine by the element type, so that the
// comparison below can be a single template.
int getrf_of(size_t m, size_t n, tandra *a, ptrdiff_t rs, ptrdiff_t cs, size_t *ipiv)
{
    return tandra_getrf(m, n, a, rs, cs, ipiv);
}
int getrf_of(size_t m, size_t n, tandra_complex *a, ptrdiff_t rs, ptrdiff_t cs, size_t *ipiv)
{
    return tandra_complex_getrf(m, n, a, rs, cs, ipiv);
}

// The counterpart of LuCase for a free element type; std::function accepts both plain functions
// and lambdas with a captured engine.
template <class T>
struct LuBitsCase {
    const char *name;
    size_t m, n;
    std::function<T(size_t, size_t)> gen;
};

// Each case's recursive, blocked factorization (column-major view) against
// the model, at the given levels and 1 and 3 threads: the status, the
// pivots, every element's bits, nothing written past ipiv or the matrix.
template <class T>
void expect_unblocked_bits(const std::vector<LuBitsCase<T>> &cases, const std::vector<int> &lvls)
{
    for (const LuBitsCase<T> &c : cases) {
        BasicView<T> a0 = make_view(c.m, c.n, COL, c.gen);
        // the generator is stateful: read the matrix once, then copy it
        BasicView<T> ref_in = make_view(c.m, c.n, ROW, [&](size_t i, size_t j) { return a0.at(i, j); });
        // The model runs once for a case, since it does not depend on the level or the thread
        // count.
        UnblockedLu<T> want = unblocked_lu(ref_in);
        for (int level : lvls)
            for (int threads : {1, 3}) {
                Setting s(level, threads);
                BasicView<T> lu = a0;
                // One entry more than the routine may write, filled with a mark. It must still
                // hold 12345 afterwards.
                std::vector<size_t> ipiv(std::min(c.m, c.n) + 1, 12345);
                int info = getrf_of(c.m, c.n, lu.p(), lu.rs, lu.cs, ipiv.data());
                // The expected status comes from the model and need not be 0: the singular and the
                // NaN matrix are meant to be factored to the end and compared like the others.
                EXPECT_EQ(info, want.info) << c.name;
                EXPECT_EQ(ipiv.back(), 12345u) << c.name;
                // The marked entry is dropped before the comparison, because comparing vectors
                // compares their lengths too and the model's ipiv has min(m, n) entries.
                ipiv.pop_back();
                EXPECT_EQ(ipiv, want.ipiv) << c.name;
                EXPECT_TRUE(padding_intact(lu)) << c.name;
                // Differences are counted and reported once per run. A failure in an early column
                // spreads over the rest, and a message for each element would bury the name, level
                // and thread count.
                size_t wrong = 0;
                for (size_t i = 0; i < c.m; ++i)
                    for (size_t j = 0; j < c.n; ++j)
                        wrong += !same_bits(lu.at(i, j), want.a[i * c.n + j]);
                EXPECT_EQ(wrong, 0u) << c.name << " level " << level << " threads " << threads;
            }
    }
}

// The recursive, blocked factorization gives the unblocked algorithm's bits
// on odd, tall and wide shapes (each past the recursion's base panel and the
// product's threading threshold), and on a singular matrix whose zero pivot
// sits inside the recursion.
TEST(Getrf, BitsOfTheUnblockedAlgorithm)
{
    // Shared by the singular, NaN and huge cases, whose lambdas hold copies on one engine. Their
    // numbers therefore depend on the order in which the cases are run.
    Gen r = random_gen(41);
    const std::vector<LuBitsCase<tandra>> cases = {
        {"9x9", 9, 9, random_gen(42)},
        {"67x67", 67, 67, random_gen(43)},
        {"tall 131x70", 131, 70, random_gen(44)},
        {"wide 37x101", 37, 101, random_gen(45)},
        {"graded 50", 50, 50, graded(46)},
        // column 21 zero: its pivot is exactly zero, the status 22
        {"singular 40", 40, 40, [r](size_t i, size_t j) { return j == 21 ? d(0.0) : r(i, j); }},
        // a NaN and factors above the exact product's split guard: the
        // products' scalar fallback keeps the same bits
        {"NaN 30", 30, 30, [r](size_t i, size_t j) { return i == 25 && j == 3 ? d(qnan) : r(i, j); }},
        {"huge 30", 30, 30, [r](size_t i, size_t j) { return tandra_mul(r(i, j), d(0x1p997)); }},
    };
    // One level is enough here. That the real factorization gives equal bits at the other levels
    // is checked separately on a 150x150 matrix.
    expect_unblocked_bits(cases, {levels().back()});
}

// The status: the 1-based index of the first zero or NaN pivot, with the
// factorization completed.
TEST(Getrf, SingularAndNaNStatus)
{
    struct Case {
        const char *name;
        size_t n;
        std::vector<double> a; // row-major
        int status;
    };
    // In "rank one" the pivot is 2 and the multiplier 0.5, so the second pivot is 2 - 0.5 * 4 = 0
    // and the status 2. In "NaN entry" the first pivot is 7, and the NaN then wins the search in
    // column 2. "regular" has a zero in the corner that is not a failure: the row exchange brings
    // up a 1.
    const Case cases[] = {
        {"rank one", 2, {1, 2, 2, 4}, 2},
        {"zero column 2", 3, {1, 0, 2, 3, 0, 5, 4, 0, 6}, 2},
        {"zero matrix", 2, {0, 0, 0, 0}, 1},
        // the NaN reaches column 2's pivot search, where it counts as largest
        {"NaN entry", 3, {1, 2, 3, 4, qnan, 6, 7, 8, 10}, 2},
        {"regular", 2, {0, 1, 1, 0}, 0},
    };
    for (const Case &c : cases) {
        View a = make_view(c.n, c.n, GENERAL, [&](size_t i, size_t j) { return d(c.a[i * c.n + j]); });
        // The additional entry carries a mark that shows a write past the end of the pivots, also
        // when the matrix is singular.
        std::vector<size_t> ipiv(c.n + 1, 12345);
        int status = tandra_getrf(c.n, c.n, a.p(), a.rs, a.cs, ipiv.data());
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(ipiv[c.n], 12345u) << c.name;
        EXPECT_TRUE(padding_intact(a)) << c.name;
    }
}

// ---- triangular solves --------------------------------------------------------------

TEST(Trsm, EverySideTriangleAndDiagonalWithinTheBound)
{
    std::mt19937_64 rng(21);
    Gen r = random_gen(22);
    for (int side : {TANDRA_LEFT, TANDRA_RIGHT})
        for (int uplo : {TANDRA_LOWER, TANDRA_UPPER})
            for (int diag : {TANDRA_NONUNIT, TANDRA_UNIT})
                for (size_t order : {1, 7, 64, 65, 100}) {
                    // The order of A must match the rows of B on the left and its columns on the
                    // right. The other dimension is 11 or 9, so mixing up m and n does not go
                    // unnoticed.
                    size_t m = side == TANDRA_LEFT ? order : 9, n = side == TANDRA_LEFT ? 11 : order;
                    // the triangle not read is NaN (and the diagonal too when unit)
                    auto fill = [&](size_t i, size_t j) {
                        // The diagonal counts as part of either triangle.
                        bool in = uplo == TANDRA_LOWER ? i >= j : i <= j;
                        // If the solve used one of these places, the NaN would enter the
                        // arithmetic. With a unit diagonal the stored diagonal is off limits too.
                        if (!in || (diag == TANDRA_UNIT && i == j))
                            return d(qnan);
                        // The diagonal lies between 0.5 and 2.5, so no division is by a number
                        // near zero.
                        if (i == j)
                            return tandra_add(d(1.5), r(i, j));
                        // Dividing by the order keeps the sum of the off-diagonal magnitudes in a
                        // row below 1, whatever the order is.
                        return tandra_mul(r(i, j), d(1.0 / (double)order));
                    };
                    View a = make_view(order, order, GENERAL, fill);
                    View b0 = make_view(m, n, REVERSED, r);
                    // The low word of alpha is nonzero on purpose. 1e-17 is far above the unit of
                    // the bound, so an alpha cut to its high word would show in the residual.
                    tandra alpha = d(-2.5, 1e-17);
                    View x = b0;
                    ASSERT_EQ(tandra_trsm(side, uplo, diag, m, n, alpha, a.p(), a.rs, a.cs, x.p(),
                                          x.rs, x.cs), 0);
                    EXPECT_TRUE(padding_intact(x));
                    // the residual against the full matrix the solve saw
                    View full = make_view(order, order, ROW, [&](size_t i, size_t j) {
                        // The NaN places become the zeros and ones that they stand for in the
                        // solve. With the NaN left in, the residual could not be computed.
                        bool in = uplo == TANDRA_LOWER ? i >= j : i <= j;
                        if (i == j && diag == TANDRA_UNIT)
                            return d(1.0);
                        return in ? a.at(i, j) : d(0.0);
                    });
                    // The solve is for alpha B, so the residual needs the scaled right-hand side.
                    // It is formed from b0, because x started as B and now holds the solution.
                    View ab = make_view(m, n, ROW, [&](size_t i, size_t j) {
                        return tandra_mul(alpha, b0.at(i, j));
                    });
                    double res = solve_residual(side == TANDRA_LEFT, full, x, ab);
                    double be = res / (max_abs(full) * max_abs(x)) / u2;
                    // For order 7 the limit is 9 * 7 = 63. No growth factor appears, as A is given
                    // and not the result of an elimination.
                    EXPECT_LE(be, ((double)order + 2) * (double)order)
                        << side << uplo << diag << " order " << order;
                }
}

// tandra_trsm's bits are those of the substitution whatever its blocking:
// x_r from b_r, the terms (-a_ri) x_i added in the order the substitution
// meets them (i increasing for a lower A, decreasing for an upper one).
TEST(Trsm, BitsOfTheSubstitution)
{
    Gen r = random_gen(23);
    for (int uplo : {TANDRA_LOWER, TANDRA_UPPER})
        for (int diag : {TANDRA_NONUNIT, TANDRA_UNIT})
            for (size_t order : {17, 100}) {
                const size_t n = 5;
                // A diagonal between 1 and 3 keeps the divisions harmless. The size of the
                // solution is of no concern here, since bits are compared and not errors.
                View a = make_view(order, order, ROW, [&](size_t i, size_t j) {
                    return i == j ? tandra_add(d(2.0), r(i, j)) : r(i, j);
                });
                View b0 = make_view(order, n, ROW, r);
                // The reference solution, one row for each unknown and one column for each
                // right-hand side.
                std::vector<tandra> want(order * n);
                for (size_t c = 0; c < n; ++c)
                    for (size_t t = 0; t < order; ++t) {
                        // t counts the unknowns in the order they are solved. For a lower A that
                        // is the row itself; for an upper A of order 100, t = 0 is row 99 and t =
                        // 99 is row 0.
                        size_t i = uplo == TANDRA_LOWER ? t : order - 1 - t;
                        tandra s = b0.at(i, c);
                        // Goes through the unknowns already solved, in the order they were solved.
                        // Since the sum is rounded after each term, another order would give other
                        // bits.
                        for (size_t q = 0; q < t; ++q) {
                            size_t k = uplo == TANDRA_LOWER ? q : order - 1 - q;
                            s = tandra_add(s, tandra_mul(tandra_neg(a.at(i, k)), want[k * n + c]));
                        }
                        want[i * n + c] = diag == TANDRA_UNIT ? s : tandra_div(s, a.at(i, i));
                    }
                for (int side : {TANDRA_LEFT, TANDRA_RIGHT}) {
                    // the right side solves X A^T = B^T, the same system transposed
                    View x = side == TANDRA_LEFT ? b0 : make_view(n, order, GENERAL, [&](size_t i, size_t j) {
                        return b0.at(j, i);
                    });
                    // Exchanging the row and column stride makes the same storage read as the
                    // transpose, without moving an element.
                    ptrdiff_t rsa = side == TANDRA_LEFT ? a.rs : a.cs, csa = side == TANDRA_LEFT ? a.cs : a.rs;
                    // The transpose of a lower triangle is an upper one, so the triangle code has
                    // to change together with the strides. Otherwise the solve would read the
                    // wrong half.
                    int tri = side == TANDRA_LEFT ? uplo : (uplo == TANDRA_LOWER ? TANDRA_UPPER : TANDRA_LOWER);
                    ASSERT_EQ(tandra_trsm(side, tri, diag, x.rows, x.cols, d(1.0), a.p(), rsa, csa, x.p(),
                                          x.rs, x.cs), 0);
                    size_t wrong = 0;
                    // For the right side x holds the transposed solution, so its indices are
                    // exchanged to meet the one reference.
                    for (size_t i = 0; i < order; ++i)
                        for (size_t c = 0; c < n; ++c)
                            wrong += !same_bits(side == TANDRA_LEFT ? x.at(i, c) : x.at(c, i), want[i * n + c]);
                    EXPECT_EQ(wrong, 0u) << "side " << side << " uplo " << uplo << " diag " << diag
                                         << " order " << order;
                }
            }
}

TEST(Trsm, UnknownCodesAreRefused)
{
    // A 1x1 system, so that the sizes and strides are valid and the unknown code is what gets the
    // call refused.
    tandra a = d(2.0), b = d(1.0);
    // Each of the three calls has one code out of range, first the side, then the triangle, then
    // the diagonal.
    EXPECT_EQ(tandra_trsm(2, TANDRA_LOWER, TANDRA_UNIT, 1, 1, d(1.0), &a, 1, 1, &b, 1, 1),
              TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_trsm(TANDRA_LEFT, 7, TANDRA_UNIT, 1, 1, d(1.0), &a, 1, 1, &b, 1, 1),
              TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_trsm(TANDRA_LEFT, TANDRA_LOWER, -1, 1, 1, d(1.0), &a, 1, 1, &b, 1, 1),
              TANDRA_LINALG_EINVAL);
    EXPECT_TRUE(same_bits(b, d(1.0)));
}

// ---- Cholesky ------------------------------------------------------------------------

// G G^T + n I for a random G: symmetric positive definite
View spd_random(size_t n, uint64_t seed)
{
    View g = make_view(n, n, ROW, random_gen(seed));
    // n on the diagonal pushes the eigenvalues up to about n or more, so the matrix stays positive
    // definite after rounding whatever G was drawn.
    View a = make_view(n, n, ROW, [&](size_t i, size_t j) { return d(i == j ? (double)n : 0.0); });
    tandra_gemm(n, n, n, d(1.0), g.p(), g.rs, g.cs, g.p(), g.cs, g.rs, d(1.0), a.p(), a.rs, a.cs);
    return a;
}

TEST(Potrf, BackwardErrorUpperTriangleUntouchedAndSolve)
{
    struct Case {
        const char *name;
        View a;
    };
    std::vector<Case> cases;
    cases.push_back({"hilbert 12", make_view(12, 12, COL, hilbert)});
    cases.push_back({"random 5", spd_random(5, 31)});
    cases.push_back({"random 150", spd_random(150, 32)});
    View s = spd_random(40, 33);
    cases.push_back({"graded 40", make_view(40, 40, GENERAL, [&](size_t i, size_t j) {
                         // The scaling D S D with D = diag(2^-3i) is exact, so the matrix stays
                         // symmetric and positive definite while its diagonal falls by 2^-6 from
                         // one row to the next.
                         return tandra_mul(s.at(i, j), d(std::ldexp(1.0, -3 * (int)(i + j))));
                     })});
    for (Case &c : cases) {
        size_t n = c.a.rows;
        // c.a keeps the matrix for the residuals; l gets the factor in its lower triangle.
        View l = c.a;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                l.at(i, j) = d(qnan); // not read, not written
        ASSERT_EQ(tandra_potrf(n, l.p(), l.rs, l.cs), 0) << c.name;
        EXPECT_TRUE(padding_intact(l)) << c.name;
        double r = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j <= i; ++j) {
                // (j, i) with j <= i is the mirror place in the upper triangle, which must still
                // be NaN. The diagonal is exempt, as it belongs to the factor.
                EXPECT_TRUE(std::isnan(tt::hi_of(l.at(j, i))) || i == j);
                Mp e(c.a.at(i, j));
                // The terms end at k = j, where row j of L ends. Reading on would reach the NaN
                // above the diagonal. By symmetry the lower triangle is enough for the residual.
                for (size_t k = 0; k <= j; ++k)
                    e.add_product(l.at(i, k), l.at(j, k), -1);
                r = std::max(r, e.abs());
            }
        double be = r / max_abs(c.a) / u2;
        // There is no growth factor as in LU: the squares in row i of L add up to a_ii, so the
        // factor cannot outgrow the matrix. For n = 5 the limit is 8 * 5 = 40.
        EXPECT_LE(be, ((double)n + 3) * (double)n) << c.name;
        // solve
        View b0 = make_view(n, 2, ROW, random_gen(77));
        View x = b0;
        // l still has NaN above its diagonal, so a solve that used the upper triangle would spoil
        // x.
        ASSERT_EQ(tandra_potrs(n, 2, l.p(), l.rs, l.cs, x.p(), x.rs, x.cs), 0);
        for (size_t j = 0; j < 2; ++j) {
            View xj = make_view(n, 1, COL, [&](size_t i, size_t) { return x.at(i, j); });
            View bj = make_view(n, 1, COL, [&](size_t i, size_t) { return b0.at(i, j); });
            double x1 = 0;
            for (size_t i = 0; i < n; ++i)
                x1 += std::fabs(tt::hi_of(xj.at(i, 0)));
            // the full symmetric matrix
            View full = make_view(n, n, ROW, [&](size_t i, size_t k) { return c.a.at(std::max(i, k), std::min(i, k)); });
            // The same measure as for LU: the residual over max|A| and the 1-norm of this column
            // of x, in units of u2.
            double bs = solve_residual(true, full, xj, bj) / (max_abs(full) * x1) / u2;
            EXPECT_LE(bs, (3.0 * (double)n + 5) * (double)n) << c.name;
        }
    }
}

// The routine works on the lower triangle. Given the strides in exchanged places it sees the
// transpose, and what it takes for the lower triangle is the upper one in memory. The same bits in
// both need an input that is symmetric to the last bit, because the two calls read opposite
// halves.
TEST(Potrf, UpperFormThroughExchangedStrides)
{
    const size_t n = 70;
    View a = spd_random(n, 41);
    View lower = a, upper = a;
    ASSERT_EQ(tandra_potrf(n, lower.p(), lower.rs, lower.cs), 0);
    ASSERT_EQ(tandra_potrf(n, upper.p(), upper.cs, upper.rs), 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j <= i; ++j)
            ASSERT_TRUE(same_bits(upper.at(j, i), lower.at(i, j)));
}

TEST(Potrf, SameBitsAtEveryLevelAndThreadCount)
{
    View a0 = spd_random(150, 51);
    // Filled by the first combination of level and thread count and compared with the storage of
    // each later one.
    View first;
    for (int level : levels())
        for (int threads : {1, 2, 3}) {
            Setting s(level, threads);
            View l = a0;
            ASSERT_EQ(tandra_potrf(150, l.p(), l.rs, l.cs), 0);
            if (first.store.empty())
                first = l;
            else
                EXPECT_TRUE(same_storage(l, first)) << level << " " << threads;
        }
}

// The index of the first leading minor that is not positive definite.
// The unblocked Cholesky factorization the header gives tandra_potrf's bits
// by, on the lower triangle of a row-major copy; returns the status.
int unblocked_cholesky(std::vector<tandra> &a, size_t n)
{
    auto at = [&](size_t i, size_t j) -> tandra & { return a[i * n + j]; };
    for (size_t j = 0; j < n; ++j) {
        // Written as "not greater than zero" so that a zero, a negative number and a NaN all end
        // here. A test for "less than or equal" would let the NaN pass.
        if (!tandra_gt(at(j, j), d(0.0)))
            return (int)j + 1;
        // The root replaces the pivot before the column below is divided by it. The division uses
        // the rounded root, as the bits depend on it.
        tandra l = tandra_sqrt(at(j, j));
        at(j, j) = l;
        for (size_t i = j + 1; i < n; ++i)
            at(i, j) = tandra_div(at(i, j), l);
        // Updates the lower triangle only, as i starts at k. Column j is finished by now, so both
        // factors come from L, and each element gets its updates with j increasing.
        for (size_t k = j + 1; k < n; ++k)
            for (size_t i = k; i < n; ++i)
                at(i, k) = tandra_add(at(i, k), tandra_mul(tandra_neg(at(k, j)), at(i, j)));
    }
    return 0;
}

// The recursive factorization gives the unblocked bits (past the base block
// of 16 and the product's threading threshold, odd orders), the strict
// upper triangle untouched; an indefinite pivot inside the recursion gives
// its status.
TEST(Potrf, BitsOfTheUnblockedAlgorithm)
{
    for (size_t n : {17, 67, 130})
        for (int failing : {-1, 40}) {
            // Order 17 has no row 40, so it is tested without a failure only.
            if (failing >= (int)n)
                continue;
            View s = spd_random(n, 50 + n);
            View a = make_view(n, n, GENERAL, [&](size_t i, size_t j) {
                if (j > i)
                    return d(qnan); // never read
                // The element at (40, 40) becomes -1. Elimination subtracts squares from it, so it
                // stays negative and the status is 41, while the leading 40 x 40 block is still
                // positive definite.
                return (int)i == failing && i == j ? d(-1.0) : s.at(i, j);
            });
            // Copied before the call, because the routine overwrites a. The model works on this
            // copy and does not read its NaN half.
            std::vector<tandra> want(n * n);
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j)
                    want[i * n + j] = a.at(i, j);
            int want_status = unblocked_cholesky(want, n);
            // Checks the model first, so that a wrong expectation is not taken for the status of
            // the routine.
            EXPECT_EQ(want_status, failing < 0 ? 0 : failing + 1);
            Setting set(levels().back(), 3);
            EXPECT_EQ(tandra_potrf(n, a.p(), a.rs, a.cs), want_status) << n;
            EXPECT_TRUE(padding_intact(a)) << n;
            if (want_status != 0)
                continue; // the columns after the failure are partly updated
            // Two separate counts: elements of L with other bits than the model's, and places
            // above the diagonal that are no longer NaN.
            size_t wrong = 0, upper = 0;
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j) {
                    if (j > i)
                        upper += !tandra_isnan(a.at(i, j));
                    else
                        wrong += !same_bits(a.at(i, j), want[i * n + j]);
                }
            EXPECT_EQ(wrong, 0u) << n;
            EXPECT_EQ(upper, 0u) << n;
        }
}

TEST(Potrf, NotPositiveDefiniteStatus)
{
    struct Case {
        const char *name;
        size_t n;
        std::vector<double> a;
        int status;
    };
    // "indefinite" has first root 1 and multiplier 2, so its second pivot is 1 - 4 = -3 and the
    // status 2. "semidefinite" gets 1 - 1 = 0 there, and a zero pivot is refused as well.
    // "negative diagonal" passes with 4 and 1 and fails at the third.
    const Case cases[] = {
        {"indefinite", 2, {1, 2, 2, 1}, 2},
        {"negative diagonal", 3, {4, 0, 0, 0, 1, 0, 0, 0, -1}, 3},
        {"zero", 2, {0, 0, 0, 1}, 1},
        {"NaN", 2, {qnan, 0, 0, 1}, 1},
        {"semidefinite", 2, {1, 1, 1, 1}, 2},
    };
    for (const Case &c : cases) {
        View a = make_view(c.n, c.n, GENERAL, [&](size_t i, size_t j) { return d(c.a[i * c.n + j]); });
        EXPECT_EQ(tandra_potrf(c.n, a.p(), a.rs, a.cs), c.status) << c.name;
        EXPECT_TRUE(padding_intact(a)) << c.name;
    }
}

// ---- Householder QR ------------------------------------------------------------------

double frobenius(View &a)
{
    double s = 0;
    for (size_t i = 0; i < a.rows; ++i)
        for (size_t j = 0; j < a.cols; ++j)
            s += tt::hi_of(a.at(i, j)) * tt::hi_of(a.at(i, j));
    return std::sqrt(s);
}

// ||X - Y Z||_F in MPFR (Y p x q, Z q x r); Y transposed when ty.
double product_residual(View &x, View &y, bool ty, View &z)
{
    // The differences are formed in MPFR, where the cancellation takes place. Their squares can be
    // summed in double, since a few digits of the norm are enough to compare with a bound.
    double s = 0;
    // The length of the inner sum. With ty the columns of Y act as rows, so its row count is the
    // one that matches Z.
    size_t q = ty ? y.rows : y.cols;
    for (size_t i = 0; i < x.rows; ++i)
        for (size_t j = 0; j < x.cols; ++j) {
            Mp e(x.at(i, j));
            for (size_t k = 0; k < q; ++k)
                e.add_product(ty ? y.at(k, i) : y.at(i, k), z.at(k, j), -1);
            s += e.abs() * e.abs();
        }
    return std::sqrt(s);
}

View identity(size_t n)
{
    return make_view(n, n, ROW, [](size_t i, size_t j) { return d(i == j ? 1.0 : 0.0); });
}

// A factored in a GENERAL view: the factors, tau, and Q-hat (m x min(m, n))
// formed by tandra_orgqr in a REVERSED view.
struct Qr {
    // f has R on and above the diagonal and the reflectors below it, the form that the routines
    // applying or forming Q take together with tau. q has the explicit columns.
    View f, q;
    std::vector<tandra> tau;
};

// Runs the factorization and the forming of Q with their checks. It uses EXPECT and not ASSERT,
// because ASSERT returns from the function without a value and this one returns a Qr.
Qr qr_of(View &a0)
{
    size_t m = a0.rows, n = a0.cols, k = std::min(m, n);
    // f starts as a copy of a0 and so has its layout. tau gets one entry more than the k the
    // routine writes, filled with -7 as a mark.
    Qr r{a0, View(), std::vector<tandra>(k + 1, d(-7.0))};
    EXPECT_EQ(tandra_geqrf(m, n, r.f.p(), r.f.rs, r.f.cs, r.tau.data()), 0);
    EXPECT_TRUE(padding_intact(r.f));
    EXPECT_TRUE(same_bits(r.tau[k], d(-7.0))); // nothing past tau
    // The first k columns are enough for a wide matrix too, as there is no reflector beyond column
    // k. Forming Q overwrites them, so this is done on a second view and f stays usable.
    r.q = make_view(m, k, REVERSED, [&](size_t i, size_t j) { return r.f.at(i, j); });
    EXPECT_EQ(tandra_orgqr(m, k, k, r.q.p(), r.q.rs, r.q.cs, r.tau.data()), 0);
    EXPECT_TRUE(padding_intact(r.q));
    return r;
}

std::vector<LuCase> qr_cases()
{
    return {{"random 1", 1, 1, random_gen(61)},        {"random 5x3", 5, 3, random_gen(62)},
            {"random 40", 40, 40, random_gen(63)},     {"tall 100x70", 100, 70, random_gen(64)},
            {"wide 50x90", 50, 90, random_gen(65)},    {"hilbert 12", 12, 12, hilbert},
            {"vandermonde 20x8", 20, 8, vandermonde},  {"graded 45x40", 45, 40, graded(66)}};
}

TEST(Geqrf, BackwardErrorAndOrthogonalityWithinTheBound)
{
    for (const LuCase &c : qr_cases()) {
        View a0 = make_view(c.m, c.n, GENERAL, c.gen);
        Qr f = qr_of(a0);
        size_t k = std::min(c.m, c.n);
        // R is k x n and zero below the diagonal. The reflectors that f stores there must be
        // masked out before the product.
        View r = make_view(k, c.n, ROW, [&](size_t i, size_t j) { return j >= i ? f.f.at(i, j) : d(0.0); });
        double bound = 4.0 * (double)c.m * (double)c.n;
        double backward = product_residual(a0, f.q, false, r) / frobenius(a0) / u2;
        View eye = identity(k);
        // Not divided by a norm, since the identity fixes the scale: this is the distance of Q^T Q
        // from it in units of u2.
        double orth = product_residual(eye, f.q, true, f.q) / u2;
        EXPECT_LE(backward, bound) << c.name;
        EXPECT_LE(orth, bound) << c.name;
        // well inside the bound: the usual growth is about sqrt(m n)
        EXPECT_LE(backward, 4.0 * std::sqrt((double)(c.m * c.n)) + 8) << c.name;
    }
}

// op(Q) C and C op(Q) by tandra_ormqr against the product with the formed
// Q-hat, for every side and op, C in a padded view.
TEST(Ormqr, EverySideAndOpAgainstTheFormedQ)
{
    const size_t q = 70, k = 40, other = 9;
    View a0 = make_view(q, k, ROW, random_gen(71));
    Qr f = qr_of(a0);
    // Forms the square Q from 40 reflectors. The first 40 columns bring the reflectors, and the
    // other 30 make room for the columns that complete the basis.
    View full = make_view(q, q, COL, [&](size_t i, size_t j) { return j < k ? f.f.at(i, j) : d(i == j ? 1.0 : 0.0); });
    ASSERT_EQ(tandra_orgqr(q, q, k, full.p(), full.rs, full.cs, f.tau.data()), 0);
    View fullt = make_view(q, q, ROW, [&](size_t i, size_t j) { return full.at(j, i); });
    for (int side : {TANDRA_LEFT, TANDRA_RIGHT})
        for (int trans : {TANDRA_NOTRANS, TANDRA_TRANS}) {
            bool left = side == TANDRA_LEFT;
            // Q has order 70 and must match the rows of C on the left and its columns on the
            // right. The other dimension is 9.
            size_t m = left ? q : other, n = left ? other : q;
            View c0 = make_view(m, n, COL, random_gen(72));
            // The routine overwrites c, while c0 keeps the same numbers for the reference product.
            View c = make_view(m, n, GENERAL, [&](size_t i, size_t j) { return c0.at(i, j); });
            ASSERT_EQ(tandra_ormqr(side, trans, m, n, k, f.f.p(), f.f.rs, f.f.cs, f.tau.data(),
                                   c.p(), c.rs, c.cs), 0);
            EXPECT_TRUE(padding_intact(c));
            View &op = trans == TANDRA_TRANS ? fullt : full;
            // On the left the expected result is op C0, on the right C0 op, so the formed matrix
            // changes its place among the factors.
            double res = left ? product_residual(c, op, false, c0) : product_residual(c, c0, false, op);
            EXPECT_LE(res / frobenius(c0) / u2, 4.0 * (double)(q * k)) << side << trans;
        }
    View c = identity(3);
    // Refused in turn: an unknown side, an unknown op, 4 reflectors for an order of 3, more
    // columns than rows in Q, and more reflectors than columns. c serves as the target in all five
    // calls and must come out unchanged.
    EXPECT_EQ(tandra_ormqr(2, 0, 3, 3, 1, f.f.p(), 1, 1, f.tau.data(), c.p(), c.rs, c.cs), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_ormqr(0, 5, 3, 3, 1, f.f.p(), 1, 1, f.tau.data(), c.p(), c.rs, c.cs), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_ormqr(0, 0, 3, 3, 4, f.f.p(), 1, 1, f.tau.data(), c.p(), c.rs, c.cs), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_orgqr(3, 4, 1, c.p(), c.rs, c.cs, f.tau.data()), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_orgqr(3, 2, 3, c.p(), c.rs, c.cs, f.tau.data()), TANDRA_LINALG_EINVAL);
    EXPECT_TRUE(same_storage(c, identity(3)));
}

// Least squares through MPFR: the normal equations (A^T A) x = A^T b for
// m >= n, x = A^T (A A^T)^-1 b for m < n, solved by Gaussian elimination at
// 400 bits (well-conditioned enough there).
// The nearest pair to an MPFR value.
tandra nearest_pair(const Mp &x)
{
    // The high word is the value rounded to double. The remainder is then taken in MPFR and
    // rounded too, which gives the low word; taking it in double would lose those digits.
    Mp rest;
    double hi = mpfr_get_d(x.v, MPFR_RNDN);
    mpfr_sub_d(rest.v, x.v, hi, MPFR_RNDN);
    return tandra_from_hi_lo(hi, mpfr_get_d(rest.v, MPFR_RNDN));
}

std::vector<tandra> exact_least_squares(View &a, View &b)
{
    // Chooses between the two forms. o is the order of the square system: n for A^T A, m for A
    // A^T, the smaller dimension in either case.
    bool tall = a.rows >= a.cols;
    size_t m = a.rows, n = a.cols, o = tall ? n : m;
    // The sums below accumulate into these elements, so they rely on a default-constructed Mp
    // being zero.
    std::vector<Mp> g(o * o), rhs(o);
    for (size_t i = 0; i < o; ++i) {
        for (size_t j = 0; j < o; ++j)
            for (size_t p = 0; p < (tall ? m : n); ++p)
                g[i * o + j].add_product(tall ? a.at(p, i) : a.at(i, p), tall ? a.at(p, j) : a.at(j, p), 1);
        // A tall system has A^T b on the right. For a wide one it is b itself, and A^T is applied
        // after the solve.
        if (tall)
            for (size_t p = 0; p < m; ++p)
                rhs[i].add_product(a.at(p, i), b.at(p, 0), 1);
        else
            rhs[i].add(b.at(i, 0));
    }
    Mp t;
    // Elimination without pivoting. That works because the matrix is a Gram matrix, positive
    // definite when A has full rank, so the pivots are positive. A rank-deficient A must not be
    // passed in.
    for (size_t c = 0; c < o; ++c)
        for (size_t r = c + 1; r < o; ++r) {
            // The multiplier is stored in t first, because the loop below starts at j = c and
            // overwrites the element it was computed from.
            mpfr_div(t.v, g[r * o + c].v, g[c * o + c].v, MPFR_RNDN);
            for (size_t j = c; j < o; ++j) {
                Mp u;
                mpfr_mul(u.v, t.v, g[c * o + j].v, MPFR_RNDN);
                mpfr_sub(g[r * o + j].v, g[r * o + j].v, u.v, MPFR_RNDN);
            }
            Mp u;
            mpfr_mul(u.v, t.v, rhs[c].v, MPFR_RNDN);
            mpfr_sub(rhs[r].v, rhs[r].v, u.v, MPFR_RNDN);
        }
    // Back substitution. The index is unsigned, so the test comes before the decrement: o = 3
    // visits 2, 1, 0 and stops without wrapping around.
    for (size_t c = o; c-- > 0;) {
        for (size_t j = c + 1; j < o; ++j) {
            Mp u;
            mpfr_mul(u.v, g[c * o + j].v, rhs[j].v, MPFR_RNDN);
            mpfr_sub(rhs[c].v, rhs[c].v, u.v, MPFR_RNDN);
        }
        mpfr_div(rhs[c].v, rhs[c].v, g[c * o + c].v, MPFR_RNDN);
    }
    std::vector<tandra> x(n);
    for (size_t j = 0; j < n; ++j) {
        if (tall) {
            x[j] = nearest_pair(rhs[j]);
            continue;
        }
        // The wide case: rhs now holds the solution of (A A^T) y = b, and x_j is the product of
        // column j of A with y. Rounding to a pair happens once, at the end.
        Mp s;
        for (size_t i = 0; i < m; ++i) {
            Mp u(a.at(i, j));
            mpfr_mul(u.v, u.v, rhs[i].v, MPFR_RNDN);
            mpfr_add(s.v, s.v, u.v, MPFR_RNDN);
        }
        x[j] = nearest_pair(s);
    }
    return x;
}

TEST(Gels, AgainstTheExactSolutionTallAndWide)
{
    struct Case {
        const char *name;
        size_t m, n;
        Gen gen;
        double tol; // relative error of x, from the condition number
    };
    const Case cases[] = {
        {"vandermonde 12x6", 12, 6, vandermonde, 1e-26},
        {"random 40x35", 40, 35, random_gen(81), 1e-29},
        {"square 8", 8, 8, random_gen(82), 1e-30},
        {"wide 6x11", 6, 11, random_gen(83), 1e-30},
        {"wide vandermonde^T 5x9", 5, 9, [](size_t i, size_t j) { return vandermonde(j, i); }, 1e-27},
    };
    for (const Case &c : cases) {
        // b serves for input and output. It holds m rows of the right-hand side on entry and n
        // rows of the solution on return, so it needs the larger of the two.
        size_t rows_b = std::max(c.m, c.n);
        View a0 = make_view(c.m, c.n, ROW, c.gen);
        View b0 = make_view(c.m, 1, COL, random_gen(84));
        View a = make_view(c.m, c.n, GENERAL, [&](size_t i, size_t j) { return a0.at(i, j); });
        // For a wide matrix the rows from m on are output only. They start as NaN, so a solve that
        // took them for input would return NaN in x.
        View b = make_view(rows_b, 1, REVERSED, [&](size_t i, size_t) { return i < c.m ? b0.at(i, 0) : d(qnan); });
        ASSERT_EQ(tandra_gels(c.m, c.n, 1, a.p(), a.rs, a.cs, b.p(), b.rs, b.cs), 0) << c.name;
        EXPECT_TRUE(padding_intact(a) && padding_intact(b)) << c.name;
        // Computed from a0 and b0, since the call has overwritten a and b.
        std::vector<tandra> x = exact_least_squares(a0, b0);
        double err = 0, size = 0;
        for (size_t j = 0; j < c.n; ++j) {
            // The difference is taken between pairs and reduced to its high word afterwards.
            // Subtracting the high words would show nothing of an error near 1e-30.
            err = std::max(err, std::fabs(tt::hi_of(tandra_sub(b.at(j, 0), x[j]))));
            size = std::max(size, std::fabs(tt::hi_of(x[j])));
        }
        EXPECT_LE(err / size, c.tol) << c.name;
    }
}

TEST(Gels, RankDeficientStatusAndEmptySizes)
{
    struct Case {
        const char *name;
        size_t m, n;
        std::vector<double> a; // row-major
        int status;
    };
    // "zero column 2" has a good first column and a zero second one, so the status is 2. In the
    // wide case the status counts rows: row 1 is zero while no column is, and the result is 1.
    const Case cases[] = {
        {"zero column 2", 3, 2, {1, 0, 2, 0, 3, 0}, 2},
        {"zero matrix", 2, 2, {0, 0, 0, 0}, 1},
        {"NaN", 3, 2, {1, 2, qnan, 4, 5, 6}, 1},
        {"wide, zero row 1", 2, 3, {0, 0, 0, 1, 2, 3}, 1},
    };
    for (const Case &c : cases) {
        View a = make_view(c.m, c.n, GENERAL, [&](size_t i, size_t j) { return d(c.a[i * c.n + j]); });
        // Two right-hand sides with as many rows as a solution would take. On failure the whole
        // storage has to equal the copy made next.
        View b = make_view(std::max(c.m, c.n), 2, GENERAL, random_gen(91));
        View b0 = b;
        EXPECT_EQ(tandra_gels(c.m, c.n, 2, a.p(), a.rs, a.cs, b.p(), b.rs, b.cs), c.status) << c.name;
        EXPECT_TRUE(same_storage(b, b0)) << c.name; // B untouched
        EXPECT_TRUE(padding_intact(a)) << c.name;
    }
    // no rows: x = 0; no columns or right-hand sides: nothing written
    View b = make_view(3, 2, ROW, random_gen(92));
    tandra dummy = d(5.0), tau = d(5.0);
    // With no equations the solution of least norm is zero, so the 3 x 2 block must be overwritten
    // with zeros although A has no element to read.
    EXPECT_EQ(tandra_gels(0, 3, 2, &dummy, 1, 1, b.p(), b.rs, b.cs), 0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(is_zero(b.at(i, 0)) && is_zero(b.at(i, 1)));
    // With a dimension or the number of reflectors at zero the calls still succeed. dummy and tau
    // stand in for the arrays and must keep their 5.
    EXPECT_EQ(tandra_geqrf(0, 4, &dummy, 1, 1, &tau), 0);
    EXPECT_EQ(tandra_geqrf(4, 0, &dummy, 1, 1, &tau), 0);
    EXPECT_EQ(tandra_orgqr(4, 0, 0, &dummy, 1, 1, &tau), 0);
    EXPECT_EQ(tandra_ormqr(TANDRA_LEFT, TANDRA_TRANS, 3, 2, 0, &dummy, 1, 1, &tau, b.p(), b.rs, b.cs), 0);
    EXPECT_TRUE(same_bits(dummy, d(5.0)) && same_bits(tau, d(5.0)));
    // an upper triangular A has nothing to annihilate: tau = 0, R = A
    View u = make_view(3, 3, ROW, [](size_t i, size_t j) { return d(j >= i ? (double)(i + 2 * j + 1) : 0.0); });
    View u0 = u;
    std::vector<tandra> taus(3, d(5.0));
    // The comparison is by bits, so the routine must leave the signs of the diagonal alone and
    // cannot apply a reflector that merely flips them. The old 5s in taus have to be replaced by
    // zeros.
    EXPECT_EQ(tandra_geqrf(3, 3, u.p(), u.rs, u.cs, taus.data()), 0);
    EXPECT_TRUE(same_storage(u, u0));
    for (tandra t : taus)
        EXPECT_TRUE(is_zero(t));
}

TEST(Geqrf, SameBitsAtEveryLevelAndThreadCount)
{
    const size_t m = 130, n = 90;
    View a0 = make_view(m, n, COL, random_gen(101));
    View b0 = make_view(m, 3, ROW, random_gen(102));
    View first_f, first_q, first_x;
    for (int level : levels())
        for (int threads : {1, 2, 3}) {
            Setting s(level, threads);
            // The forming of Q runs inside this call, under the same setting, so the factors, Q
            // and the least-squares solution are compared for each combination.
            Qr f = qr_of(a0);
            View a = a0, x = b0;
            ASSERT_EQ(tandra_gels(m, n, 3, a.p(), a.rs, a.cs, x.p(), x.rs, x.cs), 0);
            // The three references are stored together by the first run, so one test covers them
            // all.
            if (first_f.store.empty()) {
                first_f = f.f, first_q = f.q, first_x = x;
                continue;
            }
            EXPECT_TRUE(same_storage(f.f, first_f)) << level << " " << threads;
            EXPECT_TRUE(same_storage(f.q, first_q)) << level << " " << threads;
            EXPECT_TRUE(same_storage(x, first_x)) << level << " " << threads;
        }
}

// ---- complex LU ------------------------------------------------------------------------

tandra_complex cplx(tandra re, tandra im)
{
    tandra_complex z;
    z.real = re, z.imag = im;
    return z;
}

// e += sign * x * y for complex x, y, part by part in MPFR
void add_complex_product(Mp &re, Mp &im, tandra_complex x, tandra_complex y, int sign)
{
    // The real part gets xr yr - xi yi and the imaginary part xr yi + xi yr, each times sign. For
    // (1 + 2i)(3 + 4i) = -5 + 10i and sign = -1, re grows by 5 and im falls by 10.
    re.add_product(x.real, y.real, sign), re.add_product(x.imag, y.imag, -sign);
    im.add_product(x.real, y.imag, sign), im.add_product(x.imag, y.real, sign);
}

// The sum of the two parts' magnitudes, from the high words. It lies between the modulus and
// sqrt(2) times the modulus, which is close enough for scaling and needs no square root.
double modulus1(tandra_complex x) { return std::fabs(tt::hi_of(x.real)) + std::fabs(tt::hi_of(x.imag)); }

TEST(ComplexGetrf, BackwardErrorSolveAndStatus)
{
    struct Case {
        const char *name;
        size_t n;
        std::function<tandra_complex(size_t, size_t)> gen;
    };
    // One stream for the random and graded cases and for the right-hand sides. The lambdas hold it
    // by reference, so it has to outlive the cases.
    Gen r = random_gen(201);
    const Case cases[] = {
        {"random 1", 1, [&](size_t i, size_t j) { return cplx(r(i, j), r(i, j)); }},
        {"random 30", 30, [&](size_t i, size_t j) { return cplx(r(i, j), r(i, j)); }},
        {"random 70 (two panels)", 70, [&](size_t i, size_t j) { return cplx(r(i, j), r(i, j)); }},
        // H + i H / 2: the Hilbert matrix's condition, complex
        {"hilbert 10", 10, [](size_t i, size_t j) { return cplx(hilbert(i, j), tandra_mul(hilbert(i, j), d(0.5))); }},
        {"graded 20", 20, [&](size_t i, size_t j) {
             tandra s = d(std::ldexp(1.0, -3 * (int)i));
             return cplx(tandra_mul(r(i, j), s), tandra_mul(r(i, j), s));
         }},
    };
    for (const Case &c : cases) {
        const size_t n = c.n;
        CView a0 = make_view(n, n, ROW, c.gen);
        // Read from a0 and not from c.gen, which would draw new numbers and give a different
        // matrix.
        CView lu = make_view(n, n, GENERAL, [&](size_t i, size_t j) { return a0.at(i, j); });
        std::vector<size_t> ipiv(n);
        ASSERT_EQ(tandra_complex_getrf(n, n, lu.p(), lu.rs, lu.cs, ipiv.data()), 0) << c.name;
        EXPECT_TRUE(padding_intact(lu)) << c.name;
        // Replays the interchanges in the order of the steps, as in the real check.
        CView pa = a0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                std::swap(pa.at(i, j), pa.at(ipiv[i], j));
        double res = 0, amax = 0, umax = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                Mp re(pa.at(i, j).real), im(pa.at(i, j).imag);
                // The unit diagonal of L is supplied as 1 + 0i, because the stored element there
                // belongs to U.
                for (size_t k = 0; k <= std::min(i, j); ++k)
                    add_complex_product(re, im, k == i ? cplx(d(1.0), d(0.0)) : lu.at(i, k), lu.at(k, j), -1);
                res = std::max(res, re.abs() + im.abs());
                amax = std::max(amax, modulus1(a0.at(i, j)));
                if (j >= i)
                    umax = std::max(umax, modulus1(lu.at(i, j)));
            }
        double rho = std::max(1.0, umax / amax);
        // Twice the limit of the real factorization, with sizes and growth in the |re| + |im|
        // measure. For n = 30 it is 2 * 33 * 30 = 1980 times rho.
        EXPECT_LE(res / amax / u2, 2.0 * ((double)n + 3) * (double)n * rho) << c.name;
        // A x = b with b in a reversed view
        CView b0 = make_view(n, 2, ROW, [&](size_t i, size_t j) { return cplx(r(i, j), r(i, j)); });
        CView x = make_view(n, 2, REVERSED, [&](size_t i, size_t j) { return b0.at(i, j); });
        ASSERT_EQ(tandra_complex_getrs(n, 2, lu.p(), lu.rs, lu.cs, ipiv.data(), x.p(), x.rs, x.cs), 0);
        EXPECT_TRUE(padding_intact(x)) << c.name;
        for (size_t j = 0; j < 2; ++j) {
            double rr = 0, x1 = 0;
            for (size_t i = 0; i < n; ++i) {
                Mp re(b0.at(i, j).real), im(b0.at(i, j).imag);
                // a0 still has its rows in the original order. The solve applies the interchanges
                // to b itself, so the residual is taken against A and not P A.
                for (size_t k = 0; k < n; ++k)
                    add_complex_product(re, im, a0.at(i, k), x.at(k, j), -1);
                rr = std::max(rr, re.abs() + im.abs());
                x1 += modulus1(x.at(i, j));
            }
            EXPECT_LE(rr / (amax * x1) / u2, 2.0 * (3.0 * (double)n + 5) * (double)n * rho) << c.name;
        }
    }
    // the same bits at every level and thread count (the trailing update is threaded)
    CView a0 = make_view(100, 100, COL, [&](size_t i, size_t j) { return cplx(r(i, j), r(i, j)); });
    // Holds the factors of the first combination as the reference for the later ones.
    CView first;
    for (int level : levels())
        for (int threads : {1, 2, 3}) {
            Setting s(level, threads);
            CView lu = a0;
            std::vector<size_t> piv(100);
            ASSERT_EQ(tandra_complex_getrf(100, 100, lu.p(), lu.rs, lu.cs, piv.data()), 0);
            if (first.store.empty())
                first = lu;
            else
                EXPECT_TRUE(same_storage(lu, first)) << level << " " << threads;
        }
    // the first zero pivot's 1-based index, NaN as zero
    CView sing = make_view(2, 2, ROW, [](size_t i, size_t j) { return cplx(d((double)(i + 1)), d((double)(2 * (i + 1) * (j + 1)))); });
    std::vector<size_t> ipiv(2);
    // The second column is twice the first, so the rank is one. The pivot is 2 + 4i, the
    // multiplier 0.5, and the second pivot 2 + 4i - 0.5 * (4 + 8i) = 0, hence status 2.
    CView s2 = make_view(2, 2, ROW, [&](size_t i, size_t j) { return j == 0 ? sing.at(i, 0) : tandra_complex_mul(sing.at(i, 0), cplx(d(2.0), d(0.0))); });
    EXPECT_EQ(tandra_complex_getrf(2, 2, s2.p(), s2.rs, s2.cs, ipiv.data()), 2);
    // The NaN sits in the imaginary part alone. It still makes |re| + |im| a NaN, so the first
    // pivot is reported.
    CView nan = make_view(2, 2, ROW, [](size_t i, size_t j) { return cplx(d(i == j ? 1.0 : 0.0), d(i + j == 0 ? qnan : 0.0)); });
    EXPECT_EQ(tandra_complex_getrf(2, 2, nan.p(), nan.rs, nan.cs, ipiv.data()), 1);
}

// The recursive complex LU gives the unblocked algorithm's bits (the real
// one's model with complex operations and |re| + |im|), on odd, tall, wide,
// singular, NaN and huge matrices, and on small integers whose many equal
// magnitudes test the first-on-ties rule, at every level and 1 and 3
// threads; getrs then gives the written-out substitutions' bits.
TEST(ComplexGetrf, BitsOfTheUnblockedAlgorithm)
{
    Gen r = random_gen(241);
    // Captures r by value, yet the copies go on drawing from the same engine, so the cases using
    // rand_c differ from each other.
    auto rand_c = [r](size_t i, size_t j) { return cplx(r(i, j), r(i, j)); };
    std::mt19937_64 rng(242);
    const std::vector<LuBitsCase<tandra_complex>> cases = {
        {"9x9", 9, 9, rand_c},
        {"67x67", 67, 67, rand_c},
        {"tall 131x70", 131, 70, rand_c},
        {"wide 37x101", 37, 101, rand_c},
        // column 21 zero: status 22
        {"singular 40", 40, 40, [rand_c](size_t i, size_t j) { return j == 21 ? cplx(d(0.0), d(0.0)) : rand_c(i, j); }},
        {"NaN 30", 30, 30, [rand_c](size_t i, size_t j) { return i == 25 && j == 3 ? cplx(d(0.5), d(qnan)) : rand_c(i, j); }},
        {"huge 30", 30, 30, [rand_c](size_t i, size_t j) { return tandra_complex_mul(rand_c(i, j), cplx(d(0x1p997), d(0.0))); }},
        {"ties 33", 33, 33, [&rng](size_t, size_t) {
             std::uniform_int_distribution<int> u(-2, 2);
             return cplx(d((double)u(rng)), d((double)u(rng)));
         }},
    };
    expect_unblocked_bits(cases, levels());

    // getrs on the 67x67 factors: forward substitution with the unit L,
    // then backward with U, each b_r + (-a_ri) x_i in the substitution's order
    CView a0 = make_view(67, 67, ROW, rand_c);
    UnblockedLu<tandra_complex> f = unblocked_lu(a0);
    // The substitution below divides by the diagonal of U, so it makes sense only without a zero
    // or NaN pivot.
    ASSERT_EQ(f.info, 0);
    const size_t n = 67, nrhs = 3;
    CView b0 = make_view(n, nrhs, ROW, rand_c);
    std::vector<tandra_complex> want(n * nrhs);
    for (size_t c = 0; c < nrhs; ++c) {
        std::vector<tandra_complex> y(n);
        for (size_t i = 0; i < n; ++i)
            y[i] = b0.at(i, c);
        // The right-hand side goes through the interchanges first, in the order of the
        // factorization, since L U equals P A.
        for (size_t i = 0; i < n; ++i)
            std::swap(y[i], y[f.ipiv[i]]);
        // Once y[i] is final its term goes into all later rows. Row q thus collects its terms with
        // i increasing, the order that fixes the rounding.
        for (size_t i = 0; i < n; ++i)
            for (size_t q = i + 1; q < n; ++q)
                y[q] = lu_term(y[q], f.a[q * n + i], y[i]);
        // Backward from the last row: t = 0 is row 66. y[i] is divided by the pivot before it is
        // used in the rows above, which get their terms with i decreasing.
        for (size_t t = 0; t < n; ++t) {
            size_t i = n - 1 - t;
            y[i] = lu_div(y[i], f.a[i * n + i]);
            for (size_t q = 0; q < i; ++q)
                y[q] = lu_term(y[q], f.a[q * n + i], y[i]);
        }
        for (size_t i = 0; i < n; ++i)
            want[i * nrhs + c] = y[i];
    }
    // The solve is given the model's own factors and pivots, so a mismatch here points to the
    // solve and not to the factorization.
    CView lu = make_view(n, n, COL, [&](size_t i, size_t j) { return f.a[i * n + j]; });
    for (int threads : {1, 3}) {
        Setting s(levels().back(), threads);
        CView x = make_view(n, nrhs, REVERSED, [&](size_t i, size_t j) { return b0.at(i, j); });
        ASSERT_EQ(tandra_complex_getrs(n, nrhs, lu.p(), lu.rs, lu.cs, f.ipiv.data(), x.p(), x.rs, x.cs), 0);
        EXPECT_TRUE(padding_intact(x));
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < nrhs; ++c)
                wrong += !same_bits(x.at(i, c), want[i * nrhs + c]);
        EXPECT_EQ(wrong, 0u) << "threads " << threads;
    }
}

// ---- complex Householder QR ------------------------------------------------------------

using CGen = std::function<tandra_complex(size_t, size_t)>;

CGen complex_random(uint64_t seed)
{
    Gen r = random_gen(seed);
    return [r](size_t i, size_t j) {
        // Drawn in a statement of its own so that the real part comes first. C++ does not fix the
        // order in which two arguments of one call are evaluated.
        tandra re = r(i, j);
        return cplx(re, r(i, j));
    };
}

// H + i H' (H' the Hilbert matrix shifted by a row): Hilbert's condition
tandra_complex complex_hilbert(size_t i, size_t j) { return cplx(hilbert(i, j), hilbert(i + 1, j)); }

// 2^30 u v^H + E: one huge direction over a random rest
CGen rank1_update(uint64_t seed)
{
    CGen r = complex_random(seed), u = complex_random(seed + 1);
    return [r, u](size_t i, size_t j) {
        tandra_complex ui = u(i, 0), vj = u(0, j + 100);
        tandra_complex uv = tandra_complex_mul(ui, cplx(vj.real, tandra_neg(vj.imag)));
        return tandra_complex_add(r(i, j), tandra_complex_mul(cplx(d(0x1p30), d(0.0)), uv));
    };
}

tandra_complex conj_of(tandra_complex x) { return cplx(x.real, tandra_neg(x.imag)); }

// The complex form sums the squares of both parts; its residual counterpart below does the same,
// so the quotient of the two is consistent.
double frobenius(CView &a)
{
    double s = 0;
    for (size_t i = 0; i < a.rows; ++i)
        for (size_t j = 0; j < a.cols; ++j)
            s += tt::hi_of(a.at(i, j).real) * tt::hi_of(a.at(i, j).real) +
                 tt::hi_of(a.at(i, j).imag) * tt::hi_of(a.at(i, j).imag);
    return std::sqrt(s);
}

// ||X - Y Z||_F in MPFR (Y p x q, Z q x r); Y conjugate-transposed when hy.
double product_residual(CView &x, CView &y, bool hy, CView &z)
{
    double s = 0;
    // The length of the inner sum: with hy the rows of Y are summed over, as its conjugate
    // transpose takes part in the product.
    size_t q = hy ? y.rows : y.cols;
    for (size_t i = 0; i < x.rows; ++i)
        for (size_t j = 0; j < x.cols; ++j) {
            Mp re(x.at(i, j).real), im(x.at(i, j).imag);
            for (size_t k = 0; k < q; ++k)
                add_complex_product(re, im, hy ? conj_of(y.at(k, i)) : y.at(i, k), z.at(k, j), -1);
            s += re.abs() * re.abs() + im.abs() * im.abs();
        }
    return std::sqrt(s);
}

CView complex_identity(size_t n)
{
    return make_view(n, n, ROW, [](size_t i, size_t j) { return cplx(d(i == j ? 1.0 : 0.0), d(0.0)); });
}

// A factored in a GENERAL view: the factors, tau, and Q-hat (m x min(m, n))
// formed by tandra_complex_ungqr in a REVERSED view.
struct CQr {
    // f keeps R and the reflectors as they were returned, and q is formed from a copy of its first
    // k columns, so both can be used after complex_qr_of.
    CView f, q;
    std::vector<tandra_complex> tau;
};

CQr complex_qr_of(CView &a0)
{
    size_t m = a0.rows, n = a0.cols, k = std::min(m, n);
    const tandra_complex fill = filler((const tandra_complex *)nullptr);
    // The entry after the k scalars starts with the fill value and must still have its bits after
    // the factorization.
    CQr r{a0, CView(), std::vector<tandra_complex>(k + 1, fill)};
    EXPECT_EQ(tandra_complex_geqrf(m, n, r.f.p(), r.f.rs, r.f.cs, r.tau.data()), 0);
    EXPECT_TRUE(padding_intact(r.f));
    EXPECT_TRUE(same_bits(r.tau[k], fill)); // nothing past tau
    r.q = make_view(m, k, REVERSED, [&](size_t i, size_t j) { return r.f.at(i, j); });
    EXPECT_EQ(tandra_complex_ungqr(m, k, k, r.q.p(), r.q.rs, r.q.cs, r.tau.data()), 0);
    EXPECT_TRUE(padding_intact(r.q));
    return r;
}

// The complex counterpart of LuCase, used for QR: m rows, n columns and a generator that is drawn
// from once.
struct CCase {
    const char *name;
    size_t m, n;
    CGen gen;
};

TEST(ComplexGeqrf, BackwardErrorOrthogonalityAndRealDiagonal)
{
    const CCase cases[] = {
        {"random 1", 1, 1, complex_random(301)},       {"random 5x3", 5, 3, complex_random(302)},
        {"random 36", 36, 36, complex_random(303)},    {"tall 70x40", 70, 40, complex_random(304)},
        {"wide 40x70", 40, 70, complex_random(305)},   {"hilbert 12", 12, 12, complex_hilbert},
        {"hilbert 20x8", 20, 8, complex_hilbert},      {"rank-1 update 45x40", 45, 40, rank1_update(306)},
        {"rank-1 update 30x50", 30, 50, rank1_update(308)},
    };
    for (const CCase &c : cases) {
        CView a0 = make_view(c.m, c.n, GENERAL, c.gen);
        CQr f = complex_qr_of(a0);
        size_t k = std::min(c.m, c.n);
        // Keeps R and replaces the reflectors stored below the diagonal with zeros, so that the
        // product with Q gives back A.
        CView r = make_view(k, c.n, ROW, [&](size_t i, size_t j) { return j >= i ? f.f.at(i, j) : cplx(d(0.0), d(0.0)); });
        for (size_t i = 0; i < k; ++i) // H^H sends each column to a real beta
            EXPECT_TRUE(is_zero(r.at(i, i).imag)) << c.name << " " << i;
        // Twice the constant of the real case: 120 for the 5x3 matrix, while the tighter limits
        // further down come to about 47.
        double bound = 8.0 * (double)c.m * (double)c.n;
        double backward = product_residual(a0, f.q, false, r) / frobenius(a0) / u2;
        CView eye = complex_identity(k);
        double orth = product_residual(eye, f.q, true, f.q) / u2;
        EXPECT_LE(backward, bound) << c.name;
        EXPECT_LE(orth, bound) << c.name;
        // well inside the bound: the usual growth is about sqrt(m n)
        EXPECT_LE(backward, 8.0 * std::sqrt((double)(c.m * c.n)) + 16) << c.name;
        EXPECT_LE(orth, 8.0 * std::sqrt((double)(c.m * c.n)) + 16) << c.name;
    }
}

// The 1 x 1 reflector of 3 + 4i: beta = -5, tau = (8/5, 4/5), so that
// (1 - tau) beta = 3 + 4i; an upper triangular matrix with a real diagonal
// has nothing to do (tau = 0, A unchanged).
TEST(ComplexGeqrf, ReflectorOfOneElementAndTriangularInput)
{
    // tau starts at 9 + 9i, so the check below proves that it was written and not just left at a
    // fitting value.
    tandra_complex a = cplx(d(3.0), d(4.0)), tau = cplx(d(9.0), d(9.0));
    ASSERT_EQ(tandra_complex_geqrf(1, 1, &a, 1, 1, &tau), 0);
    EXPECT_TRUE(same_bits(a, cplx(tandra_neg(d(5.0)), d(0.0))));
    // 8/5 and 4/5 have no exact pair, so the expected bits come from the pair division.
    EXPECT_TRUE(same_bits(tau, cplx(tandra_div(d(8.0), d(5.0)), tandra_div(d(4.0), d(5.0)))));
    // The diagonal is 1, 4, 7 without imaginary part, and the elements above it have imaginary
    // part 1. A complex diagonal would give the routine something to do, even with zeros below.
    CView u = make_view(3, 3, ROW, [](size_t i, size_t j) {
        return j < i ? cplx(d(0.0), d(0.0)) : cplx(d((double)(i + 2 * j + 1)), d(i == j ? 0.0 : 1.0));
    });
    CView u0 = u;
    std::vector<tandra_complex> taus(3, cplx(d(5.0), d(5.0)));
    ASSERT_EQ(tandra_complex_geqrf(3, 3, u.p(), u.rs, u.cs, taus.data()), 0);
    EXPECT_TRUE(same_storage(u, u0));
    for (tandra_complex t : taus)
        EXPECT_TRUE(is_zero(t.real) && is_zero(t.imag));
}

// op(Q) C and C op(Q) by tandra_complex_unmqr against the product with the
// formed Q-hat, every side and op, C in a padded view; refused codes.
TEST(ComplexUnmqr, EverySideAndOpAgainstTheFormedQ)
{
    const size_t q = 70, k = 40, other = 9;
    CView a0 = make_view(q, k, ROW, complex_random(311));
    CQr f = complex_qr_of(a0);
    CView full = make_view(q, q, COL, [&](size_t i, size_t j) { return j < k ? f.f.at(i, j) : cplx(d(i == j ? 1.0 : 0.0), d(0.0)); });
    ASSERT_EQ(tandra_complex_ungqr(q, q, k, full.p(), full.rs, full.cs, f.tau.data()), 0);
    // The conjugate transpose as a matrix of its own, so the check of the op needs no special case
    // in the residual.
    CView fullh = make_view(q, q, ROW, [&](size_t i, size_t j) { return conj_of(full.at(j, i)); });
    for (int side : {TANDRA_LEFT, TANDRA_RIGHT})
        for (int trans : {(int)TANDRA_NOTRANS, (int)TANDRA_CONJTRANS}) {
            bool left = side == TANDRA_LEFT;
            size_t m = left ? q : other, n = left ? other : q;
            CView c0 = make_view(m, n, COL, complex_random(312));
            CView c = make_view(m, n, GENERAL, [&](size_t i, size_t j) { return c0.at(i, j); });
            ASSERT_EQ(tandra_complex_unmqr(side, trans, m, n, k, f.f.p(), f.f.rs, f.f.cs, f.tau.data(),
                                           c.p(), c.rs, c.cs), 0);
            EXPECT_TRUE(padding_intact(c));
            CView &op = trans == TANDRA_CONJTRANS ? fullh : full;
            double res = left ? product_residual(c, op, false, c0) : product_residual(c, c0, false, op);
            EXPECT_LE(res / frobenius(c0) / u2, 8.0 * (double)(q * k)) << side << trans;
            // With q = 70 and k = 40 this is about 439, against 22400 for the bound above it.
            EXPECT_LE(res / frobenius(c0) / u2, 8.0 * std::sqrt((double)(q * k)) + 16) << side << trans;
        }
    CView c = complex_identity(3);
    const tandra_complex *af = f.f.p();
    const tandra_complex *tau = f.tau.data();
    EXPECT_EQ(tandra_complex_unmqr(2, 0, 3, 3, 1, af, 1, 1, tau, c.p(), c.rs, c.cs), TANDRA_LINALG_EINVAL);
    // The plain transpose is a valid code for the real routine but is refused here, where the ops
    // are Q and its conjugate transpose.
    EXPECT_EQ(tandra_complex_unmqr(0, TANDRA_TRANS, 3, 3, 1, af, 1, 1, tau, c.p(), c.rs, c.cs), TANDRA_LINALG_EINVAL);
    // 4 reflectors are too many for an order of 3. The call uses the right side, so the limit is
    // checked against the columns of c.
    EXPECT_EQ(tandra_complex_unmqr(1, TANDRA_CONJTRANS, 3, 3, 4, af, 1, 1, tau, c.p(), c.rs, c.cs), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_complex_ungqr(3, 4, 1, c.p(), c.rs, c.cs, tau), TANDRA_LINALG_EINVAL);
    EXPECT_EQ(tandra_complex_ungqr(3, 2, 3, c.p(), c.rs, c.cs, tau), TANDRA_LINALG_EINVAL);
    EXPECT_TRUE(same_storage(c, complex_identity(3)));
}

// The exact solution by the real problem of twice the size that a complex
// one is: A = Ar + i Ai acts on (xr, xi) as [[Ar, -Ai], [Ai, Ar]], with the
// same 2-norms, so its least-squares and least-norm solutions are the
// complex ones.
std::vector<tandra_complex> exact_complex_least_squares(CView &a, CView &b)
{
    size_t m = a.rows, n = a.cols;
    // The doubled matrix keeps the shape: a wide 5x9 problem becomes 10x18 and still takes the
    // least-norm branch.
    View ar = make_view(2 * m, 2 * n, ROW, [&](size_t i, size_t j) {
        tandra_complex e = a.at(i % m, j % n);
        bool lower = i >= m, right = j >= n;
        // Equal flags mean a diagonal block, which holds Ar. Of the other two, the right one gets
        // -Ai and the lower one Ai. For m = 2 and n = 2, place (0, 3) is minus the imaginary part
        // of a(0, 1).
        return lower == right ? e.real : right ? tandra_neg(e.imag) : e.imag;
    });
    View br = make_view(2 * m, 1, ROW, [&](size_t i, size_t) { return i < m ? b.at(i, 0).real : b.at(i - m, 0).imag; });
    std::vector<tandra> xr = exact_least_squares(ar, br);
    std::vector<tandra_complex> x(n);
    // The solution has the real parts in its first n entries and the imaginary parts in the next
    // n.
    for (size_t j = 0; j < n; ++j)
        x[j] = cplx(xr[j], xr[n + j]);
    return x;
}

TEST(ComplexGels, AgainstTheExactSolutionTallAndWide)
{
    struct Case {
        const char *name;
        size_t m, n;
        CGen gen;
        double tol; // relative error of x, from the condition number
    };
    const Case cases[] = {
        {"hilbert 12x6", 12, 6, complex_hilbert, 1e-24},
        {"random 40x35", 40, 35, complex_random(321), 1e-29},
        {"square 8", 8, 8, complex_random(322), 1e-30},
        {"rank-1 update 20x10", 20, 10, rank1_update(323), 1e-29},
        {"wide 6x11", 6, 11, complex_random(324), 1e-30},
        {"wide hilbert 5x9", 5, 9, [](size_t i, size_t j) { return complex_hilbert(j, i); }, 1e-25},
    };
    for (const Case &c : cases) {
        size_t rows_b = std::max(c.m, c.n);
        CView a0 = make_view(c.m, c.n, ROW, c.gen);
        CView b0 = make_view(c.m, 1, COL, complex_random(325));
        CView a = make_view(c.m, c.n, GENERAL, [&](size_t i, size_t j) { return a0.at(i, j); });
        // In the wide cases the rows past m start as NaN in both parts, to show that they are
        // written and not read.
        CView b = make_view(rows_b, 1, REVERSED, [&](size_t i, size_t) { return i < c.m ? b0.at(i, 0) : cplx(d(qnan), d(qnan)); });
        ASSERT_EQ(tandra_complex_gels(c.m, c.n, 1, a.p(), a.rs, a.cs, b.p(), b.rs, b.cs), 0) << c.name;
        EXPECT_TRUE(padding_intact(a) && padding_intact(b)) << c.name;
        std::vector<tandra_complex> x = exact_complex_least_squares(a0, b0);
        double err = 0, size = 0;
        for (size_t j = 0; j < c.n; ++j) {
            // Subtracts as complex pairs and then measures, so the digits beyond double count in
            // the error.
            err = std::max(err, modulus1(tandra_complex_sub(b.at(j, 0), x[j])));
            size = std::max(size, modulus1(x[j]));
        }
        EXPECT_LE(err / size, c.tol) << c.name;
    }
}

TEST(ComplexGels, RankDeficientStatusAndEmptySizes)
{
    struct Case {
        const char *name;
        size_t m, n;
        std::vector<double> a; // row-major, the real and imaginary part of each element
        int status;
    };
    // In the NaN case the element 3 + NaN i sits in column 1, so the status is 1 although the real
    // parts are all finite. In the wide case the zero row gives status 1, as rows are counted
    // there.
    const Case cases[] = {
        {"zero column 2", 3, 2, {1, 1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0}, 2},
        {"zero matrix", 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"NaN imaginary part", 3, 2, {1, 0, 2, 0, 3, qnan, 4, 0, 5, 0, 6, 1}, 1},
        {"wide, zero row 1", 2, 3, {0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 3, 0}, 1},
    };
    for (const Case &c : cases) {
        CView a = make_view(c.m, c.n, GENERAL, [&](size_t i, size_t j) {
            // Two doubles make one element. In a 3x2 matrix the element (1, 0) starts at index 2 *
            // (1 * 2 + 0) = 4.
            return cplx(d(c.a[2 * (i * c.n + j)]), d(c.a[2 * (i * c.n + j) + 1]));
        });
        CView b = make_view(std::max(c.m, c.n), 2, GENERAL, complex_random(331));
        CView b0 = b;
        EXPECT_EQ(tandra_complex_gels(c.m, c.n, 2, a.p(), a.rs, a.cs, b.p(), b.rs, b.cs), c.status) << c.name;
        EXPECT_TRUE(same_storage(b, b0)) << c.name; // B untouched
        EXPECT_TRUE(padding_intact(a)) << c.name;
    }
    // no rows: x = 0; no columns or right-hand sides: nothing written
    CView b = make_view(3, 2, ROW, complex_random(332));
    tandra_complex dummy = cplx(d(5.0), d(5.0)), tau = dummy;
    // No equations and three unknowns: both solution columns have to become zero in both parts.
    EXPECT_EQ(tandra_complex_gels(0, 3, 2, &dummy, 1, 1, b.p(), b.rs, b.cs), 0);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 2; ++j)
            EXPECT_TRUE(is_zero(b.at(i, j).real) && is_zero(b.at(i, j).imag));
    // dummy and tau are single elements given for whole arrays. That is allowed because a zero
    // dimension or zero reflectors leave nothing to read or write there.
    EXPECT_EQ(tandra_complex_geqrf(0, 4, &dummy, 1, 1, &tau), 0);
    EXPECT_EQ(tandra_complex_geqrf(4, 0, &dummy, 1, 1, &tau), 0);
    EXPECT_EQ(tandra_complex_ungqr(4, 0, 0, &dummy, 1, 1, &tau), 0);
    EXPECT_EQ(tandra_complex_unmqr(TANDRA_LEFT, TANDRA_CONJTRANS, 3, 2, 0, &dummy, 1, 1, &tau, b.p(), b.rs, b.cs), 0);
    // C has no rows here while there are still two reflectors of order 3, so it is the empty C
    // that ends the work.
    EXPECT_EQ(tandra_complex_unmqr(TANDRA_RIGHT, TANDRA_NOTRANS, 0, 3, 2, &dummy, 1, 1, &tau, b.p(), b.rs, b.cs), 0);
    EXPECT_TRUE(same_bits(dummy, cplx(d(5.0), d(5.0))) && same_bits(tau, cplx(d(5.0), d(5.0))));
}

TEST(ComplexGeqrf, SameBitsAtEveryLevelAndThreadCount)
{
    const size_t m = 100, n = 70;
    CView a0 = make_view(m, n, COL, complex_random(341));
    CView b0 = make_view(m, 3, ROW, complex_random(342));
    CView first_f, first_q, first_x;
    for (int level : levels())
        for (int threads : {1, 2, 3}) {
            Setting s(level, threads);
            // Factors and forms Q under the current setting. The solve that follows runs its own
            // factorization on a fresh copy of a0.
            CQr f = complex_qr_of(a0);
            CView a = a0, x = b0;
            ASSERT_EQ(tandra_complex_gels(m, n, 3, a.p(), a.rs, a.cs, x.p(), x.rs, x.cs), 0);
            // The first combination supplies all three references; the others must match them to
            // the last bit.
            if (first_f.store.empty()) {
                first_f = f.f, first_q = f.q, first_x = x;
                continue;
            }
            EXPECT_TRUE(same_storage(f.f, first_f)) << level << " " << threads;
            EXPECT_TRUE(same_storage(f.q, first_q)) << level << " " << threads;
            EXPECT_TRUE(same_storage(x, first_x)) << level << " " << threads;
        }
}

} // namespace
