"""Documentation where a Python user looks: help() of the module functions."""

import re

import pytest

import tandra

FUNCTIONS = [n for n, v in vars(tandra).items() if type(v) is type(tandra.exp)]


def test_module_and_class_docstrings_stay_as_specified():
    assert tandra.__doc__ == "tandra: 128-bit double-double arithmetic module"
    assert tandra.Float128.__doc__ is None
    assert tandra.Complex128.__doc__ is None


@pytest.mark.parametrize("name", FUNCTIONS)
def test_every_overload_has_what_accuracy_and_special_values(name):
    doc = getattr(tandra, name).__doc__
    overloads = re.split(r"\n\n\d+\. (?=\w+\()", doc)[1:] if "\nOverloaded function.\n" in doc else [doc]
    for text in overloads:
        signature, _, body = text.partition("\n\n")
        assert signature.startswith(f"{name}(")
        what, _, rest = body.partition("\n\n")
        assert what and "\n" not in what, body
        accuracy, _, special = rest.partition("\nSpecial values: ")
        assert accuracy.startswith("Accuracy: ") and special, body
        assert accuracy.startswith("Accuracy: exact") or "units of 2^-106" in accuracy, body
