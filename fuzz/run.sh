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
mkdir -p "$build/corpus" "$build/artifacts"
exec "$build/calc_fuzzer" -max_total_time="$seconds" -timeout=1 -max_len=8192 \
    -dict="$here/calc.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
    "$build/corpus" "$here/corpus"
