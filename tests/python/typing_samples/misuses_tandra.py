"""Mistakes the stubs let a type checker catch; each line marked `# error` must be reported."""

import tandra
from tandra import Complex128, Float128

x = Float128(1.0)
a = x + 1  # error
b = tandra.sqrt(2.0)  # error
c = Complex128(1.0).real + x  # error
d = tandra.abs_sqr(x)  # error
e = Complex128(x, 2.0)  # error
f = tandra.pow(x)  # error
g: float = tandra.exp(x)  # error
h = Float128([1.0])  # error
i = tandra.isnan(Complex128())  # error
j = tandra.log1p(Complex128())  # error
print(a, b, c, d, e, f, g, h, i, j)
