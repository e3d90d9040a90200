#!/usr/bin/env bash
# Fetches Tcl/Tk 9 for the build that checks the window against Tk 9 (preset "linux-tk9"): Debian
# trixie's binary packages, downloaded with `apt-get download` and unpacked, not installed, into a
# prefix outside the clone:
#
#   usr/include/tcl9.0/                         tcl.h, tk.h and the rest of the headers
#   usr/lib/x86_64-linux-gnu/libtcl9.0.a        static Tcl 9 (tcl9.0-dev), with libtclstub9.0.a
#   usr/lib/x86_64-linux-gnu/libtk9.0.a         static Tk 9 (tk9.0-dev), with libtkstub9.0.a
#   usr/lib/tcl9.0/  usr/lib/tk9.0/             the script libraries (libtcl9.0, libtk9.0); a
#                                               program linked with the static libraries finds
#                                               them through TCL_LIBRARY and TK_LIBRARY
#   versions.txt                                which package versions went in
#
# The static Tcl takes zlib and libtommath from the system (Debian 12's zlib1g-dev and
# libtommath-dev, installed here when missing), Tk the X11 libraries that tk8.6-dev brings.
#
# The prefix is /var/cache/zorvik-velnor/tk9-<key>, <key> being a hash of this script and of
# scripts/lib/apt.sh (whose private apt configuration picks the packages), or ZORVIK_TK9_DEPS. A
# second run over a complete prefix does nothing.
#
#   scripts/tk9/fetch-deps.sh                 fetch if needed; prints the prefix (the only output
#                                             on stdout, progress goes to stderr)
#   scripts/tk9/fetch-deps.sh --print-prefix  only print where the prefix is (no work)
#
# Runs as root on Debian 12. The only network it uses is Debian's archive, through a private apt
# configuration: /etc/apt and the system's package lists are left alone.
set -euo pipefail

script=$(readlink -f "${BASH_SOURCE[0]}")
apt_helper=$(realpath "$(dirname "$script")/../lib/apt.sh")
# shellcheck source=scripts/lib/apt.sh
source "$apt_helper"
key=$(cat "$script" "$apt_helper" | sha256sum | cut -c1-16)
prefix=$(realpath -m "${ZORVIK_TK9_DEPS:-/var/cache/zorvik-velnor/tk9-$key}")
stamp=$prefix/versions.txt

if [[ ${1-} == --print-prefix ]]; then
    printf '%s\n' "$prefix"
    exit 0
elif [[ $# -gt 0 ]]; then
    echo "usage: $0 [--print-prefix]" >&2
    exit 2
fi

log() { printf '[tk9-deps] %s\n' "$*" >&2; }

# What linking the static libraries needs from this system.
zv_apt_install_missing zlib1g-dev libtommath-dev libx11-dev libxft-dev libxss-dev libxext-dev \
    libfontconfig-dev libfreetype-dev

if [[ -f $stamp ]]; then
    printf '%s\n' "$prefix"
    exit 0
fi

# Several runs at once (two clones on one machine) share the work: one fetches, the others wait.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [[ -f $stamp ]]; then
    printf '%s\n' "$prefix"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs"
zv_private_apt "$work/apt" "deb http://deb.debian.org/debian trixie"
log "reading trixie's package list"
apt-get "${zv_apt_options[@]}" update -q >&2
log "downloading tcl9.0-dev tk9.0-dev libtcl9.0 libtk9.0"
(cd "$work/debs" && apt-get "${zv_apt_options[@]}" download tcl9.0-dev tk9.0-dev libtcl9.0 libtk9.0 >&2)

rm -rf "$prefix" "$prefix.partial"
mkdir -p "$prefix.partial"
: >"$work/versions.txt"
for deb in "$work"/debs/*.deb; do
    dpkg-deb -x "$deb" "$prefix.partial"
    # shellcheck disable=SC2016 # the fields are dpkg-deb's, not the shell's
    dpkg-deb --showformat='${Package} ${Version}\n' -W "$deb" >>"$work/versions.txt"
done
for needed in usr/include/tcl9.0/tk.h usr/lib/x86_64-linux-gnu/libtcl9.0.a \
    usr/lib/x86_64-linux-gnu/libtk9.0.a usr/lib/tcl9.0/init.tcl usr/lib/tk9.0/tk.tcl; do
    if [[ ! -f $prefix.partial/$needed ]]; then
        echo "the packages lack $needed" >&2
        exit 1
    fi
done
mv "$work/versions.txt" "$prefix.partial/versions.txt"
mv "$prefix.partial" "$prefix"
log "Tcl/Tk 9 in $prefix: $(paste -sd, "$stamp" | sed 's/,/, /g')"
printf '%s\n' "$prefix"
