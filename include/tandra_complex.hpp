// tandra_complex.hpp -- the class layer's complex number tnd::complex128, its
// operators and text form, and the free functions abs_sqr, abs, the
// complex sin, cos, tan, sinh, cosh, tanh, exp, log, sqrt, pow and the
// inverse functions asin, acos, atan, asinh, acosh, atanh.  Arithmetic forwards to the
// function layer (tandra_complex.h); the elementary functions are built from
// the real float128 functions.
#ifndef TANDRA_COMPLEX_HPP
#define TANDRA_COMPLEX_HPP

#include <cfloat>
#include <cmath>
#include <complex>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

#include "tandra.hpp"
#include "tandra_complex.h"

namespace tnd {

struct complex128 {
    tandra_complex data;

    complex128() : data{tandra_from_double(0.0), tandra_from_double(0.0)} {}
    complex128(double r, double i) : data{tandra_from_double(r), tandra_from_double(i)} {}
    complex128(const float128 &r, const float128 &i) : data{r.data, i.data} {}
    complex128(tandra_complex d) : data(d) {}

    // A real value as a complex one (imaginary part +0), implicitly as for
    // std::complex: from a float128 unchanged, from a double, float, long
    // double or integer through the exact float128 constructors; and the
    // two parts from any two of those.
    complex128(const float128 &r) : data{r.data, tandra_from_double(0.0)} {}
    template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
    complex128(T r) : data{float128(r).data, tandra_from_double(0.0)}
    {
    }
    template <class R, class I,
              std::enable_if_t<detail::is_mixed_operand<R> && detail::is_mixed_operand<I>, int> = 0>
    complex128(R r, I i) : data{float128(r).data, float128(i).data}
    {
    }
    // To and from std::complex<float128> (Eigen's ComplexEigenSolver and
    // ComplexSchur work in it): the parts copied, both ways exact, so both
    // are implicit (std::complex's operators are templates and take no
    // conversions, so no call becomes ambiguous).
    complex128(const std::complex<float128> &c) : data{c.real().data, c.imag().data} {}
    operator std::complex<float128>() const { return std::complex<float128>(real(), imag()); }
    // z = number: as z = float128(number) (imaginary part +0); without it
    // the number could convert to float128 or to complex128 alike.
    template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
    complex128 &operator=(T r)
    {
        data = tandra_complex{float128(r).data, tandra_from_double(0.0)};
        return *this;
    }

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

    // A real value: the imaginary part becomes +0 (as for std::complex).
    complex128 &operator=(const float128 &r)
    {
        data = tandra_complex{r.data, tandra_from_double(0.0)};
        return *this;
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
        return join_parts(real().to_string(), tnd::abs(imag()).to_string());
    }

    // The same layout with `digits` significant digits per part (clamped to
    // 1..60 by the writer).
    std::string to_string(int digits) const
    {
        return join_parts(real().to_string(digits), tnd::abs(imag()).to_string(digits));
    }

private:
    // The sign rule of the text form, given the texts of re and |im|.
    std::string join_parts(const std::string &re, const std::string &abs_im) const
    {
        const char *sign = imag() < float128(0.0) ? " - " : " + ";
        return re + sign + abs_im + "i";
    }

public:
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
// No argument reduction or scaling is added while the hyperbolic factor is
// finite.  Beyond (|y|, or |x| for sinh and cosh, above about 710.48) a part
// is infinite only where the true product overflows: a finite nonzero
// circular factor times e^|v|/2 is formed by exponent arithmetic
// (detail::times_half_exp), and an exact zero factor gives an exact zero
// (see detail::part_product).

namespace detail {

// The binary exponent of the larger of |a| and |b| (finite, not both zero);
// a zero high word (a pair out of normal form) is judged by its low word.
inline int exponent_of_larger(const float128 &a, const float128 &b)
{
    double ah, al, bh, bl;
    a.extract(ah, al);
    b.extract(bh, bl);
    double m = std::fmax(std::fabs(ah), std::fabs(bh));
    if (m == 0.0)
        m = std::fmax(std::fabs(al), std::fabs(bl));
    // zero, or a NaN low word of a pair out of normal form: no scaling (ilogb
    // would answer FP_ILOGB0/FP_ILOGBNAN, whose doubling overflows an int)
    return m > 0.0 && m <= DBL_MAX ? ilogb(m) : 0;
}

// f e^|v| / 2 for a finite nonzero f and a finite v whose cosh overflows
// (|v| > 710): sin(1e-300 + 711i) has the finite real part
// sin(1e-300) cosh(711) = 3.05e8.  There e^-|v| is below 2^-2000 of e^|v|,
// so cosh v and |sinh v| both equal e^|v|/2 far below a unit.  With the
// accurate exponential step, e^(|v|/2) = 2^m (1 + E) (|v|/2 exact, its
// reduction within about 2^-113 up to 746), and f = 2^ef F with F in [1, 2)
// (exact scaling, subnormal f included):
//   f e^|v| / 2 = (F (1 + E)) (1 + E) 2^(2m - 1 + ef),
// the products in the normal range and one rounding per word in the final
// scaling, which gives infinity only where the true product overflows.
// Within 8 units of 2^-106 relative (measured; the bound of the tests is 16).
// Beyond |v| = 1490 every such product overflows (e^745 2^-1074 > 2^1024).
__attribute__((noinline, cold)) inline float128 times_half_exp(const float128 &f, const float128 &v)
{
    const double vh = std::fabs(_mm_cvtsd_f64(v.data));
    if (vh > 1490.0)
        return float128(tandra_from_hi_lo(std::copysign(__builtin_inf(), _mm_cvtsd_f64(f.data)), 0.0));
    const tandra half_v = _tandra_scale(tandra_abs(v.data), 0.5);
    double k;
    int m;
    const tandra r = _tandra_exp_reduce(half_v, &k);
    const tandra one_plus_e = _tandra_add_acc(tandra_from_double(1.0), _tandra_exp_step(k, r, &m));
    const int ef = exponent_of_larger(f, f);
    const tandra F = _tandra_ldexp(f.data, -ef);
    return float128(_tandra_ldexp(tandra_mul(tandra_mul(F, one_plus_e), one_plus_e), 2 * m - 1 + ef));
}

// f * g for the two factors of one part, a circular one and a hyperbolic
// one (cosh v or sinh v), in the order of the formula.  An exactly zero factor gives an exact zero also
// against an infinite one (sin(0 + 800i) = 0 + inf i, where 0 * inf would be
// NaN), signed as the product of the high words' signs.  Finite factors take
// the float128 product unchanged; an infinite hyperbolic factor from a
// finite v (overflow of the real cosh or sinh) times a finite nonzero
// circular factor c gives c e^|v|/2 with the sign of the hyperbolic factor;
// NaN factors and infinite v give the float128 product.
inline float128 part_product(const float128 &f, const float128 &g, const float128 &v)
{
    double fh = _mm_cvtsd_f64(f.data), gh = _mm_cvtsd_f64(g.data);
    if (std::fabs(fh) > DBL_MAX || std::fabs(gh) > DBL_MAX) {
        bool f_zero = fh == 0.0 && _mm_cvtsd_f64(_mm_unpackhi_pd(f.data, f.data)) == 0.0;
        bool g_zero = gh == 0.0 && _mm_cvtsd_f64(_mm_unpackhi_pd(g.data, g.data)) == 0.0;
        if (f_zero || g_zero)
            return float128(tandra_from_hi_lo(std::signbit(fh) != std::signbit(gh) ? -0.0 : 0.0, 0.0));
        // the circular factor is never infinite: the infinite one is g
        bool f_inf = std::fabs(fh) > DBL_MAX, g_inf = std::fabs(gh) > DBL_MAX;
        if (f_inf != g_inf && fh == fh && gh == gh && std::fabs(_mm_cvtsd_f64(v.data)) <= DBL_MAX) {
            const float128 &c = f_inf ? g : f;
            return times_half_exp(std::signbit(f_inf ? fh : gh) ? -c : c, v);
        }
    }
    return f * g;
}

} // namespace detail

inline complex128 sin(const complex128 &z)
{
    float128 x = z.real(), y = z.imag();
    return complex128(detail::part_product(tnd::sin(x), tnd::cosh(y), y),
                      detail::part_product(tnd::cos(x), tnd::sinh(y), y));
}

inline complex128 cos(const complex128 &z)
{
    float128 x = z.real(), y = z.imag();
    return complex128(detail::part_product(tnd::cos(x), tnd::cosh(y), y),
                      detail::part_product(-tnd::sin(x), tnd::sinh(y), y));
}

inline complex128 sinh(const complex128 &z)
{
    float128 x = z.real(), y = z.imag();
    return complex128(detail::part_product(tnd::sinh(x), tnd::cos(y), x),
                      detail::part_product(tnd::cosh(x), tnd::sin(y), x));
}

inline complex128 cosh(const complex128 &z)
{
    float128 x = z.real(), y = z.imag();
    return complex128(detail::part_product(tnd::cosh(x), tnd::cos(y), x),
                      detail::part_product(tnd::sinh(x), tnd::sin(y), x));
}

namespace detail {

inline bool finite_parts(const complex128 &q)
{
    return std::fabs(_mm_cvtsd_f64(q.data.real)) <= DBL_MAX && std::fabs(_mm_cvtsd_f64(q.data.imag)) <= DBL_MAX;
}

// The limit of tan(x + iy) as |y| grows, and of tanh(y + ix) as |y| grows:
// +-1 with the sign of the growing part y, and a zero with the sign of
// sin x cos x (sin(2x) in C99's terms); q itself when sin x or cos x is NaN.
// For |y| beyond 373.3 this is the correctly rounded result: the unit part
// differs from +-1 by about 2e^(-2|y|) and the zero part, at most
// 2e^(-2|y|), is below half the smallest subnormal.
__attribute__((noinline, cold)) inline complex128 tan_limit(const complex128 &q, const float128 &grow,
                                                             const float128 &other, bool tanh_parts)
{
    double y = _mm_cvtsd_f64(grow.data), x = _mm_cvtsd_f64(other.data);
    double s = _mm_cvtsd_f64(tnd::sin(other).data), c = _mm_cvtsd_f64(tnd::cos(other).data);
    if (s != s || c != c)
        return q;
    if (s == 0.0) // the real sine gives +0 for -0, where C99 keeps sin(-0) = -0
        s = x;
    double one = std::copysign(1.0, y), zero = std::copysign(0.0, s * c);
    return tanh_parts ? complex128(one, zero) : complex128(zero, one);
}

// The quotient of the formulas becomes non-finite only from |y| of about
// 710.1 up (its intermediate sums overflow a little before sinh and cosh
// do, at 710.48), or for NaN parts and an infinite x; the first gets the
// limit, the others keep the quotient.
__attribute__((noinline, cold)) inline complex128 overflow_limit(const complex128 &q, const float128 &grow,
                                                                  const float128 &other, bool tanh_parts)
{
    if (!(std::fabs(_mm_cvtsd_f64(grow.data)) > 400.0))
        return q;
    return tan_limit(q, grow, other, tanh_parts);
}

// e^(-2|v|) for 1 < |v| <= 400, about 2^-106 relative while it is a
// normal number.  The exponential's own reduction subtracts k ln2/16 with a
// two-word ln 2, whose error grows with the argument (about 2^-97 relative
// at 2|v| = 700), and the small part of tan and tanh is proportional to
// this number.  Here the reduction is Cody and Waite's with a three-word
// ln 2: k = round(-2|v| / ln2) is at most 1155 in magnitude, L1 and L2
// carry 41 bits each, so k L1 and k L2 are exact, and
// r = ((-2|v| - k L1) - k L2) - k L3 (|r| <= ln2/2 plus rounding) is within
// 2^-106 |r| plus 2^-130.  Then e^(-2|v|) = 2^k e^r, e^r from the
// exponential near 0 (about 2^-106); the scaling by 2^k is exact until the
// result leaves the normal range (near |v| = 354 for its low word).
// (The reduction and the scaling are apart so that the array layer can run
// the exponential between them on a whole run.)
inline tandra exp_minus_twice_reduce(tandra v_abs, double *k)
{
    const double L1 = 0x1.62e42fefa4000p-1, L2 = -0x1.8432a1b0e2000p-43, L3 = -0x1.8cff81a12a17ep-85;
    tandra a = tandra_neg(_mm_add_pd(v_abs, v_abs)); // -2|v|, exact
    *k = std::round(_mm_cvtsd_f64(a) * 0x1.71547652b82fep+0); // 1/ln2
    tandra r = tandra_sub(a, tandra_from_double(*k * L1));
    r = tandra_sub(r, tandra_from_double(*k * L2));
    return tandra_sub(r, tandra_from_double(*k * L3));
}

inline tandra exp_minus_twice_scale(tandra er, double k)
{
    double hi, lo;
    tandra_extract(er, &hi, &lo);
    return tandra_from_hi_lo(std::ldexp(hi, (int)k), std::ldexp(lo, (int)k));
}

inline tandra exp_minus_twice(tandra v_abs)
{
    double k;
    tandra r = exp_minus_twice_reduce(v_abs, &k);
    return exp_minus_twice_scale(tandra_exp(r), k);
}

// The parts of tan(u + iv) for |v| > 1, u finite and nonzero: the small
// part sin u cos u / (cos^2 u + sinh^2 v) and the unit part
// sinh v cosh v / (cos^2 u + sinh^2 v); tanh(v + iu) has the same two parts
// in the other order (tanh_parts).  sin z / cos z forms both from products
// near e^|v| that cancel in the small part (wrong signs from |v| near 37);
// here, with t = e^(-2|v|) and D = 4 t cos^2 u + (1 - t)^2, a sum of two
// nonnegative terms,
//   small = 4 t sin u cos u / D,   unit = sign(v) (1 - t^2) / D,
// each a chain of products and quotients of accurately known factors with no
// cancellation (1 - t >= 1 - e^-2): 11 units of 2^-106 per part measured
// (away from the zeros of sin u cos u), plus the reduction error of u
// (2^-106 |u| absolute).
// Where t underflows (|v| > 373.3), and for |v| > 400 or infinite, the parts
// are the limits.
__attribute__((noinline)) inline complex128 tan_parts_far(const float128 &u, const float128 &v, bool tanh_parts)
{
    const tandra one = tandra_from_double(1.0), four = tandra_from_double(4.0);
    if (!(std::fabs(_mm_cvtsd_f64(v.data)) <= 400.0))
        return tan_limit(complex128(), v, u, tanh_parts);
    tandra t = exp_minus_twice(tandra_abs(v.data));
    if (_mm_cvtsd_f64(t) == 0.0)
        return tan_limit(complex128(), v, u, tanh_parts);
    tandra s, c;
    tandra_sincos(u.data, &s, &c);
    tandra four_t = tandra_mul(four, t);
    tandra one_minus_t = tandra_sub(one, t);
    tandra den = tandra_add(tandra_mul(four_t, tandra_mul(c, c)), tandra_mul(one_minus_t, one_minus_t));
    tandra small = tandra_div(tandra_mul(four_t, tandra_mul(s, c)), den);
    tandra unit = tandra_div(tandra_mul(one_minus_t, tandra_add(one, t)), den);
    if (std::signbit(_mm_cvtsd_f64(v.data)))
        unit = tandra_neg(unit);
    return tanh_parts ? complex128(tandra_complex{unit, small}) : complex128(tandra_complex{small, unit});
}

// Whether tan(u + iv) (tanh(v + iu)) takes tan_parts_far: |v| > 1 (measured:
// the quotient's small part is within 16 units of 2^-106 up to there, and
// reaches 28, 70, 600 units at 1.5, 2, 3, wrong in sign from about 37), u
// finite and nonzero (an exactly zero u gives the exact zero part by the
// quotient as well).
inline bool tan_far(const float128 &u, const float128 &v)
{
    double uh = _mm_cvtsd_f64(u.data);
    return std::fabs(_mm_cvtsd_f64(v.data)) > 1.0 && std::fabs(uh) <= DBL_MAX &&
           !(uh == 0.0 && _mm_cvtsd_f64(_mm_unpackhi_pd(u.data, u.data)) == 0.0);
}

} // namespace detail

// sin(z) / cos(z) by the complex division for |Im z| <= 1.  Beyond, the
// quotient loses its small real part to cancellation, and the parts are
// formed separately (detail::tan_parts_far): within 16 units of 2^-106 each,
// and the limit copysign(0, sin x cos x) + copysign(1, y) i once the real
// part underflows.
inline complex128 tan(const complex128 &z)
{
    if (detail::tan_far(z.real(), z.imag()))
        return detail::tan_parts_far(z.real(), z.imag(), false);
    complex128 q = sin(z) / cos(z);
    if (detail::finite_parts(q))
        return q;
    return detail::overflow_limit(q, z.imag(), z.real(), false);
}

// sinh(z) / cosh(z) by the complex division for |Re z| <= 1; beyond, the
// parts of tan with the roles exchanged (tanh z = -i tan(iz)), and the
// limit copysign(1, x) + copysign(0, sin y cos y) i once the imaginary
// part underflows.
inline complex128 tanh(const complex128 &z)
{
    if (detail::tan_far(z.imag(), z.real()))
        return detail::tan_parts_far(z.imag(), z.real(), true);
    complex128 q = sinh(z) / cosh(z);
    if (detail::finite_parts(q))
        return q;
    return detail::overflow_limit(q, z.real(), z.imag(), true);
}

// ---- exp, log, sqrt and pow ------------------------------------------------
//
// Special values follow C99 Annex G (cexp, clog, csqrt): signed zeros pick
// the branch side, conj(f(z)) = f(conj(z)), and infinite parts win over NaN
// where the standard says so.  Each part is a few roundings away from the
// real functions it is formed from (see each function).

namespace detail {

inline double hi_word(const float128 &v) { return _mm_cvtsd_f64(v.data); }

inline bool is_zero(const float128 &v)
{
    double h, l;
    v.extract(h, l);
    return h == 0.0 && l == 0.0;
}

// Half the binary exponent of the larger of |a| and |b|, rounded down, for
// scaling by an even power of two.
inline int half_exponent(const float128 &a, const float128 &b) { return exponent_of_larger(a, b) >> 1; }

// sqrt(v) for a positive finite v of any size: v = 4^k w with w in [1, 4)
// (exact), the accurate root of w (within a unit of 2^-106), times 2^k.
inline float128 sqrt_any(const float128 &v)
{
    int k = half_exponent(v, v);
    return float128(_tandra_ldexp(_tandra_sqrt_acc(_tandra_ldexp(v.data, -2 * k)), k));
}

inline complex128 parts(double re, double im) { return complex128(float128(re), float128(im)); }

} // namespace detail

// e^z = e^x (cos y + i sin y): each part one product of the real exp and the
// real sine or cosine (their errors plus one rounding).  For x above 700 e^x
// is applied as two factors e^(x/2), so that a part can stay finite where e^x
// alone overflows.  A zero y gives exactly (e^x, y).
inline complex128 exp(const complex128 &z)
{
    const float128 x = z.real(), y = z.imag();
    const double xh = detail::hi_word(x), yh = detail::hi_word(y);
    const double inf = __builtin_inf(), nan = __builtin_nan("");
    if (detail::is_zero(y)) {
        if (xh != xh)
            return complex128(float128(nan), y);
        return complex128(tnd::exp(x), y);
    }
    if (!(std::fabs(yh) <= DBL_MAX)) { // y infinite or NaN
        if (xh == -inf)
            return detail::parts(0.0, 0.0);
        if (xh == inf)
            return detail::parts(inf, nan);
        return detail::parts(nan, nan);
    }
    if (xh != xh)
        return detail::parts(nan, nan);
    tandra s, c;
    tandra_sincos(y.data, &s, &c);
    const float128 sin_y(s), cos_y(c);
    if (xh == -inf || xh == inf) {
        double m = xh == inf ? inf : 0.0;
        return detail::parts(std::copysign(m, detail::hi_word(cos_y)), std::copysign(m, detail::hi_word(sin_y)));
    }
    if (xh > 700.0) {
        float128 h = tnd::exp(x * float128(0.5));
        return complex128((h * cos_y) * h, (h * sin_y) * h);
    }
    float128 ex = tnd::exp(x);
    return complex128(ex * cos_y, ex * sin_y);
}

// Principal logarithm: ln|z| + i atan2(y, x), the imaginary part in
// [-pi, pi].  ln|z| is the accurate logarithm of the accurate hypot (2 units
// of 2^-106 in all, absolute where |z| is near 1 and the part near zero);
// beyond 2^1020 the parts are scaled by 1/4 first.  Below 2^-960 (where
// |z|'s low word, or the parts themselves, would be subnormal) both parts
// are scaled up by 2^s, s = -ilogb of the larger part (exact, subnormal words
// included), and ln|z| = ln(|z| 2^s) - s ln2 with s ln2 from a triple-double
// ln2 (no cancellation: s >= 960).  The imaginary part is the real atan2, of
// the scaled parts below 2^-960 (the same angle, from normal numbers).
inline complex128 log(const complex128 &z)
{
    const float128 x = z.real(), y = z.imag();
    const double xh = detail::hi_word(x), yh = detail::hi_word(y);
    const double inf = __builtin_inf(), nan = __builtin_nan("");
    const bool x_inf = std::fabs(xh) > DBL_MAX, y_inf = std::fabs(yh) > DBL_MAX;
    if (x_inf || y_inf) {
        if (xh != xh || yh != yh)
            return detail::parts(inf, nan);
        const float128 pi_pair(_tandra_from_raw(_tandra_pi_raw));
        float128 angle;
        if (x_inf && y_inf)
            angle = xh > 0.0 ? pi_pair * float128(0.25) : pi_pair * float128(0.75);
        else if (y_inf)
            angle = pi_pair * float128(0.5);
        else
            angle = xh > 0.0 ? float128(0.0) : pi_pair;
        return complex128(float128(inf), std::signbit(yh) ? -angle : angle);
    }
    if (xh != xh || yh != yh)
        return detail::parts(nan, nan);
    const double larger = std::fmax(std::fabs(xh), std::fabs(yh));
    const bool tiny = larger < 0x1p-960 && !(detail::is_zero(x) && detail::is_zero(y));
    const int s = tiny ? -detail::exponent_of_larger(x, y) : 0;
    const float128 xs = tiny ? float128(_tandra_ldexp(x.data, s)) : x;
    const float128 ys = tiny ? float128(_tandra_ldexp(y.data, s)) : y;
    float128 angle = tnd::atan2(ys, xs);
    if (detail::is_zero(y) && xh < 0.0) // the negative real axis: the zero's sign picks the side
        angle = float128(_tandra_from_raw(_tandra_pi_raw));
    if (detail::is_zero(y) && std::signbit(yh))
        angle = -tnd::abs(angle);
    if (detail::is_zero(x) && detail::is_zero(y))
        return complex128(float128(-inf), angle);
    float128 modulus_log;
    if (std::fmax(std::fabs(xh), std::fabs(yh)) > 0x1p1020) {
        tandra r = tandra_hypot(_tandra_scale(x.data, 0.25), _tandra_scale(y.data, 0.25));
        modulus_log = float128(_tandra_add_acc(_tandra_log_acc(r), _tandra_mul_triple(2.0, _tandra_ln2_triple)));
    } else if (tiny) {
        tandra r = tandra_hypot(xs.data, ys.data);
        modulus_log = float128(_tandra_add_acc(_tandra_log_acc(r), _tandra_mul_triple(-(double)s, _tandra_ln2_triple)));
    } else {
        modulus_log = float128(_tandra_log_acc(tandra_hypot(x.data, y.data)));
    }
    return complex128(modulus_log, angle);
}

// Principal square root, the real part >= 0 and the imaginary part with the
// sign of y.  With z scaled by an even power of two 4^-k so that its larger
// part is near 1 (exact but for a far smaller part's words that fall below
// the normal range, which change |z| by less than 2^-1000 relative),
// t = sqrt((|x| + |z|) / 2) from the accurate hypot and root.  The other
// part is |y| / 2t, formed with y scaled by its own exponent j, so that a
// small y keeps its digits (sqrt(1e300 + 1e-30i) has the imaginary part
// 5e-181, which 4^-k y would lose to underflow), and scaled back by 2^(j-k)
// once.  No cancellation: both parts within 6 units of 2^-106 (5.8 measured
// by tools/complex_accuracy.cpp, parts from 2^-1074 to 2^1024) wherever the
// part and its low word are normal (above 2^-969).  A zero y
// gives the exact real root with the zero's sign kept: sqrt(4 + 0i) = 2 + 0i,
// sqrt(-4 - 0i) = 0 - 2i.
inline complex128 sqrt(const complex128 &z)
{
    const float128 x = z.real(), y = z.imag();
    const double xh = detail::hi_word(x), yh = detail::hi_word(y);
    const double inf = __builtin_inf(), nan = __builtin_nan("");
    if (std::fabs(yh) > DBL_MAX)
        return complex128(float128(inf), y);
    if (xh == -inf)
        return yh != yh ? detail::parts(nan, inf) : detail::parts(0.0, std::copysign(inf, yh));
    if (xh == inf)
        return yh != yh ? detail::parts(inf, nan) : detail::parts(inf, std::copysign(0.0, yh));
    if (xh != xh || yh != yh)
        return detail::parts(nan, nan);
    if (detail::is_zero(y)) {
        if (detail::is_zero(x))
            return complex128(float128(0.0), y);
        if (xh > 0.0)
            return complex128(detail::sqrt_any(x), y);
        float128 r = detail::sqrt_any(-x);
        return complex128(float128(0.0), std::signbit(yh) ? -r : r);
    }
    const int k = detail::half_exponent(x, y);
    const float128 X(_tandra_ldexp(x.data, -2 * k)), Y(_tandra_ldexp(y.data, -2 * k));
    const float128 ax = tnd::abs(X);
    const float128 r(tandra_hypot(X.data, Y.data));
    const float128 t(_tandra_sqrt_acc(((ax + r) * float128(0.5)).data));
    const int j = detail::exponent_of_larger(y, y);
    const float128 ay_own(_tandra_ldexp(tnd::abs(y).data, -j)); // |y| 2^-j in [1, 2)
    const float128 other(_tandra_ldexp((ay_own / (t * float128(2.0))).data, j - k));
    const float128 root(_tandra_ldexp(t.data, k));
    float128 re = xh >= 0.0 ? root : other;
    float128 im = xh >= 0.0 ? other : root;
    if (std::signbit(yh))
        im = -im;
    return complex128(re, im);
}

// z^w.  w = 0 gives 1 for every z.  A real integral w with |w| <= 64 is done
// by repeated squaring (a reciprocal for negative w), so small powers of
// Gaussian integers are exact: pow(i, 2) = -1 + 0i.  Where z^|w| underflows
// to zero, z^w overflows (|z^|w|| < 2^-1074), and a negative w takes the
// general path below instead of dividing by zero: (1e-200 + 0i)^-2 =
// inf + 0i.  z = 0 gives 0 for
// Re w > 0, +inf + 0i for every real negative w (integral or not) and NaN
// otherwise.  Everything else is exp(w log z) on the principal branch, with
// the error of log z multiplied by |w log z| as for any power computed this
// way.
inline complex128 pow(const complex128 &z, const complex128 &w)
{
    const float128 wr = w.real(), wi = w.imag();
    const double nan = __builtin_nan("");
    const bool z_zero = detail::is_zero(z.real()) && detail::is_zero(z.imag());
    if (detail::is_zero(wr) && detail::is_zero(wi))
        return complex128(1.0, 0.0);
    if (detail::is_zero(wi)) {
        double h, l;
        wr.extract(h, l);
        if (l == 0.0 && h == std::round(h) && std::fabs(h) <= 64.0 && !(h < 0.0 && z_zero)) {
            complex128 result(1.0, 0.0), base = z;
            for (long n = std::lround(std::fabs(h)); n > 0;) {
                if (n & 1)
                    result *= base;
                n >>= 1;
                if (n > 0)
                    base *= base;
            }
            if (!(h < 0.0))
                return result;
            if (!(detail::is_zero(result.real()) && detail::is_zero(result.imag())))
                return complex128(1.0, 0.0) / result;
        }
    }
    if (z_zero) {
        if (detail::hi_word(wr) > 0.0)
            return complex128(0.0, 0.0);
        if (detail::is_zero(wi) && detail::hi_word(wr) < 0.0)
            return complex128(__builtin_inf(), 0.0);
        return detail::parts(nan, nan);
    }
    return exp(w * log(z));
}

// ---- asin, acos, atan, asinh, acosh, atanh -----------------------------------
//
// The principal branches, with C99 Annex G's cuts (the sign of a zero part
// picks the side), special values and symmetries: the function layer's
// tandra_complex_asin ... tandra_complex_atanh, whose contracts give the
// algorithms and the accuracy per range.

inline complex128 asin(const complex128 &z) { return complex128(tandra_complex_asin(z.data)); }
inline complex128 acos(const complex128 &z) { return complex128(tandra_complex_acos(z.data)); }
inline complex128 atan(const complex128 &z) { return complex128(tandra_complex_atan(z.data)); }
inline complex128 asinh(const complex128 &z) { return complex128(tandra_complex_asinh(z.data)); }
inline complex128 acosh(const complex128 &z) { return complex128(tandra_complex_acosh(z.data)); }
inline complex128 atanh(const complex128 &z) { return complex128(tandra_complex_atanh(z.data)); }

// ---- complex128 in generic code ----------------------------------------------

// The parts and the conjugate under the names <complex> gives them, for
// generic code that finds them by argument-dependent lookup.  conj flips the
// sign bits of the imaginary words exactly.
inline float128 real(const complex128 &z) { return z.real(); }
inline float128 imag(const complex128 &z) { return z.imag(); }
inline complex128 conj(const complex128 &z) { return complex128(z.real(), -z.imag()); }

// True when both parts are finite.
inline bool isfinite(const complex128 &z) { return isfinite(z.real()) && isfinite(z.imag()); }

// Negation flips the sign bits of all four words exactly.
inline complex128 operator-(const complex128 &z) { return complex128(-z.real(), -z.imag()); }

// Equal when both parts compare equal (so false when either part is NaN).
inline bool operator==(const complex128 &a, const complex128 &b)
{
    return a.real() == b.real() && a.imag() == b.imag();
}
inline bool operator!=(const complex128 &a, const complex128 &b) { return !(a == b); }

// A complex and a real operand, part by part as for std::complex: the real
// operand acts on each part alone (z * r = (re * r, im * r)), so no product
// of a part with a zero imaginary part is formed and signed zeros are those
// of the real operations.  r / z is complex128(r, 0) / z.
inline complex128 operator+(const complex128 &z, const float128 &r) { return complex128(z.real() + r, z.imag()); }
inline complex128 operator-(const complex128 &z, const float128 &r) { return complex128(z.real() - r, z.imag()); }
inline complex128 operator*(const complex128 &z, const float128 &r) { return complex128(z.real() * r, z.imag() * r); }
inline complex128 operator/(const complex128 &z, const float128 &r) { return complex128(z.real() / r, z.imag() / r); }
inline complex128 operator+(const float128 &r, const complex128 &z) { return complex128(r + z.real(), z.imag()); }
inline complex128 operator-(const float128 &r, const complex128 &z) { return complex128(r - z.real(), -z.imag()); }
inline complex128 operator*(const float128 &r, const complex128 &z) { return complex128(r * z.real(), r * z.imag()); }
inline complex128 operator/(const float128 &r, const complex128 &z) { return complex128(r, float128(0.0)) / z; }

// (re,im), each part as operator<< on float128 writes it under the stream's
// flags and precision, and the stream's width applied to the whole text, as
// std::complex streams do.
template <class CharT, class Traits>
std::basic_ostream<CharT, Traits> &operator<<(std::basic_ostream<CharT, Traits> &os, const complex128 &z)
{
    std::basic_ostringstream<CharT, Traits> s;
    s.flags(os.flags());
    s.imbue(os.getloc());
    s.precision(os.precision());
    s << os.widen('(') << z.real() << os.widen(',') << z.imag() << os.widen(')');
    return os << s.str();
}

// ---- complex128 with real operands; the rest of <complex> -------------------
//
// A double, float, long double or integer operand acts as float128(v) in the
// mixed complex/real operators above (part by part), bit for bit; templates,
// so that the exact match wins over converting the number to float128 or to
// complex128 (which would be ambiguous).

template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 operator+(const complex128 &z, T r) { return z + float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 operator-(const complex128 &z, T r) { return z - float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 operator*(const complex128 &z, T r) { return z * float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 operator/(const complex128 &z, T r) { return z / float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 operator+(T r, const complex128 &z) { return float128(r) + z; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 operator-(T r, const complex128 &z) { return float128(r) - z; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 operator*(T r, const complex128 &z) { return float128(r) * z; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 operator/(T r, const complex128 &z) { return float128(r) / z; }

// Compound forms with a real operand: z = z op r, as the binary forms.
inline complex128 &operator+=(complex128 &z, const float128 &r) { return z = z + r; }
inline complex128 &operator-=(complex128 &z, const float128 &r) { return z = z - r; }
inline complex128 &operator*=(complex128 &z, const float128 &r) { return z = z * r; }
inline complex128 &operator/=(complex128 &z, const float128 &r) { return z = z / r; }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 &operator+=(complex128 &z, T r) { return z = z + float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 &operator-=(complex128 &z, T r) { return z = z - float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 &operator*=(complex128 &z, T r) { return z = z * float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
complex128 &operator/=(complex128 &z, T r) { return z = z / float128(r); }

// A complex and a real value are equal when the real parts are and the
// imaginary part is zero (of either sign).
inline bool operator==(const complex128 &z, const float128 &r) { return z.real() == r && z.imag() == float128(0.0); }
inline bool operator==(const float128 &r, const complex128 &z) { return z == r; }
inline bool operator!=(const complex128 &z, const float128 &r) { return !(z == r); }
inline bool operator!=(const float128 &r, const complex128 &z) { return !(z == r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator==(const complex128 &z, T r) { return z == float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator==(T r, const complex128 &z) { return z == float128(r); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator!=(const complex128 &z, T r) { return !(z == float128(r)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool operator!=(T r, const complex128 &z) { return !(z == float128(r)); }

// Unary plus: z unchanged.
inline complex128 operator+(const complex128 &z) { return z; }

// |z|^2 (tandra_complex_abs_sqr, unscaled: overflows from |z| near 1.34e154).
inline float128 norm(const complex128 &z) { return abs_sqr(z); }

// The argument atan2(Im z, Re z) in [-pi, pi] (the real atan2).
inline float128 arg(const complex128 &z) { return tnd::atan2(z.imag(), z.real()); }

// r (cos theta + i sin theta): each part one product of r with the sine or
// cosine of theta (tandra_sincos), so its error is theirs plus one rounding.
// theta = 0 gives (r, 0) exactly.  A negative or NaN r is not checked (the
// parts follow the products).
inline complex128 polar(const float128 &r, const float128 &theta = float128(0.0))
{
    tandra s, c;
    tandra_sincos(theta.data, &s, &c);
    return complex128(r * float128(c), r * float128(s));
}

// The projection onto the Riemann sphere: z itself, or (+inf, +-0) with the
// sign of Im z (both words of the zero) when either part is infinite, NaN
// parts included, as C's cproj.
inline complex128 proj(const complex128 &z)
{
    if (isinf(z.real()) || isinf(z.imag()))
        return complex128(float128(HUGE_VAL), copysign(float128(0.0), z.imag()));
    return z;
}

// The real functions that also have a complex form, for a double or an
// integer argument: with complex128 constructible from a number, the plain
// float128 and complex128 overloads would both need a conversion (an
// ambiguous call); these take the number as float128(x), as before.
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 abs(T x) { return abs(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 exp(T x) { return exp(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 log(T x) { return log(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 sqrt(T x) { return sqrt(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 sin(T x) { return sin(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 cos(T x) { return cos(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 tan(T x) { return tan(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 sinh(T x) { return sinh(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 cosh(T x) { return cosh(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 tanh(T x) { return tanh(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 asin(T x) { return asin(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 acos(T x) { return acos(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 atan(T x) { return atan(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 asinh(T x) { return asinh(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 acosh(T x) { return acosh(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
float128 atanh(T x) { return atanh(float128(x)); }
template <class T, std::enable_if_t<detail::is_mixed_operand<T>, int> = 0>
bool isfinite(T x) { return isfinite(float128(x)); }
template <class B, class E,
          std::enable_if_t<detail::is_mixed_operand<B> && detail::is_mixed_operand<E>, int> = 0>
float128 pow(B base, E exponent) { return pow(float128(base), float128(exponent)); }

} // namespace tnd

// Equal complex values (both parts equal) hash alike: the two parts' hashes
// combined in order.
template <>
struct std::hash<tnd::complex128> {
    size_t operator()(const tnd::complex128 &z) const noexcept
    {
        std::hash<tnd::float128> part;
        uint64_t h = tnd::detail::hash_mix((uint64_t)part(z.real()));
        return (size_t)tnd::detail::hash_mix(h ^ (0x9e3779b97f4a7c15ull + (uint64_t)part(z.imag())));
    }
};

#endif // TANDRA_COMPLEX_HPP
