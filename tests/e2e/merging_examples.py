#!/usr/bin/env python3
"""The merge examples (examples/merging/) hold against native ruff.

Each layout folder has ``before/`` (a project's ruff settings before
ruff-onramp: one settings file, or several in a tree) and ``after/`` (the same
files with the fragment merged into each), laid over the shared sources in
``examples/merging/code/``. For each layout:

* ruff-onramp, run on the code with the ``before`` settings, exits 0, and every
  ``after`` file selects ALL and ignores exactly what the fragment ignores;
* everything else in each ``after`` file is as it was ``before`` (the settings
  in force, which shaped the fragment, stay);
* those settings did shape it: without them the fragment ignores other families;
* native ``ruff check`` accepts the ``after`` settings and reports nothing;
* with the ``after`` settings every Python file ruff checks has the same rules
  enabled (``--show-settings``), and every rule the ``before`` settings enabled
  there stays enabled unless the fragment ignores its family (a preview rule
  under ``explicit-preview-rules`` is not part of ALL, so the settings must
  keep selecting it);
* where the layout has several settings files, merging into the top one alone
  is not enough: some file is then checked under other rules;
* the README shows the ``[tool.ruff.lint]`` table's files whole and names every
  other ``after`` file, and each TOML block of its section on merging is a
  verbatim excerpt of one of these files, so nothing it shows can drift.

Usage: merging_examples.py --onramp RUFF_ONRAMP --catalogue CATALOGUE_JSON
"""

from __future__ import annotations

import re
import shutil
import subprocess
import sys
import tempfile
import tomllib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import catalogue as build_catalogue  # noqa: E402  (the tests folder, put on the path just above)
import native_ruff  # noqa: E402
from ruff_runs import Failure, family, onramp_arguments, run  # noqa: E402

EXAMPLES = native_ruff.ROOT / "examples" / "merging"
README = native_ruff.ROOT / "README.md"
# The layout the README shows in full; the others it names, or shows in part.
SHOWN_WHOLE = "pyproject-table"
ENABLED_RULE = re.compile(r"^\t.* \(([A-Z]+[0-9]+)\),$")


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


def settings_files(folder: Path) -> list[Path]:
    """The settings files of a before/ or after/ folder, relative to it, the top one first."""
    return sorted((path.relative_to(folder) for path in folder.rglob("*") if path.is_file()),
                  key=lambda path: (len(path.parts), str(path)))


def project(workdir: Path, name: str, *settings: tuple[Path, Path]) -> Path:
    """A copy of the code with each (folder, relative file) of settings laid over it."""
    folder = workdir / name
    shutil.copytree(EXAMPLES / "code", folder)
    for source, relative in settings:
        (folder / relative).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(source / relative, folder / relative)
    return folder


def fragment_ignores(onramp: Path, folder: Path, env: dict[str, str]) -> list[str]:
    res = run([str(onramp)], folder, env)
    if res.returncode != 0:
        raise Failure(f"ruff-onramp exited {res.returncode}: {res.stderr.strip()}")
    return tomllib.loads(res.stdout)["tool"]["ruff"]["lint"]["ignore"]


def enabled_rules(folder: Path, env: dict[str, str]) -> dict[str, set[str]]:
    """The codes of the rules ruff enables for each Python file it checks in the folder."""
    listed = run(["ruff", "check", "--show-files"], folder, env)
    files = [line for line in listed.stdout.splitlines() if line.endswith(".py")]
    if listed.returncode != 0 or not files:
        raise Failure(f"`ruff check --show-files` exited {listed.returncode}: {listed.stderr.strip()}")
    enabled = {}
    for file in files:
        res = run(["ruff", "check", "--show-settings", file], folder, env)
        block = res.stdout.split("linter.rules.enabled = [", 1)[-1].split("\n]", 1)[0]
        enabled[str(Path(file).relative_to(folder))] = {
            match.group(1) for match in map(ENABLED_RULE.match, block.splitlines()) if match
        }
    return enabled


def check_rules_kept(before: dict[str, set[str]], after: dict[str, set[str]], ignores: list[str],
                     catalogue: build_catalogue.Catalogue) -> None:
    if len({frozenset(rules) for rules in after.values()}) != 1:
        sizes = {file: len(rules) for file, rules in after.items()}
        raise Failure(f"with the after settings, files are checked under different rules: {sizes} rules enabled")
    for file, rules in before.items():
        lost = sorted(code for code in rules - after[file] if family(code, catalogue) not in ignores)
        if lost:
            raise Failure(f"{file}: the after settings no longer enable {lost}, which before enabled")


def check_layout(layout: Path, onramp: Path, env: dict[str, str], workdir: Path, readme: str,
                 catalogue: build_catalogue.Catalogue) -> str:
    files = settings_files(layout / "before")
    if settings_files(layout / "after") != files:
        raise Failure("before/ and after/ hold different settings files")
    before_project = project(workdir, layout.name + "-before", *((layout / "before", file) for file in files))
    ignores = fragment_ignores(onramp, before_project, env)
    for file in files:
        before = tomllib.loads((layout / "before" / file).read_text(encoding="utf-8"))
        after = tomllib.loads((layout / "after" / file).read_text(encoding="utf-8"))
        after_lint = lint_table(after, file.name)
        if after_lint.get("select") != ["ALL"] or after_lint.get("ignore") != ignores:
            raise Failure(f"after/{file} selects {after_lint.get('select')} and ignores {after_lint.get('ignore')}; "
                          f"the fragment ignores {ignores}")
        if without_selection(after, file.name) != without_selection(before, file.name):
            raise Failure(f"after/{file} changes more than lint.select and lint.ignore")
    if fragment_ignores(onramp, project(workdir, layout.name + "-bare"), env) == ignores:
        raise Failure("without the settings of before/ the fragment is the same: the example shows nothing")

    after_project = project(workdir, layout.name + "-after", *((layout / "after", file) for file in files))
    res = subprocess.run(["ruff", "check", "--output-format", "concise"], cwd=after_project, env=env,
                         capture_output=True, text=True, check=False)
    if res.returncode != 0:
        raise Failure(f"ruff check with the after settings exited {res.returncode}:\n{res.stdout}{res.stderr}")
    check_rules_kept(enabled_rules(before_project, env), enabled_rules(after_project, env), ignores, catalogue)
    if len(files) > 1:
        top_only = project(workdir, layout.name + "-top-only", (layout / "after", files[0]),
                           *((layout / "before", file) for file in files[1:]))
        try:
            check_rules_kept({}, enabled_rules(top_only, env), ignores, catalogue)
        except Failure:
            pass
        else:
            raise Failure(f"merging into {files[0]} alone would do: the nested settings files show nothing")

    for folder in ("before", "after"):
        for file in files:
            text = (layout / folder / file).read_text(encoding="utf-8")
            path = f"examples/merging/{layout.name}/{folder}/{file}"
            if layout.name == SHOWN_WHOLE and text not in readme:
                raise Failure(f"README.md does not show {path} as it is")
            if folder == "after" and text not in readme and path not in readme:
                raise Failure(f"README.md neither shows nor names {path}")
    return f"{layout.name:24} {len(ignores) - len(catalogue.fixed_codes)} families ignored; ruff check: clean"


def readme_excerpts(readme: str) -> list[str]:
    """The TOML blocks of the README's section on merging that are not excerpts of an example file."""
    section = readme[readme.index("## Merging the fragment") :]
    section = section[: section.index("\n## ", 1)]
    files = [path.read_text(encoding="utf-8") for path in EXAMPLES.rglob("*.toml")]
    blocks = re.findall(r"^```toml\n(.*?)^```$", section, re.MULTILINE | re.DOTALL)
    return [block for block in blocks if not any(block in text for text in files)]


def main() -> int:
    _, onramp, catalogue = onramp_arguments(__doc__)
    newest = native_ruff.newest()
    readme = README.read_text(encoding="utf-8")
    layouts = sorted(path for path in EXAMPLES.iterdir() if (path / "before").is_dir())
    failed = 0
    with tempfile.TemporaryDirectory(prefix="onramp-merging-") as workdir:
        # A configuration of the user's own (~/.config/ruff) must not take part.
        env = dict(native_ruff.env_with(native_ruff.require([newest])[newest]), XDG_CONFIG_HOME=workdir)
        for layout in layouts:
            try:
                print(check_layout(layout, onramp, env, Path(workdir), readme, catalogue))
            except Failure as err:
                print(f"{layout.name:24} FAILED: {err}")
                failed += 1
    for block in readme_excerpts(readme):
        print(f"FAILED: README.md's section on merging shows what no example file holds:\n{block}")
        failed += 1
    print(f"ruff {newest}: {len(layouts) - failed} layouts passed, {failed} failed")
    return 1 if failed or not layouts else 0


if __name__ == "__main__":
    sys.exit(main())
