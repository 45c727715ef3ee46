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
  the rule names only where that file turns preview on; where preview is on,
  ``"RUF201"`` may follow, as the README advises, if ruff reports RUF201
  without it;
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
import tomllib
from pathlib import Path
from typing import Callable

import catalogue as build_catalogue
import native_ruff
from case_loop import CaseLoop
from ruff_runs import Failure, Fragment, family, is_rule_name, onramp_arguments, onramp_fragment, run

EXAMPLES = native_ruff.ROOT / "examples" / "merging"
README = native_ruff.ROOT / "README.md"
# The layout the README shows in full; the others it names, or shows in part.
SHOWN_WHOLE = "pyproject-table"
ENABLED_RULE = re.compile(r"^\t.* \(([A-Z]+[0-9]+)\),$")
# The ignore array in a settings file, as the fragment's is merged into it.
SETTINGS_IGNORE = re.compile(r"^((?:lint\.)?ignore = )\[\n.*?^\]\n", re.MULTILINE | re.DOTALL)
EXTEND_SELECT = re.compile(r"^(?:lint\.)?extend-select = \[.*\]\n", re.MULTILINE)
ROOT = Path(".")
# What the README advises adding where preview is on: from ruff 0.15.22 the preview rule RUF201
# reports the fragment's own codes (COM812, D203, D212), as it wants rule names.
PREVIEW_ADDITION = "RUF201"
PREVIEW_ADDITION_LINE = re.compile(rf'^  "{PREVIEW_ADDITION}",.*\n', re.MULTILINE)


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
                     ignores: tuple[str, ...], catalogue: build_catalogue.Catalogue) -> None:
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
    fragments = {where: onramp_fragment(onramp, before_project / where, env, catalogue)[0]
                 for where in sorted(set(source.values()))}
    fixed = list(catalogue.fixed_codes)
    expected = {}
    added = []
    for file in files:
        before = tomllib.loads((layout / "before" / file).read_text(encoding="utf-8"))
        after = tomllib.loads((layout / "after" / file).read_text(encoding="utf-8"))
        # ruff takes a rule's name only in a settings file with preview on.
        expected[file] = fixed + [entry for entry in fragments[source[file]].entries
                                  if preview_on(before, file.name) or not is_rule_name(entry)]
        after_lint = lint_table(after, file.name)
        if preview_on(before, file.name) and after_lint.get("ignore") == [*expected[file], PREVIEW_ADDITION]:
            added.append(file)
        elif after_lint.get("select") != ["ALL"] or after_lint.get("ignore") != expected[file]:
            raise Failure(f"after/{file} selects {after_lint.get('select')} and ignores {after_lint.get('ignore')}; "
                          f"it should ignore {expected[file]}")
        kept = without_selection(before, file.name, lambda code: preview_rule(code, env))
        if without_selection(after, file.name) != kept:
            raise Failure(f"after/{file} changes more than lint.select, lint.ignore and extend-select's stable codes")
    bare = onramp_fragment(onramp, project(workdir, layout.name + "-bare", layout), env, catalogue)[0]
    if bare.entries == fragments[ROOT].entries:
        raise Failure("without the settings of before/ the fragment is the same: the example shows nothing")

    after_project = project(workdir, layout.name + "-after", layout, *((layout / "after", file) for file in files))
    for where in fragments:
        res = clean(after_project, where, env)
        if res.returncode != 0:
            raise Failure(f"`ruff check {where}` with the after settings exited {res.returncode}:\n"
                          f"{res.stdout}{res.stderr}")
        check_rules_kept(enabled_rules(before_project, where, env), enabled_rules(after_project, where, env),
                         fragments[where].entries, catalogue)
    if len(files) > 1:
        top_only = project(workdir, layout.name + "-top-only", layout, (layout / "after", files[0]),
                           *((layout / "before", file) for file in files[1:]))
        if all(enabled_rules(top_only, where, env) == enabled_rules(after_project, where, env) for where in fragments):
            raise Failure(f"merging into {files[0]} alone would do: the nested settings files show nothing")
    check_preview_addition_needed(layout, files, added, workdir, env, fragments)
    check_same_everywhere_fails(layout, files, fragments[ROOT].ignore_array, workdir, env, fragments)
    check_extend_select_kept_fails(layout, files, workdir, env, fragments)

    for folder in ("before", "after"):
        for file in files:
            text = (layout / folder / file).read_text(encoding="utf-8")
            path = f"examples/merging/{layout.name}/{folder}/{file}"
            if layout.name == SHOWN_WHOLE and text not in readme:
                raise Failure(f"README.md does not show {path} as it is")
            if folder == "after" and text not in readme and path not in readme:
                raise Failure(f"README.md neither shows nor names {path}")
    return f"{len(fragments[ROOT].entries)} families and names ignored; ruff check: clean"


def check_preview_addition_needed(layout: Path, files: list[Path], added: list[Path], workdir: Path,
                                  env: dict[str, str], fragments: dict[Path, Fragment]) -> None:
    """Each after file that adds the README's RUF201 line needs it: without it ruff reports RUF201 there."""
    for file in added:
        without = project(workdir, f"{layout.name}-without-{PREVIEW_ADDITION}-{len(file.parts)}", layout,
                          *((layout / "after", other) for other in files))
        text = (without / file).read_text(encoding="utf-8")
        (without / file).write_text(PREVIEW_ADDITION_LINE.sub("", text, count=1), encoding="utf-8")
        reported = {(Path(record["filename"]).relative_to(without), record["code"])
                    for where in fragments
                    for record in json.loads(run(["ruff", "check", "--output-format", "json",
                                                  *([] if where == ROOT else [str(where)])], without, env).stdout)}
        if (file, PREVIEW_ADDITION) not in reported:
            raise Failure(f"after/{file} adds {PREVIEW_ADDITION}, which ruff does not report there without it")


def check_same_everywhere_fails(layout: Path, files: list[Path], root_block: str, workdir: Path,
                                env: dict[str, str], fragments: dict[Path, Fragment]) -> None:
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
                                   fragments: dict[Path, Fragment]) -> None:
    """Where an after file drops codes from extend-select, keeping them instead must make ruff report problems."""
    kept = project(workdir, layout.name + "-extend-select-kept", layout, *((layout / "after", file) for file in files))
    changed = False
    for file in files:
        before = EXTEND_SELECT.search((layout / "before" / file).read_text(encoding="utf-8"))
        text = (kept / file).read_text(encoding="utf-8")
        after = EXTEND_SELECT.search(text)
        if before and after and after.group(0) != before.group(0):
            (kept / file).write_text(text[: after.start()] + before.group(0) + text[after.end() :], encoding="utf-8")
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
    args, onramp, catalogue = onramp_arguments(__doc__)
    newest = native_ruff.newest()
    bin_folder = native_ruff.require([newest])[newest]
    readme = README.read_text(encoding="utf-8")
    layouts = sorted(path for path in EXAMPLES.iterdir() if (path / "before").is_dir())
    with CaseLoop("onramp-merging-", args.keep) as loop:
        env = native_ruff.isolated_env(bin_folder, loop.workdir / "config")
        for layout in layouts:
            loop.case(layout.name, check_layout, layout, onramp, env, loop.workdir, readme, catalogue)
        for block in readme_excerpts(readme):
            loop.fail(f"README.md's section on merging shows what no example file holds:\n{block}")
    return loop.status(f"ruff {newest}, the merge layouts")


if __name__ == "__main__":
    sys.exit(main())
