#!/usr/bin/env bash
# Runs two builds of factors-cli on the same inputs and fails at the first difference in output,
# error text or exit status: the one-shot, table and batch cases of the command-line tests, a grid
# of one-shots across the failure edges, tables across whole loops, and a batch of generated lines
# that sweeps periods and rates of every magnitude.
#
#   bash scripts/compare-cli.sh build/default/cli/factors-cli build/soft/cli/factors-cli
#   bash scripts/compare-cli.sh build/default/cli/factors-cli \
#     qemu-aarch64 -L build/cross/sysroot build/arm64/cli/factors-cli
#
# The first argument is the reference program; the rest is the command that runs the other one.
# SWEEP_LINES sets the number of generated batch lines (default 20000).
set -euo pipefail
cd "$(dirname "$0")/.."

reference=$1
shift
other=("$@")
lines=${SWEEP_LINES:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
cases=0

# Runs one case on both and compares standard output, standard error and the exit status.
compare() {
  local input=$1
  shift
  local status=0
  "$reference" "$@" <"$input" >"$work/ref.out" 2>"$work/ref.err" || status=$?
  echo "status $status" >>"$work/ref.err"
  status=0
  "${other[@]}" "$@" <"$input" >"$work/other.out" 2>"$work/other.err" || status=$?
  echo "status $status" >>"$work/other.err"
  if ! cmp -s "$work/ref.out" "$work/other.out" || ! cmp -s "$work/ref.err" "$work/other.err"; then
    echo "compare-cli: the two builds differ on: factors-cli $*" >&2
    diff "$work/ref.out" "$work/other.out" | head -20 >&2 || true
    diff "$work/ref.err" "$work/other.err" | head -20 >&2 || true
    exit 1
  fi
  cases=$((cases + 1))
}

: >"$work/empty"

# The command-line tests' one-shots and tables, and a grid over the places where results fail.
compare "$work/empty" 10 10
compare "$work/empty" "" ""
compare "$work/empty" -- --5 10
compare "$work/empty" "%s%n" 10
for n in -32768 -1 0 1 2 10 100 119 120 875 876 924 32767 abc 65537; do
  for rate in 10 0 -100 -200 9e-11 9.1e-11 -4.5e-11 2.9e-37 3e-37 1e36 1e39 0.001 -50 . 1e4999 \
      1e-4999 -h 123456789012345678.9 0.000005; do
    compare "$work/empty" "$n" "$rate"
  done
done
for rate in 10 0.001 -50 1e-11 7.25; do
  compare "$work/empty" --table --rate "$rate" --periods -2..1200
  compare "$work/empty" --table --csv --rate "$rate" --periods 32760..32767
done
compare "$work/empty" --table --rate ten --periods 1..5
compare "$work/empty" --table --rate 1e39 --periods 1..5

# The command-line tests' batch, then the generated sweep: periods from none to the longest loop,
# rates with up to 20 digits, some with exponents from -45 to 45, both signs, and some texts that
# fail.
compare tests/cli/golden/batch.in --batch
awk -v lines="$lines" 'BEGIN {
  srand(14);
  for (k = 0; k < lines; ++k) {
    p = rand();
    if (p < 0.4) n = int(rand() * 30) + 1;
    else if (p < 0.8) n = int(rand() * 400) + 1;
    else if (p < 0.9) n = int(rand() * 7) - 6;
    else if (p < 0.98) n = int(rand() * 2000) + 1;
    else n = int(rand() * 32767) + 1;
    # An integer part of up to three digits and up to 17 decimals: mostly everyday rates.
    whole = "";
    for (d = int(rand() * 4); d > 0; --d) whole = whole int(rand() * 10);
    fraction = "";
    for (d = int(rand() * 18); d > 0; --d) fraction = fraction int(rand() * 10);
    rate = whole "." fraction;
    if (whole fraction == "") rate = int(rand() * 100);
    q = rand();
    if (q < 0.2) rate = rate "e" (int(rand() * 16) - 12);
    else if (q < 0.3) rate = rate "e" (int(rand() * 91) - 45);
    else if (q < 0.32) rate = rate "x";
    if (rand() < 0.3) rate = "-" rate;
    printf "%d\t%s\n", n, rate;
  }
}' >"$work/sweep.in"
compare "$work/sweep.in" --batch
echo "compare-cli: $cases cases, identical output ($(wc -l <"$work/sweep.in") generated batch lines)"
