"""Float128 as a Python user sees it: constructors, operators, text."""

import fractions
import math
import operator

import pytest

import tandra
from tandra import Float128

ZERO = "0000000000000000"
NEG_ZERO = "8000000000000000"


class WithFloat:
    def __float__(self):
        return 2.5


class WithIndex:
    def __index__(self):
        return 7


class FloatSub(float):
    pass


# ---- constructors -----------------------------------------------------------

@pytest.mark.parametrize("args, hi, lo", [
    ((), ZERO, ZERO),
    ((-0.0,), NEG_ZERO, ZERO),
    ((1.5,), "3ff8000000000000", ZERO),
    # the float constructor keeps the double: 0.1 is the binary64 0.1, lo 0
    ((0.1,), "3fb999999999999a", ZERO),
    ((FloatSub(0.5),), "3fe0000000000000", ZERO),
    # ints, bools and __float__/__index__ objects convert through float(),
    # which rounds to a double first
    ((3,), "4008000000000000", ZERO),
    ((2**53 + 1,), "4340000000000000", ZERO),
    ((True,), "3ff0000000000000", ZERO),
    ((WithFloat(),), "4004000000000000", ZERO),
    ((WithIndex(),), "401c000000000000", ZERO),
    ((float("inf"),), "7ff0000000000000", ZERO),
    ((float("-inf"),), "fff0000000000000", ZERO),
])
def test_constructor_from_number(args, hi, lo, bits):
    assert bits(Float128(*args)) == (hi, lo)


@pytest.mark.parametrize("text, hi, lo", [
    ("3", "4008000000000000", ZERO),
    (b"0.5", "3fe0000000000000", ZERO),
    (bytearray(b"0.5"), "3fe0000000000000", ZERO),
    (b"-2", "c000000000000000", ZERO),
])  # text that is not a number: test_text_constructor.py
def test_constructor_from_text(text, hi, lo, bits):
    assert bits(Float128(text)) == (hi, lo)


def test_constructor_from_text_keeps_digits_beyond_a_double(bits):
    # "0.1" read as text carries the low word that the float 0.1 lacks
    hi, lo = Float128("0.1").extract()
    assert hi == 0.1 and lo != 0.0
    assert fractions.Fraction(hi) + fractions.Fraction(lo) != fractions.Fraction(0.1)


def test_constructor_from_nan_text_and_float():
    assert math.isnan(Float128(float("nan")).extract()[0])
    assert math.isnan(Float128("nan").extract()[0])


@pytest.mark.parametrize("args, kwargs", [
    ((10**400,), {}),              # the int does not fit a double
    ((Float128(1.0),), {}),        # no constructor takes a Float128
    ((None,), {}),
    ((1 + 2j,), {}),
    (([1.0],), {}),
    ((1.0, 2.0), {}),
    ((), {"x": 1.0}),              # parameters have no names
    ((), {"s": "1"}),
])
def test_constructor_type_error(args, kwargs):
    with pytest.raises(TypeError) as info:
        Float128(*args, **kwargs)
    message = str(info.value)
    assert message.startswith("__init__(): incompatible constructor arguments. "
                              "The following argument types are supported:")
    assert "Invoked with: " in message


# ---- methods ------------------------------------------------------------------

@pytest.mark.parametrize("name, args", [
    ("to_string", ("32",)),
    ("to_string", (1.5,)),
    ("to_string", (10**30,)),      # beyond int
    ("to_string", (1, 2)),
    ("extract", (1,)),
])
def test_method_type_error(name, args):
    with pytest.raises(TypeError) as info:
        getattr(Float128(1.0), name)(*args)
    assert str(info.value).startswith(f"{name}(): incompatible function arguments. "
                                      "The following argument types are supported:")


def test_extract_returns_the_two_words(bits):
    hi, lo = tandra.pi.extract()
    assert type(hi) is float and type(lo) is float
    assert bits(tandra.pi) == ("400921fb54442d18", "3ca1a62633145c07")


# ---- arithmetic -----------------------------------------------------------------

BINARY = [operator.add, operator.sub, operator.mul, operator.truediv]
INPLACE = [operator.iadd, operator.isub, operator.imul, operator.itruediv]


@pytest.mark.parametrize("op, hi, lo", [
    (operator.add, "4022000000000000", ZERO),             # 7 + 2
    (operator.sub, "4014000000000000", ZERO),             # 7 - 2
    (operator.mul, "402c000000000000", ZERO),             # 7 * 2
    (operator.truediv, "400c000000000000", ZERO),         # 7 / 2
])
def test_binary_operators(op, hi, lo, bits):
    a, b = Float128(7.0), Float128(2.0)
    r = op(a, b)
    assert type(r) is Float128 and r is not a and r is not b
    assert bits(r) == (hi, lo)
    assert bits(a) == ("401c000000000000", ZERO) and bits(b) == ("4000000000000000", ZERO)


def test_division_carries_the_low_word(bits):
    # 1/3 to 106 bits: hi = fl(1/3), lo = fl(1/3 - hi)
    assert bits(Float128(1.0) / Float128(3.0)) == ("3fd5555555555555", "3c75555555555555")
    assert Float128(1.0) / Float128(3.0) * Float128(3.0) == Float128(1.0)


def test_negation(bits):
    assert bits(-Float128(1.5)) == ("bff8000000000000", NEG_ZERO)
    z = -Float128(0.0)
    assert bits(z)[0] == NEG_ZERO
    assert str(z).startswith("-")


@pytest.mark.parametrize("op", BINARY + INPLACE)
@pytest.mark.parametrize("other", [1.0, 2, True, None, 1 + 0j, fractions.Fraction(1, 2)])
def test_foreign_operand_raises_type_error(op, other):
    x = Float128(2.0)
    with pytest.raises(TypeError, match="unsupported operand type"):
        op(x, other)
    with pytest.raises(TypeError, match="unsupported operand type"):
        op(other, x)
    assert x.extract() == (2.0, 0.0)


@pytest.mark.parametrize("name", ["__add__", "__sub__", "__mul__", "__truediv__",
                                  "__iadd__", "__isub__", "__imul__", "__itruediv__",
                                  "__eq__", "__ne__", "__lt__", "__le__", "__gt__", "__ge__"])
def test_operator_member_returns_not_implemented(name):
    assert getattr(Float128(1.0), name)(1.0) is NotImplemented


@pytest.mark.parametrize("iop, op", list(zip(INPLACE, BINARY)))
def test_inplace_changes_the_object_itself(iop, op, bits):
    x = Float128(1.0)
    y = x                      # a second name for the same object
    b = Float128(3.0)
    expected = bits(op(Float128(1.0), b))
    x = iop(x, b)
    assert x is y
    assert bits(y) == expected
    assert bits(b) == ("4008000000000000", ZERO)


def test_inplace_with_itself(bits):
    x = Float128(1.5)
    y = x
    x += x
    assert x is y and bits(y) == ("4008000000000000", ZERO)


def test_inplace_on_a_container_element():
    values = [Float128(1.0)]
    alias = values[0]
    values[0] *= Float128(4.0)
    assert values[0] is alias and alias == Float128(4.0)


# ---- comparison -----------------------------------------------------------------

NAN = float("nan")


@pytest.mark.parametrize("a, b, expected", [
    # a, b, (==, !=, <, <=, >, >=)
    (1.0, 2.0, (False, True, True, True, False, False)),
    (2.0, 1.0, (False, True, False, False, True, True)),
    (1.0, 1.0, (True, False, False, True, False, True)),
    (-0.0, 0.0, (True, False, False, True, False, True)),
    (NAN, NAN, (False, True, False, False, False, False)),
    (NAN, 1.0, (False, True, False, False, False, False)),
    (float("-inf"), float("inf"), (False, True, True, True, False, False)),
])
def test_comparisons(a, b, expected):
    x, y = Float128(a), Float128(b)
    got = (x == y, x != y, x < y, x <= y, x > y, x >= y)
    assert got == expected
    assert all(type(v) is bool for v in got)


def test_comparison_sees_the_low_word():
    third = Float128(1.0) / Float128(3.0)
    hi_only = Float128(third.extract()[0])
    assert third > hi_only and hi_only < third and third != hi_only


@pytest.mark.parametrize("other", [1.0, 1, "1", None])
def test_equality_with_foreign_is_identity(other):
    x = Float128(1.0)
    assert (x == other) is False
    assert (x != other) is True
    assert (other == x) is False


@pytest.mark.parametrize("op", [operator.lt, operator.le, operator.gt, operator.ge])
def test_ordering_with_foreign_raises(op):
    with pytest.raises(TypeError, match="not supported between instances"):
        op(Float128(1.0), 1.0)
    with pytest.raises(TypeError, match="not supported between instances"):
        op(1.0, Float128(1.0))


def test_unhashable():
    assert Float128.__hash__ is None
    with pytest.raises(TypeError, match="unhashable type"):
        hash(Float128(1.0))
    with pytest.raises(TypeError):
        {Float128(1.0)}


# ---- what is deliberately not there ------------------------------------------------

@pytest.mark.parametrize("name", ["__radd__", "__rsub__", "__rmul__", "__rtruediv__",
                                  "__pos__", "__abs__", "__float__", "__int__", "__index__",
                                  "__bool__", "__pow__", "__complex__", "__round__"])
def test_member_not_bound(name):
    assert not hasattr(Float128, name)


@pytest.mark.parametrize("conv", [float, int, complex, abs, operator.pos, operator.index])
def test_no_conversions(conv):
    with pytest.raises(TypeError):
        conv(Float128(1.0))


def test_pow_is_not_an_operator():
    with pytest.raises(TypeError):
        Float128(2.0) ** Float128(2.0)


# ---- text ---------------------------------------------------------------------------

@pytest.mark.parametrize("value", [0.0, 1.0, -2.5, 1e300, 5e-324, float("inf"), float("-inf"),
                                   float("nan")])
def test_str_and_repr_wrap_to_string(value):
    x = Float128(value)
    text = x.to_string()
    assert type(text) is str
    assert str(x) == text
    assert repr(x) == f"Float128('{text}')"


@pytest.mark.parametrize("value, text", [
    (float("nan"), "nan"),
    (float("inf"), "inf"),
    (float("-inf"), "-inf"),
])
def test_special_value_text(value, text):
    assert str(Float128(value)) == text


@pytest.mark.parametrize("make, text", [
    (lambda: Float128(), "0.0000000000000000000000000000000"),
    (lambda: Float128(1.0), "1.0000000000000000000000000000000"),
])
def test_32_digit_text(make, text):
    assert str(make()) == text
    assert repr(make()) == f"Float128('{text}')"


def test_to_string_digits_default_is_32():
    x = tandra.pi
    assert x.to_string(32) == x.to_string()


@pytest.mark.parametrize("digits, clamped", [(0, 1), (-5, 1), (61, 60), (1000, 60),
                                             (-(2**31), 1), (2**31 - 1, 60)])
def test_to_string_digits_clamped(digits, clamped):
    x = tandra.pi
    assert x.to_string(digits) == x.to_string(clamped)


def test_to_string_digits_vary():
    x = tandra.pi
    texts = [x.to_string(d) for d in (1, 10, 32, 60)]
    assert len(set(texts)) == 4
