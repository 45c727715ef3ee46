#!/bin/sh
# Whole runs over made-up ruff outputs of several sizes, side by side:
#
#   ruff-onramp   the tool (Release build), with a stand-in `ruff` on PATH
#   floor         the same output through a pipe, nothing parsed: ruff | cat
#   python        json.load of ruff's output, codes counted, families by
#                 longest prefix (bench/families.py)
#   jq            the same count in jq (bench/families.jq)
#
# The stand-in `ruff` cats a file written by bench/gen_ruff_output.py, so all
# four read the same bytes from a pipe. Wall time comes from hyperfine, peak
# RSS from /usr/bin/time -v (for a pipeline: its largest process). Missing
# packages (hyperfine, time, jq) are installed with apt-get; nothing happens
# when they are there.
#
#   bench/compare.sh                      # 10, 100 and 300 MB
#   SIZES="300" RUNS_300=5 bench/compare.sh
#
# Environment: ONRAMP_BENCH_DATA (data and results, default
# /tmp/ruff-onramp-bench), ONRAMP_BENCH_BUILD (build folder, default
# $ONRAMP_BENCH_DATA/build), SIZES (MiB, default "10 100 300"), RUNS_<size>
# (hyperfine runs per command), PYTHON (default /usr/bin/python3).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
data=${ONRAMP_BENCH_DATA:-/tmp/ruff-onramp-bench}
build=${ONRAMP_BENCH_BUILD:-$data/build}
sizes=${SIZES:-10 100 300}
python=${PYTHON:-/usr/bin/python3}
[ -x "$python" ] || python=$(command -v python3)

# Packages, only when missing.
"$root/scripts/apt-install.sh" hyperfine time jq

# The tool, built for speed.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DONRAMP_BUILD_TESTS=OFF -DONRAMP_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target ruff-onramp families -j "$(nproc)" >/dev/null
onramp=$build/ruff-onramp
# The family prefixes the baselines look codes up in, as the build has them.
families=$build/families.json

# The stand-in ruff: prints the file named by $RUFF_BENCH_OUTPUT, whatever it is asked.
mkdir -p "$data/bin" "$data/results"
cat >"$data/bin/ruff" <<'EOF'
#!/bin/sh
exec cat "$RUFF_BENCH_OUTPUT"
EOF
chmod +x "$data/bin/ruff"
PATH="$data/bin:$PATH"
export PATH

ruff_command="ruff check --select ALL --ignore COM812 --ignore D203 --ignore D212 --output-format json"

for size in $sizes; do
  file=$data/ruff-${size}M.json
  if [ ! -f "$file" ]; then
    echo "generating $file" >&2
    "$python" "$here/gen_ruff_output.py" --size "${size}M" -o "$file.partial"
    mv "$file.partial" "$file"
  fi
  export RUFF_BENCH_OUTPUT="$file"
  # Read once so every command finds the file in the page cache.
  cat "$file" >/dev/null

  eval "runs=\${RUNS_$size:-}"
  if [ -z "$runs" ]; then
    case $size in
      1 | 10) runs=10 ;;
      100) runs=5 ;;
      *) runs=3 ;;
    esac
  fi

  hyperfine --warmup 1 --runs "$runs" \
    --export-json "$data/results/wall-$size.json" --export-markdown "$data/results/wall-$size.md" \
    -n ruff-onramp "$onramp" \
    -n floor "$ruff_command | cat > /dev/null" \
    -n python "$ruff_command | $python $here/families.py $families" \
    -n jq "$ruff_command | jq -r --slurpfile families $families -f $here/families.jq"

  # Peak RSS, one run each.
  for name in ruff-onramp floor python jq; do
    case $name in
      ruff-onramp) command="$onramp >/dev/null 2>&1" ;;
      floor) command="$ruff_command | cat > /dev/null" ;;
      python) command="$ruff_command | $python $here/families.py $families >/dev/null" ;;
      jq) command="$ruff_command | jq -r --slurpfile families $families -f $here/families.jq >/dev/null" ;;
    esac
    /usr/bin/time -v sh -c "$command" 2>&1 >/dev/null |
      sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' >"$data/results/rss-$size-$name.txt"
  done
done

# One table over all sizes.
"$python" - "$data/results" $sizes <<'EOF'
import json, os, sys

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
EOF
