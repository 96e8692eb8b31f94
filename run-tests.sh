#!/usr/bin/env bash
# Sets up, builds and runs every test of QX (unit and end-to-end) with ctest.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
