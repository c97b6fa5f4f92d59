// The class layer forwards to the function layer: same bits, same special
// values, and the constants are the nearest double-double pairs.
#include <cmath>
#include <limits>

#include "test_util.hpp"
#include "tandra.hpp"

using tnd::float128;

namespace {
// Checks that the float128 class changes nothing the C function layer computes. Each operator or
// function is called once through the class and once through its tandra_ counterpart on the same
// words, and the two results are compared as bit patterns, so a lost low word or a changed zero
// sign shows up where == would hide it. Fixed bit patterns and texts cover what has no counterpart
// to compare with. The two small readers here split a value into its words for the table of
// constants.
uint64_t hi_bits(const float128 &x)
{
    double h, l;
    x.extract(h, l);
    return tt::to_bits(h);
}
uint64_t lo_bits(const float128 &x)
{
    double h, l;
    x.extract(h, l);
    return tt::to_bits(l);
}
} // namespace

TEST(Float128, Constructors)
{
    EXPECT_BITS(float128().data, 0x0000000000000000, 0x0000000000000000);
    // The sign of zero lives in the high word, and the low word stays +0.
    EXPECT_BITS(float128(-0.0).data, 0x8000000000000000, 0x0000000000000000);
    // The pair is stored as given. (1, 1) is not in normal form, since its words add up to 2, yet
    // it must not be renormalised on the way in.
    EXPECT_BITS(float128(tandra_from_hi_lo(1.0, 1.0)).data, 0x3ff0000000000000, 0x3ff0000000000000);
    float128 implicit = 2.5; // not explicit: a double converts
    EXPECT_BITS(implicit.data, 0x4004000000000000, 0x0000000000000000);
}

TEST(Float128, OperatorsForwardBitForBit)
{
    // Both operands have a nonzero low word, so an operator that used only the high words would
    // not match.
    const float128 a(tandra_from_hi_lo(1.0 / 3.0, 1.850371707708594e-17)), b(tandra_from_hi_lo(-7.25, 1e-17));
    EXPECT_EQ(tt::bits_str((a + b).data), tt::bits_str(tandra_add(a.data, b.data)));
    EXPECT_EQ(tt::bits_str((a - b).data), tt::bits_str(tandra_sub(a.data, b.data)));
    EXPECT_EQ(tt::bits_str((a * b).data), tt::bits_str(tandra_mul(a.data, b.data)));
    EXPECT_EQ(tt::bits_str((a / b).data), tt::bits_str(tandra_div(a.data, b.data)));
    EXPECT_EQ(tt::bits_str((-a).data), tt::bits_str(tandra_neg(a.data)));
    EXPECT_TRUE(float128(1.0) / float128(3.0) * float128(3.0) == float128(1.0));
    EXPECT_TRUE(a + 1.0 == a + float128(1.0));
}

TEST(Float128, CompoundAssignmentReturnsSelf)
{
    float128 x(1.25), y(tandra_from_hi_lo(3.0, 1e-20));
    // Taken before += overwrites x, as the reference for the updated value.
    const float128 sum = x + y;
    float128 &r = (x += y);
    EXPECT_EQ(&r, &x);
    EXPECT_EQ(tt::bits_str(x.data), tt::bits_str(sum.data));
    float128 z(10.0);
    // The compound assignments sit inside the checks and run once each, in order: z goes 10, 9,
    // 27, 6.75.
    EXPECT_EQ(&(z -= 1.0), &z);
    EXPECT_EQ(&(z *= 3.0), &z);
    EXPECT_EQ(&(z /= 4.0), &z);
    EXPECT_BITS(z.data, 0x401b000000000000, 0x0000000000000000); // (10-1)*3/4 = 6.75
}

TEST(Float128, ComparisonsAndNaN)
{
    const float128 n(std::numeric_limits<double>::quiet_NaN());
    // The same object stands on both sides, so a shortcut by identity would fail here.
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    EXPECT_FALSE(n < n || n > n || n <= n || n >= n);
    // The high words are equal and only the low word decides: 1e-17 is too small to change 1.0 in
    // a double sum.
    const float128 a(tandra_from_hi_lo(1.0, 1e-17)), b(1.0);
    EXPECT_TRUE(a > b && a >= b && b < a && b <= a && a != b);
    EXPECT_TRUE(float128(0.0) == float128(-0.0));
}

TEST(Float128, Constants)
{
    struct {
        const float128 &c;
        // The low word carries its own sign. For sqrt2 it is negative, because the high word lies
        // just above the root.
        uint64_t hi, lo;
    } table[] = {
        {tnd::pi, 0x400921fb54442d18, 0x3ca1a62633145c07},
        {tnd::e, 0x4005bf0a8b145769, 0x3ca4d57ee2b1013a},
        {tnd::sqrt2, 0x3ff6a09e667f3bcd, 0xbc9bdd3413b26456},
        {tnd::ln2, 0x3fe62e42fefa39ef, 0x3c7abc9e3b39803f},
    };
    for (auto &t : table) {
        EXPECT_EQ(hi_bits(t.c), t.hi);
        EXPECT_EQ(lo_bits(t.c), t.lo);
    }
}

TEST(Float128, ToStringUsesTheWriter)
{
    const float128 x(tandra_from_hi_lo(1.0 / 3.0, 1.850371707708594e-17));
    char buf[TANDRA_STRING_SIZE];
    tandra_to_string(buf, sizeof buf, x.data);
    EXPECT_EQ(x.to_string(), std::string(buf));
    // at a chosen number of digits: the writer's text, clamped to 1..60
    for (int digits : {-3, 1, 7, 32, 60, 61}) {
        // This compares the two layers with each other, so -3 and 61 show that they treat
        // out-of-range counts alike. The fixed texts come after the loop.
        tandra_to_string_prec(buf, sizeof buf, x.data, digits);
        EXPECT_EQ(x.to_string(digits), std::string(buf)) << digits;
    }
    EXPECT_EQ(x.to_string(TANDRA_DEFAULT_DIGITS), x.to_string());
    EXPECT_EQ(float128(-2.5).to_string(3), "-2.50");
    EXPECT_EQ(float128(1.0).to_string(), "1.0000000000000000000000000000000");
    EXPECT_EQ(float128(std::numeric_limits<double>::quiet_NaN()).to_string(), "nan");
    EXPECT_EQ((-float128(std::numeric_limits<double>::infinity())).to_string(), "-inf");
}

// Every free function gives the bits of its function-layer operation, and is
// addressable (the Python module registers them by address).
TEST(Float128, FreeFunctionsForwardBitForBit)
{
    using F1 = float128 (*)(float128);
    using T1 = tandra (*)(tandra);
    // The pointer types pin the by-value signatures, so a class function with another signature
    // fails to compile here.
    struct Unary {
        const char *name;
        F1 cls;
        T1 fn;
    } unary[] = {
        {"exp", &tnd::exp, tandra_exp},     {"log", &tnd::log, tandra_log},       {"sin", &tnd::sin, tandra_sin},
        {"cos", &tnd::cos, tandra_cos},     {"sqrt", &tnd::sqrt, tandra_sqrt},    {"abs", static_cast<F1>(&tnd::abs), tandra_abs},
        {"floor", &tnd::floor, tandra_floor}, {"ceil", &tnd::ceil, tandra_ceil}, {"trunc", &tnd::trunc, tandra_trunc},
        {"round", &tnd::round, tandra_round}, {"atan", &tnd::atan, tandra_atan}, {"asin", &tnd::asin, tandra_asin},
        {"acos", &tnd::acos, tandra_acos},  {"tan", &tnd::tan, tandra_tan},       {"sinh", &tnd::sinh, tandra_sinh},
        {"cosh", &tnd::cosh, tandra_cosh},  {"tanh", &tnd::tanh, tandra_tanh},
    };
    // -2.5 lies outside the real domain of log, sqrt, asin and acos, so the results for invalid
    // arguments must agree as well. -0.0 checks that the sign of zero passes through.
    const tandra args[] = {tandra_from_hi_lo(0.7, 1e-17), tandra_from_hi_lo(-2.5, -1e-16), tandra_from_double(1e10),
                           tandra_from_double(-0.0)};
    for (const Unary &u : unary)
        for (tandra a : args)
            EXPECT_EQ(tt::bits_str(u.cls(float128(a)).data), tt::bits_str(u.fn(a))) << u.name << " " << tt::bits_str(a);

    using F2 = float128 (*)(float128, float128);
    using T2 = tandra (*)(tandra, tandra);
    struct Binary {
        const char *name;
        F2 cls;
        T2 fn;
    } binary[] = {{"pow", &tnd::pow, tandra_pow}, {"fmod", &tnd::fmod, tandra_fmod}, {"atan2", &tnd::atan2, tandra_atan2}};
    for (const Binary &b : binary)
        for (tandra x : args)
            for (tandra y : args)
                EXPECT_EQ(tt::bits_str(b.cls(float128(x), float128(y)).data), tt::bits_str(b.fn(x, y)))
                    << b.name << " " << tt::bits_str(x) << " " << tt::bits_str(y);
    // operand order: base first, dividend first, y first
    EXPECT_BITS(tnd::pow(float128(2.0), float128(10.0)).data, 0x4090000000000000, 0x0000000000000000);
    EXPECT_TRUE(tnd::fmod(float128(7.0), float128(2.0)) == float128(1.0));
    EXPECT_TRUE(tnd::atan2(float128(1.0), float128(0.0)) > float128(1.5));

    const float128 nan(std::numeric_limits<double>::quiet_NaN()), inf(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(tnd::isnan(nan));
    EXPECT_FALSE(tnd::isnan(inf));
    EXPECT_TRUE(tnd::isinf(-inf));
    EXPECT_FALSE(tnd::isinf(nan));
}
