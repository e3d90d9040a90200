#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the Windows executable (mingw-w64 cross build), the
# Linux build with address and undefined-behaviour sanitizers and its window tests against Tcl/Tk
# 9, and runs every test: the Linux tests, the window tests on Tk 9, and the Windows executable
# and its Win32 bodies under Wine, and the fuzz targets over their seeds and from a fixed seed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# The Windows dependencies are built once into a cache outside the clone (seconds when present).
scripts/windows/build-deps.sh >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows
# Configured after the Windows build, whose executable registers the Wine tests.
cmake --preset linux-asan >/dev/null
cmake --build --preset linux-asan
# The window against Tcl/Tk 9 as well: Debian trixie's static libraries, fetched once into a cache
# outside the clone; its window tests run first, and every suite runs even when one fails.
scripts/tk9/fetch-deps.sh >/dev/null
cmake --preset linux-tk9 >/dev/null
cmake --build --preset linux-tk9
# The fuzz targets (clang with libFuzzer): every seed replayed, then a short run from a fixed seed.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
status=0
ctest --preset linux-tk9 || status=1
ctest --preset linux-asan || status=1
ctest --preset fuzz || status=1
exit "$status"
