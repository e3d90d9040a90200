#!/usr/bin/env bash
# Prints how long the Windows executable takes under Wine from its start to a drawn window: the
# time until the Wine tests' helper reports the installer window laid out, with every Tk child
# window shown and standing still (the helper looks every 100 ms and confirms with a second look,
# so a figure includes up to 0.2 s of looking: an upper bound). The Wine server is kept running
# between runs, as it is on a system that has started a program before.
#
#   bench/window_start_wine.sh [BUILD-DIR] [RUNS] [EXE]
#       (default build/windows, 10 runs, BUILD-DIR/ZorvikVelnorSetup.exe; the packaged one is
#       BUILD-DIR/packaged/ZorvikVelnorSetup.exe)
#
# Needs a windows preset build (the executable and tests/wine/doubles/zv-wine-helper.exe). Makes a
# throwaway prefix and, unless DISPLAY is set, a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(readlink -f "${1:-build/windows}")
runs=${2:-10}
exe=$(readlink -f "${3:-$build/ZorvikVelnorSetup.exe}")
# shellcheck source=tests/wine/wine-env.sh disable=SC1091
source tests/wine/wine-env.sh

zv_wine_require
sandbox=$(mktemp -d)
cleanup() {
    zv_wine_sandbox_end
    rm -rf "$sandbox"
}
trap cleanup EXIT
zv_display_ensure "$sandbox"
zv_wine_sandbox "$sandbox"
wineserver -p

helper=$build/tests/wine/doubles/zv-wine-helper.exe
report=$(winepath -w "$sandbox/windows.txt")
times=()
for ((run = 0; run < runs; ++run)); do
    start=$(date +%s%N)
    wine "$exe" >/dev/null 2>&1 &
    installer=$!
    wine "$helper" windows "$report" 1
    times+=($((($(date +%s%N) - start) / 1000000)))
    wine "$helper" close 0
    wait "$installer"
done
mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
echo "start to drawn window under Wine, $runs runs of $exe:" \
    "min ${sorted[0]} ms, median ${sorted[$((runs / 2))]} ms, max ${sorted[$((runs - 1))]} ms"
