#!/usr/bin/env bash
# Makes the installer to ship: one ZorvikVelnorSetup.exe that carries the payload archive, the
# window's logo, icon and fonts, and Tcl/Tk's script library, and beside it
# THIRD-PARTY-NOTICES.txt, the licences of the libraries and fonts it carries (the executable
# carries the same text). Every input defaults to the demo's.
#
#   scripts/package.sh [--payload ZIP] [--logo-png PNG] [--logo-ico ICO] [--icon-png PNG]
#                      [--font TTF]... [--notice HEADING=FILE]... [--output EXE] [--url URL]
#
#   --payload ZIP    the payload archive, as it is to be unpacked into the installation folder
#   --logo-png PNG   the header logo (drawn at half size)
#   --logo-ico ICO   the icon of the window
#   --icon-png PNG   a larger picture for the icon Explorer shows for the .exe (256 pixels or
#                    more); the file icon is made, at every size from 16 to 256 pixels, from the
#                    larger of it and the logo
#   --font TTF       a font for the window, carried under its file name, which must be one the
#                    window asks for (see below); NAME=TTF carries TTF under NAME. Repeat it for
#                    each font; without any --font the demo's fonts are carried.
#   --notice HEADING=FILE  a licence to add to the notices under HEADING, such as a font's
#                    OFL.txt (a font from one of this machine's Debian packages brings its own)
#   --output EXE     where the installer goes (default: dist/ZorvikVelnorSetup.exe); a folder
#                    takes it as ZorvikVelnorSetup.exe
#   --url URL        the address the installer will be downloaded from: the winget manifests
#                    for it are written beside it (if you sign it, run scripts/winget-manifest.sh
#                    on the signed file instead: the manifests carry the file's hash)
#
# The window asks for Inter-Variable.ttf, SpaceGrotesk-Variable.ttf, Orbitron-VariableFont_wght.ttf
# and Rajdhani-SemiBold.ttf (and uses Rajdhani-Light.ttf and Rajdhani-Regular.ttf when present).
# The build happens in build/package, apart from the development builds, on a Debian 12 machine
# (dependencies as for scripts/test.sh). Sign the result afterwards if you sign releases: the data
# it carries survives an Authenticode signature.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# An existing file, as an absolute path that CMake can take in a list.
input_file() {
    local option=$1 file=$2
    if [[ ! -f $file ]]; then
        echo "$option: no such file: $file" >&2
        exit 2
    fi
    file=$(realpath "$file")
    if [[ $file == *";"* ]]; then
        echo "$option: a path with ';' cannot be used: $file" >&2
        exit 2
    fi
    printf '%s\n' "$file"
}

payload= logo_png= logo_ico= icon_png= url= output=$repo/dist/ZorvikVelnorSetup.exe
fonts=() notices=()
while (($#)); do
    case $1 in
    --payload | --logo-png | --logo-ico | --icon-png | --font | --notice | --output | --url)
        (($# >= 2)) || usage
        case $1 in
        --payload) payload=$(input_file "$1" "$2") ;;
        --logo-png) logo_png=$(input_file "$1" "$2") ;;
        --logo-ico) logo_ico=$(input_file "$1" "$2") ;;
        --icon-png) icon_png=$(input_file "$1" "$2") ;;
        --output)
            output=$(realpath -m "$2")
            # A folder (one that exists, or a path ending in '/') takes the installer under its
            # usual name, and the notices beside it.
            if [[ -d $output || $2 == */ ]]; then
                output=$output/ZorvikVelnorSetup.exe
            fi
            ;;
        --url) url=$2 ;;
        --font)
            if [[ $2 =~ ^([^=/]+)=(.+)$ ]]; then
                fonts+=("${BASH_REMATCH[1]}=$(input_file "$1" "${BASH_REMATCH[2]}")")
            else
                fonts+=("$(input_file "$1" "$2")")
            fi
            ;;
        --notice)
            if [[ ! $2 =~ ^([^=|\;]+)=(.+)$ ]]; then
                echo "--notice: give HEADING=FILE (a heading without '=', '|' or ';'): $2" >&2
                exit 2
            fi
            notice_file=$(input_file "$1" "${BASH_REMATCH[2]}")
            if [[ $notice_file == *"|"* ]]; then
                echo "--notice: a path with '|' cannot be used: $notice_file" >&2
                exit 2
            fi
            notices+=("${BASH_REMATCH[1]}=$notice_file")
            ;;
        esac
        shift 2
        ;;
    *) usage ;;
    esac
done

# The font files the window asks for, as ui/fonts.cpp lists them.
known_fonts=" $(grep -o '"[^"/]*\.ttf"' "$repo/ui/fonts.cpp" | tr -d '"' | tr '\n' ' ')"
for font in "${fonts[@]}"; do
    name=${font%%=/*}
    [[ $name == "$font" ]] && name=$(basename "$font")
    if [[ $known_fonts != *" $name "* ]]; then
        echo "note: the window does not ask for a font named $name" >&2
    fi
    if ((${#notices[@]} == 0)) && ! dpkg-query -S "${font#*=}" >/dev/null 2>&1; then
        echo "note: no licence given for $name: add it to the notices with --notice" >&2
    fi
done

# A value given sets the cache entry; one not given clears it, so the demo's default applies
# even after an earlier run with other inputs.
settings=()
setting() {
    if [[ -n $2 ]]; then settings+=("-D$1=$2"); else settings+=("-U$1"); fi
}
setting ZV_PACKAGE_PAYLOAD "$payload"
setting ZV_PACKAGE_LOGO_PNG "$logo_png"
setting ZV_PACKAGE_LOGO_ICO "$logo_ico"
setting ZV_PACKAGE_ICON_PNG "$icon_png"
setting ZV_PACKAGE_FONTS "$(IFS=';'; echo "${fonts[*]}")"
setting ZV_PACKAGE_NOTICES "$(IFS=';'; echo "${notices[*]}")"

cd "$repo"
scripts/install-deps.sh
scripts/windows/build-deps.sh >/dev/null
cmake --preset windows -B build/package -DZV_BUILD_TESTS=OFF "${settings[@]}" >/dev/null
cmake --build build/package --target zv_packaged_installer
mkdir -p "$(dirname "$output")"
cp build/package/packaged/ZorvikVelnorSetup.exe "$output"
notices_file=$(dirname "$output")/THIRD-PARTY-NOTICES.txt
cp build/package/notices/package/third-party-notices.txt "$notices_file"
echo "$output ($(stat -c %s "$output") bytes)"
echo "$notices_file"
if [[ -n $url ]]; then
    scripts/winget-manifest.sh --installer "$output" --url "$url"
fi
