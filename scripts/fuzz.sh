#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz) and runs each for the given number of seconds (default 20),
# one after the other at low priority, from the checked-in seeds and what earlier runs found:
#
#   scripts/fuzz.sh [seconds] [target...]     targets: paths payload_names arguments
#                                             package_trailer process_query registry_text quote_arg
#
# Prints the executions of each target and whether a crash or a broken property stopped it. The
# working corpus grows in build/fuzz/corpus/<target>, the logs go to build/fuzz/logs/<target>.log
# and a crash input to build/fuzz/findings/<target>/; such an input belongs in fuzz/corpus/<target>
# and in a unit test once the fault is mended. Exits 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(paths payload_names arguments package_trailer process_query registry_text quote_arg)
fi

cmake --preset fuzz >/dev/null
nice cmake --build --preset fuzz

found=0
for target in "${targets[@]}"; do
    program=build/fuzz/fuzz/fuzz_$target
    [ -x "$program" ] || { echo "no fuzz target $target" >&2; exit 2; }
    corpus=build/fuzz/corpus/$target
    findings=build/fuzz/findings/$target
    log=build/fuzz/logs/$target.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    status=0
    nice "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    if [ "$status" -eq 0 ]; then
        printf '%-16s %12s executions in %s s, nothing found\n' "$target" "${executions:-?}" "$seconds"
    else
        found=1
        printf '%-16s %12s executions, FOUND: %s (see %s)\n' "$target" "${executions:-?}" \
            "$(grep -m1 -E '^Property broken|^SUMMARY' "$log" || echo "exit status $status")" "$log"
        ls -t "$findings" | head -1 | sed "s|^|                 input: $findings/|"
    fi
done
exit "$found"
