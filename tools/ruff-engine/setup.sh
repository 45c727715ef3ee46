#!/bin/sh
# Installs the engine's npm packages from the committed lockfile, only when
# node_modules is missing or was installed from a different lockfile.
set -eu
cd "$(dirname "$0")"
stamp=node_modules/.installed-package-lock.json
if [ -f "$stamp" ] && cmp -s package-lock.json "$stamp"; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json "$stamp"
