"""The type stubs (package tandra-stubs, installed with the module): found by mypy and
pyright, true to the module (stubtest), and carrying the module functions' docstrings."""

import ast
import pathlib
import re
import subprocess
import sys
import sysconfig

import pytest

import tandra

SAMPLES = pathlib.Path(__file__).parent / "typing_samples"


def _installed_stub():
    for key in ("purelib", "platlib"):
        stub = pathlib.Path(sysconfig.get_paths()[key]) / "tandra-stubs" / "__init__.pyi"
        if stub.is_file():
            return stub
    return None


STUB = _installed_stub()
pytestmark = pytest.mark.skipif(
    STUB is None or not pathlib.Path(tandra.__file__).is_relative_to(sysconfig.get_paths()["platlib"]),
    reason="the module and its stubs are not installed (pip install .)")


def _run(*args, cwd):
    return subprocess.run([sys.executable, "-m", *args], cwd=cwd, capture_output=True, text=True,
                          timeout=300, env={"PATH": "/usr/bin:/bin", "PYRIGHT_PYTHON_IGNORE_WARNINGS": "1",
                                            "HOME": str(cwd)})


def _mypy(path, tmp_path):
    return _run("mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
                "--python-executable", sys.executable, str(path), cwd=tmp_path)


def _pyright(path, tmp_path):
    pytest.importorskip("pyright")
    return _run("pyright", "--pythonpath", sys.executable, str(path), cwd=tmp_path)


def _error_lines(output, name):
    return {int(n) for n in re.findall(rf"{re.escape(name)}:(\d+):(?:\d+:?)? ?-? ?error", output)}


def _marked_lines(path):
    return {i for i, line in enumerate(path.read_text().splitlines(), 1) if line.endswith("# error")}


@pytest.mark.parametrize("check", [_mypy, _pyright], ids=["mypy", "pyright"])
def test_user_script_type_checks(check, tmp_path):
    result = check(SAMPLES / "uses_tandra.py", tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


@pytest.mark.parametrize("check", [_mypy, _pyright], ids=["mypy", "pyright"])
def test_misuses_are_reported(check, tmp_path):
    sample = SAMPLES / "misuses_tandra.py"
    result = check(sample, tmp_path)
    assert result.returncode != 0
    assert _error_lines(result.stdout, sample.name) == _marked_lines(sample), result.stdout


@pytest.mark.parametrize("check", [_mypy, _pyright], ids=["mypy", "pyright"])
def test_stub_itself_type_checks(check, tmp_path):
    # a copy as a local stub file: checkers report nothing inside site-packages
    local = tmp_path / "tandra.pyi"
    local.write_text(STUB.read_text())
    result = check(local, tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


def test_stub_matches_the_module(tmp_path):
    result = _run("mypy.stubtest", "tandra", "--allowlist", str(SAMPLES / "stubtest_allowlist.txt"),
                  cwd=tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


# ---- the docstrings of the module functions are the module's own ------------------

def _runtime_docs(function):
    """The docstring of each overload, in order, from pybind11's combined text."""
    doc = function.__doc__
    if "\nOverloaded function.\n" in doc:
        parts = re.split(r"\n\n\d+\. (?=\w+\()", doc)[1:]
    else:
        parts = [doc]
    return [part.partition("\n\n")[2].strip("\n") for part in parts]


def _stub_docs():
    docs = {}
    for node in ast.parse(STUB.read_text()).body:
        if isinstance(node, ast.FunctionDef):
            docs.setdefault(node.name, []).append(ast.get_docstring(node))
    return docs


def test_stub_function_docstrings_are_the_module_docstrings():
    stub = _stub_docs()
    functions = [n for n, v in vars(tandra).items() if type(v) is type(tandra.exp)]
    assert sorted(stub) == sorted(functions)
    for name in functions:
        assert stub[name] == _runtime_docs(getattr(tandra, name)), name


def test_every_stub_class_and_member_is_documented():
    tree = ast.parse(STUB.read_text())
    assert ast.get_docstring(tree) == tandra.__doc__
    for node in ast.walk(tree):
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            assert ast.get_docstring(node), node.name
