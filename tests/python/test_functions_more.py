"""log1p, expm1, log2, log10, exp2, cbrt, hypot, asinh, acosh, atanh on
Float128, and exp, log, sqrt and pow on Complex128: results against mpmath,
special values, refusals, and their place after the 23 classic functions."""

import math

import mpmath
import pytest

import tandra
from tandra import Complex128, Float128

mpmath.mp.prec = 200


def mp_value(x):
    hi, lo = x.extract()
    return mpmath.mpf(hi) + mpmath.mpf(lo)


def mp_complex(z):
    (rh, rl), (ih, il) = z.extract()
    return mpmath.mpc(mpmath.mpf(rh) + rl, mpmath.mpf(ih) + il)


def rel_err(got, want):
    return abs(got - want) / abs(want)


REAL = [
    ("log1p", (1e-10,), lambda x: mpmath.log1p(x)),
    ("log1p", (-0.75,), lambda x: mpmath.log1p(x)),
    ("expm1", (-1e-12,), lambda x: mpmath.expm1(x)),
    ("expm1", (709.7,), lambda x: mpmath.expm1(x)),
    ("log2", (3.0,), lambda x: mpmath.log(x, 2)),
    ("log10", (7.0,), lambda x: mpmath.log10(x)),
    ("exp2", (1023.9,), lambda x: mpmath.power(2, x)),
    ("cbrt", (-10.0,), lambda x: mpmath.sign(x) * mpmath.cbrt(abs(x))),
    ("hypot", (1e300, 1e300), lambda a, b: mpmath.hypot(a, b)),
    ("asinh", (-1e300,), lambda x: mpmath.asinh(x)),
    ("acosh", (1.5,), lambda x: mpmath.acosh(x)),
    ("atanh", (0.999,), lambda x: mpmath.atanh(x)),
    ("erf", (0.25,), lambda x: mpmath.erf(x)),
    ("erfc", (25.0,), lambda x: mpmath.erfc(x)),
    ("erfc", (-1.5,), lambda x: mpmath.erfc(x)),
    ("tgamma", (171.5,), lambda x: mpmath.gamma(x)),
    ("tgamma", (-7.25,), lambda x: mpmath.gamma(x)),
    ("lgamma", (2.0 - 2.0 ** -40,), lambda x: mpmath.log(abs(mpmath.gamma(x)))),
    ("lgamma", (1e100,), lambda x: mpmath.loggamma(x)),
]


@pytest.mark.parametrize("name,args,ref", REAL, ids=[f"{r[0]}{r[1]}" for r in REAL])
def test_real_results(name, args, ref):
    got = getattr(tandra, name)(*(Float128(a) for a in args))
    assert isinstance(got, Float128)
    assert rel_err(mp_value(got), ref(*(mpmath.mpf(a) for a in args))) < 2.0 ** -103


@pytest.mark.parametrize("name,arg,want", [
    ("log1p", -1.0, -math.inf), ("log1p", -2.0, math.nan), ("expm1", -math.inf, -1.0),
    ("log2", 0.0, -math.inf), ("log10", 1000.0, 3.0), ("log2", 2.0 ** -1074, -1074.0),
    ("exp2", -math.inf, 0.0), ("cbrt", -27.0, -3.0), ("acosh", 0.5, math.nan),
    ("atanh", -1.0, -math.inf), ("asinh", -0.0, -0.0),
    ("rint", 2.5, 2.0), ("rint", 3.5, 4.0), ("rint", -0.5, -0.0), ("rint", math.inf, math.inf),
    ("erf", -math.inf, -1.0), ("erfc", math.inf, 0.0), ("tgamma", -0.0, -math.inf), ("tgamma", -2.0, math.nan),
    ("tgamma", 5.0, 24.0), ("lgamma", 1.0, 0.0), ("lgamma", -3.0, math.inf),
])
def test_special_values(name, arg, want):
    hi, lo = getattr(tandra, name)(Float128(arg)).extract()
    if math.isnan(want):
        assert math.isnan(hi)
    else:
        assert hi == want and math.copysign(1, hi) == math.copysign(1, want) and lo == 0.0


def test_hypot_infinity_beats_nan():
    assert tandra.hypot(Float128(math.nan), Float128(-math.inf)).extract() == (math.inf, 0.0)


@pytest.mark.parametrize("name,z,ref", [
    ("exp", (1.0, 2.0), mpmath.exp),
    ("log", (-3.0, 4.0), mpmath.log),
    ("sqrt", (-3.0, -4.0), mpmath.sqrt),
    ("asin", (0.5, -1.5), mpmath.asin), ("acos", (-2.0, 0.25), mpmath.acos),
    ("atan", (0.125, 3.0), mpmath.atan), ("asinh", (-1.0, 0.5), mpmath.asinh),
    ("acosh", (0.25, -0.5), mpmath.acosh), ("atanh", (0.75, 0.75), mpmath.atanh),
])
def test_complex_results(name, z, ref):
    got = getattr(tandra, name)(Complex128(*z))
    assert isinstance(got, Complex128)
    want = ref(mpmath.mpc(*z))
    assert abs(mp_complex(got) - want) / abs(want) < 2.0 ** -100


def test_complex_pow():
    got = tandra.pow(Complex128(0.0, 1.0), Complex128(2.0, 0.0))
    assert got.extract() == ((-1.0, 0.0), (0.0, 0.0))
    got = tandra.pow(Complex128(1.0, 2.0), Complex128(0.5, -1.0))
    want = mpmath.power(mpmath.mpc(1, 2), mpmath.mpc(0.5, -1))
    assert abs(mp_complex(got) - want) / abs(want) < 2.0 ** -98


def test_complex_sqrt_branch_cut_keeps_the_zero_sign():
    assert tandra.sqrt(Complex128(-4.0, -0.0)).extract() == ((0.0, 0.0), (-2.0, 0.0))


def test_refusals():
    with pytest.raises(TypeError):
        tandra.log1p(0.5)  # a float is not converted
    with pytest.raises(TypeError):
        tandra.hypot(Float128(1.0))
    with pytest.raises(TypeError):
        tandra.cbrt(Complex128(1.0, 1.0))
    with pytest.raises(TypeError):
        tandra.pow(Complex128(1.0, 1.0), Float128(2.0))


def test_registered_after_the_classic_functions():
    names = [n for n in vars(tandra) if not n.startswith("_")]
    new = ["log1p", "expm1", "log2", "log10", "exp2", "cbrt", "hypot", "asinh", "acosh", "atanh"]
    assert names.index("abs_sqr") < min(names.index(n) for n in new)
    assert [n for n in names if n in new] == new
    # the Float128 form of exp still comes first in its overload chain
    doc = tandra.exp.__doc__
    assert doc.index("exp(arg0: tandra.Float128)") < doc.index("exp(arg0: tandra.Complex128)")


# The cuts of the complex inverse functions: the sign of the zero part picks the side
# (the limits from above and below as mpmath gives them off the axis).
@pytest.mark.parametrize("name,z", [
    ("asin", (2.0, 0.0)), ("asin", (2.0, -0.0)), ("acos", (-2.0, 0.0)), ("acos", (-2.0, -0.0)),
    ("atan", (0.0, 2.0)), ("atan", (-0.0, 2.0)), ("asinh", (0.0, -2.0)), ("asinh", (-0.0, -2.0)),
    ("acosh", (-2.0, 0.0)), ("acosh", (-2.0, -0.0)), ("atanh", (2.0, 0.0)), ("atanh", (-2.0, -0.0)),
])
def test_complex_inverse_branch_cuts(name, z):
    got = mp_complex(getattr(tandra, name)(Complex128(*z)))
    tiny = mpmath.mpf(2) ** -200
    side = mpmath.mpc(z[0] + (math.copysign(tiny, z[0]) if name in ("atan", "asinh") else 0),
                      z[1] + (math.copysign(tiny, z[1]) if name not in ("atan", "asinh") else 0))
    want = getattr(mpmath, name)(side)
    assert abs(got - want) / abs(want) < 2.0 ** -100


def test_complex_inverse_special_values():
    inf = math.inf
    assert tandra.atanh(Complex128(1.0, 0.0)).real().extract() == (inf, 0.0)
    assert tandra.asinh(Complex128(inf, inf)).imag().extract() == tandra.atan(Float128(1.0)).extract()
    assert tandra.acos(Complex128(-inf, 1.0)).imag().extract() == (-inf, 0.0)
    assert math.isnan(tandra.asin(Complex128(1.0, math.nan)).real().extract()[0])
