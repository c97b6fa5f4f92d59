// tandra_array.hpp -- the array layer for the class layer: tnd::array::<op>
// over tnd::float128 arrays, each a one-line call of tandra_array_<op>
// (tandra_array.h, libtandra_ext, CMake target tandra::ext), with its
// contract: element i of the output has the bits of the scalar function on
// element i, on every instruction-set level.
//
// A float128 is its tandra pair and nothing else (checked below), so an
// array of float128 is an array of tandra.  The contiguous forms want
// 16-byte alignment (std::vector<float128> and new[] give it); the strided
// forms take byte strides and any alignment.
//
//   std::vector<tnd::float128> x(n), y(n), e(n);
//   tnd::float128 d = tnd::array::dot(x.data(), y.data(), n);
//   tnd::array::exp(x.data(), e.data(), n);
#ifndef TANDRA_ARRAY_HPP
#define TANDRA_ARRAY_HPP

#include <cstddef>
#include <type_traits>

#include "tandra.hpp"
#include "tandra_array.h"

namespace tnd {

static_assert(sizeof(float128) == sizeof(tandra) && alignof(float128) == alignof(tandra) &&
                  std::is_standard_layout<float128>::value,
              "an array of float128 must be an array of tandra");

namespace array {

inline const tandra *raw(const float128 *p) { return reinterpret_cast<const tandra *>(p); }
inline tandra *raw(float128 *p) { return reinterpret_cast<tandra *>(p); }

// Instruction-set levels (TANDRA_LEVEL_SSE2, _AVX2, _AVX512).
inline int level() { return tandra_array_level(); }
inline int max_level() { return tandra_array_max_level(); }
inline int set_level(int l) { return tandra_array_set_level(l); }

#define TANDRA_ARRAY_HPP_BINARY(op)                                                              \
    inline void op(const float128 *a, const float128 *b, float128 *out, std::size_t n)           \
    {                                                                                            \
        tandra_array_##op(raw(a), raw(b), raw(out), n);                                          \
    }                                                                                            \
    inline void op(const float128 *a, const double *b, float128 *out, std::size_t n)             \
    {                                                                                            \
        tandra_array_##op##_double(raw(a), b, raw(out), n);                                      \
    }
TANDRA_ARRAY_HPP_BINARY(add)
TANDRA_ARRAY_HPP_BINARY(sub)
TANDRA_ARRAY_HPP_BINARY(mul)
TANDRA_ARRAY_HPP_BINARY(div)
#undef TANDRA_ARRAY_HPP_BINARY

#define TANDRA_ARRAY_HPP_BINARY_ONLY(op)                                                         \
    inline void op(const float128 *a, const float128 *b, float128 *out, std::size_t n)           \
    {                                                                                            \
        tandra_array_##op(raw(a), raw(b), raw(out), n);                                          \
    }
TANDRA_ARRAY_HPP_BINARY_ONLY(pow)
TANDRA_ARRAY_HPP_BINARY_ONLY(atan2)
TANDRA_ARRAY_HPP_BINARY_ONLY(fmod)
TANDRA_ARRAY_HPP_BINARY_ONLY(hypot)
#undef TANDRA_ARRAY_HPP_BINARY_ONLY

#define TANDRA_ARRAY_HPP_UNARY(op)                                                               \
    inline void op(const float128 *x, float128 *out, std::size_t n)                              \
    {                                                                                            \
        tandra_array_##op(raw(x), raw(out), n);                                                  \
    }
TANDRA_ARRAY_HPP_UNARY(neg)
TANDRA_ARRAY_HPP_UNARY(abs)
TANDRA_ARRAY_HPP_UNARY(sqrt)
TANDRA_ARRAY_HPP_UNARY(exp)
TANDRA_ARRAY_HPP_UNARY(log)
TANDRA_ARRAY_HPP_UNARY(sin)
TANDRA_ARRAY_HPP_UNARY(cos)
TANDRA_ARRAY_HPP_UNARY(tan)
TANDRA_ARRAY_HPP_UNARY(atan)
TANDRA_ARRAY_HPP_UNARY(asin)
TANDRA_ARRAY_HPP_UNARY(acos)
TANDRA_ARRAY_HPP_UNARY(sinh)
TANDRA_ARRAY_HPP_UNARY(cosh)
TANDRA_ARRAY_HPP_UNARY(tanh)
TANDRA_ARRAY_HPP_UNARY(floor)
TANDRA_ARRAY_HPP_UNARY(ceil)
TANDRA_ARRAY_HPP_UNARY(trunc)
TANDRA_ARRAY_HPP_UNARY(round)
TANDRA_ARRAY_HPP_UNARY(rint)
TANDRA_ARRAY_HPP_UNARY(expm1)
TANDRA_ARRAY_HPP_UNARY(exp2)
TANDRA_ARRAY_HPP_UNARY(log1p)
TANDRA_ARRAY_HPP_UNARY(log2)
TANDRA_ARRAY_HPP_UNARY(log10)
TANDRA_ARRAY_HPP_UNARY(cbrt)
TANDRA_ARRAY_HPP_UNARY(asinh)
TANDRA_ARRAY_HPP_UNARY(acosh)
TANDRA_ARRAY_HPP_UNARY(atanh)
TANDRA_ARRAY_HPP_UNARY(erf)
TANDRA_ARRAY_HPP_UNARY(erfc)
TANDRA_ARRAY_HPP_UNARY(tgamma)
TANDRA_ARRAY_HPP_UNARY(lgamma)
#undef TANDRA_ARRAY_HPP_UNARY

inline void sincos(const float128 *x, float128 *s, float128 *c, std::size_t n)
{
    tandra_array_sincos(raw(x), raw(s), raw(c), n);
}

// Comparisons and classification to a byte mask (0 or 1).
#define TANDRA_ARRAY_HPP_COMPARE(op)                                                             \
    inline void op(const float128 *a, const float128 *b, unsigned char *out, std::size_t n)      \
    {                                                                                            \
        tandra_array_##op(raw(a), raw(b), out, n);                                               \
    }
TANDRA_ARRAY_HPP_COMPARE(eq)
TANDRA_ARRAY_HPP_COMPARE(ne)
TANDRA_ARRAY_HPP_COMPARE(lt)
TANDRA_ARRAY_HPP_COMPARE(le)
TANDRA_ARRAY_HPP_COMPARE(gt)
TANDRA_ARRAY_HPP_COMPARE(ge)
#undef TANDRA_ARRAY_HPP_COMPARE

inline void isnan(const float128 *x, unsigned char *out, std::size_t n) { tandra_array_isnan(raw(x), out, n); }
inline void isinf(const float128 *x, unsigned char *out, std::size_t n) { tandra_array_isinf(raw(x), out, n); }
inline void isfinite(const float128 *x, unsigned char *out, std::size_t n)
{
    tandra_array_isfinite(raw(x), out, n);
}

// Reductions, in the fixed order and with the bounds of tandra_array.h.
inline float128 sum(const float128 *x, std::size_t n) { return float128(tandra_array_sum(raw(x), n)); }
inline float128 sum_accurate(const float128 *x, std::size_t n)
{
    return float128(tandra_array_sum_accurate(raw(x), n));
}
inline float128 sumsq(const float128 *x, std::size_t n) { return float128(tandra_array_sumsq(raw(x), n)); }
inline float128 prod(const float128 *x, std::size_t n) { return float128(tandra_array_prod(raw(x), n)); }
inline float128 min(const float128 *x, std::size_t n) { return float128(tandra_array_min(raw(x), n)); }
inline float128 max(const float128 *x, std::size_t n) { return float128(tandra_array_max(raw(x), n)); }
inline float128 dot(const float128 *a, const float128 *b, std::size_t n)
{
    return float128(tandra_array_dot(raw(a), raw(b), n));
}
inline float128 dot_accurate(const float128 *a, const float128 *b, std::size_t n)
{
    return float128(tandra_array_dot_accurate(raw(a), raw(b), n));
}

} // namespace array
} // namespace tnd

#endif // TANDRA_ARRAY_HPP
