// function_docs.hpp -- the docstrings of the module functions, one per form
// (real and complex) of each name of tnd::function_table.  Included only by
// tandra_python.cpp; python/tandra-stubs/__init__.pyi carries the same texts
// (tests/python/test_stubs.py compares them).
//
// Each text: what the function computes; its accuracy as the relative error
// in units of 2^-106 (about 1.2e-32) over its main range, from the accuracy
// report in docs/benchmarks.md (MPFR at 256 bits) or, for the rows that
// report lacks, measured the same way against mpmath at 300 bits on 1,500
// random double-double arguments by tools/doc_accuracy.py ("measured"); its
// special values.
#ifndef TANDRA_PYTHON_FUNCTION_DOCS_HPP
#define TANDRA_PYTHON_FUNCTION_DOCS_HPP

#include <cstring>

struct function_doc {
    const char *name;
    const char *real;    // the Float128 form (or the only form)
    const char *complex; // the Complex128 form, when the name has one
};

inline constexpr function_doc function_docs[] = {
    {"exp",
     "e raised to the power x.\n\n"
     "Accuracy: at most 3.1 units of 2^-106 for |x| <= 1, 30 for |x| <= 20, 921 for 690 <= x <= 709.7;\n"
     "below about -670 the low word of the result is subnormal and the relative error grows.\n"
     "Special values: nan gives nan; +inf, and x above 709.78, give inf; -inf, and x below -745.13, give 0.",
     nullptr},
    {"log",
     "Natural logarithm of x.\n\n"
     "Accuracy: median 0.28, at most 535 units of 2^-106 for 0.01 <= x <= 100, the largest next to x = 1,\n"
     "where the error is about 2^-106 in absolute terms; at most 1.3 units toward both ends of the range.\n"
     "Special values: log(+-0) = -inf, log(+inf) = inf; a negative x and nan give nan.",
     nullptr},
    {"pow",
     "base raised to the power exponent, exp(exponent * log(base)); base first.\n\n"
     "Accuracy: median 4.5, at most 132 units of 2^-106 for base in [0.1, 10] and exponent in [-20, 20];\n"
     "the error grows with |exponent * log(base)| as exp's grows with its argument.\n"
     "Special values: pow(x, 0) = 1 for every x, nan included; a zero base gives 0 or inf (with the sign\n"
     "of a negative zero for odd integral exponents); a negative base needs an integral exponent, else nan.",
     nullptr},
    {"sin",
     "Sine of x (radians).\n\n"
     "Accuracy: at most 2.5 units of 2^-106 for |x| <= pi/4; up to 2^53 the reduction by a double-double\n"
     "pi/2 leaves an absolute error of about 2^-106 |x| (1e-26 at 1e6); beyond 2^53 it is exact.\n"
     "Special values: +-inf and nan give nan; sin(-0) = +0.",
     "Complex sine, sin(re) cosh(im) + i cos(re) sinh(im).\n\n"
     "Accuracy: median 0.72, at most 9.3 units of 2^-106 relative to |result| for |re|, |im| <= 2 (measured).\n"
     "Special values: an infinite or nan real part gives nan parts; a large |im| overflows to infinite\n"
     "parts (a zero factor times an infinite one gives nan)."},
    {"cos",
     "Cosine of x (radians).\n\n"
     "Accuracy: at most 1.2 units of 2^-106 for |x| <= pi/4 (measured); up to 2^53 the reduction by a\n"
     "double-double pi/2 leaves an absolute error of about 2^-106 |x|; beyond 2^53 it is exact.\n"
     "Special values: +-inf and nan give nan; cos(+-0) = 1.",
     "Complex cosine, cos(re) cosh(im) - i sin(re) sinh(im).\n\n"
     "Accuracy: median 0.84, at most 79 units of 2^-106 relative to |result| for |re|, |im| <= 2 (measured).\n"
     "Special values: an infinite or nan real part gives nan parts; a large |im| overflows to infinite\n"
     "parts (a zero factor times an infinite one gives nan)."},
    {"tan",
     "Tangent of x (radians), sin(x) / cos(x).\n\n"
     "Accuracy: at most 16.1 units of 2^-106 for |x| <= 1.5 (3.7 for |x| <= pi/4, measured).\n"
     "Special values: +-inf and nan give nan; tan(-0) = +0.",
     "Complex tangent, sin(z) / cos(z).\n\n"
     "Accuracy: median 1.0, at most 28 units of 2^-106 relative to |result| for |re|, |im| <= 2 (measured).\n"
     "Special values: from |im| of about 710 on, where the quotient overflows, its limit +-0 +- 1i (the\n"
     "sign of im); an infinite or nan real part gives nan parts."},
    {"sinh",
     "Hyperbolic sine of x.\n\n"
     "Accuracy: at most 12 units of 2^-106 for 0.1 <= |x| <= 5 (measured), 819 over |x| <= 5: the series\n"
     "used below |x| = 1e-4 is within 16,070 units, and (e^x - e^-x) / 2 loses up to 800 below 1e-2.\n"
     "Special values: nan is returned unchanged; +-inf, and |x| above about 709.78, give +-inf.",
     "Complex hyperbolic sine, sinh(re) cos(im) + i cosh(re) sin(im).\n\n"
     "Accuracy: median 0.75, at most 16 units of 2^-106 relative to |result| for |re|, |im| <= 2 (measured).\n"
     "Special values: an infinite or nan imaginary part gives nan parts; a large |re| overflows to\n"
     "infinite parts (a zero factor times an infinite one gives nan)."},
    {"cosh",
     "Hyperbolic cosine of x.\n\n"
     "Accuracy: at most 5.6 units of 2^-106 for |x| <= 5 (measured).\n"
     "Special values: nan is returned unchanged; +-inf, and |x| above about 709.78, give +inf; cosh(+-0) = 1.",
     "Complex hyperbolic cosine, cosh(re) cos(im) + i sinh(re) sin(im).\n\n"
     "Accuracy: median 0.85, at most 62 units of 2^-106 relative to |result| for |re|, |im| <= 2 (measured).\n"
     "Special values: an infinite or nan imaginary part gives nan parts; a large |re| overflows to\n"
     "infinite parts (a zero factor times an infinite one gives nan)."},
    {"tanh",
     "Hyperbolic tangent of x.\n\n"
     "Accuracy: median 0.49, at most 81 units of 2^-106 for |x| <= 5, the largest near 0 (measured).\n"
     "Special values: nan is returned unchanged; tanh(+-inf) = +-1, and the result is exactly +-1 from\n"
     "|x| of about 39 on; tanh(-0) = +0.",
     "Complex hyperbolic tangent, sinh(z) / cosh(z).\n\n"
     "Accuracy: median 0.99, at most 37 units of 2^-106 relative to |result| for |re|, |im| <= 2 (measured).\n"
     "Special values: from |re| of about 710 on, where the quotient overflows, its limit +-1 +- 0i (the\n"
     "sign of re); an infinite or nan imaginary part gives nan parts."},
    {"sqrt",
     "Square root of x.\n\n"
     "Accuracy: at most 5.9 units of 2^-106 for 1e-280 <= x <= 1e280.\n"
     "Special values: sqrt(+-0) = +-0, sqrt(+inf) = inf; a negative x and nan give nan.",
     nullptr},
    {"abs",
     "Absolute value of x, exact.\n\n"
     "Accuracy: exact (0 units of 2^-106).\n"
     "Special values: abs(+-inf) = inf, abs(-0) = +0, nan gives nan.",
     "Magnitude of z, sqrt(re^2 + im^2), as a Float128; scaled so that no finite z overflows.\n\n"
     "Accuracy: median 0.53, at most 6.7 units of 2^-106 for |re|, |im| <= 10 (measured).\n"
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
    {"round",
     "x rounded to the nearest integer, halfway cases away from zero, exact.\n\n"
     "Accuracy: exact (0 units of 2^-106).\n"
     "Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.",
     nullptr},
    {"fmod",
     "Remainder of a / b with the sign of a, a - trunc(a / b) * b; dividend first.\n\n"
     "Accuracy: within about 2^-106 |a| in absolute terms, so exact or nearly for most arguments (median\n"
     "0 units of 2^-106 for a, b in [0.1, 100], measured) but up to 1,640 units for small remainders.\n"
     "Special values: b = +-0, b = +-inf, an infinite a and a nan operand give nan.",
     nullptr},
    {"atan",
     "Arctangent of x, in [-pi/2, pi/2].\n\n"
     "Accuracy: at most 2.7 units of 2^-106 for |x| <= 1, 2.1 for 1 <= |x| <= 1e10.\n"
     "Special values: atan(+-inf) = +-pi/2, atan(-0) = +0; nan gives nan.",
     nullptr},
    {"atan2",
     "Angle of the point (x, y) from the positive x axis, in [-pi, pi]; y first.\n\n"
     "Accuracy: at most 3.1 units of 2^-106 for x, y in [-10, 10] (measured).\n"
     "Special values: x = 0 gives +-pi/2 by the sign of y; y = x = 0 gives +-0 or +-pi by the signs of\n"
     "the zeros; x = +inf gives 0 and x = -inf gives +-pi for finite y; both infinite or a nan give nan.",
     nullptr},
    {"asin",
     "Arcsine of x, in [-pi/2, pi/2].\n\n"
     "Accuracy: at most 6.9 units of 2^-106 for |x| <= 0.5, 5.8 for 0.5 <= |x| <= 0.999.\n"
     "Special values: asin(+-1) = +-pi/2; |x| > 1, +-inf and nan give nan.",
     nullptr},
    {"acos",
     "Arccosine of x, in [0, pi].\n\n"
     "Accuracy: at most 1.8 units of 2^-106 for |x| <= 0.5, 30 for |x| <= 1 (measured).\n"
     "Special values: acos(1) = 0, acos(-1) = pi; |x| > 1, +-inf and nan give nan.",
     nullptr},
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
     "Accuracy: median 0.31, at most 3.4 units of 2^-106 for |re|, |im| <= 10 (measured).\n"
     "Special values: inf once the square passes the largest double (parts from about 1.34e154 on);\n"
     "a nan part gives nan."},
};

// The docstrings of a name; an empty text for a name without any.
inline function_doc doc_of(const char *name)
{
    for (const function_doc &d : function_docs) {
        if (std::strcmp(d.name, name) == 0)
            return {d.name, d.real != nullptr ? d.real : "", d.complex != nullptr ? d.complex : ""};
    }
    return {name, "", ""};
}

#endif // TANDRA_PYTHON_FUNCTION_DOCS_HPP
