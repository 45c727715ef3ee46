#!/usr/bin/env python3
"""ruff-onramp under every pinned ruff release, on the small projects in tests/ruff-versions/.

Each fixture is copied into a fresh folder and ruff-onramp is run there with
one release's ``ruff`` first on PATH. TABLE says, for each release and
fixture, what must happen:

* exit 0 with exactly these families, and these rules without a code by name,
  in the fragment; then the problem count of the summary and the ignored
  entries must also equal what that release itself counts (``--statistics
  --output-format json``), the summary's syntax-error line must give the number
  of syntax errors ruff counts, and the round trip must hold: with the fragment
  merged into the fixture's ``[tool.ruff]`` as ``pyproject.toml`` and into the
  ``[lint]`` table of each ``ruff.toml`` in a subfolder (its rule names only
  where preview is on), a plain ``ruff check`` reports those syntax errors and,
  besides them, exactly the
  codes the cell lists as left over; where the fragment names rules, the same
  settings without ``preview = true`` make ruff refuse the names;
* or exit 101 with nothing on standard output, this first line on standard
  error, and the keywords of the named hint (HINTS) further down.

Either way the run leaves every file of the fixture as it was (ruff's own
cache aside), ``fix = true`` in its settings included; and on success what ruff
itself writes to standard error (its warnings) follows the summary.

Every pinned release (tests/native-ruff/) must have a row, and every row a pin.

Usage: ruff_versions.py --onramp RUFF_ONRAMP --catalogue CATALOGUE_JSON
"""

from __future__ import annotations

import re
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import catalogue as build_catalogue
import native_ruff
from case_loop import CaseLoop
from ruff_runs import (
    Failure,
    changed_files,
    ignore_entries,
    io_error_line,
    onramp_arguments,
    project_files,
    read_fragment,
    ruff_counts,
    run,
    summary_count,
    syntax_error_line,
)

FIXTURES_DIR = native_ruff.ROOT / "tests" / "ruff-versions"

# What each failure's hint must mention, by the cause it explains. The hints'
# wording lives in src/messages/failure_notes.cpp: when it changes, these
# keywords change with it, here and nowhere else.
HINTS = {
    # ruff before 0.1.7 needs a path to check; ruff-onramp passes none. ruff's
    # own message is passed on, and the hint names the oldest release read.
    "needs-path": ["Expected at least one path to search for Python files", "a ruff too old", "0.12.8"],
    # ruff before 0.8.0 writes flake8-type-checking as TCH, not TC.
    "old-prefix": ["`TCH003`", "before 0.8.0", "0.12.8"],
    # ruff 0.5.0 to 0.12.7 write a null code, and no rule name, for every syntax error.
    "null-code": ["code is null and that has no rule name", "0.5.0 to 0.12.7", "0.12.8 or newer", "mend or exclude"],
}

# The failure's first line, without the position (" at line L column C"),
# which moves with the fields ruff writes for each diagnostic.
EMPTY_OUTPUT = "Could not read json from ruff.: empty output, expected an array of diagnostics"
NULL_CODE = "Could not read json from ruff.: invalid type: null, expected a string for field `code`"
# What ruff says of a rule's name in lint.ignore once preview is off.
NAMES_NEED_PREVIEW = "Selecting rules by name requires preview"
TCH_CODE = "Could not parse ruff code: 'TCH003': ParseRuffCodeError"
POSITION = re.compile(r" at line \d+ column \d+$")
# An ignore line of the fragment that names a rule which has no code.
RULE_NAME_LINE = re.compile(r'^  "[a-z0-9-]+",')


@dataclass(frozen=True)
class Ok:
    """Exit 0 with these families and rules by name; the round trip leaves these codes besides the syntax errors."""

    families: tuple[str, ...]
    left: frozenset[str] = frozenset()
    rules: tuple[str, ...] = ()


@dataclass(frozen=True)
class Fails:
    """Exit 101 with this first line (position left out) and the keywords of this hint."""

    first_line: str
    hint: str


def ok(*families: str, left: tuple[str, ...] = (), rules: tuple[str, ...] = ()) -> Ok:
    return Ok(families, frozenset(left), rules)


NO_PATH = Fails(EMPTY_OUTPUT, "needs-path")
TCH = Fails(TCH_CODE, "old-prefix")
NULL = Fails(NULL_CODE, "null-code")
# The fixture's noqa comment for E501 is needed until the fragment ignores E;
# then every release reports it as unused (RUF100), which the fragment cannot foresee.
NOQA = ok("E", left=("RUF100",))
FAMILIES = ok("ANN", "FBT", "T20", "TC", "PTH", "D")
# CPY001 is stable from 0.16.0 on.
FAMILIES_CPY = ok("ANN", "FBT", "CPY", "T20", "TC", "PTH", "D")
PREVIEW = ok("ANN", "FBT", "CPY", "T20", "TC", "PTH", "D", "PLW")
# From 0.15.22 on, preview's RUF201 reports the fragment's own COM812, D203 and
# D212 in pyproject.toml: rule codes where it wants rule names.
PREVIEW_RUF201 = ok("ANN", "FBT", "CPY", "T20", "TC", "PTH", "D", "PLW", left=("RUF201",))
# fix = true: ruff must report the unsorted imports, not sort them.
FIX = ok("T20", "I", "D")
FIX_CPY = ok("CPY", "T20", "I", "D")
# The autouse fixture: no rule before 0.15; RUF076 in 0.15.18; from 0.17.5 on a
# rule without a code, ignored by its name.
CODELESS_NONE = ok("CPY")
CODELESS_RUF = ok("CPY", "RUF")
CODELESS = ok("CPY", rules=("pytest-fixture-autouse",), left=("RUF201",))
# Preview on only in tests/ruff.toml, where from 0.17.5 on ruff writes the rule's name in "code"; the
# fragment goes into both settings files, its name lines into tests/ruff.toml alone. ruff 0.4.10 takes
# the findings under tests/ from the cache ruff-onramp's run left and reports CPY001 again (without
# that cache it reports nothing).
CODELESS_NESTED_CACHE = ok("CPY", left=("CPY001",))
# Top-level settings that ruff deprecates, and a noqa comment it cannot read: it warns of both.
# Before 0.8.0, RUF100 also reports the noqa comment it cannot read.
WARNINGS_RUF = ok("T20", "RUF")
WARNINGS = ok("T20")
WARNINGS_CPY = ok("CPY", "T20")
# Files ruff cannot read are E902, in E: the summary says so, and the fragment ignores all of E.
UNREADABLE = ok("E")
UNREADABLE_CPY = ok("CPY", "E")

FIXTURES = (
    "families", "syntax", "noqa", "preview", "preview-syntax", "fix", "codeless", "codeless-nested", "warnings", "unreadable"
)
TABLE = {
    # release   families      syntax     noqa     preview         preview-syntax  fix      codeless       codeless-nested        warnings      unreadable
    "0.1.6":   (NO_PATH,      NO_PATH,   NO_PATH, NO_PATH,        NO_PATH,        NO_PATH, NO_PATH,       NO_PATH,               NO_PATH,      NO_PATH),
    # Syntax errors are E999 here: counted as E problems, and ignoring E hides them.
    "0.4.10":  (TCH,          ok("E"),   NOQA,    TCH,            TCH,            FIX,     CODELESS_NONE, CODELESS_NESTED_CACHE, WARNINGS_RUF, UNREADABLE),
    # ruff writes broken.py's diagnostics first: the null code ends the read before TCH003.
    "0.7.4":   (TCH,          NULL,      NOQA,    TCH,            NULL,           FIX,     CODELESS_NONE, CODELESS_NONE,         WARNINGS_RUF, UNREADABLE),
    "0.12.7":  (FAMILIES,     NULL,      NOQA,    PREVIEW,        NULL,           FIX,     CODELESS_NONE, CODELESS_NONE,         WARNINGS,     UNREADABLE),
    "0.12.8":  (FAMILIES,     ok(),      NOQA,    PREVIEW,        PREVIEW,        FIX,     CODELESS_NONE, CODELESS_NONE,         WARNINGS,     UNREADABLE),
    # From here, preview writes a syntax error with a null code and the name invalid-syntax.
    "0.15.18": (FAMILIES,     ok(),      NOQA,    PREVIEW,        PREVIEW,        FIX,     CODELESS_RUF,  CODELESS_RUF,          WARNINGS,     UNREADABLE),
    # From 0.17.5, rules without a code: ruff names them, and takes their names in lint.ignore under preview.
    "0.17.5":  (FAMILIES_CPY, ok("CPY"), NOQA,    PREVIEW_RUF201, PREVIEW_RUF201, FIX_CPY, CODELESS,      CODELESS,              WARNINGS_CPY, UNREADABLE_CPY),
    "0.17.7":  (FAMILIES_CPY, ok("CPY"), NOQA,    PREVIEW_RUF201, PREVIEW_RUF201, FIX_CPY, CODELESS,      CODELESS,              WARNINGS_CPY, UNREADABLE_CPY),
}  # fmt: skip

def without_rule_names(fragment: str, settings: list[str]) -> str:
    """The fragment as merged into settings: its rule names only where ``preview = true`` lets ruff take them."""
    if any(line.strip() == "preview = true" for line in settings):
        return fragment
    return "".join(line for line in fragment.splitlines(keepends=True) if not RULE_NAME_LINE.match(line))


def merged_settings(fragment: str, fixture: Path) -> dict[str, str]:
    """Each settings file of the fixture with the fragment merged in, as a user merges it, by its path.

    The root's ``pyproject.toml`` (a lone ``[tool.ruff]`` table, or none) gets the fragment with its
    own settings added; a ``ruff.toml`` in a subfolder (a lone ``[lint]`` table after its top-level
    settings) gets the fragment's ``select`` and ``ignore`` in that table.
    """
    merged = {}
    own = fixture / "pyproject.toml"
    settings: list[str] = []
    if own.exists():
        header, *settings = own.read_text(encoding="utf-8").splitlines(keepends=True)
        if header.strip() != "[tool.ruff]" or any(line.lstrip().startswith("[") for line in settings):
            raise Failure(f"{own} must hold a lone [tool.ruff] table to be merged with the fragment")
    first, rest = without_rule_names(fragment, settings).split("\n", 1)
    merged["pyproject.toml"] = first + "\n" + "".join(settings) + rest
    for nested in sorted(fixture.rglob("*/ruff.toml")):
        lines = nested.read_text(encoding="utf-8").splitlines(keepends=True)
        tables = [i for i, line in enumerate(lines) if line.lstrip().startswith("[")]
        if [lines[i].strip() for i in tables] != ["[lint]"]:
            raise Failure(f"{nested} must hold a lone [lint] table to be merged with the fragment")
        lint = without_rule_names(fragment, lines[tables[0] :]).split("\n", 1)[1].replace("lint.", "", 2)
        merged[str(nested.relative_to(fixture))] = "".join(lines) + lint
    return merged


def check_ok(
    expected: Ok,
    res: subprocess.CompletedProcess[str],
    project: Path,
    fixture: Path,
    env: dict[str, str],
    catalogue: build_catalogue.Catalogue,
) -> str:
    fragment = read_fragment(res.stdout, catalogue)
    entries, families, rules = fragment.entries, fragment.families, fragment.rules
    if families != expected.families or rules != expected.rules:
        raise Failure(
            f"expected families {list(expected.families)} and rules {list(expected.rules)}, "
            f"got {list(families)} and {list(rules)}"
        )

    lines = res.stderr.splitlines()
    count = summary_count(res.stderr)
    counts, syntax_errors = ruff_counts(project, env, list(catalogue.check_arguments), statistics=True)
    if count != sum(counts.values()):
        raise Failure(f"the summary counts {count} problems, ruff's statistics {sum(counts.values())}: {dict(counts)}")
    ruff_entries = ignore_entries(counts, catalogue)
    if set(entries) != ruff_entries:
        raise Failure(f"the fragment ignores {sorted(entries)}, ruff's statistics have {sorted(ruff_entries)}")
    syntax_line = next((line for line in lines if line.startswith("ruff also reported")), None)
    if syntax_line != syntax_error_line(syntax_errors):
        raise Failure(f"ruff counts {syntax_errors} syntax errors, the summary's syntax-error line is {syntax_line!r}")
    io_line = next((line for line in lines if line.startswith("ruff could not read")), None)
    if io_line != io_error_line(counts["E902"]):
        raise Failure(f"ruff counts {counts['E902']} files it cannot read, the summary's line for them is {io_line!r}")
    check_warnings(res.stderr, project, env, catalogue)

    merged = merged_settings(res.stdout, fixture)
    for name, text in merged.items():
        (project / name).write_text(text, encoding="utf-8")
    left, syntax_errors_left = ruff_counts(project, env, ["check"], statistics=False)
    if set(left) != expected.left:
        raise Failure(
            f"round trip: expected `ruff check` to leave {sorted(expected.left) or 'nothing'}, "
            f"it leaves {dict(left) or 'nothing'}"
        )
    if syntax_errors_left != syntax_errors:
        raise Failure(
            f"round trip: the summary counted {syntax_errors} syntax errors, `ruff check` reports {syntax_errors_left}"
        )
    if rules:
        check_names_need_preview(merged, project, env)
    leftover = f", round trip leaves {sorted(left)}" if left else ""
    named = f" and {len(rules)} rules by name" if rules else ""
    return f"exit 0, {count} problems in {len(families)} families{named}, {syntax_errors} syntax errors{leftover}"


def check_warnings(stderr: str, project: Path, env: dict[str, str], catalogue: build_catalogue.Catalogue) -> None:
    """What ruff itself writes to standard error for these arguments follows the summary, line for line.

    ruff is run without its cache, which ruff-onramp's run has filled: from the cache it would not
    repeat the warnings it gives while reading a file.
    """
    own = run(["ruff", *catalogue.check_arguments, "--no-cache", "--output-format", "json"], project, env)
    warnings = [line.rstrip() for line in own.stderr.splitlines() if line.strip()]
    summary_end = max(
        i for i, line in enumerate(stderr.splitlines()) if line.startswith(("That's", "ruff also", "ruff could not"))
    )
    after = stderr.splitlines()[summary_end + 1 :]
    if not warnings:
        if after:
            raise Failure(f"ruff wrote nothing to standard error, yet the summary is followed by {after}")
        return
    shown = [line.removeprefix("    ") for line in after[1:]]
    if len(warnings) > 20 or shown != warnings:
        raise Failure(f"ruff wrote {warnings} to standard error; after the summary stands {after}")


def check_names_need_preview(merged: dict[str, str], project: Path, env: dict[str, str]) -> None:
    """With preview taken out of the merged settings, ruff refuses the rule names of the fragment."""
    for name, text in merged.items():
        without = "".join(line for line in text.splitlines(keepends=True) if line.strip() != "preview = true")
        (project / name).write_text(without, encoding="utf-8")
    res = run(["ruff", "check"], project, env)
    if res.returncode != 2 or NAMES_NEED_PREVIEW not in res.stderr:
        raise Failure(
            f"without preview, expected ruff to refuse the rule names ({NAMES_NEED_PREVIEW!r}), "
            f"got exit {res.returncode}: {res.stderr.strip()}"
        )


def check_fails(expected: Fails, res: subprocess.CompletedProcess[str]) -> str:
    if res.stdout:
        raise Failure(f"exit 101, but standard output is not empty: {res.stdout!r}")
    lines = res.stderr.splitlines()
    first = POSITION.sub("", lines[0]) if lines else ""
    if first != expected.first_line:
        raise Failure(f"expected the first line {expected.first_line!r}, got {first!r}")
    missing = [word for word in HINTS[expected.hint] if word not in res.stderr]
    if missing:
        raise Failure(f"the {expected.hint} hint lacks {missing}; standard error:\n{res.stderr}")
    return f"exit 101, {expected.hint}"


def make_unreadable(project: Path) -> None:
    """Files ruff cannot read, made here to keep them out of the repository, whose own tools would meet them:
    latin-1 bytes, a dangling link and two links that point at each other. (A file of mode 000 is one too,
    but not for root, who reads it anyway, and the tests run as root.)"""
    (project / "legacy.py").write_bytes('"""Caf\u00e9."""\n'.encode("latin-1"))
    (project / "dangling.py").symlink_to("gone.py")
    (project / "loop_a.py").symlink_to("loop_b.py")
    (project / "loop_b.py").symlink_to("loop_a.py")


# The fixtures that get files made by a function besides their own.
MADE = {"unreadable": make_unreadable}


def check_cell(
    release: str, fixture: str, expected: Ok | Fails, env: dict[str, str], onramp: Path, workdir: Path,
    catalogue: build_catalogue.Catalogue,
) -> str:
    project = workdir / release / fixture
    shutil.copytree(FIXTURES_DIR / fixture, project)
    MADE.get(fixture, lambda _: None)(project)
    before = project_files(project)
    res = run([str(onramp)], project, env)
    after = project_files(project)
    changed = changed_files(before, after)
    if changed:
        raise Failure(f"the run changed the project's files: {changed}")
    want = 0 if isinstance(expected, Ok) else 101
    if res.returncode != want:
        raise Failure(f"expected exit {want}, got {res.returncode}; standard error:\n{res.stderr}")
    if isinstance(expected, Ok):
        return check_ok(expected, res, project, FIXTURES_DIR / fixture, env, catalogue)
    return check_fails(expected, res)


def main() -> int:
    args, onramp, catalogue = onramp_arguments(__doc__)
    fixtures = sorted(path.name for path in FIXTURES_DIR.iterdir() if path.is_dir())
    if fixtures != sorted(FIXTURES):
        print(f"error: {FIXTURES_DIR} holds {fixtures}, the table's columns are {list(FIXTURES)}", file=sys.stderr)
        return 2

    pinned = native_ruff.pins()
    unlisted = [release for release in pinned if release not in TABLE]
    unpinned = [release for release in TABLE if release not in pinned]
    if unlisted or unpinned:
        for release in unlisted:
            print(f"FAILED: ruff {release} is pinned but has no row in TABLE: measure it and add one")
        for release in unpinned:
            print(f"FAILED: TABLE has a row for ruff {release}, which is not pinned (tests/native-ruff/)")
        return 1
    # The README's table of releases names the pinned releases it was measured on.
    named = f"The tests pin {', '.join(pinned[:-1])} and {pinned[-1]}."
    readme = " ".join((native_ruff.ROOT / "README.md").read_text(encoding="utf-8").split())
    if named not in readme:
        print(f"FAILED: README.md does not say {named!r}: update its table of releases")
        return 1
    bins = native_ruff.require(pinned)

    with CaseLoop("onramp-versions-", args.keep, width=29) as loop:
        for release in pinned:
            env = native_ruff.isolated_env(bins[release], loop.workdir / "config")
            for fixture, expected in zip(FIXTURES, TABLE[release], strict=True):
                loop.case(f"ruff {release:8} {fixture}", check_cell, release, fixture, expected, env, onramp,
                          loop.workdir, catalogue)
    return loop.status(f"{len(pinned)} releases x {len(FIXTURES)} fixtures")


if __name__ == "__main__":
    sys.exit(main())
