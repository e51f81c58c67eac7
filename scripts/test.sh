#!/usr/bin/env bash
# Builds everything and runs every test, from a fresh Debian 12 machine on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
