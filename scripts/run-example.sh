#!/bin/sh
# Builds ruff-onramp and runs it on the bundled example project, printing the
# fragment (stdout) and the summary (stderr). The ruff it runs: a `ruff` on
# PATH when there is one; else the newest native ruff pinned for the tests,
# installed from the package index (scripts/native-ruff.sh) when it is not
# there yet. One line on stderr says which ruff it used. When there is neither,
# one line on stderr says what to install, and the exit status is 1. Set-up
# output goes to stderr, so stdout holds the fragment alone.
set -eu
cd "$(dirname "$0")/.."

if command -v ruff >/dev/null 2>&1; then
  which="the ruff on PATH, $(command -v ruff)"
else
  newest=$(scripts/native-ruff.sh --pins | tail -n 1)
  if ! native=$(scripts/native-ruff.sh --bin "$newest"); then
    # The install's own messages are shown when it works; when it does not,
    # its last line goes into the one line that says what to install.
    log=$(mktemp)
    {
      # The virtual environment native ruff goes into needs Python's venv module.
      python3 -c 'import ensurepip, venv' 2>/dev/null || scripts/apt-install.sh python3 python3-venv || true
      scripts/native-ruff.sh "$newest"
    } >"$log" 2>&1 || true
    if ! native=$(scripts/native-ruff.sh --bin "$newest"); then
      why=$(sed -n '${s/^[a-z -]*: //;p;}' "$log")
      rm -f "$log"
      echo "run-example: no ruff on PATH, and the pinned native ruff could not be installed (${why:-no reason given}). Install ruff: pipx install ruff, or pip install ruff==$newest" >&2
      exit 1
    fi
    cat "$log" >&2
    rm -f "$log"
  fi
  PATH="$native:$PATH"
  export PATH
  which="native ruff $newest, pinned for the tests, $native/ruff"
fi

scripts/ensure-deps.sh >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target ruff-onramp >/dev/null
echo "(using $which: $(ruff --version))" >&2
cd examples/legacy-app
exec ../../build/ruff-onramp
