#!/bin/sh
# Stands for a test that cannot run on this machine: says why in one line and
# exits 77, which CTest counts as skipped. Under CI=true, where every test must
# run, it fails instead.
# Usage: skip.sh REASON
set -eu
if [ "${CI:-}" = true ]; then
  echo "FAILED: $1"
  exit 1
fi
echo "skipped: $1"
exit 77
