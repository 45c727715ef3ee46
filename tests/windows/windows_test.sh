#!/bin/sh
# The Windows build, cross-built by zig from the source tree into BUILD_ROOT/TARGET
# (a Release build, warnings as errors) and checked three ways:
#   suite    the Windows tree's own CTest suite (tests/windows/CMakeLists.txt)
#            under wine, in the test prefix of scripts/wine-prefix.sh, and
#            the program's standard output sent by this shell to ruff's
#            settings file (wine's handle for a Unix descriptor has no name):
#            refused as REFERENCE refuses it, byte for byte;
#   native   ruff-onramp.exe with ruff's own ruff.exe of the newest pinned
#            release (scripts/windows-ruff.sh), under wine, on the example
#            project and on a copy of the standard library: standard output,
#            standard error and exit status byte for byte those of REFERENCE
#            (the Linux build) with native ruff of the same release; with
#            ONRAMP_WINDOWS_PROGRAM set, that program (the wheels test's,
#            from the win_amd64 wheel) instead of this tree's build;
#   imports  the x86_64 and the aarch64 binaries, which import from KERNEL32
#            and the Universal C Runtime's api-ms-win-crt-* DLLs only, each
#            for its own machine (llvm-readobj-14; the aarch64 one cannot run
#            here).
# Without wine, zig (scripts/pins/wheel-tools.txt, from the package index),
# the Windows ruff or llvm-14 the test skips, and fails under CI=true.
# Usage: windows_test.sh suite|native|imports SOURCE_DIR BUILD_ROOT REFERENCE_BINARY
set -eu
[ $# -eq 4 ] || { echo "usage: windows_test.sh suite|native|imports SOURCE_DIR BUILD_ROOT REFERENCE_BINARY" >&2; exit 2; }
mode=$1
source_dir=$(cd "$2" && pwd)
build_root=$3
reference=$4
test_name=windows_$mode

fail() {
  echo "$test_name: $*" >&2
  exit 1
}
skip() {
  [ "${CI:-}" = true ] && fail "cannot run, and under CI=true that is a failure: $*"
  echo "$test_name: skipped, $*"
  exit 77
}

work=$(mktemp -d "${TMPDIR:-/tmp}/onramp-$test_name-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM

# zig from the pinned tools, installed when missing (the toolchain file finds it there).
status=0
sh "$source_dir/scripts/python-tools.sh" "$source_dir/scripts/pins/wheel-tools.txt" > /dev/null 2> "$work/tools.log" ||
  status=$?
[ "$status" -eq 75 ] && skip "the package index cannot be reached, and zig (scripts/pins/wheel-tools.txt) is not installed"
[ "$status" -eq 0 ] || fail "installing zig failed: $(cat "$work/tools.log")"

wine_prefix() {
  command -v wine > /dev/null 2>&1 || skip "needs Debian's wine (scripts/ensure-test-deps.sh installs it)"
  status=0
  prefix=$(sh "$source_dir/scripts/wine-prefix.sh" 2> "$work/prefix.log") || status=$?
  [ "$status" -eq 75 ] && skip "the package index cannot be reached, and zig is not installed"
  [ "$status" -eq 0 ] || fail "making the wine prefix failed: $(cat "$work/prefix.log")"
  export WINEPREFIX="$prefix" WINEDEBUG=-all
}

# Configures (once) and builds BUILD_ROOT/TARGET, $1 the zig target: the x86_64 build with its
# suite, to run under wine in the test prefix, the aarch64 build without (it cannot run here).
cross_build() {
  tree=$build_root/$1
  tests=OFF
  case $1 in x86_64-*) tests=ON ;; esac
  # CMake's install rules restore SOURCE_DATE_EPOCH to what it was; zig refuses an empty one.
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2> /dev/null || echo 0)}
  export SOURCE_DATE_EPOCH
  if [ ! -f "$tree/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/zig.cmake" \
      -DONRAMP_ZIG_TARGET="$1" -DCMAKE_BUILD_TYPE=Release -DONRAMP_WARNINGS_AS_ERRORS=ON -DONRAMP_BUILD_TESTS="$tests" \
      "-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$(sh "$source_dir/scripts/wine-prefix.sh" --path);WINEDEBUG=-all;wine" > "$work/configure.log" 2>&1 ||
      { rm -rf "$tree"; fail "configuring the $1 build failed: $(tail -n 30 "$work/configure.log")"; }
  fi
  cmake --build "$tree" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" > "$work/build.log" 2>&1 ||
    fail "the $1 build failed: $(grep -E 'error|Error' "$work/build.log" | head -n 30)"
}

case $mode in
  suite)
    wine_prefix
    cross_build x86_64-windows-gnu
    ctest --test-dir "$build_root/x86_64-windows-gnu" --output-on-failure || fail "the Windows suite failed under wine"
    program=$build_root/x86_64-windows-gnu/ruff-onramp.exe
    stand_in=Z:$(echo "$build_root/x86_64-windows-gnu/tests/windows/stand-in" | tr / '\\')
    mkdir "$work/project"
    # Each row: how the shell opens the file, and its name; a settings file of ruff's is refused.
    for row in 'empty ruff.toml' 'empty pyproject.toml' 'append .ruff.toml' 'append pyproject.toml' \
      'empty fragment.toml'; do
      how=${row% *}
      file=$work/project/${row#* }
      shown="> ${row#* }"
      [ "$how" = append ] && shown=">$shown"
      for side in linux windows; do
        echo 'line-length = 100' > "$file"
        set -- "$reference"
        [ "$side" = windows ] && set -- env WINEPATH="$stand_in" wine "$program"
        status=0
        if [ "$how" = append ]; then
          (cd "$work/project" && "$@" >> "$file" 2> "$work/$side.err") || status=$?
        else
          (cd "$work/project" && "$@" > "$file" 2> "$work/$side.err") || status=$?
        fi
        eval "${side}_status=$status"
        mv "$file" "$work/$side.file"
      done
      case $file in
        */fragment.toml)
          [ "$windows_status" -eq 0 ] || fail "ruff-onramp.exe $shown exited with $windows_status: $(cat "$work/windows.err")"
          grep -q '^\[tool.ruff\]$' "$work/windows.file" || fail "ruff-onramp.exe $shown wrote no fragment there"
          ;;
        *)
          [ "$windows_status" -eq 101 ] && [ "$linux_status" -eq 101 ] ||
            fail "$shown: the Linux build exited with $linux_status, ruff-onramp.exe with $windows_status"
          cmp -s "$work/linux.err" "$work/windows.err" ||
            fail "$shown: the messages differ: $(diff "$work/linux.err" "$work/windows.err" | head -n 20)"
          cmp -s "$work/linux.file" "$work/windows.file" || fail "$shown: the file was left otherwise than on Linux"
          ;;
      esac
      echo "$test_name: ruff-onramp.exe $shown: exit $windows_status, $(head -n 1 "$work/windows.err")"
    done
    ;;

  native)
    wine_prefix
    newest=$(sh "$source_dir/scripts/native-ruff.sh" --pins | tail -n 1)
    native=$(sh "$source_dir/scripts/native-ruff.sh" --bin "$newest") ||
      skip "native ruff $newest is not installed (scripts/native-ruff.sh installs it from the package index)"
    status=0
    windows_ruff=$(sh "$source_dir/scripts/windows-ruff.sh" "$newest" 2> "$work/ruff.log") || status=$?
    [ "$status" -eq 75 ] && skip "the package index cannot be reached, and ruff $newest for Windows is not downloaded"
    [ "$status" -eq 0 ] || fail "downloading ruff $newest for Windows failed: $(cat "$work/ruff.log")"
    # The program of the win_amd64 wheel when the wheels test gives it, else this tree's build.
    program=${ONRAMP_WINDOWS_PROGRAM:-}
    if [ -z "$program" ]; then
      cross_build x86_64-windows-gnu
      program=$build_root/x86_64-windows-gnu/ruff-onramp.exe
    fi
    # Windows' PATH under wine is the prefix's own with WINEPATH before it: ruff.exe is the only ruff.
    windows_path=Z:$(echo "$windows_ruff" | tr / '\\')

    # The standard library as a project, with settings of its own so that nothing above it counts.
    mkdir "$work/stdlib"
    tar -C /usr/lib/python3.11 --exclude=__pycache__ --exclude=site-packages --exclude=dist-packages -cf - . |
      tar -C "$work/stdlib" -xf -
    : > "$work/stdlib/ruff.toml"
    for project in "$source_dir/examples/legacy-app" "$work/stdlib"; do
      linux=0
      (cd "$project" && RUFF_NO_CACHE=true PATH="$native:/usr/bin:/bin" "$reference" > "$work/linux.out" 2> "$work/linux.err") ||
        linux=$?
      windows=0
      (cd "$project" && RUFF_NO_CACHE=true WINEPATH="$windows_path" wine "$program" > "$work/windows.out" \
        2> "$work/windows.err") || windows=$?
      [ "$linux" -eq "$windows" ] || fail "on $project the Linux build exited with $linux, the Windows one with $windows"
      cmp -s "$work/linux.out" "$work/windows.out" ||
        fail "on $project the fragments differ: $(diff "$work/linux.out" "$work/windows.out" | head -n 20)"
      cmp -s "$work/linux.err" "$work/windows.err" ||
        fail "on $project the summaries differ: $(diff "$work/linux.err" "$work/windows.err" | head -n 20)"
      grep -q "^This project has" "$work/windows.err" || fail "on $project no summary: $(cat "$work/windows.err")"
      echo "$test_name: $project: the same $(wc -l < "$work/windows.out") lines of fragment and summary"
    done
    ;;

  imports)
    readobj=$(command -v llvm-readobj-14) || skip "needs Debian's llvm-14 (llvm-readobj-14)"
    for target in x86_64-windows-gnu aarch64-windows-gnu; do
      cross_build "$target"
      binary=$build_root/$target/ruff-onramp.exe
      "$readobj" --file-headers --coff-imports "$binary" > "$work/readobj" 2>&1 || fail "llvm-readobj cannot read $binary"
      case $target in
        x86_64-*) machine=IMAGE_FILE_MACHINE_AMD64 ;;
        aarch64-*) machine=IMAGE_FILE_MACHINE_ARM64 ;;
      esac
      grep -q "Machine: $machine" "$work/readobj" || fail "$binary is not for $machine: $(grep Machine "$work/readobj")"
      sed -n 's/^ *Name: \(.*\.dll\)$/\1/Ip' "$work/readobj" | sort -u > "$work/dlls"
      [ -s "$work/dlls" ] || fail "$binary imports no DLL at all: $(head -n 40 "$work/readobj")"
      others=$(grep -v -i -x -e 'KERNEL32\.dll' -e 'api-ms-win-crt-[a-z0-9-]*\.dll' "$work/dlls" || true)
      [ -z "$others" ] || fail "$binary imports more than KERNEL32 and the UCRT: $others"
      echo "$test_name: $target imports $(tr '\n' ' ' < "$work/dlls")"
    done
    ;;

  *) echo "usage: windows_test.sh suite|native|imports SOURCE_DIR BUILD_ROOT REFERENCE_BINARY" >&2; exit 2 ;;
esac
