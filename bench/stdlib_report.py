#!/usr/bin/env python3
"""The table of compare.sh's standard-library mode: wall times from hyperfine's JSON, each
command against ruff in the same round with a 95 % interval, ruff-onramp's overhead over ruff,
and the peak RSS figures.

Usage: stdlib_report.py RESULTS KEY=VALUE...
RESULTS is the folder compare.sh writes stdlib-wall.json, stdlib-rss.txt and
stdlib-summary.txt into; the KEY=VALUE pairs describe the run for the table's heading: version,
ruff, source_dir, files, links, bytes, py_files, checked, output_bytes, load_before,
load_after, nproc and cat_alone.
"""

import json
import math
import os
import statistics as st
import sys

results = sys.argv[1]
run = dict(argument.split("=", 1) for argument in sys.argv[2:])

with open(os.path.join(results, "stdlib-wall.json")) as f:
    runs = json.load(f)["results"]
times = {}
for r in runs:
    times.setdefault(r["command"], []).extend(r["times"])
with open(os.path.join(results, "stdlib-rss.txt")) as f:
    rss = [[int(x) for x in line.split()] for line in f if line.strip()]

print()
print(f"ruff {run['version']} ({run['ruff']}), corpus: {run['source_dir']} copied without __pycache__, site-packages, "
      "dist-packages:")
size = int(run["bytes"])
print(f"  {run['files']} files and {run['links']} symlinks, {size / 1e6:.1f} MB ({size / 2**20:.1f} MiB), "
      f"{run['py_files']} .py files, of which ruff checks {run['checked']}")
with open(os.path.join(results, "stdlib-summary.txt")) as f:
    summary = f.readline().strip()
print(f"  ruff's output: {int(run['output_bytes']) / 1e6:.1f} MB of JSON; ruff-onramp: " + summary)
print(f"  {len(times['ruff'])} rounds; load average before {run['load_before']}, after {run['load_after']}; "
      f"nproc {run['nproc']}")
print()
# Each command against ruff in the same round, with a 95 % interval.
def paired(t, against):
    diffs = [x - y for x, y in zip(t, against)]
    return st.mean(diffs), 1.96 * st.stdev(diffs) / math.sqrt(len(diffs))

print("| command | runs | wall (mean ± σ) | median | min | minus ruff, same round (95 %) |")
print("|---|---:|---:|---:|---:|---:|")
base = st.mean(times["ruff"])
for name, t in times.items():
    d, h = paired(t, times["ruff"])
    print(f"| {name} | {len(t)} | {st.mean(t) * 1e3:.1f} ms ± {st.stdev(t) * 1e3:.1f} | {st.median(t) * 1e3:.1f} ms "
          f"| {min(t) * 1e3:.1f} ms | {d * 1e3:+.1f} ms ± {h * 1e3:.1f} = {100 * d / base:+.1f} % |")

# The overhead of ruff-onramp over ruff, from the rounds' pairs; the unpaired
# interval (Welch) for comparison.
a, b = times["ruff-onramp"], times["ruff"]
d, h = paired(a, b)
welch = 1.96 * math.sqrt(st.variance(a) / len(a) + st.variance(b) / len(b))
print()
print(f"ruff-onramp adds {d * 1e3:.1f} ms ± {h * 1e3:.1f} (95 %, paired by round) "
      f"= {100 * d / base:+.2f} % ± {100 * h / base:.2f} of ruff's wall time "
      f"(unpaired: ± {100 * welch / base:.2f} %); median of the pairs {st.median([x - y for x, y in zip(a, b)]) * 1e3:.1f} ms")
if "pipe-drain" in times:
    d, h = paired(a, times["pipe-drain"])
    print(f"ruff-onramp minus pipe-drain (the same pipe, nothing parsed): {d * 1e3:+.1f} ms ± {h * 1e3:.1f}")
print()
kib = lambda col: max(row[col] for row in rss)
print(f"peak RSS over {len(rss)} runs (largest; KiB): ruff-onramp itself {kib(0)} = {kib(0) / 1024:.1f} MiB "
      f"(smallest {min(r[0] for r in rss)}); ruff under ruff-onramp {kib(1)} = {kib(1) / 1024:.1f} MiB; "
      f"ruff alone {kib(2)} = {kib(2) / 1024:.1f} MiB")
print(f"cross-check, /usr/bin/time -v on ruff-onramp with a stand-in ruff that cats the captured output: "
      f"{kib(3)} KiB = {kib(3) / 1024:.1f} MiB (cat alone: {run['cat_alone']} KiB)")
