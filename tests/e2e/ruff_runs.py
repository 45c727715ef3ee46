"""What the Python end-to-end tests share: running a command, reading ruff-onramp's fragment and
ruff's own counts, and the lines of ruff-onramp's summary they check.
"""

from __future__ import annotations

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tomllib
from dataclasses import dataclass
from pathlib import Path

import catalogue as build_catalogue

SUMMARY = re.compile(r"^This project has (\d+) problems?, which can be postponed by the above ruleset\.$", re.MULTILINE)
NO_PROBLEMS = "This project has no problems, given the above ruleset is in place."
# The fragment's ignore array as ruff-onramp prints it, from its opening bracket to its closing one.
IGNORE_ARRAY = re.compile(r"^lint\.ignore = (\[\n.*?^\]\n)", re.MULTILINE | re.DOTALL)


class Failure(Exception):
    """A check that did not hold."""


def run(cmd: list[str], cwd: Path, env: dict[str, str]) -> subprocess.CompletedProcess[str]:
    return subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True, check=False)


def family(code: str, catalogue: build_catalogue.Catalogue) -> str:
    """The rule family of a code: the longest family prefix it starts with."""
    found = catalogue.family(code)
    if found is None:
        raise Failure(f"ruff reported code {code!r}, which belongs to no known family")
    return found


@dataclass(frozen=True)
class Fragment:
    """ruff-onramp's standard output, read as the fragment it must be."""

    text: str
    # What lint.ignore holds after the codes the fragment always ignores: the families, then the
    # rules that have no code, by name.
    entries: tuple[str, ...]
    # The ignore array as printed, "[\n" to "]\n", for merging into a settings file.
    ignore_array: str

    @property
    def families(self) -> tuple[str, ...]:
        return tuple(entry for entry in self.entries if not is_rule_name(entry))

    @property
    def rules(self) -> tuple[str, ...]:
        return tuple(entry for entry in self.entries if is_rule_name(entry))


def read_fragment(stdout: str, catalogue: build_catalogue.Catalogue) -> Fragment:
    """The fragment ruff-onramp printed; Failure unless it is TOML whose [tool.ruff] selects ALL and
    ignores the fixed codes first, then each entry once."""
    try:
        lint = tomllib.loads(stdout).get("tool", {}).get("ruff", {}).get("lint", {})
    except tomllib.TOMLDecodeError as err:
        raise Failure(f"ruff-onramp printed no valid TOML ({err}):\n{stdout}") from err
    ignore = lint.get("ignore")
    fixed = list(catalogue.fixed_codes)
    if lint.get("select") != ["ALL"] or not isinstance(ignore, list) or ignore[: len(fixed)] != fixed:
        raise Failure(f"the fragment does not select ALL and ignore {fixed} first:\n{stdout}")
    entries = tuple(ignore[len(fixed) :])
    if len(set(entries)) != len(entries):
        raise Failure(f"the fragment ignores an entry twice: {list(entries)}")
    array = IGNORE_ARRAY.search(stdout)
    if array is None:
        raise Failure(f"the fragment has no `lint.ignore = [` array on lines of its own:\n{stdout}")
    return Fragment(stdout, entries, array.group(1))


def onramp_fragment(
    onramp: Path, folder: Path, env: dict[str, str], catalogue: build_catalogue.Catalogue
) -> tuple[Fragment, subprocess.CompletedProcess[str]]:
    """ruff-onramp run in the folder, and the fragment it printed; Failure unless it exits 0."""
    res = run([str(onramp)], folder, env)
    if res.returncode != 0:
        raise Failure(f"ruff-onramp in {folder.name} exited {res.returncode}: {res.stderr.strip()}")
    return read_fragment(res.stdout, catalogue), res


def is_syntax_error(code: str | None, name: str | None = None) -> bool:
    """Syntax errors have the code ``invalid-syntax``, or null with that name (statistics, preview) or none (0.5 to 0.12.7)."""
    return code == "invalid-syntax" or (code is None and name in (None, "invalid-syntax"))


def is_rule_name(entry: str) -> bool:
    """Whether a key of ruff_counts is the name of a rule that has no code (``pytest-fixture-autouse``)."""
    return entry == entry.lower()


def ignore_entries(counts: collections.Counter, catalogue: build_catalogue.Catalogue) -> set[str]:
    """What the fragment must ignore for these counts: the family of each code, and each codeless rule by name."""
    return {entry if is_rule_name(entry) else family(entry, catalogue) for entry in counts}


def ruff_counts(
    project: Path, env: dict[str, str], args: list[str], statistics: bool, check_status: bool = False
) -> tuple[collections.Counter, int]:
    """Per-code counts ruff itself reports in ``project``, syntax errors left out, and their number.

    A rule that has no code (ruff writes its code as null) is counted by its name.

    With ``statistics``, from ruff's ``--statistics --output-format json``; else by counting its
    JSON records. With ``check_status``, ruff's exit status must be 1 exactly when it found something.
    """
    cmd = ["ruff", *args, *(["--statistics"] if statistics else []), "--output-format", "json"]
    res = run(cmd, project, env)
    if res.returncode not in (0, 1):
        raise Failure(f"`{' '.join(cmd)}` exited {res.returncode}: {res.stderr.strip()}")
    try:
        # --statistics prints nothing at all, not [], when there is nothing to count.
        records = json.loads(res.stdout) if res.stdout.strip() or not statistics else []
    except json.JSONDecodeError as err:
        raise Failure(f"`{' '.join(cmd)}` did not print JSON: {err}") from err
    counts: collections.Counter = collections.Counter()
    syntax_errors = 0
    for record in records:
        number = record["count"] if statistics else 1
        if is_syntax_error(record["code"], record.get("name")):
            syntax_errors += number
        else:
            counts[record["code"] if record["code"] is not None else record["name"]] += number
    if check_status and res.returncode != (1 if records else 0):
        raise Failure(f"`{' '.join(cmd)}` exited {res.returncode} with {len(records)} records")
    return counts, syntax_errors


def project_files(project: Path) -> dict[str, bytes]:
    """Every file of the project and its bytes, ruff's own cache left out."""
    return {
        str(path.relative_to(project)): path.read_bytes()
        for path in sorted(project.rglob("*"))
        if path.is_file() and ".ruff_cache" not in path.relative_to(project).parts
    }


def changed_files(before: dict[str, bytes], after: dict[str, bytes]) -> list[str]:
    """The files that differ between two project_files(), or are in one only."""
    return sorted(name for name in before.keys() | after.keys() if before.get(name) != after.get(name))


def summary_count(stderr: str) -> int:
    """The problem count of ruff-onramp's summary."""
    if NO_PROBLEMS in stderr.splitlines():
        return 0
    match = SUMMARY.search(stderr)
    if not match:
        raise Failure(f"the summary gives no problem count: {stderr.strip()!r}")
    return int(match.group(1))


def syntax_error_line(count: int) -> str | None:
    """The summary's last line when ruff reported ``count`` syntax errors; None for none."""
    if count == 0:
        return None
    it, errors = ("it", "syntax error") if count == 1 else ("them", "syntax errors")
    return (
        f"ruff also reported {count} {errors}, which no ruleset can postpone: "
        f"ruff reports {it} until those files parse (or are excluded)."
    )


def io_error_line(count: int) -> str | None:
    """The summary's line when ruff could not read ``count`` files (E902); None for none."""
    if count == 0:
        return None
    files, it = ("1 file", "it") if count == 1 else (f"{count} files", "them")
    return (
        f"ruff could not read {files} (E902 io-error), and {'it' if count == 1 else 'they'} alone may be why "
        f'"E" is ignored: make {it} readable UTF-8, or exclude {it}, then run ruff-onramp again.'
    )


def onramp_arguments(doc: str) -> tuple[argparse.Namespace, Path, build_catalogue.Catalogue]:
    """The command line every driver takes: --onramp, --catalogue and --keep (exits 2 when unusable)."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--onramp", required=True, type=Path, help="the ruff-onramp binary")
    parser.add_argument("--catalogue", required=True, type=Path, help="the build's catalogue.json")
    parser.add_argument("--keep", action="store_true", help="keep the project folders for inspection")
    args = parser.parse_args()
    inputs = onramp_and_catalogue(args.onramp, args.catalogue)
    if inputs is None:
        sys.exit(2)
    return args, *inputs


def onramp_and_catalogue(onramp: Path, catalogue: Path) -> tuple[Path, build_catalogue.Catalogue] | None:
    """The ruff-onramp binary and the build's catalogue of the command line; None, said why, if unusable."""
    onramp = onramp.resolve()
    if not os.access(onramp, os.X_OK):
        print(f"error: {onramp} is not an executable ruff-onramp", file=sys.stderr)
        return None
    try:
        return onramp, build_catalogue.load(catalogue)
    except (OSError, ValueError, KeyError) as err:
        print(f"error: cannot read the catalogue {catalogue}: {err}", file=sys.stderr)
        return None
