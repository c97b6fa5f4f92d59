"""The module itself: entry point, refusals, exported text functions, constants."""

import ctypes
import glob
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import tandra


def test_docstring():
    assert tandra.__doc__ == "tandra: 128-bit double-double arithmetic module"


def test_module_is_an_extension_with_the_classes():
    assert tandra.__file__.endswith(".so")
    assert tandra.Float128.__module__ == "tandra"
    assert tandra.Float128.__name__ == "Float128"


@pytest.mark.parametrize("name", ["tandra_to_string_prec", "tandra_to_string", "tandra_print",
                                  "tandra_from_string"])
def test_text_functions_exported(name):
    lib = ctypes.CDLL(tandra.__file__)
    assert getattr(lib, name) is not None


@pytest.mark.parametrize("name, hi, lo", [
    ("pi", "400921fb54442d18", "3ca1a62633145c07"),
    ("e", "4005bf0a8b145769", "3ca4d57ee2b1013a"),
    ("sqrt2", "3ff6a09e667f3bcd", "bc9bdd3413b26456"),
    ("ln2", "3fe62e42fefa39ef", "3c7abc9e3b39803f"),
])
def test_constants(name, hi, lo, bits):
    value = getattr(tandra, name)
    assert type(value) is tandra.Float128
    assert bits(value) == (hi, lo)


def _pyenv_python312():
    roots = []
    pyenv = shutil.which("pyenv")
    if pyenv:
        out = subprocess.run([pyenv, "root"], capture_output=True, text=True)
        if out.returncode == 0:
            roots.append(out.stdout.strip())
    roots.append(os.path.expanduser("~/.pyenv"))
    for root in roots:
        for exe in sorted(glob.glob(os.path.join(root, "versions", "3.12*", "bin", "python3.12"))):
            if os.access(exe, os.X_OK):
                return exe
    return shutil.which("python3.12")


def test_import_under_python312_is_refused(tmp_path):
    py312 = _pyenv_python312()
    if py312 is None:
        pytest.skip("no CPython 3.12 interpreter found (pyenv or PATH)")
    # A 3.12 interpreter looks for tandra.so (or its own ABI tag), not for the
    # 3.13 file name.  The module references functions that 3.12 lacks, so
    # with the default immediate binding the loader itself refuses it
    # ("undefined symbol"); lazy binding lets PyInit_tandra run and make the
    # version check.
    shutil.copy(tandra.__file__, tmp_path / "tandra.so")
    script = textwrap.dedent(f"""
        import os, sys
        sys.path.insert(0, {str(tmp_path)!r})
        sys.setdlopenflags(os.RTLD_LAZY)
        try:
            import tandra
        except ImportError as e:
            print(e)
        else:
            print("imported")
        """)
    out = subprocess.run([py312, "-c", script], capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.startswith(
        "Python version mismatch: module was compiled for Python 3.13, but the interpreter "
        "version is incompatible: 3.12")
    assert out.stdout.rstrip().endswith(".")
    version = subprocess.run([py312, "-c", "import sys; print(sys.version)"],
                             capture_output=True, text=True).stdout.strip()
    assert out.stdout.rstrip() == (
        "Python version mismatch: module was compiled for Python 3.13, but the interpreter "
        f"version is incompatible: {version}.")


def test_import_under_python312_default_binding_is_import_error(tmp_path):
    py312 = _pyenv_python312()
    if py312 is None:
        pytest.skip("no CPython 3.12 interpreter found (pyenv or PATH)")
    shutil.copy(tandra.__file__, tmp_path / "tandra.so")
    script = f"import sys; sys.path.insert(0, {str(tmp_path)!r}); import tandra"
    out = subprocess.run([py312, "-c", script], capture_output=True, text=True, timeout=60)
    assert out.returncode != 0
    assert "ImportError" in out.stderr


def test_subinterpreter_refuses_the_module():
    interpreters = pytest.importorskip("_interpreters",
                                       reason="this CPython has no _interpreters module")
    # Run in a child process: a subinterpreter shares the process with the
    # test session and should not outlive a failed assertion.
    script = textwrap.dedent("""
        import _interpreters
        import tandra  # the main interpreter may load it
        iid = _interpreters.create()
        try:
            err = _interpreters.run_string(iid, "import tandra")
        finally:
            _interpreters.destroy(iid)
        print(err.type.__name__ if err is not None else "imported")
        print(err.msg if err is not None else "")
        """)
    del interpreters
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    kind, message = out.stdout.splitlines()[:2]
    assert kind == "ImportError"
    assert message == "module tandra does not support loading in subinterpreters"


def test_second_import_gives_the_same_module():
    import importlib
    assert importlib.import_module("tandra") is tandra
