"""NumPy's own functions on Float128 arrays: limits, nan-functions, ranges,
statistics, closeness tests, text and casts, against exact rationals."""

import io
import warnings
from fractions import Fraction

import numpy as np
import pytest

from npyutil import C128, F128, from_pairs, pairs, tn

f128 = tn.float128


def exact(s):
    return Fraction(*f128(s).as_integer_ratio())


def close(value, want, rel=2.0**-100):
    """|value - want| <= rel |want| for a float128 value and a rational want."""
    return abs(exact(value) - want) <= rel * abs(want)


def test_finfo():
    fi = np.finfo(F128)
    cases = [(fi.eps, Fraction(1, 2**104)), (fi.tiny, Fraction(1, 2**969)),
             (fi.smallest_subnormal, Fraction(1, 2**1074)),
             (fi.max, Fraction(2**1024 - 2**971) + Fraction(2**970 - 2**917)),
             (fi.min, -(Fraction(2**1024 - 2**971) + Fraction(2**970 - 2**917)))]
    for got, want in cases:
        assert type(got) is f128 and exact(got) == want
    assert fi.precision == 31 and fi.nmant == 105 and fi.minexp == -969 and fi.maxexp == 1024
    assert float(fi.resolution) == 1e-31 and fi.dtype == F128


def test_nan_functions():
    x = np.array([1, np.nan, 3, -2], dtype=F128)
    assert np.nansum(x) == 2 and np.nanmin(x) == -2 and np.nanmax(x) == 3
    assert np.nanargmin(x) == 3 and np.nanargmax(x) == 2
    assert close(np.nanmean(x), Fraction(2, 3))
    assert np.isnan(np.sum(x)) and np.argmin(x) == 1


def test_arange_and_linspace_compute_in_the_dtype():
    a = np.arange(3, dtype=F128)
    assert a.dtype == F128 and [exact(v) for v in a] == [0, 1, 2]
    b = np.arange(f128("0.1"), 1, f128("0.1"))
    assert b.dtype == F128 and len(b) == 9 and close(b[-1], Fraction(9, 10))
    big = np.arange(2**60, 2**60 + 4, dtype=F128)  # beyond 2^53: exact in the pair
    assert [exact(v) for v in big] == [2**60 + k for k in range(4)]
    s = np.linspace(f128(0), 1, 4)  # a Float128 end: NumPy computes in the dtype
    assert s.dtype == F128 and close(s[1], Fraction(1, 3)) and exact(s[-1]) == 1
    t = np.linspace(f128(0), f128(2), 7)
    assert t.dtype == F128 and close(t[1], Fraction(1, 3))


def test_linspace_with_python_ends_computes_in_float64():
    # Documented limit: NumPy picks the computing dtype from the ends (float64 here) and casts
    # the result to dtype= last; the cast is exact, so nothing can tell it from a wanted one.
    s = np.linspace(0, 1, 4, dtype=F128)
    assert s.dtype == F128 and exact(s[1]) == Fraction(1 / 3)


def test_statistics_are_double_double_accurate():
    rng = np.random.default_rng(4)
    v = [Fraction(int(k), 1000) for k in rng.integers(-10**6, 10**6, 101)]
    x = np.array([str(float(q)) for q in v], dtype=F128)  # exactly k/1000 up to the pair's rounding
    q = [exact(e) for e in x]
    n = len(q)
    mean = sum(q) / n
    var = sum((a - mean) ** 2 for a in q) / n
    assert close(np.mean(x), mean) and close(np.var(x), var) and close(np.std(x) ** 2, var, 2.0**-98)
    assert close(np.var(x, ddof=1), var * n / (n - 1)) and close(np.nanstd(x) ** 2, var, 2.0**-98)
    srt = sorted(q)
    assert exact(np.median(x)) == srt[n // 2]
    assert exact(np.percentile(x, 25)) == srt[25] and exact(np.quantile(x, 0.5)) == srt[50]
    assert close(np.cumsum(x)[-1], sum(q)) and np.cumprod(x[:3])[-1] == x[0] * x[1] * x[2]


# A Float128 q makes NumPy compute the position and the interpolation weight in double-double:
# 'linear' is x[j] + g (x[j+1] - x[j]) for (n-1) q = j + g, 'hazen' the same at n q - 1/2. A float
# q gives a float64 position (its weight errs by up to 2^-53 (n-1)).
def test_quantile_with_a_float128_q():
    x = np.sort(np.array([str(k / 7) for k in range(11)], dtype=F128))
    xs, n = [exact(e) for e in x], len(x)

    def between(pos):
        j = int(pos)
        return xs[j] + (pos - j) * (xs[j + 1] - xs[j])

    for text in ("0.37", "0.123456789012345678901234567", "0.91"):
        q = f128(text)
        assert close(np.quantile(x, q), between(exact(q) * (n - 1)), 2.0**-98)
        assert close(np.quantile(x, q, method="hazen"), between(exact(q) * n - Fraction(1, 2)), 2.0**-98)
        got = np.percentile(x, np.array([q * 100, 50], dtype=F128))
        assert got.dtype == F128 and close(got[0], between(exact(q * 100) / 100 * (n - 1)), 2.0**-98)
    assert abs(exact(np.quantile(x, 0.37)) - between(Fraction(0.37) * (n - 1))) > 2.0**-80


def test_average_with_weights_and_histogram():
    x = np.array([1, 2, 3, 4], dtype=F128)
    assert np.average(x, weights=[1, 2, 3, 4]) == 3
    w = np.array(["0.1", "0.2", "0.3", "0.4"], dtype=F128)
    assert close(np.average(x, weights=w), sum(exact(a) * exact(b) for a, b in zip(x, w)) / sum(map(exact, w)))
    assert close(np.sum(x, dtype=F128), Fraction(10)) and np.add.reduce(x, dtype=x.dtype) == 10
    counts, edges = np.histogram(x, bins=3)
    assert counts.tolist() == [1, 1, 2] and edges.dtype == F128
    assert [exact(e) for e in edges] == [1, 2, 3, 4]


def test_round():
    assert np.round(np.array(["1.25", "2.5"], dtype=F128), 1)[0] == f128("1.2")


def test_closeness():
    x = np.array(["0.1", "0.2"], dtype=F128)
    y = x + f128("1e-28")
    assert np.allclose(x, y) and not np.allclose(x, y, rtol=1e-30, atol=0)
    assert list(np.isclose(x, y, rtol=1e-30, atol=0)) == [False, False]
    np.testing.assert_allclose(x, y, rtol=1e-26)
    with pytest.raises(AssertionError):
        np.testing.assert_allclose(x, y, rtol=1e-30)


def test_text_round_trips(values):
    x = values
    back = x.astype(str).astype(F128)
    nan = np.isnan(x)
    np.testing.assert_array_equal(pairs(back[~nan]), pairs(x[~nan]))
    assert x.astype(str)[0] == str(x[0])
    buf = io.StringIO()
    np.savetxt(buf, x[:50], fmt="%s")
    loaded = np.loadtxt(io.StringIO(buf.getvalue()), dtype=F128)
    np.testing.assert_array_equal(pairs(loaded), pairs(x[:50]))
    np.testing.assert_array_equal(pairs(np.array(["0.1"], dtype=F128)), pairs(np.array([f128("0.1")])))
    with pytest.raises(ValueError):
        np.array(["0.1 0.2"]).astype(F128)


def test_array_printing_is_the_shortest_text():
    x = np.array(["0.1", "1.5", "-2"], dtype=F128)
    assert str(x) == "[0.1 1.5 -2.0]"
    assert "0.1" in repr(x) and "Float128DType" in repr(x)


# Under print options other than the default, arrays print as float64 arrays of the same
# values do (notation, digits, alignment, nan/inf, sign), for values whose digits float64 holds
# exactly; digits beyond a double's come correctly rounded from the pair.
PRINT_VALUES = [["0.1", "1.5", "-2", "100.25"], ["0.5", "0.125", "100"], ["1e-10", "1", "5"],
                ["1e10", "2e20", "3"], ["-0.0", "7", "nan", "-inf", "inf"], ["0.19999", "1"], ["2.5e-300", "1e300"]]


def test_print_options_as_float64():
    import itertools
    for values, precision, floatmode, suppress, sign in itertools.product(
            PRINT_VALUES, [0, 2, 3, 12], ["fixed", "unique", "maxprec", "maxprec_equal"], [False, True],
            ["-", "+", " "]):
        with np.printoptions(precision=precision, floatmode=floatmode, suppress=suppress, sign=sign):
            assert str(np.array(values, dtype=F128)) == str(np.array(values, dtype=np.float64)), values
            z64, z = np.empty(2, np.complex128), np.empty(2, C128)
            z64.real, z64.imag = np.array(values[:2], np.float64), np.array(values[:2][::-1], np.float64)
            z.real, z.imag = np.array(values[:2], F128), np.array(values[:2][::-1], F128)
            assert str(z) == str(z64), values
    third = np.array(["1", "2"], dtype=F128) / 3
    assert np.array2string(third, precision=25, floatmode="fixed") == \
        "[0.3333333333333333333333333 0.6666666666666666666666667]"
    with np.printoptions(precision=3):
        assert repr(third) == "array([0.333, 0.667], dtype=Float128DType128)"
    assert str(third) == f"[{third[0]} {third[1]}]"  # the default again: the shortest texts
    with np.printoptions(formatter={"float_kind": "{:.2f}".format}):
        assert str(third) == "[0.33 0.67]"


def test_casts_keep_signed_zeros_and_warn_for_complex():
    z = np.array([-0.0, 0.0], dtype=F128)
    for t in (np.float64, np.float32, np.float16, np.longdouble, np.complex128, C128):
        assert np.signbit(np.real(z.astype(t)) if t is not C128 else tn.real(z.astype(t))).tolist() == [True, False]
    c = np.array([1 + 2j], dtype=C128)
    with pytest.warns(np.exceptions.ComplexWarning):
        r = c.astype(F128)
    assert r[0] == 1
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        np.array([1.5], dtype=F128).astype(C128)


def test_complex_real_and_imag_views():
    z = np.array([1 + 2j, complex(0, -3)], dtype=C128)
    np.testing.assert_array_equal(pairs(tn.real(z)), pairs(np.array([1, 0], dtype=F128)))
    np.testing.assert_array_equal(pairs(tn.imag(z)), pairs(np.array([2, -3], dtype=F128)))


# ndarray.real/.imag (and np.real/np.imag) of a Complex128 array are Float128 views of the
# parts, strided ones included; z.conj()/z.conjugate() are np.conjugate's bits (the imaginary
# zero's sign flips). A Float128 array stays real: .real is itself, .imag zeros, .conj() itself.
def test_ndarray_parts_and_conj(values):
    z = np.empty(len(values), dtype=C128)
    tn.real(z)[...] = values
    tn.imag(z)[...] = values[::-1]
    z[0] = 1.5  # imaginary +0.0
    for w in (z, z[::-3]):
        for got in (w.real, np.real(w)):
            assert got.dtype == F128
            np.testing.assert_array_equal(pairs(got), pairs(tn.real(w)))
        for got in (w.imag, np.imag(w)):
            np.testing.assert_array_equal(pairs(got), pairs(tn.imag(w)))
        for got in (w.conj(), w.conjugate(), np.conj(w)):
            assert got.dtype == C128
            np.testing.assert_array_equal(pairs(tn.real(got)), pairs(tn.real(w)))
            np.testing.assert_array_equal(pairs(tn.imag(got)), pairs(-tn.imag(w)))
    assert np.signbit(z.conj().imag[0])
    w = z.copy()
    w.real[1] = 7  # views: writes reach the array
    w.imag = np.zeros(len(w), dtype=F128)
    assert w[1] == 7 and not np.any(tn.imag(w))
    x = values[:4]
    assert x.real is x and x.conj() is x
    assert x.imag.dtype == F128 and not np.any(x.imag)
