#!/usr/bin/env bash
# The figures of the packaged installer against the same build with its resources beside it:
# size, integrity check, unattended installs, peak memory (bench/package_bench.cpp), and the time
# from start to a drawn window (bench/window_start.sh, on a private X server when there is no
# display). Builds the linux preset first. With a windows preset build in build/windows, the same
# comparison of the Windows executable under Wine follows (bench/packaged_wine.sh).
#   bench/packaged.sh [runs, default 9]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
cmake --preset linux >/dev/null
cmake --build --preset linux >/dev/null
build/linux/bench/package_bench "$runs"
window_start() {
    if [[ -n ${DISPLAY-} ]]; then
        bench/window_start.sh "$1" "$runs"
    else
        xvfb-run -a -s "-screen 0 1280x1024x24" bench/window_start.sh "$1" "$runs"
    fi
}
echo "time to a drawn window:"
window_start "$PWD/build/linux/packaged/zorvik-velnor-setup"
window_start "$PWD/build/linux/zorvik-velnor-setup"
if [[ -f build/windows/packaged/ZorvikVelnorSetup.exe ]]; then
    echo "the Windows executable under Wine:"
    bench/packaged_wine.sh build/windows "$runs"
fi
