"""The module functions: overloads, argument order, results and refusals.

Expected bits come from the C++ class-layer functions on the same arguments;
each value is also checked against mpmath so that a table row naming the
wrong function or argument order cannot pass."""

import builtins
import struct

import mpmath
import pytest

import tandra
from tandra import Complex128, Float128

mpmath.mp.prec = 200

# Arguments with a non-zero low word, as the Float128 objects of the
# constants hold them (made fresh so that no test sees another's changes).
PI = ("400921fb54442d18", "3ca1a62633145c07")
NEG_PI = ("c00921fb54442d18", "bca1a62633145c07")
E = ("4005bf0a8b145769", "3ca4d57ee2b1013a")


def double(bits):
    return struct.unpack("<d", struct.pack("<Q", int(bits, 16)))[0]


def from_bits(pair):
    """A Float128 holding exactly the pair given as hex bit patterns (the
    pair must be in normal form, hi + lo rounding to hi, so that the exact
    sum of Float128(hi) and Float128(lo) keeps it)."""
    hi, lo = (double(b) for b in pair)
    return Float128(hi) + Float128(lo)


def arg(a):
    return from_bits(a) if isinstance(a, tuple) else Float128(a)


def mp_value(x):
    hi, lo = x.extract()
    return mpmath.mpf(hi) + mpmath.mpf(lo)


def assert_close(got, want, rel=1e-29, absolute=1e-31):
    assert abs(got - want) <= max(rel * abs(want), absolute), (got, want)


REAL = [
    # name, arguments (a float, or a hex pair), expected (hi, lo)
    ("exp", (1.0,), ("4005bf0a8b145769", "3ca4d57ee2b1013b")),
    ("exp", (-2.5,), ("3fb50385c094f425", "bc56286df2d50a40")),
    ("exp", (PI,), ("403724046eb0933a", "bcd84c962dd81952")),
    ("log", (10.0,), ("40026bb1bbb55516", "bcaf48ad494ea3e9")),
    ("log", (PI,), ("3ff250d048e7a1bd", "3c67abf2ad8d508c")),
    # base first: 2^10 and 10^2 differ
    ("pow", (2.0, 10.0), ("4090000000000000", "0000000000000000")),
    ("pow", (10.0, 2.0), ("4059000000000000", "b9c8000000000000")),
    ("pow", (2.0, 0.5), ("3ff6a09e667f3bcd", "bc9bdd3413b26456")),
    ("pow", (PI, E), ("4036758b5c381111", "3ccc590b3b71e338")),
    ("sin", (1.0,), ("3feaed548f090cee", "3c406374f484e290")),
    # the argument reduces to an exact zero with the 106-bit pi/2
    ("sin", (PI,), ("8000000000000000", "8000000000000000")),
    ("cos", (1.0,), ("3fe14a280fb5068c", "bc8b71edcc9344bc")),
    ("cos", (PI,), ("bff0000000000000", "8000000000000000")),
    ("tan", (1.0,), ("3ff8eb245cbee3a6", "bc91d4ce0afb373c")),
    ("sinh", (0.5,), ("3fe0acd00fe63b97", "bc7ae543b544f28f")),
    ("cosh", (0.5,), ("3ff20ac1862ae8d0", "3c991608e93c1820")),
    ("tanh", (0.5,), ("3fdd9353d7568af3", "3c7944a3b887196a")),
    ("sqrt", (2.0,), ("3ff6a09e667f3bcd", "bc9bdd3413b26458")),
    ("sqrt", (PI,), ("3ffc5bf891b4ef6b", "bc9618f13eb7ca8a")),
    ("abs", (-2.0,), ("4000000000000000", "8000000000000000")),
    ("abs", (NEG_PI,), PI),
    ("floor", (-1.5,), ("c000000000000000", "0000000000000000")),
    ("ceil", (-1.5,), ("bff0000000000000", "0000000000000000")),
    ("trunc", (-1.5,), ("bff0000000000000", "0000000000000000")),
    ("round", (-2.5,), ("c008000000000000", "0000000000000000")),
    ("floor", (PI,), ("4008000000000000", "0000000000000000")),
    ("ceil", (PI,), ("4010000000000000", "0000000000000000")),
    ("trunc", (NEG_PI,), ("c008000000000000", "0000000000000000")),
    ("round", (PI,), ("4008000000000000", "0000000000000000")),
    # dividend first
    ("fmod", (7.0, 3.0), ("3ff0000000000000", "0000000000000000")),
    ("fmod", (3.0, 7.0), ("4008000000000000", "0000000000000000")),
    ("fmod", (10.0, PI), ("3fe268380ccde2dd", "bc83c9ca64f45054")),  # 10 - 3 pi, exact
    ("atan", (1.0,), ("3fe921fb54442d18", "3c81a62633145c07")),
    # y first: atan2(1, -1) = 3pi/4, atan2(-1, 1) = -pi/4
    ("atan2", (1.0, -1.0), ("4002d97c7f3321d2", "3c9a79394c9e8a0a")),
    ("atan2", (-1.0, 1.0), ("bfe921fb54442d18", "bc81a62633145c07")),
    ("atan2", (PI, E), ("3feb70bc8ecaa71b", "3c7d7a99723bc7fe")),
    ("asin", (0.5,), ("3fe0c152382d7366", "bc8ee6913347c2a6")),
    ("acos", (0.5,), ("3ff0c152382d7366", "bc9ee6913347c2a6")),
    ("acos", (-1.0,), PI),
]

MP_REAL = {
    "exp": mpmath.exp, "log": mpmath.log, "pow": mpmath.power, "sin": mpmath.sin,
    "cos": mpmath.cos, "tan": mpmath.tan, "sinh": mpmath.sinh, "cosh": mpmath.cosh,
    "tanh": mpmath.tanh, "sqrt": mpmath.sqrt, "abs": abs, "floor": mpmath.floor,
    "ceil": mpmath.ceil, "trunc": lambda x: mpmath.floor(x) if x >= 0 else mpmath.ceil(x),
    "round": lambda x: mpmath.sign(x) * mpmath.floor(abs(x) + mpmath.mpf(0.5)),
    "fmod": mpmath.fmod, "atan": mpmath.atan, "atan2": mpmath.atan2, "asin": mpmath.asin,
    "acos": mpmath.acos,
}


@pytest.mark.parametrize("name, args, expected", REAL,
                         ids=[f"{r[0]}{i}" for i, r in enumerate(REAL)])
def test_real_function(name, args, expected, bits):
    xs = [arg(a) for a in args]
    before = [x.extract() for x in xs]
    r = getattr(tandra, name)(*xs)
    assert type(r) is Float128
    assert bits(r) == expected
    assert all(r is not x for x in xs)
    assert [x.extract() for x in xs] == before
    assert_close(mp_value(r), MP_REAL[name](*(mp_value(x) for x in xs)))


A = (0.5, 1.25)
B = (-1.0, 0.5)
C = (PI, E)

COMPLEX = [
    ("sin", A, (("3fecf8b2abbfa7c8", "3c8ab1a729791854"), ("3ff67e392e3c9db4", "3c94d3ed1d7ea768"))),
    ("sin", B, (("bfee5d19265b6c8d", "3c67216e550001d0"), ("3fd204e61394fcb6", "3c71299d0a58df2e"))),
    ("cos", A, (("3ffa84165617a381", "bc96be0d4ab13490"), ("bfe89376a932144b", "bc742033c5a5b50c"))),
    # -sin(pi) is +0 here, so the imaginary part is an exact +0
    ("cos", C, (("c01e70c4a4f41686", "3cbec9640d7efc84"), ("0000000000000000", "0000000000000000"))),
    ("tan", A, (("3fc024535465ca0b", "3c6386bce4275ccc"), ("3fed03e3bca0c43e", "3c8f67c88b97d31c"))),
    ("tan", B, (("bfe9d1f09423e3d7", "bc7437b58985ef5e"), ("3ff0af6f46180bd8", "bc9ef975641f30c3"))),
    ("sinh", A, (("3fc508355e9575a9", "bc5685984e9f7048"), ("3ff11f20dc3a66ef", "bc93ab99e12403f0"))),
    ("cosh", A, (("3fd6c196914814f8", "3c593a276bca3590"), ("3fdfa61344fa8f22", "3c6497972ce4d1d4"))),
    ("cosh", B, (("3ff5aab95616c07b", "3c98cdd8f5c64f8c"), ("bfe2078c73e101c9", "3c7550c0f893dec0"))),
    ("tanh", A, (("3ff957ea295f00e5", "bc9f2e0bea57f646"), ("3fe9cff3926c4b1f", "bc7622cb40f6516e"))),
    ("tanh", C, (("3fefebb8fc993dc1", "bc859091591f1090"), ("bf66dc7f0a582266", "3bc43694dd0935ad"))),
]

MAGNITUDE = [
    ("abs", A, ("3ff58a68a4a8d9f3", "3c950798e67012d9")),
    ("abs", C, ("40109e0f1497b79d", "bcb5dfa17306c438")),
    ("abs", (3.0, 4.0), ("4014000000000000", "0000000000000000")),
    ("abs_sqr", A, ("3ffd000000000000", "0000000000000000")),
    ("abs_sqr", C, ("4031423793145a5b", "bcd7f36a3aaa9348")),
]

MP_COMPLEX = {"sin": mpmath.sin, "cos": mpmath.cos, "tan": mpmath.tan, "sinh": mpmath.sinh,
              "cosh": mpmath.cosh, "tanh": mpmath.tanh, "abs": abs,
              "abs_sqr": lambda z: z.real**2 + z.imag**2}


def make_complex(parts):
    return Complex128(arg(parts[0]), arg(parts[1]))


def mp_complex(z):
    return mpmath.mpc(mp_value(z.real()), mp_value(z.imag()))


@pytest.mark.parametrize("name, z, expected", COMPLEX,
                         ids=[f"{r[0]}{i}" for i, r in enumerate(COMPLEX)])
def test_complex_function(name, z, expected, bits):
    w = make_complex(z)
    before = w.extract()
    r = getattr(tandra, name)(w)
    assert type(r) is Complex128 and r is not w
    assert (bits(r.real()), bits(r.imag())) == expected
    assert w.extract() == before
    want = MP_COMPLEX[name](mp_complex(w))
    assert abs(mp_complex(r) - want) <= 1e-29 * abs(want)


@pytest.mark.parametrize("name, z, expected", MAGNITUDE,
                         ids=[f"{r[0]}{i}" for i, r in enumerate(MAGNITUDE)])
def test_magnitude_is_a_float128(name, z, expected, bits):
    r = getattr(tandra, name)(make_complex(z))
    assert type(r) is Float128
    assert bits(r) == expected
    assert_close(mp_value(r), MP_COMPLEX[name](mp_complex(make_complex(z))))


@pytest.mark.parametrize("value, nan, inf", [
    (float("nan"), True, False),
    (float("inf"), False, True),
    (float("-inf"), False, True),
    (1.0, False, False),
    (0.0, False, False),
    (1e308, False, False),
])
def test_classification_returns_bool(value, nan, inf):
    assert tandra.isnan(Float128(value)) is nan
    assert tandra.isinf(Float128(value)) is inf


def test_isinf_of_negated_infinity():
    assert tandra.isinf(-Float128(float("inf"))) is True


def test_special_values_do_not_raise():
    assert tandra.isnan(tandra.log(Float128(-1.0)))
    assert tandra.isnan(tandra.sqrt(Float128(-1.0)))
    assert tandra.isinf(tandra.exp(Float128(1000.0)))
    z = tandra.sin(Complex128(float("nan"), 1.0))
    assert tandra.isnan(z.real())


# ---- overloads and registration ---------------------------------------------

NAMES = ["exp", "log", "pow", "sin", "cos", "tan", "sinh", "cosh", "tanh", "sqrt", "abs",
         "floor", "ceil", "trunc", "round", "fmod", "atan", "atan2", "asin", "acos", "isnan",
         "isinf", "abs_sqr"]
# registered after NAMES (the complex forms of exp, log, sqrt and pow too)
MORE_NAMES = ["log1p", "expm1", "log2", "log10", "exp2", "cbrt", "hypot", "asinh", "acosh", "atanh", "rint",
              "erf", "erfc", "tgamma", "lgamma"]
BOTH = {"sin", "cos", "tan", "sinh", "cosh", "tanh", "abs", "exp", "log", "sqrt",
        "asin", "acos", "atan", "asinh", "acosh", "atanh"}


def test_functions_registered_in_order():
    builtin = type(tandra.exp)
    names = [n for n, v in vars(tandra).items() if type(v) is builtin]
    assert names == NAMES + MORE_NAMES


@pytest.mark.parametrize("name", NAMES + MORE_NAMES)
def test_overload_signatures(name):
    doc = getattr(tandra, name).__doc__
    returns = {"isnan": "bool", "isinf": "bool", "abs_sqr": "tandra.Float128"}
    if name in BOTH:
        second = "tandra.Float128" if name == "abs" else "tandra.Complex128"
        assert f"1. {name}(arg0: tandra.Float128) -> tandra.Float128" in doc
        assert f"2. {name}(arg0: tandra.Complex128) -> {second}" in doc
        assert f"3. {name}(" not in doc
    elif name == "pow":
        assert "1. pow(arg0: tandra.Float128, arg1: tandra.Float128) -> tandra.Float128" in doc
        assert "2. pow(arg0: tandra.Complex128, arg1: tandra.Complex128) -> tandra.Complex128" in doc
        assert "3. pow(" not in doc
    elif name in ("fmod", "atan2", "hypot"):
        assert doc.startswith(
            f"{name}(arg0: tandra.Float128, arg1: tandra.Float128) -> tandra.Float128")
    else:
        param = "tandra.Complex128" if name == "abs_sqr" else "tandra.Float128"
        assert doc.startswith(f"{name}(arg0: {param}) -> {returns.get(name, 'tandra.Float128')}")


def test_builtins_keep_their_names():
    assert builtins.abs is not tandra.abs and builtins.pow is not tandra.pow
    assert builtins.round is not tandra.round
    assert abs(-2) == 2 and pow(2, 3) == 8 and round(2.5) == 2


class Float128Sub(Float128):
    pass


class Complex128Sub(Complex128):
    pass


def test_subclass_instances_are_accepted():
    assert tandra.sqrt(Float128Sub(4.0)).extract() == (2.0, 0.0)
    assert type(tandra.sqrt(Float128Sub(4.0))) is Float128
    r = tandra.sinh(Complex128Sub(0.0, 0.0))
    assert type(r) is Complex128 and r.extract() == ((0.0, 0.0), (0.0, 0.0))


class WithFloat:
    def __float__(self):
        return 2.0


@pytest.mark.parametrize("name, args", [
    ("sqrt", (2.0,)),
    ("exp", (1,)),
    ("exp", (True,)),
    ("exp", ("1",)),
    ("exp", (WithFloat(),)),
    ("exp", (None,)),
    ("exp", ()),
    ("exp", (Float128(1.0), Float128(1.0))),
    ("log", (Complex128(1.0), Complex128(1.0))),
    ("pow", (Float128(2.0), 2.0)),
    ("pow", (2.0, Float128(2.0))),
    ("pow", (Float128(2.0),)),
    ("fmod", (Float128(1.0), None)),
    ("atan2", (Float128(1.0), 1)),
    ("sin", (1 + 2j,)),
    ("sin", (1.0,)),
    ("cos", (None,)),
    ("abs", (-1.0,)),
    ("abs", (1 + 2j,)),
    ("round", (2.5,)),
    ("isnan", (Complex128(),)),
    ("isinf", (float("inf"),)),
    ("abs_sqr", (Float128(1.0),)),
    ("abs_sqr", (1 + 2j,)),
    ("tanh", (Complex128(), Complex128())),
])
def test_incompatible_arguments(name, args):
    with pytest.raises(TypeError) as info:
        getattr(tandra, name)(*args)
    assert str(info.value).startswith(
        f"{name}(): incompatible function arguments. The following argument types are supported:")
    assert "Invoked with: " in str(info.value)


@pytest.mark.parametrize("name, kwargs", [
    ("exp", {"x": Float128(1.0)}),
    ("exp", {"arg0": Float128(1.0)}),
    ("pow", {"b": Float128(2.0), "e": Float128(3.0)}),
    ("sin", {"z": Complex128()}),
])
def test_parameters_are_positional_only(name, kwargs):
    with pytest.raises(TypeError, match=rf"^{name}\(\): incompatible function arguments"):
        getattr(tandra, name)(**kwargs)


# ---- constants (read-only; more in test_values.py) ---------------------------

@pytest.mark.parametrize("name, doubled", [
    ("pi", "6.2831853071795864769252867665590"),
    ("e", "5.4365636569180904707205749427053"),
    ("sqrt2", "2.8284271247461900976033774484193"),
    ("ln2", "1.3862943611198906188344642429163"),
])
def test_constant_is_read_only(name, doubled):
    c = getattr(tandra, name)
    before = c.extract()
    c *= Float128(2.0)
    # the name is bound to a new object with the result; the constant stays
    assert c is not getattr(tandra, name)
    assert c.to_string() == doubled
    assert getattr(tandra, name).extract() == before


def test_constants_are_independent_objects():
    values = [tandra.pi, tandra.e, tandra.sqrt2, tandra.ln2]
    assert len({id(v) for v in values}) == 4
    p = tandra.pi
    q = p + Float128(1.0)
    q += Float128(1.0)
    assert q is not tandra.pi and tandra.pi.extract() == p.extract()
