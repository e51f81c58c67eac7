#!/usr/bin/env bash
# The helper scripts and their outside input, run against stand-ins for the programs they call:
#  - fuzz.sh refuses a FUZZ_SECONDS or FUZZ_JOBS that is not a whole number before it builds or
#    runs anything,
#    and so never runs a command hidden in it;
#  - install-deps.sh keeps DEBIAN_FRONTEND=noninteractive for apt-get through a sudo that, as
#    sudo does, starts the command with an environment of its own.
set -uo pipefail
source_dir=$1
work=$(mktemp -d /tmp/factors-scripts-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
stub() {  # stub NAME BODY: a program of that name on the stand-ins' PATH
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

stub cmake "echo called >>'$work/cmake.log'"
stub timeout 'exit 0'
for variable in FUZZ_SECONDS FUZZ_JOBS; do
  for value in "BASH_VERSINFO[\$(touch $work/ran)]" '1.5' '-1' '10 s'; do
    out=$(PATH="$work/bin:$PATH" env "$variable=$value" bash "$source_dir/scripts/fuzz.sh" parse_real 2>&1)
    status=$?
    [ "$status" -eq 2 ] || fail "fuzz.sh with $variable='$value' exits with $status, not 2: $out"
    [ ! -e "$work/ran" ] || fail "fuzz.sh ran the command in $variable='$value'"
    [ ! -e "$work/cmake.log" ] || fail "fuzz.sh built before it checked $variable='$value'"
    [[ $out == *"$variable must be a whole number"* ]] || fail "fuzz.sh says: $out"
    rm -f "$work/ran" "$work/cmake.log"
  done
done

stub id 'echo 1000'
stub dpkg-query 'exit 1'
stub sudo 'exec env -i PATH="$PATH" "$@"'
stub apt-get "echo \"\${DEBIAN_FRONTEND:-unset} \$1\" >>'$work/apt.log'"
PATH="$work/bin:$PATH" DEBIAN_FRONTEND=unset bash "$source_dir/scripts/install-deps.sh" 2>/dev/null ||
  fail "install-deps.sh failed"
expected=$'noninteractive update\nnoninteractive install'
actual=$(cat "$work/apt.log" 2>/dev/null)
[ "$actual" = "$expected" ] || fail "apt-get ran as: ${actual:-nothing}"

[ "$failures" -eq 0 ] && echo "scripts: all checks passed"
[ "$failures" -eq 0 ]
