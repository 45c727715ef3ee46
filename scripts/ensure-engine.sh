#!/bin/sh
# Makes the bundled ruff engine (tools/ruff-engine, ruff's rules through its
# WebAssembly build on Node.js) ready to run: installs Node.js and npm from
# Debian when they are missing, then the engine's locked npm packages. The
# end-to-end tests drive it from Python 3.11+, installed here too if missing.
set -eu
cd "$(dirname "$0")/.."

missing=""
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing:$missing" >&2
  $sudo apt-get update
  # shellcheck disable=SC2086 # the list is meant to split into words
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
tools/ruff-engine/setup.sh
