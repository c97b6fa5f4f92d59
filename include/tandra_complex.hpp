// tandra_complex.hpp -- the class layer's complex number tnd::complex128, its
// operators and text form, and the free functions abs_sqr, abs and the
// complex sin, cos, tan, sinh, cosh and tanh.  Arithmetic forwards to the
// function layer (tandra_complex.h); the elementary functions are built from
// the real float128 functions.
#ifndef TANDRA_COMPLEX_HPP
#define TANDRA_COMPLEX_HPP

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
        float128 abs_i = float128(tandra_abs(data.imag));
        return real().to_string() + sign + abs_i.to_string() + "i";
    }
};

// |a|^2, unscaled: overflows once |a| passes about 1.34e154.
inline float128 abs_sqr(const complex128 &a) { return float128(tandra_complex_abs_sqr(a.data)); }

// |a|, finite and accurate over the whole range (see tandra_complex_abs).
inline float128 abs(const complex128 &a) { return float128(tandra_complex_abs(a.data)); }

// @@ complex elementary functions @@

} // namespace tnd

#endif // TANDRA_COMPLEX_HPP
