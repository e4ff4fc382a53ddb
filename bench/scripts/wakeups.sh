#!/bin/sh
# Wake-ups while the program sits signed in, minimised to the tray, with nothing new on the
# server: the voluntary context switches of the window thread and of the whole process (every
# thread, ended ones included), per minute. On a private X desktop (Xvfb with icewm, whose tray
# takes the icon) and a private session bus. SECONDS_IDLE (600) long, which takes in the
# two-minute reloads of all four lists; SECONDS_IDLE=60 gives a quick try. Target: the window
# thread at most 10 a minute, the process at most 25.
. "$(dirname "$0")/common.sh"
cd "$WORK"
on_desktop "$BUILD/bench/plenko_probe_main_window" "$URL" "$CA" idle "${SECONDS_IDLE:-600}"
