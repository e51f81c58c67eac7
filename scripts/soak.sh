#!/usr/bin/env bash
# Builds the window and types a long scripted session into it on the offscreen platform, then
# reports the keystrokes, any wrong value and the memory at the start and the end.
#
#   bash scripts/soak.sh              # 100000 keystrokes
#   bash scripts/soak.sh 20000 7      # keystrokes, seed
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target soak_window
QT_QPA_PLATFORM=offscreen build/default/bench/soak/soak_window "${1:-100000}" "${2:-20261222}"
