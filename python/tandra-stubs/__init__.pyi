"""tandra: 128-bit double-double arithmetic module"""

from typing import Final, SupportsFloat, SupportsIndex, overload

__version__: Final[str]

_Real = SupportsFloat | SupportsIndex

class Float128:
    """A real number held as the unevaluated sum of two doubles, hi + lo.

    About 106 significant bits (32 decimal digits) with the exponent range of a double.
    Operators take only Float128 operands (Float128(1.0) + 1 is a TypeError), == with any
    other type is identity (Float128(1.0) == 1.0 is False), every object is true, and the
    in-place operators change the object itself (the constants pi, e, sqrt2 and ln2 excepted:
    they give a new object).  Unhashable, since mutable.
    """

    @overload
    def __init__(self) -> None:
        """Zero."""
    @overload
    def __init__(self, x: _Real, /) -> None:
        """The double value of x (a float, or anything float() takes), with a zero low word."""
    @overload
    def __init__(self, text: str | bytes | bytearray, /) -> None:
        """The number the text holds, with optional white space around it.

        Decimal digits with an optional sign, point and exponent, or nan, inf, infinity in any
        case.  Anything else raises ValueError.
        """
    @overload
    def to_string(self) -> str:
        """32 significant digits, cut toward zero: fixed form for 1e-4 <= |x| < 1e15, else
        scientific; nan, inf or -inf."""
    @overload
    def to_string(self, digits: SupportsIndex, /) -> str:
        """`digits` significant digits (1 to 60), cut toward zero."""
    def extract(self) -> tuple[float, float]:
        """The two words (hi, lo)."""
    @staticmethod
    def from_hi_lo(hi: _Real, lo: _Real) -> Float128:
        """The value with these two words, as given (not renormalised): the inverse of extract()."""
    def to_string_exact(self, digits: SupportsIndex) -> str:
        """The first `digits` (1 to 1000000) significant digits of the exact value hi + lo, rounded
        to nearest (ties to even), in scientific form d.ddde+N; nan, inf or -inf."""
    def to_string_shortest(self) -> str:
        """The fewest significant digits that from_string_exact reads back to the same two words
        (a zero low word reads back as +0.0), in scientific form; nan, inf or -inf."""
    @staticmethod
    def from_string_exact(text: str | bytes | bytearray) -> Float128:
        """The pair nearest the decimal value of the text (correctly rounded: ties to the even low
        word), any number of digits and any exponent; the texts Float128(str) accepts, else
        ValueError."""
    def __add__(self, other: Float128, /) -> Float128:
        """self + other."""
    def __sub__(self, other: Float128, /) -> Float128:
        """self - other."""
    def __mul__(self, other: Float128, /) -> Float128:
        """self * other."""
    def __truediv__(self, other: Float128, /) -> Float128:
        """self / other; division by zero gives inf or nan."""
    def __iadd__(self, other: Float128, /) -> Float128:
        """self += other, in place (a new object for a constant)."""
    def __isub__(self, other: Float128, /) -> Float128:
        """self -= other, in place (a new object for a constant)."""
    def __imul__(self, other: Float128, /) -> Float128:
        """self *= other, in place (a new object for a constant)."""
    def __itruediv__(self, other: Float128, /) -> Float128:
        """self /= other, in place (a new object for a constant)."""
    def __eq__(self, other: object, /) -> bool:
        """Equal values (nan equals nothing); identity for any other type."""
    def __ne__(self, other: object, /) -> bool:
        """Not equal values; identity for any other type."""
    def __lt__(self, other: Float128, /) -> bool:
        """self < other."""
    def __le__(self, other: Float128, /) -> bool:
        """self <= other."""
    def __gt__(self, other: Float128, /) -> bool:
        """self > other."""
    def __ge__(self, other: Float128, /) -> bool:
        """self >= other."""
    def __neg__(self) -> Float128:
        """-self."""
    __hash__: None  # type: ignore[assignment]
    def __getstate__(self) -> tuple[float, float]:
        """Pickle state: extract()'s (hi, lo)."""
    def __setstate__(self, state: tuple[float, float], /) -> None:
        """Restores the pickle state, bit for bit."""

class Complex128:
    """A complex number whose real and imaginary parts are Float128 values.

    Operators take only Complex128 operands; == is identity (no comparison is defined);
    the in-place operators change the object itself.  A Python complex is not accepted.
    """

    @overload
    def __init__(self) -> None:
        """Zero."""
    @overload
    def __init__(self, real: _Real, imag: _Real = 0.0) -> None:
        """The doubles real + imag i."""
    @overload
    def __init__(self, real: Float128, imag: Float128 = ...) -> None:
        """real + imag i (imag defaults to zero)."""
    def real(self) -> Float128:
        """The real part (a method, not an attribute)."""
    def imag(self) -> Float128:
        """The imaginary part (a method, not an attribute)."""
    @overload
    def to_string(self) -> str:
        """"re + imi" or "re - imi", each part with 32 significant digits."""
    @overload
    def to_string(self, digits: SupportsIndex, /) -> str:
        """"re + imi" or "re - imi", each part with `digits` significant digits (1 to 60)."""
    def extract(self) -> tuple[tuple[float, float], tuple[float, float]]:
        """The words ((re_hi, re_lo), (im_hi, im_lo))."""
    def to_string_exact(self, digits: SupportsIndex) -> str:
        """"re + imi" or "re - imi", each part's exact digits as Float128.to_string_exact."""
    def to_string_shortest(self) -> str:
        """"re + imi" or "re - imi", each part as Float128.to_string_shortest."""
    @staticmethod
    def from_string_exact(text: str | bytes | bytearray) -> Complex128:
        """Reads "re + imi", "re - imi", "re" or "imi" (white space around the text and the sign
        allowed), each part as Float128.from_string_exact; ValueError for anything else."""
    def __add__(self, other: Complex128, /) -> Complex128:
        """self + other."""
    def __sub__(self, other: Complex128, /) -> Complex128:
        """self - other."""
    def __mul__(self, other: Complex128, /) -> Complex128:
        """self * other."""
    def __truediv__(self, other: Complex128, /) -> Complex128:
        """self / other."""
    def __iadd__(self, other: Complex128, /) -> Complex128:
        """self += other, in place."""
    def __isub__(self, other: Complex128, /) -> Complex128:
        """self -= other, in place."""
    def __imul__(self, other: Complex128, /) -> Complex128:
        """self *= other, in place."""
    def __itruediv__(self, other: Complex128, /) -> Complex128:
        """self /= other, in place."""
    def __getstate__(self) -> tuple[tuple[float, float], tuple[float, float]]:
        """Pickle state: extract()'s word pairs."""
    def __setstate__(self, state: tuple[tuple[float, float], tuple[float, float]], /) -> None:
        """Restores the pickle state, bit for bit."""

pi: Final[Float128]
"""pi to double-double precision (read-only: in-place operators give a new object)."""
e: Final[Float128]
"""e to double-double precision (read-only: in-place operators give a new object)."""
sqrt2: Final[Float128]
"""The square root of 2 to double-double precision (read-only)."""
ln2: Final[Float128]
"""The natural logarithm of 2 to double-double precision (read-only)."""

@overload
def exp(x: Float128, /) -> Float128:
    """e raised to the power x.

    Accuracy: at most 3.5 units of 2^-106 for |x| <= 1, 38 for |x| <= 20, 942 for 690 <= x <= 709.7
    (measured: bench/accuracy, 100,000 arguments); below about -670 the low word of the result is
    subnormal and the relative error grows (4.1e16 units between -709.7 and -690).
    Special values: nan gives nan; +inf, and x above 709.78, give inf; -inf, and x below -745.13, give 0.
    """

@overload
def exp(z: Complex128, /) -> Complex128:
    """Complex exponential, e^re (cos(im) + i sin(im)).

    Accuracy: median 0.65, at most 4.1 units of 2^-106 relative to |result| for |re|, |im| <= 2
    (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: a zero im gives exactly e^re + im i; re = -inf gives 0 for a finite im, re = +inf
    infinite parts; an infinite or nan im gives nan parts (the real part of an infinite re stays inf).
    """

@overload
def log(x: Float128, /) -> Float128:
    """Natural logarithm of x.

    Accuracy: at most 2.0 units of 2^-106 for 1/2 <= x <= 2, however near x = 1, and at most 4.6 units
    elsewhere in 0.01 <= x <= 100 (measured); at most 2 units toward both ends of the range.
    Special values: log(+-0) = -inf, log(+inf) = inf; a negative x and nan give nan.
    """

@overload
def log(z: Complex128, /) -> Complex128:
    """Principal logarithm, log|z| + i atan2(im, re), the imaginary part in [-pi, pi].

    Accuracy: median 0.35, at most 103 units of 2^-106 relative to |result| for |re|, |im| <= 2, the largest
    next to z = 1 (measured: tools/complex_accuracy --norm, 100,000 arguments); about 2 units in absolute terms where |z| is near 1.
    Special values: log(0) = -inf + (0 or +-pi by the signs of the zeros) i; an infinite part gives an
    infinite real part; a nan part gives nan parts.
    """

@overload
def pow(base: Float128, exponent: Float128, /) -> Float128:
    """base raised to the power exponent, exp(exponent * log(base)); base first.

    Accuracy: within 8 * (1 + |exponent * log(base)|) units of 2^-106 where that product is at most 700,
    bases near 1 included (measured: at most 3.3 per unit); the error of log(base) is multiplied by it.
    Special values: pow(x, 0) = 1 for every x, nan included; a zero base gives 0 or inf (with the sign
    of a negative zero for odd integral exponents); a negative base needs an integral exponent, else nan.
    """

@overload
def pow(z: Complex128, w: Complex128, /) -> Complex128:
    """Complex power z^w on the principal branch, exp(w log(z)); z first.

    Accuracy: median 1.5, at most 19 units of 2^-106 relative to |result| for the parts of z and w in
    [-2, 2] (measured: tools/complex_accuracy --norm, 100,000 arguments); the error of log(z) is multiplied by
    |w log(z)|.  A real integral w with
    |w| <= 64 is done by repeated multiplication (small powers of Gaussian integers are exact).
    Special values: pow(z, 0) = 1 for every z; pow(0, w) = 0 for Re w > 0.
    """

@overload
def sin(x: Float128, /) -> Float128:
    """Sine of x (radians).

    Accuracy: at most 3.7 units of 2^-106 for |x| <= pi/4, 3.6 for 1e16 <= |x| <= 1e22
    (measured: bench/accuracy, 100,000 arguments); up to 2^53 the reduction by a double-double
    pi/2 leaves an absolute error of about 2^-106 |x| (1e-26
    at 1e6), which is large relative to the result next to its zeros; beyond 2^53 the reduction is exact.
    Special values: +-inf and nan give nan; sin(-0) = +0.
    """

@overload
def sin(z: Complex128, /) -> Complex128:
    """Complex sine, sin(re) cosh(im) + i cos(re) sinh(im).

    Accuracy: median 0.73, at most 108 units of 2^-106 relative to |result| for |re|, |im| <= 2, the
    largest next to z = 0 (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: an infinite or nan real part gives nan parts; a large |im| overflows to infinite
    parts (a zero factor times an infinite one gives a zero).
    """

@overload
def cos(x: Float128, /) -> Float128:
    """Cosine of x (radians).

    Accuracy: at most 1.6 units of 2^-106 for |x| <= pi/4 (measured: bench/accuracy, 100,000 arguments); up to 2^53 the
    reduction by a double-double pi/2 leaves an absolute error of about 2^-106 |x|, which is large relative
    to the result next to its zeros; beyond 2^53 it is exact.
    Special values: +-inf and nan give nan; cos(+-0) = 1.
    """

@overload
def cos(z: Complex128, /) -> Complex128:
    """Complex cosine, cos(re) cosh(im) - i sin(re) sinh(im).

    Accuracy: median 0.81, at most 136 units of 2^-106 relative to |result| for |re|, |im| <= 2, the
    largest next to the zeros +-pi/2 (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: an infinite or nan real part gives nan parts; a large |im| overflows to infinite
    parts (a zero factor times an infinite one gives a zero).
    """

@overload
def tan(x: Float128, /) -> Float128:
    """Tangent of x (radians), sin(x) / cos(x).

    Accuracy: at most 19 units of 2^-106 for |x| <= 1.5, 5.3 for |x| <= pi/4 (measured: bench/accuracy, 100,000 arguments);
    nearer the poles it grows as the absolute error of the reduction over cos(x) (1.2e4 at 1.5707).
    Special values: +-inf and nan give nan; tan(-0) = +0.
    """

@overload
def tan(z: Complex128, /) -> Complex128:
    """Complex tangent, sin(z) / cos(z).

    Accuracy: median 0.90, at most 312 units of 2^-106 relative to |result| for |re|, |im| <= 2, the
    largest next to z = 0 (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: from |im| = 400 on, and where the real part underflows, its limit +-0 +- 1i (the
    sign of im); an infinite or nan real part gives nan parts.
    """

@overload
def sinh(x: Float128, /) -> Float128:
    """Hyperbolic sine of x.

    Accuracy: at most 22 units of 2^-106 for 0.1 <= |x| <= 5, 1,497 over |x| <= 5: the series used
    below |x| = 1e-4 is within 16,100 units, and (e^x - e^-x) / 2 loses up to 1,497 below 0.1; 942 for
    5 <= x <= 710.47, 1,192 for -670 <= x <= -5 (measured: bench/accuracy, 100,000 arguments).
    Below x = -670 e^x has a subnormal low word and the error grows: up to 7.6e7 units on [-690, -670],
    4.5e16 on [-710.47, -690].
    Special values: nan is returned unchanged; +-inf, and |x| above about 710.48, give +-inf.
    """

@overload
def sinh(z: Complex128, /) -> Complex128:
    """Complex hyperbolic sine, sinh(re) cos(im) + i cosh(re) sin(im).

    Accuracy: median 0.73, at most 161 units of 2^-106 relative to |result| for |re|, |im| <= 2, the
    largest next to z = 0 (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: an infinite or nan imaginary part gives nan parts; a large |re| overflows to
    infinite parts (a zero factor times an infinite one gives a zero).
    """

@overload
def cosh(x: Float128, /) -> Float128:
    """Hyperbolic cosine of x.

    Accuracy: at most 10.2 units of 2^-106 for |x| <= 5, 942 for 5 <= x <= 710.47, 1,192 for
    -670 <= x <= -5 (measured: bench/accuracy, 100,000 arguments).  Below x = -670 e^x has a
    subnormal low word and the error grows: up to 8.9e7 units on [-690, -670], 4.5e16 on [-710.47, -690].
    Special values: nan is returned unchanged; +-inf, and |x| above about 710.48, give +inf; cosh(+-0) = 1.
    """

@overload
def cosh(z: Complex128, /) -> Complex128:
    """Complex hyperbolic cosine, cosh(re) cos(im) + i sinh(re) sin(im).

    Accuracy: median 0.82, at most 99 units of 2^-106 relative to |result| for |re|, |im| <= 2, the
    largest next to the zeros +-pi/2 i (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: an infinite or nan imaginary part gives nan parts; a large |re| overflows to
    infinite parts (a zero factor times an infinite one gives a zero).
    """

@overload
def tanh(x: Float128, /) -> Float128:
    """Hyperbolic tangent of x.

    Accuracy: median 0.51, at most 2,300 units of 2^-106 for 1e-4 <= |x| <= 5 and 5.8 for 5 <= |x| <= 40
    (measured: bench/accuracy, 100,000 arguments); below |x| = 1e-4 the series
    x - x^3/3 + (2/15) x^5 is within 4.4e6 units (5e-26 relative just below the threshold).
    Special values: nan is returned unchanged; tanh(+-inf) = +-1, and the result is exactly +-1 from
    |x| of about 39 on; tanh(-0) = +0.
    """

@overload
def tanh(z: Complex128, /) -> Complex128:
    """Complex hyperbolic tangent, sinh(z) / cosh(z).

    Accuracy: median 0.91, at most 497 units of 2^-106 relative to |result| for |re|, |im| <= 2, the
    largest next to z = 0 and the poles +-pi/2 i (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: from |re| = 400 on, and where the imaginary part underflows, its limit +-1 +- 0i (the
    sign of re); an infinite or nan imaginary part gives nan parts.
    """

@overload
def sqrt(x: Float128, /) -> Float128:
    """Square root of x.

    Accuracy: at most 8.2 units of 2^-106 for 1e-280 <= x <= 1e280, 7.4 for 1e-320 <= x <= 1e-280.
    Special values: sqrt(+-0) = +-0, sqrt(+inf) = inf; a negative x and nan give nan.
    """

@overload
def sqrt(z: Complex128, /) -> Complex128:
    """Principal square root: the real part >= 0, the imaginary part with the sign of im.

    Accuracy: at most 6 units of 2^-106 per part, relative to the part, for parts of any size wherever the
    part is above 2^-969 (5.8 in the sweep).
    Special values: a zero im gives the exact real root with the zero's sign kept (sqrt(-4 - 0i) = 0 - 2i);
    an infinite im gives inf + inf i, re = -inf gives 0 + inf i; a nan part gives nan parts.
    """

@overload
def abs(x: Float128, /) -> Float128:
    """Absolute value of x, exact.

    Accuracy: exact (0 units of 2^-106).
    Special values: abs(+-inf) = inf, abs(-0) = +0, nan gives nan.
    """

@overload
def abs(z: Complex128, /) -> Float128:
    """Magnitude of z, sqrt(re^2 + im^2), as a Float128; scaled so that no finite z overflows.

    Accuracy: median 0.53, at most 7.9 units of 2^-106 for |re|, |im| <= 10 (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: an infinite part gives inf, a nan part (with no infinite one) gives nan.
    """

def floor(x: Float128, /) -> Float128:
    """Largest integer not above x, exact.

    Accuracy: exact (0 units of 2^-106).
    Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.
    """

def ceil(x: Float128, /) -> Float128:
    """Smallest integer not below x, exact.

    Accuracy: exact (0 units of 2^-106).
    Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.
    """

def trunc(x: Float128, /) -> Float128:
    """x rounded toward zero to an integer, exact.

    Accuracy: exact (0 units of 2^-106).
    Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.
    """

def rint(x: Float128, /) -> Float128:
    """x rounded to the nearest integer, halfway cases to the even integer, exact.

    Accuracy: exact (0 units of 2^-106).
    Special values: +-inf and nan are returned unchanged; a zero result keeps the sign of x (rint(-0.3) = -0).
    """

def round(x: Float128, /) -> Float128:
    """x rounded to the nearest integer, halfway cases away from zero, exact.

    Accuracy: exact (0 units of 2^-106).
    Special values: +-inf and nan keep their high word (+-inf, nan); a zero result is +0.
    """

def fmod(a: Float128, b: Float128, /) -> Float128:
    """Remainder of a / b with the sign of a, a - n * b with n = trunc(a / b) exactly; dividend first.

    Accuracy: exact (0 units of 2^-106), rounded to the nearest double-double only where the remainder
    needs more than 107 bits (operands whose two words lie far apart).
    Special values: b = +-inf gives a; b = +-0, an infinite a and a nan operand give nan; a zero
    remainder is +0.
    """

@overload
def atan(x: Float128, /) -> Float128:
    """Arctangent of x, in [-pi/2, pi/2].

    Accuracy: at most 3.2 units of 2^-106 for |x| <= 1, 2.6 for 1 <= |x| <= 1e10 (measured: bench/accuracy, 100,000 arguments).
    Special values: atan(+-inf) = +-pi/2, atan(-0) = +0; nan gives nan.
    """

@overload
def atan(z: Complex128, /) -> Complex128:
    """Principal inverse tangent: the real part in [-pi/2, pi/2]; cuts on the imaginary axis beyond +-i.

    Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above
    2^-969, next to the branch points +-i, |z| near 1 and parts from 2^-1074 to 2^1024 (largest 5.8 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).
    Special values: C99 Annex G (catan, as -i atanh(iz)); atan(+-i) has an infinite imaginary part;
    on a cut the sign of the zero re picks the side (atan(-0 + 2i) = -pi/2 + 0.5493...i).
    """

def atan2(y: Float128, x: Float128, /) -> Float128:
    """Angle of the point (x, y) from the positive x axis, in [-pi, pi]; y first.

    Accuracy: at most 3.1 units of 2^-106 for x, y in [-10, 10] (measured).
    Special values: x = 0 gives +-pi/2 by the sign of y; y = x = 0 gives +-0 or +-pi by the signs of
    the zeros; x = +inf gives 0 and x = -inf gives +-pi for finite y; both infinite or a nan give nan.
    """

@overload
def asin(x: Float128, /) -> Float128:
    """Arcsine of x, in [-pi/2, pi/2].

    Accuracy: at most 8.5 units of 2^-106 for |x| <= 0.5, 6.7 for 0.5 <= |x| <= 0.999, 1.2 up to 1.
    Special values: asin(+-1) = +-pi/2; |x| > 1, +-inf and nan give nan.
    """

@overload
def asin(z: Complex128, /) -> Complex128:
    """Principal inverse sine: the real part in [-pi/2, pi/2]; cuts on the real axis beyond +-1.

    Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above
    2^-969, next to the branch points +-1 and for parts from 2^-1074 to 2^1024 (largest 5.1 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).
    Special values: C99 Annex G (casin); on a cut the sign of the zero im picks the side
    (asin(2 - 0i) = pi/2 - 1.3169...i); asin(conj z) = conj asin(z), asin(-z) = -asin(z).
    """

@overload
def acos(x: Float128, /) -> Float128:
    """Arccosine of x, in [0, pi].

    Accuracy: at most 3.7 units of 2^-106 for |x| <= 0.5, 9.6 for 0.5 <= |x| <= 1.
    Special values: acos(1) = 0, acos(-1) = pi; |x| > 1, +-inf and nan give nan.
    """

@overload
def acos(z: Complex128, /) -> Complex128:
    """Principal inverse cosine: the real part in [0, pi]; cuts on the real axis beyond +-1.

    Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above
    2^-969, next to the branch points +-1 and for parts from 2^-1074 to 2^1024 (largest 6.0 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).
    Special values: C99 Annex G (cacos); acos(+-0 + 0i) = pi/2 - 0i, acos(-inf + yi) = pi - inf i;
    on a cut the sign of the zero im picks the side; acos(conj z) = conj acos(z).
    """

def isnan(x: Float128, /) -> bool:
    """True when x is nan (its high word is nan).

    Accuracy: exact.
    Special values: a nan in the low word alone does not count.
    """

def isinf(x: Float128, /) -> bool:
    """True when x is +inf or -inf (its high word is beyond the largest double).

    Accuracy: exact.
    Special values: nan is not infinite.
    """

def abs_sqr(z: Complex128, /) -> Float128:
    """Squared magnitude of z, re^2 + im^2, as a Float128.

    Accuracy: median 0.32, at most 4.3 units of 2^-106 for |re|, |im| <= 10 (measured: tools/complex_accuracy --norm, 100,000 arguments).
    Special values: inf once the square passes the largest double (parts from about 1.34e154 on);
    a nan part gives nan.
    """

def log1p(x: Float128, /) -> Float128:
    """Natural logarithm of 1 + x, accurate for x near 0.

    Accuracy: at most 2.2 units of 2^-106 for -0.29 <= x <= 0.41 (relative to the result however small),
    1.8 over the rest of -1 + 1e-30 <= x <= 1e300, 1.2 for 1e-300 <= |x| <= 1e-5
    (measured: bench/accuracy, 100,000 arguments).
    Special values: log1p(+-0) = +-0, log1p(-1) = -inf, log1p(+inf) = inf; x < -1 and nan give nan.
    """

def expm1(x: Float128, /) -> Float128:
    """e raised to the power x, minus 1, accurate for x near 0.

    Accuracy: at most 1.8 units of 2^-106 for |x| <= 0.35, 1.5 for |x| <= 30 and for -80 <= x <= 709.78
    (measured: bench/accuracy, 100,000 arguments).
    Special values: expm1(+-0) = +-0, expm1(+inf) = inf, expm1(-inf) = -1, nan gives nan; inf only where
    e^x - 1 passes the largest double (x near 709.78).
    """

def log2(x: Float128, /) -> Float128:
    """Base-2 logarithm of x.

    Accuracy: at most 2.9 units of 2^-106 for 1e-300 <= x <= 1e300, the largest within 2^-10 of x = 1
    (measured: bench/accuracy, 100,000 arguments); powers of two give their exponent exactly.
    Special values: log2(+-0) = -inf, log2(+inf) = inf; a negative x and nan give nan.
    """

def log10(x: Float128, /) -> Float128:
    """Base-10 logarithm of x.

    Accuracy: at most 1.1 units of 2^-106 for 0.01 <= x <= 100 (measured); 10^n for 0 <= n <= 22 gives
    n exactly.
    Special values: log10(+-0) = -inf, log10(+inf) = inf; a negative x and nan give nan.
    """

def exp2(x: Float128, /) -> Float128:
    """2 raised to the power x.

    Accuracy: at most 1.2 units of 2^-106 for |x| <= 30 and for -968 <= x <= 1023.9
    (measured: bench/accuracy, 100,000 arguments); an integral x gives the power of two exactly.
    Special values: exp2(+-0) = 1, exp2(+inf) = inf, exp2(-inf) = 0, nan gives nan; x above 1024 gives
    inf, below -1080 gives 0.
    """

def cbrt(x: Float128, /) -> Float128:
    """Cube root of x, with the sign of x.

    Accuracy: at most 0.5 units of 2^-106 for 0.001 <= |x| <= 1000 and for 1e-300 <= |x| <= 1e300
    (measured: bench/accuracy, 100,000 arguments); exact cubes give their root exactly.
    Special values: cbrt(+-0) = +-0, cbrt(+-inf) = +-inf, nan gives nan.
    """

def hypot(a: Float128, b: Float128, /) -> Float128:
    """sqrt(a^2 + b^2) without overflow or underflow on the way.

    Accuracy: at most 2.5 units of 2^-106 for a, b in [-10, 10], and for a, b of any size from 1e-290 to
    1e300 (measured: bench/accuracy, 100,000 arguments).
    Special values: an infinite a or b gives inf, even with a nan; otherwise a nan gives nan;
    hypot(+-0, +-0) = +0.
    """

@overload
def asinh(x: Float128, /) -> Float128:
    """Inverse hyperbolic sine of x.

    Accuracy: at most 2.8 units of 2^-106 for 1e-300 <= |x| <= 1e300, 2.3 for |x| <= 10 (measured: bench/accuracy, 100,000 arguments).
    Special values: asinh(+-0) = +-0, asinh(+-inf) = +-inf, nan gives nan.
    """

@overload
def asinh(z: Complex128, /) -> Complex128:
    """Principal inverse hyperbolic sine: the imaginary part in [-pi/2, pi/2]; cuts on the imaginary axis beyond +-i.

    Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above
    2^-969, next to the branch points +-i and for parts from 2^-1074 to 2^1024 (largest 6.7 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).
    Special values: C99 Annex G (casinh); asinh(inf + inf i) = inf + pi/4 i, asinh(nan + 0i) = nan + 0i;
    on a cut the sign of the zero re picks the side.
    """

@overload
def acosh(x: Float128, /) -> Float128:
    """Inverse hyperbolic cosine of x, for x >= 1.

    Accuracy: at most 1.7 units of 2^-106 for 1 <= x <= 10 (measured).
    Special values: acosh(1) = +0, acosh(+inf) = inf; x < 1 and nan give nan.
    """

@overload
def acosh(z: Complex128, /) -> Complex128:
    """Principal inverse hyperbolic cosine: the real part >= 0, the imaginary part in [-pi, pi]; cut on the real axis below 1.

    Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above
    2^-969, next to the branch points +-1 and for parts from 2^-1074 to 2^1024 (largest 4.2 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).
    Special values: C99 Annex G (cacosh); acosh(+-0 + 0i) = 0 + pi/2 i, acosh(-inf + yi) = inf + pi i;
    on the cut the sign of the zero im picks the side (acosh(-2 - 0i) = 1.3169... - pi i).
    """

@overload
def atanh(x: Float128, /) -> Float128:
    """Inverse hyperbolic tangent of x, for |x| <= 1.

    Accuracy: at most 2.0 units of 2^-106 for |x| <= 0.99 (measured).
    Special values: atanh(+-0) = +-0, atanh(+-1) = +-inf; |x| > 1 and nan give nan.
    """

@overload
def atanh(z: Complex128, /) -> Complex128:
    """Principal inverse hyperbolic tangent: the imaginary part in [-pi/2, pi/2]; cuts on the real axis beyond +-1.

    Accuracy: at most 8 units of 2^-106 per part, relative to the part, wherever the part is above
    2^-969, next to the branch points +-1, |z| near 1 and parts from 2^-1074 to 2^1024 (largest 4.9 in tools/complex_accuracy --inverse, 1,000 to 3,000 arguments per range).
    Special values: C99 Annex G (catanh); atanh(+-1 + 0i) = +-inf + 0i, atanh(x + inf i) = 0 + pi/2 i;
    on a cut the sign of the zero im picks the side (atanh(2 - 0i) = 0.5493... - pi/2 i).
    """

def erf(x: Float128, /) -> Float128:
    """The error function, 2/sqrt(pi) times the integral of e^(-t^2) from 0 to x.

    Accuracy: at most 3.0 units of 2^-106 for |x| < 0.5, 2.3 beyond (measured).
    Special values: erf(+-0) = +-0, erf(+-inf) = +-1, nan gives nan; exactly +-1 from |x| = 27.3 on.
    """

def erfc(x: Float128, /) -> Float128:
    """The complementary error function, 1 - erf(x), relative into the tail.

    Accuracy: at most 2.6 units of 2^-106 for x >= 0.5 while the result is above 2^-969 (x < 25.85;
    beyond, the low word is subnormal and holds fewer digits), 3.0 for |x| < 0.5 (measured).
    Special values: erfc(+inf) = 0, erfc(-inf) = 2, nan gives nan; 0 from x = 27.3 on.
    """

def tgamma(x: Float128, /) -> Float128:
    """The gamma function, (x - 1)! for positive integers.

    Accuracy: at most 8.1 units of 2^-106 relative away from the poles (measured; 6.1 below 13.5),
    up to overflow past 171.62; reflection for x <= -0.5.
    Special values: tgamma(+-0) = +-inf, tgamma of a negative integer = nan, tgamma(+inf) = inf,
    tgamma(-inf) = nan, nan gives nan.
    """

def lgamma(x: Float128, /) -> Float128:
    """The natural logarithm of |gamma(x)|.

    Accuracy: at most 5 units of 2^-106 relative for x > 0, next to the zeros at 1 and 2 included;
    for x < 0 relative except next to the negative zeros, where 8 units absolute (measured).
    Special values: lgamma(+-0) = inf, lgamma of a negative integer = inf, lgamma(+-inf) = inf, nan gives nan.
    """
