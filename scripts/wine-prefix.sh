#!/bin/sh
# The wine prefix that the Windows tests run in, made when it is missing, and
# printed: $ONRAMP_WINE_PREFIX, by default
# ${XDG_CACHE_HOME:-~/.cache}/ruff-onramp/wine, never the user's ~/.wine.
# A 64-bit prefix (Debian's wine64 alone: no i386 packages), with
#   - bcryptprimitives.dll in its system32, built with the pinned zig from
#     tests/windows/bcryptprimitives.c: wine 8.0 lacks it, and ruff.exe
#     (Rust's standard library since 1.78) stops at once without it;
#   - no debugger started for a program that crashes (AeDebug), so that the
#     crash ends it with its exception code and nothing written, as on a
#     Windows without a debugger, instead of winedbg writing on its output;
#   - no Mono and no Gecko (WINEDLLOVERRIDES): wineboot would offer to
#     download them.
# Programs run in it with WINEPREFIX set to the folder printed:
#   WINEPREFIX=$(scripts/wine-prefix.sh) WINEDEBUG=-all wine PROGRAM.exe
# Exit status 75 when zig is not installed and the package index cannot be
# reached, 1 when wine is missing or a step fails.
#
#   scripts/wine-prefix.sh          make it when missing, and print its folder
#   scripts/wine-prefix.sh --path   print its folder only
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${ONRAMP_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/ruff-onramp/wine}
if [ "${1:-}" = --path ]; then
  echo "$prefix"
  exit 0
fi
say() { echo "wine-prefix: $*" >&2; }
command -v wine > /dev/null 2>&1 || { say "wine is not installed (scripts/ensure-test-deps.sh installs Debian's wine)"; exit 1; }
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stub=$prefix/drive_c/windows/system32/bcryptprimitives.dll
# The source's hash marks the built stub, so that a changed source is built again.
mark=$prefix/.stub-$(sha256sum "$root/tests/windows/bcryptprimitives.c" | cut -c1-12)

# Tests that run at once (the Windows tests, the wheels test) make it one at a time.
mkdir -p "$(dirname "$prefix")"
exec 9> "$prefix.lock"
flock 9
if [ ! -f "$mark" ] || [ ! -f "$stub" ]; then
  status=0
  tools=$(sh "$root/scripts/python-tools.sh" "$root/scripts/pins/wheel-tools.txt") || status=$?
  [ "$status" -eq 0 ] || exit "$status"
  zig=$("$tools/python" -c 'import os, ziglang; print(os.path.join(os.path.dirname(ziglang.__file__), "zig"))')
  export ZIG_GLOBAL_CACHE_DIR="${ZIG_GLOBAL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ruff-onramp/zig}"
  if [ ! -f "$prefix/system.reg" ]; then
    say "making the wine prefix $prefix"
    mkdir -p "$prefix"
    wineboot --init > "$prefix/wineboot.log" 2>&1 || { say "wineboot failed: $(tail -n 5 "$prefix/wineboot.log")"; exit 1; }
    wineserver --wait
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$zig" cc -target x86_64-windows-gnu -O2 -shared -o "$work/bcryptprimitives.dll" \
    "$root/tests/windows/bcryptprimitives.c" -lbcrypt || { say "zig could not build the stub DLL"; exit 1; }
  cp "$work/bcryptprimitives.dll" "$stub"
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f > /dev/null 2>&1 || true
  wineserver --wait
  rm -f "$prefix"/.stub-*
  touch "$mark"
fi
echo "$prefix"
