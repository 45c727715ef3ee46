#!/bin/sh
# Installs ruff-onramp from a copy of the checkout the ways users do, each into a temporary
# place: pipx, uv tool, uvx, pip from the checkout and pip from the sdist, each into a fresh
# venv. Each installed program must print what the built one prints, on a project with a
# stand-in ruff and on the example project with native ruff; each is then uninstalled and must
# leave nothing behind, neither where it was installed nor in the checkout, which building the
# sdist and each install must leave as it was (the build runs in a temporary folder). pipx and uv
# come pinned from the package index (scripts/pins/channel-tools.txt), and so does the build
# backend that every install builds with (scripts/pins/build-backend.txt), kept as wheels in the
# tools cache: the installs find it there and ask no index. So with the tools cached the test
# needs no network; without them and the index it skips, and fails under CI=true. That cache
# itself is checked first (tools_cache.sh).
# Usage: channels_test.sh SOURCE_DIR VERSION REFERENCE_BINARY
set -eu
test_name=channels_test
. "$(dirname "$0")/common.sh"
common_init "$@"

# pinned VARIABLE WHAT ARGS...: the folder that scripts/python-tools.sh ARGS... gives, in VARIABLE;
# skips when the package index is needed and cannot be reached.
pinned() {
  variable=$1
  what=$2
  shift 2
  status=0
  found=$(sh "$source_dir/scripts/python-tools.sh" "$@" 2> "$work/tools.log") || status=$?
  [ "$status" -eq 75 ] && skip_without_index "$what"
  [ "$status" -eq 0 ] || fail "installing $what failed: $(tail -n 20 "$work/tools.log")"
  eval "$variable=\$found"
}
pinned tools "pipx and uv (scripts/pins/channel-tools.txt)" "$source_dir/scripts/pins/channel-tools.txt"
pinned backend "the build backend (scripts/pins/build-backend.txt)" --wheels "$source_dir/scripts/pins/build-backend.txt"
# The cache those come from: reused, made anew when broken, one per interpreter.
sh "$source_dir/tests/package/tools_cache.sh" "$source_dir" "$backend" "$work/tools-cache" ||
  fail "scripts/python-tools.sh does not keep its cache as it should"
newest=$(sh "$source_dir/scripts/native-ruff.sh" --pins | tail -n 1)
native=$(sh "$source_dir/scripts/native-ruff.sh" --bin "$newest") ||
  skip "native ruff $newest is not installed (scripts/native-ruff.sh installs it from the package index)"

copy_source "$work/source"
example=$work/source/examples/legacy-app
# The checkout's files and folders with their checksums; ruff's cache, which the runs on the
# example project write, left out.
checkout_state() {
  (cd "$work/source" && find . -name .ruff_cache -prune -o -type d -print -o -type f -exec cksum {} +) | LC_ALL=C sort
}
checkout_state > "$work/checkout-state"
# checkout_unchanged WHAT: fails when WHAT left the checkout other than it was.
checkout_unchanged() {
  checkout_state > "$work/checkout-now"
  cmp -s "$work/checkout-state" "$work/checkout-now" ||
    fail "$1 left the checkout changed: $(diff "$work/checkout-state" "$work/checkout-now" | grep '^[<>]' | head -n 5)"
}
(cd "$example" && PATH="$native:/usr/bin:/bin" "$reference" > "$work/example-expected" 2> /dev/null) ||
  fail "the reference $reference fails on the example project"

# Everything the tools write goes under $work/home.
home=$work/home
PIPX_HOME=$home/pipx PIPX_BIN_DIR=$home/bin PIPX_MAN_DIR=$home/man
UV_TOOL_DIR=$home/uv-tools UV_TOOL_BIN_DIR=$home/bin UV_CACHE_DIR=$home/uv-cache UV_PYTHON_DOWNLOADS=never
XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export PIPX_HOME PIPX_BIN_DIR PIPX_MAN_DIR UV_TOOL_DIR UV_TOOL_BIN_DIR UV_CACHE_DIR UV_PYTHON_DOWNLOADS
export XDG_DATA_HOME XDG_CACHE_HOME
# Every build of ruff-onramp gets its build backend from the pinned wheels, and no index is asked.
PIP_NO_INDEX=1 PIP_FIND_LINKS=$backend UV_OFFLINE=1 UV_FIND_LINKS=$backend
export PIP_NO_INDEX PIP_FIND_LINKS UV_OFFLINE UV_FIND_LINKS
python=$(command -v python3)

# The sdist, as uv builds it; its name is the normalized one (PEP 625).
"$tools/uv" build --sdist --out-dir "$work/dist" "$work/source" > "$work/sdist.log" 2>&1 ||
  fail "uv build --sdist failed: $(tail -n 20 "$work/sdist.log")"
sdist=$work/dist/ruff_onramp-$version.tar.gz
[ -f "$sdist" ] || fail "no $(basename "$sdist") among: $(ls "$work/dist")"
checkout_unchanged "uv build --sdist"

# Each channel: install (output in $work/log), the installed program (empty: run through uvx),
# its man page (empty: none is installed), uninstall.
install_pipx() { "$tools/pipx" install --python "$python" "$work/source"; }
program_pipx() { echo "$home/bin/ruff-onramp"; }
man_pipx() { echo "$home/man"; }
uninstall_pipx() { "$tools/pipx" uninstall ruff-onramp; }

install_uv_tool() { "$tools/uv" tool install --python "$python" "$work/source"; }
program_uv_tool() { echo "$home/bin/ruff-onramp"; }
man_uv_tool() { :; }
uninstall_uv_tool() { "$tools/uv" tool uninstall ruff-onramp; }

# uvx builds and caches on its first run, with the stand-in ruff here; what it cached of
# ruff-onramp alone is removed afterwards.
install_uvx() {
  (cd "$work/project" && PATH="$work/stand-in:$PATH" "$tools/uvx" --python "$python" --from "$work/source" ruff-onramp) \
    > /dev/null
}
program_uvx() { :; }
man_uvx() { :; }
uninstall_uvx() { "$tools/uv" cache clean ruff-onramp && "$tools/uv" cache prune; }

install_pip_checkout() { "$python" -m venv "$home/venv" && "$home/venv/bin/python" -m pip install "$work/source"; }
program_pip_checkout() { echo "$home/venv/bin/ruff-onramp"; }
man_pip_checkout() { echo "$home/venv/share/man"; }
uninstall_pip_checkout() { "$home/venv/bin/python" -m pip uninstall -y ruff-onramp; }

install_pip_sdist() { "$python" -m venv "$home/venv" && "$home/venv/bin/python" -m pip install "$sdist"; }
program_pip_sdist() { echo "$home/venv/bin/ruff-onramp"; }
man_pip_sdist() { echo "$home/venv/share/man"; }
uninstall_pip_sdist() { "$home/venv/bin/python" -m pip uninstall -y ruff-onramp; }

for channel in pipx uv_tool uvx pip_checkout pip_sdist; do
  rm -rf "$home"
  mkdir -p "$home"
  "install_$channel" > "$work/log" 2>&1 || fail "$channel: install failed: $(tail -n 30 "$work/log")"
  program=$("program_$channel")
  if [ -n "$program" ]; then
    [ -x "$program" ] || fail "$channel: no $program after the install: $(tail -n 30 "$work/log")"
    check_runs "$program"
    (cd "$example" && PATH="$native:/usr/bin:/bin" "$program" > "$work/example-out" 2> /dev/null) ||
      fail "$channel: $program fails on the example project"
  else
    # uvx runs the program itself, in the project it is started in.
    (cd "$work/project" && PATH="$work/stand-in:/usr/bin:/bin" "$tools/uvx" --python "$python" \
      --from "$work/source" ruff-onramp > "$work/out" 2> "$work/err") || fail "$channel: uvx ruff-onramp failed"
    cmp -s "$work/out" "$work/expected-fragment" || fail "$channel: uvx ruff-onramp printed: $(cat "$work/out")"
    (cd "$example" && PATH="$native:/usr/bin:/bin" "$tools/uvx" --python "$python" --from "$work/source" \
      ruff-onramp > "$work/example-out" 2> /dev/null) || fail "$channel: uvx ruff-onramp fails on the example project"
  fi
  cmp -s "$work/example-out" "$work/example-expected" ||
    fail "$channel: on the example project it printed: $(cat "$work/example-out")"
  manpath=$("man_$channel")
  if [ -n "$manpath" ]; then
    MANPATH=$manpath man -w ruff-onramp > /dev/null 2>&1 || fail "$channel: man finds no ruff-onramp page in $manpath"
  fi
  "uninstall_$channel" > "$work/log" 2>&1 || fail "$channel: uninstall failed: $(tail -n 30 "$work/log")"
  # Nothing of ruff-onramp may be left where it was installed: no program, no man page, no
  # environment. The build caches of pipx and uv are theirs to keep, but for uvx, whose cache is
  # all it installs: after `uv cache clean ruff-onramp` and `uv cache prune`, which forget it and
  # leave the rest of the cache (the first alone keeps uvx's unpacked environment), nothing of it
  # may be left there either. (pipx keeps an empty lock file per environment name.)
  if [ "$channel" = uvx ]; then
    left=$(find "$home" -name '*ruff*onramp*' -print 2> /dev/null | head -n 5)
  else
    left=$(find "$home" \( -path "$home/uv-cache" -o -path "$home/cache" \) -prune -o \
      -name '*ruff*onramp*' ! -name '.ruff-onramp.lock' -print 2> /dev/null | head -n 5)
  fi
  [ -z "$left" ] || fail "$channel: the uninstall left $left"
  checkout_unchanged "$channel"
  echo "$channel: installs, runs and uninstalls"
done

echo "channels test: pipx, uv tool, uvx, pip from the checkout and from $(basename "$sdist") install ruff-onramp $version, run it and remove it, and leave the checkout as it was"
