#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [--sanitize address|thread] [--no-gui]
# PLENKO_TEST_JOBS sets how many tests run at once (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize) build="$root/build-$2"; args+=("-DPLENKO_SANITIZE=$2" -DPLENKO_BENCH=OFF); shift 2 ;;
        --no-gui) build="$root/build-nogui"; args+=(-DPLENKO_GUI=OFF -DPLENKO_BENCH=OFF); shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
"$root/scripts/setup.sh" "$build" "${args[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
ctest --test-dir "$build" --output-on-failure -j "${PLENKO_TEST_JOBS:-$(nproc)}" --timeout 300
