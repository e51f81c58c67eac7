#!/usr/bin/env bash
# Start-up of the calculator beside a minimal Qt Widgets program that shows one line edit, both
# built in this tree and measured in the same run under Xvfb: the time from launch to the mapped
# main window and the peak resident memory, medians of several alternating runs, and the two
# ratios against their goals (start-up at most 1.25, peak memory at most 1.3 times the minimal).
#
#   bash bench/startup/run.sh          # RUNS=21 for more runs
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/default
runs=${RUNS:-11}

if [ "${1:-}" != "--on-display" ]; then
  bash scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target factors startup_minimal launch_probe >/dev/null
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" --on-display
fi

probe=$build/bench/startup/launch_probe
minimal=$build/bench/startup/startup_minimal
factors=$build/app/factors
export QT_QPA_PLATFORM=xcb

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {  # program -> appends "ms kib" to the file named by $2
  "$probe" "$1" | sed -E 's/startup_ms=([0-9.]+) maxrss_kib=([0-9]+)/\1 \2/' >>"$2"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# One unmeasured launch each, so that both start from a warm file cache.
"$probe" "$minimal" >/dev/null
"$probe" "$factors" >/dev/null
for ((i = 0; i < runs; i++)); do
  if ((i % 2)); then
    measure "$minimal" "$tmp/minimal"; measure "$factors" "$tmp/factors"
  else
    measure "$factors" "$tmp/factors"; measure "$minimal" "$tmp/minimal"
  fi
done

minMs=$(cut -d' ' -f1 "$tmp/minimal" | median)
minKib=$(cut -d' ' -f2 "$tmp/minimal" | median)
facMs=$(cut -d' ' -f1 "$tmp/factors" | median)
facKib=$(cut -d' ' -f2 "$tmp/factors" | median)

printf 'medians of %d runs each\n' "$runs"
printf '%-10s %12s %14s\n' program startup_ms peak_rss_kib minimal "$minMs" "$minKib" factors "$facMs" "$facKib"
awk -v fm="$facMs" -v mm="$minMs" -v fk="$facKib" -v mk="$minKib" 'BEGIN {
  s = fm / mm; m = fk / mk
  printf "start-up ratio    %.3f (goal at most 1.25: %s)\n", s, s <= 1.25 ? "met" : "missed"
  printf "peak memory ratio %.3f (goal at most 1.30: %s)\n", m, m <= 1.30 ? "met" : "missed"
}'
