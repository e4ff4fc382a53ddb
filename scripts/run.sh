#!/usr/bin/env bash
# Sets up, builds and runs the notifier. With no argument it starts the bundled stand-in server
# on loopback and signs in to it by itself (a demo folder holds the settings); with a server
# address it opens the login window for that server.
# Usage: scripts/run.sh [http(s)://your-plenko-server]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
"$root/scripts/setup.sh" "$build"
exec "$root/scripts/demo.sh" "$build" "$@"
