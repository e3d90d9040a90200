#!/usr/bin/env bash
# Builds the Tk smoke program for Windows (unless an .exe is given) and runs it under Wine in a
# throwaway prefix and on a private Xvfb display (unless DISPLAY is set). Passes when the
# executable imports only Windows' own DLLs, the window came up at 760x500, Tcl found the
# system encoding Windows reports (so the unpacked script library was used) and Tcl's zlib
# command works on the single zlib of the build.
#
#   tests/wine/run-tk-smoke.sh [TK-SMOKE-EXE]
#
# When it builds, it first runs scripts/windows/build-deps.sh (which does nothing when its
# prefix is complete). Runs as root on Debian 12: installs Wine and Xvfb when they are missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
# shellcheck source=tests/wine/wine-env.sh
source "$here/wine-env.sh"

if [[ $# -gt 1 ]]; then
    echo "usage: $0 [TK-SMOKE-EXE]" >&2
    exit 2
fi
if [[ $# -eq 1 ]]; then
    exe=$(readlink -f "$1")
else
    build=${ZV_TK_SMOKE_BUILD:-$repo/build/tk-smoke-windows}
    "$repo/scripts/windows/build-deps.sh" >/dev/null # seconds when the prefix is complete
    cmake -S "$here/tk-smoke" -B "$build" --toolchain "$repo/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j 2
    exe=$build/tk-smoke.exe
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# --- imports: Windows' own DLLs only ------------------------------------------------------------
windows_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll \
msvcrt.dll netapi32.dll ole32.dll oleaut32.dll shell32.dll user32.dll userenv.dll ws2_32.dll "
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    tr '[:upper:]' '[:lower:]' | sort -u)
echo "imports: ${imports//$'\n'/ }"
for dll in $imports; do
    [[ $windows_dlls == *" $dll "* ]] || fail "imports $dll, which is not part of Windows"
done
echo "exe size: $(stat -c %s "$exe") bytes"

# --- run it under Wine --------------------------------------------------------------------------
zv_wine_require
sandbox=$(mktemp -d)
cleanup() {
    zv_wine_sandbox_end
    rm -rf "$sandbox"
}
trap cleanup EXIT
zv_display_ensure "$sandbox"
zv_wine_sandbox "$sandbox"

report=$sandbox/report.txt
status=0
# The bound only keeps a hung window from stalling the run; it is no measurement.
timeout 300 wine "$exe" "$(winepath -w "$report")" || status=$?
wineserver -w
[[ $status -eq 0 ]] || fail "tk-smoke exited with $status"

if [[ ! -f $report ]]; then
    fail "no report written"
else
    sed 's/^/report: /' "$report"
    field() { sed -n "s/^$1 //p" "$report"; }
    [[ $(field size) == 760x500 ]] || fail "window size $(field size), expected 760x500"
    # Without a usable display Wine falls back to a null driver on which windows still get
    # their size: only the screen size shows that Tk drew on our Xvfb.
    if [[ -n $zv_xvfb_screen && $(field screen) != "$zv_xvfb_screen" ]]; then
        fail "screen $(field screen), expected Xvfb's $zv_xvfb_screen"
    fi
    encoding=$(field encoding)
    [[ -n $encoding && $encoding == "$(field expected-encoding)" ]] ||
        fail "system encoding '$encoding', Windows says '$(field expected-encoding)'"
    [[ $(field package-search) == private ]] ||
        fail "Tcl searches packages outside its private library: $(field package-search)"
    [[ $(field os) == 10.0 ]] || fail "Windows version $(field os), expected 10.0 (winecfg -v win10)"
    # The one zlib of the build (Debian's libz-mingw-w64) answers inside Tcl as well.
    [[ $(field zlib-crc32) == 907060870 ]] || fail "Tcl's zlib crc32 of hello: $(field zlib-crc32)"
    left_behind=$(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -name 'zv-tk-*' | head -n 1)
    [[ -z $left_behind ]] || fail "unpacked script library left behind: $left_behind"
fi

if ((failures)); then
    echo "tk smoke test failed" >&2
    exit 1
fi
echo "tk smoke test passed"
