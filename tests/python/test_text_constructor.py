"""Float128(text): one number, with optional white space around it, or ValueError."""

import random

import pytest

from tandra import Float128

ZERO = "0000000000000000"


@pytest.mark.parametrize("text", [
    "abc", "", "12abc", "1.2.3", "1_000", "0x10",
    " ", "\t\n", "+", "-", ".", "-.", "e5", ".e5", "+-1", "--1",
    "1e", "1e+", "1e-", "1E", "1e5x", "1.5e10 x", "1 2", "1,5", "1e5.5", "1ee5",
    "nanx", "na", "in", "infinit", "infinityy", "-nan(1)", "inf inf",
    "\x00", "1\x00", "\x001", "1\x002", "nan\x00",
    "\u0661", "1\u0662", "\uff11", "\U0001d7d9",    # digits of other scripts
    "1\u20032",                                     # white space inside
    "\ud800", "1\udfff",                            # lone surrogates
    "1.5\u00fc",
    b"", b"abc", b"1\x00", b"\xff", b"1 2", b"\x1c1",  # \x1c is str white space only
    bytearray(b"1e"), bytearray(b"\x85"),
])
def test_text_that_is_not_one_number_raises(text):
    with pytest.raises(ValueError) as info:
        Float128(text)
    assert str(info.value) == f"could not convert string to Float128: {text!r}"


@pytest.mark.parametrize("text, hi, lo", [
    (" 1", "3ff0000000000000", ZERO),
    ("+.5", "3fe0000000000000", ZERO),
    ("1.", "3ff0000000000000", ZERO),
    ("5.e3", "40b3880000000000", ZERO),
    ("007", "401c000000000000", ZERO),
    ("-1.25e-1", "bfc0000000000000", ZERO),
    ("1E+5", "40f86a0000000000", ZERO),
    ("-0", ZERO, ZERO),                             # the reader never gives -0
    ("0.1", "3fb999999999999a", "bc5999999999999a"),
    ("3.14159265358979323846264338327950288", "400921fb54442d18", "3ca1a62633145c06"),
    ("100000000000000000000000", "44b52d02c7e14af6", "4160000000000000"),
    ("1e400", "7ff0000000000000", ZERO),
    ("1e-400", ZERO, ZERO),
    ("INF", "7ff0000000000000", ZERO),
    ("Infinity", "7ff0000000000000", ZERO),
    ("-infinity", "fff0000000000000", ZERO),
    ("NaN", "7ff8000000000000", ZERO),
    ("-nan", "7ff8000000000000", ZERO),             # the sign of a nan is not kept
    # white space around the number, by str.isspace() for str
    ("\t2\n", "4000000000000000", ZERO),
    ("\v3\f", "4008000000000000", ZERO),
    ("\x1c4\x1f", "4010000000000000", ZERO),
    ("\u20031\u00a0\u3000", "3ff0000000000000", ZERO),
    # and by bytes.isspace() for bytes and bytearray
    (b" 0.5\r\n", "3fe0000000000000", ZERO),
    (bytearray(b"\x0b-2\x0c"), "c000000000000000", ZERO),
    # the writer's forms, a bare point before the exponent included
    ("1.e+15", "430c6bf526340000", ZERO),
    ("0.9999999999999999451532714542095e+20", "4415af1d78b58c40", "c0b56cac40329bfc"),
    ("-0.0000000000000000000000000000000", ZERO, ZERO),
])
def test_text_that_is_one_number(text, hi, lo, bits):
    assert bits(Float128(text)) == (hi, lo)


def test_every_written_text_reads_and_white_space_changes_nothing(bits):
    rng = random.Random(14)
    values = [Float128(v) for v in (0.0, -0.0, 1e15, 1e-5, 5e-324, 1.7976931348623157e308,
                                    float("inf"), float("-inf"), float("nan"))]
    for _ in range(300):
        x = Float128(rng.uniform(1, 10) * 10.0 ** rng.randint(-300, 300))
        values.append(x / Float128(3.0) if rng.random() < 0.5 else -x)
    for x in values:
        for digits in (1, 2, 17, 32, 60):
            text = x.to_string(digits)
            read = bits(Float128(text))
            assert bits(Float128(f" \t{text}\n ")) == read, text
            assert bits(Float128(text.encode())) == read, text


def test_huge_number_texts_read():
    assert Float128("1" * 100000).extract()[0] == float("inf")
    assert Float128("0." + "0" * 100000 + "1").extract() == (0.0, 0.0)
    assert Float128(" " * 100000 + "1" + " " * 100000).extract() == (1.0, 0.0)
