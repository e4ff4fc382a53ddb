#!/bin/sh
# Context switches (voluntary + involuntary, all threads) per minute while the program sits
# signed in, minimised to the tray, with nothing new on the server. The 2-second sync timer
# alone accounts for 30. Target: at most 60. SECONDS_IDLE=60 by default; 240 takes in the
# two-minute reloads of all four lists.
. "$(dirname "$0")/common.sh"
cd "$WORK"
"$BUILD/bench/plenko_probe_main_window" "$URL" "$CA" idle "${SECONDS_IDLE:-60}"
