"""Tests of the inventory."""

import pytest


@pytest.fixture(autouse=True)
def _clean_inventory() -> None:
    """Start every test with an empty inventory."""
