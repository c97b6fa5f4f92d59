"""Operator dispatch with subclasses and foreign reflected operators.

Float128 defines no reflected operators, so Python's data model decides: a
foreign __rop__ gets its turn, a subclass's own __rop__ goes first, and a
subclass without overrides computes like Float128 itself."""

import operator

import pytest

from tandra import Float128


class Sub(Float128):
    pass


class SubWithReflected(Float128):
    def __radd__(self, other):
        return "sub-radd"

    def __rtruediv__(self, other):
        return "sub-rtruediv"


class Reflected:
    def __radd__(self, other):
        return ("radd", type(other).__name__)

    def __rsub__(self, other):
        return ("rsub", type(other).__name__)

    def __rmul__(self, other):
        return ("rmul", type(other).__name__)

    def __rtruediv__(self, other):
        return ("rtruediv", type(other).__name__)

    def __eq__(self, other):
        return "eq"

    def __gt__(self, other):
        return "gt"


OPS = [(operator.add, 3.0), (operator.sub, -1.0), (operator.mul, 2.0), (operator.truediv, 0.5)]


@pytest.mark.parametrize("op, expected", OPS)
@pytest.mark.parametrize("left, right", [(Float128, Sub), (Sub, Float128), (Sub, Sub)])
def test_subclass_operands_compute(op, expected, left, right):
    r = op(left(1.0), right(2.0))
    assert type(r) is Float128
    assert r.extract() == (expected, 0.0)


@pytest.mark.parametrize("iop, expected", [(operator.iadd, 3.0), (operator.isub, -1.0),
                                           (operator.imul, 2.0), (operator.itruediv, 0.5)])
@pytest.mark.parametrize("left, right", [(Float128, Sub), (Sub, Float128)])
def test_subclass_inplace_keeps_the_object(iop, expected, left, right):
    x = left(1.0)
    y = x
    x = iop(x, right(2.0))
    assert x is y and type(y) is left
    assert y.extract() == (expected, 0.0)


def test_subclass_reflected_goes_first():
    assert Float128(1.0) + SubWithReflected(2.0) == "sub-radd"
    assert Float128(1.0) / SubWithReflected(2.0) == "sub-rtruediv"
    assert (Float128(1.0) - SubWithReflected(2.0)).extract() == (-1.0, 0.0)


@pytest.mark.parametrize("op, name", [(operator.add, "radd"), (operator.sub, "rsub"),
                                      (operator.mul, "rmul"), (operator.truediv, "rtruediv"),
                                      (operator.iadd, "radd"), (operator.itruediv, "rtruediv")])
def test_foreign_reflected_operator_is_used(op, name):
    x = Float128(1.0)
    assert op(x, Reflected()) == (name, "Float128")
    assert x.extract() == (1.0, 0.0)


def test_foreign_reflected_comparison_is_used():
    assert (Float128(1.0) == Reflected()) == "eq"
    assert (Float128(1.0) < Reflected()) == "gt"


@pytest.mark.parametrize("op, expected", [(operator.eq, False), (operator.lt, True),
                                          (operator.ge, False)])
def test_subclass_comparison(op, expected):
    assert op(Float128(1.0), Sub(2.0)) is expected
    assert op(Sub(1.0), Float128(2.0)) is expected


def test_subclass_negation():
    r = -Sub(1.5)
    assert type(r) is Float128 and r.extract() == (-1.5, -0.0)


def test_results_are_independent_objects():
    a, b = Float128(1.0), Float128(2.0)
    results = [a + b for _ in range(3)]
    assert len({id(r) for r in results}) == 3
    results[0] += Float128(1.0)
    assert results[1].extract() == (3.0, 0.0)
