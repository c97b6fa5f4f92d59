// function_docs.hpp -- the docstrings of the module functions, one per form
// (real and complex) of each name of tnd::function_table and
// tnd::function_table_more.  Included by tandra_python.cpp, and by
// tandra_numpy's umath.cpp for the ufuncs erf, erfc, gamma and lgamma;
// python/tandra-stubs/__init__.pyi carries the same texts
// (tests/python/test_stubs.py compares them).
//
// Each text: what the function computes; its accuracy as the relative error
// in units of 2^-106 (about 1.2e-32) over its main range; its special values.
// Each figure is the largest error of a sweep of at least 100,000 random
// double-double arguments per stated range, named in the text:
// "bench/accuracy" is the accuracy program (bench/accuracy.cpp,
// `tandra_accuracy 100000` and `tandra_accuracy 100000 --more`, against MPFR
// at 256 bits; its rows include the ranges' ends, the thresholds and
// log-uniform spreads down to 1e-300); "tools/complex_accuracy" is
// tools/complex_accuracy.cpp against MPC (per part, or normwise with --norm).
// Figures not so marked (log, pow, atan2, acosh, atanh, log10) are from the
// accuracy report in docs/benchmarks.md or, marked "measured", against mpmath
// at 300 bits on 1,500 random arguments by tools/doc_accuracy.py.
#ifndef TANDRA_PYTHON_FUNCTION_DOCS_HPP
#define TANDRA_PYTHON_FUNCTION_DOCS_HPP

#include <cstring>

// Keeps the help text of each math function in one constant table and looks it up by name. An
// entry pairs a function name with up to two texts, one for the real form and one for the complex
// form, and a null pointer marks a form the table does not describe. Callers are meant to go
// through doc_of, which scans the table and hands back a copy with the nulls turned into empty
// strings, so its result can be used as C strings without a null test. The data is built at
// compile time and nothing here changes it, so no set-up call is needed before the first lookup.
struct function_doc {
    // Lookup key, compared byte for byte by doc_of. In the table it is a string literal and lives
    // as long as the program; in the record doc_of returns for an unknown name it is the caller's
    // own pointer, which lives only as long as the caller keeps it.
    const char *name;
    // Null in the table when only the complex form is described, as for abs_sqr, whose entry is
    // {"abs_sqr", nullptr, text}. Code that reads the table directly must test for null, while the
    // copy made by doc_of holds "" instead.
    const char *real;    // the Float128 form (or the only form)
    // Null in the table for names described in the real form only, such as floor, atan2 or log10.
    // The three members are plain pointers of one type filled by position, so a text placed in the
    // wrong slot still compiles and would show the real docstring on the complex form or the
    // reverse.
    const char *complex; // the Complex128 form (one or two arguments), when the name has one
};

// Being inline, the table can sit in a header that several source files include and still be one
// object per program; being constexpr, it is ready before any run-time initialiser asks for a
// text. Adjacent string literals join into one, so the comma between the real and the complex text
// matters: without it the two would merge into the real text and the complex pointer would
// silently become null. Each text has the same layout, a summary, a blank line made by "\n\n",
// then the paragraphs starting "Accuracy:" and "Special values:"; a new entry should keep it and
// must give nullptr for a form it lacks.
inline constexpr function_doc function_docs[] = {
    {"exp",
     "e raised to the power x.\n\n"
     "Accuracy: at most 3.5 units of 2^-106 for |x| <= 1, 38 for |x| <= 20, 942 for 690 <= x <= 709.7\n"
     "(measured: bench/accuracy, 100,000 arguments); below about -670 the low word of the result is\n"
     "subnormal and the relative error grows (4.1e16 units between -709.7 and -690).\n"
     "Special values: nan gives nan; +inf, and x above 709.78, give inf; -inf, and x below -745.13, give 0.",
     "Complex exponential, e^re (cos(im) + i sin(im)).\n\n"
     "Accuracy: median 0.65, at most 4.1 units of 2^-106 relative to |result| for |re|, |im| <= 2\n"
     "(measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: a zero im gives exactly e^re + im i; re = -inf gives 0 for a finite im, re = +inf\n"
     "infinite parts; an infinite or nan im gives nan parts (the real part of an infinite re stays inf)."},
    {"log",
     "Natural logarithm of x.\n\n"
     "Accuracy: at most 2.0 units of 2^-106 for 1/2 <= x <= 2, however near x = 1, and at most 4.6 units\n"
     "elsewhere in 0.01 <= x <= 100 (measured); at most 2 units toward both ends of the range.\n"
     "Special values: log(+-0) = -inf, log(+inf) = inf; a negative x and nan give nan.",
     "Principal logarithm, log|z| + i atan2(im, re), the imaginary part in [-pi, pi].\n\n"
     "Accuracy: median 0.35, at most 103 units of 2^-106 relative to |result| for |re|, |im| <= 2, the largest\n"
     "next to z = 1 (measured: tools/complex_accuracy --norm, 100,000 arguments); about 2 units in absolute terms where |z| is near 1.\n"
     "Special values: log(0) = -inf + (0 or +-pi by the signs of the zeros) i; an infinite part gives an\n"
     "infinite real part; a nan part gives nan parts."},
    {"pow",
     "base raised to the power exponent, exp(exponent * log(base)); base first.\n\n"
     "Accuracy: within 8 * (1 + |exponent * log(base)|) units of 2^-106 where that product is at most 700,\n"
     "bases near 1 included (measured: at most 3.3 per unit); the error of log(base) is multiplied by it.\n"
     "Special values: pow(x, 0) = 1 for every x, nan included; a zero base gives 0 or inf (with the sign\n"
     "of a negative zero for odd integral exponents); a negative base needs an integral exponent, else nan.",
     "Complex power z^w on the principal branch, exp(w log(z)); z first.\n\n"
     "Accuracy: median 1.5, at most 19 units of 2^-106 relative to |result| for the parts of z and w in\n"
     "[-2, 2] (measured: tools/complex_accuracy --norm, 100,000 arguments); the error of log(z) is multiplied by\n"
     "|w log(z)|.  A real integral w with\n"
     "|w| <= 64 is done by repeated multiplication (small powers of Gaussian integers are exact).\n"
     "Special values: pow(z, 0) = 1 for every z; pow(0, w) = 0 for Re w > 0."},
    {"sin",
     "Sine of x (radians).\n\n"
     "Accuracy: at most 3.7 units of 2^-106 for |x| <= pi/4, 3.6 for 1e16 <= |x| <= 1e22\n"
     "(measured: bench/accuracy, 100,000 arguments); up to 2^53 the reduction by a double-double\n"
     "pi/2 leaves an absolute error of about 2^-106 |x| (1e-26\n"
     "at 1e6), which is large relative to the result next to its zeros; beyond 2^53 the reduction is exact.\n"
     "Special values: +-inf and nan give nan; sin(-0) = +0.",
     "Complex sine, sin(re) cosh(im) + i cos(re) sinh(im).\n\n"
     "Accuracy: median 0.73, at most 108 units of 2^-106 relative to |result| for |re|, |im| <= 2, the\n"
     "largest next to z = 0 (measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: an infinite or nan real part gives nan parts; a large |im| overflows to infinite\n"
     "parts (a zero factor times an infinite one gives a zero)."},
    {"cos",
     "Cosine of x (radians).\n\n"
     "Accuracy: at most 1.6 units of 2^-106 for |x| <= pi/4 (measured: bench/accuracy, 100,000 arguments); up to 2^53 the\n"
     "reduction by a double-double pi/2 leaves an absolute error of about 2^-106 |x|, which is large relative\n"
     "to the result next to its zeros; beyond 2^53 it is exact.\n"
     "Special values: +-inf and nan give nan; cos(+-0) = 1.",
     "Complex cosine, cos(re) cosh(im) - i sin(re) sinh(im).\n\n"
     "Accuracy: median 0.81, at most 136 units of 2^-106 relative to |result| for |re|, |im| <= 2, the\n"
     "largest next to the zeros +-pi/2 (measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: an infinite or nan real part gives nan parts; a large |im| overflows to infinite\n"
     "parts (a zero factor times an infinite one gives a zero)."},
    {"tan",
     "Tangent of x (radians), sin(x) / cos(x).\n\n"
     "Accuracy: at most 19 units of 2^-106 for |x| <= 1.5, 5.3 for |x| <= pi/4 (measured: bench/accuracy, 100,000 arguments);\n"
     "nearer the poles it grows as the absolute error of the reduction over cos(x) (1.2e4 at 1.5707).\n"
     "Special values: +-inf and nan give nan; tan(-0) = +0.",
     "Complex tangent, sin(z) / cos(z).\n\n"
     "Accuracy: median 0.90, at most 312 units of 2^-106 relative to |result| for |re|, |im| <= 2, the\n"
     "largest next to z = 0 (measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: from |im| = 400 on, and where the real part underflows, its limit +-0 +- 1i (the\n"
     "sign of im); an infinite or nan real part gives nan parts."},
    {"sinh",
     "Hyperbolic sine of x.\n\n"
     "Accuracy: at most 22 units of 2^-106 for 0.1 <= |x| <= 5, 1,497 over |x| <= 5: the series used\n"
     "below |x| = 1e-4 is within 16,100 units, and (e^x - e^-x) / 2 loses up to 1,497 below 0.1; 942 for\n"
     "5 <= x <= 710.47, 1,192 for -670 <= x <= -5 (measured: bench/accuracy, 100,000 arguments).\n"
     "Below x = -670 e^x has a subnormal low word and the error grows: up to 7.6e7 units on [-690, -670],\n"
     "4.5e16 on [-710.47, -690].\n"
     "Special values: nan is returned unchanged; +-inf, and |x| above about 710.48, give +-inf.",
     "Complex hyperbolic sine, sinh(re) cos(im) + i cosh(re) sin(im).\n\n"
     "Accuracy: median 0.73, at most 161 units of 2^-106 relative to |result| for |re|, |im| <= 2, the\n"
     "largest next to z = 0 (measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: an infinite or nan imaginary part gives nan parts; a large |re| overflows to\n"
     "infinite parts (a zero factor times an infinite one gives a zero)."},
    {"cosh",
     "Hyperbolic cosine of x.\n\n"
     "Accuracy: at most 10.2 units of 2^-106 for |x| <= 5, 942 for 5 <= x <= 710.47, 1,192 for\n"
     "-670 <= x <= -5 (measured: bench/accuracy, 100,000 arguments).  Below x = -670 e^x has a\n"
     "subnormal low word and the error grows: up to 8.9e7 units on [-690, -670], 4.5e16 on [-710.47, -690].\n"
     "Special values: nan is returned unchanged; +-inf, and |x| above about 710.48, give +inf; cosh(+-0) = 1.",
     "Complex hyperbolic cosine, cosh(re) cos(im) + i sinh(re) sin(im).\n\n"
     "Accuracy: median 0.82, at most 99 units of 2^-106 relative to |result| for |re|, |im| <= 2, the\n"
     "largest next to the zeros +-pi/2 i (measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: an infinite or nan imaginary part gives nan parts; a large |re| overflows to\n"
     "infinite parts (a zero factor times an infinite one gives a zero)."},
    {"tanh",
     "Hyperbolic tangent of x.\n\n"
     "Accuracy: median 0.51, at most 2,300 units of 2^-106 for 1e-4 <= |x| <= 5 and 5.8 for 5 <= |x| <= 40\n"
     "(measured: bench/accuracy, 100,000 arguments); below |x| = 1e-4 the series\n"
     "x - x^3/3 + (2/15) x^5 is within 4.4e6 units (5e-26 relative just below the threshold).\n"
     "Special values: nan is returned unchanged; tanh(+-inf) = +-1, and the result is exactly +-1 from\n"
     "|x| of about 39 on; tanh(-0) = +0.",
     "Complex hyperbolic tangent, sinh(z) / cosh(z).\n\n"
     "Accuracy: median 0.91, at most 497 units of 2^-106 relative to |result| for |re|, |im| <= 2, the\n"
     "largest next to z = 0 and the poles +-pi/2 i (measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: from |re| = 400 on, and where the imaginary part underflows, its limit +-1 +- 0i (the\n"
     "sign of re); an infinite or nan imaginary part gives nan parts."},
    {"sqrt",
     "Square root of x.\n\n"
     "Accuracy: at most 8.2 units of 2^-106 for 1e-280 <= x <= 1e280, 7.4 for 1e-320 <= x <= 1e-280.\n"
     "Special values: sqrt(+-0) = +-0, sqrt(+inf) = inf; a negative x and nan give nan.",
     "Principal square root: the real part >= 0, the imaginary part with the sign of im.\n\n"
     "Accuracy: at most 6 units of 2^-106 per part, relative to the part, for parts of any size wherever the\n"
     "part is above 2^-969 (5.8 in the sweep).\n"
     "Special values: a zero im gives the exact real root with the zero's sign kept (sqrt(-4 - 0i) = 0 - 2i);\n"
     "an infinite im gives inf + inf i, re = -inf gives 0 + inf i; a nan part gives nan parts."},
    {"abs",
     "Absolute value of x, exact.\n\n"
     "Accuracy: exact (0 units of 2^-106).\n"
     "Special values: abs(+-inf) = inf, abs(-0) = +0, nan gives nan.",
     "Magnitude of z, sqrt(re^2 + im^2), as a Float128; scaled so that no finite z overflows.\n\n"
     "Accuracy: median 0.53, at most 7.9 units of 2^-106 for |re|, |im| <= 10 (measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: an infinite part gives inf, a nan part (with no infinite one) gives nan."},
    {"floor",
     "Largest integer not above x, exact.\n\n"
     "Accuracy: exact (0 units of 2^-106).\n"
     "Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.",
     nullptr},
    {"ceil",
     "Smallest integer not below x, exact.\n\n"
     "Accuracy: exact (0 units of 2^-106).\n"
     "Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.",
     nullptr},
    {"trunc",
     "x rounded toward zero to an integer, exact.\n\n"
     "Accuracy: exact (0 units of 2^-106).\n"
     "Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.",
     nullptr},
    {"rint",
     "x rounded to the nearest integer, halfway cases to the even integer, exact.\n\n"
     "Accuracy: exact (0 units of 2^-106).\n"
     "Special values: +-inf and nan are returned unchanged; a zero result keeps the sign of x (rint(-0.3) = -0).",
     nullptr},
    {"round",
     "x rounded to the nearest integer, halfway cases away from zero, exact.\n\n"
     "Accuracy: exact (0 units of 2^-106).\n"
     "Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.",
     nullptr},
    {"fmod",
     "Remainder of a / b with the sign of a, a - n * b with n = trunc(a / b) exactly; dividend first.\n\n"
     "Accuracy: exact (0 units of 2^-106), rounded to the nearest double-double only where the remainder\n"
     "needs more than 107 bits (operands whose two words lie far apart).\n"
     "Special values: b = +-inf gives a; b = +-0, an infinite a and a nan operand give nan; a zero\n"
     "remainder is +0.",
     nullptr},
    {"atan",
     "Arctangent of x, in [-pi/2, pi/2].\n\n"
     "Accuracy: at most 3.2 units of 2^-106 for |x| <= 1, 2.6 for 1 <= |x| <= 1e10 (measured: bench/accuracy, 100,000 arguments).\n"
     "Special values: atan(+-inf) = +-pi/2, atan(-0) = +0; nan gives nan.",
     "Principal inverse tangent: the real part in [-pi/2, pi/2]; cuts on the imaginary axis beyond +-i.\n"
     "\n"
     "Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above\n"
     "2^-969, next to the branch points +-i, |z| near 1 and parts from 2^-1074 to 2^1024 (largest 5.8 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).\n"
     "Special values: C99 Annex G (catan, as -i atanh(iz)); atan(+-i) has an infinite imaginary part;\n"
     "on a cut the sign of the zero re picks the side (atan(-0 + 2i) = -pi/2 + 0.5493...i)."},
    {"atan2",
     "Angle of the point (x, y) from the positive x axis, in [-pi, pi]; y first.\n\n"
     "Accuracy: at most 3.1 units of 2^-106 for x, y in [-10, 10] (measured).\n"
     "Special values: x = 0 gives +-pi/2 by the sign of y; y = x = 0 gives +-0 or +-pi by the signs of\n"
     "the zeros; x = +inf gives 0 and x = -inf gives +-pi for finite y; both infinite or a nan give nan.",
     nullptr},
    {"asin",
     "Arcsine of x, in [-pi/2, pi/2].\n\n"
     "Accuracy: at most 8.5 units of 2^-106 for |x| <= 0.5, 6.7 for 0.5 <= |x| <= 0.999, 1.2 up to 1.\n"
     "Special values: asin(+-1) = +-pi/2; |x| > 1, +-inf and nan give nan.",
     "Principal inverse sine: the real part in [-pi/2, pi/2]; cuts on the real axis beyond +-1.\n"
     "\n"
     "Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above\n"
     "2^-969, next to the branch points +-1 and for parts from 2^-1074 to 2^1024 (largest 5.1 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).\n"
     "Special values: C99 Annex G (casin); on a cut the sign of the zero im picks the side\n"
     "(asin(2 - 0i) = pi/2 - 1.3169...i); asin(conj z) = conj asin(z), asin(-z) = -asin(z)."},
    {"acos",
     "Arccosine of x, in [0, pi].\n\n"
     "Accuracy: at most 3.7 units of 2^-106 for |x| <= 0.5, 9.6 for 0.5 <= |x| <= 1.\n"
     "Special values: acos(1) = 0, acos(-1) = pi; |x| > 1, +-inf and nan give nan.",
     "Principal inverse cosine: the real part in [0, pi]; cuts on the real axis beyond +-1.\n"
     "\n"
     "Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above\n"
     "2^-969, next to the branch points +-1 and for parts from 2^-1074 to 2^1024 (largest 6.0 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).\n"
     "Special values: C99 Annex G (cacos); acos(+-0 + 0i) = pi/2 - 0i, acos(-inf + yi) = pi - inf i;\n"
     "on a cut the sign of the zero im picks the side; acos(conj z) = conj acos(z)."},
    {"isnan",
     "True when x is nan (its high word is nan).\n\n"
     "Accuracy: exact.\n"
     "Special values: a nan in the low word alone does not count.",
     nullptr},
    {"isinf",
     "True when x is +inf or -inf (its high word is beyond the largest double).\n\n"
     "Accuracy: exact.\n"
     "Special values: nan is not infinite.",
     nullptr},
    {"abs_sqr",
     nullptr,
     "Squared magnitude of z, re^2 + im^2, as a Float128.\n\n"
     "Accuracy: median 0.32, at most 4.3 units of 2^-106 for |re|, |im| <= 10 (measured: tools/complex_accuracy --norm, 100,000 arguments).\n"
     "Special values: inf once the square passes the largest double (parts from about 1.34e154 on);\n"
     "a nan part gives nan."},
    {"log1p",
     "Natural logarithm of 1 + x, accurate for x near 0.\n\n"
     "Accuracy: at most 2.2 units of 2^-106 for -0.29 <= x <= 0.41 (relative to the result however small),\n"
     "1.8 over the rest of -1 + 1e-30 <= x <= 1e300, 1.2 for 1e-300 <= |x| <= 1e-5\n"
     "(measured: bench/accuracy, 100,000 arguments).\n"
     "Special values: log1p(+-0) = +-0, log1p(-1) = -inf, log1p(+inf) = inf; x < -1 and nan give nan.",
     nullptr},
    {"expm1",
     "e raised to the power x, minus 1, accurate for x near 0.\n\n"
     "Accuracy: at most 1.8 units of 2^-106 for |x| <= 0.35, 1.5 for |x| <= 30 and for -80 <= x <= 709.78\n"
     "(measured: bench/accuracy, 100,000 arguments).\n"
     "Special values: expm1(+-0) = +-0, expm1(+inf) = inf, expm1(-inf) = -1, nan gives nan; inf only where\n"
     "e^x - 1 passes the largest double (x near 709.78).",
     nullptr},
    {"log2",
     "Base-2 logarithm of x.\n\n"
     "Accuracy: at most 2.9 units of 2^-106 for 1e-300 <= x <= 1e300, the largest within 2^-10 of x = 1\n"
     "(measured: bench/accuracy, 100,000 arguments); powers of two give their exponent exactly.\n"
     "Special values: log2(+-0) = -inf, log2(+inf) = inf; a negative x and nan give nan.",
     nullptr},
    {"log10",
     "Base-10 logarithm of x.\n\n"
     "Accuracy: at most 1.1 units of 2^-106 for 0.01 <= x <= 100 (measured); 10^n for 0 <= n <= 22 gives\n"
     "n exactly.\n"
     "Special values: log10(+-0) = -inf, log10(+inf) = inf; a negative x and nan give nan.",
     nullptr},
    {"exp2",
     "2 raised to the power x.\n\n"
     "Accuracy: at most 1.2 units of 2^-106 for |x| <= 30 and for -968 <= x <= 1023.9\n"
     "(measured: bench/accuracy, 100,000 arguments); an integral x gives the power of two exactly.\n"
     "Special values: exp2(+-0) = 1, exp2(+inf) = inf, exp2(-inf) = 0, nan gives nan; x above 1024 gives\n"
     "inf, below -1080 gives 0.",
     nullptr},
    {"cbrt",
     "Cube root of x, with the sign of x.\n\n"
     "Accuracy: at most 0.5 units of 2^-106 for 0.001 <= |x| <= 1000 and for 1e-300 <= |x| <= 1e300\n"
     "(measured: bench/accuracy, 100,000 arguments); exact cubes give their root exactly.\n"
     "Special values: cbrt(+-0) = +-0, cbrt(+-inf) = +-inf, nan gives nan.",
     nullptr},
    {"hypot",
     "sqrt(a^2 + b^2) without overflow or underflow on the way.\n\n"
     "Accuracy: at most 2.5 units of 2^-106 for a, b in [-10, 10], and for a, b of any size from 1e-290 to\n"
     "1e300 (measured: bench/accuracy, 100,000 arguments).\n"
     "Special values: an infinite a or b gives inf, even with a nan; otherwise a nan gives nan;\n"
     "hypot(+-0, +-0) = +0.",
     nullptr},
    {"asinh",
     "Inverse hyperbolic sine of x.\n\n"
     "Accuracy: at most 2.8 units of 2^-106 for 1e-300 <= |x| <= 1e300, 2.3 for |x| <= 10 (measured: bench/accuracy, 100,000 arguments).\n"
     "Special values: asinh(+-0) = +-0, asinh(+-inf) = +-inf, nan gives nan.",
     "Principal inverse hyperbolic sine: the imaginary part in [-pi/2, pi/2]; cuts on the imaginary axis beyond +-i.\n"
     "\n"
     "Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above\n"
     "2^-969, next to the branch points +-i and for parts from 2^-1074 to 2^1024 (largest 6.7 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).\n"
     "Special values: C99 Annex G (casinh); asinh(inf + inf i) = inf + pi/4 i, asinh(nan + 0i) = nan + 0i;\n"
     "on a cut the sign of the zero re picks the side."},
    {"acosh",
     "Inverse hyperbolic cosine of x, for x >= 1.\n\n"
     "Accuracy: at most 1.7 units of 2^-106 for 1 <= x <= 10 (measured).\n"
     "Special values: acosh(1) = +0, acosh(+inf) = inf; x < 1 and nan give nan.",
     "Principal inverse hyperbolic cosine: the real part >= 0, the imaginary part in [-pi, pi]; cut on the real axis below 1.\n"
     "\n"
     "Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above\n"
     "2^-969, next to the branch points +-1 and for parts from 2^-1074 to 2^1024 (largest 4.2 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).\n"
     "Special values: C99 Annex G (cacosh); acosh(+-0 + 0i) = 0 + pi/2 i, acosh(-inf + yi) = inf + pi i;\n"
     "on the cut the sign of the zero im picks the side (acosh(-2 - 0i) = 1.3169... - pi i)."},
    {"atanh",
     "Inverse hyperbolic tangent of x, for |x| <= 1.\n\n"
     "Accuracy: at most 2.0 units of 2^-106 for |x| <= 0.99 (measured).\n"
     "Special values: atanh(+-0) = +-0, atanh(+-1) = +-inf; |x| > 1 and nan give nan.",
     "Principal inverse hyperbolic tangent: the imaginary part in [-pi/2, pi/2]; cuts on the real axis beyond +-1.\n"
     "\n"
     "Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above\n"
     "2^-969, next to the branch points +-1, |z| near 1 and parts from 2^-1074 to 2^1024 (largest 4.9 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).\n"
     "Special values: C99 Annex G (catanh); atanh(+-1 + 0i) = +-inf + 0i, atanh(x + inf i) = 0 + pi/2 i;\n"
     "on a cut the sign of the zero im picks the side (atanh(2 - 0i) = 0.5493... - pi/2 i)."},
    {"erf",
     "The error function, 2/sqrt(pi) times the integral of e^(-t^2) from 0 to x.\n\n"
     "Accuracy: at most 3.0 units of 2^-106 for |x| < 0.5, 2.3 beyond (measured).\n"
     "Special values: erf(+-0) = +-0, erf(+-inf) = +-1, nan gives nan; exactly +-1 from |x| = 27.3 on.",
     nullptr},
    {"erfc",
     "The complementary error function, 1 - erf(x), relative into the tail.\n\n"
     "Accuracy: at most 2.6 units of 2^-106 for x >= 0.5 while the result is above 2^-969 (x < 25.85;\n"
     "beyond, the low word is subnormal and holds fewer digits), 3.0 for |x| < 0.5 (measured).\n"
     "Special values: erfc(+inf) = 0, erfc(-inf) = 2, nan gives nan; 0 from x = 27.3 on.",
     nullptr},
    {"tgamma",
     "The gamma function, (x - 1)! for positive integers.\n\n"
     "Accuracy: at most 8.1 units of 2^-106 relative away from the poles (measured; 6.1 below 13.5),\n"
     "up to overflow past 171.62; reflection for x <= -0.5.\n"
     "Special values: tgamma(+-0) = +-inf, tgamma of a negative integer = nan, tgamma(+inf) = inf,\n"
     "tgamma(-inf) = nan, nan gives nan.",
     nullptr},
    {"lgamma",
     "The natural logarithm of |gamma(x)|.\n\n"
     "Accuracy: at most 5 units of 2^-106 relative for x > 0, next to the zeros at 1 and 2 included;\n"
     "for x < 0 relative except next to the negative zeros, where 8 units absolute (measured).\n"
     "Special values: lgamma(+-0) = inf, lgamma of a negative integer = inf, lgamma(+-inf) = inf, nan gives nan.",
     nullptr},
};

// The docstrings of a name; an empty text for a name without any.
inline function_doc doc_of(const char *name)
{
    // A plain linear scan is enough for a table of fewer than forty entries. The names in it are
    // all different, so the order of entries does not affect the result; if a name were entered
    // twice, the first entry would win and the second would never be returned.
    for (const function_doc &d : function_docs) {
        // The comparison is on the characters, not the pointers, because equal string literals
        // need not share an address. It needs a non-null, zero-terminated name and an exact,
        // case-sensitive match: "log" does not stop at "log1p" or "log2", and the gamma function
        // is found as "tgamma", not as "gamma". On a match each null text is replaced by "", so
        // "floor" returns its real text with an empty complex one, and "abs_sqr" an empty real
        // text with its complex one.
        if (std::strcmp(d.name, name) == 0)
            return {d.name, d.real != nullptr ? d.real : "", d.complex != nullptr ? d.complex : ""};
    }
    // An unknown name is not an error: the caller gets its own name pointer back with two empty
    // texts. The result therefore looks the same as a missing form of a known name, so a misspelt
    // name shows up only as an empty docstring. Since the pointer is passed through and not
    // copied, a name built in a temporary buffer must outlive the returned record if its name
    // member is read.
    return {name, "", ""};
}

#endif // TANDRA_PYTHON_FUNCTION_DOCS_HPP
