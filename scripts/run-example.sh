#!/usr/bin/env bash
# Sets up, builds korva and runs the shipped example case (job "slb1").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_TESTS=OFF >/dev/null
cmake --build "$root/build" --target korva
work="$(mktemp -d)"
cp "$root"/examples/slb1.inp "$work"/
cd "$work"
echo "'slb1'" | "$root/build/korva"
echo
echo "result files in $work:"
ls "$work"
