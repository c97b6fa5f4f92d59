"""A small program as a user writes it; type-checks cleanly against tandra's stubs."""

import copy
import pickle

import tandra
from tandra import Complex128, Float128, pi


def mean(values: list[Float128]) -> Float128:
    total = Float128()
    for v in values:
        total += v
    return total / Float128(len(values))


def describe(x: Float128) -> str:
    hi, lo = x.extract()
    back: Float128 = Float128.from_hi_lo(hi=hi, lo=lo)
    return f"{x.to_string(20)} {hi!r} {lo!r} {back == x} {back < x}"


third = Float128(1.0) / Float128("3")
angle: Float128 = tandra.atan2(Float128(b"1"), Float128(bytearray(b"2")))
z = Complex128(Float128(0.5), third)
w: Complex128 = tandra.sin(z) * Complex128(tandra.exp(Float128(1.0)))
size: Float128 = tandra.abs(z) + tandra.abs_sqr(w) + tandra.hypot(third, tandra.cbrt(third))
root: Complex128 = tandra.pow(tandra.sqrt(z), tandra.log(w))
flags: tuple[bool, bool] = (tandra.isnan(size), tandra.isinf(size))
words: tuple[tuple[float, float], tuple[float, float]] = Complex128(1.0, imag=2).extract()
p = pi
p += Float128(1.0)
copies = [copy.deepcopy(third), pickle.loads(pickle.dumps(z))]
version: str = tandra.__version__
print(mean([third, angle, tandra.pow(tandra.e, tandra.ln2), tandra.sqrt2]), describe(size),
      flags, words, p, copies, version, z.real().to_string(), str(root), repr(tandra.fmod(p, pi)))
