#!/usr/bin/env bash
# Builds the calculator's fuzz target (clang-14, libFuzzer, address and undefined-behaviour
# sanitizers) and runs it for the given number of seconds (default 60). Exits non-zero on a
# crash, a sanitizer report or an input that takes longer than one second.
set -euo pipefail

seconds=${1:-60}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${VORLAN_FUZZ_BUILD:-$here/../build-fuzz}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j2 calc_fuzzer

# New inputs go to the build's corpus; the seeds in fuzz/corpus stay as they are.
rm -rf "$build/artifacts"
mkdir -p "$build/corpus" "$build/artifacts"
set +e
"$build/calc_fuzzer" -max_total_time="$seconds" -timeout=1 -max_len=8192 \
    -dict="$here/calc.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
    "$build/corpus" "$here/corpus"
rc=$?
set -e
[ $rc -eq 0 ] && exit 0

# A crash fails at once. A slow input fails when it is slow again on its own: the time limit
# is wall-clock time, and a busy machine can stall a fast input past it.
shopt -s nullglob
for artifact in "$build"/artifacts/*; do
    case "$(basename "$artifact")" in
    timeout-*)
        if "$build/calc_fuzzer" -timeout=1 -runs=3 "$artifact"; then
            echo "fuzz: $(basename "$artifact") ran within the limit on its own" >&2
            continue
        fi
        echo "fuzz: slow input: $artifact" >&2
        exit 1 ;;
    *)
        echo "fuzz: failing input: $artifact" >&2
        exit 1 ;;
    esac
done
# No artifact but a non-zero exit: report it.
[ -n "$(ls -A "$build/artifacts")" ] || exit $rc
exit 0
