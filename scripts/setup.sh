#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test korva.
set -euo pipefail
need=()
for pkg in cmake g++ ninja-build libgtest-dev libbenchmark-dev libxml2-dev clang libclang-rt-14-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  # clang and its runtime serve the fuzz targets only; the build goes on without them.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ ninja-build libgtest-dev libbenchmark-dev libxml2-dev
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev || true
fi
