#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, ASan and UBSan) and runs each for a
# bounded time on its seed corpus, as many side by side as the machine has cores (FUZZ_JOBS
# overrides that). A crash, a sanitizer report, a broken invariant, a hang or a leak is a finding:
# the input is kept under build/fuzz/findings/ and the script fails.
#
#   bash scripts/fuzz.sh                      # every target in fuzz/targets.txt, 60 seconds each
#   FUZZ_SECONDS=10 bash scripts/fuzz.sh parse_real recalculate
set -euo pipefail
cd "$(dirname "$0")/.."

# Only digits: the values go into shell arithmetic, which would run a command hidden in them.
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
for setting in "FUZZ_SECONDS=$seconds" "FUZZ_JOBS=$jobs"; do
  if ! [[ ${setting#*=} =~ ^[0-9]+$ ]]; then
    echo "fuzz: ${setting%%=*} must be a whole number, not \"${setting#*=}\"" >&2
    exit 2
  fi
done
seconds=$((10#$seconds))  # "08" is eight seconds, not a bad octal number
jobs=$((10#$jobs))
[ "$jobs" -ge 1 ] || jobs=1
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(grep -E '^[a-z_]+$' fuzz/targets.txt)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

findings=build/fuzz/findings
mkdir -p "$findings"

# One target's run; its verdict goes into build/fuzz/TARGET.status ("ok RUNS" or the exit status).
fuzzOne() {
  local target=$1
  local binary=build/fuzz/fuzz/${target}_fuzz
  local seeds=fuzz/corpus/$target
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  local work
  work=$(mktemp -d "build/fuzz/corpus-$target.XXXXXX")
  local log=build/fuzz/$target.log
  local status=0
  # -max_len keeps a pasted seed from making every mutation that long; 4096 bytes are still far
  # beyond the 255 characters that any text keeps. The outer timeout is a net for a stuck run.
  timeout --kill-after=30 $((seconds + 120)) "$binary" -max_total_time="$seconds" -max_len=4096 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$work" "$seeds" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^Done \([0-9]*\) runs in .*/\1/p' "$log" | tail -1)
  rm -rf "$work"
  if [ "$status" -eq 0 ] && [ -n "$runs" ]; then
    echo "ok $runs" >"build/fuzz/$target.status"
  else
    echo "failed $status" >"build/fuzz/$target.status"
  fi
}

# Each target runs on one core: up to `jobs` of them at once, the next one starting as soon as one
# ends.
for target in "${targets[@]}"; do
  rm -f "build/fuzz/$target.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzzOne "$target" &
done
wait

passed=0
failed=0
for target in "${targets[@]}"; do
  read -r verdict detail <"build/fuzz/$target.status" || verdict=failed
  if [ "$verdict" = ok ]; then
    echo "fuzz $target: ${detail} executions in ${seconds} s, no findings"
    passed=$((passed + 1))
  else
    echo "fuzz $target: FINDING (exit status ${detail:-unknown}); the log follows, the input is in $findings"
    tail -n 60 "build/fuzz/$target.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed ($jobs at a time)"
[ "$failed" -eq 0 ]
