#!/usr/bin/env bash
# Sets up, builds and runs the notifier. With no argument it starts the bundled stand-in server
# on loopback and signs in to it by itself (a demo folder holds the settings); with a server
# address it opens the login window for that server.
# Usage: scripts/run.sh [http(s)://your-plenko-server]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
# Only the program and the stand-in: the tests and benchmarks are built by scripts/test.sh.
PLENKO_BUILD_TARGETS="plenko-notifier plenko-standin" "$root/scripts/setup.sh" "$build"
exec "$root/scripts/demo.sh" "$build" "$@"
