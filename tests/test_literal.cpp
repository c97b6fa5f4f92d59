// The _dd literal (the correctly rounded reader of libtandra_ext), and
// round trips at max_digits10 through the exact text functions.
#include <cmath>
#include <limits>

#include "test_util.hpp"
#include "tandra_text.hpp"

using tnd::float128;

namespace {
std::string bits(const float128 &x) { return tt::bits_str(x.data); }
} // namespace

TEST(Literal, ReadsTheExactDecimal)
{
    using namespace tnd::literals;
    const struct {
        const char *name;
        float128 got;
        const char *text;
    } cases[] = {
        {"0.1_dd", 0.1_dd, "0.1"},
        {"1_dd", 1_dd, "1"},
        {"1e23_dd", 1e23_dd, "1e23"},
        {"3.14159...", 3.14159265358979323846264338327950288419716939937510_dd,
         "3.14159265358979323846264338327950288419716939937510"},
        {"1.5e-310_dd", 1.5e-310_dd, "1.5e-310"},
        {"1'000'000.000'001_dd", 1'000'000.000'001_dd, "1000000.000001"},
        {"123456789012345678901234567890123456789_dd", 123456789012345678901234567890123456789_dd,
         "123456789012345678901234567890123456789"},
        {"1e400_dd", 1e400_dd, "1e400"},
        {".5_dd", .5_dd, ".5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bits(c.got), tt::bits_str(tandra_from_string_exact(c.text, nullptr))) << c.name;

    // the nearest pair, unlike the double literal and, past 31 digits or
    // beyond 10^22, unlike tandra_from_string
    EXPECT_EQ(bits(0.1_dd), tt::bits_str(0x3fb999999999999a, 0xbc5999999999999a));
    EXPECT_NE(bits(0.1_dd), bits(float128(0.1)));
    EXPECT_EQ(bits(1e23_dd), tt::bits_str(tandra_from_string("100000000000000000000000")));
    EXPECT_EQ(bits(-2.5_dd), bits(float128(-2.5))); // unary minus of 2.5_dd
    EXPECT_TRUE(tnd::isinf(1e400_dd));
}

TEST(Literal, MaxDigits10RoundTripsThroughTheExactText)
{
    // random arithmetic results: nearly all read back from max_digits10
    // correctly rounded digits; every one from 40
    const int digits = std::numeric_limits<float128>::max_digits10;
    std::mt19937_64 rng(1036);
    std::uniform_real_distribution<double> u(1.0, 2.0);
    int total = 0, at_max = 0, at_40 = 0;
    for (int k = 0; k < 20000; ++k) {
        float128 a = std::ldexp(u(rng), (int)(rng() % 400) - 200), b = std::ldexp(u(rng), (int)(rng() % 400) - 200);
        float128 x = k % 2 ? a / b : tnd::sqrt(a) * b;
        for (int n : {digits, 40}) {
            char buf[64];
            tandra_to_string_exact(buf, sizeof buf, x.data, n, TANDRA_TEXT_NEAREST);
            bool same = tt::bits_str(tandra_from_string_exact(buf, nullptr)) == bits(x);
            (n == digits ? at_max : at_40) += same;
        }
        ++total;
    }
    EXPECT_GE(at_max, total - total / 2000); // at most 0.05% need more
    EXPECT_EQ(at_40, total);
}
