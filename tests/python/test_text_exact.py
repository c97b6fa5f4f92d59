"""Exact decimal text from Python: Float128/Complex128.to_string_exact,
to_string_shortest and the strict, correctly rounded from_string_exact."""

import random
import struct

import pytest

import tandra
from tandra import Complex128, Float128


def float128_bits(x):
    """(hi, lo) of a Float128 as hex bit patterns."""
    hi, lo = x.extract()
    return tuple(struct.pack(">d", w).hex() for w in (hi, lo))


@pytest.mark.parametrize("text,digits,want", [
    ("0.7", 40, "7.000000000000000000000000000000024651903e-1"),
    ("0.7", 34, "7.000000000000000000000000000000025e-1"),    # rounded, not cut
    ("-2.5", 1, "-2e+0"),                                      # a tie, to even
    ("1e400", 5, "inf"),
])
def test_to_string_exact(text, digits, want):
    assert Float128.from_string_exact(text).to_string_exact(digits) == want


def test_shortest_round_trip():
    rng = random.Random(18)
    for _ in range(2000):
        hi = rng.uniform(1, 2) * 2.0 ** rng.randint(-1000, 1000) * rng.choice([1, -1])
        lo = rng.uniform(-0.5, 0.5) * 2.0 ** (hi.hex().count("p") and int(hi.hex().split("p")[1]) - 52)
        s = hi + lo
        x = Float128.from_hi_lo(s, (lo - (s - hi)) or 0.0)
        y = Float128.from_string_exact(x.to_string_shortest())
        assert float128_bits(y) == float128_bits(x), x.to_string_shortest()
    assert Float128.from_string_exact("0.1").to_string_shortest() == "1e-1"
    assert Float128(0.1).to_string_shortest() == "1.000000000000000055511151231257827021181583404541015625e-1"


@pytest.mark.parametrize("text,hi,lo", [
    ("0.1", "3fb999999999999a", "bc5999999999999a"),
    ("  0.7\n", "3fe6666666666666", "3c8999999999999a"),
    (b"1e23", "44b52d02c7e14af6", "4160000000000000"),
    (bytearray(b"-0"), "8000000000000000", "0000000000000000"),
    ("Infinity", "7ff0000000000000", "0000000000000000"),
    ("1" + "0" * 5000 + "e-5000", "3ff0000000000000", "0000000000000000"),
])
def test_from_string_exact(text, hi, lo):
    assert float128_bits(Float128.from_string_exact(text)) == (hi, lo)


@pytest.mark.parametrize("text", ["", " ", "abc", "1e", "1e+", "1.5x", "1 2", "--1", "1_000", "0x10",
                                  "\u0661", "1\x002", "nanx"])
def test_from_string_exact_rejects(text):
    with pytest.raises(ValueError):
        Float128.from_string_exact(text)
    with pytest.raises(ValueError):
        Complex128.from_string_exact(text)


def test_from_string_exact_type_and_digits_errors():
    with pytest.raises(TypeError):
        Float128.from_string_exact(1.5)
    with pytest.raises(ValueError):
        Float128(1.0).to_string_exact(0)


def test_complex():
    z = Complex128.from_string_exact("0.1 - 0.7i")
    assert z.to_string_shortest() == "1e-1 - 7e-1i"
    assert z.to_string_exact(3) == "1.00e-1 - 7.00e-1i"
    assert float128_bits(z.imag()) == ("bfe6666666666666", "bc8999999999999a")
    w = Complex128.from_string_exact(z.to_string_shortest())
    assert w.extract() == z.extract()
    assert Complex128.from_string_exact("2.5i").extract() == ((0.0, 0.0), (2.5, 0.0))
    assert Complex128.from_string_exact(" 3 ").extract() == ((3.0, 0.0), (0.0, 0.0))
    with pytest.raises(ValueError):
        Complex128.from_string_exact("1 + 2")


def test_str_and_repr_unchanged():
    x = Float128.from_string_exact("0.1")
    assert str(x) == "0.1000000000000000000000000000000"
