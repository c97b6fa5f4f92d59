"""pandas columns of Float128 through tandra_numpy.pandas_dtype(): every result has the bits of
the NumPy operation on the backing array."""

from fractions import Fraction

import numpy as np
import pytest

import tandra
from npyutil import F128, pairs, tn

pd = pytest.importorskip("pandas")

P = tn.pandas_dtype()


@pytest.fixture
def column():
    x = np.array(["0.1", "0.2", "0.3", "-1.5", "2.5e-20", "7"], dtype=F128)
    return x, pd.Series(x, dtype=P)


def bits(s):
    return pairs(s.to_numpy())


def test_construction(column):
    x, s = column
    assert s.dtype == P and str(s.dtype) == "tandra_float128"
    np.testing.assert_array_equal(bits(s), pairs(x))  # to_numpy gives the values exactly
    for other in (pd.Series(list(x), dtype=P), pd.Series(["0.1", "0.2"], dtype="tandra_float128"),
                  pd.Series([0.5, 1, None], dtype=P), pd.array(x, dtype=P)):
        assert other.dtype == P
    assert pd.Series([0.5, None], dtype=P).isna().tolist() == [False, True]
    df = pd.DataFrame({"k": [1, 1, 2, 2, 3, 3], "v": s})
    assert df.dtypes["v"] == P and pd.concat([s, s]).dtype == P


# (operation on the Series, the same operation on the NumPy array)
OPS = {
    "add_int": (lambda s: s + 1, lambda x: x + 1),
    "radd_float": (lambda s: 0.25 + s, lambda x: 0.25 + x),
    # pandas makes a NumPy floating scalar a Python float first; tandra.Float128 passes as it is.
    "mul_scalar": (lambda s: s * tandra.Float128("0.1"), lambda x: x * tandra.Float128("0.1")),
    "mul_float128": (lambda s: s * tn.float128("0.1"), lambda x: x * 0.1),
    "sub_series": (lambda s: s - s[::-1].reset_index(drop=True), lambda x: x - x[::-1]),
    "div_series": (lambda s: s / (s + 3), lambda x: x / (x + 3)),
    "neg_pow": (lambda s: -(s ** 2), lambda x: -(x ** 2)),
}


@pytest.mark.parametrize("name", list(OPS))
def test_arithmetic_has_the_ufunc_bits(name, column):
    x, s = column
    on_series, on_array = OPS[name]
    got = on_series(s)
    assert got.dtype == P
    np.testing.assert_array_equal(bits(got), pairs(on_array(x)))


def test_comparisons_and_sorting(column):
    x, s = column
    assert (s < 0.15).tolist() == list(x < 0.15) and (s == s).all()
    assert s.sort_values().tolist() == list(np.sort(x))
    assert s.sort_values(ascending=False).index.tolist() == [5, 2, 1, 0, 4, 3]


def test_reductions(column):
    x, s = column
    for got, want in ((s.sum(), np.sum(x)), (s.min(), np.min(x)), (s.max(), np.max(x)),
                      (s.mean(), np.sum(x) / 6)):
        assert type(got) is tn.float128 and pairs(np.array([got]))[0].tolist() == pairs(np.array([want]))[0].tolist()
    q = [Fraction(*v.as_integer_ratio()) for v in x]
    mean = sum(q) / 6
    var = sum((a - mean) ** 2 for a in q) / 5
    assert abs(Fraction(*(s.std() ** 2).as_integer_ratio()) - var) <= 2.0**-98 * var
    assert pd.Series([1.0, None, 2.0], dtype=P).sum() == 3
    # quantile: the linear interpolation at (n - 1) q with q the double 0.1, weight unrounded
    srt, pos = sorted(q), Fraction(0.1) * 5
    want = srt[0] + (pos - 0) * (srt[1] - srt[0])
    assert abs(Fraction(*s.quantile(0.1).as_integer_ratio()) - want) <= 2.0**-100 * abs(want)


def test_groupby(column):
    x, s = column
    df = pd.DataFrame({"k": [1, 1, 2, 2, 3, 3], "v": s})
    g = df.groupby("k")["v"].sum()
    assert g.dtype == P
    np.testing.assert_array_equal(bits(g), pairs(np.array([np.sum(x[i:i + 2]) for i in (0, 2, 4)])))
    assert df.groupby("k")["v"].max().tolist() == [x[1], x[2], x[5]]


# describe() is a Float128 column of the column's own statistics (their bits), NaN skipped;
# other columns of a DataFrame keep pandas' float64 description.
def test_describe(column):
    x, s = column
    s = pd.concat([s, pd.Series([None], dtype=P)], ignore_index=True)
    d = s.describe(percentiles=[0.1, 0.5])
    assert d.dtype == P and d.index.tolist() == ["count", "mean", "std", "min", "10%", "50%", "max"]
    want = [len(x), s.mean(), s.std(), s.min(), *s.quantile([0.1, 0.5]).tolist(), s.max()]
    np.testing.assert_array_equal(bits(d), pairs(np.array(want, dtype=F128)))
    df = pd.DataFrame({"v": s, "f": np.arange(7.0)}).describe()
    np.testing.assert_array_equal(df["f"].to_numpy(np.float64), pd.Series(np.arange(7.0)).describe())
    assert df["v"].tolist() == s.describe().tolist()
    assert pd.Series([], dtype=P).describe()["count"] == 0
