#!/usr/bin/env bash
# Installs what is missing, builds, and starts the host. Without options it opens the demo
# database in the host directory, creating it with demo content on the first start; any
# option is passed on (vorlan-host --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/bin/vorlan-host "$@"
