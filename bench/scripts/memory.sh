#!/bin/sh
# Resident (RSS) and proportional (PSS) memory of the program's windows signed in with all four
# lists loaded (the login window shown first and hidden at the sign-in, as at a real start),
# beside the yardstick: a bare Qt window with one label that has set up libcurl with OpenSSL
# (one HTTPS request). The yardstick's label is first in the program's default language,
# Simplified Chinese, whose CJK font any window of that interface loads; then a Latin one.
# Each figure is the median of RUNS (3) runs; offscreen first, then on a private X desktop
# (Xvfb with icewm). Then, offscreen, both with the system's trusted roots: the yardstick's libcurl
# parses a bundle of the system's roots and the stand-in's CA, the program trusts its roots and
# the CA in its CA file. Guard: RSS at most 1.18 times the Chinese-label yardstick, offscreen,
# in both pairs.
. "$(dirname "$0")/common.sh"
cd "$WORK"
RUNS=${RUNS:-3}

# measure NAME COMMAND...: runs COMMAND RUNS times and sets NAME_rss and NAME_pss to the
# medians of the "rss_kb N" and "pss_kb N" lines it prints.
measure() {
    name=$1
    shift
    : >"$WORK/rss" && : >"$WORK/pss"
    for _ in $(seq "$RUNS"); do
        "$@" >"$WORK/out" 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
        sed -n 's/^rss_kb //p' "$WORK/out" >>"$WORK/rss"
        sed -n 's/^pss_kb //p' "$WORK/out" >>"$WORK/pss"
    done
    for kind in rss pss; do
        value=$(sort -n "$WORK/$kind" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
        eval "${name}_$kind=$value"
    done
}

report() {
    echo "== $1 (median of $RUNS runs)"
    for kind in rss pss; do
        eval "c=\$chinese_$kind l=\$latin_$kind p=\$program_$kind"
        echo "$kind: bare Qt window + libcurl/OpenSSL, Chinese label: $c kB"
        echo "$kind: bare Qt window + libcurl/OpenSSL, Latin label:   $l kB"
        echo "$kind: program (signed in, four lists):                $p kB"
        awk -v p="$p" -v c="$c" -v l="$l" -v k="$kind" 'BEGIN {
            printf "%s: ratio to the Chinese yardstick %.3f, to the Latin one %.3f\n", k, p / c, p / l }'
    done
    awk -v p="$program_rss" -v c="$chinese_rss" 'BEGIN {
        printf "guard: RSS ratio %.3f to the Chinese yardstick, at most 1.18: %s\n", p / c,
            (p / c <= 1.18 ? "held" : "NOT HELD") }'
}

for platform in offscreen xcb; do
    run=
    [ "$platform" = xcb ] && run=on_desktop
    measure chinese $run "$BUILD/bench/plenko_probe_bare_qt" "$URL/index.php?mode=getconfig" \
        "$CA" "Plenko桌面提醒工具"
    measure latin $run "$BUILD/bench/plenko_probe_bare_qt" "$URL/index.php?mode=getconfig" "$CA"
    measure program $run "$BUILD/bench/plenko_probe_main_window" "$URL" "$CA" memory
    report "$platform"
done

# The same stores on both sides: the system's roots with the stand-in's CA.
measure chinese "$BUILD/bench/plenko_probe_bare_qt" "$URL/index.php?mode=getconfig" "$BUNDLE" \
    "Plenko桌面提醒工具"
measure latin "$BUILD/bench/plenko_probe_bare_qt" "$URL/index.php?mode=getconfig" "$BUNDLE"
measure program "$BUILD/bench/plenko_probe_main_window" "$URL" "system:$CA" memory
report "offscreen, the system's trusted roots on both sides"
