#!/usr/bin/env python3
"""The merge examples (examples/merging/) hold against native ruff.

Each layout folder has ``before/`` (a project's ruff settings before
ruff-onramp) and ``after/`` (the same file with the fragment merged in), over
the shared sources in ``examples/merging/code/``. For each layout:

* ruff-onramp, run on the code with the ``before`` settings, exits 0, and the
  ``after`` file selects ALL and ignores exactly what the fragment ignores;
* everything else in the ``after`` file is as it was ``before`` (the settings
  in force, which shaped the fragment, stay);
* those settings did shape it: without them the fragment ignores other families;
* native ``ruff check`` accepts the ``after`` settings and reports nothing;
* the README shows both files, verbatim.

Usage: merging_examples.py --onramp RUFF_ONRAMP
"""

from __future__ import annotations

import argparse
import shutil
import subprocess
import sys
import tempfile
import tomllib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import native_ruff  # noqa: E402  (the tests folder, put on the path just above)

EXAMPLES = native_ruff.ROOT / "examples" / "merging"
README = native_ruff.ROOT / "README.md"


class Failure(Exception):
    """A check that did not hold."""


def lint_table(config: dict, file_name: str) -> dict:
    """The lint settings of a parsed pyproject.toml ([tool.ruff]) or ruff.toml/.ruff.toml (top level)."""
    ruff = config.get("tool", {}).get("ruff", {}) if file_name == "pyproject.toml" else config
    return ruff.get("lint", {})


def without_selection(config: dict, file_name: str) -> dict:
    """The parsed settings with lint.select and lint.ignore taken out."""
    lint = lint_table(config, file_name)
    lint.pop("select", None)
    lint.pop("ignore", None)
    return config


def project(workdir: Path, name: str, settings: Path | None) -> Path:
    folder = workdir / name
    shutil.copytree(EXAMPLES / "code", folder)
    if settings is not None:
        for file in settings.iterdir():
            shutil.copy(file, folder / file.name)
    return folder


def fragment_ignores(onramp: Path, folder: Path, env: dict[str, str]) -> list[str]:
    res = subprocess.run([str(onramp)], cwd=folder, env=env, capture_output=True, text=True, check=False)
    if res.returncode != 0:
        raise Failure(f"ruff-onramp exited {res.returncode}: {res.stderr.strip()}")
    return tomllib.loads(res.stdout)["tool"]["ruff"]["lint"]["ignore"]


def check_layout(layout: Path, onramp: Path, env: dict[str, str], workdir: Path, readme: str) -> str:
    (before_file,) = (layout / "before").iterdir()
    after_file = layout / "after" / before_file.name
    before = tomllib.loads(before_file.read_text(encoding="utf-8"))
    after = tomllib.loads(after_file.read_text(encoding="utf-8"))

    ignores = fragment_ignores(onramp, project(workdir, layout.name + "-before", layout / "before"), env)
    after_lint = lint_table(after, after_file.name)
    if after_lint.get("select") != ["ALL"] or after_lint.get("ignore") != ignores:
        raise Failure(
            f"{after_file.relative_to(EXAMPLES)} selects {after_lint.get('select')} and ignores "
            f"{after_lint.get('ignore')}; the fragment ignores {ignores}"
        )
    if without_selection(after, after_file.name) != without_selection(before, before_file.name):
        raise Failure(f"{after_file.relative_to(EXAMPLES)} changes more than lint.select and lint.ignore")
    if fragment_ignores(onramp, project(workdir, layout.name + "-bare", None), env) == ignores:
        raise Failure("without the settings of before/ the fragment is the same: the example shows nothing")

    folder = project(workdir, layout.name + "-after", layout / "after")
    res = subprocess.run(["ruff", "check", "--output-format", "concise"], cwd=folder, env=env,
                         capture_output=True, text=True, check=False)
    if res.returncode != 0:
        raise Failure(f"ruff check with {after_file.relative_to(EXAMPLES)} exited {res.returncode}:\n"
                      f"{res.stdout}{res.stderr}")

    for file in (before_file, after_file):
        if file.read_text(encoding="utf-8") not in readme:
            raise Failure(f"README.md does not show {file.relative_to(native_ruff.ROOT)} as it is")
    return f"{layout.name:18} {len(ignores) - 3} families ignored; ruff check: clean"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--onramp", required=True, type=Path, help="the ruff-onramp binary")
    args = parser.parse_args()
    newest = native_ruff.newest()
    env = native_ruff.env_with(native_ruff.require([newest])[newest])
    readme = README.read_text(encoding="utf-8")
    layouts = sorted(path for path in EXAMPLES.iterdir() if (path / "before").is_dir())
    failed = 0
    with tempfile.TemporaryDirectory(prefix="onramp-merging-") as workdir:
        for layout in layouts:
            try:
                print(check_layout(layout, args.onramp.resolve(), env, Path(workdir), readme))
            except Failure as err:
                print(f"{layout.name:18} FAILED: {err}")
                failed += 1
    print(f"ruff {newest}: {len(layouts) - failed} layouts passed, {failed} failed")
    return 1 if failed or not layouts else 0


if __name__ == "__main__":
    sys.exit(main())
