"""Fixtures for every test."""

import pytest

from shop.cart import Cart


@pytest.fixture(autouse=True)
def cart():
    """An empty cart for each test."""
    return Cart()
