#!/bin/sh
# A virtual environment holding exactly the packages of a pinned requirements
# file (made by scripts/pin-requirements.py, with hashes), installed from the
# package index into a cache folder outside the source tree when it is not
# there yet; prints the environment's bin folder. With --wheels, a folder of
# the files themselves instead (pip download), for installs that must find
# them without the index.
#
#   scripts/python-tools.sh REQUIREMENTS.txt
#   scripts/python-tools.sh --installed REQUIREMENTS.txt   # only when already there
#   scripts/python-tools.sh --wheels REQUIREMENTS.txt      # the folder of its wheels
#
# The cache is $ONRAMP_TOOLS_DIR, by default
# ${XDG_CACHE_HOME:-~/.cache}/ruff-onramp/tools. Each environment is named for
# the file and a hash of its contents (and of the files it includes with -r),
# of the interpreter's real path and of its version, so that a changed pin or
# another python3 gets a new one; an environment whose python no longer runs
# is made anew. The interpreter is $PYTHON, by default python3. pip's own
# settings apply (PIP_INDEX_URL; PIP_NO_INDEX with PIP_FIND_LINKS to install
# from a folder). Exit status 75 when the package index cannot be reached
# (nothing installed), 1 when the install fails or the interpreter does not run.
set -eu
mode=venv
case "${1:-}" in
  --installed) mode=installed; shift ;;
  --wheels) mode=wheels; shift ;;
esac
requirements=${1:?usage: python-tools.sh [--installed | --wheels] REQUIREMENTS.txt}
[ -f "$requirements" ] || { echo "python-tools: no file $requirements" >&2; exit 2; }
cache="${ONRAMP_TOOLS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ruff-onramp/tools}"
python="${PYTHON:-python3}"

interpreter=$("$python" -c 'import os, sys; print(os.path.realpath(sys.executable)); print(sys.version)' 2> /dev/null) ||
  { echo "python-tools: the interpreter $python does not run" >&2; exit 1; }
# The file and those it includes (pip reads "-r FILE" relative to the file that names it).
included=$(sed -n 's/^-r[[:space:]]*//p' "$requirements")
key=$({
  cat "$requirements"
  for file in $included; do cat "$(dirname "$requirements")/$file"; done
  echo "$interpreter"
} | sha256sum | cut -c1-12)
name=$(basename "$requirements" .txt)-$key
target=$cache/$name
[ "$mode" = wheels ] && target=$cache/$name-wheels

# Whole (.complete) and, for an environment, its python still runs.
usable() {
  [ -f "$target/.complete" ] || return 1
  [ "$mode" = wheels ] || "$target/bin/python" -c '' > /dev/null 2>&1
}

if ! usable; then
  [ "$mode" = installed ] && exit 1
  # With PIP_NO_INDEX set, pip takes the files from PIP_FIND_LINKS alone and asks no index.
  case ${PIP_NO_INDEX:-} in
    "" | 0 | false | no | off)
      index="${PIP_INDEX_URL:-$("$python" -m pip config get global.index-url 2>/dev/null || echo https://pypi.org/simple)}"
      if ! "$python" -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1].rstrip("/") + "/pip/", timeout=30)' "$index" 2>/dev/null; then
        echo "python-tools: the package index $index cannot be reached, so $(basename "$requirements") is not installed" >&2
        exit 75
      fi
      ;;
  esac
  echo "python-tools: installing $(basename "$requirements") into $target" >&2
  # Made in place (an environment's scripts name their interpreter by its path); .complete marks it whole.
  rm -rf "$target"
  mkdir -p "$cache"
  if [ "$mode" = wheels ]; then
    "$python" -m pip download --quiet --require-hashes --no-deps --only-binary :all: --dest "$target" \
      -r "$requirements" >&2 || { echo "python-tools: downloading $requirements failed" >&2; exit 1; }
  else
    "$python" -m venv "$target" ||
      { echo "python-tools: $python cannot make a virtual environment in $target" >&2; exit 1; }
    "$target/bin/python" -m pip install --quiet --require-hashes --no-deps -r "$requirements" >&2 ||
      { echo "python-tools: installing $requirements failed" >&2; exit 1; }
  fi
  touch "$target/.complete"
fi
if [ "$mode" = wheels ]; then
  echo "$target"
else
  echo "$target/bin"
fi
