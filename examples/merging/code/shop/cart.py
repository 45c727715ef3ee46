"""Shopping cart."""

import os
from typing import List


class Cart:
    """Items and their prices."""

    def __init__(self):
        self.items: List[tuple] = []

    def add(self, name, price=0, taxed=True):
        """Add an item; the price is in cents and must not be negative, or the whole cart is wrong."""
        if price < 0:
            raise ValueError("price must not be negative: %s" % name)
        self.items.append((name, price, taxed))

    def total(self):
        """Sum of the prices."""
        return sum([price for _, price, _ in self.items])


def data_dir():
    """Where the shop keeps its data."""
    return os.path.join(os.getcwd(), "data")
