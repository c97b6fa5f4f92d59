// complex.cpp -- the array layer's complex operations (tandra_array_complex_*).
//
// Contract (tandra_array.h): element i of the output has the bits of the
// class layer's function on element i, on every level.
//
// Algorithm.  Each block of BLOCK elements is split into its real and its
// imaginary parts (two contiguous runs of tandra), the formula of the class
// layer runs on the runs with the level's kernels -- the real ones, and the
// fused complex multiplication, division and squared magnitude of
// kernels.inc, which give the scalar functions' bits lane by lane -- and the
// results are joined back.
// The formulas are the ones of tandra_complex.h and tandra_complex.hpp, step
// for step and operand for operand (double-double arithmetic is not
// associative, and the order of a product's operands is kept too).  Where
// the class-layer function would leave its main formula (special values,
// scaling, overflowing factors), the element is recomputed by that function
// itself, so no rare path is written twice.  The split costs four 16-byte
// copies per element, small beside the double-double arithmetic.
//
// A block is read whole before its results are written, so an output that
// is exactly an input (in place) is safe.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "tandra_complex.hpp"

#include "array_internal.h"

#include "tandra_fp_begin.h"

namespace {

using tnd::complex128;
using tnd::float128;

enum { BLOCK = 64 };

// One block of complex values, the parts apart.
struct Parts {
    tandra re[BLOCK];
    tandra im[BLOCK];
};

// A run of real values the size of a block.
struct Run {
    tandra v[BLOCK];
};

void split(const void *p, ptrdiff_t stride, size_t i, size_t m, Parts &s)
{
    const char *src = (const char *)p + (ptrdiff_t)i * stride;
    for (size_t j = 0; j < m; ++j, src += stride) {
        s.re[j] = _tandra_load(src);
        s.im[j] = _tandra_load(src + sizeof(tandra));
    }
}

void join(void *p, ptrdiff_t stride, size_t i, size_t m, const Parts &s)
{
    char *dst = (char *)p + (ptrdiff_t)i * stride;
    for (size_t j = 0; j < m; ++j, dst += stride) {
        _tandra_store(dst, s.re[j]);
        _tandra_store(dst + sizeof(tandra), s.im[j]);
    }
}

inline complex128 element(const Parts &s, size_t j) { return complex128(float128(s.re[j]), float128(s.im[j])); }

inline void set_element(Parts &s, size_t j, const complex128 &z)
{
    s.re[j] = z.data.real;
    s.im[j] = z.data.imag;
}

inline double hi(tandra x) { return _mm_cvtsd_f64(x); }
inline bool finite_hi(tandra x) { return std::fabs(hi(x)) <= DBL_MAX; }
inline bool is_zero(tandra x) { return hi(x) == 0.0 && _mm_cvtsd_f64(_mm_unpackhi_pd(x, x)) == 0.0; }

// ---- arithmetic (tandra_complex.h) --------------------------------------------------

void block_add(const tandra_kernels *k, const Parts &a, const Parts &b, Parts &r, size_t m)
{
    k->f_add(a.re, b.re, r.re, m);
    k->f_add(a.im, b.im, r.im, m);
}

void block_sub(const tandra_kernels *k, const Parts &a, const Parts &b, Parts &r, size_t m)
{
    k->f_sub(a.re, b.re, r.re, m);
    k->f_sub(a.im, b.im, r.im, m);
}

// tandra_complex_mul: (r1 r2 - i1 i2) + (r1 i2 + r2 i1) i, by the level's
// kernel on the split parts.
void block_mul(const tandra_kernels *k, const Parts &a, const Parts &b, Parts &r, size_t m)
{
    k->f_complex_mul(a.re, a.im, b.re, b.im, r.re, r.im, m);
}

// tandra_complex_div: Smith's method by the level's kernel, which finishes
// operands out of the division's band with tandra_complex_div itself.
void block_div(const tandra_kernels *k, const Parts &a, const Parts &b, Parts &r, size_t m)
{
    k->f_complex_div(a.re, a.im, b.re, b.im, r.re, r.im, m);
}

// tandra_complex_abs_sqr: re re + im im.
void block_abs_sqr(const tandra_kernels *k, const Parts &z, tandra *out, size_t m)
{
    k->f_complex_abs_sqr(z.re, z.im, out, m);
}

// tandra_complex_abs: sqrt(abs_sqr) where the larger high word lies in
// [2^-500, 2^500] or is zero (or not finite); the scaled path otherwise.
void block_abs(const tandra_kernels *k, const Parts &z, tandra *out, size_t m)
{
    Run sq;
    block_abs_sqr(k, z, sq.v, m);
    k->f_sqrt(sq.v, out, m);
    for (size_t j = 0; j < m; ++j) {
        double re = std::fabs(hi(z.re[j])), im = std::fabs(hi(z.im[j]));
        double larger = re > im ? re : im;
        if ((larger < 0x1p-500 && larger != 0.0) || (larger > 0x1p500 && larger <= DBL_MAX))
            out[j] = tnd::abs(element(z, j)).data;
    }
}

// ---- functions (tandra_complex.hpp) ------------------------------------------------

// The parts f1 g1 + (f2 g2) i of sin, cos, sinh and cosh (detail::part_product
// on finite factors is the plain product); an element with a factor that is
// infinite or NaN goes to the class-layer function F.
template <complex128 (*F)(const complex128 &)>
void products_or_fallback(const tandra_kernels *k, const Parts &z, const tandra *f1, const tandra *g1,
                          const tandra *f2, const tandra *g2, Parts &r, size_t m)
{
    k->f_mul(f1, g1, r.re, m);
    k->f_mul(f2, g2, r.im, m);
    for (size_t j = 0; j < m; ++j)
        if (!(finite_hi(f1[j]) && finite_hi(g1[j]) && finite_hi(f2[j]) && finite_hi(g2[j])))
            set_element(r, j, F(element(z, j)));
}

complex128 class_sin(const complex128 &z) { return tnd::sin(z); }
complex128 class_cos(const complex128 &z) { return tnd::cos(z); }
complex128 class_sinh(const complex128 &z) { return tnd::sinh(z); }
complex128 class_cosh(const complex128 &z) { return tnd::cosh(z); }
complex128 class_tan(const complex128 &z) { return tnd::tan(z); }
complex128 class_tanh(const complex128 &z) { return tnd::tanh(z); }
complex128 class_exp(const complex128 &z) { return tnd::exp(z); }
complex128 class_log(const complex128 &z) { return tnd::log(z); }
complex128 class_sqrt(const complex128 &z) { return tnd::sqrt(z); }
complex128 class_pow(const complex128 &a, const complex128 &b) { return tnd::pow(a, b); }

// sin z = sin x cosh y + (cos x sinh y) i
void block_sin(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    Run s, c, ch, sh;
    k->f_sin(z.re, s.v, m);
    k->f_cos(z.re, c.v, m);
    k->f_cosh(z.im, ch.v, m);
    k->f_sinh(z.im, sh.v, m);
    products_or_fallback<class_sin>(k, z, s.v, ch.v, c.v, sh.v, r, m);
}

// cos z = cos x cosh y + (-sin x sinh y) i
void block_cos(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    Run s, neg_s, c, ch, sh;
    k->f_sin(z.re, s.v, m);
    k->f_neg(s.v, neg_s.v, m);
    k->f_cos(z.re, c.v, m);
    k->f_cosh(z.im, ch.v, m);
    k->f_sinh(z.im, sh.v, m);
    products_or_fallback<class_cos>(k, z, c.v, ch.v, neg_s.v, sh.v, r, m);
}

// sinh z = sinh x cos y + (cosh x sin y) i
void block_sinh(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    Run sh, ch, c, s;
    k->f_sinh(z.re, sh.v, m);
    k->f_cosh(z.re, ch.v, m);
    k->f_cos(z.im, c.v, m);
    k->f_sin(z.im, s.v, m);
    products_or_fallback<class_sinh>(k, z, sh.v, c.v, ch.v, s.v, r, m);
}

// cosh z = cosh x cos y + (sinh x sin y) i
void block_cosh(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    Run sh, ch, c, s;
    k->f_sinh(z.re, sh.v, m);
    k->f_cosh(z.re, ch.v, m);
    k->f_cos(z.im, c.v, m);
    k->f_sin(z.im, s.v, m);
    products_or_fallback<class_cosh>(k, z, ch.v, c.v, sh.v, s.v, r, m);
}

// tan z = sin z / cos z and tanh z = sinh z / cosh z, on the elements where
// the class layer divides (not detail::tan_far) and the quotient is finite;
// the class-layer function elsewhere.
template <bool Tanh>
void block_tan_or_tanh(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    Parts num, den;
    if (Tanh) {
        block_sinh(k, z, num, m);
        block_cosh(k, z, den, m);
    } else {
        block_sin(k, z, num, m);
        block_cos(k, z, den, m);
    }
    block_div(k, num, den, r, m);
    for (size_t j = 0; j < m; ++j) {
        const float128 x(z.re[j]), y(z.im[j]);
        bool far = Tanh ? tnd::detail::tan_far(y, x) : tnd::detail::tan_far(x, y);
        if (far || !(finite_hi(r.re[j]) && finite_hi(r.im[j])))
            set_element(r, j, Tanh ? class_tanh(element(z, j)) : class_tan(element(z, j)));
    }
}

void block_tan(const tandra_kernels *k, const Parts &z, Parts &r, size_t m) { block_tan_or_tanh<false>(k, z, r, m); }
void block_tanh(const tandra_kernels *k, const Parts &z, Parts &r, size_t m) { block_tan_or_tanh<true>(k, z, r, m); }

// exp z = e^x cos y + (e^x sin y) i, from tandra_sincos(y), for a nonzero
// finite y and -inf < x <= 700; the class-layer exp elsewhere (a zero y,
// special values, and the split factor e^(x/2) above 700).
void block_exp(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    Run s, c, ex;
    k->f_sincos(z.im, s.v, c.v, m);
    k->f_exp(z.re, ex.v, m);
    k->f_mul(ex.v, c.v, r.re, m);
    k->f_mul(ex.v, s.v, r.im, m);
    for (size_t j = 0; j < m; ++j) {
        double xh = hi(z.re[j]);
        bool formula = !is_zero(z.im[j]) && finite_hi(z.im[j]) && xh >= -DBL_MAX && xh <= 700.0;
        if (!formula)
            set_element(r, j, class_exp(element(z, j)));
    }
}

// log, sqrt and pow: the class-layer functions element by element.
template <complex128 (*F)(const complex128 &)>
void block_each(const tandra_kernels *, const Parts &z, Parts &r, size_t m)
{
    for (size_t j = 0; j < m; ++j)
        set_element(r, j, F(element(z, j)));
}

void block_pow(const tandra_kernels *, const Parts &a, const Parts &b, Parts &r, size_t m)
{
    for (size_t j = 0; j < m; ++j)
        set_element(r, j, class_pow(element(a, j), element(b, j)));
}

// ---- the block loops ------------------------------------------------------------------

using BinaryBlock = void (*)(const tandra_kernels *, const Parts &, const Parts &, Parts &, size_t);
using UnaryBlock = void (*)(const tandra_kernels *, const Parts &, Parts &, size_t);
using RealBlock = void (*)(const tandra_kernels *, const Parts &, tandra *, size_t);

template <BinaryBlock F>
void binary_strided(const void *a, ptrdiff_t sa, const void *b, ptrdiff_t sb, void *out, ptrdiff_t so, size_t n)
{
    const tandra_kernels *k = _tandra_array_kernels();
    Parts x, y, r;
    for (size_t i = 0, m; i < n; i += m) {
        m = n - i < BLOCK ? n - i : BLOCK;
        split(a, sa, i, m, x);
        split(b, sb, i, m, y);
        F(k, x, y, r, m);
        join(out, so, i, m, r);
    }
}

template <UnaryBlock F>
void unary_strided(const void *x, ptrdiff_t sx, void *out, ptrdiff_t so, size_t n)
{
    const tandra_kernels *k = _tandra_array_kernels();
    Parts z, r;
    for (size_t i = 0, m; i < n; i += m) {
        m = n - i < BLOCK ? n - i : BLOCK;
        split(x, sx, i, m, z);
        F(k, z, r, m);
        join(out, so, i, m, r);
    }
}

template <RealBlock F>
void real_strided(const void *x, ptrdiff_t sx, void *out, ptrdiff_t so, size_t n)
{
    const tandra_kernels *k = _tandra_array_kernels();
    Parts z;
    Run r;
    for (size_t i = 0, m; i < n; i += m) {
        m = n - i < BLOCK ? n - i : BLOCK;
        split(x, sx, i, m, z);
        F(k, z, r.v, m);
        char *dst = (char *)out + (ptrdiff_t)i * so;
        for (size_t j = 0; j < m; ++j, dst += so)
            _tandra_store(dst, r.v[j]);
    }
}

const ptrdiff_t CSIZE = (ptrdiff_t)sizeof(tandra_complex);
const ptrdiff_t RSIZE = (ptrdiff_t)sizeof(tandra);

} // namespace

#define TANDRA_COMPLEX_BINARY_ENTRY(op, block)                                                            \
    extern "C" void tandra_array_complex_##op##_strided(const void *a, ptrdiff_t sa, const void *b,       \
                                                        ptrdiff_t sb, void *out, ptrdiff_t so, size_t n)  \
    {                                                                                                     \
        binary_strided<block>(a, sa, b, sb, out, so, n);                                                  \
    }                                                                                                     \
    extern "C" void tandra_array_complex_##op(const tandra_complex *a, const tandra_complex *b,           \
                                              tandra_complex *out, size_t n)                              \
    {                                                                                                     \
        binary_strided<block>(a, CSIZE, b, CSIZE, out, CSIZE, n);                                         \
    }
TANDRA_COMPLEX_BINARY_ENTRY(add, block_add)
TANDRA_COMPLEX_BINARY_ENTRY(sub, block_sub)
TANDRA_COMPLEX_BINARY_ENTRY(mul, block_mul)
TANDRA_COMPLEX_BINARY_ENTRY(div, block_div)
TANDRA_COMPLEX_BINARY_ENTRY(pow, block_pow)

#define TANDRA_COMPLEX_UNARY_ENTRY(op, block)                                                             \
    extern "C" void tandra_array_complex_##op##_strided(const void *x, ptrdiff_t sx, void *out,           \
                                                        ptrdiff_t so, size_t n)                           \
    {                                                                                                     \
        unary_strided<block>(x, sx, out, so, n);                                                          \
    }                                                                                                     \
    extern "C" void tandra_array_complex_##op(const tandra_complex *x, tandra_complex *out, size_t n)     \
    {                                                                                                     \
        unary_strided<block>(x, CSIZE, out, CSIZE, n);                                                    \
    }
TANDRA_COMPLEX_UNARY_ENTRY(exp, block_exp)
TANDRA_COMPLEX_UNARY_ENTRY(log, block_each<class_log>)
TANDRA_COMPLEX_UNARY_ENTRY(sqrt, block_each<class_sqrt>)
TANDRA_COMPLEX_UNARY_ENTRY(sin, block_sin)
TANDRA_COMPLEX_UNARY_ENTRY(cos, block_cos)
TANDRA_COMPLEX_UNARY_ENTRY(tan, block_tan)
TANDRA_COMPLEX_UNARY_ENTRY(sinh, block_sinh)
TANDRA_COMPLEX_UNARY_ENTRY(cosh, block_cosh)
TANDRA_COMPLEX_UNARY_ENTRY(tanh, block_tanh)

#define TANDRA_COMPLEX_REAL_ENTRY(op, block)                                                              \
    extern "C" void tandra_array_complex_##op##_strided(const void *x, ptrdiff_t sx, void *out,           \
                                                        ptrdiff_t so, size_t n)                           \
    {                                                                                                     \
        real_strided<block>(x, sx, out, so, n);                                                           \
    }                                                                                                     \
    extern "C" void tandra_array_complex_##op(const tandra_complex *x, tandra *out, size_t n)             \
    {                                                                                                     \
        real_strided<block>(x, CSIZE, out, RSIZE, n);                                                     \
    }
TANDRA_COMPLEX_REAL_ENTRY(abs, block_abs)
TANDRA_COMPLEX_REAL_ENTRY(abs_sqr, block_abs_sqr)

#include "tandra_fp_end.h"
