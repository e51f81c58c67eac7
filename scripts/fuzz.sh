#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, ASan and UBSan) and runs each for a
# bounded time on its seed corpus. A crash, a sanitizer report, a broken invariant, a hang or a
# leak is a finding: the input is kept under build/fuzz/findings/ and the script fails.
#
#   bash scripts/fuzz.sh                      # every target, 60 seconds each
#   FUZZ_SECONDS=10 bash scripts/fuzz.sh parse_real recalculate
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
# Only digits: the value goes into shell arithmetic, which would run a command hidden in it.
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "fuzz: FUZZ_SECONDS must be a whole number of seconds, not \"$seconds\"" >&2
  exit 2
fi
seconds=$((10#$seconds))  # "08" is eight seconds, not a bad octal number
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(grep -E '^[a-z_]+$' fuzz/targets.txt)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

findings=build/fuzz/findings
mkdir -p "$findings"
passed=0
failed=0
for target in "${targets[@]}"; do
  binary=build/fuzz/fuzz/${target}_fuzz
  seeds=fuzz/corpus/$target
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  work=$(mktemp -d "build/fuzz/corpus-$target.XXXXXX")
  log=build/fuzz/$target.log
  status=0
  # -max_len keeps a pasted seed from making every mutation that long; 4096 bytes are still far
  # beyond the 255 characters that any text keeps. The outer timeout is a net for a stuck run.
  timeout --kill-after=30 $((seconds + 120)) "$binary" -max_total_time="$seconds" -max_len=4096 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$work" "$seeds" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^Done \([0-9]*\) runs in .*/\1/p' "$log" | tail -1)
  rm -rf "$work"
  if [ "$status" -eq 0 ] && [ -n "$runs" ]; then
    echo "fuzz $target: ${runs} executions in ${seconds} s, no findings"
    passed=$((passed + 1))
  else
    echo "fuzz $target: FINDING (exit status $status); the log follows, the input is in $findings"
    tail -n 60 "$log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
