"""Inventory helpers."""

from __future__ import annotations

import os
from pathlib import Path


def load(path: Path, verbose=False):
    if verbose:
        print(os.getcwd())
    return open(path).read()
