#!/usr/bin/env python3
"""ruff-onramp leaves the project as it found it, whatever its settings or environment ask of ruff.

Each case is a small project with fixable problems (unsorted and unused
imports) and settings that tell ruff to fix them: ``fix = true`` or
``fix-only = true`` in each settings file ruff reads (``pyproject.toml``,
``ruff.toml``, ``.ruff.toml``), and ``RUFF_OUTPUT_FILE`` in the environment,
which sends ruff's diagnostics into a file. With the newest pinned native
ruff first on PATH, for each case:

* ruff-onramp exits 0 and every file of the project is byte for byte as it
  was (ruff's own ``.ruff_cache`` aside), the file RUFF_OUTPUT_FILE names
  included, whether it existed or not;
* the problem count of the summary and the ignored families equal ruff's own
  ``--statistics`` for ruff-onramp's arguments (``--no-fix`` among them), run
  without the variables ruff-onramp starts ruff without.

Usage: project_untouched.py --onramp RUFF_ONRAMP --catalogue CATALOGUE_JSON
"""

from __future__ import annotations

import sys
from dataclasses import dataclass, field
from pathlib import Path

import catalogue as build_catalogue
import native_ruff
from case_loop import CaseLoop
from ruff_runs import (
    Failure,
    changed_files,
    ignore_entries,
    onramp_arguments,
    project_files,
    read_fragment,
    ruff_counts,
    run,
    summary_count,
)

# Fixable by ruff: I001 (the imports' order) and F401 (os is unused).
SOURCE = "import sys\nimport os\n\nprint(sys.argv)\n"


@dataclass(frozen=True)
class Case:
    desc: str
    files: dict[str, str]
    environment: dict[str, str] = field(default_factory=dict)


CASES = [
    Case("fix = true in pyproject.toml", {"pyproject.toml": "[tool.ruff]\nfix = true\n"}),
    Case("fix = true beside unsafe-fixes = true",
         {"pyproject.toml": "[tool.ruff]\nfix = true\nunsafe-fixes = true\n"}),
    Case("fix = true in ruff.toml", {"ruff.toml": "fix = true\n"}),
    Case("fix = true in .ruff.toml", {".ruff.toml": "fix = true\n"}),
    Case("fix-only = true in pyproject.toml", {"pyproject.toml": "[tool.ruff]\nfix-only = true\n"}),
    Case("fix-only = true in ruff.toml", {"ruff.toml": "fix-only = true\n"}),
    Case("RUFF_OUTPUT_FILE names a file that is not there", {}, {"RUFF_OUTPUT_FILE": "out.json"}),
    Case("RUFF_OUTPUT_FILE names a file of the project's", {"notes.json": "[\"keep me\"]\n"},
         {"RUFF_OUTPUT_FILE": "notes.json"}),
    Case("RUFF_OUTPUT_FILE and fix = true together", {"ruff.toml": "fix = true\n"},
         {"RUFF_OUTPUT_FILE": "out.json"}),
]


def check_case(case: Case, project: Path, onramp: Path, env: dict[str, str],
               catalogue: build_catalogue.Catalogue) -> str:
    project.mkdir()
    for name, text in {"app.py": SOURCE, "pkg/__init__.py": "", "pkg/tool.py": SOURCE, **case.files}.items():
        (project / name).parent.mkdir(parents=True, exist_ok=True)
        (project / name).write_text(text, encoding="utf-8")
    before = project_files(project)
    res = run([str(onramp)], project, dict(env, **case.environment))
    after = project_files(project)
    changed = changed_files(before, after)
    if changed:
        raise Failure(f"the run changed or made {changed}")
    if res.returncode != 0:
        raise Failure(f"exit {res.returncode}: {res.stderr.strip()}")

    ignore = read_fragment(res.stdout, catalogue).entries
    # env is without the variables ruff-onramp starts ruff without; the case's are not in it.
    counts, _ = ruff_counts(project, env, list(catalogue.check_arguments), statistics=True)
    if summary_count(res.stderr) != sum(counts.values()) or set(ignore) != ignore_entries(counts, catalogue):
        raise Failure(
            f"{summary_count(res.stderr)} problems, ignoring {ignore}; ruff's own statistics: {dict(counts)}"
        )
    if not {"I", "F"} <= set(ignore):
        raise Failure(f"the fixable problems were not all reported: the fragment ignores {ignore}")
    return f"{summary_count(res.stderr)} problems, files unchanged"


def main() -> int:
    args, onramp, catalogue = onramp_arguments(__doc__)
    newest = native_ruff.newest()
    bin_folder = native_ruff.require([newest])[newest]
    with CaseLoop("onramp-untouched-", args.keep, width=58) as loop:
        # ruff-onramp starts ruff without these; the cases set them where they mean to.
        env = native_ruff.isolated_env(bin_folder, loop.workdir / "config", without=catalogue.unset_environment)
        for number, case in enumerate(CASES):
            loop.case(case.desc, check_case, case, loop.workdir / str(number), onramp, env, catalogue)
    return loop.status(f"ruff {newest}, the project left untouched")


if __name__ == "__main__":
    sys.exit(main())
