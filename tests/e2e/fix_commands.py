#!/usr/bin/env python3
"""The fix commands README.md and the man page give for after the merge do what they say, on native ruff.

The fixture is a small project whose ``# noqa`` comments are of both kinds once
the fragment is merged: ``# noqa: E501`` becomes unused (the fragment ignores
all of E, for an E741 elsewhere), while ``# noqa: F401`` and ``# noqa: BLE001``
stay needed (F and BLE report nothing else, so the fragment keeps them). A file
written after the merge has a problem ruff can fix (an unused import). Its
settings are ruff-onramp's own fragment, run on the fixture, with each case's
change laid over it. For each case and each pinned release from the case's
first one on:

* the fixture is what it claims: under the merged settings ruff reports the
  E501 comment unused (RUF100) and no other, and without the comments
  (``--ignore-noqa``) it reports F401 and BLE001;
* the case's command changes the files exactly as the case says (the comments
  it removes, the names it writes) and nothing else;
* each command the documents give is in both of them, as it is run here.

Usage: fix_commands.py --onramp RUFF_ONRAMP --catalogue CATALOGUE_JSON
"""

from __future__ import annotations

import json
import shlex
import sys
from dataclasses import dataclass
from pathlib import Path

import catalogue as build_catalogue
import native_ruff
from case_loop import CaseLoop
from docs_vs_binary import MAN_PAGE, README, unescape_man
from ruff_runs import Failure, changed_files, onramp_arguments, onramp_fragment, project_files, run

SOURCES = {
    "prices.py": '''"""Prices."""

import os  # noqa: F401

RATE = 1.2
LABEL = "a label longer than the line length, which the comment at its end lets through unreported"  # noqa: E501


def price(text: str) -> float:
    """The price a text gives, or nothing."""
    try:
        return float(text) * RATE
    except Exception:  # noqa: BLE001
        return 0.0


l = price("1")
''',
}
# Written after the merge: F401, which ruff can fix.
LATER = {"later.py": '"""Written after the merge."""\n\nimport sys\n'}
UNUSED = ("prices.py", "  # noqa: E501")
NEEDED = (("prices.py", "  # noqa: F401"), ("prices.py", "  # noqa: BLE001"))
LATER_FIX = ("later.py", "\nimport sys\n")
DOCUMENTED = "ruff check --fix --fixable RUF100 --extend-select RUF100"
RUF201 = "ruff check --fix --select RUF201"


@dataclass(frozen=True)
class Case:
    desc: str
    command: str
    # Text replacements that turn the fragment into this case's pyproject.toml.
    settings: tuple[tuple[str, str], ...]
    # What the command takes out of the files, each (file, text).
    removed: tuple[tuple[str, str], ...]
    # The codes whose names the command writes into the settings in their place.
    renamed: tuple[str, ...] = ()
    since: str = "0.12.8"
    documented: bool = True


FIX_TRUE = (("[tool.ruff]\n", "[tool.ruff]\nfix = true\n"),)
CASES = [
    Case("the merged settings", DOCUMENTED, (), (UNUSED,)),
    Case('"RUF100" in lint.ignore', DOCUMENTED, (("lint.ignore = [\n", 'lint.ignore = [\n  "RUF100",\n'),), (UNUSED,)),
    Case("fix = true", DOCUMENTED, FIX_TRUE, (UNUSED,)),
    Case("unfixable = RUF100", DOCUMENTED, (("\n]\n", '\n]\nlint.unfixable = ["RUF100"]\n'),), (UNUSED,)),
    Case("extend-fixable = F401", DOCUMENTED, (("\n]\n", '\n]\nlint.extend-fixable = ["F401"]\n'),), (UNUSED,)),
    Case("unsafe-fixes = true", DOCUMENTED, (("[tool.ruff]\n", "[tool.ruff]\nunsafe-fixes = true\n"),), (UNUSED,)),
    # What the documents warn against: every other rule off, so every comment counts as unused.
    Case("--select RUF100 alone", "ruff check --fix --select RUF100", (), (UNUSED, *NEEDED)),
    # Nor --extend-select without --fixable: every other fix is applied too.
    Case("--extend-select RUF100 alone", "ruff check --fix --extend-select RUF100", (), (UNUSED, LATER_FIX)),
    # The first plain check under fix = true removes the comment at once, and fixes the rest.
    Case("a plain check under fix = true", "ruff check", FIX_TRUE, (UNUSED, LATER_FIX), documented=False),
    Case("RUF201 under preview", RUF201, (("[tool.ruff]\n", "[tool.ruff]\npreview = true\n"),), (),
         renamed=("COM812", "D203", "D212"), since="0.15.22"),
]


def release_key(version: str) -> tuple[int, ...]:
    return tuple(int(part) for part in version.split("."))


def merged_project(onramp: Path, folder: Path, env: dict[str, str], case: Case,
                   catalogue: build_catalogue.Catalogue) -> dict[str, bytes]:
    """The fixture with the fragment of ruff-onramp's run as its settings, changed as the case says."""
    folder.mkdir()
    for name, text in SOURCES.items():
        (folder / name).write_text(text, encoding="utf-8")
    settings = onramp_fragment(onramp, folder, env, catalogue)[0].text
    for old, new in case.settings:
        if old not in settings:
            raise Failure(f"the fragment holds no {old!r} to change")
        settings = settings.replace(old, new, 1)
    (folder / "pyproject.toml").write_text(settings, encoding="utf-8")
    for name, text in LATER.items():
        (folder / name).write_text(text, encoding="utf-8")
    return project_files(folder)


def diagnostics(folder: Path, env: dict[str, str], *options: str) -> set[tuple[str, str, int]]:
    """(file, code, line) of what `ruff check` reports under the project's settings."""
    res = run(["ruff", "check", "--no-fix", *options, "--output-format", "json"], folder, env)
    if res.returncode not in (0, 1):
        raise Failure(f"ruff check exited {res.returncode}: {res.stderr.strip()}")
    return {(Path(record["filename"]).name, record["code"] or record["name"], record["location"]["row"])
            for record in json.loads(res.stdout)}


def line_of(name: str, text: str) -> int:
    return next(number for number, line in enumerate(SOURCES[name].splitlines(), 1) if text in line)


def check_fixture(folder: Path, env: dict[str, str]) -> None:
    """The unused comment is the only one RUF100 reports, and the needed ones suppress something."""
    unused = {(name, line) for name, code, line in diagnostics(folder, env, "--extend-select", "RUF100")
              if code in ("RUF100", "unused-suppression-comment")}
    if unused != {(UNUSED[0], line_of(*UNUSED))}:
        raise Failure(f"under the merged settings RUF100 reports the comments on {sorted(unused)}")
    reported = diagnostics(folder, env, "--ignore-noqa")
    for name, comment in NEEDED:
        code = comment.split(": ")[1]
        if not any(entry[0] == name and entry[2] == line_of(name, comment) for entry in reported):
            raise Failure(f"without its comment nothing reports {code} in {name}: the fixture needs no {comment!r}")


def expected_files(before: dict[str, bytes], case: Case, names: dict[str, str]) -> dict[str, bytes]:
    after = {name: data.decode("utf-8") for name, data in before.items()}
    for name, text in case.removed:
        if text not in after[name]:
            raise Failure(f"the fixture has no {text!r} in {name}")
        after[name] = after[name].replace(text, "" if text.startswith("  #") else "\n", 1)
    for code in case.renamed:
        after["pyproject.toml"] = after["pyproject.toml"].replace(f'"{code}"', f'"{names[code]}"', 1)
    return {name: text.encode("utf-8") for name, text in after.items()}


def rule_names(env: dict[str, str], codes: tuple[str, ...]) -> dict[str, str]:
    names = {}
    for code in codes:
        res = run(["ruff", "rule", code, "--output-format", "json"], Path.cwd(), env)
        if res.returncode != 0:
            raise Failure(f"`ruff rule {code}` exited {res.returncode}: {res.stderr.strip()}")
        names[code] = json.loads(res.stdout)["name"]
    return names


def check_case(case: Case, onramp: Path, env: dict[str, str], folder: Path,
               catalogue: build_catalogue.Catalogue) -> str:
    before = merged_project(onramp, folder, env, case, catalogue)
    check_fixture(folder, env)
    expected = expected_files(before, case, rule_names(env, case.renamed))
    res = run(shlex.split(case.command), folder, env)
    if res.returncode not in (0, 1):
        raise Failure(f"`{case.command}` exited {res.returncode}: {res.stderr.strip()}")
    after = project_files(folder)
    wrong = changed_files(expected, after)
    if wrong:
        shown = {name: after.get(name, b"").decode("utf-8") for name in wrong}
        raise Failure(f"`{case.command}` left {wrong} other than expected:\n" + "\n".join(shown.values()))
    return f"`{case.command}`: as documented"


def check_documents() -> list[str]:
    """The commands the cases run that the README or the man page does not give as they are run."""
    readme = README.read_text(encoding="utf-8")
    man = unescape_man(MAN_PAGE.read_text(encoding="utf-8"))
    commands = sorted({case.command for case in CASES if case.documented})
    return [f"{command!r} is not in {where}" for command in commands
            for where, text in (("README.md", readme), ("the man page", man)) if command not in text]


def main() -> int:
    args, onramp, catalogue = onramp_arguments(__doc__)
    oldest = min((case.since for case in CASES), key=release_key)
    releases = [version for version in native_ruff.pins() if release_key(version) >= release_key(oldest)]
    bins = native_ruff.require(releases)
    with CaseLoop("onramp-fix-commands-", args.keep, width=46) as loop:
        for version in releases:
            env = native_ruff.isolated_env(bins[version], loop.workdir / "config")
            for number, case in enumerate(CASES):
                if release_key(version) >= release_key(case.since):
                    folder = loop.workdir / f"{version}-{number}"
                    loop.case(f"ruff {version:8} {case.desc}", check_case, case, onramp, env, folder, catalogue)
        for problem in check_documents():
            loop.fail(problem)
    return loop.status("the fix commands")


if __name__ == "__main__":
    sys.exit(main())
