#!/bin/sh
# Builds the libFuzzer targets with clang under the address and
# undefined-behaviour sanitizers and runs each, starting from its seed corpus,
# for ONRAMP_FUZZ_SECONDS (60 by default), both at once; then the
# differential check of the intake against Python's json module, on the same
# sanitized build. Any finding fails: libFuzzer stops at the first one and
# leaves the input in build-fuzz/artifacts/.
set -eu
cd "$(dirname "$0")/.."

build=${ONRAMP_FUZZ_BUILD:-build-fuzz}
seconds=${ONRAMP_FUZZ_SECONDS:-60}
CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONRAMP_BUILD_FUZZERS=ON \
  -DONRAMP_SANITIZERS=address,undefined -DONRAMP_WARNINGS_AS_ERRORS=ON -DONRAMP_BUILD_TESTS=OFF \
  -DONRAMP_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"
mkdir -p "$build/artifacts"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=""
for target in intake ruff_code; do
  corpus="$build/corpus-$target"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  dict=""
  [ -f "fuzz/$target.dict" ] && dict="-dict=fuzz/$target.dict"
  # shellcheck disable=SC2086 # an empty $dict is meant to vanish
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    $dict -artifact_prefix="$build/artifacts/$target-" "$corpus" "fuzz/corpus/$target" \
    > "$build/$target.log" 2>&1 &
  pids="$pids $!"
done
failed=0
for pid in $pids; do
  wait "$pid" || failed=1
done
for target in intake ruff_code; do
  echo "fuzz $target: $(grep -E '^#[0-9]+' "$build/$target.log" | tail -1)"
  grep -E '^stat::number_of_executed_units' "$build/$target.log" || true
done
if [ "$failed" -ne 0 ]; then
  echo "a fuzzer found a problem:" >&2
  tail -n 60 "$build/intake.log" "$build/ruff_code.log" >&2
  exit 1
fi

python3 fuzz/differential.py --verdict "$build/fuzz/intake_verdict" --count "${ONRAMP_DIFFERENTIAL_COUNT:-20000}" --seed "$(date +%j)"
