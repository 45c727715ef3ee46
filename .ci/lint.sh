#!/bin/sh
# clang-format and clang-tidy over src/, both clean. clang-format also checks
# the fuzz targets and the fault tests. clang-tidy reads the compile commands
# of BUILD_DIR (the plain build) and the checks in .clang-tidy.
# Usage: lint.sh BUILD_DIR
set -eu
cd "$(dirname "$0")/.."
build=$1

sources=$(find src -name '*.cpp' | sort)
clang-format --dry-run -Werror $(find src -name '*.cpp' -o -name '*.hpp' | sort) fuzz/*.cpp tests/fault_test.cpp
echo "clang-format: clean"
# One file per clang-tidy process, as many at once as there are cores.
echo "$sources" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet
echo "clang-tidy: clean"
