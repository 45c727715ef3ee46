"""The build's catalogue.json, for the Python tests: what ruff-onramp knows and how it runs ruff.

The build writes it from the program's own tables (src/catalogue_main.cpp):
the family prefixes in catalogue order, the codes the fragment always ignores
with their reasons, the arguments ruff is run with and the variables of the
environment it is started without. The tests take these
facts from there instead of keeping copies of them.
"""

from __future__ import annotations

import json
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Catalogue:
    families: tuple[str, ...]
    fixed_codes: tuple[str, ...]
    # As ruff-onramp runs ruff, without the closing "--output-format json",
    # so that a test can add options of its own before its output format.
    check_arguments: tuple[str, ...]
    # The variables of the environment ruff is started without.
    unset_environment: tuple[str, ...]

    def family(self, code: str) -> str | None:
        """The rule family of a code: the longest family prefix it starts with, or None."""
        matches = [prefix for prefix in self.families if code.startswith(prefix)]
        return max(matches, key=len) if matches else None


def load(path: Path) -> Catalogue:
    """Reads catalogue.json; a file of another shape raises ValueError, an unreadable one OSError."""
    data = json.loads(path.read_text(encoding="utf-8"))
    families = data["families"]
    codes = [ignore["code"] for ignore in data["fixed_ignores"]]
    arguments = data["ruff_arguments"]
    if not families or not all(isinstance(p, str) and p for p in families) or arguments[-2:] != ["--output-format", "json"]:
        raise ValueError(f"{path} is not the catalogue the build writes")
    return Catalogue(tuple(families), tuple(codes), tuple(arguments[:-2]), tuple(data["ruff_unset_environment"]))
