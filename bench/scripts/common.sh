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
    plenko_probe_bare_qt plenko-notifier plenko_bench_https plenko_probe_wire >/dev/null

WORK=$(mktemp -d)
STANDIN_PID=
cleanup() {
    [ -n "$STANDIN_PID" ] && kill "$STANDIN_PID" 2>/dev/null || true
    for pid in ${EXTRA_PIDS:-}; do kill "$pid" 2>/dev/null || true; done
    # A program saves its settings as it ends: only then may its folder go.
    for pid in ${EXTRA_PIDS:-}; do wait "$pid" 2>/dev/null || true; done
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

# A bundle the size of the system's trusted roots that also trusts the stand-in: what a
# yardstick loads when it uses the same store as the program with its CA file.
BUNDLE=$WORK/bundle.pem
cat "$(curl-config --ca 2>/dev/null || echo /etc/ssl/certs/ca-certificates.crt)" "$CA" >"$BUNDLE"

# start_standin [ARGS...]: another stand-in; sets STANDIN_URL (stopped with the script).
EXTRA_PIDS=
start_standin() {
    out=$(mktemp "$WORK/standin.XXXXXX")
    "$BUILD/tools/standin/plenko-standin" --quiet "$@" >"$out" 2>&1 &
    EXTRA_PIDS="$EXTRA_PIDS $!"
    STANDIN_URL=
    for _ in $(seq 100); do
        STANDIN_URL=$(sed -n 's/^plenko-standin listening on //p' "$out")
        [ -n "$STANDIN_URL" ] && return 0
        sleep 0.1
    done
    echo "stand-in did not start" >&2
    exit 1
}

# The middle of three numbers.
median3() {
    printf '%s\n' "$@" | sort -n | sed -n 2p
}
