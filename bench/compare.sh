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
#
# The standard library mode times a whole run against ruff itself:
#
#   bench/compare.sh stdlib               # or MODE=stdlib bench/compare.sh
#   STDLIB_ROUNDS=200 bench/compare.sh stdlib
#   STDLIB_PIPES=1 bench/compare.sh stdlib   # also the pipe baselines below
#
# It copies $STDLIB_SRC (default /usr/lib/python3.11, the standard library as
# Debian installs it) into a fresh temporary project: every file and symlink
# as it is, without __pycache__, site-packages and dist-packages folders, plus
# an empty ruff.toml so that no configuration from outside the copy applies.
# ruff is native ruff from scripts/native-ruff.sh, the newest pin unless
# STDLIB_RUFF names another; its folder goes first on PATH. In alternating
# order within one hyperfine run (STDLIB_ROUNDS rounds, default 100, each
# running both; the order flips every round), with standard output and error
# to /dev/null:
#
#   ruff-onramp   the tool, which runs ruff and reads its output from a pipe
#   ruff          ruff with the arguments ruff-onramp gives it (the build's
#                 catalogue.json), alone
#
# and with STDLIB_PIPES=1 also, for finding where the difference goes:
#
#   ruff-cat      ruff ... | cat > /dev/null
#   pipe-drain    ruff started as ruff-onramp starts it (1 MiB stdout pipe,
#                 both pipes polled, 256 KiB reads) with nothing parsed
#   pipe-spin     the same, but reading without blocking in a busy loop, so
#                 ruff never has a sleeping reader to wake
#   pipe-nap      the same as pipe-drain, sleeping 500 µs after each read
#
# ruff's cache: RUFF_NO_CACHE=true is set for all of them (ruff 0.17 reads it
# as --no-cache and then writes no .ruff_cache either; it takes only true or
# false). The script checks that no .ruff_cache appears.
#
# Peak RSS: /usr/bin/time -v on ruff-onramp reports the largest of ruff-onramp
# and ruff (what wait4 returns for a process is the larger of its own peak and
# that of the children it reaped), i.e. ruff's.
# So ruff-onramp's own peak comes from a preloaded library that, as the
# program exits, writes getrusage(RUSAGE_SELF) (ruff-onramp itself) and
# getrusage(RUSAGE_CHILDREN) (ruff, which it has waited for); it removes
# itself from the environment first, so ruff does not load it. Cross-check:
# /usr/bin/time -v on ruff-onramp with a stand-in `ruff` that cats ruff's
# captured output (cat is smaller than ruff-onramp, so the maximum is the
# tool's). ruff alone: /usr/bin/time -v. STDLIB_RSS_RUNS runs each (default 5).
# The pipe baselines and the probe are bench/pipe_drain.c and bench/rss_probe.c,
# compiled into $ONRAMP_BENCH_DATA/probe; results and ruff's captured output go
# to $ONRAMP_BENCH_DATA/results; bench/stdlib_report.py prints a table and the
# overhead with its 95 % interval (pairs from the same round), and
# bench/sizes_report.py the table of the made-up outputs.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
data=${ONRAMP_BENCH_DATA:-/tmp/ruff-onramp-bench}
build=${ONRAMP_BENCH_BUILD:-$data/build}
sizes=${SIZES:-10 100 300}
python=${PYTHON:-/usr/bin/python3}
mode=${1:-${MODE:-made-up}}
case $mode in
  made-up | stdlib) ;;
  *)
    echo "usage: bench/compare.sh [stdlib]" >&2
    exit 2
    ;;
esac
[ -x "$python" ] || python=$(command -v python3)

# Packages, only when missing.
if [ "$mode" = stdlib ]; then
  "$root/scripts/apt-install.sh" hyperfine time
else
  "$root/scripts/apt-install.sh" hyperfine time jq
fi

# The tool, built for speed.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DONRAMP_BUILD_TESTS=OFF -DONRAMP_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target ruff-onramp catalogue -j "$(nproc)" >/dev/null
onramp=$build/ruff-onramp
# The family prefixes the baselines look codes up in, and the arguments
# ruff-onramp runs ruff with, as the build has them.
catalogue=$build/catalogue.json
ruff_args=$("$python" -c 'import json, sys; print(" ".join(json.load(open(sys.argv[1]))["ruff_arguments"]))' "$catalogue")
check_args=${ruff_args% --output-format json}

# Whole runs on the copied standard library against ruff alone (see the top).
stdlib_bench() {
  source_dir=${STDLIB_SRC:-/usr/lib/python3.11}
  rounds=${STDLIB_ROUNDS:-100}
  rss_runs=${STDLIB_RSS_RUNS:-5}
  version=${STDLIB_RUFF:-$("$root/scripts/native-ruff.sh" --pins | tail -n 1)}
  results=$data/results
  mkdir -p "$results" "$data/probe"

  ruff_bin=$("$root/scripts/native-ruff.sh" --bin "$version") || {
    "$root/scripts/native-ruff.sh" "$version"
    ruff_bin=$("$root/scripts/native-ruff.sh" --bin "$version") || {
      echo "native ruff $version is not installed and could not be (scripts/native-ruff.sh)" >&2
      exit 1
    }
  }
  PATH="$ruff_bin:$PATH"
  export PATH
  RUFF_NO_CACHE=true
  export RUFF_NO_CACHE
  ruff=$ruff_bin/ruff

  # The corpus: a fresh copy, removed when the script ends.
  scratch=$(mktemp -d "$data/stdlib.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  project=$scratch/project
  mkdir "$project"
  tar -C "$source_dir" --exclude=__pycache__ --exclude=site-packages --exclude=dist-packages -cf - . |
    tar -C "$project" -xf -
  : >"$project/ruff.toml"
  cd "$project"
  files=$(find . -type f ! -path ./ruff.toml | wc -l)
  links=$(find . -type l | wc -l)
  py_files=$(find . -name '*.py' | wc -l)
  # The regular files' sizes, added up (folders and symlinks not counted).
  bytes=$(find . -type f -printf '%s\n' | awk '{ total += $1 } END { print total }')
  # shellcheck disable=SC2086 # the arguments are meant to split into words
  checked=$("$ruff" $check_args --show-files 2>/dev/null | grep -c '\.py$')

  # Once each, outside the timing: ruff finds problems (status 1) and writes
  # its JSON; ruff-onramp succeeds; neither leaves a cache behind.
  status=0
  # shellcheck disable=SC2086 # the argument list is meant to split into words
  "$ruff" $ruff_args >"$results/stdlib-ruff.json" 2>"$results/stdlib-ruff.err" || status=$?
  if [ "$status" -ne 1 ]; then
    echo "ruff $version exited with status $status on the corpus:" >&2
    cat "$results/stdlib-ruff.err" >&2
    exit 1
  fi
  "$onramp" >"$results/stdlib-fragment.toml" 2>"$results/stdlib-summary.txt" || {
    echo "ruff-onramp failed on the corpus:" >&2
    cat "$results/stdlib-summary.txt" >&2
    exit 1
  }
  if [ -e .ruff_cache ]; then
    echo "ruff wrote .ruff_cache although RUFF_NO_CACHE=true" >&2
    exit 1
  fi
  output_bytes=$(wc -c <"$results/stdlib-ruff.json")

  # The pipe baselines: ruff started and read as ruff-onramp does, nothing parsed.
  cc -O2 -o "$data/probe/pipe-drain" "$here/pipe_drain.c"

  # The peak RSS probe, preloaded into ruff-onramp.
  cc -O2 -shared -fPIC -o "$data/probe/rss_probe.so" "$here/rss_probe.c"

  # Wall time: one hyperfine run, the commands alternating, the order flipped every round.
  set --
  round=1
  while [ "$round" -le "$rounds" ]; do
    pair="ruff-onramp ruff"
    [ $((round % 2)) -eq 0 ] && pair="ruff ruff-onramp"
    [ "${STDLIB_PIPES:-}" = 1 ] && pair="$pair ruff-cat pipe-drain pipe-spin pipe-nap"
    for name in $pair; do
      case $name in
        ruff-onramp) set -- "$@" -n "$name" "$onramp" ;;
        ruff) set -- "$@" -n "$name" "$ruff $ruff_args" ;;
        ruff-cat) set -- "$@" -n "$name" "sh -c '$ruff $ruff_args | cat > /dev/null'" ;;
        pipe-drain) set -- "$@" -n "$name" "$data/probe/pipe-drain $ruff $ruff_args" ;;
        pipe-spin) set -- "$@" -n "$name" "env PIPE_SPIN=1 $data/probe/pipe-drain $ruff $ruff_args" ;;
        pipe-nap) set -- "$@" -n "$name" "env PIPE_NAP_US=500 $data/probe/pipe-drain $ruff $ruff_args" ;;
      esac
    done
    round=$((round + 1))
  done
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  # -i: ruff exits with status 1 when it finds problems (checked above).
  hyperfine -N -i --runs 1 --style none --output=null --export-json "$results/stdlib-wall.json" "$@" 2>/dev/null
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)

  # Peak RSS.
  : >"$results/stdlib-rss.txt"
  run=1
  while [ "$run" -le "$rss_runs" ]; do
    RSS_PROBE_REPORT=$results/stdlib-rss-probe.txt LD_PRELOAD=$data/probe/rss_probe.so "$onramp" >/dev/null 2>&1
    read -r self children <"$results/stdlib-rss-probe.txt"
    # shellcheck disable=SC2086
    ruff_alone=$(/usr/bin/time -f %M "$ruff" $ruff_args 2>&1 >/dev/null | tail -n 1)
    stand_in=$(PATH="$data/bin:$PATH" RUFF_BENCH_OUTPUT=$results/stdlib-ruff.json \
      /usr/bin/time -f %M "$onramp" 2>&1 >/dev/null | tail -n 1)
    echo "$self $children $ruff_alone $stand_in" >>"$results/stdlib-rss.txt"
    run=$((run + 1))
  done
  cat_alone=$(/usr/bin/time -f %M cat "$results/stdlib-ruff.json" 2>&1 >/dev/null | tail -n 1)

  "$python" "$here/stdlib_report.py" "$results" version="$version" ruff="$ruff" source_dir="$source_dir" \
    files="$files" links="$links" bytes="$bytes" py_files="$py_files" checked="$checked" \
    output_bytes="$output_bytes" load_before="$load_before" load_after="$load_after" nproc="$(nproc)" \
    cat_alone="$cat_alone"
}

# The stand-in ruff: prints the file named by $RUFF_BENCH_OUTPUT, whatever it is asked.
mkdir -p "$data/bin" "$data/results"
cat >"$data/bin/ruff" <<'EOF'
#!/bin/sh
exec cat "$RUFF_BENCH_OUTPUT"
EOF
chmod +x "$data/bin/ruff"

if [ "$mode" = stdlib ]; then
  stdlib_bench
  exit 0
fi

PATH="$data/bin:$PATH"
export PATH

ruff_command="ruff $ruff_args"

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
    -n python "$ruff_command | $python $here/families.py $catalogue" \
    -n jq "$ruff_command | jq -r --slurpfile catalogue $catalogue -f $here/families.jq"

  # Peak RSS, one run each.
  for name in ruff-onramp floor python jq; do
    case $name in
      ruff-onramp) command="$onramp >/dev/null 2>&1" ;;
      floor) command="$ruff_command | cat > /dev/null" ;;
      python) command="$ruff_command | $python $here/families.py $catalogue >/dev/null" ;;
      jq) command="$ruff_command | jq -r --slurpfile catalogue $catalogue -f $here/families.jq >/dev/null" ;;
    esac
    /usr/bin/time -v sh -c "$command" 2>&1 >/dev/null |
      sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' >"$data/results/rss-$size-$name.txt"
  done
done

# One table over all sizes.
# shellcheck disable=SC2086 # the sizes are meant to split into words
"$python" "$here/sizes_report.py" "$data/results" $sizes
