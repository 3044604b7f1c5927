#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a PostgreSQL server
# of its own; then the whole suite once more built with the address and undefined-behaviour
# sanitizers; then the formula fuzzer for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
if [ "${VORLAN_SKIP_SANITIZE:-0}" != 1 ]; then
  VORLAN_SANITIZE=1 scripts/build.sh
  # Leaks are not judged here: Qt keeps its plugins and caches until the process ends.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    scripts/with-postgres.sh ctest --test-dir build-sanitize --output-on-failure \
    -j "$(nproc)" --timeout 900
fi
if [ -x fuzz/run.sh ] || [ -f fuzz/run.sh ]; then
  bash fuzz/run.sh "${VORLAN_FUZZ_SECONDS:-60}"
fi
echo "All tests passed."
