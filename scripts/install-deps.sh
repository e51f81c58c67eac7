#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the project needs, when it is
# missing. This is the one list of the project's system dependencies.
#
#   bash scripts/install-deps.sh          # the desktop program, factors-cli and their tests
#   bash scripts/install-deps.sh --web    # also the web page, its batch entry and their tests
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the desktop program: Qt Widgets with its platform plugins (offscreen for the tests, xcb for a
  # display) and the stand-in fonts for "System" (DejaVu Sans Condensed) and "MS Sans Serif"
  # (DejaVu Sans)
  qt6-base-dev qt6-qpa-plugins libqt6test6 fonts-dejavu-core fonts-dejavu-extra
  # the window on Wayland and its test: the toolkit's Wayland plugin and a compositor with a
  # headless back end
  qt6-wayland weston
  # the screenshot script and the start-up benchmark: a virtual display, typing into it, screen
  # captures, and the X binding of the launch probe
  xvfb xauth xdotool scrot libxcb1-dev
  # the exact-arithmetic reference of the factor sweep and of the fuzz targets
  libgmp-dev
  # the fuzz targets: clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # the format check of CI (scripts/check-format.sh): clang-format 14
  clang-format
  # the package and its checks: dpkg-shlibdeps for the computed dependencies, the validators of
  # the desktop entry and the AppStream metadata, Debian's package checker and hardening-check
  # (devscripts), and the window manager's close (Python on Xlib)
  dpkg-dev file desktop-file-utils appstream lintian devscripts python3 libx11-6
  # locale sources, from which the tests compile the locales they read
  locales
)

if [ "${1:-}" = "--web" ]; then
  packages+=(
    # the web page and its batch entry: Emscripten, with the JavaScript parser its optimiser needs
    # and Node to run the batch entry and the tests
    emscripten node-acorn nodejs
    # the browser of the page's tests, headless, and the reader of its printed PDF: the text for
    # the print test, the pictures for the screenshots
    chromium poppler-utils
  )
  # npm comes with some builds of Node and as a package of its own with Debian's.
  if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo=()
# sudo drops the caller's environment; a variable given on its command line reaches apt-get.
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo DEBIAN_FRONTEND=noninteractive); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
