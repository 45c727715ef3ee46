#!/usr/bin/env python3
"""What README.md and the man page show of a run is what the binary prints.

Each example in CASES is a stand-in ``ruff`` (a shell script) and the places
that show the run: the binary runs with it, and each place must hold its
output verbatim (the man page after its escapes are undone).

The failure messages both documents list (the README's table, the man page's
DIAGNOSTICS) must be exactly FIRST_LINES, in that order; each one that a
stand-in can provoke is provoked, and the binary's first line must start with it.

Every ruff release the documents advise pinning (``ruff==X``) is the newest
release the tests pin (tests/native-ruff/), the one the tests measured.

Usage: docs_vs_binary.py --onramp RUFF_ONRAMP
"""

from __future__ import annotations

import argparse
import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

import native_ruff

README = native_ruff.ROOT / "README.md"
MAN_PAGE = native_ruff.ROOT / "man" / "ruff-onramp.1"


@dataclass(frozen=True)
class Case:
    desc: str
    script: str | None  # the stand-in ruff's body; None: no ruff on PATH
    stdout_in: tuple[str, ...] = ()  # documents that show the fragment
    stderr_in: tuple[str, ...] = ()  # documents that show standard error
    stdout_fd: str | None = None  # a file to write standard output to instead of a pipe, from the run's folder
    stderr_line: str | None = None  # the documents show only the line of standard error that starts so
    stdout_line: str | None = None  # the same for standard output


def records(*codes: str) -> str:
    return "echo '[" + ",".join(f'{{"code": "{code}"}}' for code in codes) + "]'"


BOTH = ("README.md", "man")
CASES = [
    Case("nine problems in four families", records(*["ANN001"] * 3, "B006", "B008", "E501", "E711", "D100", "D103"),
         stdout_in=BOTH, stderr_in=("man",)),
    Case("the summary", "i=0; printf '['; while [ $i -lt 1234 ]; do [ $i -gt 0 ] && printf ,; "
         "printf '{\"code\":\"B006\"}'; i=$((i+1)); done; echo ']'", stderr_in=("README.md",)),
    Case("a rule without a code", """echo '[{"code": null, "name": "pytest-fixture-autouse"}]'""",
         stdout_in=("README.md",), stdout_line='  "pytest-fixture-autouse"'),
    Case("two syntax errors", records("invalid-syntax", "B006", "invalid-syntax"), stderr_in=("README.md",),
         stderr_line="ruff also reported"),
    Case("three files ruff cannot read", records("E902", "E902", "E501", "E902"), stderr_in=("README.md",),
         stderr_line="ruff could not read"),
    Case("ruff's warnings after the summary",
         "cat >&2 <<'EOF'\n"
         "warning: The top-level linter settings are deprecated in favour of their counterparts in the `lint` "
         "section. Please update the following options in `pyproject.toml`:\n"
         "  - 'select' -> 'lint.select'\n"
         "warning: Invalid `# noqa` directive on app.py:3: expected code to consist of uppercase letters followed "
         "by digits only (e.g. `F401`)\n"
         "EOF\n"
         """echo '[{"code":"T201"}]'; exit 1""",
         stderr_in=("README.md",)),
    # The man page, whose lines fit in 80 columns, shows the line that begins ruff's warnings.
    Case("the line before ruff's warnings", "echo 'warning: a' >&2; echo '[]'", stderr_in=("man",),
         stderr_line="The findings above stand"),
    Case("a setting ruff cannot read", """echo 'error: invalid type: string "x", expected i64' >&2; exit 2""",
         stderr_in=("README.md",)),
    Case("a wrapper that prints after ruff", "echo '[]'; echo 'hello from a wrapper'", stderr_in=("README.md",)),
    Case("a family newer than this build", """echo '[{"code":"XYZ100"}]'; exit 1""", stderr_in=("README.md",)),
    Case("a crash of ruff's",
         r"""printf '[{"cell":null,"code":"panic","filename":"/home/dev/shop/cart.py","message":"Panicked at """
         r"""crates/ruff_linter/src/checkers/ast.rs:1204:9 when checking `/home/dev/shop/cart.py`: `index out of """
         r"""bounds`\\nstack backtrace:'; i=0; while [ $i -lt 30 ]; do printf '\\n  %d: """
         r"""ruff_linter::checkers::ast::Checker::visit_expr' $i; i=$((i+1)); done; echo '"}]'; exit 2""",
         stderr_in=("README.md",)),
    Case("a code longer than any rule code", r"""printf '[{"code":"'; head -c 2000 /dev/zero | tr '\0' A; echo '"}]'""",
         stderr_in=("README.md",)),
]
# Where the documents put the `ruff` that ran, for the stand-in's own folder.
SHOWN_BIN = "/home/dev/.local/bin"

# The first lines of the failures both documents list, and a stand-in that
# provokes each (None: a read error on ruff's pipes, which no stand-in can cause).
FIRST_LINES = [
    ("standard output is ruff's settings file: pyproject.toml",
     Case("standard output is pyproject.toml", "echo '[]'", stdout_fd="pyproject.toml")),
    ("failed to execute process: ", Case("no ruff on PATH", None)),
    ("unexpected error while reading ruff's output (", None),
    ("Could not read json from ruff.: ", Case("not JSON", "echo '['")),
    ("Could not parse ruff code: 'X100': ParseRuffCodeError", Case("a code of no family", records("X100"))),
    ("failed printing to stdout: ", Case("a full disk", "echo '[]'", stdout_fd="/dev/full")),
]


def unescape_man(text: str) -> str:
    """The man page's text with its escapes undone and font changes dropped."""
    for escape, plain in (("\\-", "-"), ("\\(dq", '"'), ("\\e", "\\")):
        text = text.replace(escape, plain)
    return re.sub(r"\\f[BIR]", "", text)


def documents() -> dict[str, str]:
    man = MAN_PAGE.read_text(encoding="utf-8")
    blocks = "\n".join(re.findall(r"^\.nf\n(.*?)^\.fi$", man, re.MULTILINE | re.DOTALL))
    return {"README.md": README.read_text(encoding="utf-8"), "man": unescape_man(blocks), "man page": man}


def listed_first_lines(docs: dict[str, str]) -> dict[str, list[str]]:
    readme = docs["README.md"]
    table = readme[readme.index("| Message | When |") :].split("\n\n")[0]
    readme_rows = re.findall(r"^\| `([^`]*)` \|", table, re.MULTILINE)
    man = docs["man page"]
    diagnostics = man[man.index(".SH DIAGNOSTICS") : man.index(".SH", man.index(".SH DIAGNOSTICS") + 1)]
    man_rows = [unescape_man(row) for row in re.findall(r"^\.TP\n\.B (.*)$", diagnostics, re.MULTILINE)]
    return {
        "README.md": [row.split("…")[0] for row in readme_rows],
        "man page": [row.split("...")[0] for row in man_rows],
    }


def run(onramp: Path, case: Case, workdir: Path) -> subprocess.CompletedProcess[str]:
    folder = Path(tempfile.mkdtemp(dir=workdir))
    path = "/usr/bin:/bin"
    bin_dir = folder / "bin"
    if case.script is not None:
        bin_dir.mkdir()
        ruff = bin_dir / "ruff"
        ruff.write_text("#!/bin/sh\n" + case.script + "\n", encoding="utf-8")
        ruff.chmod(0o755)
        path = f"{bin_dir}:{path}"
    env = dict(os.environ, PATH=path)
    if case.stdout_fd is None:
        res = subprocess.run([str(onramp)], cwd=folder, env=env, capture_output=True, text=True, check=False)
    else:
        with open(folder / case.stdout_fd, "w", encoding="utf-8") as out:
            res = subprocess.run([str(onramp)], cwd=folder, env=env, stdout=out, stderr=subprocess.PIPE, text=True,
                                 check=False)
    res.stderr = res.stderr.replace(str(bin_dir), SHOWN_BIN)
    return res


def only_lines(text: str, start: str | None) -> str:
    """The lines of `text` that begin with `start`; all of it for None."""
    if start is None:
        return text
    return "".join(line for line in text.splitlines(keepends=True) if line.startswith(start))


def pinned_releases_advised(docs: dict[str, str]) -> list[str]:
    """What the documents advise pinning that is not the newest release the tests pin."""
    newest = native_ruff.newest()
    return [
        f"{where} advises ruff=={release}, the newest pin is {newest}"
        for where in ("README.md", "man page")
        for release in re.findall(r"ruff==([0-9][0-9.]*[0-9])", docs[where])
        if release != newest
    ]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--onramp", required=True, type=Path, help="the ruff-onramp binary")
    args = parser.parse_args()
    onramp = args.onramp.resolve()
    docs = documents()
    failures = pinned_releases_advised(docs)
    with tempfile.TemporaryDirectory(prefix="onramp-docs-") as workdir:
        for case in CASES:
            res = run(onramp, case, Path(workdir))
            stdout, stderr = only_lines(res.stdout, case.stdout_line), only_lines(res.stderr, case.stderr_line)
            for where, text in [*((d, stdout) for d in case.stdout_in), *((d, stderr) for d in case.stderr_in)]:
                if text.strip() == "" or text not in docs[where]:
                    failures.append(f"{case.desc}: {where} does not show what the binary prints:\n{text}")

        expected = [first_line for first_line, _ in FIRST_LINES]
        for where, listed in listed_first_lines(docs).items():
            if len(listed) != len(expected) or not all(map(str.startswith, listed, expected)):
                failures.append(f"{where} lists the failures {listed}, the binary's are {expected}")
        for first_line, case in FIRST_LINES:
            if case is not None:
                got = run(onramp, case, Path(workdir))
                if got.returncode != 101 or not got.stderr.startswith(first_line):
                    failures.append(f"{case.desc}: exit {got.returncode}, first line {got.stderr.splitlines()[:1]}, "
                                    f"not {first_line!r}")
    for failure in failures:
        print(f"FAILED: {failure}")
    print(f"{len(CASES)} examples and {len(FIRST_LINES)} failure messages checked, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
