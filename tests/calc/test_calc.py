"""Tests of the tandra-calc program, run as a person runs it.

The program is found through the environment variable TANDRA_CALC (the path
of the built executable); without it the tests are skipped.  Expected texts
are the library's own 32-digit truncated forms.
"""

import os
import pty
import select
import subprocess
import time

import pytest

mpmath = pytest.importorskip("mpmath")

CALC = os.environ.get("TANDRA_CALC")
if not CALC:
    pytest.skip("TANDRA_CALC is not set to the tandra-calc executable", allow_module_level=True)

PROG = "tandra-calc"


def run(*args, stdin=""):
    data = stdin.encode() if isinstance(stdin, str) else stdin
    return subprocess.run([CALC, *args], input=data, capture_output=True, timeout=120)


def one(expr, *options):
    """Result text of one expression given as an argument."""
    r = run(*options, "--", expr)
    assert r.returncode == 0, r.stderr.decode()
    assert r.stderr == b""
    out = r.stdout.decode()
    assert out.endswith("\n") and out.count("\n") == 1, out
    return out[:-1]


ONE = "1.0000000000000000000000000000000"
ZERO = "0.0000000000000000000000000000000"


# ---- results: precedence, associativity, numbers, constants, complex ----------

EXACT = [
    # precedence and associativity without powers (powers: see PRECEDENCE)
    ("1+2*3", "7.0000000000000000000000000000000"),
    ("(1+2)*3", "9.0000000000000000000000000000000"),
    ("8-4-2", "2.0000000000000000000000000000000"),
    ("8/4/2", ONE),
    ("2*-3", "-6.0000000000000000000000000000000"),
    ("-2*3", "-6.0000000000000000000000000000000"),
    ("--2", "2.0000000000000000000000000000000"),
    ("+-+1", "-1.0000000000000000000000000000000"),
    ("((((7))))", "7.0000000000000000000000000000000"),
    ("  1\t+ 1  # a comment", "2.0000000000000000000000000000000"),
    # numbers go through the library's reader: 0.1 is the double-double
    # nearest 1/10 (the double 0.1 would print 0.1000000000000000055511...)
    ("0.1", "0.1000000000000000000000000000000"),
    ("1/3", "0.3333333333333333333333333333333"),
    (".5", "0.5000000000000000000000000000000"),
    ("5.", "5.0000000000000000000000000000000"),
    ("1.5e10", "15000000000.000000000000000000000"),
    ("2E+3", "2000.0000000000000000000000000000"),
    ("1e-5", "1.0000000000000000000000000000000e-5"),
    ("3.14159265358979323846264338327950288", "3.1415926535897932384626433832794"),
    ("123456789012345678901234567890123", "1.2345678901234567890123456789012e+32"),
    ("1e400", "inf"),
    ("1/0", "inf"),
    ("-inf", "-inf"),
    ("0/0", "nan"),
    ("nan", "nan"),
    # constants
    ("pi", "3.1415926535897932384626433832795"),
    ("e", "2.7182818284590452353602874713526"),
    ("sqrt2", "1.4142135623730950488016887242096"),
    ("ln2", "0.6931471805599453094172321214581"),
    # complex values print as complex128::to_string
    ("3+4i", "3.0000000000000000000000000000000 + 4.0000000000000000000000000000000i"),
    ("3-4i", "3.0000000000000000000000000000000 - 4.0000000000000000000000000000000i"),
    ("2i", ZERO + " + 2.0000000000000000000000000000000i"),
    ("-4i", ZERO + " - 4.0000000000000000000000000000000i"),
    ("i", ZERO + " + " + ONE + "i"),
    ("i*i", "-1.0000000000000000000000000000000 + " + ZERO + "i"),
    ("(1+2i)*(3-i)", "5.0000000000000000000000000000000 + 5.0000000000000000000000000000000i"),
    ("(1+2i)/(3-4i)",
     "-0.2000000000000000000000000000000 + 0.4000000000000000000000000000000i"),
    ("2*(1.5-0.5i) - 1", "2.0000000000000000000000000000000 - " + ONE + "i"),
    ("abs(3+4i)", "5.0000000000000000000000000000000"),
    ("abs_sqr(3+4i)", "25.000000000000000000000000000000"),
    ("abs_sqr(3)", "9.0000000000000000000000000000000"),
    ("abs(-1.5)", "1.5000000000000000000000000000000"),
    ("re(3-4i)", "3.0000000000000000000000000000000"),
    ("im(3-4i)", "-4.0000000000000000000000000000000"),
    ("im(3)", ZERO),
    # rounding functions give exact integers
    ("floor(-2.5)", "-3.0000000000000000000000000000000"),
    ("ceil(-2.5)", "-2.0000000000000000000000000000000"),
    ("trunc(-2.7)", "-2.0000000000000000000000000000000"),
    ("round(2.5)", "3.0000000000000000000000000000000"),
    ("round(-2.5)", "-3.0000000000000000000000000000000"),
    ("rint(2.5)", "2.0000000000000000000000000000000"),
    ("fmod(7, 3)", ONE),
    ("fmod(-7, 3)", "-1.0000000000000000000000000000000"),
    # the example
    ("exp(1)", "2.7182818284590452353602874713526"),
]


@pytest.mark.parametrize("expr,text", EXACT)
def test_exact_results(expr, text):
    assert one(expr) == text


# Each expression must print exactly as its fully parenthesised twin, and
# be close to the value that grouping means (pow may be off in the last bit,
# so the value is checked to 29 digits, the grouping exactly).
PRECEDENCE = [
    ("2^3^2", "2^(3^2)", 512),
    ("(2^3)^2", "pow(pow(2, 3), 2)", 64),
    ("-2^2", "-(2^2)", -4),
    ("(-2)^2", "pow(-2, 2)", 4),
    ("-3^2*2", "(-(3^2))*2", -18),
    ("1 + 2 * 3 ^ 2", "1 + (2 * (3 ^ 2))", 19),
    ("2^-1", "2^(-1)", 0.5),
    ("2^-2^2", "2^(-(2^2))", 0.0625),
    ("-2^-2", "-(2^(-2))", -0.25),
    ("2*3^2/3", "(2*(3^2))/3", 6),
    ("10-2^3-1", "(10-(2^3))-1", 1),
]


@pytest.mark.parametrize("expr,twin,value", PRECEDENCE, ids=[p[0] for p in PRECEDENCE])
def test_precedence_and_associativity(expr, twin, value):
    text = one(expr)
    assert text == one(twin)
    assert close(text, mpmath.mpf(value)), text


def test_power_operator_is_pow():
    for b, x in [("2", "0.5"), ("10", "-3"), ("1.5", "2.25")]:
        assert one(f"{b}^{x}") == one(f"pow({b}, {x})")


# ---- every function against a 50-digit reference -------------------------------

mp = mpmath.mp
mp.dps = 50


def close(text, ref, tol=mpmath.mpf("1e-29")):
    got = mpmath.mpf(text)
    return abs(got - ref) <= tol * max(1, abs(ref))


REAL_FUNCTIONS = [
    ("exp(1.25)", lambda: mpmath.exp(mpmath.mpf("1.25"))),
    ("log(10)", lambda: mpmath.log(10)),
    ("pow(2, 0.5)", lambda: mpmath.sqrt(2)),
    ("sqrt(3)", lambda: mpmath.sqrt(3)),
    ("sin(1)", lambda: mpmath.sin(1)),
    ("cos(1)", lambda: mpmath.cos(1)),
    ("tan(1)", lambda: mpmath.tan(1)),
    ("asin(0.5)", lambda: mpmath.asin(mpmath.mpf(1) / 2)),
    ("acos(0.5)", lambda: mpmath.acos(mpmath.mpf(1) / 2)),
    ("atan(1)", lambda: mpmath.pi / 4),
    ("atan2(1, 2)", lambda: mpmath.atan2(1, 2)),      # y first
    ("atan2(-1, -2)", lambda: mpmath.atan2(-1, -2)),
    ("sinh(1)", lambda: mpmath.sinh(1)),
    ("cosh(1)", lambda: mpmath.cosh(1)),
    ("tanh(0.5)", lambda: mpmath.tanh(mpmath.mpf(1) / 2)),
    ("fmod(10, 0.75)", lambda: mpmath.mpf("0.25")),   # dividend first
    ("sqrt(2)^2 - 2", lambda: mpmath.mpf(0)),
    ("4*atan(1) - pi", lambda: mpmath.mpf(0)),
    ("exp(log(7))", lambda: mpmath.mpf(7)),
]


@pytest.mark.parametrize("expr,ref", REAL_FUNCTIONS, ids=[r[0] for r in REAL_FUNCTIONS])
def test_real_functions(expr, ref):
    assert close(one(expr), ref()), expr


COMPLEX_FUNCTIONS = ["sin", "cos", "tan", "sinh", "cosh", "tanh", "exp", "log", "sqrt",
                     "asin", "acos", "atan", "asinh", "acosh", "atanh"]


NEW_REAL_FUNCTIONS = [
    ("log1p(1e-20)", lambda: mpmath.log1p(mpmath.mpf(10) ** -20)),
    ("expm1(-1e-20)", lambda: mpmath.expm1(-mpmath.mpf(10) ** -20)),
    ("log2(10)", lambda: mpmath.log(10, 2)),
    ("log10(2)", lambda: mpmath.log10(2)),
    ("exp2(0.5)", lambda: mpmath.sqrt(2)),
    ("cbrt(-2)", lambda: -mpmath.cbrt(2)),
    ("hypot(3, 4)", lambda: mpmath.mpf(5)),
    ("asinh(1)", lambda: mpmath.asinh(1)),
    ("acosh(2)", lambda: mpmath.acosh(2)),
    ("atanh(0.5)", lambda: mpmath.atanh(mpmath.mpf(1) / 2)),
    ("erf(0.5)", lambda: mpmath.erf(mpmath.mpf(1) / 2)),
    ("erfc(10)", lambda: mpmath.erfc(10)),
    ("tgamma(-2.5)", lambda: mpmath.gamma(mpmath.mpf(-5) / 2)),
    ("lgamma(100)", lambda: mpmath.loggamma(100)),
]


@pytest.mark.parametrize("expr,ref", NEW_REAL_FUNCTIONS, ids=[r[0] for r in NEW_REAL_FUNCTIONS])
def test_new_real_functions(expr, ref):
    assert close(one(expr), ref()), expr


# The complex power: '^' and pow take complex operands (principal branch).
@pytest.mark.parametrize("expr,ref", [
    ("i^2", mpmath.mpc(-1, 0)),
    ("(1+i)^2", mpmath.mpc(0, 2)),
    ("pow(i, 2)", mpmath.mpc(-1, 0)),
    ("2^i", mpmath.power(2, mpmath.mpc(0, 1))),
    ("(1+2i)^(0.5-i)", mpmath.power(mpmath.mpc(1, 2), mpmath.mpc(0.5, -1))),
    ("sqrt(-4+0i)", mpmath.mpc(0, 2)),
])
def test_complex_power(expr, ref):
    text = one(expr)
    re_text, sign, im_text = text[:-1].split(" ")
    im = mpmath.mpf(im_text) * (-1 if sign == "-" else 1)
    assert close(re_text, ref.real) and close(str(im), ref.imag), text


@pytest.mark.parametrize("name", COMPLEX_FUNCTIONS)
def test_complex_functions(name):
    text = one(f"{name}(1+2i)")
    re_text, sign, im_text = text[:-1].split(" ")
    ref = getattr(mpmath, name)(mpmath.mpc(1, 2))
    im = mpmath.mpf(im_text) * (-1 if sign == "-" else 1)
    assert close(re_text, ref.real) and close(str(im), ref.imag), text


# ---- options ------------------------------------------------------------------------

@pytest.mark.parametrize("options,expr,text", [
    (["--digits", "10"], "pi", "3.141592653"),
    (["--digits=5"], "-123.456", "-123.45"),            # truncated, not rounded
    (["--digits", "1"], "123.456", "123"),
    (["--digits", "60"], "1/3", "0.33333333333333333333333333333333168987311412289207205889882"),
    (["--digits", "5"], "3-4i", "3.0000 - 4.0000i"),
    (["--digits", "32"], "1/3", "0.3333333333333333333333333333333"),
])
def test_digits(options, expr, text):
    assert one(expr, *options) == text


# --exact: the exact digits of the value, rounded to nearest, up to 800.
@pytest.mark.parametrize("options,expr,text", [
    (["--exact"], "pi", "3.1415926535897932384626433832795e+0"),
    (["--exact", "--digits", "40"], "0.7", "7.000000000000000000000000000000024651903e-1"),
    (["--digits=3", "--exact"], "-2/3", "-6.67e-1"),              # rounded, not cut
    (["--exact", "--digits", "5"], "3-4i", "3.0000e+0 - 4.0000e+0i"),
    (["--exact", "--digits", "1"], "1e400", "inf"),
])
def test_exact(options, expr, text):
    assert one(expr, *options) == text


def test_exact_800_digits():
    text = one("1/3", "--exact", "--digits", "800")
    mant, exp = text.split("e")
    assert exp == "-1" and len(mant) == 801 and mant.startswith("3.333333333333333333333333333333")
    # the pair nearest 1/3 is a binary fraction: its digits end (the 800th is 0)
    assert mant.endswith("0")


@pytest.mark.parametrize("args", [
    ["--digits", "0", "1"], ["--digits", "61", "1"], ["--digits", "ten", "1"],
    ["--digits", "-5", "1"], ["--digits=", "1"], ["--digits"], ["--frobnicate", "1"],
    ["--exact", "--digits", "801", "1"], ["--digits", "0", "--exact", "1"],
])
def test_bad_options(args):
    r = run(*args)
    assert r.returncode == 2
    assert r.stdout == b""
    err = r.stderr.decode()
    assert err.startswith(PROG + ": ") and "--help" in err


def test_help():
    r = run("--help")
    assert r.returncode == 0
    out = r.stdout.decode()
    assert out.startswith("Usage: tandra-calc")
    for word in ["--digits", "--exact", "Examples", "ans", "atan2(y, x)", "abs_sqr", "-2^2 = -4"]:
        assert word in out


def test_arguments_that_start_with_a_minus_are_expressions():
    r = run("-2^2", "--1", "--", "--digits")
    assert r.returncode == 2  # '--digits' after '--' is an expression: 'digits' is unknown
    assert r.stdout.decode().split("\n")[:2] == ["-4.0000000000000000000000000000000", ONE]


# ---- errors: message, column and caret --------------------------------------------

ERRORS = [
    # syntax
    ("3 $ 4", 3, "unexpected character '$'"),
    ("1 + × 2", 5, "unexpected character '×'"),
    ("1 +", 4, "expression ends too early"),
    ("1 + * 2", 5, "unexpected '*'"),
    ("atan2(1,)", 9, "unexpected ')'"),
    ("2 3", 3, "missing operator before '3'"),
    ("2pi", 2, "missing operator before 'pi'"),
    ("2e", 2, "missing operator before 'e'"),
    ("1.2.3", 4, "missing operator before '.3'"),
    ("(1)(2)", 4, "missing operator before '('"),
    ("1+2)", 4, "unmatched ')'"),
    ("(1+2", 5, "missing ')' to close the '(' at column 1"),
    ("sin(1", 6, "missing ')' to close the arguments of 'sin' from column 4"),
    ("(1,2)", 3, "unexpected ',' outside the arguments of a function"),
    ("1 = 2", 3, "unexpected '='"),
    ("x = 1 = 2", 7, "unexpected '='"),
    ("x =", 4, "missing value after '='"),
    ("", 1, "empty expression"),
    ("  # only a comment", 19, "empty expression"),
    # names
    ("1 + foo", 5, "unknown name 'foo'"),
    ("foo(1)", 1, "unknown function 'foo'"),
    ("pi(2)", 1, "'pi' is a constant, not a function"),
    ("sin + 1", 1, "function 'sin' needs its arguments in parentheses"),
    ("pi = 3", 1, "cannot assign to 'pi': it is a constant"),
    ("i = 2", 1, "cannot assign to 'i': it is a constant"),
    ("sqrt = 1", 1, "cannot assign to 'sqrt': it is a function"),
    ("ans = 1", 1, "cannot assign to 'ans'"),
    ("ans + 1", 1, "'ans' has no value yet"),
    # argument counts
    ("sin(1, 2)", 1, "wrong number of arguments: 'sin' takes 1 argument, got 2"),
    ("2 * atan2(1)", 5, "'atan2' takes 2 arguments, got 1"),
    ("exp()", 1, "'exp' takes 1 argument, got 0"),
    ("pow(1, 2, 3)", 1, "'pow' takes 2 arguments, got 3"),
    # complex arguments to real-only functions and operators
    ("atan2(1, 2i)", 10, "'atan2' takes real arguments only, and argument 2 is complex"),
    ("hypot(1, 2i)", 10, "'hypot' takes real arguments only, and argument 2 is complex"),
    ("floor(1+2i)", 7, "'floor' takes real arguments only"),
    ("log1p(i)", 7, "'log1p' takes real arguments only, and argument 1 is complex"),
]


@pytest.mark.parametrize("expr,column,message", ERRORS, ids=[e[0] or "empty" for e in ERRORS])
def test_errors_on_arguments(expr, column, message):
    r = run("--", expr)
    assert r.returncode == 2
    assert r.stdout == b""
    lines = r.stderr.decode().split("\n")
    assert lines[0].startswith(f"{PROG}: column {column}: "), lines[0]
    assert message in lines[0]
    assert lines[1] == "    " + expr
    # the caret sits under the column (all these lines are one character per column)
    assert lines[2].index("^") == 4 + column - 1, lines
    assert lines[3:] == [""]


def test_error_echo_hides_control_characters():
    r = run("1 +\x01 2")
    err = r.stderr.decode().split("\n")
    assert "unexpected character '\\x01'" in err[0]
    assert err[1] == "    1 +? 2"
    assert err[2] == "       ^"


def test_error_caret_follows_tabs():
    r = run("\t1 +\tfoo")
    err = r.stderr.decode().split("\n")
    assert err[0] == f"{PROG}: column 6: unknown name 'foo'"
    assert err[2] == "    \t   \t^~~"


def test_long_line_is_shown_around_the_error():
    expr = "1+" * 100 + "foo" + "+1" * 100
    r = run(expr)
    err = r.stderr.decode().split("\n")
    assert err[0] == f"{PROG}: column 201: unknown name 'foo'"
    assert err[1].startswith("    ...") and err[1].endswith("...") and len(err[1]) < 100
    assert err[1][err[2].index("^"):].startswith("foo")


def test_first_error_stops_the_arguments():
    r = run("1", "2 +", "3")
    assert r.returncode == 2
    assert r.stdout.decode() == ONE + "\n"
    assert r.stderr.decode().startswith(f"{PROG}: argument 2, column 4: expression ends too early")


def test_variables_and_ans_across_arguments():
    r = run("x = 1/4", "x*4", "ans + x", "x(2)")
    assert r.returncode == 2
    assert r.stdout.decode().split("\n") == [
        "0.2500000000000000000000000000000", ONE, "1.2500000000000000000000000000000", ""]
    assert f"{PROG}: argument 4, column 1: 'x' is a variable, not a function" in r.stderr.decode()


# ---- standard input ------------------------------------------------------------------

def test_stdin_session():
    script = ("r = 2\n"
              "\n"
              "pi*r^2   # area\n"
              "ans/2\n"
              "1 +\n"
              "z = 1 + nothing\n"
              "z\n"
              "r*3i\n")
    r = run(stdin=script)
    assert r.returncode == 1  # some line failed
    assert r.stdout.decode().split("\n") == [
        "2.0000000000000000000000000000000",
        "12.566370614359172953850573533118",
        "6.2831853071795864769252867665590",
        ZERO + " + 6.0000000000000000000000000000000i",
        "",
    ]
    err = r.stderr.decode()
    assert f"{PROG}: line 5, column 4: expression ends too early" in err
    assert f"{PROG}: line 6, column 9: unknown name 'nothing'" in err
    # the failed assignment set nothing
    assert f"{PROG}: line 7, column 1: unknown name 'z'" in err
    assert "> " not in r.stdout.decode()  # no prompt when not on a terminal


def test_stdin_plain_cases():
    r = run(stdin="1+1\r\n2*3\r\nquit\n4\n")
    assert r.returncode == 0
    assert r.stdout.decode() == "2.0000000000000000000000000000000\n6.0000000000000000000000000000000\n"
    assert r.stderr == b""
    assert run(stdin="").returncode == 0
    assert run(stdin="   \n# nothing\n").stdout == b""


def test_digits_apply_to_stdin():
    r = run("--digits", "4", stdin="1/3\n2+i\n")
    assert r.stdout.decode() == "0.333\n2.000 + 1.000i\n"


# ---- hostile input: no crash, no hang -------------------------------------------------

def test_deep_nesting_is_an_error():
    deep = "(" * 100000 + "1" + ")" * 100000
    calls = "sin(" * 100000 + "1" + ")" * 100000
    r = run(stdin=deep + "\n" + calls + "\n" + "(" * 1000 + "2" + ")" * 1000 + "\n")
    assert r.returncode == 1
    assert r.stdout.decode() == "2.0000000000000000000000000000000\n"
    err = r.stderr.decode()
    assert f"{PROG}: line 1, column 1001: expression nested too deeply" in err
    assert f"{PROG}: line 2, column 4004: expression nested too deeply" in err


def test_long_chains():
    r = run(stdin="-" * 100001 + "1\n" + "+".join(["1"] * 100000) + "\n" + "2^" * 100000 + "0\n")
    assert r.returncode == 0, r.stderr.decode()
    assert r.stdout.decode().split("\n") == [
        "-1.0000000000000000000000000000000", "100000.00000000000000000000000000", "inf", ""]


def test_odd_bytes():
    r = run(stdin=b"\x00\n\xff\xfe\n1e999999999999\n1e-999999999999\n" + b"9" * 5000 + b"\n")
    assert r.returncode == 1
    assert r.stdout.decode().split("\n")[:2] == ["inf", ZERO]
    assert r.stderr.decode().count("unexpected character") == 2


# ---- a terminal: prompt and line editing ----------------------------------------------

def test_terminal_prompt_and_line_editing():
    master, slave = pty.openpty()
    env = dict(os.environ, TERM="xterm")
    p = subprocess.Popen([CALC], stdin=slave, stdout=slave, stderr=slave, env=env, close_fds=True)
    os.close(slave)
    out = b""

    def read_until(marker, start=0, timeout=20):
        """Reads until `marker` appears after offset `start`; its end offset, or -1."""
        nonlocal out
        deadline = time.monotonic() + timeout
        while out.find(marker, start) < 0 and time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    out += os.read(master, 4096)
                except OSError:
                    break
        at = out.find(marker, start)
        return at + len(marker) if at >= 0 else -1

    def ask(line, answer, at):
        # Type only at a fresh prompt, when the editor owns the terminal.
        os.write(master, line)
        at = read_until(answer, at)
        assert at >= 0, out
        at = read_until(b"> ", at)
        assert at >= 0, out
        return at

    try:
        at = read_until(b"> ")
        assert at >= 0, out
        at = ask(b"6*7\n", b"42.000000000000000000000000000000", at)
        # left arrow, then insert: "13" becomes "123"; a build without
        # libedit has only the terminal's own editing and reads the escape
        os.write(master, b"13\x1b[D2\n")
        at = read_until(b"\n> ", read_until(b"\n", at))  # the prompt after the answer
        assert at >= 0, out
        if b"unexpected character" in out[:at]:
            pytest.skip("tandra-calc was built without line editing")
        assert b"123.00000000000000000000000000000" in out[:at], out
        assert at >= 0, out
        # (an end-of-file key typed before the editor takes the terminal
        # would be lost to the line discipline, so the test leaves with quit)
        os.write(master, b"quit\n")
        assert p.wait(timeout=60) == 0
    finally:
        if p.poll() is None:
            p.kill()
        os.close(master)
