#!/usr/bin/env bash
# Builds the third-party libraries of the Windows x64 executable with mingw-w64, from Debian's
# own packages and source packages, into a prefix outside the clone:
#
#   lib/libtcl86.a lib/libtclstub86.a       static Tcl 8.6 (bookworm's tcl8.6 source package)
#   lib/libtk86.a  lib/libtkstub86.a        static Tk 8.6 (bookworm's tk8.6 source package)
#   lib/libzip.a                            libzip, deflate only (bookworm's libzip source package)
#   include/                                tcl.h, tk.h and Tk's X11 headers, zip.h, nlohmann/
#   share/tk8.6/rc/                         Tk's resource folder (tk_base.rc, cursors, bitmaps)
#   share/tcltk-library.zip                 the trimmed Tcl and Tk script library
#   versions.txt                            which source package versions went in
#
# zlib: exactly one copy is linked, Debian's libz-mingw-w64-dev (/usr/x86_64-w64-mingw32/lib/
# libz.a). Tcl's static build would otherwise compile its bundled compat/zlib into libtcl86.a and
# any second zlib in the same link (libzip needs one) would clash with it. Tcl's win/Makefile
# takes the bundled objects from the ZLIB_OBJS variable and the header from ZLIB_DIR, so the
# build empties the one and points the other at the mingw system headers; libzip is configured
# against the same libz.a. Debian's package gets zlib's security fixes, the copy inside Tcl's
# tarball does not. The script checks afterwards that libtcl86.a defines no zlib symbol.
#
# The prefix is /var/cache/zorvik-velnor/windows-deps-<key>, where <key> is a hash of this script
# and of the toolchain file, so changing either builds a new prefix. ZORVIK_WINDOWS_DEPS chooses
# another folder (the key is then kept in the folder and a mismatch rebuilds it). A second run
# over a complete prefix only checks that the packages are installed.
#
#   scripts/windows/build-deps.sh                 build if needed; prints the prefix (the only
#                                                 output on stdout, progress goes to stderr)
#   scripts/windows/build-deps.sh --print-prefix  only print where the prefix is (no work)
#
# Runs as root on Debian 12 (apt-get install). The only network it uses is Debian's archive:
# `apt-get source` runs with a private apt configuration, /etc/apt is left alone.
set -euo pipefail

script=$(readlink -f "${BASH_SOURCE[0]}")
repo=$(cd "$(dirname "$script")/../.." && pwd)
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
key=$(cat "$script" "$toolchain" | sha256sum | cut -c1-16)
prefix=$(realpath -m "${ZORVIK_WINDOWS_DEPS:-/var/cache/zorvik-velnor/windows-deps-$key}")
stamp_name=.zorvik-windows-deps
if [[ $prefix =~ [[:space:]] ]]; then
    echo "the prefix must not contain white space (Tcl's configure cannot cope): $prefix" >&2
    exit 2
fi

if [[ ${1-} == --print-prefix ]]; then
    printf '%s\n' "$prefix"
    exit 0
elif [[ $# -gt 0 ]]; then
    echo "usage: $0 [--print-prefix]" >&2
    exit 2
fi

triplet=x86_64-w64-mingw32
mingw_root=/usr/$triplet
zlib_a=$mingw_root/lib/libz.a
debian_mirror=${ZORVIK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
debian_security=${ZORVIK_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
jobs=2

log() { printf '[build-deps] %s\n' "$*" >&2; }

# --- packages -------------------------------------------------------------------------------
packages=(
    g++-mingw-w64-x86-64-posix # C/C++ cross compilers, posix threads
    libz-mingw-w64-dev         # the one zlib of the Windows build
    nlohmann-json3-dev         # header-only JSON, usable as is by the cross compiler
    cmake make                 # libzip's build
    dpkg-dev xz-utils          # apt-get source unpacks and patches with dpkg-source
    tcl8.6                     # Tcl's and Tk's make install run a native tclsh
    zip                        # packs the script library
)
missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$package")
done
if ((${#missing[@]})); then
    log "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >&2
    apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

# --- up to date? ----------------------------------------------------------------------------
is_complete() { [[ -f $prefix/$stamp_name && $(<"$prefix/$stamp_name") == "$key" ]]; }

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9 # one build per prefix at a time; a second caller waits and then finds it complete

if is_complete; then
    log "up to date: $prefix"
    printf '%s\n' "$prefix"
    exit 0
fi
if [[ -e $prefix ]]; then
    # Only ever remove a folder this script made.
    if [[ -f $prefix/$stamp_name || -z $(ls -A "$prefix") ]]; then
        log "removing stale $prefix"
        rm -rf "$prefix"
    else
        log "refusing to replace $prefix: it exists and was not made by this script"
        exit 1
    fi
fi

started=$SECONDS
stage=$prefix.partial
work=$(mktemp -d "$prefix.work.XXXXXX")
trap 'rm -rf "$work" "$stage"' EXIT # $stage is gone once it became $prefix
rm -rf "$stage"
mkdir -p "$stage"

# --- sources --------------------------------------------------------------------------------
apt_dir=$work/apt
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/parts/bookworm-src.sources" <<EOF
Types: deb-src
URIs: $debian_mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $debian_security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
private_apt=(
    -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
    -o "Acquire::Languages=none"
)
log "fetching source packages"
mkdir -p "$work/src"
(
    apt-get "${private_apt[@]}" update
    cd "$work/src"
    apt-get "${private_apt[@]}" source tcl8.6 tk8.6 libzip
) >"$work/sources.log" 2>&1 || {
    tail -n 40 "$work/sources.log" >&2
    exit 1
}

one_dir() { # the single folder matching a glob, or fail
    local matches=("$@")
    if [[ ${#matches[@]} -ne 1 || ! -d ${matches[0]} ]]; then
        log "expected one source folder, found: ${matches[*]}"
        exit 1
    fi
    printf '%s\n' "${matches[0]}"
}
tcl_src=$(one_dir "$work"/src/tcl8.6-*/)
tk_src=$(one_dir "$work"/src/tk8.6-*/)
zip_src=$(one_dir "$work"/src/libzip-*/)
(cd "$work/src" && for dsc in *.dsc; do echo "${dsc%.dsc}"; done) >"$stage/versions.txt"

# --- Tcl ------------------------------------------------------------------------------------
export CC=$triplet-gcc-posix
tcl_make=(
    TCL_EXE=tclsh8.6               # the native tclsh runs the install helpers
    ZLIB_OBJS=                     # no bundled zlib objects in libtcl86.a ...
    "ZLIB_DIR=$mingw_root/include" # ... and zlib.h from libz-mingw-w64-dev
)
log "building Tcl ($(basename "$tcl_src"))"
mkdir -p "$work/build/tcl"
(
    cd "$work/build/tcl"
    # ZLIB_LIBS is what Tcl's Makefile links tclsh with for zlib (a DLL in shared builds).
    ZLIB_LIBS=$zlib_a "$tcl_src/win/configure" --host=$triplet --prefix="$stage" \
        --enable-64bit --disable-shared --enable-threads >"$work/tcl-configure.log" 2>&1
    make -j$jobs "${tcl_make[@]}" binaries >"$work/tcl-make.log" 2>&1
    make "${tcl_make[@]}" install-binaries install-libraries >"$work/tcl-install.log" 2>&1
) || {
    tail -n 40 "$work"/tcl-*.log >&2
    exit 1
}

# --- Tk -------------------------------------------------------------------------------------
log "building Tk ($(basename "$tk_src"))"
mkdir -p "$work/build/tk"
(
    cd "$work/build/tk"
    "$tk_src/win/configure" --host=$triplet --prefix="$stage" --with-tcl="$work/build/tcl" \
        --enable-64bit --disable-shared --enable-threads >"$work/tk-configure.log" 2>&1
    # wish links the static Tcl, which now needs zlib: configure's LIBS plus libz.a.
    tk_libs=$(sed -n 's/^LIBS\t*= *//p' Makefile)
    tk_make=(TCL_EXE=tclsh8.6 "LIBS=$tk_libs $zlib_a")
    make -j$jobs "${tk_make[@]}" binaries >"$work/tk-make.log" 2>&1
    make "${tk_make[@]}" install-binaries install-libraries >"$work/tk-install.log" 2>&1
) || {
    tail -n 40 "$work"/tk-*.log >&2
    exit 1
}
mkdir -p "$stage/share/tk8.6"
cp -r "$tk_src/win/rc" "$stage/share/tk8.6/rc"

# --- libzip ---------------------------------------------------------------------------------
log "building libzip ($(basename "$zip_src"))"
(
    cmake -S "$zip_src" -B "$work/build/libzip" --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
        -DBUILD_SHARED_LIBS=OFF \
        -DZLIB_INCLUDE_DIR="$mingw_root/include" -DZLIB_LIBRARY="$zlib_a" \
        -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
        >"$work/libzip-configure.log" 2>&1
    cmake --build "$work/build/libzip" -j $jobs >"$work/libzip-make.log" 2>&1
    cmake --install "$work/build/libzip" >"$work/libzip-install.log" 2>&1
) || {
    tail -n 40 "$work"/libzip-*.log >&2
    exit 1
}

# --- nlohmann-json --------------------------------------------------------------------------
# Only its headers: never put /usr/include itself on the cross compiler's path.
cp -r /usr/include/nlohmann "$stage/include/nlohmann"

# --- one zlib -------------------------------------------------------------------------------
nm_defined() { $triplet-nm --defined-only -g "$1" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {print $3}'; }
if nm_defined "$stage/lib/libtcl86.a" | grep -qxE 'deflate|inflate|crc32|adler32'; then
    log "libtcl86.a still carries its own zlib"
    exit 1
fi

# --- the script library ---------------------------------------------------------------------
# What a static Tcl/Tk needs on disk: Tcl's init.tcl and the scripts it loads on demand (through
# tclIndex), msgcat (tk.tcl asks for it), Tk's scripts with ttk. Without time zone data, message
# catalogues, demos and images. Encodings: Tcl names the system encoding "cp<ANSI code page>"
# (cp1252 on Western Windows) and loads it from encoding/; utf-8, unicode and iso8859-1 are built
# in. So the library keeps the code pages Windows uses as ANSI code page, nothing else.
log "packing the script library"
lib=$work/library
tcl_lib=$stage/lib/tcl8.6
tk_lib=$stage/lib/tk8.6
mkdir -p "$lib/tcl8.6/encoding" "$lib/tcl8/8.5" "$lib/tk8.6/ttk"
cp "$tcl_lib"/*.tcl "$tcl_lib/tclIndex" "$lib/tcl8.6/"
for cp in 874 932 936 949 950 1250 1251 1252 1253 1254 1255 1256 1257 1258; do
    cp "$tcl_lib/encoding/cp$cp.enc" "$lib/tcl8.6/encoding/"
done
cp "$stage"/lib/tcl8/8.5/msgcat-*.tm "$lib/tcl8/8.5/"
cp "$tk_lib"/*.tcl "$tk_lib/tclIndex" "$lib/tk8.6/"
cp "$tk_lib"/ttk/*.tcl "$lib/tk8.6/ttk/"
# Fixed times and order: the same sources give the same bytes.
find "$lib" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
(cd "$lib" && find . -type f | LC_ALL=C sort | sed 's|^\./||' |
    TZ=UTC zip -q -X -D -9 -@ "$stage/share/tcltk-library.zip")

# --- done -----------------------------------------------------------------------------------
printf '%s\n' "$key" >"$stage/$stamp_name"
mv "$stage" "$prefix"
log "built $prefix in $((SECONDS - started)) s"
printf '%s\n' "$prefix"
