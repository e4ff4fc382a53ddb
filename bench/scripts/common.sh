# Shared by the probe scripts: builds the probes, makes a throw-away certificate and starts the
# stand-in over HTTPS. Sourced; sets ROOT, BUILD, WORK, URL, CA and BUNDLE; defines on_desktop,
# start_standin, start_http_standin, signed_in_settings, start_program and median3.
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

# start_http_standin: a stand-in over HTTP beside the one over HTTPS, for the scripts that set
# one against the other; sets HTTP_URL, and HTTPS_URL to URL.
start_http_standin() {
    HTTPS_URL=$URL
    start_standin
    HTTP_URL=$STANDIN_URL
}

# The middle of three numbers.
median3() {
    printf '%s\n' "$@" | sort -n | sed -n 2p
}

# signed_in_settings DIR URL [CAFILE]: a home, a runtime folder and a settings folder in DIR
# with which the program signs in by itself (a remembered automatic sign-in as demo) to URL,
# trusting CAFILE ("/Tls/CaFile") beside the system's roots when one is given.
signed_in_settings() {
    mkdir -p "$1/settings" "$1/runtime" "$1/home"
    chmod 700 "$1/runtime"
    _tls=
    [ -n "${3:-}" ] && _tls=",\"Tls\":{\"CaFile\":\"$3\"}"
    _digest=$(printf demo123 | md5sum | cut -d' ' -f1)
    printf '{"User":{"Account":"demo","Url":"%s","PassMd5":"%s","Role":"","AutoSignIn":true,"Lang":"zh_cn"},"LastLoginTime":46000.5,"CloseOption":1%s}\n' \
        "$2" "$_digest" "$_tls" >"$1/settings/config.json"
}

# start_program DIR ERRFILE [ARGS...]: the program in the background with DIR's folders (see
# signed_in_settings), off the session bus, its stderr in ERRFILE; sets PROGRAM_PID.
start_program() {
    _dir=$1
    _err=$2
    shift 2
    env -u DBUS_SESSION_BUS_ADDRESS HOME="$_dir/home" XDG_CONFIG_HOME="$_dir/home/.config" \
        XDG_DATA_HOME="$_dir/home/.local/share" XDG_RUNTIME_DIR="$_dir/runtime" \
        "$BUILD/src/app/plenko-notifier" "$@" --settings-dir "$_dir/settings" \
        2>"$_err" >/dev/null &
    PROGRAM_PID=$!
}
