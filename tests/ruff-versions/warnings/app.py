"""Settings that ruff warns about, and a noqa comment it cannot read."""

import os  # noqa: E50x,

print(os.sep)
