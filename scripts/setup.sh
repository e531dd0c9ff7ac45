#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test korva.
set -euo pipefail
need=()
for pkg in cmake g++ ninja-build libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev \
  clang-format libnlopt-cxx-dev libxml2-dev libsqlite3-dev python3 python3-jsonschema clang libclang-rt-14-dev chromium poppler-utils; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  # clang-format checks the formatting of changed lines (scripts/check-format.sh);
  # NLopt fits the tundish fractions (korva fit); python3 and its jsonschema
  # module read the result files back in the tests, libxml2 parses the
  # drawings of the report page, SQLite holds the transition history.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ ninja-build \
    libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libnlopt-cxx-dev libxml2-dev \
    libsqlite3-dev clang-format python3 python3-jsonschema
  # clang and its runtime serve the fuzz targets only, Chromium the test of the
  # report page in a browser, poppler-utils the look at its printed pages
  # (pdfinfo, pdftoppm); the build goes on without them.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev || true
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq chromium || true
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq poppler-utils || true
fi
