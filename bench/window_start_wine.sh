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
#   bench/window_start_wine.sh [BUILD-DIR] [RUNS] wish
#       the reference: the static wish of the same Tcl/Tk (from scripts/windows/build-deps.sh)
#       drawing a themed window of the installer's size, 760x500, with a few ttk widgets
#
# Needs a windows preset build (the executable and tests/wine/doubles/zv-wine-helper.exe). Makes a
# throwaway prefix and, unless DISPLAY is set, a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(readlink -f "${1:-build/windows}")
runs=${2:-10}
exe=${3:-$build/ZorvikVelnorSetup.exe}
# shellcheck source=bench/wine-sandbox.sh
source bench/wine-sandbox.sh
zv_bench_sandbox
zv_display_ensure "$sandbox"
zv_bench_wine

command=("$(readlink -f "$exe")")
if [[ $exe == wish ]]; then
    prefix=$(scripts/windows/build-deps.sh --print-prefix)
    command=("$(find "$prefix/bin" -name 'wish*.exe' | head -n 1)")
    cat >"$sandbox/reference.tcl" <<'TCL'
wm title . "Zorvik Velnor"
wm geometry . 760x500
wm resizable . 0 0
ttk::frame .f -padding 16
pack .f -fill both -expand 1
ttk::label .f.title -text "ZORVIK VELNOR" -font {TkHeadingFont 22 bold}
ttk::entry .f.folder
ttk::checkbutton .f.shortcuts -text "Create desktop shortcuts"
ttk::progressbar .f.progress -length 400
ttk::button .f.install -text Install
ttk::button .f.cancel -text Cancel
pack .f.title .f.folder .f.shortcuts .f.progress -anchor w -pady 6 -fill x
pack .f.cancel .f.install -side right -padx 4
TCL
    command+=("$(winepath -w "$sandbox/reference.tcl")")
fi

helper=$build/tests/wine/doubles/zv-wine-helper.exe
report=$(winepath -w "$sandbox/windows.txt")
times=()
for ((run = 0; run < runs; ++run)); do
    start=$(date +%s%N)
    wine "${command[@]}" >/dev/null 2>&1 &
    installer=$!
    wine "$helper" windows "$report" 1
    times+=("$(zv_ms_since "$start")")
    wine "$helper" close 0
    wait "$installer"
done
mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
echo "start to drawn window under Wine, $runs runs of ${command[*]}:" \
    "min ${sorted[0]} ms, median ${sorted[$((runs / 2))]} ms, max ${sorted[$((runs - 1))]} ms"
