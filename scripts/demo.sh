#!/usr/bin/env bash
# Demo: without a server address, run the stand-in Plenko server on a free port (a new item
# every 30 seconds) and say how to sign in to it; with an address, use that server.
# Usage: scripts/demo.sh BUILD_DIR [server-address]
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 BUILD_DIR [server-address]" >&2
    exit 2
fi
build_dir=$1
server=${2:-}

if [[ -n "$server" ]]; then
    echo "Using the Plenko server at $server"
    exit 0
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

cat <<INFO
The stand-in Plenko server listens on $address (a new item every 30 seconds).
Sign in with:
  address:  $address
  account:  demo
  password: demo123
Discovery, to try by hand:
  curl '$address/index.php?mode=getconfig'
Press Ctrl-C to stop.
INFO
wait "$standin_pid"
