#!/bin/sh
# Native ruff for the tests: one virtual environment per pinned release (the
# files tests/native-ruff/ruff-VERSION.txt, with the hashes of its wheels),
# kept in a cache folder outside the source tree and installed only when missing.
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

installed() {
  [ -x "$cache/$1/bin/ruff" ] && [ "$("$cache/$1/bin/ruff" --version 2>/dev/null)" = "ruff $1" ]
}

case "${1:-}" in
  --pins)
    pins
    exit 0
    ;;
  --bin)
    version=${2:?usage: native-ruff.sh --bin VERSION}
    installed "$version" || exit 1
    echo "$cache/$version/bin"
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
    echo "native ruff: $version is not pinned (tests/native-ruff/ruff-$version.txt; scripts/pin-native-ruff.py adds it)" >&2
    exit 2
  fi
  installed "$version" || missing="$missing $version"
done
[ -z "$missing" ] && exit 0

# The index pip would use; reaching it tells an offline machine from a failed install.
index="${PIP_INDEX_URL:-$("$python" -m pip config get global.index-url 2>/dev/null || echo https://pypi.org/simple)}"
if ! "$python" -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1].rstrip("/") + "/ruff/", timeout=30)' "$index" 2>/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "native ruff: the package index $index cannot be reached, so ruff$missing cannot be installed" >&2
    exit 1
  fi
  echo "native ruff: the package index $index cannot be reached, so ruff$missing is not installed" >&2
  exit 0
fi

mkdir -p "$cache"
for version in $missing; do
  echo "native ruff: installing ruff $version into $cache/$version" >&2
  rm -rf "$cache/$version" "$cache/$version.partial"
  "$python" -m venv "$cache/$version.partial"
  "$cache/$version.partial/bin/python" -m pip install --quiet --require-hashes --only-binary :all: --no-deps \
    -r "$pins_dir/ruff-$version.txt"
  mv "$cache/$version.partial" "$cache/$version"
  installed "$version" || {
    echo "native ruff: $cache/$version/bin/ruff does not report version $version" >&2
    exit 1
  }
done
