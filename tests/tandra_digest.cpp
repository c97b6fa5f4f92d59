// Prints one hash per function over a fixed set of arguments.  Two builds of
// the library (say one with -march=native, where the compiler could fuse
// multiplies and adds) must print the same lines.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tandra.hpp"
#if __has_include("tandra_complex.hpp")
#include "tandra_complex.hpp"
// Without the complex header the complex lines are left out, so two outputs compare only if both
// builds had it.
#define TANDRA_DIGEST_COMPLEX 1
#endif

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    // The bit pattern is hashed and not the value, so 0.0 and -0.0 give different results. Bytes
    // are taken by shifts, lowest first, whatever the byte order of the machine.
    void add(double d)
    {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        for (int i = 0; i < 8; ++i) {
            h ^= (b >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    // Both words go in, high first, so a change in the last bit of the low word alters the hash.
    void add(tandra x)
    {
        double hi, lo;
        tandra_extract(x, &hi, &lo);
        add(hi);
        add(lo);
    }
};

// All draws share this state. Adding, removing or moving a line in main shifts the arguments of
// the lines after it. It must not be zero, since the shifts and xors would then return zero
// forever.
uint64_t state = 0x9e3779b97f4a7c15ull;
uint64_t next()
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// An argument in normal form with hi spread over [2^-lo_exp, 2^hi_exp).
tandra arg(int lo_exp, int hi_exp)
{
    double m = 1.0 + (double)(next() >> 11) * 0x1p-53;
    // hi_exp must be greater than lo_exp, or the modulus is not positive. For -60 and 60 the
    // exponent runs from -60 to 59.
    int ex = lo_exp + (int)(next() % (uint64_t)(hi_exp - lo_exp));
    double hi = std::ldexp(m, ex) * ((next() & 1) ? -1.0 : 1.0);
    // lo stays below 2^(ex - 54), a quarter of the last place of hi, so the pair does not overlap.
    double lo = std::ldexp((double)(next() >> 11) * 0x1p-53, ex - 54) * ((next() & 1) ? -1.0 : 1.0);
    // s is the rounded sum and lo - (s - hi) what rounding lost. This relies on |hi| >= |lo|.
    double s = hi + lo;
    return tandra_from_hi_lo(s, lo - (s - hi));
}

template <class F> void unary(const char *name, F f, int lo_exp, int hi_exp)
{
    Digest d;
    for (int i = 0; i < 4000; ++i)
        d.add(f(arg(lo_exp, hi_exp)));
    std::printf("%-8s %016llx\n", name, (unsigned long long)d.h);
}

// a is drawn completely before b, so the pairs follow a fixed order in the stream.
template <class F> void binary(const char *name, F f, int lo_exp, int hi_exp)
{
    Digest d;
    for (int i = 0; i < 4000; ++i) {
        tandra a = arg(lo_exp, hi_exp), b = arg(lo_exp, hi_exp);
        d.add(f(a, b));
    }
    std::printf("%-8s %016llx\n", name, (unsigned long long)d.h);
}

tandra pos(tandra x) { return tandra_abs(x); }

} // namespace

int main()
{
    binary("add", [](tandra a, tandra b) { return tandra_add(a, b); }, -60, 60);
    binary("sub", [](tandra a, tandra b) { return tandra_sub(a, b); }, -60, 60);
    // With both sizes within 2^500 and 2^-500, products and quotients stay inside the range of a
    // double.
    binary("mul", [](tandra a, tandra b) { return tandra_mul(a, b); }, -500, 500);
    binary("div", [](tandra a, tandra b) { return tandra_div(a, b); }, -500, 500);
    unary("sqrt", [](tandra a) { return tandra_sqrt(pos(a)); }, -1000, 1024);
    // Arguments go up to 1024 in size, past 709, so overflow to infinity and underflow are hashed
    // too.
    unary("exp", [](tandra a) { return tandra_exp(a); }, -20, 10);
    unary("log", [](tandra a) { return tandra_log(pos(a)); }, -1022, 1024);
    binary("pow", [](tandra a, tandra b) { return tandra_pow(pos(a), b); }, -8, 6);
    // Arguments up to 2^70 make the reduction by multiples of pi part of what is hashed.
    unary("sin", [](tandra a) { return tandra_sin(a); }, -20, 70);
    unary("cos", [](tandra a) { return tandra_cos(a); }, -20, 70);
    unary("tan", [](tandra a) { return tandra_tan(a); }, -20, 70);
    unary("atan", [](tandra a) { return tandra_atan(a); }, -30, 30);
    binary("atan2", [](tandra a, tandra b) { return tandra_atan2(a, b); }, -30, 30);
    // The upper exponent 0 keeps |a| within 1, the domain of asin and acos.
    unary("asin", [](tandra a) { return tandra_asin(a); }, -30, 0);
    unary("acos", [](tandra a) { return tandra_acos(a); }, -30, 0);
    unary("sinh", [](tandra a) { return tandra_sinh(a); }, -20, 9);
    unary("cosh", [](tandra a) { return tandra_cosh(a); }, -20, 9);
    unary("tanh", [](tandra a) { return tandra_tanh(a); }, -20, 9);
    unary("floor", [](tandra a) { return tandra_floor(a); }, -4, 110);
    unary("round", [](tandra a) { return tandra_round(a); }, -4, 110);
    unary("rint", [](tandra a) { return tandra_rint(a); }, -4, 110);
    binary("fmod", [](tandra a, tandra b) { return tandra_fmod(a, b); }, -10, 60);
    unary("erf", [](tandra a) { return tandra_erf(a); }, -10, 5);
    unary("erfc", [](tandra a) { return tandra_erfc(a); }, -10, 5);
    unary("tgamma", [](tandra a) { return tandra_tgamma(a); }, -10, 8);
    unary("lgamma", [](tandra a) { return tandra_lgamma(a); }, -10, 20);
    // The value is printed and read back, so one hash covers both conversions.
    unary("text", [](tandra a) {
        char buf[TANDRA_STRING_SIZE];
        tandra_to_string(buf, sizeof buf, a);
        return tandra_from_string(buf);
    }, -1000, 1000);
#ifdef TANDRA_DIGEST_COMPLEX
    using tnd::complex128;
    using tnd::float128;
    auto cx = [](tandra a, tandra b) { return complex128(float128(a), float128(b)); };
    binary("cmul", [&](tandra a, tandra b) { return (cx(a, b) * cx(b, a)).data.real; }, -200, 200);
    binary("cdiv", [&](tandra a, tandra b) { return (cx(a, b) / cx(b, a)).data.imag; }, -200, 200);
    // Squares of parts near 2^600 would overflow a double, so this range also reaches the scaling
    // in abs.
    binary("cabs", [&](tandra a, tandra b) { return tnd::abs(cx(a, b)).data; }, -600, 600);
    binary("csin", [&](tandra a, tandra b) { return tnd::sin(cx(a, b)).data.imag; }, -10, 6);
    binary("ctan", [&](tandra a, tandra b) { return tnd::tan(cx(a, b)).data.real; }, -10, 6);
    binary("ctanh", [&](tandra a, tandra b) { return tnd::tanh(cx(a, b)).data.imag; }, -10, 6);
#endif
    return 0;
}
