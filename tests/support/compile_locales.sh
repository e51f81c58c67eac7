#!/usr/bin/env bash
# Compiles the system's locale sources into a directory, each as NAME.UTF-8, for the tests that
# read them (the ctest fixture of compiled_locales.cmake):
#
#   bash tests/support/compile_locales.sh build/default/tests/locales de_DE ps_AF
set -euo pipefail
dir=$1
shift
mkdir -p "$dir"
for source in "$@"; do
  # The warnings of localedef about the sources are expected and not the tests' concern.
  localedef -i "$source" -f UTF-8 "$dir/$source.UTF-8" >/dev/null 2>&1 || true
  if [ ! -f "$dir/$source.UTF-8/LC_NUMERIC" ]; then
    echo "compile_locales: cannot compile the locale $source (localedef or its source missing)" >&2
    exit 1
  fi
done
echo "compile_locales: $* in $dir"
