# Sourced by the install and package tests: a temporary work folder removed on exit, a copy of
# the source tree to build in (so that no build leaves files in the tree), a project with a
# stand-in ruff, and the check that an installed ruff-onramp prints the expected fragment.
# Needs: test_name set, then common_init SOURCE_DIR VERSION REFERENCE, where REFERENCE is the
# ruff-onramp the build made: what it prints is what every installed one must print.

python=/usr/bin/python3

fail() {
  echo "$test_name: $*" >&2
  exit 1
}

# A test that cannot run here: one line saying why, and exit status 77, which tells CTest the
# test was skipped (SKIP_RETURN_CODE). Under CI=true, where every test must run, it fails instead.
skip() {
  [ "${CI:-}" = true ] && fail "cannot run, and under CI=true that is a failure: $*"
  echo "$test_name: skipped, $*" >&2
  exit 77
}

skip_without() {
  skip "needs the Debian packages $*"
}

skip_without_index() {
  skip "the package index cannot be reached: $*"
}

common_init() {
  [ $# -eq 3 ] || { echo "usage: $test_name.sh SOURCE_DIR VERSION REFERENCE_BINARY" >&2; exit 2; }
  source_dir=$(cd "$1" && pwd)
  version=$2
  reference=$3
  work=$(mktemp -d "${TMPDIR:-/tmp}/onramp-$test_name-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 1' HUP INT TERM
  # Everything pip, pipx, uv and the build write goes under $work: temporary files, no wheel
  # cache.
  mkdir "$work/tmp"
  TMPDIR=$work/tmp
  PIP_NO_CACHE_DIR=1
  PIP_DISABLE_PIP_VERSION_CHECK=1
  CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
  export TMPDIR PIP_NO_CACHE_DIR PIP_DISABLE_PIP_VERSION_CHECK CMAKE_BUILD_PARALLEL_LEVEL

  # A project whose ruff reports one bugbear problem.
  mkdir "$work/project"
  sh "$source_dir/tests/stand-in-ruff.sh" "$work/stand-in" script "echo '[{\"code\": \"B006\"}]'"
  (cd "$work/project" && PATH="$work/stand-in:/usr/bin:/bin" "$reference" > "$work/expected-fragment" 2> /dev/null) ||
    fail "the reference $reference exited with status $?"
  grep -q '^  "B", ' "$work/expected-fragment" || fail "the reference $reference printed: $(cat "$work/expected-fragment")"
}

# Copies the source tree to DEST: in a git checkout the files git tracks or would track (the
# working copies, without ignored build folders), else the whole tree but its build folders.
copy_source() {
  mkdir "$1"
  if git -C "$source_dir" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
      tar -C "$source_dir" --null --ignore-failed-read -T - -cf - | tar -C "$1" -xf -
  else
    tar -C "$source_dir" --exclude='./build*' --exclude='./dist' --exclude='./*.egg-info' -cf - . |
      tar -C "$1" -xf -
  fi
  [ -f "$1/pyproject.toml" ] || fail "no pyproject.toml in the copy of $source_dir"
}

# Runs an installed ruff-onramp in the project, with only the stand-in ruff and the system's
# folders on PATH, and checks its status, what it prints and its summary.
check_runs() {
  (cd "$work/project" && PATH="$work/stand-in:/usr/bin:/bin" "$1" > "$work/out" 2> "$work/err") ||
    fail "$1 exited with status $?: $(cat "$work/err")"
  cmp -s "$work/out" "$work/expected-fragment" || fail "$1 printed: $(cat "$work/out")"
  grep -q "^This project has 1 problems" "$work/err" || fail "$1 summarised: $(cat "$work/err")"
}
