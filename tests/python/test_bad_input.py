"""Hostile arguments: a value, TypeError or (text) ValueError, never another exception or a crash."""

import operator

import pytest

from tandra import Float128

BIG = 10 * 1024 * 1024


def _value_or_error(make):
    try:
        x = make()
    except (TypeError, ValueError):
        return None
    assert type(x) is Float128
    hi, lo = x.extract()
    assert type(hi) is float and type(lo) is float
    assert type(x.to_string()) is str
    return x


@pytest.mark.parametrize("text", [
    "\x00",
    "\x001",
    "1\x00\x00\x00",
    b"\x00\x00",
    "ü",
    "1.5ü",
    "日本語",
    "１２３",                 # full-width digits are not decimal digits here
    "\U0001f600",
    "\ud800",                 # lone surrogate: cannot be UTF-8 encoded
    "-\u0661",                # Arabic-Indic digit one
    b"\xff\xfe\xfd",
    bytearray(b"\x80" * 16),
    "nan" + "\x00" * 8,
    " " * 64 + "1",
])
def test_odd_text(text):
    _value_or_error(lambda: Float128(text))


@pytest.mark.parametrize("make_text", [
    lambda: "1" * BIG,
    lambda: "0." + "0" * BIG + "1",
    lambda: "9" * BIG + "e-" + "9" * 1000,
    lambda: "1e" + "9" * BIG,
    lambda: "1e-" + "9" * BIG,
    lambda: "-" * BIG,
    lambda: " " * BIG,
    lambda: "é" * (BIG // 2),
    lambda: b"7" * BIG,
    lambda: bytearray(b"." * BIG),
    lambda: "1" + "\x00" * BIG,
], ids=["ones", "tiny", "nines_neg_exp", "huge_exp", "huge_neg_exp", "minus", "spaces",
        "non_ascii", "bytes", "bytearray", "nuls"])
def test_huge_text(make_text):
    text = make_text()
    _value_or_error(lambda: Float128(text))


def test_lone_surrogate_is_not_a_number():
    with pytest.raises(ValueError, match=r"^could not convert string to Float128: '\\ud800'$"):
        Float128("\ud800")


WRONG = [None, 1 + 2j, [1.0], (1.0,), {}, object(), memoryview(b"1"), Float128, 10**400,
         float, ...]


@pytest.mark.parametrize("arg", WRONG, ids=repr)
def test_wrong_constructor_argument(arg):
    with pytest.raises(TypeError):
        Float128(arg)


@pytest.mark.parametrize("arg", WRONG + [1.0, 1, "1", True], ids=repr)
@pytest.mark.parametrize("op", [operator.add, operator.sub, operator.mul, operator.truediv,
                                operator.iadd, operator.isub, operator.imul,
                                operator.itruediv, operator.lt, operator.le, operator.gt,
                                operator.ge],
                         ids=lambda op: op.__name__)
def test_wrong_operand(op, arg):
    x = Float128(1.0)
    with pytest.raises(TypeError):
        op(x, arg)
    with pytest.raises(TypeError):
        op(arg, x)
    assert x.extract() == (1.0, 0.0)


@pytest.mark.parametrize("arg", WRONG + [1.5, "3", 2**64], ids=repr)
def test_wrong_digits(arg):
    with pytest.raises(TypeError):
        Float128(1.0).to_string(arg)


@pytest.mark.parametrize("call", [
    lambda: Float128(1.0).extract(1),
    lambda: Float128(1.0).to_string(1, 2),
    lambda: Float128.to_string(1.0),
    lambda: Float128.extract("1"),
    lambda: Float128.__repr__(1.0),
    lambda: Float128.__str__(None),
], ids=["extract_arg", "to_string_two", "to_string_self", "extract_self", "repr_self",
        "str_self"])
def test_wrong_method_call(call):
    with pytest.raises(TypeError):
        call()


def test_uninitialised_instance_does_not_crash():
    # __new__ without __init__ holds no constructed value (pybind11 allocates
    # its storage on first use); using it must not crash.
    x = Float128.__new__(Float128)
    for use in (lambda: x + Float128(1.0), lambda: Float128(1.0) + x, lambda: -x,
                lambda: x.to_string(), lambda: x < Float128(1.0), lambda: x.extract()):
        try:
            use()
        except TypeError:
            pass
