#!/usr/bin/env python3
"""The bundled engine (tools/ruff-engine) against native ruff, run the way ruff-onramp runs ruff.

``--corpus fixtures``: small projects for the records the engine writes itself
(rule codes in preview mode, syntax errors, a file that is not UTF-8), against
the oldest pinned release not older than the engine. Every record must agree in
code, file, location, end location, message, noqa row and severity; those of
syntax errors and of E902 also in name and url (the other rules' names are the
engine release's own). The "Failed to lint" warnings must agree too.

``--corpus example`` (examples/legacy-app) and ``--corpus stdlib`` (packages of
the standard library): per-code counts against the newest pinned release. The
only differences allowed are the rows of the table under "Per-code counts" in
tools/ruff-engine/README.md; any other is listed with both counts.

Each project is a fresh copy in a temporary folder, without __pycache__, and
ruff's user configuration is kept out of the way. Exit status 77 (skip) when
the native release is not installed (a failure under CI=true).

Usage: engine_vs_native.py --corpus fixtures|example|stdlib --catalogue CATALOGUE_JSON [--engine-bin DIR]
"""

from __future__ import annotations

import argparse
import collections
import importlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import warnings
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import catalogue as build_catalogue  # noqa: E402  (tests/catalogue.py, found through the path above)
import native_ruff  # noqa: E402
from ruff_runs import Failure  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent.parent
ENGINE_README = ROOT / "tools" / "ruff-engine" / "README.md"
# Stands for ruff-onramp's own arguments (the build's catalogue.json) in the table below.
ONRAMP_ARGS = ("as ruff-onramp runs ruff",)
STDLIB_PACKAGES = ["json", "email", "http", "logging", "urllib", "xml", "asyncio", "lib2to3"]

NOT_UTF8 = b'x = "\xff"\n'
SOURCES = {"a.py": "import os, sys\n", "b.py": "x = (\n", "sub/latin.py": NOT_UTF8}
# Fixture projects: name, files on top of SOURCES, ruff's arguments before --output-format.
FIXTURES = [
    ("no preview", {}, ONRAMP_ARGS),
    ("preview in [tool.ruff]", {"pyproject.toml": "[tool.ruff]\npreview = true\n"}, ONRAMP_ARGS),
    ("preview in [tool.ruff.lint]", {"pyproject.toml": "[tool.ruff.lint]\npreview = true\n"}, ONRAMP_ARGS),
    (
        "lint.preview = false over preview = true",
        {"pyproject.toml": "[tool.ruff]\npreview = true\n[tool.ruff.lint]\npreview = false\n"},
        ONRAMP_ARGS,
    ),
    ("E902 not selected", {}, ["check", "--select", "ALL", "--ignore", "E9"]),
    (
        "E902 under a per-file ignore",
        {"pyproject.toml": '[tool.ruff.lint]\nselect = ["E902", "F"]\nper-file-ignores = { "sub/*" = ["E9"] }\n'},
        ["check"],
    ),
    ("E902 taken out by --ignore", {"pyproject.toml": '[tool.ruff.lint]\nselect = ["E902", "F"]\n'}, ["check", "--ignore", "E"]),
]
FIELDS = ["code", "filename", "location", "end_location", "message", "noqa_row", "severity"]
OWN_RECORDS = {None, "invalid-syntax", "E902"}  # records whose name and url the engine writes itself

ALLOWED_HEADER = re.compile(r"^\|\s*Code\s*\|\s*Engine's count\s*\|\s*Why\s*\|$")
ALLOWED_CHECKS = {
    "none": lambda native, engine: engine == 0,
    "fewer": lambda native, engine: engine <= native,
    "more": lambda native, engine: engine >= native,
}


def clean_env(tmp: Path) -> dict[str, str]:
    """The environment without RUFF_* settings and with an empty user configuration folder."""
    env = {key: value for key, value in os.environ.items() if not key.startswith("RUFF_")}
    (tmp / "config").mkdir(exist_ok=True)
    env["XDG_CONFIG_HOME"] = str(tmp / "config")
    return env


def run(ruff: Path, args: list[str], cwd: Path, env: dict[str, str]) -> subprocess.CompletedProcess[str]:
    res = subprocess.run([str(ruff), *args], cwd=cwd, env=env, capture_output=True, text=True, check=False)
    if res.returncode not in (0, 1):
        raise Failure(f"{ruff} {' '.join(args)} exited {res.returncode}: {res.stderr.strip()}")
    return res


def records(ruff: Path, args: list[str], cwd: Path, env: dict[str, str]) -> tuple[list[dict], list[str]]:
    """ruff's JSON diagnostics and its "Failed to lint" warnings."""
    res = run(ruff, [*args, "--output-format", "json"], cwd, env)
    try:
        found = json.loads(res.stdout)
    except json.JSONDecodeError as err:
        raise Failure(f"{ruff} {' '.join(args)} did not print JSON: {err}") from err
    return found, [line for line in res.stderr.splitlines() if "Failed to lint" in line]


def version_key(version: str) -> tuple[int, ...]:
    return tuple(int(part) for part in version.split("."))


def engine_version(engine: Path, env: dict[str, str]) -> str:
    res = subprocess.run([str(engine), "--version"], env=env, capture_output=True, text=True, check=False)
    match = re.match(r"ruff (\d+(?:\.\d+)+) ", res.stdout)
    if res.returncode != 0 or not match:
        raise Failure(f"{engine} --version: {res.stderr.strip() or res.stdout.strip()}")
    return match.group(1)


def write_project(dest: Path, files: dict[str, str | bytes]) -> None:
    for rel, content in files.items():
        path = dest / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, bytes):
            path.write_bytes(content)
        else:
            path.write_text(content, encoding="utf-8")


def comparable(record: dict, project: Path) -> str:
    """The fields compared, as one JSON line; a missing field shows as "(missing)"."""
    names = FIELDS + (["name", "url"] if record.get("code") in OWN_RECORDS else [])
    fields = {name: record.get(name, "(missing)") for name in names}
    fields["filename"] = str(Path(record["filename"]).relative_to(project))
    return json.dumps(fields, sort_keys=True)


def check_fixtures(engine: Path, tmp: Path, env: dict[str, str], onramp_args: list[str]) -> None:
    version = engine_version(engine, env)
    newer = [pin for pin in native_ruff.pins() if version_key(pin) >= version_key(version)]
    if not newer:
        raise Failure(f"no pinned native release is as new as the engine's {version}")
    native = native_ruff.require([newer[0]])[newer[0]] / "ruff"
    problems = []
    for index, (name, files, fixture_args) in enumerate(FIXTURES):
        args = onramp_args if fixture_args is ONRAMP_ARGS else fixture_args
        project = tmp / f"fixture-{index}"
        write_project(project, {**SOURCES, **files})
        native_found, native_warnings = records(native, [*args, "--no-cache"], project, env)
        engine_found, engine_warnings = records(engine, args, project, env)
        native_set = collections.Counter(comparable(r, project) for r in native_found)
        engine_set = collections.Counter(comparable(r, project) for r in engine_found)
        for label, extra in (("only native", native_set - engine_set), ("only engine", engine_set - native_set)):
            problems += [f"{name}: {label}: {fields}" for fields in extra.elements()]
        if native_warnings != engine_warnings:
            problems.append(f"{name}: warnings: native {native_warnings}, engine {engine_warnings}")
    if problems:
        raise Failure(f"the engine's records differ from native ruff {newer[0]}'s:\n  " + "\n  ".join(problems))
    print(f"ok: {len(FIXTURES)} fixture projects, engine {version} and native ruff {newer[0]} agree")


def allowed_differences() -> dict[str, tuple[str, str]]:
    """The README's table of allowed per-code differences: code -> (kind, why)."""
    lines = ENGINE_README.read_text(encoding="utf-8").splitlines()
    start = next((i for i, line in enumerate(lines) if ALLOWED_HEADER.match(line.strip())), None)
    if start is None:
        raise Failure(f"{ENGINE_README}: no table headed | Code | Engine's count | Why |")
    table = {}
    for line in lines[start + 2 :]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not re.fullmatch(r"`[A-Z]+[0-9]+`", cells[0]) or cells[1] not in ALLOWED_CHECKS:
            raise Failure(f"{ENGINE_README}: malformed row of the per-code table: {line}")
        table[cells[0].strip("`")] = (cells[1], cells[2])
    return table


def copy_corpus(corpus: str, dest: Path) -> None:
    ignore = shutil.ignore_patterns("__pycache__", ".ruff_cache")
    if corpus == "example":
        shutil.copytree(ROOT / "examples" / "legacy-app", dest, ignore=ignore)
        return
    dest.mkdir()
    for name in STDLIB_PACKAGES:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            try:
                module = importlib.import_module(name)
            except ImportError:
                continue  # lib2to3 is gone from Python 3.13 on
        shutil.copytree(Path(module.__file__).parent, dest / name, ignore=ignore)


def check_corpus(corpus: str, engine: Path, tmp: Path, env: dict[str, str], onramp_args: list[str]) -> None:
    version = native_ruff.newest()
    native = native_ruff.require([version])[version] / "ruff"
    table = allowed_differences()
    project = tmp / corpus
    copy_corpus(corpus, project)

    stats_out = run(native, [*onramp_args, "--no-cache", "--statistics", "--output-format", "json"], project, env).stdout
    # --statistics prints nothing at all, not [], when there is nothing to count.
    stats = json.loads(stats_out) if stats_out.strip() else []
    native_counts = {entry["code"] or entry["name"]: entry["count"] for entry in stats}
    engine_found, _ = records(engine, onramp_args, project, env)
    engine_counts = collections.Counter(r["code"] or r["name"] for r in engine_found)

    allowed, unexplained = [], []
    for code in sorted(set(native_counts) | set(engine_counts)):
        n, e = native_counts.get(code, 0), engine_counts.get(code, 0)
        if n == e:
            continue
        kind, why = table.get(code, (None, ""))
        row = f"{code:<15} {n:>7} {e:>7}  {kind or '(not in the table)'}"
        (allowed if kind and ALLOWED_CHECKS[kind](n, e) else unexplained).append(row + (f"  {why}" if kind else ""))
    files = sum(1 for path in project.rglob("*") if path.suffix in (".py", ".pyi") and ".venv" not in path.parts)
    header = f"{'code':<15} {'native':>7} {'engine':>7}  allowed"
    print(
        f"corpus {corpus}: {files} files; native ruff {version} {sum(native_counts.values())} diagnostics, "
        f"engine {sum(engine_counts.values())}"
    )
    if allowed:
        print("differences the README's table allows:\n  " + "\n  ".join([header, *allowed]))
    if unexplained:
        raise Failure(
            f"per-code counts differ from native ruff {version} beyond the table in {ENGINE_README.relative_to(ROOT)}:\n  "
            + "\n  ".join([header, *unexplained])
        )
    print(f"ok: corpus {corpus}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--corpus", choices=["fixtures", "example", "stdlib"], required=True)
    parser.add_argument("--engine-bin", type=Path, default=ROOT / "tools" / "ruff-engine" / "bin")
    parser.add_argument("--catalogue", required=True, type=Path, help="the build's catalogue.json")
    args = parser.parse_args()
    onramp_args = list(build_catalogue.load(args.catalogue).check_arguments)
    engine = args.engine_bin.resolve() / "ruff"
    with tempfile.TemporaryDirectory(prefix="engine-vs-native-") as name:
        tmp = Path(name).resolve()
        env = clean_env(tmp)
        try:
            if args.corpus == "fixtures":
                check_fixtures(engine, tmp, env, onramp_args)
            else:
                check_corpus(args.corpus, engine, tmp, env, onramp_args)
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
