#!/bin/sh
# Installs the Debian packages that building ruff-onramp needs (a C++20
# compiler, CMake and Boost.JSON), when any is missing; does nothing when all are there.
set -eu

exec "$(dirname "$0")/apt-install.sh" g++ cmake make libboost-json1.81-dev
