#!/bin/sh
# ruff's own Windows program for the Windows tests: ruff.exe from the pinned
# win_amd64 wheel of a release (its hash is in tests/native-ruff/ruff-VERSION.txt,
# with the other wheels'), downloaded by pip for that platform and unpacked
# into a cache folder when it is not there yet; prints the folder holding
# ruff.exe.
#
#   scripts/windows-ruff.sh VERSION
#
# The cache is $ONRAMP_WINDOWS_RUFF_DIR, by default
# ${XDG_CACHE_HOME:-~/.cache}/ruff-onramp/windows-ruff. Exit status 75 when
# the package index cannot be reached (nothing downloaded), 1 when the
# download fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
version=${1:?usage: windows-ruff.sh VERSION}
pin=$root/tests/native-ruff/ruff-$version.txt
[ -f "$pin" ] || { echo "windows-ruff: $version is not pinned (no $pin)" >&2; exit 2; }
cache=${ONRAMP_WINDOWS_RUFF_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ruff-onramp/windows-ruff}
python=${PYTHON:-python3}
target=$cache/ruff-$version-win_amd64-$(sha256sum "$pin" | cut -c1-12)

# Tests that run at once download it one at a time.
mkdir -p "$cache"
exec 9> "$target.lock"
flock 9
if [ ! -f "$target/.complete" ]; then
  index="${PIP_INDEX_URL:-$("$python" -m pip config get global.index-url 2>/dev/null || echo https://pypi.org/simple)}"
  if ! "$python" -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1].rstrip("/") + "/pip/", timeout=30)' "$index" 2>/dev/null; then
    echo "windows-ruff: the package index $index cannot be reached, so ruff $version for Windows is not downloaded" >&2
    exit 75
  fi
  echo "windows-ruff: downloading ruff $version for win_amd64 into $target" >&2
  rm -rf "$target"
  mkdir -p "$target/wheel"
  "$python" -m pip download --quiet --disable-pip-version-check --require-hashes --no-deps --only-binary :all: \
    --platform win_amd64 --dest "$target/wheel" -r "$pin" >&2 ||
    { echo "windows-ruff: downloading ruff $version for win_amd64 failed" >&2; exit 1; }
  "$python" - "$target" "$version" <<'PYTHON' || { echo "windows-ruff: the wheel holds no ruff.exe" >&2; exit 1; }
import pathlib, sys, zipfile
target, version = pathlib.Path(sys.argv[1]), sys.argv[2]
(wheel,) = (target / "wheel").glob("*.whl")
with zipfile.ZipFile(wheel) as archive:
    (target / "ruff.exe").write_bytes(archive.read(f"ruff-{version}.data/scripts/ruff.exe"))
PYTHON
  rm -rf "$target/wheel"
  touch "$target/.complete"
fi
echo "$target"
