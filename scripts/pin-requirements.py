#!/usr/bin/env python3
"""Writes pip requirements files for `pip install --require-hashes`: each NAME==VERSION given, with
the sha256 of every file it publishes on the package index, so that any machine can install exactly
that release.

The tools' pins live in scripts/pins/ (scripts/python-tools.sh installs them). Give every package
the install needs, dependencies included (resolve them once in a scratch venv and take
`pip freeze`); pip refuses a requirements file with hashes that leaves one out. `-r FILE` puts that
line first, so that the file includes another pin file (named relative to OUT's folder).

--ruff pins native ruff releases for the tests instead: tests/native-ruff/ruff-VERSION.txt for each
VERSION, with the wheels only (ruff's sdist needs a Rust toolchain, so pip installs wheels only).
Those files are the list of pinned releases: scripts/native-ruff.sh installs one venv for each.

The index is $PIP_INDEX_URL, by default https://pypi.org/simple/.

Usage: scripts/pin-requirements.py OUT.txt [-r FILE]... NAME==VERSION... | --ruff VERSION...
"""

from __future__ import annotations

import json
import os
import re
import sys
import urllib.error
import urllib.request
from pathlib import Path

INDEX = os.environ.get("PIP_INDEX_URL", "https://pypi.org/simple/").rstrip("/") + "/"
ROOT = Path(__file__).resolve().parent.parent
NATIVE_RUFF_PINS = ROOT / "tests" / "native-ruff"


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


def hashes(name: str, version: str, wheels_only: bool) -> list[str]:
    """The sha256 of each file of that release on the index (its wheels alone when wheels_only)."""
    request = urllib.request.Request(INDEX + normalized(name) + "/", headers={"Accept": "application/vnd.pypi.simple.v1+json"})
    try:
        with urllib.request.urlopen(request, timeout=60) as response:
            files = json.load(response)["files"]
    except urllib.error.HTTPError as error:
        if error.code == 404:
            return []
        raise
    except urllib.error.URLError as error:
        sys.exit(f"error: the package index {INDEX} cannot be reached: {error.reason}")
    wanted = [
        f["hashes"]["sha256"]
        for f in files
        if release_of(f["filename"]) == (normalized(name), version) and (f["filename"].endswith(".whl") or not wheels_only)
    ]
    return sorted(set(wanted))


def pin_block(pin: str, wheels_only: bool = False) -> str | None:
    """NAME==VERSION and its hashes as one requirements entry, None when the index has no files of it."""
    name, _, version = pin.partition("==")
    found = hashes(name, version, wheels_only) if version else []
    if not found:
        return None
    return " \\\n".join([f"{name}=={version}"] + [f"    --hash=sha256:{digest}" for digest in found])


def write(out: Path, lines: list[str]) -> None:
    out.write_text("\n".join(lines) + "\n", encoding="utf-8")


def pin_ruff(versions: list[str]) -> int:
    for version in versions:
        block = pin_block(f"ruff=={version}", wheels_only=True)
        if block is None:
            print(f"error: the package index has no wheels of ruff {version}", file=sys.stderr)
            return 1
        path = NATIVE_RUFF_PINS / f"ruff-{version}.txt"
        write(path, [block])
        print(f"{path.relative_to(ROOT)}: {block.count('--hash=')} wheels")
    return 0


def pin_file(out: Path, args: list[str]) -> int:
    lines = []
    while args[:1] == ["-r"] and len(args) >= 2:
        lines.append(f"-r {args[1]}")
        args = args[2:]
    if not args:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    for pin in args:
        block = pin_block(pin)
        if block is None:
            print(f"error: the package index has no files of {pin}", file=sys.stderr)
            return 1
        lines.append(block)
    write(out, lines)
    print(f"{out}: {len(args)} packages")
    return 0


def main() -> int:
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "--ruff":
        return pin_ruff(args[1:])
    if len(args) >= 2 and not args[0].startswith("-"):
        return pin_file(Path(args[0]), args[1:])
    print(__doc__.strip().splitlines()[-1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
