#!/usr/bin/env bash
# The packaged Windows executable against the same build with its resources beside it, under
# Wine: their sizes, the medians of an unattended install of the demo payload into an empty
# folder, and the time from start to a drawn window (bench/window_start_wine.sh), beside the same
# for Tk's own static wish drawing a themed window of that size. The Wine server is kept running
# between runs, as on a system that has started a program before.
#
#   bench/packaged_wine.sh [BUILD-DIR] [RUNS]     (default build/windows, 9 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(readlink -f "${1:-build/windows}")
runs=${2:-9}
# shellcheck source=bench/wine-sandbox.sh
source bench/wine-sandbox.sh
zv_bench_sandbox
( # the prefix's environment stays in here: the window benchmarks below make their own
    zv_bench_wine
    mkdir -p "$sandbox/packaged" "$sandbox/loose"
    cp "$build/packaged/ZorvikVelnorSetup.exe" "$sandbox/packaged/"
    cp "$build/ZorvikVelnorSetup.exe" "$build/zorvik_velnor_payload.zip" "$build"/*.png \
        "$build"/*.ico "$sandbox/loose/"
    cp "$build"/*.ttf "$sandbox/loose/" 2>/dev/null || true
    printf 'size: packaged %d bytes, program alone %d bytes\n' \
        "$(stat -c %s "$sandbox/packaged/ZorvikVelnorSetup.exe")" \
        "$(stat -c %s "$build/ZorvikVelnorSetup.exe")"
    target=$sandbox/target
    for kind in packaged loose; do
        times=()
        for ((run = 0; run < runs; ++run)); do
            rm -rf "$target"
            start=$(date +%s%N)
            wine "$sandbox/$kind/ZorvikVelnorSetup.exe" --smoke-install "$(winepath -w "$target")" \
                >/dev/null
            times+=("$(zv_ms_since "$start")")
        done
        echo "--smoke-install of the demo payload under Wine, $kind: median $(zv_median "${times[@]}") ms"
    done
)
bench/window_start_wine.sh "$build" "$runs" "$build/packaged/ZorvikVelnorSetup.exe"
bench/window_start_wine.sh "$build" "$runs" "$build/ZorvikVelnorSetup.exe"
bench/window_start_wine.sh "$build" "$runs" wish
