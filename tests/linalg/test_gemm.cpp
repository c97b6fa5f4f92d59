// tandra_gemm and tandra_gemv against the scalar loop of their contract: the
// same bits at every instruction-set level and thread count, for sizes that
// end inside and across the micro-tiles and the cache blocks, for row-major,
// column-major, transposed, general and negative strides, with special
// values, the alpha/beta special cases and C overlapping A or B.
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "linalg/linalg_util.hpp"

namespace {

using namespace lt;

// The contract's loop, written out.
void reference_gemm(tandra alpha, View &a, View &b, tandra beta, View &c, size_t k)
{
    for (size_t i = 0; i < c.rows; ++i)
        for (size_t j = 0; j < c.cols; ++j) {
            tandra s = d(0.0);
            if (!is_zero(alpha))
                for (size_t p = 0; p < k; ++p)
                    s = tandra_add(s, tandra_mul(a.at(i, p), b.at(p, j)));
            tandra r = is_one(alpha) ? s : tandra_mul(alpha, s);
            if (!is_zero(beta))
                r = tandra_add(r, is_one(beta) ? c.at(i, j) : tandra_mul(beta, c.at(i, j)));
            c.at(i, j) = r;
        }
}

int call_gemm(tandra alpha, View &a, View &b, tandra beta, View &c, size_t k)
{
    return tandra_gemm(c.rows, c.cols, k, alpha, a.p(), a.rs, a.cs, b.p(), b.rs, b.cs, beta,
                       c.p(), c.rs, c.cs);
}

struct Shape {
    size_t m, n, k;
};

// Sizes that end inside a micro-tile at every level (mr 4, nr 4/8/16),
// cross the cache blocks (96 x 128 x 256) and so spread over threads.
const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> v = [] {
        std::vector<Shape> s = {{0, 5, 3}, {5, 0, 3}, {4, 4, 0}, {1, 1, 1}, {67, 67, 67},
                                {97, 129, 3}, {200, 150, 67}, {5, 17, 300}, {100, 20, 513}};
        for (size_t m : {1, 2, 3, 5, 7, 8, 15, 17, 33})
            for (size_t n : {1, 3, 4, 9, 16, 31, 65})
                s.push_back({m, n, (m * 7 + n * 3) % 68});
        return s;
    }();
    return v;
}

TEST(Gemm, BitsOfTheScalarLoopAtEveryLevelAndThreadCount)
{
    std::mt19937_64 rng(24);
    const Layout layouts[][3] = {{ROW, ROW, ROW}, {COL, COL, COL}, {ROW, COL, GENERAL},
                                 {COL, ROW, REVERSED}, {GENERAL, REVERSED, COL}};
    for (const Shape &sh : shapes()) {
        int li = 0;
        for (const auto &lay : layouts) {
            ++li;
            View a = make_view(sh.m, sh.k, lay[0], [&](size_t, size_t) { return random_entry(rng); });
            View b = make_view(sh.k, sh.n, lay[1], [&](size_t, size_t) { return random_entry(rng); });
            View c0 = make_view(sh.m, sh.n, lay[2], [&](size_t, size_t) { return random_entry(rng); });
            tandra alpha = random_entry(rng), beta = random_entry(rng);
            View expect = c0;
            reference_gemm(alpha, a, b, beta, expect, sh.k);
            for (int level : levels())
                for (int threads : {1, 2, 3}) {
                    Setting s(level, threads);
                    View c = c0;
                    ASSERT_EQ(call_gemm(alpha, a, b, beta, c, sh.k), 0);
                    ASSERT_TRUE(same_storage(c, expect))
                        << sh.m << "x" << sh.n << "x" << sh.k << " layout " << li << " level "
                        << level << " threads " << threads;
                }
        }
    }
}

// Infinities, NaN, factors above the exact product's split guard, sums
// and products past 2^1023, subnormals and pairs out of normal form: the
// elements the kernel hands back to the scalar loop.
const std::vector<tandra> &special_entries()
{
    static const std::vector<tandra> v = {
        d(inf), d(-inf), d(qnan), d(1.0, qnan), d(1e300, 1e284), d(-7e299),
        d(0x1.fffffffffffffp+1023), d(0x1p1022, 0x1p968), d(1e-310, 1e-320), d(5e-324),
        d(1.0, 1.0), d(0.0, -5e-324), d(-0.0), d(1e200), d(1e-200), d(3.0, 1e30)};
    return v;
}

TEST(Gemm, SpecialValuesGiveTheScalarLoopsBits)
{
    const std::vector<tandra> &specials = special_entries();
    std::mt19937_64 rng(7);
    for (int round = 0; round < 40; ++round) {
        // every fourth round one column: the one-column kernel from 8 or 16 rows
        size_t m = 9 + rng() % 20, n = round % 4 == 1 ? 1 : 9 + rng() % 40, k = 1 + rng() % 30;
        auto fill = [&](size_t, size_t) {
            return rng() % 6 == 0 ? specials[rng() % specials.size()] : random_entry(rng);
        };
        View a = make_view(m, k, ROW, fill), b = make_view(k, n, COL, fill);
        View c0 = make_view(m, n, ROW, fill);
        tandra alpha = round % 3 ? random_entry(rng) : d(1.0);
        tandra beta = round % 4 ? random_entry(rng) : d(1.0);
        View expect = c0;
        reference_gemm(alpha, a, b, beta, expect, k);
        for (int level : levels()) {
            Setting s(level, 2);
            View c = c0;
            ASSERT_EQ(call_gemm(alpha, a, b, beta, c, k), 0);
            ASSERT_TRUE(same_storage(c, expect)) << "round " << round << " level " << level;
        }
    }
}

// beta zero: C is not read (NaN there disappears); alpha zero: A and B are
// not read; alpha one and beta one skip their products; k = 0 gives
// alpha * 0 + beta C.
TEST(Gemm, AlphaBetaSpecialCases)
{
    std::mt19937_64 rng(3);
    struct Case {
        tandra alpha, beta;
        bool nan_in_c, nan_in_ab;
        size_t k;
    };
    const Case cases[] = {
        {d(2.5, 1e-17), d(0.0), true, false, 13},  {d(2.5), d(-0.0, 0.0), true, false, 13},
        {d(0.0), d(3.0), false, true, 13},          {d(-0.0), d(0.0), true, true, 13},
        {d(1.0), d(1.0), false, false, 13},         {d(1.0), d(-1.0), false, false, 13},
        {d(3.0), d(0.5), false, false, 0},          {d(inf), d(1.0), false, false, 0},
    };
    for (const Case &cs : cases) {
        size_t m = 21, n = 19;
        View a = make_view(m, cs.k, ROW, [&](size_t i, size_t) {
            return cs.nan_in_ab && i == 3 ? d(qnan) : random_entry(rng);
        });
        View b = make_view(cs.k, n, ROW, [&](size_t, size_t) { return random_entry(rng); });
        View c0 = make_view(m, n, ROW, [&](size_t i, size_t) {
            return cs.nan_in_c && i == 5 ? d(qnan, qnan) : random_entry(rng);
        });
        View expect = c0;
        reference_gemm(cs.alpha, a, b, cs.beta, expect, cs.k);
        for (int level : levels()) {
            Setting s(level, 1);
            View c = c0;
            ASSERT_EQ(call_gemm(cs.alpha, a, b, cs.beta, c, cs.k), 0);
            ASSERT_TRUE(same_storage(c, expect)) << "level " << level;
            // the NaN placed in an operand that is not read leaves no trace
            if (is_zero(cs.beta) || (is_zero(cs.alpha) && !cs.nan_in_c))
                for (size_t i = 0; i < m; ++i)
                    for (size_t j = 0; j < n; ++j)
                        ASSERT_FALSE(std::isnan(tt::hi_of(c.at(i, j)))) << i << "," << j;
        }
    }
}

// C overlapping A or B: the result of reading A and B first.
TEST(Gemm, OverlapWithAOrBReadsTheOperandsFirst)
{
    std::mt19937_64 rng(11);
    const size_t n = 37;
    View x = make_view(n, n, ROW, [&](size_t, size_t) { return random_entry(rng); });
    View y = make_view(n, n, COL, [&](size_t, size_t) { return random_entry(rng); });
    tandra alpha = random_entry(rng), beta = random_entry(rng);
    // C = A: x <- alpha x y + beta x
    View copy = x, expect = x;
    reference_gemm(alpha, copy, y, beta, expect, n);
    View c = x;
    ASSERT_EQ(tandra_gemm(n, n, n, alpha, c.p(), c.rs, c.cs, y.p(), y.rs, y.cs, beta, c.p(),
                          c.rs, c.cs), 0);
    EXPECT_TRUE(same_storage(c, expect));
    // C = B, and C = A = B: x <- x x
    copy = x, expect = x;
    reference_gemm(d(1.0), copy, copy, d(0.0), expect, n);
    c = x;
    ASSERT_EQ(tandra_gemm(n, n, n, d(1.0), c.p(), c.rs, c.cs, c.p(), c.rs, c.cs, d(0.0), c.p(),
                          c.rs, c.cs), 0);
    EXPECT_TRUE(same_storage(c, expect));
    // B the transpose of C: the same memory with the strides exchanged
    expect = x;
    View bt = x;
    std::swap(bt.rs, bt.cs);
    reference_gemm(alpha, y, bt, beta, expect, n);
    c = x;
    ASSERT_EQ(tandra_gemm(n, n, n, alpha, y.p(), y.rs, y.cs, c.p(), c.cs, c.rs, beta, c.p(),
                          c.rs, c.cs), 0);
    EXPECT_TRUE(same_storage(c, expect));
}

// One triangle of the product with the transpose: the gemm loop's bits on
// it (the upper one as the lower of C^T), the other triangle not read
// (NaN there) and not written, and C overlapping A.
TEST(Syrk, TriangleHasTheLoopsBitsAndTheOtherIsUntouched)
{
    std::mt19937_64 rng(13);
    for (int uplo : {TANDRA_LOWER, TANDRA_UPPER})
        for (size_t n : {1, 5, 64, 65, 150})
            for (size_t k : {0, 3, 70}) {
                View a = make_view(n, k, COL, [&](size_t, size_t) { return random_entry(rng); });
                auto in_triangle = [&](size_t i, size_t j) { return uplo == TANDRA_LOWER ? i >= j : i <= j; };
                View c0 = make_view(n, n, GENERAL, [&](size_t i, size_t j) {
                    return in_triangle(i, j) ? random_entry(rng) : d(qnan);
                });
                tandra alpha = random_entry(rng), beta = random_entry(rng);
                // expected: the loop on A and B = A^T (lower), on C^T (upper)
                View expect = c0, at = a;
                std::swap(at.rs, at.cs);
                if (uplo == TANDRA_UPPER)
                    std::swap(expect.rs, expect.cs);
                View full = expect;
                reference_gemm(alpha, a, at, beta, full, k);
                for (size_t i = 0; i < n; ++i)
                    for (size_t j = 0; j <= i; ++j)
                        expect.at(i, j) = full.at(i, j);
                if (uplo == TANDRA_UPPER)
                    std::swap(expect.rs, expect.cs);
                for (int level : levels()) {
                    Setting s(level, 2);
                    View c = c0;
                    ASSERT_EQ(tandra_syrk(uplo, n, k, alpha, a.p(), a.rs, a.cs, beta, c.p(), c.rs,
                                          c.cs), 0);
                    ASSERT_TRUE(same_storage(c, expect)) << uplo << " " << n << "x" << k;
                }
            }
    tandra one = d(1.0);
    EXPECT_EQ(tandra_syrk(5, 1, 1, one, &one, 1, 1, one, &one, 1, 1), TANDRA_LINALG_EINVAL);
}

TEST(Gemv, IsTheProductWithOneColumn)
{
    std::mt19937_64 rng(5);
    for (size_t m : {0, 1, 7, 33, 130})
        for (size_t n : {0, 1, 9, 70}) {
            View a = make_view(m, n, COL, [&](size_t, size_t) { return random_entry(rng); });
            View x = make_view(n, 1, GENERAL, [&](size_t, size_t) { return random_entry(rng); });
            View y0 = make_view(m, 1, REVERSED, [&](size_t, size_t) { return random_entry(rng); });
            tandra alpha = random_entry(rng), beta = random_entry(rng);
            View expect = y0;
            reference_gemm(alpha, a, x, beta, expect, n);
            for (int level : levels()) {
                Setting s(level, 2);
                View y = y0;
                ASSERT_EQ(tandra_gemv(m, n, alpha, a.p(), a.rs, a.cs, x.p(), x.rs, beta, y.p(),
                                      y.rs), 0);
                ASSERT_TRUE(same_storage(y, expect)) << m << "x" << n << " level " << level;
            }
        }
}

// Several user threads at once (the pool serves one call, the others run
// alone) all get the bits of the serial call.
TEST(Gemm, ConcurrentCallersGetTheSameBits)
{
    std::mt19937_64 rng(9);
    const size_t m = 150, n = 140, k = 60;
    View a = make_view(m, k, ROW, [&](size_t, size_t) { return random_entry(rng); });
    View b = make_view(k, n, ROW, [&](size_t, size_t) { return random_entry(rng); });
    View c0 = make_view(m, n, ROW, [&](size_t, size_t) { return random_entry(rng); });
    View expect = c0;
    reference_gemm(d(1.0), a, b, d(1.0), expect, k);
    tandra_linalg_set_threads(2);
    std::vector<View> results(4, c0);
    std::vector<std::thread> callers;
    for (auto &c : results)
        callers.emplace_back([&] {
            for (int rep = 0; rep < 3; ++rep) {
                View mine = c0;
                call_gemm(d(1.0), a, b, d(1.0), mine, k);
                c = mine;
            }
        });
    for (auto &t : callers)
        t.join();
    tandra_linalg_set_threads(0);
    for (const auto &c : results)
        EXPECT_TRUE(same_storage(c, expect));
}

TEST(LinalgThreads, SetAndDefault)
{
    int def = tandra_linalg_set_threads(0);
    EXPECT_GE(def, 1);
    EXPECT_EQ(tandra_linalg_threads(), def);
    EXPECT_EQ(tandra_linalg_set_threads(3), 3);
    EXPECT_EQ(tandra_linalg_threads(), 3);
    EXPECT_EQ(tandra_linalg_set_threads(-5), def);
}

// ---- complex product -------------------------------------------------------------------

tandra_complex cplx(tandra re, tandra im)
{
    tandra_complex z;
    z.real = re, z.imag = im;
    return z;
}

bool c_is_zero(tandra_complex x) { return is_zero(x.real) && is_zero(x.imag); }
bool c_is_one(tandra_complex x) { return is_one(x.real) && is_zero(x.imag); }

// The contract's loop of tandra_complex_gemm, written out.
void reference_complex_gemm(tandra_complex alpha, CView &a, CView &b, tandra_complex beta, CView &c,
                            size_t k)
{
    for (size_t i = 0; i < c.rows; ++i)
        for (size_t j = 0; j < c.cols; ++j) {
            tandra_complex s = cplx(d(0.0), d(0.0));
            if (!c_is_zero(alpha))
                for (size_t p = 0; p < k; ++p)
                    s = tandra_complex_add(s, tandra_complex_mul(a.at(i, p), b.at(p, j)));
            tandra_complex r = c_is_one(alpha) ? s : tandra_complex_mul(alpha, s);
            if (!c_is_zero(beta))
                r = tandra_complex_add(r, c_is_one(beta) ? c.at(i, j) : tandra_complex_mul(beta, c.at(i, j)));
            c.at(i, j) = r;
        }
}

int call_complex_gemm(tandra_complex alpha, CView &a, CView &b, tandra_complex beta, CView &c, size_t k)
{
    return tandra_complex_gemm(c.rows, c.cols, k, alpha, a.p(), a.rs, a.cs, b.p(), b.rs, b.cs, beta, c.p(),
                               c.rs, c.cs);
}

// Sizes end inside the kernel's tiles (4 x 2, 4 x 4, 4 x 8) and cross the
// blocks (32 x 32, slices of 128 values of p); the larger ones run on
// several threads.
TEST(ComplexGemm, BitsOfTheScalarLoopAtEveryLevelThreadCountAndAlphaBeta)
{
    std::mt19937_64 rng(240);
    auto entry = [&](size_t, size_t) { return cplx(random_entry(rng), random_entry(rng)); };
    const Shape sizes[] = {{0, 3, 2},    {3, 0, 2},     {4, 5, 0},     {1, 1, 1},   {7, 5, 9},
                           {3, 17, 1},   {33, 65, 17},  {67, 40, 50},  {67, 67, 67}, {35, 9, 131},
                           {5, 33, 259}, {21, 1, 9},    {70, 1, 131}}; // one column: its own kernel
    const Layout layouts[][3] = {{ROW, COL, GENERAL}, {COL, REVERSED, ROW}, {GENERAL, ROW, REVERSED},
                                 {COL, COL, COL}};
    const tandra_complex special[] = {cplx(d(1.0), d(0.0)), cplx(d(0.0), d(-0.0)), cplx(d(0.0), d(1.0))};
    int round = 0;
    for (const Shape &sh : sizes)
        for (const auto &lay : layouts) {
            ++round;
            CView a = make_view(sh.m, sh.k, lay[0], entry);
            CView b = make_view(sh.k, sh.n, lay[1], entry);
            CView c0 = make_view(sh.m, sh.n, lay[2], entry);
            // random alpha and beta, then one, zero and i in turn
            tandra_complex alpha = round % 4 == 0 ? special[(round / 4) % 3] : entry(0, 0);
            tandra_complex beta = round % 5 == 0 ? special[(round / 5) % 3] : entry(0, 0);
            CView expect = c0;
            reference_complex_gemm(alpha, a, b, beta, expect, sh.k);
            for (int level : levels())
                for (int threads : {1, 2, 3}) {
                    Setting s(level, threads);
                    CView c = c0;
                    ASSERT_EQ(call_complex_gemm(alpha, a, b, beta, c, sh.k), 0);
                    ASSERT_TRUE(same_storage(c, expect)) << sh.m << "x" << sh.n << "x" << sh.k << " round "
                                                         << round << " level " << level << " threads " << threads;
                }
        }
    // beta zero: C not read (NaN there is ignored); C = A in place
    const size_t n = 9;
    CView x = make_view(n, n, ROW, entry), y = make_view(n, n, COL, entry);
    CView nan_c = make_view(n, n, ROW, [](size_t, size_t) { return cplx(d(qnan), d(qnan)); });
    CView expect = nan_c;
    reference_complex_gemm(cplx(d(1.0), d(0.0)), x, y, cplx(d(0.0), d(0.0)), expect, n);
    ASSERT_EQ(tandra_complex_gemm(n, n, n, cplx(d(1.0), d(0.0)), x.p(), x.rs, x.cs, y.p(), y.rs, y.cs,
                                  cplx(d(-0.0), d(0.0)), nan_c.p(), nan_c.rs, nan_c.cs), 0);
    EXPECT_TRUE(same_storage(nan_c, expect));
    tandra_complex alpha = entry(0, 0), beta = entry(0, 0);
    CView copy = x;
    expect = x;
    reference_complex_gemm(alpha, copy, y, beta, expect, n);
    ASSERT_EQ(tandra_complex_gemm(n, n, n, alpha, x.p(), x.rs, x.cs, y.p(), y.rs, y.cs, beta, x.p(), x.rs,
                                  x.cs), 0);
    EXPECT_TRUE(same_storage(x, expect));
    // C = B, and B the transpose of C (the same memory, strides exchanged)
    copy = y;
    expect = y;
    reference_complex_gemm(alpha, x, copy, beta, expect, n);
    ASSERT_EQ(tandra_complex_gemm(n, n, n, alpha, x.p(), x.rs, x.cs, y.p(), y.rs, y.cs, beta, y.p(), y.rs,
                                  y.cs), 0);
    EXPECT_TRUE(same_storage(y, expect));
    CView yt = y;
    std::swap(yt.rs, yt.cs);
    expect = y;
    reference_complex_gemm(alpha, x, yt, beta, expect, n);
    ASSERT_EQ(tandra_complex_gemm(n, n, n, alpha, x.p(), x.rs, x.cs, y.p(), y.cs, y.rs, beta, y.p(), y.rs,
                                  y.cs), 0);
    EXPECT_TRUE(same_storage(y, expect));
}

// Each part of an entry special with some probability (the real product's
// table), so that a single product, difference or sum of a term can
// overflow or turn NaN while the other part stays finite; alpha and beta
// with NaN, infinite and signed zero parts; and products of signed zeros
// only (the sums' signs).
TEST(ComplexGemm, SpecialValuesGiveTheScalarLoopsBits)
{
    const std::vector<tandra> &specials = special_entries();
    std::mt19937_64 rng(70);
    auto part = [&](int odds) { return rng() % odds == 0 ? specials[rng() % specials.size()] : random_entry(rng); };
    auto zero = [&] { return d(rng() % 2 ? 0.0 : -0.0); };
    const tandra_complex scales[] = {cplx(d(1.0), d(0.0)),   cplx(d(-0.0), d(0.0)), cplx(d(qnan), d(0.0)),
                                     cplx(d(0.0), d(inf)),   cplx(d(-inf), d(2.0)), cplx(d(1.0), d(-0.0)),
                                     cplx(d(0.0), d(-1.0)),  cplx(d(1e300), d(1e-300))};
    for (int round = 0; round < 48; ++round) {
        // every fourth round one column (the one-column kernel from 4, 8 or 16 rows)
        size_t m = 5 + rng() % 30, n = round % 4 == 2 ? 1 : 3 + rng() % 40, k = 1 + rng() % 40;
        const bool zeros = round % 8 == 7;
        const int odds = round % 2 ? 5 : 12;
        auto fill = [&](size_t, size_t) { return zeros ? cplx(zero(), zero()) : cplx(part(odds), part(odds)); };
        CView a = make_view(m, k, round % 3 ? ROW : COL, fill), b = make_view(k, n, round % 4 ? COL : GENERAL, fill);
        CView c0 = make_view(m, n, ROW, fill);
        auto scale = [&] {
            return rng() % 3 ? cplx(random_entry(rng), random_entry(rng)) : scales[rng() % std::size(scales)];
        };
        tandra_complex alpha = scale(), beta = scale();
        CView expect = c0;
        reference_complex_gemm(alpha, a, b, beta, expect, k);
        for (int level : levels()) {
            Setting s(level, 1 + round % 3);
            CView c = c0;
            ASSERT_EQ(call_complex_gemm(alpha, a, b, beta, c, k), 0);
            ASSERT_TRUE(same_storage(c, expect)) << "round " << round << " level " << level;
        }
    }
    // One term's product past DBL_MAX in one part only, its factors below
    // the split guard (so the kernel runs): the scalar loop's sum is that
    // part infinite (the direct path's would be NaN), the other finite.
    CView a = make_view(8, 5, ROW, [&](size_t, size_t) { return cplx(random_entry(rng), random_entry(rng)); });
    CView b = make_view(5, 8, COL, [&](size_t, size_t) { return cplx(random_entry(rng), random_entry(rng)); });
    a.at(1, 2) = cplx(d(0x1p990), d(0.0)), b.at(2, 3) = cplx(d(0x1p40), d(0.0));
    a.at(6, 0) = cplx(d(0.0), d(-0x1p990)), b.at(0, 4) = cplx(d(0x1p40), d(0.0));
    CView c0 = make_view(8, 8, ROW, [](size_t, size_t) { return cplx(d(0.0), d(0.0)); });
    CView expect = c0;
    reference_complex_gemm(cplx(d(1.0), d(0.0)), a, b, cplx(d(0.0), d(0.0)), expect, 5);
    ASSERT_EQ(tt::hi_of(expect.at(1, 3).real), inf);
    ASSERT_TRUE(std::isfinite(tt::hi_of(expect.at(1, 3).imag)));
    ASSERT_EQ(tt::hi_of(expect.at(6, 4).imag), -inf);
    ASSERT_TRUE(std::isfinite(tt::hi_of(expect.at(6, 4).real)));
    for (int level : levels()) {
        Setting s(level, 1);
        CView c = c0;
        ASSERT_EQ(call_complex_gemm(cplx(d(1.0), d(0.0)), a, b, cplx(d(0.0), d(0.0)), c, 5), 0);
        EXPECT_TRUE(same_storage(c, expect)) << "level " << level;
    }
}

// A single column of C is the loop run directly, four rows side by side, in
// blocks of rows over the threads: rows that end inside a group of four, a
// product large enough to leave the serial size (230 x 517 terms), and the
// update form of the factorizations through getrf's one-column panels.
TEST(Gemm, OneColumnHasTheLoopsBitsOnEveryThreadCount)
{
    std::mt19937_64 rng(31);
    for (size_t m : {1, 2, 5, 230}) {
        const size_t k = 517;
        View a = make_view(m, k, ROW, [&](size_t, size_t) { return random_entry(rng); });
        View b = make_view(k, 1, REVERSED, [&](size_t, size_t) { return random_entry(rng); });
        View c0 = make_view(m, 1, GENERAL, [&](size_t, size_t) { return random_entry(rng); });
        tandra alpha = random_entry(rng), beta = random_entry(rng);
        View expect = c0;
        reference_gemm(alpha, a, b, beta, expect, k);
        for (int level : levels())
            for (int threads : {1, 2, 3}) {
                Setting s(level, threads);
                View c = c0;
                ASSERT_EQ(call_gemm(alpha, a, b, beta, c, k), 0);
                ASSERT_TRUE(same_storage(c, expect)) << m << " rows, level " << level << " threads " << threads;
            }
    }
}

} // namespace
