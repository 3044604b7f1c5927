#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the host need, if any is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libpq-dev
  postgresql libmuparser-dev libkainjow-mustache-dev qt6-translations-l10n
  libxlsxwriter-dev qt6-charts-dev libqt6opengl6-dev poppler-utils unzip
  clang-14 libclang-rt-14-dev libzint-dev zbar-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
