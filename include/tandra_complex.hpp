// tandra_complex.hpp -- the class layer's complex number tnd::complex128, its
// operators and text form, and the free functions abs_sqr, abs and the
// complex sin, cos, tan, sinh, cosh and tanh.  Arithmetic forwards to the
// function layer (tandra_complex.h); the elementary functions are built from
// the real float128 functions.
#ifndef TANDRA_COMPLEX_HPP
#define TANDRA_COMPLEX_HPP

#include <cfloat>
#include <cmath>
#include <complex>
#include <string>

#include "tandra.hpp"
#include "tandra_complex.h"

namespace tnd {

struct complex128 {
    tandra_complex data;

    complex128() : data{tandra_from_double(0.0), tandra_from_double(0.0)} {}
    complex128(double r, double i) : data{tandra_from_double(r), tandra_from_double(i)} {}
    complex128(const float128 &r, const float128 &i) : data{r.data, i.data} {}
    complex128(tandra_complex d) : data(d) {}

    // Widening from the standard complex type is exact, so it converts
    // implicitly; narrowing back keeps only the high word of each part (the
    // part rounded to double, as the pair is in normal form) and must be
    // asked for, as between std::complex<long double> and <double>.
    complex128(const std::complex<double> &c)
        : data{tandra_from_double(c.real()), tandra_from_double(c.imag())}
    {
    }
    explicit operator std::complex<double>() const
    {
        return std::complex<double>(_mm_cvtsd_f64(data.real), _mm_cvtsd_f64(data.imag));
    }

    float128 real() const { return float128(data.real); }
    float128 imag() const { return float128(data.imag); }

    complex128 operator+(const complex128 &b) const { return complex128(tandra_complex_add(data, b.data)); }
    complex128 operator-(const complex128 &b) const { return complex128(tandra_complex_sub(data, b.data)); }
    complex128 operator*(const complex128 &b) const { return complex128(tandra_complex_mul(data, b.data)); }
    complex128 operator/(const complex128 &b) const { return complex128(tandra_complex_div(data, b.data)); }

    complex128 &operator+=(const complex128 &b) { data = tandra_complex_add(data, b.data); return *this; }
    complex128 &operator-=(const complex128 &b) { data = tandra_complex_sub(data, b.data); return *this; }
    complex128 &operator*=(const complex128 &b) { data = tandra_complex_mul(data, b.data); return *this; }
    complex128 &operator/=(const complex128 &b) { data = tandra_complex_div(data, b.data); return *this; }

    // "re + |im|i" or "re - |im|i", each number with 32 digits; a zero,
    // negative-zero or NaN imaginary part prints with " + ".
    std::string to_string() const
    {
        const char *sign = imag() < float128(0.0) ? " - " : " + ";
        float128 abs_i = tnd::abs(imag());
        return real().to_string() + sign + abs_i.to_string() + "i";
    }

    // Exact text in the same "re + |im|i" layout, each part written by
    // float128::to_string_exact / to_string_shortest (needs tandra::ext).
    // A negative imaginary part, -0.0 included, prints with " - ".
    std::string to_string_exact(int digits) const
    {
        return join(real().to_string_exact(digits), negated_imag().to_string_exact(digits));
    }
    std::string to_string_shortest() const
    {
        return join(real().to_string_shortest(), negated_imag().to_string_shortest());
    }

    // Reads "re + imi", "re - imi" (spaces around the sign optional), a lone
    // real part "re" or a lone imaginary part "imi", each part read by
    // tandra_from_string_exact.  *end, when given, points after what was
    // read (at s when nothing was, and the value is then zero).
    static complex128 from_string_exact(const char *s, const char **end = nullptr)
    {
        const char *p;
        tandra re = tandra_from_string_exact(s, &p), im = tandra_from_double(0.0);
        if (p == s) { // no number at all
            if (end)
                *end = s;
            return complex128();
        }
        if (*p == 'i') { // a lone imaginary part
            if (end)
                *end = p + 1;
            return complex128(tandra_complex{tandra_from_double(0.0), re});
        }
        const char *q = p;
        while (*q == ' ')
            q++;
        if (*q == '+' || *q == '-') {
            char sign = *q++;
            while (*q == ' ')
                q++;
            const char *r;
            tandra v = tandra_from_string_exact(q, &r);
            if (r != q && *r == 'i' && *q != '+' && *q != '-') {
                if (sign == '-') { // negated word by word; a zero low word stays +0.0 as the reader gives it
                    double h, l;
                    tandra_extract(v, &h, &l);
                    v = tandra_from_hi_lo(-h, l == 0.0 ? 0.0 : -l);
                }
                im = v;
                p = r + 1;
            }
        }
        if (end)
            *end = p;
        return complex128(tandra_complex{re, im});
    }
    static complex128 from_string_exact(const std::string &s) { return from_string_exact(s.c_str()); }

private:
    // |imag| with the sign moved into the joining text: (imag negated when
    // its sign bit is set, which keeps the pair's words exact).
    float128 negated_imag() const
    {
        double h, l;
        tandra_extract(data.imag, &h, &l);
        return std::signbit(h) ? float128(tandra_from_hi_lo(-h, -l)) : imag();
    }
    std::string join(const std::string &re, const std::string &im) const
    {
        double h, l;
        tandra_extract(data.imag, &h, &l);
        return re + (std::signbit(h) && !std::isnan(h) ? " - " : " + ") + im + "i";
    }
};

// |a|^2, unscaled: overflows once |a| passes about 1.34e154.
inline float128 abs_sqr(const complex128 &a) { return float128(tandra_complex_abs_sqr(a.data)); }

// |a|, finite and accurate over the whole range (see tandra_complex_abs).
inline float128 abs(const complex128 &a) { return float128(tandra_complex_abs(a.data)); }

// The elementary functions below use x = z.real() and y = z.imag() and the
// real float128 functions; each part is one float128 product of a circular
// and a hyperbolic factor, so its error is that of the two factors plus one
// rounding, relative to the product (a few units of 2^-106 for moderate z).
// No argument reduction or scaling is added: once a hyperbolic factor
// overflows (|y| or |x| above about 710) the parts become infinite.

inline complex128 sin(const complex128 &z)
{
    float128 x = z.real(), y = z.imag();
    return complex128(tnd::sin(x) * tnd::cosh(y), tnd::cos(x) * tnd::sinh(y));
}

inline complex128 cos(const complex128 &z)
{
    float128 x = z.real(), y = z.imag();
    return complex128(tnd::cos(x) * tnd::cosh(y), (-tnd::sin(x)) * tnd::sinh(y));
}

inline complex128 sinh(const complex128 &z)
{
    float128 x = z.real(), y = z.imag();
    return complex128(tnd::sinh(x) * tnd::cos(y), tnd::cosh(x) * tnd::sin(y));
}

inline complex128 cosh(const complex128 &z)
{
    float128 x = z.real(), y = z.imag();
    return complex128(tnd::cosh(x) * tnd::cos(y), tnd::sinh(x) * tnd::sin(y));
}

namespace detail {

inline bool finite_parts(const complex128 &q)
{
    return std::fabs(_mm_cvtsd_f64(q.data.real)) <= DBL_MAX && std::fabs(_mm_cvtsd_f64(q.data.imag)) <= DBL_MAX;
}

// The limit of tan(x + iy) as |y| grows, and of tanh(y + ix) as |y| grows:
// +-1 with the sign of the growing part y, and a zero with the sign of
// sin x cos x (sin(2x) in C99's terms).  For |y| beyond 400 the limit is the
// correctly rounded result: the unit part differs from +-1 by about
// 2e^(-2|y|) and the zero part is below 2e^(-2|y|) < 1e-347, under the
// smallest subnormal.  The quotient of the formulas becomes non-finite only
// from |y| of about 710.1 up (its intermediate sums overflow a little before
// sinh and cosh do, at 710.48); any other non-finite quotient (NaN parts, an
// infinite x) is returned unchanged.
__attribute__((noinline, cold)) inline complex128 overflow_limit(const complex128 &q, const float128 &grow,
                                                                  const float128 &other, bool tanh_parts)
{
    double y = _mm_cvtsd_f64(grow.data), x = _mm_cvtsd_f64(other.data);
    if (!(std::fabs(y) > 400.0))
        return q;
    double s = _mm_cvtsd_f64(tnd::sin(other).data), c = _mm_cvtsd_f64(tnd::cos(other).data);
    if (s != s || c != c)
        return q;
    if (s == 0.0) // the real sine gives +0 for -0, where C99 keeps sin(-0) = -0
        s = x;
    double one = std::copysign(1.0, y), zero = std::copysign(0.0, s * c);
    return tanh_parts ? complex128(one, zero) : complex128(zero, one);
}

} // namespace detail

// sin(z) / cos(z) by the complex division.  Where the hyperbolic factors
// overflow (|y| from about 710.1) that quotient is NaN or infinite, and the
// limit copysign(0, sin x cos x) + copysign(1, y) i is returned instead.
inline complex128 tan(const complex128 &z)
{
    complex128 q = sin(z) / cos(z);
    if (detail::finite_parts(q))
        return q;
    return detail::overflow_limit(q, z.imag(), z.real(), false);
}

// sinh(z) / cosh(z) by the complex division; where the hyperbolic factors
// overflow (|x| from about 710.1) the limit copysign(1, x) +
// copysign(0, sin y cos y) i.
inline complex128 tanh(const complex128 &z)
{
    complex128 q = sinh(z) / cosh(z);
    if (detail::finite_parts(q))
        return q;
    return detail::overflow_limit(q, z.real(), z.imag(), true);
}

} // namespace tnd

#endif // TANDRA_COMPLEX_HPP
