#!/bin/sh
# Resident memory of the program's windows signed in with all four lists loaded, beside a bare
# Qt window with one label that has set up libcurl with OpenSSL (one HTTPS request). Target:
# a ratio of at most 1.3.
. "$(dirname "$0")/common.sh"
cd "$WORK"
program=$("$BUILD/bench/plenko_probe_main_window" "$URL" "$CA" memory | sed -n 's/^rss_kb //p')
bare=$("$BUILD/bench/plenko_probe_bare_qt" "$URL/index.php?mode=getconfig" "$CA" | sed -n 's/^rss_kb //p')
echo "program (signed in, four lists): $program kB"
echo "bare Qt window + libcurl/OpenSSL: $bare kB"
awk -v p="$program" -v b="$bare" 'BEGIN { printf "ratio: %.3f (target <= 1.3)\n", p / b }'
