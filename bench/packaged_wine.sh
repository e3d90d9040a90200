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
# shellcheck source=tests/wine/wine-env.sh disable=SC1091
source tests/wine/wine-env.sh

zv_wine_require
sandbox=$(mktemp -d)
cleanup() {
    if [[ -d $sandbox/wine/prefix ]]; then
        (zv_wine_use "$sandbox/wine" && wineserver -k 2>/dev/null) || true
    fi
    rm -rf "$sandbox"
}
trap cleanup EXIT
(
    zv_wine_sandbox "$sandbox/wine"
    wineserver -p
    mkdir -p "$sandbox/packaged" "$sandbox/loose"
    cp "$build/packaged/ZorvikVelnorSetup.exe" "$sandbox/packaged/"
    cp "$build/ZorvikVelnorSetup.exe" "$build/zorvik_velnor_payload.zip" "$build"/*.png \
        "$build"/*.ico "$sandbox/loose/"
    cp "$build"/*.ttf "$sandbox/loose/" 2>/dev/null || true
    printf 'size: packaged %d bytes, program alone %d bytes\n' \
        "$(stat -c %s "$sandbox/packaged/ZorvikVelnorSetup.exe")" \
        "$(stat -c %s "$build/ZorvikVelnorSetup.exe")"
    target=$sandbox/target
    median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
    for kind in packaged loose; do
        times=()
        for ((run = 0; run < runs; ++run)); do
            rm -rf "$target"
            start=$(date +%s%N)
            wine "$sandbox/$kind/ZorvikVelnorSetup.exe" --smoke-install "$(winepath -w "$target")" \
                >/dev/null
            times+=($((($(date +%s%N) - start) / 1000000)))
        done
        echo "--smoke-install of the demo payload under Wine, $kind: median $(median "${times[@]}") ms"
    done
)
bench/window_start_wine.sh "$build" "$runs" "$build/packaged/ZorvikVelnorSetup.exe"
bench/window_start_wine.sh "$build" "$runs" "$build/ZorvikVelnorSetup.exe"
bench/window_start_wine.sh "$build" "$runs" wish
