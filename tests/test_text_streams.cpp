// Reading tnd::float128 and tnd::complex128 from streams: the strict
// reader's grammar, the plain reader's bits.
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
        const char *value_text; // the value: tandra_from_string of this text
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
        float128 want = c.value_text ? float128(tandra_from_string(c.value_text)) : float128(7.0);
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
    EXPECT_EQ(bits(w), tt::bits_str(tandra_from_string("-1e-3")));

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

TEST(StreamIn, WrittenTextReadsBackToTheWritersValue)
{
    // what operator<< writes, operator>> reads as tandra_from_string does
    const float128 values[] = {float128(1.0) / 3.0, tnd::pi, float128(-1e-300), float128(6.02214076e23),
                               std::numeric_limits<float128>::infinity(), float128(-0.0)};
    for (const float128 &v : values)
        for (int p : {1, 6, 17, 32, 60}) {
            std::stringstream s;
            s << std::setprecision(p) << v;
            float128 back;
            s >> back;
            EXPECT_FALSE(s.fail()) << s.str();
            EXPECT_EQ(bits(back), tt::bits_str(tandra_from_string(s.str().c_str()))) << s.str();
        }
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
    s << std::setprecision(32) << z;
    complex128 back;
    s >> back;
    EXPECT_EQ(tt::bits_str(back.data.real), tt::bits_str(tandra_from_string(z.real().to_string().c_str())));
    EXPECT_EQ(tt::bits_str(back.data.imag), tt::bits_str(tandra_from_string((-tnd::pi).to_string().c_str())));
}
