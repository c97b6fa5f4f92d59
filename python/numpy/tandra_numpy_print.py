"""Array printing of Float128 and Complex128 arrays under NumPy's print options.

NumPy formats the elements of a dtype that is not its own with ``str`` and
does not pass them its print options; its arrayprint module looks up the
element formatter of an array at every call (``_get_format_function``), so
this module wraps that function: arrays of our dtypes get the formatters
below, every other array NumPy's own, unchanged.

What the formatters print:

- With NumPy's default options (precision 8, floatmode "maxprec", no
  suppression, sign '-') each element's shortest round-trip text, as ``str``
  gives it: the default shows every value exactly enough to read it back.
  With those digit options and the sign '+' or ' ': the shortest digits
  (floatmode "unique"), signed and aligned as below.
- With any other precision, floatmode or suppress_small (set_printoptions,
  the printoptions context, or array2string's arguments), NumPy's rules for
  float64 arrays, with digits correctly rounded from the double-double value:

    fixed          exactly `precision` digits after the point
    unique         the shortest round-trip digits (precision ignored)
    maxprec        the shortest digits, at most `precision`, trailing zeros
                   dropped per element
    maxprec_equal  as maxprec, then every element with the largest count

  Notation: scientific when the largest nonzero magnitude is at least 1e8,
  or (without suppress_small) when the smallest is below 1e-4 or the ratio
  of the largest to the smallest exceeds 1e3; otherwise positional.  The
  columns are aligned on the point; nan and inf are nanstr and infstr; the
  sign option ('-', '+', ' ') applies.
- A formatter given for "all" or "void" is NumPy's path as before; one for
  "float_kind"/"float" ("complex_kind"/"complexfloat") is used for our real
  (complex) dtype.
"""

from decimal import Decimal

import numpy as np
from numpy._core import arrayprint

import tandra_numpy as tn

__all__ = []

_F128 = tn.Float128DType()
_C128 = tn.Complex128DType()
_DEFAULT_DIGITS = (8, "maxprec", False)


def _digits_and_exponent(d):
    """The significant digits of a finite Decimal without trailing zeros, and the exponent of
    the last one (exact: no context rounding)."""
    sign, digits, exponent = d.as_tuple()
    zeros = len(digits) - len(bytes(digits).rstrip(b"\0"))
    if zeros == len(digits):
        return (0,), 0
    return digits[:len(digits) - zeros], exponent + zeros


def _fraction_digits(d):
    """Digits after the point of a finite Decimal's shortest positional text."""
    return max(0, -_digits_and_exponent(d)[1])


def _mantissa_digits(d):
    """Digits after the point of a finite Decimal in scientific notation."""
    return len(_digits_and_exponent(d)[0]) - 1


class _RealFormat:
    """Formatter of the elements of one Float128 array under options that are not the default
    (see the module's contract)."""

    def __init__(self, data, options, sign=None):
        self.precision, self.floatmode = options["precision"], options["floatmode"]
        self.sign = sign if sign is not None else options["sign"]
        self.nanstr, self.infstr = options["nanstr"], options["infstr"]
        values = list(np.ravel(data))
        finite = [v for v in values if np.isfinite(v)]
        shortest = [Decimal(str(v)) for v in finite]
        nonzero = [abs(d) for d in shortest if d != 0]
        self.scientific = False
        if nonzero:
            big, small = max(nonzero), min(nonzero)
            self.scientific = big >= Decimal("1e8") or (
                not options["suppress"] and (small < Decimal("0.0001") or big / small > 1000))
        self.count = _mantissa_digits if self.scientific else _fraction_digits
        # maxprec_equal: the most digits any element keeps under maxprec.
        self.equal = 0
        self.equal = max((len(self._parts(v, "maxprec")[1]) for v in finite), default=0)
        parts = [self._parts(v, self.floatmode) for v in finite]
        self.int_width = max((len(p[0]) for p in parts), default=0)
        if self.sign == " " and not any(p[0].startswith("-") for p in parts):
            self.int_width += 1
        self.frac_width = max((len(p[1]) for p in parts), default=0)
        self.exp_width = max((len(p[2]) for p in parts), default=0)
        self.width = max([self.int_width + 1 + self.frac_width + (self.exp_width + 1 if self.exp_width else 0)]
                         + [len(self._special(v)) for v in values if not np.isfinite(v)])

    def _parts(self, v, floatmode):
        """(sign and integer part, fraction digits, signed exponent) of a finite value.  The
        digits after the point: `precision` (fixed), the shortest text's count (unique), at most
        `precision` and trailing zeros dropped (maxprec), the array's largest maxprec count
        (maxprec_equal).  Where the
        shortest text has no more digits than that, they are its digits (the value's correctly
        rounded digits at that count), else the value is rounded correctly to that count."""
        d = Decimal(str(v))
        needed = self.count(d)
        k = {"fixed": self.precision, "unique": needed,
             "maxprec_equal": self.equal}.get(floatmode, min(self.precision, needed))
        if self.scientific and d == 0:  # Decimal would shift a zero's exponent by the digits
            text = ("-" if d.is_signed() else "") + format(0.0, f".{k}e")
        else:
            text = format(d if needed <= k else v, f".{k}e" if self.scientific else f".{k}f")
        mantissa, _, exponent = text.partition("e")
        whole, _, fraction = mantissa.partition(".")
        if floatmode == "maxprec":
            fraction = fraction.rstrip("0")
        if exponent:
            digits = exponent.lstrip("+-").lstrip("0") or "0"
            exponent = ("-" if exponent.startswith("-") else "+") + digits.rjust(2, "0")
        return self._signed(whole, v), fraction, exponent

    def _signed(self, text, v):
        # sign ' ' reserves a blank column only where no value is negative: the column widths
        # do that (__init__), not each text.
        if not text.startswith("-") and self.sign == "+" and not np.signbit(v):
            return self.sign + text
        return text

    def _special(self, v):
        if np.isnan(v):
            return self.nanstr if self.sign == "-" else self.sign + self.nanstr
        return self._signed(("-" if v < 0 else "") + self.infstr, v)

    def __call__(self, v):
        if not np.isfinite(v):
            return self._special(v).rjust(self.width)
        whole, fraction, exponent = self._parts(v, self.floatmode)
        # Positional columns pad the fraction with blanks, scientific ones with zeros (as
        # NumPy's float64 columns).
        text = whole.rjust(self.int_width) + "." + fraction.ljust(self.frac_width, "0" if self.exp_width else " ")
        if self.exp_width:
            text += "e" + exponent[0] + exponent[1:].rjust(self.exp_width - 1, "0")
        return text.rjust(self.width)


class _ComplexFormat:
    """Formatter of a Complex128 array: the real parts and the signed imaginary parts each
    formatted as a Float128 column, then joined as NumPy joins its complex parts."""

    def __init__(self, data, options):
        self.real = _RealFormat(tn.real(data), options)
        self.imag = _RealFormat(tn.imag(data), options, sign="+")

    def __call__(self, z):
        imag = self.imag(z.imag)
        end = len(imag.rstrip())  # the "j" right after the digits, the column's blanks after it
        return self.real(z.real) + imag[:end] + "j" + imag[end:]


# A NumPy without this function keeps printing these arrays with str (the default texts).
_numpy_get_format_function = getattr(arrayprint, "_get_format_function", None)


def _user_formatter(options, keys):
    formatter = options.get("formatter") or {}
    for key in keys:
        if formatter.get(key) is not None:
            return formatter[key]
    return None


def _get_format_function(data, **options):
    dtype = getattr(data, "dtype", None)
    if (dtype != _F128 and dtype != _C128) or _user_formatter(options, ("all", "void")) is not None:
        return _numpy_get_format_function(data, **options)
    complex_ = dtype == _C128
    user = _user_formatter(options, ("complex_kind", "complexfloat") if complex_ else ("float_kind", "float"))
    if user is not None:
        return user
    if (options["precision"], options["floatmode"], bool(options["suppress"])) == _DEFAULT_DIGITS:
        if options["sign"] == "-":
            return _numpy_get_format_function(data, **options)  # str: the shortest texts
        options = dict(options, floatmode="unique")  # the shortest digits, signed and aligned
    return _ComplexFormat(data, options) if complex_ else _RealFormat(data, options)


if _numpy_get_format_function is not None and not getattr(_numpy_get_format_function, "formats_tandra_dtypes",
                                                           False):
    _get_format_function.formats_tandra_dtypes = True
    arrayprint._get_format_function = _get_format_function
