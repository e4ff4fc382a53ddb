#!/bin/sh
# Renders docs/screenshots/tray-badge.png and docs/screenshots/desktop-notification.png under
# Xvfb (1280x800, 24-bit, black root): the tray icon's badge, and a notice of new items as dunst,
# a notification daemon from Debian, draws it on a private session bus.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
command -v dunst >/dev/null || { echo "dunst is missing (scripts/setup.sh installs it)" >&2; exit 1; }
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j6 --target plenko_desktop_screenshots >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A plain look close to the program's own colours; the notice stays until the picture is taken.
cat > "$WORK/dunstrc" <<'CONF'
[global]
    font = WenQuanYi Micro Hei 11
    width = 380
    origin = top-right
    offset = 24x24
    padding = 12
    horizontal_padding = 12
    frame_width = 1
    frame_color = "#145BCC"
    separator_height = 1
    corner_radius = 6
    icon_position = left
    min_icon_size = 48
    max_icon_size = 48
    markup = full
    format = "<small>%a</small>\n<b>%s</b>\n%b"
    alignment = left
    word_wrap = yes
    show_indicators = no

[urgency_normal]
    background = "#FFFFFF"
    foreground = "#333333"
    timeout = 0
CONF
cd "$WORK"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24 -br" \
    dbus-run-session -- sh -c '
        dunst -config "$1/dunstrc" >"$1/dunst.log" 2>&1 &
        daemon=$!
        status=0
        "$2" "$3" || status=$?
        kill "$daemon"
        exit "$status"' sh "$WORK" "$BUILD/tools/screenshots/plenko_desktop_screenshots" "$ROOT/docs/screenshots"
