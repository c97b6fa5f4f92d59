"""Robustness of the module under load and misuse.

- A million mixed operations and constructions leave memory flat: tracemalloc
  sees no growth of Python allocations and the resident set stays within a
  generous bound (the C++ values live in pybind11 holders, outside
  tracemalloc's view, so both are watched).
- Every operator and function called with arguments of the wrong type raises
  TypeError; the operators do so by returning NotImplemented (so Python tries
  the reflected operation and then raises), the module functions by raising
  directly.  == and != fall back to identity instead.
- Objects shared between threads under the interpreter lock give consistent
  results: in-place updates are never lost or torn, and functions of shared
  operands give the single-thread bits.
"""

import gc
import operator
import os
import threading
import tracemalloc

import pytest

import tandra
from tandra import Float128

Complex128 = getattr(tandra, "Complex128", None)
needs_complex = pytest.mark.skipif(Complex128 is None, reason="module has no Complex128")

# ---- module functions and their overloads -------------------------------------------

# name -> number of arguments; every parameter takes Float128 only
REAL_ONLY = {"pow": 2, "floor": 1, "ceil": 1, "trunc": 1, "round": 1,
             "fmod": 2, "atan2": 2, "isnan": 1, "isinf": 1,
             "log1p": 1, "expm1": 1, "log2": 1, "log10": 1, "exp2": 1, "cbrt": 1, "hypot": 2,
             "erf": 1, "erfc": 1, "tgamma": 1, "lgamma": 1}
# one argument, Float128 or Complex128 (pow takes two of either, never one of each)
REAL_OR_COMPLEX = ["sin", "cos", "tan", "sinh", "cosh", "tanh", "abs", "exp", "log", "sqrt",
                   "asin", "acos", "atan", "asinh", "acosh", "atanh"]
# one argument, Complex128 only
COMPLEX_ONLY = ["abs_sqr"]


def module_function(name):
    f = getattr(tandra, name, None)
    if f is None:
        pytest.skip(f"module has no function {name}")
    return f


def foreign_values():
    """Arguments that are neither Float128 nor Complex128."""
    return [None, "1.5", b"1.5", 1, True, 1.5, float("nan"), 1 + 2j, [1.0], (1.0,), {"x": 1.0}, object(),
            Float128, 10**400]


FOREIGN_IDS = ["None", "str", "bytes", "int", "bool", "float", "nan", "complex", "list", "tuple", "dict",
               "object", "class", "bigint"]


# ---- memory --------------------------------------------------------------------------

def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def mixed_round(i, one, two, third):
    """About ten operations and constructions; returns how many it made."""
    x = Float128(float(i % 97) + 0.25)
    y = Float128(str(i % 13) + ".5e-1")
    z = x * y + one / two - third
    z += x
    z *= two
    _ = z < x, z == y, -z
    s = str(z) if i % 10 == 0 else ""
    w = tandra.sqrt(tandra.abs(z)) if hasattr(tandra, "sqrt") else z
    n = 12
    if i % 50 == 0:
        # error paths allocate and free their messages
        try:
            x + 1.0
        except TypeError:
            pass
        try:
            Float128([1])
        except TypeError:
            pass
        n += 2
    if Complex128 is not None and i % 4 == 0:
        c = Complex128(x, y) * Complex128(1.0, -2.0) + Complex128(float(i % 7))
        c /= Complex128(one, two)
        _ = c.real(), c.imag(), repr(c) if i % 40 == 0 else ""
        n += 8
        if hasattr(tandra, "exp"):
            _ = tandra.exp(Float128(1e-3 * (i % 100))), tandra.sin(c), tandra.abs(c)
            n += 3
    del s, w
    return n


def test_a_million_operations_leave_memory_flat():
    one, two, third = Float128(1.0), Float128(2.0), Float128("0.3333333333333333333333333333333")
    # warm-up: interned strings, pybind11 caches, allocator arenas
    ops, i = 0, 0
    while ops < 100_000:
        ops += mixed_round(i, one, two, third)
        i += 1
    gc.collect()
    tracemalloc.start()
    try:
        traced_before, _ = tracemalloc.get_traced_memory()
        rss_before = rss_bytes()
        ops = 0
        while ops < 1_000_000:
            ops += mixed_round(i, one, two, third)
            i += 1
        gc.collect()
        traced_after, _ = tracemalloc.get_traced_memory()
        rss_after = rss_bytes()
    finally:
        tracemalloc.stop()
    # Measured: a few KB of each.  The bounds are generous and still catch
    # a leak of one object per round (about 67000 rounds): a Python object
    # shows in tracemalloc at 50+ bytes apiece, a C++ value lost behind its
    # holder (16 bytes plus malloc's overhead) in the resident set.
    assert traced_after - traced_before < 256 * 1024, (traced_before, traced_after)
    assert rss_after - rss_before < 1024 * 1024, (rss_before, rss_after)


# ---- wrong types: Float128 -------------------------------------------------------------

BINARY = [operator.add, operator.sub, operator.mul, operator.truediv, operator.lt, operator.le,
          operator.gt, operator.ge]
INPLACE = [operator.iadd, operator.isub, operator.imul, operator.itruediv]
DUNDER = ["__add__", "__sub__", "__mul__", "__truediv__", "__iadd__", "__isub__", "__imul__",
          "__itruediv__", "__lt__", "__le__", "__gt__", "__ge__"]


def others_for_float128():
    vals = foreign_values()
    ids = list(FOREIGN_IDS)
    if Complex128 is not None:
        vals.append(Complex128(1.0, 2.0))
        ids.append("Complex128")
    return vals, ids


F_OTHERS, F_OTHER_IDS = others_for_float128()


@pytest.mark.parametrize("other", F_OTHERS, ids=F_OTHER_IDS)
def test_float128_operators_reject_foreign_operands(other):
    x = Float128(1.5)
    for op in BINARY + INPLACE:
        with pytest.raises(TypeError):
            op(x, other)
        with pytest.raises(TypeError):
            op(other, x)
    for name in DUNDER:
        assert getattr(x, name)(other) is NotImplemented, name
    assert x.extract() == (1.5, 0.0)  # no in-place operator changed it
    # equality falls back to identity
    assert (x == other) is False and (x != other) is True
    assert (other == x) is False and (other != x) is True


@pytest.mark.parametrize("arg", [None, "1", 1, 1.0, 1 + 2j, [1.0], object()],
                         ids=["None", "str", "int", "float", "complex", "list", "object"])
def test_float128_methods_reject_a_foreign_self(arg):
    for name in ["to_string", "__str__", "__repr__", "extract"]:
        method = getattr(Float128, name, None)
        if method is None:
            continue
        with pytest.raises(TypeError):
            method(arg)
    # negation is registered as an operator: a foreign self gives NotImplemented
    assert Float128.__neg__(arg) is NotImplemented


def test_float128_unbound_operators_and_other_protocols():
    x = Float128(2.0)
    for protocol in (abs, float, int, hash, len, iter, round):
        with pytest.raises(TypeError):
            protocol(x)
    with pytest.raises(TypeError):
        x ** Float128(2.0)
    with pytest.raises(TypeError):
        +x
    with pytest.raises(TypeError):
        x % Float128(2.0)


# ---- wrong types: Complex128 -----------------------------------------------------------

def others_for_complex128():
    return foreign_values() + [Float128(1.0)], FOREIGN_IDS + ["Float128"]


C_OTHERS, C_OTHER_IDS = others_for_complex128()


@needs_complex
@pytest.mark.parametrize("other", C_OTHERS, ids=C_OTHER_IDS)
def test_complex128_operators_reject_foreign_operands(other):
    z = Complex128(1.0, -2.0)
    text = z.to_string()
    for op in [operator.add, operator.sub, operator.mul, operator.truediv] + INPLACE:
        with pytest.raises(TypeError):
            op(z, other)
        with pytest.raises(TypeError):
            op(other, z)
    for name in ["__add__", "__sub__", "__mul__", "__truediv__", "__iadd__", "__isub__", "__imul__",
                 "__itruediv__"]:
        assert getattr(z, name)(other) is NotImplemented, name
    assert z.to_string() == text
    assert (z == other) is False and (z != other) is True


@needs_complex
def test_complex128_has_no_order_and_no_negation():
    a, b = Complex128(1.0, 2.0), Complex128(1.0, 2.0)
    assert (a == b) is False and (a == a) is True  # identity
    for op in [operator.lt, operator.le, operator.gt, operator.ge]:
        with pytest.raises(TypeError):
            op(a, b)
    with pytest.raises(TypeError):
        -a
    with pytest.raises(TypeError):
        abs(a)
    hash(a)  # the default identity hash stays


@needs_complex
@pytest.mark.parametrize("args,kwargs", [
    ((None,), {}), (("1",), {}), ((1 + 2j,), {}), (([1.0],), {}), ((1.0, None), {}),
    ((Float128(1.0), 2.0), {}), ((2.0, Float128(1.0)), {}), ((1.0, 2.0, 3.0), {}),
    ((), {"real": "x"}), ((), {"imag": 1.0, "other": 2.0}), ((Complex128(),), {}),
    ((10**400,), {}),
], ids=["None", "str", "complex", "list", "imag_None", "mixed_fc", "mixed_cf", "three", "kw_str",
        "kw_unknown", "complex128", "bigint"])
def test_complex128_constructor_rejects(args, kwargs):
    with pytest.raises(TypeError):
        Complex128(*args, **kwargs)


@needs_complex
@pytest.mark.parametrize("arg", [None, 1.0, Float128(1.0), 1 + 2j], ids=["None", "float", "Float128", "complex"])
def test_complex128_methods_reject_a_foreign_self(arg):
    for name in ["real", "imag", "to_string", "__str__", "__repr__"]:
        with pytest.raises(TypeError):
            getattr(Complex128, name)(arg)


# ---- wrong types: module functions -----------------------------------------------------

@pytest.mark.parametrize("name", sorted(REAL_ONLY))
def test_real_functions_reject_everything_but_float128(name):
    f = module_function(name)
    arity = REAL_ONLY[name]
    good = Float128(0.5)
    bad = foreign_values() + ([Complex128(0.5, 0.0)] if Complex128 is not None else [])
    for b in bad:
        for pos in range(arity):
            args = [good] * arity
            args[pos] = b
            with pytest.raises(TypeError):
                f(*args)
    for wrong_count in (0, arity + 1):
        with pytest.raises(TypeError):
            f(*([good] * wrong_count))
    f(*([good] * arity))  # and the right call works


@pytest.mark.parametrize("name", REAL_OR_COMPLEX)
def test_real_or_complex_functions_reject_foreign_arguments(name):
    f = module_function(name)
    for b in foreign_values():
        with pytest.raises(TypeError):
            f(b)
    with pytest.raises(TypeError):
        f()
    with pytest.raises(TypeError):
        f(Float128(0.5), Float128(0.5))
    assert type(f(Float128(0.5))) is Float128
    if Complex128 is not None:
        want = Float128 if name == "abs" else Complex128
        assert type(f(Complex128(0.5, 0.25))) is want


@needs_complex
@pytest.mark.parametrize("name", COMPLEX_ONLY)
def test_complex_functions_reject_everything_but_complex128(name):
    f = module_function(name)
    for b in foreign_values() + [Float128(1.0)]:
        with pytest.raises(TypeError):
            f(b)
    assert type(f(Complex128(3.0, 4.0))) is Float128


def test_module_functions_never_return_notimplemented():
    names = list(REAL_ONLY) + REAL_OR_COMPLEX + COMPLEX_ONLY
    present = [n for n in names if hasattr(tandra, n)]
    for n in present:
        f = getattr(tandra, n)
        try:
            r = f(None)
        except TypeError:
            continue
        pytest.fail(f"{n}(None) returned {r!r}")


# ---- threads under the interpreter lock ----------------------------------------------

N_THREADS = 8


def run_threads(target, n=N_THREADS):
    errors = []
    barrier = threading.Barrier(n)

    def wrapped(k):
        try:
            barrier.wait()
            target(k)
        except BaseException as exc:  # reported below, in the main thread
            errors.append(exc)

    threads = [threading.Thread(target=wrapped, args=(k,)) for k in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]


def test_shared_accumulator_loses_no_update():
    acc = Float128(0.0)
    one = Float128(1.0)
    per_thread = 20_000
    seen_bad = []

    def work(k):
        a = acc
        for _ in range(per_thread):
            a += one
            assert a is acc
            hi, lo = acc.extract()
            if lo != 0.0 or hi != int(hi):
                seen_bad.append((hi, lo))

    run_threads(work)
    assert acc.extract() == (float(N_THREADS * per_thread), 0.0)
    assert not seen_bad


def test_shared_operands_give_single_thread_bits():
    xs = [Float128(f"{k}.{k}7e-{k % 5}") for k in range(1, 40)]
    ys = [Float128(float(k) / 7.0 + 0.5) for k in range(1, 40)]

    def compute():
        out = []
        for x, y in zip(xs, ys):
            r = [x + y, x - y, x * y, x / y, -x]
            for name in ("exp", "log", "sqrt", "sin", "atan", "tanh"):
                if hasattr(tandra, name):
                    r.append(getattr(tandra, name)(x))
            if hasattr(tandra, "pow"):
                r.append(tandra.pow(y, x))
            out.append(tuple(v.extract() for v in r) + (str(x),))
            if Complex128 is not None:
                z = Complex128(x, y) * Complex128(y, x)
                out.append((z.real().extract(), z.imag().extract(), z.to_string()))
        return out

    reference = compute()
    results = [None] * N_THREADS

    def work(k):
        for _ in range(5):
            got = compute()
            if got != reference:
                results[k] = got
                return
        results[k] = reference

    run_threads(work)
    for k, got in enumerate(results):
        assert got == reference, f"thread {k} differs"
    # the shared operands are unchanged
    assert [str(x) for x in xs] == [r[-1] for r in reference[::2 if Complex128 is not None else 1]]


@needs_complex
def test_shared_complex_in_place_updates_stay_whole():
    z = Complex128(0.0, 0.0)
    step = Complex128(1.0, -2.0)
    per_thread = 10_000

    # through a shared cell: `z += step` on a local name would rebind it
    box = [z]

    def work_shared(k):
        for _ in range(per_thread):
            obj = box[0]
            obj += step
            assert obj is box[0]
            # one call reads both parts (real() then imag() could straddle
            # another thread's update): "re - |im|i"
            re, sign, im = obj.to_string().split(" ")
            assert sign == "-" and float(im[:-1]) == 2.0 * float(re)

    run_threads(work_shared)
    assert box[0].real().extract() == (float(N_THREADS * per_thread), 0.0)
    assert box[0].imag().extract() == (-2.0 * N_THREADS * per_thread, 0.0)
