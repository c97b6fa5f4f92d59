"""Per-operation time of tandra.Float128 beside gmpy2 mpfr at 106 bits,
mpmath at 32 digits and Python float.

Each statement is timed with timeit over enough loops to take about 0.2 s,
repeated; the median of the repetitions, divided by the loop count, is the
time per operation (the timeit loop's own cost, about 10 ns, included for
every library alike).  Prints JSON on standard output:
{"python": ..., "versions": {...}, "results": {op: {library: ns}}}.

Usage: bench_python.py [--repeat N] [--quick]
"""

import argparse
import json
import platform
import statistics
import sys
import timeit

import gmpy2
import mpmath

import tandra

OPS = ["add", "mul", "div", "exp", "sin", "str"]


def operands():
    """Two operands per library, the same numbers rounded to each format."""
    a_text = "1.2345678901234567890123456789012"
    b_text = "0.98765432109876543210987654321098"
    gmpy2.get_context().precision = 106
    mpmath.mp.dps = 32
    return {
        "tandra": (tandra.Float128(a_text), tandra.Float128(b_text)),
        "gmpy2": (gmpy2.mpfr(a_text), gmpy2.mpfr(b_text)),
        "mpmath": (mpmath.mpf(a_text), mpmath.mpf(b_text)),
        "float": (float(a_text), float(b_text)),
    }


FUNCS = {
    "tandra": (tandra.exp, tandra.sin),
    "gmpy2": (gmpy2.exp, gmpy2.sin),
    "mpmath": (mpmath.exp, mpmath.sin),
    "float": (__import__("math").exp, __import__("math").sin),
}

STATEMENTS = {
    "add": "a + b",
    "mul": "a * b",
    "div": "a / b",
    "exp": "exp(a)",
    "sin": "sin(a)",
    "str": "str(a)",
}


def time_op(lib, op, a, b, repeat, min_time):
    exp, sin = FUNCS[lib]
    timer = timeit.Timer(STATEMENTS[op], globals={"a": a, "b": b, "exp": exp, "sin": sin})
    number = 1
    while True:  # smallest loop count taking at least min_time
        t = timer.timeit(number)
        if t >= min_time:
            break
        number *= 2 if t <= 0 else max(2, min(10, int(min_time / t * 1.2) + 1))
    runs = timer.repeat(repeat=repeat, number=number)
    return statistics.median(runs) / number * 1e9


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=7)
    ap.add_argument("--quick", action="store_true", help="one short run of each (a smoke test)")
    args = ap.parse_args()
    repeat, min_time = (1, 0.001) if args.quick else (args.repeat, 0.2)

    ops = operands()
    results = {op: {} for op in OPS}
    for op in OPS:
        for lib, (a, b) in ops.items():
            results[op][lib] = time_op(lib, op, a, b, repeat, min_time)
    out = {
        "python": platform.python_implementation() + " " + platform.python_version(),
        "versions": {
            "gmpy2": gmpy2.version(),
            "mpfr (gmpy2)": gmpy2.mpfr_version(),
            "mpmath": mpmath.__version__,
            "mpmath backend": mpmath.libmp.BACKEND,
        },
        "repeat": repeat,
        "results": results,
    }
    json.dump(out, sys.stdout, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
