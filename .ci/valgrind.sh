#!/bin/sh
# Runs the built program under valgrind, with a stand-in ruff on PATH, for a
# success, a failure to read ruff's JSON and a missing ruff. Each run must
# end with its usual status, no memory error, no leak (definite, indirect or
# possible; a failing run exits through std::exit with its message's strings
# still on the stack, which valgrind counts as reachable, not lost), and no
# descriptor open at exit but the three standard ones.
#
# Under valgrind, posix_spawn's clone of the parent's memory becomes a plain
# fork, so an exec that fails would not be reported back to the parent; the
# missing-ruff run starts nothing (the search of PATH finds no ruff), so it
# fails with "failed to execute process" all the same. The forked child's own
# report is silenced.
# Usage: valgrind.sh PATH/TO/ruff-onramp
set -eu
binary=$(realpath "$1")
stand_in="$(cd "$(dirname "$0")/.." && pwd)/tests/stand-in-ruff.sh"
valgrind=$(command -v valgrind)
bash=$(command -v bash)
work=$(mktemp -d "${TMPDIR:-/tmp}/onramp-valgrind-XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failed=0

# check NAME STATUS STAND_IN_BODY: runs the program in a folder whose PATH
# holds only a ruff printing what STAND_IN_BODY prints (none when empty).
check() {
  name=$1
  status=$2
  mkdir -p "$work/$name"
  path="$work/$name"
  if [ -n "$3" ]; then
    sh "$stand_in" "$work/$name" script "$3"
    path="$work/$name:/usr/bin:/bin"
  fi
  log="$work/$name.valgrind"
  got=0
  # Descriptors above 2 that CI itself passed on are closed first, so that
  # any valgrind finds open at exit are the program's.
  (cd "$work/$name" && PATH="$path" "$bash" -c '
      for fd in /proc/$$/fd/*; do fd=${fd##*/}; [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
      exec "$2" --child-silent-after-fork=yes --leak-check=full --show-leak-kinds=definite,indirect,possible \
        --errors-for-leak-kinds=definite,indirect,possible --track-fds=yes --error-exitcode=1 \
        --log-file="$0" "$1"' "$log" "$binary" "$valgrind" > "$work/$name.out" 2> "$work/$name.err") || got=$?
  problems=""
  [ "$got" -eq "$status" ] || problems="exit status $got, expected $status;"
  # valgrind lists its own log file among them; any other above 2 is left open.
  grep -q "FILE DESCRIPTORS: .* open (3 std) at exit" "$log" || problems="$problems no descriptor report;"
  if grep -E "Open file descriptor [0-9]+:" "$log" | grep -v -E "descriptor [0-2]:|: $log\$" | grep -q .; then
    problems="$problems descriptors left open;"
  fi
  grep -q "ERROR SUMMARY: 0 errors" "$log" || problems="$problems valgrind errors;"
  if [ -n "$problems" ]; then
    echo "valgrind, $name: $problems" >&2
    cat "$log" "$work/$name.err" >&2
    failed=1
  else
    echo "valgrind, $name: status $got, no error, no leak, no descriptor left open"
  fi
}

check success 0 "echo '[{\"code\": \"B006\"}, {\"code\": \"E501\"}, [\"invalid-syntax\"]]'"
check json-failure 101 "echo '[{\"code\": \"B006\"},'"
check ruff-missing 101 ""
exit $failed
