#!/usr/bin/env python3
"""What a user would write instead of ruff-onramp: read ruff's JSON from
standard input, count the diagnostics per code (without `invalid-syntax`) and
find each code's rule family by longest prefix. Prints the number of problems
and the failing families. Used by compare.sh as the Python baseline."""

import collections
import json
import sys

# ruff's 63 rule-family prefixes.
PREFIXES = [
    "AIR", "ERA", "FAST", "YTT", "ANN", "ASYNC", "S", "BLE", "FBT", "B", "A", "COM", "C4", "CPY", "DTZ", "T10",
    "DJ", "EM", "EXE", "FIX", "FA", "INT", "ISC", "ICN", "LOG", "G", "INP", "PIE", "T20", "PYI", "PT", "Q", "RSE",
    "RET", "SLF", "SIM", "SLOT", "TID", "TD", "TC", "ARG", "PTH", "FLY", "I", "C90", "NPY", "PD", "N", "PERF", "E",
    "W", "DOC", "D", "F", "PGH", "PLC", "PLE", "PLR", "PLW", "UP", "FURB", "RUF", "TRY",
]
LONGEST_FIRST = sorted(PREFIXES, key=len, reverse=True)

counts = collections.Counter(diagnostic["code"] for diagnostic in json.load(sys.stdin))
counts.pop("invalid-syntax", None)
# The prefix search runs once per distinct code, not per diagnostic.
families = {next(p for p in LONGEST_FIRST if code.startswith(p)) for code in counts}
print(sum(counts.values()), " ".join(sorted(families)))
