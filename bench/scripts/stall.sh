#!/bin/sh
# The window thread's longest stall while a long list is shown: a 1 ms timer on the window
# thread notes the longest gap between its ticks while the todo list in view is loaded with
# ITEMS (20,000) items, drawn and scrolled to its end and back; six rounds, the first (which
# records every item as seen) left out of the figure. Offscreen, then on a private X desktop
# (Xvfb with icewm). Target: no stall over 16 ms.
. "$(dirname "$0")/common.sh"
cd "$WORK"
echo "== offscreen"
"$BUILD/bench/plenko_probe_main_window" "$URL" "$CA" stall "${ITEMS:-20000}"
echo "== xcb"
on_desktop "$BUILD/bench/plenko_probe_main_window" "$URL" "$CA" stall "${ITEMS:-20000}"
