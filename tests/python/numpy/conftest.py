"""Fixtures of the tandra_numpy tests."""

import pytest

pytest.importorskip("tandra_numpy")

from npyutil import make_values  # noqa: E402


@pytest.fixture(scope="session")
def values():
    """Random values over several ranges, then the special values."""
    return make_values()
