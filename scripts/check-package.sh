#!/usr/bin/env bash
# Installs the build into a scratch root, validates the desktop entry and the AppStream metadata,
# builds the Debian package and checks it with lintian (no error, no warning, no hardening tag)
# and its binaries with hardening-check, and starts the installed programs: the CLI answers, and
# the window opens on a virtual display that this script starts, and closes, through the window
# manager's close, with exit code 0.
# With FACTORS_CHECK_APT_INSTALL=1, as root, it also installs the package with apt, starts the
# programs from there and removes the package again (CI does this on its fresh machine).
#
#   scripts/check-package.sh BUILD-DIR
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD-DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=""
app=""
# A failing step ends the window and the display it started, so that nothing is left holding the
# caller's output and the failure shows at once.
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

stage="$work/root"
DESTDIR="$stage" cmake --install "$build" --prefix /usr > "$work/install.log"
echo "== installed files"
(cd "$stage" && find . -type f | sort)

echo "== desktop-file-validate"
desktop-file-validate "$stage"/usr/share/applications/*.desktop
echo "== appstreamcli validate"
appstreamcli validate --no-net --explain "$stage"/usr/share/metainfo/*.metainfo.xml

echo "== package"
(cd "$build" && cpack -G DEB -B "$work/package" > "$work/cpack.log" 2>&1)
deb=$(ls "$work"/package/*.deb)
echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -c "$deb" > "$work/contents"
grep -q ' ./usr/bin/factors$' "$work/contents"
grep -q ' ./usr/bin/factors-cli$' "$work/contents"

echo "== lintian"
status=0
lintian --display-info --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
# The hardening tags are notes, below what --fail-on counts; each of them is a fault here, but for
# the fortify tag of a build made without the checked calls (FACTORS_PACKAGE_FORTIFIED=0, set by
# the test for sanitizer and debug builds).
tags=$(grep ' hardening-' "$work/lintian.log" || true)
if [ "${FACTORS_PACKAGE_FORTIFIED:-1}" != 1 ]; then
  tags=$(printf '%s\n' "$tags" | grep -v ' hardening-no-fortify-functions ' || true)
fi
if [ "$status" -ne 0 ] || [ -n "$tags" ]; then
  echo "lintian found errors, warnings or hardening tags (exit status $status)" >&2
  exit 1
fi

echo "== hardening-check"
dpkg-deb -x "$deb" "$work/unpacked"
# Fortify is left to lintian, which knows which unchecked calls mean nothing: factors-cli calls
# only memcpy and memmove with sizes unknown when compiling, which hardening-check counts against
# it. Control-flow protection is not among Debian's flags.
hardening-check --nofortify --nocfprotection "$work"/unpacked/usr/bin/factors \
  "$work"/unpacked/usr/bin/factors-cli

# Runs "$@" every tenth of a second until it succeeds, at most $1 times.
retry() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
ended() { ! kill -0 "$1" 2>/dev/null; }

# A display of our own: Xvfb picks a free number and writes it once it accepts connections, so
# no other X server is ever driven.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb=$!
xvfb_ready() { [ -s "$work/display" ] || ended "$xvfb"; }
retry 100 xvfb_ready || true
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=":$(tr -d '[:space:]' < "$work/display")"

# Succeeds once the window is shown (its id in $window) or the program has ended.
window_or_end() {
  window=$(DISPLAY=$display xdotool search --onlyvisible \
             --name '^End-of-Period Compound Interest Factors$' 2>/dev/null | head -n1) || true
  [ -n "$window" ] || ended "$app"
}

# Both programs from bindir answer: the CLI with the first tooltip text of N = 10 at 10 %, the
# window by opening and closing with exit code 0. The window is told to use X, whatever platform
# the caller's environment names, since it is looked for on the X display.
smoke() {
  local bindir=$1 answer status=0
  answer=$("$bindir/factors-cli" 10 10 | head -n1)
  echo "factors-cli 10 10: $answer"
  [ "$answer" = "(F/P,10%,10) = 2.59374" ]
  DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$bindir/factors" &
  app=$!
  window=""
  retry 200 window_or_end || true
  if [ -z "$window" ]; then
    echo "factors showed no window on $display" >&2
    exit 1
  fi
  DISPLAY=$display python3 "$here/wm-close.py" "$window"
  if ! retry 100 ended "$app"; then
    echo "factors was still running 10 s after the close" >&2
    exit 1
  fi
  wait "$app" || status=$?
  app=""
  echo "factors exited with $status after the close"
  [ "$status" -eq 0 ]
}

echo "== the installed programs"
smoke "$stage/usr/bin"

if [ "${FACTORS_CHECK_APT_INSTALL:-0}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
  echo "== the package installed with apt"
  DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; exit 1; }
  smoke /usr/bin
  DEBIAN_FRONTEND=noninteractive apt-get remove -y factors > "$work/apt.log" 2>&1
fi
