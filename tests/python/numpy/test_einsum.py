"""np.einsum on the dtypes: every path gives the bits of the matching dot,
matmul or sum, or raises TypeError -- never a wrong value or a crash.  Run in
a subprocess, many times over, so that a crash fails the test instead of
ending the session."""

import subprocess
import sys
import textwrap

SCRIPT = textwrap.dedent(r"""
    import numpy as np
    import tandra_numpy as tn

    F, C = tn.Float128DType(), tn.Complex128DType()
    rng = np.random.default_rng(1)

    def bits(a):
        return np.ascontiguousarray(a).view(np.uint8).tobytes()

    for dt in (F, C):
        x = (rng.uniform(-1, 1, 5) / 3).astype(dt)
        A = (rng.uniform(-1, 1, (3, 5)) / 7).astype(dt)
        B = (rng.uniform(-1, 1, (5, 4)) / 7).astype(dt)
        S = (rng.uniform(-1, 1, (4, 4)) / 7).astype(dt)
        cases = [
            ("i,i", (x, x), lambda: np.dot(x, x)),
            ("i,i->", (x, x), lambda: np.dot(x, x)),
            ("ij,jk", (A, B), lambda: A @ B),
            ("ij,jk->ik", (A, B), lambda: np.dot(A, B)),
            ("ij,j", (A, x), lambda: A @ x),
            ("i->", (x,), lambda: np.sum(x)),
            ("ij->i", (A,), lambda: A.sum(axis=1)),
            ("ii", (S,), lambda: np.sum(np.diagonal(S))),
            ("ij->ji", (A,), lambda: A.T),
            ("i,j->ij", (x, x), lambda: np.multiply.outer(x, x)),
        ]
        for subscripts, ops, want in cases:
            for optimize in (False, True, "greedy", "optimal"):
                outcome = set()
                for _ in range(100):
                    try:
                        got = np.einsum(subscripts, *ops, optimize=optimize)
                    except TypeError:
                        outcome.add("TypeError")
                        continue
                    assert bits(got) == bits(want()), (dt, subscripts, optimize)
                    outcome.add("value")
                assert len(outcome) == 1, (dt, subscripts, optimize, outcome)
    print("ok")
""")


def test_einsum_paths_match_or_raise():
    run = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr[-2000:]
    assert run.stdout.strip() == "ok"
