#!/bin/sh
# Installs the Debian packages that the test suite and CI need beyond the
# build's, when any is missing: GoogleTest and Google Benchmark for the suite;
# clang with its sanitizer and libFuzzer runtimes, valgrind, clang-format and
# clang-tidy for CI; python3 (with PyYAML, which checks the CI workflow) for
# the differential and end-to-end checks; dpkg-dev and file for the Debian
# package's dependencies, lintian to check the package, groff-base and man-db
# to check its man page; qemu-user-static and the aarch64 C library, to run
# the aarch64 wheels' binary; wine (64-bit alone, no i386 packages) to run the
# Windows build and ruff's own ruff.exe; pip and venv, for the native ruff releases, pipx, uv
# and the wheels' tools, which come from the package index; and Debian's copies of three real
# third-party projects (requests, flask, django), plain source for the
# end-to-end tests on native ruff.
set -eu

exec "$(dirname "$0")/apt-install.sh" libgtest-dev libbenchmark-dev \
  clang-14 libclang-rt-14-dev clang-format clang-tidy valgrind \
  python3 python3-yaml dpkg-dev file lintian groff-base man-db \
  python3-pip python3-venv qemu-user-static libc6-arm64-cross wine wine64 llvm-14 \
  python3-requests python3-flask python3-django
