#!/bin/sh
# Builds ruff-onramp and runs it on the bundled example project, printing the
# fragment (stdout) and the summary (stderr). A native ruff on PATH is used
# when there is one; otherwise the bundled engine stands in for it. Set-up
# output goes to stderr, so stdout holds the fragment alone.
set -eu
cd "$(dirname "$0")/.."

scripts/ensure-deps.sh >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target ruff-onramp >/dev/null
if ! command -v ruff >/dev/null 2>&1; then
  scripts/ensure-engine.sh >&2
  PATH="$PWD/tools/ruff-engine/bin:$PATH"
  export PATH
  echo "(no native ruff on PATH: using the bundled engine, tools/ruff-engine)" >&2
fi
cd examples/legacy-app
exec ../../build/ruff-onramp
