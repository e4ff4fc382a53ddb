#!/bin/sh
# Resident memory of the program's windows signed in with all four lists loaded (the login
# window shown first and hidden at the sign-in, as at a real start), beside a bare Qt window
# with one label that has set up libcurl with OpenSSL (one HTTPS request). Target: a ratio of
# at most 1.3. The yardstick is measured twice: with a Latin label, and with a label in the
# program's default language, Simplified Chinese, whose CJK font any window of that interface
# has to load (about 3 MB).
. "$(dirname "$0")/common.sh"
cd "$WORK"
program=$("$BUILD/bench/plenko_probe_main_window" "$URL" "$CA" memory | sed -n 's/^rss_kb //p')
latin=$("$BUILD/bench/plenko_probe_bare_qt" "$URL/index.php?mode=getconfig" "$CA" | sed -n 's/^rss_kb //p')
chinese=$("$BUILD/bench/plenko_probe_bare_qt" "$URL/index.php?mode=getconfig" "$CA" "Plenko桌面提醒工具" | sed -n 's/^rss_kb //p')
echo "program (signed in, four lists): $program kB"
echo "bare Qt window + libcurl/OpenSSL, Latin label: $latin kB"
echo "bare Qt window + libcurl/OpenSSL, Chinese label: $chinese kB"
awk -v p="$program" -v b="$latin" 'BEGIN { printf "ratio to the Latin yardstick: %.3f\n", p / b }'
awk -v p="$program" -v b="$chinese" 'BEGIN { printf "ratio to the Chinese yardstick: %.3f (target <= 1.3)\n", p / b }'
