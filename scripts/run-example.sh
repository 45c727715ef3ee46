#!/bin/sh
# Builds ruff-onramp and runs it on the bundled example project, printing the
# fragment (stdout) and the summary (stderr). The ruff it runs: a `ruff` on
# PATH when there is one; else the newest native ruff pinned for the tests,
# installed from the package index (scripts/native-ruff.sh) when that can be
# reached; else the bundled engine, ruff's rules on Node.js. One line on stderr
# says which ruff it used. Set-up output goes to stderr, so stdout holds the
# fragment alone.
set -eu
cd "$(dirname "$0")/.."

scripts/ensure-deps.sh >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target ruff-onramp >/dev/null
if command -v ruff >/dev/null 2>&1; then
  which="the ruff on PATH, $(command -v ruff)"
else
  newest=$(scripts/native-ruff.sh --pins | tail -n 1)
  if scripts/native-ruff.sh "$newest" >&2 && native=$(scripts/native-ruff.sh --bin "$newest"); then
    PATH="$native:$PATH"
    which="native ruff from the package index, $native/ruff"
  else
    scripts/ensure-engine.sh >&2
    PATH="$PWD/tools/ruff-engine/bin:$PATH"
    which="the bundled engine (no ruff on PATH, and the package index cannot be reached), tools/ruff-engine/bin/ruff"
  fi
  export PATH
fi
echo "(using $which: $(ruff --version))" >&2
cd examples/legacy-app
exec ../../build/ruff-onramp
