#!/usr/bin/env bash
# Checks that every C++ file of the project is as the project's .clang-format formats it, with the
# clang-format 14 that scripts/install-deps.sh installs (another version formats some lines
# differently). Names each file that differs and fails; --fix formats them in place instead.
#
#   bash scripts/check-format.sh
#   bash scripts/check-format.sh --fix
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(clang-format --version)
if ! [[ $version =~ version\ 14\. ]]; then
  echo "check-format: needs clang-format 14, found: $version" >&2
  exit 2
fi

# Every C++ file of the tree; the build folders hold only what was made from them.
mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
differ=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "check-format: $f differs from .clang-format (bash scripts/check-format.sh --fix)"
    differ=$((differ + 1))
  fi
done
echo "check-format: ${#files[@]} files, $differ differ"
[ "$differ" -eq 0 ]
