#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a PostgreSQL server
# of its own; then the formula fuzzer for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
if [ -x fuzz/run.sh ] || [ -f fuzz/run.sh ]; then
  bash fuzz/run.sh "${VORLAN_FUZZ_SECONDS:-60}"
fi
echo "All tests passed."
