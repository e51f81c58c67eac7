#!/usr/bin/env bash
# Pipes many small-N lines through `factors-cli --batch` and prints its lines per second beside
# the in-process cost of one recalculation, measured in the same run, and their ratio: what the
# process, its reading and its writing add to the recalculations themselves. Goal: ratio >= 0.7.
#
#   bash bench/batch_throughput.sh [BUILD-DIR] [LINES]     (defaults: build/default 200000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
lines=${2:-200000}
cli="$build/cli/factors-cli"
bench="$build/bench/bench_recalc"
[ -x "$cli" ] && [ -x "$bench" ] || { echo "build $cli and $bench first" >&2; exit 2; }

input=$(mktemp)
trap 'rm -f "$input"' EXIT
# The same lines as the in-process batch benchmark: N from 1 to 30 and six everyday rates.
awk -v n="$lines" 'BEGIN {
  split("5 7.5 10 12 0.5 3.25", rate, " ")
  for (k = 0; k < n; k++) printf "%d\t%s\n", 1 + k % 30, rate[1 + k % 6]
}' >"$input"

# Best of five runs, so that a busy machine counts as little as it can.
best=""
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  LC_ALL=C "$cli" --batch <"$input" >/dev/null
  end=$(date +%s%N)
  ns=$((end - start))
  if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
done

# The in-process figures: one recalculation at N = 10, and the batch reader on the same lines.
csv=$("$bench" --benchmark_filter='BM_Recalculate/10$|BM_BatchInProcess' --benchmark_format=csv \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null)
recalc_ns=$(echo "$csv" | awk -F, '/BM_Recalculate\/10_median/ {print $3}')
reader_rate=$(echo "$csv" | awk -F, '/BM_BatchInProcess_median/ {print $7}')

awk -v lines="$lines" -v ns="$best" -v recalc="$recalc_ns" -v reader="$reader_rate" 'BEGIN {
  binary = lines / (ns / 1e9)
  inprocess = 1e9 / recalc
  printf "factors-cli --batch: %d lines in %.3f s, %.0f lines/s\n", lines, ns / 1e9, binary
  printf "batch reader in-process: %.0f lines/s\n", reader
  printf "one recalculation in-process (N=10): %.0f ns, %.0f per second\n", recalc, inprocess
  printf "ratio binary / in-process recalculation: %.2f (goal >= 0.7)\n", binary / inprocess
}'
