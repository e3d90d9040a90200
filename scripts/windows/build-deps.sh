#!/usr/bin/env bash
# Builds the third-party libraries of the Windows x64 executable with mingw-w64, from Debian's
# own packages and source packages, into a prefix outside the clone:
#
#   lib/libtcl9*.a lib/libtclstub.a         static Tcl 9 (upstream sources of Debian unstable's
#                                           tcl9.0 source package)
#   lib/libtcl9tk9*.a lib/libtkstub.a       static Tk 9 (unstable's tk9.0 source package, with
#                                           scripts/windows/patches/tk-*.patch applied)
#   lib/tclConfig.sh lib/tkConfig.sh        their build facts (cmake/windows-deps.cmake reads the
#                                           library file names there)
#   lib/libzip.a                            libzip, deflate only (bookworm's libzip source package)
#   lib/libisal.a                           ISA-L, the payload's inflater and CRC-32 (bookworm's
#                                           libisal source package, built with nasm)
#   include/                                tcl.h, tk.h and Tk's X11 headers, zip.h, isa-l/,
#                                           nlohmann/
#   share/tk/rc/                            Tk's resource folder (tk_base.rc, cursors, bitmaps)
#   share/tcltk-library.zip                 the trimmed Tcl and Tk script library, laid out for
#                                           zipfs: tcl_library/ and tk_library/
#   bin/wish9*s.exe                         Tk's own static shell (a reference for benchmarks)
#   share/licenses/<name>/                  the licence texts of what the executable links, as
#                                           the sources (or Debian's packages) bring them; the
#                                           build assembles its third-party notices from them
#   versions.txt                            which source package versions went in
#
# The same sources give the same bytes: nothing of where or when the prefix was built goes into
# the libraries (see reproducible_build below), so the executable does not depend on it either.
#
# Tcl/Tk 9: Debian's stable release has no 9.0 source package and trixie's answers "not found";
# unstable carries tcl9.0 and tk9.0. Only the upstream tarballs (*.orig.tar.gz) are built, as
# they come: Debian's own changes are for its Linux packages, and the suite's .dsc and Debian
# tarballs are not always there to download. The script reads unstable's Sources index with a
# private apt configuration, takes whatever version it lists (nothing is pinned) and fetches the
# two tarballs by name with apt's own downloader, which checks them against the SHA-256 sums of
# that index.
#
# zlib: exactly one copy is linked, Debian's libz-mingw-w64-dev (/usr/x86_64-w64-mingw32/lib/
# libz.a). Tcl's static build would otherwise compile its bundled compat/zlib into libtcl9*.a and
# any second zlib in the same link (libzip needs one) would clash with it. Tcl's win/Makefile
# takes the bundled objects from the ZLIB_OBJS variable and the headers from ZLIB_DIR, so the
# build empties the one and points the other at a folder holding the system's zlib.h and
# zconf.h; zipfs also includes three of zlib's header-only internals (zutil.h, crc32.h and
# minizip's crypt.h: macros and tables, no functions), which come from Tcl's copy. libzip is
# configured against the same libz.a. Debian's package gets zlib's security fixes, the copy
# inside Tcl's tarball does not. The script checks afterwards that the Tcl and Tk libraries
# define no zlib symbol.
#
# The prefix is /var/cache/zorvik-velnor/windows-deps-<key>-tcl<version>-tk<version>-isal<version>,
# where <key> is a hash of this script, of scripts/lib/apt.sh (its private apt configurations pick
# the sources), of the toolchain file and of the Tk patches (changing any of them builds a new
# prefix) and the versions are those built. Once a prefix is complete it is used as it is, without
# looking at the network; a newer Tcl/Tk in unstable is built when one of those files changes, or
# when the cache is empty. ZORVIK_WINDOWS_DEPS chooses another folder (the key is then kept in the
# folder and a mismatch rebuilds it).
#
#   scripts/windows/build-deps.sh                 build if needed; prints the prefix (the only
#                                                 output on stdout, progress goes to stderr)
#   scripts/windows/build-deps.sh --print-prefix  only print where the complete prefix is (no
#                                                 work; fails when there is none yet)
#
# Runs as root on Debian 12 (apt-get install). The only network it uses is Debian's archive:
# apt runs with private configurations, /etc/apt is left alone.
set -euo pipefail

script=$(readlink -f "${BASH_SOURCE[0]}")
repo=$(cd "$(dirname "$script")/../.." && pwd)
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
tk_patches=("$repo"/scripts/windows/patches/tk-*.patch) # applied to Tk, in name order
apt_helper=$repo/scripts/lib/apt.sh
# shellcheck source=scripts/lib/apt.sh
source "$apt_helper"
key=$(cat "$script" "$apt_helper" "$toolchain" "${tk_patches[@]}" | sha256sum | cut -c1-16)
cache=/var/cache/zorvik-velnor
stamp_name=.zorvik-windows-deps
chosen=${ZORVIK_WINDOWS_DEPS:+$(realpath -m "$ZORVIK_WINDOWS_DEPS")}

is_complete() { [[ -f $1/$stamp_name && $(<"$1/$stamp_name") == "$key" ]]; }

# The prefix to use as it is: the chosen folder when complete, or else the newest complete one of
# this key in the cache. Prints nothing when there is none.
complete_prefix() {
    if [[ -n $chosen ]]; then
        if is_complete "$chosen"; then printf '%s\n' "$chosen"; fi
        return 0
    fi
    local candidate found=()
    for candidate in "$cache/windows-deps-$key"-*; do
        [[ -d $candidate && $candidate != *.partial && $candidate != *.work.* ]] || continue
        if is_complete "$candidate"; then found+=("$candidate"); fi
    done
    if ((${#found[@]})); then printf '%s\n' "${found[@]}" | sort -V | tail -n 1; fi
}

if [[ ${1-} == --print-prefix ]]; then
    prefix=$(complete_prefix)
    if [[ -n $chosen ]]; then
        printf '%s\n' "$chosen"
    elif [[ -n $prefix ]]; then
        printf '%s\n' "$prefix"
    else
        echo "no Windows dependencies built yet: run scripts/windows/build-deps.sh" >&2
        exit 1
    fi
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
    zip unzip                  # Tcl's and Tk's builds pack their script library; so does this
    nasm                       # ISA-L's assembly
)
zv_apt_install_missing "${packages[@]}"

# --- up to date? ----------------------------------------------------------------------------
mkdir -p "$cache"
if [[ -n $chosen ]]; then
    mkdir -p "$(dirname "$chosen")"
    exec 9>"$chosen.lock"
else
    exec 9>"$cache/windows-deps-$key.lock"
fi
flock 9 # one build per key at a time; a second caller waits and then finds it complete

prefix=$(complete_prefix)
if [[ -n $prefix ]]; then
    log "up to date: $prefix"
    printf '%s\n' "$prefix"
    exit 0
fi

started=$SECONDS
work=$(mktemp -d "${chosen:-$cache/windows-deps-$key}.work.XXXXXX")
stage=
trap 'rm -rf "$work" ${stage:+"$stage"}' EXIT # $stage is gone once it became $prefix

# --- sources --------------------------------------------------------------------------------
zv_private_apt "$work/apt-bookworm" \
    "deb-src $debian_mirror bookworm bookworm-updates" "deb-src $debian_security bookworm-security"
bookworm_apt=("${zv_apt_options[@]}")
zv_private_apt "$work/apt-sid" "deb-src $debian_mirror sid"
sid_apt=("${zv_apt_options[@]}")

log "fetching sources"
mkdir -p "$work/src"
(
    apt-get "${bookworm_apt[@]}" update
    apt-get "${sid_apt[@]}" update
    # Every file of the two source packages: 'URI' NAME SIZE SHA256:SUM, from the Sources index.
    apt-get "${sid_apt[@]}" source --print-uris tcl9.0 tk9.0 | grep "^'" >"$work/tcltk.uris"
    cd "$work/src"
    apt-get "${bookworm_apt[@]}" source libzip libisal
) >"$work/sources.log" 2>&1 || {
    tail -n 40 "$work/sources.log" >&2
    exit 1
}

# fetch_orig PACKAGE: downloads PACKAGE's upstream tarball into $work/src, checked against the
# index's SHA-256, unpacks it and prints the folder it made.
fetch_orig() {
    local uri name sum folder
    read -r uri name _ sum < <(grep -E "^'[^']*/$1_[^' ]*\.orig\.tar\.gz' " "$work/tcltk.uris") ||
        true
    if [[ -z ${sum-} || $sum != SHA256:* ]]; then
        log "unstable's Sources index lists no upstream tarball with a SHA-256 for $1"
        exit 1
    fi
    /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file "${uri//\'/}" \
        "$work/src/$name" "$sum" >>"$work/sources.log" 2>&1 || {
        tail -n 20 "$work/sources.log" >&2
        exit 1
    }
    folder=$(tar -tzf "$work/src/$name" | head -n 1 | cut -d/ -f1)
    tar -xzf "$work/src/$name" -C "$work/src"
    printf '%s\n' "$work/src/$folder"
}
tcl_src=$(fetch_orig tcl9.0)
tk_src=$(fetch_orig tk9.0)
# Our patches to Tk, each a unified diff against its source folder (each file says why).
for patch_file in "${tk_patches[@]}"; do
    patch -p1 --forward --batch -d "$tk_src" <"$patch_file" >>"$work/sources.log" 2>&1 || {
        log "$(basename "$patch_file") does not apply to $(basename "$tk_src")" \
            "(has Tk mended it itself?)"
        tail -n 20 "$work/sources.log" >&2
        exit 1
    }
done

one_dir() { # the single folder matching a glob, or fail
    local matches=("$@")
    if [[ ${#matches[@]} -ne 1 || ! -d ${matches[0]} ]]; then
        log "expected one source folder, found: ${matches[*]}"
        exit 1
    fi
    printf '%s\n' "${matches[0]}"
}
zip_src=$(one_dir "$work"/src/libzip-*/)
isal_src=$(one_dir "$work"/src/libisal-*/)

# The upstream versions name the prefix: "9.0.4" from tcl9.0.4/ and tk9.0.4/.
tcl_version=$(basename "$tcl_src" | sed -n 's/^tcl\([0-9][0-9.]*\)$/\1/p')
tk_version=$(basename "$tk_src" | sed -n 's/^tk\([0-9][0-9.]*\)$/\1/p')
isal_version=$(basename "$isal_src" | sed -n 's/^libisal-\([0-9][0-9.]*\)$/\1/p')
if [[ -z $tcl_version || -z $tk_version || -z $isal_version ]]; then
    log "unexpected source folders: $tcl_src $tk_src $isal_src"
    exit 1
fi
prefix=${chosen:-$cache/windows-deps-$key-tcl$tcl_version-tk$tk_version-isal$isal_version}
if [[ $prefix =~ [[:space:]] ]]; then
    log "the prefix must not contain white space (Tcl's configure cannot cope): $prefix"
    exit 2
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
stage=$prefix.partial
rm -rf "$stage"
mkdir -p "$stage"
{
    # The Debian versions of the source packages whose files went in.
    sed -n "s/^'[^']*' \(tcl9\.0_[^ ]*\)\.dsc .*/\1/p; s/^'[^']*' \(tk9\.0_[^ ]*\)\.dsc .*/\1/p" \
        "$work/tcltk.uris"
    (cd "$work/src" && for dsc in *.dsc; do echo "${dsc%.dsc}"; done)
} >"$stage/versions.txt"

# --- the same bytes wherever and whenever built ---------------------------------------------
# The compilers write the source paths they record (__FILE__ in Tcl's list checks and
# assertions, debug information) relative to the work folder, and __DATE__ and __TIME__ from a
# fixed date; ar writes zero times and owners (Debian's binutils do so by default). Tcl and Tk
# record their installation folders in the library (::tcl::pkgconfig, the script library's
# default place), so they are configured for a fixed folder, $recorded_prefix, and installed into
# the stage by naming its folders only when installing (their makefiles' installation folders
# follow these three; nothing is compiled then).
reproducible_build() {
    export SOURCE_DATE_EPOCH=946684800 # 2000-01-01 00:00 UTC, the script library's entry times
    reproducible_cflags="-ffile-prefix-map=$work=."
    recorded_prefix=/zorvik-windows-deps
    install_into_stage=("prefix=$stage" "exec_prefix=$stage" "libdir=$stage/lib")
}
reproducible_build

# --- Tcl and Tk -----------------------------------------------------------------------------
export CC="$triplet-gcc-posix $reproducible_cflags"

# build_tcltk NAME SOURCE INSTALL-TARGET...: configures Tcl or Tk (NAME tcl or tk) from SOURCE/win
# in $work/build/NAME, builds its binaries and installs the targets into the stage; the arrays
# configure_options and make_variables hold what this one needs besides the rest. Each step's
# output goes to $work/NAME-*.log, shown when it fails.
build_tcltk() {
    local name=$1 src=$2
    shift 2
    mkdir -p "$work/build/$name"
    (
        cd "$work/build/$name"
        "$src/win/configure" --host=$triplet --prefix="$recorded_prefix" \
            "${configure_options[@]}" --enable-64bit --disable-shared \
            >"$work/$name-configure.log" 2>&1
        # tclsh and wish link the static Tcl, which now needs zlib: configure's LIBS plus libz.a.
        local make_line=(
            TCL_EXE=tclsh8.6 # the native tclsh runs the install helpers
            "${make_variables[@]}"
            "LIBS=$(sed -n 's/^LIBS\t*= *//p' Makefile) $zlib_a"
        )
        make -j$jobs "${make_line[@]}" binaries >"$work/$name-make.log" 2>&1
        make "${make_line[@]}" "${install_into_stage[@]}" "$@" >"$work/$name-install.log" 2>&1
    ) || {
        tail -n 40 "$work/$name"-*.log >&2
        exit 1
    }
}

zlib_include=$work/zlib-include
mkdir -p "$zlib_include/contrib/minizip"
cp "$mingw_root/include/zlib.h" "$mingw_root/include/zconf.h" "$zlib_include/"
cp "$tcl_src/compat/zlib/zutil.h" "$tcl_src/compat/zlib/crc32.h" "$zlib_include/"
cp "$tcl_src/compat/zlib/contrib/minizip/crypt.h" "$zlib_include/contrib/minizip/"
log "building Tcl $tcl_version"
configure_options=()
make_variables=(
    ZLIB_OBJS=               # no bundled zlib objects in the library ...
    "ZLIB_DIR=$zlib_include" # ... and the system's zlib.h
)
build_tcltk tcl "$tcl_src" install-binaries install-headers

log "building Tk $tk_version"
configure_options=(--with-tcl="$work/build/tcl")
make_variables=()
build_tcltk tk "$tk_src" install-binaries install-libraries
if [[ ! -f $stage/lib/tclConfig.sh || ! -f $stage/lib/tkConfig.sh ]]; then
    log "Tcl and Tk were not installed into $stage"
    exit 1
fi
mkdir -p "$stage/share/tk"
cp -r "$tk_src/win/rc" "$stage/share/tk/rc"

# --- libzip ---------------------------------------------------------------------------------
log "building libzip ($(basename "$zip_src"))"
(
    # The toolchain file looks for the prefix, which is still being made.
    ZORVIK_WINDOWS_DEPS=$stage cmake -S "$zip_src" -B "$work/build/libzip" --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$reproducible_cflags" \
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

# --- ISA-L ----------------------------------------------------------------------------------
# Its own makefile for other systems builds the static library for Windows as it comes
# (arch=mingw: win64 objects), told to assemble with nasm (2.30's default for mingw is yasm, which
# Debian no longer needs) and to compile with the build's compiler. The same sources give the same
# bytes: no build folder in the objects, no time stamps in nasm's objects nor in the archive. The
# headers go where Debian's libisal-dev puts them, under isa-l/.
log "building ISA-L $isal_version"
(
    cd "$isal_src" &&
        make -f Makefile.unx -j$jobs arch=mingw AS=nasm CC=$triplet-gcc-posix \
            "CFLAGS_mingw=-ffile-prefix-map=${isal_src%/}=." \
            "ASFLAGS_mingw=-f win64 --reproducible" 'ARFLAGS_mingw=crD $@' lib \
            >"$work/isal-make.log" 2>&1 &&
        cp bin/isa-l.a "$stage/lib/libisal.a" &&
        mkdir -p "$stage/include/isa-l" &&
        cp include/*.h "$stage/include/isa-l/"
) || {
    tail -n 40 "$work"/isal-*.log >&2
    exit 1
}

# --- nlohmann-json --------------------------------------------------------------------------
# Only its headers: never put /usr/include itself on the cross compiler's path.
cp -r /usr/include/nlohmann "$stage/include/nlohmann"

# --- one zlib -------------------------------------------------------------------------------
config_value() { sed -n "s/^$2='\(.*\)'\$/\1/p" "$stage/lib/$1"; }
tcl_lib=$stage/lib/$(config_value tclConfig.sh TCL_LIB_FILE)
tk_lib=$stage/lib/$(config_value tkConfig.sh TK_LIB_FILE)
nm_defined() { $triplet-nm --defined-only -g "$1" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {print $3}'; }
for archive in "$tcl_lib" "$tk_lib"; do
    if [[ ! -f $archive ]]; then
        log "missing $archive"
        exit 1
    fi
    if nm_defined "$archive" | grep -qxE 'deflate|inflate|crc32|adler32|get_crc_table'; then
        log "$(basename "$archive") carries a zlib of its own"
        exit 1
    fi
done

# --- the script library ---------------------------------------------------------------------
# What the executable mounts with zipfs, laid out as Tcl's and Tk's own builds pack it for
# zipfs (they attach it to tclsh and wish): Tcl's init.tcl and the scripts it loads on demand
# (through tclIndex), msgcat (tk.tcl asks for it), Tk's scripts with ttk, the licences. Without
# time zone data, message catalogues, demos, images and the other bundled packages.
# Encodings: on Windows 10 1903 and newer Tcl's system encoding is utf-8, which is built in;
# older systems name it "cp<ANSI code page>" (cp1252 on Western Windows), loaded from encoding/.
# So the library keeps the code pages Windows uses as ANSI code page, nothing else.
log "packing the script library"
for built in "$work/build/tcl" "$work/build/tk"; do
    zips=("$built"/*.zip)
    if [[ ${#zips[@]} -ne 1 || ! -f ${zips[0]} ]]; then
        log "expected one script library archive in $built, found: ${zips[*]}"
        exit 1
    fi
    unzip -q -o "${zips[0]}" -d "$work/built-$(basename "$built")"
done
from_tcl=$work/built-tcl/tcl_library
from_tk=$work/built-tk/tk_library
lib=$work/library
mkdir -p "$lib/tcl_library/encoding" "$lib/tcl_library/msgcat" "$lib/tk_library/ttk"
cp "$from_tcl"/*.tcl "$from_tcl/tclIndex" "$from_tcl/license.terms" "$lib/tcl_library/"
cp "$from_tcl"/msgcat/*.tcl "$lib/tcl_library/msgcat/"
for cp in 874 932 936 949 950 1250 1251 1252 1253 1254 1255 1256 1257 1258; do
    cp "$from_tcl/encoding/cp$cp.enc" "$lib/tcl_library/encoding/"
done
cp "$from_tk"/*.tcl "$from_tk/tclIndex" "$from_tk/license.terms" "$lib/tk_library/"
cp "$from_tk"/ttk/*.tcl "$lib/tk_library/ttk/"
# Fixed times and order: the same sources give the same bytes.
find "$lib" -type d -exec chmod 755 {} + && find "$lib" -type f -exec chmod 644 {} +
find "$lib" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
(cd "$lib" && find . -type f | LC_ALL=C sort | sed 's|^\./||' |
    TZ=UTC zip -q -X -D -9 -@ "$stage/share/tcltk-library.zip")

# --- licences -------------------------------------------------------------------------------
# The licence texts of what the executable links, each into share/licenses/<name>/: from the
# sources built here, and from Debian's copyright files for what comes ready-built from its
# packages (zlib; the mingw-w64 runtime, whose copyright covers the C runtime's start-up code,
# libmingwex and winpthreads; nlohmann-json). The build's notices are assembled from these files
# (cmake/windows-deps.cmake lists them); a library added here adds a line.
copy_licenses() {
    local name file
    while read -r name file; do
        if [[ ! -f $file ]]; then
            log "missing licence file $file"
            exit 1
        fi
        mkdir -p "$stage/share/licenses/$name"
        cp "$file" "$stage/share/licenses/$name/"
    done <<EOF
tcl $tcl_src/license.terms
libtommath $tcl_src/libtommath/LICENSE
tk $tk_src/license.terms
libzip $zip_src/LICENSE
zlib /usr/share/doc/libz-mingw-w64-dev/copyright
mingw-w64 /usr/share/doc/mingw-w64-x86-64-dev/copyright
nlohmann-json /usr/share/doc/nlohmann-json3-dev/copyright
isa-l $isal_src/LICENSE
EOF
}
copy_licenses

# --- done -----------------------------------------------------------------------------------
printf '%s\n' "$key" >"$stage/$stamp_name"
mv "$stage" "$prefix"
log "built $prefix in $((SECONDS - started)) s"
printf '%s\n' "$prefix"
