// tandra.hpp -- the class layer: tnd::float128, its free functions and the
// constants pi, e, sqrt2 and ln2.  Every member forwards to the function-layer
// operation of the same name; the class adds no arithmetic of its own.
//
// The exact text members (to_string_exact, to_string_shortest,
// from_string_exact) call the compiled functions of tandra_text.h: code that
// uses them links tandra::ext (libtandra_ext) as well as tandra::tandra.
#ifndef TANDRA_HPP
#define TANDRA_HPP

#include <string>

#include "tandra.h"
#include "tandra_consts.h"
#include "tandra_io.h"
#include "tandra_math.h"
#include "tandra_text.h"
#include "tandra_utils.h"

namespace tnd {

namespace detail {
// The text of a tandra_text.h writer, sized by a first call.
template <class Write> std::string exact_text(Write write)
{
    char small[64];
    size_t n = write(small, sizeof small);
    if (n < sizeof small)
        return std::string(small, n);
    std::string s(n + 1, '\0');
    write(&s[0], s.size());
    s.resize(n);
    return s;
}
} // namespace detail

struct float128 {
    tandra data;

    float128() : data(tandra_from_double(0.0)) {}
    float128(double d) : data(tandra_from_double(d)) {}
    float128(tandra v) : data(v) {}

    void extract(double &hi, double &lo) const { tandra_extract(data, &hi, &lo); }

    float128 operator+(const float128 &b) const { return float128(tandra_add(data, b.data)); }
    float128 operator-(const float128 &b) const { return float128(tandra_sub(data, b.data)); }
    float128 operator*(const float128 &b) const { return float128(tandra_mul(data, b.data)); }
    float128 operator/(const float128 &b) const { return float128(tandra_div(data, b.data)); }

    float128 &operator+=(const float128 &b) { data = tandra_add(data, b.data); return *this; }
    float128 &operator-=(const float128 &b) { data = tandra_sub(data, b.data); return *this; }
    float128 &operator*=(const float128 &b) { data = tandra_mul(data, b.data); return *this; }
    float128 &operator/=(const float128 &b) { data = tandra_div(data, b.data); return *this; }

    bool operator==(const float128 &b) const { return tandra_eq(data, b.data) != 0; }
    bool operator!=(const float128 &b) const { return tandra_eq(data, b.data) == 0; }
    bool operator>(const float128 &b) const { return tandra_gt(data, b.data) != 0; }
    bool operator<(const float128 &b) const { return tandra_lt(data, b.data) != 0; }
    bool operator>=(const float128 &b) const { return tandra_ge(data, b.data) != 0; }
    bool operator<=(const float128 &b) const { return tandra_le(data, b.data) != 0; }

    float128 operator-() const { return float128(tandra_neg(data)); }

    std::string to_string() const
    {
        char buf[128];
        tandra_to_string(buf, 128, data);
        return std::string(buf);
    }

    // Exact text (needs tandra::ext).  to_string_exact: the first `digits`
    // significant digits of hi + lo, rounded to nearest (ties to even), in
    // scientific form d.ddde+N; to_string_shortest: the fewest digits that
    // read back to this pair with from_string_exact.
    std::string to_string_exact(int digits) const
    {
        return detail::exact_text([&](char *b, size_t n) {
            return tandra_to_string_exact(b, n, data, digits, TANDRA_TEXT_NEAREST);
        });
    }
    std::string to_string_shortest() const
    {
        return detail::exact_text([&](char *b, size_t n) { return tandra_to_string_shortest(b, n, data); });
    }
    // The pair nearest the decimal value of the text's longest numeric
    // prefix (tandra_from_string_exact); *end, when given, points after it
    // (at s when there is none, and the value is then zero).
    static float128 from_string_exact(const char *s, const char **end = nullptr)
    {
        return float128(tandra_from_string_exact(s, end));
    }
    static float128 from_string_exact(const std::string &s) { return from_string_exact(s.c_str()); }
};

// Free functions over float128, each a one-line wrapper of the function-layer
// operation of the same name.  They are inline but addressable (the Python
// module registers them by address).
inline float128 exp(float128 x) { return float128(tandra_exp(x.data)); }
inline float128 log(float128 x) { return float128(tandra_log(x.data)); }
inline float128 pow(float128 b, float128 e) { return float128(tandra_pow(b.data, e.data)); }
inline float128 sin(float128 x) { return float128(tandra_sin(x.data)); }
inline float128 cos(float128 x) { return float128(tandra_cos(x.data)); }
inline float128 sqrt(float128 x) { return float128(tandra_sqrt(x.data)); }
inline float128 abs(float128 x) { return float128(tandra_abs(x.data)); }
inline float128 floor(float128 x) { return float128(tandra_floor(x.data)); }
inline float128 ceil(float128 x) { return float128(tandra_ceil(x.data)); }
inline float128 trunc(float128 x) { return float128(tandra_trunc(x.data)); }
inline float128 round(float128 x) { return float128(tandra_round(x.data)); }
inline float128 fmod(float128 a, float128 b) { return float128(tandra_fmod(a.data, b.data)); }
inline float128 atan(float128 x) { return float128(tandra_atan(x.data)); }
inline float128 atan2(float128 y, float128 x) { return float128(tandra_atan2(y.data, x.data)); }
inline float128 asin(float128 x) { return float128(tandra_asin(x.data)); }
inline float128 acos(float128 x) { return float128(tandra_acos(x.data)); }
inline float128 tan(float128 x) { return float128(tandra_tan(x.data)); }
inline float128 sinh(float128 x) { return float128(tandra_sinh(x.data)); }
inline float128 cosh(float128 x) { return float128(tandra_cosh(x.data)); }
inline float128 tanh(float128 x) { return float128(tandra_tanh(x.data)); }
inline bool isnan(float128 x) { return tandra_isnan(x.data) != 0; }
inline bool isinf(float128 x) { return tandra_isinf(x.data) != 0; }


// One definition per constant for the whole program (C++17 inline variables),
// initialised at load time in this order.
inline const float128 pi = float128(_tandra_from_raw(_tandra_pi_raw));
inline const float128 e = float128(_tandra_from_raw(_tandra_e_raw));
inline const float128 sqrt2 = float128(_tandra_from_raw(_tandra_sqrt2_raw));
inline const float128 ln2 = float128(_tandra_from_raw(_tandra_ln2_raw));

} // namespace tnd

#endif // TANDRA_HPP
