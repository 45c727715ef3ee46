#!/bin/sh
# Builds the sdist and one wheel per system and processor that ruff has
# wheels for into OUTDIR: Linux with glibc 2.17 and newer (manylinux) and
# with musl (musllinux), Windows, and macOS, each on x86_64 and aarch64, each
# binary cross-compiled by zig (cmake/toolchains/zig.cmake) through
# scikit-build-core, from the unpacked sdist, so that a file the build needs
# and the sdist lacks fails here. The targets build side by side, all from
# the one sdist.
#
#   scripts/build-wheels.sh OUTDIR [TARGET...]
#   scripts/build-wheels.sh --targets     print the default targets, one a line
#
# TARGET is a zig target triple; by default x86_64-linux-gnu.2.17,
# aarch64-linux-gnu.2.17, x86_64-linux-musl, aarch64-linux-musl,
# x86_64-windows-gnu, aarch64-windows-gnu, aarch64-macos.11.0 and
# x86_64-macos.10.15.
#
# A Linux wheel's platform tag is the one `auditwheel show` finds for it: the
# build tags it only with its processor and, for musl, its C library (which
# auditwheel cannot tell from a static binary), and the tag auditwheel gives
# replaces that in the file name and the WHEEL file. auditwheel knows only
# Linux: the Windows and macOS wheels get the tags ruff's own wheels have for
# the same systems (platform_tag below), macOS's from the release in the
# triple, the oldest the binary runs on. x86_64 macOS builds for 10.15, not
# ruff's 10.12: below 10.15 zig's libc++ imports aligned_alloc (10.15) and
# utimensat (10.13) weakly, as null functions on older releases.
#
# zig, auditwheel, build and scikit-build-core come from the package index,
# pinned with hashes in scripts/pins/wheel-tools.txt (scripts/pin-requirements.py
# writes it), into a virtual environment in the tools cache
# (scripts/python-tools.sh), installed the first time only. zig keeps what it
# builds for each target (its C++ runtime above all) in
# $ZIG_GLOBAL_CACHE_DIR, by default ${XDG_CACHE_HOME:-~/.cache}/ruff-onramp/zig,
# so that later runs reuse it. Exit status 75 when the tools are not
# installed yet and the package index cannot be reached.
# The .deb and `cmake --install` need none of this.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
default_targets="x86_64-linux-gnu.2.17 aarch64-linux-gnu.2.17 x86_64-linux-musl aarch64-linux-musl
  x86_64-windows-gnu aarch64-windows-gnu aarch64-macos.11.0 x86_64-macos.10.15"
if [ "${1:-}" = --targets ]; then
  printf '%s\n' $default_targets
  exit 0
fi
[ $# -ge 1 ] || { echo "usage: scripts/build-wheels.sh OUTDIR [TARGET...] | --targets" >&2; exit 2; }
outdir=$1
shift
targets=${*:-$default_targets}

say() {
  echo "build-wheels: $*" >&2
}

status=0
tools=$(sh "$root/scripts/python-tools.sh" "$root/scripts/pins/wheel-tools.txt") || status=$?
if [ "$status" -eq 75 ]; then
  say "the package index cannot be reached, so zig and auditwheel (scripts/pins/wheel-tools.txt) are not installed"
  exit 75
fi
[ "$status" -eq 0 ] || { say "installing scripts/pins/wheel-tools.txt failed"; exit 1; }
python=$tools/python
zig=$("$python" -c 'import os, ziglang; print(os.path.join(os.path.dirname(ziglang.__file__), "zig"))')

ZIG_GLOBAL_CACHE_DIR=${ZIG_GLOBAL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ruff-onramp/zig}
ZIG_LOCAL_CACHE_DIR=${ZIG_LOCAL_CACHE_DIR:-$ZIG_GLOBAL_CACHE_DIR}
export ZIG_GLOBAL_CACHE_DIR ZIG_LOCAL_CACHE_DIR

# The builds running, each in a session of its own (setsid), so that on the way out
# the whole of each one, zig and all, can be stopped.
running=""
work=$(mktemp -d "${TMPDIR:-/tmp}/onramp-wheels-XXXXXX")
trap 'for job in $running; do kill -TERM -- "-$job" 2> /dev/null || true; done; wait; rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL
# Archive times from the commit, so that rebuilding a commit gives the same files.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch=$(git -C "$root" log -1 --format=%ct 2> /dev/null); then
  SOURCE_DATE_EPOCH=$epoch
  export SOURCE_DATE_EPOCH
fi

"$python" -m build --sdist --no-isolation --outdir "$work/dist" "$root" > "$work/sdist.log" 2>&1 ||
  { say "building the sdist failed:"; tail -n 30 "$work/sdist.log" >&2; exit 1; }
sdist=$(find "$work/dist" -maxdepth 1 -name '*.tar.gz')
mkdir "$work/source"
tar -C "$work/source" -xzf "$sdist"
source=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d)
cp "$sdist" "$outdir/"
say "$(basename "$sdist")"

# The platform tag of a target's wheel, for the systems auditwheel does not
# know: ruff's own (ruff 0.17.7's wheels are win_amd64, win_arm64,
# macosx_11_0_arm64 and macosx_10_12_x86_64), macOS's release from the triple.
platform_tag() {
  case $1 in
    x86_64-windows-gnu) echo win_amd64 ;;
    aarch64-windows-gnu) echo win_arm64 ;;
    x86_64-macos.[0-9]*.[0-9]* | aarch64-macos.[0-9]*.[0-9]*)
      release=${1#*-macos.}
      case $1 in x86_64-*) mac_arch=x86_64 ;; *) mac_arch=arm64 ;; esac
      echo "macosx_${release%%.*}_${release#*.}_$mac_arch"
      ;;
    *) return 1 ;;
  esac
}

# What the build says of a target's platform: for Linux, for auditwheel to
# read, the processor, and musllinux_* for a musl build (any version:
# auditwheel takes only the C library from it); else the final tag.
placeholder() {
  case $1 in
    *-linux-gnu*) echo "linux-${1%%-*}" ;;
    *-linux-musl) echo "musllinux_1_1_${1%%-*}" ;;
    *) platform_tag "$1" ;;
  esac
}
for target in $targets; do
  placeholder "$target" > /dev/null || { say "unknown target $target"; exit 2; }
done

# Every wheel at once: each build is mostly one zig process at a time (the
# C++ runtime for its target, then the compiles), so side by side they use the cores.
for target in $targets; do
  mkdir -p "$work/wheel/$target"
  _PYTHON_HOST_PLATFORM=$(placeholder "$target") setsid -w "$python" -m build --wheel --no-isolation \
    --outdir "$work/wheel/$target" -Cbuild-dir="$work/build/$target" \
    -Ccmake.define.CMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/zig.cmake" \
    -Ccmake.define.ONRAMP_ZIG_TARGET="$target" -Ccmake.define.ONRAMP_ZIG="$zig" \
    "$source" > "$work/$target.log" 2>&1 < /dev/null &
  running="$running $!"
  echo "$!" > "$work/$target.pid"
done
failed=""
for target in $targets; do
  wait "$(cat "$work/$target.pid")" || failed="$failed $target"
done
running=""
for target in $failed; do
  say "building the wheel for $target failed:"
  tail -n 40 "$work/$target.log" >&2
done
[ -z "$failed" ] || exit 1

for target in $targets; do
  arch=${target%%-*}
  built=$(find "$work/wheel/$target" -name '*.whl')

  if tag=$(platform_tag "$target"); then
    how="the tag of its system and processor"
  else
    "$tools/auditwheel" show --json "$built" > "$work/$target.json" 2> "$work/$target.auditwheel.log" ||
      { say "auditwheel show failed on $(basename "$built"):"; cat "$work/$target.auditwheel.log" >&2; exit 1; }
    tag=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["overall_tag"])' "$work/$target.json")
    case $tag in
      manylinux_*_"$arch" | musllinux_*_"$arch") ;;
      *)
        say "auditwheel finds $(basename "$built") fit for no Linux but its own ($tag):"
        "$tools/auditwheel" show "$built" >&2 || true
        exit 1
        ;;
    esac
    how="auditwheel show: $tag"
  fi
  case $built in
    *-"$tag".whl) ;;
    # wheel tags writes the retagged wheel beside the old one and removes that.
    *) "$python" -m wheel tags --remove --platform-tag "$tag" "$built" > /dev/null ;;
  esac
  wheel=$(find "$work/wheel/$target" -name "*-$tag.whl")
  [ -n "$wheel" ] || { say "wheel tags left no *-$tag.whl for $target"; exit 1; }
  cp "$wheel" "$outdir/"
  say "$(basename "$wheel") ($how)"
done
