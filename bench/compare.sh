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
# Results, ruff's captured output and the helpers' sources go to
# $ONRAMP_BENCH_DATA/results and $ONRAMP_BENCH_DATA/probe; a table and the
# overhead with its 95 % interval (pairs from the same round) are printed.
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
  cat >"$data/probe/pipe_drain.c" <<'EOF'
/* Starts argv[1..] with stdin from /dev/null, stdout into a pipe enlarged to
   1 MiB and stderr into a second pipe, and reads both in 256 KiB reads until
   end-of-file, throwing the bytes away: ruff-onramp's process side without
   the parse. With PIPE_SPIN set it reads without blocking in a busy loop
   instead of sleeping in poll, so the writer never has to wake it; with
   PIPE_NAP_US set it sleeps that many microseconds after each read, so that
   ruff's writes pile up in the pipe instead of each waking the reader. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv) {
  static char buffer[256 * 1024];
  int out[2], err[2];
  if (argc < 2 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return 101;
  (void)fcntl(out[0], F_SETPIPE_SZ, 1024 * 1024);
  const int spin = getenv("PIPE_SPIN") != NULL;
  const long nap_us = getenv("PIPE_NAP_US") != NULL ? atol(getenv("PIPE_NAP_US")) : 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid;
  if (posix_spawnp(&pid, argv[1], &actions, NULL, argv + 1, environ) != 0) return 101;
  close(out[1]);
  close(err[1]);
  struct pollfd polled[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  if (spin) {
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
  }
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (!spin && poll(polled, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (polled[i].fd < 0 || (!spin && polled[i].revents == 0)) continue;
      const ssize_t got = read(polled[i].fd, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        close(polled[i].fd);
        polled[i].fd = -1;
        --open_pipes;
      } else if (got > 0 && nap_us > 0) {
        usleep((useconds_t)nap_us);
      }
    }
  }
  int status;
  return waitpid(pid, &status, 0) == pid ? 0 : 101;
}
EOF
  cc -O2 -o "$data/probe/pipe-drain" "$data/probe/pipe_drain.c"

  # The peak RSS probe, preloaded into ruff-onramp.
  cat >"$data/probe/rss_probe.c" <<'EOF'
/* Preloaded into ruff-onramp: as the program exits, writes its own peak RSS
   and that of the children it waited for (ruff), in KiB, to the file named by
   RSS_PROBE_REPORT. It takes itself out of the environment at start, so ruff
   runs without it. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

static char report[4096];

__attribute__((constructor)) static void probe_start(void) {
  const char *path = getenv("RSS_PROBE_REPORT");
  if (path != NULL) strncpy(report, path, sizeof report - 1);
  unsetenv("RSS_PROBE_REPORT");
  unsetenv("LD_PRELOAD");
}

__attribute__((destructor)) static void probe_finish(void) {
  struct rusage self, children;
  if (report[0] == '\0' || getrusage(RUSAGE_SELF, &self) != 0 || getrusage(RUSAGE_CHILDREN, &children) != 0) return;
  FILE *file = fopen(report, "w");
  if (file == NULL) return;
  fprintf(file, "%ld %ld\n", self.ru_maxrss, children.ru_maxrss);
  fclose(file);
}
EOF
  cc -O2 -shared -fPIC -o "$data/probe/rss_probe.so" "$data/probe/rss_probe.c"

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

  "$python" - "$results" <<EOF
import json, math, os, statistics as st, sys

results = sys.argv[1]
with open(os.path.join(results, "stdlib-wall.json")) as f:
    runs = json.load(f)["results"]
times = {}
for r in runs:
    times.setdefault(r["command"], []).extend(r["times"])
with open(os.path.join(results, "stdlib-rss.txt")) as f:
    rss = [[int(x) for x in line.split()] for line in f if line.strip()]

print()
print("ruff $version ($ruff), corpus: $source_dir copied without __pycache__, site-packages, dist-packages:")
print(f"  $files files and $links symlinks, {$bytes / 1e6:.1f} MB ({$bytes / 2**20:.1f} MiB), $py_files .py files, of which ruff checks $checked")
print(f"  ruff's output: {$output_bytes / 1e6:.1f} MB of JSON; ruff-onramp: " + open(os.path.join(results, "stdlib-summary.txt")).readline().strip())
print(f"  {len(times['ruff'])} rounds; load average before $load_before, after $load_after; nproc $(nproc)")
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
      f"{kib(3)} KiB = {kib(3) / 1024:.1f} MiB (cat alone: $cat_alone KiB)")
EOF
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
