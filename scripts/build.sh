#!/usr/bin/env bash
# Configures and builds everything in build/ (Ninja, ccache). With VORLAN_SANITIZE=1 it builds
# the tests with the address and undefined-behaviour sanitizers in build-sanitize/ instead.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
# Builds of other checkouts (CI clones one anew) share the cache; the price is that debug
# information may name the folder of the checkout that built an object first.
export CCACHE_NOHASHDIR=1
# Precompiled headers are cached too: their macros and times are not what decides a compile.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs=${VORLAN_JOBS:-$(nproc)}
if [ "${VORLAN_SANITIZE:-0}" = 1 ]; then
  dir=build-sanitize
  [ -f $dir/build.ninja ] || cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVORLAN_SANITIZE=ON -DVORLAN_BUILD_BENCH=OFF
else
  dir=build
  [ -f $dir/build.ninja ] || cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build $dir -j "$jobs"
