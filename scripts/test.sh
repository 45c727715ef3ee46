#!/bin/sh
# Builds ruff-onramp with its tests and benchmark and runs the whole suite,
# installing first what the build and the tests need, and the pinned native
# ruff releases (scripts/native-ruff.sh, from the package index).
# ONRAMP_WARNINGS_AS_ERRORS=ON turns compiler warnings into errors.
set -eu
cd "$(dirname "$0")/.."

scripts/ensure-deps.sh
scripts/ensure-test-deps.sh
scripts/native-ruff.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DONRAMP_BUILD_TESTS=ON -DONRAMP_BUILD_BENCHMARKS=ON \
  -DONRAMP_WARNINGS_AS_ERRORS="${ONRAMP_WARNINGS_AS_ERRORS:-OFF}"
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
