#!/bin/sh
# The tools cache of scripts/python-tools.sh, in a folder of its own, with a pin of one wheel
# from WHEELS (installed from there, no index asked): an environment is made once and then
# reused; one whose python no longer runs is made anew in its place; another interpreter gets
# an environment of its own. Prints one line when all hold.
# Usage: tools_cache.sh SOURCE_DIR WHEELS WORK
set -eu
source_dir=$1
wheels=$2
work=$3

fail() {
  echo "tools cache check: $*" >&2
  exit 1
}

wheel=$(find "$wheels" -name 'packaging-*.whl' | head -n 1)
[ -n "$wheel" ] || fail "no packaging wheel in $wheels"
version=$(basename "$wheel" | cut -d- -f2)
mkdir -p "$work"
pin=$work/pin.txt
printf 'packaging==%s \\\n    --hash=sha256:%s\n' "$version" "$(sha256sum "$wheel" | cut -d' ' -f1)" > "$pin"
ONRAMP_TOOLS_DIR=$work/cache PIP_NO_INDEX=1 PIP_FIND_LINKS=$wheels
export ONRAMP_TOOLS_DIR PIP_NO_INDEX PIP_FIND_LINKS

# tools [ARGS...]: scripts/python-tools.sh ARGS... $pin; its output in $work/bin, what it said
# on standard error in $work/said.
tools() {
  sh "$source_dir/scripts/python-tools.sh" "$@" "$pin" > "$work/bin" 2> "$work/said"
}

tools --installed && fail "--installed found an environment in an empty cache: $(cat "$work/bin")"
tools || fail "the first install failed: $(cat "$work/said")"
bin=$(cat "$work/bin")
grep -q '^python-tools: installing pin.txt' "$work/said" || fail "the first install did not say so: $(cat "$work/said")"
"$bin/python" -c 'import packaging' || fail "$bin/python cannot import what the pin installs"

tools || fail "the second run failed: $(cat "$work/said")"
[ "$(cat "$work/bin")" = "$bin" ] || fail "the second run gave $(cat "$work/bin"), not $bin"
[ ! -s "$work/said" ] || fail "the second run installed again: $(cat "$work/said")"
tools --installed && [ "$(cat "$work/bin")" = "$bin" ] || fail "--installed did not find $bin"

# The interpreter the environment was made with, gone: its python no longer runs.
ln -sf "$work/no-such-python" "$bin/python"
tools --installed && fail "--installed took an environment whose python does not run"
tools || fail "remaking the broken environment failed: $(cat "$work/said")"
[ "$(cat "$work/bin")" = "$bin" ] || fail "the broken environment was made anew as $(cat "$work/bin"), not $bin"
"$bin/python" -c 'import packaging' || fail "the environment made anew does not work"

# Another interpreter: the same python3 at another real path, as after an upgrade.
real=$("${PYTHON:-python3}" -c 'import os, sys; print(os.path.realpath(sys.executable))')
mkdir "$work/other"
cp "$real" "$work/other/python3"
PYTHON=$work/other/python3 tools || fail "the install with $work/other/python3 failed: $(cat "$work/said")"
other=$(cat "$work/bin")
[ "$other" != "$bin" ] || fail "another interpreter was given the environment of the first, $bin"
"$bin/python" -c 'import packaging' || fail "the install with another interpreter broke the first environment"
echo "tools cache check: made once, reused, made anew when broken, one per interpreter"
