#!/bin/sh
# HTTPS as users run it, beside HTTP, in one run:
# 1. plenko_bench_https: CPU per request, per sync of four lists and per signed-in start in the
#    client alone (the stand-in's test CA in the CA file, beside the system's trusted roots);
# 2. the installed program itself, started signed in (a remembered automatic sign-in) against a
#    stand-in over HTTP and over HTTPS (its CA in "/Tls/CaFile"), RUNS (5) times each,
#    offscreen: the time from its start to the login window's first show and to the main
#    window's first list, and its CPU once all four lists are in; beside the time a bare Qt
#    window takes to show.
# Targets: CPU per HTTPS request at most 3 ms; the signed-in start over HTTPS at most 1.25 times
# the CPU of the same start over HTTP.
. "$(dirname "$0")/common.sh"
cd "$WORK"
RUNS=${RUNS:-5}
start_http_standin

echo "== the client alone"
"$BUILD/bench/plenko_bench_https" "${ROUNDS:-15}"

now_ms() { date +%s%3N; }
# A trace time stamp ("2026-12-25 10:40:01.123") as ms since the epoch.
trace_ms() {
    printf '%s\n' "$1" | awk '{ split($2, t, "."); print $1 " " t[1] "|" t[2] }' | {
        IFS='|' read -r stamp millis
        echo $(($(date -d "$stamp" +%s) * 1000 + $(echo "$millis" | sed 's/^0*//; s/^$/0/')))
    }
}

# start_once URL [CAFILE]: one signed-in start; appends to $WORK/<scheme>.login, .main, .cpu.
start_once() {
    scheme=${1%%:*}
    dir=$(mktemp -d "$WORK/run.XXXXXX")
    signed_in_settings "$dir" "$1" "${2:-}"
    began=$(now_ms)
    start_program "$dir" "$dir/err" --verbose
    pid=$PROGRAM_PID
    for _ in $(seq 600); do
        [ "$(grep -c 'END: LoadDataList | ok' "$dir/err")" -ge 4 ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ "$(grep -c 'END: LoadDataList | ok' "$dir/err")" -lt 4 ]; then
        echo "the program did not load its four lists over $scheme:" >&2
        cat "$dir/err" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    # The process's CPU clock (every thread, ended ones included) in ns, not /proc's 10 ms ticks.
    cpu=$(python3 -c 'import sys, time; p = int(sys.argv[1]); print("%.2f" % (time.clock_gettime((~p << 3) | 2) * 1000))' "$pid")
    kill -TERM "$pid"
    wait "$pid" || true
    login=$(trace_ms "$(grep -m1 'BEGIN: GetConfig' "$dir/err")")
    main=$(trace_ms "$(grep -m1 'END: LoadDataList | ok' "$dir/err")")
    echo $((login - began)) >>"$WORK/$scheme.login"
    echo $((main - began)) >>"$WORK/$scheme.main"
    echo "$cpu" >>"$WORK/$scheme.cpu"
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$WORK/bare.shown"
for _ in $(seq "$RUNS"); do
    start_once "$HTTP_URL"
    start_once "$HTTPS_URL" "$CA"
    began=$(now_ms)
    shown=$("$BUILD/bench/plenko_probe_bare_qt" "$HTTPS_URL/index.php?mode=getconfig" "$BUNDLE" \
        "Plenko桌面提醒工具" | sed -n 's/^shown_at_ms //p')
    echo $((shown - began)) >>"$WORK/bare.shown"
done

echo "== the program started signed in, offscreen (median of $RUNS runs)"
echo "bare Qt window shown:                        $(median "$WORK/bare.shown") ms"
for scheme in http https; do
    echo "$scheme: login window first shown:            $(median "$WORK/$scheme.login") ms"
    echo "$scheme: main window's first list in:          $(median "$WORK/$scheme.main") ms"
    echo "$scheme: CPU with the four lists in:           $(median "$WORK/$scheme.cpu") ms"
done
awk -v s="$(median "$WORK/https.cpu")" -v p="$(median "$WORK/http.cpu")" 'BEGIN {
    printf "signed-in start CPU, HTTPS/HTTP: %.3f (target <= 1.25)\n", s / p }'
