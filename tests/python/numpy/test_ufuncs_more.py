"""The Float128 ufuncs beyond arithmetic and the elementary functions (floor
division and remainder, clip, nextafter and spacing, frexp/ldexp/modf,
logaddexp, degree conversion, heaviside, copysign) and the Complex128 square,
reciprocal and sign: exact results checked as rationals, the others against
the scalar module's bits or mpmath, and NumPy's float64 behaviour on special
values (signs of zeros, infinities, NaN) carried over bit for bit."""

import math
from fractions import Fraction

import mpmath
import numpy as np
import pytest

import tandra
from npyutil import C128, F128, as_tandra, from_pairs, pairs, scalar_bits

SPECIAL = [0.0, -0.0, 1.0, -1.0, 2.5, -2.5, 7.0, -7.0, 0.5, 3.0, -3.0, np.inf, -np.inf, np.nan]


def hi_words(x):
    return np.ascontiguousarray(x).view((np.float64, 2))[..., 0]


def fraction(v):
    hi, lo = as_tandra(v).extract()
    return Fraction(hi) + Fraction(lo)


def finite_pairs(values):
    return values[np.isfinite(values) & (np.abs(hi_words(values)) < 1e200)]


def same_doubles(got, want):
    """Equal bit for bit, any NaN matching any NaN."""
    got, want = np.asarray(got, np.float64), np.asarray(want, np.float64)
    both_nan = np.isnan(got) & np.isnan(want)
    return np.all(both_nan | (got.view(np.uint64) == want.view(np.uint64)))


@pytest.mark.parametrize("ufunc", [np.floor_divide, np.remainder, np.copysign, np.nextafter,
                                   np.logaddexp, np.logaddexp2, np.heaviside],
                         ids=lambda u: u.__name__)
def test_binary_special_values_follow_float64(ufunc):
    a, b = np.meshgrid(SPECIAL, SPECIAL)
    a, b = a.ravel(), b.ravel()
    with np.errstate(all="ignore"):
        want = ufunc(a, b)
        got = ufunc(a.astype(F128), b.astype(F128))
    if ufunc is np.nextafter:  # float64 steps by its own ulp: only the direction and the specials agree
        moved = (a != b) & np.isfinite(a) & ~np.isnan(b)
        with np.errstate(invalid="ignore"):
            step64 = np.sign(want - a)
        assert np.all(np.sign(hi_words(got - a.astype(F128)))[moved] == step64[moved])
        want, got = want[~moved], hi_words(got)[~moved]
        assert same_doubles(got, want)
        return
    if ufunc in (np.logaddexp, np.logaddexp2):  # finite results: float64's own rounding differs
        close = np.isfinite(want) & (a != b)
        np.testing.assert_allclose(hi_words(got)[close], want[close], rtol=1e-15)
        got, want = got[~close], want[~close]
    assert same_doubles(hi_words(got), want), np.c_[a, b, hi_words(got), want]


def test_divmod_and_clip_special_values_follow_float64():
    a, b = np.meshgrid(SPECIAL, SPECIAL)
    a, b = a.ravel(), b.ravel()
    with np.errstate(all="ignore"):
        q, r = np.divmod(a.astype(F128), b.astype(F128))
        q64, r64 = np.divmod(a, b)
    assert same_doubles(hi_words(q), q64) and same_doubles(hi_words(r), r64)
    # (Ties between zeros are left out: float64's array and scalar clip differ on them.)
    lo, hi = np.meshgrid([0.5, np.nan, -1.0], [2.0, 1.0, np.nan])
    for x in SPECIAL:
        got = np.clip(np.full(lo.size, x).astype(F128), lo.ravel().astype(F128), hi.ravel().astype(F128))
        assert same_doubles(hi_words(got), np.clip(np.full(lo.size, x), lo.ravel(), hi.ravel()))
    # Python bounds promote to the dtype; a float bound reads exactly.
    x = np.array([-3.0, 0.25, 7.0], dtype=F128)
    np.testing.assert_array_equal(pairs(np.clip(x, 0, 0.5)), pairs(np.array([0.0, 0.25, 0.5], dtype=F128)))


def test_floor_division_is_exact(values):
    x = finite_pairs(values)
    y = x[np.random.default_rng(5).permutation(len(x))]
    keep = hi_words(y) != 0
    x, y = x[keep], y[keep]
    q, r = np.divmod(x, y)
    np.testing.assert_array_equal(pairs(q), pairs(x // y))
    np.testing.assert_array_equal(pairs(r), pairs(x % y))
    for a, b, qq, rr in zip(x, y, q, r):
        fa, fb = fraction(a), fraction(b)
        if abs(fa / fb) >= 2**100:
            continue
        exact_q = math.floor(fa / fb)
        assert fraction(qq) == exact_q
        exact_r = fa - exact_q * fb
        assert abs(fraction(rr) - exact_r) <= abs(exact_r) * Fraction(2) ** -104
        assert rr == 0 or (hi_words(np.array([rr], dtype=F128))[0] < 0) == (fb < 0)
    # A pair whose low word decides: (5, -1e-20) // 1 is 4, remainder 1 - 1e-20.
    q, r = np.divmod(from_pairs([5.0], [-1e-20]), np.ones(1, dtype=F128))
    np.testing.assert_array_equal(pairs(q), pairs(np.array([4.0], dtype=F128)))
    np.testing.assert_array_equal(pairs(r), pairs(from_pairs([1.0], [-1e-20])))


def test_modf_frexp_ldexp_are_exact(values):
    x = finite_pairs(values)
    frac, whole = np.modf(x)
    mant, exp = np.frexp(x)
    assert exp.dtype == np.int32
    for v, f, w, m, e in zip(x, frac, whole, mant, exp):
        fv = fraction(v)
        assert fraction(f) + fraction(w) == fv
        assert fraction(w) == math.trunc(fv) and abs(fraction(f)) < 1
        assert fv == 0 or (Fraction(1, 2) <= abs(fraction(m)) < 1 and fraction(m) * Fraction(2) ** int(e) == fv)
    np.testing.assert_array_equal(pairs(np.ldexp(mant, exp)), pairs(x))
    np.testing.assert_array_equal(pairs(np.ldexp(mant, exp.astype(np.int64))), pairs(x))
    words = np.ascontiguousarray(x).view((np.float64, 2))
    np.testing.assert_array_equal(pairs(np.ldexp(x, 3)), pairs(from_pairs(words[:, 0] * 8, words[:, 1] * 8)))
    with pytest.raises(TypeError):
        np.ldexp(x, 1.5)
    # Specials as float64: modf(-3) = (-0, -3), modf(-inf) = (-0, -inf), frexp(inf) = (inf, 0).
    s = np.array(SPECIAL)
    with np.errstate(all="ignore"):
        for got, want in zip(np.modf(s.astype(F128)) + np.frexp(s.astype(F128))[:1],
                             np.modf(s) + np.frexp(s)[:1]):
            assert same_doubles(hi_words(got), want)
        np.testing.assert_array_equal(np.frexp(s.astype(F128))[1], np.frexp(s)[1])
    # A power-of-two high word with a low word below it: the value's binade.
    m, e = np.frexp(from_pairs([1.0], [-2.0**-60]))
    assert e[0] == 0 and pairs(m).tolist() == pairs(from_pairs([1.0], [-2.0**-60])).tolist()


def bits_of(hi, lo):
    return [np.float64(hi).view(np.uint64), np.float64(lo).view(np.uint64)]


NEXTAFTER = [  # (x_hi, x_lo), toward, (want_hi, want_lo)
    ((1.0, 0.0), 2.0, (1.0, 2.0**-1074)),
    ((1.0, 0.0), 0.0, (1.0, -2.0**-1074)),
    ((0.0, 0.0), -1.0, (-2.0**-1074, -0.0)),
    ((1.0, 2.0**-53 - 2.0**-106), 2.0, (1.0, 2.0**-53)),  # a tie of hi + lo, even hi: still normal
    ((1.0, 2.0**-53), 2.0, (1.0 + 2.0**-52, -2.0**-53 + 2.0**-106)),  # the high word moves
    ((np.inf, 0.0), 0.0, (1.7976931348623157e308, 2.0**970 - 2.0**917)),
]


def test_nextafter_steps_to_the_neighbouring_pair():
    for (xh, xl), toward, (wh, wl) in NEXTAFTER:
        got = np.nextafter(from_pairs([xh], [xl]), np.array([toward], dtype=F128))
        assert pairs(got)[0].tolist() == bits_of(wh, wl), (xh, xl, toward)
    # Stepping up and back down returns to x.
    x = np.array([1.0, 0.1, -3.0], dtype=F128)
    up = np.nextafter(x, np.inf)
    assert np.all(up > x) and np.all(np.nextafter(up, -np.inf) == x)


SPACING = [  # (x_hi, x_lo), want
    ((1.0, 0.0), 2.0**-104),
    ((1.5, 2.0**-60), 2.0**-104),
    ((1.0, -2.0**-60), 2.0**-105),
    ((-4.0, 0.0), -2.0**-102),
    ((0.0, 0.0), 2.0**-1074),
    ((-0.0, 0.0), 2.0**-1074),
    ((1e-300, 0.0), 2.0**-1074),
    ((1.7976931348623157e308, 0.0), 2.0**919),
    ((np.inf, 0.0), np.nan),
    ((np.nan, 0.0), np.nan),
]


def test_spacing_is_the_precision_unit():
    hi = [h for (h, _), _ in SPACING]
    lo = [lo for (_, lo), _ in SPACING]
    got = np.spacing(from_pairs(hi, lo))
    assert same_doubles(hi_words(got), [w for _, w in SPACING])
    np.testing.assert_array_equal(pairs(got)[:, 1], 0)
    # spacing(1) is the dtype's epsilon, as for float64.
    assert hi_words(np.spacing(np.ones(1, dtype=F128)))[0] == 2.0**-104


def test_logaddexp_against_mpmath():
    rng = np.random.default_rng(11)
    a, b = rng.uniform(-50, 50, (2, 60))
    a[:5], b[:5] = [0.0, -200.0, 3.0, 700.0, -1.0], [-200.0, 0.0, 3.0, 699.0, 1e-20]
    x, y = a.astype(F128), b.astype(F128)
    mpmath.mp.prec = 1000
    for got, fn in ((np.logaddexp(x, y), lambda p, q: mpmath.log(mpmath.exp(p) + mpmath.exp(q))),
                    (np.logaddexp2(x, y), lambda p, q: mpmath.log(2**p + 2**q, 2))):
        for g, p, q in zip(got, a, b):
            exact = fn(mpmath.mpf(p), mpmath.mpf(q))
            assert abs(mpmath.mpf(fraction(g).numerator) / fraction(g).denominator - exact) <= 2.0**-100 * abs(exact)


def test_degree_conversion_and_heaviside():
    x = np.array([0.0, 1.0, -90.0, 180.0, 1e300, np.inf, np.nan], dtype=F128)
    pi_180 = tandra.Float128(0.017453292519943295) + tandra.Float128(2.9486522708701687e-19)
    want = [scalar_bits(v * pi_180) for v in x]
    np.testing.assert_array_equal(pairs(np.deg2rad(x)), want)
    np.testing.assert_array_equal(pairs(np.radians(x)), want)
    pi = np.deg2rad(np.array([180.0], dtype=F128))
    np.testing.assert_array_equal(pairs(pi), [scalar_bits(tandra.pi)])
    deg = np.rad2deg(pi)
    assert abs(fraction(deg[0]) - 180) <= 180 * Fraction(2) ** -104
    c = tandra.Float128(57.29577951308232) + tandra.Float128(-1.9878495670576283e-15)
    np.testing.assert_array_equal(pairs(np.degrees(x)), [scalar_bits(v * c) for v in x])
    h = np.heaviside(np.array([-2.0, -0.0, 0.0, 3.0, np.nan], dtype=F128), 0.5)
    assert same_doubles(hi_words(h), [0.0, 0.5, 0.5, 1.0, np.nan])


def test_round_std_var():
    x = np.array([1.23456, -2.5, 0.125, 1e-8], dtype=F128)
    thousand = tandra.Float128(1000.0)
    want = [scalar_bits(tandra.rint(v * thousand) / thousand) for v in as_tandra(x)]
    np.testing.assert_array_equal(pairs(np.round(x, 3)), want)
    np.testing.assert_array_equal(pairs(np.around(x, 3)), want)
    np.testing.assert_array_equal(pairs(x.round(0)), [scalar_bits(tandra.rint(v)) for v in as_tandra(x)])
    np.testing.assert_array_equal(pairs(np.rint(np.array([0.5, 1.5, 2.5, -0.5], dtype=F128))),
                                  pairs(np.array([0.0, 2.0, 2.0, -0.0], dtype=F128)))
    y = np.arange(1, 8).astype(F128) / 3
    mean = sum(fraction(v) for v in y) / 7
    var = sum((fraction(v) - mean) ** 2 for v in y) / 7
    assert abs(fraction(np.var(y)) - var) <= var * Fraction(2) ** -100
    std = np.std(y)
    assert abs(fraction(std) ** 2 - var) <= var * Fraction(2) ** -100


def test_complex_square_reciprocal_sign():
    rng = np.random.default_rng(4)
    re, im = rng.uniform(-3, 3, (2, 30))
    z = np.empty(30, dtype=C128)
    z[:] = [tandra.Complex128(a, b) for a, b in zip(re, im)]
    one = tandra.Complex128(1.0, 0.0)

    def cbits(w):
        (rh, rl), (ih, il) = as_tandra(w).extract()
        return np.array([rh, rl, ih, il]).view(np.uint64)

    cpairs = lambda a: np.ascontiguousarray(a).view((np.float64, 4)).view(np.uint64)  # noqa: E731
    np.testing.assert_array_equal(cpairs(np.square(z)), [cbits(v * v) for v in as_tandra(z)])
    np.testing.assert_array_equal(cpairs(z ** 2), [cbits(v * v) for v in as_tandra(z)])
    np.testing.assert_array_equal(cpairs(np.reciprocal(z)), [cbits(one / v) for v in as_tandra(z)])
    np.testing.assert_array_equal(cpairs(z ** -1), [cbits(one / v) for v in as_tandra(z)])

    def sign_bits(v):
        a = tandra.abs(v)
        return cbits(tandra.Complex128(v.real() / a, v.imag() / a))

    np.testing.assert_array_equal(cpairs(np.sign(z)), [sign_bits(v) for v in as_tandra(z)])
    special = [0j, complex(-0.0, -0.0), complex(np.inf, 1), complex(-np.inf, 1), complex(1, -np.inf),
               complex(np.inf, np.inf), complex(np.nan, 1), complex(1, np.nan), 3 + 4j]
    with np.errstate(all="ignore"):
        got = np.sign(np.array(special, dtype=C128)).astype(np.complex128)
        want = np.sign(np.array(special))
    assert same_doubles(got.real, want.real) and same_doubles(got.imag, want.imag)
    two = tandra.Float128(2.0)
    np.testing.assert_array_equal(
        cpairs(np.rint(z * 2)), [cbits(tandra.Complex128(tandra.rint(v.real() * two), tandra.rint(v.imag() * two)))
                                 for v in as_tandra(z)])
    halves = np.array([0.5 + 2.5j, -1.5 - 0.5j], dtype=C128)
    np.testing.assert_array_equal(np.round(halves).astype(np.complex128), np.round(np.array([0.5 + 2.5j, -1.5 - 0.5j])))
    assert np.round(z, 2).dtype == C128
    # The README's example.
    np.testing.assert_array_equal((np.array([1 + 2j], dtype=C128) ** 2).astype(np.complex128), [-3 + 4j])
