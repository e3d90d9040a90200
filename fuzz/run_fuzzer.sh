#!/bin/sh
# Runs one fuzz target the way the test suite does, leaving the checked-in corpus untouched:
#   run_fuzzer.sh replay <program> <seed folder> <work folder>
#       every seed once;
#   run_fuzzer.sh fixed-seed <program> <seed folder> <work folder> <executions>
#       fuzzing from the seeds with a fixed random seed for that many executions.
# New inputs and any crash input go to the work folder; a crash or a broken property fails.
set -eu
mode=$1 program=$2 seeds=$3 work=$4
rm -rf "$work"
mkdir -p "$work/corpus"
case $mode in
    replay)
        set -- "$seeds"/*
        [ -e "$1" ] || { echo "no seeds in $seeds" >&2; exit 1; }
        exec "$program" -artifact_prefix="$work/" "$@"
        ;;
    fixed-seed)
        exec "$program" -seed=1 -runs="$5" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$work/" "$work/corpus" "$seeds"
        ;;
    *)
        echo "usage: $0 replay|fixed-seed <program> <seeds> <work> [executions]" >&2
        exit 2
        ;;
esac
