#!/bin/sh
# What one running copy costs the server per minute, measured: the program, signed in with its
# window shown (offscreen), runs for SECONDS (300) against a stand-in over HTTP and another over
# HTTPS at once, each behind plenko_probe_wire, which counts per minute the connections (each one
# request; over HTTPS each a full handshake) and the bytes each way. Minute 0 holds the start
# (discovery, sign-in, the first lists); the later ones the steady state of the two-minute
# reloads. The stand-ins serve their default lists and add nothing meanwhile.
. "$(dirname "$0")/common.sh"
cd "$WORK"
SECONDS_RUN=${SECONDS_RUN:-300}
start_http_standin

PIDS=
run_copy() { # NAME URL [CAFILE]
    name=$1
    port=${2##*:}
    : >"$WORK/$name.wire"  # there before the relay writes, for the reads below
    "$BUILD/bench/plenko_probe_wire" "$port" "$SECONDS_RUN" >>"$WORK/$name.wire" &
    EXTRA_PIDS="$EXTRA_PIDS $!"
    PIDS="$PIDS $!"
    for _ in $(seq 50); do
        relay=$(sed -n 's/^listening //p' "$WORK/$name.wire")
        [ -n "$relay" ] && break
        sleep 0.1
    done
    dir=$WORK/$name
    signed_in_settings "$dir" "${2%%:*}://127.0.0.1:$relay" "${3:-}"
    start_program "$dir" /dev/null
    EXTRA_PIDS="$EXTRA_PIDS $PROGRAM_PID"
}

run_copy http "$HTTP_URL"
run_copy https "$HTTPS_URL" "$CA"
echo "running for $SECONDS_RUN s ..."
for pid in $PIDS; do wait "$pid"; done
for name in http https; do
    echo "== $name"
    cat "$WORK/$name.wire"
done
