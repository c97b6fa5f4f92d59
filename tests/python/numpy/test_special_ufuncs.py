"""The module's own ufuncs erf, erfc, gamma and lgamma: element for element the
bits of the scalar module's tandra.erf, erfc, tgamma and lgamma in every memory
layout, with NumPy's broadcasting, out=, where= and promotion from the real
types, and their special values as bit tables."""

import numpy as np
import pytest

import tandra
from npyutil import C128, F128, as_tandra, from_pairs, pairs, scalar_bits, tn

SPECIAL_UFUNCS = {"erf": tandra.erf, "erfc": tandra.erfc, "gamma": tandra.tgamma, "lgamma": tandra.lgamma}


def special_arguments():
    """The shared value table plus the hard points: erfc's tail to its underflow, gamma's poles,
    near-poles and overflow, lgamma next to its zeros at 1 and 2."""
    from npyutil import make_values
    rng = np.random.default_rng(25)
    hard = [26.0, 27.5, -26.0, 6.0, 171.6, 171.7, -0.5, -1.0, -2.0, -1.0 + 2.0**-40, -170.5, 1.0, 2.0,
            1.0 + 2.0**-30, 2.0 - 2.0**-30, 0.25, 1e-310]
    near = rng.uniform(-8, 30, 60)
    return np.concatenate([make_values(), from_pairs(hard, np.zeros(len(hard))),
                           from_pairs(near, near * 2.0**-54 * rng.uniform(-0.5, 0.5, 60))])


@pytest.mark.parametrize("name", list(SPECIAL_UFUNCS))
def test_bits_match_the_scalar_module_in_every_layout(name):
    ufunc, f = getattr(tn, name), SPECIAL_UFUNCS[name]
    assert isinstance(ufunc, np.ufunc) and (ufunc.nin, ufunc.nout) == (1, 1)
    x = special_arguments()
    want = np.array([scalar_bits(f(v)) for v in as_tandra(x)])
    doubled = np.empty(2 * len(x), dtype=F128)
    doubled[::-2] = x
    buffer = np.zeros(16 * len(x) + 1, dtype=np.uint8)
    unaligned = buffer[1:].view(F128)
    unaligned[:] = x
    for layout, arg in (("contiguous", x), ("strided", doubled[::-2]), ("unaligned", unaligned)):
        got = ufunc(arg)
        assert got.dtype == F128
        np.testing.assert_array_equal(pairs(got), want, err_msg=layout)


def test_broadcast_out_where_and_promotion():
    x = np.array([[0.5], [1.5], [-2.5]], dtype=F128)
    y = np.array([0.0, 3.0], dtype=F128)
    for name, f in SPECIAL_UFUNCS.items():
        ufunc = getattr(tn, name)
        grid = x + y  # (3, 2)
        want = np.array([[scalar_bits(f(v)) for v in as_tandra(row)] for row in grid])
        np.testing.assert_array_equal(pairs(ufunc(grid)), want)
        out = np.full((3, 2), 7.0, dtype=F128)
        assert ufunc(grid, out=out) is out
        np.testing.assert_array_equal(pairs(out), want)
        # In place, over a transposed (non-contiguous) view.
        t = grid.T.copy().T
        ufunc(t, out=t)
        np.testing.assert_array_equal(pairs(t), want)
        # where= leaves the other elements of out alone.
        kept = np.full((3, 2), 7.0, dtype=F128)
        mask = np.array([True, False])
        ufunc(grid, out=kept, where=mask)
        np.testing.assert_array_equal(pairs(kept[:, 0]), want[:, 0])
        np.testing.assert_array_equal(pairs(kept[:, 1]), pairs(np.full(3, 7.0, dtype=F128)))
        # Real inputs of NumPy's types (and Python numbers) promote to Float128 exactly.
        for arg in (np.array([0.5, 3.0]), np.array([1, 4], dtype=np.int32), np.float32(2.5), 3):
            got = ufunc(arg)
            assert got.dtype == F128
            np.testing.assert_array_equal(pairs(got), pairs(ufunc(np.asarray(arg).astype(F128))))
        # No complex form: an error, never a silent drop of the imaginary part.
        with pytest.raises(TypeError):
            ufunc(np.array([1j], dtype=C128))
        with pytest.raises(TypeError):
            ufunc(np.array([1 + 1j]))


def words(v):
    return [np.float64(v).view(np.uint64), np.float64(0.0).view(np.uint64)]


# (ufunc, argument, exact result as a double: the high word; the low word +0)
SPECIAL_VALUES = [
    ("erf", 0.0, 0.0), ("erf", -0.0, -0.0), ("erf", np.inf, 1.0), ("erf", -np.inf, -1.0),
    ("erf", 30.0, 1.0), ("erfc", np.inf, 0.0), ("erfc", -np.inf, 2.0), ("erfc", 28.0, 0.0),
    ("gamma", 0.0, np.inf), ("gamma", -0.0, -np.inf), ("gamma", np.inf, np.inf), ("gamma", 1.0, 1.0),
    ("gamma", 6.0, 120.0), ("gamma", 200.0, np.inf),
    ("lgamma", 1.0, 0.0), ("lgamma", 2.0, 0.0), ("lgamma", 0.0, np.inf), ("lgamma", -3.0, np.inf),
    ("lgamma", np.inf, np.inf), ("lgamma", -np.inf, np.inf),
]
NAN_CASES = [("erf", np.nan), ("erfc", np.nan), ("gamma", np.nan), ("gamma", -1.0), ("gamma", -np.inf),
             ("lgamma", np.nan)]


def test_special_values():
    for name, arg, want in SPECIAL_VALUES:
        got = pairs(getattr(tn, name)(np.array([arg], dtype=F128)))[0]
        assert got.tolist() == words(want), (name, arg)
    for name, arg in NAN_CASES:
        assert np.isnan(getattr(tn, name)(np.array([arg], dtype=F128)).astype(np.float64)[0]), (name, arg)
    # The tail of erfc keeps its digits until it underflows: erfc(26) = 5.663192408856142e-296.
    tail = tn.erfc(np.array([26.0], dtype=F128)).astype(np.float64)[0]
    assert tail == pytest.approx(5.663192408856142e-296, rel=1e-15)
