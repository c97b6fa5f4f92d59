"""Complex128 as a Python user sees it: constructors, parts, text, operators."""

import math
import operator

import pytest

import tandra
from tandra import Complex128, Float128

ZERO = ("0000000000000000", "0000000000000000")
NEG_ZERO = ("8000000000000000", "0000000000000000")
ONE = ("3ff0000000000000", "0000000000000000")
TWO = ("4000000000000000", "0000000000000000")
MINUS_TWO = ("c000000000000000", "0000000000000000")
THREE = ("4008000000000000", "0000000000000000")
# Float128("0.1"): the double 0.1 and the low word the text adds
TENTH = ("3fb999999999999a", "bc5999999999999a")

Z32 = "0.0000000000000000000000000000000"
ONE32 = "1.0000000000000000000000000000000"
TWO32 = "2.0000000000000000000000000000000"


@pytest.fixture
def cbits(bits):
    def parts(z):
        assert type(z.real()) is Float128 and type(z.imag()) is Float128
        return bits(z.real()), bits(z.imag())
    return parts


class WithFloat:
    def __float__(self):
        return 2.0


# ---- constructors -------------------------------------------------------------

@pytest.mark.parametrize("args, kwargs, re, im", [
    ((), {}, ZERO, ZERO),
    ((0.0,), {}, ZERO, ZERO),
    ((-0.0, -0.0), {}, NEG_ZERO, NEG_ZERO),
    ((1.0,), {}, ONE, ZERO),
    ((1, 2), {}, ONE, TWO),                 # ints in the converting round
    ((True, WithFloat()), {}, ONE, TWO),
    ((), {"real": 1.0, "imag": 2.0}, ONE, TWO),
    ((1.0,), {"imag": 2.0}, ONE, TWO),
    ((), {"imag": -2.0, "real": 1.0}, ONE, MINUS_TWO),
    ((), {"real": 3}, THREE, ZERO),
    ((Float128(3.0),), {}, THREE, ZERO),     # imag defaults to a Float128 zero
    ((Float128(1.0), Float128(2.0)), {}, ONE, TWO),
    ((), {"real": Float128(1.0), "imag": Float128(2.0)}, ONE, TWO),
    ((Float128(1.0),), {"imag": Float128(-2.0)}, ONE, MINUS_TWO),
    # Float128 parts keep their low words
    ((Float128("0.1"), Float128("0.1")), {}, TENTH, TENTH),
])
def test_constructor(args, kwargs, re, im, cbits):
    assert cbits(Complex128(*args, **kwargs)) == (re, im)


@pytest.mark.parametrize("args, kwargs", [
    ((Float128(1.0), 2.0), {}),
    ((1.0, Float128(2.0)), {}),
    ((1 + 2j,), {}),
    ((1.0, 1j), {}),
    ((Complex128(1.0, 2.0),), {}),
    (("1",), {}),
    ((None,), {}),
    ((1.0, 2.0, 3.0), {}),
    ((10**400,), {}),
    ((), {"real": 1.0, "img": 2.0}),
    ((), {"imag": 2.0}),
    ((), {"real": Float128(1.0), "imag": 2.0}),
])
def test_constructor_type_error(args, kwargs):
    with pytest.raises(TypeError) as info:
        Complex128(*args, **kwargs)
    assert str(info.value).startswith(
        "__init__(): incompatible constructor arguments. The following argument types are "
        "supported:")


def test_constructor_overloads_in_order():
    doc = Complex128.__init__.__doc__
    first = doc.index("1. __init__(self: tandra.Complex128) -> None")
    second = doc.index(
        "2. __init__(self: tandra.Complex128, real: typing.SupportsFloat | typing.SupportsIndex, "
        "imag: typing.SupportsFloat | typing.SupportsIndex = 0.0) -> None")
    third = doc.index(
        "3. __init__(self: tandra.Complex128, real: tandra.Float128, "
        "imag: tandra.Float128 = Float128()) -> None")
    assert first < second < third


# ---- parts and text -----------------------------------------------------------

def test_parts_are_methods_returning_new_objects():
    z = Complex128(1.0, 2.0)
    assert callable(z.real) and callable(z.imag)
    assert not isinstance(z.real, Float128)
    r = z.real()
    assert r is not z.real()
    r += Float128(10.0)
    assert z.real().extract() == (1.0, 0.0)
    assert z.imag().extract() == (2.0, 0.0)


def test_extract():
    z = Complex128(Float128("0.1"), Float128(-2.0))
    (re_hi, re_lo), (im_hi, im_lo) = z.extract()
    assert (re_hi, re_lo) == Float128("0.1").extract()
    assert (im_hi, im_lo) == (-2.0, 0.0)
    assert all(type(d) is float for d in (re_hi, re_lo, im_hi, im_lo))


@pytest.mark.parametrize("z, text", [
    (Complex128(), f"{Z32} + {Z32}i"),
    (Complex128(0.0), f"{Z32} + {Z32}i"),
    (Complex128(1.0, -2.0), f"{ONE32} - {TWO32}i"),
    (Complex128(-1.0, 2.0), f"-{ONE32} + {TWO32}i"),
    (Complex128(1.0, -0.0), f"{ONE32} + {Z32}i"),       # -0 is not below zero
    (Complex128(float("nan"), float("nan")), "nan + nani"),
    (Complex128(float("inf"), float("-inf")), "inf - infi"),
    (Complex128(Float128("0.1"), Float128("-0.1")),
     "0.1000000000000000000000000000000 - 0.1000000000000000000000000000000i"),
])
def test_text(z, text):
    assert z.to_string() == text
    assert str(z) == text
    assert repr(z) == text


@pytest.mark.parametrize("digits", [1, 5, 32, 60, 0, 1000])
def test_to_string_digits_joins_the_parts(digits):
    re, im = Float128("0.1"), Float128(-2.0) / Float128(3.0)
    z = Complex128(re, im)
    assert z.to_string(digits) == (
        f"{re.to_string(digits)} - {(Float128(0.0) - im).to_string(digits)}i")
    assert Complex128(1.0, 2.0).to_string(32) == Complex128(1.0, 2.0).to_string()


# ---- operators ----------------------------------------------------------------

X = (1.0, 2.0)
Y = (3.0, -4.0)


def make(parts):
    return Complex128(*parts)


OPS = [
    # bits from the C++ class-layer operators
    (operator.add, operator.iadd, X, Y,
     (("4010000000000000", "0000000000000000"), MINUS_TWO)),
    (operator.sub, operator.isub, X, Y,
     (MINUS_TWO, ("4018000000000000", "0000000000000000"))),
    (operator.mul, operator.imul, X, Y,
     (("4026000000000000", "0000000000000000"), TWO)),
    (operator.truediv, operator.itruediv, X, Y,
     (("bfc999999999999a", "3c6999999999999a"), ("3fd999999999999a", "bc7999999999999a"))),
    # the other way round: the quotient is not the reciprocal
    (operator.truediv, operator.itruediv, Y, X,
     (("bff0000000000000", "0000000000000000"), MINUS_TWO)),
]


@pytest.mark.parametrize("op, iop, a, b, expected", OPS)
def test_operator(op, iop, a, b, expected, cbits):
    x, y = make(a), make(b)
    r = op(x, y)
    assert type(r) is Complex128 and r is not x and r is not y
    assert cbits(r) == expected
    assert x.extract() == make(a).extract() and y.extract() == make(b).extract()
    same = x
    x = iop(x, y)
    assert x is same
    assert cbits(same) == expected


def test_product_is_commutative_bit_for_bit():
    a = Complex128(Float128("0.1"), Float128(1.0) / Float128(3.0))
    b = Complex128(Float128(2.0) / Float128(7.0), Float128("-1.7"))
    assert (a * b).extract() == (b * a).extract()


def test_inplace_is_seen_through_every_name():
    x = Complex128(1.0, 1.0)
    y = x
    x *= Complex128(0.0, 1.0)
    assert y is x and y.extract() == ((-1.0, 0.0), (1.0, 0.0))


FOREIGN = [1.0, 1, True, 1 + 2j, Float128(1.0), None, object()]


@pytest.mark.parametrize("op", [operator.add, operator.sub, operator.mul, operator.truediv])
@pytest.mark.parametrize("other", FOREIGN, ids=lambda o: type(o).__name__)
def test_foreign_operand(op, other):
    z = Complex128(1.0, 2.0)
    with pytest.raises(TypeError, match="unsupported operand type"):
        op(z, other)
    with pytest.raises(TypeError, match="unsupported operand type"):
        op(other, z)


@pytest.mark.parametrize("iop", [operator.iadd, operator.isub, operator.imul,
                                 operator.itruediv])
@pytest.mark.parametrize("other", FOREIGN, ids=lambda o: type(o).__name__)
def test_foreign_operand_inplace(iop, other):
    z = Complex128(1.0, 2.0)
    with pytest.raises(TypeError, match="unsupported operand type"):
        iop(z, other)
    assert z.extract() == ((1.0, 0.0), (2.0, 0.0))


class Reflected:
    def __radd__(self, other):
        return ("radd", type(other).__name__)


def test_foreign_reflected_operator_is_used():
    z = Complex128(1.0, 2.0)
    assert z + Reflected() == ("radd", "Complex128")
    w = z
    w += Reflected()
    assert w == ("radd", "Complex128") and z.extract() == ((1.0, 0.0), (2.0, 0.0))


class Sub(Complex128):
    pass


class SubWithReflected(Complex128):
    def __rmul__(self, other):
        return "sub-rmul"


@pytest.mark.parametrize("left, right", [(Complex128, Sub), (Sub, Complex128), (Sub, Sub)])
def test_subclass_operands(left, right):
    r = left(1.0, 2.0) * right(3.0, -4.0)
    assert type(r) is Complex128 and r.extract() == ((11.0, 0.0), (2.0, 0.0))
    x = left(1.0, 2.0)
    y = x
    x -= right(1.0, 1.0)
    assert x is y and type(y) is left and y.extract() == ((0.0, 0.0), (1.0, 0.0))


def test_subclass_reflected_goes_first():
    assert Complex128(1.0) * SubWithReflected(2.0) == "sub-rmul"
    assert (Complex128(1.0) + SubWithReflected(2.0)).extract() == ((3.0, 0.0), (0.0, 0.0))


@pytest.mark.parametrize("x", [1.0, float("inf"), float("nan")])
def test_division_by_zero_does_not_raise(x):
    r = Complex128(x, 1.0) / Complex128()
    assert type(r) is Complex128
    assert any(math.isnan(d) or math.isinf(d) for pair in r.extract() for d in pair)


# ---- what is not bound --------------------------------------------------------

def test_comparison_is_identity():
    a, b = Complex128(1.0, 2.0), Complex128(1.0, 2.0)
    assert a == a and not (a == b) and a != b
    assert Complex128() != 0 and not (Complex128() == 0j)
    with pytest.raises(TypeError):
        a < b  # noqa: B015
    assert hash(a) == object.__hash__(a)
    assert len({a, b, a}) == 2


@pytest.mark.parametrize("call", [
    operator.neg, operator.pos, abs, complex, float, int,
    lambda z: z ** Complex128(2.0),
])
def test_unbound_operations(call):
    with pytest.raises(TypeError):
        call(Complex128(1.0, 2.0))


def test_no_reflected_or_comparison_members():
    members = vars(Complex128)
    for name in ("__radd__", "__rsub__", "__rmul__", "__rtruediv__", "__neg__", "__eq__",
                 "__lt__", "__abs__", "__complex__", "__pow__"):
        assert name not in members
    assert Complex128.__hash__ is not None


def test_float128_and_complex128_do_not_mix():
    with pytest.raises(TypeError):
        Complex128(1.0) + Float128(1.0)
    with pytest.raises(TypeError):
        Float128(1.0) * Complex128(1.0)
    assert not (Complex128(1.0) == Float128(1.0))


def test_uninitialised_instance_does_not_crash():
    # __new__ without __init__ holds no constructed value; pybind11 gives it
    # storage on first use.  Whatever it reads, nothing may crash.
    z = Complex128.__new__(Complex128)
    for use in (lambda: z + Complex128(), lambda: Complex128() / z, lambda: z.to_string(),
                lambda: z.real(), lambda: z.extract(), lambda: tandra.sin(z),
                lambda: tandra.abs(z)):
        try:
            use()
        except TypeError:
            pass
    z *= Complex128()
