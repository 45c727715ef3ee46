#!/bin/sh
# Native ruff for the tests: one virtual environment per pinned release (the
# files tests/native-ruff/ruff-VERSION.txt, with the hashes of its wheels),
# kept in a cache folder outside the source tree and installed only when missing
# (scripts/python-tools.sh does the installing).
#
#   scripts/native-ruff.sh               install every pinned release not yet there
#   scripts/native-ruff.sh VERSION...    install those pinned releases, if not yet there
#   scripts/native-ruff.sh --bin VERSION print the folder holding that release's `ruff`
#                                        (status 1 when it is not installed)
#   scripts/native-ruff.sh --pins        print the pinned releases, oldest first
#
# The cache is $ONRAMP_NATIVE_RUFF_DIR, by default
# ${XDG_CACHE_HOME:-~/.cache}/ruff-onramp/native-ruff. When the package index
# cannot be reached, nothing is installed: under CI=true that is an error,
# elsewhere one line says so and the tests that need native ruff skip.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
pins_dir="$root/tests/native-ruff"
cache="${ONRAMP_NATIVE_RUFF_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ruff-onramp/native-ruff}"
python="${PYTHON:-python3}"

pins() {
  for file in "$pins_dir"/ruff-*.txt; do
    file=${file##*/ruff-}
    echo "${file%.txt}"
  done | sort -V
}

# The environment of a release: scripts/python-tools.sh, with this cache.
tools() {
  ONRAMP_TOOLS_DIR=$cache PYTHON=$python sh "$root/scripts/python-tools.sh" "$@"
}

# The bin folder of an installed release whose ruff reports that version.
installed_bin() {
  bin=$(tools --installed "$pins_dir/ruff-$1.txt") && [ "$("$bin/ruff" --version 2>/dev/null)" = "ruff $1" ] &&
    echo "$bin"
}

case "${1:-}" in
  --pins)
    pins
    exit 0
    ;;
  --bin)
    version=${2:?usage: native-ruff.sh --bin VERSION}
    installed_bin "$version" || exit 1
    exit 0
    ;;
  -*)
    echo "usage: scripts/native-ruff.sh [VERSION... | --pins | --bin VERSION]" >&2
    exit 2
    ;;
esac

wanted=${*:-$(pins)}
missing=""
for version in $wanted; do
  if [ ! -f "$pins_dir/ruff-$version.txt" ]; then
    echo "native ruff: $version is not pinned (tests/native-ruff/ruff-$version.txt; scripts/pin-requirements.py --ruff adds it)" >&2
    exit 2
  fi
  installed_bin "$version" > /dev/null || missing="$missing $version"
done
[ -z "$missing" ] && exit 0

for version in $missing; do
  status=0
  tools "$pins_dir/ruff-$version.txt" > /dev/null || status=$?
  if [ "$status" -eq 75 ]; then
    if [ "${CI:-}" = true ]; then
      echo "native ruff: the package index cannot be reached, so ruff$missing cannot be installed" >&2
      exit 1
    fi
    echo "native ruff: the package index cannot be reached, so ruff$missing is not installed" >&2
    exit 0
  fi
  [ "$status" -eq 0 ] && installed_bin "$version" > /dev/null || {
    echo "native ruff: installing ruff $version failed, or its ruff does not report that version" >&2
    exit 1
  }
done
