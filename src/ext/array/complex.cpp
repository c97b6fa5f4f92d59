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
complex128 class_asin(const complex128 &z) { return tnd::asin(z); }
complex128 class_acos(const complex128 &z) { return tnd::acos(z); }
complex128 class_atan(const complex128 &z) { return tnd::atan(z); }
complex128 class_asinh(const complex128 &z) { return tnd::asinh(z); }
complex128 class_acosh(const complex128 &z) { return tnd::acosh(z); }
complex128 class_atanh(const complex128 &z) { return tnd::atanh(z); }

// The inverse functions, element by element: their formulas branch per
// element on the cuts, the branch points and the scaling bands, and have no
// vector form; the array entries give them the array layer's layouts.
template <complex128 (*F)(const complex128 &)>
void block_class(const tandra_kernels *, const Parts &z, Parts &r, size_t m)
{
    for (size_t j = 0; j < m; ++j)
        set_element(r, j, F(element(z, j)));
}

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

// The far parts of tan(u + iv) and tanh(v + iu) (detail::tan_parts_far) on
// a run of n elements: with t = e^(-2|v|) and D = 4 t cos^2 u + (1 - t)^2,
//   small = 4 t sin u cos u / D,   unit = sign(v) (1 - t^2) / D,
// the reduction of -2|v| and the scaling by 2^k element by element around
// the level's exponential on the run, sincos and the products and quotients
// on runs, each operation with the class layer's operands in its order.
// limit[i] is set where the class layer takes the limit instead (|v| > 400,
// or t underflowing to zero); those parts are left unspecified.
template <bool Tanh>
void tan_far_run(const tandra_kernels *k, const tandra *u, const tandra *v, tandra *re, tandra *im, bool *limit,
                 size_t n)
{
    Run r, er, t, s, c, ones, fours, four_t, one_minus_t, cc, four_t_cc, omt2, den, sc, num_small, one_plus_t,
        num_unit, unit;
    double kk[BLOCK];
    for (size_t i = 0; i < n; ++i) {
        ones.v[i] = tandra_from_double(1.0);
        fours.v[i] = tandra_from_double(4.0);
        limit[i] = !(std::fabs(hi(v[i])) <= 400.0);
        r.v[i] = limit[i] ? tandra_from_double(0.0) : tnd::detail::exp_minus_twice_reduce(tandra_abs(v[i]), &kk[i]);
    }
    k->f_exp(r.v, er.v, n);
    for (size_t i = 0; i < n; ++i) {
        t.v[i] = limit[i] ? tandra_from_double(0.0) : tnd::detail::exp_minus_twice_scale(er.v[i], kk[i]);
        limit[i] = limit[i] || hi(t.v[i]) == 0.0;
    }
    k->f_sincos(u, s.v, c.v, n);
    k->f_mul(fours.v, t.v, four_t.v, n);
    k->f_sub(ones.v, t.v, one_minus_t.v, n);
    k->f_mul(c.v, c.v, cc.v, n);
    k->f_mul(four_t.v, cc.v, four_t_cc.v, n);
    k->f_mul(one_minus_t.v, one_minus_t.v, omt2.v, n);
    k->f_add(four_t_cc.v, omt2.v, den.v, n);
    k->f_mul(s.v, c.v, sc.v, n);
    k->f_mul(four_t.v, sc.v, num_small.v, n);
    k->f_div(num_small.v, den.v, Tanh ? im : re, n);
    k->f_add(ones.v, t.v, one_plus_t.v, n);
    k->f_mul(one_minus_t.v, one_plus_t.v, num_unit.v, n);
    k->f_div(num_unit.v, den.v, unit.v, n);
    for (size_t i = 0; i < n; ++i)
        (Tanh ? re : im)[i] = std::signbit(hi(v[i])) ? tandra_neg(unit.v[i]) : unit.v[i];
}

// tan z = sin z / cos z and tanh z = sinh z / cosh z where the class layer
// divides, the far parts where it takes detail::tan_parts_far (the
// elements of each kind gathered into runs of their own), and the
// class-layer function for the limits and for a quotient that is not finite
// (detail::overflow_limit).
template <bool Tanh>
void block_tan_or_tanh(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    size_t near_at[BLOCK], far_at[BLOCK], n_near = 0, n_far = 0;
    for (size_t j = 0; j < m; ++j) {
        const float128 x(z.re[j]), y(z.im[j]);
        bool far = Tanh ? tnd::detail::tan_far(y, x) : tnd::detail::tan_far(x, y);
        (far ? far_at[n_far++] : near_at[n_near++]) = j;
    }
    if (n_near > 0) {
        Parts zn, num, den, q;
        for (size_t i = 0; i < n_near; ++i) {
            zn.re[i] = z.re[near_at[i]];
            zn.im[i] = z.im[near_at[i]];
        }
        if (Tanh) {
            block_sinh(k, zn, num, n_near);
            block_cosh(k, zn, den, n_near);
        } else {
            block_sin(k, zn, num, n_near);
            block_cos(k, zn, den, n_near);
        }
        block_div(k, num, den, q, n_near);
        for (size_t i = 0; i < n_near; ++i) {
            size_t j = near_at[i];
            if (finite_hi(q.re[i]) && finite_hi(q.im[i])) {
                r.re[j] = q.re[i];
                r.im[j] = q.im[i];
            } else {
                set_element(r, j, Tanh ? class_tanh(element(z, j)) : class_tan(element(z, j)));
            }
        }
    }
    if (n_far > 0) {
        Run u, v, re, im;
        bool limit[BLOCK];
        for (size_t i = 0; i < n_far; ++i) {
            u.v[i] = Tanh ? z.im[far_at[i]] : z.re[far_at[i]];
            v.v[i] = Tanh ? z.re[far_at[i]] : z.im[far_at[i]];
        }
        tan_far_run<Tanh>(k, u.v, v.v, re.v, im.v, limit, n_far);
        for (size_t i = 0; i < n_far; ++i) {
            size_t j = far_at[i];
            if (limit[i]) {
                set_element(r, j, Tanh ? class_tanh(element(z, j)) : class_tan(element(z, j)));
            } else {
                r.re[j] = re.v[i];
                r.im[j] = im.v[i];
            }
        }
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

// log z = ln|z| + i atan2(y, x) where tnd::log takes its unscaled formula:
// both parts finite, the larger high word in [2^-960, 2^1020], y not zero
// (a zero y picks the angle's side by its sign); ln|z| by the level's
// _tandra_log_acc(tandra_hypot) kernel and the angle by its atan2.  The
// class-layer log elsewhere (special values, the scaled ranges).
void block_log(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    k->f_log_hypot(z.re, z.im, r.re, m);
    k->f_atan2(z.im, z.re, r.im, m);
    for (size_t j = 0; j < m; ++j) {
        double x = std::fabs(hi(z.re[j])), y = std::fabs(hi(z.im[j]));
        double larger = x > y ? x : y; // NaN parts fail the test below
        bool formula = larger >= 0x1p-960 && larger <= 0x1p1020 && x <= DBL_MAX && y <= DBL_MAX && !is_zero(z.im[j]);
        if (!formula)
            set_element(r, j, class_log(element(z, j)));
    }
}

// sqrt z by the level's kernel of tnd::sqrt's main formula; the elements it
// leaves (a zero y, special values, parts outside [2^-1000, 2^1000]) by the
// class-layer sqrt.
void block_sqrt(const tandra_kernels *k, const Parts &z, Parts &r, size_t m)
{
    unsigned char rare[BLOCK];
    k->f_complex_sqrt_main(z.re, z.im, r.re, r.im, rare, m);
    for (size_t j = 0; j < m; ++j)
        if (rare[j])
            set_element(r, j, class_sqrt(element(z, j)));
}

// Whether tnd::pow(z, w) takes exp(w log z): w nonzero, not a real
// integer of magnitude up to 64 (repeated squaring), z nonzero.
bool pow_by_exp_log(tandra zr, tandra zi, tandra wr, tandra wi)
{
    if (is_zero(zr) && is_zero(zi))
        return false;
    if (!is_zero(wi))
        return true;
    double h, l;
    tandra_extract(wr, &h, &l);
    if (h == 0.0 && l == 0.0)
        return false;
    return !(l == 0.0 && h == std::round(h) && std::fabs(h) <= 64.0);
}

// z^w = exp(w log z) from the blocks of log, the product (w first, as the
// class layer's w * log(z)) and exp, each finishing its own rare elements
// as the class layer does; the other cases by the class-layer pow.
void block_pow(const tandra_kernels *k, const Parts &a, const Parts &b, Parts &r, size_t m)
{
    Parts lg, p;
    block_log(k, a, lg, m);
    block_mul(k, b, lg, p, m);
    block_exp(k, p, r, m);
    for (size_t j = 0; j < m; ++j)
        if (!pow_by_exp_log(a.re[j], a.im[j], b.re[j], b.im[j]))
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
TANDRA_COMPLEX_UNARY_ENTRY(log, block_log)
TANDRA_COMPLEX_UNARY_ENTRY(sqrt, block_sqrt)
TANDRA_COMPLEX_UNARY_ENTRY(sin, block_sin)
TANDRA_COMPLEX_UNARY_ENTRY(cos, block_cos)
TANDRA_COMPLEX_UNARY_ENTRY(tan, block_tan)
TANDRA_COMPLEX_UNARY_ENTRY(sinh, block_sinh)
TANDRA_COMPLEX_UNARY_ENTRY(cosh, block_cosh)
TANDRA_COMPLEX_UNARY_ENTRY(tanh, block_tanh)
TANDRA_COMPLEX_UNARY_ENTRY(asin, block_class<class_asin>)
TANDRA_COMPLEX_UNARY_ENTRY(acos, block_class<class_acos>)
TANDRA_COMPLEX_UNARY_ENTRY(atan, block_class<class_atan>)
TANDRA_COMPLEX_UNARY_ENTRY(asinh, block_class<class_asinh>)
TANDRA_COMPLEX_UNARY_ENTRY(acosh, block_class<class_acosh>)
TANDRA_COMPLEX_UNARY_ENTRY(atanh, block_class<class_atanh>)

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
