#!/usr/bin/env bash
# Installs the build into a scratch root, validates the desktop entry and the AppStream metadata,
# builds the Debian package and checks it with lintian (no error, no warning, no hardening tag)
# and its binaries with hardening-check, and starts the installed programs: the CLI answers, and
# the window opens on a virtual display and closes, through the window manager's close, with exit
# code 0.
# With FACTORS_CHECK_APT_INSTALL=1, as root, it also installs the package with apt, starts the
# programs from there and removes the package again (CI does this on its fresh machine).
#
#   scripts/check-package.sh BUILD-DIR
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD-DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=""
cleanup() {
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
# The hardening tags are notes, below what --fail-on counts; each of them is a fault here.
if [ "$status" -ne 0 ] || grep -q ' hardening-' "$work/lintian.log"; then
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

# Both programs from bindir answer: the CLI with the first tooltip text of N = 10 at 10 %, the
# window by opening and closing with exit code 0.
smoke() {
  local bindir=$1 answer window app status=0
  answer=$("$bindir/factors-cli" 10 10 | head -n1)
  echo "factors-cli 10 10: $answer"
  [ "$answer" = "(F/P,10%,10) = 2.59374" ]
  DISPLAY=$display XDG_RUNTIME_DIR="$work" "$bindir/factors" &
  app=$!
  window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible \
             --name '^End-of-Period Compound Interest Factors$' | head -n1)
  DISPLAY=$display python3 "$here/wm-close.py" "$window"
  wait "$app" || status=$?
  echo "factors exited with $status after the close"
  [ "$status" -eq 0 ]
}

display=":$(( (RANDOM % 400) + 200 ))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do DISPLAY=$display xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done

echo "== the installed programs"
smoke "$stage/usr/bin"

if [ "${FACTORS_CHECK_APT_INSTALL:-0}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
  echo "== the package installed with apt"
  DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; exit 1; }
  smoke /usr/bin
  DEBIAN_FRONTEND=noninteractive apt-get remove -y factors > "$work/apt.log" 2>&1
fi
