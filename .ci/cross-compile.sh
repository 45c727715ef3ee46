#!/bin/sh
# Compiles the whole tree for each Windows and macOS target of the wheels
# (scripts/build-wheels.sh --targets) with the pinned zig, warnings as
# errors, so that a change that breaks the source build there (`pip install .`
# on Windows or macOS) fails here, where neither system runs. For each target:
# the program, every library and the catalogue writer, configured, compiled
# and linked as the wheel's build does, tests and all where the tree builds
# them for that system (Windows: tests/windows/); and each source of the test
# tree and the fuzz targets that BUILD_DIR (the native build with the tests,
# as scripts/test.sh configures it) compiles, with that build's definitions
# and the target's flags, where the system has what they use (macOS: all of
# them; bench/ is left out, Google Benchmark's macros are a newer clang's
# pedantic warning). Nothing is run. Keeps going after an error and names
# every target and source that failed.
#   sh .ci/cross-compile.sh BUILD_DIR [TARGET...]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
[ $# -ge 1 ] || { echo "usage: .ci/cross-compile.sh BUILD_DIR [TARGET...]" >&2; exit 2; }
native=$(cd "$1" && pwd)
shift
[ -f "$native/compile_commands.json" ] || { echo "cross-compile: no compile_commands.json in $native" >&2; exit 2; }
targets=${*:-$(sh scripts/build-wheels.sh --targets | grep -v -- '-linux-')}

say() {
  echo "cross-compile: $*" >&2
}

tools=$(sh scripts/python-tools.sh scripts/pins/wheel-tools.txt) || { say "installing scripts/pins/wheel-tools.txt failed"; exit 1; }
zig=$("$tools/python" -c 'import os, ziglang; print(os.path.join(os.path.dirname(ziglang.__file__), "zig"))')
ZIG_GLOBAL_CACHE_DIR=${ZIG_GLOBAL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ruff-onramp/zig}
ZIG_LOCAL_CACHE_DIR=${ZIG_LOCAL_CACHE_DIR:-$ZIG_GLOBAL_CACHE_DIR}
export ZIG_GLOBAL_CACHE_DIR ZIG_LOCAL_CACHE_DIR
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/onramp-cross-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM

# GoogleTest's headers alone on the include path, as the top CMakeLists.txt
# does with Boost's: /usr/include holds the build machine's C library, which
# must not stand in for the target's.
mkdir "$work/headers"
for dir in gtest gmock; do
  ln -s "/usr/include/$dir" "$work/headers/$dir"
done

failed=""
for target in $targets; do
  build=$work/$target
  case $target in
    *-windows-*) tests=$([ -f tests/windows/CMakeLists.txt ] && echo ON || echo OFF) ;;
    *) tests=OFF ;;
  esac
  # Ninja compiles every source whose own inputs are there, past a library that failed; make
  # -k stops at the targets that depend on one.
  if command -v ninja > /dev/null; then
    generator=Ninja keep_going="-k 0"
  else
    generator="Unix Makefiles" keep_going=-k
  fi
  if ! cmake -G "$generator" -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DONRAMP_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/zig.cmake" -DONRAMP_ZIG_TARGET="$target" -DONRAMP_ZIG="$zig" \
    -DONRAMP_BUILD_TESTS="$tests" > "$work/$target.log" 2>&1; then
    say "$target: configuring failed:"
    tail -n 30 "$work/$target.log" >&2
    failed="$failed $target"
    continue
  fi
  # shellcheck disable=SC2086 # keep_going is one or two words
  if ! cmake --build "$build" -j "$jobs" --target all onramp-catalogue -- $keep_going >> "$work/$target.log" 2>&1; then
    say "$target: the build failed:"
    grep -E 'error:|^FAILED:' "$work/$target.log" | sort -u | head -n 40 >&2
    failed="$failed $target"
  else
    say "$target: the program, its libraries and the catalogue writer build$([ "$tests" = ON ] && echo ", and the tests")"
  fi

  case $target in
    *-macos.*) ;;
    *) continue ;;
  esac
  # The test tree's sources, each compiled as BUILD_DIR compiles it (its -D and the tree's own
  # -I) with the flags the target's build gives src/report.cpp. Debian's GoogleTest 1.12 uses
  # FLT_MAX without <cfloat>, which libc++ does not include for it; later releases include it.
  if ! "$tools/python" - "$native/compile_commands.json" "$build/compile_commands.json" "$root" \
    "$work/headers" "$jobs" "$work/$target.tests.log" <<'PYTHON'; then
import concurrent.futures, json, os, re, shlex, subprocess, sys
native_db, target_db, root, headers, jobs, log = sys.argv[1:]
report = next(entry for entry in json.load(open(target_db)) if entry["file"].endswith("/src/report.cpp"))
words = shlex.split(report["command"])
flags = []
for index, word in enumerate(words):
    if word in ("-o", "-c") or words[index - 1] in ("-o", "-c"):
        continue
    flags.append(word)
flags += ["-isystem", headers, "-include", "cfloat"]
# BUILD_DIR may be the build of another checkout: its sources name this tree's files.
cache = open(os.path.join(os.path.dirname(native_db), "CMakeCache.txt")).read()
native_root = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache, re.M).group(1)
sources = []
for entry in json.load(open(native_db)):
    name = os.path.relpath(entry["file"], native_root)
    if not name.startswith(("tests/", "fuzz/")):
        continue
    own = []
    for word in shlex.split(entry["command"]):
        if word.startswith("-D"):
            own.append(word)
        elif word.startswith("-I") and os.path.abspath(word[2:]).startswith(native_root + "/"):
            own.append("-I" + os.path.join(root, os.path.relpath(word[2:], native_root)))
    # Each object a file of its own: given -o /dev/null, zig writes the object into the
    # current folder instead.
    objects = log + ".objects"
    os.makedirs(objects, exist_ok=True)
    target = os.path.join(objects, f"{len(sources)}.o")
    sources.append((name, tuple(flags + own + ["-c", "-o", target, os.path.join(root, name)])))
if not sources:
    sys.exit(f"{native_db} compiles no source of tests/ or fuzz/: configure it with ONRAMP_BUILD_TESTS=ON")

def compile_one(source):
    name, command = source
    result = subprocess.run(command, capture_output=True, text=True)
    return name, result.returncode, result.stderr

failures = False
with open(log, "w") as out, concurrent.futures.ThreadPoolExecutor(int(jobs)) as pool:
    for name, status, errors in pool.map(compile_one, sorted(set(sources))):
        if status != 0:
            failures = True
            print(f"{name}:", file=sys.stderr)
            print("\n".join([line for line in errors.splitlines() if "error" in line][:10]), file=sys.stderr)
        out.write(f"{name}: {'compiles' if status == 0 else 'fails'}\n")
sys.exit(1 if failures else 0)
PYTHON
    say "$target: sources of the test tree failed to compile"
    failed="$failed $target(tests)"
  else
    say "$target: the test tree's sources compile"
  fi
done

[ -z "$failed" ] || { say "failed:$failed"; exit 1; }
say "every target compiles:" $targets
