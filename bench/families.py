#!/usr/bin/env python3
"""What a user would write instead of ruff-onramp: read ruff's JSON from
standard input, count the diagnostics per code (without `invalid-syntax`) and
find each code's rule family by longest prefix. Prints the number of problems
and the failing families. Used by compare.sh as the Python baseline.

Usage: families.py CATALOGUE_JSON < ruff-output.json
CATALOGUE_JSON is the build's catalogue (<build>/catalogue.json), whose
"families" are the family prefixes."""

import collections
import json
import sys

with open(sys.argv[1], encoding="utf-8") as catalogue:
    PREFIXES = json.load(catalogue)["families"]
LONGEST_FIRST = sorted(PREFIXES, key=len, reverse=True)

counts = collections.Counter(diagnostic["code"] for diagnostic in json.load(sys.stdin))
counts.pop("invalid-syntax", None)
# The prefix search runs once per distinct code, not per diagnostic.
families = {next(p for p in LONGEST_FIRST if code.startswith(p)) for code in counts}
print(sum(counts.values()), " ".join(sorted(families)))
