#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kolvdesk needs.
# Idempotent and quiet: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config
  # libraries
  qt6-base-dev libgl-dev libxkbcommon-dev nlohmann-json3-dev libxlsxwriter-dev
  # tests, benchmarks, fuzzing
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # the TCP benchmark's peer: libmodbus as an independent Modbus/TCP client
  libmodbus-dev
  # peers: the device simulator and scripted peers
  python3 python3-pymodbus python3-serial python3-asn1crypto python3-openpyxl
  # help files, view tests, print checks, time zones, network namespaces
  fp-utils xvfb xauth poppler-utils tzdata locales iproute2 util-linux
  # the start-up benchmark follows drawing on the X server
  libxdamage-dev
  # desktop launching (help viewer, browser)
  xdg-utils xchm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
