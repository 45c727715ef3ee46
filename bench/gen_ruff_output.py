#!/usr/bin/env python3
"""Writes made-up `ruff check --output-format json` output of a chosen size.

The records have ruff's exact shape and layout: one pretty-printed array
(two-space indent), keys in the order ruff writes them (cell, code,
end_location, filename, fix, location, message, noqa_row, url), locations as
{column, row}, about 40 % of the records with a fix, sorted by file and then
by location. Codes come from many rule families with a skewed distribution
(a few rules dominate, as in real projects) plus a few `invalid-syntax`
diagnostics; file paths are long; some messages and fix contents hold
non-ASCII text, quotes, backslashes and newlines, so the JSON has escapes.

With --seed-from, the codes, their frequencies, messages, fixes and URLs are
taken from a real ruff JSON output instead of the built-in table; file names
and positions are still made up, so any size can be reached.

Output is deterministic for a given --seed. Standard library only.

    bench/gen_ruff_output.py --size 100M -o /tmp/ruff-100M.json
"""

import argparse
import json
import random
import sys

# (code, url slug, message, fix message or None, fix applicability, fix content)
# Messages may use {name}, {module}, {n}; the fix content is the replacement text.
RULES = [
    ("AIR001", "airflow-variable-name-task-id-mismatch", 'Task variable name should match the `task_id`: "{name}"', None, None, None),
    ("ERA001", "commented-out-code", "Found commented-out code", "Remove commented-out code", "display-only", ""),
    ("FAST002", "fast-api-non-annotated-dependency", "FastAPI dependency without `Annotated`", "Replace with `typing.Annotated`", "unsafe", "Annotated[Session, Depends(get_session)]"),
    ("YTT203", "sys-version-info1-cmp-int", "`sys.version_info[1]` compared to integer (python4), compare `sys.version_info` to tuple", None, None, None),
    ("ANN001", "missing-type-function-argument", "Missing type annotation for function argument `{name}`", None, None, None),
    ("ANN002", "missing-type-args", "Missing type annotation for `*args`", None, None, None),
    ("ANN003", "missing-type-kwargs", "Missing type annotation for `**kwargs`", None, None, None),
    ("ANN201", "missing-return-type-undocumented-public-function", "Missing return type annotation for public function `{name}`", "Add return type annotation: `None`", "unsafe", " -> None"),
    ("ANN202", "missing-return-type-private-function", "Missing return type annotation for private function `_{name}`", "Add return type annotation: `str`", "unsafe", " -> str"),
    ("ANN204", "missing-return-type-special-method", "Missing return type annotation for special method `__init__`", "Add return type annotation: `None`", "unsafe", " -> None"),
    ("ANN401", "any-type", "Dynamically typed expressions (typing.Any) are disallowed in `{name}`", None, None, None),
    ("ASYNC100", "cancel-scope-no-checkpoint", "A `with asyncio.timeout(...):` context does not contain any `await` statements", None, None, None),
    ("ASYNC230", "blocking-open-call-in-async-function", "Async functions should not open files with blocking methods like `open`", None, None, None),
    ("ASYNC251", "blocking-sleep-in-async-function", "Async functions should not call `time.sleep`", None, None, None),
    ("S101", "assert", "Use of `assert` detected", None, None, None),
    ("S108", "hardcoded-temp-file", 'Probable insecure usage of temporary file or directory: "/tmp/{name}"', None, None, None),
    ("S603", "subprocess-without-shell-equals-true", "`subprocess` call: check for execution of untrusted input", None, None, None),
    ("S607", "start-process-with-partial-path", "Starting a process with a partial executable path", None, None, None),
    ("BLE001", "blind-except", "Do not catch blind exception: `Exception`", None, None, None),
    ("FBT001", "boolean-type-hint-positional-argument", "Boolean-typed positional argument in function definition", None, None, None),
    ("FBT002", "boolean-default-value-positional-argument", "Boolean default positional argument in function definition", None, None, None),
    ("FBT003", "boolean-positional-value-in-call", "Boolean positional value in function call", None, None, None),
    ("B006", "mutable-argument-default", "Do not use mutable data structures for argument defaults", "Replace with `None`; initialize within function", "unsafe", "None"),
    ("B008", "function-call-in-default-argument", "Do not perform function call `{name}` in argument defaults; instead, perform the call within the function, or read the default from a module-level singleton variable", None, None, None),
    ("B028", "no-explicit-stacklevel", "No explicit `stacklevel` keyword argument found", "Set `stacklevel=2`", "unsafe", ", stacklevel=2"),
    ("B904", "raise-without-from-inside-except", "Within an `except` clause, raise exceptions with `raise ... from err` or `raise ... from None` to distinguish them from errors in exception handling", None, None, None),
    ("A001", "builtin-variable-shadowing", "Variable `{name}` is shadowing a Python builtin", None, None, None),
    ("A002", "builtin-argument-shadowing", "Function argument `id` is shadowing a Python builtin", None, None, None),
    ("COM819", "prohibited-trailing-comma", "Trailing comma prohibited", "Remove trailing comma", "safe", ""),
    ("C408", "unnecessary-collection-call", "Unnecessary `dict()` call (rewrite as a literal)", "Rewrite as a literal", "unsafe", "{{}}"),
    ("C416", "unnecessary-comprehension", "Unnecessary list comprehension (rewrite using `list()`)", "Rewrite using `list()`", "unsafe", "list({name})"),
    ("CPY001", "missing-copyright-notice", "Missing copyright notice at top of file", None, None, None),
    ("DTZ005", "call-datetime-now-without-tzinfo", "`datetime.datetime.now()` called without a `tz` argument", None, None, None),
    ("T100", "debugger", "Trace found: `breakpoint` used", None, None, None),
    ("DJ001", "django-nullable-model-string-field", "Avoid using `null=True` on string-based fields such as `CharField`", None, None, None),
    ("EM101", "raw-string-in-exception", "Exception must not use a string literal, assign to variable first", "Assign to variable; remove string literal", "unsafe", 'msg = "Ungültiger Wert für „{name}“"\n        raise ValueError(msg)'),
    ("EM102", "f-string-in-exception", "Exception must not use an f-string literal, assign to variable first", "Assign to variable; remove f-string literal", "unsafe", 'msg = f"cannot open {{path!r}}: {{err}}"\n        raise OSError(msg)'),
    ("EXE002", "shebang-missing-executable-file", "The file is executable but no shebang is present", None, None, None),
    ("FIX002", "line-contains-todo", "Line contains TODO, consider resolving the issue", None, None, None),
    ("FA100", "future-rewritable-type-annotation", "Add `from __future__ import annotations` to simplify `typing.Optional`", None, None, None),
    ("INT001", "f-string-in-get-text-func-call", 'f-string is resolved before function call; consider `_("string %s") % arg`', None, None, None),
    ("ISC001", "single-line-implicit-string-concatenation", "Implicitly concatenated string literals on one line", "Combine string literals", "safe", '"Größe der Datei: "'),
    ("ICN001", "unconventional-import-alias", "`numpy` should be imported as `np`", "Alias `numpy` to `np`", "unsafe", "np"),
    ("LOG015", "root-logger-call", "`info()` call on root logger", None, None, None),
    ("G004", "logging-f-string", "Logging statement uses f-string", None, None, None),
    ("INP001", "implicit-namespace-package", "File `{path}` is part of an implicit namespace package. Add an `__init__.py`.", None, None, None),
    ("PIE790", "unnecessary-placeholder", "Unnecessary `pass` statement", "Remove unnecessary `pass`", "safe", ""),
    ("PIE810", "multiple-starts-ends-with", "Call `startswith` once with a `tuple`", "Merge into a single `startswith` call", "unsafe", 'name.startswith(("_", "test_"))'),
    ("T201", "print", "`print` found", "Remove `print`", "unsafe", ""),
    ("PYI024", "collections-named-tuple", "Use `typing.NamedTuple` instead of `collections.namedtuple`", None, None, None),
    ("PT009", "pytest-unittest-assertion", "Use a regular `assert` instead of unittest-style `assertEqual`", "Replace `assertEqual(...)` with `assert ...`", "unsafe", "assert result == expected"),
    ("PT011", "pytest-raises-too-broad", "`pytest.raises(ValueError)` is too broad, set the `match` parameter or use a more specific exception", None, None, None),
    ("PT027", "pytest-unittest-raises-assertion", "Use `pytest.raises` instead of unittest-style `assertRaises`", "Replace `assertRaises` with `pytest.raises`", "unsafe", "pytest.raises(KeyError)"),
    ("Q000", "bad-quotes-inline-string", "Single quotes found but double quotes preferred", "Replace single quotes with double quotes", "safe", '"{name}"'),
    ("Q003", "avoidable-escaped-quote", "Change outer quotes to avoid escaping inner quotes", "Change outer quotes to avoid escaping inner quotes", "safe", "'say \"hi\"'"),
    ("RSE102", "unnecessary-paren-on-raise-exception", "Unnecessary parentheses on raised exception", "Remove unnecessary parentheses", "safe", ""),
    ("RET504", "unnecessary-assign", "Unnecessary assignment to `{name}` before `return` statement", "Remove unnecessary assignment", "unsafe", "return compute()"),
    ("RET505", "superfluous-else-return", "Unnecessary `else` after `return` statement", "Remove unnecessary `else`", "safe", "\n    "),
    ("SLF001", "private-member-access", "Private member accessed: `_{name}`", None, None, None),
    ("SIM102", "collapsible-if", "Use a single `if` statement instead of nested `if` statements", "Combine `if` statements using `and`", "unsafe", "if a and b:"),
    ("SIM108", "if-else-block-instead-of-if-exp", "Use ternary operator `{name} = a if cond else b` instead of `if`-`else`-block", "Replace `if`-`else`-block with `x = a if cond else b`", "unsafe", "{name} = a if cond else b"),
    ("SLOT000", "no-slots-in-str-subclass", "Subclasses of `str` should define `__slots__`", None, None, None),
    ("TID252", "relative-imports", "Prefer absolute imports over relative imports from parent modules", "Replace relative imports from parent modules with absolute imports", "unsafe", "from acme.core.{module} import {name}"),
    ("TD002", "missing-todo-author", "Missing author in TODO; try: `# TODO(<author_name>): ...` or `# TODO @<author_name>: ...`", None, None, None),
    ("TD003", "missing-todo-link", "Missing issue link for this TODO", None, None, None),
    ("TC003", "typing-only-standard-library-import", "Move standard library import `{module}` into a type-checking block", "Move into type-checking block", "unsafe", "from typing import TYPE_CHECKING\n\nif TYPE_CHECKING:\n    import {module}\n"),
    ("ARG001", "unused-function-argument", "Unused function argument: `{name}`", None, None, None),
    ("ARG002", "unused-method-argument", "Unused method argument: `{name}`", None, None, None),
    ("PTH118", "os-path-join", "`os.path.join()` should be replaced by `Path` with `/` operator", None, None, None),
    ("PTH123", "builtin-open", "`open()` should be replaced by `Path.open()`", None, None, None),
    ("FLY002", "static-join-to-f-string", 'Consider `f"{{a}}/{{b}}"` instead of string join', 'Replace with `f"{{a}}/{{b}}"`', "unsafe", 'f"{{a}}/{{b}}"'),
    ("I001", "unsorted-imports", "Import block is un-sorted or un-formatted", "Organize imports", "safe", "import os\nimport sys\nfrom pathlib import Path\n\nimport requests\n"),
    ("C901", "complex-structure", "`{name}` is too complex ({n} > 10)", None, None, None),
    ("NPY002", "numpy-legacy-random", "Replace legacy `np.random.rand` call with `np.random.Generator`", None, None, None),
    ("PD901", "pandas-df-variable-name", "Avoid using the generic variable name `df` for DataFrames", None, None, None),
    ("N802", "invalid-function-name", "Function name `{name}` should be lowercase", None, None, None),
    ("N806", "non-lowercase-variable-in-function", "Variable `{name}` in function should be lowercase", None, None, None),
    ("PERF401", "manual-list-comprehension", "Use a list comprehension to create a transformed list", "Replace for loop with list comprehension", "unsafe", "result = [f(x) for x in items]"),
    ("E501", "line-too-long", "Line too long ({n} > 88)", None, None, None),
    ("E722", "bare-except", "Do not use bare `except`", None, None, None),
    ("E741", "ambiguous-variable-name", "Ambiguous variable name: `l`", None, None, None),
    ("W291", "trailing-whitespace", "Trailing whitespace", "Remove trailing whitespace", "safe", ""),
    ("W605", "invalid-escape-sequence", "Invalid escape sequence: `\\d`", "Use a raw string literal", "safe", "r"),
    ("DOC201", "docstring-missing-returns", "`return` is not documented in docstring", None, None, None),
    ("DOC501", "docstring-missing-exception", "Raised exception `ValueError` missing from docstring", None, None, None),
    ("D100", "undocumented-public-module", "Missing docstring in public module", None, None, None),
    ("D101", "undocumented-public-class", "Missing docstring in public class", None, None, None),
    ("D102", "undocumented-public-method", "Missing docstring in public method", None, None, None),
    ("D103", "undocumented-public-function", "Missing docstring in public function", None, None, None),
    ("D107", "undocumented-public-init", "Missing docstring in `__init__`", None, None, None),
    ("D205", "missing-blank-line-after-summary", "1 blank line required between summary line and description", "Insert single blank line", "safe", "\n"),
    ("D213", "multi-line-summary-second-line", "Multi-line docstring summary should start at the second line", "Insert line break and indentation after opening quotes", "safe", "\n    Gibt die Größe zurück"),
    ("D400", "missing-trailing-period", "First line should end with a period", "Add period", "unsafe", "."),
    ("D401", "non-imperative-mood", 'First line of docstring should be in imperative mood: "Returns the {name} of the given élément."', None, None, None),
    ("D415", "missing-terminal-punctuation", "First line should end with a period, question mark, or exclamation point", "Add closing punctuation", "unsafe", "."),
    ("F401", "unused-import", "`{module}` imported but unused", "Remove unused import: `{module}`", "safe", ""),
    ("F403", "undefined-local-with-import-star", "`from {module} import *` used; unable to detect undefined names", None, None, None),
    ("F841", "unused-variable", "Local variable `{name}` is assigned to but never used", "Remove assignment to unused variable `{name}`", "unsafe", ""),
    ("PGH003", "blanket-type-ignore", "Use specific rule codes when ignoring type issues", None, None, None),
    ("PLC0415", "import-outside-top-level", "`import` should be at the top-level of a file", None, None, None),
    ("PLC1901", "compare-to-empty-string", '`{name} == ""` can be simplified to `not {name}` as an empty string is falsey', None, None, None),
    ("PLE1205", "logging-too-many-args", "Too many arguments for `logging` format string", None, None, None),
    ("PLR0912", "too-many-branches", "Too many branches ({n} > 12)", None, None, None),
    ("PLR0913", "too-many-arguments", "Too many arguments in function definition ({n} > 5)", None, None, None),
    ("PLR2004", "magic-value-comparison", "Magic value used in comparison, consider replacing `{n}` with a constant variable", None, None, None),
    ("PLW0603", "global-statement", "Using the global statement to update `{name}` is discouraged", None, None, None),
    ("PLW2901", "redefined-loop-name", "`for` loop variable `{name}` overwritten by assignment target", None, None, None),
    ("UP006", "non-pep585-annotation", "Use `list` instead of `List` for type annotation", "Replace with `list`", "safe", "list"),
    ("UP031", "printf-string-formatting", "Use format specifiers instead of percent format", "Replace with format specifiers", "unsafe", '"{{}}: {{}}".format(key, value)'),
    ("UP035", "deprecated-import", "`typing.Dict` is deprecated, use `dict` instead", None, None, None),
    ("FURB101", "read-whole-file", "`open` and `read` should be replaced by `Path({name}).read_text()`", None, None, None),
    ("FURB118", "reimplemented-operator", "Use `operator.itemgetter(0)` instead of defining a lambda", "Replace with `operator.itemgetter(0)`", "unsafe", "operator.itemgetter(0)"),
    ("RUF001", "ambiguous-unicode-character-string", "String contains ambiguous `\u2013` (EN DASH). Did you mean `-` (HYPHEN-MINUS)?", None, None, None),
    ("RUF012", "mutable-class-default", "Mutable class attributes should be annotated with `typing.ClassVar`", None, None, None),
    ("RUF100", "unused-noqa", "Unused `noqa` directive (unused: `E501`)", "Remove unused `noqa` directive", "safe", ""),
    ("TRY003", "raise-vanilla-args", "Avoid specifying long messages outside the exception class", None, None, None),
    ("TRY300", "try-consider-else", "Consider moving this statement to an `else` block", None, None, None),
]

# Rules most projects report most often, and how much more often.
HEAVY = {
    "E501": 40, "Q000": 30, "ANN001": 30, "D102": 18, "ANN201": 14, "D103": 12, "ANN202": 10,
    "PT009": 8, "D213": 8, "UP006": 8, "F401": 7, "T201": 6, "S101": 6, "W291": 5, "I001": 4,
    "D400": 4, "D415": 4, "UP031": 3, "EM101": 3, "TRY003": 3, "PLR2004": 3, "SLF001": 3,
}

INVALID_SYNTAX_SHARE = 0.0005
FIX_SHARE = 0.40

NAMES = ["value", "résumé", "größe", "données", "名前", "item_count", "request", "payload", "config",
         "handler", "session", "cursor", "idx", "tmp", "callback", "options", "línea", "κλειδί", "parse_header"]
MODULES = ["os", "sys", "json", "typing", "collections", "datetime", "pathlib", "re", "logging",
           "subprocess", "acme.core.utils", "numpy", "requests", "sqlalchemy.orm"]

ROOTS = ["/home/ci/builds/acme-platform/monorepo", "/srv/jenkins/workspace/acme-platform-nightly/checkout",
         "/Users/marie.dupont/Projects/acme-platform"]
AREAS = ["services", "libs", "tools", "apps", "platform"]
PACKAGES = ["billing-service", "identity-gateway", "inventory-sync", "reporting-pipeline", "notification-hub",
            "search-indexer", "payments-adapter", "customer-portal", "data-warehouse-loader", "ml-feature-store"]
LAYERS = ["src/acme", "tests/unit", "tests/integration", "src/acme/internal", "scripts/maintenance"]
DOMAINS = ["invoices", "accounts", "orders", "shipments", "catalogue", "users", "audit", "exports", "schedules"]
KINDS = ["adapters/postgres/repositories", "handlers/http/v2", "domain/models", "application/use_cases",
         "infrastructure/messaging/kafka", "api/serializers", "workers/tasks", "compat/legacy"]
STEMS = ["invoice_line_item_repository", "customer_account_reconciliation", "shipment_tracking_event_handler",
         "order_fulfilment_service", "test_catalogue_price_rules", "audit_log_exporter", "conftest",
         "user_permission_matrix", "__init__", "schedule_recurrence_calculator", "legacy_csv_import_adapter"]

SYNTAX_MESSAGES = ["SyntaxError: Expected an expression", "SyntaxError: Unexpected indentation",
                   "SyntaxError: Expected ')', found newline", "SyntaxError: Got unexpected token \u2026"]


def q(text):
    """The JSON string literal for `text`, as serde_json writes it (UTF-8, not \\u-escaped)."""
    return json.dumps(text, ensure_ascii=False)


class Rule:
    __slots__ = ("code", "url", "messages", "fixes", "weight")

    def __init__(self, code, url, messages, fixes, weight):
        self.code = q(code)
        self.url = "null" if url is None else q(url)
        self.messages = messages  # list of plain message strings (may have placeholders)
        self.fixes = fixes  # list of (message, applicability, content)
        self.weight = weight


def builtin_rules():
    rules = []
    for code, slug, message, fix_message, applicability, content in RULES:
        fixes = [(fix_message, applicability, content)] if fix_message else []
        rules.append(Rule(code, "https://docs.astral.sh/ruff/rules/" + slug, [message], fixes, HEAVY.get(code, 1)))
    return rules


def seeded_rules(path):
    """Codes, frequencies, messages and fixes of a real ruff JSON output."""
    with open(path, encoding="utf-8") as f:
        records = json.load(f)
    by_code = {}
    for record in records:
        code = record["code"]
        if code is None or code == "invalid-syntax":
            continue
        entry = by_code.setdefault(code, [record["url"], [], [], 0])
        if len(entry[1]) < 8 and record["message"] not in entry[1]:
            entry[1].append(record["message"])
        fix = record["fix"]
        if fix and len(entry[2]) < 8:
            content = fix["edits"][0]["content"] if fix["edits"] else ""
            entry[2].append((fix["message"] or "Apply fix", fix["applicability"] or "safe", content))
        entry[3] += 1
    rules = []
    for code, (url, messages, fixes, count) in by_code.items():
        # Placeholders belong to the built-in table only: braces in real messages stay as they are.
        messages = [m.replace("{", "{{").replace("}", "}}") for m in messages]
        fixes = [(m.replace("{", "{{").replace("}", "}}"), a, c.replace("{", "{{").replace("}", "}}"))
                 for m, a, c in fixes]
        rules.append(Rule(code, url, messages, fixes, count))
    return rules


def location(column, row, indent):
    return f'{{\n{indent}  "column": {column},\n{indent}  "row": {row}\n{indent}}}'


def fix_object(message, applicability, content, row, column, end_row, end_column):
    return ('{\n'
            f'      "applicability": {q(applicability)},\n'
            '      "edits": [\n'
            '        {\n'
            f'          "content": {q(content)},\n'
            f'          "end_location": {location(end_column, end_row, "          ")},\n'
            f'          "location": {location(column, row, "          ")}\n'
            '        }\n'
            '      ],\n'
            f'      "message": {q(message)}\n'
            '    }')


def record_text(code, url, filename, fix, message, row, column, end_row, end_column, noqa_row):
    return ('  {\n'
            '    "cell": null,\n'
            f'    "code": {code},\n'
            f'    "end_location": {location(end_column, end_row, "    ")},\n'
            f'    "filename": {filename},\n'
            f'    "fix": {fix},\n'
            f'    "location": {location(column, row, "    ")},\n'
            f'    "message": {message},\n'
            f'    "noqa_row": {noqa_row},\n'
            f'    "url": {url}\n'
            '  }')


def parse_size(text):
    units = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    text = text.strip().upper().removesuffix("B").removesuffix("I")
    unit = text[-1] if text and text[-1] in "KMG" else ""
    return int(float(text[: len(text) - len(unit)]) * units[unit])


def generate(out, size, rng, rules):
    fixable = [r for r in rules if r.fixes]
    plain = [r for r in rules if not r.fixes]
    fixable_weights = [r.weight for r in fixable]
    plain_weights = [r.weight for r in plain]
    written = 0
    first = True
    out.write(b"[\n")
    written += 2
    file_number = 0
    while written < size:
        file_number += 1
        filename = "/".join([rng.choice(ROOTS), rng.choice(AREAS), rng.choice(PACKAGES), rng.choice(LAYERS),
                             rng.choice(DOMAINS), rng.choice(KINDS),
                             f"{rng.choice(STEMS)}_{file_number}.py"])
        quoted_filename = q(filename)
        per_file = max(1, int(rng.expovariate(1 / 35)))
        rows = sorted(rng.randrange(1, 4000) for _ in range(per_file))
        pieces = []
        for row in rows:
            column = rng.randrange(1, 100)
            end_row = row + (rng.randrange(1, 6) if rng.random() < 0.15 else 0)
            end_column = column + rng.randrange(1, 60)
            name = rng.choice(NAMES)
            module = rng.choice(MODULES)
            n = rng.randrange(11, 160)
            if rng.random() < INVALID_SYNTAX_SHARE:
                code, url, noqa_row, fix = '"invalid-syntax"', "null", "null", "null"
                message = q(rng.choice(SYNTAX_MESSAGES))
            else:
                with_fix = rng.random() < FIX_SHARE and fixable
                rule = rng.choices(fixable if with_fix else plain, fixable_weights if with_fix else plain_weights)[0]
                code, url, noqa_row = rule.code, rule.url, row
                message = q(rng.choice(rule.messages).format(name=name, module=module, n=n, path=filename))
                if with_fix:
                    fix_message, applicability, content = rng.choice(rule.fixes)
                    fix = fix_object(fix_message.format(name=name, module=module, n=n),
                                     applicability, content.format(name=name, module=module, n=n),
                                     row, column, end_row, end_column)
                else:
                    fix = "null"
            text = record_text(code, url, quoted_filename, fix, message, row, column, end_row, end_column, noqa_row)
            pieces.append(text if first else ",\n" + text)
            first = False
        chunk = "".join(pieces).encode("utf-8")
        out.write(chunk)
        written += len(chunk)
    out.write(b"\n]\n" if not first else b"]\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", default="10M", help="approximate output size, e.g. 300M, 1G (default 10M)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    parser.add_argument("--seed-from", metavar="RUFF_JSON",
                        help="take codes, messages and fixes from this real ruff JSON output")
    parser.add_argument("-o", "--output", help="file to write (default: standard output)")
    args = parser.parse_args()

    rules = seeded_rules(args.seed_from) if args.seed_from else builtin_rules()
    rng = random.Random(args.seed)
    size = parse_size(args.size)
    if args.output:
        with open(args.output, "wb") as out:
            generate(out, size, rng, rules)
    else:
        generate(sys.stdout.buffer, size, rng, rules)


if __name__ == "__main__":
    main()
