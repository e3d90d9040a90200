#!/bin/sh
# Runs one fuzz target the way the test suite does, leaving the checked-in corpus untouched:
#   run_fuzzer.sh replay <program> <seed folder> <work folder>
#       every seed once;
#   run_fuzzer.sh fixed-seed <program> <seed folder> <work folder> <executions>
#       fuzzing from the seeds with a fixed random seed for that many executions;
#   run_fuzzer.sh repeatable <program> <seed folder> <work folder> <executions>
#       the fixed-seed run twice, which must find the same inputs both times.
# New inputs and any crash input go to the work folder; a crash or a broken property fails.
set -eu
export LC_ALL=C
mode=$1 program=$2 seeds=$3 work=$4
case $program in /*) ;; *) program=$PWD/$program ;; esac
rm -rf "$work"
mkdir -p "$work"

# The same inputs in the same order on every run and every machine: libFuzzer's own random
# choices follow the seed, but the values it picks up from the target's comparisons (-use_cmp)
# include addresses, which differ from one run to the next; every second it reads its output
# folder again and runs what it finds there (-reload), so that a slower run runs other inputs;
# and it takes a folder's files in the order the file system lists them, which differs between
# clones, so the seeds are given by name, in order.
fixed_seed_run() {
    mkdir -p "$1/corpus"
    out=$(cd "$1" && pwd)
    here=$PWD
    cd "$seeds"
    list=
    for seed in *; do
        case $seed in *,*) echo "a seed's name holds a comma: $seeds/$seed" >&2; exit 2 ;; esac
        list=$list${list:+,}$seed
    done
    [ -e "${list%%,*}" ] || { echo "no seeds in $seeds" >&2; exit 1; }
    "$program" -seed=1 -runs="$2" -timeout=10 -use_cmp=0 -reload=0 -print_final_stats=1 \
        -artifact_prefix="$out/" -seed_inputs="$list" "$out/corpus"
    cd "$here"
}

case $mode in
    replay)
        set -- "$seeds"/*
        [ -e "$1" ] || { echo "no seeds in $seeds" >&2; exit 1; }
        exec "$program" -artifact_prefix="$work/" "$@"
        ;;
    fixed-seed)
        fixed_seed_run "$work" "$5"
        ;;
    repeatable)
        fixed_seed_run "$work/first" "$5"
        fixed_seed_run "$work/second" "$5"
        if ! diff "$work/first/corpus" "$work/second/corpus" >/dev/null; then
            echo "Two runs from the same seed found different inputs:" >&2
            diff -q "$work/first/corpus" "$work/second/corpus" | head -5 >&2
            exit 1
        fi
        echo "Two runs from the same seed found the same $(ls "$work/first/corpus" | wc -l) inputs."
        ;;
    *)
        echo "usage: $0 replay|fixed-seed|repeatable <program> <seeds> <work> [executions]" >&2
        exit 2
        ;;
esac
