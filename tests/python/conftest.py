"""Shared helpers for the tests of the extension module `tandra`."""

import struct

import pytest

import tandra


def double_bits(d):
    """The IEEE-754 bit pattern of a double as 16 hex digits."""
    return f"{struct.unpack('<Q', struct.pack('<d', d))[0]:016x}"


def float128_bits(x):
    """(hi, lo) of a Float128 as hex bit patterns."""
    hi, lo = x.extract()
    return double_bits(hi), double_bits(lo)


@pytest.fixture
def bits():
    return float128_bits


@pytest.fixture
def F():
    return tandra.Float128
