#!/usr/bin/env bash
# Installs what the Linux build, its tests, the fuzz targets (clang with libFuzzer) and the
# benchmarks need, and what the Windows build runs under (Wine, a private X server), from Debian's
# packages. The Windows build's own dependencies come from scripts/windows/build-deps.sh. Safe to
# run again: it only calls apt-get when something is missing.
set -euo pipefail
# shellcheck source=scripts/lib/apt.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/apt.sh"

packages=(
    cmake ninja-build g++ pkg-config git
    zlib1g-dev libzip-dev libisal-dev nlohmann-json3-dev tk8.6-dev tcl8.6
    libgtest-dev googletest
    xvfb xauth x11-utils imagemagick xdotool
    wine wine64 g++-mingw-w64-x86-64-posix
    osslsigncode openssl
    fonts-inter-variable
    libarchive-tools unzip zip 7zip
    python3-jsonschema python3-yaml
    clang libclang-rt-14-dev
)

zv_apt_install_missing "${packages[@]}"
