#!/bin/sh
# Installs the Debian packages that building and testing ruff-onramp need,
# when any of them is missing; does nothing when all are there.
set -eu

packages="g++ cmake make libgtest-dev libbenchmark-dev libboost-json1.81-dev"
# CI's further steps: fuzzers (clang and its sanitizer and libFuzzer
# runtimes), valgrind, lint, the differential check (python3), and the
# Debian package (dpkg-shlibdeps from dpkg-dev, and file, for its dependencies;
# groff checks the man page).
packages="$packages clang-14 libclang-rt-14-dev clang-format clang-tidy valgrind python3 dpkg-dev file groff-base"

# shellcheck disable=SC2086 # the list is meant to split into words
exec "$(dirname "$0")/apt-install.sh" $packages
