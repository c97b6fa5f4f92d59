// The array layer against the scalar functions: every output element has the
// scalar function's bits, at every instruction-set level this machine has,
// for every tail length, with special values, subnormals and pairs out of
// normal form mixed in; strided, broadcast, unaligned and in-place operands;
// reductions in their documented order, the same bits on every level, and
// within their error bounds of an MPFR sum; the complex operations against
// the class layer's complex functions.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tandra.h"
#include "tandra_array.h"
#include "tandra_array.hpp"
#include "tandra_complex.hpp"
#include "tandra_math.h"
#include "tandra_utils.h"
#include "test_util.hpp"

// std::vector<tandra> drops the vector type's alignment attribute; the
// allocator aligns to 16 bytes anyway.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace {

using tt::from_bits;
using tt::to_bits;

// ---- inputs ------------------------------------------------------------------

// Where an operation's interesting arguments live: high words with binary
// exponents in [emin, emax), and the share of special values.
struct Domain {
    // The exponent range binds the random draws of random_value only. A special value is returned
    // before the range is looked at, so an operation whose domain is [-30, 30) still meets
    // infinities, 1e300 and subnormals.
    int emin, emax;
    // Applied by taking tandra_abs of a random draw. Special values skip that step, so the sqrt
    // and log rows marked positive still see -1.0, -0.0 and -inf among their arguments.
    bool positive_only;
    // Leave out pairs with a finite high word over a NaN or infinite low
    // word.  (Introduced while tandra_log1p, tandra_log2 and tandra_log10
    // crashed on them; they no longer do, and the logarithm family's rows
    // take such pairs again.)
    bool finite_lo = false;
};

// The values every input array mixes in: zeros, infinities, NaNs, the
// subnormal and normal extremes, pairs out of normal form (a low word as big
// as the high word, a zero high word under a nonzero low word, a NaN or
// infinite low word) and the odd low words near integers.
const std::vector<tandra> &specials()
{
    // Built on the first call and shared by reference afterwards. random_value picks an entry by
    // rng() modulo the list's size, so adding or removing one changes the arguments that the fixed
    // seeds produce in the tests below.
    static const std::vector<tandra> v = {
        d(0.0), d(-0.0), d(inf), d(-inf), d(qnan), d(-qnan), d(1.0, qnan), d(1.0, inf),
        d(0.0, -0.0), d(-0.0, 1e-300), d(0.0, -5e-324), d(5e-324), d(-4.9e-322),
        d(0x1p-1022, 5e-324), d(0x1.fffffffffffffp+1023, 0x1p970), d(-0x1.fffffffffffffp+1023),
        d(0x1p1023, -0x1p969), d(1e300, 1e300), d(1.0, 1.0), d(1.0, -0.75), d(3.0, 1e30),
        d(0x1p53, 1.0), d(0x1p53, -1.0), d(0x1p60, 3.0), d(-2.5, 0.0), d(2.5, -1e-20),
        d(0.5, -1e-20), d(1.0), d(-1.0), d(1.0, 1e-17), d(-1.0, -1e-17), d(1.0, -1e-17),
        d(710.0), d(-745.5), d(709.8), d(-709.8), d(1e22, 1e5), d(-1e22, 1.5e5),
        d(3.141592653589793, 1.2246467991473532e-16), d(1.5707963267948966, 6.123233995736766e-17),
        d(1e-310, 1e-320), d(0x1p-960, 0x1p-1020), d(0x1p1022, 0x1p968), d(7.0, 0.0),
        d(1e-4, 1e-21), d(-1e-4, 0.0), d(0.9999999999999999, 5e-17), d(1e17, -1.0),
        d(0.5, -0x1p-60), d(0.5, 0x1p-60), d(2.0, -0x1p-55), d(2.0, 0x1p-52), d(1.0, 0x1p-53),
        d(1.0, -0x1.0000000000001p-53),
    };
    return v;
}

// Draws one argument: about one in eight comes from specials(), the rest from tt::random_dd over
// the domain's exponents. The result depends on the generator's state alone, which lets the tests
// repeat the same arguments at another level by seeding again.
tandra random_value(std::mt19937_64 &rng, const Domain &dom)
{
    if (rng() % 8 == 0) {
        const auto &s = specials();
        tandra x = s[rng() % s.size()];
        // Draws again while the pair has a finite high word over a non-finite low word, such as
        // (1.0, NaN). Entries like inf or NaN in the high word pass, since their high word is not
        // finite, and the many ordinary entries guarantee that the loop ends.
        while (dom.finite_lo && std::isfinite(tt::hi_of(x)) && !std::isfinite(tt::lo_of(x)))
            x = s[rng() % s.size()];
        return x;
    }
    tandra x = tt::random_dd(rng, dom.emin, dom.emax);
    if (dom.positive_only)
        x = tandra_abs(x);
    return x;
}

// Fills the array in index order from the caller's generator, so successive calls give different
// data. With n = 0 the generator is left untouched and the result is empty.
std::vector<tandra> random_array(std::mt19937_64 &rng, size_t n, const Domain &dom)
{
    std::vector<tandra> v(n);
    for (auto &x : v)
        x = random_value(rng, dom);
    return v;
}

// Keeps the high word of each draw and drops the low one. A special such as (1.0, NaN) therefore
// becomes the plain double 1.0, while infinities, NaNs and signed zeros in the high word come
// through.
std::vector<double> random_doubles(std::mt19937_64 &rng, size_t n, const Domain &dom)
{
    std::vector<double> v(n);
    for (auto &x : v)
        x = tt::hi_of(random_value(rng, dom));
    return v;
}

std::string bits(tandra x) { return tt::bits_str(x); }

// The same bits in both words, where a NaN matches any NaN: which operand's
// NaN an instruction passes on (and so its sign) depends on the operand order
// the compiler picks for a commutative operation, in the scalar functions'
// inlined copies as much as in the kernels.
bool same_word(double a, double b) { return (a != a && b != b) || to_bits(a) == to_bits(b); }
// Both words have to agree. A NaN high word does not excuse the low word: (NaN, 0.0) and (NaN,
// NaN) differ. Zeros are told apart by sign, because same_word compares bit patterns for anything
// but a pair of NaNs.
bool same_bits(tandra a, tandra b)
{
    return same_word(tt::hi_of(a), tt::hi_of(b)) && same_word(tt::lo_of(a), tt::lo_of(b));
}

// The levels to run: every level this CPU has.
std::vector<int> levels()
{
    // Steps through the level numbers by one, so the level constants have to be consecutive
    // integers from TANDRA_LEVEL_SSE2 upwards. The baseline runs first and the machine's best
    // level last.
    std::vector<int> v;
    for (int l = TANDRA_LEVEL_SSE2; l <= tandra_array_max_level(); ++l)
        v.push_back(l);
    return v;
}

// Restores the best level when a test ends.
struct LevelScope {
    // Uses EXPECT_EQ because a fatal ASSERT_ returns from a void function and cannot be used in a
    // constructor. A refused level is thus reported, and the test body goes on at whatever level
    // is in force.
    explicit LevelScope(int level) { EXPECT_EQ(tandra_array_set_level(level), level); }
    // Runs on early exits too, which matters because a failed ASSERT_ returns from the middle of
    // the loops. It sets the machine's best level, not the level found at construction, so nested
    // scopes would not restore the outer one.
    ~LevelScope() { tandra_array_set_level(tandra_array_max_level()); }
};

// Lengths that exercise every tail of every vector width and block, and a
// long one across several blocks.
std::vector<size_t> lengths()
{
    // The list starts with 0, so every caller has to cope with empty arrays. Lengths 0 to 67 go
    // one step past 64 plus a tail of two, and a test that uses one generator for the whole list
    // gets new data at each length.
    std::vector<size_t> v;
    for (size_t n = 0; n <= 67; ++n)
        v.push_back(n);
    v.push_back(1000);
    return v;
}

// ---- the operation tables -------------------------------------------------------

struct UnaryOp {
    // The name appears in failure messages, where it is the only thing that tells the rows of a
    // table apart. Rows for the same operation with other domains carry the same name.
    const char *name;
    void (*array)(const tandra *, tandra *, size_t);
    // The arguments are input pointer and byte stride, output pointer and byte stride, then the
    // element count. Strides are in bytes, so contiguous pairs have a stride of 16, and for a
    // negative stride the pointer is to element 0, the highest in memory.
    void (*strided)(const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
    tandra (*scalar)(tandra);
    // Used by the contiguous test alone. The strided and in-place tests feed one shared array to
    // the whole table, drawn from moderate_finite_lo, so a row's own domain has no effect there.
    Domain dom;
};

// Describes one two-operand operation in three forms that must agree bit for bit: contiguous,
// strided, and the scalar function that supplies the expected value. Each operand has its own
// domain because pow, for one, needs a positive base but takes an exponent of either sign.
struct BinaryOp {
    const char *name;
    void (*array)(const tandra *, const tandra *, tandra *, size_t);
    void (*strided)(const void *, ptrdiff_t, const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
    tandra (*scalar)(tandra, tandra);
    Domain dom_a, dom_b;
};

// The array forms take plain doubles as second operand while the scalar form takes two pairs. The
// tests widen the double with tandra_from_double before the scalar call, so the kernels must give
// the bits of that widened operation even if they use a shorter path.
struct BinaryDoubleOp {
    const char *name;
    void (*array)(const tandra *, const double *, tandra *, size_t);
    void (*strided)(const void *, ptrdiff_t, const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
    tandra (*scalar)(tandra, tandra);
};

// Results are mask bytes. The scalar predicate may return any nonzero value for true, so the tests
// reduce it to 1 or 0, whereas the array functions have to store exactly 1 or 0.
struct CompareOp {
    const char *name;
    void (*array)(const tandra *, const tandra *, unsigned char *, size_t);
    void (*strided)(const void *, ptrdiff_t, const void *, ptrdiff_t, unsigned char *, ptrdiff_t,
                    size_t);
    int (*scalar)(tandra, tandra);
};

// The one-operand counterpart of CompareOp, with the same rule for the mask bytes. It carries no
// domain, since the tests run it on the operands already drawn for the comparisons.
struct ClassifyOp {
    const char *name;
    void (*array)(const tandra *, unsigned char *, size_t);
    void (*strided)(const void *, ptrdiff_t, unsigned char *, ptrdiff_t, size_t);
    int (*scalar)(tandra);
};

const Domain wide{-1074, 1024, false};
const Domain moderate{-60, 60, false};
const Domain moderate_finite_lo{-60, 60, false, true}; // for every unary operation at once

#define UNARY(op, dom) {#op, tandra_array_##op, tandra_array_##op##_strided, [](tandra x) { return tandra_##op(x); }, dom}
const UnaryOp unary_ops[] = {
    UNARY(neg, wide), UNARY(abs, wide), UNARY(sqrt, (Domain{-1074, 1024, true})),
    UNARY(exp, (Domain{-40, 10, false})), UNARY(log, (Domain{-1074, 1024, true})),
    UNARY(sin, (Domain{-30, 30, false})), UNARY(cos, (Domain{-30, 30, false})),
    UNARY(tan, (Domain{-30, 30, false})), UNARY(atan, moderate),
    UNARY(asin, (Domain{-40, 1, false})), UNARY(acos, (Domain{-40, 1, false})),
    UNARY(sinh, (Domain{-20, 10, false})), UNARY(cosh, (Domain{-20, 10, false})),
    UNARY(tanh, (Domain{-20, 6, false})), UNARY(floor, moderate), UNARY(ceil, moderate),
    UNARY(trunc, moderate), UNARY(round, moderate), UNARY(rint, moderate), UNARY(expm1, (Domain{-60, 10, false})),
    UNARY(exp2, (Domain{-60, 11, false})), UNARY(log1p, (Domain{-60, 30, false})),
    UNARY(log2, (Domain{-1074, 1024, true})), UNARY(log10, (Domain{-1074, 1024, true})),
    UNARY(cbrt, wide), UNARY(asinh, moderate), UNARY(acosh, (Domain{0, 30, true})),
    UNARY(atanh, (Domain{-40, 1, false})), UNARY(erf, (Domain{-30, 5, false, true})),
    UNARY(erfc, (Domain{-30, 5, false, true})), UNARY(tgamma, (Domain{-30, 8, false, true})),
    UNARY(lgamma, (Domain{-30, 20, false, true})),
    // the logarithm's band around 1 ([1/2, 2], taken by the scalar function)
    // and its edges
    UNARY(log, (Domain{-2, 2, true})),
    // the logarithm family over their whole domains and around their bands:
    // log1p on (-2, 2) (its direct band, the split near -1), asinh and acosh
    // up to the top (ln x + ln2 beyond 2^55), atanh below 1
    UNARY(log1p, (Domain{-1074, 1, false})), UNARY(log1p, (Domain{-4, 1024, true})),
    UNARY(asinh, (Domain{-1074, 1024, false})), UNARY(acosh, (Domain{0, 1024, true})),
    UNARY(acosh, (Domain{0, 1, true})), UNARY(atanh, (Domain{-1074, 0, false})),
    // expm1 and exp2 where their vector paths run (|hi| up to 16 and 1024),
    // cbrt and its scaling by 8^k
    UNARY(expm1, (Domain{-8, 4, false})), UNARY(exp2, (Domain{-8, 4, false})),
    UNARY(cbrt, (Domain{-40, 40, false})),
};
#undef UNARY

#define BINARY(op, da, db) {#op, tandra_array_##op, tandra_array_##op##_strided, [](tandra a, tandra b) { return tandra_##op(a, b); }, da, db}
const BinaryOp binary_ops[] = {
    BINARY(add, wide, wide), BINARY(sub, wide, wide), BINARY(mul, wide, wide),
    BINARY(div, wide, wide), BINARY(add, moderate, moderate), BINARY(sub, moderate, moderate),
    BINARY(mul, moderate, moderate), BINARY(div, moderate, moderate),
    BINARY(pow, (Domain{-20, 20, true}), (Domain{-10, 5, false})),
    BINARY(pow, (Domain{-2, 2, true}), (Domain{-10, 40, false})),
    BINARY(atan2, moderate, moderate), BINARY(fmod, moderate, moderate),
    BINARY(atan2, (Domain{-1074, -900, false}), (Domain{-1074, 60, false})),
    BINARY(hypot, wide, wide),
    // hypot with comparable operands (the scaled square root); fmod with
    // quotients below 2^8 and 2^40 (its vector path) and dividends below
    // the divisors
    BINARY(hypot, moderate, moderate), BINARY(fmod, (Domain{0, 8, false}), (Domain{0, 3, false})),
    BINARY(fmod, (Domain{-20, 20, false}), (Domain{-20, 0, false})),
    BINARY(fmod, (Domain{-30, 0, false}), (Domain{0, 30, false})),
};
#undef BINARY

// The string literal is joined to the stringized name by adjacent-literal concatenation, giving
// "add_double" and so on. The scalar lambda is the ordinary two-pair function, with no double form
// involved.
#define BINARY_DOUBLE(op) {#op "_double", tandra_array_##op##_double, tandra_array_##op##_double_strided, [](tandra a, tandra b) { return tandra_##op(a, b); }}
const BinaryDoubleOp binary_double_ops[] = {
    BINARY_DOUBLE(add), BINARY_DOUBLE(sub), BINARY_DOUBLE(mul), BINARY_DOUBLE(div),
};
#undef BINARY_DOUBLE

// The expression is pasted into a lambda whose parameters are called a and b, so a row has to
// spell its operands with exactly these names.
#define COMPARE(op, expr) {#op, tandra_array_##op, tandra_array_##op##_strided, [](tandra a, tandra b) { return (int)(expr); }}
// ne is checked against the negation of tandra_eq, which makes the two masks complements of one
// another for whatever operands come up, NaNs included.
const CompareOp compare_ops[] = {
    COMPARE(eq, tandra_eq(a, b)), COMPARE(ne, !tandra_eq(a, b)), COMPARE(lt, tandra_lt(a, b)),
    COMPARE(le, tandra_le(a, b)), COMPARE(gt, tandra_gt(a, b)), COMPARE(ge, tandra_ge(a, b)),
};
#undef COMPARE

#define CLASSIFY(op, expr) {#op, tandra_array_##op, tandra_array_##op##_strided, [](tandra x) { return (int)(expr); }}
// isfinite is expected to be true exactly where both other predicates are false, so the three rows
// together put each element in one class.
const ClassifyOp classify_ops[] = {
    CLASSIFY(isnan, tandra_isnan(x)), CLASSIFY(isinf, tandra_isinf(x)),
    CLASSIFY(isfinite, !tandra_isnan(x) && !tandra_isinf(x)),
};
#undef CLASSIFY

// Comparison operands: random pairs, and b drawn partly from a so that equal
// high words let the low words decide.
std::vector<tandra> compare_partner(std::mt19937_64 &rng, const std::vector<tandra> &a)
{
    // One element in three becomes a full copy of a, two in nine take only the high word from a,
    // and the remaining four in nine stay independent. The middle group keeps b's own low word,
    // which may be out of proportion to the new high word, so pairs out of normal form are
    // compared as well.
    std::vector<tandra> b = random_array(rng, a.size(), moderate);
    for (size_t i = 0; i < b.size(); ++i) {
        if (rng() % 3 == 0)
            b[i] = a[i];
        else if (rng() % 3 == 0)
            b[i] = tandra_from_hi_lo(tt::hi_of(a[i]), tt::lo_of(b[i]));
    }
    return b;
}

// ---- elementwise: contiguous, every length, every level ------------------------

TEST(ArrayElementwise, UnaryBitsEqualScalar)
{
    for (int level : levels()) {
        LevelScope scope(level);
        for (const auto &op : unary_ops) {
            // Seeded anew for each operation and level, so all levels see identical arguments and
            // a failure at one level can be compared with the others. Creating the generator
            // outside the operation loop would make the data depend on the order of the table.
            std::mt19937_64 rng(7);
            for (size_t n : lengths()) {
                auto x = random_array(rng, n, op.dom);
                std::vector<tandra> out(n);
                op.array(x.data(), out.data(), n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_TRUE(same_bits(out[i], op.scalar(x[i])))
                        << op.name << " level " << level << " n " << n << " x " << bits(x[i])
                        << ": " << bits(out[i]) << " != " << bits(op.scalar(x[i]));
            }
        }
    }
}

TEST(ArrayElementwise, SincosBitsEqualScalar)
{
    for (int level : levels()) {
        LevelScope scope(level);
        std::mt19937_64 rng(8);
        for (size_t n : lengths()) {
            // Reaches 2^60, well beyond the 2^30 of the separate sin and cos rows, so the argument
            // reduction of the joint function is tried on much larger values.
            auto x = random_array(rng, n, Domain{-30, 60, false});
            std::vector<tandra> s(n), c(n);
            tandra_array_sincos(x.data(), s.data(), c.data(), n);
            for (size_t i = 0; i < n; ++i) {
                tandra es, ec;
                tandra_sincos(x[i], &es, &ec);
                ASSERT_TRUE(same_bits(s[i], es) && same_bits(c[i], ec))
                    << "level " << level << " x " << bits(x[i]);
            }
        }
    }
}

// The plane rotation against its scalar formula: random and special
// elements (rare lanes mixed among ordinary ones), for a rotation's (c, s),
// a tiny angle, factors near overflow and a NaN factor.
TEST(ArrayElementwise, RotBitsEqualScalar)
{
    const tandra factors[][2] = {{d(0x1.6a09e667f3bcdp-1, -0x1.bdd3413b26456p-55),
                                  d(-0x1.6a09e667f3bcdp-1, 0x1.bdd3413b26456p-55)},
                                 {d(1.0, -0x1p-90), d(0x1.3p-45, 0x1.1p-99)},
                                 {d(0x1p1000), d(-0x1p-1000)},
                                 {d(qnan), d(0.5)}};
    for (int level : levels()) {
        LevelScope scope(level);
        std::mt19937_64 rng(24);
        for (const auto &f : factors)
            for (size_t n : lengths()) {
                auto x = random_array(rng, n, Domain{-40, 40, false});
                auto y = random_array(rng, n, Domain{-40, 40, false});
                auto xr = x, yr = y;
                tandra_array_rot(xr.data(), yr.data(), n, f[0], f[1]);
                for (size_t i = 0; i < n; ++i) {
                    tandra ex = tandra_sub(tandra_mul(x[i], f[0]), tandra_mul(y[i], f[1]));
                    tandra ey = tandra_add(tandra_mul(x[i], f[1]), tandra_mul(y[i], f[0]));
                    ASSERT_TRUE(same_bits(xr[i], ex) && same_bits(yr[i], ey))
                        << "level " << level << " n " << n << " x " << bits(x[i]) << " y "
                        << bits(y[i]);
                }
            }
    }
}

// rint's ties and integral high words, each in every lane position: a half
// in the high word (to even, or off the tie by the low word's sign), a half
// in the low word under an even or odd integral high word, signed zeros.
TEST(ArrayElementwise, RintTiesEqualScalar)
{
    // For example (2^52 + 1, 0.5) is an odd integer plus a half and goes up to 2^52 + 2, while
    // (2^53, 0.5) sits above an even integer and goes back to 2^53. For (2.5, -1e-20) the high
    // word alone looks like a tie, but the low word puts the value below it.
    const tandra cases[] = {
        d(2.5), d(3.5), d(-2.5), d(-0.5), d(0.5), d(2.5, 1e-20), d(2.5, -1e-20), d(-3.5, 1e-20),
        d(0x1p53, 0.5), d(0x1p53 + 2.0, -0.5), d(0x1p53, -0.5), d(0x1p60, 1.5), d(0x1p60, -2.5),
        d(-0x1p60, 0.5), d(0x1p54 + 4.0, 0.5), d(1e300, 0.25), d(0.3), d(-0.3), d(0.0, -0.3),
        d(0x1p52 + 1.0, 0.5), d(0x1p52 + 1.0, -0.25), d(7.0, -0.75), d(-0.0), d(0x1.8p1, 0.0),
    };
    std::vector<tandra> x;
    // With 24 cases, the copies begin at 0, 25, 51, 78, 106, 135, 165 and 196, which modulo 8 are
    // 0, 1, 3, 6, 2, 7, 5 and 4: each lane once. This relies on the number of cases being a
    // multiple of 8; with 25 cases two copies would start in the same lane and another lane would
    // be missed.
    for (size_t shift = 0; shift < 8; ++shift) {
        x.insert(x.end(), shift, d(1.25));
        x.insert(x.end(), std::begin(cases), std::end(cases));
    }
    std::vector<tandra> out(x.size());
    for (int level : levels()) {
        LevelScope scope(level);
        tandra_array_rint(x.data(), out.data(), x.size());
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_TRUE(same_bits(out[i], tandra_rint(x[i]))) << "level " << level << " x " << bits(x[i]);
    }
}

// The logarithm family's hard points, each in every lane position at every
// level: the edges of each scalar branch (log1p's direct band [-0.29, 0.41]
// and -1/2, where 1 + x turns exact; the split's sqrt(2) and its exponent
// range; asinh's 2^-54, 2 and 2^55; acosh's 2 and 2^55 and x - 1 around
// 2^-900 and the root's 2^-600; atanh's 2^-54, 1/2 and 1 - |x| around
// 2^-1000), subnormals, zeros, infinities, NaN (also as a low word), values
// next to 1 and -1, powers of two, and the rows of the power-of-ten tables,
// with and without their low words, for log10's exact results.
TEST(ArrayElementwise, LogFamilyHardPointsEqualScalar)
{
    using Fn = tandra (*)(tandra);
    struct Op {
        const char *name;
        void (*array)(const tandra *, tandra *, size_t);
        Fn scalar;
    };
    const Op ops[] = {
        {"log1p", tandra_array_log1p, [](tandra x) { return tandra_log1p(x); }},
        {"log2", tandra_array_log2, [](tandra x) { return tandra_log2(x); }},
        {"log10", tandra_array_log10, [](tandra x) { return tandra_log10(x); }},
        {"asinh", tandra_array_asinh, [](tandra x) { return tandra_asinh(x); }},
        {"acosh", tandra_array_acosh, [](tandra x) { return tandra_acosh(x); }},
        {"atanh", tandra_array_atanh, [](tandra x) { return tandra_atanh(x); }},
    };
    const double edges[] = {
        -0.29, 0.41, -0.5, 0x1p-54, 2.0, 0x1p55, 0.5, 1.0, 0x1.6a09e667f3bcdp+0, 0x1.6a09e667f3bcdp-1,
        0x1.a827999fcef32p-2, -0x1.2bec333018866p-2, 0x1p-1021, 0x1p-1022, 0x1p1021, 0x1p1022,
        0x1.fffffffffffffp+1023, 5e-324, 0x1p-1060, 1e-300, 1e300, 3.0, 10.0, 0x1p-600, 0x1p600,
    };
    std::vector<tandra> points = {
        d(0.0), d(-0.0), d(inf), d(-inf), d(qnan), d(-qnan), d(-1.0), d(-1.0, 0x1p-60), d(-1.0, -0x1p-60),
        d(1.0, 0x1p-900), d(1.0, 0x1p-901), d(1.0, 0x1p-899), d(1.0, 0x1p-601), d(1.0, 0x1p-602),
        d(1.0, 5e-324), d(1.0, -5e-324), d(1.0, -0x1p-1001), d(1.0, -0x1p-999), d(-1.0, 0x1p-999),
        d(-1.0, 0x1p-1001), d(1.0, -0x1p-54), d(0x1.fffffffffffffp-1, 0x1p-60), d(-0x1.fffffffffffffp-1),
        d(1.0, 0x1p-53), d(2.0, -0x1p-60), d(0x1p55, -1.0), d(0.5, -0x1p-80),
        // low words far from normal form: NaN and infinite under finite high words
        d(0.3, qnan), d(-0.7, inf), d(3.0, -inf), d(1e300, qnan), d(-1e-300, -inf),
    };
    for (double e : edges)
        for (double v : {e, std::nextafter(e, -inf), std::nextafter(e, inf)}) {
            points.push_back(d(v));
            points.push_back(d(-v));
            points.push_back(d(v, std::ldexp(v, -54)));
            points.push_back(d(-v, std::ldexp(v, -55)));
        }
    for (int k = -1074; k <= 1023; k += 7)
        points.push_back(d(std::ldexp(1.0, k)));
    for (int k = 0; k <= 308; ++k) {
        const double *rows[] = {_tandra_pow10_pos_table[k], _tandra_pow10_neg_table[k]};
        for (const double *row : rows) {
            points.push_back(d(row[0], row[1]));
            points.push_back(d(row[0], std::nextafter(row[1], inf)));
            points.push_back(d(row[0]));
        }
    }
    // every point in every lane position of the widest vectors (two groups
    // of eight), and a tail
    std::vector<tandra> x;
    for (size_t shift = 0; shift < 16; shift += 3) {
        x.insert(x.end(), shift, d(1.25));
        x.insert(x.end(), points.begin(), points.end());
    }
    std::vector<tandra> out(x.size());
    for (int level : levels()) {
        LevelScope scope(level);
        for (const auto &op : ops) {
            op.array(x.data(), out.data(), x.size());
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_TRUE(same_bits(out[i], op.scalar(x[i])))
                    << op.name << " level " << level << " x " << bits(x[i]) << ": " << bits(out[i])
                    << " != " << bits(op.scalar(x[i]));
        }
    }
}

// The branch edges of expm1, exp2, cbrt, hypot and fmod, each in every lane
// position (after 0 .. 7 fillers), contiguous and in place: the bands of the
// scalar functions and the edges of the vector paths' rare lanes.
TEST(ArrayElementwise, ExpRootRemainderEdgesEqualScalar)
{
    const double ln2 = 0x1.62e42fefa39efp-1;
    const std::vector<tandra> exp_cases = {
        d(0.0), d(-0.0), d(0x1p-54), d(0x1.fffffffffffffp-55), d(-0x1p-54), d(-0x1.fffffffffffffp-55),
        d(1e-300), d(5e-324), d(-5e-324), d(-80.0), d(-0x1.4000000000001p+6), d(-79.99), d(0x1.63p+9),
        d(0x1.6300000000001p+9), d(0x1.62e42fefa39efp+9), d(0x1.62e42fefa39efp+9, 0x1p-45),
        d(0x1.62e42fefa39eep+9), d(ln2), d(-ln2), d(120 * ln2 - 0.01), d(120 * ln2 + 0.01),
        d(121 * ln2), d(0.005), d(-0.005), d(0x1.62e42fefa39efp-8), d(0.35), d(-0.35), d(16.0),
        d(1023.0), d(1023.9), d(1024.0), d(0x1.0000000000001p+10), d(-1022.0), d(-1022.5),
        d(-1023.5), d(-1025.3), d(-1060.0), d(-1074.0), d(-1080.0), d(-0x1.0e00000000001p+10), d(1.0 / 128), d(-1.0 / 128),
        d(10.0, 1e-20), d(-10.0, -1e-20), d(inf), d(-inf), d(qnan), d(1.0, qnan), d(1.0, inf),
        // low words far outside normal form (the scalar products overflow)
        d(-2.7e-11, -1e270), d(3.0, 1e30), d(0.5, -1e200),
    };
    const std::vector<tandra> cbrt_cases = {
        d(0.0), d(-0.0), d(inf), d(-inf), d(qnan), d(27.0), d(-27.0), d(8.0), d(1.0), d(0.125),
        d(0x1.8p-3), d(1e-300), d(-1e300), d(1.0, 1e-17), d(3.0, 1e-30), d(5e-324), d(-0x1p-1022),
        d(0x1p-1022), d(0x1.fffffffffffffp+1022), d(0x1p1023), d(0x1.fffffffffffffp+1023),
        d(0x1.000006000000cp+0, 0x1p-69), // (1 + 2^-23)^3, an exact cube of a double
        d(1.0, qnan), d(2.0, inf), d(0x1p-1000, 1e270), d(1.0, -1e300),
    };
    // (a, b) pairs
    const std::vector<std::pair<tandra, tandra>> hypot_cases = {
        {d(3.0), d(4.0)}, {d(-3.0), d(-4.0)}, {d(0.0), d(0.0)}, {d(-0.0), d(-0.0)}, {d(0.0), d(5.0)},
        {d(inf), d(qnan)}, {d(qnan), d(-inf)}, {d(qnan), d(1.0)}, {d(1e300), d(1e300)},
        {d(DBL_MAX), d(DBL_MAX)}, {d(0x1p1022), d(1.0)}, {d(0x1.fffffffffffffp+1021), d(1.0)},
        {d(0x1p-1022), d(0x1p-1022)}, {d(5e-324), d(5e-324)}, {d(1e-310), d(3e-310)},
        {d(1.0), d(0x1p-57)}, {d(1.0), d(0x1.fffffffffffffp-58)}, {d(1.0), d(0x1.0000000000001p-57)},
        {d(1.0, 1e-17), d(1.0, -1e-17)}, {d(1.0, 1e-17), d(1.0, 1e-17)}, {d(2.0, qnan), d(1.0)},
        {d(1.0, 1e300), d(1.0)}, {d(0x1p-1000, 1e-300), d(0x1p-1001, -1e300)},
    };
    const std::vector<std::pair<tandra, tandra>> fmod_cases = {
        {d(5.0), d(3.0)}, {d(-5.0), d(3.0)}, {d(5.0), d(-3.0)}, {d(-5.0), d(-3.0)}, {d(3.0), d(5.0)},
        {d(-3.0), d(5.0)}, {d(6.0), d(3.0)}, {d(-6.0), d(3.0)}, {d(0.0), d(3.0)}, {d(-0.0), d(3.0)},
        {d(3.0), d(0.0)}, {d(inf), d(3.0)}, {d(3.0), d(inf)}, {d(3.0), d(-inf)}, {d(qnan), d(1.0)},
        {d(1.0), d(qnan)}, {d(1e300), d(1e-300)}, {d(1e22), d(3.0)}, {d(0x1p52), d(1.0)},
        {d(0x1.fffffffffffffp+51), d(1.0)}, {d(0x1p52, -1.0), d(1.0)}, {d(7.5), d(2.5)}, {d(1.0), d(1.0)},
        {d(1.0), d(1.0, 1e-20)}, {d(1.0, 1e-20), d(1.0)}, {d(1e-290), d(3e-300)}, {d(35e-324), d(1e-323)},
        {d(1.0), d(5e-324)}, {d(1.0, 1.0), d(3.0)}, {d(5.0), d(1.0, 1.0)}, {d(1.0, -0.75), d(0.1)},
        {d(3.0, -0x1p-60), d(1.0)}, {d(3.0), d(1.0, 0x1p-60)}, {d(3.0, 0x1.8p-59), d(1.0, 0x1p-60)},
        {d(0x1p995), d(3.0)}, {d(10.0), d(0x1p-900)}, {d(10.0), d(0x1p-901)}, {d(10.0), d(1.0, 0x1p-901)},
        {d(0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53), d(0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56)},
        {d(1e15, 0.25), d(0.1, 5e-18)}, {d(1.0, qnan), d(3.0)}, {d(3.0), d(1.0, inf)},
        // remainders wider than a pair (the scalar function rounds them)
        {d(1.5, 0x1p-160), d(1.0, 0x1p-60)}, {d(3.0, 0x1p-200), d(1.0, 0x1p-70)},
    };
    auto placed = [](const std::vector<tandra> &cases, size_t shift, tandra filler) {
        std::vector<tandra> v(shift, filler);
        v.insert(v.end(), cases.begin(), cases.end());
        return v;
    };
    struct Unary {
        const char *name;
        void (*array)(const tandra *, tandra *, size_t);
        tandra (*scalar)(tandra);
        const std::vector<tandra> *cases;
    } unary[] = {{"expm1", tandra_array_expm1, tandra_expm1, &exp_cases},
                 {"exp2", tandra_array_exp2, tandra_exp2, &exp_cases},
                 {"cbrt", tandra_array_cbrt, tandra_cbrt, &cbrt_cases}};
    struct Binary {
        const char *name;
        void (*array)(const tandra *, const tandra *, tandra *, size_t);
        tandra (*scalar)(tandra, tandra);
        const std::vector<std::pair<tandra, tandra>> *cases;
    } binary[] = {{"hypot", tandra_array_hypot, tandra_hypot, &hypot_cases},
                  {"fmod", tandra_array_fmod, tandra_fmod, &fmod_cases}};
    for (int level : levels()) {
        LevelScope scope(level);
        for (size_t shift = 0; shift < 8; ++shift) {
            for (const auto &op : unary) {
                auto x = placed(*op.cases, shift, d(0.75));
                std::vector<tandra> out(x.size()), in_place = x;
                op.array(x.data(), out.data(), x.size());
                op.array(in_place.data(), in_place.data(), x.size());
                for (size_t i = 0; i < x.size(); ++i) {
                    tandra want = op.scalar(x[i]);
                    ASSERT_TRUE(same_bits(out[i], want) && same_bits(in_place[i], want))
                        << op.name << " level " << level << " x " << bits(x[i]) << ": " << bits(out[i])
                        << " != " << bits(want);
                }
            }
            for (const auto &op : binary) {
                std::vector<tandra> a0, b0;
                for (const auto &c : *op.cases) {
                    a0.push_back(c.first);
                    b0.push_back(c.second);
                }
                auto a = placed(a0, shift, d(2.5)), b = placed(b0, shift, d(0.75));
                std::vector<tandra> out(a.size()), in_place = a;
                op.array(a.data(), b.data(), out.data(), a.size());
                op.array(in_place.data(), b.data(), in_place.data(), a.size());
                for (size_t i = 0; i < a.size(); ++i) {
                    tandra want = op.scalar(a[i], b[i]);
                    ASSERT_TRUE(same_bits(out[i], want) && same_bits(in_place[i], want))
                        << op.name << " level " << level << " a " << bits(a[i]) << " b " << bits(b[i])
                        << ": " << bits(out[i]) << " != " << bits(want);
                }
            }
        }
    }
}

// fmod's vector path against exact multiples and near multiples of the
// divisor (remainders 0 and +-1 unit, where the double quotient can land on
// the wrong integer), with divisors whose low words are full or zero.
TEST(ArrayElementwise, FmodNearMultiplesEqualScalar)
{
    std::mt19937_64 rng(31);
    const size_t n = 2000;
    std::vector<tandra> a(n), b(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = tt::random_dd(rng, -3, 4);
        if (i % 3 == 0)
            b[i] = tandra_from_double(tt::hi_of(b[i]));
        tandra k = tandra_from_double((double)(rng() % (1ull << (rng() % 40))) + 1.0);
        tandra m = tandra_mul(k, b[i]);
        double unit = std::ldexp(1.0, std::ilogb(tt::hi_of(m)) - 104);
        a[i] = tandra_add(m, tandra_from_double((double)((int)(rng() % 3) - 1) * unit));
        if (rng() & 1)
            a[i] = tandra_neg(a[i]);
    }
    for (int level : levels()) {
        LevelScope scope(level);
        tandra_array_fmod(a.data(), b.data(), out.data(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(same_bits(out[i], tandra_fmod(a[i], b[i])))
                << "level " << level << " a " << bits(a[i]) << " b " << bits(b[i]);
    }
}

TEST(ArrayElementwise, BinaryBitsEqualScalar)
{
    for (int level : levels()) {
        LevelScope scope(level);
        for (const auto &op : binary_ops) {
            std::mt19937_64 rng(9);
            for (size_t n : lengths()) {
                // Both operands come from the one generator, a first and then b, so they are
                // different draws even where the two domains are equal. Swapping these lines would
                // change the data of every row.
                auto a = random_array(rng, n, op.dom_a);
                auto b = random_array(rng, n, op.dom_b);
                std::vector<tandra> out(n);
                op.array(a.data(), b.data(), out.data(), n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_TRUE(same_bits(out[i], op.scalar(a[i], b[i])))
                        << op.name << " level " << level << " n " << n << " a " << bits(a[i])
                        << " b " << bits(b[i]) << ": " << bits(out[i]) << " != "
                        << bits(op.scalar(a[i], b[i]));
            }
        }
    }
}

TEST(ArrayElementwise, BinaryDoubleBitsEqualScalar)
{
    for (int level : levels()) {
        LevelScope scope(level);
        for (const auto &op : binary_double_ops) {
            std::mt19937_64 rng(10);
            for (size_t n : lengths()) {
                auto a = random_array(rng, n, wide);
                auto b = random_doubles(rng, n, wide);
                std::vector<tandra> out(n);
                op.array(a.data(), b.data(), out.data(), n);
                for (size_t i = 0; i < n; ++i) {
                    // The expected value goes through the full pair operation with the double
                    // widened, which fixes the result even for signed zeros, infinities and
                    // overflowing products.
                    tandra want = op.scalar(a[i], tandra_from_double(b[i]));
                    ASSERT_TRUE(same_bits(out[i], want))
                        << op.name << " level " << level << " a " << bits(a[i]) << " b "
                        << b[i] << ": " << bits(out[i]) << " != " << bits(want);
                }
            }
        }
    }
}

TEST(ArrayElementwise, MasksEqualScalarPredicates)
{
    for (int level : levels()) {
        LevelScope scope(level);
        std::mt19937_64 rng(11);
        for (size_t n : lengths()) {
            auto a = random_array(rng, n, moderate);
            auto b = compare_partner(rng, a);
            // The extra byte is a guard with a value no mask may take, since masks are 0 or 1. The
            // buffer is reused by all nine operations, so the guard must survive each of them, and
            // for n = 0 it is the only byte and must stay as it is.
            std::vector<unsigned char> out(n + 1, 0xAA);
            for (const auto &op : compare_ops) {
                op.array(a.data(), b.data(), out.data(), n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], op.scalar(a[i], b[i]) ? 1 : 0)
                        << op.name << " level " << level << " " << bits(a[i]) << " vs " << bits(b[i]);
                ASSERT_EQ(out[n], 0xAA) << op.name << " wrote past the end";
            }
            for (const auto &op : classify_ops) {
                op.array(a.data(), out.data(), n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], op.scalar(a[i]) ? 1 : 0) << op.name << " " << bits(a[i]);
                ASSERT_EQ(out[n], 0xAA) << op.name << " wrote past the end";
            }
        }
    }
}

// ---- strided, broadcast, unaligned, in place --------------------------------------

// A buffer of n elements at a byte stride, starting `offset` bytes into an
// allocation (so that offset 8 gives unaligned elements).
struct Strided {
    // Offsets count from the start of this allocation, so an element's alignment follows from the
    // offset and stride together. The bytes start out as 0x5C, a filler that would show up as an
    // odd value in an element that was not written.
    std::vector<unsigned char> mem;
    ptrdiff_t stride;
    size_t offset;
    // The size is the offset, n - 1 strides, one element and 16 spare bytes: for n = 300, stride
    // 24 and offset 3 that is 3 + 7176 + 16 + 16 = 7211. The test for n = 0 keeps n - 1 from
    // wrapping around. The stride's sign does not matter here, because first() moves the starting
    // point instead.
    Strided(size_t n, ptrdiff_t stride_, size_t offset_, size_t elsize = 16)
        : mem(offset_ + (n ? (n - 1) * (size_t)std::abs(stride_) : 0) + elsize + 16, 0x5C),
          stride(stride_), offset(offset_)
    {
    }
    void *base() { return mem.data() + offset; }
    // the pointer to element 0 (the last in memory for a negative stride)
    void *first(size_t n) { return stride < 0 ? (unsigned char *)base() + (n - 1) * (size_t)(-stride) : base(); }
    // Copies through memcpy, since an element may be unaligned and loading it through a tandra
    // pointer would demand 16-byte alignment. n has to be the count the buffer was made for: with
    // a negative stride it decides where element 0 lies.
    tandra get(size_t n, size_t i)
    {
        tandra v;
        std::memcpy(&v, (unsigned char *)first(n) + (ptrdiff_t)i * stride, 16);
        return v;
    }
    void put(size_t n, size_t i, tandra v) { std::memcpy((unsigned char *)first(n) + (ptrdiff_t)i * stride, &v, 16); }
};

// Layouts: (stride of a, offset of a, stride of b, offset of b, stride of
// out, offset of out).  16-byte strides at offset 8 are unaligned; 0 is a
// broadcast; 24 and 40 are not multiples of 16; negative walks backwards.
struct Layout {
    ptrdiff_t sa;
    size_t oa;
    ptrdiff_t sb;
    size_t ob;
    ptrdiff_t so;
    size_t oo;
};
// The fourth row, for instance, broadcasts an unaligned a, leaves 32-byte gaps between the
// elements of b, and writes at a stride of 24 from offset 3, so the output's alignment changes
// from element to element. The last row reads a backwards without gaps and writes backwards with
// gaps.
const Layout layouts[] = {
    {16, 0, 16, 0, 16, 0}, {16, 8, 16, 8, 16, 8}, {32, 0, 0, 0, 16, 0}, {0, 8, 48, 0, 24, 3},
    {24, 1, 40, 5, 32, 8},  {-16, 0, 16, 8, -48, 0},
};

TEST(ArrayStrided, LayoutsGiveTheContiguousBits)
{
    const size_t n = 300; // more than one block of the strided path
    for (int level : levels()) {
        LevelScope scope(level);
        std::mt19937_64 rng(12);
        // a is the operand that also goes to the unary operations, hence the domain that leaves
        // out non-finite low words under finite high words. b is used only as a second operand and
        // may keep them.
        auto av = random_array(rng, n, moderate_finite_lo);
        auto bv = random_array(rng, n, moderate);
        for (const auto &L : layouts) {
            // The buffers live for one layout, and O is overwritten by each operation in turn. A
            // and B are not written after the fill, so the expected values can be computed from
            // them at any later point.
            Strided A(n, L.sa, L.oa), B(n, L.sb, L.ob), O(n, L.so, L.oo);
            for (size_t i = 0; i < n; ++i) {
                A.put(n, i, av[i]);
                B.put(n, i, bv[i]);
            }
            // a broadcast operand holds its last written value everywhere
            auto a_at = [&](size_t i) { return A.get(n, i); };
            // Expected values are taken from the buffer and not from the source vector. At stride
            // 0 this yields element 299, the last one written, for all i, which is the value the
            // array function sees too.
            auto b_at = [&](size_t i) { return B.get(n, i); };
            for (const auto &op : binary_ops) {
                op.strided(A.first(n), L.sa, B.first(n), L.sb, O.first(n), L.so, n);
                if (L.so == 0) // only the last element survives
                    ASSERT_TRUE(same_bits(O.get(n, 0), op.scalar(a_at(n - 1), b_at(n - 1)))) << op.name;
                else
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_TRUE(same_bits(O.get(n, i), op.scalar(a_at(i), b_at(i))))
                            << op.name << " level " << level << " layout " << L.sa << "/" << L.sb
                            << "/" << L.so << " i " << i;
            }
            for (const auto &op : unary_ops) {
                op.strided(A.first(n), L.sa, O.first(n), L.so, n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_TRUE(same_bits(O.get(n, i), op.scalar(a_at(i))))
                        << op.name << " level " << level << " layout " << L.sa << "/" << L.so << " i " << i;
            }
            {
                // C borrows the layout of b, but a stride of 0 is replaced by 16. An output at
                // stride 0 would hold a single element, and the check of each index below would
                // then fail. The call passes C.stride for this reason.
                Strided S(n, L.so, L.oo), C(n, L.sb ? L.sb : 16, L.ob);
                tandra_array_sincos_strided(A.first(n), L.sa, S.first(n), L.so, C.first(n), C.stride, n);
                for (size_t i = 0; i < n; ++i) {
                    tandra es, ec;
                    tandra_sincos(a_at(i), &es, &ec);
                    ASSERT_TRUE(same_bits(S.get(n, i), es) && same_bits(C.get(n, i), ec)) << i;
                }
            }
            // double operands at a stride of 8 * (sb / 16), and masks at a
            // byte stride
            {
                // Halving the pair stride gives the double stride: 16 becomes 8, 48 becomes 24,
                // -16 would become -8, and 0 stays a broadcast. A stride of 40 becomes 20, so
                // every other double falls at a different offset within its 8-byte word.
                ptrdiff_t sd = L.sb / 2;
                Strided D(n, sd, L.ob, 8);
                for (size_t i = 0; i < n; ++i) {
                    double v = tt::hi_of(bv[i]);
                    std::memcpy((unsigned char *)D.first(n) + (ptrdiff_t)i * sd, &v, 8);
                }
                for (const auto &op : binary_double_ops) {
                    op.strided(A.first(n), L.sa, D.first(n), sd, O.first(n), L.so, n);
                    for (size_t i = 0; i < n; ++i) {
                        double v;
                        std::memcpy(&v, (unsigned char *)D.first(n) + (ptrdiff_t)i * sd, 8);
                        ASSERT_TRUE(same_bits(O.get(n, i), op.scalar(a_at(i), tandra_from_double(v))))
                            << op.name << " i " << i;
                    }
                }
                // Strides of 16 and 24 both give 1, 32 gives 2 and -48 gives -3. The fallback to 1
                // keeps small strides from collapsing all masks into one byte.
                ptrdiff_t sm = L.so / 16 ? L.so / 16 : 1;
                // Four bytes per element leave room for strides up to 4 in either direction. The
                // widest case here, -3, spans 299 * 3 + 1 = 898 of the 1208 bytes.
                std::vector<unsigned char> mask(n * 4 + 8, 0);
                // For a negative stride, element 0 is placed at the high end so that the walk ends
                // at the buffer's first byte: with -3 it starts at index 897.
                unsigned char *m0 = sm < 0 ? mask.data() + (n - 1) * (size_t)(-sm) : mask.data();
                for (const auto &op : compare_ops) {
                    op.strided(A.first(n), L.sa, B.first(n), L.sb, m0, sm, n);
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ(m0[(ptrdiff_t)i * sm], op.scalar(a_at(i), b_at(i)) ? 1 : 0) << op.name;
                }
                for (const auto &op : classify_ops) {
                    op.strided(A.first(n), L.sa, m0, sm, n);
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ(m0[(ptrdiff_t)i * sm], op.scalar(a_at(i)) ? 1 : 0) << op.name;
                }
            }
        }
    }
}

TEST(ArrayStrided, InPlace)
{
    // 131 is 16 * 8 + 3, so the in-place runs cover whole vectors as well as a tail of three
    // elements.
    const size_t n = 131;
    for (int level : levels()) {
        LevelScope scope(level);
        std::mt19937_64 rng(13);
        auto a = random_array(rng, n, moderate_finite_lo);
        auto b = random_array(rng, n, moderate);
        for (const auto &op : binary_ops) {
            auto x = a;
            tandra_array_add(x.data(), x.data(), x.data(), 0); // n = 0 touches nothing
            // The output overlaps the first operand completely. A kernel that stored a result
            // before loading the element it replaces, or reread its input later, would differ from
            // the expected values, which are computed from the untouched vectors a and b.
            op.array(x.data(), b.data(), x.data(), n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(same_bits(x[i], op.scalar(a[i], b[i]))) << op.name << " i " << i;
            auto y = b;
            // The overlap is now with the second operand and goes through the strided entry point
            // at contiguous strides, so the two calls together cover both operands and both entry
            // points.
            op.strided(a.data(), 16, y.data(), 16, y.data(), 16, n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(same_bits(y[i], op.scalar(a[i], b[i]))) << op.name << " i " << i;
        }
        for (const auto &op : unary_ops) {
            auto x = a;
            op.array(x.data(), x.data(), n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(same_bits(x[i], op.scalar(a[i]))) << op.name << " i " << i;
        }
    }
}

// ---- complex elementwise ----------------------------------------------------------------

using tnd::complex128;

// Expected values come from the class layer's functions on complex128, not from scalar C
// functions. The strided pointer precedes the contiguous one, the reverse of the real tables, so a
// row must list its functions in that order.
struct ComplexUnaryOp {
    const char *name;
    void (*strided)(const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
    void (*array)(const tandra_complex *, tandra_complex *, size_t);
    complex128 (*klass)(const complex128 &);
};

struct ComplexBinaryOp {
    const char *name;
    void (*strided)(const void *, ptrdiff_t, const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
    void (*array)(const tandra_complex *, const tandra_complex *, tandra_complex *, size_t);
    complex128 (*klass)(const complex128 &, const complex128 &);
};

#define CUNARY(op) {#op, tandra_array_complex_##op##_strided, tandra_array_complex_##op, [](const complex128 &z) { return tnd::op(z); }}
const ComplexUnaryOp complex_unary_ops[] = {
    CUNARY(exp), CUNARY(log), CUNARY(sqrt), CUNARY(sin), CUNARY(cos),
    CUNARY(tan), CUNARY(sinh), CUNARY(cosh), CUNARY(tanh),
    CUNARY(asin), CUNARY(acos), CUNARY(atan), CUNARY(asinh), CUNARY(acosh), CUNARY(atanh),
};
#undef CUNARY

const ComplexBinaryOp complex_binary_ops[] = {
    {"add", tandra_array_complex_add_strided, tandra_array_complex_add, [](const complex128 &a, const complex128 &b) { return a + b; }},
    {"sub", tandra_array_complex_sub_strided, tandra_array_complex_sub, [](const complex128 &a, const complex128 &b) { return a - b; }},
    {"mul", tandra_array_complex_mul_strided, tandra_array_complex_mul, [](const complex128 &a, const complex128 &b) { return a * b; }},
    {"div", tandra_array_complex_div_strided, tandra_array_complex_div, [](const complex128 &a, const complex128 &b) { return a / b; }},
    {"pow", tandra_array_complex_pow_strided, tandra_array_complex_pow, [](const complex128 &a, const complex128 &b) { return tnd::pow(a, b); }},
};

// Four words in all have to match, with the NaN rule of same_word applied to each. A result that
// is right in the real part but has a zero of the wrong sign in the imaginary part fails.
bool same_complex(const tandra_complex &a, const complex128 &b)
{
    return same_bits(a.real, b.data.real) && same_bits(a.imag, b.data.imag);
}

// The points where the class layer leaves its main formula, or where a
// vector path's own branches meet: zero and infinite parts, |Im z| around 1
// (tan), 373 (tan's far parts underflow) and 400 (their limit), around 710
// (overflowing cosh), Re z around 700 (exp's split factor), divisors and
// magnitudes out of the unscaled bands (log's 2^-960 and 2^1020, sqrt's
// 2^-1000 and 2^1000), the cut of log and sqrt with a zero imaginary part of
// either sign, |z| next to 1 (ln|z| by a series) and to sqrt(2) (the
// logarithm's split), a part negligible beside the other in the hypot, and
// exponents for pow: zero, integers up to 64 and beyond, halves.
const double complex_edges[][2] = {
    {0.0, 0.0}, {-0.0, -0.0}, {1.0, 0.0}, {-2.0, -0.0}, {0.0, 1.0}, {inf, qnan}, {-inf, 1.0},
    {1.0, inf}, {qnan, 0.0}, {0.5, 1.0}, {0.5, 1.0000000000000002}, {1.0, -0.9999999999999999},
    {700.5, 1.0}, {699.9, -2.0}, {1.0, 710.6}, {-1e-300, 711.0}, {711.0, 0.25}, {2.0, 400.5},
    {1e308, 1e308}, {1e-305, 3e-306}, {3e-170, 4e-170}, {2e150, 1.0}, {-3.0, 4.0},
    // log and sqrt: the cut, the bands, |z| near 1 and sqrt(2), negligible parts
    {-2.0, 0.0}, {-0.5, -0.0}, {-0.0, 2.0}, {-0.0, -3.0}, {0.6, 0.8}, {1.0, 1e-9}, {-1.0, -1e-17},
    {0x1.fffffffffffffp-1, 1e-8}, {1.0, 1.0}, {0x1.6a09e667f3bccp+0, 1e-10}, {1.0, 1e-18},
    {1e-18, -1.0}, {0x1p1020, 1.0}, {0x1.0000000000001p1020, -1.0}, {0x1p-960, 0x1p-961},
    {0x1.fffffffffffffp-961, 0x1p-961}, {0x1p1000, 1.5}, {0x1.0000000000001p1000, 1.5},
    {3.0, 0x1p-1000}, {3.0, 0x1.fffffffffffffp-1001}, {1e300, 1e-300}, {-1e-300, 1e300},
    {5e-324, 1.0}, {1.0, 5e-324}, {-4.0, 1e-200},
    // tan and tanh far from the real axis
    {1.0, 373.2}, {-1.0, -373.4}, {0.25, 399.9}, {-0.0, 5.0}, {1e-300, -5.0}, {3.0, 1.0000000000000002},
    {2.0, qnan},
    // exponents of pow (also ordinary operands of the others)
    {2.0, -0.0}, {-3.0, 0.0}, {64.0, 0.0}, {-64.0, 0.0}, {65.0, 0.0}, {0.5, 0.0}, {-0.5, 0.0}, {1e-300, 0.0},
};

// Complex operands whose parts come from a domain, with the edge points
// mixed in (so that every pairing of a special part with an ordinary one
// occurs).
std::vector<tandra_complex> complex_array(std::mt19937_64 &rng, size_t n, const Domain &dom)
{
    std::vector<tandra_complex> v(n);
    for (auto &z : v) {
        if (rng() % 6 == 0) {
            const double *e = complex_edges[rng() % std::size(complex_edges)];
            z = {d(e[0]), d(e[1])};
        } else {
            z = {random_value(rng, dom), random_value(rng, dom)};
        }
    }
    return v;
}

// Every edge point with the four sign patterns of its parts, side by side
// (so that the vector lanes see them next to one another and next to
// ordinary values), through the unary functions; every pairing of them
// through pow; contiguous and in place.
TEST(ArrayComplex, EdgePointsOnEveryLevel)
{
    std::vector<tandra_complex> z;
    for (const auto &e : complex_edges)
        for (double sr : {1.0, -1.0})
            for (double si : {1.0, -1.0})
                z.push_back({d(sr * e[0]), d(si * e[1])});
    const size_t n = z.size();
    std::vector<tandra_complex> a, b;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; j += 3) { // a third of the exponents: every row, and fast
            a.push_back(z[i]);
            b.push_back(z[(j + i) % n]);
        }
    for (int level : levels()) {
        LevelScope scope(level);
        for (const auto &op : complex_unary_ops) {
            auto x = z;
            op.array(x.data(), x.data(), n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(same_complex(x[i], op.klass(complex128(z[i]))))
                    << op.name << " level " << level << " z " << bits(z[i].real) << "," << bits(z[i].imag);
        }
        std::vector<tandra_complex> out(a.size());
        for (const auto &op : complex_binary_ops) {
            op.array(a.data(), b.data(), out.data(), a.size());
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_TRUE(same_complex(out[i], op.klass(complex128(a[i]), complex128(b[i]))))
                    << op.name << " level " << level << " a " << bits(a[i].real) << "," << bits(a[i].imag)
                    << " b " << bits(b[i].real) << "," << bits(b[i].imag);
        }
    }
}

TEST(ArrayComplex, BitsEqualTheClassLayerOnEveryLevel)
{
    const size_t n = 300; // several blocks
    // The first range keeps both parts below 16, the second lets them reach 4096 and so pass the
    // overflow of cosh near 710, and the third covers all finite magnitudes, where squares of the
    // parts overflow or vanish.
    const Domain domains[] = {{-4, 4, false, true}, {-40, 12, false, true}, {-1074, 1024, false, true}};
    for (int level : levels()) {
        LevelScope scope(level);
        for (const Domain &dom : domains) {
            // The seeds are 29, 37 and 1049 for the three domains, whose upper exponents are
            // distinct. The level plays no part, so each level works on the same operands.
            std::mt19937_64 rng(25 + dom.emax);
            auto a = complex_array(rng, n, dom);
            auto b = complex_array(rng, n, dom);
            std::vector<tandra_complex> out(n);
            std::vector<tandra> real_out(n);
            // Each operation runs on prefixes of 0, 1, 65 and 300 elements. 65 leaves a single
            // element behind a multiple of 64, and the longer runs overwrite the results of the
            // shorter ones before those positions are checked again.
            for (const auto &op : complex_binary_ops)
                for (size_t m : {size_t(0), size_t(1), size_t(65), n}) {
                    op.array(a.data(), b.data(), out.data(), m);
                    for (size_t i = 0; i < m; ++i)
                        ASSERT_TRUE(same_complex(out[i], op.klass(complex128(a[i]), complex128(b[i]))))
                            << op.name << " level " << level << " i " << i << " a " << bits(a[i].real) << ","
                            << bits(a[i].imag) << " b " << bits(b[i].real) << "," << bits(b[i].imag);
                }
            for (const auto &op : complex_unary_ops) {
                op.array(a.data(), out.data(), n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_TRUE(same_complex(out[i], op.klass(complex128(a[i]))))
                        << op.name << " level " << level << " i " << i << " z " << bits(a[i].real) << ","
                        << bits(a[i].imag);
            }
            // The magnitude functions turn a complex array into a real one, so they do not fit the
            // table's signature and are called directly with real_out.
            tandra_array_complex_abs(a.data(), real_out.data(), n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(same_bits(real_out[i], tnd::abs(complex128(a[i])).data)) << "abs i " << i;
            tandra_array_complex_abs_sqr(a.data(), real_out.data(), n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(same_bits(real_out[i], tnd::abs_sqr(complex128(a[i])).data)) << "abs_sqr i " << i;
        }
    }
}

// Strided (unaligned, backwards, broadcast) and in-place operands give the
// contiguous bits.
TEST(ArrayComplex, StridedBroadcastAndInPlace)
{
    const size_t n = 131;
    std::mt19937_64 rng(26);
    const Domain dom{-4, 4, false, true};
    auto a = complex_array(rng, n, dom);
    auto b = complex_array(rng, n, dom);
    // a at a 40-byte stride, one byte off alignment; b broadcast; out backwards
    std::vector<unsigned char> amem(n * 40 + 8), omem(n * 48 + 8);
    // Starting one byte in, the last input element ends at 1 + 130 * 40 + 32 = 5233 of 5248 bytes.
    // The output begins in the last 48-byte slot, because its stride is negative and element 130
    // must land at the buffer's start.
    unsigned char *a0 = amem.data() + 1, *o0 = omem.data() + (n - 1) * 48;
    for (size_t i = 0; i < n; ++i)
        std::memcpy(a0 + i * 40, &a[i], sizeof(tandra_complex));
    auto out_at = [&](size_t i) {
        tandra_complex z;
        std::memcpy(&z, o0 - (ptrdiff_t)i * 48, sizeof z);
        return z;
    };
    for (const auto &op : complex_binary_ops) {
        // A stride of 0 makes every element use b[7], so the expected value below has the fixed
        // index 7 while a still varies.
        op.strided(a0, 40, &b[7], 0, o0, -48, n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(same_complex(out_at(i), op.klass(complex128(a[i]), complex128(b[7])))) << op.name << " i " << i;
        auto x = b;
        // The output is the second operand, b's copy. Each result has two parts that depend on
        // both parts of the operand, so the kernel must have loaded the real and imaginary parts
        // before it stores either.
        op.array(a.data(), x.data(), x.data(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(same_complex(x[i], op.klass(complex128(a[i]), complex128(b[i])))) << op.name << " in place " << i;
    }
    for (const auto &op : complex_unary_ops) {
        op.strided(a0, 40, o0, -48, n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(same_complex(out_at(i), op.klass(complex128(a[i])))) << op.name << " i " << i;
        auto x = a;
        op.strided(x.data(), 32, x.data(), 32, n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(same_complex(x[i], op.klass(complex128(a[i])))) << op.name << " in place " << i;
    }
    std::vector<unsigned char> rmem(n * 24 + 8);
    // Input elements take 32 bytes and results 16, so the strides differ in kind: 40 leaves a gap
    // of 8 after each complex number, and 24 leaves 8 after each real one. The offset of 3 leaves
    // the results unaligned.
    tandra_array_complex_abs_strided(a0, 40, rmem.data() + 3, 24, n);
    for (size_t i = 0; i < n; ++i) {
        tandra r;
        std::memcpy(&r, rmem.data() + 3 + i * 24, 16);
        ASSERT_TRUE(same_bits(r, tnd::abs(complex128(a[i])).data)) << "abs i " << i;
    }
}

// ---- levels --------------------------------------------------------------------------

TEST(ArrayLevels, SetLevelRefusesWhatTheCpuLacksAndUnknownLevels)
{
    int best = tandra_array_max_level();
    ASSERT_GE(best, TANDRA_LEVEL_SSE2);
    ASSERT_LE(best, TANDRA_LEVEL_AVX512);
    // Expects the best level to be in force on entry. Tests share one process, so this holds only
    // while the earlier ones put the level back, which LevelScope does for them.
    EXPECT_EQ(tandra_array_level(), best);
    EXPECT_EQ(tandra_array_set_level(0), -1);
    EXPECT_EQ(tandra_array_set_level(TANDRA_LEVEL_AVX512 + 1), -1);
    // Two refused calls came before, so this checks that a refusal returns -1 without changing the
    // level in use.
    EXPECT_EQ(tandra_array_level(), best);
    if (best < TANDRA_LEVEL_AVX512)
        EXPECT_EQ(tandra_array_set_level(TANDRA_LEVEL_AVX512), -1);
    EXPECT_EQ(tandra_array_set_level(TANDRA_LEVEL_SSE2), TANDRA_LEVEL_SSE2);
    EXPECT_EQ(tandra_array_level(), TANDRA_LEVEL_SSE2);
    // No LevelScope is used here, so this call itself restores the level for the tests that
    // follow. It is reached even after a failure above, since nothing between the first change of
    // level and this line is a fatal ASSERT_.
    EXPECT_EQ(tandra_array_set_level(best), best);
}

// ---- reductions ------------------------------------------------------------------------

// The documented association order, written out with the scalar functions.
tandra ordered(const std::vector<tandra> &x, const std::function<tandra(tandra, tandra)> &op)
{
    // Needs at least one element, because x[0] is read without a test; the caller treats n = 0
    // apart. Below 8 elements the order is plain left to right, and a single element is returned
    // without any call of op.
    size_t n = x.size();
    if (n < 8) {
        tandra r = x[0];
        for (size_t i = 1; i < n; ++i)
            r = op(r, x[i]);
        return r;
    }
    tandra acc[8];
    for (int j = 0; j < 8; ++j)
        acc[j] = x[j];
    // For n = 19 this is 16: the eight accumulators take x[0..7], then x[8..15] one each, and
    // x[16], x[17] and x[18] are left for the tail. Rounding makes addition non-associative, so
    // this split decides the last bits of the result.
    size_t nmain = n - n % 8;
    for (size_t i = 8; i < nmain; ++i)
        acc[i % 8] = op(acc[i % 8], x[i]);
    // Lanes four apart are joined first, then two apart, then the final pair, as when a vector of
    // eight is halved to four, two and one. Joining neighbours first, 0 with 1 and so on, would
    // round differently and break the bit comparison.
    tandra c0 = op(acc[0], acc[4]), c1 = op(acc[1], acc[5]), c2 = op(acc[2], acc[6]),
           c3 = op(acc[3], acc[7]);
    tandra r = op(op(c0, c2), op(c1, c3));
    // Leftover elements are folded in one at a time after the tree, not added to the accumulators.
    // This keeps the order the same whatever the vector width of the level.
    for (size_t i = nmain; i < n; ++i)
        r = op(r, x[i]);
    return r;
}

tandra accurate_add(tandra a, tandra b)
{
    // two-sums of both words, two renormalisations
    double ah = tt::hi_of(a), al = tt::lo_of(a), bh = tt::hi_of(b), bl = tt::lo_of(b);
    double s = ah + bh;
    // The negated comparison is true for a NaN as well as for |s| of 2^1023 or more. A finite but
    // huge sum falls back to tandra_add; an infinite or NaN sum is returned with a low word of
    // 0.0, since the error terms below would turn an infinity into NaN.
    if (!(std::fabs(s) < 0x1p1023))
        return std::fabs(s) <= DBL_MAX ? tandra_add(a, b) : d(s, 0.0);
    // Recovers e, the rounding error of ah + bh, so that s + e equals the true sum of the high
    // words. The parentheses carry the method: reassociated by the compiler, e would simplify to
    // zero. The next line does the same for the low words, giving t and f.
    double v = s - ah, e = (ah - (s - v)) + (bh - v);
    double t = al + bl, w = t - al, f = (al - (t - w)) + (bl - w);
    e = e + t;
    // h and the new e hold the old s + e with the bits sorted back by size. This has to happen
    // before f is added, because f is the smallest term and belongs with what is left over after
    // the first renormalisation.
    double h = s + e;
    e = e - (h - s);
    e = e + f;
    // The second renormalisation makes the high word the rounded sum of both parts again, which
    // restores the normal form after f has changed e.
    s = h + e;
    e = e - (s - h);
    return d(s, e);
}

tandra nan_step(tandra m, tandra x, bool want_min)
{
    // Any NaN gives the one result (NaN, 0.0), dropping a low word the operand may have had. Since
    // m is tested too, a NaN once met persists to the end. A one-element array never gets here, so
    // a lone NaN comes back with its own low word.
    if (tandra_isnan(m) || tandra_isnan(x))
        return d(qnan, 0.0);
    // The comparison is strict, so equal values keep m, the one met earlier in the reduction's
    // order. For -0.0 followed by 0.0 the result is -0.0 for both minimum and maximum.
    return (want_min ? tandra_lt(x, m) : tandra_gt(x, m)) ? x : m;
}

TEST(ArrayReductions, DocumentedOrderOnEveryLevel)
{
    auto add = [](tandra a, tandra b) { return tandra_add(a, b); };
    auto mul = [](tandra a, tandra b) { return tandra_mul(a, b); };
    auto mn = [](tandra a, tandra b) { return nan_step(a, b, true); };
    auto mx = [](tandra a, tandra b) { return nan_step(a, b, false); };
    std::mt19937_64 rng(14);
    for (size_t n : lengths()) {
        auto x = random_array(rng, n, moderate);
        auto y = random_array(rng, n, moderate);
        // prod over values near 1 (a long product of random values overflows)
        std::vector<tandra> p(n);
        // Random x are below 2^60, so each factor differs from 1 by less than 2^-10, and even a
        // thousand of them multiply to less than about e. The specials mixed into x can still
        // bring in huge factors, infinities and NaNs.
        for (size_t i = 0; i < n; ++i)
            p[i] = tandra_add(d(1.0), tandra_mul(x[i], d(0x1p-70)));
        // The products are rounded to pairs here, before any summing. sumsq and both dot functions
        // must therefore match the sum of rounded products; in dot_accurate the extra accuracy
        // lies in the additions and not in the products.
        std::vector<tandra> sq(n), xy(n);
        for (size_t i = 0; i < n; ++i) {
            sq[i] = tandra_mul(x[i], x[i]);
            xy[i] = tandra_mul(x[i], y[i]);
        }
        for (int level : levels()) {
            LevelScope scope(level);
            // A fatal assertion inside a lambda returns from the lambda only. After a mismatch the
            // remaining reductions are still checked, so one run shows all those that fail.
            auto check = [&](const char *name, tandra got, tandra want) {
                ASSERT_TRUE(same_bits(got, want))
                    << name << " level " << level << " n " << n << ": " << bits(got) << " != " << bits(want);
            };
            // Empty sums give +0.0 and an empty product gives 1.0, the neutral elements. Minimum
            // and maximum have none, so they give NaN. The branch must leave through continue,
            // since ordered() and the puts below read element 0.
            if (n == 0) {
                check("sum", tandra_array_sum(x.data(), 0), d(0.0));
                check("sum_accurate", tandra_array_sum_accurate(x.data(), 0), d(0.0));
                check("sumsq", tandra_array_sumsq(x.data(), 0), d(0.0));
                check("dot", tandra_array_dot(x.data(), y.data(), 0), d(0.0));
                check("dot_accurate", tandra_array_dot_accurate(x.data(), y.data(), 0), d(0.0));
                check("prod", tandra_array_prod(x.data(), 0), d(1.0));
                check("min", tandra_array_min(x.data(), 0), d(qnan, 0.0));
                check("max", tandra_array_max(x.data(), 0), d(qnan, 0.0));
                continue;
            }
            check("sum", tandra_array_sum(x.data(), n), ordered(x, add));
            check("sum_accurate", tandra_array_sum_accurate(x.data(), n), ordered(x, accurate_add));
            check("sumsq", tandra_array_sumsq(x.data(), n), ordered(sq, add));
            check("dot", tandra_array_dot(x.data(), y.data(), n), ordered(xy, add));
            check("dot_accurate", tandra_array_dot_accurate(x.data(), y.data(), n), ordered(xy, accurate_add));
            check("prod", tandra_array_prod(p.data(), n), ordered(p, mul));
            check("min", tandra_array_min(x.data(), n), ordered(x, mn));
            check("max", tandra_array_max(x.data(), n), ordered(x, mx));
            // strided and unaligned: every other element of an offset copy
            Strided S(n, 40, 8), T(n, 0, 0);
            for (size_t i = 0; i < n; ++i)
                S.put(n, i, x[i]);
            // T has a stride of 0, so one write serves all n elements, and the expected products
            // below use y[0] throughout.
            T.put(n, 0, y[0]);
            check("sum strided", tandra_array_sum_strided(S.first(n), 40, n), ordered(x, add));
            check("max strided", tandra_array_max_strided(S.first(n), 40, n), ordered(x, mx));
            std::vector<tandra> xy0(n);
            for (size_t i = 0; i < n; ++i)
                xy0[i] = tandra_mul(x[i], y[0]);
            check("dot broadcast", tandra_array_dot_strided(S.first(n), 40, T.first(n), 0, n), ordered(xy0, add));
            check("dot_accurate broadcast",
                  tandra_array_dot_accurate_strided(S.first(n), 40, T.first(n), 0, n), ordered(xy0, accurate_add));
            check("sumsq strided", tandra_array_sumsq_strided(S.first(n), 40, n), ordered(sq, add));
            // Takes the unscaled x on purpose of coverage at a contiguous stride: long products
            // run into infinities, zeros and NaNs, and these too must arise in the same order as
            // in the reference.
            check("prod strided", tandra_array_prod_strided(x.data(), 16, n), ordered(x, mul));
        }
    }
}

// |sum - exact| against the bounds stated in tandra_array.h:
//   sum, dot: (n/8 + 10) * 2^-104 * sum |x_i|   (2^-104 * sum|a_i b_i| per
//             level of the tree for dot, plus the products' own 2^-104);
//   sum_accurate, dot_accurate: the same bound with sum |x_i| replaced by
//             the largest partial sum, and on heavy cancellation far below
//             the sloppy sum's error.
TEST(ArrayReductions, WithinTheirBoundsOfMpfr)
{
    std::mt19937_64 rng(15);
    // 7 stays on the plain left-to-right path, 8 fills the accumulators exactly, 100 and 4099
    // leave tails of 4 and 3, and 1000 has no tail.
    for (size_t n : {7u, 8u, 100u, 1000u, 4099u}) {
        for (int cancel = 0; cancel < 2; ++cancel) {
            std::vector<tandra> x(n), y(n);
            for (size_t i = 0; i < n; ++i) {
                // Uses random_dd directly, without specials, because an error bound says nothing
                // once an infinity or NaN is in the sum.
                x[i] = tt::random_dd(rng, -20, 20);
                y[i] = tt::random_dd(rng, -20, 20);
            }
            // Each odd element is minus its predecessor with a small offset: 2^-81 for i = 1,
            // 2^-83 for i = 3, 2^-82 for i = 9. Terms of up to 2^20 thus leave about 2^-80 behind.
            // For odd n the last element has no partner and stays uncancelled.
            if (cancel) // pairs that cancel to their low words
                for (size_t i = 1; i < n; i += 2)
                    x[i] = tandra_neg(tandra_add(x[i - 1], d(std::ldexp(1.0, -80 - (int)(i % 7)))));
            // 4000 bits make the references' own rounding negligible beside bounds of the order of
            // 2^-104, so the measured difference can be charged to the array functions.
            tt::Mp exact(4000), abs_sum(4000), t(4000), u(4000), exact_dot(4000), abs_dot(4000);
            mpfr_set_zero(exact.v, 1);
            mpfr_set_zero(abs_sum.v, 1);
            mpfr_set_zero(exact_dot.v, 1);
            mpfr_set_zero(abs_dot.v, 1);
            for (size_t i = 0; i < n; ++i) {
                tt::set_dd(t.v, x[i]);
                mpfr_add(exact.v, exact.v, t.v, MPFR_RNDN);
                mpfr_abs(t.v, t.v, MPFR_RNDN);
                mpfr_add(abs_sum.v, abs_sum.v, t.v, MPFR_RNDN);
                // t is loaded again because the absolute value above was written over it; the
                // product needs the signed element.
                tt::set_dd(t.v, x[i]);
                tt::set_dd(u.v, y[i]);
                mpfr_mul(t.v, t.v, u.v, MPFR_RNDN);
                mpfr_add(exact_dot.v, exact_dot.v, t.v, MPFR_RNDN);
                mpfr_abs(t.v, t.v, MPFR_RNDN);
                mpfr_add(abs_dot.v, abs_dot.v, t.v, MPFR_RNDN);
            }
            // Counts the additions an element can pass through: about n/8 in its accumulator,
            // three in the tree and at most seven in the tail. For n = 1000 the factor is 135.
            double depth = (double)n / 8 + 10;
            // Subtracts in 4000 bits and converts to double only afterwards. Subtracting in double
            // would lose the difference, which is far below the last bit of the values themselves.
            auto abs_err = [&](tandra got, const mpfr_t ref) {
                tt::Mp g(4000);
                tt::set_dd(g.v, got);
                mpfr_sub(g.v, g.v, ref, MPFR_RNDN);
                return std::fabs(mpfr_get_d(g.v, MPFR_RNDN));
            };
            // Rounded upwards so that the conversion to double cannot make the bound tighter than
            // the exact sum of magnitudes allows. The dot bound on the next line adds one to the
            // depth for the rounding of the products.
            double bound_sum = depth * 0x1p-104 * mpfr_get_d(abs_sum.v, MPFR_RNDU);
            double bound_dot = (depth + 1) * 0x1p-104 * mpfr_get_d(abs_dot.v, MPFR_RNDU);
            for (int level : levels()) {
                LevelScope scope(level);
                EXPECT_LE(abs_err(tandra_array_sum(x.data(), n), exact.v), bound_sum) << n;
                EXPECT_LE(abs_err(tandra_array_dot(x.data(), y.data(), n), exact_dot.v), bound_dot) << n;
                double acc_err = abs_err(tandra_array_sum_accurate(x.data(), n), exact.v);
                EXPECT_LE(acc_err, bound_sum) << n;
                EXPECT_LE(abs_err(tandra_array_dot_accurate(x.data(), y.data(), n), exact_dot.v), bound_dot) << n;
            }
        }
    }
}

TEST(ArrayReductions, MinMaxNanAndTies)
{
    std::vector<tandra> x = {d(2.0), d(-0.0), d(0.0), d(5.0), d(-3.0), d(-3.0, 0.0), d(1.0), d(7.0),
                             d(-3.0), d(0.5)};
    // The smallest value, -3.0, occurs at indexes 4, 5 and 8, so both the accumulators and the
    // tail hold it. With 10 elements, the last two are folded in after the tree.
    EXPECT_BITS(tandra_array_min(x.data(), x.size()), 0xc008000000000000ull, PZ);
    EXPECT_BITS(tandra_array_max(x.data(), x.size()), 0x401c000000000000ull, PZ);
    // Index 6 starts an accumulator, so the NaN has to pass through the tree and then survive two
    // ordinary tail elements. Its low word of 1.0 must not show in the result, which is expected
    // to have a zero there.
    x[6] = d(qnan, 1.0);
    EXPECT_BITS(tandra_array_min(x.data(), x.size()), NAN_BITS, PZ);
    EXPECT_BITS(tandra_array_max(x.data(), x.size()), NAN_BITS, PZ);
    // a single element comes back unchanged; the first of equal values stays
    std::vector<tandra> z = {d(-0.0), d(0.0)};
    EXPECT_BITS(tandra_array_min(z.data(), 1), NZ, PZ);
    EXPECT_BITS(tandra_array_max(z.data(), 2), NZ, PZ);
    // The sum starts from the first element and not from a zero: 0.0 + -0.0 is +0.0, so a zero
    // start would lose the sign.
    EXPECT_BITS(tandra_array_sum(z.data(), 1), NZ, PZ);
}

// ---- the class layer's overloads ---------------------------------------------------------

TEST(ArrayClassLayer, OverloadsCallTheArrayFunctions)
{
    std::vector<tnd::float128> x = {tnd::float128(0.5), tnd::float128(2.0), tnd::float128(-3.0),
                                    tnd::float128(1e-3), tnd::float128(7.25), tnd::float128(-0.125),
                                    tnd::float128(4.0), tnd::float128(9.0), tnd::float128(0.1)};
    // Nine elements fill the eight accumulators once and leave a tail of one, so the dot product
    // below uses both parts of the reduction order.
    const size_t n = x.size();
    std::vector<tnd::float128> e(n), y(n);
    std::vector<double> dd(n, 3.0);
    tnd::array::exp(x.data(), e.data(), n);
    // The plain double pointer as second argument selects the overload for doubles, so the
    // expected value is built with tandra_from_double(3.0).
    tnd::array::mul(x.data(), dd.data(), y.data(), n);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(same_bits(e[i].data, tandra_exp(x[i].data))) << i;
        EXPECT_TRUE(same_bits(y[i].data, tandra_mul(x[i].data, tandra_from_double(3.0)))) << i;
    }
    // The values are copied out one by one to give the C function an array of its own. The other
    // operand is passed by casting the class pointer, which requires the class to have the same
    // size and layout as a bare tandra.
    std::vector<tandra> raw(n);
    for (size_t i = 0; i < n; ++i)
        raw[i] = x[i].data;
    EXPECT_TRUE(same_bits(tnd::array::dot(x.data(), e.data(), n).data,
                          tandra_array_dot(raw.data(), reinterpret_cast<const tandra *>(e.data()), n)));
    std::vector<unsigned char> m(n);
    tnd::array::lt(x.data(), e.data(), m.data(), n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(m[i], tandra_lt(x[i].data, e[i].data) ? 1 : 0);
}

} // namespace
