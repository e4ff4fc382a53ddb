# Shared by memory.sh and wakeups.sh: builds the probes, makes a throw-away certificate and
# starts the stand-in over HTTPS. Sourced; sets ROOT, BUILD, WORK, URL, CA.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j8 --target plenko-standin plenko_probe_main_window plenko_probe_bare_qt >/dev/null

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
