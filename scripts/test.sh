#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the Windows executable (mingw-w64 cross build) and the
# Linux build with address and undefined-behaviour sanitizers, and runs every test: the Linux
# tests, and the Windows executable and its Win32 bodies under Wine.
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
ctest --preset linux-asan
