#!/usr/bin/env python3
"""The rule-family catalogue (src/catalogue/linters.def) against native ruff's own list of linters.

``ruff linter --output-format json`` of the newest pinned release lists ruff's
linters in order. A linter with ``categories`` (pycodestyle: E and W; Pylint:
PLC, PLE, PLR, PLW) contributes one family per category, its prefix the
linter's followed by the category's and its anchor the category's name;
every other linter is one family with its own prefix and name. An anchor is
the name in lower case with spaces as hyphens, as on ruff's rules page.

The catalogue must hold exactly those families, in that order, with those
anchors; otherwise the test prints the rows of src/catalogue/linters.def to change.

Usage: catalogue_vs_ruff.py [--linters-def src/catalogue/linters.def]
"""

from __future__ import annotations

import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

import native_ruff

ROW = re.compile(r'^ONRAMP_LINTER\(\s*(\w+),\s*"([^"]*)",\s*"([^"]*)"\)', re.MULTILINE)


def anchor(name: str) -> str:
    return name.lower().replace(" ", "-")


def ruff_families(linters: list[dict]) -> list[tuple[str, str]]:
    """(prefix, anchor) of every family ruff lists, in its order."""
    families = []
    for linter in linters:
        categories = linter.get("categories")
        if categories:
            families += [(linter["prefix"] + c["prefix"], anchor(c["name"])) for c in categories]
        else:
            families.append((linter["prefix"], anchor(linter["name"])))
    return families


def row(prefix: str, anchor_name: str) -> str:
    variant = prefix[0] + prefix[1:].lower()
    return f'ONRAMP_LINTER({variant + ",":6} {chr(34) + prefix + chr(34) + ",":8} "{anchor_name}")'


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linters-def", type=Path, default=native_ruff.ROOT / "src" / "catalogue" / "linters.def")
    args = parser.parse_args()

    newest = native_ruff.newest()
    ruff = native_ruff.require([newest])[newest] / "ruff"
    out = subprocess.run([str(ruff), "linter", "--output-format", "json"], capture_output=True, text=True, check=True)
    theirs = ruff_families(json.loads(out.stdout))
    ours = [(prefix, anchor_name) for _, prefix, anchor_name in ROW.findall(args.linters_def.read_text(encoding="utf-8"))]
    print(f"ruff {newest}: {len(theirs)} families; {args.linters_def.name}: {len(ours)} rows")

    missing = [family for family in theirs if family not in ours]
    extra = [family for family in ours if family not in theirs]
    if missing or extra:
        for family in missing:
            print(f"add (ruff {newest} has it):  {row(*family)}")
        for family in extra:
            print(f"remove or mend (ruff {newest} has no such family): {row(*family)}")
        return 1
    if ours != theirs:
        print(f"the rows are ruff's families, but not in ruff's order; ruff {newest} lists them so:")
        print("\n".join(row(*family) for family in theirs))
        return 1
    print("the catalogue matches, row for row")
    return 0


if __name__ == "__main__":
    sys.exit(main())
