#!/usr/bin/env bash
# Demo: without a server address, run the stand-in Plenko server on a free port (a new item
# every 30 seconds) and the notifier signed in to it by itself, from BUILD_DIR/demo; with an
# address, run the notifier from BUILD_DIR/demo-<host> with that address filled in, to sign in
# to that server by hand.
# Usage: scripts/demo.sh BUILD_DIR [server-address]
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 BUILD_DIR [server-address]" >&2
    exit 2
fi
build_dir=$1
server=${2:-}

notifier="$build_dir/src/app/plenko-notifier"
if [[ ! -x "$notifier" ]]; then
    echo "$notifier not found: build the target plenko-notifier first" >&2
    exit 1
fi
notifier=$(cd "$(dirname "$notifier")" && pwd)/plenko-notifier

if [[ -n "$server" ]]; then
    # The folder is named after the host alone, reduced to safe characters.
    host=${server#*://}
    host=${host%%/*}
    host=${host%%:*}
    host=$(printf '%s' "$host" | tr -c 'A-Za-z0-9.-' '_')
    [[ -n "$host" && "$host" != *..* ]] || host=server
    folder="$build_dir/demo-$host"
    mkdir -p "$folder"
    echo "Using the Plenko server at $server"
    echo "Starting $notifier with its settings in $folder (type your account and password)"
    cd "$folder"
    exec "$notifier" --settings-dir . --server "$server"
fi

standin="$build_dir/tools/standin/plenko-standin"
if [[ ! -x "$standin" ]]; then
    echo "$standin not found: build the target plenko-standin first" >&2
    exit 1
fi

out=$(mktemp)
standin_pid=""
cleanup() {
    if [[ -n "$standin_pid" ]]; then
        kill -TERM "$standin_pid" 2>/dev/null || true
        wait "$standin_pid" 2>/dev/null || true
    fi
    rm -f "$out"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$standin" --port 0 --add-every 30 --quiet >"$out" &
standin_pid=$!

# The first line names the address; give the server a few seconds to bind.
address=""
for _ in $(seq 50); do
    line=$(head -n 1 "$out" 2>/dev/null || true)
    if [[ "$line" == "plenko-standin listening on "* ]]; then
        address=${line#plenko-standin listening on }
        break
    fi
    kill -0 "$standin_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$address" ]]; then
    echo "plenko-standin did not start" >&2
    exit 1
fi

folder="$build_dir/demo"
mkdir -p "$folder"
# A remembered sign-in with automatic sign-in on; the digest in its plain 32-hex-digit form,
# which the program reads as it is (and stores protected at its next save).
digest=$(printf '%s' demo123 | md5sum | cut -d' ' -f1)
now=$(awk -v s="$(date +%s)" 'BEGIN { printf "%.6f", s / 86400 + 25569 }')
cat >"$folder/config.json" <<JSON
{
  "User": {
    "Account": "demo",
    "Url": "$address",
    "PassMd5": "$digest",
    "Role": "",
    "AutoSignIn": true,
    "Lang": "zh_cn"
  },
  "LastLoginTime": $now,
  "CloseOption": -1
}
JSON

cat <<INFO
The stand-in Plenko server listens on $address (a new item every 30 seconds).
Wrote $folder/config.json: account demo, password demo123, automatic sign-in.
Discovery, to try by hand:
  curl '$address/index.php?mode=getconfig'
Starting $notifier in $folder; the stand-in stops when the notifier exits.
INFO
(cd "$folder" && "$notifier") || echo "plenko-notifier ended with status $?" >&2
