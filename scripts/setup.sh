#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test korva.
set -euo pipefail
need=()
for pkg in cmake g++ ninja-build libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev \
  python3 python3-jsonschema clang libclang-rt-14-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  # python3 and its jsonschema module read the result files back in the tests.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ ninja-build \
    libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev python3 python3-jsonschema
  # clang and its runtime serve the fuzz targets only; the build goes on without them.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev || true
fi
