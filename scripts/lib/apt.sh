# shellcheck shell=bash
# Debian's packages for the project's scripts; source this file.
#
#   zv_apt_install_missing PACKAGE...
#       installs those of the packages that are not installed yet, from the system's own apt
#       sources; apt runs only when something is missing. As root, or through sudo. Progress goes
#       to stderr.
#   zv_private_apt DIR SOURCE...
#       sets the array zv_apt_options to apt's options for a configuration of its own under DIR (a
#       folder of the caller's): its package lists, its downloads and its sources, each SOURCE
#       written as one deb822 stanza "TYPE URI SUITE..." of Debian's main component, checked with
#       Debian's archive keyring. /etc/apt and the system's package lists and state are left
#       alone. apt runs as root here: its unprivileged user cannot enter the caller's folders.
#
# Scripts that build from what a private configuration picks hash this file into their cache keys.

zv_apt_install_missing() {
    local missing=() package status
    for package in "$@"; do
        # One line per instance (a package may be known for several architectures); one
        # installed instance is enough.
        status=$(dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null || true)
        grep -qx installed <<<"$status" || missing+=("$package")
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    local as_root=()
    if ((EUID != 0)); then
        as_root=(sudo)
    fi
    echo "installing ${missing[*]}" >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}

zv_private_apt() {
    local dir=$1 source type uri suites
    shift
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    zv_apt_install_missing debian-archive-keyring
    mkdir -p "$dir/parts" "$dir/lists/partial" "$dir/cache/archives/partial"
    : >"$dir/parts/private.sources"
    for source in "$@"; do
        read -r type uri suites <<<"$source"
        printf 'Types: %s\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n\n' \
            "$type" "$uri" "$suites" "$keyring" >>"$dir/parts/private.sources"
    done
    # shellcheck disable=SC2034 # the caller's
    zv_apt_options=(
        -o "Dir::Etc::SourceList=/dev/null"
        -o "Dir::Etc::SourceParts=$dir/parts"
        -o "Dir::State::Lists=$dir/lists"
        -o "Dir::State::status=/dev/null"
        -o "Dir::Cache=$dir/cache"
        -o "APT::Sandbox::User=root"
        -o "Acquire::Languages=none"
    )
}
