#!/usr/bin/env python3
"""The merge examples (examples/merging/) hold against native ruff.

Each layout folder has ``before/`` (a project's ruff settings before
ruff-onramp: one settings file, or several in a tree) and ``after/`` (the same
files with the fragment merged into each), laid over the shared sources in
``examples/merging/code/`` and the layout's own ``code/``, if it has one. For
each layout:

* ruff-onramp, run on the code with the ``before`` settings, exits 0, and every
  ``after`` file selects ALL and ignores exactly what the fragment ignores: the
  fragment of the run at the root, or, for a folder the root's settings exclude
  (ruff run from the root checks no file in it), of a run in that folder; and
  the rule names only where that file turns preview on;
* everything else in each ``after`` file is as it was ``before`` (the settings
  in force, which shaped the fragment, stay), but for ``extend-select``, which
  keeps only its preview rules: ``ALL`` selects the others, and a code kept
  there stays checked even where the fragment ignores its family, so where the
  ``after`` file drops one, keeping it instead makes ruff report problems;
* those settings did shape it: without them the fragment ignores other families;
* native ``ruff check`` accepts the ``after`` settings and reports nothing, at
  the root and in each excluded folder (``ruff check FOLDER``);
* with the ``after`` settings the Python files ruff checks under one fragment
  and one preview setting have the same rules enabled (``--show-settings``), and
  every rule the ``before`` settings enabled stays enabled unless the fragment
  ignores its family (a preview rule under ``explicit-preview-rules`` is not
  part of ALL, so the settings must keep selecting it);
* where the layout has several settings files, merging into the top one alone
  is not enough: some file is then checked under other rules; and where an
  ``after`` file differs from the root's fragment merged as it is, merging that
  fragment into every file instead fails: ruff stops, or reports problems;
* the README shows the ``[tool.ruff.lint]`` table's files whole and names every
  other ``after`` file, and each TOML block of its section on merging is a
  verbatim excerpt of one of these files, so nothing it shows can drift.

Usage: merging_examples.py --onramp RUFF_ONRAMP --catalogue CATALOGUE_JSON
"""

from __future__ import annotations

import json
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib
from pathlib import Path
from typing import Callable

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import catalogue as build_catalogue  # noqa: E402  (the tests folder, put on the path just above)
import native_ruff  # noqa: E402
from ruff_runs import Failure, family, is_rule_name, onramp_arguments, run  # noqa: E402

EXAMPLES = native_ruff.ROOT / "examples" / "merging"
README = native_ruff.ROOT / "README.md"
# The layout the README shows in full; the others it names, or shows in part.
SHOWN_WHOLE = "pyproject-table"
ENABLED_RULE = re.compile(r"^\t.* \(([A-Z]+[0-9]+)\),$")
# The fragment's ignore array as it prints it, and the same array in a settings file.
FRAGMENT_IGNORE = re.compile(r"^lint\.ignore = (\[\n.*?^\]\n)", re.MULTILINE | re.DOTALL)
SETTINGS_IGNORE = re.compile(r"^((?:lint\.)?ignore = )\[\n.*?^\]\n", re.MULTILINE | re.DOTALL)
EXTEND_SELECT = re.compile(r"^(?:lint\.)?extend-select = \[.*\]\n", re.MULTILINE)
ROOT = Path(".")


def lint_table(config: dict, file_name: str) -> dict:
    """The lint settings of a parsed pyproject.toml ([tool.ruff]) or ruff.toml/.ruff.toml (top level)."""
    ruff = config.get("tool", {}).get("ruff", {}) if file_name == "pyproject.toml" else config
    return ruff.get("lint", {})


def preview_on(config: dict, file_name: str) -> bool:
    """Whether a parsed settings file turns preview on for the linter (lint.preview, else preview)."""
    ruff = config.get("tool", {}).get("ruff", {}) if file_name == "pyproject.toml" else config
    return bool(ruff.get("lint", {}).get("preview", ruff.get("preview", False)))


def without_selection(config: dict, file_name: str, keep: Callable[[str], bool] = lambda _: True) -> dict:
    """The parsed settings with lint.select and lint.ignore taken out, and of lint.extend-select what keep() keeps."""
    lint = lint_table(config, file_name)
    lint.pop("select", None)
    lint.pop("ignore", None)
    if "extend-select" in lint:
        lint["extend-select"] = [code for code in lint["extend-select"] if keep(code)]
    return config


def preview_rule(code: str, env: dict[str, str]) -> bool:
    """Whether ruff's rule of that code is a preview rule (`ruff rule CODE`)."""
    res = run(["ruff", "rule", code, "--output-format", "json"], Path.cwd(), env)
    if res.returncode != 0:
        raise Failure(f"`ruff rule {code}` exited {res.returncode}: {res.stderr.strip()}")
    return bool(json.loads(res.stdout).get("preview"))


def settings_files(folder: Path) -> list[Path]:
    """The settings files of a before/ or after/ folder, relative to it, the top one first."""
    return sorted((path.relative_to(folder) for path in folder.rglob("*") if path.is_file()),
                  key=lambda path: (len(path.parts), str(path)))


def project(workdir: Path, name: str, layout: Path | None, *settings: tuple[Path, Path]) -> Path:
    """A copy of the code, and of the layout's own code, with each (folder, relative file) of settings laid over it."""
    folder = workdir / name
    shutil.copytree(EXAMPLES / "code", folder)
    if layout is not None and (layout / "code").is_dir():
        shutil.copytree(layout / "code", folder, dirs_exist_ok=True)
    for source, relative in settings:
        (folder / relative).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(source / relative, folder / relative)
    return folder


def fragment(onramp: Path, folder: Path, env: dict[str, str]) -> tuple[list[str], str]:
    """What ruff-onramp run in the folder ignores, and its ignore array as printed."""
    res = run([str(onramp)], folder, env)
    if res.returncode != 0:
        raise Failure(f"ruff-onramp in {folder.name} exited {res.returncode}: {res.stderr.strip()}")
    return tomllib.loads(res.stdout)["tool"]["ruff"]["lint"]["ignore"], FRAGMENT_IGNORE.search(res.stdout).group(1)


def checked_files(folder: Path, where: Path, env: dict[str, str]) -> list[Path]:
    """The Python files `ruff check WHERE` checks, run in the folder, relative to it."""
    listed = run(["ruff", "check", "--show-files", str(where)], folder, env)
    files = [Path(line) for line in listed.stdout.splitlines() if line.endswith(".py")]
    if listed.returncode != 0 or not files:
        raise Failure(f"`ruff check --show-files {where}` exited {listed.returncode}: {listed.stderr.strip()}")
    return [file.relative_to(folder) for file in files]


def enabled_rules(folder: Path, where: Path, env: dict[str, str]) -> dict[str, tuple[str, set[str]]]:
    """For each Python file `ruff check WHERE` checks: its preview line and the codes of the rules enabled."""
    enabled = {}
    for file in checked_files(folder, where, env):
        res = run(["ruff", "check", "--show-settings", str(file)], folder, env)
        preview = next((line for line in res.stdout.splitlines() if line.startswith("linter.preview = ")), "")
        block = res.stdout.split("linter.rules.enabled = [", 1)[-1].split("\n]", 1)[0]
        codes = {match.group(1) for match in map(ENABLED_RULE.match, block.splitlines()) if match}
        enabled[str(file)] = (preview, codes)
    return enabled


def check_rules_kept(before: dict[str, tuple[str, set[str]]], after: dict[str, tuple[str, set[str]]],
                     ignores: list[str], catalogue: build_catalogue.Catalogue) -> None:
    for preview in {preview for preview, _ in after.values()}:
        alike = {file: rules for file, (state, rules) in after.items() if state == preview}
        if len({frozenset(rules) for rules in alike.values()}) != 1:
            sizes = {file: len(rules) for file, rules in alike.items()}
            raise Failure(f"with the after settings ({preview}), files are checked under different rules: "
                          f"{sizes} rules enabled")
    for file, (_, rules) in before.items():
        lost = sorted(code for code in rules - after[file][1] if family(code, catalogue) not in ignores)
        if lost:
            raise Failure(f"{file}: the after settings no longer enable {lost}, which before enabled")


def clean(folder: Path, where: Path, env: dict[str, str]) -> subprocess.CompletedProcess[str]:
    """`ruff check WHERE` in the folder, as a user runs it."""
    return run(["ruff", "check", "--output-format", "concise", *([] if where == ROOT else [str(where)])], folder, env)


def check_layout(layout: Path, onramp: Path, env: dict[str, str], workdir: Path, readme: str,
                 catalogue: build_catalogue.Catalogue) -> str:
    files = settings_files(layout / "before")
    if settings_files(layout / "after") != files:
        raise Failure("before/ and after/ hold different settings files")
    before_project = project(workdir, layout.name + "-before", layout, *((layout / "before", file) for file in files))
    # Each settings file takes the fragment of the root's run, unless that run checks no file
    # in its folder: then the fragment of a run in that folder.
    from_root = checked_files(before_project, ROOT, env)
    source = {file: ROOT if any(file.parent in checked.parents for checked in from_root) else file.parent
              for file in files}
    fragments = {where: fragment(onramp, before_project / where, env) for where in sorted(set(source.values()))}
    ignores, root_block = fragments[ROOT]
    expected = {}
    for file in files:
        before = tomllib.loads((layout / "before" / file).read_text(encoding="utf-8"))
        after = tomllib.loads((layout / "after" / file).read_text(encoding="utf-8"))
        # ruff takes a rule's name only in a settings file with preview on.
        expected[file] = [entry for entry in fragments[source[file]][0]
                          if preview_on(before, file.name) or not is_rule_name(entry)]
        after_lint = lint_table(after, file.name)
        if after_lint.get("select") != ["ALL"] or after_lint.get("ignore") != expected[file]:
            raise Failure(f"after/{file} selects {after_lint.get('select')} and ignores {after_lint.get('ignore')}; "
                          f"it should ignore {expected[file]}")
        kept = without_selection(before, file.name, lambda code: preview_rule(code, env))
        if without_selection(after, file.name) != kept:
            raise Failure(f"after/{file} changes more than lint.select, lint.ignore and extend-select's stable codes")
    if fragment(onramp, project(workdir, layout.name + "-bare", layout), env)[0] == ignores:
        raise Failure("without the settings of before/ the fragment is the same: the example shows nothing")

    after_project = project(workdir, layout.name + "-after", layout, *((layout / "after", file) for file in files))
    for where in fragments:
        res = clean(after_project, where, env)
        if res.returncode != 0:
            raise Failure(f"`ruff check {where}` with the after settings exited {res.returncode}:\n"
                          f"{res.stdout}{res.stderr}")
        check_rules_kept(enabled_rules(before_project, where, env), enabled_rules(after_project, where, env),
                         fragments[where][0], catalogue)
    if len(files) > 1:
        top_only = project(workdir, layout.name + "-top-only", layout, (layout / "after", files[0]),
                           *((layout / "before", file) for file in files[1:]))
        if all(enabled_rules(top_only, where, env) == enabled_rules(after_project, where, env) for where in fragments):
            raise Failure(f"merging into {files[0]} alone would do: the nested settings files show nothing")
    check_same_everywhere_fails(layout, files, root_block, workdir, env, fragments)
    check_extend_select_kept_fails(layout, files, workdir, env, fragments)

    for folder in ("before", "after"):
        for file in files:
            text = (layout / folder / file).read_text(encoding="utf-8")
            path = f"examples/merging/{layout.name}/{folder}/{file}"
            if layout.name == SHOWN_WHOLE and text not in readme:
                raise Failure(f"README.md does not show {path} as it is")
            if folder == "after" and text not in readme and path not in readme:
                raise Failure(f"README.md neither shows nor names {path}")
    return f"{layout.name:24} {len(ignores) - len(catalogue.fixed_codes)} families and names ignored; ruff check: clean"


def check_same_everywhere_fails(layout: Path, files: list[Path], root_block: str, workdir: Path,
                                env: dict[str, str], fragments: dict[Path, tuple[list[str], str]]) -> None:
    """Where an after file is not the root's fragment merged as it is, doing that instead must fail."""
    same = project(workdir, layout.name + "-same-everywhere", layout, *((layout / "after", file) for file in files))
    for file in files:
        text = (same / file).read_text(encoding="utf-8")
        (same / file).write_text(SETTINGS_IGNORE.sub(lambda match: match.group(1) + root_block, text, count=1),
                                 encoding="utf-8")
    if all((same / file).read_bytes() == (layout / "after" / file).read_bytes() for file in files):
        return
    results = [clean(same, where, env) for where in fragments]
    if all(res.returncode == 0 for res in results):
        raise Failure("merging the root's fragment as it is into every settings file would do as well: "
                      "the after files show nothing")


def check_extend_select_kept_fails(layout: Path, files: list[Path], workdir: Path, env: dict[str, str],
                                   fragments: dict[Path, tuple[list[str], str]]) -> None:
    """Where an after file drops codes from extend-select, keeping them instead must make ruff report problems."""
    kept = project(workdir, layout.name + "-extend-select-kept", layout, *((layout / "after", file) for file in files))
    changed = False
    for file in files:
        before = EXTEND_SELECT.search((layout / "before" / file).read_text(encoding="utf-8"))
        text = (kept / file).read_text(encoding="utf-8")
        if before and EXTEND_SELECT.search(text) and EXTEND_SELECT.search(text).group(0) != before.group(0):
            (kept / file).write_text(EXTEND_SELECT.sub(lambda _: before.group(0), text, count=1), encoding="utf-8")
            changed = True
    if changed and all(clean(kept, where, env).returncode == 0 for where in fragments):
        raise Failure("keeping the codes the after files drop from extend-select would do as well: they show nothing")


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
