# shellcheck shell=bash
# The throwaway world of a benchmark under Wine; source this file.
#
#   zv_bench_sandbox      $sandbox: a new temporary folder, removed when the script ends, with the
#                         processes of the Wine prefix under $sandbox/wine and a private X server
#                         (tests/wine/wine-env.sh's zv_display_ensure) ended first; installs Wine
#                         when missing
#   zv_bench_wine         a fresh prefix in $sandbox/wine for this shell, with its Wine server kept
#                         running between runs, as on a system that has started a program before
#   zv_ms_since START     the milliseconds since START, a value of `date +%s%N`
#   zv_median N...        the median of whole numbers (the lower one of an even count)

# shellcheck source=tests/wine/wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/wine/wine-env.sh"

zv_bench_sandbox() {
    zv_wine_require
    sandbox=$(mktemp -d)
    trap zv_bench_sandbox_end EXIT
}

zv_bench_sandbox_end() {
    # The script is ending: its environment may take the prefix's variables.
    zv_wine_use "$sandbox/wine"
    zv_wine_sandbox_end
    rm -rf "$sandbox"
}

zv_bench_wine() {
    zv_wine_sandbox "$sandbox/wine"
    wineserver -p
}

zv_ms_since() {
    echo $((($(date +%s%N) - $1) / 1000000))
}

zv_median() {
    printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"
}
