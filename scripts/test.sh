#!/usr/bin/env bash
# Builds everything and runs every test, from a fresh Debian 12 machine on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
# As many tests at once as the machine has cores.
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)} ctest --preset default
