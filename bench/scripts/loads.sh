#!/bin/sh
# Resident memory over many loads of a long list: the program signed in, its window shown,
# reloads the todo list LOADS (500) times with ITEMS (2,000) items each and prints its RSS after
# the first load, the tenth, every hundredth and the last, and the drift from the first and from
# the tenth to the last. Target: flat within 2 %. Offscreen.
. "$(dirname "$0")/common.sh"
cd "$WORK"
"$BUILD/bench/plenko_probe_main_window" "$URL" "$CA" loads "${LOADS:-500}" "${ITEMS:-2000}"
