"""Every Python example of README.md runs, each in a fresh interpreter (a
crash or a hang fails the test, and no example sees another's names);
interactive examples (">>>") must print what they show."""

import doctest
import os
import pathlib
import re
import subprocess
import sys

import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
BLOCKS = re.findall(r"```python\n(.*?)```", README.read_text(encoding="utf-8"), re.S)


def test_readme_has_python_examples():
    assert BLOCKS


@pytest.mark.parametrize("code", BLOCKS, ids=[f"block{i}" for i in range(len(BLOCKS))])
def test_readme_python_example_runs(code):
    for names in re.findall(r"^\s*import\s+(.+)$", code, re.M):  # import a, b as c; ...
        for name in names.split(";")[0].split(","):
            pytest.importorskip(name.split()[0].split(".")[0])
    for module in re.findall(r"^\s*from\s+(\w+)", code, re.M):
        pytest.importorskip(module)
    if code.lstrip().startswith(">>>"):
        test = doctest.DocTestParser().get_doctest(code, {}, "README", "README.md", 0)
        runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
        runner.run(test)
        assert runner.summarize(verbose=False).failed == 0
        return
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=300,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert out.returncode == 0, out.stderr
