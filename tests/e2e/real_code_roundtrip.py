#!/usr/bin/env python3
"""End-to-end check of ruff-onramp on real code: standard-library and third-party packages.

Each package is copied into a fresh project directory, and with native ruff, the
newest pinned release, first on PATH, and no configuration of the user's own
(XDG_CONFIG_HOME is a folder of the test's):

* ``ruff-onramp`` must exit 0, and the problem count of its summary and the rule
  families of its fragment must equal ruff's own per-code counts
  (``--statistics --output-format json``), syntax errors left out;
* the fragment must be TOML selecting ALL and ignoring the three fixed codes
  followed by exactly those families;
* a copy of another package inside ``.venv/`` must change nothing, because ruff
  skips ``.venv`` by default;
* when ruff reports syntax errors, the summary's last line gives their number
  (and no such line when there are none);
* the round trip: with the fragment as the project's ``pyproject.toml`` (added to
  the one the project has), a plain ``ruff check`` must report nothing but those
  syntax errors.

The projects: standard-library packages; copies of the third-party projects
that Debian's ``python3-*`` packages install as plain source; the example
project, examples/legacy-app, as it is; and a standard-library package with a
file that is not UTF-8 added, which ruff reports as E902 (io-error), no syntax
error, so it must count in family E like any other problem.

Rule families, the fixed ignores and ruff's arguments come from the catalogue
the build writes (``<build>/catalogue.json``).

Usage: real_code_roundtrip.py --onramp RUFF_ONRAMP --catalogue CATALOGUE_JSON
"""

from __future__ import annotations

import importlib
import shutil
import sys
import time
import tomllib
import warnings
from pathlib import Path
from typing import NamedTuple

import catalogue as build_catalogue
import native_ruff
from case_loop import CaseLoop, Skipped
from ruff_runs import (
    Failure,
    family,
    onramp_arguments,
    onramp_fragment,
    ruff_counts,
    run,
    summary_count,
    syntax_error_line,
)

# Packages to check: small and large, and lib2to3 (until Python 3.13), whose
# test data holds Python 2 files the parser rejects.
STDLIB_PACKAGES = ["json", "email", "http", "logging", "urllib", "xml", "asyncio", "lib2to3"]
VENV_PACKAGE = "json"
# Real third-party projects as Debian installs them (python3-requests,
# python3-flask, python3-django): plain source, whatever Python runs this.
DIST_PACKAGES = Path("/usr/lib/python3/dist-packages")
THIRD_PARTY = ["requests", "flask", "django"]
EXAMPLE = native_ruff.ROOT / "examples" / "legacy-app"
# Latin-1, which ruff cannot read: one E902 for the file, whatever its content.
NOT_UTF8 = (("latin1.py", b'name = "caf\xe9"\n'),)


class Corpus(NamedTuple):
    name: str
    src: Path | None  # None: not on this machine
    whole: bool = False  # src is the project itself, not a package copied into one
    extra: tuple[tuple[str, bytes], ...] = ()  # files added to the copy: path, content
    must_report: str | None = None  # a code ruff must report, or the project checks nothing new


def stdlib_package(name: str) -> Path | None:
    """Return the directory of a standard-library package, found through this interpreter."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            module = importlib.import_module(name)
        except ImportError:
            return None
    return Path(module.__file__).parent


def copy_package(src: Path, dest: Path) -> None:
    shutil.copytree(src, dest, ignore=shutil.ignore_patterns("__pycache__", ".ruff_cache"), dirs_exist_ok=True)


def run_onramp(
    onramp: Path, project: Path, env: dict[str, str], catalogue: build_catalogue.Catalogue
) -> tuple[int, list[str], str, float, str]:
    """Run ruff-onramp; return its problem count, the fragment's families, the fragment, seconds taken and stderr."""
    start = time.monotonic()
    fragment, res = onramp_fragment(onramp, project, env, catalogue)
    seconds = time.monotonic() - start
    return summary_count(res.stderr), list(fragment.entries), fragment.text, seconds, res.stderr


def with_fragment(pyproject: Path, fragment: str) -> str:
    """The project's pyproject.toml with the fragment added, as a user merges it into one without [tool.ruff]."""
    if not pyproject.exists():
        return fragment
    own = pyproject.read_text(encoding="utf-8")
    if "tool" in tomllib.loads(own):
        raise Failure(f"{pyproject} already has a [tool] table; the fragment cannot simply be added")
    return own.rstrip("\n") + "\n\n" + fragment


def check_package(
    corpus: Corpus, venv_src: Path, onramp: Path, env: dict[str, str], workdir: Path, catalogue: build_catalogue.Catalogue
) -> str:
    name = corpus.name
    project = workdir / name
    code = project if corpus.whole else project / name
    copy_package(corpus.src, code)
    for rel, content in corpus.extra:
        (code / rel).write_bytes(content)

    count, families, fragment, seconds, summary = run_onramp(onramp, project, env, catalogue)
    counts, syntax_errors = ruff_counts(project, env, list(catalogue.check_arguments), statistics=True, check_status=True)
    if corpus.must_report and corpus.must_report not in counts:
        raise Failure(f"ruff reports no {corpus.must_report} here, so this project checks nothing of its own")
    expected_line = syntax_error_line(syntax_errors)
    last_line = summary.splitlines()[-1]
    if expected_line is not None and last_line != expected_line:
        raise Failure(f"ruff reports {syntax_errors} syntax errors, ruff-onramp's summary ends {last_line!r}")
    if expected_line is None and last_line.startswith("ruff also reported"):
        raise Failure(f"ruff reports no syntax error, ruff-onramp's summary ends {last_line!r}")
    ruff_families = {family(code, catalogue) for code in counts}
    if count != sum(counts.values()):
        raise Failure(f"ruff-onramp counted {count} problems, ruff reports {sum(counts.values())}")
    if set(families) != ruff_families:
        raise Failure(
            f"families differ: only in ruff-onramp's fragment {sorted(set(families) - ruff_families)}, "
            f"only in ruff's findings {sorted(ruff_families - set(families))}"
        )

    # Third-party code in .venv must not count: where pip installs packages
    # (also below `site-packages`, itself a default exclude) and where it
    # checks out editable installs (excluded only as part of `.venv`).
    venv = project / ".venv"
    copy_package(venv_src, venv / "lib" / f"python{sys.version_info[0]}.{sys.version_info[1]}" / "site-packages" / VENV_PACKAGE)
    copy_package(venv_src, venv / "src" / f"vendored-{VENV_PACKAGE}" / VENV_PACKAGE)
    venv_count, venv_families, _, _, _ = run_onramp(onramp, project, env, catalogue)
    if (venv_count, set(venv_families)) != (count, set(families)):
        raise Failure(
            f"a package in .venv changed the result: {venv_count} problems in {len(venv_families)} families "
            f"instead of {count} in {len(families)}"
        )

    # The round trip: the printed ruleset postpones every problem found.
    pyproject = project / "pyproject.toml"
    pyproject.write_text(with_fragment(pyproject, fragment), encoding="utf-8")
    left, syntax_errors_left = ruff_counts(project, env, ["check"], statistics=True, check_status=True)
    if left:
        raise Failure(f"with the fragment as pyproject.toml, ruff check still reports {sum(left.values())} problems: {dict(left)}")
    if syntax_errors_left != syntax_errors:
        raise Failure(f"the summary promised {syntax_errors} syntax errors would remain, ruff check reports {syntax_errors_left}")

    return f"{count:6} problems {len(families):3} families {syntax_errors:4} syntax errors {seconds:6.2f} s"


def corpora() -> list[Corpus]:
    """The projects to check."""
    found = [Corpus(name, stdlib_package(name)) for name in STDLIB_PACKAGES]
    found += [
        Corpus(name, DIST_PACKAGES / name if (DIST_PACKAGES / name / "__init__.py").is_file() else None) for name in THIRD_PARTY
    ]
    found.append(Corpus("legacy-app", EXAMPLE, whole=True))
    found.append(Corpus("not-utf8", stdlib_package(VENV_PACKAGE), extra=NOT_UTF8, must_report="E902"))
    return found


def check_corpus(corpus: Corpus, venv_src: Path, onramp: Path, env: dict[str, str], workdir: Path,
                 catalogue: build_catalogue.Catalogue) -> str:
    if corpus.src is None:
        where = f"Debian's python3-{corpus.name}; scripts/ensure-test-deps.sh installs it" if corpus.name in THIRD_PARTY \
            else "not in this Python's standard library"
        raise Skipped(f"not on this machine ({where})")
    return check_package(corpus, venv_src, onramp, env, workdir, catalogue)


def main() -> int:
    args, onramp, catalogue = onramp_arguments(__doc__)
    newest = native_ruff.newest()
    ruff_bin = native_ruff.require([newest])[newest]
    with CaseLoop("onramp-real-code-", args.keep, width=10) as loop:
        env = native_ruff.isolated_env(ruff_bin, loop.workdir / "config")
        ruff = shutil.which("ruff", path=env["PATH"])
        if ruff is None or Path(ruff).parent.resolve() != ruff_bin.resolve():
            print(f"error: no executable `ruff` in {ruff_bin}", file=sys.stderr)
            return 2
        version = run(["ruff", "--version"], Path.cwd(), env).stdout.strip()
        print(f"ruff-onramp {onramp}\nruff {ruff} ({version})")
        venv_src = stdlib_package(VENV_PACKAGE)
        for corpus in corpora():
            loop.case(corpus.name, check_corpus, corpus, venv_src, onramp, env, loop.workdir, catalogue)
    return loop.status(f"ruff {newest}, real code")


if __name__ == "__main__":
    sys.exit(main())
