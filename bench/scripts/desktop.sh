#!/bin/sh
# Runs a command on a desktop of its own: a private X server (Xvfb, 1280x800, 24 bit) with
# icewm managing it (a task bar with an XEmbed tray), and a private session bus. Everything it
# started is stopped when the command ends; the command's exit status is this script's.
set -eu
[ $# -gt 0 ] || { echo "usage: $0 command [arguments]" >&2; exit 2; }
DESK=$(mktemp -d)
XVFB_PID=
WM_PID=
stop() {
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$DESK"
}
trap stop EXIT INT TERM

# The server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$DESK/display" >"$DESK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 600); do
    [ -s "$DESK/display" ] && break
    sleep 0.1
done
[ -s "$DESK/display" ] || { echo "Xvfb did not start" >&2; cat "$DESK/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$DESK/display")
export DISPLAY

# A settings folder of its own keeps the user's icewm settings out.
mkdir -p "$DESK/icewm" "$DESK/runtime"
chmod 700 "$DESK/runtime"
ICEWM_PRIVCFG=$DESK/icewm XDG_RUNTIME_DIR=$DESK/runtime icewm >"$DESK/icewm.log" 2>&1 &
WM_PID=$!
# Managing the screen, icewm names itself on the root window; its tray takes the tray
# selection with the task bar.
for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "icewm did not take the screen" >&2; cat "$DESK/icewm.log" >&2; exit 1; }
sleep 1

status=0
QT_QPA_PLATFORM=xcb dbus-run-session -- "$@" || status=$?
exit $status
