# shellcheck shell=bash
# Helpers for running the Windows build under Wine in a throwaway world; source this file.
#
#   zv_wine_require               install wine64, Xvfb and xdotool when missing (as root)
#   zv_wine_sandbox DIR           HOME, WINEPREFIX etc. under DIR (a fresh temporary folder),
#                                 a new 64-bit prefix that reports Windows 10
#   zv_wine_use DIR               the same variables for a prefix made earlier under DIR
#   zv_display_ensure DIR         use $DISPLAY if set, else start Xvfb on a free display with a
#                                 screen of $zv_xvfb_screen (Wine's screen is then that size)
#   zv_wine_sandbox_end           stop the prefix's wineserver and the Xvfb started here
#
# Every process of the prefix has ended when `wineserver -w` returns: wait with it before
# looking at what a program left behind.

zv_wine_require() {
    # wine: the wine, wineserver and winepath commands; wine64: the 64-bit loader behind them;
    # xdotool: the X server's keyboard and mouse, for the window tests.
    local missing=() package status
    for package in wine wine64 xvfb xdotool; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
        [[ $status == installed ]] || missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "installing ${missing[*]}" >&2
        DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            "${missing[@]}" >&2
    fi
}

zv_wine_use() {
    local root=$1
    export HOME=$root/home # Wine links the Desktop and other shell folders to $HOME
    export WINEPREFIX=$root/prefix
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export XDG_CONFIG_HOME=$root/home/.config XDG_CACHE_HOME=$root/home/.cache
    # Wine also offers every font of the Linux system (through fontconfig); Windows has none of
    # them, so the prefix sees only Wine's own fonts and those a program registers itself.
    export FONTCONFIG_FILE=$root/fonts.conf
    # Wine turns command-line arguments from the locale's encoding into UTF-16.
    export LC_ALL=C.UTF-8
}

zv_wine_sandbox() {
    local root=$1
    mkdir -p "$root/home" "$root/prefix"
    printf '%s\n' '<?xml version="1.0"?>' '<!DOCTYPE fontconfig SYSTEM "fonts.dtd">' \
        '<fontconfig></fontconfig>' >"$root/fonts.conf"
    zv_wine_use "$root"
    wine wineboot --init >/dev/null 2>&1
    wine winecfg -v win10 >/dev/null 2>&1
    wineserver -w
}

zv_xvfb_pid=
zv_xvfb_screen=
zv_display_ensure() {
    local root=$1
    if [[ -n ${DISPLAY-} ]]; then
        return 0
    fi
    local number_file=$root/xvfb-display
    zv_xvfb_screen=1280x1024
    # -displayfd: Xvfb picks a free display itself and writes its number when it is ready.
    Xvfb -displayfd 3 -screen 0 "${zv_xvfb_screen}x24" -nolisten tcp 3>"$number_file" \
        2>"$root/xvfb.log" &
    zv_xvfb_pid=$!
    # Xvfb writes its number once it is ready; it may be slow to start on a busy machine.
    local tries
    for ((tries = 0; tries < 1200; ++tries)); do
        if [[ -s $number_file ]]; then
            DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
            export DISPLAY
            return 0
        fi
        if ! kill -0 "$zv_xvfb_pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    echo "Xvfb did not start:" >&2
    cat "$root/xvfb.log" >&2
    return 1
}

zv_wine_sandbox_end() {
    if [[ -n ${WINEPREFIX-} && -d $WINEPREFIX ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    if [[ -n $zv_xvfb_pid ]]; then
        kill "$zv_xvfb_pid" 2>/dev/null || true
        wait "$zv_xvfb_pid" 2>/dev/null || true
        zv_xvfb_pid=
    fi
}
