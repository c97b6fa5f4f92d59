"""Values as Python data: read-only constants, pickle and copy, from_hi_lo, __version__."""

import copy
import operator
import pathlib
import pickle
import random
import re
import struct

import pytest

import tandra
from tandra import Complex128, Float128

CONSTANTS = ["pi", "e", "sqrt2", "ln2"]
IN_PLACE = [operator.iadd, operator.isub, operator.imul, operator.itruediv]
PLAIN = {operator.iadd: operator.add, operator.isub: operator.sub,
         operator.imul: operator.mul, operator.itruediv: operator.truediv}


def from_bits(hi, lo):
    word = lambda b: struct.unpack("<d", struct.pack("<Q", b))[0]
    return Float128.from_hi_lo(word(hi), word(lo))


# ---- the constants are read-only ------------------------------------------------

class Sub(Float128):
    """A subclass operand takes the members' way instead of the lean slots."""


@pytest.mark.parametrize("name", CONSTANTS)
@pytest.mark.parametrize("op", IN_PLACE, ids=lambda op: op.__name__)
@pytest.mark.parametrize("operand", [Float128(3.0), Sub(3.0)], ids=["Float128", "subclass"])
def test_constant_survives_in_place_operators(name, op, operand, bits):
    const = getattr(tandra, name)
    before = bits(const)
    local = const
    result = op(local, operand)              # local op= operand
    assert result is not const
    assert bits(result) == bits(PLAIN[op](const, operand))
    assert bits(const) == before and getattr(tandra, name) is const


def test_constant_survives_every_kind_of_name(bits):
    from tandra import pi                    # bound before the changes below
    before = bits(tandra.pi)
    p = tandra.pi
    p += Float128(1.0)
    box = [tandra.pi]
    box[0] -= Float128(1.0)
    holder = type("Holder", (), {})()
    holder.c = tandra.pi
    holder.c *= Float128(2.0)
    direct = tandra.pi.__itruediv__(Float128(2.0))
    assert bits(pi) == bits(tandra.pi) == before
    assert pi is tandra.pi
    assert bits(p) == bits(tandra.pi + Float128(1.0))
    assert bits(box[0]) == bits(tandra.pi - Float128(1.0))
    assert bits(holder.c) == bits(tandra.pi * Float128(2.0))
    assert bits(direct) == bits(tandra.pi / Float128(2.0))


def test_module_attribute_in_place_rebinds_it_only(bits):
    original = tandra.e
    try:
        tandra.e += Float128(1.0)            # rebinds tandra.e to a new object
        assert tandra.e is not original
        assert bits(tandra.e) == bits(original + Float128(1.0))
    finally:
        tandra.e = original
    assert bits(original) == ("4005bf0a8b145769", "3ca4d57ee2b1013a")


@pytest.mark.parametrize("op", IN_PLACE, ids=lambda op: op.__name__)
def test_other_objects_change_in_place(op, bits):
    x = Float128(5.0)
    alias = x
    expected = bits(PLAIN[op](Float128(5.0), Float128(2.0)))
    assert op(x, Float128(2.0)) is alias
    assert bits(alias) == expected
    c = copy.copy(tandra.pi)                 # a copy of a constant is an ordinary value
    assert op(c, Float128(2.0)) is c


# ---- pickle and copy ------------------------------------------------------------

SPECIAL_WORDS = [
    (0x0000000000000000, 0x0000000000000000),
    (0x8000000000000000, 0x8000000000000000),   # -0.0 in both words
    (0x7ff8000000000000, 0x0000000000000000),
    (0xfff8000000000123, 0x4014000000000000),   # nan with sign and payload, and a low word
    (0x7ff0000000000001, 0x0000000000000000),   # signalling nan
    (0x7ff0000000000000, 0x7ff8000000000000),   # inf with a nan low word
    (0xfff0000000000000, 0x8000000000000000),
    (0x3ff0000000000000, 0x3ff0000000000000),   # (1, 1): out of normal form
    (0x0000000000000000, 0x0000000000000001),   # (0, smallest subnormal)
    (0x7fefffffffffffff, 0x7c9fffffffffffff),
    (0x400921fb54442d18, 0x3ca1a62633145c07),
]


def _random_words(n):
    rng = random.Random(106)
    return [(rng.getrandbits(64), rng.getrandbits(64)) for _ in range(n)]


def _hex(words):
    return tuple(f"{w:016x}" for w in words)


@pytest.mark.parametrize("protocol", range(2, pickle.HIGHEST_PROTOCOL + 1))
def test_pickle_float128_bit_exact(protocol, bits):
    for words in SPECIAL_WORDS + _random_words(200):
        x = from_bits(*words)
        y = pickle.loads(pickle.dumps(x, protocol=protocol))
        assert type(y) is Float128 and y is not x
        assert bits(y) == _hex(words)


@pytest.mark.parametrize("protocol", range(2, pickle.HIGHEST_PROTOCOL + 1))
def test_pickle_complex128_bit_exact(protocol, bits):
    words = SPECIAL_WORDS + _random_words(100)
    for a, b in zip(words, reversed(words)):
        z = Complex128(from_bits(*a), from_bits(*b))
        w = pickle.loads(pickle.dumps(z, protocol=protocol))
        assert type(w) is Complex128
        assert (bits(w.real()), bits(w.imag())) == (_hex(a), _hex(b))


@pytest.mark.parametrize("duplicate", [copy.copy, copy.deepcopy])
def test_copies_are_new_objects_with_every_bit(duplicate, bits):
    for words in SPECIAL_WORDS:
        x = from_bits(*words)
        y = duplicate(x)
        assert y is not x and bits(y) == _hex(words)
        z = duplicate(Complex128(x, -x))
        assert (bits(z.real()), bits(z.imag())) == (_hex(words), bits(-x))
    x = Float128(1.0)
    y = duplicate(x)
    y += Float128(1.0)
    assert x.extract() == (1.0, 0.0)
    if duplicate is copy.deepcopy:
        nested = duplicate([tandra.pi, {"z": Complex128(1.0, 2.0)}])
        assert nested[0] is not tandra.pi and nested[0].extract() == tandra.pi.extract()
        assert nested[1]["z"].extract() == ((1.0, 0.0), (2.0, 0.0))


def test_copy_of_a_constant_and_bad_state():
    assert pickle.loads(pickle.dumps(tandra.pi)).extract() == tandra.pi.extract()
    for state in [(1.0,), (1.0, 2.0, 3.0), ("1", 0.0), (1, 0.0), (None, None)]:
        with pytest.raises(TypeError, match=r"^Float128 state must be a \(hi, lo\) pair of floats$"):
            Float128.__new__(Float128).__setstate__(state)
    for state in [((1.0, 0.0),), ((1.0, 0.0), (2.0,)), ((1.0, 0.0), 2.0)]:
        with pytest.raises(TypeError, match=r"state must be a"):
            Complex128.__new__(Complex128).__setstate__(state)


# ---- from_hi_lo and __version__ ----------------------------------------------------

@pytest.mark.parametrize("words", SPECIAL_WORDS, ids=lambda w: "%016x_%016x" % w)
def test_from_hi_lo_is_the_inverse_of_extract(words, bits):
    x = from_bits(*words)
    assert bits(x) == _hex(words)
    assert bits(Float128.from_hi_lo(*x.extract())) == _hex(words)


def test_from_hi_lo_arguments(bits):
    assert bits(Float128.from_hi_lo(lo=1.0, hi=3)) == ("4008000000000000", "3ff0000000000000")
    for args in [("1", 0.0), (None, 0.0), (1.0,), (Float128(1.0), 0.0), (10**400, 0.0)]:
        with pytest.raises(TypeError):
            Float128.from_hi_lo(*args)


def test_version_is_the_package_version():
    cmake = pathlib.Path(__file__).parents[2] / "CMakeLists.txt"
    declared = re.search(r"project\(tandra\s+VERSION\s+([0-9.]+)", cmake.read_text()).group(1)
    assert tandra.__version__ == declared
