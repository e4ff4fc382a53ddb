# Shared by the probe scripts: builds the probes, makes a throw-away certificate and starts the
# stand-in over HTTPS. Sourced; sets ROOT, BUILD, WORK, URL, CA and defines on_desktop.
# BUILD names the build folder (default build-bench, Release); JOBS the build's parallel jobs.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
SCRIPTS=$ROOT/bench/scripts
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"${JOBS:-6}" --target plenko-standin plenko_probe_main_window \
    plenko_probe_bare_qt >/dev/null

WORK=$(mktemp -d)
STANDIN_PID=
cleanup() {
    [ -n "$STANDIN_PID" ] && kill "$STANDIN_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=localhost -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null
CA=$WORK/cert.pem

"$BUILD/tools/standin/plenko-standin" --quiet --cert "$WORK/cert.pem" --key "$WORK/key.pem" \
    >"$WORK/standin.out" 2>&1 &
STANDIN_PID=$!
URL=
for _ in $(seq 100); do
    URL=$(sed -n 's/^plenko-standin listening on //p' "$WORK/standin.out")
    [ -n "$URL" ] && break
    sleep 0.1
done
[ -n "$URL" ] || { echo "stand-in did not start" >&2; cat "$WORK/standin.out" >&2; exit 1; }

# on_desktop COMMAND...: runs COMMAND on a private X server (Xvfb, 1280x800) with icewm as its
# window manager (task bar and XEmbed tray) and on a private session bus.
on_desktop() {
    "$SCRIPTS/desktop.sh" "$@"
}

# The middle of three numbers.
median3() {
    printf '%s\n' "$@" | sort -n | sed -n 2p
}
