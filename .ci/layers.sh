#!/bin/sh
# The folders of src/ are layers, each using only the ones before it here:
# support, catalogue, ruff_reader, messages, then the program in src/ itself. Prints the
# include graph between folders (how many includes go from each to each) and
# fails on an include that reaches a later layer or is written with "../".
# Usage: .ci/layers.sh
set -eu
cd "$(dirname "$0")/.."

order="support catalogue ruff_reader messages src"
rank() { i=0; for layer in $order; do [ "$layer" = "$1" ] && { echo $i; return; }; i=$((i + 1)); done; echo 99; }
layer_of() { case $1 in src/*/*) echo "${1#src/}" | cut -d/ -f1 ;; *) echo src ;; esac; }

status=0
if grep -rn '#include "\.\./' src; then
  echo "layers: the includes above climb with ../; root them at src/" >&2
  status=1
fi
edges=$(
  find src -name '*.cpp' -o -name '*.hpp' -o -name '*.def' | sort | while read -r file; do
    from=$(layer_of "$file")
    sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | while read -r included; do
      echo "$from $(layer_of "src/$included")"
    done
  done | sort | uniq -c
)
echo "$edges" | while read -r count from to; do
  if [ "$(rank "$to")" -gt "$(rank "$from")" ]; then
    echo "$from -> $to: $count includes  UPWARD"
  else
    echo "$from -> $to: $count includes"
  fi
done
if echo "$edges" | while read -r _ from to; do [ "$(rank "$to")" -gt "$(rank "$from")" ] && echo up; done | grep -q up; then
  echo "layers: an include reaches a later layer" >&2
  status=1
fi
exit $status
