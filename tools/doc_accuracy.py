"""Measures the accuracy figures of the module functions' docstrings that the benchmark report
(docs/benchmarks.md) lacks: relative error in units of 2^-106 against mpmath at 300 bits, on random
double-double arguments (hi uniform in the range, lo within half an ulp of hi).

    python tools/doc_accuracy.py            # needs the installed module and mpmath
"""

import math
import random

import mpmath as mp

import tandra
from tandra import Complex128, Float128

mp.mp.prec = 300
UNIT = mp.mpf(2) ** -106
rng = random.Random(14)


def random_pair(a, b):
    hi = rng.uniform(a, b)
    lo = math.ulp(hi) * rng.uniform(-0.5, 0.5)
    s = hi + lo
    return s, lo - (s - hi)


def as_mpf(x):
    hi, lo = x.extract()
    return mp.mpf(hi) + mp.mpf(lo)


def as_mpc(z):
    (rh, rl), (ih, il) = z.extract()
    return mp.mpc(mp.mpf(rh) + rl, mp.mpf(ih) + il)


def report(label, errors):
    errors.sort()
    print(f"{label:40s} max {errors[-1]:8.3g}  median {errors[len(errors) // 2]:8.3g}")


def real(name, ref, a, b, args=1, n=1500):
    errors = []
    for _ in range(n):
        pairs = [random_pair(a, b) for _ in range(args)]
        got = as_mpf(getattr(tandra, name)(*(Float128.from_hi_lo(*p) for p in pairs)))
        want = ref(*(mp.mpf(h) + mp.mpf(l) for h, l in pairs))
        errors.append(float(abs(got - want) / abs(want) / UNIT))
    report(f"{name} {a} .. {b}", errors)


def complex_(name, ref, r, args=1, n=1500):
    errors = []
    for _ in range(n):
        zs, ms = [], []
        for _ in range(args):
            (a, b), (c, d) = random_pair(-r, r), random_pair(-r, r)
            zs.append(Complex128(Float128.from_hi_lo(a, b), Float128.from_hi_lo(c, d)))
            ms.append(mp.mpc(mp.mpf(a) + b, mp.mpf(c) + d))
        got = getattr(tandra, name)(*zs)
        want = ref(*ms)
        got = as_mpc(got) if isinstance(got, Complex128) else as_mpf(got)
        errors.append(float(abs(got - want) / abs(want) / UNIT))
    report(f"{name} (complex) |re|, |im| <= {r}", errors)


real("cos", mp.cos, -0.785, 0.785)
real("tan", mp.tan, -0.785, 0.785)
real("cosh", mp.cosh, -5, 5)
real("tanh", mp.tanh, -5, 5)
real("sinh", mp.sinh, 0.1, 5)
real("acos", mp.acos, -0.5, 0.5)
real("acos", mp.acos, -1, 1)
real("atan2", mp.atan2, -10, 10, args=2)
real("fmod", mp.fmod, 0.1, 100, args=2)
for fname, fref in [("sin", mp.sin), ("cos", mp.cos), ("tan", mp.tan), ("sinh", mp.sinh),
                    ("cosh", mp.cosh), ("tanh", mp.tanh)]:
    complex_(fname, fref, 2)
complex_("abs", abs, 10)
complex_("abs_sqr", lambda z: abs(z) ** 2, 10)
real("log1p", mp.log1p, -0.29, 0.41)
real("log1p", mp.log1p, 0.41, 100)
real("expm1", mp.expm1, -0.35, 0.35)
real("expm1", mp.expm1, -30, 30)
real("log2", mp.log2 if hasattr(mp, "log2") else (lambda x: mp.log(x, 2)), 0.01, 100)
real("log10", mp.log10, 0.01, 100)
real("exp2", lambda x: mp.power(2, x), -30, 30)
real("cbrt", mp.cbrt, 0.001, 1000)
real("hypot", mp.hypot, -10, 10, args=2)
real("asinh", mp.asinh, -10, 10)
real("acosh", mp.acosh, 1, 10)
real("atanh", mp.atanh, -0.99, 0.99)
for fname, fref in [("exp", mp.exp), ("log", mp.log), ("sqrt", mp.sqrt)]:
    complex_(fname, fref, 2)
complex_("pow", mp.power, 2, args=2)
