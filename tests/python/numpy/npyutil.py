"""Shared helpers for the tests of tandra_numpy: value tables and bit views
(a module of its own: `conftest` is already the name of the parent directory's helpers)."""

import numpy as np
import pytest

import tandra

tn = pytest.importorskip("tandra_numpy")

F128 = tn.Float128DType()
C128 = tn.Complex128DType()


def pairs(x):
    """The (hi, lo) words of a Float128 array as a (..., 2) uint64 array of bit patterns."""
    return np.ascontiguousarray(x).view((np.float64, 2)).view(np.uint64)


def as_tandra(x):
    """The elements of an array (or one scalar) as tandra.Float128 / Complex128 objects, the
    scalar module's values."""
    if isinstance(x, np.ndarray):
        return [v.to_tandra() for v in x]
    return x.to_tandra() if hasattr(x, "to_tandra") else x


def scalar_bits(v):
    """(hi, lo) bit patterns of a tandra.Float128 or a tandra_numpy.float128."""
    return np.array(as_tandra(v).extract(), dtype=np.float64).view(np.uint64)


def from_pairs(hi, lo):
    """A Float128 array holding exactly the given words."""
    words = np.stack([np.asarray(hi, np.float64), np.asarray(lo, np.float64)], axis=-1)
    return np.ascontiguousarray(words).view(F128)[..., 0]


def normal_pairs(hi, rng):
    """Pairs in normal form around the given high words: a low word of up to half an ulp."""
    hi = np.asarray(hi, np.float64)
    lo = hi * 2.0**-53 * rng.uniform(-0.5, 0.5, hi.shape)
    s = hi + lo
    return from_pairs(s, lo - (s - hi))


SPECIALS = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 1e-300, -1e-300, 5e-324, 1e300, -1e300,
            np.inf, -np.inf, np.nan, 700.0, -745.0, 3.141592653589793, 1e22]


def make_values():
    """Random values over several ranges, then the special values."""
    rng = np.random.default_rng(20261216)
    parts = [
        normal_pairs(rng.uniform(-1, 1, 120), rng),
        normal_pairs(rng.uniform(-40, 40, 120), rng),
        normal_pairs(np.exp(rng.uniform(-600, 600, 60)) * rng.choice([-1, 1], 60), rng),
        from_pairs(SPECIALS, np.zeros(len(SPECIALS))),
    ]
    return np.concatenate(parts)
