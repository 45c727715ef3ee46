#!/usr/bin/env python3
"""Writes a pip requirements file for `pip install --require-hashes`: each NAME==VERSION given,
with the sha256 of every file it publishes on the package index, so that any machine can install
exactly that release.

Give every package the install needs, dependencies included (resolve them once in a scratch
venv and take `pip freeze`); pip refuses a requirements file with hashes that leaves one out.

Usage: scripts/pin-requirements.py OUT.txt NAME==VERSION...
"""

from __future__ import annotations

import json
import re
import sys
import urllib.request
from pathlib import Path

INDEX = "https://pypi.org/simple/"


def normalized(name: str) -> str:
    return re.sub(r"[-_.]+", "-", name).lower()


def release_of(filename: str) -> tuple[str, str] | None:
    """(normalized name, version) of a wheel or sdist file name, None for other files."""
    if filename.endswith(".whl"):
        name, version = filename[: -len(".whl")].split("-")[:2]
    elif filename.endswith(".tar.gz") and "-" in filename:
        name, version = filename[: -len(".tar.gz")].rsplit("-", 1)
    else:
        return None
    return normalized(name), version


def hashes(name: str, version: str) -> list[str]:
    request = urllib.request.Request(INDEX + normalized(name) + "/", headers={"Accept": "application/vnd.pypi.simple.v1+json"})
    with urllib.request.urlopen(request, timeout=60) as response:
        files = json.load(response)["files"]
    wanted = [f["hashes"]["sha256"] for f in files if release_of(f["filename"]) == (normalized(name), version)]
    return sorted(set(wanted))


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    out = Path(sys.argv[1])
    blocks = []
    for pin in sys.argv[2:]:
        name, _, version = pin.partition("==")
        found = hashes(name, version)
        if not version or not found:
            print(f"error: the package index has no files of {pin}", file=sys.stderr)
            return 1
        blocks.append(" \\\n".join([f"{name}=={version}"] + [f"    --hash=sha256:{digest}" for digest in found]))
    out.write_text("\n".join(blocks) + "\n", encoding="utf-8")
    print(f"{out}: {len(blocks)} packages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
