#!/usr/bin/env python3
"""Pin ruff releases for the tests: writes tests/native-ruff/ruff-VERSION.txt for each VERSION.

Each file is a pip requirements file for `pip install --require-hashes`: the
release and the sha256 of every wheel it publishes on the package index (ruff's
sdist needs a Rust toolchain, so it is left out and pip installs wheels only).
The files themselves are the list of pinned releases: scripts/native-ruff.sh
installs one venv for each.

Usage: scripts/pin-native-ruff.py VERSION...
"""

from __future__ import annotations

import json
import sys
import urllib.request
from pathlib import Path

INDEX = "https://pypi.org/simple/ruff/"
PINS = Path(__file__).resolve().parent.parent / "tests" / "native-ruff"


def wheel_hashes(version: str, files: list[dict]) -> list[str]:
    prefix = f"ruff-{version}-"
    return sorted(f["hashes"]["sha256"] for f in files if f["filename"].startswith(prefix) and f["filename"].endswith(".whl"))


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    request = urllib.request.Request(INDEX, headers={"Accept": "application/vnd.pypi.simple.v1+json"})
    with urllib.request.urlopen(request, timeout=60) as response:
        files = json.load(response)["files"]
    for version in sys.argv[1:]:
        hashes = wheel_hashes(version, files)
        if not hashes:
            print(f"error: the package index has no wheels of ruff {version}", file=sys.stderr)
            return 1
        lines = [f"ruff=={version}"] + [f"    --hash=sha256:{digest}" for digest in hashes]
        path = PINS / f"ruff-{version}.txt"
        path.write_text(" \\\n".join(lines) + "\n", encoding="utf-8")
        print(f"{path.relative_to(PINS.parent.parent)}: {len(hashes)} wheels")
    return 0


if __name__ == "__main__":
    sys.exit(main())
