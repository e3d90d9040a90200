#!/usr/bin/env bash
# The scenarios of bench/install_bench.cpp timed for the packaged Windows executable under Wine:
# a fresh unattended install of the generated payload (two executables of about 30 MB, a few
# hundred assets), the same again over the identical installation, a fresh install of 20,000
# small files, and the quiet uninstall of a fresh installation. There is no peer to compare with
# under Wine; the figures are printed as they are, medians of whole processes with the Wine server
# kept running, as on a system that has started a program before.
#
#   bench/install_wine.sh [--runs N] [--stub EXE] [--make-package FILE] [--generate-payload FILE]
#
# The programs default to build/windows (the stub and the host's make_package) and
# build/linux/bench/generate_payload; giving others measures an older build the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
stub=build/windows/ZorvikVelnorSetup-stub.exe
make_package=build/windows/host-tools/make_package
generate_payload=build/linux/bench/generate_payload
while (($#)); do
    case $1 in
    --runs) runs=$2 ;;
    --stub) stub=$2 ;;
    --make-package) make_package=$2 ;;
    --generate-payload) generate_payload=$2 ;;
    *)
        echo "usage: $0 [--runs N] [--stub EXE] [--make-package FILE] [--generate-payload FILE]" >&2
        exit 2
        ;;
    esac
    shift 2
done
stub=$(readlink -f "$stub")
make_package=$(readlink -f "$make_package")
generate_payload=$(readlink -f "$generate_payload")
assets=$PWD/resources/assets
# shellcheck source=bench/wine-sandbox.sh
source bench/wine-sandbox.sh
zv_bench_sandbox

# package PAYLOAD NAME: the packaged installer of PAYLOAD, in $sandbox/NAME/.
package() {
    mkdir -p "$sandbox/$2"
    "$make_package" --program "$stub" --payload "$1" \
        --resource "$assets/zorvik_quor_workspace_logo_120.png" \
        --resource "$assets/zorvik_quor_workspace_logo_120.ico" \
        --output "$sandbox/$2/ZorvikVelnorSetup.exe"
}
"$generate_payload" "$sandbox/payload.zip"
"$generate_payload" "$sandbox/small.zip" 1 20000 6000
package "$sandbox/payload.zip" kit
package "$sandbox/small.zip" small-kit

zv_bench_wine
target=$sandbox/target/Zorvik\ Velnor
windows_target=$(winepath -w "$target")

# timed PROGRAM ARGUMENTS...: milliseconds of one run, which must succeed.
timed() {
    local start
    sync
    start=$(date +%s%N)
    wine "$@" >/dev/null
    zv_ms_since "$start"
}

fresh=() again=() small=() removal=()
for ((run = 0; run <= runs; ++run)); do # the first round only warms up
    rm -rf "$sandbox/target"
    f=$(timed "$sandbox/kit/ZorvikVelnorSetup.exe" --smoke-install "$windows_target")
    a=$(timed "$sandbox/kit/ZorvikVelnorSetup.exe" --smoke-install "$windows_target")
    rm -rf "$sandbox/target"
    timed "$sandbox/kit/ZorvikVelnorSetup.exe" --smoke-install "$windows_target" >/dev/null
    start=$(date +%s%N)
    wine "$sandbox/kit/ZorvikVelnorSetup.exe" --uninstall --quiet "$windows_target" >/dev/null
    u=$(zv_ms_since "$start")
    if [[ -e $target ]]; then
        echo "the uninstall left $target" >&2
        exit 1
    fi
    rm -rf "$sandbox/target"
    s=$(timed "$sandbox/small-kit/ZorvikVelnorSetup.exe" --smoke-install "$windows_target")
    if ((run > 0)); then
        fresh+=("$f") again+=("$a") small+=("$s") removal+=("$u")
    fi
done
echo "the packaged Windows executable under Wine, medians of $runs runs:"
printf '  %-34s %6d ms\n' "fresh install" "$(zv_median "${fresh[@]}")" \
    "repeated install, identical tree" "$(zv_median "${again[@]}")" \
    "20,000 small files, fresh" "$(zv_median "${small[@]}")" \
    "uninstall --quiet" "$(zv_median "${removal[@]}")"
