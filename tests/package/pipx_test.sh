#!/bin/sh
# Installs ruff-onramp from the checkout with Debian's pipx, offline, into a temporary
# PIPX_HOME, runs it and uninstalls it.
# Usage: pipx_test.sh SOURCE_DIR VERSION (VERSION: CMake's PROJECT_VERSION)
set -eu
test_name=pipx_test
. "$(dirname "$0")/common.sh"
common_init "$@"
wheels=/usr/share/python-wheels
"$python" -c 'import pipx, venv' 2> /dev/null || skip_without pipx python3-venv
for wheel_of in setuptools wheel; do
  ls "$wheels/$wheel_of"-*.whl > /dev/null 2>&1 || skip_without "python3-$wheel_of-whl"
done

copy_source "$work/source"
# pip, run by pipx, sets up its build environment from the wheels Debian ships, as it would
# from a package index.
PIP_FIND_LINKS=$wheels
PIPX_HOME=$work/pipx-home
PIPX_BIN_DIR=$work/pipx-bin
PIPX_MAN_DIR=$work/pipx-man
export PIP_FIND_LINKS PIPX_HOME PIPX_BIN_DIR PIPX_MAN_DIR

"$python" -m pipx install --python "$python" "$work/source" > "$work/pipx.log" 2>&1 ||
  fail "pipx install failed: $(tail -n 40 "$work/pipx.log")"
[ -x "$PIPX_BIN_DIR/ruff-onramp" ] || fail "pipx put no ruff-onramp into PIPX_BIN_DIR: $(cat "$work/pipx.log")"
"$python" -m pipx list --short > "$work/pipx-list" 2>&1 || fail "pipx list failed: $(cat "$work/pipx-list")"
grep -qx "ruff-onramp $version" "$work/pipx-list" || fail "pipx lists: $(cat "$work/pipx-list")"
check_runs "$PIPX_BIN_DIR/ruff-onramp"

"$python" -m pipx uninstall ruff-onramp > "$work/pipx.log" 2>&1 || fail "pipx uninstall failed: $(cat "$work/pipx.log")"
[ ! -e "$PIPX_BIN_DIR/ruff-onramp" ] && [ ! -L "$PIPX_BIN_DIR/ruff-onramp" ] ||
  fail "pipx uninstall left ruff-onramp in PIPX_BIN_DIR"

echo "pipx test: pipx installs ruff-onramp $version from the checkout, runs and uninstalls it"
