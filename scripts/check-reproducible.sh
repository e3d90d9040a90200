#!/usr/bin/env bash
# Checks that a commit builds the same installer twice: clones it into two fresh folders (of
# different names and lengths), runs scripts/package.sh in each, one after the other, and
# compares the two ZorvikVelnorSetup.exe byte for byte. Prints both SHA-256 sums; on a difference
# also where the bytes and the PE headers differ, and exits 1.
#
#   scripts/check-reproducible.sh [COMMIT]     (default: HEAD of this clone)
#
# The Windows dependencies come from the shared cache (scripts/windows/build-deps.sh), as for any
# build; the two clones are removed afterwards unless KEEP=1.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/zv-reproducible.XXXXXX")
[[ ${KEEP-} == 1 ]] || trap 'rm -rf "$work"' EXIT

build() { # build FOLDER: a clean clone of the commit, packaged
    git clone --quiet --no-local "$repo" "$1"
    git -C "$1" checkout --quiet --detach "$commit"
    (cd "$1" && scripts/package.sh --output "$1/dist/ZorvikVelnorSetup.exe") >"$1.log" 2>&1 || {
        tail -n 40 "$1.log" >&2
        exit 1
    }
}

first=$work/a
second=$work/second-clone-in-a-longer-folder
echo "building $commit in $first" >&2
build "$first"
echo "building $commit in $second" >&2
build "$second"

one=$first/dist/ZorvikVelnorSetup.exe two=$second/dist/ZorvikVelnorSetup.exe
sha256sum "$one" "$two"
if cmp -s "$one" "$two" &&
    cmp -s "$first/dist/THIRD-PARTY-NOTICES.txt" "$second/dist/THIRD-PARTY-NOTICES.txt"; then
    echo "reproducible: both builds of $commit are byte for byte the same"
    exit 0
fi
echo "NOT reproducible: $(cmp -l "$one" "$two" | wc -l) bytes differ; the first:" >&2
cmp -l "$one" "$two" | head -n 12 >&2
diff <(x86_64-w64-mingw32-objdump -x "$first/build/package/ZorvikVelnorSetup-stub.exe") \
    <(x86_64-w64-mingw32-objdump -x "$second/build/package/ZorvikVelnorSetup-stub.exe") |
    head -n 40 >&2 || true
exit 1
