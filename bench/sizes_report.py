#!/usr/bin/env python3
"""The table of compare.sh's made-up outputs: for each size and command, the wall time from
hyperfine's JSON, the throughput, the peak RSS and the time against ruff-onramp's.

Usage: sizes_report.py RESULTS SIZE...
RESULTS is the folder compare.sh writes wall-SIZE.json and rss-SIZE-COMMAND.txt into; the
outputs themselves, ruff-SIZEM.json, are in the folder above it.
"""

import json
import os
import sys

results, sizes = sys.argv[1], sys.argv[2:]
names = ["ruff-onramp", "floor", "python", "jq"]
print()
print("| size | command | wall (mean ± σ) | throughput | peak RSS | vs ruff-onramp |")
print("|---:|---|---:|---:|---:|---:|")
for size in sizes:
    data_file = os.path.join(os.path.dirname(results), f"ruff-{size}M.json")
    size_bytes = os.path.getsize(data_file)
    with open(os.path.join(results, f"wall-{size}.json")) as f:
        runs = {r["command"]: r for r in json.load(f)["results"]}
    tool = runs["ruff-onramp"]["mean"]
    for name in names:
        r = runs[name]
        with open(os.path.join(results, f"rss-{size}-{name}.txt")) as f:
            rss_mib = int(f.read().strip()) / 1024
        print(f"| {size_bytes / 1e6:.0f} MB | {name} | {r['mean']:.3f} s ± {r['stddev']:.3f} "
              f"| {size_bytes / r['mean'] / 1e6:.0f} MB/s | {rss_mib:.1f} MiB | {r['mean'] / tool:.1f}× |")
