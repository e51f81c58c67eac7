#!/usr/bin/env bash
# The page beside the window, at N = 12 and i% = 7.5, and the page with long results, into the
# screenshot directory given:
#   web-12-7.5.png         the page in headless Chromium, its 606 x 534 client area
#   window-12-7.5.png      the window on the current X display, the same input
#   web-beside-window.png  the two side by side
#   web-875-10.png         the page at N = 875, i% = 10: results too long for their fields, shown
#                          shortened with their exponents
#   web-phone-875-10.png   the same on a phone's 360-pixel screen, the whole page
#   tools-*.png            the page's tools and the printed tables (see web/tools_screenshot.js)
# scripts/screenshots.sh runs it when the web build is there. The window runs alone on a virtual
# display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1

if [ "${2:-}" != "--on-display" ]; then
  mkdir -p "$out"
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$out" --on-display
fi

export QT_QPA_PLATFORM=xcb
build/default/app/factors &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
title="End-of-Period Compound Interest Factors"
main=$(xdotool search --sync --onlyvisible --pid "$app" --name "^$title\$" | head -n1)
xdotool windowfocus --sync "$main"
xdotool type --delay 150 "12"
xdotool key Tab
xdotool type --delay 150 "7.5"
# The pointer away from the fields, so that no tooltip covers them.
xdotool mousemove 0 0
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
scrot --overwrite -a "$X,$Y,$WIDTH,$HEIGHT" "$out/window-12-7.5.png"
echo "screenshots: $out/window-12-7.5.png"

NODE_PATH=build/web/web/tests/npm/node_modules node web/screenshot.js build/web/web/factors.html \
  "$out/web-12-7.5.png" "$out/window-12-7.5.png" "$out/web-beside-window.png"

# The tools beside the window, and the printed tables.
NODE_PATH=build/web/web/tests/npm/node_modules node web/tools_screenshot.js build/web/web/factors.html \
  "$out"
