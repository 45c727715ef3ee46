#!/bin/sh
# Builds ruff-onramp and runs it on the bundled example project, printing the
# fragment (stdout) and the summary (stderr).
set -eu
cd "$(dirname "$0")/.."

scripts/ensure-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target ruff-onramp >/dev/null
cd examples/legacy-app
exec ../../build/ruff-onramp
