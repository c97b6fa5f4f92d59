"""The scalar types tandra_numpy.float128 and complex128: NumPy numbers whose
operations have the bits of the ufuncs on arrays."""

import math
import operator
import pickle
from decimal import Decimal, localcontext
from fractions import Fraction

import numpy as np
import pytest

import tandra
from npyutil import C128, F128, from_pairs, pairs, tn

f128 = tn.float128
c128 = tn.complex128


def words(s):
    """(hi, lo) bit patterns of a float128 scalar."""
    return tuple(pairs(np.array([s], dtype=F128))[0])


def exact(s):
    """The exact value hi + lo of a float128 as a Fraction."""
    return Fraction(*s.as_integer_ratio())


def nearest_pair(q):
    """The pair in normal form nearest to the rational q (hi the nearest double, lo the rest's)."""
    hi = float(q)
    return (np.float64(hi).view(np.uint64), np.float64(float(q - Fraction(hi))).view(np.uint64))


def test_types_and_dtypes():
    assert issubclass(f128, np.floating) and issubclass(c128, np.complexfloating)
    assert F128.type is f128 and C128.type is c128
    assert np.issubdtype(F128, np.floating) and np.issubdtype(C128, np.complexfloating)
    assert np.issubdtype(F128, np.inexact) and not np.issubdtype(F128, np.integer)
    x = np.array([0.5, 1.5, -2.0], dtype=F128)
    z = x.astype(C128)
    for s in (x[0], list(x)[1], np.sum(x), x.sum(), np.max(x), np.min(x), np.prod(x), x[::-1][0],
              tn.sum_accurate(x)):
        assert type(s) is f128
    for s in (z[0], list(z)[1], np.sum(z)):
        assert type(s) is c128


# Other operands, each with the dtype the result takes.
OTHERS = [3, -2.5, np.float64(0.1), np.float32(1.5), np.int32(-7), np.uint64(2**64 - 1), True,
          f128("0.1"), tandra.Float128("0.3")]
OPS = [operator.add, operator.sub, operator.mul, operator.truediv, operator.pow]


@pytest.mark.parametrize("other", OTHERS, ids=repr)
@pytest.mark.parametrize("op", OPS, ids=lambda o: o.__name__)
def test_arithmetic_has_the_ufunc_bits(op, other):
    s = f128("1.7")
    arr = np.array([s], dtype=F128)
    for got, want in ((op(s, other), op(arr, other)), (op(other, s), op(other, arr))):
        assert type(got) is f128
        assert words(got) == tuple(pairs(want)[0])


def test_complex_operands_promote_to_complex128():
    s = f128("0.1")
    for got in (s * 1j, 1j * s, s + np.complex128(2j), s + c128(1, 2), s + tandra.Complex128(1.0, 2.0)):
        assert type(got) is c128
    z = c128("1+2j")
    assert words((z * z).imag) == words(f128(4))
    assert words((z / 3).real) == words(f128(1) / 3)


def test_comparisons():
    s = f128("0.1")
    # The pair nearest 1/10 lies below the double 0.1.
    cases = [(s < 0.5, True), (s < 0.1, True), (s == 0.1, False), (s != 0.1, True),
             (s == f128("0.1"), True), (s <= tandra.Float128("0.1"), True),
             (tandra.Float128(1.0) == f128(1), True), (f128(np.nan) == f128(np.nan), False),
             (f128(-0.0) == 0, True), (1 > s, True), (np.float64(0.2) > s, True)]
    for got, want in cases:
        assert type(got) is np.bool and bool(got) is want
    assert s != "0.1" and s is not None


# (text, float(), int(), round(), floor, ceil, trunc)
CONVERSIONS = [
    ("2.5", 2.5, 2, 2, 2, 3, 2),
    ("-2.5", -2.5, -2, -2, -3, -2, -2),
    ("3.5", 3.5, 3, 4, 3, 4, 3),
    ("-0.0", -0.0, 0, 0, 0, 0, 0),
    ("9007199254740993", 9007199254740992.0, 2**53 + 1, 2**53 + 1, 2**53 + 1, 2**53 + 1, 2**53 + 1),
    ("1e30", 1e30, 10**30, 10**30, 10**30, 10**30, 10**30),
    ("0.49999999999999999999999999999", 0.5, 0, 0, 0, 1, 0),
]


@pytest.mark.parametrize("text,f,i,r,fl,ce,tr", CONVERSIONS)
def test_conversions_to_python_numbers(text, f, i, r, fl, ce, tr):
    s = f128(text)
    assert float(s) == f and math.copysign(1, float(s)) == math.copysign(1, f)
    assert int(s) == i and round(s) == r and math.floor(s) == fl and math.ceil(s) == ce
    assert math.trunc(s) == tr and type(round(s)) is int
    assert complex(c128(text)) == complex(f)
    assert bool(s) is (f != 0)


def test_special_conversions():
    assert bool(f128(np.nan)) and not bool(f128(-0.0)) and bool(c128(0, 1e-300))
    with pytest.raises(ValueError):
        int(f128(np.nan))
    with pytest.raises(OverflowError):
        int(f128(np.inf))
    with pytest.raises(TypeError):
        float(c128(1, 2))


def test_hash():
    for v in (0.5, -3.0, 1e300, -0.0, 2.0**-1074, np.inf, -np.inf, 12345678901.25):
        assert hash(f128(v)) == hash(v) == hash(np.float64(v))
    for text in ("0.1", "-1e-300", "3.14159265358979323846264338327950288"):
        s = f128(text)
        assert hash(s) == hash(exact(s))  # a value that is no double hashes as its exact rational
    assert hash(c128(1.5, -2.0)) == hash(complex(1.5, -2.0))
    assert len({f128(1), f128(1.0), 1, 1.0}) == 1


def exact_format(s, fmt):
    """format() of a float at the digits of the exact value of s, rounded once (ties to even):
    Decimal gives the digits of the fixed or scientific text, float() the layout."""
    q = exact(s)
    if q == 0 or fmt[-1] not in "eEfF%":
        return None
    with localcontext() as ctx:
        ctx.prec = 2000
        if "." not in fmt:
            fmt = fmt[:-1] + ".6" + fmt[-1]
        return format(Decimal(q.numerator) / Decimal(q.denominator), fmt)


FORMAT_SPECS = [".5f", ".40f", ".0f", ".20e", ".31e", ".3g", ".32g", "g", "e", "f", "12.3f", "+.2e",
                ".3%", ",.2f", "<40.30f", "E", ".10G"]


def decimal_e(text):
    """Decimal's exponent ('e+5') in float's layout ('e+05')."""
    head, sep, exp = text.partition("e")
    return head + sep + (exp[0] + exp[1:].rjust(2, "0") if sep else "")


@pytest.mark.parametrize("fmt", [s for s in FORMAT_SPECS if s[-1] in "eEfF%"])
def test_format_is_correctly_rounded(fmt, values):
    for s in list(values[:-18:7]) + [f128("0.125"), f128("2.5"), f128("1e-30"), f128("0.5e-40")]:
        want = exact_format(s, fmt)
        if fmt[-1] in "eE":
            want = decimal_e(want.lower())
            want = want.upper() if fmt[-1] == "E" else want
        assert format(s, fmt) == want, (s, fmt)


# (value, format string, text): the layout of float's format, digits beyond a double's.
FORMAT_CASES = [
    ("2.5", ".3g", "2.5"), ("2.5", "#.3g", "2.50"), ("1e5", ".3g", "1e+05"), ("1.2e-7", "g", "1.2e-07"),
    ("-0.0", ".2f", "-0.00"), ("-0.0", "z.2f", "0.00"), ("0.0", ".3e", "0.000e+00"), ("-0.0", "g", "-0"),
    ("0.1", ".32g", "0.1"), ("0.1", "#.32g", "0.10000000000000000000000000000000"), ("1234567.5", ",.1f", "1,234,567.5"),
    ("0.125", ".2f", "0.12"), ("0.375", ".2f", "0.38"), ("0.005", ".2f", "0.01"), ("0.0049", ".2f", "0.00"),
    ("99.96", ".1f", "100.0"), ("0.5", ".0%", "50%"), ("-1.5", "010.2f", "-000001.50"),
    ("3", "^9.1f", "   3.0   "), ("2", ".3", "2.0"), ("1e-30", ".3", "1e-30"),
]


@pytest.mark.parametrize("text,fmt,want", FORMAT_CASES)
def test_format_layout(text, fmt, want):
    assert format(f128(text), fmt) == want
    if float(text) == float(f128(text)) and "32g" not in fmt:  # a double: float's own text
        assert format(float(text), fmt) == want


def test_format_special_and_plain():
    s = f128("0.1")
    assert f"{s}" == str(s) == "0.1" and f"{s:>6}" == "   0.1" and f"{s:+}" == "+0.1"
    assert f"{f128(np.nan):.3f}" == "nan" and f"{f128(-np.inf):8.2E}" == "    -INF"
    with pytest.raises(ValueError):
        format(s, "d")


TEXTS = ["0.1", "1.5", "3.0", "-2.0", "1e+22", "1e-05", "0.0001", "-0.0", "nan", "inf", "-inf",
         "0.1000000000000000000000000000001", "1.2345678901234567890123456789012e+100",
         "5e-324", "1.7976931348623157e+308"]


@pytest.mark.parametrize("text", TEXTS)
def test_str_and_repr_are_the_shortest_round_trip(text):
    s = f128(text)
    assert str(s) == text and repr(s) == f"float128('{text}')"
    back = eval(repr(s), {"float128": f128})
    assert words(back) == words(s) or (np.isnan(s) and np.isnan(back))


def test_repr_round_trips_every_value(values):
    for s in values:
        back = eval(repr(s), {"float128": f128})
        assert words(back) == words(s) or np.isnan(s)
    z = c128(values[3], values[5])
    assert words(eval(repr(z), {"complex128": c128}).imag) == words(values[5])
    assert str(c128(1, -2)) == "(1-2j)" and str(c128(0, 2)) == "2j"
    assert str(c128(-0.0, -0.0)) == str(complex(-0.0, -0.0)) == "(-0-0j)"
    assert words(c128(1.5, f128("0.1")).imag) == words(f128("0.1"))


def test_constructor_reads_text_correctly_rounded():
    for text in ("0.1", "1e-300", "2.718281828459045235360287471352662497757"):
        assert words(f128(text)) == nearest_pair(Fraction(text))
    for bad in ("abc", "1.5x", "", "0.1 0.2", "1,5"):
        with pytest.raises(ValueError):
            f128(bad)
    with pytest.raises(TypeError):
        f128(1j)
    assert words(c128("(0.1-2.5e-3j)").real) == words(f128("0.1"))
    assert words(c128("(0.1-2.5e-3j)").imag) == words(f128("-2.5e-3"))
    with pytest.raises(ValueError):
        c128("1+2")


def test_constructor_takes_numbers_exactly():
    t = tandra.Float128("0.1")
    assert words(f128(t)) == tuple(np.array(t.extract(), np.float64).view(np.uint64))
    assert f128(t).to_tandra().extract() == t.extract()
    assert words(f128(2**63 - 1)) == words(np.array([2**63 - 1], dtype=F128)[0])
    assert float(f128(np.float32(0.1))) == float(np.float32(0.1))
    assert int(f128(np.longdouble(2**62) + 1)) == 2**62 + 1
    assert c128(tandra.Complex128(1.0, -2.0)).to_tandra().imag().extract() == (-2.0, 0.0)


def test_numpy_scalar_interface():
    s = f128("0.1")
    assert s.dtype == F128 and s.shape == () and s.ndim == 0 and s.item() is s
    assert s.astype(np.float64) == 0.1 and s.reshape(1).shape == (1,)
    assert np.asarray(s).dtype == F128 and words(np.asarray(s)[()]) == words(s)
    assert s.real is s and s.imag == 0
    z = c128(1, 2)
    assert z.dtype == C128 and type(z.real) is f128 and z.imag == 2 and z.conjugate() == c128(1, -2)


def test_pickle_keeps_the_words():
    odd = from_pairs([1.0], [2.0**-40])[0]  # not in normal form: kept as it is
    for s in (f128("0.1"), f128(-0.0), odd, c128("1-0.3j")):
        back = pickle.loads(pickle.dumps(s))
        assert type(back) is type(s)
        assert np.array([back]).view(np.uint64).tolist() == np.array([s]).view(np.uint64).tolist()


def test_tandra_objects_are_values():
    x = np.array([tandra.Float128("0.1"), 2], dtype=F128)
    assert words(x[0]) == words(f128(tandra.Float128("0.1")))
    one = tandra.Float128(1.0)
    assert (x + one).dtype == F128 and (one + x).dtype == F128
    np.testing.assert_array_equal(pairs(one + x), pairs(x + f128(1)))
