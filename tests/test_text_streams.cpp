// Reading tnd::float128 and tnd::complex128 from streams: the strict
// grammar, the correctly rounded reader's bits; round trips through
// operator<< and operator>>.
#include <iomanip>
#include <limits>
#include <sstream>

#include "test_util.hpp"
#include "tandra_text.hpp"

using tnd::complex128;
using tnd::float128;

namespace {
std::string bits(const float128 &x) { return tt::bits_str(x.data); }
} // namespace

TEST(StreamIn, Table)
{
    const struct {
        const char *input;
        bool ok;
        const char *value_text; // the value: tandra_from_string_exact of this text
                                // (null: x untouched, no token was found)
        const char *rest;       // what the stream still holds afterwards
    } cases[] = {
        {"1.5", true, "1.5", ""},
        {"  \t\n-0.1 tail", true, "-0.1", " tail"},
        {"+12.5e-1", true, "1.25", ""},
        {".5", true, ".5", ""},
        {"5.", true, "5", ""},
        {"1e23", true, "1e23", ""},
        {"100000000000000000000000", true, "100000000000000000000000", ""},
        {"3.14159265358979323846264338327950288 x", true, "3.14159265358979323846264338327950288", " x"},
        {"nan", true, "nan", ""},
        {"-INF", true, "-inf", ""},
        {"Infinity\n", true, "inf", "\n"},
        {"-0", true, "-0", ""},
        // anything left in the token fails the whole token, which is consumed
        {"12abc 7", false, "0", " 7"},
        {"1.2.3", false, "0", ""},
        {"1e", false, "0", ""},
        {"1e+", false, "0", ""},
        {"-", false, "0", ""},
        {".", false, "0", ""},
        {"abc", false, "0", ""},
        {"0x10", false, "0", ""},
        {"1,5", false, "0", ""},
        {"nanx", false, "0", ""},
        {"   ", false, nullptr, ""},
        {"", false, nullptr, ""},
    };
    for (const auto &c : cases) {
        std::istringstream is(c.input);
        float128 x(7.0);
        is >> x;
        EXPECT_EQ(!is.fail(), c.ok) << '"' << c.input << '"';
        float128 want = c.value_text ? float128::from_string_exact(c.value_text) : float128(7.0);
        EXPECT_EQ(bits(x), bits(want)) << '"' << c.input << '"';
        is.clear();
        std::string rest((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rest, c.rest) << '"' << c.input << '"';
    }
}

TEST(StreamIn, StateBits)
{
    std::istringstream a("2.5");
    float128 x;
    a >> x;
    EXPECT_TRUE(a.eof() && !a.fail()); // the token ran to the end of the stream

    std::istringstream b("2.5 3.5 -1e-3");
    float128 y, z, w;
    b >> y >> z >> w;
    EXPECT_FALSE(b.fail());
    EXPECT_EQ(bits(w), bits(float128::from_string_exact("-1e-3")));

    std::istringstream c(" 4");
    c >> std::noskipws >> x; // no skipping: the token is empty
    EXPECT_TRUE(c.fail());

    std::istringstream d("");
    d.setstate(std::ios_base::failbit);
    float128 untouched(9.0);
    d >> untouched; // a failed stream reads nothing
    EXPECT_EQ(bits(untouched), bits(float128(9.0)));

    std::wistringstream wide(L"  -2.75 ");
    wide >> x;
    EXPECT_FALSE(wide.fail());
    EXPECT_EQ(bits(x), bits(float128(-2.75)));
}

TEST(StreamIn, WrittenTextReadsBackToTheNearestPair)
{
    // what operator<< writes, operator>> reads as tandra_from_string_exact
    // does; at max_digits10 digits that is the value itself for a pair
    // whose low word sits near the high word's last bit (arithmetic
    // results, the nearest pairs of constants) and for short decimals.  A
    // pair with a zero low word and a long decimal expansion, such as
    // epsilon() = (2^-104, 0) or the double -1e-300, has neighbours
    // (2^-104, +-tiny) closer than any 36-digit text can tell apart: only
    // its exact text (tandra_to_string_shortest) reads back.
    const struct {
        float128 v;
        bool round_trips;
    } values[] = {{float128(1.0) / 3.0, true},
                  {tnd::pi, true},
                  {float128(6.02214076e23), true},
                  {std::numeric_limits<float128>::infinity(), true},
                  {float128(-0.0), true},
                  {float128(-1e-300), false},
                  {std::numeric_limits<float128>::epsilon(), false}};
    for (const auto &c : values)
        for (int p : {1, 6, 17, 32, std::numeric_limits<float128>::max_digits10, 60}) {
            std::stringstream s;
            s << std::setprecision(p) << c.v;
            float128 back;
            s >> back;
            EXPECT_FALSE(s.fail()) << s.str();
            EXPECT_EQ(bits(back), bits(float128::from_string_exact(s.str()))) << s.str();
            if (c.round_trips && p >= std::numeric_limits<float128>::max_digits10)
                EXPECT_EQ(bits(back), bits(c.v)) << s.str();
        }
}

// Arithmetic results written with setprecision(max_digits10) and read back:
// the share that come back as the same pair (measured: printed), at least
// 99.9%.  Texts of digits10 digits survive text -> value -> text, and the
// 33 digits boost::lexical_cast asks for (2 + 106 * 0.30103) are within
// 2^-100 of the value.
TEST(StreamIn, RoundTripShares)
{
    std::mt19937_64 rng(17);
    const int n = 10000;
    int same = 0, text_same = 0;
    double worst33 = 0.0;
    for (int k = 0; k < n; ++k) {
        const float128 a(tt::random_dd(rng, -300, 300)), b(tt::random_dd(rng, -30, 30));
        const float128 x = k % 4 == 0 ? a + b : k % 4 == 1 ? a * b : k % 4 == 2 ? a / b : tnd::sqrt(tnd::abs(a));
        std::stringstream s;
        s << std::setprecision(std::numeric_limits<float128>::max_digits10) << x;
        float128 back;
        s >> back;
        same += bits(back) == bits(x);

        std::ostringstream t31, again;
        t31 << std::scientific << std::setprecision(std::numeric_limits<float128>::digits10 - 1) << x;
        again << std::scientific << std::setprecision(std::numeric_limits<float128>::digits10 - 1)
              << float128::from_string_exact(t31.str());
        text_same += t31.str() == again.str();

        std::ostringstream t33;
        t33 << std::setprecision(33) << x;
        tt::Mp exact(2200), got(2200);
        tt::set_dd(exact.v, x.data);
        mpfr_set_str(got.v, t33.str().c_str(), 10, MPFR_RNDN);
        mpfr_sub(got.v, got.v, exact.v, MPFR_RNDN);
        mpfr_div(got.v, got.v, exact.v, MPFR_RNDN);
        worst33 = std::max(worst33, std::fabs(mpfr_get_d(got.v, MPFR_RNDN)));
    }
    std::printf("max_digits10 round trip: %d of %d; digits10 texts kept: %d of %d; 33 digits: %.3g (2^%.1f)\n",
                same, n, text_same, n, worst33, std::log2(worst33));
    EXPECT_GE(same, n - n / 1000);
    EXPECT_EQ(text_same, n);
    EXPECT_LT(worst33, 0x1p-100);
}

TEST(StreamIn, Complex)
{
    const struct {
        const char *input;
        bool ok;
        double re, im;
    } cases[] = {
        {"(1.5,-2)", true, 1.5, -2.0},
        {" ( 1.5 , -2 ) ", true, 1.5, -2.0},
        {"(0.25)", true, 0.25, 0.0},
        {"3.5", true, 3.5, 0.0},
        {"(1.5,inf)", true, 1.5, inf},
        {"(1.5;2)", false, 0, 0},
        {"(1.5,2", false, 0, 0},
        {"(1.5,)", false, 0, 0},
        {"(,2)", false, 0, 0},
        {"(1x,2)", false, 0, 0},
        {"abc", false, 0, 0},
    };
    for (const auto &c : cases) {
        std::istringstream is(c.input);
        complex128 z(7.0, 7.0);
        is >> z;
        EXPECT_EQ(!is.fail(), c.ok) << c.input;
        complex128 want = c.ok ? complex128(c.re, c.im) : complex128(7.0, 7.0); // unchanged on failure
        EXPECT_EQ(tt::bits_str(z.data.real), tt::bits_str(want.data.real)) << c.input;
        EXPECT_EQ(tt::bits_str(z.data.imag), tt::bits_str(want.data.imag)) << c.input;
    }
    // the written form reads back
    std::stringstream s;
    const complex128 z(float128(1.0) / 3.0, -tnd::pi);
    s << std::setprecision(std::numeric_limits<float128>::max_digits10) << z;
    complex128 back;
    s >> back;
    EXPECT_EQ(tt::bits_str(back.data.real), tt::bits_str(z.data.real));
    EXPECT_EQ(tt::bits_str(back.data.imag), tt::bits_str(z.data.imag));
}
