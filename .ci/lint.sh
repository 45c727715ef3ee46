#!/bin/sh
# Lint of every source file: clang-format and clang-tidy (the checks in
# .clang-tidy, with the compile commands of BUILD_DIR, a build with the tests
# and the benchmark) over the C++ and C of src/, tests/, fuzz/ and bench/;
# `sh -n` over the shell scripts; the Python files parsed; and the CI workflow
# parsed as YAML. All must be clean.
# Usage: lint.sh BUILD_DIR
set -eu
cd "$(dirname "$0")/.."
build=$1

# The C of tests/windows/ is left out: its stand-in DLL includes windows.h first, as the
# Windows headers need, and clang-format would sort it after bcrypt.h.
# shellcheck disable=SC2046 # file lists are meant to split into words
clang-format --dry-run -Werror $(find src tests fuzz bench -name '*.cpp' -o -name '*.hpp' -o -name '*.c' ! -path 'tests/windows/*' | sort)
echo "clang-format: clean"
# One file per clang-tidy process, as many at once as there are cores. The
# Windows halves (*_windows.cpp, windows_text.cpp, tests/windows/) are not in
# this build's compile commands and need Windows' headers: the Windows tests
# compile them with zig, every warning an error (tests/windows/windows_test.sh).
find src tests fuzz bench \( -name '*.cpp' -o -name '*.c' \) ! -name '*_windows.cpp' ! -name 'windows_text.cpp' \
  ! -path 'tests/windows/*' | sort | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet
echo "clang-tidy: clean"

sh .ci/layers.sh
echo "layers: each folder of src/ includes only itself and the ones before it"

for script in .ci/run .ci/*.sh scripts/*.sh tests/*.sh tests/package/*.sh tests/windows/*.sh bench/*.sh; do
  sh -n "$script"
done
echo "shell scripts: parse"
# The Python code (not the fixtures of tests/ruff-versions/, some made not to parse), parsed,
# not compiled: no __pycache__ is written into the tree.
# shellcheck disable=SC2046 # file lists are meant to split into words
python3 -c 'import ast, sys; [ast.parse(open(f, encoding="utf-8").read(), f) for f in sys.argv[1:]]' \
  $(find bench fuzz scripts tests -name '*.py' ! -path 'tests/ruff-versions/*' | sort)
echo "Python files: parse"
# Debian's own Python, which has Debian's PyYAML; the python3 first on PATH may be another.
/usr/bin/python3 -c 'import sys, yaml; yaml.safe_load(open(sys.argv[1], encoding="utf-8"))' .github/workflows/ci.yml
echo "CI workflow: valid YAML"
