#!/bin/sh
# The whole test suite, with the fuzz targets' seed corpora replayed, built
# with -fsanitize=address,undefined -fno-sanitize-recover=all in its own
# build folder. The end-to-end tests on native ruff (label e2e) and the
# package tests are left to the plain build.
set -eu
cd "$(dirname "$0")/.."

build=${ONRAMP_SANITIZER_BUILD:-build-sanitizers}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONRAMP_SANITIZERS=address,undefined \
  -DONRAMP_WARNINGS_AS_ERRORS=ON -DONRAMP_BUILD_TESTS=ON
cmake --build "$build" -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE 'e2e|package'
