// umath.cpp -- ufunc loops for Float128DType and Complex128DType, the
// promoters that bring mixed operands to them, and the loops NumPy's
// reductions and np.matmul reach.
//
// Float128 loops call the array layer's strided kernels (tandra_array.h), so
// element i has the bits of the scalar function on element i, on every
// instruction-set level; the operations without a kernel (floor
// division, nextafter, ...) call their one element function per element,
// listed with its error bound in the table further down.  Complex128 loops
// call the array layer's complex kernels (the bits of the class layer's
// functions, as the scalar module's) where it has them, and the class
// layer per element for the rest (square, reciprocal, sign, rint, ...).
//
// Reduction orders (a double-double sum depends on its association):
//  - np.sum / np.add.reduce, np.prod / np.multiply.reduce, np.max/np.min:
//    NumPy hands the loop one run of elements per inner-loop call (a whole
//    contiguous axis when no casting is needed; runs of NumPy's buffer size,
//    8192, when it buffers).  Each run is reduced by the array layer's
//    fixed-order reduction (tandra_array_sum/prod/max/min) and added to the
//    accumulator, which starts at the identity (0, or 1 for prod).  So
//    np.sum(x) of a contiguous vector is 0 + tandra_array_sum(x), the same
//    bits on every machine and level.  Reducing along an axis that is not
//    the innermost one (e.g. axis 0 of a C-ordered matrix) makes NumPy call
//    the elementwise loop row by row: each output is then summed in index
//    order, one tandra_add per element -- also fixed, but not the array
//    layer's blocked order.
//  - np.cumsum / np.add.accumulate: index order, one tandra_add per element.
//  - np.dot (through the descriptor's dot function, one output element per
//    call) and np.matmul/@ (the matmul gufunc, one matrix of the stack per
//    call): tandra_gemm's (tandra_complex_gemm's) bits, each output element
//    the sum over the shared axis in increasing order from zero, one
//    multiply and one add per term.
//  - np.mean: np.sum's order, then one division by the count.
//
// Floating-point flags: the double-double formulas raise inexact, overflow
// and invalid flags in intermediate steps that do not reflect the result
// (inf - inf inside an infinite sum, for one), so the loops declare that
// they report no floating-point errors: special values show in the results.
#include "tandra_numpy.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "tandra_array.h"
#include "tandra_complex.hpp"
#include "tandra_consts.h"
#include "tandra_math_more.h"
#include "tandra_utils.h"

#include "function_docs.hpp"

namespace tandra_numpy {

namespace {

using Binary = void (*)(const void *, ptrdiff_t, const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
using Unary = void (*)(const void *, ptrdiff_t, void *, ptrdiff_t, size_t);
using Compare = void (*)(const void *, ptrdiff_t, const void *, ptrdiff_t, unsigned char *, ptrdiff_t,
                         size_t);
using Classify = void (*)(const void *, ptrdiff_t, unsigned char *, ptrdiff_t, size_t);
using Reduce = tandra (*)(const void *, ptrdiff_t, size_t);
using Combine = tandra (*)(tandra, tandra);

// ---- Float128 loop shapes -------------------------------------------------------

// Whether an input and the output share memory other than as exact aliases
// (same address, same stride), which the kernels do not support: NumPy's
// accumulate passes out[i-1] as the input of out[i].  Such calls go element
// by element, in index order.
bool overlaps(const char *in, npy_intp si, const char *out, npy_intp so, npy_intp n, npy_intp size)
{
    if (n <= 1 || (in == out && si == so))
        return false;
    const char *in_lo = si < 0 ? in + si * (n - 1) : in, *in_hi = (si < 0 ? in : in + si * (n - 1)) + size;
    const char *out_lo = so < 0 ? out + so * (n - 1) : out, *out_hi = (so < 0 ? out : out + so * (n - 1)) + size;
    return in_lo < out_hi && out_lo < in_hi;
}

template <Binary K>
void binary_call(char *const d[], const npy_intp n[], const npy_intp s[])
{
    if (overlaps(d[0], s[0], d[2], s[2], n[0], 16) || overlaps(d[1], s[1], d[2], s[2], n[0], 16)) {
        for (npy_intp i = 0; i < n[0]; ++i)
            K(d[0] + i * s[0], 0, d[1] + i * s[1], 0, d[2] + i * s[2], 0, 1);
        return;
    }
    K(d[0], s[0], d[1], s[1], d[2], s[2], (size_t)n[0]);
}

template <Binary K>
int binary_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                NpyAuxData *)
{
    binary_call<K>(d, n, s);
    return 0;
}

// A binary loop that NumPy also calls for reductions: there the first input
// and the output are the accumulator (same address, stride 0), and the run
// is reduced by the array layer's fixed-order reduction R, then combined
// into the accumulator by C.
template <Binary K, Reduce R, Combine C>
int reducing_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                  NpyAuxData *)
{
    if (d[0] == d[2] && s[0] == 0 && s[2] == 0) {
        if (n[0] > 0)
            store(d[2], C(load(d[0]), R(d[1], s[1], (size_t)n[0])));
        return 0;
    }
    binary_call<K>(d, n, s);
    return 0;
}

template <Unary K>
int unary_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
               NpyAuxData *)
{
    if (overlaps(d[0], s[0], d[1], s[1], n[0], 16)) {
        for (npy_intp i = 0; i < n[0]; ++i)
            K(d[0] + i * s[0], 0, d[1] + i * s[1], 0, 1);
        return 0;
    }
    K(d[0], s[0], d[1], s[1], (size_t)n[0]);
    return 0;
}

template <Compare K>
int compare_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                 NpyAuxData *)
{
    K(d[0], s[0], d[1], s[1], (unsigned char *)d[2], s[2], (size_t)n[0]);
    return 0;
}

template <Classify K>
int classify_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                  NpyAuxData *)
{
    K(d[0], s[0], (unsigned char *)d[1], s[1], (size_t)n[0]);
    return 0;
}

// Per-element loops for the operations the array layer has no kernel for.
template <tandra (*F)(tandra)>
int scalar_unary_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                      NpyAuxData *)
{
    const char *x = d[0];
    char *out = d[1];
    for (npy_intp i = 0; i < n[0]; ++i, x += s[0], out += s[1])
        store(out, F(load(x)));
    return 0;
}

template <tandra (*F)(tandra, tandra)>
int scalar_binary_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                       NpyAuxData *)
{
    const char *a = d[0], *b = d[1];
    char *out = d[2];
    for (npy_intp i = 0; i < n[0]; ++i, a += s[0], b += s[1], out += s[2])
        store(out, F(load(a), load(b)));
    return 0;
}

// ---- Float128 operations without a kernel of their own -----------------------

tandra copy(tandra x) { return x; }

// NumPy's sign: 1, -1, a zero for a zero, NaN for NaN.
tandra sign(tandra x)
{
    if (tandra_isnan(x))
        return x;
    double hi = _mm_cvtsd_f64(x);
    return tandra_from_double(hi > 0.0 ? 1.0 : (hi < 0.0 ? -1.0 : 0.0));
}

// maximum/minimum propagate NaN (the first operand's when both are); fmax/
// fmin prefer the number.  Ties between zeros keep the first operand.
tandra maximum(tandra a, tandra b) { return (tandra_ge(a, b) || tandra_isnan(a)) ? a : b; }
tandra minimum(tandra a, tandra b) { return (tandra_le(a, b) || tandra_isnan(a)) ? a : b; }
tandra fmax(tandra a, tandra b) { return (tandra_ge(a, b) || tandra_isnan(b)) ? a : b; }
tandra fmin(tandra a, tandra b) { return (tandra_le(a, b) || tandra_isnan(b)) ? a : b; }

// Reductions as (pointer, stride, count) -> value, and their combining step.
tandra reduce_max(const void *x, ptrdiff_t sx, size_t n) { return tandra_array_max_strided(x, sx, n); }
tandra reduce_min(const void *x, ptrdiff_t sx, size_t n) { return tandra_array_min_strided(x, sx, n); }
tandra combine_add(tandra a, tandra b) { return tandra_add(a, b); }
tandra combine_mul(tandra a, tandra b) { return tandra_mul(a, b); }

template <tandra (*F)(tandra, tandra)>
void scalar_binary_kernel(const void *a, ptrdiff_t sa, const void *b, ptrdiff_t sb, void *out, ptrdiff_t so,
                          size_t n)
{
    const char *pa = (const char *)a, *pb = (const char *)b;
    char *po = (char *)out;
    for (size_t i = 0; i < n; ++i, pa += sa, pb += sb, po += so)
        store(po, F(load(pa), load(pb)));
}

// ---- Float128 functions beyond the array layer ---------------------------------
//
// Each is the one definition of its ufunc's element result (the loops below
// call it per element).  Bounds are relative to the result, u = 2^-106 the
// unit roundoff of a 106-bit significand, for pairs in normal form.
//
//   ufunc                 element                           error
//   rint                  tandra_rint (array kernel)         exact
//   conjugate, positive   x                                 exact
//   fabs                  tandra_abs (array kernel)          exact
//   copysign              tnd::copysign                      exact
//   floor_divide          floor_divmod's quotient           exact while |a/b| < 2^100
//   remainder             floor_divmod's remainder          exact, or one accurate add (2u)
//   divmod                both                              as above
//   clip                  minimum(maximum(x, lo), hi)       exact
//   nextafter             tnd::nextafter                     exact
//   spacing               eps 2^E, |x| in [2^E, 2^(E+1))   exact
//   frexp, ldexp          tnd::frexp, tnd::ldexp             exact while the low word stays normal
//   modf                  modf_parts                        exact
//   logaddexp(2)          log(e^a + e^b), log2(2^a + 2^b)   a few u (log1p and exp's bounds)
//   deg2rad, rad2deg      x * (pi/180), x * (180/pi)         tandra_mul's bound + u (constant)
//   heaviside             0, h0, 1                          exact

inline double hi_word(tandra x) { return _mm_cvtsd_f64(x); }

inline tandra signed_zero(double sign_of) { return tandra_from_double(std::copysign(0.0, sign_of)); }

// a + b with both words added by two-sum (no digits lost when a and b
// cancel), where the accurate sum is defined; tandra_add at the edges.
tandra add_accurate(tandra a, tandra b)
{
    double ahi = hi_word(a), bhi = hi_word(b);
    if (std::fabs(ahi) < 0x1p1021 && std::fabs(bhi) < 0x1p1021)
        return _tandra_add_acc(a, b);
    return tandra_add(a, b);
}

// Floor division and its remainder, NumPy's float64 divmod carried over to
// pairs step by step (so the signs of zeros, infinities and NaN follow it):
// r = fmod(a, b) (exact); q = (a - r) / b, an integer up to rounding; when r
// is non-zero with the sign opposite to b's, r += b and q -= 1; a zero r
// takes b's sign; q is rounded to the nearest integer from below (floor,
// then up when the fraction left exceeds 1/2); a zero q takes the sign of
// a / b.  A zero divisor gives (a / b, fmod(a, 0) = NaN).
//   Bounds: the remainder is exact unless the adjustment r + b is not a
//   pair (then within 2u, accurate add); the quotient is the exact integer
//   while the error of (a - r) / b stays below 1/2, i.e. |a/b| < 2^100.
tandra floor_divmod(tandra a, tandra b, tandra *remainder)
{
    const tandra one = tandra_from_double(1.0), half = tandra_from_double(0.5);
    double ahi = hi_word(a), bhi = hi_word(b);
    tandra mod = tandra_fmod(a, b);
    if (bhi == 0.0) {
        *remainder = mod;
        return tandra_div(a, b);
    }
    tandra div = tandra_div(tandra_sub(a, mod), b);
    double mhi = hi_word(mod);
    if (mhi != 0.0) {
        if ((bhi < 0.0) != (mhi < 0.0)) {
            mod = add_accurate(mod, b);
            div = tandra_sub(div, one);
        }
    } else {
        mod = signed_zero(bhi);
    }
    tandra quotient;
    if (hi_word(div) != 0.0) {
        quotient = tandra_floor(div);
        if (tandra_gt(tandra_sub(div, quotient), half))
            quotient = tandra_add(quotient, one);
    } else {
        quotient = signed_zero(ahi / bhi);
    }
    *remainder = mod;
    return quotient;
}

tandra floor_divide(tandra a, tandra b)
{
    tandra mod;
    return floor_divmod(a, b, &mod);
}

tandra remainder(tandra a, tandra b)
{
    tandra mod;
    floor_divmod(a, b, &mod);
    return mod;
}

tandra copysign(tandra x, tandra y) { return tnd::copysign(tnd::float128(x), tnd::float128(y)).data; }
tandra nextafter(tandra x, tandra y) { return tnd::nextafter(tnd::float128(x), tnd::float128(y)).data; }

// The precision's unit at x: 2^(E-104) for |x| in [2^E, 2^(E+1)) (E of the
// value hi + lo, as frexp finds it), at least 2^-1074, with x's sign; so
// spacing(1) is finfo's eps, 2^-104, as np.spacing(1.0) is float64's eps.
// It is not nextafter(x, inf) - x: pairs are not evenly spaced (the pair
// after (1, 0) is 1 + 2^-1074), and a unit of 2^-1074 near 1 would make
// tolerances in "units of spacing" meaningless.  Zeros give +2^-1074 (as
// float64's +-0 give its smallest subnormal); infinities and NaN give NaN.
tandra spacing(tandra x)
{
    double hi = hi_word(x);
    if (!(std::fabs(hi) <= DBL_MAX))
        return _tandra_nan_pair();
    if (hi == 0.0)
        return tandra_from_double(0x1p-1074);
    int e;
    tnd::frexp(tnd::float128(x), &e); // |x| in [2^(e-1), 2^e)
    int k = e - 1 - 104 < -1074 ? -1074 : e - 1 - 104;
    return tandra_from_double(std::copysign(std::ldexp(1.0, k), hi));
}

// modf: x = integral + fraction, both exact, both with x's sign (a zero part
// is -0.0 for a negative x, as C's modf gives); inf gives (+-0, inf), NaN
// gives NaN in both.
//   A non-integral hi (|hi| < 2^52) holds the whole integral part:
//   hi - trunc(hi) is exact and at least ulp(hi) > |lo|, so the fraction is
//   that plus lo by an exact fast two-sum.  An integral hi leaves the
//   fractional part to lo: trunc(x) = hi + floor(lo) (ceil for negative x),
//   and the fraction lo - floor(lo) may need two words (two-sum).
tandra modf_parts(tandra x, tandra *integral)
{
    double hi, lo;
    tandra_extract(x, &hi, &lo);
    if (!(std::fabs(hi) <= DBL_MAX)) {
        *integral = hi != hi ? x : tandra_from_hi_lo(hi, 0.0);
        return hi != hi ? x : signed_zero(hi);
    }
    double ihi = std::trunc(hi);
    double frac_hi, frac_lo;
    if (ihi != hi) {
        double f = hi - ihi;
        frac_hi = f + lo;
        frac_lo = lo - (frac_hi - f);
        *integral = ihi == 0.0 ? signed_zero(hi) : tandra_from_hi_lo(ihi, 0.0);
    } else {
        double ilo = hi < 0.0 ? std::ceil(lo) : std::floor(lo);
        frac_hi = _tandra_two_sum(lo, -ilo, &frac_lo);
        double s = hi + ilo;
        *integral = s == 0.0 ? signed_zero(hi) : tandra_from_hi_lo(s, (ilo - (s - hi)) + 0.0);
    }
    if (frac_hi == 0.0)
        return signed_zero(hi);
    return tandra_from_hi_lo(frac_hi, frac_lo + 0.0);
}

// log(e^a + e^b) and log2(2^a + 2^b), NumPy's float64 steps on pairs: a == b
// gives a + log(2) (a + 1) (so equal infinities stay infinite); else with
// d = a - b the larger operand plus log1p(exp(-|d|)) (divided by log(2) for
// base 2); NaN d gives NaN.  Error: a few u of the result from exp and
// log1p, plus the final addition's.
tandra logaddexp(tandra a, tandra b)
{
    const tandra ln2 = _tandra_from_raw(_tandra_ln2_raw);
    if (tandra_eq(a, b))
        return tandra_add(a, ln2);
    tandra d = tandra_sub(a, b);
    double dhi = hi_word(d);
    if (dhi > 0.0)
        return tandra_add(a, tandra_log1p(tandra_exp(tandra_neg(d))));
    if (dhi <= 0.0)
        return tandra_add(b, tandra_log1p(tandra_exp(d)));
    return d;
}

tandra logaddexp2(tandra a, tandra b)
{
    const tandra ln2 = _tandra_from_raw(_tandra_ln2_raw);
    if (tandra_eq(a, b))
        return tandra_add(a, tandra_from_double(1.0));
    tandra d = tandra_sub(a, b);
    double dhi = hi_word(d);
    if (dhi > 0.0)
        return tandra_add(a, tandra_div(tandra_log1p(tandra_exp2(tandra_neg(d))), ln2));
    if (dhi <= 0.0)
        return tandra_add(b, tandra_div(tandra_log1p(tandra_exp2(d)), ln2));
    return d;
}

// The pairs nearest to pi/180 and 180/pi.
alignas(16) const double deg2rad_raw[2] = {0x1.1df46a2529d39p-6, 0x1.5c1d8becdd291p-62};
alignas(16) const double rad2deg_raw[2] = {0x1.ca5dc1a63c1f8p+5, -0x1.1e7ab456405f9p-49};

// NumPy's heaviside: 0 below zero, h0 at either zero, 1 above, NaN for NaN.
tandra heaviside(tandra x, tandra h0)
{
    double hi = hi_word(x);
    if (hi != hi)
        return x;
    if (hi == 0.0)
        return h0;
    return tandra_from_double(hi < 0.0 ? 0.0 : 1.0);
}

template <const double *C>
int scale_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
               NpyAuxData *)
{
    tandra_array_mul_strided(d[0], s[0], C, 0, d[1], s[1], (size_t)n[0]);
    return 0;
}

// (x, y) -> (q, r) and x -> (f, i): two outputs per element.
template <tandra (*F)(tandra, tandra, tandra *)>
int binary_two_out_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                        NpyAuxData *)
{
    for (npy_intp i = 0; i < n[0]; ++i) {
        tandra second;
        tandra first = F(load(d[0] + i * s[0]), load(d[1] + i * s[1]), &second);
        store(d[2] + i * s[2], first);
        store(d[3] + i * s[3], second);
    }
    return 0;
}

template <tandra (*F)(tandra, tandra *)>
int unary_two_out_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                       NpyAuxData *)
{
    for (npy_intp i = 0; i < n[0]; ++i) {
        tandra second;
        tandra first = F(load(d[0] + i * s[0]), &second);
        store(d[1] + i * s[1], first);
        store(d[2] + i * s[2], second);
    }
    return 0;
}

// frexp: mantissa and a 32-bit exponent (NumPy's int output).
int frexp_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
               NpyAuxData *)
{
    for (npy_intp i = 0; i < n[0]; ++i) {
        int e;
        tandra m = tnd::frexp(tnd::float128(load(d[0] + i * s[0])), &e).data;
        npy_int32 e32 = (npy_int32)e;
        store(d[1] + i * s[1], m);
        std::memcpy(d[2] + i * s[2], &e32, sizeof e32);
    }
    return 0;
}

// ldexp with a 32- or 64-bit exponent; beyond +-2^16 every non-zero finite
// pair overflows or underflows alike, so the exponent is clamped there.
template <typename Int>
int ldexp_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
               NpyAuxData *)
{
    for (npy_intp i = 0; i < n[0]; ++i) {
        Int k;
        std::memcpy(&k, d[1] + i * s[1], sizeof k);
        int e = k > 65536 ? 65536 : (k < -65536 ? -65536 : (int)k);
        store(d[2] + i * s[2], tnd::ldexp(tnd::float128(load(d[0] + i * s[0])), e).data);
    }
    return 0;
}

// clip(x, lo, hi) = minimum(maximum(x, lo), hi): NumPy's order, so a NaN x
// or a NaN bound gives NaN and x survives a tie with a bound (-0.0 clipped
// to [0, 1] stays -0.0, as with float64).
int clip_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
              NpyAuxData *)
{
    for (npy_intp i = 0; i < n[0]; ++i) {
        tandra x = load(d[0] + i * s[0]), lo = load(d[1] + i * s[1]), hi = load(d[2] + i * s[2]);
        store(d[3] + i * s[3], minimum(maximum(x, lo), hi));
    }
    return 0;
}

int square_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                NpyAuxData *)
{
    tandra_array_mul_strided(d[0], s[0], d[0], s[0], d[1], s[1], (size_t)n[0]);
    return 0;
}

int reciprocal_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                    NpyAuxData *)
{
    alignas(16) static const double one[2] = {1.0, 0.0};
    tandra_array_div_strided(one, 0, d[0], s[0], d[1], s[1], (size_t)n[0]);
    return 0;
}

int signbit_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                 NpyAuxData *)
{
    const char *x = d[0];
    char *out = d[1];
    for (npy_intp i = 0; i < n[0]; ++i, x += s[0], out += s[1]) {
        unsigned long long hi;
        std::memcpy(&hi, x, sizeof hi);
        *out = (char)(hi >> 63);
    }
    return 0;
}

// Float128 (op) float64, for mixed arithmetic without a cast pass.
template <void (*K)(const void *, ptrdiff_t, const void *, ptrdiff_t, void *, ptrdiff_t, size_t)>
int mixed_loop(PyArrayMethod_Context *ctx, char *const d[], const npy_intp n[], const npy_intp s[],
               NpyAuxData *aux)
{
    return binary_loop<K>(ctx, d, n, s, aux);
}

// matmul gufunc (n?,k),(k,m?)->(n?,m?), Float128 or Complex128: one
// tandra_gemm (tandra_complex_gemm) call per matrix of the stack, NumPy's
// strides passed through (float128_product, linalg.cpp).  NumPy gives a
// missing n or m (a 1-D operand) as a dimension of 1; an output that shares
// memory with an input is safe either way (NumPy copies such an input, and
// tandra_gemm reads an overlapping operand before it writes C).
template <int (*Product)(size_t, size_t, size_t, const char *, npy_intp, npy_intp, const char *, npy_intp,
                         npy_intp, char *, npy_intp, npy_intp)>
int matmul_loop(PyArrayMethod_Context *, char *const d[], const npy_intp dims[], const npy_intp s[],
                NpyAuxData *)
{
    const npy_intp outer = dims[0], n = dims[1], k = dims[2], m = dims[3];
    for (npy_intp o = 0; o < outer; ++o)
        if (Product((size_t)n, (size_t)m, (size_t)k, d[0] + o * s[0], s[3], s[4], d[1] + o * s[1], s[5], s[6],
                    d[2] + o * s[2], s[7], s[8])
            < 0)
            return -1;
    return 0;
}

// ---- Complex128 -------------------------------------------------------------------

using tnd::complex128;
using tnd::float128;

complex128 cload(const char *p) { return complex128(load_complex(p)); }
void cstore(char *p, const complex128 &z) { store_complex(p, z.data); }

complex128 c_neg(const complex128 &z) { return -z; }
complex128 c_pos(const complex128 &z) { return z; }
complex128 c_conj(const complex128 &z) { return tnd::conj(z); }

complex128 c_square(const complex128 &z) { return z * z; }
// Each part to the nearest integer, halves to even (NumPy's complex rint).
complex128 c_rint(const complex128 &z)
{
    return complex128(tandra_complex{tandra_rint(z.data.real), tandra_rint(z.data.imag)});
}
complex128 c_reciprocal(const complex128 &z) { return complex128(1.0, 0.0) / z; }

// NumPy's complex sign, z / |z|: zero for zero; for an infinite |z| the unit
// along the infinite part (NaN when both parts are infinite); NaN for NaN.
complex128 c_sign(const complex128 &z)
{
    const tandra zero = tandra_from_double(0.0), nan = _tandra_nan_pair();
    tandra re = z.data.real, im = z.data.imag;
    tandra a = tandra_complex_abs(z.data);
    tandra_complex r;
    if (tandra_isnan(a)) {
        r = {nan, nan};
    } else if (tandra_isinf(a)) {
        if (tandra_isinf(re))
            r = tandra_isinf(im) ? tandra_complex{nan, nan}
                                 : tandra_complex{tandra_from_double(std::copysign(1.0, hi_word(re))), zero};
        else
            r = {zero, tandra_from_double(std::copysign(1.0, hi_word(im)))};
    } else if (hi_word(a) == 0.0) {
        r = {zero, zero};
    } else {
        r = {tandra_div(re, a), tandra_div(im, a)};
    }
    return complex128(r);
}

bool c_eq(const complex128 &a, const complex128 &b)
{
    return tandra_eq(a.data.real, b.data.real) && tandra_eq(a.data.imag, b.data.imag);
}
bool c_ne(const complex128 &a, const complex128 &b) { return !c_eq(a, b); }
bool c_isnan(const complex128 &z) { return tandra_isnan(z.data.real) || tandra_isnan(z.data.imag); }
bool c_isinf(const complex128 &z) { return tandra_isinf(z.data.real) || tandra_isinf(z.data.imag); }
bool c_isfinite(const complex128 &z) { return !c_isnan(z) && !c_isinf(z); }

template <complex128 (*F)(const complex128 &)>
int c_unary_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                 NpyAuxData *)
{
    const char *x = d[0];
    char *out = d[1];
    for (npy_intp i = 0; i < n[0]; ++i, x += s[0], out += s[1])
        cstore(out, F(cload(x)));
    return 0;
}

// Loops over the array layer's complex kernels (tandra_array.h): element i
// has the bits of the class-layer function, as the per-element loops above.
// An output that overlaps an input other than exactly, or a reduction
// (NumPy passes the accumulator as the first input and the output, both at
// stride 0), goes element by element in index order.
template <Binary K>
int c_kernel_binary_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                         NpyAuxData *)
{
    const npy_intp size = (npy_intp)sizeof(tandra_complex);
    if ((s[2] == 0 && n[0] > 1) || overlaps(d[0], s[0], d[2], s[2], n[0], size)
        || overlaps(d[1], s[1], d[2], s[2], n[0], size)) {
        for (npy_intp i = 0; i < n[0]; ++i)
            K(d[0] + i * s[0], 0, d[1] + i * s[1], 0, d[2] + i * s[2], 0, 1);
        return 0;
    }
    K(d[0], s[0], d[1], s[1], d[2], s[2], (size_t)n[0]);
    return 0;
}

// Complex to complex, or complex to real (abs): the larger element size
// bounds the overlap test.
template <Unary K>
int c_kernel_unary_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                        NpyAuxData *)
{
    if (overlaps(d[0], s[0], d[1], s[1], n[0], (npy_intp)sizeof(tandra_complex))) {
        for (npy_intp i = 0; i < n[0]; ++i)
            K(d[0] + i * s[0], 0, d[1] + i * s[1], 0, 1);
        return 0;
    }
    K(d[0], s[0], d[1], s[1], (size_t)n[0]);
    return 0;
}

template <bool (*F)(const complex128 &, const complex128 &)>
int c_compare_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                   NpyAuxData *)
{
    const char *a = d[0], *b = d[1];
    char *out = d[2];
    for (npy_intp i = 0; i < n[0]; ++i, a += s[0], b += s[1], out += s[2])
        *out = (char)F(cload(a), cload(b));
    return 0;
}

template <bool (*F)(const complex128 &)>
int c_classify_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
                    NpyAuxData *)
{
    const char *x = d[0];
    char *out = d[1];
    for (npy_intp i = 0; i < n[0]; ++i, x += s[0], out += s[1])
        *out = (char)F(cload(x));
    return 0;
}

// ---- reduction identities ------------------------------------------------------------

template <int One>
int float128_initial(PyArrayMethod_Context *, npy_bool, void *initial)
{
    store((char *)initial, tandra_from_double(One));
    return 1;
}

template <int One>
int complex128_initial(PyArrayMethod_Context *, npy_bool, void *initial)
{
    tandra_complex z = {tandra_from_double(One), tandra_from_double(0.0)};
    store_complex((char *)initial, z);
    return 1;
}

// ---- registration --------------------------------------------------------------------

PyObject *numpy_module = nullptr;

struct Loop {
    const char *ufunc;
    std::initializer_list<PyArray_DTypeMeta *> dtypes;
    int nin;
    PyArrayMethod_StridedLoop *loop;
    int flags = 0;
    void *initial = nullptr;
};

int add_loop(const Loop &l)
{
    PyObject *ufunc = PyObject_GetAttrString(numpy_module, l.ufunc);
    if (ufunc == nullptr)
        return -1;
    PyArray_DTypeMeta *dtypes[8];
    int k = 0;
    for (PyArray_DTypeMeta *dt : l.dtypes)
        dtypes[k++] = dt;
    PyType_Slot slots[4];
    int ns = 0;
    slots[ns++] = PyType_Slot{NPY_METH_strided_loop, (void *)l.loop};
    slots[ns++] = PyType_Slot{NPY_METH_unaligned_strided_loop, (void *)l.loop};
    if (l.initial != nullptr)
        slots[ns++] = PyType_Slot{NPY_METH_get_reduction_initial, l.initial};
    slots[ns] = PyType_Slot{0, nullptr};
    PyArrayMethod_Spec loop_desc = {
        l.ufunc, l.nin, k - l.nin, NPY_NO_CASTING,
        (NPY_ARRAYMETHOD_FLAGS)(NPY_METH_SUPPORTS_UNALIGNED | NPY_METH_NO_FLOATINGPOINT_ERRORS | l.flags),
        dtypes, slots};
    int rc = PyUFunc_AddLoopFromSpec(ufunc, &loop_desc);
    Py_DECREF(ufunc);
    return rc;
}

// Promotion of mixed operands: every input goes to Complex128 when one of
// them is complex (NumPy's complex types, Python complex, Complex128), else
// to Float128.  Outputs stay open unless the call fixed them, so the search
// that follows finds the loop with a boolean output for comparisons.
int promoter(PyObject *, PyArray_DTypeMeta *const op_dtypes[], PyArray_DTypeMeta *const signature[],
             PyArray_DTypeMeta *new_op_dtypes[], int nin, int nargs)
{
    bool complex = false;
    for (int i = 0; i < nin; ++i) {
        PyArray_DTypeMeta *dt = op_dtypes[i];
        if (dt == nullptr)
            continue;
        if (dt == &Complex128DType || dt == &PyArray_PyComplexDType
            || (dt->type_num >= 0 && dt->type_num < NPY_NTYPES_LEGACY && PyTypeNum_ISCOMPLEX(dt->type_num)))
            complex = true;
    }
    PyArray_DTypeMeta *target = complex ? &Complex128DType : &Float128DType;
    for (int i = 0; i < nargs; ++i) {
        PyArray_DTypeMeta *dt = signature[i] != nullptr ? signature[i] : (i < nin ? target : nullptr);
        Py_XINCREF(dt);
        new_op_dtypes[i] = dt;
    }
    return 0;
}

template <int Nin, int Nargs>
int promoter_n(PyObject *u, PyArray_DTypeMeta *const o[], PyArray_DTypeMeta *const s[],
               PyArray_DTypeMeta *n[])
{
    return promoter(u, o, s, n, Nin, Nargs);
}

using Promoter = int (*)(PyObject *, PyArray_DTypeMeta *const[], PyArray_DTypeMeta *const[],
                         PyArray_DTypeMeta *[]);

// Registers fn for the operand DTypes given, every further operand (the
// outputs, and a third input) matching any DType.
int add_promoter_for(PyObject *ufunc, std::initializer_list<PyObject *> given, int nargs, Promoter fn)
{
    PyObject *dtypes = PyTuple_New(nargs);
    if (dtypes == nullptr)
        return -1;
    int i = 0;
    for (PyObject *dt : given) {
        Py_INCREF(dt);
        PyTuple_SET_ITEM(dtypes, i++, dt);
    }
    for (; i < nargs; ++i) {
        Py_INCREF((PyObject *)&PyArrayDescr_Type);
        PyTuple_SET_ITEM(dtypes, i, (PyObject *)&PyArrayDescr_Type);
    }
    PyObject *capsule = PyCapsule_New((void *)fn, "numpy._ufunc_promoter", nullptr);
    int rc = capsule == nullptr ? -1 : PyUFunc_AddPromoter(ufunc, dtypes, capsule);
    Py_DECREF(dtypes);
    Py_XDECREF(capsule);
    return rc;
}

int add_promoter(PyObject *ufunc, PyObject *a, PyObject *b, int nargs = 3)
{
    return add_promoter_for(ufunc, {a, b}, nargs, nargs == 4 ? &promoter_n<2, 4> : &promoter_n<2, 3>);
}

// Registers the promoters of a binary ufunc: (ours, any) for each of our
// DTypes, and (other, ours) for each numeric DType NumPy knows (Python's
// int, float and complex included) and for the other one of ours.  Not
// (any, ours): with (ours, any) it would match (ours, ours) twice, which
// NumPy reports as an ambiguity where a ufunc has no loop for the pair.
int add_binary_promoters(const char *name, int nargs = 3)
{
    PyObject *ufunc = PyObject_GetAttrString(numpy_module, name);
    if (ufunc == nullptr)
        return -1;
    PyArray_DTypeMeta *const others[] = {
        &PyArray_BoolDType, &PyArray_Int8DType, &PyArray_Int16DType, &PyArray_Int32DType,
        &PyArray_Int64DType, &PyArray_UInt8DType, &PyArray_UInt16DType, &PyArray_UInt32DType,
        &PyArray_UInt64DType, &PyArray_LongLongDType, &PyArray_ULongLongDType, &PyArray_HalfDType,
        &PyArray_FloatDType, &PyArray_DoubleDType, &PyArray_LongDoubleDType, &PyArray_CFloatDType,
        &PyArray_CDoubleDType, &PyArray_CLongDoubleDType, &PyArray_PyLongDType, &PyArray_PyFloatDType,
        &PyArray_PyComplexDType,
        &PyArray_ObjectDType, // tandra.Float128 / Complex128 operands, read through item access
    };
    PyObject *f = (PyObject *)&Float128DType, *c = (PyObject *)&Complex128DType;
    int rc = add_promoter(ufunc, f, (PyObject *)&PyArrayDescr_Type, nargs);
    if (rc == 0)
        rc = add_promoter(ufunc, c, (PyObject *)&PyArrayDescr_Type, nargs);
    if (rc == 0)
        rc = add_promoter(ufunc, c, f, nargs);
    for (PyArray_DTypeMeta *o : others) {
        if (rc == 0)
            rc = add_promoter(ufunc, (PyObject *)o, f, nargs);
        if (rc == 0)
            rc = add_promoter(ufunc, (PyObject *)o, c, nargs);
    }
    Py_DECREF(ufunc);
    return rc;
}

// ldexp(Float128, integer): the exponent goes to int64 (the 64-bit loop), a
// Python int included; a float exponent then fails to cast, as for float64.
int ldexp_promoter(PyObject *, PyArray_DTypeMeta *const[], PyArray_DTypeMeta *const signature[],
                   PyArray_DTypeMeta *new_op_dtypes[])
{
    PyArray_DTypeMeta *want[3] = {&Float128DType, &PyArray_Int64DType, nullptr};
    for (int i = 0; i < 3; ++i) {
        PyArray_DTypeMeta *dt = signature[i] != nullptr ? signature[i] : want[i];
        Py_XINCREF(dt);
        new_op_dtypes[i] = dt;
    }
    return 0;
}

int add_named_promoter(const char *name, std::initializer_list<PyObject *> given, int nargs, Promoter fn)
{
    PyObject *ufunc = PyObject_GetAttrString(numpy_module, name);
    if (ufunc == nullptr)
        return -1;
    int rc = add_promoter_for(ufunc, given, nargs, fn);
    Py_DECREF(ufunc);
    return rc;
}

// ---- ndarray.real and .imag of Complex128 ----------------------------------------------
//
// NumPy's array attributes `real`/`imag` (and with them np.real, np.imag and
// ndarray.conj(), which calls the conjugate ufunc only for a dtype that has an
// `imag` method) ask the DType for a method from Complex128 to Float128.  The
// parts are the two halves of each element, so the method gives a view: the
// real part at offset 0, the imaginary part at offset 16, writable as NumPy's
// own complex views are.  The loop below copies the part; NumPy calls it only
// where it cannot take the view.

template <bool RealPart>
NPY_CASTING part_resolve(PyObject *, PyArray_DTypeMeta *const[], PyArray_Descr *const given[],
                         PyArray_Descr *loop[], npy_intp *view_offset)
{
    Py_INCREF(given[0]);
    loop[0] = given[0];
    loop[1] = float128_descr();
    *view_offset = RealPart ? 0 : 16;
    return NPY_NO_CASTING;
}

template <bool RealPart>
int part_loop(PyArrayMethod_Context *, char *const d[], const npy_intp n[], const npy_intp s[],
              NpyAuxData *)
{
    const char *z = d[0] + (RealPart ? 0 : 16);
    char *out = d[1];
    for (npy_intp i = 0; i < n[0]; ++i, z += s[0], out += s[1])
        std::memmove(out, z, 16);
    return 0;
}

// PyUFunc_AddLoopsFromSpecs takes the names "real" and "imag" for these
// methods from NumPy 2.5 on (C API table entry 47, present from 2.4).  On an
// older NumPy the attributes keep NumPy's default for a dtype without them
// (the array itself, and zeros), as the README says.
int add_part_methods()
{
    const unsigned numpy_2_4_api = 0x15;
    if (PyArray_RUNTIME_VERSION < numpy_2_4_api)
        return 0;
    using AddLoopsFromSpecs = int (*)(PyUFunc_LoopSlot *);
    AddLoopsFromSpecs add_loops = (AddLoopsFromSpecs)PyUFunc_API[47];
    PyArray_DTypeMeta *dtypes[2] = {&Complex128DType, &Float128DType};
    PyType_Slot real_slots[] = {
        {NPY_METH_resolve_descriptors, (void *)&part_resolve<true>},
        {NPY_METH_strided_loop, (void *)&part_loop<true>},
        {NPY_METH_unaligned_strided_loop, (void *)&part_loop<true>},
        {0, nullptr},
    };
    PyType_Slot imag_slots[] = {
        {NPY_METH_resolve_descriptors, (void *)&part_resolve<false>},
        {NPY_METH_strided_loop, (void *)&part_loop<false>},
        {NPY_METH_unaligned_strided_loop, (void *)&part_loop<false>},
        {0, nullptr},
    };
    const auto flags = (NPY_ARRAYMETHOD_FLAGS)(NPY_METH_SUPPORTS_UNALIGNED | NPY_METH_NO_FLOATINGPOINT_ERRORS);
    PyArrayMethod_Spec real_spec = {"complex128_real", 1, 1, NPY_NO_CASTING, flags, dtypes, real_slots};
    PyArrayMethod_Spec imag_spec = {"complex128_imag", 1, 1, NPY_NO_CASTING, flags, dtypes, imag_slots};
    PyUFunc_LoopSlot slots[] = {{"real", &real_spec}, {"imag", &imag_spec}, {nullptr, nullptr}};
    if (add_loops(slots) < 0) {
        // A NumPy that knows no such names: keep its default.
        PyErr_Clear();
    }
    return 0;
}

// ---- ufuncs of this module: the special functions NumPy has no ufunc for ----------

// Promotion for a one-argument special function: the input goes to Float128
// (from any real type NumPy can cast safely to it; a complex input finds no
// cast and NumPy raises its UFuncTypeError), the output stays open.
int special_promoter(PyObject *, PyArray_DTypeMeta *const[], PyArray_DTypeMeta *const signature[],
                     PyArray_DTypeMeta *new_op_dtypes[])
{
    PyArray_DTypeMeta *want[2] = {&Float128DType, nullptr};
    for (int i = 0; i < 2; ++i) {
        PyArray_DTypeMeta *dt = signature[i] != nullptr ? signature[i] : want[i];
        Py_XINCREF(dt);
        new_op_dtypes[i] = dt;
    }
    return 0;
}

// A new one-in, one-out ufunc `name` with no legacy loops, its Float128 loop
// over one of the array layer's strided kernels (element i has the bits of the scalar
// function on element i, as the module tandra's function of `scalar_name`,
// whose docstring it shares), and the promoter above.  Added to `module`.
int add_special_ufunc(PyObject *module, const char *name, const char *scalar_name,
                      PyArrayMethod_StridedLoop *loop)
{
    PyObject *ufunc = PyUFunc_FromFuncAndData(nullptr, nullptr, nullptr, 0, 1, 1, PyUFunc_None, name,
                                              doc_of(scalar_name).real, 0);
    if (ufunc == nullptr)
        return -1;
    PyArray_DTypeMeta *dtypes[2] = {&Float128DType, &Float128DType};
    PyType_Slot slots[] = {
        {NPY_METH_strided_loop, (void *)loop},
        {NPY_METH_unaligned_strided_loop, (void *)loop},
        {0, nullptr},
    };
    PyArrayMethod_Spec method = {
        name, 1, 1, NPY_NO_CASTING,
        (NPY_ARRAYMETHOD_FLAGS)(NPY_METH_SUPPORTS_UNALIGNED | NPY_METH_NO_FLOATINGPOINT_ERRORS),
        dtypes, slots};
    PyObject *any = (PyObject *)&PyArrayDescr_Type;
    if (PyUFunc_AddLoopFromSpec(ufunc, &method) < 0 || add_promoter_for(ufunc, {any}, 2, &special_promoter) < 0
        || PyModule_AddObjectRef(module, name, ufunc) < 0) {
        Py_DECREF(ufunc);
        return -1;
    }
    Py_DECREF(ufunc);
    return 0;
}

} // namespace

// The ufuncs tandra_numpy.erf, erfc, gamma (the scalar tgamma, under NumPy's
// and SciPy's name) and lgamma, over Float128 arrays: broadcasting, out=,
// where= and the other ufunc keywords as for any NumPy ufunc.
int init_special_ufuncs(PyObject *module)
{
    struct Special {
        const char *name, *scalar_name;
        PyArrayMethod_StridedLoop *loop;
    };
    const Special specials[] = {
        {"erf", "erf", &unary_loop<tandra_array_erf_strided>},
        {"erfc", "erfc", &unary_loop<tandra_array_erfc_strided>},
        {"gamma", "tgamma", &unary_loop<tandra_array_tgamma_strided>},
        {"lgamma", "lgamma", &unary_loop<tandra_array_lgamma_strided>},
    };
    for (const Special &s : specials)
        if (add_special_ufunc(module, s.name, s.scalar_name, s.loop) < 0)
            return -1;
    return 0;
}

int init_ufuncs(PyObject *numpy)
{
    // The ufuncs from NumPy's umath module: np.clip is a Python function
    // there over the ufunc umath.clip.
    (void)numpy;
    numpy_module = PyImport_ImportModule("numpy._core.umath");
    if (numpy_module == nullptr)
        return -1;
    PyArray_DTypeMeta *F = &Float128DType, *C = &Complex128DType, *B = &PyArray_BoolDType,
                      *D = &PyArray_DoubleDType;
    const int REORDER = NPY_METH_IS_REORDERABLE;
    const Loop loops[] = {
        // Float128 arithmetic; add and multiply also serve sum and prod.
        {"add", {F, F, F}, 2,
         &reducing_loop<tandra_array_add_strided, tandra_array_sum_strided, combine_add>, REORDER,
         (void *)&float128_initial<0>},
        {"subtract", {F, F, F}, 2, &binary_loop<tandra_array_sub_strided>},
        {"multiply", {F, F, F}, 2,
         &reducing_loop<tandra_array_mul_strided, tandra_array_prod_strided, combine_mul>, REORDER,
         (void *)&float128_initial<1>},
        {"true_divide", {F, F, F}, 2, &binary_loop<tandra_array_div_strided>},
        {"add", {F, D, F}, 2, &mixed_loop<tandra_array_add_double_strided>},
        {"subtract", {F, D, F}, 2, &mixed_loop<tandra_array_sub_double_strided>},
        {"multiply", {F, D, F}, 2, &mixed_loop<tandra_array_mul_double_strided>},
        {"true_divide", {F, D, F}, 2, &mixed_loop<tandra_array_div_double_strided>},
        {"power", {F, F, F}, 2, &binary_loop<tandra_array_pow_strided>},
        {"arctan2", {F, F, F}, 2, &binary_loop<tandra_array_atan2_strided>},
        {"fmod", {F, F, F}, 2, &binary_loop<tandra_array_fmod_strided>},
        {"maximum", {F, F, F}, 2,
         &reducing_loop<scalar_binary_kernel<maximum>, reduce_max, maximum>, REORDER},
        {"minimum", {F, F, F}, 2,
         &reducing_loop<scalar_binary_kernel<minimum>, reduce_min, minimum>, REORDER},
        {"fmax", {F, F, F}, 2, &scalar_binary_loop<fmax>, REORDER},
        {"fmin", {F, F, F}, 2, &scalar_binary_loop<fmin>, REORDER},
        {"negative", {F, F}, 1, &unary_loop<tandra_array_neg_strided>},
        {"positive", {F, F}, 1, &scalar_unary_loop<copy>},
        {"absolute", {F, F}, 1, &unary_loop<tandra_array_abs_strided>},
        {"sign", {F, F}, 1, &scalar_unary_loop<sign>},
        {"sqrt", {F, F}, 1, &unary_loop<tandra_array_sqrt_strided>},
        {"square", {F, F}, 1, &square_loop},
        {"reciprocal", {F, F}, 1, &reciprocal_loop},
        {"exp", {F, F}, 1, &unary_loop<tandra_array_exp_strided>},
        {"log", {F, F}, 1, &unary_loop<tandra_array_log_strided>},
        {"sin", {F, F}, 1, &unary_loop<tandra_array_sin_strided>},
        {"cos", {F, F}, 1, &unary_loop<tandra_array_cos_strided>},
        {"tan", {F, F}, 1, &unary_loop<tandra_array_tan_strided>},
        {"arctan", {F, F}, 1, &unary_loop<tandra_array_atan_strided>},
        {"arcsin", {F, F}, 1, &unary_loop<tandra_array_asin_strided>},
        {"arccos", {F, F}, 1, &unary_loop<tandra_array_acos_strided>},
        {"sinh", {F, F}, 1, &unary_loop<tandra_array_sinh_strided>},
        {"cosh", {F, F}, 1, &unary_loop<tandra_array_cosh_strided>},
        {"tanh", {F, F}, 1, &unary_loop<tandra_array_tanh_strided>},
        {"floor", {F, F}, 1, &unary_loop<tandra_array_floor_strided>},
        {"ceil", {F, F}, 1, &unary_loop<tandra_array_ceil_strided>},
        {"trunc", {F, F}, 1, &unary_loop<tandra_array_trunc_strided>},
        {"equal", {F, F, B}, 2, &compare_loop<tandra_array_eq_strided>},
        {"not_equal", {F, F, B}, 2, &compare_loop<tandra_array_ne_strided>},
        {"less", {F, F, B}, 2, &compare_loop<tandra_array_lt_strided>},
        {"less_equal", {F, F, B}, 2, &compare_loop<tandra_array_le_strided>},
        {"greater", {F, F, B}, 2, &compare_loop<tandra_array_gt_strided>},
        {"greater_equal", {F, F, B}, 2, &compare_loop<tandra_array_ge_strided>},
        {"isnan", {F, B}, 1, &classify_loop<tandra_array_isnan_strided>},
        {"isinf", {F, B}, 1, &classify_loop<tandra_array_isinf_strided>},
        {"isfinite", {F, B}, 1, &classify_loop<tandra_array_isfinite_strided>},
        {"signbit", {F, B}, 1, &signbit_loop},
        {"matmul", {F, F, F}, 2, &matmul_loop<float128_product>},
        {"log1p", {F, F}, 1, &unary_loop<tandra_array_log1p_strided>},
        {"expm1", {F, F}, 1, &unary_loop<tandra_array_expm1_strided>},
        {"log2", {F, F}, 1, &unary_loop<tandra_array_log2_strided>},
        {"log10", {F, F}, 1, &unary_loop<tandra_array_log10_strided>},
        {"exp2", {F, F}, 1, &unary_loop<tandra_array_exp2_strided>},
        {"cbrt", {F, F}, 1, &unary_loop<tandra_array_cbrt_strided>},
        {"arcsinh", {F, F}, 1, &unary_loop<tandra_array_asinh_strided>},
        {"arccosh", {F, F}, 1, &unary_loop<tandra_array_acosh_strided>},
        {"arctanh", {F, F}, 1, &unary_loop<tandra_array_atanh_strided>},
        {"hypot", {F, F, F}, 2, &binary_loop<tandra_array_hypot_strided>},
        {"rint", {F, F}, 1, &unary_loop<tandra_array_rint_strided>},
        {"conjugate", {F, F}, 1, &scalar_unary_loop<copy>},
        {"fabs", {F, F}, 1, &unary_loop<tandra_array_abs_strided>},
        {"copysign", {F, F, F}, 2, &scalar_binary_loop<copysign>},
        {"floor_divide", {F, F, F}, 2, &scalar_binary_loop<floor_divide>},
        {"remainder", {F, F, F}, 2, &scalar_binary_loop<remainder>},
        {"divmod", {F, F, F, F}, 2, &binary_two_out_loop<floor_divmod>},
        {"clip", {F, F, F, F}, 3, &clip_loop},
        {"nextafter", {F, F, F}, 2, &scalar_binary_loop<nextafter>},
        {"spacing", {F, F}, 1, &scalar_unary_loop<spacing>},
        {"frexp", {F, F, &PyArray_Int32DType}, 1, &frexp_loop},
        {"ldexp", {F, &PyArray_Int32DType, F}, 2, &ldexp_loop<npy_int32>},
        {"ldexp", {F, &PyArray_Int64DType, F}, 2, &ldexp_loop<npy_int64>},
        {"modf", {F, F, F}, 1, &unary_two_out_loop<modf_parts>},
        {"logaddexp", {F, F, F}, 2, &scalar_binary_loop<logaddexp>},
        {"logaddexp2", {F, F, F}, 2, &scalar_binary_loop<logaddexp2>},
        {"deg2rad", {F, F}, 1, &scale_loop<deg2rad_raw>},
        {"rad2deg", {F, F}, 1, &scale_loop<rad2deg_raw>},
        {"radians", {F, F}, 1, &scale_loop<deg2rad_raw>},
        {"degrees", {F, F}, 1, &scale_loop<rad2deg_raw>},
        {"heaviside", {F, F, F}, 2, &scalar_binary_loop<heaviside>},
        // Complex128.
        {"add", {C, C, C}, 2, &c_kernel_binary_loop<tandra_array_complex_add_strided>, REORDER,
         (void *)&complex128_initial<0>},
        {"subtract", {C, C, C}, 2, &c_kernel_binary_loop<tandra_array_complex_sub_strided>},
        {"multiply", {C, C, C}, 2, &c_kernel_binary_loop<tandra_array_complex_mul_strided>, REORDER,
         (void *)&complex128_initial<1>},
        {"true_divide", {C, C, C}, 2, &c_kernel_binary_loop<tandra_array_complex_div_strided>},
        {"power", {C, C, C}, 2, &c_kernel_binary_loop<tandra_array_complex_pow_strided>},
        {"negative", {C, C}, 1, &c_unary_loop<c_neg>},
        {"positive", {C, C}, 1, &c_unary_loop<c_pos>},
        {"conjugate", {C, C}, 1, &c_unary_loop<c_conj>},
        {"square", {C, C}, 1, &c_unary_loop<c_square>},
        {"reciprocal", {C, C}, 1, &c_unary_loop<c_reciprocal>},
        {"sign", {C, C}, 1, &c_unary_loop<c_sign>},
        {"rint", {C, C}, 1, &c_unary_loop<c_rint>},
        {"absolute", {C, F}, 1, &c_kernel_unary_loop<tandra_array_complex_abs_strided>},
        {"sin", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_sin_strided>},
        {"cos", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_cos_strided>},
        {"tan", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_tan_strided>},
        {"sinh", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_sinh_strided>},
        {"cosh", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_cosh_strided>},
        {"tanh", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_tanh_strided>},
        {"exp", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_exp_strided>},
        {"log", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_log_strided>},
        {"sqrt", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_sqrt_strided>},
        // The inverse functions: principal branches, Annex G's cuts (the class layer's).
        {"arcsin", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_asin_strided>},
        {"arccos", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_acos_strided>},
        {"arctan", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_atan_strided>},
        {"arcsinh", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_asinh_strided>},
        {"arccosh", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_acosh_strided>},
        {"arctanh", {C, C}, 1, &c_kernel_unary_loop<tandra_array_complex_atanh_strided>},
        {"equal", {C, C, B}, 2, &c_compare_loop<c_eq>},
        {"not_equal", {C, C, B}, 2, &c_compare_loop<c_ne>},
        {"isnan", {C, B}, 1, &c_classify_loop<c_isnan>},
        {"isinf", {C, B}, 1, &c_classify_loop<c_isinf>},
        {"isfinite", {C, B}, 1, &c_classify_loop<c_isfinite>},
        {"matmul", {C, C, C}, 2, &matmul_loop<complex128_product>},
    };
    for (const Loop &l : loops)
        if (add_loop(l) < 0)
            return -1;
    static const char *const binary[] = {
        "add", "subtract", "multiply", "true_divide", "power", "arctan2", "fmod", "maximum", "minimum",
        "fmax", "fmin", "hypot", "equal", "not_equal", "less", "less_equal", "greater", "greater_equal", "matmul",
    };
    for (const char *name : binary)
        if (add_binary_promoters(name) < 0)
            return -1;
    static const char *const binary_more[] = {
        "copysign", "floor_divide", "remainder", "nextafter", "logaddexp", "logaddexp2", "heaviside",
    };
    for (const char *name : binary_more)
        if (add_binary_promoters(name) < 0)
            return -1;
    PyObject *f = (PyObject *)&Float128DType, *any = (PyObject *)&PyArrayDescr_Type;
    if (add_binary_promoters("divmod", 4) < 0
        || add_named_promoter("clip", {f, any, any}, 4, &promoter_n<3, 4>) < 0
        || add_named_promoter("ldexp", {f, any}, 3, &ldexp_promoter) < 0)
        return -1;
    return add_part_methods();
}

} // namespace tandra_numpy
