#!/bin/sh
# Makes the bundled ruff engine (tools/ruff-engine, ruff's rules through its
# WebAssembly build on Node.js) ready to run: installs Node.js and npm from
# Debian when they are missing, then the engine's locked npm packages. The
# end-to-end tests drive it from Python 3.11+, installed here too if missing.
set -eu
cd "$(dirname "$0")/.."

# Commands the machine may have from elsewhere than Debian (a machine of
# ours has Node.js 20 from NodeSource): the packages only when the command is missing.
packages=""
command -v node >/dev/null 2>&1 || packages="$packages nodejs"
command -v npm >/dev/null 2>&1 || packages="$packages npm"
command -v python3 >/dev/null 2>&1 || packages="$packages python3"
# shellcheck disable=SC2086 # the list is meant to split into words
[ -z "$packages" ] || scripts/apt-install.sh $packages
tools/ruff-engine/setup.sh
