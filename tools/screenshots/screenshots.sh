#!/bin/sh
# Renders docs/screenshots/*.png under Xvfb (1280x800, 24-bit).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j8 --target plenko_screenshots >/dev/null
cd "$(mktemp -d)"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    "$BUILD/tools/screenshots/plenko_screenshots" "$ROOT/docs/screenshots"
