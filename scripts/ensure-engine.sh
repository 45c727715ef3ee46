#!/bin/sh
# Makes the bundled ruff engine (tools/ruff-engine, ruff's rules through its
# WebAssembly build on Node.js) ready to run: installs Node.js and npm from
# Debian when they are missing, then the engine's locked npm packages.
set -eu
cd "$(dirname "$0")/.."

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: nodejs npm" >&2
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nodejs npm
fi
tools/ruff-engine/setup.sh
