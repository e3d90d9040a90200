#!/usr/bin/env bash
# The Wine world that the Wine tests of one test run share (wineboot alone takes about 10 s):
#
#   wine-prefix.sh setup ROOT DOUBLES   a fresh 64-bit prefix that reports Windows 10, with the
#                                       test doubles from the folder DOUBLES in place of Wine's
#                                       powershell, tasklist and taskkill, and a private Xvfb
#   wine-prefix.sh cleanup ROOT         ends the prefix's processes and the Xvfb, removes ROOT
#
# ROOT holds home/ (HOME of every Wine process: Wine links the Desktop to it), prefix/, display
# (the DISPLAY value), folders (one user folder a line: variable, Windows path, Linux path, with
# tabs between), zv-wine-helper.exe and xvfb.pid. The tests set the rest of the environment as
# tests/wine/wine-env.sh's zv_wine_use does.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/wine/wine-env.sh
source "$here/wine-env.sh"

cleanup() {
    local root=$1
    if [[ -d $root/prefix ]]; then
        zv_wine_use "$root"
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    if [[ -f $root/xvfb.pid ]]; then
        kill "$(<"$root/xvfb.pid")" 2>/dev/null || true
    fi
    # A Wine process that was ending may still write into the prefix for a moment: tried again
    # until it is gone, for up to two minutes.
    local tries
    for ((tries = 0; tries < 1200; ++tries)); do
        rm -rf "$root" 2>/dev/null && return 0
        sleep 0.1
    done
    rm -rf "$root"
}

setup() {
    local root=$1 doubles=$2
    cleanup "$root" # what an interrupted run left
    zv_wine_require
    mkdir -p "$root"
    zv_wine_sandbox "$root"

    # The doubles replace the stubs. powershell.exe lies in a folder of its own, where Wine
    # runs whatever file is there; for programs directly in system32 Wine prefers its built-in
    # version unless told otherwise.
    local system32=$WINEPREFIX/drive_c/windows/system32
    cp "$doubles/powershell.exe" "$system32/WindowsPowerShell/v1.0/powershell.exe"
    local tool
    for tool in tasklist taskkill; do
        cp "$doubles/$tool.exe" "$system32/$tool.exe"
        wine reg add 'HKCU\Software\Wine\DllOverrides' /v "$tool.exe" /d native /f >/dev/null
    done
    cp "$doubles/zv-wine-helper.exe" "$root/zv-wine-helper.exe"

    # Where the user's folders of the prefix lie, as Windows and as Linux paths.
    # A Wine program started while the prefix is still settling has been seen to answer nothing,
    # so each folder is asked for until it names a folder that exists.
    local name windows linux tries
    : >"$root/folders"
    for name in USERPROFILE APPDATA LOCALAPPDATA TEMP; do
        for ((tries = 0; tries < 5; ++tries)); do
            windows=$(wine cmd /c echo "%$name%" | tr -d '\r' | tail -n 1) || windows=
            linux=$(winepath -u "$windows" 2>/dev/null | tail -n 1) || linux=
            if [[ $windows == [A-Z]:\\* && -n $linux && -d $linux ]]; then
                break
            fi
            wineserver -w
            sleep 1
        done
        if [[ ! ($windows == [A-Z]:\\* && -n $linux && -d $linux) ]]; then
            echo "Wine does not tell where %$name% lies (got '$windows', '$linux')" >&2
            return 1
        fi
        printf '%s\t%s\t%s\n' "$name" "$windows" "$linux" >>"$root/folders"
    done
    wineserver -w

    # A display of its own, detached from this script so that the test run does not wait for it.
    rm -f "$root/display.number"
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$root/display.number" \
        </dev/null >/dev/null 2>"$root/xvfb.log" &
    echo $! >"$root/xvfb.pid"
    # Xvfb writes its number once it is ready; it may be slow to start on a busy machine.
    local tries
    for ((tries = 0; tries < 1200; ++tries)); do
        if [[ -s $root/display.number ]]; then
            echo ":$(tr -d '[:space:]' <"$root/display.number")" >"$root/display"
            echo "Wine world ready in $root (display $(<"$root/display"))"
            return 0
        fi
        sleep 0.1
    done
    echo "Xvfb did not start:" >&2
    cat "$root/xvfb.log" >&2
    return 1
}

if [[ ${1-} == setup && $# -eq 3 ]]; then
    setup "$2" "$3"
elif [[ ${1-} == cleanup && $# -eq 2 ]]; then
    cleanup "$2"
else
    echo "usage: $0 setup ROOT DOUBLES | cleanup ROOT" >&2
    exit 2
fi
