// tandra_functions.hpp -- the class layer's free functions as one table of
// data: name, number of arguments and the class-layer function of each form.
//
// The Python module registers its module functions from this table, row by
// row and in its order (within a row: the real form, then the complex
// forms), and the calculator looks its function names up in it.  A function
// added here becomes available in both.
#ifndef TANDRA_FUNCTIONS_HPP
#define TANDRA_FUNCTIONS_HPP

#include "tandra.hpp"
#include "tandra_complex.hpp"

namespace tnd {

// One name and its forms; a null pointer marks a form the name does not have.
//   real1, real2      float128 arguments, float128 result
//   complex1          complex128 argument, complex128 result
//   complex_to_real   complex128 argument, float128 result (abs, abs_sqr)
//   test              float128 argument, bool result (isnan, isinf)
//   complex2          two complex128 arguments, complex128 result (pow)
// A real argument list uses real1 or real2; a name without them takes only
// complex arguments.
struct function_entry {
    const char *name;
    int arity;
    float128 (*real1)(float128);
    float128 (*real2)(float128, float128);
    complex128 (*complex1)(const complex128 &);
    float128 (*complex_to_real)(const complex128 &);
    bool (*test)(float128);
    complex128 (*complex2)(const complex128 &, const complex128 &) = nullptr; // most rows leave it out
};

// Registration order of the Python module functions; the argument order of
// the two-argument functions is that of the class layer: pow(base, exponent),
// fmod(dividend, divisor), atan2(y, x).
inline constexpr function_entry function_table[] = {
    {"exp", 1, exp, nullptr, nullptr, nullptr, nullptr},
    {"log", 1, log, nullptr, nullptr, nullptr, nullptr},
    {"pow", 2, nullptr, pow, nullptr, nullptr, nullptr},
    {"sin", 1, sin, nullptr, sin, nullptr, nullptr},
    {"cos", 1, cos, nullptr, cos, nullptr, nullptr},
    {"tan", 1, tan, nullptr, tan, nullptr, nullptr},
    {"sinh", 1, sinh, nullptr, sinh, nullptr, nullptr},
    {"cosh", 1, cosh, nullptr, cosh, nullptr, nullptr},
    {"tanh", 1, tanh, nullptr, tanh, nullptr, nullptr},
    {"sqrt", 1, sqrt, nullptr, nullptr, nullptr, nullptr},
    {"abs", 1, abs, nullptr, nullptr, abs, nullptr}, // of a complex128: the magnitude
    {"floor", 1, floor, nullptr, nullptr, nullptr, nullptr},
    {"ceil", 1, ceil, nullptr, nullptr, nullptr, nullptr},
    {"trunc", 1, trunc, nullptr, nullptr, nullptr, nullptr},
    {"round", 1, round, nullptr, nullptr, nullptr, nullptr},
    {"fmod", 2, nullptr, fmod, nullptr, nullptr, nullptr},
    {"atan", 1, atan, nullptr, nullptr, nullptr, nullptr},
    {"atan2", 2, nullptr, atan2, nullptr, nullptr, nullptr},
    {"asin", 1, asin, nullptr, nullptr, nullptr, nullptr},
    {"acos", 1, acos, nullptr, nullptr, nullptr, nullptr},
    {"isnan", 1, nullptr, nullptr, nullptr, nullptr, isnan},
    {"isinf", 1, nullptr, nullptr, nullptr, nullptr, isinf},
    {"abs_sqr", 1, nullptr, nullptr, nullptr, abs_sqr, nullptr},
};

// The functions beyond the classic set and the complex forms of exp, log,
// sqrt, pow and of the inverse functions asin ... atanh: a second table, registered after the first, so that the
// first table's registration order (and every overload chain it builds)
// stays as it was.  A name may appear in both tables; its forms are the
// union of its rows.
inline constexpr function_entry function_table_more[] = {
    {"log1p", 1, log1p, nullptr, nullptr, nullptr, nullptr},
    {"expm1", 1, expm1, nullptr, nullptr, nullptr, nullptr},
    {"log2", 1, log2, nullptr, nullptr, nullptr, nullptr},
    {"log10", 1, log10, nullptr, nullptr, nullptr, nullptr},
    {"exp2", 1, exp2, nullptr, nullptr, nullptr, nullptr},
    {"cbrt", 1, cbrt, nullptr, nullptr, nullptr, nullptr},
    {"hypot", 2, nullptr, hypot, nullptr, nullptr, nullptr},
    {"asinh", 1, asinh, nullptr, nullptr, nullptr, nullptr},
    {"acosh", 1, acosh, nullptr, nullptr, nullptr, nullptr},
    {"atanh", 1, atanh, nullptr, nullptr, nullptr, nullptr},
    {"rint", 1, rint, nullptr, nullptr, nullptr, nullptr},
    {"exp", 1, nullptr, nullptr, exp, nullptr, nullptr},
    {"log", 1, nullptr, nullptr, log, nullptr, nullptr},
    {"sqrt", 1, nullptr, nullptr, sqrt, nullptr, nullptr},
    {"pow", 2, nullptr, nullptr, nullptr, nullptr, nullptr, pow},
    {"erf", 1, erf, nullptr, nullptr, nullptr, nullptr},
    {"erfc", 1, erfc, nullptr, nullptr, nullptr, nullptr},
    {"tgamma", 1, tgamma, nullptr, nullptr, nullptr, nullptr},
    {"lgamma", 1, lgamma, nullptr, nullptr, nullptr, nullptr},
    {"asin", 1, nullptr, nullptr, asin, nullptr, nullptr},
    {"acos", 1, nullptr, nullptr, acos, nullptr, nullptr},
    {"atan", 1, nullptr, nullptr, atan, nullptr, nullptr},
    {"asinh", 1, nullptr, nullptr, asinh, nullptr, nullptr},
    {"acosh", 1, nullptr, nullptr, acosh, nullptr, nullptr},
    {"atanh", 1, nullptr, nullptr, atanh, nullptr, nullptr},
};

} // namespace tnd

#endif // TANDRA_FUNCTIONS_HPP
