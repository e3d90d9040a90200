#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the installer and installs the demo payload into a
# folder without any window:  scripts/demo-install.sh [folder]   (default: out/Zorvik Velnor)
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-"$PWD/out/Zorvik Velnor"}

scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux
build/linux/zorvik-velnor-setup --smoke-install "$target"
