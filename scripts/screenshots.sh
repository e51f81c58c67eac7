#!/usr/bin/env bash
# Runs the real calculator window on a virtual X display, types into it and saves screenshots as
# PNG files under build/screenshots/:
#   1-startup.png  the window as it opens: designed results, focus in the N field, "10" selected
#   2-typed.png    after typing 5 into N and 7.5 into i%: the results of N = 5 at 7.5 %
#   3-error.png    after typing an "x" behind the 5: the error box over the window
#   4-tooltip.png  the pointer resting on the A/P field: its tooltip below it
#   5-twelve.png   N = 12 at 7.5 %: every result, 18.42370 among them, read from its first digit
#   6-875.png      N = 875 at 10 %: the results too wide for their fields in their short form, such
#                  as 1…E36 (F/P), with their exponents; the focus in i%
#   7-whole-part.png  N = 1 at -12345800 %: F/P -123457.00000 as "-123457…", drawn smaller
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/screenshots

if [ "${1:-}" != "--on-display" ]; then
  bash scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target factors >/dev/null
  mkdir -p "$out"
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" --on-display
fi

export QT_QPA_PLATFORM=xcb
title="End-of-Period Compound Interest Factors"
shot() { sleep 0.5; scrot --overwrite "$out/$1"; echo "screenshots: $out/$1"; }

xdotool mousemove 0 0
build/default/app/factors &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT

main=$(xdotool search --sync --onlyvisible --name "^$title\$" | head -n1)
# No window manager runs on the virtual display: give the window the keyboard focus ourselves.
xdotool windowfocus --sync "$main"
shot 1-startup.png

xdotool type --delay 150 "5"
xdotool key Tab
xdotool type --delay 150 "7.5"
shot 2-typed.png

# Back to N with Shift+Tab (its text selected), the caret to the end, and a character that
# does not parse.
xdotool key shift+Tab End
xdotool type --delay 150 "x"
sleep 0.5
shot 3-error.png
box=$(xdotool search --onlyvisible --name . | grep -v "^$main\$" | tail -n1 || true)
if [ -n "$box" ]; then xdotool windowfocus --sync "$box"; fi
xdotool key Return
sleep 0.3
xdotool windowfocus --sync "$main"
xdotool key BackSpace

# The pointer onto the A/P field (client 152,88; 57 x 25), then the tooltip delay and a margin.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 152 + 28)) $((Y + 88 + 12))
sleep 1.3
shot 4-tooltip.png

# The pointer off the window takes the tooltip away; N, which has the focus, becomes 12.
xdotool mousemove 0 0
xdotool key ctrl+a
xdotool type --delay 150 "12"
shot 5-twelve.png

# N = 875 and i% = 10, which Tab selects before the typing replaces it.
xdotool key ctrl+a
xdotool type --delay 150 "875"
xdotool key Tab
xdotool type --delay 150 "10"
shot 6-875.png

# N = 1 and i% = -12345800: F/P is -123457.00000, whose whole part alone is wider than its field.
xdotool key shift+Tab
xdotool type --delay 150 "1"
xdotool key Tab
# The minus last: typed first, it alone would not parse.
xdotool type --delay 150 "12345800"
xdotool key Home
xdotool type --delay 150 -- "-"
shot 7-whole-part.png

# --- The web page beside the window --------------------------------------------------------------
# The page of the web build (bash scripts/web.sh build) at N = 12, i% = 7.5, and the window with
# the same input, side by side; skipped when there is no web build.
if [ -f build/web/web/factors.html ] && [ -d build/web/web/tests/npm/node_modules ]; then
  bash scripts/web-screenshots.sh "$out"
else
  echo "screenshots: no web build, so no picture of the page (bash scripts/web.sh build makes it)"
fi
