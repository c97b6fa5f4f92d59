"""Every Float128 and Complex128 ufunc loop gives, element by element, the bits
of the scalar module's function on the same values, whatever the memory
layout (contiguous, strided, broadcast, unaligned) and the instruction-set
level."""

import gc
import resource

import numpy as np
import pytest

import tandra
from npyutil import C128, F128, as_tandra, pairs, scalar_bits, tn

ONE = tandra.Float128(1.0)

UNARY = {
    np.negative: lambda x: -x,
    np.positive: lambda x: x,
    np.absolute: tandra.abs,
    np.sqrt: tandra.sqrt,
    np.square: lambda x: x * x,
    np.reciprocal: lambda x: ONE / x,
    np.exp: tandra.exp,
    np.log: tandra.log,
    np.sin: tandra.sin,
    np.cos: tandra.cos,
    np.tan: tandra.tan,
    np.arctan: tandra.atan,
    np.arcsin: tandra.asin,
    np.arccos: tandra.acos,
    np.sinh: tandra.sinh,
    np.cosh: tandra.cosh,
    np.tanh: tandra.tanh,
    np.floor: tandra.floor,
    np.ceil: tandra.ceil,
    np.trunc: tandra.trunc,
    np.log1p: tandra.log1p,
    np.expm1: tandra.expm1,
    np.log2: tandra.log2,
    np.log10: tandra.log10,
    np.exp2: tandra.exp2,
    np.cbrt: tandra.cbrt,
    np.arcsinh: tandra.asinh,
    np.arccosh: tandra.acosh,
    np.arctanh: tandra.atanh,
    np.rint: tandra.rint,
    np.conjugate: lambda x: x,
    np.fabs: tandra.abs,
}

BINARY = {
    np.add: lambda a, b: a + b,
    np.subtract: lambda a, b: a - b,
    np.multiply: lambda a, b: a * b,
    np.true_divide: lambda a, b: a / b,
    np.power: tandra.pow,
    np.arctan2: tandra.atan2,
    np.fmod: tandra.fmod,
    np.hypot: tandra.hypot,
}

COMPARE = {
    np.equal: lambda a, b: a == b,
    np.not_equal: lambda a, b: a != b,
    np.less: lambda a, b: a < b,
    np.less_equal: lambda a, b: a <= b,
    np.greater: lambda a, b: a > b,
    np.greater_equal: lambda a, b: a >= b,
}


def expected_unary(f, x):
    return np.array([scalar_bits(f(v)) for v in as_tandra(x)])


def layouts(x):
    """The same values contiguous, reversed with a stride, and unaligned (one byte into a buffer)."""
    yield "contiguous", x
    doubled = np.empty(2 * len(x), dtype=F128)
    doubled[::-2] = x
    yield "strided", doubled[::-2]
    buffer = np.zeros(16 * len(x) + 1, dtype=np.uint8)
    unaligned = buffer[1:].view(F128)
    unaligned[:] = x
    assert not unaligned.flags.aligned
    yield "unaligned", unaligned


@pytest.mark.parametrize("ufunc", list(UNARY), ids=lambda u: u.__name__)
def test_unary_bits(ufunc, values):
    want = expected_unary(UNARY[ufunc], values)
    for name, x in layouts(values):
        got = ufunc(x)
        assert got.dtype == F128
        np.testing.assert_array_equal(pairs(got), want, err_msg=name)


@pytest.mark.parametrize("ufunc", list(BINARY), ids=lambda u: u.__name__)
def test_binary_bits(ufunc, values):
    rng = np.random.default_rng(7)
    other = values[rng.permutation(len(values))]
    f = BINARY[ufunc]
    want = np.array([scalar_bits(f(a, b)) for a, b in zip(as_tandra(values), as_tandra(other))])
    for name, x in layouts(values):
        np.testing.assert_array_equal(pairs(ufunc(x, other)), want, err_msg=name)
    # Broadcast: one value against all (stride 0), on either side.
    b0 = other[3]
    t0 = as_tandra(b0)
    np.testing.assert_array_equal(pairs(ufunc(values, b0)),
                                  np.array([scalar_bits(f(a, t0)) for a in as_tandra(values)]))
    np.testing.assert_array_equal(pairs(ufunc(b0, values)),
                                  np.array([scalar_bits(f(t0, a)) for a in as_tandra(values)]))


@pytest.mark.parametrize("ufunc", list(COMPARE), ids=lambda u: u.__name__)
def test_comparisons(ufunc, values):
    other = values[::-1]
    got = ufunc(values, other)
    assert got.dtype == np.bool_
    np.testing.assert_array_equal(got, [COMPARE[ufunc](a, b) for a, b in zip(as_tandra(values), as_tandra(other))])


def test_classification_sign_extremes(values):
    np.testing.assert_array_equal(np.isnan(values), [tandra.isnan(v) for v in as_tandra(values)])
    np.testing.assert_array_equal(np.isinf(values), [tandra.isinf(v) for v in as_tandra(values)])
    np.testing.assert_array_equal(np.isfinite(values),
                                  [not (tandra.isnan(v) or tandra.isinf(v)) for v in as_tandra(values)])
    hi = values.view((np.float64, 2))[:, 0]
    np.testing.assert_array_equal(np.signbit(values), np.signbit(hi))
    np.testing.assert_array_equal(np.sign(values).astype(np.float64), np.sign(hi))
    x = np.array([1.0, np.nan, -0.0, 2.0], dtype=F128)
    y = np.array([np.nan, 3.0, 0.0, 1.0], dtype=F128)
    f = lambda a: a.astype(np.float64)  # noqa: E731
    np.testing.assert_array_equal(f(np.maximum(x, y)), [np.nan, np.nan, -0.0, 2.0])
    np.testing.assert_array_equal(f(np.fmax(x, y)), [1.0, 3.0, -0.0, 2.0])
    np.testing.assert_array_equal(f(np.fmin(x, y)), [1.0, 3.0, -0.0, 1.0])


def test_mixed_operands_promote_to_float128(values):
    x = values[:50]
    for other in (np.arange(50), np.arange(50, dtype=np.uint8), np.linspace(0, 1, 50),
                  np.linspace(0, 1, 50, dtype=np.float32)):
        want = pairs(x + other.astype(F128))
        np.testing.assert_array_equal(pairs(x + other), want)
        np.testing.assert_array_equal(pairs(other + x), pairs(other.astype(F128) + x))
    np.testing.assert_array_equal(pairs(x * 2.5), pairs(x * np.array(2.5, dtype=F128)))
    np.testing.assert_array_equal(pairs(3 - x), pairs(np.array(3, dtype=F128) - x))
    assert (x + np.arange(50) * 1j).dtype == C128


def test_wrong_dtype_raises():
    x = np.ones(3, dtype=F128)
    with pytest.raises(TypeError):
        np.add(x, np.array(["a", "b", "c"]))
    with pytest.raises(TypeError):
        np.bitwise_and(x, x)
    with pytest.raises(TypeError):
        np.arctan2(np.ones(3, dtype=C128), np.ones(3, dtype=C128))
    # With a ufunc's dtype= (accepted for these DTypes) NumPy's fallback search over its legacy
    # loops finds none either: an error, never a float64 or object loop.
    z = np.array([1j, 0, 2], dtype=C128)
    for call in (lambda: np.gcd(x, x), lambda: np.float_power(x, x), lambda: np.logical_xor(z, z[::-1]),
                 lambda: np.maximum.reduce(z, dtype=C128),
                 lambda: np.sin(x, dtype=C128)):
        with pytest.raises(TypeError):
            call()
    assert np.add(x, x, dtype=F128).dtype == F128 and np.sin(x, dtype=x.dtype).dtype == F128


def test_levels_give_the_same_bits(values):
    start = tn.get_isa()
    results = {}
    try:
        for level in ("sse2", "avx2", "avx512"):
            try:
                tn.set_isa(level)
            except ValueError:
                continue
            assert tn.get_isa() == level
            results[level] = [pairs(f(values)) for f in (np.exp, np.sin, np.log, np.sqrt)]
            results[level].append(pairs(values * values[::-1]))
    finally:
        tn.set_isa(start)
    base = results["sse2"]
    for level, got in results.items():
        for a, b in zip(base, got):
            np.testing.assert_array_equal(a, b, err_msg=level)
    with pytest.raises(ValueError):
        tn.set_isa("neon")


COMPLEX_UNARY = {
    np.sin: tandra.sin, np.cos: tandra.cos, np.tan: tandra.tan,
    np.sinh: tandra.sinh, np.cosh: tandra.cosh, np.tanh: tandra.tanh,
    np.exp: tandra.exp, np.log: tandra.log, np.sqrt: tandra.sqrt,
}


def complex_values():
    rng = np.random.default_rng(3)
    re, im = rng.uniform(-3, 3, (2, 40))
    z = np.empty(40, dtype=C128)
    z[:] = [tandra.Complex128(a, b) for a, b in zip(re, im)]
    return z


def complex_bits(z):
    (rh, rl), (ih, il) = z.extract()
    return np.array([rh, rl, ih, il]).view(np.uint64)


def complex_pairs(z):
    return np.ascontiguousarray(z).view((np.float64, 4)).view(np.uint64)


def test_complex_ufuncs_match_the_scalar_module():
    z = complex_values()
    w = z[::-1].copy()
    for ufunc, f in COMPLEX_UNARY.items():
        np.testing.assert_array_equal(complex_pairs(ufunc(z)), [complex_bits(f(v)) for v in as_tandra(z)])
    for ufunc, f in {np.add: lambda a, b: a + b, np.subtract: lambda a, b: a - b,
                     np.multiply: lambda a, b: a * b, np.true_divide: lambda a, b: a / b,
                     np.power: tandra.pow}.items():
        np.testing.assert_array_equal(complex_pairs(ufunc(z, w)),
                                      [complex_bits(f(a, b)) for a, b in zip(as_tandra(z), as_tandra(w))])
    mags = np.abs(z)
    assert mags.dtype == F128
    np.testing.assert_array_equal(pairs(mags), [scalar_bits(tandra.abs(v)) for v in as_tandra(z)])
    np.testing.assert_array_equal(pairs(tn.real(z)), [scalar_bits(v.real()) for v in as_tandra(z)])
    np.testing.assert_array_equal(pairs(tn.imag(np.conjugate(z))), [scalar_bits(-v.imag()) for v in as_tandra(z)])


COMPLEX_BINARY = {np.add: lambda a, b: a + b, np.subtract: lambda a, b: a - b,
                  np.multiply: lambda a, b: a * b, np.true_divide: lambda a, b: a / b, np.power: tandra.pow}


def complex_edge_values():
    """Values where the class layer leaves its main formulas: zero and infinite parts, NaN, |Im z|
    next to 1 (tan) and past 710 (overflowing cosh), Re z past 700 (exp), parts out of the
    division's and the magnitude's unscaled bands."""
    parts = [(0.0, 0.0), (-0.0, -0.0), (-4.0, 0.0), (-4.0, -0.0), (np.inf, np.nan), (-np.inf, 1.0),
             (1.0, np.inf), (np.nan, 0.0), (0.5, 1.0), (0.5, 1.0000000000000002), (700.5, 1.0),
             (1.0, 710.6), (-1e-300, 711.0), (711.0, 0.25), (1e308, 1e308), (1e-305, 3e-306),
             (3e-170, 4e-170), (2e150, 1.0), (-3.0, 4.0), (2.0, 400.5)]
    z = np.empty(len(parts), dtype=C128)
    z[:] = [tandra.Complex128(tandra.Float128(a), tandra.Float128(b)) for a, b in parts]
    return z


def complex_layouts(z):
    yield "contiguous", z
    doubled = np.empty(2 * len(z), dtype=C128)
    doubled[::-2] = z
    yield "strided", doubled[::-2]
    buffer = np.zeros(32 * len(z) + 1, dtype=np.uint8)
    unaligned = buffer[1:].view(C128)
    unaligned[:] = z
    yield "unaligned", unaligned


def assert_same_words(got, want, err_msg=""):
    """Equal bit patterns, a NaN matching any NaN (which operand's NaN an instruction passes on,
    and so its sign, is not part of the array layer's contract)."""
    got, want = np.asarray(got, np.uint64), np.asarray(want, np.uint64)
    nan_got, nan_want = np.isnan(got.view(np.float64)), np.isnan(want.view(np.float64))
    np.testing.assert_array_equal(nan_got, nan_want, err_msg=err_msg)
    np.testing.assert_array_equal(np.where(nan_got, 0, got), np.where(nan_want, 0, want), err_msg=err_msg)


def test_complex_kernels_match_the_scalar_module_in_every_layout_and_level():
    z = np.concatenate([complex_values(), complex_edge_values()])
    w = np.concatenate([z[::-1], complex_edge_values()])
    z = np.concatenate([z, np.repeat(complex_edge_values(), len(complex_edge_values()))])
    w = np.concatenate([w[:len(z) - len(complex_edge_values()) ** 2],
                        np.tile(complex_edge_values(), len(complex_edge_values()))])
    tz, tw = as_tandra(z), as_tandra(w)
    want_unary = {u: [complex_bits(f(v)) for v in tz] for u, f in COMPLEX_UNARY.items()}
    want_binary = {u: [complex_bits(f(a, b)) for a, b in zip(tz, tw)] for u, f in COMPLEX_BINARY.items()}
    want_abs = [scalar_bits(tandra.abs(v)) for v in tz]
    start = tn.get_isa()
    try:
        for level in ("sse2", "avx2", "avx512"):
            try:
                tn.set_isa(level)
            except ValueError:
                continue
            for name, x in complex_layouts(z):
                where = f"{level} {name}"
                for ufunc, want in want_unary.items():
                    assert_same_words(complex_pairs(ufunc(x)), want, err_msg=f"{ufunc.__name__} {where}")
                for ufunc, want in want_binary.items():
                    assert_same_words(complex_pairs(ufunc(x, w)), want, err_msg=f"{ufunc.__name__} {where}")
                assert_same_words(pairs(np.abs(x)), want_abs, err_msg=where)
    finally:
        tn.set_isa(start)
    # Broadcast, out= and in place.
    b0 = w[5]
    assert_same_words(complex_pairs(np.multiply(z, b0)), [complex_bits(a * as_tandra(b0)) for a in tz])
    out = np.empty_like(z)
    assert np.divide(w, z, out=out) is out
    assert_same_words(complex_pairs(out), [complex_bits(b / a) for a, b in zip(tz, tw)])
    inplace = z.copy()
    np.exp(inplace, out=inplace)
    assert_same_words(complex_pairs(inplace), want_unary[np.exp])
    # Reductions and accumulations stay in index order.
    v = complex_values()
    acc = tandra.Complex128(0.0, 0.0)
    for t in as_tandra(v):
        acc = acc + t
    assert complex_bits(as_tandra(np.add.reduce(v))).tolist() == complex_bits(acc).tolist()
    prod = tandra.Complex128(1.0, 0.0)
    running = []
    for t in as_tandra(v[:10]):
        prod = prod * t
        running.append(complex_bits(prod))
    np.testing.assert_array_equal(complex_pairs(np.multiply.accumulate(v[:10])), running)


def test_complex_branch_cuts_and_classification():
    z = complex_values()
    special = np.array([complex(-4, 0.0), complex(-4, -0.0), 0j, 1 + 0j], dtype=C128)
    np.testing.assert_array_equal(np.sqrt(special).astype(np.complex128), [2j, -2j, 0j, 1 + 0j])
    np.testing.assert_array_equal(np.exp(np.array([0j], dtype=C128)).astype(np.complex128), [1 + 0j])
    assert np.equal(z, z).all() and not np.not_equal(z, z).any()
    flags = np.array([complex(np.nan, 1), complex(1, np.inf), 1 + 1j], dtype=C128)
    np.testing.assert_array_equal(np.isnan(flags), [True, False, False])
    np.testing.assert_array_equal(np.isinf(flags), [False, True, False])
    np.testing.assert_array_equal(np.isfinite(flags), [False, False, True])


def test_memory_stays_flat_over_a_million_calls():
    x = np.linspace(0, 1, 4).astype(F128)
    out = np.empty_like(x)

    def run(n):
        for _ in range(n):
            np.multiply(x, x, out=out)
            np.exp(x)
            x.sum()

    run(20000)
    gc.collect()
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    run(340000)  # about a million ufunc calls
    gc.collect()
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    assert after - before < 8 * 1024  # kB


# The inverse functions: the loops against the module, bit for bit, on ordinary values,
# the points of the branch cuts with either zero, the branch points, infinities and nan.
INVERSE = {
    np.arcsin: tandra.asin, np.arccos: tandra.acos, np.arctan: tandra.atan,
    np.arcsinh: tandra.asinh, np.arccosh: tandra.acosh, np.arctanh: tandra.atanh,
}
INVERSE_POINTS = [
    (2.0, 0.0), (2.0, -0.0), (-2.0, 0.0), (-2.0, -0.0), (0.0, 2.0), (-0.0, 2.0), (0.0, -2.0), (-0.0, -2.0),
    (1.0, 0.0), (-1.0, -0.0), (0.0, 1.0), (-0.0, -1.0), (0.0, 0.0), (-0.0, -0.0), (1.0 + 2.0 ** -52, 1e-300),
    (1e300, -1e300), (-1e-300, 5e-324), (np.inf, 1.0), (-np.inf, np.inf), (np.nan, 0.0), (0.0, np.nan),
    (np.nan, np.inf), (0.25, -0.75), (-3.0, 7.0),
]


def test_complex_inverse_functions_match_the_scalar_module():
    z = np.concatenate([complex_values(), np.array([tandra.Complex128(a, b) for a, b in INVERSE_POINTS],
                                                   dtype=C128)])
    for ufunc, f in INVERSE.items():
        want = np.array([complex_bits(f(v)) for v in as_tandra(z)])
        np.testing.assert_array_equal(complex_pairs(ufunc(z)), want, err_msg=ufunc.__name__)
        np.testing.assert_array_equal(complex_pairs(ufunc(z[::-2])), want[::-2], err_msg=ufunc.__name__)
