#!/usr/bin/env bash
# Builds the fuzz targets in BUILD_DIR (configuring it with clang when it is new) and runs each
# for SECONDS, starting from the seeds here, then prints each target's run count.
# Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail

build=${1:?usage: run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
targets=(fuzz_catalogue fuzz_discovery_reply fuzz_list_reply fuzz_settings)

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLENKO_FUZZ=ON -DPLENKO_GUI=OFF -DPLENKO_BENCH=OFF \
        >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" -j6 >/dev/null

mkdir -p "$build/fuzz-artifacts"
status=0
for target in "${targets[@]}"; do
    corpus=$(mktemp -d)
    cp "$here/seeds/$target/"* "$corpus/"
    log="$build/fuzz-artifacts/$target.log"
    # Inputs up to 128 KB: a reply nested tens of thousands of levels deep needs that room.
    if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=131072 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$target-" "$corpus" >"$log" 2>&1; then
        echo "$target: FAILED, see $log" >&2
        tail -n 40 "$log" >&2
        status=1
    fi
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -n 1)
    echo "$target: ${runs:-?} runs in $seconds s"
    rm -rf "$corpus"
done
exit $status
