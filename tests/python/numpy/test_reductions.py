"""Reductions and products: fixed association orders, so the same bits on
every instruction-set level, and the accuracy those orders promise."""

from fractions import Fraction

import numpy as np
import pytest

import tandra
from npyutil import F128, C128, as_tandra, normal_pairs, pairs, scalar_bits, tn


@pytest.fixture(scope="module")
def data():
    rng = np.random.default_rng(11)
    x = normal_pairs(rng.uniform(-1, 1, 10007) * 2.0 ** rng.integers(-20, 20, 10007), rng)
    y = normal_pairs(rng.uniform(-1, 1, 10007), rng)
    return x, y


def exact(v):
    hi, lo = as_tandra(v).extract()
    return Fraction(hi) + Fraction(lo)


def at_every_level(fn):
    """fn() on each level this CPU has; asserts the results' bits agree."""
    start = tn.get_isa()
    out = {}
    try:
        for level in ("sse2", "avx2", "avx512"):
            try:
                tn.set_isa(level)
            except ValueError:
                continue
            out[level] = fn()
    finally:
        tn.set_isa(start)
    first = next(iter(out.values()))
    for level, r in out.items():
        np.testing.assert_array_equal(r, first, err_msg=level)
    return first


def as_bits(v):
    return scalar_bits(v) if isinstance(v, (tandra.Float128, tn.float128)) else pairs(v)


def test_sum_prod_dot_same_bits_on_every_level(data):
    x, y = data
    m = x[:10000].reshape(100, 100)
    for fn in (lambda: np.sum(x), lambda: np.prod(x[:300] / np.max(np.abs(x[:300]))),
               lambda: np.dot(x, y), lambda: x @ y, lambda: m @ y[:100], lambda: m @ m,
               lambda: np.mean(x), lambda: m.sum(axis=1)):
        at_every_level(lambda: as_bits(fn()))


def test_sum_and_dot_accuracy(data):
    x, y = data
    s = np.sum(x)
    assert s == np.add.reduce(x)
    ex = sum(exact(v) for v in x)
    bound = len(x) * 2.0**-104 * float(sum(abs(exact(v)) for v in x))
    assert abs(exact(s) - ex) <= bound
    d = np.dot(x, y)
    ed = sum(exact(a) * exact(b) for a, b in zip(x, y))
    bound = len(x) * 2.0**-103 * float(sum(abs(exact(a) * exact(b)) for a, b in zip(x, y)))
    assert abs(exact(d) - ed) <= bound
    assert np.matmul(x, y) == d and (x @ y) == d


def test_matrix_products_are_row_column_dot_products(data):
    # every element of a @ b is np.dot of a row and a column (both tandra_gemm's loop)
    x, y = data
    a = x[:60].reshape(6, 10)
    b = y[:40].reshape(10, 4)
    c = a @ b
    assert c.dtype == F128 and c.shape == (6, 4)
    for i in range(6):
        for j in range(4):
            np.testing.assert_array_equal(scalar_bits(c[i, j]), scalar_bits(np.dot(a[i], b[:, j])))
    np.testing.assert_array_equal(pairs(np.dot(a, b)), pairs(c))
    v = a @ y[:10]
    np.testing.assert_array_equal(pairs(v), [scalar_bits(np.dot(a[i], y[:10])) for i in range(6)])


def test_sequential_orders(data):
    x, _ = data
    head = x[:500]
    acc, want = tandra.Float128(0.0), []
    for v in as_tandra(head):
        acc = acc + v
        want.append(scalar_bits(acc))
    np.testing.assert_array_equal(pairs(np.cumsum(head)), want)
    # Along a non-innermost axis NumPy adds row after row: index order.
    m = head.reshape(50, 10)
    col = tandra.Float128(0.0)
    for v in as_tandra(m[:, 3]):
        col = col + v
    np.testing.assert_array_equal(scalar_bits(m.sum(axis=0)[3]), scalar_bits(col))
    assert np.mean(head) == np.sum(head) / tandra.Float128(500.0)


def test_min_max_and_empty():
    x = np.array([3.0, -1.0, 7.5, 2.0], dtype=F128)
    assert np.max(x) == tandra.Float128(7.5) and np.min(x) == tandra.Float128(-1.0)
    assert x.argmax() == 2 and x.argmin() == 1
    assert np.isnan(np.max(np.array([1.0, np.nan, 2.0], dtype=F128)))
    assert np.sum(np.zeros(0, dtype=F128)) == tandra.Float128(0.0)
    assert np.prod(np.zeros(0, dtype=F128)) == tandra.Float128(1.0)
    with pytest.raises(ValueError):
        np.max(np.zeros(0, dtype=F128))
    np.testing.assert_array_equal(np.sort(np.array([2.0, np.nan, -1.0], dtype=F128)).astype(float),
                                  [-1.0, 2.0, np.nan])


def test_complex_reductions():
    z = np.array([1 + 2j, 3 - 1j, -0.5 + 0.25j], dtype=C128)
    want = tandra.Complex128(0.0, 0.0)
    for v in as_tandra(z):
        want = want + v
    assert as_tandra(np.sum(z)).extract() == want.extract()
    dz = np.dot(z, z)
    ref = tandra.Complex128(0.0, 0.0)
    for v in as_tandra(z):
        ref = ref + v * v
    assert as_tandra(dz).extract() == ref.extract() == as_tandra(z @ z).extract()
