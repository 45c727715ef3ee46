#!/bin/sh
# A virtual environment holding exactly the packages of a pinned requirements
# file (made by scripts/pin-requirements.py, with hashes), installed from the
# package index into a cache folder outside the source tree when it is not
# there yet; prints the environment's bin folder.
#
#   scripts/python-tools.sh REQUIREMENTS.txt
#   scripts/python-tools.sh --installed REQUIREMENTS.txt   # only when already there
#
# The cache is $ONRAMP_TOOLS_DIR, by default
# ${XDG_CACHE_HOME:-~/.cache}/ruff-onramp/tools; each environment is named for
# the file and a hash of its contents, so a changed pin gets a new one. Exit
# status 75 when the package index cannot be reached (nothing installed), 1
# when the install fails.
set -eu
# --installed: print the bin folder when the environment is there, else exit 1; install nothing.
only_installed=false
if [ "${1:-}" = --installed ]; then
  only_installed=true
  shift
fi
requirements=${1:?usage: python-tools.sh [--installed] REQUIREMENTS.txt}
[ -f "$requirements" ] || { echo "python-tools: no file $requirements" >&2; exit 2; }
cache="${ONRAMP_TOOLS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ruff-onramp/tools}"
python="${PYTHON:-python3}"

name=$(basename "$requirements" .txt)-$(sha256sum "$requirements" | cut -c1-12)
venv=$cache/$name
if [ ! -f "$venv/.complete" ]; then
  "$only_installed" && exit 1
  index="${PIP_INDEX_URL:-$("$python" -m pip config get global.index-url 2>/dev/null || echo https://pypi.org/simple)}"
  if ! "$python" -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1].rstrip("/") + "/pip/", timeout=30)' "$index" 2>/dev/null; then
    echo "python-tools: the package index $index cannot be reached, so $(basename "$requirements") is not installed" >&2
    exit 75
  fi
  echo "python-tools: installing $(basename "$requirements") into $venv" >&2
  # Made in place (its scripts name their interpreter by its path); .complete marks it whole.
  rm -rf "$venv"
  mkdir -p "$cache"
  "$python" -m venv "$venv"
  "$venv/bin/python" -m pip install --quiet --require-hashes --no-deps -r "$requirements" >&2 ||
    { echo "python-tools: installing $requirements failed" >&2; exit 1; }
  touch "$venv/.complete"
fi
echo "$venv/bin"
